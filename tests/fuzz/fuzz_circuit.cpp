// The circuit file, read against the fixture library.  Instances and nets of
// earlier inputs stay (the design store has no full reset); a finding is
// replayed from its input alone.
#include "fuzz_design.h"
#include "fuzz_support.h"
#include "structure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::design();
  const std::string &path = fuzz::input_file(data, size, ".ckt");
  fuzz::guarded([&] { Yckt_read(path.c_str()); });
  Ystructure_abortG = 0;
  return 0;
}
