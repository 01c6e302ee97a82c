// libFuzzer target of the translator's SDF reader: each input is read as an
// SDF file over a small flat design of the DEF tests' library, whose
// instance and net names hold hierarchy characters (messages discarded).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_netlist_design.h"
#include "satime.h"
#include "sdf.h"

namespace {

const char kDesign[] =
    "module top (a, y);\n  input a; output y;\n  wire \\n.1 , \\n.2 ;\n"
    "  INV \\u1.inv  (.A(a), .Z(\\n.1 ));\n  INV \\u2/inv  (.A(\\n.1 ), .Z(\\n.2 ));\n"
    "  INV u3 (.A(\\n.2 ), .Z(y));\nendmodule\n";

bool make_design() {
  fuzz::fresh_netlist_design();
  const std::string &path = fuzz::input_file(reinterpret_cast<const uint8_t *>(kDesign), sizeof kDesign - 1, ".v");
  if (read_verilog(path.c_str(), nullptr) == 0) Verilog_to_zorvex("top", nullptr, 1, 1);
  verilog_modulesG.clear();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool made = make_design();
  (void)made;
  const std::string &path = fuzz::input_file(data, size, ".sdf");
  fuzz::guarded([&] { read_sdf(path.c_str()); });
  // The paths of one input go with it.
  SAtime_init_nets();
  Ystructure_abortG = 0;
  return 0;
}
