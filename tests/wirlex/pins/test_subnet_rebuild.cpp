// Subnets rebuilt along spanning trees of the nets' pins, on the small
// fixture design, and the cost that pairs two pins' tiles.
#include <set>
#include <utility>

#include "pins_fixture.h"

namespace test_subnet_rebuild {

namespace {

using namespace pins_fixture;

// Also the starting edge of an inverted, empty box: minimum at +kFar and maximum at -kFar.
constexpr double kFar = 2251799813685248.0;  // 2^51

class SubnetRebuild : public ::testing::Test {
 protected:
  // Runs once for the suite, so its tests share one loaded design. The global flag on g and the
  // assignment mode go in before add_pins_to_array, which builds the pins and subnets from them.
  static void SetUpTestSuite() {
    load();
    netarrayG[net("g")]->flags |= NETF_GLOBAL;
    rmodeG |= RMODE_ASSIGNMENT_OFF;
    ASSERT_EQ(add_pins_to_array(nullptr), 0);
  }
  // Each pair is put in name order and collected in a set, so neither the direction of a tree edge
  // nor the order of the subnets affects the comparison.
  static std::set<std::pair<std::string, std::string>> pairs(int n) {
    std::set<std::pair<std::string, std::string>> out;
    RouterNet *rn = rnet(n);
    for (int i = 1; i <= rn->nsubnets; i++) {
      SUBNET *s = subnetsG[rn->subnets[i]];
      auto a = name_of(s->a), b = name_of(s->b);
      out.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a));
    }
    return out;
  }
};

TEST_F(SubnetRebuild, NetsFollowTheirTreesAndGlobalNetsStay) {
  int n3 = net("n3"), h = net("h"), g = net("g");
  // Scramble the three-pin net's pairs and boxes.
  RouterNet *rn = rnet(n3);
  // Three pins need two tree edges; the loops below index subnets 1 and 2 on the strength of this.
  ASSERT_EQ(rn->nsubnets, 2);
  for (int i = 1; i <= 2; i++) {
    SUBNET *s = subnetsG[rn->subnets[i]];
    // Both ends on one pin and a zero box are wrong for every edge, so the checks below pass only
    // if the rebuild writes ends and box anew.
    s->a = s->b = router_pin(pin("c1.A"));
    s->xmin = s->ymin = s->xmax = s->ymax = 0;
  }
  // A copy by value, since the rebuild works on the subnet in place and a pointer would show only
  // the state afterwards.
  SUBNET before_g = *subnetsG[rnet(g)->subnets[1]];
  subnetsG[rnet(h)->subnets[1]]->a = nullptr;
  recreate_subnets();
  // The pins stand 4 apart along x: the tree joins neighbours.
  EXPECT_EQ(pairs(n3), (std::set<std::pair<std::string, std::string>>{{"c1.A", "c2.A"}, {"c2.A", "c3.A"}}));
  // Each box must be the union of the first tiles of its two end pins; tiles count from 1.
  for (int i = 1; i <= 2; i++) {
    SUBNET *s = subnetsG[rn->subnets[i]];
    YRECT ra = rpin(s->a->pin)->tiles[1].rect, rb = rpin(s->b->pin)->tiles[1].rect;
    EXPECT_DOUBLE_EQ(s->xmin, std::min(ra.x1, rb.x1));
    EXPECT_DOUBLE_EQ(s->xmax, std::max(ra.x2, rb.x2));
    EXPECT_DOUBLE_EQ(s->ymin, std::min(ra.y1, rb.y1));
    EXPECT_DOUBLE_EQ(s->ymax, std::max(ra.y2, rb.y2));
  }
  // Two pins, one subnet: the first and second pin of the net's list, no tree.
  SUBNET *sh = subnetsG[rnet(h)->subnets[1]];
  EXPECT_EQ(sh->a->pin, rnet(h)->pins);
  EXPECT_EQ(sh->b->pin, rnet(h)->pins->netnext);
  SUBNET *sg = subnetsG[rnet(g)->subnets[1]];
  EXPECT_EQ(sg->a, before_g.a);
  EXPECT_EQ(sg->b, before_g.b);
  EXPECT_EQ(sg->xmin, before_g.xmin);
  EXPECT_EQ(sg->ymax, before_g.ymax);
}

