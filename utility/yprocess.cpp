// Child processes: argument splitting, fork and exec with optional pipes,
// detaching, waiting with decoded status.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"

namespace {

char *heap_word(const std::string &w) {
  char *p = static_cast<char *>(Ymalloc_malloc((long)w.size() + 1));
  memcpy(p, w.c_str(), w.size() + 1);
  return p;
}

// The child side of every fork: runs the vector or exits with 1.  No
// return, and no exit handlers of the parent's.
[[noreturn]] void exec_child(char **argv, int flags) {
  if (flags & YEXEC_DETACH) Yexec_detach(flags);
  execvp(argv[0], argv);
  Ymessage_syserr(0, "Yexec", "%s", argv[0]);
  Ymessage_flush();
  fflush(nullptr);
  _exit(1);
}

}  // namespace

char **build_arg_vector(const char *command) {
  std::vector<std::string> words;
  const char *p = command ? command : "";
  auto skip_blanks = [&p] {
    while (*p == ' ') ++p;
  };
  while (*p == ' ' || *p == '\t') ++p;
  while (*p) {
    if (*p == '\n' || *p == '\t') {
      Ymessage_print(YMSG_ERROR, "build_arg_vector",
                     *p == '\n' ? "newlines should not occur in commands.\n"
                                : "tabs should not occur in commands.\n");
      ++p;
      skip_blanks();
      continue;
    }
    std::string word;
    if (*p == '\'') {
      for (++p; *p && *p != '\''; ++p)
        if (*p != '\t' && *p != '\n') word += *p;
      if (*p == '\'') ++p;
    } else {
      for (; *p && *p != ' '; ++p)
        if (*p != '\t' && *p != '\n') word += *p;
    }
    words.push_back(word);
    skip_blanks();
  }
  char **argv = static_cast<char **>(Ymalloc_malloc((long)(words.size() + 1) * (long)sizeof(char *)));
  for (size_t i = 0; i < words.size(); ++i) argv[i] = heap_word(words[i]);
  argv[words.size()] = nullptr;
  return argv;
}

void Yfree_arg_vector(char **argv) {
  if (!argv) return;
  for (char **a = argv; *a; ++a) Ymalloc_free(*a);
  Ymalloc_free(argv);
}

int ICnum_fds() {
  static int count;
  if (!count) {
    long n = sysconf(_SC_OPEN_MAX);
    count = (n <= 0 || n > 1024) ? 1024 : (int)n;
  }
  return count;
}

void Yexec_detach(int flags) {
  bool keep = flags & YEXEC_DETACH_KEEPTTY;
  if (flags & YEXEC_DETACH_OUTERR) {
    close(1);
    if (!keep) close(2);
  } else {
    for (int fd = 0; fd < ICnum_fds(); ++fd)
      if (!(keep && fd == 2)) close(fd);
  }
  if (!keep) {
    int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty >= 0) {
      ioctl(tty, TIOCNOTTY, 0);
      close(tty);
    }
  }
  umask(027);
  setpgid(0, 0);
  // Read-write, so that the program's writes to its standard streams are
  // quietly discarded instead of failing.
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    if (!keep) dup2(null, 2);
    if (null > 2) close(null);
  }
}

int _Yexec(char **argv, int flags) {
  if (!argv || !argv[0]) return -1;
  fflush(nullptr);
  pid_t pid;
  // A child that only executes is spawned: it borrows the parent's memory
  // until then instead of copying it, which is most of the cost of
  // starting a small program from a large one.  When it cannot execute,
  // the error is reported here and a forked child that exits with 1 stands
  // in for it.
  bool spawned = !(flags & YEXEC_DETACH);
  if (spawned) {
    int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ);
    if (!error) return pid;
    errno = error;
    Ymessage_syserr(0, "Yexec", "%s", argv[0]);
  }
  pid = fork();
  if (pid < 0) {
    Ymessage_syserr(flags & YEXEC_FATAL, "Yexec_pipe", "fork error");
    return -1;
  }
  if (pid == 0) {
    if (spawned) _exit(1);
    exec_child(argv, flags);
  }
  return pid;
}

