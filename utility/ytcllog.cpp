// Tcl command log writer.
#include "ytcllog.h"

#include <cstring>

#include "yfile.h"
#include "ymessage.h"

namespace {
struct CommandLog {
  FILE *fp = nullptr;
  YMSGHOOK *hook = nullptr;
  bool command = false;     // texts are a command until a line ends
  bool line_start = true;   // the next byte starts a line of the log
};
CommandLog logG;
}  // namespace

FILE *Ytcllog_init(const char *path, int, int) {
  Ytcllog_exit();
  logG.fp = Yfile_open(path, "w", YFILE_REPORT);
  if (!logG.fp) return nullptr;
  logG.hook = Ymessage_func(Ytcllog_message_func, YMSGHOOK_OTHER, nullptr, 0);
  logG.command = false;
  logG.line_start = true;
  return logG.fp;
}

void Ytcllog_command() { logG.command = true; }

void Ytcllog_message_func(const char *text, int, void *) {
  if (!logG.fp || !text || !*text) return;
  size_t len = std::strlen(text);
  if (logG.command) {
    std::fwrite(text, 1, len, logG.fp);
    logG.line_start = text[len - 1] == '\n';
    if (logG.line_start) logG.command = false;
  } else {
    for (const char *p = text; *p;) {
      if (logG.line_start) std::fputs("# ", logG.fp);
      const char *nl = std::strchr(p, '\n');
      size_t n = nl ? static_cast<size_t>(nl - p + 1) : std::strlen(p);
      std::fwrite(p, 1, n, logG.fp);
      logG.line_start = nl != nullptr;
      p += n;
    }
  }
  std::fflush(logG.fp);  // a program that crashes still leaves its commands
}

void Ytcllog_exit() {
  if (logG.hook) Ymessage_func_objDelete(logG.hook);
  logG.hook = nullptr;
  if (logG.fp) {
    if (!logG.line_start) std::fputc('\n', logG.fp);
    Yfile_close(logG.fp);
  }
  logG.fp = nullptr;
}
