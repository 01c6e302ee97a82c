// Opening files with transparent compression, existence tests, backups,
// links, advisory locks, directory walks, file times and limits.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "yfile.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"

// Opens plain and compressed files behind ordinary stdio handles, and wraps the system calls for
// file tests, backups, links, locks, times and limits. Yfile_open sends modes that begin with Z to
// Ztwopen, which picks zlib or an outside tool; both routes fill a ZStream and pass it to wrap, so
// callers read, write and close as with any FILE. A failure sticks to its ZStream and shows again
// at close, so a writer knows its data arrived only from the result of Yfile_close. The lock
// functions end the program on failure, while most of the others answer through their return
// value.
extern char **environ;

// Process-wide state: it decides the format of a bare name in Ztwopen, the suffix Yfile_open adds
// or tries first, and the suffix Yfile_backup falls back on.
static int compress_kindG = YFILE_GZIP;

namespace {

const char *kind_suffix(int kind) { return kind == YFILE_COMPRESS ? ".Z" : ".gz"; }

// The size test must come first: the subtraction is unsigned, so "a" against ".gz" would compute 1
// - 3 and wrap to a huge offset.
bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// ---------------------------------------------------------------------------
// Compressed streams.  ".gz" files go through zlib in this process; ".Z"
// files through the compress tools in a child whose exit status is checked,
// so that a missing or failing tool is an error and never an empty file.

struct ZStream {
  std::string name;  // for messages
  bool writing = false;
  // Exactly one side is in use: with gz set, fd and pid stay -1 and the zlib branches run; with gz
  // null, the pipe and the child process carry the stream.
  gzFile gz = nullptr;  // zlib stream, or
  int fd = -1;          // the pipe to or from the tool
  pid_t pid = -1;
  bool reaped = false;
  int status = 0;
  bool eof = false;     // the tool's output was read to its end
  bool failed = false;  // a failure was reported already
};

// Only the first failure is printed. The flag then makes later reads and writes fail with EIO and
// z_close return EOF, so one broken stream gives one message.
void report_failure(ZStream *z, const char *detail) {
  if (z->failed) return;
  z->failed = true;
  Ymessage_print2(YMSG_ERROR, "Ztwopen", "%s of %s failed: %s\n", z->writing ? "compression" : "decompression",
                  Yfile_msg_path(z->name.c_str()), detail);
}

// Safe to call repeatedly, which matters because a reader checks the tool at the end of its output
// and again at close, while a child can be waited for only once.
void reap(ZStream *z) {
  if (z->reaped || z->pid <= 0) return;
  pid_t got;
  do {
    got = waitpid(z->pid, &z->status, 0);
  } while (got < 0 && errno == EINTR);
  z->reaped = true;
  // A status of 0 decodes as a normal exit with code 0, so tool_ended_well accepts it.
  if (got < 0) z->status = 0;  // reaped by someone else: nothing more to learn
}

// Checks the tool's end.  A reader that stopped before the end cut the
// tool off itself: how the tool ended then says nothing about the data read.
bool tool_ended_well(ZStream *z) {
  reap(z);
  int st = z->status;
  if (WIFEXITED(st) && WEXITSTATUS(st) == 0) return true;
  // Example: a caller reads the first line of a large ".Z" file and closes. The tool may then die
  // of SIGPIPE, but eof is still false, so the close succeeds. A writer gets no such allowance.
  if (!z->writing && !z->eof) return true;
  char detail[64];
  if (WIFEXITED(st))
    snprintf(detail, sizeof detail, "exit status %d", WEXITSTATUS(st));
  else
    snprintf(detail, sizeof detail, "signal %d", WIFSIGNALED(st) ? WTERMSIG(st) : 0);
  report_failure(z, detail);
  return false;
}

ssize_t z_read(void *cookie, char *buf, size_t size) {
  auto *z = static_cast<ZStream *>(cookie);
  if (z->failed) {
    errno = EIO;
    return -1;
  }
  if (z->gz) {
    // gzread takes an unsigned count and returns an int, so a request is capped at INT_MAX; stdio
    // simply asks again for the rest.
    int n = gzread(z->gz, buf, (unsigned)std::min(size, (size_t)INT_MAX));
    int err = Z_OK;
    const char *text = gzerror(z->gz, &err);
    // gzdirect is true when zlib found no gzip header and passes the bytes through unchanged, so a
    // plain file named ".gz" is refused here. An empty file gives n == 0 and reads as empty.
    if (n > 0 && gzdirect(z->gz)) {
      report_failure(z, "not in gzip format");
    } else if (n < 0 || (n == 0 && err == Z_BUF_ERROR)) {
      report_failure(z, err == Z_BUF_ERROR ? "unexpected end of file" : text);
    } else {
      return n;
    }
    errno = EIO;
    return -1;
  }
  for (;;) {
    ssize_t n = read(z->fd, buf, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      // This must be set before the check below, which excuses any exit status of a reader that
      // has not reached the end.
      z->eof = true;
      if (!tool_ended_well(z)) {
        errno = EIO;
        return -1;
      }
    }
    return n;
  }
}

// Writes to the tool's pipe without letting a dead tool's SIGPIPE end the
// program: the signal is blocked and a pending one taken back.
bool pipe_write(int fd, const char *buf, size_t size) {
  sigset_t pipe_set, old;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  // With the signal blocked, writing to a pipe without a reader returns EPIPE and leaves SIGPIPE
  // pending instead of ending the process.
  sigprocmask(SIG_BLOCK, &pipe_set, &old);
  bool ok = true;
  while (size > 0) {
    ssize_t w = write(fd, buf, size);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      ok = false;
      break;
    }
    // A pipe may take only part of the data: if 65536 of 100000 bytes go out, the next round
    // writes the remaining 34464.
    buf += w;
    size -= w;
  }
  if (!ok && errno == EPIPE) {
    int saved = errno;
    // The zero timeout makes the wait return at once if nothing is pending. It has to run before
    // the old mask comes back, or the pending signal would be delivered then. errno is kept
    // because z_write reports it.
    struct timespec zero = {0, 0};
    sigtimedwait(&pipe_set, nullptr, &zero);
    errno = saved;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

ssize_t z_write(void *cookie, const char *buf, size_t size) {
  auto *z = static_cast<ZStream *>(cookie);
  if (z->failed) {
    errno = EIO;
    return -1;
  }
  if (z->gz) {
    size_t done = 0;
    while (done < size) {
      // gzwrite returns its count as an int, so at most 1 GiB goes out per call; 2.5 GiB takes
      // three rounds of 1, 1 and 0.5 GiB.
      unsigned chunk = (unsigned)std::min(size - done, (size_t)1 << 30);
      int w = gzwrite(z->gz, buf + done, chunk);
      if (w <= 0) {
        int err = Z_OK;
        report_failure(z, gzerror(z->gz, &err));
        errno = EIO;
        return -1;
      }
      done += (size_t)w;
    }
    return (ssize_t)size;
  }
  if (!pipe_write(z->fd, buf, size)) {
    report_failure(z, strerror(errno));
    return -1;
  }
  return (ssize_t)size;
}

int z_close(void *cookie) {
  auto *z = static_cast<ZStream *>(cookie);
  bool ok = !z->failed;
  if (z->gz) {
    // gzclose flushes the last data and writes the gzip trailer, so an error such as a full disk
    // may show only here. It also closes the file descriptor.
    int rc = gzclose(z->gz);
    if (rc != Z_OK && ok) {
      report_failure(z, rc == Z_BUF_ERROR ? "unexpected end of file" : rc == Z_ERRNO ? strerror(errno) : "zlib error");
      ok = false;
    }
  } else {
    // The pipe has to be closed before the wait: end of input is what lets the compressor finish,
    // and a decompressor blocked on a full pipe is released by it. Waiting first could hang
    // forever.
    close(z->fd);
    // A writer's file is complete only once the compressor has ended.
    if (!tool_ended_well(z)) ok = false;
  }
  delete z;
  return ok ? 0 : EOF;
}

// Takes ownership of z. From here on z_close frees it, either through fclose or directly when no
// FILE can be made.
FILE *wrap(ZStream *z) {
  cookie_io_functions_t io = {};
  io.read = z->writing ? nullptr : z_read;
  io.write = z->writing ? z_write : nullptr;
  io.close = z_close;
  FILE *fp = fopencookie(z, z->writing ? "w" : "r", io);
  if (!fp) {
    z_close(z);
    return nullptr;
  }
  // The 64 KiB buffer must be set before the first read or write on the stream.
  setvbuf(fp, nullptr, _IOFBF, 1 << 16);
  return fp;
}

// A tool of the compress format, looked up in the absolute directories of
// PATH only (a relative entry would let the working directory choose the
// program that sees every design file).
std::string find_tool(const char *name) {
  const char *path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The bound is inclusive so that an empty last entry is still visited, then skipped. For "/bin"
  // end is 4 and start becomes 5, past the size of 4, which ends the loop.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/" + name;
    struct stat st;
    // The regular-file test is needed because a directory can pass the execute check too.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

// Runs the tool with the file on one side and a pipe to this process on the other. Returns null
// after a message when the file, the pipe or the tool cannot be had.
FILE *open_with_tool(const char *file, bool writing, int fatal) {
  int file_fd = writing ? open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : open(file, O_RDONLY | O_CLOEXEC);
  if (file_fd < 0) {
    Ymessage_print2(YMSG_ERROR, "Ztwopen", "could not open:%s for %s. Check permissions.\n", Yfile_msg_path(file),
                    writing ? "writing" : "reading");
    return nullptr;
  }
  int p[2];
  // Close-on-exec leaves the child only its standard input and output. If a compressor inherited
  // the pipe's write end, it would never see the end of its own input.
  if (pipe2(p, O_CLOEXEC) != 0) {
    close(file_fd);
    Ymessage_syserr(fatal, "Ztwopen", "pipe failure");
    return nullptr;
  }
  const char *tool = writing ? "compress" : "zcat";
  char *const read_args[] = {const_cast<char *>("zcat"), nullptr};
  char *const write_args[] = {const_cast<char *>("compress"), const_cast<char *>("-f"), const_cast<char *>("-c"),
                              nullptr};
  std::string path = find_tool(tool);
  // This start value lets a tool that was not found share the error branch of a failed spawn.
  int err = ENOENT;
  pid_t pid = -1;
  if (!path.empty()) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // When writing, the tool reads the pipe and writes the file; when reading, it reads the file
    // and writes the pipe. It works on descriptors 0 and 1 and never gets the file name.
    posix_spawn_file_actions_adddup2(&actions, writing ? p[0] : file_fd, 0);
    posix_spawn_file_actions_adddup2(&actions, writing ? file_fd : p[1], 1);
    // A reader that closes early ends the tool quietly through SIGPIPE,
    // even when this program ignores the signal.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t pipe_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &pipe_set);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    fflush(nullptr);
    err = posix_spawn(&pid, path.c_str(), &actions, &attr, writing ? write_args : read_args, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  close(file_fd);
  // The tool's end must be closed here as well: while this process held the write end, a reader
  // would never see end of file, and while it held the read end, a writer would never get EPIPE.
  close(writing ? p[0] : p[1]);
  int mine = writing ? p[1] : p[0];
  // posix_spawn returns the error number itself, so the message uses err and not errno.
  if (err != 0) {
    close(mine);
    Ymessage_print2(YMSG_ERROR, "Ztwopen",
                    writing ? "can not execlp, pid=%d, errno=%d, %s" : "can not execlp decompression tool, pid=%d, errno=%d, %s",
                    (int)getpid(), err, strerror(err));
    return nullptr;
  }
  auto *z = new ZStream;
  z->name = file;
  z->writing = writing;
  z->fd = mine;
  z->pid = pid;
  return wrap(z);
}

// Owns fd from the call on: it is closed here on failure, and by gzclose through z_close on
// success.
FILE *zlib_stream(int fd, const char *file, bool writing) {
  // The same strength as "gzip -9".
  gzFile gz = gzdopen(fd, writing ? "wb9" : "rb");
  if (!gz) {
    close(fd);
    Ymessage_print2(YMSG_ERROR, "Ztwopen", "could not open:%s for %s. Check permissions.\n", Yfile_msg_path(file),
                    writing ? "writing" : "reading");
    return nullptr;
  }
  // zlib accepts a buffer size only before the first read or write; this one is 128 KiB.
  gzbuffer(gz, 1 << 17);
  auto *z = new ZStream;
  z->name = file;
  z->writing = writing;
  z->gz = gz;
  return wrap(z);
}

FILE *open_with_zlib(const char *file, bool writing) {
  int fd = writing ? open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Ymessage_print2(YMSG_ERROR, "Ztwopen", "could not open:%s for %s. Check permissions.\n", Yfile_msg_path(file),
                    writing ? "writing" : "reading");
    return nullptr;
  }
  return zlib_stream(fd, file, writing);
}

}  // namespace

// The descriptor passes to the stream and is closed even when null is returned. The name serves
// only for messages.
FILE *Yfile_gzip_writer(int fd, const char *name) { return zlib_stream(fd, name, true); }

// Passing -1 asks for the kind without changing it. Any other value is stored as given, and
// whatever is not YFILE_COMPRESS acts as gzip.
int Yfile_compress_kind(int kind) {
  if (kind != -1) compress_kindG = kind;
  return compress_kindG;
}

// Only the first letter of the mode counts, so "r" and "rb" open alike.
FILE *Ztwopen(const char *file, const char *mode, int fatal) {
  if (!mode || (mode[0] != 'r' && mode[0] != 'w')) {
    Ymessage_print2(YMSG_ERROR, "Ztwopen", "%s not implemented\n", mode ? mode : "(null)");
    return nullptr;
  }
  if (!file) return nullptr;
  bool writing = mode[0] == 'w';
  // The file's own suffix chooses the format; a bare name takes the current kind.
  bool compress_format = ends_with(file, ".Z") || (!ends_with(file, ".gz") && compress_kindG == YFILE_COMPRESS);
  return compress_format ? open_with_tool(file, writing, fatal) : open_with_zlib(file, writing);
}

// For a compressed stream, fclose runs z_close, so -1 can also mean that the data failed to
// compress or decompress. A null handle gives -1 too.
int Yfile_close(FILE *fp) { return fp && fclose(fp) == 0 ? 0 : -1; }

// YFILE_FATAL reports a failure and exits, YFILE_REPORT reports it and returns null. With neither,
// a plain open that fails is silent, except for a directory.
FILE *Yfile_open(const char *path, const char *mode, int flags) {
  int fatal = flags & YFILE_FATAL;
  if (!path || !mode) return nullptr;
  if (mode[0] != 'Z') {
    FILE *fp = fopen(path, mode);
    struct stat st;
    // Testing the open handle instead of the path makes sure that the file checked is the file
    // opened. Only reading needs this, since fopen itself refuses to write to a directory.
    if (fp && mode[0] == 'r' && fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
      // A directory opens for reading and reads as an empty file: always said.
      fclose(fp);
      Ymessage_print2(YMSG_ERROR, "Yfile_open", "%s is a directory, not a file.\n", Yfile_msg_path(path));
      if (fatal) Yprogram_exit(1);
      return nullptr;
    }
    if (!fp && (flags & (YFILE_FATAL | YFILE_REPORT))) {
      Ymessage_syserr(fatal, "Yfile_open", "could not open file %s for %s.\n", Yfile_msg_path(path),
                      mode[0] == 'r' ? "reading" : "writing");
      if (fatal) Yprogram_exit(1);
    }
    return fp;
  }
  FILE *fp = nullptr;
  switch (mode[1]) {
    case '\0':
      Ymessage_print(YMSG_ERROR, "Yfile_open", "bogus readwrite string.\n");
      Yprogram_exit(1);
    case 'r': {
      // With gzip as the current kind, "top" is looked for as top.gz, then top.Z. If neither
      // exists, an existing name with its own suffix is decompressed, and anything else is opened
      // plainly with the Z dropped from the mode.
      std::string name = std::string(path) + kind_suffix(compress_kindG);
      if (!YfileExists(name.c_str()))
        name = std::string(path) + kind_suffix(compress_kindG == YFILE_COMPRESS ? YFILE_GZIP : YFILE_COMPRESS);
      if (!YfileExists(name.c_str())) {
        // A name that carries a compression suffix itself is decompressed too.
        if (!(ends_with(path, ".gz") || ends_with(path, ".Z")) || !YfileExists(path))
          return Yfile_open(path, mode + 1, flags);
        name = path;
      }
      fp = Ztwopen(name.c_str(), "r", fatal);
      break;
    }
    case 'w':
      // With gzip current, "Zw" on "top" creates top.gz; a later "Zr" on "top" tries both
      // suffixes, so it finds the file even if the kind has changed since.
      fp = Ztwopen((std::string(path) + kind_suffix(compress_kindG)).c_str(), "w", fatal);
      break;
    default:
      Ymessage_print2(YMSG_ERROR, "Yfile_open", "unsupported readwrite option:%c\n", mode[1]);
      if (fatal) Yprogram_exit(1);
      return nullptr;
  }
  if (fp) return fp;
  // Without flags a failed compressed open falls back to a plain one on the bare path: "Zw"
  // becomes "w" and the output goes uncompressed to the name without a suffix.
  if (!(flags & (YFILE_FATAL | YFILE_REPORT))) return Yfile_open(path, mode + 1, 0);
  Ymessage_print2(YMSG_ERROR, "Yfile_open", "could not open pipe for file %s.\n", Yfile_msg_path(path));
  if (fatal) Yprogram_exit(1);
  return nullptr;
}

void Yfile_echo(FILE *in, FILE *out) {
  // A line longer than 1023 bytes is copied in several pieces, which join up again in the output.
  char line[1024];
  while (fgets(line, sizeof line, in)) fprintf(out, "%s", line);
}

// ---------------------------------------------------------------------------
// Tests

int YfileExists(const char *path) {
  // stat follows links, so a link whose target is gone counts as missing; Yfile_lexists counts it
  // as present.
  struct stat st;
  return path && stat(path, &st) == 0;
}

int Yfile_lexists(const char *path) {
  struct stat st;
  return path && lstat(path, &st) == 0;
}

int Yfile_Z_exists(const char *path) {
  if (!path) return 0;
  // Both suffixes, as Yfile_open "Zr" reads either.
  return YfileExists(path) || YfileExists((std::string(path) + ".gz").c_str()) ||
         YfileExists((std::string(path) + ".Z").c_str());
}

int YdirectoryExists(const char *path) {
  // The test opens the directory, so one that this process may not read answers 0.
  DIR *dir = path ? opendir(path) : nullptr;
  if (!dir) return 0;
  closedir(dir);
  return 1;
}

int Yfile_is_link(const char *path) {
  struct stat st;
  return path && lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

long Yfile_size(const char *path) {
  struct stat st;
  // -1 keeps a failure apart from an empty file, whose size is 0.
  if (!path || stat(path, &st) != 0) return -1;
  return (long)st.st_size;
}

int Yfile_access(const char *path, int bits) {
  // The caller's bits are 1 for read, 2 for write and 4 for execute: 3 asks for read and write, 0
  // only for existence. The result is that of access, 0 for yes and -1 for no, the reverse of the
  // tests above.
  int how = 0;
  if (bits & 1) how |= R_OK;
  if (bits & 2) how |= W_OK;
  if (bits & 4) how |= X_OK;
  return access(path, how ? how : F_OK);
}

const char *Yfile_msg_path(const char *path) {
  // Callers build a failure's message with this before reporting errno: keep the failure's errno.
  const int saved_errno = errno;
  // A path that does not exist, or that has no absolute form, is shown as the caller gave it; null
  // comes back as null.
  const char *shown = path;
  if (path && YfileExists(path)) {
    const char *abs = Ypath_abs(path, 1);
    if (abs) shown = abs;
  }
  errno = saved_errno;
  return shown;
}

// ---------------------------------------------------------------------------
// Changing files

char *Yfile_backup(const char *path, char *buffer, int size) {
  if (!path) return nullptr;
  // When the plain name is missing, the compressed file is backed up instead: if only top.gz
  // exists, it moves to top.gz:1 with the default separator.
  std::string from = path;
  if (!Yfile_lexists(path)) {
    from += kind_suffix(compress_kindG);
    if (!Yfile_lexists(from.c_str())) return nullptr;
  }
  const char *vchar = getenv("ICVERSIONCHAR");
  if (!vchar) vchar = ":";
  std::string to;
  // Takes the first free number: with a:1 and a:2 present the backup becomes a:3, and with only
  // a:2 present it becomes a:1. Yfile_lexists also counts dangling links, so the move does not
  // replace one.
  for (int n = 1;; ++n) {
    to = from + vchar + std::to_string(n);
    if (!Yfile_lexists(to.c_str())) break;
  }
  if (YmoveFile(from.c_str(), to.c_str()) != 0) return nullptr;
  // Without a buffer the returned pointer only signals success: it is the original path, not the
  // backup's name.
  if (!buffer) return const_cast<char *>(path);
  if (size > 0) snprintf(buffer, size, "%s", to.c_str());
  return buffer;
}

int Yfile_delete(const char *path) {
  // A null path sets EINVAL, so the report below has a matching errno.
  int rc = path ? unlink(path) : (errno = EINVAL, -1);
  if (rc != 0) Ymessage_syserr(0, "Yfile_delete", "Problem deleting file");
  return rc;
}

char *Yfile_slink(const char *path) {
  // The result lives in this shared buffer until the next call overwrites it. readlink adds no
  // terminator, so one byte is kept back for it.
  static char target[8192];
  ssize_t n = path ? readlink(path, target, sizeof target - 1) : -1;
  if (n < 0) {
    Ymessage_syserr(0, "Yfile_slink", "readlink failure:%s", path ? Yfile_msg_path(path) : "(null)");
    return nullptr;
  }
  target[n] = '\0';
  return target;
}

int Yfile_symlink(const char *target, const char *link) {
  int rc = (target && link) ? symlink(target, link) : (errno = EINVAL, -1);
  if (rc != 0) Ymessage_syserr(0, "Yfile_symlink", "symlink failure:%s", link ? Yfile_msg_path(link) : "(null)");
  return rc;
}

// ---------------------------------------------------------------------------
// Locks

namespace {

// The system error is reported first, while errno still belongs to the call that failed. The
// format must hold exactly one %s, for the path.
[[noreturn]] void lock_failure(const char *routine, const char *sys_text, const char *format, const char *path) {
  Ymessage_syserr(0, routine, "%s", sys_text);
  Ymessage_print2(YMSG_ERROR, nullptr, format, Yfile_msg_path(path));
  Yprogram_exit(1);
}

}  // namespace

// The lock lives as long as the returned stream: a record lock belongs to the process and goes
// when the process closes any descriptor of the file, so callers keep the stream open while they
// need the lock.
FILE *Yfile_create_lock(const char *path, int read_flag) {
  if (!YfileExists(path)) fclose(Yfile_open(path, "w", YFILE_FATAL));
  // Opened without truncation: the holder's data are cut only once the
  // lock is ours.
  int fd = open(path, read_flag ? O_RDONLY : O_WRONLY);
  if (fd < 0) lock_failure("Yfile_create_lock", "creat failure", "could not open file %s\n", path);
  // Zeroed start and length fields, counted from SEEK_SET, make the lock cover the whole file
  // however far it grows.
  struct flock fl = {};
  fl.l_type = read_flag ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  // F_SETLK does not wait, so a conflicting lock in another process ends this program at once.
  // Several processes may hold read locks together.
  if (fcntl(fd, F_SETLK, &fl) != 0) lock_failure("Yfile_create_lock", "flock failure", "could not lock file %s\n", path);
  if (!read_flag && ftruncate(fd, 0) != 0)
    lock_failure("Yfile_create_lock", "creat failure", "could not open file %s\n", path);
  // fdopen with "w" does not truncate; ftruncate above has done that under the lock.
  FILE *fp = fdopen(fd, read_flag ? "r" : "w");
  if (!fp) lock_failure("Yfile_create_lock", "fdopen problem", "could not get file descriptor %s\n", path);
  return fp;
}

// Beware: closing the probe's descriptor drops every lock this process
// holds on the file, so a holder must not probe its own lock file.
int Yfile_test_lock(const char *path) {
  if (!YfileExists(path)) return 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) lock_failure("Yfile_test_lock", "open failure", "could not open file %s\n", path);
  struct flock fl = {};
  // Asks whether a read lock could be placed, so only a write lock of another process counts as
  // held; read locks elsewhere answer 0.
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd, F_GETLK, &fl) != 0) {
    close(fd);
    Ymessage_syserr(1, "Yfile_test_lock", "fcntl failure");
    Yprogram_exit(1);
  }
  close(fd);
  return fl.l_type == F_UNLCK ? 0 : (int)fl.l_pid;
}

