// libFuzzer target of the translator's SPICE reader: each input is read as a
// flat SPICE deck into a fresh design over the DEF tests' library (messages
// discarded).  A first byte below a blank chooses the reader's flags; text
// before a form feed is the deck's model file, before a second its pcell map.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_netlist_design.h"
#include "spice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int flags = SPICE_TOP | SPICE_DUMMY_COMPONENTS;
  if (size > 0 && data[0] < ' ') flags = data[0] * 0x21 & 0x3ff, ++data, --size;
  fuzz::fresh_netlist_design();
  std::vector<std::string> side = fuzz::side_files(data, size, {".mod", ".map"});
  auto side_file = [&](size_t i) { return side.size() > i ? side[i].c_str() : nullptr; };
  const std::string &path = fuzz::input_file(data, size, ".sp");
  fuzz::guarded([&] {
    read_spice_deck(path.c_str(), side_file(0), side_file(1), flags, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
  Ystructure_abortG = 0;
  return 0;
}
