// The rule repairs on hand-painted planes of the three-metal technology
// (M1: width and spacing 0.2): the notch filler (gaps between shapes of one
// net closed, the rule test of the patches and the patches of the repair
// passes; the tracer hands the fill every tile of a net) and the minimum
// jog check and fill.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../planes/tech3_fixture.h"
#include "unlinked_stubs.h"
#include "ymessage.h"
#include "driver.h"
#include "repair.h"
#include "verify.h"
#include "yhash.h"

namespace test_repairs {


namespace {

constexpr int M1 = 1;
const YRECT kAll{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};

// Every tile of the net on the routing layers, as one group.
YHASH *every_tile(YNET *, int net, int *, int) {
  YHASH *group = Yhash_init_pointer(16);
  for (int l = 1; l <= router_tech()->nrouting; l++) {
    YRECT all = kAll;
    for (YTILE *t = Ytile_enumerate(rtilesG[l], &all, nullptr); t; t = Ytile_enumerate(rtilesG[l], &all, t))
      if (t->data && static_cast<TILEDATA *>(t->data)->net == net) Yhash_insert(group, t, t);
  }
  YHASH *groups = Yhash_init_pointer(4);
  Yhash_insert(groups, group, group);
  return groups;
}

class Repair : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_tech3(); }
  void SetUp() override {
    saved_ = {emodeG, umodeG, vmodeG};
    saved_nets_ = netarrayG, saved_count_ = numnetsG, saved_trace_ = trace_net_routesG;
    for (int i = 1; i <= 3; i++) {
      nets_[i] = RouterNet{};
      nets_[i].index = i;
      nets_[i].name = const_cast<char *>(i == 1 ? "a" : i == 2 ? "b" : "c");
      nets_[i].rflags = NET_ROUTE;
      // Two pins: the fill takes nets with pins, and restores those of a net with one.
      pins_[i][0] = RouterGpin{}, pins_[i][1] = RouterGpin{};
      pins_[i][0].netnext = &pins_[i][1];
      nets_[i].pins = &pins_[i][0];
      array_[i] = &nets_[i];
    }
    netarrayG = array_;
    numnetsG = 3;
    trace_net_routesG = every_tile;
    emodeG = static_cast<int>(EMODE_START) & ~EMODE_EUCLIDEAN_CHECK;
  }
  void TearDown() override {
    for (int kind = 1; kind <= PLANE_SPARE; kind <<= 1)
      for (int l = 1; l <= router_tech()->nlayers; l++) Ytile_empty(tile_plane(kind, l));
    std::tie(emodeG, umodeG, vmodeG) = saved_;
    netarrayG = saved_nets_, numnetsG = saved_count_, trace_net_routesG = saved_trace_;
  }
  static void wire(YRECT r, int net, int flags = TD_METAL) { tile_create(PLANE_REAL, M1, &r, net, flags); }
  // The net of the M1 metal at a point (in nanometres), 0 for space.
  static int net_at(double x, double y) {
    YTILE *t = Ytile_find(rtilesG[M1], nm(x), nm(y));
    return t && t->data ? static_cast<TILEDATA *>(t->data)->net : 0;
  }
  // The nets with same-net spacing violations.
  static NetSet notches() {
    NetSet nets;
    verify_intraspace(rtilesG, nullptr, &nets, 0);
    return nets;
  }
  std::tuple<int, int, int> saved_;
  RouterNet nets_[4];
  RouterGpin pins_[4][2];
  YNET *array_[4] = {};
  YNET **saved_nets_ = nullptr;
  int saved_count_ = 0;
  YHASH *(*saved_trace_)(YNET *, int, int *, int) = nullptr;
};

