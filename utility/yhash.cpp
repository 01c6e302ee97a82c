// Hash tables with filing-order enumeration.
#include "yhash.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ymalloc.h"
#include "ymessage.h"

namespace {

// Resume states left by a delete of the entry under a position.
constexpr uint16_t RESUME_CURSOR_AT_FIRST = 0x1;  // Yhash_enumerate(0) restarts at first
constexpr uint16_t RESUME_FIND_HERE = 0x2;        // find_again looks at last_found itself

// The odd primes up to 1229, for the prime bucket rule.
constexpr uint16_t PRIMES[200] = {
    3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83,
    89, 97, 101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173,
    179, 181, 191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269,
    271, 277, 281, 283, 293, 307, 311, 313, 317, 331, 337, 347, 349, 353, 359, 367, 373,
    379, 383, 389, 397, 401, 409, 419, 421, 431, 433, 439, 443, 449, 457, 461, 463, 467,
    479, 487, 491, 499, 503, 509, 521, 523, 541, 547, 557, 563, 569, 571, 577, 587, 593,
    599, 601, 607, 613, 617, 619, 631, 641, 643, 647, 653, 659, 661, 673, 677, 683, 691,
    701, 709, 719, 727, 733, 739, 743, 751, 757, 761, 769, 773, 787, 797, 809, 811, 821,
    823, 827, 829, 839, 853, 857, 859, 863, 877, 881, 883, 887, 907, 911, 919, 929, 937,
    941, 947, 953, 967, 971, 977, 983, 991, 997, 1009, 1013, 1019, 1021, 1031, 1033,
    1039, 1049, 1051, 1061, 1063, 1069, 1087, 1091, 1093, 1097, 1103, 1109, 1117, 1123,
    1129, 1151, 1153, 1163, 1171, 1181, 1187, 1193, 1201, 1213, 1217, 1223, 1229};

bool no_small_factor(long candidate) {
  for (long p : PRIMES) {
    if (p * p > candidate) return true;
    if (candidate % p == 0) return false;
  }
  return true;
}

// Always larger than an odd request, also when the request is prime.
long prime_bucket_count(long request) {
  if (request <= 7) return 7;
  long candidate = request | 1;
  do candidate += 2;
  while (!no_small_factor(candidate));
  return candidate;
}

long pow2_bucket_count(long request) {
  long n = 4;
  while (n <= request && n < (1L << 40)) n <<= 1;
  return n;
}

bool masked_hash(const YHASH *t) {
  return t->hashfunc == YHASH_HASH_ADDRESS || t->hashfunc == YHASH_HASH_INTEGER;
}

// The masked hashes only spread over power-of-two counts, so they keep that
// rule even when a caller has cleared the flag word.
bool pow2_mode(const YHASH *t) { return (t->flags & YHASH_POW2) || masked_hash(t); }

long bucket_count(const YHASH *t, long request) {
  return pow2_mode(t) ? pow2_bucket_count(request) : prime_bucket_count(request);
}

bool copies_keys(const YHASH *t) { return t->hashfunc == nullptr; }
bool builtin_hash(const YHASH *t) { return t->hashfunc == nullptr || masked_hash(t); }

// A null string key is filed and found as the empty string.
const void *norm_key(const YHASH *t, const void *key) {
  return copies_keys(t) && !key ? "" : key;
}

uint32_t string_hash(const char *s) {
  uint32_t h = 0;
  for (; *s; ++s) h = h * 9 + (uint32_t)(int)(signed char)*s;
  return h;
}

// 64-bit: the address is taken as a whole uintptr_t.  Only the bits under the
// mask reach the bucket, so dropping the high half of the shifted address
// loses nothing; the shift by 4 still drops the 16-byte heap alignment.
uint32_t builtin_hash_value(const YHASH *t, const void *key) {
  if (t->hashfunc == nullptr) return string_hash((const char *)key);
  if (t->hashfunc == YHASH_HASH_ADDRESS) return (uint32_t)((uintptr_t)key >> 4);
  return (uint32_t)(uintptr_t)key;
}

// Prime counts are reduced with a multiply by the count's reciprocal instead
// of a division; power-of-two counts (magic 0) with a mask.
uint64_t mod_magic(long size, bool pow2) {
  return pow2 ? 0 : UINT64_MAX / (uint64_t)size + 1;
}

long reduce(const YHASH *t, uint32_t h) {
  if (t->modmagic == 0) return (long)(h & (uint32_t)(t->size - 1));
  uint64_t low = t->modmagic * h;
  return (long)(((unsigned __int128)low * (uint64_t)t->size) >> 64);
}

long bucket_of(YHASH *t, const void *key, uint32_t *h) {
  if (builtin_hash(t)) {
    *h = builtin_hash_value(t, key);
    return reduce(t, *h);
  }
  *h = 0;
  // A power-of-two count reduces by its mask, without a division.
  const unsigned long v = (unsigned long)t->hashfunc(t, key), n = (unsigned long)t->size;
  return (long)((n & (n - 1)) == 0 ? v & (n - 1) : v % n);
}

bool keys_equal(const YHASH *t, const YHASHENTRY *e, const void *key, uint32_t h) {
  if (t->compare == YHASH_CMP_EQUAL) return e->key == key;
  if (t->compare == nullptr)
    return (!builtin_hash(t) || e->hashval == h) && strcmp((const char *)e->key, (const char *)key) == 0;
  return t->compare(e->key, key) == 0;
}

YHASHENTRY *chain_find(const YHASH *t, YHASHENTRY *e, const void *key, uint32_t h) {
  for (; e; e = e->next)
    if (keys_equal(t, e, key, h)) return e;
  return nullptr;
}

void set_buckets(YHASH *t, long n) {
  t->buckets = YCALLOC(n, YHASHENTRY *);
  t->size = n;
  t->modmagic = mod_magic(n, pow2_mode(t));
  t->threshold = t->depth * n;
}

YHASH *make_table(YHASH_CMP_FUNC compare, YHASH_HASH_FUNC hash, long buckets, long depth,
                  double growth, int flags, long pool_count) {
  YHASH *t = YCALLOC(1, YHASH);
  t->compare = compare;
  t->hashfunc = hash;
  t->depth = depth > 0 ? depth : 4;
  t->growth = (float)growth;
  t->flags = (uint16_t)(flags & (YHASH_UNIQUE | YHASH_POW2));
  if (masked_hash(t)) t->flags |= YHASH_POW2;
  set_buckets(t, buckets);
  // Copied string keys live in the entry's own heap block, one allocation per
  // entry; the other tables take their entries from a pool.
  t->pool = copies_keys(t) ? -1 : Ymalloc_blk_init(pool_count, (long)sizeof(YHASHENTRY));
  return t;
}

YHASHENTRY *new_entry(YHASH *t, const void *key) {
  if (!copies_keys(t)) {
    auto *e = (YHASHENTRY *)Ymalloc_blk(t->pool, (long)sizeof(YHASHENTRY));
    e->key = const_cast<void *>(key);
    return e;
  }
  size_t len = strlen((const char *)key) + 1;
  auto *e = (YHASHENTRY *)Ymalloc_malloc((long)(sizeof(YHASHENTRY) + len));
  e->key = e + 1;
  memcpy(e->key, key, len);
  return e;
}

void release_entry(YHASH *t, YHASHENTRY *e) {
  if (copies_keys(t))
    Ymalloc_free(e);
  else
    Yfree_blk(t->pool, e);
}

void link_entry(YHASH *t, YHASHENTRY *e, long bucket) {
  e->next = t->buckets[bucket];
  t->buckets[bucket] = e;
  e->fnext = nullptr;
  e->fprev = t->last;
  if (t->last)
    t->last->fnext = e;
  else
    t->first = e;
  t->last = e;
  ++t->num_entries;
}

void file_entry(YHASH *t, const void *key, void *data, uint32_t h, long bucket) {
  YHASHENTRY *e = new_entry(t, key);
  e->data = data;
  e->hashval = h;
  link_entry(t, e, bucket);
}

// Re-files every entry by walking the old buckets from first to last and each
// chain from its head, so the filing order becomes that bucket order.  The
// entries themselves are relinked, so the cursor and the last found entry
// stay on them.
void grow(YHASH *t) {
  double product = (double)t->growth * (double)t->size;
  long request = product > 1e15 ? (long)1e15 : (long)product;
  if (pow2_mode(t)) --request;
  if (request < t->size) request = t->size;  // a factor of 1 or less still grows
  long n = bucket_count(t, request);
  if (n <= t->size) n = bucket_count(t, t->size + 1);
  YHASHENTRY **old = t->buckets;
  long old_size = t->size;
  set_buckets(t, n);
  t->first = t->last = nullptr;
  t->num_entries = 0;
  for (long b = 0; b < old_size; ++b) {
    for (YHASHENTRY *e = old[b], *next; e; e = next) {
      next = e->next;
      long nb = builtin_hash(t) ? reduce(t, e->hashval)
                                : (long)((unsigned long)t->hashfunc(t, e->key) % (unsigned long)n);
      link_entry(t, e, nb);
    }
  }
  Ymalloc_free(old);
  if (t->pool > 0) Ymalloc_blk_count(t->pool, request / 2);
}

// Unlinks e (prev is its predecessor in the bucket chain) and keeps the
// table's own positions on living entries.
void *unlink_entry(YHASH *t, YHASHENTRY *e, YHASHENTRY *prev, long bucket) {
  if (prev)
    prev->next = e->next;
  else
    t->buckets[bucket] = e->next;
  if (e->fprev)
    e->fprev->fnext = e->fnext;
  else
    t->first = e->fnext;
  if (e->fnext)
    e->fnext->fprev = e->fprev;
  else
    t->last = e->fprev;
  if (t->cursor == e) {
    t->cursor = e->fprev;
    if (!t->cursor) t->resume |= RESUME_CURSOR_AT_FIRST;
  }
  if (t->last_found == e) {
    t->last_found = e->next;
    t->resume |= RESUME_FIND_HERE;
  }
  --t->num_entries;
  void *data = e->data;
  release_entry(t, e);
  return data;
}

// Removes the newest entry with the key (and, with match_data, that data).
bool remove_key(YHASH *t, const void *key, bool match_data, const void *data, void **out) {
  if (!t) return false;
  key = norm_key(t, key);
  uint32_t h;
  long b = bucket_of(t, key, &h);
  for (YHASHENTRY *e = t->buckets[b], *prev = nullptr; e; prev = e, e = e->next) {
    if (keys_equal(t, e, key, h) && (!match_data || e->data == data)) {
      *out = unlink_entry(t, e, prev, b);
      return true;
    }
  }
  return false;
}

YHASHENTRY *find_entry(YHASH *t, const void *key) {
  if (!t) return nullptr;
  key = norm_key(t, key);
  uint32_t h;
  long b = bucket_of(t, key, &h);
  t->resume &= (uint16_t)~RESUME_FIND_HERE;
  t->last_found = chain_find(t, t->buckets[b], key, h);
  return t->last_found;
}

YHASHENTRY *find_again_entry(YHASH *t, const void *key) {
  if (!t || !t->last_found) return nullptr;
  key = norm_key(t, key);
  YHASHENTRY *from = (t->resume & RESUME_FIND_HERE) ? t->last_found : t->last_found->next;
  t->resume &= (uint16_t)~RESUME_FIND_HERE;
  uint32_t h = builtin_hash(t) ? builtin_hash_value(t, key) : 0;
  t->last_found = chain_find(t, from, key, h);
  return t->last_found;
}

}  // namespace

