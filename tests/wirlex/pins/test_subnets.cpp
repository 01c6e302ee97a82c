// Router pins and subnets on the small fixture design: which pins count,
// their order, the chain of subnets with its end marks, and the net boxes.
#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "pins_fixture.h"
#include "yarray.h"

namespace test_subnets {

namespace {

using namespace pins_fixture;

// A routing record with a virtual pin at x (microns) on the pin's first tile.
void give_vpin(const char *name, double x, bool assigned = true, bool with_tile = true) {
  RouterGpin *g = rpin(pin(name));
  if (!g->router) g->router = YCALLOC(1, ROUTERPIN);
  if (!g->router->vpin) g->router->vpin = YCALLOC(1, VIRTUALPIN);
  VIRTUALPIN *v = g->router->vpin;
  v->x = U(x);
  v->tile = with_tile ? &g->tiles[1] : nullptr;
  v->x1 = U(x) - 10, v->x2 = U(x) + 10, v->y1 = g->tiles[1].rect.y1, v->y2 = g->tiles[1].rect.y2;
  v->layer = g->tiles[1].data->layer;
  v->assigned = assigned;
}

void drop_vpins() {
  for (int i = 1; i <= numinstsG; i++)
    for (YGPIN *p = instarrayG[i]->pins; p; p = p->next)
      if (ROUTERPIN *r = router_pin(p)) r->vpin = nullptr;
}

class Subnets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load(); }
  void SetUp() override {
    netarrayG[net("g")]->flags |= NETF_GLOBAL;
    rmodeG |= RMODE_ASSIGNMENT_OFF;
    drop_vpins();
    fixture::heard.clear();
    Ymessage_func(fixture::hear, YMSGHOOK_OTHER, nullptr, 0);
  }
  void TearDown() override { Ymessage_func_delete(fixture::hear); }
  // The subnets of a net as (pin A, pin B) names.
  static std::vector<std::pair<std::string, std::string>> chain(int n) {
    std::vector<std::pair<std::string, std::string>> out;
    RouterNet *rn = rnet(n);
    for (int i = 1; i <= rn->nsubnets; i++) {
      SUBNET *s = subnetsG[rn->subnets[i]];
      EXPECT_EQ(s->index, rn->subnets[i]);
      EXPECT_EQ(s->net, n);
      EXPECT_EQ(s->trunk_layer, 1);
      out.emplace_back(name_of(s->a), name_of(s->b));
    }
    return out;
  }
  // The position of a subnet in its net's vector, 0 for none.
  static int ordinal(int n, int subnet) {
    RouterNet *rn = rnet(n);
    for (int i = 1; i <= rn->nsubnets; i++)
      if (rn->subnets[i] == subnet) return i;
    return 0;
  }
};

TEST_F(Subnets, ChainsOfEveryKindOfNet) {
  // n3 by virtual-pin x: c3, c1, c2; g's two signal pins by x, its supply pin last.
  give_vpin("c3.A", 1);
  give_vpin("c1.A", 5);
  give_vpin("c2.A", 9);
  give_vpin("c2.B", 2);
  give_vpin("c3.B", 6);
  ASSERT_EQ(add_pins_to_array(nullptr), 0) << fixture::heard;
  struct PinRow {
    const char *pin;
    int end, in, out;  // in and out: the subnet's position in the net's vector
  };
  struct Row {
    const char *net;
    std::vector<std::pair<std::string, std::string>> subnets;
    std::vector<PinRow> pins;
  };
  const Row rows[] = {
      {"n3", {{"c3.A", "c1.A"}, {"c1.A", "c2.A"}}, {{"c3.A", -1, 0, 1}, {"c1.A", 0, 1, 2}, {"c2.A", 1, 2, 0}}},
      {"s", {}, {}},
      // Each signal pin of a global net opens its own subnet to the net's
      // structure; the supply pin opens none.
      {"g", {{"c2.B", "-"}, {"c3.B", "-"}}, {{"c2.B", -1, 0, 1}, {"c3.B", -1, 0, 2}, {"c1.VDD", -1, 0, 2}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.net);
    int n = net(row.net);
    EXPECT_EQ(chain(n), row.subnets);
    for (const PinRow &pr : row.pins) {
      SCOPED_TRACE(pr.pin);
      ROUTERPIN *r = router_pin(pin(pr.pin));
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->end, pr.end);
      EXPECT_EQ(ordinal(n, r->in_subnet), pr.in);
      EXPECT_EQ(ordinal(n, r->out_subnet), pr.out);
      EXPECT_EQ(garrayG[r->position], pin(pr.pin));
      EXPECT_TRUE(rpin(pin(pr.pin))->rflags1 & RPIN_PLACED);
    }
  }
  EXPECT_FALSE(rpin(pin("c1.B"))->rflags1 & RPIN_PLACED);  // the single pin of s
  EXPECT_EQ(rnet(net("s"))->npins, 1);
  EXPECT_TRUE(rpin(pin("c1.VDD"))->rflags1 & RPIN_SUPPLY);
  EXPECT_FALSE(rpin(pin("c2.B"))->rflags1 & RPIN_SUPPLY);
  EXPECT_EQ(numpinsG, 3 + 3 + 2 + 2);
  EXPECT_EQ(numsubnetsG, 2 + 2 + 1 + 1);
  EXPECT_EQ(min_subnetsG, numsubnetsG);
  EXPECT_EQ(fixture::count("subnet problems"), 0) << fixture::heard;
}