// Two wires end to end, `gap` apart in x; net 2 only where the case says.
TEST_F(Repair, GapsBetweenShapesOfOneNet) {
  struct Case {
    const char *name;
    double gap;
    int second_net;
    int first_flags, second_flags;
    int layer;      // 0: every layer, with the repair passes
    double amount;  // negative: the default
    int fill_flags;
    bool inactive;
    int in_gap;  // the net of the gap's middle afterwards
  };
  const int pin = TD_PIN | TD_METAL;
  const Case cases[] = {
      {"narrower than the spacing", 150, 1, TD_METAL, TD_METAL, 0, -1, 0, false, 1},
      {"three epsilons short of it", 199.97, 1, TD_METAL, TD_METAL, 0, -1, 0, false, 1},
      {"two epsilons short: the grown shapes touch", 199.98, 1, TD_METAL, TD_METAL, 0, -1, 0, false, 1},
      {"one epsilon short", 199.99, 1, TD_METAL, TD_METAL, 0, -1, 0, false, 0},
      {"exactly the spacing", 200, 1, TD_METAL, TD_METAL, 0, -1, 0, false, 0},
      {"two nets", 150, 2, TD_METAL, TD_METAL, 0, -1, 0, false, 0},
      {"an amount of 0", 150, 1, TD_METAL, TD_METAL, M1, 0, 0, false, 0},
      {"an amount of 80 nm", 150, 1, TD_METAL, TD_METAL, M1, 80, 0, false, 1},
      {"an amount of 70 nm", 150, 1, TD_METAL, TD_METAL, M1, 70, 0, false, 0},
      {"a net without the active mark", 150, 1, TD_METAL, TD_METAL, 0, -1, 0, true, 0},
      {"two pins", 150, 1, pin, pin, M1, -1, 0, false, 1},
      {"two pins, routing only", 150, 1, pin, pin, M1, -1, NOTCH_ROUTING_ONLY, false, 0},
      {"a pin and a wire, routing only", 150, 1, pin, TD_METAL, M1, -1, NOTCH_ROUTING_ONLY, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    wire(N(0, 0, 1000, 200), 1, c.first_flags);
    wire(N(1000 + c.gap, 0, 2000 + c.gap, 200), c.second_net, c.second_flags);
    if (c.inactive) nets_[1].rflags = 0;
    umodeG &= ~UMODE_CHANGED;
    const double amount = c.amount < 0 ? -1.0 : nm(c.amount);
    notch_fill(0, c.layer, amount, amount, 0, c.fill_flags);
    EXPECT_TRUE(umodeG & UMODE_CHANGED);
    EXPECT_EQ(net_at(1000 + c.gap / 2, 100), c.in_gap);
    // The fill stays inside the wires' height and leaves the wires as they were.
    EXPECT_EQ(net_at(1000 + c.gap / 2, 201), 0);
    EXPECT_EQ(net_at(500, 100), 1);
    EXPECT_EQ(net_at(1500 + c.gap, 100), c.second_net);
    if (c.in_gap) {
      EXPECT_EQ(notches(), NetSet());
    }
    TearDown();
    SetUp();
  }
}

// Only the layer named is filled; a net given alone is filled.
TEST_F(Repair, OneLayerAndOneNet) {
  wire(N(0, 0, 1000, 200), 1);
  wire(N(1150, 0, 2000, 200), 1);
  wire(N(0, 1000, 1000, 1200), 2);
  wire(N(1150, 1000, 2000, 1200), 2);
  YRECT m2a = N(0, 3000, 200, 4000), m2b = N(0, 4150, 200, 5000);
  tile_create(PLANE_REAL, 2, &m2a, 1, TD_METAL);
  tile_create(PLANE_REAL, 2, &m2b, 1, TD_METAL);
  notch_fill(2, M1, -1.0, -1.0, 0, 0);
  EXPECT_EQ(net_at(1075, 1100), 2);
  EXPECT_EQ(net_at(1075, 100), 0);
  YTILE *t = Ytile_find(rtilesG[2], nm(100), nm(4075));
  EXPECT_FALSE(t && t->data);
  EXPECT_EQ(notches(), NetSet({1}));
}

TEST_F(Repair, RuleTest) {
  struct Case {
    const char *name;
    YRECT other;
    int flags;
    int answer;
    bool global = false;  // the other net is a global one (a supply net)
  };
  const int pin = TD_PIN | TD_METAL;
  // The candidate patch: N(0, 0, 1000, 200) of net 1.
  const Case cases[] = {
      {"another net at the spacing", N(0, 400, 1000, 600), TD_METAL, 1},
      {"another net closer", N(0, 350, 1000, 550), TD_METAL, 0},
      {"another net touching", N(1000, 0, 2000, 200), TD_METAL, 0},
      {"corner, far enough diagonally", N(1150, 350, 2000, 600), TD_METAL, 1},
      {"corner, too close diagonally", N(1130, 330, 2000, 600), TD_METAL, 0},
      {"an obstacle touching an edge", N(1000, 0, 2000, 200), TD_OBS, 1},
      {"an obstacle overlapping", N(900, 0, 2000, 200), TD_OBS, 0},
      {"a keepin overlapping", N(900, 0, 2000, 200), TD_KEEPIN, 1},
      {"a supply net's pin closer", N(0, 350, 1000, 550), pin, 0, true},
      {"a supply net's pin at the spacing", N(0, 400, 1000, 600), pin, 1, true},
      {"a supply net's pin touching", N(1000, 0, 2000, 200), pin, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.global) nets_[2].flags |= NETF_GLOBAL;
    wire(c.other, c.flags & TD_METAL ? 2 : 0, c.flags);
    wire(N(-1000, 0, 0, 200), 1);  // the net's own metal never conflicts
    YRECT patch = N(0, 0, 1000, 200);
    EXPECT_EQ(notch_check_dsn_rule(M1, &patch, 1), c.answer);
    TearDown();
    SetUp();
  }
}

// The spacing repair bridges a gap the closing did not fill, unless the
// patch comes too close to another net.
TEST_F(Repair, SpacingRepairPatches) {
  EXPECT_EQ(notch_repair_spacing(0), 0);
  for (bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "blocked" : "free");
    wire(N(0, 0, 1000, 200), 1);
    wire(N(1150, 0, 2000, 200), 1);
    if (blocked) wire(N(1000, 300, 1150, 500), 2);
    EXPECT_EQ(notch_repair_spacing(0), 1);
    EXPECT_EQ(net_at(1075, 100), blocked ? 0 : 1);
    EXPECT_EQ(notches(), blocked ? NetSet({1}) : NetSet());
    TearDown();
    SetUp();
  }
}