YHASH *Yhash_init_with_parms(YHASH_CMP_FUNC compare, YHASH_HASH_FUNC hash, long size,
                             long depth, double growth, int flags) {
  if (size < 0) size = 0;
  bool pow2 = (flags & YHASH_POW2) || hash == YHASH_HASH_ADDRESS || hash == YHASH_HASH_INTEGER;
  long n = pow2 ? pow2_bucket_count(size) : prime_bucket_count(size);
  return make_table(compare, hash, n, depth, growth, flags, size / 2);
}

YHASH *Yhash_init(long size) {
  return Yhash_init_with_parms(nullptr, nullptr, size, 4, 2.0, YHASH_UNIQUE);
}

YHASH *Yhash_init_pointer(long size) {
  return Yhash_init_with_parms(YHASH_CMP_EQUAL, YHASH_HASH_ADDRESS, size, 4, 2.0,
                               YHASH_UNIQUE | YHASH_POW2);
}

YHASH *Yhash_init_integer(long size) {
  return Yhash_init_with_parms(YHASH_CMP_EQUAL, YHASH_HASH_INTEGER, size, 4, 2.0,
                               YHASH_UNIQUE | YHASH_POW2);
}

void *Yhash_insert(YHASH *t, const void *key, void *data) {
  if (!t) return nullptr;
  key = norm_key(t, key);
  uint32_t h;
  long b = bucket_of(t, key, &h);
  if (t->flags & YHASH_UNIQUE) {
    if (YHASHENTRY *e = chain_find(t, t->buckets[b], key, h)) {
      t->last_found = e;
      t->resume &= (uint16_t)~RESUME_FIND_HERE;
      return e->data;
    }
  }
  file_entry(t, key, data, h, b);
  if (t->num_entries >= t->threshold) grow(t);
  return nullptr;
}

