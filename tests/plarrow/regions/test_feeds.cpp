// The arithmetic of the feedthrough work, case by case against the worked
// figures: slices of the assignment, position bins and penalty steps of the
// feed estimate, crossings sharing a position, equaliser spacers and the
// rounding of the written coordinates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "density_fixture.h"
#include "driver.h"
#include "groute.h"
#include "region_fixture.h"
#include "ynetlist.h"
#include "yrbtree.h"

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
// segment is kept once.  A vertical row does the same along y.
TEST(FeedCrossings, CrossingsSharingAPositionAreSpread) {
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical row" : "horizontal row");
    RegionFixture f;
    // (along, across) as (x, y) for a horizontal row, (y, x) for a vertical one.
    auto at = [&](PGPIN *p, int along, int across) { (vertical ? p->y : p->x) = along, (vertical ? p->x : p->y) = across; };
    if (vertical) f.row(10, 0, 20, 200, true);
    else f.row(0, 10, 200, 20);
    std::vector<PGPIN> ends(6);
    std::vector<SEGMENT> segs(3);
    std::vector<FEEDCROSS> x;
    const int far[3] = {150, 40, 100};
    for (int n = 0; n < 3; n++) {
      ends[2 * n] = PGPIN{}, ends[2 * n + 1] = PGPIN{};
      ends[2 * n].net = ends[2 * n + 1].net = n + 1;
      at(&ends[2 * n], 100, 5);
      at(&ends[2 * n + 1], far[n], 30);
      segs[n] = SEGMENT{};
      segs[n].node1 = &ends[2 * n], segs[n].node2 = &ends[2 * n + 1];
      segs[n].ports = 0x11;
      x.push_back({100, &segs[n]});
    }
    x.insert(x.begin() + 1, {100, &segs[0]});  // sorted by position and net, as the run gives them
    FEEDREGION w;
    w.region = 1, w.row = 1, w.vertical = vertical, w.lo = 0, w.hi = 200, w.clo = 10, w.chi = 20;
    EXPECT_EQ(check_cross_overlap(w, &x), 1);
    ASSERT_EQ(x.size(), 3u);
    // Keys: net 2 ends before 100 ("L"), net 3 at it ("M"), net 1 after ("R").
    EXPECT_EQ(x[0].pos, 99);
    EXPECT_EQ(x[0].seg->node1->net, 2);
    EXPECT_EQ(x[1].pos, 100);
    EXPECT_EQ(x[1].seg->node1->net, 3);
    EXPECT_EQ(x[2].pos, 101);
    EXPECT_EQ(x[2].seg->node1->net, 1);
  }
}

// Three segments of one net crossing a row at one position leave one
// crossing, between two Steiner points just below and above the row, and
// each segment's ends go to those points: none of them ends where it
// starts.  Each point has one port at its own place, in the channel there,
// entered from any side.
TEST(FeedCrossings, ThreeSegmentsOfOneNetAtOnePositionLeaveOneCrossing) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(1);
  std::vector<FEEDCROSS> x;
  for (int k = 0; k < 3; k++) x.push_back({40, make_segment(d.pin(1, 1, 36 + 4 * k), 2, d.pin(1, 3, 44 - 4 * k), 1)});
  FEEDREGION w;
  w.region = 4, w.row = 2, w.vertical = false, w.lo = 10, w.hi = 150, w.clo = 30, w.chi = 40;
  EXPECT_EQ(check_cross_overlap(w, &x), 0);
  ASSERT_EQ(x.size(), 1u);
  const PGPIN *lo = pgpin(x[0].seg->node1), *hi = pgpin(x[0].seg->node2);
  if (lo->y > hi->y) std::swap(lo, hi);
  EXPECT_EQ(std::pair(lo->x, lo->y), std::pair(40, 29));
  EXPECT_EQ(std::pair(hi->x, hi->y), std::pair(40, 41));
  for (const PGPIN *p : {lo, hi}) {
    ASSERT_EQ(p->numports, 1);
    ASSERT_NE(p->ports, nullptr);
    const PINPORT &e = p->ports[1];
    EXPECT_EQ(std::pair(e.x, e.y), std::pair(p->x, p->y));
    EXPECT_EQ(e.layer, 1);
    EXPECT_EQ(e.access, -1);
    EXPECT_EQ(e.region, find_region(p->x, p->y, 1));
    EXPECT_EQ(regionsG[e.region]->type, REGION_HCHANNEL) << p->y;
  }
  // A region given is taken as it is.
  YGPIN *s = make_new_stpin(40, 29, 1);
  EXPECT_EQ(add_single_steiner_port(s, 5)->region, 5);
  int count = 0;
  for (SEGMENT *s = netsegHeadG[1]; s; s = s->next, count++) EXPECT_NE(s->node1, s->node2);
  EXPECT_EQ(count, 7);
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

