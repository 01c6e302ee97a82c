// The window commands, registered in their fixed order.
#include "icinternal.h"

// Registers the window commands in one Tcl interpreter, binding names to handlers defined
// elsewhere. Handlers that take Tcl objects go through Tcl_CreateObjCommand and those that take
// strings through Tcl_CreateCommand, so a handler's signature decides which call it needs.
void ICregister_commands(Tcl_Interp *interp, ICREDRAWFUNC redraw) {
  Tcl_CreateCommand(interp, "iccolors", iccolors, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icdialog", icdialog, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icfullview", icfullview, nullptr, nullptr);
  Tcl_CreateCommand(interp, "ickey", ickey_func, nullptr, nullptr);
  Tcl_CreateCommand(interp, "iclogo", iclogo, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icmenu", icmenu, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "icmessage", icmessage, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icnroff", icnroff, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icpickbox", icpickbox, nullptr, nullptr);
  // The record is fetched once, here, and handed to icpickpath as its client data on every call.
  Tcl_CreateCommand(interp, "icpickpath", icpickpath, ICpickpath_record(), nullptr);
  Tcl_CreateCommand(interp, "icpickpt", icpickpt, nullptr, nullptr);
  // A second name for the icpickpt handler just above.
  Tcl_CreateCommand(interp, "icpick_point", icpickpt, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icposition", icposition, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icprogram", icprogram, nullptr, nullptr);
  // Drops any icrecord the interpreter already has; when there is none, Tcl just returns an error
  // code, which is ignored.
  Tcl_DeleteCommand(interp, "icrecord");
  Tcl_CreateCommand(interp, "icrecord", icrecord, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icready", icready, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icquery", icquery, nullptr, nullptr);
  // The program's redraw function travels as client data, so icredraw must cast it back to
  // ICREDRAWFUNC before calling it.
  Tcl_CreateObjCommand(interp, "icredraw", icredraw, reinterpret_cast<ClientData>(redraw), nullptr);
  Tcl_CreateObjCommand(interp, "icscrollbar", icscrollbar, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icselection", icselection, nullptr, nullptr);
  Tcl_CreateCommand(interp, "ictell_point", ictell_point, nullptr, nullptr);
  Tcl_CreateCommand(interp, "ictools_version", ictools_version, nullptr, nullptr);
  Tcl_CreateCommand(interp, "ictranslate", ictranslate, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icwin", icwin, nullptr, nullptr);
  Tcl_CreateCommand(interp, "iczoom", iczoom, nullptr, nullptr);
}
