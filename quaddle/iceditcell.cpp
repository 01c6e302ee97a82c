// The instance editing command: the back end of the editing dialog of one
// selected instance.  It tells the dialog the instance's name, model,
// boundary, position, row and orientation, moves and re-orients it, and
// hands picking, telling and redrawing over to the program's callback.
#include <cstdlib>
#include <cstring>
#include <string>

#include "pictrel.h"
#include "quaddle.h"
#include "rules.h"
#include "ymessage.h"
#include "ytrans.h"

// The program's redraw of its whole display; a program without a display
// defines none.
void draw_the_data(int flag) __attribute__((weak));

namespace {

// A single selection record drives the command: its address is the command's client data while an
// instance is selected, and null otherwise. The command first serves the words that need no
// selection, then checks that the selected instance still exists, and then passes the word on to
// selected(). Changes are written straight into the instance in internal units, while texts use
// user units. When a callback is installed, it runs after the change and usually supplies the
// result. ICeditCell makes the selection from program code and then starts the dialog script.
struct EditSelection {
  int index;  // place in instarrayG, 0 for none
  YINST *inst;
};
EditSelection ICedit_selectionG = {0, nullptr};
// Affects how macro-x, macro-y and relboundary read or write their numbers; the stored instance
// position does not depend on it.
int ICedit_centerG = 1;  // positions are centres (else lower-left corners)
Tcl_CmdProc *ICedit_callbackG = nullptr;

constexpr const char *kCommand = "iceditcell";

const char *const kHelp[] = {
    "iceditcell active <name> - selects an instance for editing\n",
    "iceditcell active <index> - selects an instance for editing\n",
    "iceditcell center [on|off] - center relative (on) or lower left (off)\n",
    "iceditcell name - returns name of instance.\n",
    "iceditcell index - returns instance index.\n",
    "iceditcell model - returns instance model.\n",
    "iceditcell version - returns instance model version.\n",
    "iceditcell boundary - returns instance model boundary.\n",
    "iceditcell macro-x - returns instance xcenter.\n",
    "iceditcell macro-x <val> - sets instance xcenter.\n",
    "iceditcell macro-y - returns instance ycenter.\n",
    "iceditcell macro-y <val> - sets instance ycenter.\n",
    "iceditcell row_defined - returns 1 if row entries are available.\n",
    "iceditcell row - returns row if row-based cell.\n",
    "iceditcell orient - returns cell orientation.\n",
    "iceditcell orient [0|1|2|3|4|5|6|7] - sets cell orientation.\n",
    "iceditcell pick - pick an instance graphically.\n",
    "iceditcell tell x y - returns cell under point.\n",
    "iceditcell type - returns model type.\n",
};

int command(ClientData clientData, Tcl_Interp *interp, int argc, const char **argv);

// Deletes the command and creates it again for the selection (none: null
// client data).
void select(Tcl_Interp *interp, int index, YINST *inst) {
  Tcl_DeleteCommand(interp, kCommand);
  // There is one global record, so a new selection replaces the old one. It is filled before the
  // command is created again with its address.
  ICedit_selectionG = {index, inst};
  Tcl_CreateCommand(interp, kCommand, command, inst ? &ICedit_selectionG : nullptr, nullptr);
}

void append(Tcl_Interp *interp, const std::string &text) { Tcl_AppendResult(interp, text.c_str(), nullptr); }

std::string user(double v) {
  char buffer[64];
  return Yscale_out_string(buffer, v, 0);
}

std::string box_text(double left, double bottom, double right, double top) {
  return "(" + user(left) + " " + user(bottom) + ") (" + user(right) + " " + user(top) + ")";
}

// The model's boundary box turned by the instance's orientation, about the
// model origin.
void oriented_box(const YINST *inst, double *left, double *bottom, double *right, double *top) {
  Ystructure_model_bound(inst->model, left, bottom, right, top);
  // Without this turn, the corners would be wrong for an instance whose orientation differs from
  // the model's.
  Ytranslatef2(left, bottom, right, top, static_cast<YORIENT>(inst->orient));
}

// Fix types INITIALLY (2) and VALID_ORIENTS (3) do not fix an instance here.
bool fixing(const YFIXCONS *fc) { return fc && fc->type != 2 && fc->type != 3; }

// A selected instance that has since been deleted is no selection.
bool still_there(const YINST *inst) {
  YTREEBOX *cursor = nullptr;
  for (void *d = inst_treeG ? Yrbtree_enumerateRE(inst_treeG, &cursor) : nullptr; d;
       d = Yrbtree_enumerateRE(inst_treeG, &cursor))
    if (d == inst) return true;
  return false;
}

// Callers test ICedit_callbackG first, as there is no null check here.
int call_back(ClientData clientData, Tcl_Interp *interp, int argc, const char **argv) {
  return ICedit_callbackG(clientData, interp, argc, argv);
}

// A name is tried before a number. An instance found by name but absent from the array is still
// selected, with index 0. On failure the earlier selection stays in place.
int find_active(Tcl_Interp *interp, const char *word) {
  YINST *inst = Ystructure_inst_find(word);
  int index = 0;
  if (inst) {
    for (int i = 1, n = ICinstance_array_count(); i <= n && !index; i++)
      if (instarrayG[i] == inst) index = i;
  } else {
    long n = ICbase_leading_number(word);
    if (n >= 1 && n <= ICinstance_array_count() && instarrayG[n]) {
      index = static_cast<int>(n);
      inst = instarrayG[n];
    }
  }
  if (!inst) {
    append(interp, std::string("ERROR: invalid instance:") + word);
    return TCL_ERROR;
  }
  select(interp, index, inst);
  return TCL_OK;
}

// Moves the instance along the axis given as a member pointer, so one routine serves both x and y.
// Without exactly one value it answers "0" and moves nothing.
int delta(ClientData clientData, Tcl_Interp *interp, int argc, const char **argv, double YINST::*axis) {
  YINST *inst = ICedit_selectionG.inst;
  if (argc != 3) {
    append(interp, "0");
    return TCL_OK;
  }
  // A fixed instance is not moved. The command still succeeds, with an empty result, so a script
  // sees no error.
  if (fixing(inst->fixcons)) {
    ICmessage("WARNING:Cell already has fixed constraint.");
    ICmessage("Use Edit Cell to delete current constraint first.");
    return TCL_OK;
  }
  // The distance is scaled from user units before it is added, and the sum is rounded to a whole
  // internal unit.
  inst->*axis = zorvex_rint(inst->*axis + Yscale_in(atof(argv[2])));
  if (ICedit_callbackG) return call_back(clientData, interp, argc, argv);
  append(interp, "0");
  return TCL_OK;
}

// Reads or sets one coordinate. In lower-left mode the text refers to the corner of the turned
// boundary box, and the stored position is converted on the way in and out.
int macro(ClientData clientData, Tcl_Interp *interp, int argc, const char **argv, bool x) {
  YINST *inst = ICedit_selectionG.inst;
  double left, bottom, right, top;
  oriented_box(inst, &left, &bottom, &right, &top);
  double &position = x ? inst->x : inst->y;
  double corner = x ? left : bottom;
  if (argc >= 3) {
    double value = Yscale_in(atof(argv[2]));
    // Example in internal units for lower-left mode: with the box's left edge at -50, a value of
    // 200 stores 200 - (-50) = 250, and reading gives -50 + 250 = 200 again. With an extra word
    // after the value, it is stored without this conversion.
    position = zorvex_rint(!ICedit_centerG && argc == 3 ? value - corner : value);
    ++Ystructure_inst_changesG;
    // The callback runs with the new position already stored, and its result and code become the
    // command's. Without a callback, control falls through and answers with the new position.
    if (ICedit_callbackG) return call_back(clientData, interp, argc, argv);
  }
  append(interp, user(ICedit_centerG ? position : corner + position));
  return TCL_OK;
}

int orient(ClientData clientData, Tcl_Interp *interp, int argc, const char **argv) {
  YINST *inst = ICedit_selectionG.inst;
  if (argc == 3) {
    int code = atoi(argv[2]);
    // The code must be checked before the cast to unsigned char below, which would turn 256 into 0
    // and -1 into 255.
    if (code < 0 || code > 7)
      return ICbase_error(kCommand, "Invalid orientation:%d for instance:%s\n", code, inst->name);
    inst->orient = static_cast<unsigned char>(code);
    ++Ystructure_inst_changesG;
    if (ICedit_callbackG) return call_back(clientData, interp, 3, argv);
  }
  append(interp, std::to_string(inst->orient));
  return TCL_OK;
}

// The model type through the model command, the model's name kept one word.
void model_type(const YINST *inst) {
  Tcl_Obj *words[] = {Tcl_NewStringObj("icmodel", -1), Tcl_NewStringObj("type", -1),
                      Tcl_NewStringObj(inst->model->name, -1)};
  Tcl_Obj *script = Tcl_NewListObj(3, words);
  Tcl_IncrRefCount(script);
  int code;
  ICexec_tcl(Tcl_GetString(script), &code);
  Tcl_DecrRefCount(script);
}

// Runs only after command() has found a live selection, so inst is used without a check. Branches
// that do not return early end in TCL_OK.
int selected(ClientData clientData, Tcl_Interp *interp, int argc, const char **argv) {
  YINST *inst = ICedit_selectionG.inst;
  const std::string word = argv[1];
  double left, bottom, right, top;
  if (word == "boundary") {
    oriented_box(inst, &left, &bottom, &right, &top);
    // The box is turned about the model origin first and then shifted by the instance position;
    // the other order would turn the position too.
    append(interp, box_text(left + inst->x, bottom + inst->y, right + inst->x, top + inst->y));
  } else if (word == "delta-x" || word == "delta-y") {
    return delta(clientData, interp, argc, argv, word == "delta-x" ? &YINST::x : &YINST::y);
  } else if (word == "fixed") {
    int code = TCL_OK;
    // With a value, the change itself is left to the callback; without a callback the command
    // fails, though the flag is still appended.
    if (argc == 3) code = ICedit_callbackG ? call_back(clientData, interp, 3, argv) : TCL_ERROR;
    // Read after the callback, so that the answer shows the state the callback left.
    const YFIXCONS *fc = inst->fixcons;
    append(interp, fixing(fc) && fc->orient >= 0 ? "1" : "0");
    return code;
  } else if (word == "fixed_defined" || word == "vorient_defined") {
    append(interp, "0");
  } else if (word == "index") {
    append(interp, std::to_string(ICedit_selectionG.index));
  } else if (word == "macro-x" || word == "macro-y") {
    return macro(clientData, interp, argc, argv, word == "macro-x");
  } else if (word == "model") {
    append(interp, inst->model->name);
  } else if (word == "name") {
    append(interp, inst->name);
  } else if (word == "orient") {
    return orient(clientData, interp, argc, argv);
  } else if (word == "relboundary") {
    Ystructure_model_bound(inst->model, &left, &bottom, &right, &top);
    // Moves the lower-left corner to the origin: (-50 -20) (50 20) becomes (0 0) (100 40). The
    // right and top edges must be reduced before left and bottom are cleared. Unlike "boundary",
    // this box ignores the instance's orientation.
    if (!ICedit_centerG) right -= left, top -= bottom, left = bottom = 0;
    append(interp, box_text(left, bottom, right, top));
  } else if (word == "row") {
    if (argc == 2) append(interp, std::to_string(inst->row));
  } else if (word == "row_defined") {
    append(interp, "1");
  } else if (word == "update") {
    if (ICedit_callbackG) call_back(clientData, interp, argc, argv);
    // The function is a weak symbol, so its address is null in a program that does not define it,
    // and calling it untested would crash.
    if (draw_the_data) draw_the_data(0);
    ICcheckExposure();
  } else if (word == "type") {
    model_type(inst);
  } else if (word == "unselect") {
    // The selection is cleared before the callback runs, so an iceditcell query made from the
    // callback already finds nothing selected.
    select(interp, 0, nullptr);
    append(interp, "0");
    if (ICedit_callbackG) call_back(clientData, interp, argc, argv);
  } else if (word == "version") {
    append(interp, inst->model->version_name ? inst->model->version_name : "");
  } else if (word == "vorient") {
  } else if (word == "x" || word == "y") {
    append(interp, user(word == "x" ? inst->x : inst->y));
  } else {
    // An unknown option is reported as a message but does not fail: the script gets TCL_OK and the
    // word "unknown".
    Ymessage_print2(YMSG_ERROR, kCommand, "unknown option:%s\n", argv[1]);
    append(interp, "unknown");
  }
  return TCL_OK;
}

int command(ClientData clientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2 || (argc == 2 && !strcmp(argv[1], "-help"))) {
    Ymessage_print2(YMSG_ERROR, kCommand, "Wrong # of args!\n");
    for (const char *line : kHelp) Ymessage_print(YMSG_ERROR, nullptr, line);
    return TCL_ERROR;
  }
  const std::string word = argv[1];
  if (word == "center") {
    if (argc == 3) {
      int on;
      // Accepts Tcl's boolean words, such as on, off, yes and 0. For other text Tcl leaves the
      // error message, and the mode stays unchanged.
      if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
      ICedit_centerG = on;
    }
    append(interp, ICedit_centerG ? "1" : "0");
    return TCL_OK;
  }
  // These words work without a selection, since the callback does the work. "pick" with extra
  // words is not caught here and goes on to the selection check.
  if (word == "tell" || (word == "pick" && argc == 2)) {
    if (!ICedit_callbackG) return ICbase_error(kCommand, "user callback not supplied.  Please report.\n");
    return call_back(clientData, interp, word == "pick" ? 2 : argc, argv);
  }
  if (word == "active") {
    // Without a name this only reports the current index, 0 for no selection. After a failed
    // search, the message from find_active is the result.
    if (argc == 3 && find_active(interp, argv[2]) != TCL_OK) return TCL_ERROR;
    append(interp, std::to_string(ICedit_selectionG.index));
    return TCL_OK;
  }
  // This check must come before selected(), which reads through the instance pointer. The null
  // client data test comes first and saves the tree walk when nothing is selected.
  if (!clientData || !still_there(ICedit_selectionG.inst)) {
    append(interp, "ERROR: no instance is picked.\n");
    return TCL_ERROR;
  }
  return selected(clientData, interp, argc, argv);
}

}  // namespace

