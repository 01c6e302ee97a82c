// libFuzzer target of the translator's TDL and PDL readers: the input up to
// a NUL byte is read as a TDL technology, the rest as a PDL library over it
// (messages discarded); a library that reads is written and must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_netlist_design.h"
#include "svr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::fresh_netlist_design();
  const uint8_t *nul = static_cast<const uint8_t *>(memchr(data, 0, size));
  size_t first = nul ? size_t(nul - data) : size;
  const std::string tdl = fuzz::input_file(data, first, ".tdl");
  const std::string pdl = nul ? fuzz::input_file(nul + 1, size - first - 1, ".pdl") : "";
  fuzz::guarded([&] {
    read_tdl(tdl.c_str());
    if (pdl.empty()) return;
    svr_target_only(size > 1 && (data[1] & 1));
    if (read_pdl(pdl.c_str()) != 0 || Ystructure_abortG) return;
    const std::string out = pdl + ".out.pdl";
    svr_target_only(0);
    if (write_pdl(out.c_str()) == 0 && read_pdl(out.c_str()) != 0 && !Ystructure_abortG) abort();
  });
  Ystructure_abortG = 0;
  return 0;
}
