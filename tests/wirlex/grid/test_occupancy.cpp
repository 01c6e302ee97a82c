// The nets of a grid point: net-list growth, slot bits, removal of entries,
// gridless geometry and its rings, grid vias.
#include <gtest/gtest.h>

#include <type_traits>

#include "grid_fixture.h"

namespace test_occupancy {

using namespace grid_fixture;

namespace {

using Occupancy = GridTest;

// Net lists hold 32-bit words: inline entries or pool indices of records,
// never pointers.
static_assert(std::is_same_v<decltype(GridNetLists::words)::value_type, uint32_t>);
static_assert(sizeof(RGRIDPOINT::nets) == 4);
static_assert(sizeof(RGRIDPOINT) == 12);

TEST_F(Occupancy, NetListGrowsByDoubling) {
  build(N(0, 0, 8000, 4000));
  RGRIDPOINT *p = at(1, 3, 3);
  struct Case {
    int net;
    int capacity;
    unsigned bits;  // what the net reads back
  } cases[] = {{11, 1, GRID_EAST}, {12, 2, GRID_EAST}, {13, 4, GRID_EAST}, {14, 4, 0x40000000}, {15, 8, 0x40000000}};
  for (const Case &c : cases) {
    rgridPointSetBits(p, GRID_EAST, c.net, nullptr);
    EXPECT_EQ(rgridPointCapacity(p), c.capacity) << c.net;
    EXPECT_EQ(rgridPointGetNet(p, rgridPointCount(p)), c.net);
    EXPECT_EQ(rgridPointContainsNet(p, c.net, nullptr), c.bits) << c.net;
  }
  EXPECT_EQ(rgridPointCount(p), 5);
  // The slots of the first three nets sit in the flag word.
  EXPECT_EQ(p->flags & 0x1fffff, GRID_EAST | GRID_EAST << 7 | GRID_EAST << 14);
  // The fourth net's wire became a rectangle of its record.
  RGRIDNET *rec = nullptr;
  rgridPointContainsNet(p, 14, &rec);
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->rects, nullptr);
  double w = router_tech()->half_width[1];
  EXPECT_DOUBLE_EQ(rec->rects->rect->x1, nm(1500) - w);
  EXPECT_DOUBLE_EQ(rec->rects->rect->x2, nm(1500) + ginfoG->half_x[1]);
  EXPECT_EQ(rec->rects->next, nullptr);
  EXPECT_EQ(rgridPointGetNet(p, 6), 0);
  EXPECT_EQ(rgridPointGetNet(p, -1), 0);
  int net = 13;
  EXPECT_EQ(rgridCountMarks(&net), 1);
}

TEST_F(Occupancy, PointWideBitsReachOnlyTheFirstSlot) {
  build(N(0, 0, 8000, 4000));
  RGRIDPOINT *p = at(1, 2, 2);
  rgridPointSetBits(p, GRID_OBSTACLE, 0, nullptr);
  EXPECT_EQ(p->flags, GRID_OBSTACLE);
  EXPECT_EQ(rgridPointCount(p), 0);
  rgridPointSetBits(p, GRID_NORTH | GRID_RESTORED, 1, nullptr);
  rgridPointSetBits(p, GRID_NORTH | GRID_RESTORED, 2, nullptr);
  EXPECT_EQ(p->flags, GRID_OBSTACLE | GRID_RESTORED | GRID_NORTH | GRID_NORTH << 7);
  EXPECT_EQ(rgridPointClrBits(p, GRID_OBSTACLE, 1, nullptr, 0), 0);
  EXPECT_TRUE(p->flags & GRID_OBSTACLE);
}

TEST_F(Occupancy, ClearingPropagatesToTheNeighbour) {
  build(N(0, 0, 8000, 4000));
  RGRIDPOINT *p = at(1, 2, 2), *north = at(1, 3, 2), *up = at(2, 2, 2);
  rgridPointSetBits(p, GRID_NORTH | GRID_EAST | GRID_UP, 7, router_tech()->up_vias[1][1]);
  rgridPointSetBits(north, GRID_SOUTH, 7, nullptr);
  rgridPointSetBits(up, GRID_DOWN | GRID_NORTH, 7, nullptr);
  EXPECT_EQ(rgridPointClrBits(p, GRID_NORTH | GRID_UP, 7, nullptr, 1), 0);
  EXPECT_EQ(rgridPointContainsNet(p, 7, nullptr), GRID_EAST);
  EXPECT_EQ(rgridPointCount(north), 0);  // its only bit went: the entry went too
  EXPECT_EQ(rgridPointContainsNet(up, 7, nullptr), GRID_NORTH);
  EXPECT_EQ(rgridPointClrBits(p, GRID_EAST, 7, nullptr, 0), 1);
  EXPECT_EQ(rgridPointCount(p), 0);
}

TEST_F(Occupancy, RemovedEntryTakesTheLastOne) {
  build(N(0, 0, 8000, 4000));
  RGRIDPOINT *p = at(1, 4, 4);
  rgridPointSetBits(p, GRID_NORTH, 1, nullptr);
  rgridPointSetBits(p, GRID_SOUTH, 2, nullptr);
  rgridPointSetBits(p, GRID_EAST | GRID_WEST, 3, nullptr);
  EXPECT_EQ(rgridPointClrBits(p, GRID_NORTH, 1, nullptr, 0), 1);
  EXPECT_EQ(rgridPointCount(p), 2);
  EXPECT_EQ(rgridPointGetNet(p, 1), 3);
  EXPECT_EQ(rgridPointGetNetBits(p, 1), GRID_EAST | GRID_WEST);
  EXPECT_EQ((p->flags >> 14) & GRID_SLOT, GRID_EAST | GRID_WEST);  // the vacated slot keeps its bits
  rgridPointSetBits(p, GRID_UP, 4, nullptr);  // a new third net clears them first
  EXPECT_EQ(rgridPointGetNetBits(p, 3), GRID_UP);
  EXPECT_EQ(rgridPointContainsNetIndex(p, 4), 3);
}

TEST_F(Occupancy, RestoredNetWithoutBits) {
  build(N(0, 0, 8000, 4000));
  RGRIDPOINT *p = at(1, 4, 4);
  rgridPointRestoreBits(p, 9);
  EXPECT_EQ(rgridPointContainsNet(p, 9, nullptr), 0u);
  EXPECT_EQ(rgridPointContainsNetIndex(p, 9), 1);
  EXPECT_TRUE(p->flags & GRID_RESTORED);
}

TEST_F(Occupancy, GridlessGeometryIsAddedOnce) {
  build(N(0, 0, 8000, 4000));
  RGRIDPOINT *p = at(1, 4, 4);
  YRECT *r = grid_rect_copy(N(1900, 1950, 2600, 2050));
  EXPECT_NE(rgridPointSetBits(p, GRID_GRIDLESS | GRID_EAST, 5, r), nullptr);
  YRECT *again = grid_rect_copy(*r);
  EXPECT_EQ(rgridPointSetBits(p, GRID_GRIDLESS | GRID_EAST, 5, again), nullptr);
  RouterVia *via = router_tech()->vias[1];
  GridVia *v1 = grid_via_copy({nm(2000), nm(2000), via}), *v2 = grid_via_copy({nm(2100), nm(2000), via});
  EXPECT_NE(rgridPointSetBits(p, GRID_GRIDLESS | GRID_UP, 5, v1), nullptr);
  EXPECT_NE(rgridPointSetBits(p, GRID_GRIDLESS | GRID_UP, 5, v2), nullptr);
  RGRIDNET *rec = rgridPointGetGridless(p, 1);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->rects->next, nullptr);
  ASSERT_NE(rec->vias->next, nullptr);
  EXPECT_EQ(rec->vias->next->next, nullptr);
  EXPECT_EQ(rgridPointGetNetBits(p, 1), GRID_GRIDLESS | GRID_EAST | GRID_UP);
  // The record keeps its bits until its last piece goes.
  EXPECT_EQ(rgridPointClrBits(p, GRID_GRIDLESS | GRID_EAST, 5, r, 0), 0);
  EXPECT_EQ(rgridPointClrBits(p, GRID_GRIDLESS | GRID_UP, 5, v1, 0), 0);
  // The last piece gone, the slot's wire bit is left: an inline entry again.
  EXPECT_EQ(rgridPointClrBits(p, GRID_GRIDLESS | GRID_UP, 5, v2, 0), 0);
  EXPECT_EQ(rgridPointGetGridless(p, 1), nullptr);
  EXPECT_EQ(rgridPointGetNetBits(p, 1), GRID_EAST);
  EXPECT_EQ(rgridPointClrBits(p, GRID_EAST, 5, nullptr, 0), 1);
  EXPECT_EQ(rgridPointCount(p), 0);
}

