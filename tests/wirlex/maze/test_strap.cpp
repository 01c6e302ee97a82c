// The strap router on the generated maze design (one net, its two
// terminals far from the strap areas): via arrays against area sizes, the
// pitch kept from vias already there, and the refusal without a via.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "driver.h"
#include "maze.h"
#include "maze_fixture.h"
#include "pins.h"
#include "yrbtree.h"

namespace test_strap {

using ::testing::HasSubstr;

namespace {

// Lengths in nanometres; the design's unit is a hundredth of one.
constexpr double nm(double v) { return v * 100; }
constexpr double kHalfFootprint = nm(300);  // the via's metal over both layers: 600 x 600
constexpr double kPitch = nm(400);          // cut 200 plus cut spacing 200

class Strap : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    maze_fixture::load({"--nets", "1"});
    route_neighbours_program();
    convert_to_contours(nullptr);
  }
  void SetUp() override {
    ripup_net(1, 1, 0, 0, 0x18, nullptr);
    restore_net_pins(1, 0x6, nullptr);
  }
  static std::vector<StrapPoint> points(YRECT area, int *found = nullptr, std::string *said = nullptr) {
    int ok = 0;
    std::vector<StrapPoint> out;
    std::string text = ztest::captured([&] { out = strap_via_points(&area, 1, 2, 1, nullptr, &ok); });
    if (found) *found = ok;
    if (said) *said = text;
    return out;
  }
  // The cuts of the net in the real plane of the cut layer.
  static int cuts() {
    RouterTech *t = router_tech();
    YTILEPLANE *plane = tile_plane(PLANE_REAL, t->up_vias[1][1]->cut);
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    int count = 0;
    for (YTILE *k = Ytile_enumerate(plane, &all, nullptr); k; k = Ytile_enumerate(plane, &all, k))
      if (auto *d = static_cast<TILEDATA *>(k->data); d && d->net == 1) count++;
    return count;
  }
};

bool inside(const StrapPoint &p, const YRECT &area) {
  return p.x - kHalfFootprint >= area.x1 - 1 && p.x + kHalfFootprint <= area.x2 + 1 &&
         p.y - kHalfFootprint >= area.y1 - 1 && p.y + kHalfFootprint <= area.y2 + 1;
}

// No two centres closer than the pitch on both axes.
bool pitch_kept(const std::vector<StrapPoint> &p) {
  for (size_t i = 0; i < p.size(); i++)
    for (size_t j = i + 1; j < p.size(); j++)
      if (std::max(std::fabs(p[i].x - p[j].x), std::fabs(p[i].y - p[j].y)) < kPitch - 1) return false;
  return true;
}

// Counts against area sizes; every via's metal inside its area, at the
// pitch from the others.  Areas at (10, 10) um, far from the terminals.
TEST_F(Strap, ViaCountsFollowTheAreaSize) {
  struct Case {
    double w, h;
    int count;
    int rows;  // distinct y values
  };
  const Case cases[] = {
      {600, 600, 1, 1},     // one footprint: one via at its centre
      {599.99, 600, 0, 0},  // narrower than the footprint: none
      {1000, 600, 2, 1},    // two in a row
      {5000, 600, 12, 1},   // long and thin: one row at the centre line
      {600, 5000, 12, 12},  // one column
      {2000, 2000, 16, 4},  // a 4 x 4 array, where rounding the count would place 5 x 5
      {2100, 2100, 16, 4},
      {2200, 1000, 10, 2},  // 5 x 2
  };
  for (const Case &c : cases) {
    YRECT area = {nm(10000), nm(10000), nm(10000 + c.w), nm(10000 + c.h)};
    std::vector<StrapPoint> p = points(area);
    EXPECT_EQ(static_cast<int>(p.size()), c.count) << c.w << " x " << c.h;
    std::vector<double> ys;
    for (const StrapPoint &q : p) {
      EXPECT_TRUE(inside(q, area)) << c.w << " x " << c.h << ": " << q.x << " " << q.y;
      ys.push_back(q.y);
    }
    std::sort(ys.begin(), ys.end());
    EXPECT_EQ(std::unique(ys.begin(), ys.end()) - ys.begin(), c.rows) << c.w << " x " << c.h;
    EXPECT_TRUE(pitch_kept(p)) << c.w << " x " << c.h;
  }
  std::vector<StrapPoint> one = points({nm(10000), nm(10000), nm(10600), nm(10600)});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_DOUBLE_EQ(one[0].x, nm(10300));
  EXPECT_DOUBLE_EQ(one[0].y, nm(10300));
  std::vector<StrapPoint> row = points({nm(10000), nm(10000), nm(15000), nm(10600)});
  for (const StrapPoint &q : row) EXPECT_DOUBLE_EQ(q.y, nm(10300));
}

