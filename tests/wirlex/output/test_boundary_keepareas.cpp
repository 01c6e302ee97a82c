// The routing boundary computed from the fixture's cells, pins and routing,
// the keep areas the creation form records, and where the pad hook meets a
// pin's net.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver.h"
#include "keepin.h"
#include "pads.h"
#include "program_fixture.h"
#include "rules.h"

namespace test_boundary_keepareas {

namespace {

using program_fixture::U;
Tcl_Interp *interp;

YGPIN *pin_of(const char *inst, const char *name) {
  YINST *i = Ystructure_inst_find(inst);
  for (YGPIN *p = i ? i->pins : nullptr; p; p = p->next)
    if (p->mpin && strcmp(p->mpin->name, name) == 0) return p;
  return nullptr;
}

class Boundary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fixture::dir) return;
    program_fixture::load();
    interp = Tcl_CreateInterp();
  }
  void TearDown() override {
    add_keepins_op(KEEPIN_OP_REMOVE, nullptr, KEEPIN_BOTH);
    remove_keepins(nullptr);
  }
  // left, bottom, right, top in microns.
  static std::vector<double> microns(const double rect[4]) {
    return {rect[0] / U(1), rect[2] / U(1), rect[1] / U(1), rect[3] / U(1)};
  }
};

using ::testing::DoubleNear;
using ::testing::ElementsAre;

TEST_F(Boundary, FromCellsPinsAndRouting) {
  double rect[4] = {1, 2, 3, 4};
  EXPECT_EQ(compute_boundary(0, 1, 1, rect), 0);
  EXPECT_THAT(microns(rect), ElementsAre(1 / U(1), 3 / U(1), 2 / U(1), 4 / U(1)));  // untouched

  constexpr double e = 1e-9;
  // The cells and the macro below them; the row cells' supply pins reach
  // 0.2 above the cells.
  ASSERT_EQ(compute_boundary(1, 0, 0, rect), 1);
  EXPECT_THAT(microns(rect), ElementsAre(DoubleNear(0, e), DoubleNear(-8, e), DoubleNear(16, e), DoubleNear(4.2, e)));
  // Net c's routing reaches 0.05 left of u1 and its via 0.05 above the pins.
  ASSERT_EQ(compute_boundary(1, 1, 1, rect), 1);
  EXPECT_THAT(microns(rect),
              ElementsAre(DoubleNear(-0.05, e), DoubleNear(-8, e), DoubleNear(16, e), DoubleNear(4.25, e)));

  // A keepout in the planes counts as routing; a fence's walls do not.
  double kx[] = {0, U(30), U(31)}, ky[] = {0, U(30), U(31)};
  keepin_add(kx, ky, 2, 1, KEEPIN_KEEPOUT);
  double fx[] = {0, U(-40), U(-30)}, fy[] = {0, U(-40), U(-30)};
  keepin_add(fx, fy, 2, 1, KEEPIN_FENCE);
  add_keepins();
  ASSERT_EQ(compute_boundary(1, 1, 1, rect), 1);
  EXPECT_THAT(microns(rect),
              ElementsAre(DoubleNear(-0.05, e), DoubleNear(-8, e), DoubleNear(31, e), DoubleNear(31, e)));
  // Without routing neither counts.
  ASSERT_EQ(compute_boundary(1, 0, 1, rect), 1);
  EXPECT_THAT(microns(rect), ElementsAre(DoubleNear(0, e), DoubleNear(-8, e), DoubleNear(16, e), DoubleNear(4.2, e)));
}