// ---------------------------------------------------------------------------
// Directories, times and limits

int Yfile_enumerate_dir(const char *directory, YFILE_DIRFUNC func, void *data) {
  // The callback gets the bare entry names in directory order, unsorted and with "." and ".."
  // among them. The result is 0 on success and 1 when the directory cannot be opened.
  DIR *dir = directory ? opendir(directory) : nullptr;
  if (!dir) return 1;
  while (struct dirent *e = readdir(dir)) func(directory, e->d_name, data);
  closedir(dir);
  return 0;
}

namespace {

long pick_time(const struct stat &st, int which) {
  if (which == 1) return (long)st.st_atime;
  if (which == 2) return (long)st.st_ctime;
  return (long)st.st_mtime;
}

}  // namespace

long Yfiletime(const char *path, int which, int follow) {
  if (!path) return -1;
  struct stat st;
  // When following fails, as for a dangling link, the time of the link itself is used instead.
  bool ok = follow ? (stat(path, &st) == 0 || lstat(path, &st) == 0) : lstat(path, &st) == 0;
  if (!ok) {
    // Reported, and answered as -1 for the caller to count: a file that
    // vanished between a caller's test and this call is no reason to end.
    Ymessage_syserr(0, "YgetFileTime", "stat error for filename:%s", path);
    return -1;
  }
  return pick_time(st, which);
}

