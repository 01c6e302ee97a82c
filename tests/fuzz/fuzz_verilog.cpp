// libFuzzer target of the translator's Verilog reader: each input is read as
// a Verilog file over the DEF tests' library and, when it reads, flattened
// from its last module into a fresh design (messages discarded).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_netlist_design.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::fresh_netlist_design();
  const std::string &path = fuzz::input_file(data, size, ".v");
  fuzz::guarded([&] {
    if (read_verilog(path.c_str(), nullptr) == 0) Verilog_to_zorvex(nullptr, nullptr, 1, 1);
  });
  Ystructure_abortG = 0;
  return 0;
}
