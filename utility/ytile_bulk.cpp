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
  // The searches that follow start from a grid laid out over the new tiles.
  if (count > 0) Ytile_build_lookup(plane);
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
