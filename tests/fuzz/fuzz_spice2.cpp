// libFuzzer target of the translator's SPICE2 reader: each input is read as a
// hierarchical SPICE deck into modules and flattened from its last module
// into a fresh design over the DEF tests' library (messages discarded).  A
// first byte below a blank chooses the reader's flags.
#include <cstddef>
#include <cstdint>
#include <sanitizer/lsan_interface.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "def_fresh.h"
#include "fuzz_support.h"
#include "spice.h"
#include "verilog_store.h"
#include "ymessage.h"
#include "yrbtree.h"

namespace {

#ifndef DEF_LIBRARY
#define DEF_LIBRARY "tests/data/def/cells.lef"
#endif

// The database keeps a soft cell's pin records when the cell goes (copies
// of its ports may share them): those of the dummy models of R and C cards
// are not the reader's to report.
void keep_soft_pins() {
  if (!model_treeG) return;
  for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
       m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0)))
    for (int v = 0; v < std::max(m->numversions, 1); ++v)
      for (YMPIN *pin = m[v].pins; pin; pin = pin->next)
        for (YPORT *port = pin->ports; port; port = port->next)
          if (port->softpin) __lsan_ignore_object(port->softpin);
}

void fresh_design() {
  keep_soft_pins();
  verilog_modulesG.clear();
  verilog_settingsG = VerilogSettings{};
  if (dummy_cellsG) Yhash_free(dummy_cellsG, nullptr), dummy_cellsG = nullptr;
  def_fresh_design();
  lef_fresh_technology();
  read_lef(DEF_LIBRARY);
}

void release() {
  keep_soft_pins();
  verilog_modulesG.clear();
  if (dummy_cellsG) Yhash_free(dummy_cellsG, nullptr), dummy_cellsG = nullptr;
  release_design();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = false;
  if (!started) {
    fuzz::start();
    bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | VBMODE_QUIET;
    atexit(release);
    started = true;
  }
  int flags = SPICE_FLATTEN | SPICE_TOP;
  if (size > 0 && data[0] < ' ') flags = data[0] * 0x21 & 0x3ff, ++data, --size;
  fresh_design();
  const std::string &path = fuzz::input_file(data, size, ".sp");
  fuzz::guarded([&] { read_spice2_deck(path.c_str(), nullptr, nullptr, nullptr, flags, nullptr, nullptr); });
  Ystructure_abortG = 0;
  return 0;
}
