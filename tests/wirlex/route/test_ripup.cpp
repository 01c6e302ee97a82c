// Rip-up and repaint on the small three-metal design: a net marked
// 'ripup off', the repaint of a sized net with its cost-area strips, and
// the brute-force rip-up.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "route_seams.h"
#include "rules.h"
#include "small_design.h"
#include "timing.h"
#include "trace.h"
#include "yrbtree.h"

namespace test_ripup {

namespace {

double U(double microns) { return Yscale_in(microns); }

YTILEPLANE *cost_planeS;
YTILEPLANE *cost_plane() { return cost_planeS; }

class Ripup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_small_design(); }
  void SetUp() override { route_neighbours_default(); }
  static TILEDATA *at(int kind, int layer, double x, double y) {
    YTILE *t = Ytile_find(tile_plane(kind, layer), x, y);
    return t ? static_cast<TILEDATA *>(t->data) : nullptr;
  }
  // A wire from the centre of an instance pin 5 microns to the left; the
  // pin's net.
  static int route(const char *inst, const char *name, double *x, double *y) {
    YINST *u = Ystructure_inst_find(inst);
    YGPIN *a = nullptr;
    for (YGPIN *g = u->pins; g; g = g->next)
      if (std::string(g->mpin->name) == name) a = g;
    const YRECT &pin = rpin(a)->tiles[1].rect;
    *x = (pin.x1 + pin.x2) / 2, *y = (pin.y1 + pin.y2) / 2;
    YRECT wire = {*x - U(5), *y - U(0.1), *x, *y + U(0.1)};
    tile_create_back(2, PLANE_REAL, 1, &wire, a->net, TD_METAL, 0);
    return a->net;
  }
};

// Another net's contour repainted over a pin gives way to the pin's: a pin
// never moves, so no search may take the space over it for another net's.
// So does the brute-force bloat of a net whose metal lies 0.05 above the
// pin, in the gap too: bloated last, the net took the pin's spacing there
// for its own.
TEST_F(Ripup, APinsContourComesBackOverAnotherNetsContour) {
  YINST *u = Ystructure_inst_find("u1");
  YGPIN *a = u->pins;
  ASSERT_NE(a, nullptr);
  const YRECT &pin = rpin(a)->tiles[1].rect;
  const int layer = rpin(a)->tiles[1].data->layer;
  const double x = (pin.x1 + pin.x2) / 2, y = (pin.y1 + pin.y2) / 2;
  const int other = a->net == 1 ? 2 : 1;
  auto expect_pin = [&](double px, double py) {
    TILEDATA *d = at(PLANE_CONTOUR, layer, px, py);
    ASSERT_NE(d, nullptr) << py;
    EXPECT_EQ(d->net, a->net) << py;
    EXPECT_TRUE(d->flags & TD_PIN) << py;
  };
  YRECT over = {x - U(2), y - U(2), x + U(2), y + U(2)};
  tile_create(PLANE_CONTOUR, layer, &over, other, TD_METAL);
  ASSERT_EQ(at(PLANE_CONTOUR, layer, x, y)->net, other);
  restore_fixed_contours(layer, over, other);
  expect_pin(x, y);
  convert_to_contours(nullptr);

  // Off u1's pin A and u4's pins, which lie beside pin Z.
  const double wx = pin.x1 + U(0.1);
  YRECT wire = {wx - U(0.1), pin.y2 + U(0.05), wx + U(0.1), pin.y2 + U(0.25)};
  tile_create(PLANE_REAL, layer, &wire, other, TD_METAL);
  bloat_net_bf(other);
  expect_pin(wx, pin.y2 - U(0.02));
  expect_pin(wx, pin.y2 + U(0.02));
  EXPECT_EQ(at(PLANE_CONTOUR, layer, wx, pin.y2 + U(0.4))->net, other);
  tile_delete_area(PLANE_REAL, layer, &wire, other, TD_METAL, 0);
  convert_to_contours(nullptr);
}

// The contour planes as (layer, rectangle, record) in walk order.
std::vector<std::tuple<int, double, double, double, double, TILEDATA *>> contour_tiles() {
  std::vector<std::tuple<int, double, double, double, double, TILEDATA *>> out;
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
  for (int l = 1; l <= router_tech()->nrouting; l++) {
    YTILEPLANE *p = tile_plane(PLANE_CONTOUR, l);
    for (YTILE *t = Ytile_enumerate(p, &all, nullptr); t; t = Ytile_enumerate(p, &all, t)) {
      Ytile_rect_orient(p, t, &r);
      out.emplace_back(l, r.x1, r.y1, r.x2, r.y2, static_cast<TILEDATA *>(t->data));
    }
  }
  return out;
}

