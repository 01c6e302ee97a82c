// icdbsh: a Tcl shell over the design database for script tests.  It holds
// the database core, creates quaddle's commands the way an engine program
// does, and adds a few commands of its own for loading designs, setting the
// scale and trying the extension mechanism.
//
//   icdbsh [script [args ...]]
//
// Messages of the message channel go to the interpreter's standard output,
// so that a transcript shows them in order with what the script prints.
//
// Shell commands:
//   icdb_load <library> [<circuit>]  reads native files (0 on success)
//   icdb_scale <internal units per user unit>
//   icdb_extension                   hangs a test extension on icmodel
//   icdb_extend                      registers a test extend function
//   icdb_rows <block file>           reads rows (0 on success)
//   icdb_cons <constraints file>     reads and applies constraints (0 on success)
//   icdb_mirror <x flag> <y flag>    sets the mirror flags of the coordinate transform
//   icdb_row_pseudo <row> <index>    makes instance <index> the row's pseudo instance
//   icdb_row_except <row> <low> <high>  blocks an interval of a row (internal units)
//   icdb_instance_extension          hangs a test extension on icinstance and icfix_instance
//   icdb_place_pads                  places the pads around the core (status of the placement)
//   icdb_inst <name> [<x> <y>]       reads or sets an instance's centre
//   icdb_row <n>                     a row's extent and centre
//   icdb_origin [<x> <y>]            sets the current routing area's origin; lists the origins
//   icdb_record_draw                 draws into a recording back end from now on;
//                                    layer n is drawn in colour 20 + n
//   icdb_draw [<layer id> ...]       runs the end-of-redraw drawing (only the layers
//                                    given visible) and lists the recorded calls
//   icdb_window <gui script> x1 y1 x2 y2  opens the drawing window on that world
//                                    window; its redraw draws the temporary objects
//   icdb_redraw                      redraws the window and serves its events
//   icdb_editcell <index> [<name>]   starts the editing of an instance (name: of another)
//   icdb_editcell_callback           installs a test callback for iceditcell
//   icdb_techno                      builds the technology summary from the rules
//   icdb_wiring <def>                reads DEF routing into the routing store
//   icdb_net_extension [<word>]      hangs a test extension on icnet answering <word>
//   icdb_via_extension [<word>]      the same on icvia
//   icdb_visible [<layer id> ...]    the layers the window's redraw shows (none: all)
//   t <command ...>                  runs a command and prints its code and result
#include <tcl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "constraints.h"
#include "def.h"
#include "native.h"
#include "pads.h"
#include "pictrel.h"
#include "quaddle.h"
#include "rows.h"
#include "rules.h"
#include "structure.h"
#include "ybuster.h"
#include "ymessage.h"
#include "ytrans.h"

// The shell's whole display: nothing to draw, the call is reported.
void draw_the_data(int flag) { Ymessage_print2(YMSG_PLAIN, nullptr, "draw_the_data %d\n", flag); }

namespace {

YSTRUCTURE_FUNCS hooksG{};

void to_stdout(const char *text, int, void *) {
  if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT)) Tcl_WriteChars(out, text, -1);
}

int load_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 2 && objc != 3) {
    Tcl_WrongNumArgs(interp, 1, objv, "library ?circuit?");
    return TCL_ERROR;
  }
  int r = Ystructure_build(Tcl_GetString(objv[1]), objc == 3 ? Tcl_GetString(objv[2]) : nullptr, &hooksG);
  Tcl_SetObjResult(interp, Tcl_NewIntObj(r));
  return TCL_OK;
}

// Runs a reader on the one file argument and answers its status.
int read_cmd(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 2) {
    Tcl_WrongNumArgs(interp, 1, objv, "file");
    return TCL_ERROR;
  }
  auto reader = reinterpret_cast<int (*)(const char *)>(data);
  Tcl_SetObjResult(interp, Tcl_NewIntObj(reader(Tcl_GetString(objv[1]))));
  return TCL_OK;
}

int read_cons(const char *file) { return ICreadcons(file, CONS_APPLY, CONS_ALL_KINDS, nullptr, 0); }

