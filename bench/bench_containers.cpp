// The suite's hash table and red-black tree against the standard containers
// on a million net-like names, net[0] .. net[999999]: insert, find, enumerate.
// Pools are on, as in the programs.  The tree files pointers to the callers'
// records (here the names themselves); the std::multimap copies its strings,
// so a multimap of the same pointers is measured as well.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "yhash.h"
#include "ymalloc.h"
#include "yrbtree.h"

namespace {

constexpr long kNames = 1000000;

// The two pointer lists refer to characters owned by text, so text must not change once they are
// filled. They are collected after the last push_back, because a growing vector moves its strings,
// and short ones keep their characters inside the string object itself.
struct Names {
  std::vector<std::string> text;
  std::vector<const char *> inOrder;   // filing order
  std::vector<const char *> shuffled;  // lookup order
  Names() {
    // The pools are switched on here, so the first call of names() decides when that happens, and
    // later calls change nothing.
    Ymalloc_blk_enable(1);
    text.reserve(kNames);
    for (long i = 0; i < kNames; ++i) text.push_back("net[" + std::to_string(i) + "]");
    for (auto &s : text) inOrder.push_back(s.c_str());
    shuffled = inOrder;
    // The fixed seed gives the same lookup order on each run with the same library, so the find
    // figures of two runs can be compared.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  }
};

// Built on the first call and kept until the program exits, so containers that hold bare pointers
// to the names never outlive them.
const Names &names() {
  static Names n;
  return n;
}

// This is byte order, not numeric order: net[10] sorts before net[2], and also before net[1],
// since '0' is less than ']'. The names are therefore not filed in sorted order, though inOrder
// counts upwards.
int compare_names(const void *a, const void *b) { return strcmp((const char *)a, (const char *)b); }

// Without this the multimap would order its keys by address instead of by text. It gives the same
// order as compare_names, so both trees sort alike.
struct NameLess {
  bool operator()(const char *a, const char *b) const { return strcmp(a, b) < 0; }
};
using PointerMultimap = std::multimap<const char *, long, NameLess>;

// Files each name with its running number cast to a pointer. The increment comes first, so the
// values are 1 to 1000000 and none is null, which the enumeration loop needs because it stops at a
// null.
YHASH *filled_hash() {
  YHASH *table = Yhash_init(kNames);
  long i = 0;
  for (const char *name : names().inOrder) Yhash_insert(table, name, (void *)++i);
  return table;
}

// The record filed is the name pointer itself, so compare_names can take its two arguments
// directly as strings. The pool call comes before the insertions and is given the number of
// records about to be filed.
YRBTREE *filled_tree() {
  YRBTREE *tree = Yrbtree_init(compare_names);
  Ymalloc_blk_incr(Yrbtree_poolid(tree), kNames);
  for (const char *name : names().inOrder) Yrbtree_insert(tree, (void *)name);
  return tree;
}

// ---- insert -----------------------------------------------------------------

void BM_Insert_Yhash(benchmark::State &state) {
  // Makes the names before the timed loop starts. Otherwise the first iteration could also pay for
  // building and shuffling a million strings.
  names();
  for (auto _ : state) {
    YHASH *table = filled_hash();
    // Freeing the table is kept off the clock, so the figure covers creation and filling only.
    state.PauseTiming();
    Yhash_free(table);
    state.ResumeTiming();
  }
  // Each iteration handles all the names, so the reported rate is names per second, not tables per
  // second.
  state.SetItemsProcessed(state.iterations() * kNames);
}

void BM_Insert_UnorderedMap(benchmark::State &state) {
  names();
  for (auto _ : state) {
    // Allocated with new so that the destructor can run while the timer is paused. A local map
    // would be destroyed at the end of the loop body, with the timer running again.
    auto *map = new std::unordered_map<std::string, long>;
    map->reserve(kNames);  // the hash table is sized up front too
    long i = 0;
    for (const char *name : names().inOrder) map->emplace(name, ++i);
    state.PauseTiming();
    delete map;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}

void BM_Insert_Yrbtree(benchmark::State &state) {
  names();
  for (auto _ : state) {
    YRBTREE *tree = filled_tree();
    state.PauseTiming();
    Yrbtree_free(tree);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}

void BM_Insert_Multimap(benchmark::State &state) {
  names();
  for (auto _ : state) {
    auto *map = new std::multimap<std::string, long>;
    long i = 0;
    // Each emplace builds a std::string from the C string, so the copy is part of the measured
    // cost, unlike in the pointer variant.
    for (const char *name : names().inOrder) map->emplace(name, ++i);
    state.PauseTiming();
    delete map;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}

void BM_Insert_PointerMultimap(benchmark::State &state) {
  names();
  for (auto _ : state) {
    auto *map = new PointerMultimap;
    long i = 0;
    // Only the pointer goes into the node; the characters stay in names().
    for (const char *name : names().inOrder) map->emplace(name, ++i);
    state.PauseTiming();
    delete map;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}

// ---- find (shuffled order) -----------------------------------------------------

void BM_Find_Yhash(benchmark::State &state) {
  // Filled before the loop, so only the lookups are timed.
  YHASH *table = filled_hash();
  for (auto _ : state)
    for (const char *name : names().shuffled) benchmark::DoNotOptimize(Yhash_find(table, name));
  state.SetItemsProcessed(state.iterations() * kNames);
  Yhash_free(table);
}

void BM_Find_UnorderedMap(benchmark::State &state) {
  std::unordered_map<std::string, long> map;
  long i = 0;
  for (const char *name : names().inOrder) map.emplace(name, ++i);
  // One string serves all the lookups, so assign can reuse its buffer instead of allocating for
  // each name.
  std::string key;
  for (auto _ : state)
    for (const char *name : names().shuffled) {
      key.assign(name);  // a caller holding a C string builds the key
      benchmark::DoNotOptimize(map.find(key));
    }
  state.SetItemsProcessed(state.iterations() * kNames);
}

void BM_Find_Yrbtree(benchmark::State &state) {
  YRBTREE *tree = filled_tree();
  for (auto _ : state)
    for (const char *name : names().shuffled)
      benchmark::DoNotOptimize(Yrbtree_search(tree, name));
  state.SetItemsProcessed(state.iterations() * kNames);
  Yrbtree_free(tree);
}

void BM_Find_Multimap(benchmark::State &state) {
  std::multimap<std::string, long> map;
  long i = 0;
  for (const char *name : names().inOrder) map.emplace(name, ++i);
  std::string key;
  for (auto _ : state)
    for (const char *name : names().shuffled) {
      key.assign(name);
      benchmark::DoNotOptimize(map.find(key));
    }
  state.SetItemsProcessed(state.iterations() * kNames);
}

void BM_Find_PointerMultimap(benchmark::State &state) {
  PointerMultimap map;
  long i = 0;
  for (const char *name : names().inOrder) map.emplace(name, ++i);
  // The pointer is the key as it stands, so no string is built, but each comparison follows two
  // pointers to reach the characters.
  for (auto _ : state)
    for (const char *name : names().shuffled) benchmark::DoNotOptimize(map.find(name));
  state.SetItemsProcessed(state.iterations() * kNames);
}

// ---- enumerate ---------------------------------------------------------------------

void BM_Enumerate_Yhash(benchmark::State &state) {
  // Passing 1 starts the walk and 0 continues it. No cursor is passed, so the position lives with
  // the table, and two walks of one table must not be interleaved.
  YHASH *table = filled_hash();
  for (auto _ : state)
    for (void *d = Yhash_enumerate(table, 1); d; d = Yhash_enumerate(table, 0))
      benchmark::DoNotOptimize(d);
  state.SetItemsProcessed(state.iterations() * kNames);
  Yhash_free(table);
}

void BM_Enumerate_UnorderedMap(benchmark::State &state) {
  std::unordered_map<std::string, long> map;
  long i = 0;
  for (const char *name : names().inOrder) map.emplace(name, ++i);
  // Reading entry.second makes the loop touch each node's value instead of merely stepping the
  // iterator.
  for (auto _ : state)
    for (auto &entry : map) benchmark::DoNotOptimize(entry.second);
  state.SetItemsProcessed(state.iterations() * kNames);
}

void BM_Enumerate_Yrbtree(benchmark::State &state) {
  // The walk ends at the first null record; the records here are name pointers, which are never
  // null.
  YRBTREE *tree = filled_tree();
  for (auto _ : state)
    for (void *d = Yrbtree_enumerate(tree, 1); d; d = Yrbtree_enumerate(tree, 0))
      benchmark::DoNotOptimize(d);
  state.SetItemsProcessed(state.iterations() * kNames);
  Yrbtree_free(tree);
}

void BM_Enumerate_Multimap(benchmark::State &state) {
  std::multimap<std::string, long> map;
  long i = 0;
  for (const char *name : names().inOrder) map.emplace(name, ++i);
  // The iterator moves to the next key in sorted order, which may mean climbing several parent
  // links.
  for (auto _ : state)
    for (auto &entry : map) benchmark::DoNotOptimize(entry.second);
  state.SetItemsProcessed(state.iterations() * kNames);
}

}  // namespace

// Grouped by operation, so that the containers to be compared stand next to each other in the
// report.
BENCHMARK(BM_Insert_Yhash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert_UnorderedMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert_Yrbtree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert_Multimap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert_PointerMultimap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_Yhash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_UnorderedMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_Yrbtree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_Multimap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_PointerMultimap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Enumerate_Yhash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Enumerate_UnorderedMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Enumerate_Yrbtree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Enumerate_Multimap)->Unit(benchmark::kMillisecond);
