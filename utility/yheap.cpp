// The three heaps of the kit.
#include "yheap.h"

#include <cstring>
#include <deque>
#include <functional>
#include <unordered_map>
#include <utility>

#include "yarray.h"
#include "ymalloc.h"

// ---- Heap ordered by a compare ------------------------------------------

YHEAP *Yheap_init_with_parms(int size_hint, int (*compare)(void *a, void *b)) {
  auto *heap = YCALLOC(1, YHEAP);
  heap->capacity = size_hint > 16 ? size_hint : 16;
  heap->items = YMALLOC(heap->capacity, void *);
  heap->compare = compare;
  return heap;
}

// Without a compare function the items are ordered by their addresses. The test is strict, so
// equal items never displace each other.
static bool heap_before(YHEAP *heap, void *a, void *b) {
  return heap->compare ? heap->compare(a, b) < 0 : a < b;
}

void Yheap_insert(YHEAP *heap, void *item) {
  if (heap->count == heap->capacity) {
    heap->capacity *= 2;
    heap->items = YREALLOC(heap->items, heap->capacity, void *);
  }
  int i = heap->count++;
  // Only a hole moves up: each parent that the item precedes slides down, and the item is written
  // once at the end. From index 5 the parents are 2, then 0.
  while (i > 0) {
    int parent = (i - 1) / 2;
    if (!heap_before(heap, item, heap->items[parent])) break;
    heap->items[i] = heap->items[parent];
    i = parent;
  }
  heap->items[i] = item;
}

void *Yheap_delete_min(YHEAP *heap) {
  if (heap->count == 0) return nullptr;
  void *least = heap->items[0];
  // The count drops first, so the last slot is already outside the heap while its item looks for a
  // new place. With a single item, last is also least, and nothing is written back.
  void *last = heap->items[--heap->count];
  int i = 0;
  for (;;) {
    int child = 2 * i + 1;
    if (child >= heap->count) break;
    // Descend towards the lesser child. With i = 1 and count = 4 the only child is 3, so index 4
    // must not be read.
    if (child + 1 < heap->count && heap_before(heap, heap->items[child + 1], heap->items[child])) child++;
    if (!heap_before(heap, heap->items[child], last)) break;
    heap->items[i] = heap->items[child];
    i = child;
  }
  if (heap->count > 0) heap->items[i] = last;
  return least;
}

void *Yheap_peek(YHEAP *heap) { return heap->count ? heap->items[0] : nullptr; }
int Yheap_size(YHEAP *heap) { return heap->count; }
void Yheap_empty(YHEAP *heap) { heap->count = 0; }

void Yheap_free(YHEAP *heap) {
  if (!heap) return;
  Ymalloc_free(heap->items);
  Ymalloc_free(heap);
}

// ---- Bucket heap ----------------------------------------------------------

struct YHEAPSIMP_BUCKET {
  // Filling at the back and taking from the front makes items of one key leave first in, first
  // out.
  std::deque<void *, Yallocator<void *>> items;
};

// Ensures that a bucket exists for the key by doubling from at least 16: with 16 buckets, key 40
// gives 64. Keys index buckets directly, so memory grows with the largest key, not with the number
// of items.
static void simp_grow(YHEAPSIMP *heap, int key) {
  if (key < heap->nbuckets) return;
  int n = heap->nbuckets < 16 ? 16 : heap->nbuckets;
  while (n <= key) n *= 2;
  // This is raw memory, so each bucket is constructed in place. The deques are moved one by one
  // because they are objects that a plain byte copy could break.
  auto *buckets = YMALLOC(n, YHEAPSIMP_BUCKET);
  for (int k = 0; k < n; k++) {
    if (k < heap->nbuckets) new (&buckets[k]) YHEAPSIMP_BUCKET(std::move(heap->buckets[k]));
    else new (&buckets[k]) YHEAPSIMP_BUCKET();
  }
  // A moved-from deque is still a live object and needs its destructor before the old array is
  // released.
  for (int k = 0; k < heap->nbuckets; k++) heap->buckets[k].~YHEAPSIMP_BUCKET();
  if (heap->buckets) Ymalloc_free(heap->buckets);
  heap->buckets = buckets;
  heap->nbuckets = n;
}

YHEAPSIMP *Yheapsimp_make_heap(int capacity) {
  auto *heap = YCALLOC(1, YHEAPSIMP);
  // Passes the highest expected key, so capacity 20 asks for key 19 and gives 32 buckets. Even
  // capacity 0 gives 16.
  simp_grow(heap, capacity > 0 ? capacity - 1 : 0);
  return heap;
}

void Yheapsimp_insert(YHEAPSIMP *heap, int key, void *item) {
  if (key < 0) key = 0;
  simp_grow(heap, key);
  heap->buckets[key].items.push_back(item);
  // Keeps min a lower bound for the scan in Yheapsimp_deletemin_verbose. An empty heap takes the
  // new key outright, so that scan need not start from a stale lower one.
  if (heap->count == 0 || key < heap->min) heap->min = key;
  heap->count++;
}

