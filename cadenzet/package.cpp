// cadenzet: the flow manager's commands as the Tcl package "cadenzo" 1.0.
// The library links only the standard library: Tcl and the message
// channel are the loading process's (the flow manager exports them).
#include <tcl.h>

#include <cstdio>

// Weak, so that the package also loads where no message channel is (a
// plain tclsh); there the message goes to standard error.
char *Ymessage_print2(int flags, const char *routine, const char *format, ...) __attribute__((weak));

#include "ymessage.h"

namespace {

int package_flow_cmd(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]) {
  if (Ymessage_print2)
    Ymessage_print2(YMSG_ERROR, "icflow", "Entered function.\n");
  else
    fputs("ERROR[icflow]:Entered function.\n", stderr);
  return TCL_OK;
}

}  // namespace

extern "C" {

int Zorvex_flow_Init(Tcl_Interp *interp) {
  int code = Tcl_PkgProvide(interp, "cadenzo", "1.0");
  if (code != TCL_OK) return code;
  Tcl_CreateObjCommand(interp, "icflow", package_flow_cmd, nullptr, nullptr);
  return TCL_OK;
}

// "load cadenzet.so" without a prefix looks for this one.
int Cadenzet_Init(Tcl_Interp *interp) { return Zorvex_flow_Init(interp); }
}