int mirror_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) {
    Tcl_WrongNumArgs(interp, 1, objv, "xflag yflag");
    return TCL_ERROR;
  }
  if (Tcl_GetBooleanFromObj(interp, objv[1], &Ytrans_xflagG) != TCL_OK ||
      Tcl_GetBooleanFromObj(interp, objv[2], &Ytrans_yflagG) != TCL_OK)
    return TCL_ERROR;
  return TCL_OK;
}

// The row of objv[1], or null with a message in the result.
YBLOCK *row_arg(Tcl_Interp *interp, Tcl_Obj *word) {
  int n;
  if (Tcl_GetIntFromObj(interp, word, &n) != TCL_OK) return nullptr;
  if (!barrayG || n < 1 || n > numRowsG) {
    Tcl_SetResult(interp, const_cast<char *>("no such row"), TCL_STATIC);
    return nullptr;
  }
  return barrayG[n];
}

int row_pseudo_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) {
    Tcl_WrongNumArgs(interp, 1, objv, "row index");
    return TCL_ERROR;
  }
  YBLOCK *row = row_arg(interp, objv[1]);
  return row ? Tcl_GetIntFromObj(interp, objv[2], &row->pseudo_inst) : TCL_ERROR;
}

int row_except_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  double low, high;
  if (objc != 4) {
    Tcl_WrongNumArgs(interp, 1, objv, "row low high");
    return TCL_ERROR;
  }
  YBLOCK *row = row_arg(interp, objv[1]);
  if (!row || Tcl_GetDoubleFromObj(interp, objv[2], &low) != TCL_OK ||
      Tcl_GetDoubleFromObj(interp, objv[3], &high) != TCL_OK)
    return TCL_ERROR;
  Yblk_except(row, low, high);
  return TCL_OK;
}

int place_pads_cmd(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  SApad_init(nullptr, SApad_pin_hook());
  Tcl_SetObjResult(interp, Tcl_NewIntObj(SApad_place(0)));
  return TCL_OK;
}

int scale_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  double scale;
  if (objc != 2) {
    Tcl_WrongNumArgs(interp, 1, objv, "scale");
    return TCL_ERROR;
  }
  if (Tcl_GetDoubleFromObj(interp, objv[1], &scale) != TCL_OK) return TCL_ERROR;
  Yscale_set(scale, -1);
  return TCL_OK;
}

// The extension a program would hang on icmodel: it prints its usage line
// when asked (word count 0) and answers the subcommand "hello".
int test_extension(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc == 0) {
    Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "icmodel hello <words>");
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  if (strcmp(Tcl_GetString(objv[1]), "hello") != 0) {
    Tcl_AppendResult(interp, "extension does not know: ", Tcl_GetString(objv[1]), nullptr);
    return TCL_ERROR;
  }
  Tcl_Obj *words = Tcl_NewListObj(objc - 2, objv + 2);
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("hello from the extension: %s", Tcl_GetString(words)));
  Tcl_DecrRefCount(words);
  return TCL_OK;
}

int test_extend(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  Tcl_Obj *words = Tcl_NewListObj(objc, objv);
  Ymessage_print2(YMSG_PLAIN, nullptr, "extend function: %s\n", Tcl_GetString(words));
  Tcl_DecrRefCount(words);
  return TCL_OK;
}

// The extension a program would hang on icinstance and icfix_instance: it
// prints its usage line when asked and reports the words it receives.
int instance_extension(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc == 0) {
    Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s hello <words>", Tcl_GetString(objv[0]));
    return TCL_ERROR;
  }
  Tcl_Obj *words = Tcl_NewListObj(objc, objv);
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("extension: %s", Tcl_GetString(words)));
  Tcl_DecrRefCount(words);
  return TCL_OK;
}

int instance_extension_cmd(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  ICregister_extensionObj(interp, ICinstance_objfunc, instance_extension);
  return ICregister_extensionObj(interp, ICinstfix_objfunc, instance_extension);
}

int extension_cmd(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  return ICregister_extensionObj(interp, ICmodel_objfunc, test_extension);
}

