// libFuzzer target of the translator's PIF and SRF readers over the DEF
// tests' design: the input up to a NUL byte is read as a PIF placement, the
// rest as SRF routing (messages discarded).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_netlist_design.h"
#include "physical.h"
#include "svr.h"

#ifndef DEF_DESIGN
#define DEF_DESIGN "tests/data/def/design.def"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::fresh_netlist_design();
  read_def(DEF_DESIGN, 0);
  const uint8_t *nul = static_cast<const uint8_t *>(memchr(data, 0, size));
  size_t first = nul ? size_t(nul - data) : size;
  const std::string pif = fuzz::input_file(data, first, ".pif");
  const std::string srf = nul ? fuzz::input_file(nul + 1, size - first - 1, "_r.srf") : "";
  fuzz::guarded([&] {
    read_pif(pif.c_str());
    if (!srf.empty()) read_srf(srf.c_str());
  });
  Ystructure_abortG = 0;
  return 0;
}