// The strap builds its vias; a second strap over an overlapping area finds
// them as the net's cuts and keeps the pitch from them.
TEST_F(Strap, SecondStrapKeepsThePitchFromTheFirst) {
  YRECT first = {nm(10000), nm(15000), nm(12000), nm(17000)};
  const int before = cuts();
  EXPECT_EQ(strap_router(&first, 1, 2, 1, nullptr, 0), 1);
  EXPECT_EQ(cuts() - before, 16);
  std::vector<StrapPoint> old = points(first), added = points({nm(11000), nm(15000), nm(14000), nm(17000)});
  EXPECT_TRUE(old.empty()) << "the first strap's area is full";
  ASSERT_FALSE(added.empty());
  std::vector<StrapPoint> built;
  for (double x = nm(10400); x <= nm(11600); x += kPitch)
    for (double y = nm(15400); y <= nm(16600); y += kPitch) built.push_back({x, y});
  built.insert(built.end(), added.begin(), added.end());
  EXPECT_TRUE(pitch_kept(built));
}

// Refusals: no via between the layers, a strap collected into a pin.
TEST_F(Strap, NoViaBetweenTheLayersIsAnError) {
  YRECT area = {nm(10000), nm(10000), nm(12000), nm(12000)};
  int found = 1;
  std::string said;
  std::vector<StrapPoint> p;
  said = ztest::captured([&] { p = strap_via_points(&area, 2, 3, 1, nullptr, &found); });
  EXPECT_TRUE(p.empty());
  EXPECT_EQ(found, 0);
  EXPECT_THAT(said, HasSubstr("No via defined between layers.\n"));
  EXPECT_THAT(said, HasSubstr("strap_router"));
  int result = -1;
  const int before = cuts();
  ztest::captured([&] { result = strap_router(&area, 2, 3, 1, nullptr, 0); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(cuts(), before);
  // A strap to become a pin is refused, and nothing is built.
  said = ztest::captured([&] { result = strap_router(&area, 1, 2, 1, nullptr, 1); });
  EXPECT_EQ(result, 0);
  EXPECT_THAT(said, HasSubstr("nothing placed"));
  EXPECT_EQ(cuts(), before);
}

// The via lifting a terminal's tile to the layer above: placed nearest the
// other terminal (the goal) inside the tile, and built by the prerouting.
TEST_F(Strap, PinViaGoesNearestTheGoalsInsideTheBox) {
  YRBTREE *sources = nullptr, *targets = nullptr;
  ASSERT_EQ(find_source_target(1, &sources, &targets), 1);
  hcost_init_targets(targets);
  auto *source = static_cast<GOAL *>(Yrbtree_enumerate(sources, 1));
  ASSERT_TRUE(source && source->tile);
  YTILE *tile = source->tile;
  YRECT box;
  Ytile_rect(tile, &box);
  const double cx = (box.x1 + box.x2) / 2, cy = (box.y1 + box.y2) / 2;
  double x = cx, y = cy;
  EXPECT_EQ(fastroute_pin(tile, &box, &x, &y, 3), nullptr) << "not the layer above";
  EXPECT_EQ(x, cx);
  RouterVia *via = nullptr;
  ztest::captured([&] { via = fastroute_pin(tile, &box, &x, &y, 2); });
  ASSERT_EQ(via, router_tech()->up_vias[1][1]);
  EXPECT_TRUE(x >= box.x1 && x <= box.x2 && y >= box.y1 && y <= box.y2) << x << " " << y;
  const int before = cuts();
  YTILE *upper = nullptr;
  ztest::captured([&] { upper = preroute_vpin(tile, &box, cx, cy, 2); });
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(static_cast<TILEDATA *>(upper->data)->net, 1);
  EXPECT_EQ(cuts(), before + 1);
  hcost_release_targets(targets);
  for (YRBTREE *tree : {sources, targets}) Yrbtree_free(tree, [](void *g) { free_goal(static_cast<GOAL *>(g)); });
}

}  // namespace

}  // namespace test_strap
