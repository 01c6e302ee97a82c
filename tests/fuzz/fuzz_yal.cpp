// libFuzzer target of the translator's YAL reader: each input is read as a
// YAL design over the DEF tests' library (messages discarded).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_netlist_design.h"
#include "svr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::fresh_netlist_design();
  const std::string path = fuzz::input_file(data, size, ".yal");
  fuzz::guarded([&] { read_yal(path.c_str()); });
  Ystructure_abortG = 0;
  return 0;
}