// With count above 0, some bucket at or above min holds an item, which is what ends the upward
// scan. min stays on the bucket just used, since it may hold more. On an empty heap *key is left
// unwritten.
void *Yheapsimp_deletemin_verbose(YHEAPSIMP *heap, int *key) {
  if (heap->count == 0) return nullptr;
  while (heap->buckets[heap->min].items.empty()) heap->min++;
  auto &items = heap->buckets[heap->min].items;
  void *item = items.front();
  items.pop_front();
  heap->count--;
  if (key) *key = heap->min;
  return item;
}

void *Yheapsimp_deletemin(YHEAPSIMP *heap) { return Yheapsimp_deletemin_verbose(heap, nullptr); }

int Yheapsimp_empty(YHEAPSIMP *heap) {
  int n = heap->count;
  for (int k = 0; k < heap->nbuckets; k++) heap->buckets[k].items.clear();
  heap->count = 0;
  heap->min = 0;
  return n;
}

void Yheapsimp_destroy(YHEAPSIMP *heap, void (*free_fn)(void *item)) {
  if (!heap) return;
  for (int k = 0; k < heap->nbuckets; k++) {
    if (free_fn) {
      for (void *item : heap->buckets[k].items) free_fn(item);
    }
    heap->buckets[k].~YHEAPSIMP_BUCKET();
  }
  Ymalloc_free(heap->buckets);
  Ymalloc_free(heap);
}

// ---- Double-key heap with positions --------------------------------------

struct YHEAPSIMPD_INDEX {
  // Holds one position per pointer, so an item should be in the heap only once for its position to
  // be meaningful.
  std::unordered_map<void *, int, std::hash<void *>, std::equal_to<void *>,
                     Yallocator<std::pair<void *const, int>>>
      pos;
};

YHEAPSIMPD *Yheapsimpd_init(int capacity, int slot_offset) {
  auto *heap = YCALLOC(1, YHEAPSIMPD);
  heap->capacity = capacity > 16 ? capacity : 16;
  // One entry more than the capacity, because entries[0] is never used.
  heap->entries = YMALLOC(heap->capacity + 1, YHEAPSIMPD_ENTRY);
  // Offset 0 means no slot, so an int at the very start of an item can only be reached through an
  // index function.
  heap->slot_offset = slot_offset > 0 ? slot_offset : 0;
  return heap;
}

static void drop_table(YHEAPSIMPD *heap) {
  if (!heap->table) return;
  // The table was built with placement new, hence the explicit destructor call before its memory
  // is released.
  heap->table->~YHEAPSIMPD_INDEX();
  Ymalloc_free(heap->table);
  heap->table = nullptr;
}

void Yheapsimpd_index_function(YHEAPSIMPD *heap, int *(*index_fn)(void *item)) {
  if (!index_fn) return;
  // The items keep their positions from now on.
  heap->index_fn = index_fn;
  // Items already in the heap get their positions now, because get_pos asks the index function
  // first from here on and the table is dropped.
  for (int i = 1; i <= heap->count; i++) *index_fn(heap->entries[i].data) = i;
  drop_table(heap);
}

void Yheapsimpd_compare_function(YHEAPSIMPD *heap, int (*compare)(void *a, void *b)) {
  // Entries already in the heap are not reordered, so set this before inserting entries whose keys
  // may tie.
  heap->compare = compare;
}

// Position 0 marks an item that has left the heap; the table erases it instead. The index function
// takes precedence over the slot offset, in the same order as in get_pos.
static void set_pos(YHEAPSIMPD *heap, void *item, int pos) {
  if (heap->index_fn) *heap->index_fn(item) = pos;
  else if (heap->slot_offset) std::memcpy(static_cast<char *>(item) + heap->slot_offset, &pos, sizeof pos);
  else if (!heap->table) return;  // nobody asked for positions yet
  else if (pos > 0) heap->table->pos[item] = pos;
  else heap->table->pos.erase(item);
}

static int get_pos(YHEAPSIMPD *heap, void *item) {
  int pos = 0;
  if (heap->index_fn) pos = *heap->index_fn(item);
  else if (heap->slot_offset) std::memcpy(&pos, static_cast<char *>(item) + heap->slot_offset, sizeof pos);
  else {
    // Items without a slot: the table of positions is made on the first
    // question, so that heaps never asked pay nothing for it.
    if (!heap->table) {
      heap->table = new (YMALLOC(1, YHEAPSIMPD_INDEX)) YHEAPSIMPD_INDEX();
      for (int i = 1; i <= heap->count; i++) heap->table->pos[heap->entries[i].data] = i;
    }
    auto it = heap->table->pos.find(item);
    pos = it == heap->table->pos.end() ? 0 : it->second;
  }
  // A slot the heap never wrote may hold anything: trust it only when it points back.
  if (pos < 1 || pos > heap->count || heap->entries[pos].data != item) return 0;
  return pos;
}

