// System services: shell commands, copies, moves and removals of files,
// directories, identity and environment, host and machine names, limits.
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <netdb.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"

// ---------------------------------------------------------------------------
// Shell commands

namespace {

// Runs the child that `exec` becomes and waits for it, like system(3): the
// child gets the terminal's interrupts, this process waits them out.
template <typename EXEC>
int run_child(const char *program, int fatal, YSYSTEM_FUNC callback, EXEC exec) {
  // The name is printed with %s below, which needs a real string.
  if (!program) program = "";
  struct sigaction ignore = {}, old_int, old_quit;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Sends out what is buffered so far, so that it appears ahead of the child's own output.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    Ymessage_syserr(fatal ? 1 : 0, "Ysystem", "fork error");
    return -1;
  }
  if (pid == 0) {
    exec();
    // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers inherited
    // from the parent; 127 is the shell's own status for a command it cannot find.
    _exit(127);
  }
  // Set after the fork, so the child keeps the signal handling it inherited while only this
  // process ignores the keys.
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  int status = 0;
  pid_t got;
  do {
    // WUNTRACED makes a stopped child end the wait as well, which the WIFSTOPPED branch below
    // relies on. An interrupted wait is repeated.
    got = waitpid(pid, &status, WUNTRACED);
  } while (got < 0 && errno == EINTR);
  // Restored before the result is looked at, so every way out below leaves the caller's handlers
  // in place.
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (got < 0) {
    Ymessage_syserr(fatal ? 1 : 0, "Ysystem", "wait error");
    return -1;
  }
  if (WIFEXITED(status)) {
    // Any failing exit stays a failure for the caller; 77 (the user
    // interrupted the run) is handed on as it is.
    return WEXITSTATUS(status);
  }
  // Signals answer negated, so that a child killed by signal 15 is told
  // apart from one that exited with 15.
  int sig;
  if (WIFSTOPPED(status)) {
    sig = WSTOPSIG(status);
    Ymessage_print2(YMSG_ERROR, nullptr, "Program %s is stopped by signal %d\n", program, sig);
  } else {
    sig = WTERMSIG(status);
    Ymessage_print2(YMSG_ERROR, nullptr, "Program %s is terminated by signal %d%s\n", program, sig,
                    WCOREDUMP(status) ? "(core file generated)" : " ");
  }
  // The callback gets the positive signal number, and runs before a fatal call ends the program.
  // An ordinary failing exit has returned above and reaches neither.
  if (callback) callback(sig);
  if (fatal) Yprogram_exit(1);
  return sig ? -sig : -1;
}

}  // namespace

int Ysystem(const char *program, int fatal, const char *command, YSYSTEM_FUNC callback) {
  if (!command) return -1;
  return run_child(program, fatal, callback, [command] { execl("/bin/sh", "sh", "-c", command, (char *)nullptr); });
}

int Ysystem_argv(const char *program, int fatal, char *const argv[], YSYSTEM_FUNC callback) {
  if (!argv || !argv[0]) return -1;
  // execv does not search PATH, so argv[0] must be a usable path. The arguments reach the program
  // unchanged, with no shell to expand or split them.
  return run_child(program, fatal, callback, [argv] { execv(argv[0], argv); });
}

// ---------------------------------------------------------------------------
// Copies, moves and removals, done in-process so that no path is ever
// interpreted by a shell.

namespace {

// Closes a descriptor on scope exit.
struct Fd {
  // Owned by this object; a negative value means there is nothing to close. Copying is disabled,
  // as two owners would close the same number twice.
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
};

bool write_all(int fd, const char *data, ssize_t n) {
  while (n > 0) {
    // A write may take only part of the data, so the loop goes on with the remainder. On failure
    // errno is left for the caller's message.
    ssize_t w = write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= w;
  }
  return true;
}

// Reports the current errno, so it must be called directly after the failing step. In a return
// statement it runs before the Fd destructors, whose close could change errno.
int copy_failure(const char *from, const char *to) {
  Ymessage_syserr(0, "YcopyFile", "Problem copying file:%s -> %s", from, to);
  return -1;
}

}  // namespace

