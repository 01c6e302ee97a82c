// Signal clean-up paths, chosen by the first argument:
//   segv | term | usr1 | fpe     a crash signal (second argument: core flag)
//   ask=N                        interrupt; the interrupt function answers N
//   ask-none                     interrupt without an interrupt function
//   ask-twice                    two interrupts before the program polls
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"

namespace {
int answerG = 0;

int ask(int code) {
  printf("asked %d\n", code);
  return answerG;
}

void notified() {
  static const char text[] = "notified\n";
  ssize_t n = write(STDOUT_FILENO, text, sizeof text - 1);
  (void)n;
}

void crashed() {
  static const char text[] = "crash function\n";
  ssize_t n = write(STDERR_FILENO, text, sizeof text - 1);
  (void)n;
}
}  // namespace

// A true invalid access, which a build with the undefined-behaviour
// checker must let through to the signal handlers.
__attribute__((no_sanitize("undefined"))) void write_nowhere() {
  volatile int *nowhere = nullptr;
  *nowhere = 1;
}

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);  // a requested core dump must leave no file behind
  Ymalloc_quiet(1);
  std::string what = argv[1];
  int core = argc > 2 ? atoi(argv[2]) : 0;
  Yprogram_init("prog_signal", "1.0", "today", 0);
  Ycleanup_init("prog_signal", crashed, core);
  if (what == "segv") {
    write_nowhere();
  } else if (what == "term") {
    kill(getpid(), SIGTERM);
  } else if (what == "fpe") {
    raise(SIGFPE);
  } else if (what == "usr1") {
    void *block = Ymalloc_malloc(32);
    Ymalloc_free(block);
    Ymalloc_free(block);  // the heap finds the freed block and raises SIGUSR1
  } else if (what.rfind("ask", 0) == 0) {
    Ycleanup_interrupt_notify(notified);
    if (what == "ask-none") {
      Ycleanup_graphics(nullptr);
    } else {
      answerG = what == "ask-twice" ? 76 : atoi(what.c_str() + 4);
      Ycleanup_graphics(ask);
    }
    raise(SIGINT);
    if (what == "ask-twice") raise(SIGINT);
    printf("after signal\n");  // the question waits for the next message
    fflush(stdout);
    Ymessage_print(YMSG_PLAIN, nullptr, "went on\n");
    return 0;
  }
  printf("not reached\n");
  return 3;
}
