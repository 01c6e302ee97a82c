// The routing grid's planes: pages, serials, conversions, neighbours, down
// maps, missing layer grids, enumeration and the refusal of a grid too large
// for memory.
#include <gtest/gtest.h>

#include "grid_fixture.h"

namespace test_grid {

using namespace grid_fixture;

namespace {

using Grid = GridTest;

bool same(const UGRL &a, const UGRL &b) { return a.layer == b.layer && a.row == b.row && a.col == b.col; }
std::string text(const UGRL &u) {
  return "(" + std::to_string(u.layer) + "," + std::to_string(u.row) + "," + std::to_string(u.col) + ")";
}

// The 8000 x 4000 nm boundary gives M1 8000 / 500 = 16 columns and 4000 / 500 = 8 rows. M2's
// counts round up: 8000 / 600 = 13.3 becomes 14 and 4000 / 600 = 6.7 becomes 7, so its last lines
// lie past the boundary.
TEST_F(Grid, PagesRowsColumnsAndSerials) {
  std::string out = build(N(0, 0, 8000, 4000));
  EXPECT_NE(out.find("grid page size:3072"), std::string::npos) << out;
  // M1: 16 columns of 500 from x = 500, 8 rows; M2: 14 x 7 on 600.
  RGRID *m1 = rgridG[1], *m2 = rgridG[2];
  EXPECT_EQ(m1->cols, 16);
  EXPECT_EQ(m1->rows, 8);
  // Legal columns start at 1 but column 0 takes a slot too, so 16 columns need 17 slots, one more
  // than a 16-wide page holds.
  EXPECT_EQ(m1->page_cols, 2);  // 16 / 16 + 1
  EXPECT_EQ(m1->page_rows, 1);
  EXPECT_EQ(m2->cols, 14);
  EXPECT_EQ(m2->rows, 7);
  // Row 0 and column 0 sit in the page layout.
  UGRL origin{1, 0, 0};
  // rgridGetGrid gives the slot even for row 0 and column 0, whereas rgridExists answers null
  // there. Code that may step off the grid has to ask rgridExists.
  EXPECT_EQ(rgridGetGrid(&origin), m1->pages[0]);
  EXPECT_EQ(rgridExists(&origin), nullptr);
  UGRL c16{1, 1, 16};
  // Column 16 is the first column of the second page, and row 1 begins one 16-slot row into it,
  // hence the offset of 16.
  EXPECT_EQ(rgridGetGrid(&c16), m1->pages[1] + 16);
  // Serials run layer by layer, row by row, and convert back.
  EXPECT_EQ(at(1, 1, 1)->serial, 1);
  // Row 1 of M1 takes serials 1 to 16, so row 2 starts at 17; M1's 8 x 16 = 128 points put M2's
  // first at 129.
  EXPECT_EQ(at(1, 2, 1)->serial, 17);
  EXPECT_EQ(at(2, 1, 1)->serial, 129);
  long serial = 0, wrong = 0;
  for (int l = 1; l <= 3; l++)
    for (RGRIDPOINT *p = rgrid_enumerate(l, nullptr); p; p = rgrid_enumerate(l, p)) {
      UGRL u = rgrid2ugrl(p);
      // The serial must rise by one across layers without a gap, and each point's location must
      // lead back to the same record.
      if (p->serial != ++serial || rgridExists(&u) != p) wrong++;
    }
  EXPECT_EQ(serial, 128 + 98 + 128);
  EXPECT_EQ(wrong, 0);
  // The real locations of the corners, and back to the nearest points.
  UGRL first{1, 1, 1}, last{2, 7, 14};
  RGRL a = ugrl2rgrl(&first), b = ugrl2rgrl(&last);
  EXPECT_DOUBLE_EQ(a.x, nm(500));
  EXPECT_DOUBLE_EQ(b.y, nm(4200));
  EXPECT_TRUE(same(rgrl2ugrl({1, nm(740), nm(510)}), first));
  EXPECT_TRUE(same(rgrl2ugrl_op({1, nm(510), nm(510)}, 1), UGRL{1, 2, 2}));
  EXPECT_TRUE(same(rgrl2ugrl_op({1, nm(990), nm(990)}, 2), first));
}

TEST_F(Grid, SerialRemainderOfTheLastColumn) {
  build(N(0, 0, 3500, 1000));  // M1: 7 columns, 2 rows
  ASSERT_EQ(rgridG[1]->cols, 7);
  // Serial 14 is a multiple of the 7 columns, where bare division and remainder would give column
  // 0 of the next row; it must be the last column of row 2.
  EXPECT_TRUE(same(serial2ugrl(14), UGRL{1, 2, 7}));
  EXPECT_TRUE(same(serial2ugrl(15), UGRL{2, 1, 1}));
}

TEST_F(Grid, LayerWithoutDirectionHasNoPoints) {
  RouterTech *t = router_tech();
  int saved = t->direction[2];
  t->direction[2] = 0;
  build(N(0, 0, 8000, 4000));
  // The direction has to be changed during the build, and is put back at once because the
  // technology record outlives this test's grid.
  t->direction[2] = saved;
  EXPECT_EQ(rgridG[2]->rows, 0);
  EXPECT_EQ(rgridG[2]->cols, 0);
  // The empty M2 uses up no serials, so M3 starts right after M1's 128 points.
  EXPECT_EQ(at(3, 1, 1)->serial, 129);
  EXPECT_TRUE(ginfoG->down_maps[2].empty());
  EXPECT_TRUE(ginfoG->down_maps[3].empty());  // the building stopped at the layer without direction
}

TEST_F(Grid, MissingLayerStepGetsTheDefault) {
  struct Case {
    double pitches[3];  // internal units
    // The default is 100 times the largest pitch of the layers, taken as at least 1: pitches of
    // 0.5 give 100, a largest of 2 gives 200. In the third case the largest is M3's, not that of
    // M1, whose step is missing.
    double step;
  } cases[] = {{{0.5, 0.5, 0.5}, 100}, {{2, 1, 0.5}, 200}, {{nm(500), nm(600), nm(1000)}, 100 * nm(1000)}};
  RouterTech *t = router_tech();
  double saved[4] = {0, t->pitch[1], t->pitch[2], t->pitch[3]};
  for (const Case &c : cases) {
    for (int l = 1; l <= 3; l++) t->pitch[l] = c.pitches[l - 1];
    LayerGrid g[3] = {{0, 0, 500, 0}, {600, 0, 600, 0}, {500, 0, 500, 0}};
    std::string out = build(N(0, 0, 8000, 4000), g);
    for (int l = 1; l <= 3; l++) t->pitch[l] = saved[l];
    EXPECT_EQ(count_of(out, "X grid has not been specified for layer:M1 (routing layer 1)\n"), 1) << out;
    EXPECT_EQ(count_of(out, "grid has not been specified"), 1) << out;
    EXPECT_DOUBLE_EQ(layer_grid(1)->xpitch, c.step);
    EXPECT_DOUBLE_EQ(ginfoG->x_step[1], c.step);
    EXPECT_DOUBLE_EQ(ginfoG->half_x[1], c.step / 2);
  }
}

TEST_F(Grid, NeighboursAtTheEdges) {
  build(N(0, 0, 8000, 4000));
  struct Case {
    UGRL source;
    int direction;
    bool found;
    UGRL dest;
  } cases[] = {
      {{1, 1, 1}, GR_SOUTH, false, {1, 0, 1}},  {{1, 8, 3}, GR_NORTH, false, {1, 9, 3}},
      {{1, 2, 16}, GR_EAST, false, {1, 2, 17}}, {{1, 2, 1}, GR_WEST, false, {1, 2, 0}},
      {{1, 2, 2}, GR_EAST, true, {1, 2, 3}},    {{1, 2, 2}, GR_NORTH, true, {1, 3, 2}},
      {{3, 2, 2}, GR_UP, false, {3, 2, 2}},     {{1, 2, 2}, GR_DOWN, false, {1, 2, 2}},
      {{1, 2, 2}, GR_UP, true, {2, 2, 2}},      {{1, 2, 2}, 6, false, {1, 2, 2}},
  };
  for (const Case &c : cases) {
    // The destination is filled in even when no neighbour is found: a step over an edge leaves the
    // illegal location there, while a missing layer or an unknown direction leaves the source's
    // own.
    UGRL dest{};
    UGRL *r = rgridAdjUgrl(&c.source, &dest, c.direction);
    EXPECT_EQ(r != nullptr, c.found) << text(c.source) << " " << c.direction;
    EXPECT_TRUE(same(dest, c.dest)) << text(c.source) << " " << c.direction << " gave " << text(dest);
  }
  UGRL outside{1, 0, 1}, dest{7, 7, 7};
  EXPECT_EQ(rgridAdjUgrl(&outside, &dest, GR_NORTH), nullptr);
  EXPECT_EQ(dest.layer, 7);  // an illegal source leaves the destination alone
}

TEST_F(Grid, DownMapsBetweenDifferentGrids) {
  build(N(0, 0, 8000, 4000));
  EXPECT_TRUE(ginfoG->down_maps[1].empty());
  EXPECT_FALSE(ginfoG->down_maps[2].empty());  // M2's grid differs from M1's
  EXPECT_FALSE(ginfoG->down_maps[3].empty());
  // Every mapped point goes down to a point whose move up comes back.
  long mapped = 0, unmapped = 0, wrong = 0;
  for (RGRIDPOINT *p = rgrid_enumerate(2, nullptr); p; p = rgrid_enumerate(2, p)) {
    UGRL u = rgrid2ugrl(p), down = u;
    rgridLayerDown(&down);
    // A point without a partner below comes back as row 0, column 0 of the lower layer, which
    // rgridExists rejects.
    if (!rgridExists(&down)) {
      unmapped++;
      if (down.layer != 1 || down.row != 0 || down.col != 0) wrong++;
      continue;
    }
    mapped++;
    UGRL up = down;
    rgridLayerUp(&up);
    if (!same(up, u)) wrong++;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(mapped, 0);
  // M2's last column (x = 8400) lies beyond every M1 point's nearest line.
  UGRL last{2, 3, 14};
  rgridLayerDown(&last);
  EXPECT_TRUE(same(last, UGRL{1, 0, 0}));
  // M1's last column, x = 8000, is nearest to M2's column 13 (7800), so nothing goes up to column
  // 14: one unmapped point in each of 7 rows.
  EXPECT_EQ(unmapped, 7);
  UGRL two{2, 2, 2};
  rgridLayerDown(&two);
  // M2's (1200, 1200) is nearest to M1's (1000, 1000), which is row and column 2 on both layers.
  EXPECT_TRUE(same(two, UGRL{1, 2, 2})) << text(two);
}

TEST_F(Grid, PointInARectangle) {
  build(N(0, 0, 8000, 4000));
  struct Case {
    YRECT rect;
    UGRL point;
  } cases[] = {
      {N(900, 900, 1100, 1100), {1, 2, 2}},    // holds (1000, 1000)
      {N(1000, 1000, 1000, 1000), {1, 2, 2}},  // borders count
      {N(1010, 510, 1490, 1990), {1, 2, 2}},   // holds no point: midway between the corners' nearest points
  };
  for (const Case &c : cases) {
    RGRIDPOINT *p = rgrid_rect_find_grid(&c.rect, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(same(rgrid2ugrl(p), c.point)) << text(rgrid2ugrl(p));
  }
}

TEST_F(Grid, LegalLocationsAndTheirMessages) {
  build(N(0, 0, 8000, 4000));
  struct Case {
    UGRL u;
    const char *message;
  } cases[] = {{{1, 1, 1}, ""},
               {{0, 1, 1}, "layer index ( 0 ) out of bounds\n"},
               {{4, 1, 1}, "layer index ( 4 ) out of bounds\n"},
               {{1, 9, 1}, "row index ( 9 ) out of bounds\n"},
               {{1, 1, 17}, "col index ( 17 ) out of bounds\n"}};
  for (const Case &c : cases) {
    int legal = -1;
    std::string out = ztest::captured([&] { legal = rgridLegal(&c.u, 1); });
    EXPECT_EQ(legal, *c.message ? 0 : 1);
    if (*c.message) {
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
      EXPECT_NE(out.find("rgridLegal"), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, "");
    }
  }
  EXPECT_EQ(rgridMaxCols(1), 16);
  int c1, r1, c2, r2;
  EXPECT_EQ(grGridBoundary(2, &c1, &r1, &c2, &r2), 1);
  EXPECT_EQ(c2, 14);
  EXPECT_EQ(r2, 7);
  ztest::captured([] { rgridFree(); });
  // Once the grid is freed these queries answer 0 instead of reading the planes.
  EXPECT_EQ(rgridMaxCols(1), 0);
  EXPECT_EQ(grGridBoundary(1, &c1, &r1, &c2, &r2), 0);
}

TEST_F(Grid, TooLargeForMemoryIsRefusedUntouched) {
  LayerGrid g[3] = {{500, 500, 500, 500}, {600, 0, 600, 0}, {500, 0, 500, 0}};
  int built = -1;
  std::string out = build(N(0, 0, 1e13, 1e12), g, &built);
  EXPECT_EQ(built, 0);
  EXPECT_EQ(ginfoG, nullptr);
  EXPECT_EQ(rgridG, nullptr);
  // The message gives rows before columns: 1e12 / 500 and 1e13 / 500. The column count is beyond a
  // 32-bit int, so the full number also shows that it did not wrap.
  EXPECT_NE(out.find("layer:M1 has 2000000000 x 20000000000 grid points"), std::string::npos) << out;
  EXPECT_NE(out.find("bytes"), std::string::npos) << out;
  EXPECT_EQ(out.find("grid page size"), std::string::npos) << out;
  EXPECT_DOUBLE_EQ(layer_grid(1)->xoffset, nm(500));  // the layer grid is not moved
}

TEST_F(Grid, AtMostTwentyBytesAPoint) {
  // M1 and M3 get 200 x 200 points and M2 167 x 167, 107889 in all, enough to spread the fixed
  // costs and partly filled pages thinly.
  build(N(0, 0, 100000, 100000));
  double points = 0;
  for (int l = 1; l <= 3; l++) points += rgridG[l]->count;
  EXPECT_LE(rgridBytes() / points, 20.0) << rgridBytes() << " bytes over " << points << " points";
  int layer, rows, cols;
  // The estimate made from the boundary alone must stay within one byte a point of what the built
  // grid takes.
  EXPECT_NEAR(rgridPlannedBytes(ginfoG->boundary, &layer, &rows, &cols) / points, rgridBytes() / points, 1.0);
}

TEST_F(Grid, EnumerationVisitsEveryPointOnce) {
  build(N(0, 0, 3500, 1000));
  struct Seen {
    long count = 0, last = 0;
    bool ordered = true;
  } seen;
  // The callback captures nothing, so its running state travels through the data pointer. The
  // layers hold 14, 12 and 14 points.
  rgridEnumerate(
      [](RGRIDPOINT *p, long serial, const UGRL *u, void *data) {
        auto *s = static_cast<Seen *>(data);
        s->ordered = s->ordered && serial == s->last + 1 && rgridExists(u) == p;
        s->last = serial;
        s->count++;
      },
      &seen);
  double total = rgridG[1]->count + rgridG[2]->count + rgridG[3]->count;
  EXPECT_EQ(seen.count, static_cast<long>(total));
  EXPECT_TRUE(seen.ordered);
  // From the last column the walk goes on to the next row, and after the layer's last point it
  // returns null without entering the next layer.
  EXPECT_EQ(rgrid_enumerate(1, at(1, 1, 7)), at(1, 2, 1));
  EXPECT_EQ(rgrid_enumerate(1, at(1, 2, 7)), nullptr);
}

}  // namespace

}  // namespace test_grid
