// The window's views of things other than the design: a mapped tile file,
// drawn tile by tile, and the world window around it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "pictrel.h"
#include "shell.h"
#include "window.h"
#include "yscale.h"
#include "ytilemap.h"

int tilemap_swapped;

namespace {

YRECT tile_rect(YTILEMAP_TILE *tile, bool swapped) {
  YRECT r;
  Ytilemap_rect(tile, &r);
  if (swapped) std::swap(r.x1, r.y1), std::swap(r.x2, r.y2);
  return r;
}

}  // namespace

void frame_world_window(double x1, double y1, double x2, double y2) {
  double *area = graphics_draw_area();
  area[0] = x1, area[1] = y1, area[2] = x2, area[3] = y2;
  const double margin = std::trunc(std::trunc(std::max(x2 - x1, y2 - y1)) / 10);
  ICsetwindow(x1 - margin, y1 - margin, x2 + margin, y2 + margin, Yscale_get(), Yscale_power());
}

// A map holding only space leaves the window as it was.
void tilemap_window(TileMap *map, int swapped) {
  double x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
  for (YTILEMAP_TILE *t = Ytilemap_enum_all(map, nullptr); t; t = Ytilemap_enum_all(map, t)) {
    if (!t->data) continue;
    const YRECT r = tile_rect(t, swapped);
    x1 = std::min(x1, r.x1), y1 = std::min(y1, r.y1), x2 = std::max(x2, r.x2), y2 = std::max(y2, r.y2);
  }
  if (x1 < x2 && y1 < y2) frame_world_window(x1, y1, x2, y2);
}

void draw_tilemap(TileMap *map, int swapped) {
  for (YTILEMAP_TILE *t = Ytilemap_enum_all(map, nullptr); t; t = Ytilemap_enum_all(map, t)) {
    if (!t->data && !(gmodeG & GMODE_SPACE_TILES)) continue;
    const YRECT r = tile_rect(t, swapped);
    _ICdrawRect(r.x1, r.y1, r.x2, r.y2, t->data ? 5 : 2, nullptr);
  }
}

void free_tilemap(TileMap *map) {
  Ytilemap_unmap(map);
  Ytilemap_free(map);
}
