// Reads a constraints file with the given flags (decimal) and exits 0 when
// the read returns; the reader itself ends the program on errors under
// its exit flag.
#include <cstdio>
#include <cstdlib>

#include "constraints.h"

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  int result = ICreadcons(argv[1], atoi(argv[2]), CONS_ALL_KINDS, nullptr, 0);
  printf("result %d\n", result);
  return 0;
}
