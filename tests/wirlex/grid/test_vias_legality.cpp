// The via distance tables of the three-metal technology on several grid
// pitches, and the result words of gridded steps.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <sstream>

#include "grid_fixture.h"

namespace test_vias_legality {

using namespace grid_fixture;

namespace {

using ViaTables = GridTest;
using Legality = GridTest;

std::string key(int a, int b, const char *kind) {
  return std::to_string(a) + "|" + std::to_string(b) + "|" + kind;
}

TEST_F(ViaTables, StepsAndTheComplexCheck) {
  int v12 = via_named("via12")->index, bar = via_named("via12_bar")->index;
  const double fine = 500.0 / 2.1;  // via12 beside via12 on M1 needs 500: 2.1 steps
  struct Case {
    double step;  // nm, every layer and axis
    int pair_l_x;  // via12 beside via12 on M1 in x
    int wire_m1_x;  // a wire on M1 beside via12
    int wire_m1_max;  // beside any via: via12_bar's wide pad
    bool complex;
  } cases[] = {
      {5000, 0, 0, 0, false},  // pads and spacings fit within one step: no entries
      {fine, 3, 2, 3, true},   // 2.1 steps give 3; the cuts need 450 > one step
  };
  for (const Case &c : cases) {
    LayerGrid g[3] = {{c.step, 0, c.step, 0}, {c.step, 0, c.step, 0}, {c.step, 0, c.step, 0}};
    std::string out = build(N(0, 0, 8000, 4000), g);
    EXPECT_EQ(grid_table(ginfoG->via_pair_steps, key(v12, v12, "L|x")), c.pair_l_x) << c.step;
    EXPECT_EQ(grid_table(ginfoG->wire_via_steps, key(1, v12, "x")), c.wire_m1_x) << c.step;
    EXPECT_EQ(grid_table(ginfoG->wire_via_max, "1|x"), c.wire_m1_max) << c.step;
    EXPECT_EQ(ginfoG->via_pair_steps.empty(), c.pair_l_x == 0);
    EXPECT_EQ(ginfoG->complex_needed, c.complex ? 1 : 0);
    EXPECT_EQ((via_named("via12")->flags & RVIA_PARANOID) != 0, c.complex);
    // The line that says no complex check is needed only when none is.
    EXPECT_EQ(count_of(out, "No need to invoke the complex design rule checker.  Good!\n\n"), c.complex ? 0 : 1)
        << out;
    EXPECT_EQ(count_of(out, "Complex via checks are active"), c.complex ? 1 : 0) << out;
    if (c.complex) {
      EXPECT_NEAR(grid_table(ginfoG->complex_pairs, key(v12, bar, "x")), nm(450), 1.0);
    }
  }
}

TEST_F(ViaTables, ViaNotForTheRouterTakesNoPart) {
  RouterVia *bar = via_named("via12_bar");
  bar->flags |= RVIA_PATTERN;
  const double step = 500.0 / 2.1;
  LayerGrid g[3] = {{step, 0, step, 0}, {step, 0, step, 0}, {step, 0, step, 0}};
  build(N(0, 0, 8000, 4000), g);
  bar->flags &= ~RVIA_PATTERN;
  // The fields of each table's keys that name vias.
  struct Table {
    const std::unordered_map<std::string, int> *entries;
    std::vector<int> via_fields;
  } tables[] = {{&ginfoG->via_pair_steps, {0, 1}},
                {&ginfoG->via_step_max, {0}},
                {&ginfoG->wire_via_steps, {1}},
                {&ginfoG->complex_pairs, {0, 1}}};
  int mentions = 0;
  for (const Table &table : tables)
    for (const auto &entry : *table.entries) {
      std::vector<std::string> fields;
      std::stringstream in(entry.first);
      for (std::string f; std::getline(in, f, '|');) fields.push_back(f);
      for (int i : table.via_fields)
        if (fields.at(i) == std::to_string(bar->index)) mentions++;
    }
  EXPECT_EQ(mentions, 0);
  EXPECT_FALSE(ginfoG->via_pair_steps.empty());
}

// A pin of the net on the point (1, 2, 3), with its mark.
void pin(int net) {
  YRECT r = N(1450, 950, 1550, 1050);
  tile_create(PLANE_REAL, 1, &r, net, TD_PIN);
  at(1, 2, 3)->flags |= GRID_PIN_AREA;
}

TEST_F(Legality, ResultWordsOfGriddedSteps) {
  build(N(0, 0, 8000, 4000));
  RouterTech *t = router_tech();
  ASTARNODE parent{{1, 2, 1}, nullptr}, node{{1, 2, 2}, &parent};
  unsigned banned[1] = {1u << 2};
  struct Case {
    const char *name;
    UGRL target;
    int ripup;
    void (*prepare)();
    unsigned expected;
  } cases[] = {
      {"free step", {1, 2, 3}, 0, [] {}, GRID_LEGAL},
      {"back to the parent", {1, 2, 1}, 0, [] {}, 0x8000000},
      {"pins-only layer", {1, 2, 3}, 0, [] { router_tech()->direction[1] |= 0x20; }, 0x2000000},
      {"obstacle", {1, 2, 3}, 0, [] { obstacle(1, 2, 3); }, 0x2000000},
      {"another net's pin on the point", {1, 2, 3}, 0, [] { pin(5); }, 0x1000000},
      {"the net's own pin on the point", {1, 2, 3}, 0, [] { pin(1); }, GRID_LEGAL},
      {"an obstacle's mark without a shape near", {1, 2, 3}, 0, [] { at(1, 2, 3)->flags |= GRID_OBSTACLE; }, GRID_LEGAL},
      {"another net's wire", {1, 2, 3}, 0,
       [] { rgridPointSetBits(at(1, 2, 3), GRID_EAST | GRID_WEST, 5, nullptr); }, GRID_EAST | GRID_WEST},
      {"another net's wire, rip-up", {1, 2, 3}, 1,
       [] { rgridPointSetBits(at(1, 2, 3), GRID_EAST | GRID_WEST, 5, nullptr); },
       GRID_LEGAL | GRID_EAST | GRID_WEST},
      {"banned net, rip-up", {1, 2, 3}, 1, [] { rgridPointSetBits(at(1, 2, 3), GRID_EAST, 2, nullptr); },
       0x10000000},
      {"own net's wire", {1, 2, 3}, 0, [] { rgridPointSetBits(at(1, 2, 3), GRID_EAST, 1, nullptr); }, GRID_LEGAL},
      {"via onto a pin cut", {2, 2, 2}, 0, [] { at(2, 2, 2)->flags |= GRID_PIN_CUT; }, 0x2000000},
      {"illegal point", {1, 2, 3}, 0,
       [] {
         ginfoG->illegal.resize(4);
         ginfoG->illegal[1].insert(at(1, 2, 3));
       },
       0x20000000},
  };
  for (const Case &c : cases) {
    clear_planes();
    build(N(0, 0, 8000, 4000));
    int saved = t->direction[1];
    c.prepare();
    ASTAR state{1, c.ripup, 0, banned, &node};
    unsigned result = rgridPointLegal(&state, &node.loc, &c.target);
    t->direction[1] = saved;
    EXPECT_EQ(result, c.expected) << c.name << ": 0x" << std::hex << result;
  }
}

TEST_F(Legality, WireBesideAnotherNetsVia) {
  build(N(0, 0, 8000, 4000));  // M3's wires keep two steps from via23
  int via23 = via_named("via23")->index;
  ASSERT_EQ(grid_table(ginfoG->wire_via_steps, key(3, via23, "x")), 2);
  UGRL with_via{3, 2, 4}, below = with_via;
  rgridLayerDown(&below);
  ASSERT_NE(rgridExists(&below), nullptr);
  rgridPointSetBits(rgridExists(&below), GRID_UP, 9, via_named("via23"));
  rgridPointSetBits(at(3, 2, 4), GRID_DOWN, 9, nullptr);
  ASTARNODE node{{3, 2, 2}, nullptr};
  UGRL target{3, 2, 3}, far{3, 3, 1};
  for (int ripup : {0, 1}) {
    ASTAR state{2, ripup, 0, nullptr, &node};
    EXPECT_EQ(rgridPointLegal(&state, &node.loc, &target), ripup ? GRID_LEGAL | 0x2000 : 0x2000u);
    EXPECT_EQ(rgridPointLegal(&state, &node.loc, &far), GRID_LEGAL);
    state.net = 9;  // its own via
    EXPECT_EQ(rgridPointLegal(&state, &node.loc, &target), GRID_LEGAL);
  }
}


// A via of the net at M1's point (5, col) going up, written as the search
// writes one.
void via_up(int net, int row, int col, const char *name = "via12") {
  rgridPointSetBits(at(1, row, col), GRID_UP, net, via_named(name));
  UGRL up{1, row, col};
  rgridLayerUp(&up);
  rgridPointSetBits(rgridExists(&up), GRID_DOWN, net, nullptr);
}

struct Recorded {
  int row, col, code;
  bool operator==(const Recorded &) const = default;
};
std::vector<Recorded> recorded(const GRIDERROR &err) {
  std::vector<Recorded> out;
  for (int i = 1; i <= err.count; i++) out.push_back({err.locations[i].row, err.locations[i].col, err.codes[i]});
  return out;
}

// via12 at M1's point (5, 5), seen from M1: on the fine grid the tables
// ask 3 steps in x and 2 in y of it, so the points one and two columns
// either side, in its row and the rows above and below, are looked at.
TEST_F(Legality, ViaDistancesAndShapesAroundAVia) {
  const double fine = 500.0 / 2.1;
  LayerGrid g[3] = {{fine, 0, fine, 0}, {fine, 0, fine, 0}, {fine, 0, fine, 0}};
  RouterVia *v12 = via_named("via12");
  struct Case {
    const char *name;
    void (*prepare)();
    int ripup, skip;
    unsigned expected;
    std::vector<Recorded> errors;
  } cases[] = {
      {"nothing near", [] {}, 0, 0, 0, {}},
      {"another net's via two columns right", [] { via_up(9, 5, 7); }, 0, 0, 0x40002800, {{5, 7, 8192}, {5, 5, 2048}}},
      {"two columns left", [] { via_up(9, 5, 3); }, 0, 0, 0x40004800, {{5, 3, 0x4000}, {5, 5, 2048}}},
      {"one row up the column", [] { via_up(9, 6, 5); }, 0, 0, 0x40000800, {{6, 5, 2048}}},
      {"one row down the column", [] { via_up(9, 4, 5); }, 0, 0, 0x40001000, {{4, 5, 4096}}},
      {"a row below, a column right", [] { via_up(9, 4, 6); }, 0, 0, 0x40003000, {{4, 6, 8192}, {4, 5, 4096}}},
      {"three columns right: beyond the tables", [] { via_up(9, 5, 8); }, 0, 0, 0, {}},
      {"the net's own via at the next column", [] { via_up(1, 5, 6); }, 0, 0, 0x40002800, {{5, 6, 8192}, {5, 5, 2048}}},
      {"skip flag", [] { via_up(9, 5, 6); }, 0, 1, 0, {}},
      {"another net's wire through the point", [] { rgridPointSetBits(at(1, 5, 5), GRID_EAST | GRID_WEST, 9, nullptr); },
       0, 0, GRID_EAST | GRID_WEST, {}},
      {"another net's wire a row up, rip-up", [] { rgridPointSetBits(at(1, 6, 6), GRID_WEST, 9, nullptr); }, 1, 0,
       0x40000000 | GRID_WEST, {{6, 6, 4}, {6, 5, 1}}},
      {"banned net a row up, rip-up", [] { rgridPointSetBits(at(1, 6, 6), GRID_WEST, 2, nullptr); }, 1, 0, 0x10000000,
       {}},
      {"obstacle under the pad", [] { obstacle(1, 5, 5); }, 0, 0, 0x2000000, {}},
      {"a small obstacle a column right: clear of the pad", [] { obstacle(1, 5, 6); }, 0, 0, 0, {}},
      {"an obstacle a column right reaching under the pad",
       [] {
         UGRL u{1, 5, 6};
         RGRL c = ugrl2rgrl(&u);
         YRECT r{c.x - nm(100), c.y - nm(50), c.x + nm(50), c.y + nm(50)};
         tile_create(PLANE_REAL, 1, &r, 0, TD_OBS);
         at(1, 5, 6)->flags |= GRID_OBSTACLE;
       },
       0, 0, 0x2000000, {}},
  };
  unsigned banned[1] = {1u << 2};
  for (const Case &c : cases) {
    clear_planes();
    build(N(0, 0, 8000, 4000), g);
    c.prepare();
    ASTARNODE node{{1, 5, 5}, nullptr};
    ASTAR state{1, c.ripup, c.skip, banned, &node};
    UGRL here{1, 5, 5};
    GRIDERROR err;
    init_grid_error(&err);
    unsigned result = rgridViaCheck(&state, v12, ugrl2rgrl(&here), &here, GRID_DOWN, &err);
    EXPECT_EQ(result, c.expected) << c.name << ": 0x" << std::hex << result;
    EXPECT_EQ(recorded(err), c.errors) << c.name;
    free_grid_error(&err);
  }
}

// A shape of no net on V1 within a step of the point above a via12 marks
// the cut blocked; only one that the via's cut, shrunk by the epsilon,
// touches refuses the via.
TEST_F(Legality, ABlockedCutRefusesOnlyAViaWhoseCutTouchesIt) {
  const double fine = 500.0 / 2.1;
  LayerGrid g[3] = {{fine, 0, fine, 0}, {fine, 0, fine, 0}, {fine, 0, fine, 0}};
  RouterVia *v12 = via_named("via12");
  struct Case {
    const char *name;
    double x1, y1, x2, y2;  // nm from the via's centre (its cut is 200 nm square)
    int net, flags;
    unsigned expected;
  } cases[] = {
      {"an obstacle on the cut", -50, -50, 50, 50, 0, TD_OBS, 0x2000000},
      {"an obstacle reaching 10 nm under the cut's side", 90, -50, 190, 50, 0, TD_OBS, 0x2000000},
      {"an obstacle abutting the cut's side", 100, -50, 200, 50, 0, TD_OBS, 0},
      {"an obstacle 50 nm beside the cut", 150, -50, 250, 50, 0, TD_OBS, 0},
      {"a pin of no net on the cut", -50, -50, 50, 50, 0, TD_PIN, 0x2000000},
  };
  for (const Case &c : cases) {
    clear_planes();
    for (int l = 1; l <= router_tech()->nlayers; l++)
      if (rtilesG[l]) Ytile_empty(rtilesG[l]);
    build(N(0, 0, 8000, 4000), g);
    UGRL lower{1, 5, 5}, upper = lower;
    rgridLayerUp(&upper);
    RGRL at = ugrl2rgrl(&lower);
    YRECT r{at.x + nm(c.x1), at.y + nm(c.y1), at.x + nm(c.x2), at.y + nm(c.y2)};
    tile_create(PLANE_REAL, via_layer_below(2), &r, c.net, c.flags);
    rgridMapObstacles();
    ASSERT_TRUE(rgridGetGrid(&upper)->flags & GRID_VIA_BLOCKED) << c.name;
    ASTARNODE node{lower, nullptr};
    ASTAR state{1, 0, 0, nullptr, &node};
    unsigned result = rgridViaCheck(&state, v12, at, &upper, GRID_UP, nullptr);
    EXPECT_EQ(result, c.expected) << c.name << ": 0x" << std::hex << result;
  }
}

// On the fine grid via12 and via12_bar need the complex check: their cuts
// keep 450 nm.  A via recorded at the point, whatever its net, and a via of
// the search path near it are compared by their centres.
TEST_F(Legality, ComplexViasAgainstTheViasAtThePointAndOnThePath) {
  const double fine = 500.0 / 2.1;
  LayerGrid g[3] = {{fine, 0, fine, 0}, {fine, 0, fine, 0}, {fine, 0, fine, 0}};
  RouterVia *bar = via_named("via12_bar");
  struct Case {
    const char *name;
    int net_at_point;     // a via12_bar of the net up from the point, 0: none
    int path_col;         // the column of the path's node that arrived by via12_bar, 0: none
    unsigned expected;
  } cases[] = {
      {"nothing", 0, 0, 0},
      {"another net's via at the point", 9, 0, 0x20},
      {"the net's own via at the point", 1, 0, 0x20},
      {"the path's via at the point", 0, 5, 0x2000000},
      {"the path's via two columns off: 476 nm", 0, 7, 0},
  };
  for (const Case &c : cases) {
    clear_planes();
    build(N(0, 0, 8000, 4000), g);
    ASSERT_TRUE(via_named("via12")->flags & RVIA_PARANOID);
    if (c.net_at_point) via_up(c.net_at_point, 5, 5, "via12_bar");
    ASTARNODE parent{{2, 5, c.path_col ? c.path_col : 5}, nullptr};
    parent.via = c.path_col ? bar : nullptr;
    ASTARNODE node{{1, 5, 5}, &parent};
    ASTAR state{1, 0, 0, nullptr, &node};
    UGRL here{1, 5, 5};
    unsigned result = rgridViaCheck(&state, via_named("via12"), ugrl2rgrl(&here), &here, GRID_DOWN, nullptr);
    EXPECT_EQ(result, c.expected) << c.name << ": 0x" << std::hex << result;
  }
}

// The cut-pair steps hold against other nets' vias only.
TEST_F(Legality, CutPairStepsKeepOtherNetsViasAway) {
  RouterVia *v12 = via_named("via12");
  for (int net : {1, 9}) {
    clear_planes();
    build(N(0, 0, 8000, 4000));  // no via pair needs more than a step here
    std::string i = std::to_string(v12->index);
    ginfoG->via_step_max_n[v12->index][0] = 2;  // lower layer, x
    ginfoG->cut_pair_steps[i + "|" + i + "|L|x"] = 2;
    via_up(net, 5, 6);
    ASTARNODE node{{1, 5, 5}, nullptr};
    ASTAR state{1, 0, 0, nullptr, &node};
    UGRL here{1, 5, 5};
    unsigned result = rgridViaCheck(&state, v12, ugrl2rgrl(&here), &here, GRID_DOWN, nullptr);
    EXPECT_EQ(result, net == 1 ? 0u : 0x40002000u) << net;
  }
}

// An L-shaped pin on M2, whose spacing table asks 0.5 of metal 1 to 5 wide
// and 0.2 of thinner: a 1.0-wide arm ending in a 0.2-tall bar, which the
// real plane holds as the bar's strip over the arm's.  A wire 0.3 above
// the bar keeps the bar's 0.2 but not the arm's 0.5 where the arm ends in
// it; over the bar alone it is clear.  The arm's spacing is kept once the
// grid's record of the ports says some pin of the layer asks more than
// the plain spacing: for a pin of no net by the obstacle check, for
// another net's pin by the pin-area check.
TEST_F(Legality, WidePartsOfPinsKeepTheirSpacing) {
  build(N(0, 0, 8000, 4000));
  RouterTech *t = router_tech();
  struct Case {
    const char *name;
    int pin_net;
    YRECT piece;
    int col;
    bool recorded, conflict;
  } cases[] = {
      {"unused pin, over the arm", 0, N(1200, 3500, 1800, 3700), 2, true, true},
      {"unused pin, over the arm, no wide port recorded", 0, N(1200, 3500, 1800, 3700), 2, false, false},
      {"unused pin, over the bar alone", 0, N(-200, 3500, 400, 3700), 1, true, false},
      {"unused pin, within the bar's own spacing", 0, N(-200, 3350, 400, 3550), 1, false, true},
      {"another net's pin, over the arm", 5, N(1200, 3500, 1800, 3700), 2, true, true},
      {"another net's pin, over the arm, no wide port recorded", 5, N(1200, 3500, 1800, 3700), 2, false, false},
      {"another net's pin, over the bar alone", 5, N(-200, 3500, 400, 3700), 1, true, false},
      {"the net's own pin, over the arm", 1, N(1200, 3500, 1800, 3700), 2, true, false},
  };
  const int saved_mode = vmodeG;
  for (const Case &c : cases) {
    clear_planes();
    for (YRECT r : {N(1000, 0, 2000, 3200), N(0, 3000, 2000, 3200)}) tile_create(PLANE_REAL, 2, &r, c.pin_net, TD_PIN);
    vmodeG = c.recorded ? saved_mode | VMODE_WIDE_PINS : saved_mode & ~VMODE_WIDE_PINS;
    t->max_pin_spacing[2] = c.recorded ? nm(500) : 0;
    UGRL target{2, 6, c.col};
    ASTARNODE node{{2, 6, c.col - 1}, nullptr};
    ASTAR state{1, 0, 0, nullptr, &node};
    int found = c.pin_net == 0 ? rgridObstacleCheck(c.piece, &target) : rgridPinAreaCheck(&state, c.piece, &target);
    EXPECT_EQ(found, c.conflict ? 1 : 0) << c.name;
  }
  vmodeG = saved_mode;
  t->max_pin_spacing[2] = 0;
}

// A layer change is judged by the via checks at both ends; what is found at
// the source's end comes shifted by 7.
TEST_F(Legality, LayerChangesRunTheViaChecksAtBothEnds) {
  const double fine = 500.0 / 2.1;
  LayerGrid g[3] = {{fine, 0, fine, 0}, {fine, 0, fine, 0}, {fine, 0, fine, 0}};
  build(N(0, 0, 8000, 4000), g);
  via_up(9, 5, 7);
  ASTARNODE node{{1, 5, 5}, nullptr};
  UGRL up{1, 5, 5};
  rgridLayerUp(&up);
  for (int ripup : {0, 1}) {
    ASTAR state{1, ripup, 0, nullptr, &node};
    unsigned result = rgridPointLegal(&state, &node.loc, &up, via_named("via12"));
    // On M1 the other via is too close and, with rip-up, its pad is also
    // within spacing of ours (0x20); on M2 the pads keep clear.
    EXPECT_EQ(result, ripup ? GRID_LEGAL | 0x40000000 | (0x2820u << 7) : 0x40002800u) << std::hex << result;
  }
}

// The conflict list keeps 19 entries in the record, then moves to vectors
// of 40, doubling after; freeing gives the record back its own arrays.
TEST(GridError, GrowsPastTheRecordAndFrees) {
  GRIDERROR err;
  init_grid_error(&err);
  struct Step {
    int count, capacity;
    bool inline_arrays;
  } steps[] = {{19, 20, true}, {20, 40, false}, {39, 40, false}, {40, 80, false}, {100, 160, false}};
  int added = 0;
  for (const Step &s : steps) {
    for (; added < s.count; added++) grid_error_add(&err, UGRL{1, added, added + 1}, added % 7);
    EXPECT_EQ(err.count, s.count);
    EXPECT_EQ(err.capacity, s.capacity) << s.count;
    EXPECT_EQ(err.locations == err.inline_locations, s.inline_arrays) << s.count;
    for (int i = 1; i <= err.count; i++) {
      ASSERT_EQ(err.locations[i].row, i - 1);
      ASSERT_EQ(err.locations[i].col, i);
      ASSERT_EQ(err.codes[i], (i - 1) % 7);
    }
  }
  free_grid_error(&err);
  EXPECT_EQ(err.count, 0);
  EXPECT_EQ(err.capacity, 20);
  EXPECT_EQ(err.locations, err.inline_locations);
  EXPECT_EQ(err.heap_locations.capacity(), 0u);
}

// A search keeps what its checks find at a place while the grid stays as
// it is: the flags around each side's point of a via, the path's vias near
// it and the obstacle tiles around each point.  On a crowded fine grid
// (the complex check on, windows of several steps) every step asked again
// and again in random order, from several paths, answers as a check made
// afresh.
TEST_F(Legality, ChecksKeptByASearchAnswerAsFreshOnes) {
  const double fine = 500.0 / 2.1;
  LayerGrid g[3] = {{fine, 0, fine, 0}, {fine, 0, fine, 0}, {fine, 0, fine, 0}};
  RouterTech *t = router_tech();
  for (int ripup : {0, 1}) {
    clear_planes();
    build(N(0, 0, 6000, 3000), g);
    ASSERT_TRUE(via_named("via12")->flags & RVIA_PARANOID);
    // The bar's checks look farther than via12's, from the same points.
    ginfoG->via_step_max_n[via_named("via12_bar")->index] = {4, 4, 4, 4};
    std::mt19937 rng(7 + ripup);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto place = [&](int layer) { return UGRL{layer, pick(3, 9), pick(3, 12)}; };
    for (int i = 0; i < 10; i++) {
      UGRL u = place(pick(1, 3));
      obstacle(u.layer, u.row, u.col);
    }
    for (int i = 0; i < 8; i++) {
      UGRL u = place(1);
      via_up(pick(0, 1) ? 9 : 1, u.row, u.col, pick(0, 1) ? "via12" : "via12_bar");
    }
    for (int i = 0; i < 8; i++) {
      UGRL u = place(pick(1, 3));
      rgridPointSetBits(at(u.layer, u.row, u.col), pick(0, 1) ? GRID_EAST | GRID_WEST : GRID_NORTH, 9, nullptr);
    }
    // Paths of a few nodes, some arriving by vias.
    std::deque<ASTARNODE> nodes;
    std::vector<ASTARNODE *> tips{nullptr};
    for (int p = 0; p < 6; p++) {
      ASTARNODE *parent = nullptr;
      for (int k = 0; k < 4; k++) {
        nodes.push_back(ASTARNODE{place(pick(1, 2)), parent});
        nodes.back().via = pick(0, 2) == 0 ? nullptr : via_named(pick(0, 1) ? "via12" : "via12_bar");
        parent = &nodes.back();
      }
      tips.push_back(parent);
    }
    ROUTEREQ kept_request, fresh_request;
    ASTAR &kept = kept_request.state, &fresh = fresh_request.state;
    for (ASTAR *s : {&kept, &fresh}) s->net = 1, s->ripup = ripup;
    kept.shared.on = true;
    int asked = 0, refused = 0, crossing = 0;
    // Each place asked with every via of its move, as a search expands a
    // node, now and then from another path.
    for (int q = 0; q < 1500; q++) {
      UGRL u = place(pick(1, 3));
      int d = pick(0, 5);
      std::vector<RouterVia *> vias{nullptr};
      if (d == GR_UP && u.layer < 3) vias.assign(t->up_vias[u.layer] + 1, t->up_vias[u.layer] + 1 + t->up_via_count[u.layer]);
      if (d == GR_DOWN && u.layer > 1)
        vias.assign(t->down_vias[u.layer] + 1, t->down_vias[u.layer] + 1 + t->down_via_count[u.layer]);
      UGRL w;
      if (!rgridAdjUgrl(&u, &w, d) || !rgridExists(&w)) continue;
      for (int again = pick(1, 2); again > 0; again--) {
        kept.best = fresh.best = tips[pick(0, static_cast<int>(tips.size()) - 1)];
        for (RouterVia *v : vias) {
          unsigned a = rgridPointLegal(&kept, &u, &w, v), b = rgridPointLegal(&fresh, &u, &w, v);
          ASSERT_EQ(a, b) << "ripup " << ripup << " query " << q << " from " << u.layer << "," << u.row << "," << u.col
                          << " direction " << d << " via " << (v ? v->name : "-") << std::hex << ": 0x" << a
                          << " against 0x" << b;
          asked++;
          refused += !(a & GRID_LEGAL);
          crossing += (a & GRID_LEGAL) && (a & 0x7fffffffu);
        }
      }
    }
    // The grid is crowded enough that both answers come often.
    EXPECT_GT(refused, asked / 20) << ripup;
    if (ripup) EXPECT_GT(crossing, asked / 20);
  }
}

}  // namespace

}  // namespace test_vias_legality
