// The cluster file, filed by cluster or by member as the first byte says.
#include <cstdio>

#include "fuzz_support.h"
#include "native.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  if (size < 1) return 0;
  const std::string &path = fuzz::input_file(data + 1, size - 1, ".cls");
  FILE *fp = fopen(path.c_str(), "r");
  if (!fp) return 0;
  fuzz::guarded([&] { Ycluster_free(Ycluster_read(fp, data[0] & 1)); });
  fclose(fp);
  return 0;
}
