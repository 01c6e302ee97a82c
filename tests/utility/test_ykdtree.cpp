/*
 * Checks the nearest-point query of a 2D tree against a linear scan of the tree's own point array,
 * limited to an index range, and also covers an empty tree and a point added after building.
 */
#include <gtest/gtest.h>

#include <random>

#include "ykdtree.h"

namespace {

TEST(Kdtree, NearestPointMatchesAScanAndRanges) {
  std::mt19937 rng(71);
  for (int n : {1, 2, 7, 100, 3000}) {
    YKDTREE *t = Ykdtree_init(4);
    for (int i = 0; i < n; i++)
      Ykdtree_add_point(t, static_cast<double>(rng() % 200), static_cast<double>(rng() % 200), reinterpret_cast<void *>(static_cast<long>(i)));
    Ykdtree_build_tree(t, 1);
    for (int k = 0; k < 100; k++) {
      double p[2] = {static_cast<double>(rng() % 240) - 20, static_cast<double>(rng() % 240) - 20};
      int lo = 1 + static_cast<int>(rng() % n), hi = k % 2 ? n : lo + static_cast<int>(rng() % (n - lo + 1));
      if (k % 3 == 0) lo = 1, hi = n;
      int best = 0;
      double bd = 0;
      for (int i = lo; i <= hi; i++) {
        double d = (t->points[i].x - p[0]) * (t->points[i].x - p[0]) + (t->points[i].y - p[1]) * (t->points[i].y - p[1]);
        // Indices start at 1, so 0 can mean that nothing was found yet. The strict comparison
        // keeps the lowest index among equally near points, and the tree has to return that same
        // one.
        if (!best || d < bd) best = i, bd = d;
      }
      ASSERT_EQ(_Ykdtree_find_closest(t, p, lo, hi, 0, 0), best) << "n " << n;
    }
    Ykdtree_free(t, nullptr);
  }
}

TEST(Kdtree, EmptyTreeAndLateAdditions) {
  YKDTREE *t = Ykdtree_init(0);
  double p[2] = {0, 0};
  EXPECT_LT(_Ykdtree_find_closest(t, p, 1, t->count), 1);
  Ykdtree_add_point(t, 5, 5, nullptr);
  Ykdtree_build_tree(t, 1);
  static int tag;
  Ykdtree_add_point(t, 1, 1, &tag);  // the tree is built again on the next query
  int k = _Ykdtree_find_closest(t, p, 1, t->count);
  EXPECT_EQ(t->points[k].data, &tag);
  Ykdtree_free(t, nullptr);
}

}  // namespace
