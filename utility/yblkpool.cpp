// Block pools: fixed-size blocks handed out from large heap chunks, freed
// blocks kept on a last-in first-out list of cards, memory returned to the
// heap only a pool at a time (or by compaction).
//
// Sizes are those of a 64-bit build: a chunk's head is three 8-byte words
// padded to 32 bytes so that blocks start 16-byte aligned, and a chunk
// together with the heap's two 8-byte tags fills whole 512-byte units.  A
// card (block address, next card) is 16 bytes.
//
// In the sanitizer build every block is followed by a poisoned red zone, and
// blocks not handed out are poisoned, so that overflows inside a chunk and
// uses of freed blocks are reported too.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

struct YBLKCHUNK {
  YBLKCHUNK *next;
  long used;       // blocks handed out, in address order
  long capacity;
};

struct YBLKCARD {
  void *block;
  YBLKCARD *next;
};

constexpr long CHUNK_HEAD = 32;
constexpr long HEAP_TAGS = 16;
constexpr long UNIT = 512;
constexpr long MIN_COUNT = 8;
constexpr long TABLE_GROWTH = 4000;
constexpr long MAX_BLOCK = 0x7fffffff;
#ifdef ZORVEX_SANITIZE
constexpr long RED_ZONE = 16;
#else
constexpr long RED_ZONE = 0;
#endif

}  // namespace

// One entry of the pool table.
struct YBLKPOOL {
  YBLKCHUNK *chunks;       // newest first
  YBLKCHUNK *card_chunks;
  YBLKCARD *free_list;
  YBLKCARD *spare_cards;
  int next_free;           // free-chain link; -1 while in use or at the chain's end
  unsigned size : 31;      // block size; 0 while the entry is free
  unsigned reset : 1;      // after each new chunk, count goes back to 0
  long count;              // blocks for the next chunk
};

namespace {

YBLKPOOL *blk_tableG;  // 1-based
int blk_entriesG;
int blk_first_freeG = -1;
int blk_enabledG;

inline char *blocks_of(YBLKCHUNK *c) { return reinterpret_cast<char *>(c) + CHUNK_HEAD; }

// Distance between the blocks of a pool: the block and its red zone.
inline long stride_of(const YBLKPOOL &p) { return p.size + RED_ZONE; }

// Heap bytes of a chunk for n blocks of s bytes: with the heap's tags a whole
// number of 512-byte units.
long chunk_bytes(long n, long s) {
  if (n < MIN_COUNT) n = MIN_COUNT;
  long blocks;
  if (__builtin_mul_overflow(n, s, &blocks) || blocks > LONG_MAX / 2) return LONG_MAX;
  return (blocks + CHUNK_HEAD + HEAP_TAGS + UNIT - 1) / UNIT * UNIT - HEAP_TAGS;
}

YBLKCHUNK *make_chunk(long n, long s) {
  long bytes = chunk_bytes(n, s);
  auto *c = static_cast<YBLKCHUNK *>(Ymalloc_malloc(bytes));
  if (!c) return nullptr;
  c->used = 0;
  c->capacity = (bytes - CHUNK_HEAD) / s;
  return c;
}

void reset_entry(YBLKPOOL &p) {
  p.chunks = p.card_chunks = nullptr;
  p.free_list = p.spare_cards = nullptr;
  p.size = 0;
  p.reset = 1;
  p.count = 0;
}

// Grows the table by n entries, chained as free in increasing order.
void alloc_head(int n) {
  int lo = blk_entriesG + 1, hi = blk_entriesG + n;
  blk_tableG = static_cast<YBLKPOOL *>(Yvector_realloc(blk_tableG, 1, hi, sizeof(YBLKPOOL)));
  for (int id = lo; id <= hi; ++id) {
    reset_entry(blk_tableG[id]);
    blk_tableG[id].next_free = id < hi ? id + 1 : -1;
  }
  blk_entriesG = hi;
  blk_first_freeG = lo;
}

YBLKPOOL *live_pool(int id, const char *routine) {
  if (id <= blk_entriesG && blk_tableG[id].size) return &blk_tableG[id];
  Ymessage_print2(YMSG_ERROR, routine, "Block pool %d does not exist.\n", id);
  return nullptr;
}

void free_chunks(YBLKCHUNK *c) {
  while (c) {
    YBLKCHUNK *next = c->next;
    Ymalloc_free(c);
    c = next;
  }
}

// Puts the cards of a new card chunk for n cards on the spare list.
bool add_cards(YBLKPOOL &p, long n) {
  YBLKCHUNK *c = make_chunk(n, sizeof(YBLKCARD));
  if (!c) return false;
  c->used = c->capacity;
  c->next = p.card_chunks;
  p.card_chunks = c;
  auto *cards = reinterpret_cast<YBLKCARD *>(blocks_of(c));
  for (long i = 0; i < c->capacity; ++i) {
    cards[i].next = p.spare_cards;
    p.spare_cards = &cards[i];
  }
  return true;
}

}  // namespace