TEST_F(Subnets, RecordsTakeTheAccessFromTheVirtualPinOrTheFirstTile) {
  give_vpin("c1.A", 5);
  ASSERT_EQ(add_pins_to_array(nullptr), 0);
  ROUTERPIN *v = router_pin(pin("c1.A"));
  EXPECT_EQ(v->x, U(5));
  EXPECT_EQ(v->no_vpin, 0);
  const YRECT &t = rpin(pin("c1.A"))->tiles[1].rect;
  EXPECT_EQ(v->left, t.x1);
  EXPECT_EQ(v->top, t.y2);
  // A pin's contours are its via into the trunk, spaced.
  EXPECT_LT(v->out_left, v->x);
  EXPECT_GT(v->out_right, v->x);
  ROUTERPIN *plain = router_pin(pin("c2.A"));
  const YRECT &b = rpin(pin("c2.A"))->tiles[1].rect;
  EXPECT_EQ(plain->no_vpin, 1);
  EXPECT_EQ(plain->x, (b.x1 + b.x2) / 2);
  EXPECT_EQ(plain->bottom, b.y1);
  EXPECT_EQ(plain->layer, 1);
  // M1 pins reach the vertical graph layer M2, first in its list.
  EXPECT_EQ(rpin(pin("c2.A"))->vertical, 1);
  EXPECT_EQ(router_tech()->pin_margin, 4 * max_via_w2(1, 1, 1));
}

TEST_F(Subnets, SubnetLengthInTracksAndPositionBytes) {
  give_vpin("c3.A", 1);
  give_vpin("c1.A", 5);
  give_vpin("c2.A", 9);
  ASSERT_EQ(add_pins_to_array(nullptr), 0);
  RouterNet *n = rnet(net("n3"));
  double pitch = common_spacing(1, 0, 0) + 2 * max_via_w2(1, 0, 1);
  SUBNET *first = subnetsG[n->subnets[1]];
  EXPECT_DOUBLE_EQ(first->length, U(4) / pitch);
  EXPECT_EQ(first->a_right_of_b, 0);
  // Swapped ends: A right of B, the same length.
  std::swap(first->a, first->b);
  subnet_length(first);
  EXPECT_EQ(first->a_right_of_b, 1);
  EXPECT_DOUBLE_EQ(first->length, U(4) / pitch);
  // Access rectangles of cells 4 microns apart do not overlap; a pin with itself does.
  EXPECT_EQ(first->overlap, 0);
  first->b = first->a;
  subnet_length(first);
  EXPECT_EQ(first->overlap, 1);
  EXPECT_EQ(first->length, 0);
  // A subnet to a global structure has no length.
  SUBNET *global = subnetsG[rnet(net("g"))->subnets[1]];
  EXPECT_EQ(global->b, nullptr);
  EXPECT_EQ(global->length, 0);
}

