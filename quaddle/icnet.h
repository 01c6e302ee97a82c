// The parts of the net command that its source files share.
#pragma once
#include "quaddle.h"

// The net records and the word that names them.
YNET *ICnet_record(int index);

// Prerouting and routing text of a net (objc >= 3 already checked by the
// caller for the routing form, >= 6 for the prerouting form).
int ICnet_prerouting(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ICnet_routing_text(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
// Runs the extend function after a successful change; answers its result,
// TCL_OK without one.
int ICnet_call_extend(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
