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
//   t <command ...>                  runs a command and prints its code and result
#include <tcl.h>

#include <cstring>
#include <string>

#include "quaddle.h"
#include "sapad.h"
#include "yblk.h"
#include "ycons.h"
#include "ymessage.h"
#include "yscale.h"
#include "ystructure.h"
#include "ytrans.h"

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
  return Tcl_Eval(interp, kTranscriptProc);
}

}  // namespace

int main(int argc, char **argv) {
  Tcl_Main(argc, argv, app_init);
  return 0;
}
