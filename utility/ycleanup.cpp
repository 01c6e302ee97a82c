// Signal clean-up: crash reports, optional core dumps and the interrupt
// question.
//
// A signal may arrive while the program is inside the heap, stdio or the
// script interpreter, so the handler itself only writes fixed texts with
// write(2) and marks interrupts; the interrupt question (which may run
// script code and print) is asked later at a poll point, outside the handler.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"

namespace {

struct CleanupState {
  char program[256] = "";
  YCRASHFUNC crash = nullptr;
  int core = 0;
  YINTERRUPTFUNC interrupt = nullptr;
  YNOTIFYFUNC notify = nullptr;
};
CleanupState cleanupG;

volatile sig_atomic_t pendingG = 0;       // an interrupt waits for its question
volatile sig_atomic_t askingG = 0;        // the question is being asked
volatile sig_atomic_t handler_depthG = 0; // inside the signal handler
volatile sig_atomic_t self_sentG = 0;     // the signal came from this process (kill/raise)

// ---- async-signal-safe output ----

void write_all(int fd, const char *text, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += n;
    len -= static_cast<size_t>(n);
  }
}

// Collects a report in a fixed buffer, then writes it to standard error and
// appends it to the design log in one write each.
struct Report {
  char text[1024];
  size_t len = 0;
  Report &operator<<(const char *s) {
    while (s && *s && len + 1 < sizeof text) text[len++] = *s++;
    return *this;
  }
  Report &operator<<(long n) {
    char digits[24];
    int i = 0;
    unsigned long u = n < 0 ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    do digits[i++] = static_cast<char>('0' + u % 10); while ((u /= 10) && i < 23);
    if (n < 0 && len + 1 < sizeof text) text[len++] = '-';
    while (i > 0 && len + 1 < sizeof text) text[len++] = digits[--i];
    return *this;
  }
  void emit() const {
    write_all(STDERR_FILENO, text, len);
    if (const char *log = Ylog_pathname()) {
      int fd = open(log, O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd >= 0) {
        write_all(fd, text, len);
        close(fd);
      }
    }
  }
};

bool is_interrupt(int sig) { return sig == SIGINT || sig == SIGQUIT || sig == SIGKILL; }

[[noreturn]] void end_by_user(int status) {
  Report r;
  (r << "\nProgram " << cleanupG.program << " has been terminated by the user.\n\n").emit();
  _exit(status);
}

[[noreturn]] void end_after_crash(int sig) {
  const bool synchronous = handler_depthG == 0 || self_sentG;
  Report r;
  r << "\n"
    << "ERROR[Ycleanup]:System has detected an error in program:" << cleanupG.program << "!\n"
    << "The program's process id=" << static_cast<long>(getpid()) << ".\n"
    << "Please contact user support.\n\n";
  if (sig != SIGUSR1 || !synchronous) {
    const char *what = sigdescr_np(sig);
    r << "ERROR[cleanup handler]:" << (what ? what : "Unknown signal") << "\n";
  }
  r.emit();
  // The heap raises SIGUSR1 itself, from its own code: its report is safe then.
  if (sig == SIGUSR1 && synchronous) malloc_error("memory manager");

  if (cleanupG.crash) cleanupG.crash();

  if (cleanupG.core == 2) {
    static const char ask[] = "Enter y for core dump.  Default no dump\n";
    write_all(STDERR_FILENO, ask, sizeof ask - 1);
    char answer[64];
    ssize_t n;
    do n = read(STDIN_FILENO, answer, sizeof answer - 1); while (n < 0 && errno == EINTR);
    size_t i = 0;
    while (n > 0 && i < static_cast<size_t>(n) && (answer[i] == ' ' || answer[i] == '\t')) ++i;
    if (n > 0 && i < static_cast<size_t>(n) && (answer[i] == 'y' || answer[i] == 'Y'))
      cleanupG.core = 1;
  }
  if (synchronous) {
    fflush(stdout);
    fflush(stderr);
  }
  if (cleanupG.core == 1) {
    static const char dump[] =
        "Generating core dump for user traceback...\n"
        "Use dbx to find where program core dumped...\n\n";
    write_all(STDERR_FILENO, dump, sizeof dump - 1);
    signal(SIGILL, SIG_DFL);
    signal(SIGABRT, SIG_DFL);
    abort();
  }
  _exit(1);
}

void cleanup_action(int sig, siginfo_t *info, void *) {
  const int saved_errno = errno;
  handler_depthG = handler_depthG + 1;
  self_sentG = info && (info->si_code == SI_USER || info->si_code == SI_TKILL) &&
               info->si_pid == getpid();
  Ycleanup(sig);
  handler_depthG = handler_depthG - 1;
  errno = saved_errno;
}

void install(int sig) {
  struct sigaction sa {};
  sa.sa_sigaction = cleanup_action;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  sigaction(sig, &sa, nullptr);  // fails for SIGKILL, as it must
}

}  // namespace

void Ycleanup_init(const char *program, YCRASHFUNC crash, int core_flag) {
  snprintf(cleanupG.program, sizeof cleanupG.program, "%s", program ? program : "");
  cleanupG.crash = crash;
  cleanupG.core = core_flag;
  for (int sig : {SIGHUP, SIGILL, SIGFPE, SIGSEGV, SIGBUS, SIGSYS, SIGTERM, SIGUSR1}) install(sig);
}

void Ycleanup_graphics(YINTERRUPTFUNC func) {
  if (!cleanupG.program[0])
    if (const char *name = Yprogram_getName())
      snprintf(cleanupG.program, sizeof cleanupG.program, "%s", name);
  cleanupG.interrupt = func;
  for (int sig : {SIGQUIT, SIGKILL, SIGINT}) install(sig);
}

void Ycleanup_interrupt_notify(YNOTIFYFUNC func) { cleanupG.notify = func; }

void Ycleanup(int sig) {
  if (!is_interrupt(sig)) end_after_crash(sig);
  // Without a question to ask, or when the user interrupts again before the
  // program got round to asking (or while asking), end at once.
  if (!cleanupG.interrupt || pendingG || askingG) end_by_user(1);
  pendingG = sig;
  if (handler_depthG == 0) {
    Ycleanup_poll();
    return;
  }
  if (cleanupG.notify) cleanupG.notify();
}

int Ycleanup_poll() {
  if (!pendingG || askingG) return 0;
  askingG = 1;
  pendingG = 0;
  const int answer = cleanupG.interrupt ? cleanupG.interrupt(YCLEANUP_ASK) : 0;
  askingG = 0;
  if (answer == YCLEANUP_CONTINUE) return 1;
  askingG = 1;  // a message printed now must not ask again
  Ymessage_print2(YMSG_ERROR, nullptr, "\nProgram %s has been terminated by the user.\n\n",
                  cleanupG.program);
  exit(answer == YCLEANUP_END ? YEXIT_INTERRUPTED : 1);
}

YSIGFUNC Ysignal(int sig, YSIGFUNC handler) {
  struct sigaction sa {}, old {};
  sa.sa_handler = handler ? handler : SIG_DFL;
  sigemptyset(&sa.sa_mask);
  // Alarms must interrupt slow system calls (the drawing layer's frame timer).
  sa.sa_flags = sig == SIGALRM ? SA_INTERRUPT : SA_RESTART;
  if (sigaction(sig, &sa, &old) < 0) return SIG_ERR;
  return old.sa_handler;
}
