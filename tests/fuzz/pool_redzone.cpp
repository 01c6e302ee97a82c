// Writes one byte past a record of a block pool: in the sanitizer build the
// red zone between pooled records must make the address sanitizer report it
// (the test passes on that report), and so must a write to a freed record;
// one past a block of the heap ("heap") is a block of the system allocator.
#include <cstdio>
#include <cstring>

#include "ymalloc.h"

int main(int argc, char **argv) {
  Ymalloc_blk_enable(1);
  int pool = Ymalloc_blk_init(16, 24);
  auto *first = static_cast<char *>(Ymalloc_blk(pool, 24));
  auto *second = static_cast<char *>(Ymalloc_blk(pool, 24));
  memset(second, 0, 24);
  if (argc > 1 && !strcmp(argv[1], "heap")) {
    auto *block = static_cast<char *>(Ymalloc_malloc(24));
    block[24] = 1;
  } else if (argc > 1 && !strcmp(argv[1], "freed")) {
    Yfree_blk(pool, first);
    first[0] = 1;
  } else {
    first[24] = 1;  // where the next record would begin without a red zone
  }
  printf("not reported\n");
  return 0;
}
