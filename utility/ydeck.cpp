// Decks: double-ended lists whose cards come from the deck's own pool.
#include "ydeck.h"

#include <cstdio>

#include "ymalloc.h"
#include "ymessage.h"

// The one card that ends every deck in both directions.  Its links point at
// itself so that a walk that overruns the end stays on it; no deck writes it.
static YCARD sentinelG = {nullptr, &sentinelG, &sentinelG};

// Code walking a deck from outside compares cards with this address to find the end; links are
// never null.
YCARD *Ydeck_sentinel() { return &sentinelG; }

// Leaves the cards themselves alone, so the caller must release them or their pool separately.
static void reset_ends(YDECK *deck) {
  deck->size = 0;
  deck->top = deck->bottom = deck->current = &sentinelG;
}

YDECK *Ydeck_init() {
  YDECK *deck = YCALLOC(1, YDECK);
  deck->poolid = Ymalloc_blk_init(0, sizeof(YCARD));
  reset_ends(deck);
  return deck;
}

// Both links start at the sentinel, so the callers set only the link that faces the rest of the
// deck.
static YCARD *new_card(YDECK *deck, void *data) {
  YCARD *card = (YCARD *)Ymalloc_blk(deck->poolid, sizeof(YCARD));
  card->data = data;
  card->up = card->down = &sentinelG;
  return card;
}

// The first card becomes both top and bottom. Otherwise the old top is linked both ways before
// `top` moves, as its address is needed for both links. `current` stays where it was.
void Ydeck_push(YDECK *deck, void *data) {
  YCARD *card = new_card(deck, data);
  if (deck->size++ == 0) {
    deck->bottom = card;
  } else {
    card->down = deck->top;
    deck->top->up = card;
  }
  deck->top = card;
}

// Mirror image of Ydeck_push: the new card goes below the old bottom, so popping from the top then
// returns enqueued data in first-in, first-out order.
void Ydeck_enqueue(YDECK *deck, void *data) {
  YCARD *card = new_card(deck, data);
  if (deck->size++ == 0) {
    deck->top = card;
  } else {
    card->up = deck->bottom;
    deck->bottom->down = card;
  }
  deck->bottom = card;
}

// Unlinks an end card; the neighbour becomes the new end.
static void *remove_end(YDECK *deck, YCARD *card) {
  void *data = card->data;
  // A lone card is both top and bottom, so this case comes first and resets both ends. In the
  // other cases `current` moves to the new end, whatever card it was on, so a walk using it loses
  // its place.
  if (--deck->size == 0) {
    reset_ends(deck);
  } else if (card == deck->top) {
    deck->top = card->down;
    deck->top->up = &sentinelG;
    deck->current = deck->top;
  } else {
    deck->bottom = card->up;
    deck->bottom->down = &sentinelG;
    deck->current = deck->bottom;
  }
  Yfree_blk(deck->poolid, card);
  return data;
}

// Null is the answer for an empty deck, but also for a card that carries null data; Ydeck_size
// tells them apart.
void *Ydeck_pop(YDECK *deck) {
  if (deck->size <= 0) return nullptr;
  return remove_end(deck, deck->top);
}

void *Ydeck_dequeue(YDECK *deck) {
  if (deck->size <= 0) return nullptr;
  return remove_end(deck, deck->bottom);
}

int Ydeck_size(YDECK *deck) { return deck->size; }

// Swaps the two links of each card, saving the old `down` first because it is the way onward.
// Cards A, B, C from the top become C, B, A. No card is allocated and `current` stays on its card.
// An empty deck returns the sentinel.
YCARD *Ydeck_reverse(YDECK *deck) {
  for (YCARD *card = deck->top; card != &sentinelG;) {
    YCARD *next = card->down;
    card->down = card->up;
    card->up = next;
    card = next;
  }
  YCARD *top = deck->top;
  deck->top = deck->bottom;
  deck->bottom = top;
  return deck->top;
}

// Passes the data of each card to `free_func` from top to bottom, then leaves an empty deck that
// can be used again, except during Ydeck_free.
void Ydeck_empty(YDECK *deck, YDECK_FREE free_func) {
  if (deck->poolid <= 0) {
    while (deck->size > 0) {
      void *data = Ydeck_pop(deck);
      if (free_func) free_func(data);
    }
    return;
  }
  // Pooled cards go back to the heap with the pool in one release.
  if (free_func) {
    // `current` is the cursor here, so `free_func` must not push, pop or otherwise change this
    // deck.
    for (deck->current = deck->top; deck->current != &sentinelG;
         deck->current = deck->current->down)
      free_func(deck->current->data);
  }
  // Ydeck_free releases the pool itself, so stopping here avoids making a new pool only to discard
  // it.
  if (deck->freeing) return;
  reset_ends(deck);
  Yfree_blk_fin(deck->poolid);
  deck->poolid = Ymalloc_blk_init(0, sizeof(YCARD));
}