// An explicit feed goes to the cell edge nearest its crossing, in the
// row's own coordinates (the cells' offsets placed at their positions),
// and to the row's end when the row is empty.
TEST(FeedCrossings, ExplicitFeedsGoToTheNearestCellEdge) {
  RegionFixture f;
  f.row(0, 10, 200, 20);
  YINST *a = f.macro(40, 10, 60, 20), *b = f.macro(100, 10, 120, 20);
  FEEDREGION w;
  w.region = 1, w.row = 1, w.vertical = false, w.lo = 0, w.hi = 200, w.clo = 10, w.chi = 20;
  w.cells = {a, b};
  struct Case { int pos, edge; };
  for (Case c : {Case{57, 60}, Case{43, 40}, Case{95, 100}, Case{150, 120}, Case{5, 40}})
    EXPECT_EQ(find_closest_cell(w, c.pos), c.edge) << c.pos;
  w.cells.clear();
  EXPECT_EQ(find_closest_cell(w, 57), 200);
}

// The core the pad ring is placed around holds the rows as the pass left
// them, lengthened by the feeds it added, not only the macros in it; and
// the rows' cells, which reach past a row's summed length where the
// packing left gaps (the region build stretches the row to them).
TEST(FeedRows, TheCoreCoversRowsTheFeedsLengthened) {
  RegionFixture f;
  f.row(0, 10, 300, 20);
  f.macro(20, 40, 40, 60);
  int l, b, r, t;
  ASSERT_TRUE(find_core(&l, &b, &r, &t, 0));
  EXPECT_EQ(l, 0);
  EXPECT_EQ(b, 10);
  EXPECT_EQ(r, 300);
  EXPECT_EQ(t, 60);
  YINST *cell = f.macro(290, 10, 320, 20);
  cell->model->type = YMODEL_STANDARD, cell->row = 1;
  ASSERT_TRUE(find_core(&l, &b, &r, &t, 0));
  EXPECT_EQ(r, 320);
  cell->row = 0;  // a cell of no row is no row cell
  ASSERT_TRUE(find_core(&l, &b, &r, &t, 0));
  EXPECT_EQ(r, 300);
}

// The Steiner points a segment still joins survive the freeing of the
// Steiner points (the trees were not rebuilt over the pins); a free one
// goes.
TEST(FeedTrees, SteinerPointsStillJoinedAreKept) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(1);
  YGPIN *a = d.pin(1, 1, 20), *b = d.pin(1, 1, 60);
  YGPIN *joined = make_new_stpin(40, 15, 1);
  make_new_stpin(80, 15, 1);
  SEGMENT *s1 = make_segment(a, 1, joined, 1);
  make_segment(joined, 1, b, 1);
  free_steiner_pins();
  ASSERT_NE(steinerHeadG[1], nullptr);
  EXPECT_EQ(steinerHeadG[1]->node, joined);
  EXPECT_EQ(steinerHeadG[1]->next, nullptr);
  EXPECT_EQ(s1->node1 == joined || s1->node2 == joined, true);
}

