// The entries of a list whose boxes a view over part of their extent
// meets, found through a grid of 32 by 32 cells over the extent instead of
// by testing every box.  Each cell holds copies of the entries meeting it,
// with their positions in the list, in the list's order: a find reads each
// cell's copies in turn, where reading the list's own entries through
// their positions would miss the cache on nearly every one.  The copies a
// find keeps come back sorted by position, so that a view draws them in
// the order a view of the whole list draws them; a gather leaves them in
// the cells' order, for a drawing whose order cannot show.
//
// An entry is any plain structure with a `box` member.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "ytile.h"

constexpr int ICbox_grid_cells = 32;  // per side

// The grid cell of a coordinate along one side of the extent.
inline int ICbox_grid_cell(double v, double low, double high) {
  const double span = high - low;
  return span > 0 ? std::clamp(static_cast<int>((v - low) / span * ICbox_grid_cells), 0, ICbox_grid_cells - 1) : 0;
}

template <class Entry>
struct ICboxCopy {
  Entry entry;
  unsigned position;  // in the list the grid was built from
};

template <class Entry>
struct ICboxGrid {
  YRECT extent{0, 0, 0, 0};
  size_t count = 0;                               // entries filed
  std::vector<std::vector<ICboxCopy<Entry>>> cells;  // empty: not built
  std::vector<ICboxCopy<Entry>> found, room;     // the last find's copies; the sort's room
};

// Files copies of the entries in the cells of a grid over `extent` that
// their boxes meet.
template <class Entry>
void ICbox_grid_build(ICboxGrid<Entry> *grid, const YRECT &extent, const std::vector<Entry> &entries) {
  const YRECT &x = grid->extent = extent;
  grid->count = entries.size();
  grid->cells.assign(ICbox_grid_cells * ICbox_grid_cells, {});
  for (unsigned i = 0; i < entries.size(); i++) {
    const YRECT &b = entries[i].box;
    for (int cy = ICbox_grid_cell(b.y1, x.y1, x.y2); cy <= ICbox_grid_cell(b.y2, x.y1, x.y2); cy++)
      for (int cx = ICbox_grid_cell(b.x1, x.x1, x.x2); cx <= ICbox_grid_cell(b.x2, x.x1, x.x2); cx++)
        grid->cells[static_cast<size_t>(cy * ICbox_grid_cells + cx)].push_back({entries[i], i});
  }
}

// Sorts copies by position (each below `count`), a radix sort of 11 bits a
// pass: each pass reads in turn and writes to 2048 places at once.
template <class Copy>
void ICbox_sort_by_position(std::vector<Copy> &v, std::vector<Copy> &room, size_t count) {
  constexpr int kBits = 11;
  constexpr unsigned kDigits = 1u << kBits;
  room.resize(v.size());
  size_t start[kDigits + 1];
  for (int shift = 0; count > 1 && (count - 1) >> shift; shift += kBits) {
    std::fill(std::begin(start), std::end(start), size_t{0});
    for (const Copy &e : v) start[((e.position >> shift) & (kDigits - 1)) + 1]++;
    for (unsigned d = 1; d <= kDigits; d++) start[d] += start[d - 1];
    for (const Copy &e : v) room[start[(e.position >> shift) & (kDigits - 1)]++] = e;
    v.swap(room);
  }
}

// The copies of the entries whose boxes meet the window (x1, y1, x2, y2;
// sides included), each once, cell by cell.  A box meeting the window
// shares a point with it, and that point's cell lies in both ranges of
// cells; of the cells of the window's ranges, the copy is taken from the
// lowest one the box meets.
template <class Entry>
std::vector<ICboxCopy<Entry>> &ICbox_grid_gather(ICboxGrid<Entry> *grid, const double *window) {
  const YRECT &x = grid->extent;
  const int cx1 = ICbox_grid_cell(window[0], x.x1, x.x2), cx2 = ICbox_grid_cell(window[2], x.x1, x.x2);
  const int cy1 = ICbox_grid_cell(window[1], x.y1, x.y2), cy2 = ICbox_grid_cell(window[3], x.y1, x.y2);
  std::vector<ICboxCopy<Entry>> &found = grid->found;
  found.clear();
  for (int cy = cy1; cy <= cy2; cy++)
    for (int cx = cx1; cx <= cx2; cx++)
      for (const ICboxCopy<Entry> &c : grid->cells[static_cast<size_t>(cy * ICbox_grid_cells + cx)]) {
        const YRECT &b = c.entry.box;
        if (b.x2 >= window[0] && b.x1 <= window[2] && b.y2 >= window[1] && b.y1 <= window[3] &&
            std::max(ICbox_grid_cell(b.x1, x.x1, x.x2), cx1) == cx && std::max(ICbox_grid_cell(b.y1, x.y1, x.y2), cy1) == cy)
          found.push_back(c);
      }
  return found;
}

// The copies a gather gives, in the list's order.
template <class Entry>
const std::vector<ICboxCopy<Entry>> &ICbox_grid_find(ICboxGrid<Entry> *grid, const double *window) {
  std::vector<ICboxCopy<Entry>> &found = ICbox_grid_gather(grid, window);
  ICbox_sort_by_position(found, grid->room, grid->count);
  return found;
}

// The share of the extent's area that the window covers (1 for an extent
// without area).
double ICbox_grid_share(const double *window, const YRECT &extent);
