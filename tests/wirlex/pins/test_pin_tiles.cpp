// A pin's tiles: grouping by joining metal, their order, putting them back
// into the planes under each mode, finding them, the goals of a net, and the
// contours of pins and subnets.  Test pins are painted far right of the
// fixture's cells.
#include <tuple>
#include <vector>

#include "pins_fixture.h"
#include "yarray.h"
#include "ydeck.h"
#include "ymalloc.h"
#include "yrbtree.h"

namespace test_pin_tiles {

namespace {

using namespace pins_fixture;

struct Shape {
  int layer;
  double x1, y1, x2, y2;  // microns, from the test's origin
};

// A pin of net s with its own tiles; nothing of it is in the planes.
struct TestPin {
  RouterGpin g{};
  YMPIN mpin{};
  std::vector<PinTile> tiles;
  unsigned marks[2] = {0, 0};
  TestPin(double origin, const std::vector<Shape> &shapes, int flags = TD_PIN) : tiles(shapes.size() + 1) {
    int n = net("s");
    for (size_t i = 0; i < shapes.size(); i++) {
      const Shape &s = shapes[i];
      int f = s.layer > router_tech()->nrouting ? TD_VIA | flags : flags;
      tiles[i + 1] = {{U(origin + s.x1), U(s.y1), U(origin + s.x2), U(s.y2)}, tiledata(f, s.layer, n)};
    }
    mpin.type = 1;
    g.mpin = &mpin;
    g.net = n;
    g.tiles = tiles.data();
    g.ntiles = g.ntiles2 = static_cast<int>(shapes.size());
    g.cover_bits = marks;
  }
  YGPIN *operator->() { return &g; }
  YGPIN *get() { return &g; }
  void paint() {
    for (int i = 1; i <= g.ntiles2; i++)
      tile_create(PLANE_REAL, tiles[i].data->layer, &tiles[i].rect, g.net, tiles[i].data->flags);
  }
  int layer(int i) const { return tiles[i].data->layer; }
};

void paint_metal(double origin, const Shape &s, int flags = TD_METAL) {
  YRECT r = {U(origin + s.x1), U(s.y1), U(origin + s.x2), U(s.y2)};
  tile_create(PLANE_REAL, s.layer, &r, net("s"), flags);
}

YRECT grow(const YRECT &r, double d) { return {r.x1 - d, r.y1 - d, r.x2 + d, r.y2 + d}; }

// The non-space tiles of a plane inside an area: rectangle and flags.
std::vector<std::tuple<YRECT, int>> tiles_in(YTILEPLANE *plane, YRECT area) {
  std::vector<std::tuple<YRECT, int>> out;
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t))
    if (t->data) {
      YRECT r;
      Ytile_rect_orient(plane, t, &r);
      out.emplace_back(r, static_cast<TILEDATA *>(t->data)->flags);
    }
  return out;
}

bool same(const YRECT &a, const YRECT &b) { return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2; }

class PinTiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load(); }
  void SetUp() override {
    fixture::heard.clear();
    Ymessage_func(fixture::hear, YMSGHOOK_OTHER, nullptr, 0);
  }
  void TearDown() override { Ymessage_func_delete(fixture::hear); }
};

// ---------------------------------------------------------------- equivalent tiles

