// Centerline segments as tiles on the three-metal technology: the rectangles
// of straight and L segments, the wire and via tiles laid, the via centre
// snapped to the via's grid inside its valid range, the vias of a stack on
// one centre, via arrays, and the via area rules.
#include <gtest/gtest.h>

#include <cmath>

#include "../planes/tech3_fixture.h"
#include "route_seams.h"
#include "rules.h"
#include "yinterval.h"

namespace test_clseg {

namespace {

double U(double microns) { return Yscale_in(microns); }

class Clseg : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_tech3(); }
  static RouterVia *via(const char *name) {
    for (int i = 1; i <= router_tech()->nvias; i++)
      if (std::string(router_tech()->vias[i]->name) == name) return router_tech()->vias[i];
    return nullptr;
  }
  static ClSegment *segment(double x1, double y1, double x2, double y2, int shape, int layer = 1) {
    ClSegment *s = clseg_new();
    s->x1 = x1, s->y1 = y1, s->x2 = x2, s->y2 = y2;
    s->shape = static_cast<unsigned char>(shape);
    s->layer = layer;
    return s;
  }
  static TILEDATA *at(int kind, int layer, double x, double y) {
    YTILE *t = Ytile_find(tile_plane(kind, layer), x, y);
    return t ? static_cast<TILEDATA *>(t->data) : nullptr;
  }
};

TEST_F(Clseg, RectanglesOfStraightAndLSegments) {
  struct Case {
    int shape;
    int count;
    YRECT first, second;
  } cases[] = {
      {5, 2, {10, 0, 10, 5}, {0, 5, 10, 5}},  {6, 2, {0, 0, 0, 5}, {0, 5, 10, 5}},
      {9, 2, {10, 0, 10, 5}, {0, 0, 10, 0}},  {10, 2, {0, 0, 0, 5}, {0, 0, 10, 0}},
      {3, 1, {0, 0, 10, 5}, {}},              {12, 1, {0, 0, 10, 5}, {}},
  };
  for (const Case &c : cases) {
    ClSegment *s = segment(10, 5, 0, 0, c.shape);  // end before start: the extents are sorted
    YRECT a{}, b{};
    ASSERT_EQ(clf_tile_dimensions(s, &a, &b), c.count) << c.shape;
    EXPECT_EQ(std::vector<double>({a.x1, a.y1, a.x2, a.y2}),
              std::vector<double>({c.first.x1, c.first.y1, c.first.x2, c.first.y2}))
        << c.shape;
    if (c.count == 2) {
      EXPECT_EQ(std::vector<double>({b.x1, b.y1, b.x2, b.y2}),
                std::vector<double>({c.second.x1, c.second.y1, c.second.x2, c.second.y2}))
          << c.shape;
    }
    free_clpath(s);
  }
}

TEST_F(Clseg, SegmentsBecomeMetalGrownByTheHalfWidthAndViasArePlaced) {
  EXPECT_EQ(add_centerline_segments(PLANE_REAL, nullptr, 0, 0), 1);
  // An L of shape 9 from (100, 0) to (110, 5) microns on M1, then a via to M2.
  ClSegment *l = segment(U(100), 0, U(110), U(5), 9);
  ClSegment *v = segment(U(110), U(5), U(110), U(5), 12);
  v->state = CL_VIA;
  v->via = via("via12");
  v->via_x = U(110), v->via_y = U(5);
  v->via_area = {U(109), U(4), U(111), U(6)};
  l->next = v, v->prev = l;
  EXPECT_EQ(add_centerline_segments(PLANE_REAL, l, 0, 0), 0);
  double h = router_tech()->half_width[1];
  ASSERT_NE(at(PLANE_REAL, 1, U(110), U(2)), nullptr);  // the vertical leg at the larger x
  ASSERT_NE(at(PLANE_REAL, 1, U(105), 0), nullptr);     // the horizontal leg at the lower y
  EXPECT_EQ(at(PLANE_REAL, 1, U(105), 0)->flags, TD_METAL);
  EXPECT_NE(at(PLANE_REAL, 1, U(100) - h + 1, 0), nullptr);
  EXPECT_EQ(at(PLANE_REAL, 1, U(100) - h - 1, 0), nullptr);
  EXPECT_EQ(at(PLANE_REAL, 1, U(105), U(5)), nullptr);  // not the other L
  RouterVia *v12 = via("via12");
  EXPECT_NE(at(PLANE_REAL, v12->cut, U(110), U(5)), nullptr);
  ASSERT_NE(at(PLANE_REAL, 2, U(110), U(5)), nullptr);
  EXPECT_EQ(net_repaint_type(0), 2);
}

TEST_F(Clseg, ViaCentresAreSnappedToTheViaGridInsideTheValidRange) {
  double e = Yscale_effective_epsilon();
  RouterVia grid = *via("via12");
  struct Case {
    double offset, centre, lo, hi, want;
  } cases[] = {
      {0, 10.3 * e, 0, 100 * e, 10 * e},                 // a multiple of the epsilon grid
      {0.25 * e, 10.3 * e, 0, 100 * e, 10.25 * e},       // ... shifted by the grid offset
      {0, 10 * e, 20.2 * e, 20.6 * e, 20 * e},           // narrower than a step: the low end snapped
      {0, 10 * e, 20 * e, 30 * e, 20 * e},               // outside: the nearer snapped end of the range
  };
  for (const Case &c : cases) {
    grid.x_grid_offset = c.offset;
    ClSegment *s = segment(0, 0, 100 * e, 0, 3);
    s->via = &grid;
    s->via_x = c.centre;
    s->via_area = {c.lo, 0, c.hi, 0};
    double x = 0, y = 0;
    calc_via_placement(s, &x, &y, 1);
    EXPECT_NEAR(x, c.want, 1e-9) << c.offset << " " << c.centre;
    EXPECT_TRUE(s->state2 & CL_FIXED_X);
    s->via_x = -1;  // fixed: the stored centre is answered
    calc_via_placement(s, &x, &y, 1);
    EXPECT_EQ(x, -1);
    free_clpath(s);
  }
}