int extend_cmd(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  return ICregister_extendSubCmdObj(interp, ICmodel_objfunc, test_extend);
}

void append_coordinates(Tcl_Obj *list, std::initializer_list<double> values) {
  for (double v : values) Tcl_ListObjAppendElement(nullptr, list, Tcl_NewCoordinateObj(v));
}

int inst_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = objc == 2 || objc == 4 ? Ystructure_inst_find(Tcl_GetString(objv[1])) : nullptr;
  if (!inst) {
    Tcl_WrongNumArgs(interp, 1, objv, "instance ?x y?");
    return TCL_ERROR;
  }
  if (objc == 4 && (Tcl_GetCoordinateFromObj(interp, objv[2], &inst->x) != TCL_OK ||
                    Tcl_GetCoordinateFromObj(interp, objv[3], &inst->y) != TCL_OK))
    return TCL_ERROR;
  Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
  append_coordinates(result, {inst->x, inst->y});
  Tcl_SetObjResult(interp, result);
  return TCL_OK;
}

int row_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  int n;
  if (objc != 2 || Tcl_GetIntFromObj(interp, objv[1], &n) != TCL_OK || n < 1 || n > numRowsG) {
    Tcl_WrongNumArgs(interp, 1, objv, "row");
    return TCL_ERROR;
  }
  const YBLOCK *r = barrayG[n];
  Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
  append_coordinates(result, {r->left, r->bottom, r->right, r->top, r->cx, r->cy});
  Tcl_SetObjResult(interp, result);
  return TCL_OK;
}

int origin_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  double x, y;
  if (objc == 3) {
    if (Tcl_GetCoordinateFromObj(interp, objv[1], &x) != TCL_OK ||
        Tcl_GetCoordinateFromObj(interp, objv[2], &y) != TCL_OK)
      return TCL_ERROR;
    Yrouting_origin(x, y, YROUTING_ORIGIN_PROGRAM);
  }
  Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
  for (const RoutingArea *a = YroutingG; a; a = a->next) append_coordinates(result, {a->origin_x, a->origin_y});
  Tcl_SetObjResult(interp, result);
  return TCL_OK;
}

// The recording back end: every primitive call as a list element.
Tcl_Obj *recordedG = nullptr;

void record(Tcl_Obj *call) {
  if (!recordedG) {
    recordedG = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(recordedG);
  }
  Tcl_ListObjAppendElement(nullptr, recordedG, call);
}

Tcl_Obj *call_of(const char *name, std::initializer_list<double> values, int color) {
  Tcl_Obj *call = Tcl_NewListObj(0, nullptr);
  Tcl_ListObjAppendElement(nullptr, call, Tcl_NewStringObj(name, -1));
  append_coordinates(call, values);
  Tcl_ListObjAppendElement(nullptr, call, Tcl_NewIntObj(color));
  return call;
}

void record_line(double x1, double y1, double x2, double y2, int color, const char *) {
  record(call_of("line", {x1, y1, x2, y2}, color));
}
void record_rect(double x1, double y1, double x2, double y2, int color, const char *) {
  record(call_of("rect", {x1, y1, x2, y2}, color));
}
// Polygons are built in the printed form, through the buster.
void record_arb(int color, const char *) {
  Tcl_Obj *call = call_of("arb", {}, color);
  double x, y;
  for (int i = 1; Ybuster_pt(i, &x, &y, 0); i++) append_coordinates(call, {x, y});
  record(call);
}

int record_draw_cmd(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]) {
  ICgraphicsState_get()->mode = IC_MODE_POSTSCRIPT;
  _ICdrawLine = record_line;
  _ICdrawRect = record_rect;
  _ICdrawArb = record_arb;
  for (int id = 1; id <= Yreadpar_numlayers(); id++) Yrules_layer_gc(id, 20 + id);
  return TCL_OK;
}

