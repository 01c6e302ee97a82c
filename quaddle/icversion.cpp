// The version command: the library's version text, set when it is built.
#include "quaddle.h"
#include "ymessage.h"

namespace {
constexpr const char kVersion[] = "v" ZORVEX_VERSION "-dev";
}

int ICversion_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (ICbase_help(objc, objv)) {
    Ymessage_print2(YMSG_ERROR, "ictools_version", "Returns the current version of the program.\n");
    return TCL_ERROR;
  }
  Tcl_AppendResult(interp, kVersion, nullptr);
  return TCL_OK;
}
