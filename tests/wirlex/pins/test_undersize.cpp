// Undersize pins on the small fixture design (M1 and M3 horizontal, M2
// vertical; wires 0.2 wide on M1 and M2): one pin made by hand per case,
// far to the right of the design, checked, marked and corrected.
#include <cmath>
#include <vector>

#include "pins_fixture.h"
#include "ymalloc.h"

namespace test_undersize {

namespace {

using namespace pins_fixture;

struct Rect {
  int layer;
  double x1, y1, x2, y2;  // microns
};

YRECT internal(const Rect &r) { return {U(r.x1), U(r.y1), U(r.x2), U(r.y2)}; }

// A pin of net s with these tiles (drawn into the real planes unless `draw`
// is false), all with the data `flags`.
YGPIN *make_pin(const std::vector<Rect> &tiles, bool draw = true, int flags = TD_PIN) {
  auto *g = YCALLOC(1, RouterGpin);
  g->net = net("s");
  int n = static_cast<int>(tiles.size());
  g->tiles = static_cast<PinTile *>(Ymalloc_calloc(n + 1, sizeof(PinTile)));
  g->cover_bits = YCALLOC(1, unsigned);
  for (int j = 1; j <= n; j++) {
    YRECT r = internal(tiles[static_cast<size_t>(j - 1)]);
    int layer = tiles[static_cast<size_t>(j - 1)].layer;
    g->tiles[j] = {r, tiledata(flags, layer, g->net)};
    if (draw) tile_create(PLANE_REAL, layer, &r, g->net, flags);
  }
  g->ntiles = g->ntiles2 = n;
  return g;
}

bool undersized(const PinTile &t) { return (t.data->flags & TD_UNDERSIZED) != 0; }

class Undersize : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load(); }
  void SetUp() override { rmodeG |= RMODE_FIX_UNDERSIZE_PINS; }
};

TEST_F(Undersize, CheckAndCorrectionCases) {
  struct Case {
    const char *what;
    std::vector<Rect> tiles;
    int layer;            // what the check answers
    int undersized;       // tiles left UNDERSIZED after the check
    int corrected_layer;  // the correction tile's layer, 0 for none
  } cases[] = {
      {"one tile exactly one wire wide", {{2, 200, 10, 200.2, 11}}, 0, 0, 0},
      {"two thin tiles forming a wide rectangle", {{1, 210, 10, 211, 10.1}, {1, 210, 10.1, 211, 10.2}}, 0, 0, 0},
      {"thin on M1 (horizontal) and M2 (vertical)", {{1, 220, 10, 221, 10.1}, {2, 220.5, 10, 220.6, 11}}, 2, 2, 2},
  };
  for (const Case &c : cases) {
    // The two thin tiles start marked: the check must clear them.
    YGPIN *p = make_pin(c.tiles, true, c.tiles.size() > 1 ? TD_PIN | TD_UNDERSIZED : TD_PIN);
    RouterGpin *g = rpin(p);
    EXPECT_EQ(pin_tile_check(p), c.layer) << c.what;
    int marked = 0;
    for (int j = 1; j <= g->ntiles; j++) marked += undersized(g->tiles[j]);
    EXPECT_EQ(marked, c.undersized) << c.what;
    EXPECT_EQ(g->ntiles, static_cast<int>(c.tiles.size())) << c.what;
    if (!c.layer) continue;
    ASSERT_EQ(pin_tile_correct(p, c.layer), 1) << c.what;
    ASSERT_EQ(g->ntiles, static_cast<int>(c.tiles.size()) + 1) << c.what;
    const PinTile &added = g->tiles[g->ntiles];
    EXPECT_EQ(added.data->layer, c.corrected_layer) << c.what;
    EXPECT_EQ(added.data->flags, TD_PIN | TD_CORRECTED) << c.what;
    // Nothing else near: the tile sits on the centre of the pin's M2 tile.
    EXPECT_EQ((added.rect.x1 + added.rect.x2) / 2, U(220.55)) << c.what;
    EXPECT_EQ((added.rect.y1 + added.rect.y2) / 2, U(10.5)) << c.what;
    EXPECT_EQ(added.rect.x2 - added.rect.x1, U(0.2)) << c.what;
    YRECT r = added.rect;
    EXPECT_NE(tile_get(PLANE_REAL, c.corrected_layer, &r, added.data), nullptr) << c.what;
  }
}

// Wire of net n3 on M2: its contour (grown by half a wire and the spacing)
// is what a wire of s may not enter.  Narrower than 1 micron: the ordinary
// spacing applies.
void wire_of_n3(const Rect &r) {
  YRECT w = internal(r);
  tile_create(PLANE_REAL, r.layer, &w, net("n3"), TD_METAL | 1);
}