TEST_F(Subnets, RowCellPinsCountOnlyThroughAnAssignedVirtualPin) {
  rmodeG &= ~RMODE_ASSIGNMENT_OFF;
  give_vpin("c1.A", 5);                 // assigned, with its access tile: counts
  give_vpin("c2.A", 6, true, false);    // assigned without an access tile: not usable
  give_vpin("c3.A", 7, false);          // not assigned
  int n3 = net("n3"), g = net("g"), h = net("h");
  // The macro pin of h counts, the row pin of h does not; g counts all as a global net.
  ASSERT_EQ(add_pins_to_array(nullptr), 0);
  EXPECT_EQ(rnet(n3)->npins, 1);
  EXPECT_EQ(rnet(h)->npins, 1);
  EXPECT_EQ(rnet(g)->npins, 3);
  EXPECT_EQ(rnet(net("w"))->npins, 2);
  EXPECT_EQ(numpinsG, 5);
  EXPECT_EQ(rnet(n3)->nsubnets, 0);
  // Without the global bit no net of c1 is left with two router pins.
  netarrayG[g]->flags &= ~NETF_GLOBAL;
  drop_vpins();
  YGPIN **before = garrayG;
  EXPECT_EQ(add_pins_to_array(Ystructure_inst_find("c1")), 1);
  EXPECT_EQ(garrayG, before);
  EXPECT_EQ(numpinsG, 5);
}

// Macro pins take no part in a side: each gets its virtual pin at its own
// tile, assigned, and a macro pin without any tile gets none at all (no
// virtual pin is marked assigned without an access tile).
TEST_F(Subnets, MacroPinsGetTheirVirtualPinsAtTheirOwnTiles) {
  RouterGpin *bare = rpin(pin("h3.I"));
  int tiles = bare->ntiles;
  bare->ntiles = 0;
  VPINSIDE side{};
  YGPIN **listed = collect_side_pins(&side, 0);
  bare->ntiles = tiles;
  for (int i = 1; i <= side.npins; i++) EXPECT_NE(listed[i]->inst->model->type, YMODEL_HARDCELL) << i;
  Yvector_free(listed, 1, sizeof(YGPIN *));
  for (const char *name : {"h1.I", "h2.I"}) {
    SCOPED_TRACE(name);
    RouterGpin *g = rpin(pin(name));
    VIRTUALPIN *v = router_pin(pin(name))->vpin;
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->assigned);
    EXPECT_EQ(v->tile, &g->tiles[1]);
    EXPECT_EQ(v->layer, g->tiles[1].data->layer);
    EXPECT_EQ(v->x, (g->tiles[1].rect.x1 + g->tiles[1].rect.x2) / 2);
  }
  EXPECT_EQ(router_pin(pin("h3.I")) ? router_pin(pin("h3.I"))->vpin : nullptr, nullptr);
}

TEST_F(Subnets, ASwitchboxLeavesTheNetsOnlyItTouchesInactive) {
  YMODEL *h = Ystructure_inst_find("h1")->model;
  int type = h->type;
  h->type = YMODEL_SWITCHBOX;
  ASSERT_EQ(add_pins_to_array(nullptr), 0);
  h->type = type;
  EXPECT_EQ(rnet(net("w"))->npins, 0);
  EXPECT_EQ(rnet(net("w"))->nsubnets, 0);
  EXPECT_EQ(rnet(net("h"))->npins, 2);  // it also reaches c4
  EXPECT_EQ(rnet(net("n3"))->npins, 3);
}

TEST_F(Subnets, PinsWithoutAccessAreReported) {
  // A virtual-channel design: macro pins without a virtual pin.
  rmodeG = (rmodeG & ~RMODE_ASSIGNMENT_OFF) | RMODE_VIRTUAL_CHANNEL;
  RouterGpin *h3 = rpin(pin("h3.I"));
  int tiles = h3->ntiles2;
  h3->ntiles = h3->ntiles2 = 0;
  ASSERT_EQ(add_pins_to_array(nullptr), 0);
  rmodeG &= ~RMODE_VIRTUAL_CHANNEL;
  h3->ntiles = h3->ntiles2 = tiles;
  EXPECT_EQ(fixture::count("Could not assign global pin:(h2:I)\n"), 1) << fixture::heard;
  EXPECT_EQ(fixture::count("Could not assign global pin:(h3:I)\n"), 1);
  EXPECT_EQ(fixture::count("ERROR[add_pins_to_array]:No tiles for pin:(h3 I).\n"), 1) << fixture::heard;
  EXPECT_EQ(fixture::count(").\nPerhaps the pins aren't on routing layers.\n\n"), 1) << fixture::heard;
  EXPECT_EQ(router_pin(pin("h3.I"))->left, 0);
}

