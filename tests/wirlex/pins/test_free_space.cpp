// Free space of the two sides of a virtual channel, the pins' slot
// candidates, and the pin order by slot assignment (on the channel and on
// sides made by hand).
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "channel.h"
#include "channel_fixture.h"
#include "yrbtree.h"

namespace test_free_space {

namespace {

using namespace channel_fixture;
using pins_fixture::net;
using pins_fixture::pin;

constexpr int M2 = 2;

// x-extension of a tile of the real plane by its spacing (tile_bloat).
double bloat_of(YRECT at) {
  YTILE *t = Ytile_find(rtilesG[M2], (at.x1 + at.x2) / 2, (at.y1 + at.y2) / 2);
  YRECT plain, grown;
  Ytile_rect_orient(rtilesG[M2], t, &plain);
  tile_bloat(t, &grown);
  return (plain.x1 - grown.x1) / U(1);
}

YRECT um(double x1, double y1, double x2, double y2) { return {U(x1), U(y1), U(x2), U(y2)}; }

// Every tile of the vtemp plane: rectangle, net and flags.
std::vector<std::tuple<double, double, double, double, int, int>> vtemp_tiles() {
  std::vector<std::tuple<double, double, double, double, int, int>> out;
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  YTILEPLANE *p = vtmp_tilesG[M2];
  for (YTILE *t = Ytile_enumerate(p, &all, nullptr); t; t = Ytile_enumerate(p, &all, t)) {
    YRECT r;
    Ytile_rect(t, &r);
    auto *d = static_cast<TILEDATA *>(t->data);
    out.emplace_back(r.x1, r.y1, r.x2, r.y2, d ? d->net : -1, d ? d->flags : -1);
  }
  return out;
}

class FreeSpace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load(); }
  void SetUp() override {
    fixture::heard.clear();
    Ymessage_func(fixture::hear, YMSGHOOK_OTHER, nullptr, 0);
  }
  void TearDown() override {
    for (YRECT &r : painted_) tile_create(PLANE_REAL, M2, &r, 0, 0);
    Ymessage_func_delete(fixture::hear);
  }
  void obstacle(YRECT r, int flags) {
    tile_create(PLANE_REAL, M2, &r, 0, flags);
    painted_.push_back(r);
  }
  std::vector<YRECT> painted_;
};

TEST_F(FreeSpace, TheChannelIsBetweenTheTwoRows) {
  ASSERT_TRUE(rmodeG & RMODE_VIRTUAL_CHANNEL);
  ASSERT_EQ(router_tech()->nvertical, 1);
  ASSERT_EQ(router_tech()->vertical_layers[1], M2);
  EXPECT_GT(cut_lineG, U(4));
  EXPECT_LE(cut_lineG, U(10));
  EXPECT_EQ(rnet(net("a"))->npins, 2);
}

// Free spans are the full-height strips of each row between the grown pins;
// a KEEPIN tile (never stretched) blocking part of the top row's height
// leaves no span over its x-range.
TEST_F(FreeSpace, SpansAreTheStripsFreeOverTheWholeRow) {
  obstacle(um(17, 11, 18, 12), TD_KEEPIN);
  double b = bloat_of(um(2, 11, 2.2, 13)), k = bloat_of(um(17, 11, 18, 12));
  RouterTech *t = router_tech();
  double s48 = common_spacing(M2, 0, 48) / U(1), s16 = common_spacing(M2, 0, 16) / U(1),
         w = t->half_width[M2] / U(1), v = via_half_width_min(M2) / U(1);
  double h = std::max(s48 + w, (v + s16 + w) / 2);
  bloat_temp_tiles(nullptr, nullptr);
  Side top, bottom;
  top->pins = collect_side_pins(top.get(), 1);
  bottom->pins = collect_side_pins(bottom.get(), 0);
  ASSERT_EQ(top->npins, 4);
  ASSERT_EQ(bottom->npins, 4);
  EXPECT_EQ(top->pins[1], pin("T.A"));
  EXPECT_EQ(bottom->pins[4], pin("B.D"));
  find_free_area(top.get(), bottom.get());
  using Spans = std::vector<std::pair<double, double>>;
  Spans between = {{2.2 + b, 6 - b}, {6.2 + b, 10 - b}, {10.2 + b, 14 - b}};
  Spans want_top = {{h, 2 - b}};
  want_top.insert(want_top.end(), between.begin(), between.end());
  want_top.insert(want_top.end(), {{14.2 + b, 17 - k}, {18 + k, 20 - h}});
  Spans want_bottom = {{s48, 2 - b}};
  want_bottom.insert(want_bottom.end(), between.begin(), between.end());
  // The keepin's column is cut into strips of its own, each free over the
  // bottom row: three spans end to end.
  want_bottom.insert(want_bottom.end(), {{14.2 + b, 17 - k}, {17 - k, 18 + k}, {18 + k, 20 - s48}});
  auto near = [](const Spans &got, const Spans &want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); i++)
      if (std::fabs(got[i].first - want[i].first) > 1e-6 || std::fabs(got[i].second - want[i].second) > 1e-6)
        return false;
    return true;
  };
  EXPECT_TRUE(near(spans(top->layer_free[1]), want_top));
  EXPECT_TRUE(near(spans(bottom->layer_free[1]), want_bottom));
  EXPECT_EQ(fixture::count("\nFree top area on layer:M2\n"), 1);
  EXPECT_EQ(fixture::count("\nFree bottom area on layer:M2\n"), 1);
}

