// Virtual pin placement: the whole slot assignment of the two-row channel,
// compaction of crowded layer groups made by hand (centre distances between
// neighbours of different nets, positions inside candidate spans, failures
// reported, every pin placed), the position rules of a single pin, and the
// assignment at the pins' own tiles.
#include <cmath>
#include <string>
#include <vector>

#include "channel.h"
#include "channel_fixture.h"

namespace test_vpin_placement {

namespace {

using namespace channel_fixture;
using pins_fixture::net;
using pins_fixture::pin;

constexpr int M2 = 2;

// Every design pin without virtual pin and placement state.
void reset_pins() {
  for (int n = 1; n <= numnetsG; n++)
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      ROUTERPIN *r = router_pin(p);
      if (!r) continue;
      if (r->vpin) Ymalloc_free(r->vpin);
      if (r->place) {
        Yvector_free(r->place->cand, 1, sizeof(FREESPAN));
        Ymalloc_free(r->place);
      }
      r->vpin = nullptr, r->place = nullptr;
    }
}

class VpinPlacement : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load(); }
  void SetUp() override {
    reset_pins();
    fixture::heard.clear();
    Ymessage_func(fixture::hear, YMSGHOOK_OTHER, nullptr, 0);
  }
  void TearDown() override {
    for (YRECT &r : painted_) tile_create(PLANE_REAL, M2, &r, 0, 0);
    Ymessage_func_delete(fixture::hear);
  }
  void obstacle(YRECT r) {
    tile_create(PLANE_REAL, M2, &r, 0, TD_OBS);
    painted_.push_back(r);
  }
  std::vector<YRECT> painted_;
};

YRECT um(double x1, double y1, double x2, double y2) { return {U(x1), U(y1), U(x2), U(y2)}; }

bool in_a_candidate(const VPINPLACE *s, double x) {
  for (int c = 1; c <= s->ncand; c++)
    if (x >= s->cand[c].lo - 1 && x <= s->cand[c].hi + 1) return true;
  return false;
}

struct Distances {
  double d1, d2, d3;
  Distances() {
    double s1 = common_spacing(M2, 0, 1), w = router_tech()->half_width[M2], v = via_half_width_max(M2);
    d1 = s1 + 2 * w, d2 = s1 + w + v, d3 = s1 + 2 * v;
  }
  double most() const { return std::max({d1, d2, d3}); }
};

TEST_F(VpinPlacement, TheChannelsPinsArePlacedInTheirSpans) {
  obstacle(um(6.2, 11, 9.95, 13));
  obstacle(um(10.25, 11, 14, 13));
  obstacle(um(9.9, 13.5, 10.3, 14));
  bloat_temp_tiles(nullptr, nullptr);
  Side top, bottom;
  top->pins = collect_side_pins(top.get(), 1);
  bottom->pins = collect_side_pins(bottom.get(), 0);
  find_free_area(top.get(), bottom.get());
  init_free_space(top.get(), 1);
  init_free_space(bottom.get(), 0);
  determine_pin_order(top.get());
  determine_pin_order(bottom.get());
  place_vpins(top.get(), bottom.get());
  for (VPINSIDE *side : {top.get(), bottom.get()}) {
    double previous = -YTILE_MAX;
    for (int i = 1; i <= side->npins; i++) {
      ROUTERPIN *r = router_pin(side->pins[i]);
      if (!r->place) continue;
      ASSERT_NE(r->vpin, nullptr);
      EXPECT_TRUE(r->vpin->x_fixed);
      EXPECT_FALSE(r->vpin->assigned);  // reached only once routed to it
      EXPECT_EQ(r->vpin->layer, M2);
      EXPECT_TRUE(in_a_candidate(r->place, r->vpin->x)) << i;
      EXPECT_EQ(r->place->saved_x, r->vpin->x);
      EXPECT_GE(r->vpin->x - previous, Distances().d1 - 1) << i;
      previous = r->vpin->x;
    }
  }
  // T.C found no space: no virtual pin at all; B.C is placed as usual.
  EXPECT_EQ(router_pin(pin("T.C"))->vpin, nullptr);
  EXPECT_NE(router_pin(pin("B.C"))->vpin, nullptr);
  EXPECT_EQ(fixture::count("Constraints were not satisfied"), 0) << fixture::heard;
}

// ---------------------------------------------------------------- groups made by hand

