// The router's script loop: each line logged as read, lines joined into
// complete commands, each evaluated and its failure reported.
#include <cstring>
#include <string>

#include "driver.h"
#include "pictrel.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

const char *const kDefaultScript = "icvirtual_channel -top pin -bottom pin\nicroute\nicoutput\nupdate\n";

namespace {

// A failed command's result and the interpreter's stack trace.
void report_failure(Tcl_Interp *interp) {
  if (!*Tcl_GetStringResult(interp)) return;
  Ymessage_print2(YMSG_ERROR, "main", "%s\n", Tcl_GetStringResult(interp));
  if (Tcl_GlobalEval(interp, "set errorInfo\n") == TCL_OK && *Tcl_GetStringResult(interp))
    Ymessage_print2(YMSG_ERROR, nullptr, "stack trace:%s\n", Tcl_GetStringResult(interp));
}

}  // namespace

void run_script(Tcl_Interp *interp, char *text, bool from_file, FILE *log) {
  std::string builtin = kDefaultScript;  // split in place like a file's text
  if (!text) {
    text = builtin.data();
    from_file = false;
  }
  // The state keeps the text as read: the splitting cuts it in place.
  std::string as_read = text;
  SCRIPTSTATE state{};
  state.text = as_read.data();
  vmodeG |= VMODE_SCRIPT_RUNNING;
  long room = static_cast<long>(strlen(text)) + 2;
  state.lines = static_cast<char **>(Ymalloc_malloc(room * static_cast<long>(sizeof(char *))));
  Ystrparser2(text, "\n", state.lines, &state.count);
  Tcl_CreateObjCommand(interp, "icscript", icscript_func, &state, nullptr);
  Tcl_DString pending;
  Tcl_DStringInit(&pending);
  for (state.current = 0; state.current < state.count; state.current++) {
    const char *line = state.lines[state.current];
    if (log) {
      fprintf(log, "%s\n", line);
      fflush(log);
    }
    Tcl_DStringAppend(&pending, line, -1);
    Tcl_DStringAppend(&pending, "\n", 1);
    if (!Tcl_CommandComplete(Tcl_DStringValue(&pending))) continue;
    parallel_tcl_command(Tcl_DStringValue(&pending));
    if (IC_RecordAndEval(interp, Tcl_DStringValue(&pending), 0) == TCL_ERROR) report_failure(interp);
    Tcl_DStringSetLength(&pending, 0);
  }
  // A script cut off inside a command would otherwise end as if it had run.
  if (Tcl_DStringLength(&pending) > 0)
    Ymessage_print2(YMSG_ERROR, "main", "Incomplete command at the end of the script:\n%s",
                    Tcl_DStringValue(&pending));
  Tcl_DStringFree(&pending);
  Tcl_DeleteCommand(interp, "icscript");
  if (from_file) Ymalloc_free(text);
  Ymalloc_free(state.lines);
  vmodeG &= ~VMODE_SCRIPT_RUNNING;
}
