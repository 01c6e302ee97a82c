// The region file: the routing area it names becomes the current one with
// its origin and frame; the routing store is emptied after every input.
#include "assembly.h"
#include "def.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  const std::string &path = fuzz::input_file(data, size, ".reg");
  fuzz::guarded([&] { read_region(path.c_str()); });
  Yrouting_delete_areas(nullptr);
  return 0;
}
