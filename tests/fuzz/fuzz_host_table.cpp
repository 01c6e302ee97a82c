// The host file of a parallel run on arbitrary input: its entries, options
// and errors, and the table it gives.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "fuzz_support.h"
#include "ymessage.h"

namespace {

std::string designG;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::start();
  char root[] = "/tmp/fuzz_host_tableXXXXXX";
  if (!mkdtemp(root)) abort();
  designG = std::string(root) + "/d";
  unsetenv("ICHOSTFILE");
  // The folder goes with the run.
  atexit([] {
    unlink((designG + ".host").c_str());
    rmdir(designG.substr(0, designG.size() - 2).c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text = fuzz::input_text(data, size);
  FILE *f = fopen((designG + ".host").c_str(), "w");
  if (!f) abort();
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  fuzz::guarded([&] { Yhost_free(Yhost_read(designG.c_str(), 0, 0)); });
  return 0;
}
