// Pins routed to their virtual pins on the generated maze design (M1
// horizontal, M2 vertical): the terminals' pins (squares on M1) of the
// nets' first terminals, at x = 2, form one side; each gets its virtual pin
// on M2 (or on M1 over its own tile) set directly in its records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maze.h"
#include "maze_fixture.h"
#include "pins.h"
#include "trace.h"
#include "yhash.h"
#include "ymalloc.h"

namespace test_route_pins {

namespace {

using maze_fixture::U;

YGPIN *terminal_pin(int k) {
  YINST *inst = Ystructure_inst_find(("t" + std::to_string(k) + "_0").c_str());
  return inst ? inst->pins : nullptr;
}

YRECT pin_rect(YGPIN *p) { return rpin(p)->tiles[1].rect; }

class RoutePins : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    maze_fixture::load();
    route_neighbours_program();
    convert_to_contours(nullptr);
    directions = std::vector<int>(router_tech()->direction, router_tech()->direction + router_tech()->nrouting + 1);
  }
  void SetUp() override {
    maze_fixture::ripup_all();
    side = {};
    side.pins = YVECTOR_CALLOC(1, 4, YGPIN *);
    side.x1 = U(0), side.y1 = U(0), side.x2 = U(30), side.y2 = U(30);
  }
  void TearDown() override {
    YVECTOR_FREE(side.pins, 1);
    EXPECT_EQ(std::vector<int>(router_tech()->direction, router_tech()->direction + router_tech()->nrouting + 1),
              directions)
        << "the direction bits come back";
  }
  // Pin k of the side with its virtual pin dx microns right of its pin's
  // centre and 1 micron above, on the layer.
  VIRTUALPIN *add(int k, double dx, int layer = 2) {
    YGPIN *p = terminal_pin(k);
    RouterGpin *g = rpin(p);
    if (!g->router) g->router = YCALLOC(1, ROUTERPIN);
    g->router->pin = p;
    VIRTUALPIN *v = g->router->vpin = YCALLOC(1, VIRTUALPIN);
    YRECT r = pin_rect(p);
    v->pin = p;
    v->x = Yscale_remove_epsilon((r.x1 + r.x2) / 2 + U(dx));
    v->y = (r.y1 + r.y2) / 2 + U(1);
    v->layer = layer;
    v->x_fixed = v->y_fixed = 1;
    side.pins[++side.npins] = p;
    return v;
  }
  int run(std::string *said = nullptr) {
    int failed = -1;
    std::string out = ztest::captured([&] { failed = route_pins(&side); });
    if (said) *said = out;
    return failed;
  }
  // The patch is traced from the pin's tile through the net's metal.
  static bool patch_routed(const VIRTUALPIN *v, YGPIN *pin) {
    YRECT r = pin_rect(pin);
    YTILE *start = tile_get(PLANE_REAL, 1, &r, rpin(pin)->tiles[1].data);
    YTILE *patch = Ytile_find(rtilesG[v->layer], v->x, v->y);
    if (!start || !patch) return false;
    YHASH *traced = trace_net(rtilesG, start, nullptr, nullptr, pin->net, 0, 0);
    bool found = traced && Yhash_find(traced, patch);
    if (traced) Yhash_free(traced, nullptr, 0);
    return found;
  }
  VPINSIDE side;
  static inline std::vector<int> directions;
};

TEST_F(RoutePins, OwnTileCoversTheVirtualPin) {
  VIRTUALPIN *v = add(0, 0, 1);
  v->y = (pin_rect(terminal_pin(0)).y1 + pin_rect(terminal_pin(0)).y2) / 2;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(v->assigned, 1);
  EXPECT_EQ(v->needs_route, 0);
  EXPECT_EQ(v->tile, &rpin(terminal_pin(0))->tiles[1]);
}

TEST_F(RoutePins, EveryPinRoutedToItsPatch) {
  std::vector<VIRTUALPIN *> v = {add(0, 1.5), add(1, 3)};
  std::string said;
  EXPECT_EQ(run(&said), 0) << said;
  for (int k = 0; k < 2; k++) {
    EXPECT_EQ(v[k]->assigned, 1) << k << said;
    EXPECT_EQ(v[k]->needs_route, 1) << k;
    ASSERT_NE(v[k]->tile, nullptr);
    EXPECT_EQ(v[k]->tile->data->layer, 2);
    EXPECT_TRUE(patch_routed(v[k], terminal_pin(k))) << k;
  }
}

TEST_F(RoutePins, PatchAsTallAsTheMinimumAreaOnTheGrid) {
  RouterTech *t = router_tech();
  double *saved_area = t->min_area, saved_grid = t->mgrid;
  std::vector<double> area(static_cast<size_t>(t->nrouting) + 1, 0.0);
  // 0.2 x 1 micron of M2: half a micron up and down, raised to the 0.3 grid.
  area[2] = U(0.2) * U(1);
  t->min_area = area.data();
  t->mgrid = U(0.3);
  VIRTUALPIN *v = add(4, 1.5);
  std::string said;
  EXPECT_EQ(run(&said), 0) << said;
  t->min_area = saved_area, t->mgrid = saved_grid;
  EXPECT_EQ(v->assigned, 1) << said;
  EXPECT_EQ(v->x2 - v->x1, U(0.2));
  EXPECT_EQ(v->y2 - v->y1, U(1.2));
  EXPECT_EQ((v->y1 + v->y2) / 2, v->y);
}

