// The window commands, registered in their fixed order.
#include "icinternal.h"

void ICregister_commands(Tcl_Interp *interp, ICREDRAWFUNC redraw) {
  Tcl_CreateCommand(interp, "ickey", ickey_func, nullptr, nullptr);
  Tcl_DeleteCommand(interp, "icrecord");
  Tcl_CreateCommand(interp, "icrecord", icrecord, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icredraw", icredraw, reinterpret_cast<ClientData>(redraw), nullptr);
  Tcl_CreateCommand(interp, "icselection", icselection, nullptr, nullptr);
}