TEST_F(Occupancy, BrokenRingIsLeftLinkedWithAWarning) {
  build(N(0, 0, 8000, 4000));
  // A rectangle over three points of M1 shares one copy in a ring.
  RGRIDPOINT *p = at(1, 4, 4);
  YRECT wire = N(1500, 1990, 2500, 2010);
  grAddGridlessGrids(p, GRID_GRIDLESS | GRID_EAST, 6, &wire);
  std::vector<RGRIDRECTNODE *> nodes;
  for (int c = 1; c <= 16; c++)
    if (RGRIDNET *rec = rgridPointGetGridless(at(1, 4, c), 1)) nodes.push_back(rec->rects);
  ASSERT_GE(nodes.size(), 3u);
  EXPECT_EQ(nodes[0]->rect, nodes[1]->rect);
  EXPECT_EQ(nodes.back()->ring, nodes[0]);
  // Break it: the second node loops on itself.
  nodes[1]->ring = nodes[1];
  std::string out = ztest::captured([&] { rgridPointClrBits(nodes[0]->point, GRID_GRIDLESS | GRID_EAST, 6, nodes[0]->rect, 1); });
  EXPECT_NE(out.find("Detected an infinite loop.\n"), std::string::npos) << out;
  // The nodes still linked kept the shared rectangle.
  EXPECT_DOUBLE_EQ(nodes[1]->rect->x1, wire.x1);
  out = ztest::captured([&] { rgridPointFree(nodes[2]->point, 1); });
  EXPECT_NE(out.find("Grid is problematic at"), std::string::npos) << out;
}