// The vias of a stack share one centre: a later member stands where the
// first was placed, not at the end of the wire before the stack, whose
// centre line may still be the one laid before the vias were adjusted.
TEST_F(Clseg, ALaterViaOfAStackStandsOnTheFirstOnesCentre) {
  auto via_record = [&](const char *name, int layer, int state2) {
    ClSegment *v = segment(U(10), U(5), U(10), U(5), 12, layer);
    v->state = CL_VIA;
    v->state2 = static_cast<unsigned char>(state2);
    v->via = via(name);
    v->via_x = U(10), v->via_y = U(5);
    v->via_area = {U(10), U(5), U(10), U(5)};
    return v;
  };
  ClSegment *before = segment(U(20), U(8), U(14), U(8), 3, 3);  // ends off the stack
  ClSegment *first = via_record("via23", 3, CL_STACK), *copy = via_record("via23", 2, CL_STACK | CL_COPY),
            *second = via_record("via12", 2, CL_STACK), *after = segment(U(10), U(5), U(4), U(5), 3, 1);
  ClSegment *path[] = {before, first, copy, second, after};
  for (int i = 0; i + 1 < 5; i++) path[i]->next = path[i + 1], path[i + 1]->prev = path[i];
  double x = 0, y = 0;
  calc_via_placement(first, &x, &y, 3);
  EXPECT_EQ(std::vector<double>({x, y}), std::vector<double>({U(10), U(5)}));
  calc_via_placement(second, &x, &y, 3);
  EXPECT_EQ(std::vector<double>({x, y}), std::vector<double>({U(10), U(5)}));
  free_clpath(before);
}

TEST_F(Clseg, ViaArrayTakesTheOffsetArrangementWhenItHoldsMoreCuts) {
  RouterVia v = *via("via12");
  v.cut_rect = {-U(0.5), -U(0.5), U(0.5), U(0.5)};
  ASSERT_TRUE(Yrules_spacing_samenet("V1", "V1", U(1), 0));
  ASSERT_DOUBLE_EQ(_Yreadpar_spacing_samenet("V1", "V1", 0), U(1));
  double cols[8];
  int n = via_array_positions(&v, 0, U(10), 0, U(2.5), cols, 8);
  ASSERT_EQ(n, 2);
  EXPECT_DOUBLE_EQ(cols[0], U(9));
  EXPECT_DOUBLE_EQ(cols[1], U(11));
  // A region that holds three centred columns keeps the centre one.
  n = via_array_positions(&v, 0, U(10), 0, U(3.5), cols, 8);
  ASSERT_EQ(n, 3);
  EXPECT_DOUBLE_EQ(cols[1], U(10));
}

TEST_F(Clseg, ViaArraySwitchNeedsTheSameAlternateWidthOnEveryLayer) {
  RouterTech *t = router_tech();
  std::vector<int> saved(t->alt_width_on + 1, t->alt_width_on + t->nrouting + 1);
  struct Case {
    std::vector<int> on;
    int want;
  } cases[] = {{{1, 1, 1}, 1}, {{1, 0, 1}, 0}, {{0, 0, 0}, 0}, {{2, 2, 1}, 0}};
  for (const Case &c : cases) {
    for (int l = 1; l <= 3; l++) t->alt_width_on[l] = c.on[static_cast<size_t>(l - 1)];
    EXPECT_EQ(update_via_array_switch(), c.want);
  }
  for (int l = 1; l <= t->nrouting; l++) t->alt_width_on[l] = saved[static_cast<size_t>(l - 1)];
  update_via_array_switch();
}

TEST_F(Clseg, ViaAreaRulesAndAllowedPositions) {
  ClSegment *s = segment(0, 0, U(10), 0, 3);
  YRECT area = {1, 2, 3, 4};
  std::string out = ztest::captured([&] { adjust_via_area(s, 0, 1, &area); });
  EXPECT_NE(out.find("Via information not present.  Please report."), std::string::npos) << out;
  EXPECT_EQ(area.x1, 1);
  s->via = via("via23");
  out = ztest::captured([&] { adjust_via_area(s, 0, 1, &area); });
  EXPECT_NE(out.find("Via via23 does not contain layer:1"), std::string::npos) << out;
  s->via = via("via12");
  s->via_x = U(5), s->via_y = 0;
  YINTERVAL *tree = allowed_position_tree(s, 0, 1, 0);
  double lo, hi;
  bool centre = false;
  for (void *d = Yinterval_enumerate2(tree, 1, &lo, &hi); d; d = Yinterval_enumerate2(tree, 0, &lo, &hi))
    centre = centre || (lo == U(5) && hi == U(5));
  EXPECT_TRUE(centre);
  Yinterval_free(tree, nullptr, nullptr);
  free_clpath(s);
}

}  // namespace

}  // namespace test_clseg