// The rebuild replaces a net's tree by spanning trees over its pins, one
// per group of ports its segments joined: a tree of two parts stays two
// trees, a Steiner point is left out, and a new segment is one-region only
// when its ports share a region and its pins a row; every new segment is
// marked as the rebuild's, and the rebuild marks are taken off.  A
// segment still marked one-region whose ports the rebuilt regions put in
// two channels is no run of one region: the rebuild joins its pins with
// no complaint.
TEST(FeedTrees, TheRebuildMakesSpanningTreesOfThePinsPerJoinedGroup) {
  DensityFixture d;
  init_steiner_model();
  d.make_nets(3);
  YGPIN *a = d.pin(1, 1, 20), *b = d.pin(1, 1, 60), *c = d.pin(1, 3, 20), *e = d.pin(1, 3, 100);
  YGPIN *st = make_new_stpin(40, 25, 1);
  make_segment(a, 2, st, 1);
  make_segment(st, 1, b, 2);
  SEGMENT *ladder = make_segment(c, 1, e, 1);
  ladder->flags |= SEG_LADDER;
  set_seg_rung(ladder, 3);
  // Net 2's pins are in rows 1 and 2, their ports in the channel between.
  YGPIN *f = d.pin(2, 1, 20), *g = d.pin(2, 2, 60);
  make_segment(f, 2, g, 1);
  // Net 3's pins are in row 1, one port below the row and one above.
  YGPIN *h = d.pin(3, 1, 20), *k = d.pin(3, 1, 60);
  make_segment(h, 1, k, 2)->flags |= SEG_ONE_ROW;
  const std::string out = ztest::captured([] { rebuild_steiner_trees(1, 1); });
  EXPECT_NE(out.find("Reconstructing 3 out of 3 nets...\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("may not exist in different regions"), std::string::npos) << out;
  ASSERT_NE(netsegHeadG[3], nullptr);
  EXPECT_EQ(std::minmax(netsegHeadG[3]->node1, netsegHeadG[3]->node2), std::minmax(h, k));
  std::vector<std::pair<YGPIN *, YGPIN *>> ends;
  for (SEGMENT *s = netsegHeadG[1]; s; s = s->next) {
    ends.push_back(std::minmax(s->node1, s->node2));
    EXPECT_EQ(s->flags & (SEG_LADDER | SEG_ONE_ROW | SEG_SOLID), SEG_ONE_ROW | SEG_SOLID);
    EXPECT_EQ(seg_rung(s), 0);
  }
  std::sort(ends.begin(), ends.end());
  std::vector<std::pair<YGPIN *, YGPIN *>> want{std::minmax(a, b), std::minmax(c, e)};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(ends, want);
  EXPECT_EQ(pgpin(st)->adj, nullptr);
  ASSERT_NE(netsegHeadG[2], nullptr);
  EXPECT_EQ(netsegHeadG[2]->next, nullptr);
  EXPECT_EQ(netsegHeadG[2]->flags & (SEG_ONE_ROW | SEG_SOLID), SEG_SOLID);
  EXPECT_EQ(pnet(1)->changed, 0);
}

// The chip grows in y with the horizontal tracks of its channels; a row's
// tracks run over its cells.
TEST(FeedRows, TrackCountsOfChannelsAloneMakeTheChipTaller) {
  DensityFixture d;
  RREGION *channel = regionsG[1], *row = regionsG[2];
  ASSERT_EQ(row->type, REGION_ROW);
  channel->tracks[1] = 3, channel->tracks[2] = 4;
  row->tracks[1] = 5;
  EXPECT_EQ(region_track_count(channel, DIR_Y), 3);
  EXPECT_EQ(region_track_count(channel, DIR_X), 4);
  EXPECT_EQ(region_track_count(row, DIR_Y), 0);
}

// The density file writes a channel without switchbox area (rows on one
// side only: below the first row, above the last) as type I; a channel
// between two rows keeps its own type, a row its number.
TEST(FeedOutput, AChannelWithoutSwitchboxIsWrittenAsTypeI) {
  DensityFixture d;
  ztest::TempDir dir;
  std::filesystem::create_directories(dir.file("groute/output"));
  char *saved_name = cktNameG;
  char name[] = "t";
  cktNameG = name;
  const std::string here = std::filesystem::current_path();
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  ztest::captured([] { outdens(); });
  ASSERT_EQ(chdir(here.c_str()), 0);
  cktNameG = saved_name;
  std::ifstream in(dir.file("groute/output/t.gdens"));
  std::stringstream text;
  text << in.rdbuf();
  int rows = 0, channels_i = 0, channels_h = 0;
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) {
    int region = 0;
    if (std::sscanf(line.c_str(), "region %d", &region) != 1 || line.find(" type ") == std::string::npos) continue;
    const char type = line[line.find(" type ") + 6];
    const RREGION *r = regionsG[region];
    if (r->type == REGION_ROW) {
      EXPECT_EQ(type, 'R') << line;
      EXPECT_EQ(line.substr(line.size() - 2), " " + std::to_string(static_cast<int>(r->row))) << line;
      rows++;
    } else if (region == 3 || region == 5) {
      EXPECT_EQ(type, 'H') << line;
      channels_h++;
    } else if (r->type == REGION_HCHANNEL || r->type == REGION_VCHANNEL) {
      EXPECT_EQ(type, 'I') << line;
      channels_i++;
    }
  }
  EXPECT_EQ(rows, 3) << text.str();
  EXPECT_EQ(channels_h, 2) << text.str();
  EXPECT_EQ(channels_i, 2) << text.str();
}

void explicit_feed_without_a_model() {
  DensityFixture d;
  d.make_nets(1);
  // Layer 2 is the vertical one the route crosses row 2 on.
  static int vertical[2] = {0, 2};
  techG->num_vertical = 1, techG->vert_list = vertical;
  make_segment(d.pin(1, 1, 40), 2, d.pin(1, 3, 40), 1);
  int region = 0;
  for (int i = 1; i <= num_regsG; i++)
    if (regionsG[i]->type == REGION_ROW && regionsG[i]->row == 2) region = i;
  FEEDREGION w;
  w.region = region, w.row = 2, w.vertical = false, w.lo = 10, w.hi = 150, w.clo = 30, w.chi = 40;
  std::vector<FEEDCROSS> x;
  std::vector<FEEDCAND> cands;
  find_net_crossings(w, 3, &x, &cands, 400);
  std::fprintf(stderr, "crossings:%zu candidates:%zu\n", x.size(), cands.size());
  std::exit(0);
}

// A crossing that needs an explicit feed in a row without a feedthrough
// model ends the run with its message and status 1 (the design
// input refuses a library without feeds, so only here is it reached).
TEST(FeedCrossingsDeathTest, AnExplicitFeedWithoutAFeedModelEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      explicit_feed_without_a_model(),
      ::testing::ExitedWithCode(1), "ERROR\\[find_closest_cell\\]:Could not find feed cell. Fatal");
}

