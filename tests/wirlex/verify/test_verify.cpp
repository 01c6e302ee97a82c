// The verifier on hand-painted planes of the three-metal technology: the
// spacing, width, grid, via and cut checks, the full check's switches, the
// error rectangle, the report texts and the two commands.
#include <gtest/gtest.h>
#include <tcl.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../planes/tech3_fixture.h"
#include "driver.h"
#include "verify.h"
#include "ymessage.h"
#include "yrules.h"

// The row command, the drawing layer and the command helpers are not
// linked here.
YINST *ICrow_find_instance(const char *, int) { return nullptr; }
int ICcheck_wait_state(Tcl_Interp *) { return 0; }
int ICbase_help(int, Tcl_Obj *const *) { return 0; }
Tcl_Obj *ICbase_result(Tcl_Interp *interp) { return Tcl_GetObjResult(interp); }
const char *ICcolors_background(const char *) { return "white"; }
int ICcolors_reverse(int) { return 0; }

namespace {

constexpr int M1 = 1, M2 = 2;

// Every plane's tiles, for the check that a run leaves the planes alone.
std::string dump_planes() {
  std::string out;
  const YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int kind = 1; kind <= PLANE_SPARE; kind <<= 1)
    for (int l = 1; l <= router_tech()->nlayers; l++) {
      YTILEPLANE *p = tile_plane(kind, l);
      if (!p) continue;
      YRECT a = all, r;
      for (YTILE *t = Ytile_enumerate(p, &a, nullptr); t; t = Ytile_enumerate(p, &a, t)) {
        Ytile_rect_orient(p, t, &r);
        out += std::to_string(kind) + ":" + std::to_string(l) + " " + std::to_string(r.x1) + " " +
               std::to_string(r.y1) + " " + std::to_string(r.x2) + " " + std::to_string(r.y2) + " " +
               std::to_string(reinterpret_cast<uintptr_t>(t->data)) + "\n";
      }
    }
  return out;
}

class Verify : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_tech3(); }
  void SetUp() override {
    saved_ = {emodeG, umodeG, verify_tilesG};
    saved_nets_ = netarrayG, saved_count_ = numnetsG;
    const char *names[] = {"", "a", "b", "bus[3]", "c{d"};
    for (int i = 1; i <= 4; i++) {
      nets_[i] = RouterNet{};
      nets_[i].index = i;
      nets_[i].name = const_cast<char *>(names[i]);
      array_[i] = &nets_[i];
    }
    netarrayG = array_;
    numnetsG = 4;
    emodeG = static_cast<int>(EMODE_START) & ~EMODE_EUCLIDEAN_CHECK;
    verify_tilesG = 1;
  }
  void TearDown() override {
    for (int kind = 1; kind <= PLANE_SPARE; kind <<= 1)
      for (int l = 1; l <= router_tech()->nlayers; l++) Ytile_empty(tile_plane(kind, l));
    drc_database_clean();
    std::tie(emodeG, umodeG, verify_tilesG) = saved_;
    netarrayG = saved_nets_, numnetsG = saved_count_;
  }
  static void wire(int layer, YRECT r, int net, int flags = TD_METAL) { tile_create(PLANE_REAL, layer, &r, net, flags); }
  // The full check into a store: the kinds found, in order.
  static std::vector<int> kinds() {
    drc_database *store = verify_store_init();
    verify_bloat(rtilesG, store, 0);
    std::vector<int> out;
    for (int i = 1; i <= verify_drc_database_size(store); i++)
      out.push_back(static_cast<drc_violation *>(store->violations->elements[i])->code);
    verify_drc_database_free(store);
    return out;
  }
  // One "x" per finding of the kind in the full check's store.
  static std::string kinds_of(int kind) {
    std::string out;
    for (int k : kinds())
      if (k == kind) out += "x";
    return out;
  }
  std::tuple<int, int, int> saved_;
  RouterNet nets_[5];
  YNET *array_[5] = {};
  YNET **saved_nets_ = nullptr;
  int saved_count_ = 0;
};

// Two horizontal M1 wires of nets a and b, `gap` apart in y (0.2 wide, the
// spacing 0.2: the check's spacings are two epsilons short of it, so a gap
// within two epsilons of the rule passes).  Both tiles find the pair; the
// store keeps it once.
TEST_F(Verify, SpacingCases) {
  const double eps = router_tech()->eps, s = nm(200);
  struct Case {
    const char *name;
    double dx, gap;  // offset of b in x (corner cases), gap in y, internal units
    bool euclidean;
    bool found;
  };
  const Case cases[] = {
      {"at the spacing", 0, s, false, false},
      {"two epsilons short", 0, s - 2 * eps, false, false},
      {"three epsilons short", 0, s - 3 * eps, false, true},
      {"overlap", 0, nm(-50), false, true},
      {"corner, manhattan", nm(1150), nm(150), false, true},
      // 150^2 + 150^2 against the product sx * sy of the reduced spacings.
      {"corner, euclidean clear", nm(1150), nm(150), true, false},
      {"corner, euclidean close", nm(1130), nm(130), true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    wire(M1, N(0, 0, 1000, 200), 1);
    YRECT b{c.dx, nm(200) + c.gap, c.dx + nm(1000), nm(400) + c.gap};
    wire(M1, b, 2);
    if (c.euclidean) emodeG |= EMODE_EUCLIDEAN_CHECK;
    std::string before = dump_planes();
    EXPECT_EQ(kinds(), c.found ? std::vector<int>{VIO_SPACING} : std::vector<int>{});
    EXPECT_EQ(dump_planes(), before);
    NetSet nets;
    verify_routes(rtilesG, &nets, 0);
    EXPECT_EQ(nets, c.found ? NetSet({1, 2}) : NetSet());
    emodeG &= ~EMODE_REDUCTION;  // without the store's repeat test both tiles report
    EXPECT_EQ(kinds().size(), c.found ? 2u : 0u);
    TearDown();
    SetUp();
  }
}

// A width and run-length table on M3 (0.4 apart, 0.6 for metal 0.5 wide
// or more running along it more than 2): a's wire with a strip of other
// metal on it is 0.8 wide over 3; b lies 0.5 above, its wire broken by a
// via pad into pieces shorter than 2.  The wide metal's neighbour runs
// along it as one shape: found at a run of 2.2, clear at 1.8.
TEST_F(Verify, ANeighbourOfSeveralTilesRunsAlongWideMetalAsOneShape) {
  double high[] = {0, nm(499), YTILE_MAX}, low[] = {0, 0, nm(500)}, runs[] = {0, 0, nm(2000)};
  double narrow[] = {0, nm(400), nm(400)}, wide[] = {0, nm(400), nm(600)}, *rows[] = {nullptr, narrow, wide};
  LayerSpacing table{3, 2, 2, nm(400), nm(400), high, low, runs, rows};
  LayerSpacing *saved = router_tech()->spacing_rec[3];
  router_tech()->spacing_rec[3] = &table;
  for (double run : {2200.0, 1800.0}) {
    SCOPED_TRACE(run);
    wire(3, N(0, 0, 10000, 400), 1);
    wire(3, N(4000, 400, 7000, 800), 1, TD_VIA);
    const double x = 5500 - run / 2;
    wire(3, N(x, 1300, x + 800, 1700), 2);
    wire(3, N(x + 800, 1300, x + run - 800, 1700), 2, TD_VIA);
    wire(3, N(x + run - 800, 1300, x + run, 1700), 2);
    EXPECT_EQ(kinds_of(VIO_SPACING).empty(), run < 2000);
    TearDown();
    SetUp();
  }
  router_tech()->spacing_rec[3] = saved;
}

TEST_F(Verify, PrintedSpacingFinding) {
  wire(M1, N(0, 0, 1000, 200), 1);
  wire(M1, N(0, 300, 1000, 500), 2);
  std::string out = ztest::captured([] { EXPECT_EQ(verify_bloat(rtilesG, nullptr, 1), 1); });
  EXPECT_NE(out.find("ERROR[verify_spacing]:nets: a (1) & b (2) xdist:-1 ydist:0.10000 layer:M1\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("           position:(0,0) (1 0.20000)\n  conflict position:(0,0.30000) (1 0.50000)\n"),
            std::string::npos)
      << out;
}

TEST_F(Verify, TheReportSwitchStopsEveryCheck) {
  wire(M1, N(0, 0, 1000, 200), 1);
  wire(M1, N(0, 300, 1000, 500), 2);
  verify_tilesG = 0;
  EXPECT_EQ(verify_bloat(rtilesG, nullptr, 0), 0);
}

TEST_F(Verify, ErrorRectangle) {
  struct Case {
    YRECT a, b, want;
  };
  const double eps = router_tech()->eps;
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}},       // overlap
      {{0, 0, 10, 10}, {15, 0, 20, 10}, {10, 0, 15, 10}},     // the gap, put in order
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10 + eps, 10}},  // touching: one epsilon wide
  };
  for (const Case &c : cases) {
    YRECT r;
    calc_error_area(&c.a, &c.b, &r);
    EXPECT_DOUBLE_EQ(r.x1, c.want.x1);
    EXPECT_DOUBLE_EQ(r.y1, c.want.y1);
    EXPECT_DOUBLE_EQ(r.x2, c.want.x2);
    EXPECT_DOUBLE_EQ(r.y2, c.want.y2);
  }
}