int Yexec(const char *command, int flags) {
  char **argv = build_arg_vector(command);
  int pid = _Yexec(argv, flags);
  Yfree_arg_vector(argv);
  return pid;
}

int _Yexecp(char **argv, int flags) {
  if (!argv || !argv[0]) return -1;
  fflush(nullptr);
  execvp(argv[0], argv);
  Ymessage_syserr(flags & YEXEC_FATAL, "Yexec", "%s", argv[0]);
  return -1;
}

int Yexecp(const char *command, int flags) {
  char **argv = build_arg_vector(command);
  int rc = _Yexecp(argv, flags);
  Yfree_arg_vector(argv);
  return rc;
}

FILE *_Yexec_pipe(char **argv, int flags, int *pid, FILE **input) {
  if (pid) *pid = -1;
  bool want_input = input && (flags & YEXEC_STDIN);
  if (input) *input = nullptr;
  if (!argv || !argv[0]) return nullptr;
  int fatal = flags & YEXEC_FATAL;
  // Close-on-exec: later children must not hold these pipes open, or the
  // reader would never see the end of this child's output.
  int in_pipe[2] = {-1, -1}, out_pipe[2];
  if (want_input && pipe2(in_pipe, O_CLOEXEC) != 0) {
    Ymessage_syserr(fatal, "Yexec_pipe", "input pipe error");
    return nullptr;
  }
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    Ymessage_syserr(fatal, "Yexec_pipe", "pipe error");
    if (want_input) close(in_pipe[0]), close(in_pipe[1]);
    return nullptr;
  }
  fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    Ymessage_syserr(fatal, "Yexec_pipe", "fork error");
    close(out_pipe[0]);
    close(out_pipe[1]);
    if (want_input) close(in_pipe[0]), close(in_pipe[1]);
    return nullptr;
  }
  if (child == 0) {
    if (flags & YEXEC_STDOUT) dup2(out_pipe[1], 1);
    if (flags & YEXEC_STDERR) dup2(out_pipe[1], 2);
    if (want_input) dup2(in_pipe[0], 0);
    exec_child(argv, flags);
  }
  if (close(out_pipe[1]) != 0 || (want_input && close(in_pipe[0]) != 0)) {
    Ymessage_syserr(fatal, "Yexec_pipe", "close error");
    close(out_pipe[0]);
    if (want_input) close(in_pipe[1]);
    return nullptr;
  }
  FILE *out = fdopen(out_pipe[0], "r");
  if (!out) close(out_pipe[0]);
  if (want_input) {
    *input = fdopen(in_pipe[1], "w");
    if (!*input) close(in_pipe[1]);
  }
  if (pid) *pid = child;
  return out;
}

FILE *Yexec_pipe(const char *command, int flags, int *pid) {
  char **argv = build_arg_vector(command);
  FILE *fp = _Yexec_pipe(argv, flags, pid, nullptr);
  Yfree_arg_vector(argv);
  return fp;
}

namespace {

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSTOPPED(status)) return WSTOPSIG(status);
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  return status;
}

}  // namespace

int Ywait(int *status) {
  int raw = 0;
  pid_t pid;
  do {
    pid = wait(&raw);
  } while (pid < 0 && errno == EINTR);
  if (status && pid > 0) *status = decode_status(raw);
  return pid;
}

int Ywaitpid(int pid, int *status, int nohang) {
  int raw = 0;
  pid_t got;
  do {
    got = waitpid(pid, &raw, nohang ? (WNOHANG | WUNTRACED) : 0);
  } while (got < 0 && errno == EINTR);
  if (status && got > 0) *status = decode_status(raw);
  return got;
}

int YprocessExists(int pid) { return pid > 0 && kill(pid, 0) == 0; }

int YprocessKill(int pid) { return pid > 0 && kill(pid, SIGKILL) == 0; }