int YcopyFile(const char *from, const char *to) {
  if (!from || !to) {
    // No system call has failed here, so errno is set by hand to give the message a reason.
    errno = EINVAL;
    return copy_failure(from ? from : "(null)", to ? to : "(null)");
  }
  Fd in(open(from, O_RDONLY | O_CLOEXEC));
  struct stat src;
  if (in.fd < 0 || fstat(in.fd, &src) != 0) return copy_failure(from, to);
  if (S_ISDIR(src.st_mode)) {
    errno = EISDIR;
    return copy_failure(from, to);
  }
  // As cp does: a directory as target receives the file under its own name.
  std::string target = to;
  struct stat dst;
  if (stat(to, &dst) == 0 && S_ISDIR(dst.st_mode)) {
    const char *base = strrchr(from, '/');
    // Copying "a/b.txt" to the directory "d" gives "d/b.txt".
    target += std::string("/") + (base ? base + 1 : from);
  }
  // Device and inode together identify a file, so this also catches the same file reached through
  // a link or another spelling of its path.
  if (stat(target.c_str(), &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
    // Truncating the target would destroy the source.
    errno = EINVAL;
    return copy_failure(from, to);
  }
  // The source's mode applies only when the file is created, and less the umask; an existing
  // target keeps its own.
  Fd out(open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, src.st_mode & 07777));
  if (out.fd < 0) return copy_failure(from, to);
  char buf[65536];
  for (;;) {
    ssize_t r = read(in.fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return copy_failure(from, to);
    if (r == 0) break;
    if (!write_all(out.fd, buf, r)) return copy_failure(from, to);
  }
  int fd = out.fd;
  // Handed over to the explicit close, so the destructor does not close it again. That close is
  // checked because some file systems report a failed write only then.
  out.fd = -1;
  if (close(fd) != 0) return copy_failure(from, to);
  return 0;
}

namespace {

int remove_entry(const char *path, const struct stat *, int type, struct FTW *) {
  // FTW_DP is a directory whose contents have been visited already, so it should be empty by now.
  // An entry that has vanished in the meantime (ENOENT) counts as removed.
  int rc = (type == FTW_DP) ? rmdir(path) : unlink(path);
  if (rc != 0 && errno != ENOENT) {
    Ymessage_syserr(0, "Yrm_files", "Problem removing file:%s", path);
    // A non-zero answer stops the walk at the first failure, and Yrm_files then answers -1.
    return 1;
  }
  return 0;
}

// The last component of a path, trailing slashes ignored.
std::string last_component(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

int Yrm_files(const char *path) {
  // Refuse what would remove far more than the caller can have meant.
  std::string last = path ? last_component(path) : "";
  char real[PATH_MAX];
  // realpath resolves links and "..", so a path such as "/usr/.." is recognised as the root too.
  bool is_root = path && realpath(path, real) && strcmp(real, "/") == 0;
  if (!path || !*path || is_root || last == "." || last == ".." || last == "/") {
    Ymessage_print2(YMSG_ERROR, "Yrm_files", "refusing to remove '%s'\n", path ? path : "");
    return -1;
  }
  struct stat st;
  // lstat looks at a link itself, so a dangling link still counts as something to remove.
  if (lstat(path, &st) != 0) return 0;  // nothing to remove
  // Depth first, never following symbolic links, never leaving the device.
  return nftw(path, remove_entry, 32, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) == 0 ? 0 : -1;
}

int YmoveFile(const char *from, const char *to) {
  if (!from || !to) {
    errno = EINVAL;
    Ymessage_syserr(0, "YmoveFile", "Problem moving file");
    return -1;
  }
  int rc = rename(from, to);
  // rename cannot cross file systems; such a move is reported and fails, leaving the source where
  // it is.
  if (rc != 0) Ymessage_syserr(0, "YmoveFile", "Problem moving file:%s -> %s", from, to);
  return rc;
}

// ---------------------------------------------------------------------------
// Directories

int Ymkdir(const char *path) { return mkdir(path, 0777); }

int Ymkdir_backup(const char *directory, int backup) {
  if (YdirectoryExists(directory)) {
    // Without backup, an existing directory is kept as it is and counts as success.
    if (!backup) return 0;
    const char *vchar = getenv("ICVERSIONCHAR");
    if (!vchar) vchar = ":";
    std::string name;
    // Looks for the first free number: with "out:1" taken, "out" is moved to "out:2". If the move
    // fails, no new directory is made.
    for (int n = 1;; ++n) {
      name = std::string(directory) + vchar + std::to_string(n);
      if (!Yfile_lexists(name.c_str())) break;
    }
    if (YmoveFile(directory, name.c_str()) != 0) return -1;
  }
  return Ymkdir(directory);
}

int Ychdir(const char *path) { return chdir(path); }

char *Ygetwd(char *buffer, int size) {
  static char here[PATH_MAX];
  // Without a buffer the answer is in static storage, which the next such call overwrites.
  if (!buffer) return getcwd(here, sizeof here);
  return getcwd(buffer, size);
}

unsigned Ysleep(unsigned seconds) { return sleep(seconds); }

// ---------------------------------------------------------------------------
// Identity and environment

char *Ygetenv(const char *name) { return getenv(name); }

int Ysetenv(const char *name, const char *value) {
  if (!name) return -1;
  if (!value) value = "";
  // putenv keeps the text itself, so the copy stays allocated.
  size_t n = strlen(name) + strlen(value) + 2;
  char *text = static_cast<char *>(Ymalloc_malloc(n));
  snprintf(text, n, "%s=%s", name, value);
  return putenv(text);
}

int Ygetpid() { return getpid(); }

int Ygetppid() { return getppid(); }

const char *Ygetlogin() {
  static std::string name;
  // Goes by the effective user. Without a password entry the login name is tried, then "unknown".
  // The answer stays valid until the next call.
  struct passwd *pw = getpwuid(geteuid());
  const char *login = pw ? pw->pw_name : getlogin();
  name = login ? login : "unknown";
  return name.c_str();
}

const char *Ygetgroup() {
  static std::string name;
  struct group *gr = getgrgid(getegid());
  name = gr ? gr->gr_name : "unknown";
  return name.c_str();
}

const char *Ygethomedir(const char *user) {
  static std::string home;
  struct passwd *pw = user ? getpwnam(user) : nullptr;
  if (!pw || !pw->pw_dir) return nullptr;
  home = pw->pw_dir;
  return home.c_str();
}

const char *Yhostname() {
  static char name[256];
  static bool known;
  if (!known) {
    if (gethostname(name, sizeof name - 1) != 0) strcpy(name, "unknown");
    // gethostname need not terminate a name it had to cut, so the last byte is set here.
    name[sizeof name - 1] = '\0';
    known = true;
  }
  return name;
}

const char *Ygethostbyname(const char *name) {
  static std::string official;
  if (!name) return nullptr;
  struct addrinfo hints = {}, *res = nullptr;
  hints.ai_flags = AI_CANONNAME;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return nullptr;
  // Copied before freeaddrinfo, which releases the canonical name along with the list.
  official = res->ai_canonname ? res->ai_canonname : name;
  freeaddrinfo(res);
  return official.c_str();
}

const char *Yuname() {
  static std::string text;
  if (text.empty()) {
    struct utsname u;
    if (uname(&u) != 0) return text = "unknown", text.c_str();
    text = u.sysname;
    const char *m = u.machine;
    // Matches i386 to i686, for which the system name stands alone: "Linux", but "Linux-x86_64" on
    // other machines. The text is built once and kept.
    bool i86 = strlen(m) >= 4 && m[0] == 'i' && m[2] == '8' && m[3] == '6';
    if (!i86) text += std::string("-") + m;
  }
  return text.c_str();
}

const char *Ymachine_type() {
  static char machine[32];
  struct utsname u;
  snprintf(machine, sizeof machine, "%.31s", uname(&u) == 0 ? u.machine : "unknown");
  return machine;
}

int Ygetrlimit(int resource, long *soft, long *hard) {
  struct rlimit rl;
  int rc = getrlimit(resource, &rl);
  if (rc == 0) {
    // Written only on success, and null pointers are skipped. On Linux an unlimited value appears
    // as -1, which the casts in Ysetrlimit turn back into unlimited.
    if (soft) *soft = (long)rl.rlim_cur;
    if (hard) *hard = (long)rl.rlim_max;
  }
  return rc;
}

int Ysetrlimit(int resource, long soft, long hard) {
  struct rlimit rl;
  rl.rlim_cur = (rlim_t)soft;
  rl.rlim_max = (rlim_t)hard;
  return setrlimit(resource, &rl);
}