// Fixed contours restored over many areas at once end as restored over
// each in turn: overlapping areas, one met twice, on two layers, over the
// pins of every instance, whose contours of different nets overlap.
TEST_F(Ripup, FixedContoursOverManyAreasEndAsOverEachInTurn) {
  std::vector<LayerArea> areas;
  for (const char *name : {"u1", "u2", "u3", "u1"}) {
    YINST *u = Ystructure_inst_find(name);
    ASSERT_NE(u, nullptr) << name;
    for (YGPIN *g = u->pins; g; g = g->next) {
      const PinTile &t = rpin(g)->tiles[1];
      if (!t.data) continue;
      const double x = (t.rect.x1 + t.rect.x2) / 2, y = (t.rect.y1 + t.rect.y2) / 2;
      areas.push_back({t.data->layer, {x - U(1.5), y - U(1), x + U(1), y + U(1.5)}});
      areas.push_back({t.data->layer % router_tech()->nrouting + 1, {x - U(3), y - U(0.5), x + U(0.5), y + U(3)}});
    }
  }
  ASSERT_GT(areas.size(), 8u);
  auto paint_others = [&] {
    convert_to_contours(nullptr);
    for (LayerArea &a : areas) tile_create(PLANE_CONTOUR, a.layer, &a.area, 0, TD_METAL);
  };
  paint_others();
  for (const LayerArea &a : areas) restore_fixed_contours(a.layer, a.area, 0);
  const auto one_by_one = contour_tiles();
  paint_others();
  restore_fixed_contours(areas, 0);
  EXPECT_EQ(contour_tiles(), one_by_one);
  convert_to_contours(nullptr);
}

TEST_F(Ripup, RipupOffNetIsOnlyRippedUpWithARepaintType) {
  double x, y;
  int b = route("u1", "A", &x, &y);
  rnet(b)->norip = 1;
  EXPECT_EQ(ripup_net(b, b, 0, 0, 0x18, nullptr), 1);
  ASSERT_NE(at(PLANE_REAL, 1, x - U(3), y), nullptr);
  // A repaint type rips it up and lays its own tiles again (a repaint).
  EXPECT_EQ(ripup_net(b, b, 0, 1, 0x18, nullptr), 0);
  EXPECT_EQ(net_repaint_type(b), 1);
  ASSERT_NE(at(PLANE_REAL, 1, x - U(3), y), nullptr);
  rnet(b)->norip = 0;
  // The pin stays.
  ASSERT_NE(at(PLANE_REAL, 1, x, y), nullptr);
  EXPECT_TRUE(at(PLANE_REAL, 1, x, y)->flags & TD_PIN);
}

TEST_F(Ripup, RipupRemovesTheRoutingAndKeepsThePins) {
  double x, y;
  int c = route("u3", "Z", &x, &y);
  ASSERT_NE(at(PLANE_REAL, 1, x - U(0.3), y), nullptr);
  EXPECT_EQ(at(PLANE_REAL, 1, x - U(0.3), y)->flags, TD_METAL);
  EXPECT_EQ(ripup_net(c, c, 0, 0, 0x18, nullptr), 0);
  EXPECT_EQ(at(PLANE_REAL, 1, x - U(0.3), y), nullptr);
  ASSERT_NE(at(PLANE_REAL, 1, x, y), nullptr);
  EXPECT_EQ(at(PLANE_REAL, 1, x, y)->net, c);
}

TEST_F(Ripup, ANetWithoutAPinTileIsNotRippedUp) {
  int e = SAtime_net_index("zz_no_such_net");
  EXPECT_EQ(ripup_net(e, e, 0, 0, 0x18, nullptr), 1);
}

TEST_F(Ripup, RepaintLaysCostAreaStripsEpsWideInsideTheArea) {
  double x, y;
  int b = route("u1", "A", &x, &y);
  cost_planeS = _Ytile_init(nullptr, 0, 20, 0);
  YRECT cost = {U(200), U(200), U(210), U(205)};
  Ytile_add(cost_planeS, &cost, reinterpret_cast<void *>(1));
  route_neighboursG.cost_areas = cost_plane;
  std::string out = ztest::captured([&] { repaint_net(b, 2, nullptr); });
  double eps = router_tech()->eps;
  for (int layer = 1; layer <= router_tech()->nrouting; layer++) {
    TILEDATA *top = at(PLANE_CONTOUR, layer, U(205), U(205) - eps / 2);
    TILEDATA *left = at(PLANE_CONTOUR, layer, U(200) + eps / 2, U(202));
    ASSERT_NE(top, nullptr) << layer;
    ASSERT_NE(left, nullptr) << layer;
    EXPECT_EQ(top->flags, TD_RIPUP);
    EXPECT_EQ(left->flags, TD_RIPUP | 0x1);
    EXPECT_EQ(at(PLANE_CONTOUR, layer, U(205), U(205) - 2 * eps), nullptr) << layer;
    EXPECT_EQ(at(PLANE_CONTOUR, layer, U(205), U(205) + eps / 2), nullptr) << layer;
  }
  out = ztest::captured([&] { repaint_net(b, 3, nullptr); });
  EXPECT_NE(out.find("Unexpected sizing."), std::string::npos) << out;
  Ytile_free(cost_planeS);
}

