// 1-based (in general lo-based) vectors on the heap.
//
// A vector is addressed through a pointer offset by -lo elements.  So that
// this pointer always points into its own block, the block also holds the
// slots between index 0 and the vector's range: a vector lo..hi occupies
// slots min(lo, 0) .. max(hi, 0) and the caller's pointer is slot 0.
#include <climits>

#include "ymalloc.h"
#include "ymessage.h"

namespace {

constexpr int MSG_INNER = 0x08;

inline long first_slot(long lo) { return lo < 0 ? lo : 0; }

// Bytes of the block for lo..hi; LONG_MAX when that overflows, which the
// heap treats as a request it cannot serve.
long block_bytes(long lo, long hi, long elsize) {
  long slots, bytes;
  if (__builtin_sub_overflow(hi > 0 ? hi : 0, first_slot(lo), &slots) || __builtin_add_overflow(slots, 1, &slots) ||
      __builtin_mul_overflow(slots, elsize, &bytes))
    return LONG_MAX;
  return bytes;
}

inline char *block_of(void *vec, long lo, long elsize) { return static_cast<char *>(vec) + first_slot(lo) * elsize; }

inline void *vector_of(void *block, long lo, long elsize) {
  return block ? static_cast<char *>(block) - first_slot(lo) * elsize : nullptr;
}

bool range_ok(long lo, long hi, const char *routine) {
  if (hi >= lo) return true;
  Ymessage_print(YMSG_ERROR | MSG_INNER, routine, "hi < lo\n");
  return false;
}

}  // namespace

void *Yvector_alloc(long lo, long hi, long elsize) {
  if (!range_ok(lo, hi, "Yvector_alloc")) return nullptr;
  return vector_of(Ymalloc_malloc(block_bytes(lo, hi, elsize)), lo, elsize);
}

void *Yvector_calloc(long lo, long hi, long elsize) {
  if (!range_ok(lo, hi, "Yvector_calloc")) return nullptr;
  return vector_of(Ymalloc_calloc(1, block_bytes(lo, hi, elsize)), lo, elsize);
}

void *Yvector_realloc(void *vec, long lo, long hi, long elsize) {
  if (!range_ok(lo, hi, "Yvector_realloc")) return nullptr;
  if (!vec) return Yvector_alloc(lo, hi, elsize);
  return vector_of(Ymalloc_realloc(block_of(vec, lo, elsize), block_bytes(lo, hi, elsize)), lo, elsize);
}

void Yvector_free(void *vec, long lo, long elsize) {
  if (vec) Ymalloc_free(block_of(vec, lo, elsize));
}

void *Yvector_grow(void *vec, long lo, long hi, long elsize) {
  if (!range_ok(lo, hi, "Yvector_grow")) return nullptr;
  long room = vec ? Yvector_block_size(vec, lo, elsize) / elsize : 0;
  if (room > hi - lo) return vec;
  long want = hi - lo + 1 > 2 * room ? hi - lo + 1 : 2 * room;
  return Yvector_realloc(vec, lo, lo + want - 1, elsize);
}

long Yvector_block_size(void *vec, long lo, long elsize) {
  if (!vec) return -1;
  long size = Ymalloc_block_size(block_of(vec, lo, elsize));
  return size < 0 ? size : size - (lo - first_slot(lo)) * elsize;
}
