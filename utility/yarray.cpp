// Growable 1-based pointer arrays.
#include "yarray.h"

#include <cstring>

// Doubles the capacity until n fits, so 4 slots become 16 for n = 9. One extra slot is allocated
// because slot 0 is unused. The array never shrinks.
static void grow_to(YARRAY *array, int n) {
  if (n <= array->capacity) return;
  int cap = array->capacity < 4 ? 4 : array->capacity;
  while (cap < n) cap *= 2;
  array->elements = static_cast<void **>(
      Ymalloc_realloc(array->elements, static_cast<long>(cap + 1) * static_cast<long>(sizeof(void *))));
  array->capacity = cap;
}

// The zeroed record starts with a null vector and capacity 0, so the first growth allocates it.
// The type name is kept by pointer and must outlive the array.
YARRAY *_Yarray_init(int size_hint, const char *type) {
  auto *array = YCALLOC(1, YARRAY);
  array->type = type;
  grow_to(array, size_hint > 0 ? size_hint : 4);
  return array;
}

void Yarray_add(YARRAY *array, void *element) {
  grow_to(array, array->count + 1);
  // The count is raised first, so the first element lands in slot 1.
  array->elements[++array->count] = element;
}

// Searches linearly, passing the stored element as the first argument of equal; without equal, the
// pointers themselves are compared.
int Yarray_add_unique(YARRAY *array, void *element, int (*equal)(void *a, void *b)) {
  for (int i = 1; i <= array->count; i++) {
    if (equal ? equal(array->elements[i], element) == 0 : array->elements[i] == element) return 0;
  }
  Yarray_add(array, element);
  return 1;
}

void *Yarray_last(YARRAY *array) {
  return array->count > 0 ? array->elements[array->count] : nullptr;
}

void Yarray_expand(YARRAY *array, int n) { grow_to(array, n); }

// An index outside 1..count is ignored. The element is freed before the move overwrites its slot;
// deleting 2 of 5 moves three pointers down.
void Yarray_deleteIth(YARRAY *array, int i, YARRAY_FREEFUNC free_fn, void *client_data) {
  if (i < 1 || i > array->count) return;
  if (free_fn) free_fn(array->elements[i], client_data);
  std::memmove(&array->elements[i], &array->elements[i + 1],
               static_cast<size_t>(array->count - i) * sizeof(void *));
  array->count--;
}

int Yarray_deleteElement(YARRAY *array, void *element, YARRAY_FREEFUNC free_fn, void *client_data) {
  for (int i = 1; i <= array->count; i++) {
    if (array->elements[i] == element) {
      Yarray_deleteIth(array, i, free_fn, client_data);
      return 1;
    }
  }
  return 0;
}

// Keeps the vector and its capacity for reuse. Without free_fn the elements themselves are left
// untouched.
void Yarray_empty(YARRAY *array, YARRAY_FREEFUNC free_fn, void *client_data) {
  if (free_fn) {
    for (int i = 1; i <= array->count; i++) free_fn(array->elements[i], client_data);
  }
  array->count = 0;
}

// A null array is accepted. The elements go first, then the vector, and the record that points to
// it last.
void Yarray_free(YARRAY *array, YARRAY_FREEFUNC free_fn, void *client_data) {
  if (!array) return;
  Yarray_empty(array, free_fn, client_data);
  Ymalloc_free(array->elements);
  Ymalloc_free(array);
}
