// Centerline paths on the three-metal technology: runs of a maze path lined
// up on one coordinate, the L shapes, the via centre choice and the limit on
// runs.
#include <gtest/gtest.h>

#include <vector>

#include "../planes/tech3_fixture.h"
#include "route_seams.h"
#include "rules.h"

namespace test_centerline {

namespace {

double U(double microns) { return Yscale_in(microns); }

class Centerline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_tech3(); }
  // A chain of nodes, one per area, on the given layers.
  static std::vector<ClPathNode> chain(const std::vector<std::pair<int, YRECT>> &areas) {
    std::vector<ClPathNode> nodes(areas.size());
    for (size_t i = 0; i < areas.size(); i++) {
      ClPathNode &n = nodes[i];
      n = {};
      n.layer = areas[i].first;
      n.area = areas[i].second;
      n.xlo = n.area.x1, n.xhi = n.area.x2, n.ylo = n.area.y1, n.yhi = n.area.y2;
      if (i) nodes[i - 1].next = &n;
    }
    return nodes;
  }
};

TEST_F(Centerline, AStraightRunGetsOneCoordinateAtTheMiddleOfItsRange) {
  auto nodes = chain({{1, {0, 0, U(10), U(6)}}, {1, {U(10), 0, U(20), U(6)}}, {1, {U(20), 0, U(30), U(6)}}});
  ClSegment *path = determine_centerline_path(nodes.data(), 0);
  ASSERT_NE(path, nullptr);
  int n = 0;
  for (ClSegment *s = path; s; s = s->next, n++) {
    EXPECT_EQ(s->y1, U(3));
    EXPECT_EQ(s->y2, U(3));
    EXPECT_EQ(s->run, 1);
  }
  EXPECT_EQ(n, 3);
  free_clpath(path);
}

TEST_F(Centerline, MoreThan199RunsGiveNoPath) {
  std::vector<std::pair<int, YRECT>> areas;
  for (int i = 0; i < 200; i++) areas.push_back({1 + i % 2, {i * 10.0, 0, i * 10.0 + 10, 10}});
  auto nodes = chain(areas);
  ClSegment *path = nullptr;
  std::string out = ztest::captured([&] { path = determine_centerline_path(nodes.data(), 0); });
  EXPECT_EQ(path, nullptr);
  EXPECT_NE(out.find("not implemented yet."), std::string::npos) << out;
  EXPECT_EQ(determine_centerline_path(nullptr, 0), nullptr);
}

TEST_F(Centerline, LShapesFollowTheirNeighbours) {
  struct Case {
    double x2, y2;
    int prev_shape;  // 0: no neighbour before
    int next_shape;
    int want;
  } cases[] = {
      {10, 5, 0, 0, 6},     // up and right, no neighbours: up first
      {10, 5, 12, 3, 6},    // from a vertical into a horizontal one
      {10, 5, 3, 12, 9},    // from a horizontal into a vertical one
      {10, -5, 0, 0, 10},   // right and down
      {10, -5, 3, 12, 5},
      {-10, 5, 12, 3, 5},   // left and up
      {-10, -5, 0, 0, 6},
  };
  for (const Case &c : cases) {
    ClSegment *prev = clseg_new(), *s = clseg_new(), *next = clseg_new();
    prev->layer = s->layer = next->layer = 1;
    prev->shape = static_cast<unsigned char>(c.prev_shape), next->shape = static_cast<unsigned char>(c.next_shape);
    s->x2 = c.x2, s->y2 = c.y2;
    s->prev = c.prev_shape ? prev : nullptr;
    s->next = c.next_shape ? next : nullptr;
    clf_shape(s);
    EXPECT_EQ(s->shape & 0xf, c.want) << c.x2 << " " << c.y2 << " " << c.prev_shape << " " << c.next_shape;
    for (ClSegment *x : {prev, s, next}) x->next = nullptr, free_clpath(x);
  }
}

TEST_F(Centerline, AWireReachingItsGoalEndsAHalfWidthInsideTheGoalsTile) {
  // A path from a source square at the bottom up a column of free space
  // one centre line wide onto a goal tile above (the head node: the path
  // runs from the goal reached back to the source).  The column meets the
  // goal at its left edge, so a wire ending where the goal begins would
  // overlap the goal's metal by a half width on half its own width: a
  // diagonal neck.  M1 wires are 0.2 wide; the end goes no further where
  // its new metal would reach another net's.
  struct Case {
    double goal_y2;  // the goal tile's top: the tile starts at y 1
    bool neighbour;  // another net's metal beside the goal, within spacing
    double want;     // where the wire ends
  } cases[] = {
      {3, false, 1.1},     // a goal at least a width long: a half width in
      {1.05, false, 1.05}, // a shorter one: to its far side
      {3, true, 1},        // the new metal would cover the neighbour's: it stays
  };
  YRECT other{U(0.22), U(1), U(0.4), U(1.4)};
  for (const Case &c : cases) {
    if (c.neighbour) tile_create_back(0, PLANE_REAL, 1, &other, 2, TD_METAL, 0);
    auto nodes = chain({{1, {U(0.1), U(1), U(0.3), U(c.goal_y2)}},
                        {1, {U(0.1), 0, U(0.1), U(1)}},
                        {1, {0, U(-0.2), U(0.2), 0}}});
    ClSegment *path = determine_centerline_path(nodes.data(), 0);
    ASSERT_NE(path, nullptr);
    ASSERT_NE(path->next, nullptr);
    EXPECT_NEAR(path->x1, U(0.1), 1e-6);
    EXPECT_NEAR(path->y1, U(c.want), 1e-6) << c.goal_y2;
    EXPECT_NEAR(path->y2, U(c.want), 1e-6);
    // The wire leaving the goal starts where the goal's record stands.
    const ClSegment *wire = path->next;
    EXPECT_NEAR(wire->y1, U(c.want), 1e-6) << c.goal_y2;
    EXPECT_NEAR(wire->x1, U(0.1), 1e-6);
    free_clpath(path);
    if (c.neighbour) tile_delete_area(PLANE_REAL, 1, &other, 2, TD_METAL, 0);
  }
}

TEST_F(Centerline, ViaCentreChoiceFromTheNeighbours) {
  YRECT area = {0, 0, 10, 0};
  ViaRectangle m = {-3, -3, 3, 3};
  struct Case {
    double n1lo, n1hi;
    bool n2;
    double n2lo, n2hi, want;
  } cases[] = {
      {4, 20, false, 0, 0, 4},   {20, 30, false, 0, 0, 18}, {-30, -20, false, 0, 0, -18},
      {0, 10, true, 7, 9, 10},   {0, 10, true, 1, 2, 0},    {0, 10, true, 12, 15, 12},
  };
  for (const Case &c : cases) {
    ClSegment n1{}, n2{};
    n1.x1 = c.n1lo, n1.x2 = c.n1hi, n2.x1 = c.n2lo, n2.x2 = c.n2hi;
    EXPECT_EQ(via_centre_on_axis(&n1, c.n2 ? &n2 : nullptr, area, m, 1, 0), c.want) << c.n1lo << " " << c.n2lo;
  }
}

}  // namespace

}  // namespace test_centerline
