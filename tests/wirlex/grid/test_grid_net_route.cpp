// Whole nets on the grid: a net whose only way runs over another net's
// wire, routed at rip-up level 0 (it fails and leaves the other net as it
// was) and at level 1 (the other net is ripped up and rerouted along its own
// second way, and both nets are connected); the connectivity answers and the
// short the trace reports when another net's wire lies on a traced point.
#include <gtest/gtest.h>

#include <algorithm>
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

// Two nets of two pins each on a 500 nm grid walled off by obstacles but
// for two ways on M1: row 6 from column 2 to 10 (net 1's pins at its ends)
// and row `second` from column 4 to 8.  Net 2's pins lie on M1 in columns
// 4 and 8 on row `pin_row`; M2 is open in those columns from row `second`
// to the pins' row, so net 1 cannot leave row 6 through them.
class GridNetRoute : public GridTest {
 protected:
  std::vector<RouterNet> nets = std::vector<RouterNet>(2);
  std::vector<RouterGpin> pins = std::vector<RouterGpin>(4);
  std::vector<std::vector<PinTile>> tiles = std::vector<std::vector<PinTile>>(4);
  YNET *array[3] = {nullptr, &nets[0], &nets[1]};
  YNET **saved_nets = netarrayG;
  int saved_count = numnetsG, saved_router = routerG, saved_limit = expansion_limitG, saved_flood = flood_thresholdG;
  int saved_backtracks = flood_max_backtrackG, saved_auto = flood_auto_startG;
  double saved_tolerance = flood_toleranceG, saved_bend = bend_costG, saved_via = via_costG;

  int second = 4, pin_row = 4;
  bool open(int layer, int row, int col) const {
    const bool column = (col == 4 || col == 8);
    if (layer == 2) return column && row >= second && row <= std::min(pin_row, 6);
    return layer == 1 && ((row == 6 && col >= 2 && col <= 10) || (row == second && col >= 4 && col <= 8) ||
                          (column && row == pin_row));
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
    // The program's start-up search settings.
    flood_max_backtrackG = 1000000;
    flood_auto_startG = 20000;
    flood_toleranceG = 15 * router_tech()->pitch[1];
    bend_costG = nm(300);
    via_costG = nm(1000);
    for (int i = 1; i <= router_tech()->nvias; i++) router_tech()->vias[i]->cost = nm(1000);
    build(N(0, 0, 6000, 6000), kSame);
    grBackTraceInit();
    grBackTraceEnable();
  }
  // The walls, the pins on rows `pin_row` (net 2) and 6 (net 1), the nets.
  void lay_out() {
    for (int l = 1; l <= 3; l++)
      for (int row = 1; row <= rgridMaxRows(l); row++)
        for (int col = 1; col <= rgridMaxCols(l); col++)
          if (!open(l, row, col)) obstacle(l, row, col);
    pin(0, 1, 6, 2);
    pin(1, 1, 6, 10);
    pin(2, 2, pin_row, 4);
    pin(3, 2, pin_row, 8);
    for (int n = 0; n < 2; n++) {
      nets[n].npins = 2;
      nets[n].pins = &pins[2 * n];
      pins[2 * n].netnext = &pins[2 * n + 1];
      nets[n].length = nm(4000);
      nets[n].rflags |= NET_ROUTE;
    }
    netarrayG = array;
    numnetsG = 2;
  }
  // Net 2 routed the long way, down column 4, along row 6 and up column 8,
  // across net 1's only way.
  void long_way() {
    wire(2, {{1, 4, 4}, {1, 5, 4}, {1, 6, 4}, {1, 6, 5}, {1, 6, 6}, {1, 6, 7}, {1, 6, 8}, {1, 5, 8}, {1, 4, 8}});
  }
  void TearDown() override {
    netarrayG = saved_nets;
    numnetsG = saved_count;
    routerG = saved_router;
    expansion_limitG = saved_limit;
    flood_thresholdG = saved_flood;
    flood_max_backtrackG = saved_backtracks;
    flood_auto_startG = saved_auto;
    flood_toleranceG = saved_tolerance;
    bend_costG = saved_bend;
    via_costG = saved_via;
    GridTest::TearDown();
  }
  static unsigned bits(int net, int row, int col) { return rgridPointContainsNet(at(1, row, col), net, nullptr); }
};

int marks(int net) { return static_cast<int>(rgridCountMarks(&net)); }

TEST_F(GridNetRoute, AVictimIsRippedUpAndReroutedOneLevelLower) {
  lay_out();
  long_way();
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

// Net 2's pins one row off net 1's way: alone it would run along that way
// (a step of M2 at each end), which net 1 needs; the other way, by row 2,
// takes three at each end.  Routed by negotiation the two nets share the way first
// and are rerouted once: net 2 moves to row 2 and no point is shared.
TEST_F(GridNetRoute, NegotiationMovesTheNetThatHasAnotherWay) {
  second = 2;
  pin_row = 5;
  lay_out();
  std::string out = ztest::captured([] { grGlobalDetailRouter(10, 0); });
  EXPECT_NE(out.find("Iteration:  1 conflicts:5 routing 2 nets...\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Routing converged in 1 iterations.\n"), std::string::npos) << out;
  EXPECT_EQ(grNetUnconnectedPins(1, 0), 0);
  EXPECT_EQ(grNetUnconnectedPins(2, 0), 0);
  for (int col = 5; col <= 7; col++) EXPECT_EQ(bits(2, 2, col), GRID_EAST | GRID_WEST) << col;
  for (RGRIDPOINT *p = rgrid_enumerate(1, nullptr); p; p = rgrid_enumerate(1, p)) ASSERT_LE(rgridPointCount(p), 1);
  // With no iteration allowed the nets stay on the shared way: kept as
  // they are, or taken off whole.
  for (int keep : {1, 0}) {
    SCOPED_TRACE(keep);
    grRipupNet(1, 0, 0, 0, 0, nullptr);
    grRipupNet(2, 0, 0, 0, 0, nullptr);
    out = ztest::captured([keep] { grGlobalDetailRouter(0, keep); });
    EXPECT_NE(out.find("Routing failed to converge in 0 iterations.\n"), std::string::npos) << out;
    EXPECT_EQ(bits(2, 6, 6) != 0, keep == 1);
    EXPECT_EQ(marks(1) == 0, keep == 0);
    EXPECT_EQ(marks(2) == 0, keep == 0);
  }
}

}  // namespace

}  // namespace test_grid_net_route
