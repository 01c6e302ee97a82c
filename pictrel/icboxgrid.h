// The boxes of a list that a view over part of their extent meets, found
// through a grid of 32 by 32 cells over the extent instead of by testing
// every box: each cell holds the positions of the boxes meeting it.  The
// boxes come back in the list's order, so that a view draws them in the
// order a view of the whole list draws them.
#pragma once

#include <cstddef>
#include <vector>

#include "ytile.h"

struct ICboxGrid {
  YRECT extent{0, 0, 0, 0};
  std::vector<std::vector<unsigned>> cells;  // empty: not built
  std::vector<unsigned char> marks;          // by position: found by the current search
  std::vector<unsigned> found;               // the last search's positions, in order
};

// Files `count` boxes, the first at `first` and each `stride` bytes after
// the one before, in the cells of a grid over `extent`.
void ICbox_grid_build(ICboxGrid *grid, const YRECT &extent, const YRECT *first, size_t count, size_t stride);

// The positions, in increasing order, of the boxes filed in the cells that
// the window (x1, y1, x2, y2) meets: every box meeting the window is among
// them.  A box meeting the window shares a point with it, and that point's
// cell lies in both ranges of cells.
const std::vector<unsigned> &ICbox_grid_find(ICboxGrid *grid, const double *window);

// The share of the extent's area that the window covers (1 for an extent
// without area).
double ICbox_grid_share(const double *window, const YRECT &extent);
