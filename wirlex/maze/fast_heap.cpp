// The solver's indexed binary min-heap: items 1..size with double keys,
// a position index for key changes; a child replaces its parent only with
// a strictly smaller key.
#include <utility>

#include "maze.h"
#include "ymalloc.h"

// Keeps items ordered by key in three parallel arrays: item and key are indexed by heap slot, and
// position leads from an item back to its slot, so a key can be changed without looking for the
// item. Slots move only through the swap, which keeps position the inverse of item. A new heap has
// all keys zero, for which the identity order is already valid.
FAST_HEAP *fast_heap_createsized(int n) {
  auto *h = YCALLOC(1, FAST_HEAP);
  h->size = n;
  const int hi = n > 0 ? n : 1;
  h->position = YVECTOR_MALLOC(1, hi, int);
  h->item = YVECTOR_MALLOC(1, hi, int);
  h->key = YVECTOR_CALLOC(1, hi, double);
  for (int i = 1; i <= n; i++) h->position[i] = h->item[i] = i;
  return h;
}

void fast_heap_swap(FAST_HEAP *heap, int i, int j) {
  std::swap(heap->item[i], heap->item[j]);
  std::swap(heap->key[i], heap->key[j]);
  heap->position[heap->item[i]] = i;
  heap->position[heap->item[j]] = j;
}

void fast_heap_siftdown(FAST_HEAP *heap, int slot) {
  for (;;) {
    int w = slot;
    const int left = 2 * slot, right = left + 1;
    if (left <= heap->size && heap->key[left] < heap->key[w]) w = left;
    if (right <= heap->size && heap->key[right] < heap->key[w]) w = right;
    if (w == slot) return;
    fast_heap_swap(heap, slot, w);
    slot = w;
  }
}

void fast_heap_percolate(FAST_HEAP *heap, int slot) {
  while (slot >= 2 && heap->key[slot / 2] > heap->key[slot]) {
    fast_heap_swap(heap, slot, slot / 2);
    slot /= 2;
  }
}

void fast_heap_heapify(FAST_HEAP *heap) {
  for (int slot = heap->size / 2; slot >= 1; slot--) fast_heap_siftdown(heap, slot);
}

void fast_heap_modify(FAST_HEAP *heap, int item, double key) {
  const int slot = heap->position[item];
  const double old = heap->key[slot];
  heap->key[slot] = key;
  // A smaller key can only offend its parent and a larger one only its children, so one direction
  // is enough; an equal key stops at once.
  if (key < old)
    fast_heap_percolate(heap, slot);
  else
    fast_heap_siftdown(heap, slot);
}

void fast_heap_free(FAST_HEAP *heap) {
  if (!heap) return;
  YVECTOR_FREE(heap->position, 1);
  YVECTOR_FREE(heap->item, 1);
  YVECTOR_FREE(heap->key, 1);
  Ymalloc_free(heap);
}
