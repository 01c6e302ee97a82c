// Pseudo pins and the small pin-assignment services on the small fixture
// design: macro pins move to the channel ends on a row's line and come back
// to their rectangles, the cut-line barrier, the via half-widths, the order
// of assigned pins and the listing of fixed positions.
#include <cmath>
#include <map>
#include <vector>

#include "channel.h"
#include "pins_fixture.h"
#include "rows.h"
#include "yarray.h"
#include "ymalloc.h"

namespace test_pseudo_pins {

namespace {

using namespace pins_fixture;

const char *const kMacroPins[] = {"h1.I", "h2.I", "h3.I"};

// The assignment record a macro pin gets at its first tile.
void assign_at_tile(const char *name) {
  RouterGpin *g = rpin(pin(name));
  if (!g->router) g->router = YCALLOC(1, ROUTERPIN);
  if (!g->router->vpin) g->router->vpin = YCALLOC(1, VIRTUALPIN);
  VIRTUALPIN *v = g->router->vpin;
  const YRECT &r = g->tiles[1].rect;
  v->tile = &g->tiles[1];
  v->x = (r.x1 + r.x2) / 2, v->y = (r.y1 + r.y2) / 2;
  v->x1 = r.x1, v->y1 = r.y1, v->x2 = r.x2, v->y2 = r.y2;
  v->layer = g->tiles[1].data->layer;
  v->assigned = 1;
}

struct Place {
  double left, right, bottom, top, x;
  int layer, end;
  bool operator==(const Place &o) const {
    return left == o.left && right == o.right && bottom == o.bottom && top == o.top && x == o.x &&
           layer == o.layer && end == o.end;
  }
};
Place place_of(const char *name) {
  ROUTERPIN *r = router_pin(pin(name));
  return {r->left, r->right, r->bottom, r->top, r->x, r->layer, r->end};
}

std::vector<YRECT> ripped;
std::map<int, int> bloated;
void record_ripup(YRECT *region) { ripped.push_back(*region); }
void record_bloat(int net, int, int) { bloated[net]++; }

class PseudoPins : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    load();
    rmodeG |= RMODE_ASSIGNMENT_OFF;
    for (const char *p : kMacroPins) assign_at_tile(p);
    ASSERT_EQ(add_pins_to_array(nullptr), 0) << fixture::heard;
    // A channel between c1 (bottom row) and c4 (top row).
    bot_row_instG = Ystructure_inst_find("c1");
    top_row_instG = Ystructure_inst_find("c4");
    c4_y = top_row_instG->y;
  }
  void SetUp() override {
    for (const char *p : kMacroPins) {
      assign_at_tile(p);
      ROUTERPIN *r = router_pin(pin(p));
      const YRECT &t = rpin(pin(p))->tiles[1].rect;
      r->left = t.x1, r->right = t.x2, r->bottom = t.y1, r->top = t.y2, r->x = (t.x1 + t.x2) / 2;
      r->layer = rpin(pin(p))->tiles[1].data->layer;
      r->end = 0;
    }
    top_row_instG->y = c4_y;
    traditionalG = 0;
    rmodeG &= ~RMODE_SWITCHBOX;
    ripped.clear();
    bloated.clear();
    pin_slotsG.ripup_pad_nets = record_ripup;
    pin_slotsG.bloat_net = record_bloat;
  }
  // Moves the top row so that its centre line lies at y (microns).
  static void top_row_centre_at(double y) {
    double x1, y1, x2, y2;
    top_row_position(&x1, &y1, &x2, &y2);
    top_row_instG->y += U(y) - (y1 + y2) / 2;
  }
  static double c4_y;
};
double PseudoPins::c4_y;