// Starts with no selection, so the command is created with null client data. The callback and the
// centre mode are not reset.
void ICeditCellInit(Tcl_Interp *interp) {
  ICedit_selectionG = {0, nullptr};
  Tcl_CreateCommand(interp, kCommand, command, nullptr, nullptr);
}

// Returns the callback just installed, not the previous one. Passing null removes it, after which
// "tell" and "pick" report an error.
Tcl_CmdProc *ICeditCell_func(Tcl_CmdProc *callback) { return ICedit_callbackG = callback; }

// The index is stored as given and not compared with inst, so the caller must pass a matching
// pair.
void ICeditCell(int index, YINST *inst) {
  if (!inst) {
    Ymessage_print2(YMSG_ERROR, "ICeditCell", "Instance is NULL.\n");
    return;
  }
  ICmessage("Edit Cell");
  Tcl_Interp *interp = ICinterpreter();
  if (!interp) return;
  // The selection must be in place before the script starts, because iceditcell queries made by
  // the script would otherwise fail with "no instance is picked".
  select(interp, index, inst);
  if (IC_RecordAndEval(interp, "iceditinst::edit_inst", 0) != TCL_ERROR) return;
  const char *result = Tcl_GetStringResult(interp);
  if (!*result) return;
  // The message is printed before the next evaluation, which replaces the interpreter's result and
  // may free the text behind this pointer.
  Ymessage_print2(YMSG_ERROR, "ICeditCell", "%s\n", result);
  // "set" with only a name returns the variable's value, here the stack trace Tcl keeps in the
  // global errorInfo. Evaluating at global level finds it even when a procedure is active.
  if (Tcl_EvalEx(interp, "set errorInfo\n", -1, TCL_EVAL_GLOBAL) == TCL_OK && *Tcl_GetStringResult(interp))
    Ymessage_print2(YMSG_ERROR, nullptr, "stack trace:%s\n", Tcl_GetStringResult(interp));
}