int draw_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  std::vector<int> visible(Yreadpar_numlayers() + 1, 0);
  for (int i = 1; i < objc; i++) {
    int id;
    if (Tcl_GetIntFromObj(interp, objv[i], &id) != TCL_OK) return TCL_ERROR;
    if (id >= 0 && id < static_cast<int>(visible.size())) visible[id] = 1;
  }
  ICedit_obj_draw(objc > 1 ? visible.data() : nullptr);
  Tcl_SetObjResult(interp, recordedG ? recordedG : Tcl_NewObj());
  if (recordedG) Tcl_DecrRefCount(recordedG);
  recordedG = nullptr;
  return TCL_OK;
}

std::vector<int> visibleG;  // per layer id; empty: every layer shows

int visible_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  visibleG.assign(objc > 1 ? Yreadpar_numlayers() + 1 : 0, 0);
  for (int i = 1; i < objc; i++) {
    int id;
    if (Tcl_GetIntFromObj(interp, objv[i], &id) != TCL_OK) return TCL_ERROR;
    if (id >= 0 && id < static_cast<int>(visibleG.size())) visibleG[id] = 1;
  }
  return TCL_OK;
}

void window_redraw(double *) {
  ICstartFrame();
  ICedit_obj_draw(visibleG.empty() ? nullptr : visibleG.data());
  ICflushFrame();
}

int redraw_cmd(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]) {
  ICforceRedraw();
  for (int i = 0; i < 10; i++) {
    ICserviceEvents(TCL_DONT_WAIT);
    usleep(20000);
  }
  return TCL_OK;
}

int window_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  double w[4];
  if (objc != 6) {
    Tcl_WrongNumArgs(interp, 1, objv, "script x1 y1 x2 y2");
    return TCL_ERROR;
  }
  for (int i = 0; i < 4; i++)
    if (Tcl_GetCoordinateFromObj(interp, objv[i + 2], &w[i]) != TCL_OK) return TCL_ERROR;
  char *argv[] = {const_cast<char *>("icdbsh"), nullptr};
  int ok = ICinitGraphics(1, argv, Tcl_GetString(objv[1]), window_redraw, interp, nullptr, 0, 0);
  if (ok && ICgraphicsState_get()->frame) {
    ICsetwindow(w[0], w[1], w[2], w[3], 1, 0);
    redraw_cmd(nullptr, interp, 0, nullptr);
  }
  Tcl_SetObjResult(interp, Tcl_NewBooleanObj(ok && ICgraphicsState_get()->window_open));
  return TCL_OK;
}

// The editing callback a program would install: it answers tell with the
// index of the first instance whose box holds the point (user units), pick
// with instance 1, and reports every other call.
int editcell_callback(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  std::string words;
  for (int i = 0; i < argc; i++) words += std::string(" ") + argv[i];
  Ymessage_print2(YMSG_PLAIN, nullptr, "callback:%s\n", words.c_str());
  if (!strcmp(argv[1], "tell") && argc >= 4) {
    double x = Yscale_in(atof(argv[2])), y = Yscale_in(atof(argv[3]));
    for (int i = 1; i <= ICinstance_array_count(); i++) {
      double l, b, r, t;
      Ystructure_inst_boundary(instarrayG[i], &l, &b, &r, &t);
      if (l <= x && x <= r && b <= y && y <= t) {
        Tcl_SetObjResult(interp, Tcl_NewIntObj(i));
        return TCL_OK;
      }
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(0));
  } else if (!strcmp(argv[1], "pick")) {
    Tcl_SetObjResult(interp, Tcl_NewIntObj(1));
  }
  return TCL_OK;
}

int editcell_callback_cmd(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]) {
  ICeditCell_func(editcell_callback);
  return TCL_OK;
}

int editcell_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  int index;
  if (objc < 2 || Tcl_GetIntFromObj(interp, objv[1], &index) != TCL_OK) return TCL_ERROR;
  YINST *inst = objc > 2 ? Ystructure_inst_find(Tcl_GetString(objv[2]))
                         : (index >= 1 && index <= ICinstance_array_count() ? instarrayG[index] : nullptr);
  ICeditCell(index, inst);
  return TCL_OK;
}

int techno_cmd(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  Tcl_SetObjResult(interp, Tcl_NewBooleanObj(ICtechno_init(sizeof(TechSummary), 0) != nullptr));
  return TCL_OK;
}

