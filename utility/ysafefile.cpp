// Writing files through a temporary name and a rename.
#include "ysafefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

#include "yfile.h"
#include "ymessage.h"

namespace {

constexpr std::string_view kTempMark = ".tmp";
constexpr size_t kTempLetters = 6;  // the XXXXXX of mkstemp

// A writer holds an exclusive lock on its temporary file until it is renamed
// or removed; one nobody holds was left by a process that died writing it.
void remove_stale_temporaries(const std::string &path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = (slash == std::string::npos ? path : path.substr(slash + 1)) + std::string(kTempMark);
  DIR *dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent *entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.size() != base.size() + kTempLetters || !name.starts_with(base)) continue;
    std::string stale = (slash == std::string::npos ? "" : folder) + std::string(name);
    int fd = open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(stale.c_str());
    close(fd);
  }
  closedir(dir);
}

// A new locked temporary file beside the path; -1 with errno set.
int open_temporary(YSAFEFILE &file) {
  for (;;) {
    file.temp = file.path + std::string(kTempMark) + std::string(kTempLetters, 'X');
    int fd = mkstemp(file.temp.data());
    if (fd < 0) return -1;
    struct stat st;
    // Another writer's clean-up may have taken it before it was locked.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    close(fd);
  }
}

}  // namespace

YSAFEFILE::~YSAFEFILE() {
  if (fp) fclose(fp);
  if (!temp.empty()) unlink(temp.c_str());
  if (lock >= 0) close(lock);
}

namespace {

bool ends_with_gz(std::string_view path) { return path.size() > 3 && path.substr(path.size() - 3) == ".gz"; }

// The earlier file's bytes as they are: a gzip file followed by the new
// gzip member is still one gzip file.
bool copy_earlier(const char *path, int fd) {
  FILE *in = fopen(path, "r");
  if (!in) return true;
  char buffer[8192];
  size_t n;
  bool ok = true;
  while (ok && (n = fread(buffer, 1, sizeof buffer, in)) > 0)
    for (size_t done = 0; ok && done < n;) {
      ssize_t w = write(fd, buffer + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      if (ok) done += static_cast<size_t>(w);
    }
  fclose(in);
  return ok;
}

}  // namespace

FILE *Ysafe_open(YSAFEFILE &file, const char *path, const char *routine, bool append) {
  file.path = path;
  remove_stale_temporaries(file.path);
  int fd = open_temporary(file);
  if (fd >= 0) file.lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0 || file.lock < 0) {
    int error = errno;
    if (fd >= 0) close(fd), unlink(file.temp.c_str());
    file.temp.clear();
    Ymessage_print2(YMSG_ERROR, routine, "Could not open %s for writing: %s\n", path, strerror(error));
    return nullptr;
  }
  // The new file gets the permissions a plain creation would give it.
  mode_t mask = umask(0);
  umask(mask);
  struct stat old;
  fchmod(fd, stat(path, &old) == 0 ? (old.st_mode & 07777) : (0666 & ~mask));
  if (append && !copy_earlier(path, fd)) {
    Ymessage_print2(YMSG_ERROR, routine, "Could not open %s for writing: %s\n", path, strerror(errno));
    close(fd);
    return nullptr;
  }
  if (ends_with_gz(file.path)) {
    file.fp = Yfile_gzip_writer(fd, path);
    if (!file.fp) return nullptr;
  } else if (!(file.fp = fdopen(fd, "w"))) {
    close(fd);
    Ymessage_print2(YMSG_ERROR, routine, "Could not open %s for writing: %s\n", path, strerror(errno));
    return nullptr;
  }
  return file.fp;
}

namespace {

// The temporary file is removed; 1.
int write_failed(YSAFEFILE &file, const char *routine, int error) {
  Ymessage_print2(YMSG_ERROR, routine, "Could not write %s: %s\n", file.path.c_str(), strerror(error));
  if (!file.temp.empty()) unlink(file.temp.c_str());
  file.temp.clear();
  return 1;
}

}  // namespace

int Ysafe_finish(YSAFEFILE &file, const char *routine) {
  if (!file.fp) return 1;
  int failed = fflush(file.fp) != 0 || ferror(file.fp);
  int error = errno;
  errno = 0;
  if (fclose(file.fp) != 0 && !failed) failed = 1, error = errno ? errno : EIO;
  file.fp = nullptr;
  // Synced through the second descriptor: a compressed stream writes its
  // last bytes at its close.
  if (!failed && fsync(file.lock) != 0 && errno != EINVAL) failed = 1, error = errno;
  return failed ? write_failed(file, routine, error) : 0;
}

int Ysafe_commit(YSAFEFILE &file, const char *routine) {
  if (file.fp || file.temp.empty()) return 1;
  if (rename(file.temp.c_str(), file.path.c_str()) != 0) return write_failed(file, routine, errno);
  file.temp.clear();
  close(file.lock);
  file.lock = -1;
  return 0;
}

int Ysafe_close(YSAFEFILE &file, const char *routine) {
  return Ysafe_finish(file, routine) || Ysafe_commit(file, routine);
}

bool Yfile_read_line(FILE *in, std::string &line) {
  // getline keeps bytes after a NUL and has no length limit.
  char *buffer = nullptr;
  size_t room = 0;
  ssize_t n = getline(&buffer, &room, in);
  line.assign(buffer ? buffer : "", n > 0 ? static_cast<size_t>(n) : 0);
  free(buffer);
  if (n < 0) return false;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return true;
}
