// Priority queues of the kit: a heap ordered by a compare function, a bucket
// heap with small non-negative integer keys, and a heap with double keys and
// decrease-key.  The order in which equal items leave is stated per heap.
#pragma once

// ---- Heap ordered by a three-way compare --------------------------------
// Yheap_delete_min returns the item the compare orders first
// (compare(a, b) < 0: a first).  Equal items leave in no fixed order.
struct YHEAP {
  int count;  // number of items
  int capacity;
  void **items;  // binary heap, items[0] is the least
  int (*compare)(void *a, void *b);
};
YHEAP *Yheap_init_with_parms(int size_hint, int (*compare)(void *a, void *b));
void Yheap_insert(YHEAP *heap, void *item);
void *Yheap_delete_min(YHEAP *heap);  // null when empty
void *Yheap_peek(YHEAP *heap);
int Yheap_size(YHEAP *heap);
void Yheap_empty(YHEAP *heap);
void Yheap_free(YHEAP *heap);  // the items stay the caller's

// ---- Bucket heap with small non-negative integer keys --------------------
// Items of one key leave first in, first out.
struct YHEAPSIMP_BUCKET;
struct YHEAPSIMP {
  int count;  // number of items
  int nbuckets;
  int min;  // no bucket below min holds an item
  YHEAPSIMP_BUCKET *buckets;
};
YHEAPSIMP *Yheapsimp_make_heap(int capacity);  // capacity: keys expected 0..capacity-1
void Yheapsimp_insert(YHEAPSIMP *heap, int key, void *item);  // a negative key counts as 0
void *Yheapsimp_deletemin(YHEAPSIMP *heap);                   // null when empty
void *Yheapsimp_deletemin_verbose(YHEAPSIMP *heap, int *key);  // also gives the key
int Yheapsimp_empty(YHEAPSIMP *heap);  // removes every item; returns how many there were
void Yheapsimp_destroy(YHEAPSIMP *heap, void (*free_fn)(void *item) = nullptr);

// ---- Heap with double keys and decrease-key -----------------------------
// Entries are ordered by key; entries with equal keys by the compare function
// when one is set (compare(a, b) < 0: a first), otherwise in no fixed order.
// Positions are 1-based; an item knows its position through an int slot in
// the item (a slot offset above 0 given to Yheapsimpd_init, or an index
// function), or else the heap keeps a table of positions itself from the
// first Yheapsimpd_index on.
struct YHEAPSIMPD_ENTRY {
  double key;
  void *data;
};
struct YHEAPSIMPD_INDEX;
struct YHEAPSIMPD {
  int count;  // number of entries, read by callers
  int capacity;
  YHEAPSIMPD_ENTRY *entries;  // 1-based binary heap
  int slot_offset;            // > 0: byte offset of the position int in each item
  int *(*index_fn)(void *item);
  int (*compare)(void *a, void *b);
  YHEAPSIMPD_INDEX *table;  // positions when the items keep none (made on first use)
};
YHEAPSIMPD *Yheapsimpd_init(int capacity, int slot_offset);
void Yheapsimpd_index_function(YHEAPSIMPD *heap, int *(*index_fn)(void *item));
void Yheapsimpd_compare_function(YHEAPSIMPD *heap, int (*compare)(void *a, void *b));
void Yheapsimpd_insert(YHEAPSIMPD *heap, double key, void *data);
void *Yheapsimpd_deletemin(YHEAPSIMPD *heap);                    // null when empty
void *Yheapsimpd_deletemink(YHEAPSIMPD *heap, double *key = nullptr);  // also gives the key
void *Yheapsimpd_peek(YHEAPSIMPD *heap);
void *Yheapsimpd_peekk(YHEAPSIMPD *heap, double *key);
// The item's position, 0 or less when it is not in the heap.
int Yheapsimpd_index(YHEAPSIMPD *heap, void *item);
// Gives the entry at a position a new key (up or down) and restores the order.
void Yheapsimpd_modify_key(YHEAPSIMPD *heap, int position, double key);
// Every entry's data in heap order; *cursor 0 starts.  Null at the end.
void *Yheapsimpd_enumerateRE(YHEAPSIMPD *heap, int *cursor);
void Yheapsimpd_empty(YHEAPSIMPD *heap);
void Yheapsimpd_free(YHEAPSIMPD *heap, void (*free_fn)(void *data) = nullptr);
