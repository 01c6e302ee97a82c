// Painting many rectangles, with one data word or one each.  The canonical form does not
// depend on the order of painting, so the rectangles are painted along a
// Hilbert curve through their upper-left corners: each search then starts
// next to the tiles the last one touched, and those tiles are still in the
// cache.  In random order almost every step of a point search is a miss.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "ytile.h"

namespace {

// The Hilbert index of cell (x, y) of a 2^16 x 2^16 grid.
uint32_t hilbert(uint32_t x, uint32_t y) {
  uint32_t d = 0;
  for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
    uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
    d += s * s * ((3 * rx) ^ ry);
    if (!ry) {
      if (rx) x = s - 1 - x, y = s - 1 - y;
      std::swap(x, y);
    }
  }
  return d;
}

}  // namespace

namespace {

// Paints the rectangles along the curve, rectangle i with data_of(i).
template <typename DataOf>
int add_along_curve(YTILEPLANE *plane, const YRECT *rects, long count, DataOf data_of) {
  if (!plane || (!rects && count > 0)) return 1;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (long i = 0; i < count; i++) {
    const YRECT &r = rects[i];
    if (i == 0) x1 = r.x1, y1 = r.y2, x2 = r.x1, y2 = r.y2;
    x1 = std::min(x1, r.x1), x2 = std::max(x2, r.x1);
    y1 = std::min(y1, r.y2), y2 = std::max(y2, r.y2);
  }
  // Cells of the corners' bounding box; NaN and huge values land on an edge.
  auto cell = [](double v, double lo, double hi) {
    double f = hi > lo ? (v - lo) / (hi - lo) : 0;
    f = f >= 0 ? std::min(f, 1.0) : 0;
    return static_cast<uint32_t>(f * 65535.0);
  };
  std::vector<std::pair<uint32_t, long>> order(static_cast<size_t>(std::max(count, 0L)));
  for (long i = 0; i < count; i++) {
    const YRECT &r = rects[i];
    uint32_t cx = cell(plane->transposed ? r.y2 : r.x1, plane->transposed ? y1 : x1, plane->transposed ? y2 : x2);
    uint32_t cy = cell(plane->transposed ? r.x1 : r.y2, plane->transposed ? x1 : y1, plane->transposed ? x2 : y2);
    order[static_cast<size_t>(i)] = {hilbert(cx, cy), i};
  }
  std::sort(order.begin(), order.end());
  int status = 0;
  for (const auto &[key, i] : order) {
    YRECT r = rects[i];
    if (int s = Ytile_add(plane, &r, data_of(i)); s && !status) status = s;
  }
  // The searches that follow start from a grid laid out over the new tiles
  // when they are a good part of the plane.  A few rectangles on a large
  // plane (a net's pieces cleared at rip-up) leave the grid to the paints'
  // own tracking: laying it out walks the whole plane.
  if (count > 0 && count * 4 >= plane->tiles) Ytile_build_lookup(plane);
  return status;
}

}  // namespace

int Ytile_add_many(YTILEPLANE *plane, const YRECT *rects, long count, void *data) {
  return add_along_curve(plane, rects, count, [data](long) { return data; });
}

int Ytile_add_many_each(YTILEPLANE *plane, const YRECT *rects, void *const *datas, long count) {
  if (!datas && count > 0) return 1;
  return add_along_curve(plane, rects, count, [datas](long i) { return datas[i]; });
}

// The strips row by row: each row between the rectangles' horizontal edges
// splits into runs of solid and of space, and a run as wide as one of the
// row below continues its tile.  The walk then goes as the plane's does:
// the tiles on the area's left edge from top to bottom, each followed by
// the tiles whose lower-left corner (raised to the area's bottom) lies on
// its right side, from top to bottom.  That corner is a strip's own lower
// left but for the bottom row's, which starts below the area on its left
// edge, so the strip a tile follows is the run on its left in the row
// where it starts.
namespace {

struct WalkStrip {
  YRECT r;
  bool solid;
  int left;         // the run on the left where the strip starts, or -1
  int first, next;  // the strips that follow it in the walk, top to bottom
};
// The strips' scratch space, kept from call to call: the callers are many
// and their rectangles few.
struct WalkScratch {
  std::vector<YRECT> in;
  std::vector<double> ys;
  std::vector<WalkStrip> strips;  // made row by row, so by their bottoms
  std::vector<int> below, row;    // a row's strips left to right
};
WalkScratch walk_scratchS;

}  // namespace

