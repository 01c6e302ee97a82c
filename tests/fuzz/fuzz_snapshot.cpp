// The router window's placement snapshot reader (.pl2) on arbitrary input:
// every line is split, checked and filed, or reported and skipped.  The
// router's stand-ins (input_seams.h) serve the parameter store it links.
#include <cstdint>
#include <string>

#include "../wirlex/input/input_seams.h"
#include "fuzz_support.h"
#include "graphics.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &path = fuzz::input_file(data, size, ".pl2");
  fuzz::guarded([&] { read_placement_file(path.c_str(), 1); });
  return 0;
}
