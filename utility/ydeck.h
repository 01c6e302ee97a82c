// Decks: double-ended lists of data words, used as stacks, queues and lists.
//
// Every deck ends at one shared sentinel card in both directions, so callers
// walk a deck by reading its cards directly:
//   for (YCARD *c = deck->top; c != Ydeck_sentinel(); c = c->down) use(c->data);
#pragma once

struct YCARD {
  void *data;
  YCARD *up;    // towards the top; the sentinel above the top card
  YCARD *down;  // towards the bottom; the sentinel below the bottom card
};

// The handle's first word is the card count, which callers read directly.
struct YDECK {
  int size;
  int poolid;   // card pool; <= 0 when pools are off and cards come from the heap
  int freeing;  // set while the deck is being freed
  YCARD *top;
  YCARD *bottom;
  YCARD *current;  // cursor for walks and for the deck's own operations
};

typedef void (*YDECK_FREE)(void *data);
typedef void (*YDECK_PRINT)(void *data);

YDECK *Ydeck_init();
void Ydeck_push(YDECK *deck, void *data);
void Ydeck_enqueue(YDECK *deck, void *data);
void *Ydeck_pop(YDECK *deck);      // top card's data; null when empty
void *Ydeck_dequeue(YDECK *deck);  // bottom card's data; null when empty
int Ydeck_size(YDECK *deck);
YCARD *Ydeck_sentinel();
YCARD *Ydeck_reverse(YDECK *deck);  // returns the new top card
void Ydeck_empty(YDECK *deck, YDECK_FREE free_func = nullptr);
void Ydeck_free(YDECK *deck, YDECK_FREE free_func = nullptr);
void Ydeck_dump(YDECK *deck, YDECK_PRINT print_func = nullptr);
int Ydeck_verify(YDECK *deck);