TEST_F(Ripup, PreroutedGoalsBecomeTheNetsEpsilonTiles) {
  double x, y;
  int c = route("u3", "Z", &x, &y);
  YRECT near = {x - U(0.35), y - U(0.01), x - U(0.25), y + U(0.01)};
  YTILE *wire = tile_get(PLANE_REAL, 1, &near, tiledata(TD_METAL, 1, c));
  ASSERT_NE(wire, nullptr);
  YRBTREE *sources = Yrbtree_init(), *targets = Yrbtree_init();
  GOAL target = {1, 0, wire, {}, static_cast<TILEDATA *>(wire->data), false};
  Yrbtree_insert(targets, &target);
  int cleanups = seams::lazy_cleanups;
  preroute_process_tiles(sources, targets, c);
  EXPECT_EQ(net_repaint_type(c), 1);
  EXPECT_GT(seams::lazy_cleanups, cleanups);  // the epsilon tiles were made
  ASSERT_NE(at(PLANE_REAL, 1, x - U(0.3), y), nullptr);  // the wire itself is laid again
  Yrbtree_free(sources);
  Yrbtree_free(targets);
}

TEST_F(Ripup, BruteForceRemovesEveryTileOfTheNet) {
  double x, y;
  int b = route("u1", "A", &x, &y);
  ripup_brute_force(b);
  EXPECT_EQ(at(PLANE_REAL, 1, x - U(3), y), nullptr);
  EXPECT_EQ(at(PLANE_REAL, 1, x, y), nullptr);
}

// The contour a rip-up repaints around another net's wire ends where the
// full bloat ends it, eps short of the rule distance: a centre line exactly
// at that distance stays free (a pin between two neighbours at the pitch
// keeps its own).
TEST_F(Ripup, ARepaintedNeighbourEndsWhereTheFullBloatEndsIt) {
  double x, y;
  const int b = route("u3", "Z", &x, &y);
  const int other = b == 1 ? 2 : 1;
  YRECT wire = {x - U(4.5), y + U(0.25), x - U(2), y + U(0.45)};
  tile_create_back(2, PLANE_REAL, 1, &wire, other, TD_METAL, 0);
  convert_to_contours(nullptr);
  auto top_edge = [&] {
    YTILEPLANE *p = tile_plane(PLANE_CONTOUR, 1);
    YTILE *t = Ytile_find(p, x - U(3), wire.y2 + U(0.01));
    EXPECT_NE(t, nullptr);
    EXPECT_TRUE(t && t->data && static_cast<TILEDATA *>(t->data)->net == other);
    YRECT r{};
    if (t) Ytile_rect_orient(p, t, &r);
    return r.y2;
  };
  const double bloated = top_edge();
  EXPECT_EQ(ripup_net(b, b, 0, 0, 0x18, nullptr), 0);
  EXPECT_DOUBLE_EQ(top_edge(), bloated);
  tile_delete_area(PLANE_REAL, 1, &wire, other, TD_METAL, 0);
  convert_to_contours(nullptr);
}

// A rip-up within an area keeps what of the net outside it still reaches a
// pin, a wide area of the net's own beside the ripped tile too: the via
// metal in it stays in the real plane (it went to the realroute plane only,
// and on gcd the pin under it was cut off from its net).
TEST_F(Ripup, ARipupWithinAnAreaKeepsTheNetsOwnWideMetalBesideIt) {
  double x, y;
  const int c = route("u3", "Z", &x, &y);
  ripup_net(c, c, 0, 0, 0x18, nullptr);
  // Up from the pin into the free space below the rail: via metal (a wide
  // area of the net), then a wire.
  YRECT wire = {x - U(0.1), y, x + U(0.1), y + U(1.7)}, pad = {x - U(0.1), y + U(1), x + U(0.1), y + U(1.2)};
  tile_create_back(2, PLANE_REAL, 1, &wire, c, TD_METAL, 0);
  tile_create(PLANE_REAL, 1, &pad, c, TD_VIA);
  fatwire_tile_add(&pad, tiledata(TD_VIA, 1, c));
  route_neighboursG.trace_net_area = [](YTILE *first, YTILE **targets, int net, YRECT *area, YHASH *traced,
                                        int flags) { trace_net_area(first, targets, net, area, traced, flags); };
  YRECT area = {x - U(0.5), y + U(1.5), x + U(0.5), y + U(1.75)};
  EXPECT_EQ(ripup_net(c, c, 0, 2, 0x18, &area), 0);
  const TILEDATA *cut = at(PLANE_REAL, 1, x, y + U(1.4));
  EXPECT_TRUE(cut == nullptr || cut->net != c);
  const TILEDATA *kept = at(PLANE_REAL, 1, x, y + U(1.1));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->net, c);
  EXPECT_EQ(kept->flags, TD_VIA);
  EXPECT_EQ(ripup_net(c, c, 0, 0, 0x18, nullptr), 0);
  fat_single_tile_delete(c, 1, &pad);
}