long Yfiletime_dir(const char *directory) {
  DIR *dir = directory ? opendir(directory) : nullptr;
  // An unreadable directory answers 0 here, not the -1 of Yfiletime.
  if (!dir) return 0;
  long latest = 0;
  // Looks at direct entries only, without descending. "." and ".." are not skipped, so the times
  // of the directory itself and of its parent count as well.
  while (struct dirent *e = readdir(dir)) {
    std::string entry = std::string(directory) + "/" + e->d_name;
    struct stat st;
    // An entry that vanished since it was listed is passed over without a message.
    if (lstat(entry.c_str(), &st) != 0) continue;
    latest = std::max({latest, pick_time(st, 1), pick_time(st, 2), pick_time(st, 3)});
  }
  closedir(dir);
  return latest;
}

long Yfile_max_open_files(long *hard, int raise) {
  struct rlimit rl;
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return -1;
  // A process may lift its soft limit up to the hard one without privileges: 1024 with a hard
  // limit of 4096 becomes 4096. If that fails, rl keeps the old values and the limit still in
  // force is returned.
  if (raise && rl.rlim_cur < rl.rlim_max) {
    struct rlimit raised = rl;
    raised.rlim_cur = rl.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) rl = raised;
  }
  if (hard) *hard = (long)rl.rlim_max;
  return (long)rl.rlim_cur;
}
