// The parameter file: its RULES section and its lines, for every program.
#include "fuzz_support.h"
#include "native.h"
#include "rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  const std::string &path = fuzz::input_file(data, size, ".par");
  Yrules_delayed(0);
  fuzz::guarded([&] {
    if (YLEX *handle = Yreadpar_init(path.c_str(), YPROGRAM_ALL, YREADPAR_WHOLE_NAME))
      Yreadpar_free_tree(Yreadpar_file(handle));
  });
  // Emptied after the read, so that an input that keeps nothing frees all it took.
  Yrules_free();
  Yreadpar_forget_file();
  return 0;
}