// Replaces net c's routing with a wire and, on top, a wide pad with a stub
// off its middle: the plane cuts the pad into three tiles, its wide area is
// one rectangle over them.  Returns the pad.
YRECT lay_split_pad(int c, double x, double y) {
  ripup_net(c, c, 0, 0, 0x18, nullptr);
  YRECT wire = {x - U(0.1), y, x + U(0.1), y + U(1.2)}, pad = {x - U(0.1), y + U(1.2), x + U(0.5), y + U(1.6)},
        stub = {x + U(0.5), y + U(1.35), x + U(0.9), y + U(1.45)};
  for (YRECT r : {wire, pad, stub}) tile_create_back(2, PLANE_REAL, 1, &r, c, TD_METAL, 0);
  fatwire_tile_add(&pad, tiledata(TD_METAL, 1, c));
  route_neighboursG.trace_net_area = [](YTILE *first, YTILE **targets, int net, YRECT *area, YHASH *traced,
                                        int flags) { trace_net_area(first, targets, net, area, traced, flags); };
  return pad;
}

// Net c's wide areas on the first layer that meet r.
int net_areas_in(int c, YRECT r) {
  int n = 0;
  for (void *v = Yquadrect_enumerate(fatG->wires[1], &r, 1); v; v = Yquadrect_enumerate(fatG->wires[1], &r, 0))
    n += static_cast<FatEntry *>(v)->data->net == c;
  return n;
}

// A wide pad at the top of the wire, with a stub off its middle: the plane
// cuts the pad into three tiles, its wide area is one rectangle over them.
// A rip-up of the pad within an area takes the area with it, else it
// outlives the metal and the next repaint near it draws its spacing where
// nothing stands.
TEST_F(Ripup, ARipupWithinAnAreaTakesTheWideAreaOverTheTilesItTakes) {
  double x, y;
  const int c = route("u3", "Z", &x, &y);
  YRECT pad = lay_split_pad(c, x, y);
  YRECT inside = {x + U(0.2), y + U(1.25), x + U(0.4), y + U(1.55)};
  auto areas_inside = [&] { return net_areas_in(c, inside); };
  ASSERT_EQ(areas_inside(), 1);
  YRECT area = {x - U(0.2), y + U(1.15), x + U(1), y + U(1.7)};
  EXPECT_EQ(ripup_net(c, c, 0, 2, 0x18, &area), 0);
  const TILEDATA *left = at(PLANE_REAL, 1, x + U(0.3), y + U(1.4));
  ASSERT_TRUE(left == nullptr || left->net != c);
  EXPECT_EQ(areas_inside(), 0);
  EXPECT_EQ(ripup_net(c, c, 0, 0, 0x18, nullptr), 0);
  fat_single_tile_delete(c, 1, &pad);
}

// A try rips up within an area inside its undo level and fails: the undo
// gives the pad back with its wide area, or the pad stands without the
// spacing it needs.
TEST_F(Ripup, AnUndoGivesBackTheWideAreaARipupTook) {
  double x, y;
  const int c = route("u3", "Z", &x, &y);
  YRECT pad = lay_split_pad(c, x, y);
  auto areas_on_pad = [&] { return net_areas_in(c, pad); };
  const int level = backtrace_set();
  YRECT area = {x - U(0.2), y + U(1.15), x + U(1), y + U(1.7)};
  EXPECT_EQ(ripup_net(c, c, 0, 2, 0x18, &area), 0);
  ASSERT_EQ(areas_on_pad(), 0);
  backtrace_restore(level);
  backtrace_disable();
  const TILEDATA *back = at(PLANE_REAL, 1, x + U(0.3), y + U(1.4));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->net, c);
  EXPECT_EQ(areas_on_pad(), 1);
  EXPECT_EQ(ripup_net(c, c, 0, 0, 0x18, nullptr), 0);
  fat_single_tile_delete(c, 1, &pad);
}

}  // namespace

}  // namespace test_ripup