TEST_F(PinTiles, GroupsOfJoinedTiles) {
  const int cut = router_tech()->nrouting + 1;  // V1
  struct Case {
    const char *what;
    std::vector<Shape> tiles, metal;
    int marked;  // tile with its mark bit set, 0 none
    bool cover_out;
    int groups, first_layer;
  };
  const Shape m1a = {1, 0, 0, 0.4, 0.4}, m1b = {1, 1, 0, 1.4, 0.4}, strap = {1, 0.4, 0.1, 1, 0.3};
  const Case cases[] = {
      {"joined by metal", {m1a, m1b}, {strap}, 0, false, 0, 1},
      {"two joined, one apart: the vertical layer first", {m1a, m1b, {2, 3, 0, 3.2, 1}}, {strap}, 0, false, 2, 2},
      {"apart on M1 and M3: the highest first", {m1a, {3, 3, 0, 3.4, 0.4}}, {}, 0, false, 2, 3},
      {"a marked tile takes no part", {m1a, {1, 3, 0, 3.4, 0.4}}, {}, 2, false, 0, 1},
      {"unless cover pins are output", {m1a, {1, 3, 0, 3.4, 0.4}}, {}, 2, true, 2, 1},
      {"joined through a via", {m1a, {2, 0.1, 0, 0.3, 1}}, {{cut, 0.1, 0.1, 0.3, 0.3}}, 0, false, 0, 2},
  };
  double origin = 100;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    origin += 20;
    TestPin p(origin, c.tiles);
    p.paint();
    for (const Shape &m : c.metal) paint_metal(origin, m, m.layer == cut ? TD_VIA : TD_METAL);
    if (c.marked) p.marks[0] |= 1u << (c.marked - 1);
    int saved = output_cover_pins(-1);
    output_cover_pins(c.cover_out ? 1 : 0);
    PinTile marked_tile = c.marked ? p.tiles[c.marked] : PinTile{};
    EXPECT_EQ(determine_equivalent_tiles(p.get()), c.groups >= 2);
    output_cover_pins(saved ? 1 : 0);
    EXPECT_EQ(p.g.ngroups, c.groups);
    EXPECT_EQ(p.layer(1), c.first_layer);
    EXPECT_TRUE(p.g.rflags2 & RPIN_EQUIV_DONE);
    // The mark bit went with its tile.
    for (int i = 1; c.marked && i <= p.g.ntiles; i++)
      EXPECT_EQ(static_cast<bool>(p.marks[0] & (1u << (i - 1))), same(p.tiles[i].rect, marked_tile.rect));
  }
}

TEST_F(PinTiles, TilesOnlyOnCutLayersWarnAndFormNoGroups) {
  const int cut = router_tech()->nrouting + 1;
  TestPin p(300, {{cut, 0, 0, 0.2, 0.2}, {cut, 1, 0, 1.2, 0.2}});
  p.paint();
  EXPECT_EQ(determine_equivalent_tiles(p.get()), 0);
  EXPECT_EQ(fixture::count("All tiles supplied exist on cut or non"), 1) << fixture::heard;
  EXPECT_EQ(p.g.ngroups, 0);
}

TEST_F(PinTiles, ASecondCallChangesNothingUntilTheFlagIsCleared) {
  TestPin p(320, {{1, 0, 0, 0.4, 0.4}, {1, 1, 0, 1.4, 0.4}});
  p.paint();
  EXPECT_NE(determine_equivalent_tiles(p.get()), 0);
  EXPECT_EQ(p.g.ngroups, 2);
  paint_metal(320, {1, 0.4, 0.1, 1, 0.3});  // now joined
  EXPECT_NE(determine_equivalent_tiles(p.get()), 0);
  EXPECT_EQ(p.g.ngroups, 2);
  p.g.rflags2 &= ~RPIN_EQUIV_DONE;
  EXPECT_EQ(determine_equivalent_tiles(p.get()), 0);
  EXPECT_EQ(p.g.ngroups, 0);
}

TEST_F(PinTiles, RearrangeMovesCutTilesBehindWithTheirMarks) {
  const int cut = router_tech()->nrouting + 1;
  TestPin p(340, {{cut, 0, 0, 0.2, 0.2}, {1, 1, 0, 1.4, 0.4}, {cut, 2, 0, 2.2, 0.2}, {2, 3, 0, 3.2, 1}});
  p.marks[0] = 0x1;  // the first cut tile
  rearrange_tiles(p.get());
  EXPECT_EQ(p.g.ntiles, 2);
  EXPECT_EQ(p.g.ntiles2, 4);
  for (int i = 1; i <= 4; i++) EXPECT_EQ(p.layer(i) == cut, i > 2) << i;
  for (int i = 1; i <= 4; i++)
    EXPECT_EQ(static_cast<bool>(p.marks[0] & (1u << (i - 1))), p.tiles[i].rect.x1 == U(340)) << i;
  // Again: the routing tiles and their count stay.
  std::vector<PinTile> before(p.tiles);
  rearrange_tiles(p.get());
  EXPECT_EQ(p.g.ntiles, 2);
  for (int i = 1; i <= 2; i++) EXPECT_TRUE(same(p.tiles[i].rect, before[i].rect)) << i;
}

// ---------------------------------------------------------------- restoring pins