int wiring_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 2) {
    Tcl_WrongNumArgs(interp, 1, objv, "def");
    return TCL_ERROR;
  }
  Tcl_SetObjResult(interp, Tcl_NewIntObj(Ywiring_read(Tcl_GetString(objv[1]), 0, 0)));
  return TCL_OK;
}

// The extensions a program would hang on icnet and icvia: each answers the
// one word it was given and leaves every other word to the command, with
// the answer that command takes for "not handled" (2 and 4).
struct TestExtension {
  const char *command;
  int not_handled;
  std::string word;
};
TestExtension netExtensionG{"icnet", 2, ""}, viaExtensionG{"icvia", 4, ""};

int answer_word(TestExtension &e, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc == 0) {
    Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s %s : the test extension", e.command, e.word.c_str());
    return TCL_ERROR;
  }
  if (e.word.empty() || e.word != Tcl_GetString(objv[1])) return e.not_handled;
  Tcl_SetObjResult(interp, Tcl_NewStringObj("handled by the extension", -1));
  return TCL_OK;
}
int net_extension(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return answer_word(netExtensionG, interp, objc, objv);
}
int via_extension(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return answer_word(viaExtensionG, interp, objc, objv);
}

int net_extension_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  netExtensionG.word = objc > 1 ? Tcl_GetString(objv[1]) : "";
  return ICregister_extensionObj(interp, ICnet_objfunc, net_extension);
}
int via_extension_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  viaExtensionG.word = objc > 1 ? Tcl_GetString(objv[1]) : "";
  return ICregister_extensionObj(interp, ICvia_objfunc, via_extension);
}

const char kTranscriptProc[] = R"(
proc t {args} {
  puts "% $args"
  set code [catch {uplevel 1 $args} result]
  puts "=> $code {$result}"
}
)";

int app_init(Tcl_Interp *interp) {
  if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
  Ymessage_func(to_stdout, YMSGHOOK_OTHER, nullptr, 0);
  Ystructure_init(nullptr, &hooksG);
  Coordinate_Init(interp);
  Tcl_CreateObjCommand(interp, "icmodel", ICmodel_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icadjust", ICbase_adjust_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icinstance", ICinstance_objfunc, nullptr, nullptr);
  for (const char *name : {"icfix_instance", "icfix_inst", "icfixinst"})
    Tcl_CreateObjCommand(interp, name, ICinstfix_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icrow", ICrow_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icpad", ICpad_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icpadgroup", ICpadgroup_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_rows", read_cmd, reinterpret_cast<ClientData>(Yblk_read), nullptr);
  Tcl_CreateObjCommand(interp, "icdb_cons", read_cmd, reinterpret_cast<ClientData>(read_cons), nullptr);
  Tcl_CreateObjCommand(interp, "icdb_mirror", mirror_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_row_pseudo", row_pseudo_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_row_except", row_except_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_instance_extension", instance_extension_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_place_pads", place_pads_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_load", load_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_scale", scale_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_extension", extension_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_extend", extend_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icnet", ICnet_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icvia", ICvia_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icvias", ICvia_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icgrid", ICgrid_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icmessage", ICmessage_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icpid", ICpid_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icrecord", ICrecord_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icmemory", ICmemory_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "ictools_version", ICversion_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_inst", inst_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_row", row_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_origin", origin_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "iceditobj", ICeditobj_objfunc, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_record_draw", record_draw_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_draw", draw_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_window", window_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_redraw", redraw_cmd, nullptr, nullptr);
  ICsetInterpreter(interp);
  ICeditCellInit(interp);
  Tcl_CreateObjCommand(interp, "icdb_editcell", editcell_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_editcell_callback", editcell_callback_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_techno", techno_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_wiring", wiring_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_net_extension", net_extension_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_via_extension", via_extension_cmd, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icdb_visible", visible_cmd, nullptr, nullptr);
  return Tcl_Eval(interp, kTranscriptProc);
}

}  // namespace

int main(int argc, char **argv) {
  Tcl_Main(argc, argv, app_init);
  return 0;
}
