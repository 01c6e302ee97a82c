// The name table that interns every identifier and string of EDIF files,
// the keyword table that numbers the keywords, and the string pool behind
// both.  Both live for the process: a name keeps the form in which it was
// first met, also in an earlier file.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "edif.h"

namespace edif {

const char *keywordsG[EDIF_MAX_KEYWORD + 1];
int nkeywordsG = 0;
int aliasG[EDIF_MAX_KEYWORD + 1];
int dont_hashG = 0;

namespace {

constexpr int kSlots = 1024;
constexpr int kStringBlock = 2000;

// Texts are copied into 2000-byte blocks, filled from the end; a text that
// does not fit the rest of the block opens a new one, a longer text gets a
// block of its own.
struct StringPool {
  std::vector<std::unique_ptr<char[]>> blocks;
  char *top = nullptr;  // the free part of the current block ends here
  long room = 0;
  // Blocks are carved from slabs, one allocation for many blocks.
  static constexpr int kSlabBlocks = kHugePage / kStringBlock;
  char *slab_next = nullptr;
  int slab_left = 0;
  const char *copy(const char *text) {
    long size = static_cast<long>(strlen(text)) + 1;
    if (size > kStringBlock) {
      blocks.emplace_back(new char[size]);
      count_bytes(size);
      return static_cast<const char *>(memcpy(blocks.back().get(), text, size));
    }
    if (size > room) {  // the next block of the slab, or a new slab
      if (slab_left == 0) {
        slab_next = static_cast<char *>(pool_slab(kHugePage));
        slab_left = kSlabBlocks;
      }
      count_bytes(kStringBlock);
      top = slab_next + kStringBlock;
      slab_next += kStringBlock;
      --slab_left;
      room = kStringBlock;
    }
    top -= size;
    room -= size;
    return static_cast<const char *>(memcpy(top, text, size));
  }
};
StringPool stringsS;

// A second hash over the folded bytes: bytes that the name comparison takes
// as equal fold alike.
uint32_t fold_hash(const char *text) {
  uint32_t h = 2166136261u;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    unsigned b = *p >= 'A' ? 'A' + (*p - 'A') % 32 : *p;
    h = (h ^ b) * 16777619u;
  }
  return h;
}

// What hangs below one value of the name hash: an open-addressed table that
// doubles when half full, so that interning stays near constant time.
struct Chain {
  std::vector<uint32_t> hashes;
  std::vector<const char *> texts;
  size_t used = 0;
  const char *find(const char *text, uint32_t h) const {
    if (texts.empty()) return nullptr;
    size_t mask = texts.size() - 1;
    for (size_t i = h & mask; texts[i]; i = (i + 1) & mask)
      if (hashes[i] == h && name_equal(texts[i], text)) return texts[i];
    return nullptr;
  }
  void put(const char *text, uint32_t h) {
    size_t mask = texts.size() - 1, i = h & mask;
    while (texts[i]) i = (i + 1) & mask;
    texts[i] = text;
    hashes[i] = h;
  }
  void add(const char *text, uint32_t h) {
    if (2 * (used + 1) > texts.size()) {
      std::vector<uint32_t> old_hashes(texts.empty() ? 4 : 2 * texts.size());
      std::vector<const char *> old_texts(old_hashes.size());
      old_hashes.swap(hashes);
      old_texts.swap(texts);
      for (size_t i = 0; i < old_texts.size(); ++i)
        if (old_texts[i]) put(old_texts[i], old_hashes[i]);
    }
    put(text, h);
    ++used;
  }
};
Chain chainsS[kSlots];
long namesS = 0;  // names copied into the pool
long chain_elementsS = 0;

struct KeywordSlot {
  const char *text;
  int number;
};
KeywordSlot keyword_slotsS[kSlots];

}  // namespace

unsigned name_hash(const char *text) {
  unsigned h = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    unsigned b = *p >= 'A' && *p <= 'Z' ? *p + 32 : *p;
    h = h * 4 + b;
    h = (h & 1023) + (h >> 10);
  }
  return h & 1023;
}

bool name_equal(const char *a, const char *b) {
  if (*a == '"' || *b == '"') return strcmp(a, b) == 0;
  for (;; ++a, ++b) {
    unsigned char x = *a, y = *b;
    if (x == y) {
      if (!x) return true;
      continue;
    }
    unsigned char hi = x > y ? x : y, lo = x > y ? y : x;
    if (hi - lo != 32 || hi < 'a') return false;
  }
}

const char *str_hash(const char *text) {
  grammar();  // the built-in keywords come first, so that names share their texts
  if (dont_hashG > 0) return nullptr;
  unsigned slot = name_hash(text);
  uint32_t h = fold_hash(text);
  Chain &chain = chainsS[slot];
  if (const char *old = chain.find(text, h)) return old;
  const char *stored = nullptr;
  bool is_e = (text[0] == 'e' || text[0] == 'E') && !text[1];
  for (unsigned i = slot; keyword_slotsS[i].text; i = (i + 1) % kSlots)
    if (name_equal(keyword_slotsS[i].text, text)) {
      if (!is_e) stored = keyword_slotsS[i].text;
      break;
    }
  if (!stored) {
    stored = stringsS.copy(text);
    ++namesS;
  }
  if (chain_elementsS++ % 128 == 0) count_bytes(1024);
  chain.add(stored, h);
  return stored;
}

// With define 0: the keyword's number, or EDIF_NOKEY (always while
// skipping).  With define 1: a new keyword's number, or 0 when one of that
// text exists.  A full table answers -1 to a definition.
int key_hash(const char *text, int define) {
  if (!define) grammar();
  if (!define && dont_hashG > 0) return EDIF_NOKEY;
  unsigned i = name_hash(text);
  for (int probes = 0; keyword_slotsS[i].text; i = (i + 1) % kSlots)
    if (name_equal(keyword_slotsS[i].text, text))
      return define ? 0 : keyword_slotsS[i].number;
    else if (++probes == kSlots)
      return define ? -1 : EDIF_NOKEY;
  if (!define) return EDIF_NOKEY;
  if (nkeywordsG >= EDIF_MAX_KEYWORD) return -1;
  keyword_slotsS[i].text = stringsS.copy(text);
  keyword_slotsS[i].number = ++nkeywordsG;
  keywordsG[nkeywordsG] = keyword_slotsS[i].text;
  return nkeywordsG;
}

// The built-in keywords were all defined before any user keyword, so no
// probe sequence of theirs runs through a slot cleared here.
void remove_user_keywords() {
  for (KeywordSlot &s : keyword_slotsS)
    if (s.text && s.number > EDIF_BUILTIN_KEYWORDS) s = KeywordSlot{};
  for (int n = EDIF_BUILTIN_KEYWORDS + 1; n <= EDIF_MAX_KEYWORD; ++n) keywordsG[n] = nullptr, aliasG[n] = 0;
  if (nkeywordsG > EDIF_BUILTIN_KEYWORDS) nkeywordsG = EDIF_BUILTIN_KEYWORDS;
}

long names_stored() { return namesS; }

void hash_stats() { fprintf(stderr, "Hashing: %ld names/strings and %d keywords saved.\n", namesS, nkeywordsG); }

}  // namespace edif
