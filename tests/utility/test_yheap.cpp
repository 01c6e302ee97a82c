/*
 * Checks three priority queues against simple models: one ordered by a compare function, one with
 * small integer keys held in buckets, and one with double keys whose entries can be re-keyed in
 * place. The heaps hold pointers to items owned by the tests, so the item arrays get their full
 * size before the first insert and never move. Random runs use fixed seeds and keep a multiset or
 * map in step with the heap. In the double-key heap, an item's position is above 0 while it is
 * inside and 0 or less otherwise.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <random>
#include <vector>

#include "yheap.h"

namespace {

int compare_ints(void *a, void *b) { return *static_cast<int *>(a) - *static_cast<int *>(b); }

TEST(Heap, CompareHeapGivesItemsInCompareOrder) {
  std::mt19937 rng(3);
  std::vector<int> values(500);
  for (int &v : values) v = static_cast<int>(rng() % 100);
  YHEAP *heap = Yheap_init_with_parms(0, compare_ints);
  EXPECT_EQ(Yheap_delete_min(heap), nullptr);
  std::vector<int> got;
  // Interleave inserts and deletes, checking each minimum against the multiset.
  std::multiset<int> ref;
  for (size_t i = 0; i < values.size(); i++) {
    Yheap_insert(heap, &values[i]);
    ref.insert(values[i]);
    // One removal follows every third insert, 166 in all, which leaves 334 items for the final
    // drain. Values lie between 0 and 99 and so repeat often; values are compared, not pointers,
    // because the order among equals is left open.
    if (i % 3 == 2) {
      int v = *static_cast<int *>(Yheap_delete_min(heap));
      ASSERT_EQ(v, *ref.begin());
      ref.erase(ref.begin());
    }
  }
  while (void *p = Yheap_delete_min(heap)) got.push_back(*static_cast<int *>(p));
  EXPECT_EQ(got, std::vector<int>(ref.begin(), ref.end()));
  Yheap_free(heap);
}

TEST(Heap, BucketHeapGivesSmallestKeyFirstInArrivalOrder) {
  YHEAPSIMP *heap = Yheapsimp_make_heap(4);  // keys beyond the capacity still work
  int items[8];
  int keys[8] = {3, 0, 7, 3, 100, 0, 3, -2};
  for (int i = 0; i < 8; i++) Yheapsimp_insert(heap, keys[i], &items[i]);
  EXPECT_EQ(heap->count, 8);
  std::vector<std::pair<int, int>> got;  // key, item index
  int key;
  while (void *p = Yheapsimp_deletemin_verbose(heap, &key)) got.emplace_back(key, static_cast<int *>(p) - items);
  // A negative key counts as 0; equal keys leave first in, first out.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 1}, {0, 5}, {0, 7}, {3, 0}, {3, 3}, {3, 6}, {7, 2}, {100, 4}}));
  EXPECT_EQ(Yheapsimp_deletemin(heap), nullptr);
  Yheapsimp_insert(heap, 5, &items[0]);
  Yheapsimp_insert(heap, 1, &items[1]);  // below the last minimum taken
  EXPECT_EQ(Yheapsimp_deletemin(heap), &items[1]);
  // The entry with key 5 is still inside when this is called. Afterwards the heap returns null, so
  // the call has discarded it.
  EXPECT_EQ(Yheapsimp_empty(heap), 1);
  EXPECT_EQ(Yheapsimp_deletemin(heap), nullptr);
  Yheapsimp_destroy(heap, nullptr);
}

// An item that keeps its heap position in its own record.
struct Item {
  double key;
  int serial;
  // This field lies behind the others, so its offset is not 0, the value the other two modes pass
  // to the init call.
  int slot;
};

int *slot_of(void *p) { return &static_cast<Item *>(p)->slot; }
int by_serial(void *a, void *b) { return static_cast<Item *>(a)->serial - static_cast<Item *>(b)->serial; }

enum class Positions { Table, Offset, Function };

// One random run serves all three ways of tracking positions. It returns void because the ASSERT
// macros leave the function with a plain return.
void run_decrease_key_against_reference(Positions how) {
  std::mt19937 rng(17);
  std::vector<Item> items(400);
  YHEAPSIMPD *heap = Yheapsimpd_init(4, how == Positions::Offset ? static_cast<int>(offsetof(Item, slot)) : 0);
  if (how == Positions::Function) Yheapsimpd_index_function(heap, slot_of);
  std::map<Item *, double> ref;  // items in the heap with their keys
  for (size_t i = 0; i < items.size(); i++) {
    items[i] = {static_cast<double>(rng() % 50), static_cast<int>(i), 0};
    EXPECT_LE(Yheapsimpd_index(heap, &items[i]), 0);  // not in yet
    Yheapsimpd_insert(heap, items[i].key, &items[i]);
    ref[&items[i]] = items[i].key;
    if (i % 4 == 3) {  // change some key, up or down
      // The item is drawn from all those inserted so far, so it may have been removed already.
      // Both branches are needed: a removed item must report a position of 0 or less.
      Item *it = &items[rng() % (i + 1)];
      int pos = Yheapsimpd_index(heap, it);
      if (ref.count(it)) {
        ASSERT_GT(pos, 0);
        double k = static_cast<double>(rng() % 50);
        Yheapsimpd_modify_key(heap, pos, k);
        // Only the map learns the new key. The item's own key field keeps its first value, so
        // later checks must go by the map.
        ref[it] = k;
      } else {
        ASSERT_LE(pos, 0);
      }
    }
    if (i % 5 == 4) {
      double k;
      auto *it = static_cast<Item *>(Yheapsimpd_deletemink(heap, &k));
      ASSERT_NE(it, nullptr);
      double least = std::min_element(ref.begin(), ref.end(), [](auto &a, auto &b) { return a.second < b.second; })->second;
      // Several items may share the least key, so the test accepts any of them whose recorded key
      // matches. Exact comparison works because the keys are whole numbers from 0 to 49.
      ASSERT_EQ(k, least);
      ASSERT_EQ(ref.at(it), k);
      ref.erase(it);
    }
  }
  EXPECT_EQ(heap->count, static_cast<int>(ref.size()));
  double last = -1, k;
  while (auto *it = static_cast<Item *>(Yheapsimpd_deletemink(heap, &k))) {
    EXPECT_GE(k, last);
    EXPECT_EQ(ref.at(it), k);
    ref.erase(it);
    last = k;
  }
  EXPECT_TRUE(ref.empty());
  Yheapsimpd_free(heap, nullptr);
}

TEST(Heap, DoubleKeyHeapWithPositionsInATable) { run_decrease_key_against_reference(Positions::Table); }
TEST(Heap, DoubleKeyHeapWithPositionsAtAnOffset) { run_decrease_key_against_reference(Positions::Offset); }
TEST(Heap, DoubleKeyHeapWithAnIndexFunction) { run_decrease_key_against_reference(Positions::Function); }

TEST(Heap, PositionsFirstAskedForAfterInsertions) {
  std::vector<Item> items(30);
  YHEAPSIMPD *heap = Yheapsimpd_init(4, -1);
  // Keys fall from 100 to 71, so each new item becomes the minimum and displaces earlier ones. The
  // positions asked for below must reflect all those moves.
  for (int i = 0; i < 30; i++) Yheapsimpd_insert(heap, 100.0 - i, &items[static_cast<size_t>(i)]);
  for (int i = 0; i < 30; i++) {
    int pos = Yheapsimpd_index(heap, &items[static_cast<size_t>(i)]);
    ASSERT_GT(pos, 0);
    ASSERT_EQ(heap->entries[pos].data, &items[static_cast<size_t>(i)]);
  }
  Yheapsimpd_modify_key(heap, Yheapsimpd_index(heap, &items[0]), -1.0);  // the largest key becomes the least
  EXPECT_EQ(Yheapsimpd_deletemin(heap), &items[0]);
  EXPECT_LE(Yheapsimpd_index(heap, &items[0]), 0);
  Yheapsimpd_free(heap, nullptr);
}

TEST(Heap, EqualKeysAreOrderedByTheCompareFunction) {
  // The searches insert everything with key 0 and rely on the compare alone.
  std::vector<Item> items(50);
  YHEAPSIMPD *heap = Yheapsimpd_init(8, -1);
  Yheapsimpd_compare_function(heap, by_serial);
  for (int i = 0; i < 50; i++) {
    // 31 and 50 share no factor, so the serials are a permutation of 0 to 49: 0, 31, 12, 43 and so
    // on. Each serial occurs once, which makes the drain order below fully determined.
    items[static_cast<size_t>(i)] = {0.0, (i * 31) % 50, 0};
    Yheapsimpd_insert(heap, 0.0, &items[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(static_cast<Item *>(Yheapsimpd_peek(heap))->serial, 0);
  int cursor = 0, seen = 0;
  while (Yheapsimpd_enumerateRE(heap, &cursor)) seen++;
  EXPECT_EQ(seen, 50);
  for (int want = 0; want < 50; want++) ASSERT_EQ(static_cast<Item *>(Yheapsimpd_deletemin(heap))->serial, want);
  EXPECT_EQ(Yheapsimpd_deletemin(heap), nullptr);
  EXPECT_EQ(Yheapsimpd_peek(heap), nullptr);
  Yheapsimpd_insert(heap, 1.0, &items[0]);
  // Emptying has to clear the recorded positions as well as the count, or the item would still
  // appear to be inside.
  Yheapsimpd_empty(heap);
  EXPECT_EQ(heap->count, 0);
  EXPECT_LE(Yheapsimpd_index(heap, &items[0]), 0);
  Yheapsimpd_free(heap, nullptr);
}

}  // namespace
