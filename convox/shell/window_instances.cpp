// The icdraw options that choose which instances the design view draws:
// cell types, one instance or one model, the highlighted instance and the
// report of what lies in an area.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pictrel.h"
#include "shell.h"
#include "structure.h"
#include "window.h"
#include "yrouting.h"
#include "yscale.h"
#include "ysystem.h"

// Serves the icdraw options that filter or mark the instances drawn, and the icmove_inst command
// that drags one to a new place. The cell-type mask and the highlighted instance live in the
// GraphicsContext from gc_object_init(), while draw_single_option() edits a string its caller
// hands it, where empty stands for "all". An instance is found from typed text by find_instance()
// or from a point by pick_instance(), and either way it ends up in gc->highlight_inst. Area
// arguments pass through read_area_list(), which converts them with Yscale_in before they are
// used.
std::string draw_instG, draw_modelG;

namespace {

struct CellType {
  const char *word;
  // When set, word is only the beginning that must match, so "HARD" accepts both "HARD" and
  // "HARDCELL"; otherwise the whole word must match.
  bool prefix;
  int bit;
};
// In the order a word is tried.
const CellType kTypeWords[] = {{"STANDARD", false, 0x2}, {"FEED", true, 0x4},        {"FPGA", false, 0x40},
                               {"HARD", true, 0x80},     {"SOFTCE", true, 0x100},    {"SOFTCO", true, 0x20000},
                               {"COVER", true, 0x10000}, {"PAD", false, 0x2000},     {"ANTENNA", false, 0x20},
                               {"SPACER", false, 0x10},  {"PORT", false, 0x4000},    {"NMOS", false, 0x200},
                               {"PMOS", false, 0x400}};
// In the order of the answer.
const CellType kTypeNames[] = {{"STANDARD", false, 0x2},      {"FEED", false, 0x4},      {"PAD", false, 0x2000},
                               {"HARDCELL", false, 0x80},     {"SOFTCELL", false, 0x100}, {"NMOS", false, 0x200},
                               {"PMOS", false, 0x400},        {"GROUP", false, 0x100000}, {"SPACER", false, 0x10},
                               {"ANTENNA", false, 0x20},      {"COVERCELL", false, 0x10000},
                               {"SOFTCOVERCELL", false, 0x20000}, {"FPGA", false, 0x40}, {"PORT", false, 0x4000}};

// Matching is case-sensitive and the first entry that fits wins. The soft kinds need six letters
// to be told apart: "SOFTCELL" meets SOFTCE and gives 0x100, "SOFTCOVERCELL" meets SOFTCO and
// gives 0x20000. No entry has a zero bit, so 0 can mean an unknown word.
int type_bit(const char *word) {
  for (const CellType &t : kTypeWords)
    if (t.prefix ? !strncmp(word, t.word, strlen(t.word)) : !strcmp(word, t.word)) return t.bit;
  return 0;
}

// Answers in table order, not in the order the words were given: a mask of 0x82 gives "STANDARD
// HARDCELL". Bits without an entry in kTypeNames are left out.
int celltypes_answer(Tcl_Interp *interp, int celltypes) {
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  for (const CellType &t : kTypeNames)
    if (celltypes & t.bit) Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(t.word, -1));
  Tcl_SetObjResult(interp, list);
  return TCL_OK;
}

// Tries the text as a name, then without its outer braces, then as an index. The name comes first,
// so an instance named "12" is found before the instance with index 12.
YINST *find_instance(const char *text) {
  if (YINST *inst = Ystructure_inst_find(text)) return inst;
  const size_t n = strlen(text);
  if (text[0] == '{' && n >= 2 && text[n - 1] == '}')
    if (YINST *inst = Ystructure_inst_find(std::string(text + 1, n - 2).c_str())) return inst;
  char *end;
  const long index = strtol(text, &end, 10);
  // The whole text must be a number, so "12a" is refused, and indexes run from 1 to numinstsG
  // inclusive.
  if (*text && !*end && index >= 1 && index <= numinstsG) return instarrayG[index];
  return nullptr;
}

}  // namespace

int draw_celltype_option(Tcl_Interp *interp, int argc, const char **argv) {
  GraphicsContext *gc = gc_object_init();
  // Without both a word list and a boolean the call is only a question, and the mask stays as it
  // is.
  if (argc != 4) return celltypes_answer(interp, gc->celltypes);
  int count;
  const char **words;
  // With a null interpreter Tcl leaves no message of its own, so the failure is reported here. On
  // success words is one block holding the array and its strings; each return below frees it once.
  if (Tcl_SplitList(nullptr, argv[2], &count, &words) != TCL_OK) {
    Ymessage_print2(YMSG_ERROR, "icdraw", "trouble splitting list of cells.\n");
    return TCL_ERROR;
  }
  int on;
  if (Tcl_GetBoolean(interp, argv[3], &on) != TCL_OK) {
    Tcl_Free(reinterpret_cast<char *>(words));
    return TCL_ERROR;
  }
  for (int i = 0; i < count; i++) {
    const int bit = type_bit(words[i]);
    if (!bit) {
      Ymessage_print2(YMSG_ERROR, "icdraw", "unknown model type:%s\n", words[i]);
      Tcl_Free(reinterpret_cast<char *>(words));
      return TCL_ERROR;
    }
    // Only the named bit changes: with a mask of 0x6, FEED switched off leaves 0x2.
    gc->celltypes = on ? gc->celltypes | bit : gc->celltypes & ~bit;
  }
  Tcl_Free(reinterpret_cast<char *>(words));
  return celltypes_answer(interp, gc->celltypes);
}

