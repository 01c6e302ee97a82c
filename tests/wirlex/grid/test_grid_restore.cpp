// Routing geometry turned into grid occupancy: wires joined into direction
// bits with their metal cut out of the real planes, what the bits do not
// explain kept as gridless rectangles, vias on and off the grid, and the
// prerouted cuts of a cut layer; and the grid's routing written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid_fixture.h"

namespace test_grid_restore {

using namespace grid_fixture;

namespace {

class GridRestore : public GridTest {
 protected:
  int saved_nets = numnetsG;
  void SetUp() override {
    GridTest::SetUp();
    numnetsG = 3;
  }
  void TearDown() override {
    numnetsG = saved_nets;
    GridTest::TearDown();
  }
};

// A wire of the net on M1 along row `row` from x1 to x2 (nanometres), the
// layer's wire width wide, in the real plane and marked in the grid.
void wire(int net, int row, double x1, double x2) {
  const double w = router_tech()->half_width[1], y = nm(500) * row;
  YRECT r{nm(x1) - w, y - w, nm(x2) + w, y + w};
  tile_create(PLANE_REAL, 1, &r, net, TD_METAL);
  grConvertGeom(&r, 1, net, 1);
}

// The net's slot bits on row 3 of M1, columns 1 to 8.
std::vector<unsigned> row_bits(int net) {
  std::vector<unsigned> bits;
  for (int col = 1; col <= 8; col++) {
    RGRIDPOINT *p = at(1, 3, col);
    int e = rgridPointContainsNetIndex(p, net);
    bits.push_back(e ? rgridPointGetNetBits(p, e) : 0);
  }
  return bits;
}

// The net metal left in M1's real plane.
int net_tiles(int layer) {
  int n = 0;
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (YTILE *t = Ytile_enumerate(rtilesG[layer], &all, nullptr); t; t = Ytile_enumerate(rtilesG[layer], &all, t))
    if (auto *d = static_cast<TILEDATA *>(t->data); d && d->net) n++;
  return n;
}

constexpr unsigned E = GRID_EAST, W = GRID_WEST, G = GRID_GRIDLESS;

TEST_F(GridRestore, WiresBecomeBitsAndTheRestStaysGridless) {
  struct Case {
    const char *name;
    void (*lay)();
    std::vector<unsigned> net1, net2;
    int left;  // net tiles left in M1's plane
  } cases[] = {
      // Three points in a row: nothing is left once the stubs are cut out.
      {"a straight wire", [] { wire(1, 3, 1500, 2500); }, {0, 0, E, E | W, W, 0, 0, 0}, {}, 0},
      // The end half-way to the next point stays, gridless on the points
      // within the layer's bloat of it.
      {"a wire ending between points", [] { wire(1, 3, 1500, 2250); }, {0, 0, E, W | G, G, 0, 0, 0}, {}, 1},
      // Off every grid line: kept whole as gridless geometry of the points
      // around it.
      {"a wire between the rows", [] {
         const double w = router_tech()->half_width[1];
         YRECT r{nm(1500) - w, nm(1750) - w, nm(2500) + w, nm(1750) + w};
         tile_create(PLANE_REAL, 1, &r, 1, TD_METAL);
         grConvertGeom(&r, 1, 1, 1);
       },
       {0, 0, G, G, G, 0, 0, 0}, {}, 1},
      // Two nets' wires end to end: the way between them is not joined.
      {"two nets end to end", [] { wire(1, 3, 1000, 1500); wire(2, 3, 2000, 2500); },
       {0, E, W, 0, 0, 0, 0, 0}, {0, 0, 0, E, W, 0, 0, 0}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    build(N(0, 0, 8000, 4000));
    clear_planes();
    c.lay();
    grConvertToGrid();
    EXPECT_EQ(row_bits(1), c.net1);
    if (!c.net2.empty()) EXPECT_EQ(row_bits(2), c.net2);
    EXPECT_EQ(net_tiles(1), c.left);
    int net = 1;
    EXPECT_GT(rgridCountMarks(&net), 0);  // never dropped
    for (int col = 1; col <= 8; col++) EXPECT_FALSE(at(1, 3, col)->flags & GRID_RESTORED);
  }
}

TEST_F(GridRestore, ViasOnTheGridBecomeBitsAndOthersGridless) {
  build(N(0, 0, 8000, 4000));
  clear_planes();
  // (3000, 3000) is a point of M1's grid and of M2's.
  RouterVia *via = router_tech()->up_vias[1][1];
  grRestoreVia(via, nm(3000), nm(3000), 1);
  RGRIDPOINT *low = at(1, 6, 6), *high = at(2, 5, 5);
  EXPECT_EQ(rgridPointContainsNet(low, 1, nullptr), GRID_UP);
  EXPECT_EQ(rgridPointContainsNet(high, 1, nullptr), GRID_DOWN);
  EXPECT_TRUE(low->flags & GRID_RESTORED);
  grRestoreVia(via, nm(3100), nm(3000), 2);
  RGRIDNET *rec = nullptr;
  EXPECT_EQ(rgridPointContainsNet(at(1, 6, 6), 2, &rec), GRID_UP | GRID_GRIDLESS);
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->vias, nullptr);
  EXPECT_EQ(rec->vias->placement->x, nm(3100));
  grConvertToGrid();
  EXPECT_FALSE(low->flags & GRID_RESTORED);
  EXPECT_EQ(rgridPointContainsNet(low, 1, nullptr), GRID_UP);
}

TEST_F(GridRestore, PreroutedCutsBecomeViasOfTheirPosition) {
  const int cut = router_tech()->up_vias[1][1]->cut;
  struct Case {
    const char *name;
    int position;  // the tile's via position
    YRECT rect;
    const char *via;  // the via at (1,6,6), or null
    bool warned;
  } cases[] = {
      {"the second via up", 1, N(2950, 2950, 3050, 3050), "via12_bar", false},
      {"the first via up", 0, N(2950, 2950, 3050, 3050), "via12", false},
      {"no via of that position", 5, N(2950, 2950, 3050, 3050), "via12", true},
      {"a cut over two grid points", 0, N(2950, 2950, 3550, 3050), nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    build(N(0, 0, 8000, 4000));
    clear_planes();
    YRECT r = c.rect;
    tile_create(PLANE_REAL, cut, &r, 1, TD_VIA | c.position);
    std::string out = ztest::captured([] { convert_to_grid(0); });
    Ytile_empty(rtilesG[cut]);
    EXPECT_EQ(out.find("Can't distinguish oversized via.\n") != std::string::npos, c.warned) << out;
    if (c.warned) EXPECT_NE(out.find("convert_via"), std::string::npos) << out;
    RGRIDPOINT *p = at(1, 6, 6);
    int e = rgridPointContainsNetIndex(p, 1);
    if (!c.via) {
      EXPECT_EQ(e, 0);
      continue;
    }
    ASSERT_GT(e, 0);
    EXPECT_EQ(rgridPointGetNetBits(p, e), GRID_UP);
    EXPECT_STREQ(router_tech()->up_vias[1][rgridViaIndex(p, e)]->name, c.via);
    EXPECT_EQ(rgridPointContainsNet(at(2, 5, 5), 1, nullptr), GRID_DOWN);
  }
}

// The grid's routing written into the real planes around what they hold:
// a wire's stubs meet half-way between its points and end a half width past
// its last ones, and the obstacle marks are those of the planes again.
TEST_F(GridRestore, TheGridsRoutingIsWrittenIntoThePlanes) {
  build(N(0, 0, 8000, 4000));
  clear_planes();
  wire(1, 3, 1500, 2500);
  grConvertToGrid();
  ASSERT_EQ(net_tiles(1), 0);
  obstacle(1, 7, 7);
  at(1, 1, 1)->flags |= GRID_OBSTACLE;  // no longer in the planes
  grWriteGridToPlanes();
  const double w = router_tech()->half_width[1], y = nm(1500);
  auto net_at = [](double x, double y) {
    auto *d = static_cast<TILEDATA *>(Ytile_find(rtilesG[1], x, y)->data);
    return d ? d->net : 0;
  };
  for (double x : {1500.0, 1750.0, 2000.0, 2250.0, 2500.0}) EXPECT_EQ(net_at(nm(x), y), 1) << x;
  EXPECT_EQ(net_at(nm(2000), y + w - nm(1)), 1);
  EXPECT_EQ(net_at(nm(2000), y + w + nm(1)), 0);
  EXPECT_EQ(net_at(nm(1500) - w - nm(1), y), 0);
  EXPECT_EQ(net_at(nm(2500) + w + nm(1), y), 0);
  EXPECT_FALSE(at(1, 1, 1)->flags & GRID_OBSTACLE);
  EXPECT_TRUE(at(1, 7, 7)->flags & GRID_OBSTACLE);
}

}  // namespace

}  // namespace test_grid_restore
