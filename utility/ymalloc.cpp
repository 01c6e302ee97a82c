// PROVISIONAL: glibc-backed stand-in until the boundary-tag heap lands.
#include "ymalloc.h"

#include <cstdlib>
#include <cstring>

void *Ymalloc_malloc(long bytes) { return bytes > 0 ? malloc(bytes) : nullptr; }
void *Ymalloc_calloc(long count, long size) { return count * size > 0 ? calloc(count, size) : nullptr; }
void *Ymalloc_realloc(void *ptr, long bytes) { return realloc(ptr, bytes); }
void Ymalloc_free(void *ptr) { free(ptr); }
static long vec_base(long lo) { return lo > 0 ? 0 : lo; }
void *Yvector_alloc(long lo, long hi, long elsize) {
  if (hi < lo) return nullptr;
  char *b = (char *)malloc((hi - vec_base(lo) + 1) * elsize);
  return b - vec_base(lo) * elsize;
}
void *Yvector_calloc(long lo, long hi, long elsize) {
  if (hi < lo) return nullptr;
  char *b = (char *)calloc(hi - vec_base(lo) + 1, elsize);
  return b - vec_base(lo) * elsize;
}
void *Yvector_realloc(void *vec, long lo, long hi, long elsize) {
  if (!vec) return Yvector_alloc(lo, hi, elsize);
  char *b = (char *)realloc((char *)vec + vec_base(lo) * elsize, (hi - vec_base(lo) + 1) * elsize);
  return b - vec_base(lo) * elsize;
}
void Yvector_free(void *vec, long lo, long elsize) {
  if (vec) free((char *)vec + vec_base(lo) * elsize);
}
void *Ymalloc_blk(int, long size) { return malloc(size); }
void *Ycalloc_blk(int, long size) { return calloc(1, size); }
void Yfree_blk(int, void *block) { free(block); }
int Ymalloc_blk_init(long, long) { return -1; }
int Yfree_blk_fin(int) { return 0; }