// Works on the caller's string by reference, so one function can serve several names. The word
// "all" is stored as an empty string, and the answer is then empty too. With an argument count
// other than 3 it only reports.
int draw_single_option(Tcl_Interp *interp, std::string &name, int argc, const char **argv) {
  if (argc == 3) {
    if (!strcmp(argv[2], "all")) name.clear();
    else name = argv[2];
    ICforceRedraw();
  }
  Tcl_SetObjResult(interp, Tcl_NewStringObj(name.c_str(), -1));
  return TCL_OK;
}

// Asks until it gets an instance, "cancel" or "ic-clear". Those two words answer "0", while a
// found instance leaves the result empty.
int draw_select_inst(Tcl_Interp *interp) {
  GraphicsContext *gc = gc_object_init();
  for (;;) {
    const char *answer = ICgetString("Enter instance name or index: (? for help)");
    // Null can mean an empty line or a prompt that cannot be answered. Only the second ends the
    // dialogue; without this test the loop would spin forever when nobody can answer.
    if (!answer && ICgetString_failed()) return dialogue_cannot_ask(interp);
    if (!answer || !*answer) continue;
    if (!strcmp(answer, "?") || !strcmp(answer, "-help") || !strcmp(answer, "help")) {
      for (const char *line : {"Help :", "   Enter \"cancel\" to cancel command", "   Enter \"ic-clear\" to turn highlite off", " "})
        ICmessage(line);
      continue;
    }
    if (!strcmp(answer, "cancel")) {
      Tcl_SetResult(interp, const_cast<char *>("0"), TCL_STATIC);
      return TCL_OK;
    }
    if (!strcmp(answer, "ic-clear")) {
      gc->highlight_inst = nullptr;
      redraw_now();
      Tcl_SetResult(interp, const_cast<char *>("0"), TCL_STATIC);
      return TCL_OK;
    }
    YINST *inst = find_instance(answer);
    if (!inst) {
      Ymessage_print2(YMSG_ERROR, "icdraw", "Could not find instance:%s\n", answer);
      Ysleep(2);
      continue;
    }
    gc->highlight_inst = inst;
    char x[64], y[64];
    Yscale_out_string(x, inst->x, 0);
    Yscale_out_string(y, inst->y, 0);
    // The group and virtual flags are masked out because the comparison below is numeric and
    // either flag could push the type past the limit. An instance without a model counts as type
    // 0.
    const int type = inst->model ? inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL) : 0;
    // The row is reported for types up to 64 only: type 32 shows it, type 128 does not.
    if (type <= 64) Ymessage_print2(YMSG_IMMEDIATE, "icdraw", "instance:%s placed at (%s %s) in row:%d\n", inst->name, x, y, inst->row);
    else Ymessage_print2(YMSG_IMMEDIATE, "icdraw", "instance:%s placed at (%s %s)\n", inst->name, x, y);
    redraw_now();
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
}