// Pins of the given nets, each with the same candidate spans and no tiles,
// all preferring one x.
struct Group {
  std::vector<RouterGpin> g;
  std::vector<ROUTERPIN> r;
  std::vector<VIRTUALPIN> v;
  std::vector<YGPIN *> pins;
  std::vector<YMPIN> mpin;
  VPINSIDE side{};
  Group(const std::vector<int> &nets, const std::vector<std::pair<double, double>> &spans, double preferred)
      : g(nets.size()), r(nets.size()), v(nets.size()), pins(1), mpin(nets.size()) {
    for (size_t i = 0; i < nets.size(); i++) {
      mpin[i].name = const_cast<char *>("P");
      g[i].mpin = &mpin[i];
      g[i].net = nets[i];
      g[i].router = &r[i];
      r[i] = {};
      r[i].pin = &g[i];
      r[i].vpin = &v[i];
      v[i] = {};
      v[i].layer = M2;
      auto *s = YCALLOC(1, VPINPLACE);
      s->ncand = static_cast<int>(spans.size());
      s->current = 1;
      s->cand = YVECTOR_CALLOC(1, s->ncand, FREESPAN);
      for (int c = 1; c <= s->ncand; c++)
        s->cand[c] = {spans[static_cast<size_t>(c) - 1].first, spans[static_cast<size_t>(c) - 1].second, nullptr, M2};
      s->preferred_x = preferred;
      r[i].place = s;
      pins.push_back(&g[i]);
    }
    side.ycenter = U(12);
  }
  ~Group() {
    for (ROUTERPIN &p : r) {
      Yvector_free(p.place->cand, 1, sizeof(FREESPAN));
      Ymalloc_free(p.place);
    }
  }
  int size() const { return static_cast<int>(pins.size()) - 1; }
  void compact() { compact_vpins(&side, pins.data(), size(), M2); }
  // The position placed; the virtual pin holds it cleared of the scale's epsilon.
  double x(int i) const {
    double placed = r[static_cast<size_t>(i) - 1].place->lower;
    EXPECT_EQ(v[static_cast<size_t>(i) - 1].x, Yscale_remove_epsilon(placed));
    return placed;
  }
};

