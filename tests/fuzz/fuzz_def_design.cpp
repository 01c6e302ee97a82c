// libFuzzer target of the translator's DEF reader: each input is read as a DEF file into
// a fresh design over the DEF tests' library (built with -DDEF_LIBRARY=its
// path unless run from the source tree; messages discarded).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "def_fresh.h"
#include "rules.h"
#include "ymessage.h"

namespace {

// The library of the DEF reader tests, relative to the source tree.
#ifndef DEF_LIBRARY
#define DEF_LIBRARY "tests/data/def/cells.lef"
#endif
const char kLibrary[] = DEF_LIBRARY;

void discard(const char *, int, void *) {}

// The design of the previous input goes, the circuit before the models it uses.
void fresh_design() {
  def_fresh_design();
  lef_fresh_technology();
  read_lef(kLibrary);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int fd = -1;
  static std::string path;
  if (fd < 0) {
    Ymessage_func(discard, YMSGHOOK_OTHER, nullptr, 0);
    Ymessage_mode(YMSGMODE_MUTE);
    bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | BMODE_QUIET;
    umodeG = UMODE_ROUTED_FIXED;
    atexit(release_design);
    fd = memfd_create("def", 0);
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size) return 0;
  fresh_design();
  read_def(path.c_str(), 0);
  return 0;
}
