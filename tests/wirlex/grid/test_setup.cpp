// The grid built from the design: obstacles, blocked cuts and pin areas from
// the real planes, checked point by point against the rule, and the ports of
// a pin with the warnings for points outside the grid.
#include <gtest/gtest.h>

#include "grid_fixture.h"

using namespace grid_fixture;

namespace {

using GridSetup = GridTest;

// Whether the box of one step around the point overlaps the rectangle.
bool meets(int layer, RGRIDPOINT *p, const YRECT &r) {
  UGRL u = rgrid2ugrl(p);
  RGRL at = ugrl2rgrl(&u);
  double sx = ginfoG->x_step[layer], sy = ginfoG->y_step[layer];
  return at.x - sx < r.x2 && at.x + sx > r.x1 && at.y - sy < r.y2 && at.y + sy > r.y1;
}

TEST_F(GridSetup, ObstaclesBlockedCutsAndPinAreasFollowTheRule) {
  YRECT obstacle = N(2100, 2100, 2300, 2300), unowned_pin = N(5000, 1000, 5200, 1100), pin = N(3500, 500, 3600, 700);
  int cut = via_layer_below(2);
  ASSERT_GT(cut, 0);
  YRECT cut_obstacle = N(6000, 3000, 6100, 3100);
  ztest::captured([&] {
    tile_create(PLANE_REAL, 1, &obstacle, 0, TD_OBS);
    tile_create(PLANE_REAL, 1, &unowned_pin, 0, TD_PIN);
    tile_create(PLANE_REAL, 1, &pin, 3, TD_PIN);
    tile_create(PLANE_REAL, cut, &cut_obstacle, 0, TD_OBS);
  });
  build(N(0, 0, 8000, 4000));
  rgridMapObstacles();
  long obstacles = 0, blocked = 0, wrong = 0;
  for (RGRIDPOINT *p = rgrid_enumerate(1, nullptr); p; p = rgrid_enumerate(1, p)) {
    bool want = meets(1, p, obstacle) || meets(1, p, unowned_pin);
    obstacles += want;
    if (((p->flags & GRID_OBSTACLE) != 0) != want) wrong++;
    if ((p->flags & GRID_PIN_AREA) && !meets(1, p, pin)) {
      // The pin's spacing area, snapped outward, may reach one point further.
      UGRL u = rgrid2ugrl(p);
      RGRL at = ugrl2rgrl(&u);
      double s = common_spacing(1, 3, 0) + ginfoG->x_step[1];
      if (at.x < pin.x1 - s || at.x > pin.x2 + s || at.y < pin.y1 - s || at.y > pin.y2 + s) wrong++;
    }
    if (meets(1, p, pin) && !(p->flags & GRID_PIN_AREA)) wrong++;
  }
  for (RGRIDPOINT *p = rgrid_enumerate(2, nullptr); p; p = rgrid_enumerate(2, p)) {
    bool want = meets(2, p, cut_obstacle);
    blocked += want;
    if (((p->flags & GRID_VIA_BLOCKED) != 0) != want) wrong++;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(obstacles, 4 + 4);
  EXPECT_GT(blocked, 0);
  // A second mapping only adds.
  unsigned before = at(1, 4, 4)->flags;
  rgridMapObstacles();
  EXPECT_EQ(at(1, 4, 4)->flags, before);
}

TEST_F(GridSetup, PortsInsideAndOutsideTheGrid) {
  build(N(0, 0, 8000, 4000));
  PinTile tiles[4] = {};
  tiles[1] = {N(980, 980, 1520, 1020), tiledata(TD_PIN, 1, 3)};    // holds (1000, 1000) and (1500, 1000)
  tiles[2] = {N(-3000, 980, -2000, 1020), tiledata(TD_PIN, 1, 3)};  // outside the grid
  tiles[3] = {N(1100, 1100, 1200, 1200), tiledata(TD_PIN, 1, 3)};   // narrower than a step: no point
  YMPIN model{};
  model.name = const_cast<char *>("A");
  YINST inst{};
  inst.name = const_cast<char *>("I1");
  RouterGpin pin{};
  pin.mpin = &model;
  pin.inst = &inst;
  pin.tiles = tiles;
  pin.ntiles = 3;
  std::string out = ztest::captured([&] { grCreateGoalPorts(&inst, &pin); });
  EXPECT_EQ(count_of(out, "Port of (I1,A) placed outside grid.\n"), 1) << out;
  EXPECT_EQ(count_of(out, "grCreatePinGoals"), count_of(out, "placed outside grid")) << out;
  long ports = 0;
  for (RGRIDPOINT *p = rgrid_enumerate(1, nullptr); p; p = rgrid_enumerate(1, p)) ports += (p->flags & GRID_PORT) != 0;
  EXPECT_EQ(ports, 2);
  EXPECT_TRUE(at(1, 2, 2)->flags & GRID_PORT);
  EXPECT_TRUE(at(1, 2, 3)->flags & GRID_PORT);
  EXPECT_TRUE(at(1, 2, 2)->flags & GRID_PIN_AREA);
}

}  // namespace
