// The recording command: a command into the interpreter's history and the
// command log, evaluated at global level unless asked not to.
#include <cstring>

#include "pictrel.h"
#include "quaddle.h"
#include "ymessage.h"
#include "ytcllog.h"

// Logs a command, hands it to the interpreter's history for evaluation, then logs the result.
// Leading options are read first, and the remaining words become one Tcl list, whose quoting keeps
// each word whole.
int ICrecord_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (ICbase_help(objc, objv)) {
    Ymessage_print3(YMSG_ERROR, "icrecord", "%s",
                    "icrecord [-always] [-noexec] [--]: records a command in the history mechanism and "
                    "executes the command.  The -always option records the command in the the tcl log "
                    "file.  The -noexec option puts the command in the history without executing the "
                    "command.  The -- argument tells icrecord the all of the following arguments are to "
                    "be treated as a command.");
    return TCL_ERROR;
  }
  int flags = TCL_EVAL_GLOBAL;
  int first = 1;
  for (; first < objc; first++) {
    const char *w = Tcl_GetString(objv[first]);
    if (!strcmp(w, "-always")) continue;
    if (!strcmp(w, "-noexec")) {
      flags |= TCL_NO_EVAL;
      continue;
    }
    // The marker itself is skipped, so a command may begin with a word that looks like an option.
    if (!strcmp(w, "--")) first++;
    break;
  }
  if (first >= objc) return TCL_OK;
  Tcl_Obj *words = Tcl_NewListObj(objc - first, objv + first);
  // The command text belongs to this list, so the reference is held until the evaluation is over.
  Tcl_IncrRefCount(words);
  const char *command = Tcl_GetString(words);
  Ytcllog_command();
  Ytcllog_message_func(command, 0, nullptr);
  Ytcllog_message_func("\n", 0, nullptr);
  int code = IC_RecordAndEval(interp, command, flags);
  Tcl_DecrRefCount(words);
  const char *result = Tcl_GetStringResult(interp);
  // The result is logged whether the command succeeded or failed; an empty one adds no line.
  if (*result) {
    Ytcllog_message_func(result, 0, nullptr);
    Ytcllog_message_func("\n", 0, nullptr);
  }
  return code;
}
