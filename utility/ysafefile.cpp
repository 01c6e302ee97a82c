// Writing files through a temporary name and a rename.
#include "ysafefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

#include "yfile.h"
#include "ymessage.h"

YSAFEFILE::~YSAFEFILE() {
  if (fp) fclose(fp);
  if (sync_fd >= 0) close(sync_fd);
  if (!temp.empty()) unlink(temp.c_str());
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
  file.temp = file.path + ".tmpXXXXXX";
  int fd = mkstemp(file.temp.data());
  if (fd < 0) {
    file.temp.clear();
    Ymessage_print2(YMSG_ERROR, routine, "Could not open %s for writing: %s\n", path, strerror(errno));
    return nullptr;
  }
  // The new file gets the permissions a plain creation would give it.
  mode_t mask = umask(0);
  umask(mask);
  struct stat old;
  fchmod(fd, stat(path, &old) == 0 ? (old.st_mode & 07777) : (0666 & ~mask));
  // The stream owns fd; the copy is kept to sync the file once a
  // compressed stream has written its last bytes at its close.
  file.sync_fd = dup(fd);
  if (file.sync_fd < 0 || (append && !copy_earlier(path, fd))) {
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

int Ysafe_close(YSAFEFILE &file, const char *routine) {
  if (!file.fp) return 1;
  int failed = fflush(file.fp) != 0 || ferror(file.fp);
  int error = errno;
  errno = 0;
  if (fclose(file.fp) != 0 && !failed) failed = 1, error = errno ? errno : EIO;
  file.fp = nullptr;
  if (!failed && fsync(file.sync_fd) != 0 && errno != EINVAL) failed = 1, error = errno;
  close(file.sync_fd);
  file.sync_fd = -1;
  if (!failed && rename(file.temp.c_str(), file.path.c_str()) != 0) failed = 1, error = errno;
  if (failed) {
    Ymessage_print2(YMSG_ERROR, routine, "Could not write %s: %s\n", file.path.c_str(), strerror(error));
    return 1;  // the destructor removes the temporary file
  }
  file.temp.clear();
  return 0;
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