TEST_F(Occupancy, ViaPositionsAndTheSeventeenthVia) {
  build(N(0, 0, 8000, 4000));
  RGRIDPOINT *p = at(1, 2, 2), *up = at(2, 2, 2);
  RouterVia *first = router_tech()->up_vias[1][1];
  rgridPointSetBits(p, GRID_UP, 3, first);
  rgridPointSetBits(up, GRID_DOWN, 3, nullptr);
  EXPECT_EQ(rgridViaIndex(p, 1), 1);
  EXPECT_EQ(ginfoG->lists.words[p->nets + 1] & 0xf, 0u);  // position 1 is stored as 0
  int net = 0;
  EXPECT_EQ(rgridGetVia(p, nullptr, GRID_UP, &net), first);
  EXPECT_EQ(net, 3);
  EXPECT_EQ(rgridGetVia(up, nullptr, GRID_DOWN, &net), first);
  EXPECT_EQ(rgridGetVia(p, nullptr, GRID_DOWN, &net), nullptr);
  EXPECT_EQ(net, 0);
  RouterVia seventeenth = *first;
  seventeenth.up_pos = 17;
  std::string out = ztest::captured([&] { rgridPointSetVia(p, 1, &seventeenth); });
  EXPECT_NE(out.find("between layers M1 and M2"), std::string::npos) << out;
  EXPECT_EQ(rgridViaIndex(p, 1), 1);  // not wrapped into four bits
}

TEST_F(Occupancy, DirectionOfAStep) {
  build(N(0, 0, 8000, 4000));
  RGRIDPOINT *p = at(1, 2, 2);
  EXPECT_EQ(rgridDirection(p, at(2, 2, 2)), GR_UP);
  EXPECT_EQ(rgridDirection(at(2, 2, 2), p), GR_DOWN);
  EXPECT_EQ(rgridDirection(p, at(1, 2, 3)), GR_EAST);
  EXPECT_EQ(rgridDirection(p, at(1, 2, 1)), GR_WEST);
  EXPECT_EQ(rgridDirection(p, at(1, 3, 2)), GR_NORTH);
  EXPECT_EQ(rgridDirection(p, at(1, 1, 2)), GR_SOUTH);
}

}  // namespace

}  // namespace test_occupancy