// A model of one feed pin, its two ports a point each dy below and above
// the cell's origin on layer 2.
struct FeedModel {
  YMODEL model{};
  YMPIN pin{};
  YPORT ports[2]{};
  double xs[2][2]{}, ys[2][2]{};
  FeedModel(const char *pin_name, int dy) {
    for (int k = 0; k < 2; k++) {
      ys[k][1] = k ? dy : -dy;
      ports[k].x = xs[k], ports[k].y = ys[k];
      ports[k].numpts = 1, ports[k].layer = 2;
    }
    ports[0].next = &ports[1];
    pin.type = YPIN_FEED, pin.ports = &ports[0];
    pin.name = const_cast<char *>(pin_name);
    model.type = YMODEL_STANDARD, model.pins = &pin;
    model.name = const_cast<char *>("M");
  }
};

// Feed assignment over row 1 (y 10..20) of the fixture's rows, with the
// rows' feed metal held as the pass holds it.
void assign_in_row_1(std::vector<FEEDCROSS> &x, std::vector<FEEDCAND> &cands) {
  int region = 0;
  for (int i = 1; i <= num_regsG; i++)
    if (regionsG[i]->type == REGION_ROW && regionsG[i]->row == 1) region = i;
  ASSERT_NE(region, 0);
  FEEDREGION w;
  w.region = region, w.row = 1, w.vertical = false, w.lo = 10, w.hi = 150, w.clo = 10, w.chi = 20;
  ztest::captured([&] {
    hold_feed_metal();
    assign_feeds(w, x, cands);
    free_feed_metal();
  });
}

}  // namespace