void Ymalloc_blk_enable(int flag) {
  if (!flag) return;
  if (blk_enabledG) {
    Ymessage_print(YMSG_DEBUG, "Ymalloc_blk_enable", "already installed\n");
    return;
  }
  Ymessage_print(YMSG_DEBUG, "Ymalloc_blk_enable", "enable now\n");
  blk_enabledG = 1;
}

int Ymalloc_blk_install() { return blk_enabledG; }

void Ymalloc_blk_disable() {
  if (blk_tableG) Yvector_free(blk_tableG, 1, sizeof(YBLKPOOL));
  blk_tableG = nullptr;
  blk_entriesG = 0;
  blk_first_freeG = -1;
  blk_enabledG = 0;
}

int Ymalloc_blk_init(long count, long size) {
  if (!blk_enabledG || size <= 0 || size > MAX_BLOCK) return -1;
  if (blk_first_freeG < 0) alloc_head(TABLE_GROWTH);
  int id = blk_first_freeG;
  YBLKPOOL &p = blk_tableG[id];
  blk_first_freeG = p.next_free;
  p.next_free = -1;
  p.size = static_cast<unsigned>(size);
  p.count = count < 0 ? 0 : count;
  return id;
}

void *Ymalloc_blk(int id, long size) {
  if (id <= 0) return Ymalloc_malloc(size);
  YBLKPOOL *p = live_pool(id, "Ymalloc_blk");
  if (!p) return Ymalloc_malloc(size);
  if (YBLKCARD *card = p->free_list) {
    p->free_list = card->next;
    card->next = p->spare_cards;
    p->spare_cards = card;
    ASAN_UNPOISON_MEMORY_REGION(card->block, p->size);
    return card->block;
  }
  YBLKCHUNK *c = p->chunks;
  long stride = stride_of(*p);
  if (!c || c->used == c->capacity) {
    c = make_chunk(p->count, stride);
    if (!c) return nullptr;
    ASAN_POISON_MEMORY_REGION(blocks_of(c), c->capacity * stride);
    c->next = p->chunks;
    p->chunks = c;
    if (p->reset) p->count = 0;
  }
  char *block = blocks_of(c) + c->used++ * stride;
  ASAN_UNPOISON_MEMORY_REGION(block, p->size);
  return block;
}

void *Ycalloc_blk(int id, long size) {
  if (id < 1) return Ymalloc_calloc(1, size);
  void *b = Ymalloc_blk(id, size);
  if (b) memset(b, 0, id <= blk_entriesG && blk_tableG[id].size ? blk_tableG[id].size : size);
  return b;
}

void Yfree_blk(int id, void *block) {
  if (id <= 0) {
    Ymalloc_free(block);
    return;
  }
  YBLKPOOL *p = live_pool(id, "Yfree_blk");
  if (!p || !block) return;
  if (!p->spare_cards && !add_cards(*p, 0)) return;
  YBLKCARD *card = p->spare_cards;
  p->spare_cards = card->next;
  card->block = block;
  card->next = p->free_list;
  p->free_list = card;
  ASAN_POISON_MEMORY_REGION(block, p->size);
}

int Yfree_blk_fin(int id) {
  if (id <= 0) return 0;
  YBLKPOOL *p = live_pool(id, "Yfree_blk_fin");
  if (!p) return 0;
  free_chunks(p->chunks);
  free_chunks(p->card_chunks);
  reset_entry(*p);
  p->next_free = blk_first_freeG;
  blk_first_freeG = id;
  return 0;
}

