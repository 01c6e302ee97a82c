// The block file: rows, masks, site definitions, sites and tracks; the row
// database is emptied before every input.
#include "fuzz_support.h"
#include "native.h"
#include "structure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  Ystructure_max_class(64);
  const std::string &path = fuzz::input_file(data, size, ".blk");
  fuzz::guarded([&] { Yblk_read(path.c_str()); });
  Yblk_free();
  Yblk_mask_free();
  Ystructure_abortG = 0;
  return 0;
}