TEST_F(Verify, ReportTexts) {
  drc_database *store = verify_store_init();
  auto make = [&](int kind) {
    RouterViolation *v = verify_new_violation(store, kind);
    v->x1 = nm(0), v->y1 = nm(0), v->x2 = nm(1000), v->y2 = nm(200);
    v->shape2 = N(0, 300, 1000, 500);
    v->data1 = tiledata(TD_METAL, M1, 1), v->data2 = tiledata(TD_METAL, M1, 3);
    v->rlayer1 = v->rlayer2 = M1;
    return v;
  };
  EXPECT_EQ(verify_violation_text(make(VIO_SPACING), 1, 2),
            "            1 out of 2\nERROR type: WIRE SPACING VIOLATION\nNet 1     : a  (1)\nLayer     : M1\n"
            "Position  : (0 0) (1 0.20000)\nNet 2     : bus[3]  (3)\nLayer     : M1\n"
            "Position  : (0 0.30000) (1 0.50000)\nX distance: -1\nY distance: 0.10000\nRequired  : 0.20000\n");
  EXPECT_EQ(verify_violation_text(make(VIO_WIDTH), 2, 2),
            "            2 out of 2\nERROR type: WIRE WIDTH VIOLATION\nNet       : a  (1)\nLayer     : M1\n"
            "Position  : (0 0) (1 0.20000)\nWidth     : 1\nHeight    : 0.20000\nRequired  : 0.20000\n");
  RouterViolation *obstacle = make(VIO_OFFGRID);
  obstacle->data1 = tiledata(TD_OBS, M1, 0);
  EXPECT_EQ(verify_violation_text(obstacle, 1, 1),
            "            1 out of 1\nERROR type: OFFGRID VIOLATION\nNet       : Obstacle  (0)\nLayer     : M1\n"
            "Position  : (0 0) (1 0.20000)\n");
  RouterViolation *intra = make(VIO_INTRASPACE);
  intra->data1 = intra->data2 = tiledata(TD_METAL, M1, 9);
  EXPECT_NE(verify_violation_text(intra, 1, 1).find("Net 1     : unknown  (9)\n"), std::string::npos);
  EXPECT_EQ(verify_violation_text(make(VIO_UNIMPLEMENTED), 1, 1), "            1 out of 1\nunimplemented\n");
  RouterViolation *antenna = make(VIO_ANTENNA);
  antenna->rlayer2 = 1, antenna->value = 12.04, antenna->required = 10;
  antenna->metal_area = static_cast<float>(nm(1000) * nm(200)), antenna->gate_area = static_cast<float>(nm(100) * nm(166));
  EXPECT_EQ(verify_violation_text(antenna, 1, 1),
            "            1 out of 1\nERROR type   : ANTENNA LAYER AREA RATIO VIOLATION\nNet          : a  (1)\n"
            "Layer        : M1\nPosition     : (0 0) (1 0.20000)\nRouting Area : 0.2000000000\nGate Area    : 0.0166000000\n"
            "Ratio        : 12.0\nRequired     : 10.0\n");
  verify_drc_database_free(store);
  static_assert(sizeof(RouterViolation::ref) == sizeof(void *));
}

