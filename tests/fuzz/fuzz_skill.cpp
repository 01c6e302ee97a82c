// libFuzzer target of the translator's SKILL list reader: each input is
// split into nested Tcl lists in the result of one interpreter, which is
// emptied between inputs.
#include <tcl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "netlist_tools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Tcl_Interp *interp = nullptr;
  if (!interp) {
    fuzz::start();
    interp = Tcl_CreateInterp();
  }
  Tcl_ResetResult(interp);
  const std::string &path = fuzz::input_file(data, size, ".il");
  if (FILE *in = fopen(path.c_str(), "r")) {
    skil_read_lists(interp, in);
    fclose(in);
  }
  // The result is a list: its string form is made and parsed again.
  int count = 0;
  Tcl_ListObjLength(nullptr, Tcl_GetObjResult(interp), &count);
  return 0;
}