// The fill of every layer answers whether its last repair pass found the
// metal clean: not when that pass found narrow metal to patch; a fill of
// one layer runs no repair pass and cannot tell.
TEST_F(Repair, FillAnswersWhetherTheMetalEndsClean) {
  struct Case {
    const char *name;
    int layer;
    bool narrow;  // a piece thinner than the width between the wires
    int answer;
  };
  const Case cases[] = {
      {"every layer, a gap the fill closes", 0, false, 1},
      {"one layer", M1, false, 0},
      {"every layer, narrow metal patched", 0, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    wire(N(0, 0, 1000, 200), 1);
    if (c.narrow) wire(N(1000, 0, 1300, 100), 1);
    wire(N(c.narrow ? 1300 : 1150, 0, 2000, 200), 1);
    EXPECT_EQ(notch_fill(0, c.layer, -1.0, -1.0, 0, 0), c.answer);
    EXPECT_EQ(notches(), NetSet());
    TearDown();
    SetUp();
  }
}

// A finding the repair pass cannot mend leaves the planes as the fill left
// them: a gap of a net without the active mark (not patched), or a piece
// thinner than the width whose patch falls on the net's metal and on a
// keepin beside it (which the patch's rule test passes: the patch adds
// nothing).  The fill is not run over them again, the other nets are
// traced once, and the answer is the same.
int tracesG = 0;
TEST_F(Repair, AFindingNoPatchChangesIsNotFilledAgain) {
  for (bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "narrow metal beside a keepin" : "a gap of an inactive net");
    wire(N(0, 0, 1000, 200), 1);
    if (narrow) {
      wire(N(1000, 0, 1300, 100), 1);
      wire(N(1000, 100, 1300, 200), 0, TD_KEEPIN);
    } else {
      nets_[1].rflags = 0;
    }
    wire(N(narrow ? 1300 : 1150, 0, 2000, 200), 1);
    wire(N(0, 1000, 1000, 1200), 2);
    trace_net_routesG = [](YNET *record, int net, int *missing, int flags) {
      if (net == 2) tracesG++;
      return every_tile(record, net, missing, flags);
    };
    tracesG = 0;
    EXPECT_EQ(notch_fill(0, 0, -1.0, -1.0, 0, 0), 0);
    EXPECT_EQ(tracesG, 1);
    EXPECT_EQ(net_at(1075, narrow ? 150 : 100), 0);
    TearDown();
    SetUp();
  }
}

// A piece thinner than the width gets a full-width patch along it.
TEST_F(Repair, WidthRepairPatches) {
  wire(N(0, 0, 1000, 200), 1);
  wire(N(1000, 0, 1300, 100), 1);
  wire(N(1300, 0, 2000, 200), 1);
  EXPECT_EQ(notch_repair_widths(0), 1);
  EXPECT_EQ(net_at(1150, 150), 1);
  EXPECT_EQ(verify_widths(rtilesG, nullptr, nullptr, 0), 0);
}