void Ymalloc_blk_incr(int id, long n) {
  if (id <= 0) return;
  if (YBLKPOOL *p = live_pool(id, "Ymalloc_blk_incr")) p->count += n;
}

void Ymalloc_blk_count(int id, long n) {
  if (id <= 0) return;
  if (YBLKPOOL *p = live_pool(id, "Ymalloc_blk_count")) p->count = n;
}

int Ymalloc_blk_reset(int id, int flag) {
  if (id < 1) return -1;
  YBLKPOOL *p = live_pool(id, "Ymalloc_blk_reset");
  if (!p) return -1;
  if (flag == 0 || flag == 1) p->reset = flag;
  return p->reset;
}

void *Ymalloc_blk_enumerate(int id, YBLKCURSOR *cursor) {
  if (id <= 0 || !cursor || cursor->index < 0) return nullptr;
  YBLKPOOL *p = live_pool(id, "Ymalloc_blk_enumerate");
  if (!p) return nullptr;
  auto *c = static_cast<YBLKCHUNK *>(cursor->chunk);
  if (!c) {
    c = p->chunks;
    cursor->index = 0;
  }
  while (c && cursor->index >= c->used) {
    c = c->next;
    cursor->index = 0;
  }
  cursor->chunk = c;
  if (!c) {
    cursor->index = -1;  // stays at the end
    return nullptr;
  }
  return blocks_of(c) + cursor->index++ * stride_of(*p);
}

// ---------------------------------------------------------------------------
// Compaction.

namespace {

// Pools stay off while compaction runs, so that the library's own tables
// live on the heap and the pool table cannot move under it.
struct PoolsOff {
  int saved = blk_enabledG;
  PoolsOff() { blk_enabledG = 0; }
  ~PoolsOff() { blk_enabledG = saved; }
};

YHASH *free_set_of(const YBLKPOOL &p) {
  long n = 0;
  for (YBLKCARD *c = p.free_list; c; c = c->next) ++n;
  YHASH *set = Yhash_init_pointer(n);
  for (YBLKCARD *c = p.free_list; c; c = c->next) Yhash_insert(set, c->block, c->block);
  return set;
}

// Replaces the free list by the addresses left in the set, in its filing
// order, on cards of one new card chunk.
void rebuild_free_list(YBLKPOOL &p, YHASH *set) {
  free_chunks(p.card_chunks);
  p.card_chunks = nullptr;
  p.free_list = p.spare_cards = nullptr;
  long n = Yhash_get_size(set);
  if (n == 0 || !add_cards(p, n)) return;
  YBLKCARD **tail = &p.free_list;
  void *key;
  for (void *d = Yhash_enumeratek(set, &key, 1); d; d = Yhash_enumeratek(set, &key, 0)) {
    YBLKCARD *card = p.spare_cards;
    p.spare_cards = card->next;
    card->block = key;
    *tail = card;
    tail = &card->next;
  }
  *tail = nullptr;
}

void compact_in_place(YBLKPOOL &p, YHASH *set) {
  bool freed = false;
  for (YBLKCHUNK **link = &p.chunks; *link;) {
    YBLKCHUNK *c = *link;
    char *b = blocks_of(c);
    long stride = stride_of(p);
    bool empty = c->used == c->capacity;
    for (long i = 0; empty && i < c->used; ++i) empty = Yhash_find(set, b + i * stride) != nullptr;
    if (!empty) {
      link = &c->next;
      continue;
    }
    for (long i = 0; i < c->used; ++i) Yhash_delete(set, b + i * stride);
    *link = c->next;
    Ymalloc_free(c);
    freed = true;
  }
  if (freed) rebuild_free_list(p, set);
}

// Slots of the chunks taking part in a moving compaction, numbered across
// the chunks in chunk-list order.
struct Slots {
  std::vector<YBLKCHUNK *> chunks;
  std::vector<long> first;  // number of the first slot of each chunk
  long total = 0;
  long size;

