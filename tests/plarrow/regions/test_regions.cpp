// The routing regions of small placements: numbering, neighbours, the
// channel topology, row alignment and the tidying of io space.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "region_fixture.h"
#include "ygraph.h"

namespace {

std::string build_table(std::string *messages = nullptr) {
  std::string out = ztest::captured([] { setup_routing_regions(); });
  if (messages) *messages = out;
  return RegionFixture::table();
}

// Three rows numbered 2, 4, 6 with their channels 1, 3, 5, 7 between a
// core-derived pad ring of 2 track pitches; the rest numbered by height.
TEST(Regions, ThreeRowsAndAMacroGiveTheNumberedTable) {
  RegionFixture f;
  f.row(10, 10, 150, 20);
  f.row(10, 30, 150, 40);
  f.row(10, 50, 150, 60);
  f.macro(170, 10, 190, 60);
  std::string messages;
  EXPECT_EQ(build_table(&messages),
            "1 H 10 -2 150 10 row 0 nb 9 2 11 12\n"
            "2 R 10 10 150 20 row 1 nb 1 3 11 15\n"
            "3 H 10 20 150 30 row 0 nb 2 4 11 15\n"
            "4 R 10 30 150 40 row 2 nb 3 5 11 15\n"
            "5 H 10 40 150 50 row 0 nb 4 6 11 15\n"
            "6 R 10 50 150 60 row 3 nb 5 7 11 15\n"
            "7 H 10 60 150 102 row 0 nb 6 21 11 18\n"
            "8 P -10 -10 -2 110 row 0 nb 0 0 0 0\n"
            "9 P -2 -10 202 -2 row 0 nb 0 0 8 10\n"
            "10 P 202 -10 210 110 row 0 nb 0 0 0 0\n"
            "11 I -2 -2 10 102 row 0 nb 9 21 8 0\n"
            "12 I 150 -2 170 10 row 0 nb 9 15 1 13\n"
            "13 I 170 -2 190 10 row 0 nb 9 16 12 14\n"
            "14 I 190 -2 202 10 row 0 nb 9 17 13 10\n"
            "15 I 150 10 170 60 row 0 nb 12 18 0 16\n"
            "16 M 170 10 190 60 row 0 nb 13 19 15 17\n"
            "17 I 190 10 202 60 row 0 nb 14 20 16 10\n"
            "18 I 150 60 170 102 row 0 nb 15 21 7 19\n"
            "19 I 170 60 190 102 row 0 nb 16 21 18 20\n"
            "20 I 190 60 202 102 row 0 nb 17 21 19 10\n"
            "21 P -2 102 202 110 row 0 nb 0 0 8 10\n");
  EXPECT_EQ(messages, " total slivers processed:0\n");
  for (int r = 1; r <= 3; r++) EXPECT_EQ(prow(r).region, 2 * r);
  // Every row and every channel beside one is marked; the capacities of
  // rows come from the over-the-cell value until the rows give their own.
  EXPECT_EQ(regionsG[7]->flags & 1, 1);
  EXPECT_EQ(regionsG[12]->flags & 1, 0);
  EXPECT_EQ(regionsG[2]->capacity[1], 0.0);
  EXPECT_EQ(regionsG[9]->capacity[2], -1.0);
  EXPECT_STREQ(static_cast<YINST *>(regionsG[21]->object)->name, "ICPADT");
  EXPECT_EQ(core_region(7), 1);
  EXPECT_EQ(core_region(16), 0);
  EXPECT_EQ(core_region(0), 0);
}

// Row 2's channel above does not reach row 3: plain positions instead.
TEST(Regions, ATopologyWithoutSharedChannelIsRelabelled) {
  RegionFixture f;
  f.row(10, 10, 150, 20);
  f.row(10, 30, 150, 40);
  f.row(160, 10, 190, 20);
  f.macro(20, 70, 40, 90);
  std::string messages;
  std::string table = build_table(&messages);
  EXPECT_NE(messages.find("Could not find channel for row:2\n"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Topology is too complex for simple density calculations.\n"), std::string::npos);
  EXPECT_NE(messages.find("Relabeling regions.\n"), std::string::npos);
  for (int i = 1; i <= num_regsG; i++) {
    EXPECT_EQ(regionsG[i]->index, i);
    if (regionsG[i]->type == REGION_ROW) {
      EXPECT_EQ(prow(regionsG[i]->row).region, i);
    }
    if (regionsG[i]->type == REGION_HCHANNEL) {
      EXPECT_EQ(regionsG[i]->flags & 1, 1);
    }
  }
  EXPECT_EQ(table.find("Incorrect region"), std::string::npos);
}

// Rows running past the core through the pad ring are cut in two regions
// that both take the row's number: the numbering error is reported and the
// regions are numbered by position, so that every neighbour field and
// every region-graph edge names a region that touches.
TEST(Regions, ARowCutInTwoByThePadRingIsNumberedByPosition) {
  RegionFixture f;
  f.row(10, 10, 215, 20);
  f.row(10, 30, 215, 40);
  std::string messages;
  const std::string table = build_table(&messages);
  EXPECT_NE(messages.find("region index:"), std::string::npos) << messages << table;
  auto touch = [](int a, int b) {
    const RREGION *p = regionsG[a], *q = regionsG[b];
    return p->x1 <= q->x2 && q->x1 <= p->x2 && p->y1 <= q->y2 && q->y1 <= p->y2;
  };
  int rows = 0;
  for (int i = 1; i <= num_regsG; i++) {
    const RREGION *r = regionsG[i];
    EXPECT_EQ(r->index, i) << table;
    rows += r->type == REGION_ROW;
    for (int n : {r->bottom, r->top, r->left, r->right})
      if (n) EXPECT_TRUE(touch(i, n)) << i << " and " << n << "\n" << table;
    for (int l = 1; l <= region_layers(); l++) {
      YGRAPHEDGE *e;
      for (int k = 1; (e = Ygraph_listAdjEdges(region_node(i, l)->gnode, k)); k++) {
        const auto *a = static_cast<RNODE *>(e->node1->data), *b = static_cast<RNODE *>(e->node2->data);
        EXPECT_TRUE(touch(a->region, b->region)) << a->region << " and " << b->region << "\n" << table;
      }
    }
  }
  EXPECT_EQ(rows, 4) << table;
  EXPECT_EQ(regionsG[prow(1).region]->row, 1);
  EXPECT_EQ(regionsG[prow(2).region]->row, 2);
}

// A channel's virtual area takes in the rows just across it; only the
// channel between the two rows has rows on both sides.
TEST(Regions, OnlyAChannelBetweenRowsHasAVirtualArea) {
  RegionFixture f;
  f.row(10, 10, 150, 20);
  f.row(10, 30, 150, 40);
  build_table();
  const struct {
    int region, answer;
    YRECT area;
  } cases[] = {{1, 0, {10, -2, 150, 20}}, {3, 1, {10, 10, 150, 40}}, {5, 0, {10, 30, 150, 102}}};
  for (const auto &c : cases) {
    ASSERT_EQ(regionsG[c.region]->type, REGION_HCHANNEL) << c.region;
    YRECT area{};
    EXPECT_EQ(find_virtual_area(c.region, &area), c.answer) << c.region;
    EXPECT_EQ(std::vector<double>({area.x1, area.y1, area.x2, area.y2}),
              std::vector<double>({c.area.x1, c.area.y1, c.area.x2, c.area.y2}))
        << c.region;
  }
}

// Of two equally wide channels, the first met along the row's side wins:
// below the row the walk runs left to right, above it right to left.
TEST(Regions, EqualChannelsAreChosenInTheTileWalkOrder) {
  RegionFixture f;
  f.row(10, 20, 110, 30);
  f.macro(50, -2, 70, 20);
  f.macro(50, 30, 70, 102);
  build_table();
  EXPECT_EQ(regionsG[1]->type, REGION_HCHANNEL);
  EXPECT_EQ(regionsG[1]->x1, 10);
  EXPECT_EQ(regionsG[3]->type, REGION_HCHANNEL);
  EXPECT_EQ(regionsG[3]->x1, 70);
  // A point shared by a macro and a channel belongs to the channel.
  EXPECT_EQ(find_region(50, 10, 0), 1);
  EXPECT_EQ(find_closest_row(60, 25), 1);
  EXPECT_EQ(find_adj_region(2, 30, 20, 2, 1), 1);
  EXPECT_EQ(find_adj_region(2, 90, 30, 4, 1), 3);
}

// Rows that touch end 2 apart: each side moves by one from the shared edge.
TEST(RowOverlap, AbuttingRowsArePulledApart) {
  RegionFixture f;
  f.row(0, 0, 100, 10);
  f.row(0, 10, 100, 20);
  ICregion_remove_row_overlap();
  EXPECT_EQ(barrayG[1]->top, 9);
  EXPECT_EQ(barrayG[2]->bottom, 11);
  EXPECT_EQ(prow(1).top, 9);
  EXPECT_EQ(prow(2).bottom, 11);
  EXPECT_EQ(barrayG[1]->bottom, 0);
  EXPECT_EQ(barrayG[2]->top, 20);
}

TEST(RowOverlap, CrossingRowsSplitAlongTheirSmallerOverlap) {
  RegionFixture f;
  f.row(0, 0, 100, 10);
  f.row(90, 5, 96, 60, true);
  ICregion_remove_row_overlap();
  // dx 6 < dy 5 is false: the split runs in y at the middle of 5..10.
  EXPECT_EQ(barrayG[1]->top, 7);
  EXPECT_EQ(barrayG[2]->bottom, 9);
}

TEST(RowAlignment, WithoutMacrosRowsShareTheFarthestEnd) {
  RegionFixture f;
  f.row(0, 0, 150, 10);
  f.row(0, 20, 190, 30);
  double lo = 0, hi = 0;
  ICregion_align_rows(&lo, &hi);
  EXPECT_EQ(prow(1).far_end, 190);
  EXPECT_EQ(prow(2).far_end, 190);
  EXPECT_EQ(barrayG[1]->right, 190);
  EXPECT_EQ(barrayG[2]->right, 190);
}

TEST(RowAlignment, GateArrayRowsKeepTheirEnds) {
  RegionFixture f;
  f.row(0, 0, 150, 10);
  f.row(0, 20, 190, 30);
  rmodeG = RMODE_GATE_ARRAY;
  double lo = 0, hi = 0;
  ICregion_align_rows(&lo, &hi);
  EXPECT_EQ(barrayG[1]->right, 150);
}

// Above scale 1 the integer box rounds inward: lows up only above 0, highs
// down only at or below 0.
TEST(RowBox, IntegerBoxesRoundInward) {
  struct Case {
    double l, b, r, t;
    int il, ib, ir, it;
  };
  const Case cases[] = {
      {10.5, 10.2, 150.7, 20.9, 11, 11, 150, 20},
      {-10.5, -20.5, -0.5, -0.2, -10, -20, -1, -1},
      {0.0, 0.0, 0.0, 0.0, 0, 0, 0, 0},
  };
  RegionFixture f;
  YBLOCK *row = f.row(0, 0, 1, 1);
  Yscale_set(100.0, 2);
  for (const Case &c : cases) {
    row->left = c.l, row->bottom = c.b, row->right = c.r, row->top = c.t;
    row_integer_box(row);
    EXPECT_EQ(prow(1).left, c.il) << c.l;
    EXPECT_EQ(prow(1).bottom, c.ib) << c.b;
    EXPECT_EQ(prow(1).right, c.ir) << c.r;
    EXPECT_EQ(prow(1).top, c.it) << c.t;
  }
  Yscale_set(1.0, 0);
  row->left = 10.5, row->right = -0.5;
  row_integer_box(row);
  EXPECT_EQ(prow(1).left, 10);
  EXPECT_EQ(prow(1).right, 0);
}

// A row of length 0 is a region one vertical track pitch wide; the row
// itself keeps its length.
TEST(Regions, AZeroLengthRowIsOnePitchWide) {
  RegionFixture f;
  YBLOCK *row = f.row(40, 10, 40, 20);
  row->length = 0;
  f.macro(100, 10, 120, 60);
  build_table();
  const RREGION *r = regionsG[2];
  ASSERT_EQ(r->type, REGION_ROW);
  EXPECT_EQ(r->x1, 40);
  EXPECT_EQ(r->x2, 44);
  EXPECT_EQ(row->length, 0);
}

// Region building blocks on a hand-made build state.
class IoSpace : public testing::Test {
 protected:
  RegionFixture fixture;
  REGIONBUILD build{};
  IoSpace() {
    build.plane = _Ytile_init(compare_words, 0, 0, 0);
    build.transposed = _Ytile_init(compare_words, 0, 0, 0);
  }
  ~IoSpace() override {
    Ytile_free(build.plane);
    Ytile_free(build.transposed);
  }
  void add(int type, double x1, double y1, double x2, double y2) {
    ASSERT_EQ(add_region(&build, YRECT{x1, y1, x2, y2}, type, nullptr, type != REGION_IO), 0);
  }
  // The plane's tagged tiles as "type x1 y1 x2 y2" lines, in walk order.
  std::string tiles(const YRECT &area) {
    std::string out;
    YRECT a = area;
    for (YTILE *t = _Ytile_enumerate(build.plane, &a, nullptr); t; t = _Ytile_enumerate(build.plane, &a, t)) {
      RDESC *tag = tile_tag(build.plane, t);
      if (!tag) continue;
      YRECT r = tile_box(t);
      char line[96];
      std::snprintf(line, sizeof line, "%c %g %g %g %g\n", tag->type, r.x1, r.y1, r.x2, r.y2);
      out += line;
    }
    return out;
  }
};

// Any add the plane refuses is fatal.
TEST_F(IoSpace, ARefusedAddEndsTheProgram) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EXIT(add_channel(&build, YRECT{nan, 0, 10, 10}, REGION_IO), testing::ExitedWithCode(1), "");
}

TEST_F(IoSpace, AThinIoRegionMergesIntoItsThinnerNeighbour) {
  const YRECT chip{0, 0, 50, 25};
  add(REGION_IO, 0, 0, 50, 10);
  add(REGION_IO, 0, 10, 50, 11);
  add(REGION_IO, 0, 11, 50, 25);
  std::string out = ztest::captured([&] { remove_sliver_regions(&build, chip); });
  EXPECT_EQ(out, " total slivers processed:1\n");
  EXPECT_EQ(tiles(chip), "I 0 11 50 25\nI 0 0 50 11\n");
}

TEST_F(IoSpace, ASliverWithoutIoNeighboursStays) {
  const YRECT chip{0, 0, 50, 25};
  add(REGION_MACRO, 0, 0, 50, 10);
  add(REGION_IO, 0, 10, 50, 11);
  add(REGION_ROW, 0, 11, 50, 25);
  std::string out = ztest::captured([&] { remove_sliver_regions(&build, chip); });
  EXPECT_EQ(out, " total slivers processed:1\n");
  EXPECT_EQ(tiles(chip), "R 0 11 50 25\nI 0 10 50 11\nM 0 0 50 10\n");
}

TEST_F(IoSpace, IoAboveTwoChannelsIsCutOnePiecePerNeighbour) {
  const YRECT chip{0, 0, 50, 30};
  add(REGION_HCHANNEL, 0, 0, 20, 10);
  add(REGION_MACRO, 20, 0, 30, 10);
  add(REGION_HCHANNEL, 30, 0, 50, 10);
  add(REGION_IO, 0, 10, 50, 30);
  split_io_regions(&build, chip);
  EXPECT_EQ(tiles(chip), "I 0 10 20 30\nI 20 10 30 30\nI 30 10 50 30\nH 0 0 20 10\nM 20 0 30 10\nH 30 0 50 10\n");
}

// The grid of a region and layer: 10, 20, 30 between the edges 0 and 40.
TEST(RegionGrid, SearchesAnswerFromTheSortedCoordinates) {
  RegionFixture f;
  routing_gridG.assign(2, std::vector<std::vector<GRIDENTRY>>(2));
  for (int c : {0, 10, 20, 30, 40}) routing_gridG[1][1].push_back(GRIDENTRY{c, {}});
  routing_gridG[1][0].clear();
  struct Case {
    int a, min, max;
  };
  for (const Case &c : {Case{20, 2, 3}, Case{25, 2, 3}, Case{5, 1, 1}, Case{35, 3, 3}}) {
    EXPECT_EQ(find_grid_min(1, 1, c.a), c.min) << c.a;
    EXPECT_EQ(find_grid_max(1, 1, c.a, 0), c.max) << c.a;
  }
  EXPECT_EQ(find_grid_max(1, 1, 5, 2), 2);
  EXPECT_EQ(grid_to_posl(1, 1, 2, 15), 10);
  EXPECT_EQ(grid_to_posl(1, 1, 2, 25), 20);
  EXPECT_EQ(grid_to_posh(1, 1, 2, 25), 30);
  EXPECT_EQ(grid_to_posh(1, 1, 3, 35), 30);
  routing_gridG[1][1] = {GRIDENTRY{0, {}}, GRIDENTRY{40, {}}};
  EXPECT_EQ(find_grid_min(1, 1, 20), 0);
  EXPECT_EQ(find_grid_max(1, 1, 20, 0), 0);
}

// The region grid from the regions' corners: x crossings on the horizontal
// layer, y crossings on the vertical one.
TEST(RegionGrid, CornersOfEveryRegionAreGridLines) {
  RegionFixture f;
  f.row(10, 10, 150, 20);
  f.macro(170, 10, 190, 60);
  build_table();
  setup_region_grid();
  const auto &g = routing_gridG[2][1];
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[0].coord, 10);
  EXPECT_EQ(g[1].coord, 10);
  EXPECT_EQ(g[2].coord, 150);
  EXPECT_EQ(g[3].coord, 150);
  EXPECT_EQ(regionsG[2]->grid_count[1], 2);
  EXPECT_EQ(regionsG[2]->grid_count[2], 1);
  EXPECT_EQ(routing_gridG[2][2][1].coord, 10);
}

}  // namespace
