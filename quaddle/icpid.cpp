// The process command: whether a process exists, and killing one.
#include "quaddle.h"
#include "ymessage.h"
#include "ysystem.h"

namespace {

enum Sub { EXISTS, KILL };
const char *const kSubCommands[] = {"exists", "kill", nullptr};

}  // namespace

int ICpid_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) {
    Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s", "icpid exists pid : returns whether a process exists.");
    Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s", "icpid kill pid : kill a process id.");
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  int sub;
  if (Tcl_GetIndexFromObj(interp, objv[1], kSubCommands, "option", 0, &sub) != TCL_OK) return TCL_ERROR;
  if (objc < 3)
    return ICbase_error("icpid", sub == EXISTS ? "Not enough arguments to %s exists command.\n"
                                              : "Not enough arguments to %s kill command.\n",
                       "icpid");
  int pid;
  if (Tcl_GetIntFromObj(interp, objv[2], &pid) != TCL_OK) return TCL_ERROR;
  // kill(2) takes 0 as the caller's process group, -1 as every process of
  // the user and other negative ids as process groups: only single
  // processes are killed.
  if (sub == KILL && pid <= 0)
    return ICbase_error("icpid", "Not a single process id:%d (0 and negative ids name process groups).\n", pid);
  bool done = sub == EXISTS ? YprocessExists(pid) : YprocessKill(pid);
  Tcl_SetBooleanObj(ICbase_result(interp), done);
  return TCL_OK;
}
