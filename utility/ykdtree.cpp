// Implicit 2-d tree: the points array itself, each range split at its
// median along the axis of larger spread.
#include "ykdtree.h"

#include <algorithm>

#include "ymalloc.h"

YKDTREE *Ykdtree_init(int count_hint) {
  auto *tree = YCALLOC(1, YKDTREE);
  tree->capacity = count_hint > 0 ? count_hint : 16;
  // Both arrays are indexed from 1, so that 0 can mean no point.
  tree->points = YVECTOR_MALLOC(1, tree->capacity, YKDPOINT);
  tree->axis = YVECTOR_CALLOC(1, tree->capacity, unsigned char);
  return tree;
}

void Ykdtree_add_point(YKDTREE *tree, double x, double y, void *data) {
  if (tree->count == tree->capacity) {
    tree->capacity *= 2;
    tree->points = YVECTOR_REALLOC(tree->points, 1, tree->capacity, YKDPOINT);
    // The added axis entries need no values here: build sets each one before a search reads it.
    tree->axis = YVECTOR_REALLOC(tree->axis, 1, tree->capacity, unsigned char);
  }
  tree->points[++tree->count] = {x, y, data};
  // The next query rebuilds the tree, which can renumber every point, so numbers obtained earlier
  // no longer hold.
  tree->built = 0;
}

static double coord(const YKDPOINT &p, int axis) { return axis ? p.y : p.x; }

static void build(YKDTREE *tree, int l, int r) {
  // Iterate on the larger half, recurse on the smaller: depth stays O(log n).
  while (l <= r) {
    double minx = tree->points[l].x, maxx = minx, miny = tree->points[l].y, maxy = miny;
    for (int i = l + 1; i <= r; i++) {
      minx = std::min(minx, tree->points[i].x);
      maxx = std::max(maxx, tree->points[i].x);
      miny = std::min(miny, tree->points[i].y);
      maxy = std::max(maxy, tree->points[i].y);
    }
    // Equal spreads split on x.
    int axis = (maxy - miny) > (maxx - minx) ? 1 : 0;
    int m = l + (r - l) / 2;
    // Puts the median at m, with nothing greater before it and nothing less after it on this axis.
    // Equal coordinates may land on either side. Later rounds leave m out, so its place is final.
    std::nth_element(&tree->points[l], &tree->points[m], &tree->points[r] + 1,
                     [axis](const YKDPOINT &a, const YKDPOINT &b) { return coord(a, axis) < coord(b, axis); });
    tree->axis[m] = static_cast<unsigned char>(axis);
    // For 1..4, m is 2: the call handles 1..1 and the loop goes on with 3..4.
    if (m - l < r - m) {
      build(tree, l, m - 1);
      l = m + 1;
    } else {
      build(tree, m + 1, r);
      r = m - 1;
    }
  }
}

void Ykdtree_build_tree(YKDTREE *tree, int) {
  build(tree, 1, tree->count);
  tree->built = 1;
}

namespace {
// Finds the nearest point by descending the same midpoints that build used, so m must be computed
// identically in both. best = 0 means nothing found yet.
struct Search {
  const YKDTREE *tree;
  double x, y;
  int lo, hi;
  int best = 0;
  double best_d = 0.0;
  void visit(int l, int r) {
    // A subtree is a contiguous run of numbers, so one wholly outside lo..hi is skipped. A median
    // outside the range is not a candidate but still guides the descent.
    if (l > r || r < lo || l > hi) return;
    int m = l + (r - l) / 2;
    const YKDPOINT &p = tree->points[m];
    if (m >= lo && m <= hi) {
      double d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
      if (!best || d < best_d || (d == best_d && m < best)) {
        best = m;
        best_d = d;
      }
    }
    int axis = tree->axis[m];
    double diff = (axis ? y : x) - coord(p, axis);
    bool left_first = diff < 0;
    visit(left_first ? l : m + 1, left_first ? m - 1 : r);
    // diff is the distance to the splitting line, so the far side matters only if that line is no
    // farther than the best point. With diff 3 and best_d 4, 9 > 4 skips it. Equality must still
    // visit, since an equally near point with a lower number wins.
    if (!best || diff * diff <= best_d) visit(left_first ? m + 1 : l, left_first ? r : m - 1);
  }
};
}  // namespace

int _Ykdtree_find_closest(YKDTREE *tree, const double *point, int lo, int hi, int, int) {
  // Building comes before the range is applied, because lo and hi refer to the built order.
  if (!tree->built) Ykdtree_build_tree(tree, 1);
  if (lo < 1) lo = 1;
  if (hi > tree->count) hi = tree->count;
  if (lo > hi) return 0;
  Search s{tree, point[0], point[1], lo, hi};
  s.visit(1, tree->count);
  return s.best;
}

void Ykdtree_free(YKDTREE *tree, void (*free_fn)(void *data)) {
  if (!tree) return;
  if (free_fn)
    for (int i = 1; i <= tree->count; i++) free_fn(tree->points[i].data);
  YVECTOR_FREE(tree->points, 1);
  YVECTOR_FREE(tree->axis, 1);
  Ymalloc_free(tree);
}
