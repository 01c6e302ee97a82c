// The channel router's density-zone factors (the file zone_factors in the
// working directory) on arbitrary input: the four factors come from the
// first line of four words, or stay 1.0 with a warning; whatever was read,
// every factor is a finite number within the router's bound.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "channel.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::start();
  char dir[] = "/tmp/fuzz_zone_factorsXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *fp = fopen("zone_factors", "wb");
  if (!fp) abort();
  if (size && fwrite(data, 1, size, fp) != size) abort();
  fclose(fp);
  fuzz::guarded([] { read_zone_factors(); });
  for (int i = 1; i <= 4; i++)
    if (!std::isfinite(zone_factor(i)) || std::fabs(zone_factor(i)) > 1e6) abort();
  return 0;
}