// A wire end that meets a pad offset along both axes narrows, between the
// two inner corners, to less than the width, which the shrunk and regrown
// metal does not show: the repair fills the notch at one of the corners,
// the other where another net's wire keeps the first one closed.
TEST_F(Repair, NecksBetweenInnerCornersAreFilled) {
  // Corners closer than the width along each axis though not in a
  // straight line (190 and 100 apart): a neck all the same.
  wire(N(0, 0, 1000, 200), 1);
  wire(N(810, 100, 1010, 300), 1);
  ASSERT_EQ(corner_necks(rtilesG, 0).size(), 1u);
  EXPECT_EQ(notch_repair_widths(0), 1);
  EXPECT_EQ(corner_necks(rtilesG, 0).size(), 0u);
  EXPECT_EQ(net_at(1005, 50), 1);
  TearDown();
  SetUp();
  for (bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "lower notch blocked" : "free");
    wire(N(0, 0, 1000, 200), 1);
    wire(N(950, 150, 1150, 350), 1);
    if (blocked) wire(N(1100, -300, 1300, -100), 2);
    ASSERT_EQ(corner_necks(rtilesG, 0).size(), 1u);
    EXPECT_EQ(verify_widths(rtilesG, nullptr, nullptr, 0), 0);
    EXPECT_EQ(notch_repair_widths(0), 1);
    EXPECT_EQ(corner_necks(rtilesG, 0).size(), 0u);
    EXPECT_EQ(net_at(1075, 75), blocked ? 0 : 1);
    EXPECT_EQ(net_at(500, 275), blocked ? 1 : 0);
    TearDown();
    SetUp();
  }
}

