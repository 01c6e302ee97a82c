// Integer sets over a fixed range, kept as bit words.  The words that became
// non-zero are remembered so that emptying a reused set costs as much as its
// members, not as much as its range.
#include "yarray.h"

#include <bit>

YSET *Yset_init(int lo, int hi) {
  auto *set = YCALLOC(1, YSET);
  // A reversed range becomes the empty range hi = lo - 1: nwords comes out as 0 and in_range
  // rejects every value.
  if (hi < lo) hi = lo - 1;
  set->lo = lo;
  set->hi = hi;
  // Rounds up to whole words: 1..65 has 65 values, and (65 + 63) / 64 = 2. The long arithmetic
  // keeps a very wide range from overflowing int.
  set->nwords = static_cast<int>((static_cast<long>(hi) - lo + 1 + 63) / 64);
  int n = set->nwords > 0 ? set->nwords : 1;
  set->words = YCALLOC(n, uint64_t);
  // Needs no clearing, since only the first ndirty entries are read. One slot per word is enough
  // because listed lets a word in only once.
  set->dirty = YMALLOC(n, int);
  set->listed = YCALLOC(n, unsigned char);
  return set;
}

static bool in_range(const YSET *set, int i) { return i >= set->lo && i <= set->hi; }

int Yset_add(YSET *set, int i) {
  if (!in_range(set, i)) return 0;
  // With lo = 10, i = 75 has offset 65, which is bit 1 of word 1.
  long off = static_cast<long>(i) - set->lo;
  uint64_t &w = set->words[off >> 6];
  uint64_t bit = uint64_t{1} << (off & 63);
  if (w & bit) return 0;
  // Tests the flag and not w == 0: a word emptied by Yset_delete is still in dirty, and listing it
  // again could run past the end of that array.
  if (!set->listed[off >> 6]) {
    set->listed[off >> 6] = 1;
    set->dirty[set->ndirty++] = static_cast<int>(off >> 6);
  }
  w |= bit;
  set->count++;
  return 1;
}

int Yset_delete(YSET *set, int i) {
  if (!in_range(set, i)) return 0;
  long off = static_cast<long>(i) - set->lo;
  uint64_t &w = set->words[off >> 6];
  uint64_t bit = uint64_t{1} << (off & 63);
  if (!(w & bit)) return 0;
  w &= ~bit;  // the word stays listed; emptying clears it again harmlessly
  set->count--;
  return 1;
}

int Yset_member(YSET *set, int i) {
  if (!in_range(set, i)) return 0;
  long off = static_cast<long>(i) - set->lo;
  return (set->words[off >> 6] >> (off & 63)) & 1 ? 1 : 0;
}

int Yset_size(YSET *set) { return set->count; }

void Yset_empty(YSET *set) {
  for (int k = 0; k < set->ndirty; k++) {
    set->words[set->dirty[k]] = 0;
    set->listed[set->dirty[k]] = 0;
  }
  set->ndirty = 0;
  set->count = 0;
}

void Yset_comp(YSET *set) {
  long range = static_cast<long>(set->hi) - set->lo + 1;
  set->ndirty = 0;
  set->count = 0;
  for (int k = 0; k < set->nwords; k++) {
    uint64_t w = ~set->words[k];
    long bits = range - 64L * k;
    // Clears the bits beyond hi in the last word, so that count and Yset_enumerate see members
    // only. A range of 70 leaves 6 bits for word 1, mask 0x3f. A full word skips this, as a shift
    // by 64 is undefined.
    if (bits < 64) w &= (uint64_t{1} << bits) - 1;
    set->words[k] = w;
    set->listed[k] = w != 0;
    if (w) set->dirty[set->ndirty++] = k;
    set->count += std::popcount(w);
  }
}

int Yset_enumerate(YSET *set, int start) {
  if (start) set->cursor = 0;
  long range = static_cast<long>(set->hi) - set->lo + 1;
  long off = set->cursor;
  while (off < range) {
    // The shift drops the offsets already passed, so the trailing zeros are the distance to the
    // next member.
    uint64_t w = set->words[off >> 6] >> (off & 63);
    if (w) {
      off += std::countr_zero(w);
      set->cursor = static_cast<int>(off + 1);
      return static_cast<int>(set->lo + off);
    }
    // Nothing left in this word: go to the start of the next one, for instance from 70 to 128.
    off = (off | 63) + 1;
  }
  set->cursor = static_cast<int>(range);
  return 0;
}

void Yset_free(YSET *set) {
  if (!set) return;
  Ymalloc_free(set->words);
  Ymalloc_free(set->dirty);
  Ymalloc_free(set->listed);
  Ymalloc_free(set);
}

int Ybitset_count(unsigned long word) { return std::popcount(word); }