class RestorePin : public PinTiles {
 protected:
  void SetUp() override {
    PinTiles::SetUp();
    clear();
  }
  // Empties the test area of every plane a mode writes.
  void clear() {
    area = {U(390), U(-10), U(420), U(10)};
    for (int l = 1; l <= router_tech()->nlayers; l++)
      for (YTILEPLANE **planes : {rtilesG, ntilesG, tmp_tilesG})
        if (planes && planes[l]) Ytile_add(planes[l], &area, nullptr);
    for (int l = 1; l <= router_tech()->nrouting; l++) Ytile_add(ctilesG[l], &area, nullptr);
  }
  YRECT area;
};

TEST_F(RestorePin, ModesPutTilesIntoTheirPlanes) {
  const int cut = router_tech()->nrouting + 1;
  double bloat = U(0.3) - router_tech()->eps;  // (2 spacing + width) / 2 - eps on M1
  struct Case {
    int mode;
    YTILEPLANE **planes;
    int layer;
    double grown;  // by this on every side
    int flags;
  };
  const Case cases[] = {
      {0x2, rtilesG, 1, 0, TD_PIN},
      {0x2, rtilesG, cut, 0, TD_VIA | TD_PIN},
      {0x12, ntilesG, 1, 0, TD_PIN},     // the net being routed: realroute
      {0x1a, rtilesG, 1, 0, TD_PIN},     // with 0x8 the real planes again
      {0x20, tmp_tilesG, 1, 0, TD_PIN},
      {0x4, ctilesG, 1, bloat, TD_PIN},  // the contour of a pin
      {0x14, ctilesG, 1, 0, TD_PIN},     // with 0x10 unbloated
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode << " layer " << std::dec << c.layer);
    clear();
    TestPin p(400, {{1, 0, 0, 0.4, 0.4}, {cut, 1, 0, 1.2, 0.2}});
    restore_pin(p.get(), c.mode, nullptr);
    const PinTile &t = p.tiles[c.layer == 1 ? 1 : 2];
    auto found = tiles_in(c.planes[c.layer], area);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(same(std::get<0>(found[0]), grow(t.rect, c.grown)));
    EXPECT_EQ(std::get<1>(found[0]), c.flags);
  }
}

// An obstruction tile of a pin grows into the contours as a pin tile would.
TEST_F(RestorePin, ObstructionTilesGrowByTheirOwnBloat) {
  TestPin p(400, {{1, 0, 0, 0.4, 0.4}}, TD_OBS);
  restore_pin(p.get(), 0x4, nullptr);
  auto found = tiles_in(ctilesG[1], area);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(same(std::get<0>(found[0]), grow(p.tiles[1].rect, U(0.3) - router_tech()->eps)));
  EXPECT_EQ(std::get<1>(found[0]), TD_OBS);
}

TEST_F(RestorePin, PinsMarkedNeverRestoredAreLeftAlone) {
  for (int bit : {0x04, 0x80}) {
    TestPin p(400, {{1, 0, 0, 0.4, 0.4}});
    p.g.rflags2 = static_cast<unsigned char>(bit);
    restore_pin(p.get(), 0x2 | 0x4 | 0x20, nullptr);
    EXPECT_TRUE(tiles_in(rtilesG[1], area).empty());
    EXPECT_TRUE(tiles_in(ctilesG[1], area).empty());
    EXPECT_TRUE(tiles_in(tmp_tilesG[1], area).empty());
  }
}

TEST_F(RestorePin, OnlyTheOwnTileGoesToTheTemporaryPlane) {
  TestPin p(400, {{1, 0, 0, 0.4, 0.4}, {1, 2, 0, 2.4, 0.4}});
  p.g.rflags1 = 0x30;
  restore_pin(p.get(), 0x30, nullptr);
  auto found = tiles_in(tmp_tilesG[1], area);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(same(std::get<0>(found[0]), p.tiles[1].rect));
  // In the real planes every tile comes back, the others with their stored flags.
  restore_pin(p.get(), 0x2, nullptr);
  EXPECT_EQ(tiles_in(rtilesG[1], area).size(), 2u);
}