void *Yhash_add(YHASH *t, const void *key, YHASH_CREATE_FUNC create, void *arg, int *is_new) {
  if (is_new) *is_new = 0;
  if (!t) return nullptr;
  if (YHASHENTRY *e = find_entry(t, key)) return e->data;
  key = norm_key(t, key);
  void *data = create ? create(arg) : nullptr;
  uint32_t h;
  long b = bucket_of(t, key, &h);  // after create, which may have used the table
  file_entry(t, key, data, h, b);
  if (is_new) *is_new = 1;
  return data;
}

void *Yhash_find(YHASH *t, const void *key) {
  YHASHENTRY *e = find_entry(t, key);
  return e ? e->data : nullptr;
}

void *_Yhash_find(YHASH *t, const void *key, int *found) {
  YHASHENTRY *e = find_entry(t, key);
  if (found) *found = e != nullptr;
  return e ? e->data : nullptr;
}

void **Yhash_find_data(YHASH *t, const void *key) {
  YHASHENTRY *e = find_entry(t, key);
  return e ? &e->data : nullptr;
}

void *Yhash_find_again(YHASH *t, const void *key) {
  YHASHENTRY *e = find_again_entry(t, key);
  return e ? e->data : nullptr;
}

void *_Yhash_find_again(YHASH *t, const void *key, int *found) {
  YHASHENTRY *e = find_again_entry(t, key);
  if (found) *found = e != nullptr;
  return e ? e->data : nullptr;
}