TEST_F(Verify, Widths) {
  struct Case {
    const char *name;
    std::vector<YRECT> wires;
    int found;
  };
  const Case cases[] = {
      {"the minimum width", {N(0, 0, 1000, 200)}, 0},
      {"one epsilon thinner", {N(0, 0, 1000, 199)}, 1},
      {"a tee of minimum wires", {N(0, 0, 1000, 200), N(400, 200, 600, 1000)}, 0},
      {"a narrow neck between pads", {N(0, 0, 1000, 1000), N(1000, 400, 1300, 550), N(1300, 0, 2300, 1000)}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (YRECT r : c.wires) wire(M1, r, 1);
    std::string before = dump_planes();
    std::vector<int> k = kinds();
    EXPECT_EQ(dump_planes(), before);
    EXPECT_EQ(static_cast<int>(k.size()), c.found);
    for (int kind : k) EXPECT_EQ(kind, VIO_WIDTH);
    TearDown();
    SetUp();
  }
  // Two half-width wires of different nets side by side open as one shape,
  // but are a spacing violation.
  wire(M1, N(0, 0, 1000, 100), 1);
  wire(M1, N(0, 100, 1000, 200), 2);
  for (int kind : kinds()) EXPECT_EQ(kind, VIO_SPACING);
}

TEST_F(Verify, GridViasAndCuts) {
  RouterTech *t = router_tech();
  const double grid = t->mgrid;
  t->mgrid = nm(5);
  wire(M1, N(0, 0, 1000, 200), 1);
  wire(M1, N(0, 1000, 1002, 1200), 2);  // off grid at x2
  // The full check finds it but does not count it; the grid check does.
  emodeG |= EMODE_OFFGRID;
  EXPECT_EQ(verify_bloat(rtilesG, verify_store_init(), 0), 0);
  std::string out = ztest::captured([] { EXPECT_EQ(verify_grid(rtilesG, nullptr, 0, 0), 1); });
  EXPECT_EQ(count_of(out, "ERROR[verify_grid]:net:2 layer:M1\n"), 1) << out;
  t->mgrid = 0;
  EXPECT_EQ(verify_grid(rtilesG, nullptr, 0, 0), 0);
  t->mgrid = grid;
  emodeG &= ~EMODE_OFFGRID;
  // A via of net 1 whose M2 metal is missing, and one whose M2 metal is net 2's.
  RouterVia *via = via_named("via12");
  _create_via(PLANE_REAL, via, nm(100), nm(100), 1, 0);
  YRECT m2{nm(0), nm(-100), nm(200), nm(300)};
  Ytile_delete_area(rtilesG[M2], &m2);
  EXPECT_EQ(kinds(), std::vector<int>{VIO_VIA_COVER});
  wire(M2, N(0, -100, 200, 300), 2);
  std::vector<int> k = kinds();
  EXPECT_NE(std::find(k.begin(), k.end(), VIO_VIA_SHORT), k.end());
  // A cut of the wrong size: cut sizes are checked on the cut layers that
  // have a same-net rule of their own.
  YRECT cut = N(2000, 0, 2300, 200);
  tile_create(PLANE_REAL, via->cut, &cut, 3, TD_VIA | via->ordinal);
  k = kinds();
  EXPECT_EQ(std::find(k.begin(), k.end(), VIO_CUTSIZE), k.end());
  SpacingRule own{};
  own.layer = own.other = via->cut, own.kind = RULE_SAMENET, own.samenet = 1;
  SpacingRule *&head = t->samenet_rules[via->cut];
  own.next = head;
  head = &own;
  k = kinds();
  head = own.next;
  EXPECT_NE(std::find(k.begin(), k.end(), VIO_CUTSIZE), k.end());
}

// A same-net notch: a U whose gap its own metal does not fill; an L that the
// metal fills is none.  A pair is looked at once.
TEST_F(Verify, IntraNetSpacing) {
  wire(M1, N(0, 0, 200, 1000), 1);
  wire(M1, N(300, 0, 500, 1000), 1);
  wire(M1, N(0, -200, 500, 0), 1);
  drc_database *store = verify_store_init();
  EXPECT_EQ(verify_intraspace(rtilesG, store, nullptr, 0), 1);
  EXPECT_EQ(verify_drc_database_size(store), 1);
  verify_drc_database_free(store);
  TearDown();
  SetUp();
  wire(M1, N(0, 0, 1000, 200), 1);
  wire(M1, N(0, 200, 200, 1000), 1);
  EXPECT_EQ(verify_intraspace(rtilesG, nullptr, nullptr, 0), 0);
}

// M2's minimum area is 0.2 square microns.  A piece made of several
// touching rectangles is measured whole; pins alone count only with pin
// errors reported.
TEST_F(Verify, MinimumArea) {
  struct Case {
    const char *name;
    std::vector<YRECT> shapes;
    int flags;
    bool pin_errors;
    int found;
  };
  const Case cases[] = {
      {"a small piece", {N(0, 0, 200, 500)}, TD_METAL, false, 1},
      {"two touching pieces", {N(0, 0, 200, 500), N(0, 500, 200, 1100)}, TD_METAL, false, 0},
      {"two pieces apart", {N(0, 0, 200, 500), N(0, 700, 200, 1300)}, TD_METAL, false, 1},
      {"a small pin", {N(0, 0, 200, 500)}, TD_PIN | TD_METAL, false, 0},
      {"a small pin, pin errors on", {N(0, 0, 200, 500)}, TD_PIN | TD_METAL, true, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (YRECT r : c.shapes) wire(M2, r, 1, c.flags);
    if (c.pin_errors) emodeG |= EMODE_PIN_ERRORS;
    NetSet nets;
    EXPECT_EQ(verify_minarea(rtilesG, nullptr, &nets, 0), c.found);
    EXPECT_EQ(nets, c.found ? NetSet({1}) : NetSet());
    EXPECT_EQ(count_of(kinds_of(VIO_MINAREA), "x"), c.found ? static_cast<int>(c.shapes.size()) : 0);
    TearDown();
    SetUp();
  }
  wire(M2, N(0, 0, 200, 500), 1);
  std::string out = ztest::captured([] { verify_bloat(rtilesG, nullptr, 0); });
  EXPECT_NE(out.find("ERROR[verify_minarea]:net:a (1) area:0.1000000000 required:0.2000000000 layer:M2\n"
                     "           position:(0,0) (0.20000 0.50000)\n"),
            std::string::npos)
      << out;
  emodeG &= ~EMODE_MINAREA;
  EXPECT_EQ(verify_minarea(rtilesG, nullptr, nullptr, 0), 0);
}

// A ring of M1 metal round a hole of 0.04 square microns against rules of
// larger and smaller areas (a rule's width does not change the area test);
// an obstacle or the open side of a U opens the hole.
TEST_F(Verify, MinimumEnclosedArea) {
  struct Case {
    const char *name;
    double area, width;  // the rule, square microns and microns
    bool obstacle, open;
    int found;
  };
  const Case cases[] = {
      {"a hole below the rule", 0.1, -1, false, false, 1},
      {"a hole above the rule", 0.01, -1, false, false, 0},
      {"a rule with a width, a hole above it", 0.01, 0.5, false, false, 0},
      {"a rule with a width, a hole below it", 0.1, 0.5, false, false, 1},
      {"a hole beside an obstacle", 0.1, -1, true, false, 0},
      {"an open U", 0.1, -1, false, true, 0},
  };
  RouterTech *t = router_tech();
  std::vector<void *> rules(static_cast<size_t>(t->nrouting) + 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EnclosedAreaEntry rule{nm(1000) * nm(1000 * c.area), c.width < 0 ? -1.0 : nm(1000 * c.width), nullptr};
    rules[M1] = &rule;
    t->min_enclosed_area = rules.data();
    wire(M1, N(0, 0, 1000, 400), 1);
    wire(M1, N(0, 400, 400, 600), 1);
    if (!c.open) wire(M1, N(600, 400, 1000, 600), 1);
    wire(M1, N(0, 600, 1000, 1000), 1);
    if (c.obstacle) wire(M1, N(450, 450, 550, 550), 0, TD_OBS);
    int found = 0;
    std::string out = ztest::captured([&] { found = verify_minenclosedarea(rtilesG, nullptr, nullptr, 0); });
    EXPECT_EQ(found, c.found) << out;
    if (c.found)
      EXPECT_NE(out.find("ERROR[verify_minenclosed]:area:0.0400000000 required:0.1000000000 layer:M1\n"
                         "           position:(0.40000,0.40000) (0.60000 0.60000)\n"), std::string::npos)
          << out;
    t->min_enclosed_area = nullptr;
    TearDown();
    SetUp();
  }
}

class Commands : public Verify {
 protected:
  void SetUp() override {
    Verify::SetUp();
    interp_ = Tcl_CreateInterp();
    Tcl_CreateCommand(interp_, "icverify", verify_func, nullptr, nullptr);
    Tcl_CreateCommand(interp_, "icreport_errors", icreport_errors_func, nullptr, nullptr);
  }
  void TearDown() override {
    Tcl_DeleteInterp(interp_);
    Verify::TearDown();
  }
  std::string run(const std::string &script, int code = TCL_OK) {
    EXPECT_EQ(Tcl_Eval(interp_, script.c_str()), code) << script << ": " << Tcl_GetStringResult(interp_);
    return Tcl_GetStringResult(interp_);
  }
  Tcl_Interp *interp_ = nullptr;
};

TEST_F(Commands, VerifyAnswers) {
  EXPECT_EQ(run("icverify"), "No design rule violations were detected.");
  wire(M1, N(0, 0, 1000, 200), 3);
  wire(M1, N(0, 300, 1000, 500), 4);
  verify_tilesG = 0;
  std::string out;
  out = ztest::captured([&] { EXPECT_EQ(run("icverify"), "ERROR:design rule violations were detected."); });
  EXPECT_NE(out.find("nets: bus[3] (3) & c{d (4)"), std::string::npos) << out;
  EXPECT_EQ(verify_tilesG, 0);
  ztest::captured([&] {
    EXPECT_EQ(run("icverify -bool"), "1");
    EXPECT_EQ(run("icverify -quiet"), "");
  });
  EXPECT_EQ(run("icverify -routes -keepouts"), "3 4");
  EXPECT_EQ(run("icverify -routes -noroutes -quiet -bool"), "1");
  EXPECT_EQ(drcG, nullptr);
  ztest::captured([&] { run("icverify -net nosuch", TCL_ERROR); });
}

// The routers' final check finds what icverify finds: two wires closer
// than their spacing, which no wide-metal or cut rule covers, are a pair to
// reroute; a pin keeps its net out of the pair; metal narrower than its
// layer's width, two shapes of one net too close, and a via missing its
// metal on one side are their net's to reroute.
TEST_F(Commands, TheRerouteCheckFindsTheSpacingIcverifyFinds) {
  auto pairs = [] {
    std::set<std::pair<int, int>> out;
    for (auto [a, b] : nets_to_reroute_once_filled(1)) out.insert({std::min(a, b), std::max(a, b)});
    return out;
  };
  wire(M1, N(0, 0, 1000, 200), 3);
  wire(M1, N(0, 300, 1000, 500), 4);
  ztest::captured([&] { EXPECT_EQ(run("icverify"), "ERROR:design rule violations were detected."); });
  EXPECT_EQ(pairs(), (std::set<std::pair<int, int>>{{3, 4}}));
  TearDown();
  SetUp();
  wire(M1, N(0, 0, 1000, 200), 3, TD_METAL | TD_PIN);
  wire(M1, N(0, 300, 1000, 500), 4);
  EXPECT_EQ(pairs(), (std::set<std::pair<int, int>>{{0, 4}}));
  TearDown();
  SetUp();
  wire(M1, N(0, 0, 1000, 200), 3);
  wire(M1, N(0, 400, 1000, 600), 4);
  EXPECT_EQ(pairs(), (std::set<std::pair<int, int>>{}));
  // A strip of net 3 narrower than the width, as a rip-up leaves one
  // beside what it keeps, is its net's to reroute; a pin as narrow stays.
  wire(M1, N(500, -100, 550, 0), 3);
  EXPECT_EQ(pairs(), (std::set<std::pair<int, int>>{{0, 3}}));
  TearDown();
  SetUp();
  wire(M1, N(0, 0, 1000, 200), 3, TD_METAL | TD_PIN);
  wire(M1, N(500, -100, 550, 0), 3, TD_METAL | TD_PIN);
  EXPECT_EQ(pairs(), (std::set<std::pair<int, int>>{}));
  TearDown();
  SetUp();
  // Two shapes of net 3 whose corners are closer than the spacing.
  wire(M1, N(0, 0, 200, 200), 3);
  wire(M1, N(300, 300, 500, 500), 3);
  EXPECT_EQ(pairs(), (std::set<std::pair<int, int>>{{3, 3}}));
  TearDown();
  SetUp();
  // A via of net 3 whose M2 metal a rip-up took: the routing file puts the
  // via's whole metal there, so the net is rerouted, whatever the via
  // check of icverify is set to.
  const int saved_emode = emodeG;
  emodeG &= ~EMODE_VIA;
  _create_via(PLANE_REAL, via_named("via12"), nm(100), nm(100), 3, 0);
  YRECT m2{nm(0), nm(-100), nm(200), nm(300)};
  Ytile_delete_area(rtilesG[M2], &m2);
  EXPECT_EQ(pairs(), (std::set<std::pair<int, int>>{{0, 3}}));
  emodeG = saved_emode;
}

// The notch list of the shown store names each net and layer of its
// same-net spacing violations once, in the store's order; other kinds are
// passed over, and "clean" empties the store.
TEST_F(Commands, NotchListNamesEachNetAndLayerOnce) {
  drcG = verify_store_init();
  const struct {
    int code, layer, net;
  } kFound[] = {{VIO_INTRASPACE, M2, 3}, {VIO_SPACING, M1, 2}, {VIO_INTRASPACE, M1, 3},
                {VIO_INTRASPACE, M2, 3}, {VIO_INTRASPACE, M1, 1}};
  double x = 0;
  for (const auto &f : kFound) {
    RouterViolation *v = verify_new_violation(drcG, f.code);
    v->data1 = tiledata(TD_METAL, f.layer, f.net);
    v->rlayer1 = v->rlayer2 = f.layer;
    YRECT area = N(x, 0, x + 100, 100);
    v->x1 = area.x1, v->y1 = area.y1, v->x2 = area.x2, v->y2 = area.y2;
    verify_store_add(drcG, &area, v);
    x += 1000;
  }
  EXPECT_EQ(run("icverify notchlist"), "{3 M2} {3 M1} {1 M1}");
  EXPECT_EQ(run("icverify clean"), "");
  EXPECT_EQ(drcG, nullptr);
  EXPECT_EQ(run("icverify notchlist"), "");
}

// The text reaches the window's icdrc_text as one word, whatever the names
// hold; with an interpreter it is one element of the result.
TEST_F(Commands, ViolationTextReachesTheWindowAsOneWord) {
  run("proc icdrc_text {text} {set ::shown $text}");
  drcG = verify_store_init();
  RouterViolation *v = verify_new_violation(drcG, VIO_SPACING);
  v->x2 = v->y2 = nm(100), v->shape2 = N(0, 300, 100, 400);
  v->data1 = tiledata(TD_METAL, M1, 3), v->data2 = tiledata(TD_METAL, M1, 4);
  v->rlayer1 = v->rlayer2 = M1;
  YRECT area = N(0, 100, 100, 300);
  verify_store_add(drcG, &area, v);
  Tcl_Interp *saved = router_interpG;
  router_interpG = interp_;
  verify_drc_database_info(nullptr, v, 1);
  router_interpG = saved;
  std::string shown = run("set ::shown");
  EXPECT_NE(shown.find("            1 out of 1\nERROR type: WIRE SPACING VIOLATION\nNet 1     : bus[3]  (3)\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Net 2     : c{d  (4)\n"), std::string::npos) << shown;
  Tcl_ResetResult(interp_);
  verify_drc_database_info(interp_, v, 1);
  int words = 0;
  Tcl_ListObjLength(interp_, Tcl_GetObjResult(interp_), &words);
  EXPECT_EQ(words, 1);
}

TEST_F(Commands, ReportSwitches) {
  struct Case {
    const char *script, *answer;
    int code;
  };
  const Case cases[] = {
      {"icreport_errors on", "1", TCL_OK},
      {"icreport_errors", "1", TCL_OK},
      {"icreport_errors off", "0", TCL_OK},
      {"icreport_errors antenna", "0", TCL_OK},
      {"icreport_errors antenna on extra", "1", TCL_OK},
      {"icreport_errors GLOBAL", "1", TCL_OK},
      {"icreport_errors minar off", "0", TCL_OK},
      {"icreport_errors reduction", "1", TCL_OK},
      {"icreport_errors net 2", "2", TCL_OK},
      {"icreport_errors ALL", "", TCL_OK},
      {"icreport_errors net", "0", TCL_OK},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.script, c.code), c.answer) << c.script;
  EXPECT_TRUE(emodeG & EMODE_ANTENNA);
  EXPECT_FALSE(emodeG & EMODE_MINAREA);
  std::string out = ztest::captured([&] {
    run("icreport_errors Antenna", TCL_ERROR);
    run("icreport_errors state", TCL_ERROR);
    run("icreport_errors net 0", TCL_ERROR);
    run("icreport_errors width maybe", TCL_ERROR);
  });
  EXPECT_NE(out.find("Unknown option to icreport_errors command: Antenna\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Could not find net:0\n"), std::string::npos) << out;
  EXPECT_TRUE(emodeG & EMODE_WIDTH);
}

}  // namespace

