// 2-d trees of points with data words, for nearest-point queries.
//
// Points are numbered 1..count.  Building reorders them; numbers returned by
// queries refer to the built order, and callers read a point's data from
// points[number].
#pragma once

struct YKDPOINT {
  double x, y;
  void *data;
};

struct YKDTREE {
  int count;          // number of points
  YKDPOINT *points;   // 1..count
  int capacity;
  int built;          // queries need a built tree (they build it when needed)
  unsigned char *axis;  // 1..count: split axis at each median (0 x, 1 y)
};

YKDTREE *Ykdtree_init(int count_hint);
void Ykdtree_add_point(YKDTREE *tree, double x, double y, void *data);
void Ykdtree_build_tree(YKDTREE *tree, int flag);
// The number of the stored point nearest (x, y) = (point[0], point[1]) among
// the points numbered lo..hi; 0 when there is none.  Equally near points: the
// lower number.
int _Ykdtree_find_closest(YKDTREE *tree, const double *point, int lo, int hi, int unused1 = 0, int unused2 = 0);
void Ykdtree_free(YKDTREE *tree, void (*free_fn)(void *data));
