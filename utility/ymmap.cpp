// Whole-file mappings and a line iterator over them.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

// Maps whole files into memory and steps through their lines in two ways. Ymmap_next_line moves a
// pointer through the mapped bytes and copies nothing, while Ymmap_gets copies each line into a
// buffer of its iterator and terminates it. The iterator only borrows the map, which must stay
// open as long as lines are read. Mappings are shared, so writes through a writable one reach the
// file.
struct YMMAP_GETS {
  char *position;    // start of the next line, null at the end
  YDSTRING line;     // the current line, terminated
  YMMAP *map;
};

YMMAP *Ymmap_open(const char *path, const char *mode, int flags) {
  int fatal = flags & YFILE_FATAL;
  bool report = flags & (YFILE_FATAL | YFILE_REPORT);
  if (!path || !mode) return nullptr;
  // "a": read and write, shared, created when missing; "w": the same on a
  // truncated file (which, being empty, cannot be mapped); else read-only.
  bool writable = mode[0] == 'a' || mode[0] == 'w';
  int oflags = mode[0] == 'a' ? O_RDWR | O_CREAT : mode[0] == 'w' ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY;
  int fd = open(path, oflags | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (report) Ymessage_print2(YMSG_ERROR, "Ymmap", "could not open file for mapping:%s.\n", Yfile_msg_path(path));
    if (fatal) Yprogram_exit(1);
    return nullptr;
  }
  long size = Yfile_size(path);
  if (size < 0) {
    close(fd);
    Ymessage_print2(YMSG_ERROR, "Ymmap", "Could not get file size for file:%s\n", Yfile_msg_path(path));
    if (fatal) Yprogram_exit(1);
    return nullptr;
  }
  void *addr = size > 0 ? mmap(nullptr, (size_t)size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0)
                        : MAP_FAILED;
  if (addr == MAP_FAILED) {
    if (size == 0) errno = EINVAL;  // an empty file cannot be mapped
    // close may change errno, which Ymessage_syserr is about to report.
    int saved = errno;
    close(fd);
    errno = saved;
    if (report)
      Ymessage_syserr(fatal, "Ymmap", "Failed to map file:%s for %s\n", Yfile_msg_path(path),
                      writable ? "writing" : "reading");
    if (fatal) Yprogram_exit(1);
    return nullptr;
  }
  // A mapping outlives its descriptor, so a read-only one gives it up at once; -1 tells
  // Ymmap_close that there is nothing to close.
  if (!writable) {
    close(fd);
    fd = -1;
  }
  auto *map = static_cast<YMMAP *>(Ymalloc_malloc(sizeof(YMMAP)));
  map->addr = static_cast<char *>(addr);
  map->length = size;
  map->fd = fd;
  return map;
}

void Ymmap_close(YMMAP *map) {
  if (!map) return;
  munmap(map->addr, (size_t)map->length);
  if (map->fd >= 0) close(map->fd);
  Ymalloc_free(map);
}

// Answers the start of the next line and stores this line's length without its newline. For
// "ab\ncd\n" the first call gives length 2 and offset 3, the second length 2 and null. Text
// without a closing newline gives length 0 and null, unlike in Ymmap_gets.
char *Ymmap_next_line(char *position, char *buffer, long length, long *line_length) {
  char *end = buffer + length;
  char *nl = position && position < end ? static_cast<char *>(memchr(position, '\n', end - position)) : nullptr;
  if (!nl) {
    if (line_length) *line_length = 0;
    return nullptr;
  }
  if (line_length) *line_length = nl - position;
  return nl + 1 < end ? nl + 1 : nullptr;
}

YMMAP_GETS *Ymmap_gets_init(YMMAP *map) {
  if (!map) return nullptr;
  auto *it = new YMMAP_GETS;
  it->position = map->length > 0 ? map->addr : nullptr;
  it->map = map;
  return it;
}

// The text belongs to the iterator and is overwritten by the next call.
char *Ymmap_gets(YMMAP_GETS *it) {
  if (!it || !it->position) return nullptr;
  char *end = it->map->addr + it->map->length;
  char *nl = static_cast<char *>(memchr(it->position, '\n', end - it->position));
  // A last line without its newline is still a line.
  char *stop = nl ? nl : end;
  Ymessage_dstring_setlength(&it->line, 0);
  Ymessage_dstring_append(&it->line, it->position, stop - it->position);
  // A newline as the last byte does not open another, empty line: "a\n" is one line, "a\n\n" two.
  it->position = (nl && nl + 1 < end) ? nl + 1 : nullptr;
  return it->line.text;
}

void Ymmap_gets_free(YMMAP_GETS *it) {
  if (!it) return;
  Ymessage_dstring_free(&it->line);
  delete it;
}
