// quaddle: the Tcl object commands over the design database of the program
// that loads the library.
//
// The library creates no command by itself.  A program creates the commands
// it wants, under names of its choice, with the handlers below and null
// client data, registers the coordinate and area value types with
// Coordinate_Init, and may hang extensions of its own on a command with the
// registration calls.  Every database function and global the handlers use
// is the loading program's: the library links nothing but the C and C++
// run-time libraries.
//
// A handler reports a refusal through the message channel at error level
// under the command's name and returns TCL_ERROR with the interpreter's
// result untouched; a word the interpreter itself cannot convert leaves the
// conversion's message in the result.
#pragma once
#include <tcl.h>

#include <cstdarg>
#include <cstddef>
#include <iterator>

#include "structure.h"

// ---- Handlers ----
extern "C" {
int ICmodel_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICnet_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICvia_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICgrid_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICmessage_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICpid_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICrecord_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICmemory_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICversion_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICeditobj_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICbase_adjust_objfunc(ClientData clientData, Tcl_Interp *interp, int objc,
                          Tcl_Obj *const objv[]);
int ICinstance_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICinstfix_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICrow_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICpad_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICpadgroup_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
}

// ---- Registration of program extensions ----
// A handler that takes plain string words.
typedef int (*IC_STRING_HANDLER)(ClientData clientData, Tcl_Interp *interp, int argc,
                                 const char *argv[]);
// Calls handler(extension, interp, 2, {"icregister", "register_extension"}),
// which stores the extension in the command's extension slot.
int ICregister_extensionObj(Tcl_Interp *interp, Tcl_ObjCmdProc *handler, Tcl_ObjCmdProc *extension);
int ICregister_extension(IC_STRING_HANDLER handler, IC_STRING_HANDLER extension);
// The same with "extend_function": the extend-function slot of icmodel.
int ICregister_extendSubCmdObj(Tcl_Interp *interp, Tcl_ObjCmdProc *handler, Tcl_ObjCmdProc *function);
int ICregister_extendSubCmd(IC_STRING_HANDLER handler, IC_STRING_HANDLER function);

// ---- Shared functions ----
// What the first steps of a handler need to know of its command.
struct ICCOMMAND {
  const char *routine;       // of "Wrong # of args!"; null: the usage goes without it
  const char *const *usage;  // the usage lines, each a format taking the routine
  size_t lines;
  const void *table;  // the subcommands: structs of `size` bytes, each beginning with
  size_t size;        // its word, the last word null
  Tcl_ObjCmdProc *const *extension;  // the extension slot, null for none
};
// With fewer than two words or a help word prints the usage (then the
// extension's, called with no words) and answers TCL_ERROR.  Otherwise looks
// word 1 up: a miss goes to the extension, whose answer is the command's,
// or fails with the lookup's message.  -1 with *index set when the
// subcommand is to run, else the code the handler returns.
int ICbase_dispatch(const ICCOMMAND &command, ClientData clientData, Tcl_Interp *interp, int objc,
                    Tcl_Obj *const objv[], int *index);
// The same for a command that asks its extension before its own table: an
// extension answer other than `not_handled` is the command's, and a word the
// table does not know fails with the lookup's message.
int ICbase_dispatch_extension_first(const ICCOMMAND &command, int not_handled, ClientData clientData,
                                    Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int *index);
// Stores the client data of a registration call in a command's slot.
int ICbase_register_slot(ClientData clientData, Tcl_ObjCmdProc **slot);
// Runs a handler on the same words with `word` in place of word 1.
int ICbase_call_as(Tcl_ObjCmdProc *handler, const char *word, ClientData clientData, Tcl_Interp *interp,
                   int objc, Tcl_Obj *const objv[]);