// Abutting rows (y 10..20, 20..30): a feed cell A of row 2 at x 40 has its
// feed pin's squares at y 20..24 and 26..30.  Net 2 crosses row 1 at x 40
// and may take a feed at 40 or one at 50.  An over-the-cell pin's squares
// are centred on its cell's edges: the one at 40 reaches over the edge
// onto A's square; so does a feed cell's square a unit short of the edge,
// within the spacing.  Either shorts A's metal unless A is net 2's own, so
// the feed at 50 is taken; a feed pin no net holds is metal too.
TEST(FeedAssignment, AFeedKeepsClearOfTheFeedMetalOfTheAbuttingRow) {
  enum Holder { kFree, kNet1, kNet2 };
  struct Case {
    const char *what;
    bool over_the_cell;  // the candidates' pins, else feed cells' pins short of the edge
    Holder holder;
    int taken;
  };
  for (const Case &t : {Case{"another net's feed", true, kNet1, 50}, Case{"a feed cell's free pin", true, kFree, 50},
                        Case{"within the spacing", false, kNet1, 50}, Case{"the net's own feed", true, kNet2, 40}}) {
    SCOPED_TRACE(t.what);
    DensityFixture d(true);
    init_steiner_model();
    int layer_index[2] = {1, 2};
    double half_width[2] = {3, 3}, spacing[2] = {4, 4};
    techG->index_of_layer = layer_index - 1, techG->half_width = half_width - 1, techG->spacing = spacing - 1;
    FeedModel feed_cell("F", 3), otc("IC_OTC.F.1", 5), short_of_edge("F", 2);
    FeedModel &offered = t.over_the_cell ? otc : short_of_edge;
    std::vector<std::unique_ptr<YINST>> cells;
    auto cell = [&](FeedModel &m, int x, int y, int row) {
      cells.push_back(std::make_unique<YINST>());
      YINST *c = cells.back().get();
      *c = YINST{};
      c->name = const_cast<char *>("C");
      c->model = &m.model, c->x = x, c->y = y, c->row = row;
      return c;
    };
    YINST *a = cell(feed_cell, 40, 25, 2);
    std::vector<FEEDCAND> cands{{cell(offered, 40, 15, 1), &offered.model, &offered.pin, 0, 40},
                                {cell(offered, 50, 15, 1), &offered.model, &offered.pin, 0, 50}};
    d.make_nets(2);
    std::vector<YRBTREE *> trees(numRowsG + 1, nullptr);
    if (t.holder == kFree) {
      for (int r = 1; r <= numRowsG; r++) trees[r] = Yrbtree_init([](const void *p, const void *q) {
        return static_cast<const YINST *>(p)->x < static_cast<const YINST *>(q)->x ? -1 : 1;
      });
      Yrbtree_insert(trees[2], a);
      row_treesG = trees.data();
    } else {
      YGPIN *held = d.pin(t.holder == kNet1 ? 1 : 2, 2, 40);
      held->inst = a, held->mpin = &feed_cell.pin;
      Ynetlist_add_to_inst(held);
    }
    std::vector<FEEDCROSS> x{{40, make_segment(d.pin(2, 1, 40), 1, d.pin(2, 2, 40), 1)}};
    ASSERT_NO_FATAL_FAILURE(assign_in_row_1(x, cands));
    for (const FEEDCAND &c : cands) EXPECT_EQ(c.inst->pins != nullptr, c.pos == t.taken) << c.pos;
    for (YRBTREE *tree : trees)
      if (tree) Yrbtree_free(tree, nullptr);
    row_treesG = nullptr;
    techG->index_of_layer = nullptr, techG->half_width = techG->spacing = nullptr;
  }
}

