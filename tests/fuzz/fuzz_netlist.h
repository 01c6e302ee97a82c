// What the fuzz targets of the translator's netlist readers share: the DEF
// tests' library, a fresh design without the modules and placeholders of
// the previous input, and their release at the exit.
#pragma once
#include <cstdlib>

#include "def_fresh.h"
#include "fuzz_support.h"
#include "verilog_store.h"
#include "ymessage.h"

#ifndef DEF_LIBRARY
#define DEF_LIBRARY "tests/data/def/cells.lef"
#endif

namespace fuzz {

inline void netlist_release() {
  verilog_modulesG.clear();
  if (dummy_cellsG) Yhash_free(dummy_cellsG, nullptr), dummy_cellsG = nullptr;
  release_design();
}

// The modules, placeholders and design of the previous input go; the
// library is read again.
inline void netlist_fresh_design() {
  verilog_modulesG.clear();
  verilog_settingsG = VerilogSettings{};
  if (dummy_cellsG) Yhash_free(dummy_cellsG, nullptr), dummy_cellsG = nullptr;
  def_fresh_design();
  lef_fresh_technology();
  read_lef(DEF_LIBRARY);
}

// Once per process: messages discarded, the library's sections read quietly.
inline bool netlist_start() {
  static bool started = false;
  if (started) return false;
  fuzz::start();
  bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | VBMODE_QUIET;
  atexit(netlist_release);
  return started = true;
}

}  // namespace fuzz
