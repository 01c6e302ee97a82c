// libFuzzer target of the LEF reader: each input is read as a LEF file into
// a fresh rule store and design (all sections on, messages discarded).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "def_fresh.h"
#include "physical.h"
#include "rules.h"
#include "ymessage.h"

namespace {

void discard(const char *, int, void *) {}

// The design of the previous input goes.
void fresh_design() {
  lef_fresh_technology();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int fd = -1;
  static std::string path;
  if (fd < 0) {
    Ymessage_func(discard, YMSGHOOK_OTHER, nullptr, 0);
    Ymessage_mode(YMSGMODE_MUTE);
    bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | BMODE_QUIET;
    atexit(release_design);
    fd = memfd_create("lef", 0);
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size) return 0;
  fresh_design();
  read_lef(path.c_str());
  return 0;
}