void Ytile_walked_strips(const YRECT *rects, long count, const YRECT *area, std::vector<YRECT> &out) {
  constexpr double kEdge = YTILE_MAX;
  out.clear();
  if (!area || (!rects && count > 0)) return;
  const YRECT a = {std::max(area->x1, -kEdge), std::max(area->y1, -kEdge), std::min(area->x2, kEdge),
                   std::min(area->y2, kEdge)};
  if (!(a.x1 < a.x2 && a.y1 < a.y2)) return;  // NaN sides too
  std::vector<YRECT> &in = walk_scratchS.in;
  std::vector<double> &ys = walk_scratchS.ys;
  std::vector<WalkStrip> &strips = walk_scratchS.strips;
  std::vector<int> &below = walk_scratchS.below, &row = walk_scratchS.row;
  in.clear();
  for (long i = 0; i < count; i++) {
    const YRECT &r = rects[i];
    const YRECT c = {std::max(r.x1, a.x1), std::max(r.y1, a.y1), std::min(r.x2, a.x2), std::min(r.y2, a.y2)};
    if (c.x1 < c.x2 && c.y1 < c.y2) in.push_back(c);
  }
  if (in.size() <= 1) {
    out = in;
    return;
  }
  // Rectangles side by side share their edges: one equal to either of the
  // last two kept is left out before the sort.
  ys.assign({-kEdge, kEdge});
  auto edge = [&ys](double y) {
    if (y != ys.end()[-1] && y != ys.end()[-2]) ys.push_back(y);
  };
  for (const YRECT &r : in) edge(r.y1), edge(r.y2);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::sort(in.begin(), in.end(), [](const YRECT &p, const YRECT &q) { return p.x1 < q.x1; });
  strips.clear();
  below.clear();
  for (size_t k = 0; k + 1 < ys.size(); k++) {
    const double y1 = ys[k], y2 = ys[k + 1];
    row.clear();
    size_t under = 0;
    auto run = [&](double x1, double x2, bool solid) {
      if (!(x1 < x2)) return;
      while (under < below.size() && strips[static_cast<size_t>(below[under])].r.x1 < x1) under++;
      if (under < below.size()) {
        WalkStrip &s = strips[static_cast<size_t>(below[under])];
        if (s.r.x1 == x1 && s.r.x2 == x2 && s.solid == solid) {
          s.r.y2 = y2;
          row.push_back(below[under]);
          return;
        }
      }
      strips.push_back({{x1, y1, x2, y2}, solid, row.empty() ? -1 : row.back(), -1, -1});
      row.push_back(static_cast<int>(strips.size()) - 1);
    };
    double x = -kEdge, start = 0;
    bool open = false;
    for (const YRECT &r : in) {
      if (!(r.y1 <= y1 && r.y2 >= y2)) continue;
      if (open && r.x1 <= x) {
        x = std::max(x, r.x2);
        continue;
      }
      if (open) run(start, x, true);
      run(x, r.x1, false);
      start = r.x1, x = r.x2, open = true;
    }
    if (open) run(start, x, true);
    run(x, kEdge, false);
    below.swap(row);
  }
  // Each strip meeting the area goes first in its leader's list (the
  // leader meets the area too) or in the walk's, so bottom to top puts
  // each list top to bottom.
  int walk_first = -1;
  for (size_t i = 0; i < strips.size(); i++) {
    WalkStrip &s = strips[i];
    if (!(s.r.x1 < a.x2 && s.r.x2 > a.x1 && s.r.y1 < a.y2 && s.r.y2 > a.y1)) continue;
    int &head = s.r.x1 <= a.x1 ? walk_first : strips[static_cast<size_t>(s.left)].first;
    s.next = head;
    head = static_cast<int>(i);
  }
  auto walk = [&](auto &self, int i) -> void {
    for (; i >= 0; i = strips[static_cast<size_t>(i)].next) {
      const WalkStrip &t = strips[static_cast<size_t>(i)];
      if (t.solid) out.push_back(t.r);
      self(self, t.first);
    }
  };
  walk(walk, walk_first);
}
