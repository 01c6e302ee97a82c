// libFuzzer target of the translator's PDEF reader: each input is checked
// against the grammar; nothing is built.
#include "assembly.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  const std::string &path = fuzz::input_file(data, size, ".pdef");
  fuzz::guarded([&] { read_pdef(path.c_str()); });
  return 0;
}
