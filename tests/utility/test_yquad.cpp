/*
 * Checks two spatial indexes, YQUAD and YQUADRECT, against linear scans over the same rectangles.
 * A seeded generator makes the rectangles, an alive vector records which entries have not been
 * deleted, and brute gives the expected set for a window. The tests mix queries with deletions, so
 * the index and the alive vector must be changed together or later comparisons fail. Entries are
 * identified by an index, carried either in the data pointer or in the record itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "yquad.h"

namespace {

// The borders belong to the rectangle, so x ranges 0 to 10 and 10 to 20 meet.
bool meets(const YRECT &a, const YRECT &w) { return a.x1 <= w.x2 && a.x2 >= w.x1 && a.y1 <= w.y2 && a.y2 >= w.y1; }

// Rectangles of mixed sizes, some far out and some huge, on integer coordinates
// so that touching edges are common.
std::vector<YRECT> random_rects(std::mt19937 &rng, int n) {
  std::vector<YRECT> v;
  // Each of the 20 kinds is equally likely, so about one rectangle in 20 falls under each special
  // case below.
  std::uniform_int_distribution<int> pos(-500, 500), size(0, 80), kind(0, 19);
  for (int i = 0; i < n; i++) {
    double x = pos(rng), y = pos(rng), w = size(rng), h = size(rng);
    int k = kind(rng);
    if (k == 0) w *= 1000;                        // long and thin
    if (k == 1) x *= 1e11, y *= 1e11;             // far out, beyond the root cell
    if (k == 2) x = -4e13, w = 8e13;              // wider than the whole plane
    v.push_back({x, y, x + w, y + h});
  }
  return v;
}

// A multiset keeps duplicates, so an entry that the index reports twice makes the comparison fail.
std::multiset<long> brute(const std::vector<YRECT> &rects, const std::vector<bool> &alive, const YRECT &w) {
  std::multiset<long> out;
  for (size_t i = 0; i < rects.size(); i++)
    if (alive[i] && meets(rects[i], w)) out.insert(static_cast<long>(i));
  return out;
}

TEST(Quad, EnumerationAndDeletionMatchBruteForce) {
  std::mt19937 rng(61);
  auto rects = random_rects(rng, 2000);
  std::vector<bool> alive(rects.size(), true);
  YQUAD *q = Yquad_init(4096.0, 17592186044416.0);
  // The data pointer carries the index and is never dereferenced. Entry 0 therefore travels as a
  // null pointer, which must count as ordinary data.
  for (size_t i = 0; i < rects.size(); i++) Yquad_add(q, &rects[i], reinterpret_cast<void *>(static_cast<long>(i)));
  EXPECT_EQ(Yquad_size(q), 2000);
  std::uniform_int_distribution<int> pos(-600, 600), size(0, 300);
  for (int round = 0; round < 60; round++) {
    double x = pos(rng), y = pos(rng);
    YRECT w{x, y, x + size(rng), y + size(rng)};
    std::multiset<long> got;
    // A null item starts the enumeration, and passing the last item back fetches the next one
    // until null ends it.
    for (YQUADITEM *it = Yquad_enumerate(q, &w, nullptr); it; it = Yquad_enumerate(q, &w, it)) {
      got.insert(reinterpret_cast<long>(it->data));
      EXPECT_TRUE(meets(it->box, w));
    }
    ASSERT_EQ(got, brute(rects, alive, w)) << "round " << round;
    // Delete a few entries, some of them in the middle of an enumeration.
    for (int k = 0; k < 20; k++) {
      size_t i = rng() % rects.size();
      // The random index may hit an entry that is already gone, and then the deletion must report
      // 0.
      EXPECT_EQ(Yquad_deleteItem(q, &rects[i], reinterpret_cast<void *>(static_cast<long>(i))), alive[i] ? 1 : 0);
      alive[i] = false;
    }
    YQUADITEM *first = Yquad_enumerate(q, &w, nullptr);
    if (first) {
      size_t i = static_cast<size_t>(reinterpret_cast<long>(first->data));
      Yquad_deleteItem(q, &rects[i], first->data);
      alive[i] = false;
      std::multiset<long> rest;
      // Continues from the item just deleted, so the index must keep the enumeration usable across
      // a deletion. The set starts empty and leaves out the first item, which matches a scan
      // without it.
      for (YQUADITEM *it = Yquad_enumerate(q, &w, first); it; it = Yquad_enumerate(q, &w, it))
        rest.insert(reinterpret_cast<long>(it->data));
      EXPECT_EQ(rest, brute(rects, alive, w));
    }
  }
  int left = static_cast<int>(std::count(alive.begin(), alive.end(), true));
  EXPECT_EQ(Yquad_size(q), left);
  Yquad_optimize(q);
  YRECT all{-1e15, -1e15, 1e15, 1e15};
  std::multiset<long> every;
  // A lambda without captures converts to a plain function pointer, so the result set has to
  // travel through the context argument.
  Yquad_enumerate_callback(q, &all, [](YQUADITEM *it, YRECT *, void *ctx) {
    static_cast<std::multiset<long> *>(ctx)->insert(reinterpret_cast<long>(it->data));
  }, &every);
  EXPECT_EQ(every, brute(rects, alive, all));
  // Ending early and deleting something absent.
  EXPECT_NE(Yquad_enumerate(q, &all, nullptr), nullptr);
  // Ends the enumeration opened just above, which was left after its first item.
  Yquad_free_qenum(q, nullptr);
  YRECT nowhere{1, 1, 2, 2};
  EXPECT_EQ(Yquad_deleteItem(q, &nowhere, nullptr), 0);
  static int freed;
  // Static so that the lambda can reach it without a capture, and set again here because a
  // repeated run in one process would keep the old count.
  freed = 0;
  Yquad_free(q, [](void *) { freed++; });
  EXPECT_EQ(freed, left);
}

struct Rec {
  YRECT r;  // records that begin with their rectangle
  int id;
};

TEST(Quad, RectTreeWalkDeleteAndClosest) {
  std::mt19937 rng(67);
  auto rects = random_rects(rng, 800);
  std::vector<Rec> recs;
  for (size_t i = 0; i < rects.size(); i++) recs.push_back({rects[i], static_cast<int>(i)});
  // With no rectangle function the tree reads the rectangle from the start of each record, so r
  // must stay the first member of Rec.
  YQUADRECT *t = Yquadrect_init(nullptr, nullptr);
  // The tree is given addresses inside recs, so the vector must not grow from here on.
  for (auto &r : recs) Yquadrect_add(t, &r);
  std::vector<bool> alive(recs.size(), true);
  auto walk = [&](const YRECT &w) {
    std::multiset<long> got;
    _Yquadrect_walk(t, &w, 0.0, [](void *d, void *ctx) {
      static_cast<std::multiset<long> *>(ctx)->insert(static_cast<Rec *>(d)->id);
    }, &got);
    return got;
  };
  YRECT w{-100, -100, 100, 100};
  EXPECT_EQ(walk(w), brute(rects, alive, w));
  std::multiset<long> enumerated;
  for (void *d = Yquadrect_enumerate(t, &w, 1); d; d = Yquadrect_enumerate(t, &w, 0)) enumerated.insert(static_cast<Rec *>(d)->id);
  EXPECT_EQ(enumerated, brute(rects, alive, w));
  EXPECT_EQ(Yquadrect_enumerate(t, &w, 0), nullptr);  // stays ended
  // Delete the entries in the window whose id is even.
  static int freed;
  freed = 0;
  int gone = _Yquadrect_delete(t, &w, 0.0, [](void *, void *) { freed++; }, nullptr,
                               [](void *d, void *) { return static_cast<Rec *>(d)->id % 2; });
  // The scan is done once before the loop starts, so clearing alive inside it doesn't disturb the
  // list.
  for (long i : brute(rects, alive, w))
    if (i % 2 == 0) alive[static_cast<size_t>(i)] = false;
  EXPECT_EQ(gone, freed);
  YRECT big{-1e15, -1e15, 1e15, 1e15};
  EXPECT_EQ(walk(big), brute(rects, alive, big));
  // Id 1 is odd and so survived the deletion above. The first call removes it and the second finds
  // nothing.
  EXPECT_EQ(_Yquadrect_delete(t, &recs[1]), alive[1] ? 1 : 0);
  alive[1] = false;
  EXPECT_EQ(_Yquadrect_delete(t, &recs[1]), 0);
  // Nearest rectangle to random points against a scan.
  for (int k = 0; k < 200; k++) {
    double x = static_cast<double>(rng() % 1400) - 700, y = static_cast<double>(rng() % 1400) - 700;
    auto dist = [&](const YRECT &r) {
      // Each term is 0 when the point lies within that span. For a square from 0 to 10 and the
      // point (13, 14), dx is 3, dy is 4 and the distance 5.
      double dx = std::max({r.x1 - x, 0.0, x - r.x2}), dy = std::max({r.y1 - y, 0.0, y - r.y2});
      return std::hypot(dx, dy);
    };
    double best = 1e300;
    for (size_t i = 0; i < recs.size(); i++)
      if (alive[i]) best = std::min(best, dist(recs[i].r));
    auto *found = static_cast<Rec *>(Yquadrect_find_closest(t, x, y));
    ASSERT_NE(found, nullptr);
    // Distances are compared and not ids, since several rectangles may be equally near.
    EXPECT_EQ(dist(found->r), best);
  }
  Yquadrect_free(t);
  YQUADRECT *empty = Yquadrect_init([](YRECT *out, void *, void *) { *out = {0, 0, 1, 1}; }, nullptr);
  EXPECT_EQ(Yquadrect_find_closest(empty, 0, 0), nullptr);
  Yquadrect_free(empty);
}

TEST(Quad, MinimumSizeSkipsSmallEntriesAndTheFunctionGivesRectangles) {
  // Static so that the lambda can read it without a capture.
  static YRECT boxes[3] = {{0, 0, 1, 1}, {0, 0, 10, 2}, {5, 5, 6, 30}};
  YQUADRECT *t = Yquadrect_init([](YRECT *out, void *d, void *) { *out = boxes[reinterpret_cast<long>(d)]; }, nullptr);
  for (long i = 0; i < 3; i++) Yquadrect_add(t, reinterpret_cast<void *>(i));
  YRECT w{0, 0, 100, 100};
  std::vector<long> got;
  // The longer side decides against the minimum of 5: box 0 has 1 and is skipped, box 1 has 10,
  // and box 2 has 25 although it is only 1 wide.
  _Yquadrect_walk(t, &w, 5.0, [](void *d, void *ctx) { static_cast<std::vector<long> *>(ctx)->push_back(reinterpret_cast<long>(d)); }, &got);
  // Sorted first, so the test does not depend on the order of the walk.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<long>{1, 2}));
  YRECT touch{10, 2, 20, 3};  // touches box 1 at a corner
  got.clear();
  _Yquadrect_walk(t, &touch, 0.0, [](void *d, void *ctx) { static_cast<std::vector<long> *>(ctx)->push_back(reinterpret_cast<long>(d)); }, &got);
  EXPECT_EQ(got, (std::vector<long>{1}));
  Yquadrect_free(t);
}

}  // namespace