TEST_F(VpinPlacement, CrowdedGroupsKeepTheirDistances) {
  Distances d;
  int a = net("a"), b = net("b"), c = net("c");
  struct Row {
    const char *what;
    std::vector<int> nets;
    double room;  // span length in via-beside-wire distances
    bool fails;
  } rows[] = {
      {"roomy", {a, b, a, b, c, a}, 8, false},
      {"just room for five distances", {a, b, c, a, b, c}, 5.1, false},
      {"same-net neighbours may share a position", {a, a, a, b, b}, 1.1, false},
      {"too short: failures reported, all placed", {a, b, c, a, b, c}, 2, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    fixture::heard.clear();
    double lo = U(3), hi = lo + std::round(row.room * d.d2);
    Group g(row.nets, {{lo, hi}}, std::round((lo + hi) / 2));
    g.compact();
    EXPECT_EQ(fixture::count("Constraints were not satisfied"), row.fails ? 1 : 0) << fixture::heard;
    for (int i = 1; i <= g.size(); i++) {
      EXPECT_TRUE(g.r[static_cast<size_t>(i) - 1].place->placed) << i;
      EXPECT_TRUE(g.v[static_cast<size_t>(i) - 1].x_fixed) << i;
      if (row.fails) continue;
      EXPECT_TRUE(g.x(i) >= lo && g.x(i) <= hi) << i;
      if (i == 1) continue;
      bool same = row.nets[static_cast<size_t>(i) - 1] == row.nets[static_cast<size_t>(i) - 2];
      EXPECT_GE(g.x(i) - g.x(i - 1), same ? 0.0 : d.d2) << i;
    }
  }
}

// Two pins of different nets, the first at the span's start, the second
// preferring a wire's distance from it: the via-beside-via distance where
// the span leaves room for it, else via beside wire, else wire beside wire
// (the bounds could not keep via beside wire: a failure).
TEST_F(VpinPlacement, NeighboursTakeTheLargestDistanceThereIsRoomFor) {
  Distances d;
  ASSERT_LT(d.d1, d.d2);
  ASSERT_LT(d.d2, d.d3);
  struct Row {
    const char *what;
    double room, want;
    bool fails;
  } rows[] = {
      {"via beside via", d.d3 + U(1), d.d3, false},
      {"via beside wire", d.d2, d.d2, false},
      {"wire beside wire", d.d1, d.d1, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    fixture::heard.clear();
    double lo = U(3);
    Group g({net("a"), net("b")}, {{lo, lo + row.room}}, lo);
    g.r[1].place->preferred_x = lo + d.d1;
    g.compact();
    EXPECT_DOUBLE_EQ(g.x(1), lo);
    EXPECT_DOUBLE_EQ(g.x(2) - g.x(1), zorvex_rint(row.want));
    EXPECT_EQ(fixture::count("Constraints were not satisfied"), row.fails ? 1 : 0) << fixture::heard;
  }
}

// Pins whose spans are apart: each lands in one of its own spans.
TEST_F(VpinPlacement, PinsMoveOnToTheirNextSpan) {
  Distances d;
  double w = d.most();
  Group g({net("a"), net("b"), net("c")}, {{U(3), U(3) + w / 2}, {U(3) + 4 * w, U(3) + 6 * w}}, U(3));
  g.compact();
  for (int i = 1; i <= 3; i++) EXPECT_TRUE(in_a_candidate(g.r[static_cast<size_t>(i) - 1].place, g.x(i))) << i;
  EXPECT_GE(g.x(2) - g.x(1), d.d2 - 1);
  EXPECT_GE(g.x(3) - g.x(2), d.d2 - 1);
}

// One pin with one tile on M2 preferring x = 5: placed a via half-width
// inside the clipped tile's nearer end, at the middle when both are equally
// near, at the preferred x in a tile too narrow for a via.
TEST_F(VpinPlacement, ASinglePinsPositionFromItsTile) {
  double v = via_half_width_max(M2);
  struct Row {
    const char *what;
    double x1, x2;  // tile, microns
    double want;    // internal units
  } rows[] = {
      {"wide tile, left end nearer", 4.9, 8, U(4.9) + v},
      {"wide tile, right end nearer", 2, 5.1, U(5.1) - v},
      {"wide tile centred on it", 4, 6, U(5)},
      {"tile narrower than a via", 4.95, 5.05, U(5)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    Group g({net("a")}, {{U(0), U(20)}}, U(5));
    PinTile tiles[2] = {{}, {um(row.x1, 11, row.x2, 13), tiledata(TD_PIN, M2, net("a"))}};
    g.g[0].tiles = tiles;
    g.g[0].ntiles = g.g[0].ntiles2 = 1;
    g.compact();
    EXPECT_DOUBLE_EQ(g.x(1), zorvex_rint(row.want));
  }
}

// ---------------------------------------------------------------- own tiles

TEST_F(VpinPlacement, SimpleAssignmentUsesThePinsOwnTiles) {
  simple_assignment();
  for (const char *name : {"T.A", "T.B", "T.C", "T.D", "B.A", "B.B", "B.C", "B.D"}) {
    SCOPED_TRACE(name);
    ROUTERPIN *r = router_pin(pin(name));
    ASSERT_NE(r->vpin, nullptr);
    EXPECT_TRUE(r->vpin->assigned);
    ASSERT_NE(r->vpin->tile, nullptr);
    EXPECT_EQ(r->vpin->layer, M2);
    // The bar is narrower than two half-widths: its middle.
    EXPECT_DOUBLE_EQ(r->vpin->x, (r->vpin->x1 + r->vpin->x2) / 2);
  }
}

// A pin with no tile on a vertical graph layer is reported and gets no
// virtual pin (none marked assigned without an access tile).
TEST_F(VpinPlacement, APinWithoutVerticalTileGetsNoVirtualPin) {
  RouterGpin *g = rpin(pin("T.C"));
  TILEDATA *saved = g->tiles[1].data;
  g->tiles[1].data = tiledata(TD_PIN, 1, saved->net);
  simple_assignment();
  g->tiles[1].data = saved;
  EXPECT_EQ(fixture::count("Couldn't find best tile for net:" + std::to_string(net("c"))), 1) << fixture::heard;
  EXPECT_EQ(router_pin(pin("T.C"))->vpin, nullptr);
  EXPECT_TRUE(router_pin(pin("T.A"))->vpin->assigned);
}

}  // namespace

}  // namespace test_vpin_placement
