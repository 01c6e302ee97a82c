// The script loop: every line logged, complete commands evaluated through
// the recording evaluator, errors reported and the loop going on.
#include <cstdio>
#include <string>
#include <string_view>

#include "driver.h"
#include "pictrel.h"
#include "yfile.h"
#include "ymessage.h"
#include "yprogram.h"

namespace {

// Run when no script file is given. The loop in run_script splits it at newlines, so further
// commands need one line each.
const char kBuiltInScript[] = "icglobal_route\n";

void log_line(FILE *log, std::string_view line) {
  if (!log) return;
  fwrite(line.data(), 1, line.size(), log);
  fputc('\n', log);
  // Flushed line by line so that a command is already in the log when it runs, even if it ends the
  // program.
  fflush(log);
}

void report_error(Tcl_Interp *interp, bool with_trace) {
  const char *result = Tcl_GetStringResult(interp);
  if (!*result) return;
  Ymessage_print2(YMSG_ERROR, "main", "%s\n", result);
  // This evaluation replaces the interpreter's result, so the error message has to be printed
  // before it.
  if (with_trace && Tcl_GlobalEval(interp, "set errorInfo\n") == TCL_OK && *Tcl_GetStringResult(interp))
    Ymessage_print2(YMSG_ERROR, nullptr, "stack trace:%s\n", Tcl_GetStringResult(interp));
}

}  // namespace

void run_script(Tcl_Interp *interp, const char *file, FILE *log) {
  if (!file) {
    std::string_view text = kBuiltInScript;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      std::string line(text.substr(at, end - at));
      // Steps over the newline; after a last line without one it lands past the end and stops the
      // loop.
      at = end + 1;
      log_line(log, line);
      if (IC_RecordAndEval(interp, line.c_str(), 0) == TCL_ERROR) report_error(interp, false);
    }
    return;
  }
  if (log) {
    fprintf(log, "# script:%s%s\n", file, script_autodetectedG ? " (auto detected)" : "");
    fflush(log);
  }
  YMMAP *map = Ymmap_open(file, "r", YFILE_FATAL | YFILE_REPORT);
  if (!map) Yprogram_exit(1);
  YMMAP_GETS *lines = Ymmap_gets_init(map);
  std::string pending;
  while (char *line = Ymmap_gets(lines)) {
    log_line(log, line);
    pending += line;
    pending += '\n';
    // Lines pile up until braces and quotes balance, but an empty line forces evaluation. An
    // unclosed brace is thus reported at the next empty line instead of swallowing the rest, and a
    // multi-line body can't contain one.
    if (*line && !Tcl_CommandComplete(pending.c_str())) continue;
    if (IC_RecordAndEval(interp, pending.c_str(), 0) == TCL_ERROR) report_error(interp, true);
    // Cleared after failures too, so the next command starts fresh.
    pending.clear();
  }
  Ymmap_gets_free(lines);
  Ymmap_close(map);
}