TEST_F(RoutePins, BlockedPinIsReportedAndTheOthersRouted) {
  VIRTUALPIN *blocked = add(0, 1.5);
  VIRTUALPIN *other = add(1, 3);
  // A pin with no routing tiles gives the route no target.
  RouterGpin *g = rpin(terminal_pin(0));
  int tiles = g->ntiles;
  g->ntiles = 0;
  std::string said;
  int failed = run(&said);
  g->ntiles = tiles;
  EXPECT_EQ(failed, 0) << "a blocked pin is no failure";
  EXPECT_NE(said.find("[route_pins]:No targets found on net:" + std::to_string(terminal_pin(0)->net) +
                      "\nProbably pin is blocked.\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(blocked->assigned, 0) << "left as it was";
  EXPECT_EQ(blocked->tile, nullptr);
  EXPECT_EQ(other->assigned, 1) << said;
  EXPECT_TRUE(patch_routed(other, terminal_pin(1)));
}

// The patch of a virtual pin walled in on M2, and no M1 under the wall
// for a via; the walls go with the object.
struct Walled {
  std::vector<YRECT> m2, m1;
  void wall(const VIRTUALPIN *v) {
    YRECT outer = {v->x - U(1), v->y - U(1), v->x + U(1), v->y + U(1)};
    YRECT inner = {v->x - U(0.5), v->y - U(0.6), v->x + U(0.5), v->y + U(0.6)};
    m2.insert(m2.end(), {{outer.x1, outer.y1, inner.x1, outer.y2},
                         {inner.x2, outer.y1, outer.x2, outer.y2},
                         {inner.x1, outer.y1, inner.x2, inner.y1},
                         {inner.x1, inner.y2, inner.x2, outer.y2}});
    m1.push_back(outer);
  }
  void paint() {
    for (YRECT &w : m2) tile_create(PLANE_REAL, 2, &w, 0, TD_OBS);
    for (YRECT &w : m1) tile_create(PLANE_REAL, 1, &w, 0, TD_OBS);
    convert_to_contours(nullptr);
  }
  ~Walled() {
    for (YRECT &w : m2) Ytile_add(rtilesG[2], &w, nullptr);
    for (YRECT &w : m1) Ytile_add(rtilesG[1], &w, nullptr);
    convert_to_contours(nullptr);
  }
};

int occurrences(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST_F(RoutePins, FailedRouteRemovesThePatch) {
  VIRTUALPIN *v = add(2, 1.5);
  Walled walled;
  walled.wall(v);
  walled.paint();
  std::string said;
  EXPECT_EQ(run(&said), 1) << said;
  EXPECT_NE(said.find("ERROR[route_pins]:Unable to connect pin:A on net:" + std::to_string(terminal_pin(2)->net) +
                      "\nTry manual reorder.\n\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(v->assigned, 0);
  EXPECT_EQ(v->tile, nullptr);
  YTILE *t = Ytile_find(rtilesG[2], v->x, v->y);
  EXPECT_TRUE(!t || !t->data) << "no patch is left";
}

// Where a failure is tried again (other states of the exhaustive search,
// the placed positions after the aligned ones) it is a note, not an error;
// a failing state of the search routes none of its pins after the failure.
TEST_F(RoutePins, FailuresTriedAgainAreNotesAndEndAState) {
  struct Row {
    const char *what;
    bool search;
    int align;
    int notes, tried_after;
  } rows[] = {{"exhaustive search", true, 0, 1, 0}, {"aligned positions", false, 2, 2, 1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    side.npins = 0;
    // Pins routed in descending x: the second walled pin comes after the first.
    VIRTUALPIN *first = add(3, 3), *second = add(2, 1.5);
    Walled walled;
    walled.wall(first), walled.wall(second);
    walled.paint();
    if (row.search) rmodeG |= static_cast<int>(RMODE_ENUMERATE_PINS);
    preroute_align_layerG = row.align;
    std::string said;
    int failed = run(&said);
    rmodeG &= ~static_cast<int>(RMODE_ENUMERATE_PINS);
    preroute_align_layerG = 0;
    EXPECT_EQ(failed, 1) << said;
    EXPECT_EQ(occurrences(said, "[route_pins]:Failed:Unable to connect pin:A on net:"), row.notes) << said;
    EXPECT_EQ(occurrences(said, "ERROR"), 0) << said;
    EXPECT_EQ(occurrences(said, "[route_pins]:Failed:Unable to connect pin:A on net:" +
                                    std::to_string(terminal_pin(2)->net) + "\n"),
              row.tried_after)
        << said;
    // The route of a pin begins by taking its patch as its rectangle.
    EXPECT_EQ(second->x2 > second->x1, row.tried_after == 1);
    for (VIRTUALPIN *v : {first, second}) EXPECT_EQ(v->assigned, 0);
  }
}

TEST_F(RoutePins, MaximumExtentKeepinsOncePerProcess) {
  // The left strip of the maximum-extent keepins (10 to 20 pitches left of
  // -2^42), as the design reading put it.
  auto strip = [] {
    YTILE *t = Ytile_find(rtilesG[1], -MAZE_INF / 2 - U(7.5), 0);
    return t && t->data && (static_cast<TILEDATA *>(t->data)->flags & TD_KEEPIN);
  };
  ASSERT_TRUE(strip());
  YRECT away = {-MAZE_INF / 2 - U(100000), -MAZE_INF / 4, -MAZE_INF / 2 + U(1), MAZE_INF / 4};
  for (int call = 0; call < 2; call++) {
    Ytile_add(rtilesG[1], &away, nullptr);
    ASSERT_FALSE(strip());
    side.npins = 0;
    VIRTUALPIN *v = add(3, 1.5 + call);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(v->assigned, 1);
    // The first call of the process adds them (whatever test ran first).
    if (call == 1) {
      EXPECT_FALSE(strip()) << "added again";
    }
  }
}

}  // namespace

}  // namespace test_route_pins