TEST_F(Undersize, FreeAreaEntirelyToTheRight) {
  // n3's wire up to x = 229.85 keeps s out of everything left of the pin's
  // right edge.
  wire_of_n3({2, 229.2, 5, 229.85, 15});
  YGPIN *p = make_pin({{2, 230, 10, 230.1, 10.4}});
  ASSERT_EQ(pin_tile_check(p), 2);
  // The free area's left edge: the right edge of n3's contour.
  YRECT wall = internal({2, 229.2, 5, 229.85, 15}), c;
  tile_bloat(Ytile_find(rtilesG[2], wall.x1 + 1, wall.y1 + 1), &c);
  ASSERT_GT(c.x2, U(230.05)) << "n3's contour covers the pin's centre";
  ASSERT_EQ(pin_tile_correct(p, 2), 1);
  RouterGpin *g = rpin(p);
  ASSERT_EQ(g->ntiles, 2);
  const PinTile &added = g->tiles[2];
  EXPECT_EQ((added.rect.x1 + added.rect.x2) / 2, Yscale_remove_epsilon(c.x2));
  EXPECT_EQ((added.rect.y1 + added.rect.y2) / 2, U(10.2));
}

TEST_F(Undersize, NoFreeAreaNoCorrection) {
  // n3 on both sides: nothing of the area around the pin is free.
  wire_of_n3({2, 249.2, 5, 249.85, 15});
  wire_of_n3({2, 250.25, 5, 250.9, 15});
  YGPIN *p = make_pin({{2, 250, 10, 250.1, 10.4}});
  ASSERT_EQ(pin_tile_check(p), 2);
  EXPECT_EQ(pin_tile_correct(p, 2), 0);
  EXPECT_EQ(rpin(p)->ntiles2, 1);
}

TEST_F(Undersize, MarkingSwitchesRecordsNotTheSharedOne) {
  // Both pins' tiles share one interned record.
  YGPIN *p = make_pin({{1, 270, 10, 271, 10.1}, {1, 270, 12, 271, 12.1}}, false);
  YGPIN *q = make_pin({{1, 275, 10, 276, 10.1}}, false);
  TILEDATA *shared = rpin(q)->tiles[1].data;
  ASSERT_EQ(rpin(p)->tiles[1].data, shared);
  EXPECT_EQ(pin_tile_check(p), 1);
  EXPECT_TRUE(undersized(rpin(p)->tiles[1]));
  EXPECT_TRUE(undersized(rpin(p)->tiles[2]));
  EXPECT_EQ(rpin(p)->tiles[1].data, tiledata(TD_PIN | TD_UNDERSIZED, 1, net("s")));
  EXPECT_EQ(rpin(q)->tiles[1].data, shared);
  EXPECT_EQ(shared->flags, TD_PIN) << "the shared record keeps its flags";
  EXPECT_EQ(tiledata(TD_PIN, 1, net("s")), shared);
}

TEST_F(Undersize, MixedShapeIsSplitInPlace) {
  // A wide block with a thin stub on M1, between a kept M2 tile and a
  // tile on a cut layer; the stub's tile carries a mark.
  YGPIN *p = make_pin({{2, 280, 10, 280.4, 12}, {1, 280, 10, 281, 10.4}, {1, 281, 10, 282, 10.1}}, false);
  RouterGpin *g = rpin(p);
  int cut = router_tech()->nrouting + 1;
  g->tiles = static_cast<PinTile *>(Ymalloc_realloc(g->tiles, 5 * static_cast<long>(sizeof(PinTile))));
  g->tiles[4] = {internal({cut, 280, 10, 280.2, 10.2}), tiledata(TD_PIN, cut, g->net)};
  g->ntiles2 = 4;
  g->cover_bits[0] = 1u << 2;  // tile 3, the stub
  EXPECT_EQ(pin_tile_check(p), 1);
  ASSERT_EQ(g->ntiles, 3);
  ASSERT_EQ(g->ntiles2, 4);
  EXPECT_EQ(g->tiles[1].data->layer, 2) << "the tile before the first released one stays first";
  EXPECT_EQ(g->tiles[4].data->layer, cut) << "the non-routing tile stays behind";
  int wide = 0, stub = 0;
  for (int j = 2; j <= 3; j++) {
    const PinTile &t = g->tiles[j];
    EXPECT_EQ(t.data->layer, 1);
    EXPECT_FALSE(t.data->flags & TD_RIPUP);
    bool mark = g->cover_bits[0] >> (j - 1) & 1u;
    if (undersized(t)) {
      stub++;
      EXPECT_EQ(t.rect.x1, U(281));
      EXPECT_EQ(t.rect.y2, U(10.1));
      EXPECT_TRUE(mark) << "the stub's mark moves with it";
    } else {
      wide++;
      EXPECT_EQ(t.rect.x2 - t.rect.x1, U(1));
      EXPECT_FALSE(mark);
    }
  }
  EXPECT_EQ(wide, 1);
  EXPECT_EQ(stub, 1);
}

TEST_F(Undersize, MessagesAndTheSwitch) {
  // Every pin of the fixture holds a wire.
  EXPECT_EQ(ztest::captured(pin_width_check), "[pin_width_check]:No undersize pins detected.\n");
  EXPECT_EQ(ztest::captured([] { pin_width_net_check(net("n3")); }), "[pin_width_net_check]:No undersize pins detected.\n");
  rmodeG &= ~RMODE_FIX_UNDERSIZE_PINS;
  EXPECT_EQ(ztest::captured(pin_width_check), "");
  EXPECT_EQ(ztest::captured([] { pin_width_net_check(net("n3")); }), "");
}

}  // namespace

}  // namespace test_undersize
