// The grid of cells over a list of boxes (icboxgrid.h).
#include "icboxgrid.h"

#include <algorithm>

namespace {

constexpr int kCells = 32;  // per side

// The grid cell of a coordinate along one side of the extent.
int cell_of(double v, double low, double high) {
  const double span = high - low;
  return span > 0 ? std::clamp(static_cast<int>((v - low) / span * kCells), 0, kCells - 1) : 0;
}

}  // namespace

void ICbox_grid_build(ICboxGrid *grid, const YRECT &extent, const YRECT *first, size_t count, size_t stride) {
  const YRECT &x = grid->extent = extent;
  grid->cells.assign(kCells * kCells, {});
  grid->marks.assign(count, 0);
  const char *at = reinterpret_cast<const char *>(first);
  for (unsigned i = 0; i < count; i++, at += stride) {
    const YRECT &b = *reinterpret_cast<const YRECT *>(at);
    for (int cy = cell_of(b.y1, x.y1, x.y2); cy <= cell_of(b.y2, x.y1, x.y2); cy++)
      for (int cx = cell_of(b.x1, x.x1, x.x2); cx <= cell_of(b.x2, x.x1, x.x2); cx++)
        grid->cells[static_cast<size_t>(cy * kCells + cx)].push_back(i);
  }
}

const std::vector<unsigned> &ICbox_grid_find(ICboxGrid *grid, const double *window) {
  const YRECT &x = grid->extent;
  std::vector<unsigned char> &marks = grid->marks;
  size_t first = marks.size(), last = 0;
  for (int cy = cell_of(window[1], x.y1, x.y2); cy <= cell_of(window[3], x.y1, x.y2); cy++)
    for (int cx = cell_of(window[0], x.x1, x.x2); cx <= cell_of(window[2], x.x1, x.x2); cx++)
      for (unsigned i : grid->cells[static_cast<size_t>(cy * kCells + cx)]) {
        marks[i] = 1;
        first = std::min<size_t>(first, i), last = std::max<size_t>(last, i);
      }
  std::vector<unsigned> &found = grid->found;
  found.clear();
  for (size_t i = first; i <= last && i < marks.size(); i++)
    if (marks[i]) marks[i] = 0, found.push_back(static_cast<unsigned>(i));
  return found;
}

double ICbox_grid_share(const double *window, const YRECT &extent) {
  if (!window) return 1;
  const YRECT &r = extent;
  const double w = std::min(window[2], r.x2) - std::max(window[0], r.x1);
  const double h = std::min(window[3], r.y2) - std::max(window[1], r.y1);
  const double all = (r.x2 - r.x1) * (r.y2 - r.y1);
  if (w < 0 || h < 0) return 0;
  return all > 0 ? w * h / all : 1;
}
