// libFuzzer target of the translator's SPICE2 reader: each input is read as a
// hierarchical SPICE deck into modules and flattened from its last module
// into a fresh design over the DEF tests' library (messages discarded).  A
// first byte below a blank chooses the reader's flags; text before a form
// feed is the deck's model file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_netlist_design.h"
#include "spice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int flags = SPICE_FLATTEN | SPICE_TOP;
  if (size > 0 && data[0] < ' ') flags = data[0] * 0x21 & 0x3ff, ++data, --size;
  fuzz::fresh_netlist_design();
  std::vector<std::string> side = fuzz::side_files(data, size, {".mod"});
  YDECK *model_files = nullptr;
  if (!side.empty()) model_files = Ydeck_init(), Ydeck_enqueue(model_files, side[0].data());
  const std::string &path = fuzz::input_file(data, size, ".sp");
  fuzz::guarded([&] { read_spice2_deck(path.c_str(), model_files, nullptr, nullptr, flags, nullptr, nullptr); });
  if (model_files) Ydeck_free(model_files);
  Ystructure_abortG = 0;
  return 0;
}
