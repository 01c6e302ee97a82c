// The router's script loop and the small services of its start-up: the
// canonical design name, the transcript name, forwarded commands, the run
// statistics and the watcher process of option -s.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "driver.h"
#include "pictrel.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystats.h"
#include "ystring.h"
#include "ysystem.h"

double bbox_pruneG = -2.0;
int flood_max_backtrackG, flood_auto_startG;
double flood_thresholdG, flood_toleranceG;
Tcl_Interp *router_interpG;

const char *const kDefaultScript = "icvirtual_channel -top pin -bottom pin\nicroute\nicoutput\nupdate\n";

char *cannonical_design_name(char *buffer) {
  strcpy(buffer, cktNameG ? cktNameG : "");
  if (char *cut = strrchr(buffer, '_'); cut && (strcmp(cut, "_entire") == 0 || Ystr_isa_integer(cut + 1)))
    *cut = '\0';
  return buffer;
}

std::string transcript_name(const char *design, int slave, const char *host, int index) {
  if (!slave) return std::string(design) + ".out";
  std::string name = std::string(design) + "@" + host;
  if (index >= 0) name += "_" + std::to_string(index);
  return name + ".out";
}

int interpret_slave_tcl(const char *command) {
  if (!router_interpG) return TCL_OK;
  return Tcl_Eval(router_interpG, command);
}

void print_run_statistics() {
  YDSTRING stats;
  Ymessage_dstring_init(&stats);
  if (const char *text = _Ystats_print(&stats); text && *text) Ymessage_print2(YMSG_IMMEDIATE, nullptr, "%s\n", text);
  Ymessage_dstring_free(&stats);
}

void start_spy(int pid) {
  int router = Ygetpid();
  Ymessage_print2(YMSG_IMMEDIATE, nullptr, "Monitoring process: %d\n", router);
  pid_t child = fork();
  if (child < 0) Ymessage_syserr(1, "start_spy", "error trying to fork monitor.\n");
  if (child > 0) return;
  Yexec_detach(0);
  while (YprocessExists(router)) Ysleep(1);
  std::string file = "pid." + std::to_string(pid);
  unlink(file.c_str());
  _exit(0);
}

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
  static char builtin[sizeof "icvirtual_channel -top pin -bottom pin\nicroute\nicoutput\nupdate\n"];
  if (!text) {
    strcpy(builtin, kDefaultScript);
    text = builtin;
    from_file = false;
  }
  SCRIPTSTATE state{};
  state.text = text;
  vmodeG |= VMODE_SCRIPT_RUNNING;
  long room = static_cast<long>(strlen(text)) + 2;
  state.lines = static_cast<char **>(Ymalloc_malloc(room * static_cast<long>(sizeof(char *))));
  Ystrparser2(text, "\n", state.lines, &state.count);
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
    if (IC_RecordAndEval(interp, Tcl_DStringValue(&pending), 0) == TCL_ERROR) report_failure(interp);
    Tcl_DStringSetLength(&pending, 0);
  }
  // A script cut off inside a command would otherwise end as if it had run.
  if (Tcl_DStringLength(&pending) > 0)
    Ymessage_print2(YMSG_ERROR, "main", "Incomplete command at the end of the script:\n%s",
                    Tcl_DStringValue(&pending));
  Tcl_DStringFree(&pending);
  if (from_file) Ymalloc_free(text);
  Ymalloc_free(state.lines);
  vmodeG &= ~VMODE_SCRIPT_RUNNING;
}
