// Writing files through a temporary name and a rename.
#include "ysafefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "ymessage.h"

YSAFEFILE::~YSAFEFILE() {
  if (fp) fclose(fp);
  if (!temp.empty()) unlink(temp.c_str());
}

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
  file.fp = fdopen(fd, "w");
  if (!file.fp) {
    close(fd);
    Ymessage_print2(YMSG_ERROR, routine, "Could not open %s for writing: %s\n", path, strerror(errno));
    return nullptr;
  }
  if (append) {
    if (FILE *in = fopen(path, "r")) {
      char buffer[8192];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, n, file.fp);
      fclose(in);
    }
  }
  return file.fp;
}

int Ysafe_close(YSAFEFILE &file, const char *routine) {
  if (!file.fp) return 1;
  int failed = fflush(file.fp) != 0 || ferror(file.fp);
  int error = errno;
  if (!failed && fsync(fileno(file.fp)) != 0 && errno != EINVAL) failed = 1, error = errno;
  if (fclose(file.fp) != 0 && !failed) failed = 1, error = errno;
  file.fp = nullptr;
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