TEST_F(Subnets, AnInstanceActivatesOnlyItsNets) {
  ASSERT_EQ(add_pins_to_array(Ystructure_inst_find("c4")), 0);
  EXPECT_EQ(rnet(net("h"))->npins, 2);
  EXPECT_EQ(rnet(net("n3"))->npins, 0);
  EXPECT_EQ(rnet(net("n3"))->nsubnets, 0);
  EXPECT_EQ(numsubnetsG, 1);
  EXPECT_EQ(chain(net("h")).size(), 1u);
  ASSERT_EQ(add_pins_to_array(nullptr), 0);  // every net active again
  EXPECT_EQ(rnet(net("n3"))->npins, 3);
}

TEST_F(Subnets, NetBoxesFromThePinsWidenedByTheMargin) {
  ASSERT_EQ(add_pins_to_array(nullptr), 0);
  int n3 = net("n3");
  RouterNet *n = rnet(n3);
  YRECT a = rpin(pin("c1.A"))->tiles[1].rect, c = rpin(pin("c3.A"))->tiles[1].rect;
  EXPECT_EQ(n->xmin, a.x1);
  EXPECT_EQ(n->xmax, c.x2);
  EXPECT_EQ(n->ymin, a.y1);
  EXPECT_EQ(n->xspan, c.x2 - a.x1);
  bbox_pruneG = -1;
  update_net_bbox(nullptr, 1);
  EXPECT_EQ(n->xmin, a.x1);  // no margin: the box is not written
  double h_before = rnet(net("h"))->xmin;
  bbox_pruneG = 15 * router_tech()->max_pitch;
  YSET *only = Yset_init(1, numnetsG);
  Yset_add(only, n3);
  update_net_bbox(only, 1);
  Yset_free(only);
  EXPECT_EQ(n->xmin, a.x1 - bbox_pruneG);
  EXPECT_EQ(n->xmax, c.x2 + bbox_pruneG);
  EXPECT_EQ(n->ymax, a.y2 + bbox_pruneG);
  EXPECT_EQ(rnet(net("h"))->xmin, h_before);  // not in the set: untouched
  bbox_pruneG = -2;
}

// ---------------------------------------------------------------- the order of router pins

// Synthetic pins of the fixture's nets for the comparator.
struct FakePins {
  std::vector<RouterGpin> pins;
  std::vector<ROUTERPIN> records;
  std::vector<VIRTUALPIN> vpins;
  std::vector<PinTile> tiles;
  YMPIN signal{}, supply{};
  explicit FakePins(size_t n) : pins(n), records(n), vpins(n), tiles(n) {
    signal.type = 1;
    supply.type = YPIN_POWER;
  }
  // kind 0: no routing record, 1: record without virtual pin, 2: with one.
  YGPIN *make(size_t i, int net, bool is_supply, int kind, double x1 = 0, double x2 = 0, double y1 = 0) {
    RouterGpin &p = pins[i];
    p.net = net;
    p.mpin = is_supply ? &supply : &signal;
    records[i] = ROUTERPIN{};
    p.router = kind ? &records[i] : nullptr;
    if (kind == 2) {
      vpins[i] = VIRTUALPIN{};
      vpins[i].x1 = x1, vpins[i].x2 = x2, vpins[i].y1 = y1, vpins[i].y2 = y1 + 10;
      vpins[i].tile = &tiles[i];
      records[i].vpin = &vpins[i];
    }
    return &p;
  }
};

int cmp(YGPIN *a, YGPIN *b) { return compare_router_pins(&a, &b); }

class PinOrder : public Subnets {};

