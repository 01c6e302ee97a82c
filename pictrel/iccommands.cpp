// The window commands, registered in their fixed order.
#include "icinternal.h"

void ICregister_commands(Tcl_Interp *interp, ICREDRAWFUNC redraw) {
  Tcl_CreateObjCommand(interp, "icredraw", icredraw, reinterpret_cast<ClientData>(redraw), nullptr);
}