// Two pieces that meet end to end, shifted across by less than the width,
// join over a seam narrower than the width, though each piece is as wide
// as a wire: the two inner corners at the seam's ends lie in one line, and
// the repair fills the notch at one of them.
TEST_F(Repair, OffsetJogsNarrowerThanTheWidthAreFilled) {
  struct Case {
    const char *name;
    YRECT a, b;
  } cases[] = {
      {"wire end on a pad shifted along x", N(0, 0, 200, 1000), N(60, 1000, 260, 1200)},
      {"wire end on a pad shifted along y", N(0, 0, 1000, 200), N(1000, 60, 1200, 260)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    wire(c.a, 1);
    wire(c.b, 1);
    EXPECT_EQ(verify_widths(rtilesG, nullptr, nullptr, 0), 0);
    ASSERT_EQ(corner_necks(rtilesG, 0).size(), 1u);
    EXPECT_EQ(notch_repair_widths(0), 1);
    EXPECT_EQ(corner_necks(rtilesG, 0).size(), 0u);
    TearDown();
    SetUp();
  }
  // Shifted by the width or more, the pieces meet at a corner or not at
  // all: no neck of one net.
  wire(N(0, 0, 200, 1000), 1);
  wire(N(200, 1000, 400, 1200), 1);
  EXPECT_EQ(corner_necks(rtilesG, 0).size(), 0u);
}

// A staircase of wires 0.1 thick (below the width), each step 50 nm longer
// than the one below (below a minimum jog of 100 nm): each pass fills the
// space beside the steps, which leaves fewer, longer steps for the next;
// a staircase still filling at the twentieth pass is left there.
TEST_F(Repair, MinimumJogs) {
  std::vector<double> jogs(static_cast<size_t>(router_tech()->nrouting) + 1);
  router_tech()->min_jog = jogs.data();
  struct Case {
    int steps;
    const char *message;
    bool clean;
  };
  const Case cases[] = {
      {0, "", true},
      {4, "[jogfill_layer]:6 jogs filled on layer:M1 iterations:3\n", true},
      {24, "[jogfill_layer]:156 jogs filled on layer:M1 iterations:13\n", true},
      {44, "[jogfill_layer]:500 jogs filled on layer:M1 iterations:21\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.steps);
    jogs[M1] = nm(100);
    for (int i = 0; i <= c.steps; i++) wire(N(0, 100 * i, 1000 + 50 * i, 100 * (i + 1)), 1);
    emodeG &= ~EMODE_MINJOG;
    EXPECT_EQ(verify_minjog(rtilesG, nullptr, nullptr, 0), 0);
    emodeG |= EMODE_MINJOG;
    NetSet nets;
    EXPECT_EQ(verify_minjog(rtilesG, nullptr, &nets, 0), c.steps ? 1 : 0);
    EXPECT_EQ(nets, c.steps ? NetSet({1}) : NetSet());
    std::string out = ztest::captured([] { jog_fill(0); });
    EXPECT_EQ(out, c.message);
    EXPECT_EQ(verify_minjog(rtilesG, nullptr, &nets, 0), c.clean ? 0 : 1);
    // Steps no shorter than the minimum jog: no jog.
    jogs[M1] = nm(40);
    EXPECT_EQ(verify_minjog(rtilesG, nullptr, &nets, 0), 0);
    TearDown();
    SetUp();
  }
  router_tech()->min_jog = nullptr;
}

// A wire 0.02 thick on a wire 0.1 thick, starting 0.05 further in: the
// jog is filled by the thin wire's thickness, also where either wire is
// split over tiles of different data, never by the thick one's (a sliver
// standing out of the outline).  Where the thin wire is split, the fill
// leaves a straight edge between tiles of different data, which the check
// still takes for a jog.
TEST_F(Repair, JogFillTakesTheThicknessOfTheStepsOtherSide) {
  std::vector<double> jogs(static_cast<size_t>(router_tech()->nrouting) + 1);
  router_tech()->min_jog = jogs.data();
  jogs[M1] = nm(100);
  struct Case {
    const char *name;
    std::vector<std::pair<YRECT, int>> wires;  // rectangle, flags
    bool clean;
  } cases[] = {
      {"whole", {{N(0, 0, 1000, 100), TD_METAL}, {N(50, 100, 1000, 120), TD_METAL}}, true},
      {"thick one split",
       {{N(0, 0, 1000, 60), TD_METAL}, {N(0, 60, 1000, 100), TD_PIN}, {N(50, 100, 1000, 120), TD_METAL}},
       true},
      {"thin one split",
       {{N(0, 0, 1000, 100), TD_METAL}, {N(50, 100, 1000, 110), TD_METAL}, {N(50, 110, 1000, 120), TD_PIN}},
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    emodeG |= EMODE_MINJOG;
    for (auto &[r, flags] : c.wires) wire(r, 1, flags);
    NetSet nets;
    ASSERT_EQ(verify_minjog(rtilesG, nullptr, &nets, 0), 1);
    ztest::captured([] { jog_fill(0); });
    EXPECT_EQ(net_at(25, 105), 1);
    EXPECT_EQ(net_at(25, 115), 1);
    EXPECT_EQ(net_at(25, 125), 0);
    EXPECT_EQ(verify_minjog(rtilesG, nullptr, &nets, 0), c.clean ? 0 : 1);
    TearDown();
    SetUp();
  }
  router_tech()->min_jog = nullptr;
}

// The same staircase of four steps with net b's wire below right of it, at
// the spacing from every step as they stand: the fill of the lowest wire
// stops where it would come closer to b (the wire above it then makes with
// it a step as thick as the width, no jog), and the steps above are filled.
TEST_F(Repair, JogFillKeepsTheSpacingToAnotherNet) {
  std::vector<double> jogs(static_cast<size_t>(router_tech()->nrouting) + 1);
  router_tech()->min_jog = jogs.data();
  jogs[M1] = nm(100);
  emodeG |= EMODE_MINJOG;
  for (int i = 0; i <= 4; i++) wire(N(0, 100 * i, 1000 + 50 * i, 100 * (i + 1)), 1);
  wire(N(1250, -400, 1450, 0), 2);
  ztest::captured([] { jog_fill(0); });
  EXPECT_EQ(net_at(1025, 50), 1);
  EXPECT_EQ(net_at(1075, 50), 0);
  EXPECT_EQ(net_at(1125, 250), 1);
  NetSet nets;
  EXPECT_EQ(verify_minjog(rtilesG, nullptr, &nets, 0), 0);
  router_tech()->min_jog = nullptr;
}

TEST_F(Repair, PrintedJog) {
  std::vector<double> jogs(static_cast<size_t>(router_tech()->nrouting) + 1);
  router_tech()->min_jog = jogs.data();
  jogs[M1] = nm(100);
  emodeG |= EMODE_MINJOG;
  wire(N(0, 0, 1000, 100), 1);
  wire(N(0, 100, 1050, 200), 1);
  emodeG &= ~EMODE_REDUCTION;  // both tiles of the step are kept
  drc_database *store = verify_store_init();
  EXPECT_EQ(verify_minjog(rtilesG, store, nullptr, 0), 1);
  ASSERT_EQ(verify_drc_database_size(store), 2);
  auto *v = static_cast<RouterViolation *>(store->violations->elements[1]);
  EXPECT_EQ(v->code, VIO_MINJOG);
  EXPECT_DOUBLE_EQ(v->value, nm(50));
  verify_drc_database_free(store);
  std::string out = ztest::captured([] { verify_minjog(rtilesG, nullptr, nullptr, 0); });
  EXPECT_NE(out.find("ERROR[verify_minjog]:net:a (1) jog:0.05000 required:0.10000 layer:M1\n"
                     "           position:(0,0.10000) (1.05000 0.20000)\n"),
            std::string::npos)
      << out;
  router_tech()->min_jog = nullptr;
}

}  // namespace

}  // namespace test_repairs
