/*
 * Exercises the array, list, set, bit-count, gcd and sort routines declared in yarray.h. Each test
 * builds its own container or data, applies a sequence of operations and compares the result with
 * a known answer or a standard library counterpart. The set and sort tests draw from generators
 * with fixed seeds, so a failing sequence comes back on the next run. Containers are freed at the
 * end of their test, and the array and list tests also check what reaches the free callback.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "yarray.h"

namespace {

// Packs an integer into a pointer that is only compared or converted back, never dereferenced.
void *word(long i) { return reinterpret_cast<void *>(i); }

TEST(Array, OneBasedElementsCountAndDeletion) {
  YARRAY *a = _Yarray_init(0, "DSNVIOPTR");
  EXPECT_STREQ(a->type, "DSNVIOPTR");
  EXPECT_EQ(Yarray_last(a), nullptr);
  for (long i = 1; i <= 100; i++) Yarray_add(a, word(i));
  // Layout callers read: first word the element vector, third the count.
  EXPECT_EQ(*reinterpret_cast<void ***>(a), a->elements);
  EXPECT_EQ(a->count, 100);
  for (int i = 1; i <= 100; i++) ASSERT_EQ(a->elements[i], word(i));
  EXPECT_EQ(Yarray_last(a), word(100));
  Yarray_deleteIth(a, 1, nullptr, nullptr);
  Yarray_deleteIth(a, 200, nullptr, nullptr);  // out of range: nothing
  // Deleting index 1 left 2..100, so removing 50 leaves 98 elements. Values above 50 have moved
  // down two places, which puts 51 at index 49.
  EXPECT_EQ(Yarray_deleteElement(a, word(50), nullptr, nullptr), 1);
  EXPECT_EQ(Yarray_deleteElement(a, word(50), nullptr, nullptr), 0);
  EXPECT_EQ(a->count, 98);
  EXPECT_EQ(a->elements[1], word(2));
  EXPECT_EQ(a->elements[49], word(51));  // order kept
  EXPECT_EQ(Yarray_add_unique(a, word(2), nullptr), 0);
  // The compare function returns 0 for a match. 500 matches nothing, so it is appended and the
  // count becomes 99, the number of free calls expected below.
  EXPECT_EQ(Yarray_add_unique(a, word(500), [](void *x, void *y) { return x == y ? 0 : 1; }), 1);
  int freed = 0;  // the client data reaches the free function
  Yarray_empty(a, [](void *, void *cd) { ++*static_cast<int *>(cd); }, &freed);
  EXPECT_EQ(freed, 99);
  EXPECT_EQ(a->count, 0);
  Yarray_add(a, word(1));
  Yarray_free(a, nullptr, nullptr);
}

TEST(List, PushEnqueueClearFree) {
  // Static so that the captureless lambda, passed as a plain function pointer, can reach it. It
  // outlives the test body, hence the clear before use.
  static std::vector<long> freed;
  freed.clear();
  YLIST *l = Ylist_create([](void *p) { freed.push_back(reinterpret_cast<long>(p)); });
  Ylist_push(l, word(2));
  Ylist_enqueue(l, word(3));
  Ylist_push(l, word(1));
  std::vector<long> walk;
  for (YLIST_EL *e = l->first; e; e = e->next) walk.push_back(reinterpret_cast<long>(e->item));
  EXPECT_EQ(walk, (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(l->size, 3);
  Ylist_clear(l);
  EXPECT_EQ(freed, (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(l->first, nullptr);
  // A cleared list must still accept items, and freeing it hands the remaining item to the
  // callback.
  Ylist_enqueue(l, word(4));
  Ylist_free(l);
  EXPECT_EQ(freed.back(), 4);
}

TEST(Set, RandomOperationsMatchStdSetAndEnumerateAscending) {
  std::mt19937 rng(73);
  for (auto [lo, hi] : {std::pair{1, 1}, std::pair{1, 64}, std::pair{-70, 130}, std::pair{1, 5000}}) {
    YSET *s = Yset_init(lo, hi);
    std::set<int> ref;
    for (int round = 0; round < 5; round++) {
      for (int k = 0; k < 300; k++) {
        // Draws from lo-2 to hi+2, so values just outside the range are tried too: for 1..1 that
        // is -1..3. Those must be refused without changing the set.
        int v = lo - 2 + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 5));
        bool inside = v >= lo && v <= hi;
        if (rng() % 3) {
          ASSERT_EQ(Yset_add(s, v), inside && !ref.count(v) ? 1 : 0);
          if (inside) ref.insert(v);
        } else {
          ASSERT_EQ(Yset_delete(s, v), ref.count(v) ? 1 : 0);
          ref.erase(v);
        }
        ASSERT_EQ(Yset_member(s, v), ref.count(v) ? 1 : 0);
      }
      EXPECT_EQ(s->count, static_cast<int>(ref.size()));
      std::vector<int> got;
      // Passing 1 starts the enumeration and 0 continues it. A member 0 looks like the end, so the
      // result is compared only for ranges above 0.
      for (int v = Yset_enumerate(s, 1); v; v = Yset_enumerate(s, 0)) got.push_back(v);
      std::vector<int> want;
      for (int v : ref)
        if (v != 0) want.push_back(v);  // 0 ends the enumeration
      if (lo > 0) {
        EXPECT_EQ(got, want);
      }
      if (round == 2) {
        // The reference is complemented as well, so round 3 continues from the inverted set before
        // emptying it.
        Yset_comp(s);
        std::set<int> comp;
        for (int v = lo; v <= hi; v++)
          if (!ref.count(v)) comp.insert(v);
        ref = comp;
        EXPECT_EQ(Yset_size(s), static_cast<int>(ref.size()));
      }
      if (round == 3) {
        Yset_empty(s);
        ref.clear();
        for (int v = lo; v <= hi; v++) ASSERT_EQ(Yset_member(s, v), 0);
      }
    }
    Yset_free(s);
  }
}

TEST(Numbers, BitCountsAndGcd) {
  struct {
    unsigned long w;
    int bits;
  } counts[] = {{0, 0}, {1, 1}, {0xff, 8}, {0x8000000000000001ul, 2}, {~0ul, 64}};
  for (auto &c : counts) EXPECT_EQ(Ybitset_count(c.w), c.bits) << c.w;
  struct {
    long a, b, g;
  } gcds[] = {{0, 0, 0}, {12, 0, 12}, {0, 7, 7}, {12, 18, 6}, {17, 5, 1}, {360, 2520, 360}};
  for (auto &c : gcds) EXPECT_EQ(Ycountsort_euclid(c.a, c.b), c.g) << c.a << "," << c.b;
  // The site width fold: gcd over the widths starting from 0.
  long g = 0;
  // gcd(0, w) is w, so 0 is a neutral start: 0, 480, 240, 240.
  for (long w : {480, 720, 1200}) g = Ycountsort_euclid(g, w);
  EXPECT_EQ(g, 240);
}

struct Wide {
  int key;
  char pad[13];
  int serial;
};

TEST(Sort, SortsAnyElementSizeAndSurvivesInconsistentCompares) {
  std::mt19937 rng(79);
  for (long n : {0L, 1L, 2L, 17L, 1000L}) {
    std::vector<Wide> v(static_cast<size_t>(n));
    for (long i = 0; i < n; i++) v[static_cast<size_t>(i)] = {static_cast<int>(rng() % 50), {}, static_cast<int>(i)};
    auto want = v;
    std::stable_sort(want.begin(), want.end(), [](const Wide &a, const Wide &b) { return a.key < b.key; });
    // Keys lie in 0..49, so the subtraction cannot overflow.
    Yquicksort(v.data(), n, sizeof(Wide), [](const void *a, const void *b) {
      return static_cast<const Wide *>(a)->key - static_cast<const Wide *>(b)->key;
    });
    // Only keys are compared, because elements with equal keys may end up in any order.
    for (long i = 0; i < n; i++) ASSERT_EQ(v[static_cast<size_t>(i)].key, want[static_cast<size_t>(i)].key);
  }
  // Sorting a 1-based array by passing the address of element 1.
  double one_based[6] = {0, 5, 3, 9, 1, 4};
  // Multiplying by -1 reverses the order: 5 against 3 gives 1, then -1, so 5 comes first. Element
  // 0 lies outside the sorted span and must stay put.
  int descending = -1;
  YquicksortClientData(&one_based[1], 5, sizeof(double), [](const void *a, const void *b, void *dir) {
    double x = *static_cast<const double *>(a), y = *static_cast<const double *>(b);
    return (x < y ? -1 : x > y) * *static_cast<int *>(dir);
  }, &descending);
  EXPECT_EQ(std::vector<double>(one_based, one_based + 6), (std::vector<double>{0, 9, 5, 4, 3, 1}));
  // A compare that answers at random is no order at all; the sort must still
  // keep every element and stay inside the array.
  std::vector<int> v(5000);
  for (int i = 0; i < 5000; i++) v[static_cast<size_t>(i)] = i;
  static std::mt19937 chaos(83);
  Yquicksort(v.data(), 5000, sizeof(int), [](const void *, const void *) { return static_cast<int>(chaos() % 3) - 1; });
  // Sorting again with a proper order gives 0..4999 only if no value was lost or duplicated.
  std::sort(v.begin(), v.end());
  for (int i = 0; i < 5000; i++) ASSERT_EQ(v[static_cast<size_t>(i)], i);
}

}  // namespace
