// libFuzzer target of the translator's VHDL reader: each input is read as
// VHDL files over the DEF tests' library (a NUL byte splits it into a first
// file and a second read over what the first left, which a failing read
// must leave as it was) and, when the last read succeeds, flattened from its
// last entity into a fresh design (messages discarded).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_netlist_design.h"
#include "vhdl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::fresh_netlist_design();
  const uint8_t *nul = static_cast<const uint8_t *>(memchr(data, 0, size));
  size_t first = nul ? size_t(nul - data) : size;
  const std::string a = fuzz::input_file(data, first, ".vhdl");
  const std::string b = nul ? fuzz::input_file(nul + 1, size - first - 1, "_2.vhdl") : "";
  // The case flag lowers names in place: both settings are read.
  int lower = size > 0 && (data[0] & 1);
  fuzz::guarded([&] {
    int status = vhdl_read(a.c_str(), nullptr, lower, 0);
    if (!b.empty()) status = vhdl_read(b.c_str(), nullptr, 0, 0);
    if (status == 0) {
      umodeG |= VUMODE_VHDL;
      Verilog_to_zorvex(nullptr, nullptr, 0, 1);
      umodeG &= ~VUMODE_VHDL;
    }
  });
  Ystructure_abortG = 0;
  return 0;
}