TEST_F(PseudoPins, OutAndBackRestoresEveryMacroPin) {
  std::map<std::string, Place> before;
  for (const char *p : kMacroPins) before[p] = place_of(p);
  Place cell = place_of("c4.A");
  regionLG = U(0), regionRG = U(50);
  std::string out = ztest::captured(add_pseudo_pins);
  EXPECT_EQ(out, "");
  EXPECT_EQ(place_of("c4.A"), cell) << "a row-cell pin stays";
  double x1, y1, x2, y2;
  bot_row_position(&x1, &y1, &x2, &y2);
  double bx1 = x1, by1 = y1, bx2 = x2;
  top_row_position(&x1, &y1, &x2, &y2);
  ASSERT_EQ(ripped.size(), 1u);
  EXPECT_EQ(ripped[0].x1, std::fmin(bx1, x1));
  EXPECT_EQ(ripped[0].y1, by1);
  EXPECT_EQ(ripped[0].x2, std::fmax(bx2, x2));
  EXPECT_EQ(ripped[0].y2, y2);
  for (const char *p : kMacroPins) {
    Place now = place_of(p);
    EXPECT_EQ(now.end, RPIN_END_PSEUDO) << p;
    EXPECT_TRUE(rpin(pin(p))->rflags2 & RPIN_PSEUDO) << p;
    EXPECT_EQ(now.layer, 2) << p << ": the first vertical layer, M2";
    EXPECT_EQ(now.top - now.bottom, before[p].top - before[p].bottom) << p;
    EXPECT_EQ(now.left, before[p].left) << p;
  }
  EXPECT_EQ(place_of("h1.I").x, regionLG);  // 20.2 is nearer 0
  EXPECT_EQ(place_of("h3.I").x, regionRG);  // 40.2 nearer 50
  ztest::captured(remove_pseudo_pins);
  for (const char *p : kMacroPins) {
    Place now = place_of(p);
    now.end = before[p].end;  // the pseudo mark stays until the pins are built again
    EXPECT_EQ(now, before[p]) << p;
  }
  EXPECT_EQ(bloated, (std::map<int, int>{{net("h"), 1}, {net("w"), 1}}));
}

TEST_F(PseudoPins, TiesGoToTheRightEndAndTheTopRow) {
  // The macro pins' centres are at 5.7 microns; the bottom row's centre line at 2.
  struct Case {
    int traditional;
    double top_centre;  // microns
    double line;        // the expected centre of the pin's y range
  } cases[] = {
      {0, 9.4, 9.4},  // halfway between the centre lines: the top row
      {0, 10, 2},     // nearer the bottom row's centre line
      {1, 9.4, 7.4},  // halfway between the rows' inner edges (4 and 7.4): the top row's
      {1, 10, 4},     // nearer the bottom row's top edge
  };
  for (const Case &c : cases) {
    SetUp();
    traditionalG = c.traditional;
    top_row_centre_at(c.top_centre);
    // h2.I's column (30.2) lies exactly halfway between the ends.
    regionLG = U(0), regionRG = U(60.4);
    ztest::captured(add_pseudo_pins);
    ROUTERPIN *r = router_pin(pin("h2.I"));
    EXPECT_EQ((r->top + r->bottom) / 2, U(c.line)) << c.traditional << " " << c.top_centre;
    EXPECT_EQ(r->x, regionRG);
  }
}

TEST_F(PseudoPins, PinsThatCannotComeBack) {
  regionLG = U(0), regionRG = U(50);
  ztest::captured(add_pseudo_pins);
  Place moved = place_of("h1.I");
  // Switchbox routing leaves every pin where it is.
  rmodeG |= RMODE_SWITCHBOX;
  EXPECT_EQ(ztest::captured(remove_pseudo_pins), "");
  EXPECT_EQ(place_of("h1.I"), moved);
  EXPECT_TRUE(bloated.empty());
  rmodeG &= ~RMODE_SWITCHBOX;
  // Without an assignment record the pin stays at its pseudo position.
  VIRTUALPIN *v = router_pin(pin("h1.I"))->vpin;
  router_pin(pin("h1.I"))->vpin = nullptr;
  std::string out = ztest::captured(remove_pseudo_pins);
  router_pin(pin("h1.I"))->vpin = v;
  EXPECT_NE(out.find("Can't remove pseudo pin on net:" + std::to_string(net("h"))), std::string::npos) << out;
  EXPECT_EQ(place_of("h1.I"), moved);
  EXPECT_EQ(bloated.count(net("h")), 0u) << "nothing of h came back";
}

