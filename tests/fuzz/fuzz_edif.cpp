// libFuzzer target of the translator's EDIF reader: each input is parsed as
// an EDIF file into the parse tree (messages discarded with the target's
// standard error stream).
#include <cstddef>
#include <cstdint>
#include <string>

#include "edif.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  const std::string &path = fuzz::input_file(data, size, ".edif");
  const char *words[] = {"icread_edif", path.c_str()};
  fuzz::guarded([&] { translate_edif(2, words); });
  return 0;
}
