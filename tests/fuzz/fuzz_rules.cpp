// The RULES section reader on a file of its own.
#include <cstdio>

#include "fuzz_support.h"
#include "native.h"
#include "rules.h"
#include "ylex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  const std::string &path = fuzz::input_file(data, size, ".par");
  Yrules_delayed(0);
  fuzz::guarded([&] {
    FILE *fp = fopen(path.c_str(), "r");
    if (!fp) return;
    if (YLEX *lexer = Yrules_read(fp, path.c_str(), 0)) Ylex_end(lexer, 2);
    fclose(fp);
  });
  // Emptied after the read, so that an input that keeps nothing frees all it took.
  Yrules_free();
  return 0;
}
