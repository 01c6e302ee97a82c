// The memory command: the memory layer's usage messages on and off.
#include "quaddle.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {
// The null entry ends the table for Tcl_GetIndexFromObj, which with flags 0 also accepts unique
// abbreviations such as "mes".
const char *const kSubCommands[] = {"messages", nullptr};
}

int ICmemory_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (ICbase_help(objc, objv)) {
    Ymessage_print3(YMSG_ERROR, "icmemory", "%s",
                    "icmemory messages [on|off] : sets/returns the current state of the memory usage "
                    "message function.\n");
    return TCL_ERROR;
  }
  if (objc < 2) return ICbase_error("icmemory", "Not enough arguments to the icmemory command.\n");
  int sub;
  if (Tcl_GetIndexFromObj(interp, objv[1], kSubCommands, "option", 0, &sub) != TCL_OK) return TCL_ERROR;
  if (objc > 2) {
    int on;
    if (Tcl_GetBooleanFromObj(interp, objv[2], &on) != TCL_OK) return TCL_ERROR;
    // The switch is inverted: messages on means quiet 0. A bad boolean has already returned.
    Ymalloc_quiet(on ? 0 : 1);
  }
  // Both forms answer with the state read back, inverted again.
  Tcl_SetObjResult(interp, Tcl_NewBooleanObj(!Ymalloc_quiet(-1)));
  return TCL_OK;
}
