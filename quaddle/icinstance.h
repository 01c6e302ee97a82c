// The parts of the instance command that its source files share.
#pragma once
#include "quaddle.h"

// Prints the message under "icinstance"; answers TCL_ERROR.
int ICinstance_fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Bits of the instance flag bytes that the command reads and sets.
constexpr int ICINST_RESTRICTED = 0x20;  // flags: valid orientations restricted
constexpr int ICINST_SYNTHESIZED = 0x04;  // flags2: made by a program
constexpr int ICINST_IGNORE = 0x80;      // flags2: an instance the engines pass over

// A model whose base type is at most FPGA sits in rows.
bool ICinstance_row_based(const YMODEL *model);

// ---- Connections and geometry ----
// Every subcommand takes the command's own words and finds the instance in
// word 2 itself.
int ICinstance_bbox(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICinstance_binding(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICinstance_nets(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICinstance_pin(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICinstance_pincenter(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICinstance_pinnames(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICinstance_pin_netid(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICinstance_pins(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICinstance_placed(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICinstance_unbind(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICinstance_xpos(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
int ICinstance_ypos(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]);