TEST_F(RestorePin, CoverTilesComeBackAsMetalOnlyWhereTheNetCoversThem) {
  struct Case {
    const char *what;
    bool metal_under, cover_out;
    int flags;  // 0: not re-created
  };
  const Case cases[] = {
      {"under the net's metal: metal", true, false, TD_METAL},
      {"space shows through: skipped", false, false, 0},
      {"cover pins output: as stored", false, true, TD_PIN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    TestPin p(400, {{1, 0, 0, 0.4, 0.4}});
    p.marks[0] = 1;
    if (c.metal_under) paint_metal(400, {1, -0.1, -0.1, 0.5, 0.5});
    int saved = output_cover_pins(-1);
    output_cover_pins(c.cover_out ? 1 : 0);
    restore_pin(p.get(), 0x20, nullptr);
    output_cover_pins(saved ? 1 : 0);
    auto found = tiles_in(tmp_tilesG[1], area);
    ASSERT_EQ(found.size(), c.flags ? 1u : 0u);
    if (c.flags) {
      EXPECT_EQ(std::get<1>(found[0]), c.flags);
    }
  }
}

TEST_F(RestorePin, CallerPlanesAreClearedUnrecordedAndLayerSetsFilled) {
  RouterTech *t = router_tech();
  TestPin p(400, {{1, 0, 0, 0.4, 0.4}});
  const YRECT &r = p.tiles[1].rect;
  std::vector<YTILEPLANE *> planes(t->nrouting + 1, nullptr);
  planes[2] = tmp2_tilesG[2];
  TILEDATA *full = tiledata(TD_OBS, 2, 0);
  Ytile_add(planes[2], &area, full);
  YDECK *deck = Ydeck_init();
  Ytile_history_enable(planes[2], deck);
  restore_pin(p.get(), 0x100, planes.data());
  EXPECT_EQ(Ydeck_size(deck), 0);
  EXPECT_TRUE(planes[2]->history_on);
  Ytile_history_disable(planes[2]);
  // The pin grown by M1's spacing is free on the other layer, the rest not.
  double s = U(0.2);
  auto at = [&](double x, double y) { return Ytile_find(planes[2], x, y)->data; };
  EXPECT_EQ(at(r.x1 - s + 1, r.y1), nullptr);
  EXPECT_EQ(at(r.x2 + s - 1, r.y2 + s - 1), nullptr);
  EXPECT_EQ(at(r.x2 + s + 1, r.y1), full);
  Ytile_add(planes[2], &area, nullptr);
  // Mode 0x800: the layer into the set, the contour grown by the full width.
  YSET *layers = Yset_init(1, t->nlayers);
  restore_pin(p.get(), 0x800 | 0x1000, layers);
  EXPECT_TRUE(Yset_member(layers, 1));
  EXPECT_EQ(Yset_size(layers), 1);
  EXPECT_TRUE(Yset_member(tmp_layersG, 1));
  auto found = tiles_in(ctilesG[1], area);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(same(std::get<0>(found[0]), grow(r, U(0.2))));
  EXPECT_EQ(std::get<1>(found[0]), 0x11);
  Yset_free(layers);
}

// ---------------------------------------------------------------- finding pin tiles and goals

TEST_F(RestorePin, FindingAPinsTile) {
  const int cut = router_tech()->nrouting + 1;
  int layer = 0;
  TestPin none(400, {});
  EXPECT_EQ(find_gpin_tile(PLANE_REAL, none.get(), &layer), nullptr);
  EXPECT_EQ(layer, 65535);
  EXPECT_EQ(find_gpin_tile(PLANE_REAL, nullptr, &layer), nullptr);
  TestPin on_cut(400, {{cut, 0, 0, 0.2, 0.2}});
  on_cut.paint();
  EXPECT_EQ(find_gpin_tile(PLANE_REAL, on_cut.get(), &layer), nullptr);
  EXPECT_EQ(layer, cut);
  TestPin p(405, {{1, 0, 0, 0.4, 0.4}});
  EXPECT_EQ(find_gpin_tile(PLANE_REAL, p.get(), &layer), nullptr);  // not painted yet
  p.paint();
  YTILE *t = find_gpin_tile(PLANE_REAL, p.get(), &layer);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(layer, 1);
  EXPECT_EQ(static_cast<TILEDATA *>(t->data)->net, net("s"));
  EXPECT_EQ(find_gpin_equiv_tile(PLANE_REAL, p.get(), &layer), t);
  // The routing view: realroute planes, the real ones under full repaint.
  EXPECT_EQ(find_tile(p.get(), &layer), nullptr);
  umodeG |= UMODE_FULL_REPAINT;
  EXPECT_EQ(find_tile(p.get(), &layer), t);
  umodeG &= ~UMODE_FULL_REPAINT;
}

TEST_F(PinTiles, SourceAndTargetGoalsOfANet) {
  YRBTREE *sources = nullptr, *targets = nullptr;
  EXPECT_EQ(find_source_target(net("s"), &sources, &targets), 0);  // one pin
  EXPECT_EQ(sources, nullptr);
  int n3 = net("n3");
  ASSERT_EQ(find_source_target(n3, &sources, &targets), 1);
  YGPIN *first = netarrayG[n3]->pins;
  for (auto [tree, p] : {std::pair{sources, first}, std::pair{targets, first->netnext}}) {
    ASSERT_EQ(Yrbtree_size(tree), 1);
    auto *g = static_cast<GOAL *>(Yrbtree_min(tree));
    int layer = 0;
    EXPECT_EQ(g->tile, find_gpin_tile(PLANE_REAL, p, &layer));
    EXPECT_EQ(g->layer, layer);
    EXPECT_EQ(g->data, g->tile->data);
    EXPECT_LE(g->rect.x1, rpin(p)->tiles[1].rect.x1);
    EXPECT_GE(g->rect.x2, rpin(p)->tiles[1].rect.x2);
    Yrbtree_free(tree, Ymalloc_free);
  }
}

// ---------------------------------------------------------------- contours

TEST_F(PinTiles, PinAndSubnetContours) {
  rmodeG |= RMODE_ASSIGNMENT_OFF;
  ASSERT_EQ(add_pins_to_array(nullptr), 0);
  RouterNet *n = rnet(net("n3"));
  SUBNET *s1 = subnetsG[n->subnets[1]], *s2 = subnetsG[n->subnets[2]];
  ROUTERPIN *first = s1->a, *middle = s1->b, *last = s2->b;
  ASSERT_EQ(middle, s2->a);
  s1->trunk_layer = s2->trunk_layer = 3;  // the M1 pins need a via up to the trunk
  for (ROUTERPIN *p : {first, middle, last}) pin_contour(p);
  double s = common_spacing(1, net("n3"), 0);
  // The first pin has no incoming, the last no outgoing connection, and a
  // middle pin widens a side only for a subnet whose layer is assigned.
  EXPECT_EQ(first->in_left, first->x - s);
  EXPECT_LT(first->out_left, first->x - s);
  EXPECT_EQ(last->out_right, last->x + s);
  EXPECT_GT(last->in_right, last->x + s);
  EXPECT_EQ(middle->in_left, middle->x - s);
  EXPECT_EQ(middle->out_right, middle->x + s);
  s2->state[0] = 1;
  pin_contour(middle);
  EXPECT_EQ(middle->out_right, last->in_right - last->x + middle->x);
  // The subnet spans from the left pin's incoming to the right pin's outgoing side.
  subnet_contour(s1);
  ROUTERPIN *left = s1->a_right_of_b ? s1->b : s1->a, *right = s1->a_right_of_b ? s1->a : s1->b;
  EXPECT_EQ(s1->xmin, left->in_left);
  EXPECT_EQ(s1->xmax, right->out_right);
  EXPECT_GT(s1->trunk_width, 0);
  umodeG |= UMODE_TRUNK_BY_PITCH;
  subnet_contour(s1);
  EXPECT_EQ(s1->trunk_width, 2 * router_tech()->pitch[3]);
  umodeG &= ~UMODE_TRUNK_BY_PITCH;
}

TEST_F(PinTiles, ScratchPlanesAreEmptied) {
  YRECT r = {U(500), 0, U(501), U(1)};
  tile_create(PLANE_TEMP, 1, &r, 1, TD_PIN);
  tile_create(PLANE_VTEMP, 2, &r, 1, TD_PIN);
  clean_tmp_database(PLANE_TEMP);
  EXPECT_TRUE(tiles_in(tmp_tilesG[1], r).empty());
  EXPECT_FALSE(tiles_in(vtmp_tilesG[2], {r.y1, r.x1, r.y2, r.x2}).empty());
  clean_tmp_database(PLANE_VTEMP);
  EXPECT_TRUE(tiles_in(vtmp_tilesG[2], {r.y1, r.x1, r.y2, r.x2}).empty());
}

}  // namespace

}  // namespace test_pin_tiles
