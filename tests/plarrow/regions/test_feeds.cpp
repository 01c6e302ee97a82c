// The arithmetic of the feedthrough work, case by case against the worked
// figures: slices of the assignment, position bins and penalty steps of the
// feed estimate, crossings sharing a position, equaliser spacers and the
// rounding of the written coordinates.
#include <gtest/gtest.h>

#include "groute.h"
#include "region_fixture.h"

namespace {

TEST(FeedArithmetic, SlicesBinsPenaltyStepsAndRounding) {
  struct Slices { int candidates, slices; };
  for (Slices c : {Slices{399, 1}, Slices{400, 1}, Slices{500, 2}, Slices{900, 3}, Slices{0, 1}, Slices{499, 1}})
    EXPECT_EQ(feed_subdivisions(c.candidates), c.slices) << c.candidates;

  struct Bins { double longest; int shift, bins; };
  for (Bins c : {Bins{29, 1, 15}, Bins{960, 5, 31}, Bins{1000, 5, 32}}) {
    int shift = 0, bins = 0;
    feed_bin_geometry(c.longest, &shift, &bins);
    EXPECT_EQ(shift, c.shift) << c.longest;
    EXPECT_EQ(bins, c.bins) << c.longest;
  }

  // A bin with supply 3 and need 1 adds (3 - 1)^2 = 4; one crossing moved
  // out of it changes the penalty by 2 x (3 - 1) + 1 = 5, and into a bin
  // by 2 x (need - supply) + 1.
  EXPECT_EQ(feed_penalty_change(3, 1, 0, 0, true, false), 5);
  EXPECT_EQ((3 - 0) * (3 - 0) - (3 - 1) * (3 - 1), 5);
  EXPECT_EQ(feed_penalty_change(0, 0, 3, 1, false, true), -3);
  EXPECT_EQ(feed_penalty_change(3, 1, 3, 1, true, true), 2);
  EXPECT_EQ(feed_penalty_change(3, 1, 3, 1, false, false), 0);

  // Coordinates are written as the nearest multiple of 100 internal units.
  for (auto [in, out] : {std::pair{1230.0, 1200.0}, {1260.0, 1300.0}, {-1260.0, -1300.0}, {0.0, 0.0}})
    EXPECT_EQ(remove_epsilon(in), out) << in;
}

// Three nets crossing a row at one position are spread one unit apart in
// the order of their far ends; a crossing counted twice through one
// segment is kept once.
TEST(FeedCrossings, CrossingsSharingAPositionAreSpread) {
  RegionFixture f;
  f.row(0, 10, 200, 20);
  std::vector<PGPIN> ends(6);
  std::vector<SEGMENT> segs(3);
  std::vector<FEEDCROSS> x;
  const int far_x[3] = {150, 40, 100};
  for (int n = 0; n < 3; n++) {
    ends[2 * n] = PGPIN{}, ends[2 * n + 1] = PGPIN{};
    ends[2 * n].net = ends[2 * n + 1].net = n + 1;
    ends[2 * n].x = 100, ends[2 * n].y = 5;
    ends[2 * n + 1].x = far_x[n], ends[2 * n + 1].y = 30;
    segs[n] = SEGMENT{};
    segs[n].node1 = &ends[2 * n], segs[n].node2 = &ends[2 * n + 1];
    segs[n].ports = 0x11;
    x.push_back({100, &segs[n]});
  }
  x.insert(x.begin() + 1, {100, &segs[0]});  // sorted by position and net, as the run gives them
  FEEDREGION w;
  w.region = 1, w.row = 1, w.vertical = false, w.lo = 0, w.hi = 200, w.clo = 10, w.chi = 20;
  EXPECT_EQ(check_cross_overlap(w, &x), 1);
  ASSERT_EQ(x.size(), 3u);
  // Keys: net 2 ends left of 100 ("L"), net 3 at it ("M"), net 1 right ("R").
  EXPECT_EQ(x[0].pos, 99);
  EXPECT_EQ(x[0].seg->node1->net, 2);
  EXPECT_EQ(x[1].pos, 100);
  EXPECT_EQ(x[1].seg->node1->net, 3);
  EXPECT_EQ(x[2].pos, 101);
  EXPECT_EQ(x[2].seg->node1->net, 1);
}

// The widest spacer that fits, the narrowest for a negative width, none for
// a row without spacers.
TEST(FeedEqualiser, SpacerModelsByWidth) {
  YMODEL narrow{}, wide{};
  pmodelsG[&narrow].width = 4;
  pmodelsG[&wide].width = 10;
  equalizer_spacersG.assign(3, {});
  equalizer_spacersG[1] = {&narrow, &wide};
  EXPECT_EQ(find_equalizer_model(1, 25), &wide);
  EXPECT_EQ(find_equalizer_model(1, 9), &narrow);
  EXPECT_EQ(find_equalizer_model(1, 3), nullptr);
  EXPECT_EQ(find_equalizer_model(1, -1), &narrow);
  EXPECT_EQ(find_equalizer_model(2, 25), nullptr);
  // A deficit of 25 takes two spacers of 10, then one of 4 (1 is left).
  std::vector<int> taken;
  for (double deficit = 25; YMODEL *m = find_equalizer_model(1, static_cast<int>(deficit));) {
    const int n = static_cast<int>(deficit / pmodel(m).width);
    for (int k = 0; k < n; k++) taken.push_back(pmodel(m).width), deficit -= pmodel(m).width;
  }
  EXPECT_EQ(taken, (std::vector<int>{10, 10, 4}));
  equalizer_spacersG.clear();
  pmodelsG.erase(&narrow);
  pmodelsG.erase(&wide);
}

}  // namespace
