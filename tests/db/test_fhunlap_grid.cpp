#include <gtest/gtest.h>

#include "legalise.h"
#include "rules.h"
#include "sapad_testkit.h"
#include "structure.h"

namespace {

// A model with boundary (-10, -5)..(10, 5) and foreign origin (3, 1).
YMODEL *model() {
  YMODEL *m = padtest::model("M", 20, 10, YMODEL_STANDARD);
  m->foreign_x = 3;
  m->foreign_y = 1;
  return m;
}

double up(double v) {
  FHunlap_grid_up(&v);
  return v;
}
double down(double v) {
  FHunlap_grid_down(&v);
  return v;
}

// The grids are process-wide, so the steps run in order in one test.
TEST(FHunlapGrid, SiteGridAndTheManufacturingGrid) {
  // No grid, and steps of 1.0 with a manufacturing grid of 1.0 make none.
  FHunlap_grid_init(1.0, 0, 1.0, 0);
  EXPECT_EQ(FHunlap_grid_data(), nullptr);
  EXPECT_DOUBLE_EQ(up(12.3), 12.3);
  FHunlap_gengrid_init(1.0, 0, 1.0, 0, FHGRID_CENTER);
  EXPECT_EQ(FHunlap_gengrid_data(), nullptr);
  YINST inst{};
  inst.model = model();
  inst.x = 101, inst.y = 52;
  double dx = 9, dy = 9, x = 7, y = 8;
  FHunlap_gengrid_up(&inst, &dx, &dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  EXPECT_EQ(FHunlap_gengrid_proposed_up(&inst, &x, &y, 0), nullptr);

  // A grid of its own: x step 4 from 1; along-row values use the x axis.
  FHunlap_grid_init(4, 1, 10, 0);
  ASSERT_NE(FHunlap_grid_data(), nullptr);
  EXPECT_DOUBLE_EQ(up(6), 9);
  EXPECT_DOUBLE_EQ(down(6), 5);
  EXPECT_DOUBLE_EQ(up(9), 9);
  // Steps of 1.0 with a manufacturing grid of 1.0 leave that grid.
  FHunlap_grid_init(1.0, 0, 1.0, 0);
  EXPECT_DOUBLE_EQ(up(6), 9);

  // A manufacturing grid of 5 internal units replaces steps of 1.0.
  ASSERT_NE(Yscale_manufacturing_grid("0.005"), nullptr);
  Yscale_set(1000, -1);
  ASSERT_DOUBLE_EQ(Yscale_mgrid_value(0), 5);
  FHunlap_grid_init(1.0, 3, 1.0, 3);
  EXPECT_DOUBLE_EQ(up(11), 15);
  EXPECT_DOUBLE_EQ(down(11), 10);
  EXPECT_DOUBLE_EQ(down(-1), -5);
}

TEST(FHunlapGrid, GeneralGridReferencePoints) {
  YINST inst{};
  inst.model = model();
  inst.x = 101, inst.y = 52;
  struct Case {
    int reference, orient;
    double dx_up, dy_up, dx_down, dy_down;
  };
  // Grid 10 x 10 from 0.  Centre (101, 52); lower-left of the box
  // (91, 47), or (96, 42) turned by 90 degrees; less the foreign origin
  // (3, 1), swapped to (1, 3) when turned.
  const Case cases[] = {
      {FHGRID_CENTER, 0, 9, 8, -1, -2},
      {1, 0, 9, 3, -1, -7},
      {FHGRID_FOREIGN, 0, 2, 4, -8, -6},  // (88, 46)
      {FHGRID_FOREIGN, 4, 5, 1, -5, -9},  // (95, 39)
      {FHGRID_FOREIGN, 6, 5, 1, -5, -9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reference * 10 + c.orient);
    FHunlap_gengrid_init(10, 0, 10, 0, c.reference);
    ASSERT_NE(FHunlap_gengrid_data(), nullptr);
    EXPECT_EQ(FHunlap_gengrid_data()->reference, c.reference);
    inst.orient = static_cast<unsigned char>(c.orient);
    double dx, dy;
    FHunlap_gengrid_up(&inst, &dx, &dy);
    EXPECT_DOUBLE_EQ(dx, c.dx_up);
    EXPECT_DOUBLE_EQ(dy, c.dy_up);
    FHunlap_gengrid_down(&inst, &dx, &dy);
    EXPECT_DOUBLE_EQ(dx, c.dx_down);
    EXPECT_DOUBLE_EQ(dy, c.dy_down);
    // The same centre proposed in the orientation moves by the same offsets.
    double x = 101, y = 52;
    EXPECT_EQ(FHunlap_gengrid_proposed_up(&inst, &x, &y, c.orient), &y);
    EXPECT_DOUBLE_EQ(x, 101 + c.dx_up);
    EXPECT_DOUBLE_EQ(y, 52 + c.dy_up);
    x = 101, y = 52;
    FHunlap_gengrid_proposed_down(&inst, &x, &y, c.orient);
    EXPECT_DOUBLE_EQ(x, 101 + c.dx_down);
    EXPECT_DOUBLE_EQ(y, 52 + c.dy_down);
  }
}

}  // namespace