TEST(PinServices, CutLineBarrierOnlyInATwoRowVirtualChannel) {
  load();
  double saved_cut = cut_lineG;
  int saved_rows = numRowsG, saved_mode = rmodeG;
  cut_lineG = U(100);  // above the design: nothing of it is touched
  YRECT strip = {-2147483648.0, cut_lineG - 1, 2147483647.0, cut_lineG + 1};
  auto barrier_layers = [&] {
    int n = 0;
    for (int layer = 1; layer <= router_tech()->nrouting; layer++) {
      YTILE *t = Ytile_find(rtilesG[layer], 0, cut_lineG);
      if (!t || !t->data) continue;
      YRECT r;
      Ytile_rect_orient(rtilesG[layer], t, &r);
      auto *d = static_cast<TILEDATA *>(t->data);
      EXPECT_EQ(d->net, 0);
      EXPECT_EQ(d->flags, TD_OBS);
      EXPECT_EQ(r.x1, strip.x1);
      EXPECT_EQ(r.y1, strip.y1);
      EXPECT_EQ(r.x2, strip.x2);
      EXPECT_EQ(r.y2, strip.y2);
      Ytile_add(rtilesG[layer], &strip, nullptr);
      n++;
    }
    return n;
  };
  struct Case {
    int mode, rows, layers;
  } cases[] = {{RMODE_VIRTUAL_CHANNEL, 2, 3}, {RMODE_VIRTUAL_CHANNEL, 3, 0}, {0, 2, 0}};
  for (const Case &c : cases) {
    rmodeG = (saved_mode & ~RMODE_VIRTUAL_CHANNEL) | c.mode;
    numRowsG = c.rows;
    for (int layer = 1; layer <= 3; layer++) rtilesG[layer]->flag = 5;
    add_cut_line_barrier();
    EXPECT_EQ(barrier_layers(), c.layers) << c.mode << " " << c.rows;
    for (int layer = 1; layer <= 3; layer++) EXPECT_EQ(rtilesG[layer]->flag, 5) << "the state flag comes back";
  }
  for (int layer = 1; layer <= 3; layer++) rtilesG[layer]->flag = 0;
  rmodeG = saved_mode, numRowsG = saved_rows, cut_lineG = saved_cut;
}

TEST(PinServices, ViaHalfWidths) {
  load();
  // Layer 1 counts the default via's pad on M1 (0.15; via12_bar is no
  // default via); above it both pads of the vias from the layer below:
  // via12 is 0.15 on M1 and 0.1 on M2, via23 (centred on its cut) 0.15 on
  // M2 and 0.2 on M3.
  EXPECT_EQ(via_half_width_max(1), U(0.15));
  EXPECT_EQ(via_half_width_min(1), U(0.15));
  EXPECT_EQ(via_half_width_max(2), U(0.15));
  EXPECT_EQ(via_half_width_min(2), U(0.1));
  EXPECT_EQ(via_half_width_max(3), U(0.2));
  EXPECT_EQ(via_half_width_min(3), U(0.15));
}

TEST(PinServices, AssignedPositionsDescendWithoutRecordsLast) {
  YMPIN mpin{};
  RouterGpin g[2]{};
  ROUTERPIN r[2]{};
  VIRTUALPIN v[2]{};
  for (int i = 0; i < 2; i++) {
    g[i].mpin = &mpin;
    g[i].router = &r[i];
  }
  struct Case {
    double xa, xb;  // negative: no record
    int sign;
  } cases[] = {{5, 3, -1}, {3, 5, 1}, {4, 4.000001, 0}, {2, -1, -1}, {-1, 2, 1}, {-1, -1, 0}};
  for (const Case &c : cases) {
    double xs[2] = {c.xa, c.xb};
    for (int i = 0; i < 2; i++) {
      r[i].vpin = xs[i] < 0 ? nullptr : &v[i];
      v[i].x = xs[i];
    }
    YGPIN *a = &g[0], *b = &g[1];
    int got = compare_assigned_positions(&a, &b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.xa << " " << c.xb;
  }
}

TEST(PinServices, FixedPositionsAreListed) {
  load();
  YGPIN *pins[4] = {nullptr, pin("h1.I"), pin("h2.I"), pin("h3.I")};
  VIRTUALPIN v[3]{};
  v[0].x = U(1.5), v[0].x_fixed = 1;
  v[1].x = U(2), v[1].y = U(3.25), v[1].x_fixed = v[1].y_fixed = 1;
  v[2].x = U(9);  // not fixed
  std::vector<VIRTUALPIN *> saved;
  for (int i = 1; i <= 3; i++) {
    if (!router_pin(pins[i])) rpin(pins[i])->router = YCALLOC(1, ROUTERPIN);
    saved.push_back(router_pin(pins[i])->vpin);
    router_pin(pins[i])->vpin = &v[i - 1];
  }
  VPINSIDE side{};
  side.pins = pins;
  side.npins = 3;
  std::string out = ztest::captured([&] { list_prerouted_positions(&side); });
  for (int i = 1; i <= 3; i++) router_pin(pins[i])->vpin = saved[static_cast<size_t>(i - 1)];
  std::string h = std::to_string(net("h")), w = std::to_string(net("w"));
  // The messages, then the blank lines on standard error.
  EXPECT_EQ(out, "pin:I net:" + h + " loc:1.50000\npin:I net:" + w + " loc:2 yloc:3.25000\n\n\n");
}

}  // namespace

}  // namespace test_pseudo_pins