namespace {

// The format must take exactly one string. Text beyond the buffer is cut off, not overrun.
void message(const char *format, const char *word) {
  char text[512];
  snprintf(text, sizeof text, format, word);
  ICmessage(text);
}

// The instance under a point: picked with the mouse (or typed) when `ask`,
// only pads when `pads_only`.  Of several under the point the user chooses,
// the window showing each in turn.  Null when none is chosen; *index is
// the instance's index, 0 without one.
YINST *pick_instance(int *index, double x, double y, bool ask, bool pads_only) {
  *index = 0;
  if (!instarrayG) return nullptr;
  if (ask) {
    ICmessage("Pick cell by clicking any mouse button at center of cell");
    // A non-zero return means the user gave up. Otherwise the point replaces the x and y passed
    // in, which matter only when `ask` is false.
    if (ICGetPt(&x, &y)) {
      ICmessage("User aborted selection");
      return nullptr;
    }
  }
  GraphicsContext *gc = gc_object_init();
  std::vector<int> found;
  // The search area is a rectangle shrunk to the point: (5, 7) becomes {5, 7, 5, 7}.
  const double at[4] = {x, y, x, y};
  instances_in_area(at, 0, found);
  // Filtering comes before the count is looked at, so overlapping cells that are not pads cannot
  // cause a question when only pads are wanted. An instance without a model is no pad.
  std::erase_if(found, [&](int i) {
    const YINST *inst = instarrayG[i];
    return pads_only && (!inst->model || (inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) != YMODEL_PAD);
  });
  if (found.empty()) {
    ICmessage("No cell selected");
    // A miss also drops the old highlight, with a redraw only if there was one.
    if (gc->highlight_inst) gc->highlight_inst = nullptr, redraw_now();
    return nullptr;
  }
  gc->highlight_inst = instarrayG[found.back()];
  *index = found.back();
  if (found.size() == 1) {
    redraw_now();
    message("Selected cell:%s", gc->highlight_inst->name);
    return gc->highlight_inst;
  }
  ICmessage("More than one match.  Choose correct cell.");
  // Goes round the matches without end: with three of them k runs 0, 1, 2, 0. Any non-empty answer
  // moves on, not just "n".
  for (size_t k = 0;; k = (k + 1) % found.size()) {
    gc->highlight_inst = instarrayG[found[k]];
    redraw_now();
    message("Selected cell:%s", gc->highlight_inst->name);
    // An empty line comes back null, as does a prompt that cannot be
    // answered: either takes the instance shown.
    const char *answer = ICgetString("If correct, enter <CR>. Otherwise enter n<CR> for next cell:\n");
    if (!answer || !*answer) {
      *index = found[k];
      return gc->highlight_inst;
    }
  }
}

// icmove_inst [pads]: an instance picked, then a reference point, and the
// instance's box dragged from it to its new place.
int move_inst_cmd(ClientData, Tcl_Interp *, int argc, const char **argv) {
  if (argc > 1 && !strcmp(argv[1], "-help")) {
    Ymessage_print2(YMSG_ERROR, "icmove_inst", "Wrong # of args!\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "icmove_inst\n");
    return TCL_ERROR;
  }
  int index = 0;
  // Any extra argument other than "-help" restricts the pick to pads; the word itself is not
  // checked.
  YINST *inst = pick_instance(&index, 0, 0, true, argc > 1);
  GraphicsContext *gc = gc_object_init();
  // An aborted pick returns before touching the highlight, so an earlier one is cleared here.
  gc->highlight_inst = inst;
  if (!inst) return TCL_OK;
  ICmessage("Pick or enter a reference point relative to cell center");
  ICmessage("Use the escape key to abort the move:");
  double rx = 0, ry = 0;
  if (ICGetPt(&rx, &ry)) {
    ICmessage("User aborted the move.");
    return TCL_OK;
  }
  ICmessage("Pick new position with mouse");
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
  // The four corners are changed in place and a non-zero return means an abort. The instance
  // itself is untouched until this succeeds, so giving up needs no undo.
  if (ICmoveRect(&x1, &y1, &x2, &y2, rx, ry)) {
    ICmessage("User aborted the move.");
    return TCL_OK;
  }
  // The position is the middle of the moved box: corners (10, 20) and (30, 60) give (20, 40).
  inst->x = (x1 + x2) / 2;
  inst->y = (y1 + y2) / 2;
  ++Ystructure_inst_changesG;
  gc->highlight_inst = nullptr;
  draw_the_data(nullptr);
  return TCL_OK;
}

}  // namespace

void register_instance_commands(Tcl_Interp *interp) { create_cmd(interp, "icmove_inst", move_inst_cmd, nullptr, nullptr); }

// Fills v with four scaled numbers. A wrong count prints the caller's message, while a malformed
// list or number leaves Tcl's own error in the interpreter. On failure v may be partly filled, so
// callers must not use it.
int read_area_list(Tcl_Interp *interp, const char *text, double *v, const char *count_message) {
  int count;
  const char **words;
  if (Tcl_SplitList(interp, text, &count, &words) != TCL_OK) return TCL_ERROR;
  bool ok = count == 4;
  for (int i = 0; ok && i < 4; i++) {
    ok = Tcl_GetDouble(interp, words[i], &v[i]) == TCL_OK;
    if (ok) v[i] = Yscale_in(v[i]);
  }
  Tcl_Free(reinterpret_cast<char *>(words));
  if (count != 4) Ymessage_print2(YMSG_ERROR, "icdraw", "%s", count_message);
  return ok ? TCL_OK : TCL_ERROR;
}

int draw_info_option(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 3) return Ymessage_print2(YMSG_ERROR, "icdraw", "not enough arguments to icdraw info.\n"), TCL_ERROR;
  double v[4];
  if (read_area_list(interp, argv[2], v, "wrong number of arguments to icdraw info command.\n") != TCL_OK) return TCL_ERROR;
  // The corners may come in either order: {30 40 10 20} becomes 10 20 30 40 before the area is
  // reported.
  if (v[0] > v[2]) std::swap(v[0], v[2]);
  if (v[1] > v[3]) std::swap(v[1], v[3]);
  report_area(v);
  Tcl_ResetResult(interp);
  return TCL_OK;
}