void *Yhash_delete(YHASH *t, const void *key) {
  void *data = nullptr;
  remove_key(t, key, false, nullptr, &data);
  return data;
}

int Yhash_deleteItem(YHASH *t, const void *key, const void *data) {
  void *out;
  return remove_key(t, key, true, data, &out) ? 1 : 0;
}

void *Yhash_enumeratek(YHASH *t, void **key, int start) {
  YHASHENTRY *e = nullptr;
  if (t) {
    if (start || (!t->cursor && (t->resume & RESUME_CURSOR_AT_FIRST)))
      e = t->first;
    else if (t->cursor)
      e = t->cursor->fnext;
    t->resume &= (uint16_t)~RESUME_CURSOR_AT_FIRST;
    t->cursor = e;
  }
  if (key) *key = e ? e->key : nullptr;
  return e ? e->data : nullptr;
}

void *Yhash_enumerate(YHASH *t, int start) { return Yhash_enumeratek(t, nullptr, start); }

void *Yhash_enumeratekRE(YHASH *t, void **key, YHASHENTRY **cursor) {
  if (!cursor) {
    Ymessage_print2(YMSG_ERROR, key ? "Yhash_enumeratekRE" : "Yhash_enumerateRE",
                    "Null iterator pointer.\n");
    return nullptr;
  }
  YHASHENTRY *e = !t ? nullptr : *cursor ? (*cursor)->fnext : t->first;
  *cursor = e;
  if (key) *key = e ? e->key : nullptr;
  return e ? e->data : nullptr;
}

void *Yhash_enumerateRE(YHASH *t, YHASHENTRY **cursor) {
  return Yhash_enumeratekRE(t, nullptr, cursor);
}

YHASH *Yhash_merge(YHASH *dest, YHASH *src) {
  if (!src || dest == src) return dest;
  if (!dest)
    dest = make_table(src->compare, src->hashfunc, src->size, src->depth, src->growth,
                      src->flags, src->num_entries);
  for (YHASHENTRY *e = src->first; e; e = e->fnext) Yhash_insert(dest, e->key, e->data);
  return dest;
}

