// The three-metal technology with a routing grid built over a small
// boundary: M1 (horizontal) and M3 on one grid, M2 (vertical) on another,
// so that M2 gets a down map.  Each test builds its grid and frees it.
#pragma once
#include <string>

#include "../planes/router_seams.h"
#include "../planes/tech3_fixture.h"
#include "search.h"
#include "testsupport.h"

namespace grid_fixture {

struct LayerGrid {
  double xs, xo, ys, yo;
};

// The layer grids in nanometres, set in the technology record.
inline void set_grids(const LayerGrid (&g)[3]) {
  for (int l = 1; l <= 3; l++) {
    _Ygrid_setx(layer_grid(l), nm(g[l - 1].xs), nm(g[l - 1].xo));
    _Ygrid_sety(layer_grid(l), nm(g[l - 1].ys), nm(g[l - 1].yo));
  }
}

constexpr LayerGrid kGrids[3] = {{500, 0, 500, 0}, {600, 0, 600, 0}, {500, 0, 500, 0}};

// Builds the planes over the boundary (nanometres); what was printed.
inline std::string build(const YRECT &boundary, const LayerGrid (&g)[3] = kGrids, int *status = nullptr) {
  load_tech3();
  rgridFree();
  set_grids(g);
  int built = 0;
  std::string out = ztest::captured([&] { built = rgridBuildPlanes(boundary); });
  if (status) *status = built;
  return out;
}

inline RGRIDPOINT *at(int layer, int row, int col) {
  UGRL u{layer, row, col};
  return rgridExists(&u);
}

// An obstacle tile on the point (a square of 100 nm about it) in the real
// plane, and the point's mark.
inline void obstacle(int layer, int row, int col) {
  UGRL u{layer, row, col};
  RGRL c = ugrl2rgrl(&u);
  YRECT r{c.x - nm(50), c.y - nm(50), c.x + nm(50), c.y + nm(50)};
  tile_create(PLANE_REAL, layer, &r, 0, TD_OBS);
  rgridExists(&u)->flags |= GRID_OBSTACLE;
}

// Empties the real planes of the routing layers.
inline void clear_planes() {
  for (int l = 1; l <= router_tech()->nrouting; l++) Ytile_empty(rtilesG[l]);
}

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override { load_tech3(); }
  void TearDown() override {
    clear_planes();
    ztest::captured([] {
      rgridFree();
      grBackTraceFree();
    });
  }
};

}  // namespace grid_fixture
