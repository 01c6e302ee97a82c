// Growable pointer arrays, linked lists, integer sets, sorting and small
// arithmetic helpers of the geometry and graph kit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "ymalloc.h"

// Lets standard containers inside the kit draw their memory from the suite's heap.
template <class T>
struct Yallocator {
  using value_type = T;
  Yallocator() noexcept = default;
  template <class U>
  Yallocator(const Yallocator<U> &) noexcept {}
  T *allocate(std::size_t n) {
    if (n > std::numeric_limits<long>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T *>(Ymalloc_malloc(static_cast<long>(n * sizeof(T))));
  }
  void deallocate(T *p, std::size_t) noexcept { Ymalloc_free(p); }
  template <class U>
  bool operator==(const Yallocator<U> &) const noexcept { return true; }
};

// ---- Growable pointer arrays -------------------------------------------
// Callers read the fields directly: elements[1..count].
struct YARRAY {
  void **elements;   // 1-based; slot 0 is unused
  const char *type;  // element type name given at creation
  int count;
  int capacity;      // usable slots 1..capacity
};
// 64-bit: callers' "first word" and "third word" are pointer-sized words.
static_assert(offsetof(YARRAY, elements) == 0 && offsetof(YARRAY, count) == 2 * sizeof(void *),
              "first word: the element vector; third word: the count");
typedef void (*YARRAY_FREEFUNC)(void *element, void *client_data);

YARRAY *_Yarray_init(int size_hint, const char *type);
void Yarray_add(YARRAY *array, void *element);
// Appends unless an element compares equal (equal() returns 0 for equal items);
// returns 1 when added, 0 when an equal element was already there.
int Yarray_add_unique(YARRAY *array, void *element, int (*equal)(void *a, void *b));
void *Yarray_last(YARRAY *array);
// Makes room for at least n elements without changing the count.
void Yarray_expand(YARRAY *array, int n);
// Removes element i (1..count), keeping the order of the others.
void Yarray_deleteIth(YARRAY *array, int i, YARRAY_FREEFUNC free_fn, void *client_data);
// Removes the first occurrence of the element; 0 when it is not there.
int Yarray_deleteElement(YARRAY *array, void *element, YARRAY_FREEFUNC free_fn, void *client_data);
void Yarray_empty(YARRAY *array, YARRAY_FREEFUNC free_fn, void *client_data);
void Yarray_free(YARRAY *array, YARRAY_FREEFUNC free_fn, void *client_data);

// ---- Linked lists --------------------------------------------------------
// Callers walk first -> next and read each node's item directly.
struct YLIST_EL {
  void *item;
  YLIST_EL *next;
};
struct YLIST {
  YLIST_EL *first;
  YLIST_EL *last;
  int size;
  void (*free_fn)(void *item);
};
YLIST *Ylist_create(void (*free_fn)(void *item));
void Ylist_push(YLIST *list, void *item);     // at the front
void Ylist_enqueue(YLIST *list, void *item);  // at the end
void Ylist_clear(YLIST *list);                // frees every item through free_fn
void Ylist_free(YLIST *list);

// The records of a chain linked through `next` and kept newest first, in
// the order they were made: what a writer walks so that reading its text
// back rebuilds the same chain.
template <class T>
std::vector<T *> Ylist_oldest_first(T *newest) {
  std::vector<T *> items;
  for (T *item = newest; item; item = item->next) items.push_back(item);
  return {items.rbegin(), items.rend()};
}

// ---- Integer sets over lo..hi -------------------------------------------
struct YSET {
  int count;  // number of members, read by callers (the first word)
  int lo;
  int hi;
  uint64_t *words;  // one bit per value of lo..hi
  int *dirty;       // words that became non-zero since the last empty
  unsigned char *listed;  // per word: already in dirty
  int ndirty;
  int nwords;
  int cursor;       // enumeration position (offset from lo)
};
YSET *Yset_init(int lo, int hi);
int Yset_add(YSET *set, int i);     // 1 when newly added, 0 when present or out of range
int Yset_delete(YSET *set, int i);  // 1 when it was a member
int Yset_member(YSET *set, int i);
int Yset_size(YSET *set);
void Yset_empty(YSET *set);  // removes every member; cost follows the members, not the range
void Yset_comp(YSET *set);   // complement within lo..hi, in place
// Members in ascending order: start 1 for the first, 0 for the next; 0 at the
// end (so a set whose range holds 0 cannot report the member 0 this way).
int Yset_enumerate(YSET *set, int start);
void Yset_free(YSET *set);

int Ybitset_count(unsigned long word);

// ---- Sorting and arithmetic ---------------------------------------------
// In-place sorts.  The compare may be inconsistent (not a strict weak order):
// the sort then gives some order of the elements but never reads or writes
// outside the array.
void Yquicksort(void *base, long count, long size, int (*compare)(const void *, const void *));
void YquicksortClientData(void *base, long count, long size,
                          int (*compare)(const void *, const void *, void *), void *client_data);

// Greatest common divisor of two non-negative integers; a when b is 0.
long Ycountsort_euclid(long a, long b);
