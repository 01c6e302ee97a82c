// libFuzzer target of the translator's clock-tree specification reader:
// each input is checked against the grammar; nothing is built.
#include "assembly.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  const std::string &path = fuzz::input_file(data, size, ".scr");
  fuzz::guarded([&] { read_ctgen(path.c_str()); });
  return 0;
}
