// Singly linked lists whose nodes callers walk directly.
#include "yarray.h"

// A null free_fn makes clearing or freeing the list release the nodes but leave the items alone.
YLIST *Ylist_create(void (*free_fn)(void *item)) {
  auto *list = YCALLOC(1, YLIST);
  list->free_fn = free_fn;
  return list;
}

void Ylist_push(YLIST *list, void *item) {
  auto *el = YMALLOC(1, YLIST_EL);
  el->item = item;
  el->next = list->first;
  list->first = el;
  // Without this, an enqueue after a push onto an empty list would overwrite first and lose this
  // node.
  if (!list->last) list->last = el;
  list->size++;
}

void Ylist_enqueue(YLIST *list, void *item) {
  auto *el = YMALLOC(1, YLIST_EL);
  el->item = item;
  el->next = nullptr;
  if (list->last) list->last->next = el;
  else list->first = el;
  list->last = el;
  list->size++;
}

void Ylist_clear(YLIST *list) {
  YLIST_EL *el = list->first;
  while (el) {
    // Saved first, because el is freed before the loop advances.
    YLIST_EL *next = el->next;
    if (list->free_fn) list->free_fn(el->item);
    Ymalloc_free(el);
    el = next;
  }
  // Resetting both ends lets a cleared list be filled again.
  list->first = list->last = nullptr;
  list->size = 0;
}

void Ylist_free(YLIST *list) {
  if (!list) return;
  Ylist_clear(list);
  Ymalloc_free(list);
}
