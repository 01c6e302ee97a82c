// The constraints reader, applying every statement to the fixture design.
// The reader state, the rows and the routing store are emptied after every
// input; what statements change in the design stays (the design store has
// no full reset).
#include "constraints.h"
#include "def.h"
#include "fuzz_design.h"
#include "fuzz_support.h"
#include "native.h"
#include "structure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::design();
  const std::string &path = fuzz::input_file(data, size, ".con");
  Yreadpar_context_free(0);
  fuzz::guarded([&] { ICreadcons(path.c_str(), CONS_APPLY, CONS_ALL_KINDS, nullptr, 0); });
  ICreadcons_free();
  Yrouting_delete_areas(nullptr);
  Yblk_free();
  Ystructure_abortG = 0;
  return 0;
}
