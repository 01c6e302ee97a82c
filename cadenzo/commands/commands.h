// The flow manager's Tcl commands: the flow itself (icflow, icmenu), the
// log monitors (icread_log), and the process, log, lock and wait helpers
// the window scripts and do files use.
#pragma once
#include <tcl.h>

#include <string>
#include <vector>

// Creates the commands every interpreter of the flow manager has.
void register_flow_commands(Tcl_Interp *interp, const std::vector<std::string> *script_args);
// In flow mode: icflow, and icmenu in place of the drawing layer's.
void add_flow_tcl_cmds();

int log_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
int flow_cmd(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
// Client data: the JavaScript bridge.
int javascript_cmd(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