TEST(SubnetEdgeCost, GapsAndLayersBetweenTheClosestTiles) {
  TILEDATA l1{1, TD_PIN, 1}, l2{1, TD_PIN, 2}, l3{1, TD_PIN, 3};
  struct Row {
    const char *what;
    std::vector<PinTile> a, b;
    double cost;
    int tile_a, tile_b;
  };
  via_costG = 3;
  double v = via_costG;
  // The cost is the x gap plus the y gap plus via_costG per layer between the tiles: {0,0,10,10}
  // to {13,14,20,20} gives 3 + 4 = 7, and layers 1 to 3 give 2 * v. In the closest-pair row, tile
  // 2 of a starts at 100 and tile 2 of b ends at 99, a gap of 1 that beats the 2 between 101 and
  // 103.
  const Row rows[] = {
      {"overlap on one layer", {{{0, 0, 10, 10}, &l1}}, {{{5, 5, 20, 20}, &l1}}, 0, 1, 1},
      {"overlap two layers apart", {{{0, 0, 10, 10}, &l1}}, {{{5, 5, 20, 20}, &l3}}, 2 * v, 1, 1},
      {"gaps in x and y", {{{0, 0, 10, 10}, &l1}}, {{{13, 14, 20, 20}, &l1}}, 7, 1, 1},
      {"the closest pair, the first of equals",
       {{{0, 0, 1, 1}, &l2}, {{100, 0, 101, 1}, &l2}, {{50, 0, 51, 1}, nullptr}},
       {{{103, 0, 104, 1}, &l2}, {{98, 0, 99, 1}, &l2}},
       1, 2, 2},
      {"no tiles", {}, {{{0, 0, 1, 1}, &l1}}, kFar, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    RouterGpin a{}, b{};
    // One filler element takes index 0, as tiles count from 1. The data pointers are taken only
    // after the inserts, which may reallocate.
    std::vector<PinTile> ta(1), tb(1);
    ta.insert(ta.end(), row.a.begin(), row.a.end());
    tb.insert(tb.end(), row.b.begin(), row.b.end());
    a.tiles = ta.data(), a.ntiles = a.ntiles2 = static_cast<int>(row.a.size());
    b.tiles = tb.data(), b.ntiles = b.ntiles2 = static_cast<int>(row.b.size());
    int i = 0, j = 0;
    EXPECT_DOUBLE_EQ(subnet_edge_cost(&a, &b, &i, &j), row.cost);
    EXPECT_EQ(i, row.tile_a);
    EXPECT_EQ(j, row.tile_b);
    // A box grown by pins without routing tiles stays empty.
    if (row.a.empty()) {
      SUBNET s{};
      s.xmin = s.ymin = kFar, s.xmax = s.ymax = -kFar;
      extend_subnet_box(&s, &a);
      EXPECT_EQ(s.xmin, kFar);
      EXPECT_EQ(s.xmax, -kFar);
    }
  }
}

}  // namespace

namespace {

using namespace pins_fixture;

// A net's pins replaced for a test by pins with one tile each.
struct FakePins {
  // Declared before `saved`, whose initializer indexes netarrayG with it; members are initialized
  // in declaration order.
  int n;
  YGPIN *saved;
  std::vector<RouterGpin> pins;
  std::vector<std::vector<PinTile>> tiles;
  FakePins(int net_index, const std::vector<YRECT> &rects) : n(net_index), saved(netarrayG[n]->pins) {
    // Sized once up front: the netnext links and the net's list head point into this vector, so it
    // must not grow later.
    pins.resize(rects.size());
    tiles.resize(rects.size());
    for (size_t i = 0; i < rects.size(); i++) {
      tiles[i] = {PinTile{}, PinTile{rects[i], nullptr}};
      pins[i].tiles = tiles[i].data();
      pins[i].ntiles = pins[i].ntiles2 = 1;
      pins[i].netnext = i + 1 < rects.size() ? &pins[i + 1] : nullptr;
    }
    netarrayG[n]->pins = pins.empty() ? nullptr : &pins[0];
  }
  // Puts the real list back, so each fake must go out of scope before the next one saves the net's
  // pins.
  ~FakePins() { netarrayG[n]->pins = saved; }
  YGPIN *at(int i) { return i < 0 ? nullptr : &pins[i]; }
};

TEST(Trunk, FarthestPinsOfTheNet) {
  load();
  struct Row {
    const char *what;
    std::vector<YRECT> pins;
    int given_a, given_b;  // pin positions, -1 none
    int a, b;              // the answer and *pin_b, -1 none
  };
  // In the corners row both diagonals, 0 to 2 and 1 to 3, have gaps of 9 in x and 4 in y, so the
  // tie goes to 0 and 2. From given pin 0, pin 2 is 8 away in x and pin 3 is 8 away in y, and
  // again the earlier one wins. Two given pins come back unchanged, in their order.
  const Row rows[] = {
      {"all pins at one place: no trunk", {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}, -1, -1, -1, -1},
      // Corners 0 (0,0) 1 (10,0) 2 (10,5) 3 (0,5) and a pin inside: the
      // first diagonal in candidate order.
      {"corners", {{0, 0, 1, 1}, {10, 0, 11, 1}, {10, 5, 11, 6}, {0, 5, 1, 6}, {5, 2, 6, 3}}, -1, -1, 0, 2},
      {"from a given pin, the first of equal gaps",
       {{0, 0, 1, 1}, {5, 0, 6, 1}, {9, 0, 10, 1}, {0, 9, 1, 10}},
       0, -1, 0, 2},
      {"both given", {{0, 0, 1, 1}, {5, 0, 6, 1}}, 1, 0, 1, 0},
      {"a single pin", {{0, 0, 1, 1}}, 0, -1, -1, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    FakePins fake(net("w"), row.pins);
    // Goes in as the given second pin, or null, and comes back as the other end of the trunk.
    YGPIN *b = fake.at(row.given_b);
    EXPECT_EQ(trunk_route_pins(net("w"), fake.at(row.given_a), &b), fake.at(row.a));
    EXPECT_EQ(b, fake.at(row.b));
  }
  FakePins fake(net("w"), {{0, 0, 2, 1}, {7, 3, 9, 8}});
  YRECT box;
  trunk_bounding_box(fake.at(0), fake.at(1), &box);
  EXPECT_EQ(box.x1, 0);
  EXPECT_EQ(box.y1, 0);
  EXPECT_EQ(box.x2, 9);
  EXPECT_EQ(box.y2, 8);
  // The rectangles meet only at the corner (2,1); touching counts as no gap.
  EXPECT_EQ(pin_rect_gap({0, 0, 2, 1}, {2, 1, 5, 5}), 0);
}

}  // namespace

}  // namespace test_subnet_rebuild
