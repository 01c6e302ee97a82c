// libFuzzer target of the translator's VHDL reader: each input is read as
// a VHDL file over the DEF tests' library and, when it reads, flattened
// from its last entity into a fresh design (messages discarded).
#include <cstddef>
#include <cstdint>
#include <string>

#include "def_fresh.h"
#include "fuzz_support.h"
#include "verilog_store.h"
#include "vhdl.h"
#include "ymessage.h"

namespace {

#ifndef DEF_LIBRARY
#define DEF_LIBRARY "tests/data/def/cells.lef"
#endif

// The modules, placeholders and design of the previous input go.
void fresh_design() {
  verilog_modulesG.clear();
  verilog_settingsG = VerilogSettings{};
  if (dummy_cellsG) Yhash_free(dummy_cellsG, nullptr), dummy_cellsG = nullptr;
  def_fresh_design();
  lef_fresh_technology();
  read_lef(DEF_LIBRARY);
}

void release() {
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
  fresh_design();
  const std::string &path = fuzz::input_file(data, size, ".vhdl");
  // The case flag lowers names in place: both settings are read.
  int lower = size > 0 && (data[0] & 1);
  fuzz::guarded([&] {
    if (vhdl_read(path.c_str(), nullptr, lower, 0) == 0) {
      umodeG |= VUMODE_VHDL;
      Verilog_to_zorvex(nullptr, nullptr, 0, 1);
      umodeG &= ~VUMODE_VHDL;
    }
  });
  Ystructure_abortG = 0;
  return 0;
}
