// libFuzzer target of the translator's SPICE2 reader: each input is read as a
// hierarchical SPICE deck into modules and flattened from its last module
// into a fresh design over the DEF tests' library (messages discarded).  A
// first byte below a blank chooses the reader's flags.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_netlist_design.h"
#include "spice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int flags = SPICE_FLATTEN | SPICE_TOP;
  if (size > 0 && data[0] < ' ') flags = data[0] * 0x21 & 0x3ff, ++data, --size;
  fuzz::fresh_netlist_design();
  const std::string &path = fuzz::input_file(data, size, ".sp");
  fuzz::guarded([&] { read_spice2_deck(path.c_str(), nullptr, nullptr, nullptr, flags, nullptr, nullptr); });
  Ystructure_abortG = 0;
  return 0;
}
