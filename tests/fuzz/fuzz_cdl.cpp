// libFuzzer target of the translator's CDL check: each input is checked
// against the CDL grammar (messages discarded); a check changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "svr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  const std::string path = fuzz::input_file(data, size, ".cdl");
  fuzz::guarded([&] { read_cdl(path.c_str()); });
  return 0;
}