TEST_F(PinOrder, ComparatorCases) {
  FakePins f(2);
  int n3 = net("n3"), g = net("g");
  struct Case {
    const char *what;
    int net_a, kind_a;
    double x1a, x2a, y1a;
    int net_b, kind_b;
    double x1b, x2b, y1b;
    bool supply_a;
    int expected;
  };
  const Case cases[] = {
      {"lower net first", n3, 2, 500, 600, 0, g, 2, 0, 10, 0, false, n3 < g ? -1 : 1},
      {"supply after signal in a global net", g, 1, 0, 0, 0, g, 1, 0, 0, 0, true, 1},
      {"no record equals anything", n3, 0, 0, 0, 0, n3, 2, 0, 10, 0, false, 0},
      {"without a virtual pin first", n3, 1, 0, 0, 0, n3, 2, 0, 10, 0, false, -1},
      {"two without equal", n3, 1, 0, 0, 0, n3, 1, 0, 0, 0, false, 0},
      {"apart in x: by x1", n3, 2, 100, 110, 50, n3, 2, 0, 10, 0, false, 1},
      {"touching in x: by y1", n3, 2, 10, 20, 0, n3, 2, 0, 10, 50, false, -1},
      {"less than a unit apart: equal", n3, 2, 0, 10, 50.4, n3, 2, 5, 15, 50, false, 0},
      {"a unit apart: ordered", n3, 2, 0, 10, 51, n3, 2, 5, 15, 50, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    YGPIN *a = f.make(0, c.net_a, c.supply_a, c.kind_a, c.x1a, c.x2a, c.y1a);
    YGPIN *b = f.make(1, c.net_b, false, c.kind_b, c.x1b, c.x2b, c.y1b);
    EXPECT_EQ(cmp(a, b), c.expected);
    EXPECT_EQ(cmp(b, a), -c.expected);
  }
}

// Mixed pins for which the order is not transitive: the sort keeps every
// pin, groups the nets in ascending order and puts a global net's supply
// pins last.
TEST_F(PinOrder, InconsistentInputKeepsNetAndSupplyOrder) {
  const int nets[] = {net("n3"), net("g"), net("h")};
  std::mt19937 rng(7);
  for (int round = 0; round < 20; round++) {
    const size_t n = 1500;
    FakePins f(n);
    std::vector<YGPIN *> v;
    for (size_t i = 0; i < n; i++) {
      int nt = nets[rng() % 3];
      double x = static_cast<double>(rng() % 40) * 0.3, y = static_cast<double>(rng() % 40) * 0.3;
      v.push_back(f.make(i, nt, rng() % 4 == 0, static_cast<int>(rng() % 3), x, x + rng() % 3, y));
    }
    std::vector<YGPIN *> sorted = v;
    Yquicksort(sorted.data(), static_cast<long>(n), sizeof(YGPIN *), compare_router_pins);
    std::vector<YGPIN *> a = v, b = sorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    ASSERT_EQ(a, b);
    for (size_t i = 1; i < n; i++) {
      YGPIN *p = sorted[i - 1], *q = sorted[i];
      ASSERT_LE(p->net, q->net);
      if (p->net == q->net && net_global(p->net)) {
        ASSERT_LE(supply_pin(p), supply_pin(q));
      }
    }
  }
}

// On input where the order is consistent (every pin placed, a unit apart
// or more) the sort gives exactly that order.
TEST_F(PinOrder, ConsistentInputIsSortedByPosition) {
  const size_t n = 300;
  FakePins f(n);
  std::vector<YGPIN *> v;
  std::vector<int> xs(n);
  for (size_t i = 0; i < n; i++) xs[i] = static_cast<int>(i) * 20;
  std::shuffle(xs.begin(), xs.end(), std::mt19937(3));
  int n3 = net("n3");
  for (size_t i = 0; i < n; i++) v.push_back(f.make(i, n3, false, 2, xs[i], xs[i] + 5, 0));
  Yquicksort(v.data(), static_cast<long>(n), sizeof(YGPIN *), compare_router_pins);
  for (size_t i = 0; i < n; i++) EXPECT_EQ(router_pin(v[i])->vpin->x1, 20.0 * i);
}

}  // namespace

}  // namespace test_subnets