void Yhash_empty(YHASH *t, YHASH_FREE_FUNC data_free, YHASH_FREE_FUNC key_free) {
  if (!t) return;
  long count = t->num_entries;
  bool pooled = t->pool > 0;
  // A table holding far fewer entries than buckets (one kept from use to
  // use) clears only the buckets its entries are in; a table being freed
  // keeps its buckets as they are: they go with it.
  if (!(t->flags & YHASH_FREEING)) {
    if (builtin_hash(t) && count * 8 < t->size)
      for (YHASHENTRY *e = t->first; e; e = e->fnext) t->buckets[reduce(t, e->hashval)] = nullptr;
    else
      memset(t->buckets, 0, sizeof(YHASHENTRY *) * (size_t)t->size);
  }
  if (data_free || key_free || !pooled) {
    for (YHASHENTRY *e = t->first, *next; e; e = next) {
      next = e->fnext;
      if (data_free) data_free(e->data);
      if (key_free && !copies_keys(t)) key_free(e->key);
      if (!pooled) release_entry(t, e);
    }
  }
  t->first = t->last = t->cursor = t->last_found = nullptr;
  t->num_entries = 0;
  t->resume = 0;
  if (pooled) {
    // One pool release instead of a free per entry.
    Yfree_blk_fin(t->pool);
    t->pool = (t->flags & YHASH_FREEING)
                  ? -1
                  : Ymalloc_blk_init(count > 4 ? count : 4, (long)sizeof(YHASHENTRY));
  }
}

void Yhash_free(YHASH *t, YHASH_FREE_FUNC data_free, YHASH_FREE_FUNC key_free) {
  if (!t) return;
  t->flags |= YHASH_FREEING;
  Yhash_empty(t, data_free, key_free);
  Ymalloc_free(t->buckets);
  Ymalloc_free(t);
}

void Yhash_free_string_func(void *text) { Ymalloc_free(text); }

void Yhash_free_strings(YHASH *t) { Yhash_free(t, Yhash_free_string_func, nullptr); }

long Yhash_get_size(YHASH *t) { return t ? t->num_entries : 0; }

long Yhash_get_buckets(YHASH *t) { return t ? t->size : 0; }

long Yhash_depth(YHASH *t, long depth) {
  if (!t) return 0;
  if (depth > 0) {
    t->depth = depth;
    t->threshold = depth * t->size;
  }
  return t->depth;
}

void Yhash_dump(YHASH *t, YHASH_PRINT_FUNC print) {
  if (!t) return;
  fprintf(stderr, "Dump of hashtable containing %d entries...\n", (int)t->num_entries);
  fprintf(stderr, "Table is %4.2f%% full\n", (double)t->num_entries * 100.0 / (double)t->size);
  for (long b = 0; b < t->size; ++b) {
    if (!t->buckets[b]) continue;
    fprintf(stderr, " [%5d]:", (int)b);
    int k = 0;
    for (YHASHENTRY *e = t->buckets[b]; e; e = e->next) {
      if (copies_keys(t))
        fprintf(stderr, " key:%s ", (const char *)e->key);
      else
        fprintf(stderr, " key:%0lx ", (unsigned long)(uintptr_t)e->key);
      if (print)
        print(e->data);
      else
        fprintf(stderr, " data:%0lx ", (unsigned long)(uintptr_t)e->data);
      if (++k % 3 == 0) fputs("\n\t", stderr);
    }
    fputs("\n", stderr);
  }
}

void Yhash_distribution(YHASH *t) {
  if (!t) return;
  long lo = -1, hi = 0, nonzero = 0;
  double target = (double)t->num_entries / (double)t->size, sum = 0.0;
  for (long b = 0; b < t->size; ++b) {
    long len = 0;
    for (YHASHENTRY *e = t->buckets[b]; e; e = e->next) ++len;
    if (lo < 0 || len < lo) lo = len;
    if (len > hi) hi = len;
    if (len) ++nonzero;
    sum += ((double)len - target) * ((double)len - target);
  }
  // An empty table has nothing to average over: report zeros.
  double mean = nonzero ? (double)t->num_entries / (double)nonzero : 0.0;
  double variance = t->num_entries ? sum / (double)t->num_entries : 0.0;
  Ymessage_print2(YMSG_IMMEDIATE, "Yhash_distribution", "min:%ld max:%ld nonzero avg:%f\n", lo,
                  hi, mean);
  Ymessage_print2(YMSG_IMMEDIATE, nullptr,
                  "  variance:%f std dev:%f target:%f nonzero entries:%d / %d\n", variance,
                  sqrt(variance), target, (int)nonzero, (int)t->size);
}
