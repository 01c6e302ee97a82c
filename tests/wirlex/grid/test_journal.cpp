// The grid journal: random occupancy changes undone to the grid they started
// from, levels flushed and restored, and the journal emptied with the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

#include "grid_fixture.h"

namespace test_journal {

using namespace grid_fixture;

namespace {

using Journal = GridTest;

// What the grid says about every point: the point-wide bits and, per net,
// its slot bits (or the mark of a later entry) and via position.
using State = std::map<int, std::pair<unsigned, std::vector<std::tuple<int, unsigned, int>>>>;

// A snapshot that two grids can be compared by, keyed on the point's serial number. A point with
// no nets and no point-wide bits is left out, so one that was filled and emptied again compares
// equal to one never touched.
State state() {
  State s;
  for (int l = 1; l <= 3; l++)
    for (RGRIDPOINT *p = rgrid_enumerate(l, nullptr); p; p = rgrid_enumerate(l, p)) {
      std::vector<std::tuple<int, unsigned, int>> nets;
      for (int e = 1; e <= rgridPointCount(p); e++) {
        unsigned bits = rgridPointGetNetBits(p, e);
        nets.emplace_back(rgridPointGetNet(p, e), bits, (bits & GRID_UP) ? rgridViaIndex(p, e) : 0);
      }
      // Removing an entry moves the last one into its place, so an undone removal may leave the
      // nets in another order. Sorting makes the comparison ignore that order.
      std::sort(nets.begin(), nets.end());
      // Only the top seven flag bits are kept here. The slot bits below them come in through the
      // nets, because a vacated slot can keep stale bits in the flag word.
      if (!nets.empty() || (p->flags & 0xfe000000)) s[p->serial] = {p->flags & 0xfe000000, nets};
    }
  return s;
}

// One wire piece or via of a net, added at both ends or removed from one.
struct Change {
  UGRL at;
  int direction;  // GR_NORTH, GR_EAST or GR_UP
  int net;
  int kind;  // 0 add, 1 remove the piece, 2 remove all the net has at the point
};

// Both bit tables are indexed by the GR_ direction and must keep the same order, so that a piece
// set as GRID_EAST at one end is set as GRID_WEST at the other. The point c.at must itself be on
// the grid, since only the other end is tested.
void apply(const Change &c) {
  static const unsigned kBit[] = {GRID_NORTH, GRID_SOUTH, GRID_EAST, GRID_WEST, GRID_UP, GRID_DOWN};
  static const unsigned kOpposite[] = {GRID_SOUTH, GRID_NORTH, GRID_WEST, GRID_EAST, GRID_DOWN, GRID_UP};
  UGRL other;
  if (!rgridAdjUgrl(&c.at, &other, c.direction) || !rgridExists(&other)) return;
  RGRIDPOINT *p = rgridExists(&c.at), *q = rgridExists(&other);
  // Only the lower point of an upward step is given the via; the upper point gets just its
  // GRID_DOWN bit.
  RouterVia *via = c.direction == GR_UP ? router_tech()->up_vias[c.at.layer][1] : nullptr;
  switch (c.kind) {
    case 0:
      grAddNet(p, kBit[c.direction], c.net, nullptr, via);
      grAddNet(q, kOpposite[c.direction], c.net, nullptr, nullptr);
      break;
    // One call at one end is enough here: the removal clears the matching bit at the neighbour
    // too.
    case 1: grRemoveNet(p, kBit[c.direction], c.net, nullptr, via); break;
    default: grRemoveEntireGrid(p, 0, c.net); break;
  }
}

// Layers 1 and 2 leave a layer above for GR_UP, and three nets at most fit the three slots of a
// point. Of the five equally likely values of k, 0 to 2 add, 3 becomes kind 1 and 4 becomes kind
// 2. The braces evaluate the draws from left to right, so a seed gives the same change each time.
Change random_change(std::mt19937 &rng) {
  std::uniform_int_distribution<int> row(1, 6), col(1, 12), net(1, 3), kind(0, 4), dir(0, 2);
  static const int kDirections[] = {GR_NORTH, GR_EAST, GR_UP};
  int k = kind(rng);
  return {{1 + (rng() % 2 ? 1 : 0), row(rng), col(rng)}, kDirections[dir(rng)], net(rng), k < 3 ? 0 : k - 2};
}

TEST_F(Journal, RandomChangesUndoneToTheStart) {
  // One grid on every layer: a via joins one point to one point.
  const LayerGrid same[3] = {{500, 0, 500, 0}, {500, 0, 500, 0}, {500, 0, 500, 0}};
  build(N(0, 0, 8000, 4000), same);
  grBackTraceInit();
  // The grid is not rebuilt between seeds, so each start holds what the earlier ones left and the
  // points grow fuller.
  for (unsigned seed = 1; seed <= 12; seed++) {
    std::mt19937 rng(seed);
    grBackTraceDisable();
    for (int i = 0; i < 60; i++) {
      Change c = random_change(rng);
      if (c.kind == 0) apply(c);
    }
    State before = state();
    int level = grBackTraceSet();
    ASSERT_EQ(level, 0);
    // All three kinds are applied now, so the undo has to handle adds, removals and removals that
    // find nothing.
    for (int i = 0; i < 150; i++) apply(random_change(rng));
    grBackTraceRestore(0);
    EXPECT_EQ(grBackTracePosition(), 0);
    EXPECT_EQ(grBackTraceLevel(), -1);
    EXPECT_TRUE(state() == before) << "seed " << seed;
  }
}

TEST_F(Journal, FlushedLevelStaysWhenTheOuterIsRestored) {
  build(N(0, 0, 8000, 4000));
  grBackTraceInit();
  RGRIDPOINT *a = at(1, 2, 2), *b = at(1, 5, 5);
  EXPECT_EQ(grBackTraceSet(), 0);
  grAddNet(a, GRID_EAST, 1, nullptr, nullptr);
  EXPECT_EQ(grBackTraceSet(), 1);
  grAddNet(b, GRID_EAST, 2, nullptr, nullptr);
  // Flushing closes level 1 but keeps its change. The restore of level 0 then undoes the wire at a
  // alone, and the one at b stays.
  grBackTraceFlush(1);
  EXPECT_EQ(grBackTraceLevel(), 0);
  grBackTraceRestore(0);
  EXPECT_EQ(rgridPointContainsNet(a, 1, nullptr), 0u);
  EXPECT_EQ(rgridPointContainsNet(b, 2, nullptr), GRID_EAST);
}

TEST_F(Journal, LevelsCapacityAndRepeatedBits) {
  build(N(0, 0, 8000, 4000));
  grBackTraceInit();
  for (int i = 0; i <= 3; i++) EXPECT_EQ(grBackTraceSet(), i);
  grBackTraceRestore(1);  // closes 1, 2 and 3
  EXPECT_EQ(grBackTraceLevel(), 0);
  EXPECT_EQ(grBackTraceCapacity(), 4);
  RGRIDPOINT *p = at(1, 3, 3);
  grAddNet(p, GRID_EAST, 4, nullptr, nullptr);
  grAddNet(p, GRID_EAST, 4, nullptr, nullptr);  // the bits it already has: nothing recorded
  EXPECT_EQ(grBackTracePosition(), 1);
  // Four more records after the first make five, one past the capacity of 4, so it doubles to 8.
  for (int c = 4; c <= 7; c++) grAddNet(at(1, 3, c), GRID_WEST, 4, nullptr, nullptr);
  EXPECT_EQ(grBackTracePosition(), 5);
  EXPECT_EQ(grBackTraceCapacity(), 8);
  // The undo crosses the point where the journal grew: all five records must have survived for no
  // mark of net 4 to be left.
  grBackTraceRestore(0);
  int net = 4;
  EXPECT_EQ(rgridCountMarks(&net), 0);
}

TEST_F(Journal, RemovedWireComesBackAtBothEnds) {
  build(N(0, 0, 8000, 4000));
  grBackTraceInit();
  RGRIDPOINT *p = at(1, 3, 3), *q = at(1, 3, 4);
  grAddNet(p, GRID_EAST, 8, nullptr, nullptr);
  grAddNet(q, GRID_WEST, 8, nullptr, nullptr);
  grBackTraceSet();
  EXPECT_EQ(grRemoveNet(p, GRID_EAST, 8, nullptr, nullptr), 1);
  // The removal was asked for at p only, yet q has lost its entry as well, so the journal must
  // hold a record for each end.
  EXPECT_EQ(rgridPointCount(q), 0);
  grBackTraceRestore(0);
  EXPECT_EQ(rgridPointContainsNet(p, 8, nullptr), GRID_EAST);
  EXPECT_EQ(rgridPointContainsNet(q, 8, nullptr), GRID_WEST);
}

TEST_F(Journal, NetIndexIsKeptWhole) {
  build(N(0, 0, 8000, 4000));
  grBackTraceInit();
  // The value is 33554435, whose low 24 bits are just 3; an index cut to 24 bits would come back
  // as net 3.
  const int big = (1 << 25) + 3;  // beyond 24 bits
  RGRIDPOINT *p = at(1, 3, 3);
  grAddNet(p, GRID_NORTH, big, nullptr, nullptr);
  grBackTraceSet();
  grRemoveNet(p, GRID_NORTH, big, nullptr, nullptr);
  grBackTraceRestore(0);
  EXPECT_EQ(rgridPointGetNet(p, 1), big);
  EXPECT_EQ(rgridPointContainsNet(p, big, nullptr), GRID_NORTH);
}

TEST_F(Journal, FreeingTheGridEmptiesTheJournal) {
  build(N(0, 0, 8000, 4000));
  grBackTraceInit();
  grBackTraceSet();
  grAddNet(at(1, 3, 3), GRID_EAST, 1, nullptr, nullptr);
  // The grid is freed while level 0 is still open. Its records refer to points that are going
  // away, so they must be dropped along with the level.
  ztest::captured([] { rgridFree(); });
  EXPECT_EQ(grBackTracePosition(), 0);
  EXPECT_EQ(grBackTraceLevel(), -1);
  build(N(0, 0, 8000, 4000));
  // The new grid has no open level, so restoring level 0 must report that instead of replaying
  // anything from the old grid.
  std::string out = ztest::captured([] { grBackTraceRestore(0); });
  EXPECT_NE(out.find("grBacktraceRestore"), std::string::npos) << out;
  EXPECT_NE(out.find("Level 0 is not open"), std::string::npos) << out;
  out = ztest::captured([] { grBackTraceRestore(-1); });
  EXPECT_NE(out.find("Called with negative level. Contact Halcyra.\n"), std::string::npos) << out;
  out = ztest::captured([] { grBackTraceFlush(-2); });
  EXPECT_NE(out.find("grBackTraceFlush"), std::string::npos) << out;
}

TEST_F(Journal, NetBeyondTheThirdIsRemovedAndRestored) {
  build(N(0, 0, 8000, 4000));
  grBackTraceInit();
  RGRIDPOINT *p = at(1, 3, 3);
  // The first three nets take the slots of the flag word. The fourth has none and reads back as
  // the mark 0x40000000, with its wire kept as a rectangle in a record.
  for (int net = 1; net <= 4; net++) grAddNet(p, GRID_EAST, net, nullptr, nullptr);
  ASSERT_EQ(rgridPointContainsNet(p, 4, nullptr), 0x40000000u);
  int four = 4;
  EXPECT_EQ(rgridCountMarks(&four), 1);
  int mark = grBackTracePosition();
  grBackTraceSet();
  EXPECT_EQ(grRemoveEntireGrid(p, 0, 4), 1);
  EXPECT_EQ(rgridCountMarks(&four), 0);
  EXPECT_EQ(rgridPointCount(p), 3);
  EXPECT_GT(grBackTracePosition(), mark);  // journalled
  grBackTraceRestore(0);
  RGRIDNET *rec = nullptr;
  // The mark alone would not show that the wire returned, so the record is looked up again and
  // must have its rectangle list back.
  EXPECT_EQ(rgridPointContainsNet(p, 4, &rec), 0x40000000u);
  ASSERT_NE(rec, nullptr);
  EXPECT_NE(rec->rects, nullptr);
}

}  // namespace

}  // namespace test_journal