  void add(YBLKCHUNK *c) {
    chunks.push_back(c);
    first.push_back(total);
    total += c->capacity;
  }
  size_t chunk_of(long s) const {
    return static_cast<size_t>(std::upper_bound(first.begin(), first.end(), s) - first.begin() - 1);
  }
  long index_of(long s) const { return s - first[chunk_of(s)]; }
  char *address(long s) const { return blocks_of(chunks[chunk_of(s)]) + index_of(s) * size; }
  bool handed_out(long s) const { return index_of(s) < chunks[chunk_of(s)]->used; }
};

void logic_error(const char *routine) { Ymessage_print(YMSG_ERROR, routine, "Logic error.  Please report\n"); }

YHASH *compact_moving(YBLKPOOL &p, YHASH *set) {
  Slots slots;
  slots.size = stride_of(p);
  std::vector<YBLKCHUNK *> untouched;
  for (YBLKCHUNK *c = p.chunks; c; c = c->next) {
    bool listed = c == p.chunks && c->used < c->capacity;
    for (long i = 0; !listed && i < c->used; ++i) listed = Yhash_find(set, blocks_of(c) + i * slots.size) != nullptr;
    if (listed)
      slots.add(c);
    else
      untouched.push_back(c);
  }
  if (slots.chunks.empty()) return nullptr;
  auto is_free = [&](long s) { return !slots.handed_out(s) || Yhash_find(set, slots.address(s)); };
  YHASH *moves = nullptr;
  long front = 0, back = slots.total - 1;
  for (;;) {
    while (front < slots.total && !is_free(front)) ++front;
    while (back >= 0 && is_free(back)) --back;
    if (front >= back) break;
    char *from = slots.address(back), *to = slots.address(front);
    ASAN_UNPOISON_MEMORY_REGION(to, p.size);
    memcpy(to, from, p.size);
    ASAN_POISON_MEMORY_REGION(from, p.size);
    if (!moves) moves = Yhash_init_pointer(64);
    Yhash_insert(moves, from, to);
    if (slots.handed_out(front) && !Yhash_delete(set, to)) logic_error("blk_move");
    Yhash_insert(set, from, from);
    // A slot past a chunk's used count counts as handed out from now on.
    YBLKCHUNK *c = slots.chunks[slots.chunk_of(front)];
    if (slots.index_of(front) >= c->used) c->used = slots.index_of(front) + 1;
  }
  // Every slot before `front` is in use, every slot from it on is free.
  long kept_chunks = 0;
  for (size_t j = 0; j < slots.chunks.size(); ++j) {
    YBLKCHUNK *c = slots.chunks[j];
    long keep = front - slots.first[j];
    if (keep > c->capacity) keep = c->capacity;
    if (keep < 0) keep = 0;
    const char *routine = keep > 0 ? "blk_set_index" : "blk_free_pool_spaces";
    for (long i = keep; i < c->used; ++i)
      if (!Yhash_delete(set, blocks_of(c) + i * slots.size)) logic_error(routine);
    if (keep > 0) {
      c->used = keep;
      slots.chunks[kept_chunks++] = c;
    } else {
      Ymalloc_free(c);
    }
  }
  // The new list: the chunk with room first, so that allocation fills it,
  // then the other kept chunks, then those that had no free block.
  slots.chunks.resize(kept_chunks);
  if (kept_chunks > 1 && slots.chunks.back()->used < slots.chunks.back()->capacity)
    std::rotate(slots.chunks.begin(), slots.chunks.end() - 1, slots.chunks.end());
  slots.chunks.insert(slots.chunks.end(), untouched.begin(), untouched.end());
  p.chunks = nullptr;
  for (auto it = slots.chunks.rbegin(); it != slots.chunks.rend(); ++it) {
    (*it)->next = p.chunks;
    p.chunks = *it;
  }
  rebuild_free_list(p, set);
  return moves;
}

}  // namespace

YHASH *Ymalloc_blk_compact(int id, int move) {
  if (id <= 0 || !blk_enabledG) return nullptr;
  if (!live_pool(id, "Ymalloc_blk_compact") || !blk_tableG[id].free_list) return nullptr;
  PoolsOff off;
  YBLKPOOL &p = blk_tableG[id];
  YHASH *set = free_set_of(p);
  YHASH *moves = nullptr;
  if (move)
    moves = compact_moving(p, set);
  else
    compact_in_place(p, set);
  Yhash_free(set);
  return moves;
}
