// libFuzzer target of the translator's SDF reader: each input is read as an
// SDF file over a small flat design of the DEF tests' library, whose
// instance and net names hold hierarchy characters (messages discarded).
#include <cstddef>
#include <cstdint>
#include <string>

#include "def_fresh.h"
#include "fuzz_support.h"
#include "satime.h"
#include "sdf.h"
#include "verilog_store.h"
#include "ymessage.h"

namespace {

#ifndef DEF_LIBRARY
#define DEF_LIBRARY "tests/data/def/cells.lef"
#endif

const char kDesign[] =
    "module top (a, y);\n  input a; output y;\n  wire \\n.1 , \\n.2 ;\n"
    "  INV \\u1.inv  (.A(a), .Z(\\n.1 ));\n  INV \\u2/inv  (.A(\\n.1 ), .Z(\\n.2 ));\n"
    "  INV u3 (.A(\\n.2 ), .Z(y));\nendmodule\n";

void release() {
  verilog_modulesG.clear();
  if (dummy_cellsG) Yhash_free(dummy_cellsG, nullptr), dummy_cellsG = nullptr;
  release_design();
}

void make_design() {
  def_fresh_design();
  lef_fresh_technology();
  read_lef(DEF_LIBRARY);
  const std::string &path = fuzz::input_file(reinterpret_cast<const uint8_t *>(kDesign), sizeof kDesign - 1, ".v");
  if (read_verilog(path.c_str(), nullptr) == 0) Verilog_to_zorvex("top", nullptr, 1, 1);
  verilog_modulesG.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = false;
  if (!started) {
    fuzz::start();
    bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | VBMODE_QUIET;
    make_design();
    atexit(release);
    started = true;
  }
  const std::string &path = fuzz::input_file(data, size, ".sdf");
  fuzz::guarded([&] { read_sdf(path.c_str()); });
  // The paths of one input go with it.
  SAtime_init_nets();
  Ystructure_abortG = 0;
  return 0;
}