TEST_F(Boundary, KeepAreaRecords) {
  struct Case {
    std::vector<const char *> words;
    int code;
    int layer, options, points;
    std::vector<double> xy;  // microns, in stored order
  } cases[] = {
      // Two corners become the four-point rectangle.
      {{"icadd_keepout", "-layer", "M2", "1", "2", "3", "4"}, TCL_OK, 2, KEEPIN_MADE, 4, {1, 2, 1, 4, 3, 4, 3, 2}},
      {{"icadd_keepout", "INVERSE", "-ADJUST", "-layer", "ALL", "0", "0", "5", "5"},
       TCL_OK,
       0,
       KEEPIN_MADE | KEEPIN_INVERSE | KEEPIN_ADJUST_PINS,
       4,
       {0, 0, 0, 5, 5, 5, 5, 0}},
      // Layer id 5 (M3) is kept as its routing index.
      {{"icadd_keepin", "-layer", "5", "0", "0", "0", "4", "2", "4", "2", "2", "4", "2", "4", "0"},
       TCL_OK,
       3,
       KEEPIN_MADE,
       6,
       {0, 0, 0, 4, 2, 4, 2, 2, 4, 2, 4, 0}},
      {{"icadd_keepout", "-layer", "M1", "0", "0", "1", "1", "2", "2"}, TCL_ERROR, 0, 0, 0, {}},
      {{"icadd_keepout", "-layer", "M1", "0", "0", "1", "1", "2", "2", "3", "3"}, TCL_ERROR, 0, 0, 0, {}},
      {{"icadd_keepout", "-layer", "M1", "0", "0", "1", "y"}, TCL_ERROR, 0, 0, 0, {}},
  };
  for (Case &c : cases) {
    KEEPIN *before = keepinsG;
    const int shape = strcmp(c.words[0], "icadd_keepin") == 0 ? KEEPIN_FENCE : KEEPIN_KEEPOUT;
    ztest::captured([&] {
      EXPECT_EQ(add_keep_area(shape, interp, static_cast<int>(c.words.size()), c.words.data()), c.code)
          << c.words.size();
    });
    if (c.code != TCL_OK) {
      EXPECT_EQ(keepinsG, before);  // nothing recorded
      continue;
    }
    KEEPIN *k = keepinsG;
    ASSERT_NE(k, before);
    EXPECT_EQ(k->next, before);
    EXPECT_EQ(k->shape, shape);
    EXPECT_EQ(k->layer, c.layer);
    EXPECT_EQ(k->options, c.options);
    EXPECT_EQ(k->is_virtual, 0);
    ASSERT_EQ(k->outline->n, c.points);
    for (int i = 1; i <= c.points; i++) {
      EXPECT_DOUBLE_EQ(k->outline->x[i], U(c.xy[2 * i - 2])) << i;
      EXPECT_DOUBLE_EQ(k->outline->y[i], U(c.xy[2 * i - 1])) << i;
    }
  }
}

TEST_F(Boundary, PadMeetsThePinOrItsNetsRouting) {
  double saved[4];
  std::copy(SAcoreG, SAcoreG + 4, saved);
  // A core (left, right, bottom, top) crossed by net c's M2 wire that runs
  // right to x 10.2 at y -2.4 .. -2.2.
  SAcoreG[0] = U(0), SAcoreG[1] = U(9), SAcoreG[2] = U(-3), SAcoreG[3] = U(5);
  YGPIN *z = pin_of("u3", "Z");  // on net c: M1 (5.4 1) (5.8 3)
  YGPIN *a = pin_of("u1", "A");  // on net b, which has no routing
  ASSERT_TRUE(z && a);
  ASSERT_EQ(rpin(a)->ntiles, 1);
  const YRECT ra = rpin(a)->tiles[1].rect;
  struct Case {
    YGPIN *pin;
    const double *target;
    int side;
    double x, y;  // internal units
  };
  const double far_right[4] = {U(20), U(0), U(21), U(1)};
  const Case cases[] = {
      // The wire crosses the right edge: met on the edge at its middle.
      {z, nullptr, SAPAD_RIGHT, U(9), U(-2.3)},
      // Without routing: the tile's own edge facing the side, at its middle.
      {a, nullptr, SAPAD_LEFT, ra.x1, std::round((ra.y1 + ra.y2) / 2)},
      {a, nullptr, SAPAD_TOP, std::round((ra.x1 + ra.x2) / 2), ra.y2},
      {a, nullptr, SAPAD_BOTTOM, std::round((ra.x1 + ra.x2) / 2), ra.y1},
      // Towards a target: the tile's end nearer to it, the lower end where
      // they overlap.
      {a, far_right, SAPAD_LEFT, ra.x2, std::max(ra.y1, U(0))},
  };
  for (const Case &c : cases) {
    double x = -1, y = -1;
    pad_pin_position(c.pin, c.target, &x, &y, c.side);
    EXPECT_DOUBLE_EQ(x, c.x) << c.side;
    EXPECT_DOUBLE_EQ(y, c.y) << c.side;
  }
  pad_hook_state_free();
  std::copy(saved, saved + 4, SAcoreG);
}

}  // namespace

}  // namespace test_boundary_keepareas
