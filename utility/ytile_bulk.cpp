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
// the tiles on its right whose lower-left corner (raised to the area's
// bottom) lies on its right side, from top to bottom.
namespace {

// The strips' scratch space, kept from call to call: the callers are many
// and their rectangles few.
struct WalkStrip {
  YRECT r;
  bool solid;
};
struct WalkScratch {
  std::vector<YRECT> in;
  std::vector<double> ys;
  std::vector<WalkStrip> strips;
  std::vector<size_t> below, row, live;  // a row's strips left to right; those meeting the area
  std::vector<std::pair<double, size_t>> lefts;
};
WalkScratch walk_scratchS;

}  // namespace

void Ytile_walked_strips(const YRECT *rects, long count, const YRECT *area, std::vector<YRECT> &out) {
  constexpr double kEdge = YTILE_MAX;
  out.clear();
  if (!area || (!rects && count > 0)) return;
  const YRECT a = {std::max(area->x1, -kEdge), std::max(area->y1, -kEdge), std::min(area->x2, kEdge),
                   std::min(area->y2, kEdge)};
  std::vector<YRECT> &in = walk_scratchS.in;
  std::vector<double> &ys = walk_scratchS.ys;
  std::vector<WalkStrip> &strips = walk_scratchS.strips;
  std::vector<size_t> &below = walk_scratchS.below, &row = walk_scratchS.row, &live = walk_scratchS.live;
  in.clear();
  for (long i = 0; i < count; i++) {
    const YRECT &r = rects[i];
    const YRECT c = {std::max(r.x1, a.x1), std::max(r.y1, a.y1), std::min(r.x2, a.x2), std::min(r.y2, a.y2)};
    if (c.x1 < c.x2 && c.y1 < c.y2) in.push_back(c);
  }
  if (in.empty()) return;
  ys.assign({-kEdge, kEdge});
  for (const YRECT &r : in) ys.push_back(r.y1), ys.push_back(r.y2);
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
      while (under < below.size() && strips[below[under]].r.x1 < x1) under++;
      if (under < below.size()) {
        WalkStrip &s = strips[below[under]];
        if (s.r.x1 == x1 && s.r.x2 == x2 && s.solid == solid) {
          s.r.y2 = y2;
          row.push_back(below[under]);
          return;
        }
      }
      strips.push_back({{x1, y1, x2, y2}, solid});
      row.push_back(strips.size() - 1);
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
  live.clear();
  for (size_t i = 0; i < strips.size(); i++) {
    const YRECT &r = strips[i].r;
    if (r.x1 < a.x2 && r.x2 > a.x1 && r.y1 < a.y2 && r.y2 > a.y1) live.push_back(i);
  }
  std::sort(live.begin(), live.end(), [&strips](size_t p, size_t q) { return strips[p].r.y1 > strips[q].r.y1; });
  // Among many strips, those on a tile's right come from the strips sorted
  // by their left sides (each side's in the walk's order) instead of a pass
  // over all; among few the pass costs less than the sort.
  constexpr size_t kFewStrips = 16;
  std::vector<std::pair<double, size_t>> &lefts = walk_scratchS.lefts;
  lefts.clear();
  if (live.size() > kFewStrips) {
    for (size_t k = 0; k < live.size(); k++) lefts.push_back({strips[live[k]].r.x1, k});
    std::sort(lefts.begin(), lefts.end());
  }
  auto walk = [&](auto &self, const WalkStrip &t) -> void {
    if (t.solid) out.push_back(t.r);
    auto next = [&](const WalkStrip &s) {
      const double y = std::max(s.r.y1, a.y1);
      if (s.r.x1 == t.r.x2 && y >= t.r.y1 && y < t.r.y2) self(self, s);
    };
    if (lefts.empty()) {
      for (size_t i : live) next(strips[i]);
      return;
    }
    for (auto k = std::lower_bound(lefts.begin(), lefts.end(), std::pair{t.r.x2, size_t{0}});
         k != lefts.end() && k->first == t.r.x2; ++k)
      next(strips[live[k->second]]);
  };
  for (size_t i : live)
    if (strips[i].r.x1 <= a.x1) walk(walk, strips[i]);
}
