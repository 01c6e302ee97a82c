// The library file.  The design store has no full reset, so models of
// earlier inputs stay (a later input may redefine them); a finding is
// replayed from its input alone.
#include "fuzz_support.h"
#include "structure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  static YSTRUCTURE_FUNCS hooks{};
  const std::string &path = fuzz::input_file(data, size, ".lib");
  fuzz::guarded([&] { Zaze_read(path.c_str(), &hooks); });
  Ystructure_abortG = 0;
  return 0;
}