static bool entry_before(YHEAPSIMPD *heap, const YHEAPSIMPD_ENTRY &a, const YHEAPSIMPD_ENTRY &b) {
  if (a.key != b.key) return a.key < b.key;
  return heap->compare && heap->compare(a.data, b.data) < 0;
}

// The sifts move entries only through here, which keeps the recorded positions in step with the
// array.
static void place(YHEAPSIMPD *heap, int i, const YHEAPSIMPD_ENTRY &e) {
  heap->entries[i] = e;
  set_pos(heap, e.data, i);
}

static void sift_up(YHEAPSIMPD *heap, int i) {
  // The copy is needed because the loop overwrites entries[i]. An entry starting at 5 is compared
  // with 2, then 1.
  YHEAPSIMPD_ENTRY e = heap->entries[i];
  while (i > 1 && entry_before(heap, e, heap->entries[i / 2])) {
    place(heap, i, heap->entries[i / 2]);
    i /= 2;
  }
  place(heap, i, e);
}

static void sift_down(YHEAPSIMPD *heap, int i) {
  YHEAPSIMPD_ENTRY e = heap->entries[i];
  for (;;) {
    int child = 2 * i;
    if (child > heap->count) break;
    if (child < heap->count && entry_before(heap, heap->entries[child + 1], heap->entries[child])) child++;
    if (!entry_before(heap, heap->entries[child], e)) break;
    place(heap, i, heap->entries[child]);
    i = child;
  }
  // Runs even when the entry did not move: Yheapsimpd_deletemink writes entries[1] directly and
  // relies on this to record the position.
  place(heap, i, e);
}

void Yheapsimpd_insert(YHEAPSIMPD *heap, double key, void *data) {
  if (heap->count == heap->capacity) {
    heap->capacity *= 2;
    heap->entries = YREALLOC(heap->entries, heap->capacity + 1, YHEAPSIMPD_ENTRY);
  }
  heap->entries[++heap->count] = {key, data};
  sift_up(heap, heap->count);
}

void *Yheapsimpd_deletemink(YHEAPSIMPD *heap, double *key) {
  if (heap->count == 0) return nullptr;
  YHEAPSIMPD_ENTRY least = heap->entries[1];
  YHEAPSIMPD_ENTRY last = heap->entries[heap->count--];
  // This may write into the item, so the item must still be alive when it is removed.
  set_pos(heap, least.data, 0);
  if (heap->count > 0) {
    heap->entries[1] = last;
    sift_down(heap, 1);
  }
  if (key) *key = least.key;
  return least.data;
}

void *Yheapsimpd_deletemin(YHEAPSIMPD *heap) { return Yheapsimpd_deletemink(heap, nullptr); }

void *Yheapsimpd_peekk(YHEAPSIMPD *heap, double *key) {
  if (heap->count == 0) return nullptr;
  if (key) *key = heap->entries[1].key;
  return heap->entries[1].data;
}

void *Yheapsimpd_peek(YHEAPSIMPD *heap) { return Yheapsimpd_peekk(heap, nullptr); }

int Yheapsimpd_index(YHEAPSIMPD *heap, void *item) { return get_pos(heap, item); }

void Yheapsimpd_modify_key(YHEAPSIMPD *heap, int position, double key) {
  // Position 0, which Yheapsimpd_index returns for an absent item, is ignored here.
  if (position < 1 || position > heap->count) return;
  double old = heap->entries[position].key;
  heap->entries[position].key = key;
  // One direction is enough: a lowered key can only pass its parents, a raised one only its
  // children.
  if (key < old) sift_up(heap, position);
  else sift_down(heap, position);
}

// The cursor counts the entries already given, so 0 leads to entries[1]. The first is the least,
// but the rest are not sorted. Changing the heap between calls can move entries past the cursor.
void *Yheapsimpd_enumerateRE(YHEAPSIMPD *heap, int *cursor) {
  if (*cursor < 0 || *cursor >= heap->count) return nullptr;
  return heap->entries[++*cursor].data;
}

void Yheapsimpd_empty(YHEAPSIMPD *heap) {
  // Clears the recorded positions while count still covers the entries, so the items must still be
  // alive.
  for (int i = 1; i <= heap->count; i++) set_pos(heap, heap->entries[i].data, 0);
  heap->count = 0;
}

void Yheapsimpd_free(YHEAPSIMPD *heap, void (*free_fn)(void *data)) {
  if (!heap) return;
  if (free_fn) {
    for (int i = 1; i <= heap->count; i++) free_fn(heap->entries[i].data);
  }
  drop_table(heap);
  Ymalloc_free(heap->entries);
  Ymalloc_free(heap);
}
