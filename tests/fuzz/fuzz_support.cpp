#include "fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"

// Leaks are looked for after every input; at exit the static destructors
// have already emptied the stores whose records they would report.
extern "C" const char *__asan_default_options() { return "leak_check_at_exit=0"; }

namespace fuzz {
namespace {

std::set<int> baselineS;
std::string dirS;

// Blocks allocated during the read and not freed: an open-addressing table
// that the allocator hooks fill without allocating.  A slot is in use while
// its generation is the current one; 0 there is a removed entry.  Addresses
// are kept inverted, so that the table does not make the blocks reachable
// for the leak check.
struct Slot {
  uintptr_t inverted;
  unsigned generation;
};
constexpr size_t kSlotBits = 20;
constexpr size_t kSlots = size_t(1) << kSlotBits;
Slot slotsS[kSlots];
unsigned generationS = 1;
size_t filledS;
bool recordingS;

size_t home_of(const volatile void *p) {
  return (reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> (64 - kSlotBits);
}

void on_malloc(const volatile void *p, size_t) {
  if (!recordingS || filledS >= kSlots / 2) return;
  size_t i = home_of(p);
  while (slotsS[i].generation == generationS && slotsS[i].inverted) i = (i + 1) & (kSlots - 1);
  slotsS[i] = {~reinterpret_cast<uintptr_t>(p), generationS};
  filledS++;
}

void on_free(const volatile void *p) {
  if (!recordingS) return;
  for (size_t i = home_of(p); slotsS[i].generation == generationS; i = (i + 1) & (kSlots - 1))
    if (slotsS[i].inverted == ~reinterpret_cast<uintptr_t>(p)) {
      slotsS[i].inverted = 0;
      return;
    }
}

std::set<int> open_descriptors() {
  std::set<int> fds;
  if (DIR *d = opendir("/proc/self/fd")) {
    int own = dirfd(d);
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.' && atoi(e->d_name) != own) fds.insert(atoi(e->d_name));
    closedir(d);
  }
  return fds;
}

void swallow(const char *, int, void *) {}

[[noreturn]] void throw_exit(int code) { throw Exit{code}; }

void remove_dir() {
  if (DIR *d = opendir(dirS.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') unlink((dirS + "/" + e->d_name).c_str());
    closedir(d);
  }
  rmdir(dirS.c_str());
}

}  // namespace

void start() {
  if (!dirS.empty()) return;
  char tmpl[] = "/tmp/zorvex-fuzz-XXXXXX";
  if (!mkdtemp(tmpl)) abort();
  dirS = tmpl;
  Yprogram_init("fuzz", "0", "", 0);
  Ymalloc_blk_enable(1);
  Ymalloc_quiet(1);
  Ymessage_func(swallow, YMSGHOOK_OTHER, nullptr, 0);
  Yprogram_exitFunction(throw_exit);
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  atexit(remove_dir);
  baselineS = open_descriptors();
}

const std::string &input_file(const uint8_t *data, size_t size, const char *suffix) {
  static std::string path;
  path = dirS + "/input" + suffix;
  FILE *fp = fopen(path.c_str(), "wb");
  if (!fp) abort();
  if (size && fwrite(data, 1, size, fp) != size) abort();
  fclose(fp);
  return path;
}

std::string temp_file(const char *text, size_t size) {
  char name[] = "/tmp/fuzz_fixtureXXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) abort();
  if (write(fd, text, size) != static_cast<ssize_t>(size)) abort();
  close(fd);
  return name;
}

std::string input_text(const uint8_t *data, size_t size) { return std::string(reinterpret_cast<const char *>(data), size); }

void begin_read() {
  ++generationS;
  filledS = 0;
  recordingS = true;
}

void end_read(bool exited) {
  recordingS = false;
  if (!exited) return;
  for (const Slot &slot : slotsS)
    if (slot.generation == generationS && slot.inverted)
      __lsan_ignore_object(reinterpret_cast<const void *>(~slot.inverted));
  for (int fd : open_descriptors())
    if (!baselineS.count(fd)) close(fd);
}

}  // namespace fuzz
