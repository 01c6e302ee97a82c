// The instances of the loaded design drawn again into emptied real and wire
// planes, as the input draws them and the plain way: with every plane
// keeping its history, each paint cuts and merges its whole area.  The
// planes have one cut per colouring, so both drawings must give the same
// tiles with the same data words.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "input.h"
#include "ydeck.h"
#include "ymessage.h"

namespace drawing {

// plane kind (0 real, 1 wires), layer, rectangle, data word
using Tile = std::tuple<int, int, double, double, double, double, void *>;

inline void silent(const char *, int, void *) {}

inline std::vector<Tile> redraw(bool whole) {
  RouterTech *t = router_tech();
  YTILEPLANE **kinds[] = {rtilesG, wiresG};
  YDECK *deck = Ydeck_init();
  for (YTILEPLANE **planes : kinds)
    for (int i = 1; i <= t->nlayers; i++) {
      Ytile_empty(planes[i]);
      if (whole) Ytile_history_enable(planes[i], deck);
    }
  Ymessage_func(silent, YMSGHOOK_OTHER, nullptr, 0);
  dsn_violationsG = 0;
  add_insts_to_database(PLANE_REAL, 0, 1);
  Ymessage_func_delete(silent);
  std::vector<Tile> tiles;
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
  for (int kind = 0; kind < 2; kind++)
    for (int i = 1; i <= t->nlayers; i++) {
      YTILEPLANE *p = kinds[kind][i];
      Ytile_history_disable(p);
      for (YTILE *tile = Ytile_enumerate(p, &all, nullptr); tile; tile = Ytile_enumerate(p, &all, tile)) {
        Ytile_rect(tile, &r);
        tiles.emplace_back(kind, i, r.x1, r.y1, r.x2, r.y2, tile->data);
      }
    }
  Ydeck_free(deck, [](void *c) { Ytile_history_free(static_cast<YTILE_CHANGE *>(c)); });
  return tiles;
}

inline std::string describe(const Tile &tile) {
  auto [kind, layer, x1, y1, x2, y2, data] = tile;
  char text[160];
  snprintf(text, sizeof text, "%s layer %d [%g %g %g %g] %p", kind ? "wires" : "real", layer, x1, y1, x2, y2, data);
  return text;
}

// Both drawings tile by tile; `least` tiles at least, so that a design that
// failed to load does not pass.
inline void expect_same_drawings(size_t least) {
  std::vector<Tile> plain = redraw(true), drawn = redraw(false);
  EXPECT_GE(plain.size(), least);
  size_t n = std::min(plain.size(), drawn.size()), k = 0;
  while (k < n && plain[k] == drawn[k]) k++;
  EXPECT_EQ(drawn.size(), plain.size());
  if (k < n) ADD_FAILURE() << "tile " << k << ": " << describe(drawn[k]) << " drawn the plain way: " << describe(plain[k]);
}

}  // namespace drawing