// Abutting rows (y 10..20, 20..30), the pins' ports at their shapes: a pin
// of a row's over-the-cell instance has its ports 7 below and above the
// row's centre, so its column reaches 2 over each edge, over the column of
// the abutting row's feed at that place.  Net 2 crosses row 1 at x 40 and
// may take the row's over-the-cell feed at 40 or at 50; net 1 holds row
// 2's at 40.  On one layer of wires 6 wide and 4 apart the two columns
// would meet where the row has no room to take one round the other: net 2
// takes the feed at 50 (a wire and its spacing from 40), unless the column
// at 40 is net 2's own or on another layer, or the layer's wires are thin
// enough (2 wide, 1 apart) for the row to hold a jog.
TEST(FeedAssignment, AnOverTheCellFeedKeepsClearOfTheColumnOfAnotherNetsFeedInTheAbuttingRow) {
  struct Case {
    const char *what;
    int holder, layer;
    double width, spacing;
    int taken;
  };
  FeedModel layer2("IC_OTC.F1", 7), layer1("IC_OTC.F2", 7);
  for (YPORT &p : layer1.ports) p.layer = 1;
  for (const Case &t : {Case{"another net's feed", 1, 2, 6, 4, 50}, Case{"the net's own feed", 2, 2, 6, 4, 40},
                        Case{"another layer's feed", 1, 1, 6, 4, 40}, Case{"a row with room", 1, 2, 2, 1, 40}}) {
    SCOPED_TRACE(t.what);
    DensityFixture d(true);
    pinports_validG = 0;
    init_steiner_model();
    int layer_index[2] = {1, 2};
    double width[2] = {t.width, t.width}, half_width[2] = {t.width / 2, t.width / 2}, spacing[2] = {t.spacing, t.spacing};
    techG->index_of_layer = layer_index - 1, techG->width = width - 1, techG->half_width = half_width - 1;
    techG->spacing = spacing - 1;
    YINST rows[2]{};
    for (int r = 0; r < 2; r++) {
      rows[r].name = const_cast<char *>(r ? "IC_OTC.R2" : "IC_OTC.R1");
      rows[r].model = &layer2.model, rows[r].x = 80, rows[r].y = 15 + 10 * r, rows[r].row = r + 1;
    }
    d.make_nets(2);
    PGPIN *held = pgpin(d.pin(t.holder, 2, 40));
    held->inst = &rows[1], held->mpin = t.layer == 2 ? &layer2.pin : &layer1.pin;
    Ynetlist_add_to_inst(held);
    std::vector<FEEDCAND> cands{{&rows[0], &layer2.model, &layer2.pin, 0, 40}, {&rows[0], &layer2.model, &layer2.pin, 0, 50}};
    std::vector<FEEDCROSS> x{{40, make_segment(d.pin(2, 1, 40), 1, d.pin(2, 2, 40), 1)}};
    ASSERT_NO_FATAL_FAILURE(assign_in_row_1(x, cands));
    ASSERT_NE(rows[0].pins, nullptr);
    EXPECT_EQ(otc_along(rows[0].pins), t.taken);
    techG->index_of_layer = nullptr, techG->width = techG->half_width = techG->spacing = nullptr;
  }
}
