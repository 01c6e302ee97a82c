// The version command: the library's version text.
#include "quaddle.h"
#include "ymessage.h"

// Answers the version text as the command's result, while a request for help prints a usage line
// and ends in TCL_ERROR.
const char ICversion_textG[] = "v1.0.0-dev";

int ICversion_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (ICbase_help(objc, objv)) {
    Ymessage_print2(YMSG_ERROR, "ictools_version", "Returns the current version of the program.\n");
    return TCL_ERROR;
  }
  Tcl_AppendResult(interp, ICversion_textG, nullptr);
  return TCL_OK;
}