namespace {

// Antenna figures on hand-made pins: a gate (input) and a driver (output)
// of net 1, each one pin tile; ratios 10 on M1 and M2.
class Antenna : public Verify {
 protected:
  void SetUp() override {
    Verify::SetUp();
    RouterTech *t = router_tech();
    saved_ratio_ = t->antenna_area_ratio;
    ratio_.assign(t->nrouting + 1, 10.0);
    t->antenna_area_ratio = ratio_.data();
    emodeG |= EMODE_ANTENNA;
  }
  void TearDown() override {
    router_tech()->antenna_area_ratio = saved_ratio_;
    Verify::TearDown();
  }
  // A pin of a net on M1 at r: type 1 gate, 3 driver, with its area.
  void pin(int slot, YRECT r, int type, double area, int net = 1) {
    Pin &p = pins_[slot];
    p.port = YPORT{};
    (type == 3 ? p.port.diff_area : p.port.gate_area) = static_cast<float>(area);
    p.mpin = YMPIN{};
    p.mpin.type = static_cast<unsigned short>(type);
    p.mpin.ports = &p.port;
    p.tile[1] = {r, tiledata(TD_PIN, M1, net)};
    p.gpin = RouterGpin{};
    p.gpin.mpin = &p.mpin;
    p.gpin.net = net;
    p.gpin.tiles = p.tile;
    p.gpin.ntiles = 1;
    p.gpin.netnext = nets_[net].pins;
    nets_[net].pins = &p.gpin;
    tile_create(PLANE_REAL, M1, &r, net, TD_PIN);
  }
  std::vector<double> ratio_;
  double *saved_ratio_ = nullptr;
  struct Pin {
    YPORT port;
    YMPIN mpin;
    PinTile tile[2];
    RouterGpin gpin;
  } pins_[2];
};

TEST_F(Antenna, Cases) {
  const double gate = nm(100) * nm(100);  // 0.01 square microns of gate
  struct Case {
    const char *name;
    double wire;      // length of the M1 wire from the gate (0.2 wide)
    bool driver;      // a driver pin on the wire
    bool on;
    int filter;
    bool global;
    bool found;
  };
  const Case cases[] = {
      // Metal 0.1x0.1 pin + wire: ratio (0.01 + 0.2 L) / 0.01.
      {"short wire", 400, false, true, 0, false, false},
      {"long wire", 1000, false, true, 0, false, true},
      {"a driver on it", 1000, true, true, 0, false, false},
      {"checking off", 1000, false, false, 0, false, false},
      {"a global net, all nets", 1000, false, true, 0, true, false},
      {"a global net named", 1000, false, true, 1, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    pin(0, N(0, 0, 100, 100), 1, gate);
    wire(M1, N(100, 0, 100 + c.wire, 200), 1);
    if (c.driver) pin(1, N(100 + c.wire, 0, 200 + c.wire, 100), 3, gate);
    if (!c.on) emodeG &= ~EMODE_ANTENNA;
    if (c.global) nets_[1].flags |= NETF_GLOBAL;
    std::string before = dump_planes();
    drc_database *store = verify_store_init();
    EXPECT_EQ(verify_antenna(rtilesG, store, nullptr, c.filter), c.found ? 1 : 0);
    EXPECT_EQ(dump_planes(), before);
    if (c.found) {
      ASSERT_EQ(verify_drc_database_size(store), 1);
      auto *v = static_cast<RouterViolation *>(store->violations->elements[1]);
      EXPECT_EQ(v->code, VIO_ANTENNA);
      EXPECT_EQ(v->rlayer1, M1);
      EXPECT_EQ(v->rlayer2, 1);
      EXPECT_NEAR(v->value, (gate + nm(200) * nm(c.wire)) / gate, 1e-6);
      EXPECT_FLOAT_EQ(v->required, 10);
    }
    verify_drc_database_free(store);
    nets_[1].flags = 0;
    TearDown();
    SetUp();
  }
}

// The M1 gate wire is short; an M2 wire joined through a via is long: M2
// reports with its own metal only.
TEST_F(Antenna, UpperLayerCountsItsOwnMetal) {
  const double gate = nm(100) * nm(100);
  pin(0, N(0, 0, 100, 100), 1, gate);
  wire(M1, N(100, 0, 400, 200), 1);
  _create_via(PLANE_REAL, via_named("via12"), nm(300), nm(100), 1, 0);
  wire(M2, N(200, 100, 400, 2000), 1);
  std::string out = ztest::captured([] { EXPECT_EQ(verify_antenna(rtilesG, nullptr, nullptr, 0), 1); });
  EXPECT_EQ(count_of(out, "ERROR[verify_antenna]:net:a (1) ratio:"), 1) << out;
  EXPECT_NE(out.find(" required:10 layer:M2\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("layer:M1\n"), std::string::npos) << out;
}

// Two overlapping pins of nets a and b: one finding per pair of nets while
// the store's reduction is on, one from each net without it.
TEST_F(Antenna, PinShorts) {
  pin(0, N(0, 0, 300, 300), 1, 0, 1);
  pin(1, N(200, 0, 500, 300), 1, 0, 2);
  std::string out = ztest::captured([] { EXPECT_EQ(verify_pin_shorts(rtilesG, nullptr, nullptr, 0), 1); });
  EXPECT_NE(out.find("ERROR[verify_pin_shorts]:net:a (1) short to net:b (2) on layer:M1\n"), std::string::npos) << out;
  emodeG &= ~EMODE_REDUCTION;
  drc_database *store = verify_store_init();
  EXPECT_EQ(verify_pin_shorts(rtilesG, store, nullptr, 0), 2);
  auto *v = static_cast<RouterViolation *>(store->violations->elements[1]);
  EXPECT_EQ(verify_violation_text(v, 1, 2),
            "            1 out of 2\nERROR type: PIN SHORT VIOLATION\nNet 1     : a  (1)\nLayer     : M1\n"
            "Position  : (0 0) (0.30000 0.30000)\nNet 2     : b  (2)\nLayer     : M1\n"
            "Position  : (0.20000 0) (0.50000 0.30000)\n");
  verify_drc_database_free(store);
}

// A long pin reaching from far to the left over a short pin of another
// net: without the reduction each net finds the other, the short pin too.
TEST_F(Antenna, PinShortsReachFromFarAway) {
  pin(0, N(-2000, 0, 1000, 300), 1, 0, 1);
  pin(1, N(600, 100, 700, 200), 1, 0, 2);
  emodeG &= ~EMODE_REDUCTION;
  std::string out = ztest::captured([] { EXPECT_EQ(verify_pin_shorts(rtilesG, nullptr, nullptr, 0), 2); });
  EXPECT_NE(out.find("ERROR[verify_pin_shorts]:net:b (2) short to net:a (1) on layer:M1\n"), std::string::npos) << out;
}

// An instance with a keepout on M1 and a pin inside it: a wire across the
// keepout is a finding, the keepout's own obstacle and metal on the pin are
// not; the scratch planes are left empty.
TEST_F(Antenna, Keepouts) {
  YRECT area = N(0, 0, 1000, 1000);
  YKEEPOUT keepout{};
  keepout.rect = &area;
  keepout.layer = static_cast<short>(router_tech()->layer_id[M1]);
  YMODEL model{};
  model.keepouts = &keepout;
  RouterInst inst{};
  inst.model = &model;
  inst.name = const_cast<char *>("u1");
  YINST *insts[2] = {nullptr, &inst};
  YINST **saved = instarrayG;
  const int saved_count = numinstsG;
  instarrayG = insts, numinstsG = 1;
  pin(0, N(100, 100, 300, 300), 1, 0, 2);
  pins_[0].gpin.inst = &inst;
  inst.pins = &pins_[0].gpin;
  wire(M1, area, 0, TD_OBS);
  wire(M1, N(100, 100, 300, 300), 2, TD_PIN);
  wire(M1, N(100, 300, 300, 600), 2);  // off the pin, inside the keepout
  wire(M1, N(-500, 700, 1500, 900), 1);
  std::string before = dump_planes();
  NetSet nets;
  EXPECT_EQ(verify_keepouts(rtilesG, nullptr, 1, &nets), 2);
  EXPECT_EQ(nets, NetSet({1, 2}));
  std::string out = ztest::captured([] { verify_keepouts(rtilesG, nullptr, 1, nullptr); });
  EXPECT_NE(out.find("ERROR[verify_keepouts]:Keepout layer has been corrupted at ("), std::string::npos) << out;
  EXPECT_NE(out.find(" on layer:M1\n\tOffending geometry at (-0.50000 0.70000) (1.50000 0.90000) net:a (1)\n"), std::string::npos)
      << out;
  EXPECT_EQ(dump_planes(), before);
  // Check 0 paints the keepout (its pin cut out) into the real plane.
  Ytile_delete_area(rtilesG[M1], &area);
  EXPECT_EQ(verify_keepouts(rtilesG, nullptr, 0, nullptr), 0);
  YTILE *t = Ytile_find(rtilesG[M1], nm(800), nm(200));
  ASSERT_TRUE(t && t->data);
  EXPECT_EQ(static_cast<TILEDATA *>(t->data)->flags, TD_OBS);
  t = Ytile_find(rtilesG[M1], nm(200), nm(200));
  EXPECT_TRUE(!t || !t->data);
  instarrayG = saved, numinstsG = saved_count;
}

TEST_F(Commands, AntennaDefaults) {
  Tcl_CreateObjCommand(interp_, "icantenna", antenna_objfunc, nullptr, nullptr);
  const double saved = antenna_default_gate_areaG;
  run("icantenna default_gate_area 0.5");
  const double set = antenna_default_gate_areaG;
  // A negative default is refused with an error; the default stays.
  std::string out = ztest::captured(
      [&] { EXPECT_EQ(run("icantenna default_gate_area -1", TCL_ERROR), "Default gate area may not be negative.\n"); });
  EXPECT_NE(out.find("Default gate area may not be negative.\n"), std::string::npos) << out;
  EXPECT_EQ(antenna_default_gate_areaG, set);
  run("icantenna default_gate_area 0");
  EXPECT_EQ(antenna_default_gate_areaG, 0);
  run("icantenna nosuch", TCL_ERROR);
  antenna_default_gate_areaG = saved;
}

}  // namespace

namespace {

// The rule-list checks of the three-metal rules, one case per trap: each
// case paints its shapes and names the kind it must find how often (with the
// store's repeat test on); the planes are the same tile for tile afterwards.
TEST_F(Verify, RuleListChecks) {
  RouterVia *v12 = via_named("via12"), *v23 = via_named("via23");
  const int V1 = v12->cut, V2 = v23->cut;
  auto cut = [](int layer, YRECT r, int net, int flags = TD_VIA) { tile_create(PLANE_REAL, layer, &r, net, flags); };
  struct Case {
    const char *name;
    std::function<void()> paint;
    int kind, count;
  };
  const Case cases[] = {
      {"exactly stacked cuts of the stack rule", [&] { cut(V1, N(0, 0, 200, 200), 1); cut(V2, N(0, 0, 200, 200), 1); },
       VIO_SAMENET, 0},
      {"stacked cuts shifted", [&] { cut(V1, N(0, 0, 200, 200), 1); cut(V2, N(10, 0, 210, 200), 1); }, VIO_SAMENET, 1},
      {"cuts of two nets within the cut spacing",
       [&] { cut(V1, N(0, 0, 200, 200), 1); cut(V1, N(400, 0, 600, 200), 2); }, VIO_DIFFNET, 2},
      {"cuts of two nets at the cut spacing",
       [&] { cut(V1, N(0, 0, 200, 200), 1); cut(V1, N(450, 0, 650, 200), 2); }, VIO_DIFFNET, 0},
      {"a forbidden distance between M1 and M2, one net",
       [&] { wire(M1, N(0, 0, 4000, 200), 1); wire(M2, N(0, 1700, 200, 4000), 1); }, VIO_FORBIDDEN, 1},
      {"an allowed distance between M1 and M2",
       [&] { wire(M1, N(0, 0, 4000, 200), 1); wire(M2, N(0, 3200, 200, 6000), 2); }, VIO_FORBIDDEN, 0},
      {"wide M2 and a wire to its right within the wide spacing",
       [&] { wire(M2, N(0, 0, 1200, 3000), 1); wire(M2, N(1500, 0, 1700, 3000), 2); }, VIO_WIDE, 1},
      {"wide M2 and a wire to its left within the wide spacing",
       [&] { wire(M2, N(0, 0, 1200, 3000), 1); wire(M2, N(-500, 0, -300, 3000), 2); }, VIO_WIDE, 1},
      {"wide M2 and a wire at the wide spacing",
       [&] { wire(M2, N(0, 0, 1200, 3000), 1); wire(M2, N(1700, 0, 1900, 3000), 2); }, VIO_WIDE, 0},
      {"an M2 edge passing by a V2 cut", [&] { cut(V2, N(0, 0, 200, 200), 1); wire(M2, N(-100, 250, 300, 2000), 1); },
       VIO_EDGE, 1},
      {"a V1 pin beside an M1 pin", [&] {
         cut(V1, N(0, 0, 200, 200), 1, TD_VIA | TD_PIN);
         wire(M1, N(230, 0, 500, 200), 2, TD_PIN);
       }, VIO_INTERLAYER, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.paint();
    std::string before = dump_planes();
    EXPECT_EQ(count_of(kinds_of(c.kind), "x"), c.count);
    EXPECT_EQ(dump_planes(), before);
    TearDown();
    SetUp();
  }
}

// The report of each kind of the rule lists, the area rules and the jog,
// byte for byte.
TEST_F(Verify, ReportTextsOfTheRuleKinds) {
  drc_database *store = verify_store_init();
  auto make = [&](int kind) {
    RouterViolation *v = verify_new_violation(store, kind);
    v->x1 = nm(0), v->y1 = nm(0), v->x2 = nm(1000), v->y2 = nm(200);
    v->shape2 = N(0, 300, 1000, 500);
    v->data1 = tiledata(TD_METAL, M1, 1), v->data2 = tiledata(TD_METAL, M1, 2);
    v->rlayer1 = v->rlayer2 = M1;
    return v;
  };
  const std::string head = "            1 out of 1\n";
  const std::string two = "Net 1     : a  (1)\nLayer     : M1\nPosition  : (0 0) (1 0.20000)\n"
                          "Net 2     : b  (2)\nLayer     : M1\nPosition  : (0 0.30000) (1 0.50000)\n";
  const std::string one = "Net       : a  (1)\nLayer     : M1\nPosition  : (0 0) (1 0.20000)\n";
  const std::string apart = "X distance: -1\nY distance: 0.10000\n";
  SpacingRule rule{};
  rule.values[0] = rule.values[1] = nm(300);
  rule.stack = 1;
  RouterViolation *v = make(VIO_SAMENET);
  v->ref = &rule;
  EXPECT_EQ(verify_violation_text(v, 1, 1), head + "ERROR type: STACK SPACING VIOLATION\n" + one +
                                                "Net       : b  (2)\nLayer     : M1\nPosition  : (0 0.30000) (1 0.50000)\n" +
                                                apart + "Required  : 0.30000\nStackable : 1\n");
  v = make(VIO_EDGE);
  v->ref = &rule;
  EXPECT_EQ(verify_violation_text(v, 1, 1), head + "ERROR type: EDGE SPACING VIOLATION\n" + two + apart +
                                                "Required  : 0.30000\n");
  v->rlayer2 = 0;
  EXPECT_EQ(verify_violation_text(v, 1, 1), head + "ERROR type: EDGE SPACING VIOLATION\nNet 1     : a  (1)\n"
                                                "Layer     : M1\nPosition  : (0 0) (1 0.20000)\nRequired  : 0.30000\n");
  v = make(VIO_EXTENSION);
  v->ref = via_named("via12");
  EXPECT_EQ(verify_violation_text(v, 1, 1), head + "ERROR type: WIRE EXTENSION VIOLATION\nNet       : a  (1)\n"
                                                "Layer     : M1\nVia       : via12\nPosition  : (0 0) (1 0.20000)\n");
  v = make(VIO_MINAREA);
  v->value = nm(1000) * nm(200);
  EXPECT_EQ(verify_violation_text(v, 1, 1), head + "ERROR type: MINIMUM AREA VIOLATION\n" + one +
                                                "Width     : 1\nHeight    : 0.20000\nArea      : 0.2000000000\n"
                                                "Required  : 0\n");
  v = make(VIO_MINJOG);
  v->value = nm(50);
  EXPECT_NE(verify_violation_text(v, 1, 1).find(one + "\nJog       : 0.05000\nRequired  : "), std::string::npos);
  ZoneSet *zone = router_tech()->forbidden_zones[M2];
  ASSERT_NE(zone, nullptr);
  v = make(VIO_FORBIDDEN);
  v->ref = zone;
  EXPECT_EQ(verify_violation_text(v, 1, 1), head + "ERROR type: FORBIDDEN SPACING VIOLATION\n" + two +
                                                "X distance: 0\nY distance: 0.10000\nIllegal spacings : (1 2) (5 8)\n");
  verify_drc_database_free(store);
}

// Routing over a model pin that no net uses: a short, named by instance,
// pin and port; an invalid port polygon is named and skipped, and the check
// goes on.  icverify -unused_pins lists the net.
TEST_F(Commands, UnusedPinShorts) {
  double bx[] = {0, nm(100), nm(100), nm(300), nm(300), nm(200)}, by[] = {0, nm(100), nm(300), nm(300), nm(100), nm(250)};
  double px[] = {0, nm(100), nm(100), nm(300), nm(300)}, py[] = {0, nm(100), nm(300), nm(300), nm(100)};
  YPORT good{}, bad{};
  good.x = px, good.y = py, good.numpts = 4, good.layer = router_tech()->layer_id[M1], good.name = const_cast<char *>("P1");
  bad = good;
  bad.x = bx, bad.y = by, bad.numpts = 5, bad.name = const_cast<char *>("P0");
  bad.next = &good;
  YMPIN mpin{};
  mpin.name = const_cast<char *>("A"), mpin.type = 1, mpin.ports = &bad;
  YMODEL model{};
  model.name = const_cast<char *>("inv");
  RouterInst inst{};
  inst.model = &model, inst.name = const_cast<char *>("u1");
  inst.unused_pins = Yrbtree_init();
  Yrbtree_insert(inst.unused_pins, &mpin);
  YINST *insts[2] = {nullptr, &inst};
  YINST **saved = instarrayG;
  const int saved_count = numinstsG;
  instarrayG = insts, numinstsG = 1;
  wire(M1, N(0, 200, 1000, 400), 3);
  std::string out = ztest::captured([&] { EXPECT_EQ(verify_unused_pins(rtilesG, nullptr, nullptr, 0), 1); });
  EXPECT_NE(out.find("(model:inv version: unused pin:A port:P0)"), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR[verify_unused_pin]:Unused pin short at\n    (0 0.20000) (1 0.40000) on layer:M1 net:bus[3] (3)\n"
                     "    instance:u1 pin:A port:P1\n\n"),
            std::string::npos)
      << out;
  drc_database *store = verify_store_init();
  ztest::captured([&] { verify_unused_pins(rtilesG, store, nullptr, 0); });
  ASSERT_EQ(verify_drc_database_size(store), 1);
  auto *v = static_cast<RouterViolation *>(store->violations->elements[1]);
  EXPECT_NE(verify_violation_text(v, 1, 1).find("Position2 : (0.10000 0.10000) (0.30000 0.30000)\nInstance  : u1\n"
                                                "Pin name  : A\nPort name : P1\n"),
            std::string::npos);
  verify_drc_database_free(store);
  ztest::captured([&] { EXPECT_EQ(run("icverify -unused_pins"), "3"); });
  instarrayG = saved, numinstsG = saved_count;
  Yrbtree_free(inst.unused_pins, nullptr);
}

// The bloat test reads the contour planes once the contour router has
// built them: a wire whose halo the contour plane lacks fails, and the
// full check names it.
TEST_F(Verify, BloatTest) {
  wire(M1, N(0, 0, 1000, 200), 1);
  const int saved_router = routerG;
  routerG = 1;
  std::string out = ztest::captured([] { EXPECT_EQ(verify_bloat(rtilesG, nullptr, 0), 0); });
  EXPECT_NE(out.find("WARNING[verify_bloat]:Initial bloating operation not performed.  Avoiding check...\n"),
            std::string::npos)
      << out;
  umodeG |= UMODE_CONTOURS_BUILT;
  out = ztest::captured([] { EXPECT_EQ(verify_bloat(rtilesG, nullptr, 0), 1); });
  EXPECT_NE(out.find("ERROR[verify_bloat]:Failure at ("), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR[verify_bloat]:Net:a (1) is not bloated correctly\n           position:(0,0) (1 0.20000)\n"),
            std::string::npos)
      << out;
  YRECT halo = N(-1000, -1000, 2000, 1200);
  tile_create(PLANE_CONTOUR, M1, &halo, 1, TD_METAL);
  EXPECT_EQ(kinds_of(VIO_BLOAT), "");
  routerG = saved_router;
}

// A via on a layer with a wire extension rule: the wire must run on by the
// extension along the way it leaves the via.
TEST_F(Verify, WireExtensions) {
  RouterTech *t = router_tech();
  std::vector<double> extension(t->nlayers + 1, 0.0);
  extension[M1] = nm(300);
  double *saved = t->wire_extension;
  const int saved_has = t->has_wire_extension;
  t->wire_extension = extension.data(), t->has_wire_extension = 1;
  RouterVia *via = via_named("via12");
  _create_via(PLANE_REAL, via, nm(1000), nm(1000), 1, 0);
  std::string out = ztest::captured([] { EXPECT_EQ(verify_extension_layers(rtilesG, nullptr, nullptr, 0), 1); });
  EXPECT_NE(out.find("ERROR[verify_wire_extensions]:No wire extension found for via at\n    (0.90000 0.90000) (1.10000 "
                     "1.10000) on layer:M1 net:a (1)\n"),
            std::string::npos)
      << out;
  wire(M1, N(600, 900, 1400, 1100), 1);
  EXPECT_EQ(verify_extension_layers(rtilesG, nullptr, nullptr, 0), 0);
  t->wire_extension = saved, t->has_wire_extension = saved_has;
}

}  // namespace

namespace {

// The full check's order: the per-tile spacing first, then the rule lists
// (forbidden distances before widths), each under its own switch.
TEST_F(Verify, FullCheckOrderAndSwitches) {
  wire(M1, N(0, 0, 4000, 200), 1);
  wire(M1, N(0, 300, 4000, 450), 2);  // 0.1 from a's wire, 0.15 thin
  wire(M2, N(0, 1700, 200, 4000), 1);  // 1.25 above b's wire: a forbidden distance
  std::vector<int> k = kinds();
  auto first = [&](int kind) { return std::find(k.begin(), k.end(), kind) - k.begin(); };
  ASSERT_LT(first(VIO_SPACING), static_cast<long>(k.size()));
  ASSERT_LT(first(VIO_FORBIDDEN), static_cast<long>(k.size()));
  ASSERT_LT(first(VIO_WIDTH), static_cast<long>(k.size()));
  EXPECT_LT(first(VIO_SPACING), first(VIO_FORBIDDEN));
  EXPECT_LT(first(VIO_FORBIDDEN), first(VIO_WIDTH));
  emodeG &= ~(EMODE_FORBIDDEN | EMODE_WIDTH | EMODE_SPACING);
  EXPECT_EQ(kinds(), std::vector<int>{});
}

}  // namespace
