/*
 * Drives the public functions of a hash table keyed by strings, pointers, integers or
 * caller-supplied rules, and compares the results with values worked out in the tests themselves.
 * Small integers stand in for keys and data, so the order of entries can be read back as a list of
 * numbers. Table-driven cases pair a maker function with expected counts, and several run twice,
 * with the allocator's pools off and on. A table has one built-in cursor for walks and one for
 * repeated finds, so the order of calls matters in the enumeration and find-again checks. Some
 * tests also read or change the table's flags and buckets directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "yhash.h"
#include "ymalloc.h"
#include "ystring.h"

namespace {

// Integers travel in the tables' pointer-sized keys and data, so nothing made here may be
// dereferenced. word(0) is a null pointer, and the trip through intptr_t keeps the sign, so
// unword(word(-1)) is -1 again.
void *word(long n) { return (void *)(intptr_t)n; }
long unword(const void *p) { return (long)(intptr_t)p; }

// Repeats the string hash outside the table, so expected chains do not depend on the code under
// test. "ab" gives 97 * 9 + 98 = 971, which is bucket 5 of 7. The signed char cast makes bytes
// from 0x80 up negative even where plain char is unsigned, and the uint32_t sum wraps without
// undefined behaviour.
uint32_t string_hash(const std::string &s) {
  uint32_t h = 0;
  for (char c : s) h = h * 9 + (uint32_t)(int)(signed char)c;
  return h;
}

// Entries come from the heap or, with pools on, from the table's pool.
struct PoolMode {
  bool on;
  explicit PoolMode(bool pools) : on(pools) {
    if (on) Ymalloc_blk_enable(1);
  }
  // Restores the setting when the scope ends. Tests declare the guard before making a table and
  // free the table in the same scope, so the setting stays the same for the table's whole life.
  ~PoolMode() {
    if (on) Ymalloc_blk_disable();
  }
};

// Restarts the table's own cursor, so it must not be called in the middle of another walk on the
// same table. A null return means the end, which is why the entries listed this way carry non-null
// data; an entry with null data would cut the list short.
std::vector<long> enumerate_all(YHASH *t) {
  std::vector<long> out;
  for (void *d = Yhash_enumerate(t, 1); d; d = Yhash_enumerate(t, 0)) out.push_back(unword(d));
  return out;
}

// ---------------------------------------------------------------- bucket rules

struct BucketCase {
  const char *what;
  std::function<YHASH *()> make;
  long buckets;
};

TEST(YhashBuckets, PrimeAndPowerOfTwoRules) {
  // String tables use 7 buckets for small requests and otherwise search odd numbers above the
  // request for a prime. Pointer and integer tables take the power of two strictly above the
  // request, with 4 as the least, so 3 gives 4 but 4 already gives 8.
  const BucketCase cases[] = {
      {"string 0", [] { return Yhash_init(0); }, 7},
      {"string 7", [] { return Yhash_init(7); }, 7},
      {"string 8 -> 9 -> 11", [] { return Yhash_init(8); }, 11},
      {"string 11 (prime) -> 13", [] { return Yhash_init(11); }, 13},
      {"string 14 -> 15 -> 17", [] { return Yhash_init(14); }, 17},
      {"string 100 -> 103", [] { return Yhash_init(100); }, 103},
      {"string -5", [] { return Yhash_init(-5); }, 7},
      // Beyond 1229 squared the trial division lets 1231 x 1237 through.
      {"string 1522745", [] { return Yhash_init(1522745); }, 1231L * 1237L},
      {"pointer 0", [] { return Yhash_init_pointer(0); }, 4},
      {"pointer 3", [] { return Yhash_init_pointer(3); }, 4},
      {"pointer 4", [] { return Yhash_init_pointer(4); }, 8},
      {"pointer 7", [] { return Yhash_init_pointer(7); }, 8},
      {"pointer 100", [] { return Yhash_init_pointer(100); }, 128},
      {"integer 100", [] { return Yhash_init_integer(100); }, 128},
      {"parms pow2 strings",
       [] { return Yhash_init_with_parms(nullptr, nullptr, 100, 4, 2.0, YHASH_UNIQUE | YHASH_POW2); },
       128},
      // A masked hash keeps power-of-two counts even without the flag.
      {"parms integer hash, flag 1 only",
       [] { return Yhash_init_with_parms(YHASH_CMP_EQUAL, YHASH_HASH_INTEGER, 0, 4, 2.0, 1); }, 4},
  };
  for (const auto &c : cases) {
    YHASH *t = c.make();
    EXPECT_EQ(Yhash_get_buckets(t), c.buckets) << c.what;
    EXPECT_EQ(Yhash_get_size(t), 0) << c.what;
    Yhash_free(t);
  }
}

// ---------------------------------------------------------------- growth

struct GrowthCase {
  const char *what;
  std::function<YHASH *()> make;
  std::function<std::string(int)> key_text;  // empty: integer keys 1..n
  int inserts;                               // the last one grows the table
  long before, after;
};

TEST(YhashGrowth, GrowsAtThresholdAndRefilesInOldBucketOrder) {
  // Growth comes with the insert that brings the size to buckets times depth: 7 * 4 = 28, or 4 * 2
  // = 8 in the depth 2 case. The new count follows from buckets times factor under the same
  // rounding rules: 7 * 2 = 14 leads to 17, and 4 * 3 = 12 leads to 16. With factor 1 the product
  // is still 7, yet the table has to move on to 11.
  const GrowthCase cases[] = {
      {"string 7 buckets, 28th insert", [] { return Yhash_init(0); },
       [](int i) { return "net[" + std::to_string(i) + "]"; }, 28, 7, 17},
      {"string 103 buckets", [] { return Yhash_init(100); },
       [](int i) { return "u" + std::to_string(i * 7919); }, 412, 103, 211},
      {"integer 4 buckets, 16th insert", [] { return Yhash_init_integer(0); }, nullptr, 16, 4, 8},
      {"integer factor 3 depth 2",
       [] { return Yhash_init_with_parms(YHASH_CMP_EQUAL, YHASH_HASH_INTEGER, 0, 2, 3.0, 3); },
       nullptr, 8, 4, 16},
      {"string factor 1 still grows",
       [] { return Yhash_init_with_parms(nullptr, nullptr, 0, 1, 1.0, 1); },
       [](int i) { return std::string(1, (char)('a' + i)); }, 7, 7, 11},
  };
  for (bool pools : {false, true})
  for (const auto &c : cases) {
    PoolMode mode(pools);
    YHASH *t = c.make();
    std::vector<std::string> texts;
    auto key_of = [&](int i) -> const void * {
      return c.key_text ? (const void *)texts[(size_t)i - 1].c_str() : word(i);
    };
    for (int i = 1; i <= c.inserts; ++i)
      if (c.key_text) texts.push_back(c.key_text(i));
    // Expected filing order: old buckets first to last, each chain newest first.
    std::vector<std::vector<long>> chains((size_t)c.before);
    // For integer keys 1 to 16 in 4 buckets, bucket 0 collects 4, 8, 12, 16 and reads 16, 12, 8,
    // 4; bucket 1 reads 13, 9, 5, 1. The expected walk after growth therefore starts 16, 12, 8, 4,
    // 13, 9. The modulo also serves the masked tables, since for a power of two both give the same
    // bucket.
    for (int i = 1; i <= c.inserts; ++i) {
      uint32_t h = c.key_text ? string_hash(texts[(size_t)i - 1]) : (uint32_t)i;
      auto &chain = chains[h % (uint32_t)c.before];
      chain.insert(chain.begin(), i);
    }
    std::vector<long> expected;
    for (auto &chain : chains) expected.insert(expected.end(), chain.begin(), chain.end());

    for (int i = 1; i < c.inserts; ++i) EXPECT_EQ(Yhash_insert(t, key_of(i), word(i)), nullptr);
    EXPECT_EQ(Yhash_get_buckets(t), c.before) << c.what;
    // The entry that triggers growth is already at the head of its old chain when the refiling
    // runs. That is why the chains above include it, and why it does not come last in the walk.
    EXPECT_EQ(Yhash_insert(t, key_of(c.inserts), word(c.inserts)), nullptr);
    EXPECT_EQ(Yhash_get_buckets(t), c.after) << c.what;
    EXPECT_EQ(Yhash_get_size(t), c.inserts) << c.what;
    EXPECT_EQ(enumerate_all(t), expected) << c.what;
    for (int i = 1; i <= c.inserts; ++i) EXPECT_EQ(unword(Yhash_find(t, key_of(i))), i) << c.what;
    // A later entry is filed at the end of the new order.
    const void *late = c.key_text ? (const void *)"late" : word(100000);
    Yhash_insert(t, late, word(-1));
    void *k = nullptr;
    void *last = nullptr;
    for (void *d = Yhash_enumeratek(t, &k, 1); d; d = Yhash_enumeratek(t, &k, 0)) last = d;
    EXPECT_EQ(unword(last), -1) << c.what;
    Yhash_free(t);
  }
}

// The creator runs just for keys not yet present, and numbers its results 1 to 50. The second
// round of 50 calls must return those same numbers without calling it again. Fifty entries are
// well past the 28 at which Yhash_insert would have enlarged 7 buckets.
TEST(YhashGrowth, AddNeverGrows) {
  YHASH *t = Yhash_init(0);
  int created = 0;
  auto create = [](void *arg) -> void * { return word(++*(int *)arg); };
  for (int i = 0; i < 100; ++i) {
    int is_new = -1;
    std::string key = "k" + std::to_string(i % 50);
    void *d = Yhash_add(t, key.c_str(), create, &created, &is_new);
    EXPECT_EQ(is_new, i < 50 ? 1 : 0);
    EXPECT_EQ(unword(d), i % 50 + 1);
  }
  EXPECT_EQ(created, 50);
  EXPECT_EQ(Yhash_get_buckets(t), 7);
  EXPECT_EQ(Yhash_get_size(t), 50);
  Yhash_free(t);
}

// A caller that clears the flag word (to allow repeated keys) keeps a
// power-of-two, evenly used integer table.
TEST(YhashGrowth, ClearedFlagWordKeepsMaskedTablesPowerOfTwo) {
  YHASH *t = Yhash_init_integer(0);
  t->flags = 0;
  // With depth 4 the count doubles at inserts 16, 32, 64, 128, 256 and 512, going from 4 to 256.
  // The next doubling would need 1024 entries, so 1000 inserts stop at 256.
  for (long i = 0; i < 1000; ++i) Yhash_insert(t, word(i), word(i));
  long b = Yhash_get_buckets(t);
  EXPECT_EQ(b & (b - 1), 0);
  EXPECT_EQ(b, 256);
  for (long i = 0; i < 1000; ++i) EXPECT_EQ(unword(Yhash_find(t, word(i))), i);
  Yhash_free(t);
}

// ---------------------------------------------------------------- finds and deletion

struct KeyKind {
  const char *what;
  YHASH *(*make)(long);
  std::function<const void *(int)> key;
};

std::string string_keys[] = {"a", "b", "\xe9t\xe9", ""};
long pointer_targets[4];
const KeyKind kinds[] = {
    {"string", Yhash_init, [](int i) -> const void * { return string_keys[i].c_str(); }},
    // 64-bit addresses that differ only above bit 36 share a bucket but stay distinct.
    {"pointer", Yhash_init_pointer,
     [](int i) -> const void * {
       // Flipping bit 40 yields an address that is only compared and hashed, never read. It fails
       // the test if a compare looks at just the low 32 bits, because keys 0 and 3 would then be
       // taken as equal.
       return i == 3 ? (const void *)((uintptr_t)&pointer_targets[0] ^ ((uintptr_t)1 << 40))
                     : &pointer_targets[i];
     }},
    {"integer", Yhash_init_integer, [](int i) -> const void * { return word(i * 4); }},
};

TEST(YhashFind, UniqueAndRepeatedKeysAndDeletion) {
  for (bool pools : {false, true})
  for (const auto &k : kinds) {
    PoolMode mode(pools);
    SCOPED_TRACE(std::string(k.what) + (pools ? " pooled" : ""));
    // Unique: the second filing of a key returns the first data and adds nothing.
    YHASH *u = k.make(0);
    EXPECT_EQ(Yhash_insert(u, k.key(0), word(10)), nullptr);
    EXPECT_EQ(unword(Yhash_insert(u, k.key(0), word(11))), 10);
    EXPECT_EQ(Yhash_get_size(u), 1);
    EXPECT_EQ(Yhash_find_again(u, k.key(0)), nullptr);
    Yhash_insert(u, k.key(3), word(30));
    EXPECT_EQ(unword(Yhash_find(u, k.key(3))), 30);
    EXPECT_EQ(Yhash_find(u, k.key(1)), nullptr);
    int found = -1;
    // Null data looks the same as a miss in the return value. The found flag is what separates the
    // two: 1 for this entry, 0 for the absent key 1.
    Yhash_insert(u, k.key(2), nullptr);
    EXPECT_EQ(_Yhash_find(u, k.key(2), &found), nullptr);
    EXPECT_EQ(found, 1);
    _Yhash_find(u, k.key(1), &found);
    EXPECT_EQ(found, 0);
    Yhash_free(u);

    // Repeated: newest first, then older ones; deletion takes the newest.
    YHASH *r = k.make(0);
    // Repeats are allowed by clearing one bit on a live table, while its other flags stay as the
    // maker set them. The table is still empty here, so no entry was filed under the unique rule.
    r->flags &= (uint16_t)~YHASH_UNIQUE;
    for (long d : {1, 2, 3}) EXPECT_EQ(Yhash_insert(r, k.key(0), word(d)), nullptr);
    Yhash_insert(r, k.key(1), word(9));
    EXPECT_EQ(Yhash_get_size(r), 4);
    EXPECT_EQ(unword(Yhash_find(r, k.key(0))), 3);
    EXPECT_EQ(unword(Yhash_find_again(r, k.key(0))), 2);
    // Each find-again resumes behind the entry the previous find returned, so the three entries
    // come out as 3, 2, 1. Once the chain has no further match, repeated calls keep returning null
    // instead of starting over.
    EXPECT_EQ(unword(_Yhash_find_again(r, k.key(0), &found)), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(_Yhash_find_again(r, k.key(0), &found), nullptr);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(Yhash_find_again(r, k.key(0)), nullptr);

    // Yhash_deleteItem needs both key and data to match, so it can take an entry out of the middle
    // of a run of equal keys. Data 2 goes once, and data 3 under key 1 matches nothing because it
    // is filed under key 0. Afterwards 3 and 1 remain, in that order.
    EXPECT_EQ(Yhash_deleteItem(r, k.key(0), word(2)), 1);
    EXPECT_EQ(Yhash_deleteItem(r, k.key(0), word(2)), 0);
    EXPECT_EQ(Yhash_deleteItem(r, k.key(1), word(3)), 0);
    EXPECT_EQ(unword(Yhash_delete(r, k.key(0))), 3);
    EXPECT_EQ(unword(Yhash_find(r, k.key(0))), 1);
    EXPECT_EQ(unword(Yhash_delete(r, k.key(0))), 1);
    EXPECT_EQ(Yhash_delete(r, k.key(0)), nullptr);
    EXPECT_EQ(Yhash_get_size(r), 1);
    EXPECT_EQ(enumerate_all(r), std::vector<long>{9});
    Yhash_free(r);
  }
}

TEST(YhashFind, NullTableAndNullStringKey) {
  EXPECT_EQ(Yhash_find(nullptr, "a"), nullptr);
  EXPECT_EQ(Yhash_insert(nullptr, "a", word(1)), nullptr);
  EXPECT_EQ(Yhash_get_size(nullptr), 0);
  YHASH *t = Yhash_init(0);
  // A null key in a string table is filed as the empty string, so a lookup with "" reaches the
  // same entry.
  Yhash_insert(t, nullptr, word(5));
  EXPECT_EQ(unword(Yhash_find(t, "")), 5);
  Yhash_free(t);
}

// The copied string key belongs to the table; the caller's buffer may change.
TEST(YhashFind, StringKeysAreCopied) {
  YHASH *t = Yhash_init(0);
  char buf[8] = "abc";
  Yhash_insert(t, buf, word(1));
  strcpy(buf, "xyz");
  EXPECT_EQ(unword(Yhash_find(t, "abc")), 1);
  EXPECT_EQ(Yhash_find(t, "xyz"), nullptr);
  const char *key = nullptr;
  Yhash_enumeratek(t, &key, 1);
  EXPECT_STREQ(key, "abc");
  EXPECT_NE((const void *)key, (const void *)buf);
  Yhash_free(t);
}

// Caller compare and hash: case-insensitive names, and a hash answering
// far outside the bucket range.
TEST(YhashFind, CallerCompareAndHash) {
  auto cmp = [](const void *a, const void *b) {
    return strcasecmp((const char *)a, (const char *)b);
  };
  // Keys that compare equal must hash equal, hence the tolower. Only the first letter counts, so
  // all the "n" names below share one bucket and the compare function alone tells them apart.
  auto hash = [](YHASH *, const void *key) -> long {
    return 1000003L * (tolower(*(const unsigned char *)key));
  };
  YHASH *t = Yhash_init_with_parms(cmp, hash, 10, 4, 2.0, YHASH_UNIQUE);
  EXPECT_EQ(Yhash_insert(t, strdup("Alpha"), word(1)), nullptr);
  // The literal is not stored, because an equal key is already filed. This matters at the end: the
  // table holds the caller's own key pointers and hands each to free, so every key it keeps must
  // come from strdup.
  EXPECT_EQ(unword(Yhash_insert(t, "ALPHA", word(2))), 1);
  EXPECT_EQ(unword(Yhash_find(t, "alpha")), 1);
  for (long i = 0; i < 200; ++i) Yhash_insert(t, strdup(("n" + std::to_string(i)).c_str()), word(i));
  EXPECT_GT(Yhash_get_buckets(t), 13);
  EXPECT_EQ(unword(Yhash_find(t, "N77")), 77);
  Yhash_free(t, nullptr, free);
}

// A caller hash is reduced modulo the bucket count, a power of two by its
// mask: every entry sits in the bucket of its unsigned hash's remainder,
// negative hashes and high bits included, before and after growth.
TEST(YhashFind, CallerHashReducedModuloBothBucketRules) {
  auto hash = [](YHASH *, const void *key) -> long {
    long k = unword(key);
    // Multiples of 3 hash positive and the others negative, and the factor 2^40 + 1 puts the key
    // into both high and low bits. Key 1 gives -(2^40 + 8).
    return (k % 3 ? -1 : 1) * (k * 0x10000000001L + 7);
  };
  for (int flags : {int(YHASH_UNIQUE), YHASH_UNIQUE | YHASH_POW2}) {
    YHASH *t = Yhash_init_with_parms(YHASH_CMP_EQUAL, hash, 10, 1, 2.0, flags);
    for (long k = 1; k <= 300; k++) Yhash_insert(t, word(k), word(k + 1000));
    const unsigned long n = (unsigned long)Yhash_get_buckets(t);
    EXPECT_EQ((n & (n - 1)) == 0, (flags & YHASH_POW2) != 0);
    for (long k = 1; k <= 300; k++) {
      EXPECT_EQ(unword(Yhash_find(t, word(k))), k + 1000);
      // The conversion to unsigned comes before the remainder. With 512 buckets, key 1 belongs in
      // 504; a signed remainder would give -8, which is no valid index.
      const unsigned long b = (unsigned long)hash(t, word(k)) % n;
      bool there = false;
      for (YHASHENTRY *e = t->buckets[b]; e; e = e->next) there = there || e->key == word(k);
      EXPECT_TRUE(there) << "key " << k;
    }
    EXPECT_EQ(Yhash_find(t, word(301)), nullptr);
    Yhash_free(t, nullptr, nullptr);
  }
}

// ---------------------------------------------------------------- enumeration

TEST(YhashEnumerate, CursorRules) {
  YHASH *t = Yhash_init_integer(0);
  EXPECT_EQ(Yhash_enumerate(t, 0), nullptr);  // before any start
  EXPECT_EQ(Yhash_enumerate(t, 1), nullptr);  // empty
  for (long i : {5, 3, 9}) Yhash_insert(t, word(i), word(i * 10));
  EXPECT_EQ(enumerate_all(t), (std::vector<long>{50, 30, 90}));
  EXPECT_EQ(Yhash_enumerate(t, 0), nullptr);  // stays at the end
  EXPECT_EQ(Yhash_enumerate(t, 0), nullptr);

  // Nested walks with caller cursors.
  std::vector<std::pair<long, long>> pairs;
  // A caller cursor starts as null and belongs to one walk. Resetting the inner one on each outer
  // step gives 3 * 3 = 9 pairs, and the second is 50 with 30 because both walks follow filing
  // order. Passing no cursor address at all returns null.
  YHASHENTRY *outer = nullptr;
  while (void *a = Yhash_enumerateRE(t, &outer)) {
    YHASHENTRY *inner = nullptr;
    void *key = nullptr;
    while (void *b = Yhash_enumeratekRE(t, &key, &inner)) {
      EXPECT_EQ(unword(key) * 10, unword(b));
      pairs.emplace_back(unword(a), unword(b));
    }
  }
  EXPECT_EQ(pairs.size(), 9u);
  EXPECT_EQ(pairs[1], (std::pair<long, long>{50, 30}));
  EXPECT_EQ(Yhash_enumerateRE(t, nullptr), nullptr);
  void *key;
  EXPECT_EQ(Yhash_enumeratekRE(t, &key, nullptr), nullptr);
  Yhash_free(t);
}

// Deleting the entry under the table's cursor or the last found one lets the
// walk go on with the next entry.
TEST(YhashEnumerate, DeleteDuringWalkAndFindLoop) {
  YHASH *t = Yhash_init(0);
  std::vector<std::string> keys;
  for (int i = 0; i < 20; ++i) keys.push_back("k" + std::to_string(i));
  for (int i = 0; i < 20; ++i) Yhash_insert(t, keys[(size_t)i].c_str(), word(i + 1));
  std::vector<long> seen;
  const char *k = nullptr;
  // The deletion frees the entry the cursor stands on, so it must also move the cursor, or the
  // next step would read freed memory. All 20 entries are seen and the 10 with odd data stay.
  // Twenty inserts are below the growth point of 28, so the walk runs in insertion order.
  for (void *d = Yhash_enumeratek(t, &k, 1); d; d = Yhash_enumeratek(t, &k, 0)) {
    seen.push_back(unword(d));
    if (unword(d) % 2 == 0) Yhash_delete(t, k);  // k is freed with the entry
  }
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_EQ(Yhash_get_size(t), 10);
  Yhash_free(t);

  YHASH *r = Yhash_init_pointer(0);
  r->flags = 0;
  long target;
  for (long d = 1; d <= 6; ++d) Yhash_insert(r, &target, word(d));
  std::vector<long> visited;
  // The same rule holds for the find cursor: after 6 is deleted, find-again must continue with 5.
  // The walk below lists the survivors as 1, 3, 5, since walks go oldest first while finds go
  // newest first.
  for (void *d = Yhash_find(r, &target); d; d = Yhash_find_again(r, &target)) {
    visited.push_back(unword(d));
    if (unword(d) % 2 == 0) Yhash_deleteItem(r, &target, d);
  }
  EXPECT_EQ(visited, (std::vector<long>{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(enumerate_all(r), (std::vector<long>{1, 3, 5}));
  Yhash_free(r);

  // The first entry deleted right after the walk started.
  YHASH *f = Yhash_init_integer(0);
  for (long i = 1; i <= 3; ++i) Yhash_insert(f, word(i), word(i));
  EXPECT_EQ(unword(Yhash_enumerate(f, 1)), 1);
  // The first entry has no predecessor for the cursor to fall back to, so the next step has to
  // begin at the new head, 2, and not report the end.
  Yhash_delete(f, word(1));
  EXPECT_EQ(unword(Yhash_enumerate(f, 0)), 2);
  Yhash_free(f);
}

// ---------------------------------------------------------------- merge, empty, free

TEST(YhashMerge, IntoNewAndExistingTables) {
  // A request of 30 gives more buckets than the default 7, so the comparison below shows that
  // merging into null takes its bucket count from the source.
  YHASH *src = Yhash_init(30);
  for (const char *k : {"x", "y", "z"}) Yhash_insert(src, k, (void *)k);
  YHASH *copy = Yhash_merge(nullptr, src);
  EXPECT_EQ(Yhash_get_buckets(copy), Yhash_get_buckets(src));
  EXPECT_EQ(Yhash_get_size(copy), 3);
  const char *key = nullptr;
  Yhash_enumeratek(copy, &key, 1);
  EXPECT_STREQ(key, "x");
  YHASH *dest = Yhash_init(0);
  Yhash_insert(dest, "y", word(1));
  // Merging into an existing table files "x" and "z" and leaves "y" with data 1, so the size is 3
  // and not 4. The source keeps its entries, and merging a table into itself changes nothing.
  EXPECT_EQ(Yhash_merge(dest, src), dest);
  EXPECT_EQ(Yhash_get_size(dest), 3);
  EXPECT_EQ(unword(Yhash_find(dest, "y")), 1);  // unique: the first stays
  EXPECT_EQ(Yhash_merge(src, src), src);
  EXPECT_EQ(Yhash_get_size(src), 3);
  Yhash_free(src);
  Yhash_free(copy);
  Yhash_free(dest);
}

// The free callbacks receive just the pointer, with no user argument, so the log has to be global.
// It must be cleared before each check, since earlier calls append to it.
std::vector<long> freed;
void note_free(void *p) { freed.push_back(unword(p)); }

TEST(YhashEmpty, FreeFunctionsAndReuse) {
  // A table grown to its entries, and one of many more buckets than entries.
  for (auto [pools, size] : {std::pair{false, 0L}, {true, 0L}, {false, 1000L}, {true, 1000L}}) {
    SCOPED_TRACE(testing::Message() << (pools ? "pools on" : "pools off") << ", size " << size);
    PoolMode mode(pools);
    freed.clear();
    YHASH *t = Yhash_init_pointer(size);
    for (long i = 1; i <= 40; ++i) Yhash_insert(t, word(i * 16), word(i));
    long buckets = Yhash_get_buckets(t);
    // The order is read from the table while it is still full. Growth can refile entries, so the
    // sequence 1 to 40 cannot be taken for granted.
    std::vector<long> order = enumerate_all(t);
    Yhash_empty(t, note_free, nullptr);
    EXPECT_EQ(freed, order);  // filing order
    EXPECT_EQ(Yhash_get_size(t), 0);
    EXPECT_EQ(Yhash_get_buckets(t), buckets);
    EXPECT_EQ(Yhash_enumerate(t, 1), nullptr);
    for (long i = 1; i <= 40; ++i) EXPECT_EQ(Yhash_find(t, word(i * 16)), nullptr) << i;
    Yhash_insert(t, word(16), word(7));
    EXPECT_EQ(unword(Yhash_find(t, word(16))), 7);
    freed.clear();
    // The second argument handles data and the third handles keys. Here only the key function is
    // given, so the log holds key 16 and not data 7.
    Yhash_free(t, nullptr, note_free);
    EXPECT_EQ(freed, std::vector<long>{16});

    YHASH *s = Yhash_init(0);
    Yhash_insert(s, "a", Ystrclone("one"));
    Yhash_free_strings(s);
  }
}

// ---------------------------------------------------------------- diagnostics

TEST(YhashDump, LayoutAndSignedByteHash) {
  YHASH *t = Yhash_init_integer(0);
  // All four keys leave remainder 1 modulo 4 and share bucket 1, printed newest first with keys in
  // hex, so 13 shows as d. The 100% is 4 entries over 4 buckets, although three buckets are empty
  // and print nothing.
  for (long k : {1, 5, 9, 13}) Yhash_insert(t, word(k), word(k / 4 + 1));
  testing::internal::CaptureStderr();
  Yhash_dump(t);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Dump of hashtable containing 4 entries...\n"
            "Table is 100.00% full\n"
            " [    1]: key:d  data:4  key:9  data:3  key:5  data:2 \n\t key:1  data:1 \n");
  Yhash_free(t);

  // 0xe9 hashes as -23: bucket 3 of 11 (as an unsigned byte it would be 2).
  YHASH *s = Yhash_init(8);
  // As a 32-bit unsigned value, -23 is 4294967273, and its remainder by 11 is 3.
  Yhash_insert(s, "\xe9", word(1));
  testing::internal::CaptureStderr();
  Yhash_dump(s, [](void *) { fputs("<d>", stderr); });
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find(" [    3]: key:\xe9 <d>\n"), std::string::npos) << out;
  Yhash_free(s);
}

TEST(YhashDump, DistributionOfEmptyTableIsFinite) {
  YHASH *t = Yhash_init(0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // With no used bucket, the average over non-empty buckets would be 0 / 0, so it has to print as
  // zero. Both output streams are captured, which leaves the test independent of the one the
  // report uses.
  Yhash_distribution(t);
  std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("min:0 max:0 nonzero avg:0.000000"), std::string::npos) << out;
  EXPECT_EQ(out.find("nan"), std::string::npos) << out;
  Yhash_free(t);
}

}  // namespace