// Each pin reaches the spans beside it and escapes straight through its own
// tile; the planes are left as a full repaint with the last pin examined.
TEST_F(FreeSpace, CandidatesAreTheNearSpansAndTheOwnEscape) {
  bloat_temp_tiles(nullptr, nullptr);
  Side top;
  top->pins = collect_side_pins(top.get(), 1);
  find_free_area(top.get(), nullptr);
  init_free_space(top.get(), 1);
  EXPECT_EQ(top->ycenter, U(12));
  EXPECT_EQ(top->y1, U(10));
  auto local = vtemp_tiles();
  bloat_temp_tiles(top->pins[top->npins], nullptr);
  EXPECT_EQ(local, vtemp_tiles());
  for (int i = 1; i <= 4; i++) {
    VPINPLACE *place = router_pin(top->pins[i])->place;
    ASSERT_NE(place, nullptr) << i;
    int escapes = 0, beside = 0;
    double x1 = 2 + 4 * (i - 1);
    for (int c = 1; c <= place->ncand; c++) {
      const FREESPAN &f = place->cand[c];
      EXPECT_EQ(f.layer, M2);
      if (f.pin) {
        escapes++;
        EXPECT_EQ(f.pin, top->pins[i]);
        EXPECT_DOUBLE_EQ(f.lo, U(x1));
        EXPECT_DOUBLE_EQ(f.hi, U(x1 + 0.2));
      } else {
        beside += f.hi < U(x1) || f.lo > U(x1 + 0.2);
      }
    }
    EXPECT_EQ(escapes, 1) << i;
    EXPECT_EQ(beside, 2) << i;
    EXPECT_EQ(place->current, 1);
  }
}

// Pin T.C hemmed in by obstacles up to its neighbours and covered above:
// no span within eleven growth steps and no escape.  It is reported, keeps
// no placement state, stays out of the assignment and goes last.
TEST_F(FreeSpace, APinWithoutSpaceTakesNoPartInTheOrder) {
  obstacle(um(6.2, 11, 9.95, 13), TD_OBS);
  obstacle(um(10.25, 11, 14, 13), TD_OBS);
  obstacle(um(9.9, 13.5, 10.3, 14), TD_OBS);
  bloat_temp_tiles(nullptr, nullptr);
  Side top;
  top->pins = collect_side_pins(top.get(), 1);
  find_free_area(top.get(), nullptr);
  init_free_space(top.get(), 1);
  EXPECT_EQ(fixture::count("No space for pin on net:" + std::to_string(net("c"))), 1) << fixture::heard;
  EXPECT_EQ(router_pin(pin("T.C"))->place, nullptr);
  determine_pin_order(top.get());
  EXPECT_EQ(fixture::count("has no slot candidates"), 1) << fixture::heard;
  EXPECT_EQ(top->pins[4], pin("T.C"));
  for (int i = 1; i <= 3; i++) EXPECT_NE(top->pins[i], pin("T.C"));
}

// The order of the channel's pins follows their slots; each prefers a slot
// x in one of its candidate spans.
TEST_F(FreeSpace, PinOrderFollowsTheSlots) {
  bloat_temp_tiles(nullptr, nullptr);
  Side top;
  top->pins = collect_side_pins(top.get(), 1);
  find_free_area(top.get(), nullptr);
  init_free_space(top.get(), 1);
  determine_pin_order(top.get());
  const char *want[] = {"T.A", "T.B", "T.C", "T.D"};
  for (int i = 1; i <= 4; i++) {
    EXPECT_EQ(top->pins[i], pin(want[i - 1]));
    VPINPLACE *place = router_pin(top->pins[i])->place;
    bool inside = false;
    for (int c = 1; c <= place->ncand; c++)
      inside |= place->preferred_x >= place->cand[c].lo - 1e-6 && place->preferred_x <= place->cand[c].hi + 1e-6;
    EXPECT_TRUE(inside) << i;
  }
}

// ---------------------------------------------------------------- sides made by hand

