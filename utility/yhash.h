// Hash tables: chained buckets, keys that are strings (copied), pointers or
// integers, growth when the average chain gets long, and enumeration in the
// order in which the entries were filed.
#pragma once
#include <cstdint>

struct YHASH;

// One entry.  New entries go to the head of their bucket chain, so among equal
// keys the newest is found first.
struct YHASHENTRY {
  void *key;
  void *data;
  YHASHENTRY *next;   // bucket chain
  YHASHENTRY *fnext;  // filing order
  YHASHENTRY *fprev;
  // The key's hash before reduction to a bucket (string, address and integer
  // hashes); it makes growth a relink without rehashing and lets a chain walk
  // skip most key compares.
  uint32_t hashval;
};

// Compare: 0 for equal; arguments are the entry's key and the key looked for.
typedef int (*YHASH_CMP_FUNC)(const void *entry_key, const void *key);
// Caller hash: the bucket index of the key (reduced modulo the bucket count).
typedef long (*YHASH_HASH_FUNC)(YHASH *table, const void *key);
typedef void (*YHASH_FREE_FUNC)(void *word);
typedef void *(*YHASH_CREATE_FUNC)(void *arg);
typedef void (*YHASH_PRINT_FUNC)(void *data);

// Marker values of the compare and hash slots.  A null compare is strcmp on
// string keys; a null hash is the string hash, and string keys are copied.
#define YHASH_CMP_EQUAL ((YHASH_CMP_FUNC)(intptr_t)-1)      // key words equal
#define YHASH_HASH_ADDRESS ((YHASH_HASH_FUNC)(intptr_t)-1)  // (address >> 4) & (buckets - 1)
#define YHASH_HASH_INTEGER ((YHASH_HASH_FUNC)(intptr_t)-2)  // value & (buckets - 1)

// Flag word bits.  Callers may clear YHASH_UNIQUE right after creation to keep
// several entries under one key.
enum {
  YHASH_UNIQUE = 0x1,   // filing a present key returns the existing data
  YHASH_POW2 = 0x2,     // power-of-two bucket counts
  YHASH_FREEING = 0x4,  // set while the table is being freed
};

struct YHASH {
  YHASHENTRY **buckets;   // first entry of each bucket
  long size;              // bucket count
  YHASHENTRY *first;      // filing-order list
  YHASHENTRY *last;
  YHASH_CMP_FUNC compare;
  YHASH_HASH_FUNC hashfunc;
  long depth;             // average chain length that triggers growth
  long threshold;         // depth x bucket count
  long num_entries;
  float growth;           // bucket count factor on growth
  YHASHENTRY *cursor;     // Yhash_enumerate: the entry answered last
  YHASHENTRY *last_found;
  int pool;               // block pool of the entries; <= 0: the heap
  uint16_t flags;
  uint16_t resume;        // internal: cursor and find positions after a delete
  uint64_t modmagic;      // internal: reciprocal of a prime bucket count
};

YHASH *Yhash_init_with_parms(YHASH_CMP_FUNC compare, YHASH_HASH_FUNC hash, long size,
                             long depth, double growth, int flags);
YHASH *Yhash_init(long size);          // string keys, prime bucket counts
YHASH *Yhash_init_pointer(long size);  // pointer keys, power-of-two bucket counts
YHASH *Yhash_init_integer(long size);  // integer keys, power-of-two bucket counts

void *Yhash_insert(YHASH *table, const void *key, void *data);
void *Yhash_add(YHASH *table, const void *key, YHASH_CREATE_FUNC create, void *arg,
                int *is_new);

void *Yhash_find(YHASH *table, const void *key);
// The data word of the key's entry, to be read or replaced; null when the key is absent.
void **Yhash_find_data(YHASH *table, const void *key);
void *_Yhash_find(YHASH *table, const void *key, int *found);
void *Yhash_find_again(YHASH *table, const void *key);
void *_Yhash_find_again(YHASH *table, const void *key, int *found);

void *Yhash_delete(YHASH *table, const void *key);
int Yhash_deleteItem(YHASH *table, const void *key, const void *data);

// start 1: the first entry; start 0: the one after the previous answer.
void *Yhash_enumerate(YHASH *table, int start);
void *Yhash_enumeratek(YHASH *table, void **key, int start);
// The same walk with the cursor kept by the caller (null to start).
void *Yhash_enumerateRE(YHASH *table, YHASHENTRY **cursor);
void *Yhash_enumeratekRE(YHASH *table, void **key, YHASHENTRY **cursor);

YHASH *Yhash_merge(YHASH *destination, YHASH *source);
void Yhash_empty(YHASH *table, YHASH_FREE_FUNC data_free = nullptr,
                 YHASH_FREE_FUNC key_free = nullptr);
void Yhash_free(YHASH *table, YHASH_FREE_FUNC data_free = nullptr,
                YHASH_FREE_FUNC key_free = nullptr);
void Yhash_free_strings(YHASH *table);
void Yhash_free_string_func(void *text);

long Yhash_get_size(YHASH *table);
long Yhash_get_buckets(YHASH *table);
long Yhash_depth(YHASH *table, long depth);

void Yhash_dump(YHASH *table, YHASH_PRINT_FUNC print = nullptr);
void Yhash_distribution(YHASH *table);

// Key-out forms for callers whose key variable has its own pointer type.
template <class K>
inline void *Yhash_enumeratek(YHASH *table, K **key, int start) {
  void *k = nullptr;
  void *data = Yhash_enumeratek(table, &k, start);
  *key = static_cast<K *>(k);
  return data;
}
template <class K>
inline void *Yhash_enumeratekRE(YHASH *table, K **key, YHASHENTRY **cursor) {
  void *k = nullptr;
  void *data = Yhash_enumeratekRE(table, &k, cursor);
  *key = static_cast<K *>(k);
  return data;
}
