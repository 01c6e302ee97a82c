// The fresh design of the netlist readers' targets (Verilog, EDIF, SPICE):
// no modules, placeholders, models or instances of the previous input, the
// DEF tests' library read again.  Header only: the targets link the readers,
// the support library does not.
#pragma once
#include <sanitizer/lsan_interface.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "def_fresh.h"
#include "fuzz_support.h"
#include "verilog_store.h"
#include "yrbtree.h"

#ifndef DEF_LIBRARY
#define DEF_LIBRARY "tests/data/def/cells.lef"
#endif

namespace fuzz {

// The database keeps a soft cell's pin records when the cell goes (copies
// of its ports may share them): those of the dummy models of a deck's R and
// C cards are not the reader's to report.
inline void keep_soft_pins() {
  if (!model_treeG) return;
  for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
       m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0)))
    for (int v = 0; v < std::max(m->numversions, 1); ++v)
      for (YMPIN *pin = m[v].pins; pin; pin = pin->next)
        for (YPORT *port = pin->ports; port; port = port->next)
          if (port->softpin) __lsan_ignore_object(port->softpin);
}

inline void release_netlist_design() {
  keep_soft_pins();
  verilog_modulesG.clear();
  if (dummy_cellsG) Yhash_free(dummy_cellsG, nullptr), dummy_cellsG = nullptr;
  release_design();
}

inline void fresh_netlist_design() {
  static bool started = false;
  if (!started) {
    start();
    bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | VBMODE_QUIET;
    atexit(release_netlist_design);
    started = true;
  }
  keep_soft_pins();
  verilog_modulesG.clear();
  verilog_settingsG = VerilogSettings{};
  if (dummy_cellsG) Yhash_free(dummy_cellsG, nullptr), dummy_cellsG = nullptr;
  def_fresh_design();
  lef_fresh_technology();
  read_lef(DEF_LIBRARY);
}

// The side files of a deck (model file, pcell map): the input's text before
// each form feed in turn, written under the given suffixes; the deck is what
// follows the last one taken.
inline std::vector<std::string> side_files(const uint8_t *&data, size_t &size,
                                           std::initializer_list<const char *> suffixes) {
  std::vector<std::string> paths;
  for (const char *suffix : suffixes) {
    auto *ff = static_cast<const uint8_t *>(size ? memchr(data, '\f', size) : nullptr);
    if (!ff) break;
    paths.push_back(input_file(data, ff - data, suffix));
    size -= ff + 1 - data;
    data = ff + 1;
  }
  return paths;
}

}  // namespace fuzz
