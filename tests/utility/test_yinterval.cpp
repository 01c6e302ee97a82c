/*
 * Checks the interval tree against plain lists. Test intervals carry a small number as their data
 * word, so a walk over the tree can be compared with the expected numbers, order included. For
 * random data the expected list comes from filtering the sorted input by the mode rules, while
 * fixed tables pin the edge cases. A walk starts with a call that passes 1 and goes on with calls
 * that pass 0 until null comes back; the caller holds no cursor, so the position is kept between
 * calls on the tree's side.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "yinterval.h"

namespace {

struct Iv {
  double lo, hi;
  long id;  // data word, insertion order
};

// Expected answer for a stored s and the query [lo, hi]: 2 wants s inside the query, 3 an overlap
// of more than a touch, 4 s around the query. The default, reached here with modes 1 and 5, counts
// touching ends too: s = [10, 20] meets [20, 30] because 20 >= 20, while mode 3 refuses it because
// 20 > 20 is false.
bool accepts(int mode, const Iv &s, double lo, double hi) {
  switch (mode) {
    case 2: return s.lo >= lo && s.hi <= hi;
    case 3: return s.lo < hi && s.hi > lo;
    case 4: return s.lo <= lo && s.hi >= hi;
    default: return s.lo <= hi && s.hi >= lo;
  }
}

// Stored intervals in the order the tree promises: ascending lo, then insertion.
std::vector<Iv> sorted(std::vector<Iv> v) {
  // The sort must be stable: the input is in insertion order, and equal lo values have to keep it,
  // or the exact list comparisons would fail on ties.
  std::stable_sort(v.begin(), v.end(), [](const Iv &a, const Iv &b) { return a.lo < b.lo; });
  return v;
}

std::vector<long> query(YINTERVAL *t, double lo, double hi, int mode) {
  std::vector<long> got;
  double a, b;
  for (void *d = Yinterval_intersects2(t, lo, hi, 1, mode, &a, &b); d;
       d = Yinterval_intersects2(t, lo, hi, 0, mode, &a, &b))
    got.push_back(reinterpret_cast<long>(d));
  return got;
}

// The number itself becomes the pointer and is not dereferenced, so trees filled this way are
// freed with null callbacks.
void *word(long id) { return reinterpret_cast<void *>(id); }

// Integer-valued ends on a small range, so that touching and equal ends are common.
std::vector<Iv> random_intervals(std::mt19937 &rng, int n) {
  std::uniform_int_distribution<int> pos(0, 60), len(0, 12);
  std::vector<Iv> v;
  for (int i = 0; i < n; i++) {
    double lo = pos(rng);
    // Ids start at 1 because id 0 would turn into a null pointer, which the walks take for the
    // end.
    v.push_back({lo, lo + len(rng), i + 1});
  }
  return v;
}

TEST(Interval, QueryModesMatchBruteForceInAscendingLoOrder) {
  std::mt19937 rng(11);
  for (int round = 0; round < 20; round++) {
    // 150 intervals share 61 possible starts, so equal lo values are certain and the tie order is
    // tested in every round.
    auto ivs = random_intervals(rng, 150);
    YINTERVAL *t = Yinterval_init(nullptr, nullptr);
    for (auto &iv : ivs) Yinterval_insert2(t, iv.lo, iv.hi, word(iv.id));
    std::uniform_int_distribution<int> pos(-3, 75), len(0, 10);
    for (int q = 0; q < 40; q++) {
      double lo = pos(rng), hi = q % 4 == 0 ? lo : lo + len(rng);  // every fourth query is a point
      for (int mode = 1; mode <= 5; mode++) {
        std::vector<long> want;
        for (auto &iv : sorted(ivs))
          if (accepts(mode, iv, lo, hi)) want.push_back(iv.id);
        ASSERT_EQ(query(t, lo, hi, mode), want) << "mode " << mode << " [" << lo << "," << hi << "]";
      }
    }
    Yinterval_free(t, nullptr, nullptr);
  }
}

TEST(Interval, BoundaryRulesOfTheModes) {
  YINTERVAL *t = Yinterval_init(nullptr, nullptr);
  Yinterval_insert2(t, 10, 20, word(1));
  struct Case {
    double lo, hi;
    int mode;
    bool found;
  } cases[] = {
      {20, 30, 1, true},  {20, 30, 3, false}, {5, 10, 1, true},   {5, 10, 3, false},  {15, 15, 3, true},
      {10, 10, 4, true},  {20, 20, 4, true},  {21, 21, 4, false}, {10, 20, 2, true},  {11, 20, 2, false},
      {12, 18, 4, true},  {9, 18, 4, false},  {10, 20, 4, true},  {0, 100, 2, true},  {20.5, 30, 1, false},
  };
  for (auto &c : cases)
    EXPECT_EQ(!query(t, c.lo, c.hi, c.mode).empty(), c.found) << "mode " << c.mode << " [" << c.lo << "," << c.hi << "]";
  Yinterval_free(t, nullptr, nullptr);
}

TEST(Interval, EnumerationIsAscendingLoWithInsertionOrderForTies) {
  YINTERVAL *t = Yinterval_init(nullptr, nullptr);
  Yinterval_insert2(t, 5, 9, word(1));
  Yinterval_insert2(t, 1, 2, word(2));
  Yinterval_insert2(t, 5, 6, word(3));
  Yinterval_insert2(t, 9, 3, word(4));  // reversed: the same as [3, 9]
  std::vector<long> ids;
  std::vector<double> los;
  double lo, hi;
  for (void *d = Yinterval_enumerate2(t, 1, &lo, &hi); d; d = Yinterval_enumerate2(t, 0, &lo, &hi)) {
    ids.push_back(reinterpret_cast<long>(d));
    los.push_back(lo);
  }
  // The starts are 1, 3, 5, 5. Ids 1 and 3 tie at 5 and stay in insertion order although [5, 9]
  // ends after [5, 6], so hi does not break ties.
  EXPECT_EQ(ids, (std::vector<long>{2, 4, 1, 3}));
  EXPECT_EQ(los, (std::vector<double>{1, 3, 5, 5}));
  EXPECT_EQ(Yinterval_enumerate2(t, 0, &lo, &hi), nullptr);  // stays at the end
  Yinterval_free(t, nullptr, nullptr);
}

TEST(Interval, DeletingTheCurrentIntervalKeepsTheEnumerationGoing) {
  std::mt19937 rng(5);
  auto ivs = random_intervals(rng, 300);
  YINTERVAL *t = Yinterval_init(nullptr, nullptr);
  for (auto &iv : ivs) Yinterval_insert2(t, iv.lo, iv.hi, word(iv.id));
  // Delete every odd id met by [20, 40] in mode 1 while enumerating it.
  std::vector<long> seen;
  double a, b;
  for (void *d = Yinterval_intersects2(t, 20, 40, 1, 1, &a, &b); d; d = Yinterval_intersects2(t, 20, 40, 0, 1, &a, &b)) {
    long id = reinterpret_cast<long>(d);
    seen.push_back(id);
    // The next call with 0 has to go on from an interval that is gone; a skipped or repeated
    // successor would make seen differ from want.
    if (id % 2) Yinterval_deleteCurrentInterval(t, nullptr, nullptr);
  }
  std::vector<long> want, kept;
  for (auto &iv : sorted(ivs)) {
    if (accepts(1, iv, 20, 40)) want.push_back(iv.id);
    // What the first pass leaves: an interval goes only if it is both met by [20, 40] and odd. As
    // the source is sorted, kept is in enumeration order as well.
    if (!(accepts(1, iv, 20, 40) && iv.id % 2)) kept.push_back(iv.id);
  }
  EXPECT_EQ(seen, want);
  // The same through the plain enumeration: delete the even ids that are left.
  std::vector<long> all;
  for (void *d = Yinterval_enumerate2(t, 1, &a, &b); d; d = Yinterval_enumerate2(t, 0, &a, &b)) {
    all.push_back(reinterpret_cast<long>(d));
    if (reinterpret_cast<long>(d) % 2 == 0) Yinterval_deleteCurrentEnumerate(t, nullptr, nullptr);
  }
  EXPECT_EQ(all, kept);
  for (void *d = Yinterval_enumerate2(t, 1, &a, &b); d; d = Yinterval_enumerate2(t, 0, &a, &b))
    EXPECT_EQ(reinterpret_cast<long>(d) % 2, 1);
  Yinterval_free(t, nullptr, nullptr);
}

std::vector<std::pair<double, double>> bounds(YINTERVAL *t) {
  std::vector<std::pair<double, double>> out;
  double lo, hi;
  for (void *d = Yinterval_enumerate2(t, 1, &lo, &hi); d; d = Yinterval_enumerate2(t, 0, &lo, &hi)) out.emplace_back(lo, hi);
  return out;
}

TEST(Interval, CompactAndComplementCoverTheRightPoints) {
  std::mt19937 rng(23);
  for (int round = 0; round < 30; round++) {
    auto ivs = random_intervals(rng, 1 + round % 12);
    YINTERVAL *t = Yinterval_init(nullptr, nullptr);
    for (auto &iv : ivs) Yinterval_insert2(t, iv.lo, iv.hi, word(iv.id));
    YINTERVAL *u = Yinterval_compact(t);
    YINTERVAL *g = Yinterval_complement(t, 10, 50);
    auto ub = bounds(u), gb = bounds(g);
    // Sample on a half-unit grid: union membership and gaps agree with the list.
    for (double x = -1; x <= 75; x += 0.5) {
      bool covered = std::any_of(ivs.begin(), ivs.end(), [x](const Iv &iv) { return iv.lo <= x && x <= iv.hi; });
      bool in_union = std::any_of(ub.begin(), ub.end(), [x](auto &p) { return p.first <= x && x <= p.second; });
      EXPECT_EQ(in_union, covered) << x;
      // Gaps come back with closed ends, so a blocked [12, 15] and the gap [10, 12] share the
      // point 12. Ends are whole numbers here, and skipping those avoids the clash.
      if (x > 10 && x < 50 && x != std::floor(x)) {  // inside the range and off the ends
        bool in_gap = std::any_of(gb.begin(), gb.end(), [x](auto &p) { return p.first <= x && x <= p.second; });
        EXPECT_EQ(in_gap, !covered) << x;
      }
    }
    // The strict comparison also demands that touching intervals were merged: [0, 3] followed by
    // [3, 5] would fail.
    for (size_t i = 1; i < ub.size(); i++) EXPECT_LT(ub[i - 1].second, ub[i].first);  // disjoint, ascending
    for (auto &p : gb) EXPECT_TRUE(p.first >= 10 && p.second <= 50 && p.first < p.second);
    Yinterval_free(u, nullptr, nullptr);
    Yinterval_free(g, nullptr, nullptr);
    EXPECT_EQ(Yinterval_size(t), static_cast<int>(ivs.size()));  // the input stays
    Yinterval_free(t, nullptr, nullptr);
  }
}

TEST(Interval, ComplementEdgeCases) {
  YINTERVAL *t = Yinterval_init(nullptr, nullptr);
  YINTERVAL *g = Yinterval_complement(t, 0, 10);
  EXPECT_EQ(bounds(g), (std::vector<std::pair<double, double>>{{0, 10}}));  // nothing blocked: the whole range
  Yinterval_free(g, nullptr, nullptr);
  Yinterval_insert2(t, 0, 3, word(1));
  Yinterval_insert2(t, 3, 5, word(2));  // touches: one blocked stretch
  Yinterval_insert2(t, 8, 20, word(3));
  // Blocked are 0 to 5 and 8 to 20. The stretch at 0 must not leave an empty gap before it, and
  // the one running past 10 leaves nothing after it, so 5 to 8 remains.
  g = Yinterval_complement(t, 0, 10);
  EXPECT_EQ(bounds(g), (std::vector<std::pair<double, double>>{{5, 8}}));
  Yinterval_free(g, nullptr, nullptr);
  YINTERVAL *u = Yinterval_compact(t);
  EXPECT_EQ(bounds(u), (std::vector<std::pair<double, double>>{{0, 5}, {8, 20}}));
  Yinterval_free(u, [](void *) { FAIL() << "marker words are never freed"; }, nullptr);
  Yinterval_free(t, nullptr, nullptr);
}

TEST(Interval, MinMaxSearchSizeAndFree) {
  YINTERVAL *t = Yinterval_init(nullptr, nullptr);
  double lo, hi;
  EXPECT_EQ(Yinterval_min(t, &lo, &hi), nullptr);
  EXPECT_EQ(Yinterval_max(t, &lo, &hi), nullptr);
  // Static, so that the callback below can count without capturing, which keeps it convertible to
  // a plain function pointer. The value outlives a run of the test, hence the reset.
  static int freed;
  freed = 0;
  // 37 and 50 have no common factor, so the starts run through 0 to 49 once each and a pair of
  // ends identifies one interval.
  for (int i = 0; i < 50; i++) Yinterval_insert2(t, (i * 37) % 50, (i * 37) % 50 + (i % 7), new int(i));
  EXPECT_NE(Yinterval_min(t, &lo, &hi), nullptr);
  EXPECT_EQ(lo, 0);
  EXPECT_NE(Yinterval_max(t, &lo, &hi), nullptr);
  EXPECT_EQ(hi, 55);  // 49 + 6
  for (int i = 0; i < 50; i++) {
    double a = (i * 37) % 50, b = a + (i % 7);
    auto *d = static_cast<int *>(Yinterval_search2(t, a, b));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(*d, i);
  }
  // An overlap is not enough for this search: the interval starting at 1 touches [0.5, 1], but
  // none has exactly these ends.
  EXPECT_EQ(Yinterval_search2(t, 0.5, 1), nullptr);
  EXPECT_EQ(Yinterval_size(t), 50);
  Yinterval_free(t, [](void *p) { freed++; delete static_cast<int *>(p); }, nullptr);
  EXPECT_EQ(freed, 50);
}

}  // namespace
