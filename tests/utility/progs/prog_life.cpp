// Runs a program life cycle step by step, one step per argument:
//   init=NAME  title=TEXT (the name the argument parser gives)  silent  verbose  flushmode  term  log=DESIGN  seplog=DESIGN  intro=FLAGS
//   limits=NAME  count=ID:N  error=ROUTINE  warning=ROUTINE  exitfunc
//   syserr  nameless-exit  exit=CODE (strtol base 0, so 0x400 works)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"

namespace {
// Puts the code that reaches the exit function into the output, where a test can compare it with
// the one requested.
void report_exit(int code) { printf("exit function %d\n", code); }
}  // namespace

int main(int argc, char **argv) {
  static char intro[4096];
  // Filled by an init step and used by a later intro step; without an init before it, intro gets
  // an empty banner.
  const char *banner = "";
  Ymalloc_quiet(1);
  // Steps run in argument order and share the state of the libraries, so a mode, log or limits
  // step belongs before the messages it should affect.
  for (int i = 1; i < argc; ++i) {
    std::string step = argv[i];
    // Cut at the first '=' only, so a value may contain more of them: "title=a=b" gives "a=b".
    std::string value = step.find('=') == std::string::npos ? "" : step.substr(step.find('=') + 1);
    if (step.rfind("init=", 0) == 0) {
      banner = Yprogram_init(value.c_str(), "1.0", "today", 1);
    } else if (step.rfind("title=", 0) == 0) {
      Yprogram_setName(value.c_str());
    } else if (step == "silent") {
      Ymessage_mode(YMSGMODE_SILENT);
    } else if (step == "flushmode") {
      Ymessage_mode(YMSGMODE_NORMAL | YMSGMODE_FLUSH);
    } else if (step == "verbose") {
      Ymessage_mode(YMSGMODE_VERBOSE);
    } else if (step == "term") {
      Ymessage_func(Ymessage_stdout_msg, YMSGHOOK_TERMINAL, nullptr, 3);
    } else if (step.rfind("log=", 0) == 0 || step.rfind("seplog=", 0) == 0) {
      // The argument vector holds char pointers, so writable arrays are used in place of literals.
      char a1[] = "a1", a2[] = "a2";
      char *args[] = {a1, a2, nullptr};
      // Only log= and seplog= reach this branch, so the first letter is enough to tell them apart.
      Ylog_start(value.c_str(), "started", step[0] == 's' ? YLOG_SEPARATOR : 0, 2, args);
    } else if (step.rfind("intro=", 0) == 0) {
      Ylog_intro(banner, intro, static_cast<int>(strtol(value.c_str(), nullptr, 0)));
    } else if (step.rfind("limits=", 0) == 0) {
      Ywarnctrl_init(value.c_str());
    } else if (step.rfind("count=", 0) == 0) {
      std::string id = value.substr(0, value.find(':'));
      int n = atoi(value.substr(value.find(':') + 1).c_str());
      // "count=w1:3" asks Ywarnctrl about w1 three times and prints the id once for each nonzero
      // answer, so the output shows how many got through.
      for (int k = 0; k < n; ++k)
        if (Ywarnctrl(id.c_str())) Ymessage_print2(YMSG_PLAIN, nullptr, "%s\n", id.c_str());
    } else if (step.rfind("error=", 0) == 0) {
      Ymessage_print2(YMSG_ERROR, value.c_str(), "bad row %d\n", 3);
    } else if (step.rfind("warning=", 0) == 0) {
      Ymessage_print2(YMSG_WARNING, value.c_str(), "odd row %d\n", 4);
    } else if (step == "exitfunc") {
      Yprogram_exitFunction(report_exit);
    } else if (step == "syserr") {
      // Set right before the call, so the error number does not depend on what earlier steps left
      // behind.
      errno = ENOENT;
      Ymessage_syserr(1, "opener", "could not open %s", "x.lib");
    } else if (step.rfind("exit=", 0) == 0) {
      Yprogram_exit(static_cast<int>(strtol(value.c_str(), nullptr, 0)));
    }
  }
  return 0;
}