// Four pins of net a on M2 at x 0.2 apart above a single free span [lo, hi]
// of the top row, each with that span as its candidate.
struct HandSide {
  std::vector<RouterGpin> g;
  std::vector<std::vector<PinTile>> tiles;
  std::vector<ROUTERPIN> r;
  Side side;
  FREESPAN *span;
  HandSide(int n, double lo, double hi) : g(n), tiles(n), r(n) {
    span = YMALLOC(1, FREESPAN);
    *span = {lo, hi, nullptr, M2};
    side->free = Yinterval_init(nullptr, nullptr);
    Yinterval_insert2(side->free, lo, hi, span);
    side->pins = YVECTOR_MALLOC(1, n, YGPIN *);
    side->npins = n;
    side->x1 = 0, side->y1 = U(10), side->x2 = U(20), side->y2 = U(14);
    for (int i = 0; i < n; i++) {
      double x = lo + U(0.2) * (n - i);  // listed right to left
      tiles[i] = {PinTile{}, PinTile{{x, U(11), x + U(0.1), U(13)}, tiledata(TD_PIN, M2, net("a"))}};
      g[i].tiles = tiles[i].data();
      g[i].ntiles = g[i].ntiles2 = 1;
      g[i].net = net("a");
      g[i].router = &r[i];
      r[i] = {};
      r[i].pin = &g[i];
      r[i].place = YCALLOC(1, VPINPLACE);
      r[i].place->ncand = 1;
      r[i].place->cand = YVECTOR_CALLOC(1, 1, FREESPAN);
      r[i].place->cand[1] = *span;
      side->pins[i + 1] = &g[i];
    }
  }
  ~HandSide() {
    for (ROUTERPIN &p : r) {
      Yvector_free(p.place->cand, 1, sizeof(FREESPAN));
      Ymalloc_free(p.place);
    }
  }
};

double wide_pitch() { return common_spacing(M2, 0, 16) + 2 * via_half_width_min(M2); }
double narrow_pitch() { return common_spacing(M2, 0, 16) + router_tech()->half_width[M2] + via_half_width_min(M2); }

// The rules give M2 a via as wide as its wire: a thinner wire makes the
// narrow pitch narrower.
struct ThinWire {
  double saved = router_tech()->half_width[M2];
  ThinWire() { router_tech()->half_width[M2] = saved / 2; }
  ~ThinWire() { router_tech()->half_width[M2] = saved; }
};

TEST_F(FreeSpace, SlotPitchIsWideWhenItGivesEnoughSlots) {
  ThinWire thin;
  ASSERT_GT(wide_pitch(), narrow_pitch());
  struct Row {
    const char *what;
    double length;
    double pitch;
  } rows[] = {
      {"exactly four wide slots", 3 * wide_pitch(), wide_pitch()},
      {"three wide, four narrow", 3 * narrow_pitch(), narrow_pitch()},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    double lo = U(5);
    HandSide h(4, lo, lo + row.length);
    determine_pin_order(h.side.get());
    for (int i = 1; i <= 4; i++)
      EXPECT_NEAR(router_pin(h.side->pins[i])->place->preferred_x, lo + (i - 1) * row.pitch, 1e-6) << i;
    // Listed left to right in slot order: the last-made pin is leftmost.
    EXPECT_EQ(h.side->pins[1], &h.g[3]);
  }
}

TEST_F(FreeSpace, TooFewSlotsKeepTheOrderAndReport) {
  ThinWire thin;
  double lo = U(5);
  HandSide h(4, lo, lo + 2 * narrow_pitch());
  std::vector<YGPIN *> before(h.side->pins + 1, h.side->pins + 5);
  determine_pin_order(h.side.get());
  EXPECT_EQ(fixture::count("Not enough pin slots(3) for the number of pins(4)\n"), 1) << fixture::heard;
  EXPECT_EQ(fixture::count("No hope of proper assignment.  Aborting...\n"), 1);
  EXPECT_EQ(std::vector<YGPIN *>(h.side->pins + 1, h.side->pins + 5), before);
  for (int i = 1; i <= 4; i++) EXPECT_EQ(router_pin(h.side->pins[i])->place->preferred_x, 0);
}

// A slot outside a pin's candidates costs it the pitch times the number of
// slots: the pin takes a far candidate slot rather than a near other one.
TEST_F(FreeSpace, NonCandidateSlotsCarryThePenalty) {
  double lo = U(5);
  HandSide h(1, lo, lo + 3 * wide_pitch());
  FREESPAN *far = YMALLOC(1, FREESPAN);
  *far = {U(7.5), U(7.5), nullptr, M2};
  Yinterval_insert2(h.side->free, far->lo, far->hi, far);
  h.r[0].place->cand[1] = *far;
  determine_pin_order(h.side.get());
  EXPECT_EQ(h.r[0].place->preferred_x, U(7.5));
}

}  // namespace

}  // namespace test_free_space
