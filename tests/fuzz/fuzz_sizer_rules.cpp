// Sizing rules: read from a file, then evaluated over empty inputs in
// memory; the sizer and the GDS layer map the rules named are emptied after
// every input.
#include "fuzz_support.h"
#include "gds.h"
#include "sizer.h"

// The program's globals the GDS area reads.
double stairstepG = -1.0;
const char *ICcolor_std(int) { return "red"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  const std::string &path = fuzz::input_file(data, size, ".rules");
  fuzz::guarded([&] {
    if (sizerules_read(path.c_str(), 0) == 0) sizer_evaluate();
  });
  sizer_empty();
  sizer_free();
  gds_free_all();
  return 0;
}