// 1 when a word from index 1 on is exactly "-help" or "--help".
int ICbase_help(int count, Tcl_Obj *const words[]);
// 1 when the word differs from table[index] (the lookup took an abbreviation).
int ICbase_notExactMatch(Tcl_Obj *word, const char *const table[], int index);
// text without its first and last character, in buffer (answered).
char *ICbase_adjust_tcl_name(const char *text, char *buffer);
// The instance named by word 2: a name, a name in one extra pair of braces,
// or an index 1..numinstsG.  With report set a miss is reported.
YINST *ICinstance_find_objinst(int count, Tcl_Obj *const words[], int report);
// "%.4f" for 0 and 0.0001..100000, else "%.3e"; answers buffer.
char *ICbase_template_format(char *buffer, double value);
// rect (x1, y1, x2, y2 about the model origin) turned by the orientation and
// moved to (x, y), into out.
void ICbase_global_port_rect(const YRECT *rect, double x, double y, int orientation, YRECT *out);
// The lowest x and y of the model's boundary points (0, 0 without one).
void ICbase_calc_model_offset(YMODEL *model, double *xmin, double *ymin);
// The 1-based row containing the point (borders included), else the nearest
// one, 0 without rows.
int ICbase_find_row(double x, double y);
// The interpreter's result, made unshared so that it can be built on.
Tcl_Obj *ICbase_result(Tcl_Interp *interp);
// Prints the message at error level under the routine; answers TCL_ERROR.
int ICbase_error(const char *routine, const char *format, ...) __attribute__((format(printf, 2, 3)));
int ICbase_verror(const char *routine, const char *format, va_list args);
// A builder call from a script must not leave the database refusing the
// builders that follow: the abort flag is the builders' own business.
struct ICBUILDER_CALL {
  int saved = Ystructure_abortG;
  ~ICBUILDER_CALL() { Ystructure_abortG = saved; }
};
// The entries 1..n of instarrayG that hold instances: after instances were
// added or deleted without a rebuild the array is shorter than numinstsG.
int ICinstance_array_count();

// The library's version text: "v", a dotted release number and a tag.
extern const char ICversion_textG[];

// ---- Rows ----
// The instance named `text`, else the pseudo instance of row number `text`
// (null when there is none; misses reported with `report`).
YINST *ICrow_find_instance(const char *text, int report);
// Each row's extent becomes the box of the instances placed in it.
void ICrow_calc_bounds();

// ---- Coordinate and area values ----
// Values of type "coordinate" hold a length and values of type "icarea" an
// area, each as one double in internal units; their text is in user units.
extern Tcl_ObjType icCoordinateType;
extern Tcl_ObjType icAreaType;
extern "C" int Coordinate_Init(Tcl_Interp *interp);
Tcl_Obj *Tcl_NewCoordinateObj(double value);
Tcl_Obj *Tcl_DbNewCoordinateObj(double value, const char *file, int line);
void Tcl_SetCoordinateObj(Tcl_Obj *obj, double value);
int Tcl_GetCoordinateFromObj(Tcl_Interp *interp, Tcl_Obj *obj, double *result);
Tcl_Obj *Tcl_NewAreaObj(double value);
Tcl_Obj *Tcl_DbNewAreaObj(double value, const char *file, int line);
void Tcl_SetAreaObj(Tcl_Obj *obj, double value);
int Tcl_GetAreaFromObj(Tcl_Interp *interp, Tcl_Obj *obj, double *result);

// ---- Model command services ----
// The model named by objv[index] (also inside one extra pair of braces).
YMODEL *ICmodel_find_objmodel(int objc, Tcl_Obj *const objv[], int index, int report);
// Bounding box of the rectangles of every port of a pin / of every pin of a
// version; 1 and rect filled when there was one, else 0.
int ICmodel_get_port_bbox(YMPIN *pin, YRECT *rect);
int ICmodel_get_pin_bbox(YMODEL *model, YRECT *rect);

// ---- Words shared by the commands ----
// The leading decimal number of a text (0 when it begins with none).
long ICbase_leading_number(const char *text);

// ---- Net command services ----
// The index of the net a word names: a name, a list {name group}, or an
// index 1..numnetsG; 0 when none (reported under "icnet" when asked).
int ICnet_tcl_parse(Tcl_Interp *interp, Tcl_Obj *word, int report);

// ---- Temporary drawing objects ----
// Draws every temporary object; `visible` holds a flag per layer id (null:
// every layer counts as visible).  Programs call it at the end of a redraw.
void ICedit_obj_draw(int *visible);

// ---- Instance editing ----
// Creates the string command iceditcell with no instance selected.
void ICeditCellInit(Tcl_Interp *interp);
// Makes callback the program's callback for picking, telling, moves and
// updates (it gets the selection as client data); answers it.
Tcl_CmdProc *ICeditCell_func(Tcl_CmdProc *callback);
// Selects the instance (its index in instarrayG) and opens the editing
// dialog of the program's Tcl library.
void ICeditCell(int index, YINST *inst);
