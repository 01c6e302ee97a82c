// Whole nets on the grid: a net whose only way runs over another net's
// wire, routed at rip-up level 0 (it fails and leaves the other net as it
// was) and at level 1 (the other net is ripped up and rerouted along its own
// second way, and both nets are connected); the connectivity answers and the
// short the trace reports when another net's wire lies on a traced point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "grid_fixture.h"
#include "maze.h"
#include "ystructure.h"

// The row command's instances, which the routing services reach in the
// router library and this program does not link.
YINST *ICrow_find_instance(const char *text, int) { return Ystructure_inst_find(text); }

namespace test_grid_net_route {

using namespace grid_fixture;

namespace {

constexpr LayerGrid kSame[3] = {{500, 0, 500, 0}, {500, 0, 500, 0}, {500, 0, 500, 0}};

// Two nets of two pins each, on M1 of a 500 nm grid walled off by
// obstacles but for two ways: row 6 from column 2 to 10 (net 1's pins at its
// ends) and row 4 from column 4 to 8 (net 2's pins at its ends), joined by
// columns 4 and 8.  Net 2 is routed the long way, down column 4, along row 6
// and up column 8, across net 1's only way.
class GridNetRoute : public GridTest {
 protected:
  std::vector<RouterNet> nets = std::vector<RouterNet>(2);
  std::vector<RouterGpin> pins = std::vector<RouterGpin>(4);
  std::vector<std::vector<PinTile>> tiles = std::vector<std::vector<PinTile>>(4);
  YNET *array[3] = {nullptr, &nets[0], &nets[1]};
  YNET **saved_nets = netarrayG;
  int saved_count = numnetsG, saved_router = routerG, saved_limit = expansion_limitG, saved_flood = flood_thresholdG;

  static bool open(int row, int col) {
    return (row == 6 && col >= 2 && col <= 10) || (row == 4 && col >= 4 && col <= 8) ||
           ((col == 4 || col == 8) && row >= 4 && row <= 6);
  }
  void pin(int k, int net, int row, int col) {
    UGRL u{1, row, col};
    RGRL c = ugrl2rgrl(&u);
    YRECT r{c.x - nm(50), c.y - nm(50), c.x + nm(50), c.y + nm(50)};
    tile_create(PLANE_REAL, 1, &r, net, TD_PIN);
    rgridExists(&u)->flags |= GRID_PORT;
    tiles[k] = {PinTile{}, PinTile{r, tiledata(TD_PIN, 1, net)}};
    pins[k] = RouterGpin{};
    pins[k].tiles = tiles[k].data();
    pins[k].ntiles = pins[k].ntiles2 = 1;
    pins[k].net = net;
  }
  void wire(int net, const std::vector<UGRL> &chain) {
    for (size_t i = 0; i + 1 < chain.size(); i++) {
      RGRIDPOINT *p = rgridExists(&chain[i]), *q = rgridExists(&chain[i + 1]);
      int d = rgridDirection(p, q);
      grAddNet(p, kGridSides[d].bit, net, nullptr, nullptr);
      grAddNet(q, kGridSides[d].opposite, net, nullptr, nullptr);
    }
  }
  void SetUp() override {
    GridTest::SetUp();
    routerG = 2;
    expansion_limitG = -1;
    flood_thresholdG = -1;
    build(N(0, 0, 6000, 6000), kSame);
    grBackTraceInit();
    grBackTraceEnable();
    for (int l = 1; l <= 3; l++)
      for (int row = 1; row <= rgridMaxRows(l); row++)
        for (int col = 1; col <= rgridMaxCols(l); col++)
          if (l > 1 || !open(row, col)) obstacle(l, row, col);
    pin(0, 1, 6, 2);
    pin(1, 1, 6, 10);
    pin(2, 2, 4, 4);
    pin(3, 2, 4, 8);
    for (int n = 0; n < 2; n++) {
      nets[n].npins = 2;
      nets[n].pins = &pins[2 * n];
      pins[2 * n].netnext = &pins[2 * n + 1];
      nets[n].length = nm(4000);
    }
    netarrayG = array;
    numnetsG = 2;
    wire(2, {{1, 4, 4}, {1, 5, 4}, {1, 6, 4}, {1, 6, 5}, {1, 6, 6}, {1, 6, 7}, {1, 6, 8}, {1, 5, 8}, {1, 4, 8}});
  }
  void TearDown() override {
    netarrayG = saved_nets;
    numnetsG = saved_count;
    routerG = saved_router;
    expansion_limitG = saved_limit;
    flood_thresholdG = saved_flood;
    GridTest::TearDown();
  }
  static unsigned bits(int net, int row, int col) { return rgridPointContainsNet(at(1, row, col), net, nullptr); }
};

int marks(int net) { return static_cast<int>(rgridCountMarks(&net)); }

TEST_F(GridNetRoute, AVictimIsRippedUpAndReroutedOneLevelLower) {
  EXPECT_EQ(grNetUnconnectedPins(1, 0), 1);
  EXPECT_EQ(grNetUnconnectedPins(2, 0), 0);
  const int wired = marks(2);
  struct Case {
    int level, routed;
  } cases[] = {{0, 0}, {1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    ILLEGAL *illegal = illegal_init();
    std::string out;
    int routed = 0;
    out = ztest::captured([&] { routed = grNetRoute(1, c.level, nullptr, nullptr, illegal, 0, 0, nullptr, nullptr); });
    illegal_discard(illegal);
    EXPECT_EQ(routed, c.routed) << out;
    if (!c.routed) {
      // Nothing was ripped up: net 2 keeps its wire over row 6.
      EXPECT_EQ(marks(1), 0) << out;
      EXPECT_EQ(marks(2), wired);
      EXPECT_EQ(grNetUnconnectedPins(1, 0), 1);
      continue;
    }
    // Net 1 runs along row 6; net 2 left it for row 4 and is whole again.
    for (int col = 2; col <= 10; col++) EXPECT_NE(bits(1, 6, col), 0u) << col;
    for (int col = 5; col <= 7; col++) EXPECT_EQ(bits(2, 6, col), 0u) << col;
    for (int col = 5; col <= 7; col++) EXPECT_EQ(bits(2, 4, col), GRID_EAST | GRID_WEST) << col;
    EXPECT_EQ(grNetUnconnectedPins(1, 0), 0);
    EXPECT_EQ(grNetUnconnectedPins(2, 0), 0);
    EXPECT_EQ(rnet(2)->rerouted, 1);
    EXPECT_EQ(rnet(1)->failures, 1);  // the try at level 0
  }
  // Another net's wire on a point of net 1's: the trace reports the short.
  grAddNet(at(1, 6, 6), GRID_WEST, 2, nullptr, nullptr);
  std::string out = ztest::captured([] { grNetUnconnectedPins(1, 0); });
  EXPECT_NE(out.find("short detected between nets:2 and 1 @ (3,3) on layer"), std::string::npos) << out;
  // Quiet while routing.
  const int saved = vmodeG;
  vmodeG |= VMODE_QUIET_GRID_SHORTS;
  out = ztest::captured([] { grNetUnconnectedPins(1, 0); });
  vmodeG = saved;
  EXPECT_EQ(out.find("short detected"), std::string::npos) << out;
}

}  // namespace

}  // namespace test_grid_net_route
