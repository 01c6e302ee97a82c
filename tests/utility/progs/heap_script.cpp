// Runs a script of heap operations in a fresh process, so that block layout
// is deterministic, and prints what it observes.  Operations (one argument
// each, k a slot number 0..63):
//   i<bytes>        Ymalloc_init before the first allocation
//   q               Ymalloc_quiet(1)
//   d               Ymalloc_debug(1)
//   a<k>:<bytes>    allocate into slot k; prints "k @offset size" with the
//                   offset from the first allocation and the payload size
//   f<k>            free slot k
//   r<k>:<bytes>    reallocate slot k, prints like a
//   x<k>:<off>:<v>  write the word v at byte offset off of slot k's payload
//   u               prints "use <bytes in use>"
//   c               prints "check <Ymalloc_check()>"
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ymalloc.h"

static void *slotG[64];
static char *originG;

static void show(int k) {
  if (!originG) originG = static_cast<char *>(slotG[k]);
  printf("%d @%ld %ld\n", k, static_cast<long>(static_cast<char *>(slotG[k]) - originG), Ymalloc_block_size(slotG[k]));
}

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  for (int i = 1; i < argc; ++i) {
    const char *op = argv[i];
    char *rest;
    long k = strtol(op + 1, &rest, 10);
    long n = *rest == ':' ? strtol(rest + 1, &rest, 10) : 0;
    switch (op[0]) {
      case 'i': Ymalloc_init(k); break;
      case 'q': Ymalloc_quiet(1); break;
      case 'd': Ymalloc_debug(1); break;
      case 'a': slotG[k] = Ymalloc_malloc(n); show(k); break;
      case 'r': slotG[k] = Ymalloc_realloc(slotG[k], n); show(k); break;
      case 'f': Ymalloc_free(slotG[k]); break;
      case 'x': {
        long v = strtol(rest + 1, nullptr, 10);
        memcpy(static_cast<char *>(slotG[k]) + n, &v, sizeof v);
        break;
      }
      case 'u': printf("use %ld\n", Ymalloc_use()); break;
      case 'c': printf("check %d\n", Ymalloc_check()); break;
      default: fprintf(stderr, "bad operation %s\n", op); return 2;
    }
  }
  return 0;
}
