// The overlap remover on macros in a small core (diffusion, its turns to
// the other direction and to bin packing, the wider core it falls back
// on), and port compaction of port instances against a macro's pins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "groute.h"
#include "region_fixture.h"
#include "ytile.h"

namespace {

// The remover rounds tiles to 100 units: the tests count in hundreds.
constexpr double kU = 100;

struct Box {
  double l, b, r, t;
};
Box box(YINST *inst) {
  Box x{};
  Ystructure_inst_boundary(inst, &x.l, &x.b, &x.r, &x.t);
  return {x.l / kU, x.b / kU, x.r / kU, x.t / kU};
}
YINST *block(RegionFixture &f, double l, double b, double r, double t) { return f.macro(l * kU, b * kU, r * kU, t * kU); }
void core_of(RegionFixture &f, double l, double r, double b, double t) { f.core(l * kU, r * kU, b * kU, t * kU); }
bool overlap(const Box &p, const Box &q) { return p.l < q.r && q.l < p.r && p.b < q.t && q.b < p.t; }

// Runs the remover with the default test and frees it; answers what it printed.
std::string remove(double xspace = 0, double yspace = 0, int *iterations = nullptr, int *gave_up = nullptr) {
  return ztest::captured([&] {
    compactor_remove_overlap(1.0, nullptr, xspace, yspace);
    if (iterations) *iterations = compactor_statsG.iterations;
    if (gave_up) *gave_up = compactor_statsG.gave_up;
    compactor_free();
  });
}

class Overlap : public ::testing::Test, public RegionFixture {
 protected:
  Overlap() { core_of(*this, 0, 200, 0, 100); }
  YINST *macro(double l, double b, double r, double t) { return block(*this, l, b, r, t); }
  YFIXCONS fixed_{nullptr, 1, 0, 0, 0};
  void fix(YINST *inst) { inst->fixcons = &fixed_; }
};

TEST_F(Overlap, TwoOverlappingMacrosAreSeparatedWithNothingToReport) {
  YINST *a = macro(20, 20, 60, 60), *b = macro(40, 30, 80, 70);
  int iterations = 0, gave_up = 0;
  EXPECT_EQ(remove(0, 0, &iterations, &gave_up), "");
  EXPECT_FALSE(overlap(box(a), box(b)));
  EXPECT_EQ(gave_up, 0);
  EXPECT_GE(iterations, 2);
  // Mode 2 prefers the smallest move right or up: B goes right of A.
  EXPECT_EQ(box(a).l, 20);
  EXPECT_EQ(box(b).l, 60);
  EXPECT_EQ(box(b).b, 30);
}

TEST_F(Overlap, AllFixedTilesAreLeftSilent) {
  YINST *a = macro(20, 20, 60, 60), *b = macro(40, 30, 80, 70);
  fix(a), fix(b);
  int iterations = -1;
  EXPECT_EQ(remove(0, 0, &iterations), "");
  EXPECT_EQ(iterations, 0);
  EXPECT_EQ(box(a).l, 20);
  EXPECT_EQ(box(b).l, 40);
}

// Which cell moves where, by the candidate order and the acceptance rule.
TEST_F(Overlap, CandidatesByOrderAndDirection) {
  struct Case {
    const char *what;
    Box a, b;
    bool fix_a;
    double xspace;
    Box want_a, want_b;
  };
  const Case cases[] = {
      {"B right of A, the smallest preferred move", {0, 0, 40, 40}, {30, 0, 70, 40}, false, 0, {0, 0, 40, 40},
       {40, 0, 80, 40}},
      {"the spacing is kept", {0, 0, 40, 40}, {30, 0, 70, 40}, false, 10, {0, 0, 40, 40}, {50, 0, 90, 40}},
      {"a fixed A: B right comes first, B above does not cost less", {0, 0, 100, 60}, {90, 50, 110, 70}, true, 0,
       {0, 0, 100, 60}, {100, 50, 120, 70}},
      {"at the core's right edge B left, the other direction, stays before B above", {100, 0, 200, 40},
       {180, 30, 200, 50}, true, 0, {100, 0, 200, 40}, {80, 30, 100, 50}},
      {"a five times wider A does not move left, B does", {95, 0, 195, 10}, {185, 0, 195, 10}, false, 0,
       {95, 0, 195, 10}, {85, 0, 95, 10}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RegionFixture fresh;
    core_of(fresh, 0, 200, 0, 100);
    YINST *a = block(fresh, c.a.l, c.a.b, c.a.r, c.a.t), *b = block(fresh, c.b.l, c.b.b, c.b.r, c.b.t);
    if (c.fix_a) fix(a);
    EXPECT_EQ(remove(c.xspace * kU, c.xspace * kU), "");
    const Box ga = box(a), gb = box(b);
    EXPECT_EQ(ga.l, c.want_a.l);
    EXPECT_EQ(ga.b, c.want_a.b);
    EXPECT_EQ(gb.l, c.want_b.l);
    EXPECT_EQ(gb.b, c.want_b.b);
    a->fixcons = nullptr;
  }
}

// Diffusion that cannot move turns down and left, then to bin packing,
// which places the macro turned in the only room it fits; the remover then
// sees the macro where bin packing put it.
TEST_F(Overlap, StalledDiffusionSwitchesModesAndBinPacksTurned) {
  core_of(*this, 0, 200, 0, 150);
  YINST *a = macro(0, 0, 100, 150);
  YINST *b = macro(20, 40, 140, 100);
  fix(a);
  b->valid_orient = 0xff;
  int gave_up = 1;
  const std::string out = remove(0, 0, nullptr, &gave_up);
  EXPECT_EQ(out,
            "[moveStrategy]:At iteration:1 switched diffusion mode\n"
            "[moveStrategy]:At iteration:2 switched diffusion mode\n");
  EXPECT_EQ(gave_up, 0);
  EXPECT_EQ(b->orient & 0x04, 0x04);
  const Box gb = box(b);
  EXPECT_FALSE(overlap(box(a), gb));
  EXPECT_GE(gb.l, 100);
  EXPECT_LE(gb.r, 200);
  EXPECT_GE(gb.b, 0);
  EXPECT_LE(gb.t, 150);
}

// No room in the core: the call gives up once, widens the core and tries
// again in the same call, which then succeeds past the old right edge.
TEST_F(Overlap, AHopelessCoreIsWidenedAndTriedAgainInTheSameCall) {
  YINST *a = macro(0, 0, 200, 100);
  YINST *b = macro(50, 40, 70, 60);
  fix(a);
  int gave_up = 0;
  const std::string out = remove(0, 0, nullptr, &gave_up);
  EXPECT_NE(out.find("Could not remove overlap in"), std::string::npos) << out;
  EXPECT_NE(out.find("Relaxing core constraints...\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(gave_up, 1);
  EXPECT_FALSE(overlap(box(a), box(b)));
  EXPECT_EQ(box(b).l, 200);
}

// ---------------------------------------------------------------- ports

class PortCompaction : public ::testing::Test, public RegionFixture {
 protected:
  PortCompaction() { core_of(*this, 0, 200, 0, 100); }
  ~PortCompaction() override { cportsG = nullptr; }
  // A port instance of one square port on layer 1.
  YINST *port(double l, double b, double r, double t) {
    YINST *inst = block(*this, l, b, r, t);
    inst->model->type = YMODEL_PORT;
    inst->name = const_cast<char *>("P1");
    return inst;
  }
  void add_pin(YINST *inst, const char *name, std::vector<double> x, std::vector<double> y) {
    for (double &v : x) v *= kU;
    for (double &v : y) v *= kU;
    xs_.push_back(std::move(x)), ys_.push_back(std::move(y));
    auto port = std::make_unique<YPORT>();
    *port = YPORT{};
    port->x = xs_.back().data(), port->y = ys_.back().data();
    port->numpts = int(xs_.back().size()) - 1;
    port->layer = 1;
    auto pin = std::make_unique<YMPIN>();
    *pin = YMPIN{};
    pin->name = const_cast<char *>(name);
    pin->ports = port.get();
    pin->next = inst->model->pins;
    inst->model->pins = pin.get();
    ports_.push_back(std::move(port)), pins_.push_back(std::move(pin));
  }
  // A standard cell outside the rows, whose pins are obstacles.
  YINST *cell(double l, double b, double r, double t) {
    YINST *inst = block(*this, l, b, r, t);
    inst->model->type = YMODEL_STANDARD;
    return inst;
  }
  COMPACT_PORTS settings_{"", std::vector<char>(6, 0), 0, 0};
  std::vector<std::vector<double>> xs_, ys_;
  std::vector<std::unique_ptr<YPORT>> ports_;
  std::vector<std::unique_ptr<YMPIN>> pins_;
};

TEST_F(PortCompaction, PortsLeaveTheCellsPinsAndABadPolygonIsSkipped) {
  YINST *m = cell(40, 20, 100, 80);
  m->model->name = const_cast<char *>("RAM");
  // A pin shape in model coordinates (the cell's centre is (70, 50)).
  add_pin(m, "A", {0, -30, -30, -10, -10}, {0, -10, 10, 10, -10});
  add_pin(m, "BAD", {0, 0, 5, 3, 9}, {0, 0, 7, 1, 2});
  YINST *p = port(45, 45, 55, 55);
  settings_.layers[1 + 3] = 1;
  cportsG = &settings_;
  const int before = numinstsG;
  const std::string out = ztest::captured([] { instance_compact(); });
  EXPECT_EQ(numinstsG, before);
  EXPECT_EQ(cinfoG, nullptr);
  EXPECT_NE(out.find("model:RAM"), std::string::npos) << out;
  EXPECT_NE(out.find("pin:BAD"), std::string::npos) << out;
  // The pin A covers (40..60, 40..60) of the chip; the port left it.
  EXPECT_FALSE(overlap(box(p), Box{40, 40, 60, 60}));
  EXPECT_EQ(box(m).l, 40);
}

TEST_F(PortCompaction, APinOnALayerNotSelectedIsNoObstacle) {
  YINST *m = cell(40, 20, 100, 80);
  add_pin(m, "A", {0, -30, -30, -10, -10}, {0, -10, 10, 10, -10});
  YINST *p = port(45, 45, 55, 55);
  settings_.layers[2 + 3] = 1;  // layer 2 only: the pin does not count
  cportsG = &settings_;
  EXPECT_EQ(ztest::captured([] { instance_compact(); }), "");
  EXPECT_EQ(box(p).l, 45);
  int tiles = 0;
  YTILEPLANE *plane = nullptr;  // layer 1 alone: the pin is there
  ztest::captured([&] { plane = compact_build_planes(&tiles, 1); });
  ASSERT_NE(plane, nullptr);
  YTILE *t = Ytile_find(plane, 50 * kU, 50 * kU);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->data, nullptr);
  Ytile_free(plane);
  EXPECT_EQ(tiles, 1);
}

TEST_F(PortCompaction, RowsAreObstaclesAndNothingToDoMakesNoState) {
  cportsG = &settings_;
  EXPECT_EQ(ztest::captured([] { instance_compact(); }), "");
  EXPECT_EQ(cinfoG, nullptr);
  row(0, 0, 200 * kU, 40 * kU);
  YINST *p = port(10, 30, 20, 40);
  settings_.layers[0] = 1;  // the rows
  EXPECT_EQ(ztest::captured([] { instance_compact(); }), "");
  EXPECT_GE(box(p).b, 40);
  EXPECT_EQ(numinstsG, 1);
}

TEST_F(PortCompaction, TwoPortsAloneAreSeparatedFromEachOther) {
  YINST *p = port(45, 45, 55, 55), *q = port(50, 45, 60, 55);
  cportsG = &settings_;
  settings_.inst.clear();
  EXPECT_EQ(ztest::captured([] { instance_compact(); }), "");
  EXPECT_FALSE(overlap(box(p), box(q)));
}

}  // namespace