// `freeing` must be set before the call to Ydeck_empty, which tests it. The deck record goes last
// because its pool id is still needed.
void Ydeck_free(YDECK *deck, YDECK_FREE free_func) {
  if (!deck) return;
  deck->freeing = 1;
  Ydeck_empty(deck, free_func);
  Yfree_blk_fin(deck->poolid);
  YFREE(deck);
}

// Without a print function the data pointer itself is printed as a decimal number.
static void dump_walk(YDECK *deck, bool downwards, YDECK_PRINT print_func) {
  int budget = deck->size;  // a corrupt deck must not print forever
  for (YCARD *card = downwards ? deck->top : deck->bottom; card != &sentinelG && budget-- > 0;
       card = downwards ? card->down : card->up) {
    if (print_func)
      print_func(card->data);
    else
      fprintf(stderr, "%ld ", (long)card->data);
  }
  fprintf(stderr, "\n");
}

void Ydeck_dump(YDECK *deck, YDECK_PRINT print_func) {
  fprintf(stderr, "%d cards\n", deck->size);
  fprintf(stderr, "Deck top to bottom:");
  dump_walk(deck, true, print_func);
  fprintf(stderr, "Deck bottom to top:");
  dump_walk(deck, false, print_func);
}

// A larger block passes too; only one smaller than the structure is refused.
static bool heap_block_of(const void *p, long size) {
  return Ymalloc_block_size(const_cast<void *>(p)) >= size;
}

// Counts the cards from one end; stops after one card more than the count so
// that a cycle cannot hold the check.  Cards from the heap are checked too.
static int count_cards(YDECK *deck, bool downwards, bool check_memory, int *sound) {
  static const char *routine = "Ydeck_verify";
  int n = 0;
  for (YCARD *card = downwards ? deck->top : deck->bottom; card != &sentinelG;
       card = downwards ? card->down : card->up) {
    if (check_memory) {
      if (!heap_block_of(card, sizeof(YCARD))) {
        Ymessage_print(YMSG_ERROR, routine, "deck has card with corrupt memory\n");
        *sound = 0;
        return n;
      }
      // Both neighbours are tested before the loop follows either link.
      if (card->up != &sentinelG && !heap_block_of(card->up, sizeof(YCARD))) {
        Ymessage_print(YMSG_ERROR, routine, "card up is currupt\n");
        *sound = 0;
        return n;
      }
      if (card->down != &sentinelG && !heap_block_of(card->down, sizeof(YCARD))) {
        Ymessage_print(YMSG_ERROR, routine, "card down is currupt\n");
        *sound = 0;
        return n;
      }
    }
    // With a size of 3, a cycle stops the walk at n = 4, which the caller then sees as a mismatch.
    if (++n > deck->size) break;
  }
  return n;
}

// Answers 1 for a consistent deck and 0 otherwise, with a message for each problem found. The deck
// record is tested before its fields are read.
int Ydeck_verify(YDECK *deck) {
  static const char *routine = "Ydeck_verify";
  if (!deck || !heap_block_of(deck, sizeof(YDECK))) {
    Ymessage_print(YMSG_ERROR, routine, "deck memory is corrupt\n");
    return 0;
  }
  bool check_memory = deck->poolid <= 0;
  int sound = 1;
  int down = count_cards(deck, true, check_memory, &sound);
  int up = count_cards(deck, false, check_memory, &sound);
  // A walk cut short by bad memory has an incomplete count, so comparing sizes or reading the end
  // cards would tell nothing more.
  if (!sound) return 0;
  if (down != deck->size || up != deck->size) {
    Ymessage_print(YMSG_ERROR, routine, "deck size is inconsistent with card count\n");
    sound = 0;
  }
  if (deck->size > 0) {
    // The downward walk never reads the top card's `up` link, so the end links are tested
    // separately.
    if (deck->top->up != &sentinelG) {
      Ymessage_print(YMSG_ERROR, routine, "card above top card is not sentinel\n");
      sound = 0;
    }
    if (deck->bottom->down != &sentinelG) {
      Ymessage_print(YMSG_ERROR, routine, "card below bottom card is not sentinel\n");
      sound = 0;
    }
  }
  return sound;
}
