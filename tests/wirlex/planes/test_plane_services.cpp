// Services over the router's planes: undo levels and the route save list,
// contour rebuilds against a brute-force reference, wide-wire areas, tile
// access, tile type names and goal order.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "gcd_planes.h"
#include "route.h"
#include "router_seams.h"
#include "rules.h"
#include "service_seams.h"
#include "tech3_fixture.h"
#include "yquad.h"

namespace {

using Solid = std::tuple<double, double, double, double, void *>;

// The non-space tiles of a plane in the caller's coordinates.
std::vector<Solid> solid(YTILEPLANE *plane) {
  std::vector<Solid> out;
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
  for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t))
    if (t->data) {
      Ytile_rect_orient(plane, t, &r);
      out.emplace_back(r.x1, r.y1, r.x2, r.y2, t->data);
    }
  return out;
}

std::vector<std::vector<Solid>> real_planes() {
  std::vector<std::vector<Solid>> out;
  for (int l = 1; l <= router_tech()->nlayers; l++) out.push_back(solid(rtilesG[l]));
  return out;
}

// Where a plane holds anything, as a plane of one data word.
YTILEPLANE *coverage(YTILEPLANE *plane) {
  YTILEPLANE *c = _Ytile_init(nullptr, 0, 20, 0);
  for (auto &[x1, y1, x2, y2, d] : solid(plane)) {
    YRECT r = {x1, y1, x2, y2};
    Ytile_add(c, &r, reinterpret_cast<void *>(1));
  }
  return c;
}

std::vector<Solid> covered(YTILEPLANE *plane) {
  YTILEPLANE *c = coverage(plane);
  std::vector<Solid> out = solid(c);
  Ytile_free(c);
  return out;
}

YRECT R(double x1, double y1, double x2, double y2) { return {x1, y1, x2, y2}; }
// A rectangle given in microns.
YRECT U(double x1, double y1, double x2, double y2) {
  return {Yscale_in(x1), Yscale_in(y1), Yscale_in(x2), Yscale_in(y2)};
}

class PlaneServices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_tech3(); }
  void TearDown() override {
    backtrace_disable();
    while (backtrace_level() >= 0) backtrace_flush(backtrace_level());
    free_fat_data(1, 1);
    for (int kind = 1; kind <= PLANE_SPARE; kind <<= 1)
      for (int l = 1; l <= router_tech()->nlayers; l++) Ytile_empty(tile_plane(kind, l));
    umodeG &= ~UMODE_FULL_REPAINT;
    rmodeG &= ~RMODE_GLOBAL_DETAIL;
    routing_netG = 0;
  }
};

// ---------------------------------------------------------------- undo

// Random changes of the real planes: paints of metal, pins, obstacles and
// space, and area deletions.
void random_changes(std::mt19937 &rng, int n, double w, double h, int last_layer) {
  std::uniform_real_distribution<double> x(0, w), y(0, h), side(Yscale_in(0.05), Yscale_in(3));
  std::uniform_int_distribution<int> layer(1, last_layer), kind(0, 4), net(1, 40);
  const int flags[] = {0, TD_METAL, TD_PIN, TD_OBS, TD_VIA};
  for (int i = 0; i < n; i++) {
    double x1 = x(rng), y1 = y(rng);
    YRECT r = R(x1, y1, x1 + side(rng), y1 + side(rng));
    int k = kind(rng), l = layer(rng);
    if (i % 7 == 6)
      tile_delete_area(PLANE_REAL, l, &r, -1, -1, 0);
    else
      tile_create(PLANE_REAL, l, &r, flags[k] == TD_OBS ? 0 : net(rng), flags[k]);
  }
}

TEST_F(PlaneServices, LevelsNestAndFlushKeepsChanges) {
  EXPECT_EQ(backtrace_set(), 0);
  EXPECT_EQ(backtrace_set(), 1);
  YRECT a = R(0, 0, 100, 100);
  tile_create(PLANE_REAL, 1, &a, 3, TD_METAL);
  backtrace_flush(1);
  EXPECT_EQ(backtrace_level(), 0);
  backtrace_flush(0);
  EXPECT_EQ(backtrace_level(), -1);
  EXPECT_EQ(solid(rtilesG[1]).size(), 1u);
  EXPECT_EQ(backtrace_set(), 0);
}

TEST_F(PlaneServices, NegativeLevelsAreRefused) {
  struct Case {
    void (*call)(int);
    const char *text;
  } cases[] = {{backtrace_restore, "backtrace_restore"}, {backtrace_flush, "backtrace_flush"}};
  for (const Case &c : cases) {
    std::string out = ztest::captured([&] { c.call(-1); });
    EXPECT_NE(out.find("Called with negative level. Contact Halcyra."), std::string::npos) << out;
    EXPECT_NE(out.find(c.text), std::string::npos) << out;
    EXPECT_EQ(backtrace_level(), -1);
  }
}

// Restoring a level gives back the real planes tile for tile, for nested
// levels over gcd's metal, in the incremental and the full repaint modes.
TEST_F(PlaneServices, RestoreGivesBackEveryTile) {
  const GcdDesign &g = gcd_design();
  ASSERT_GT(g.shapes.size(), 1000u);
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full repaint" : "incremental");
    for (unsigned seed = 1; seed <= 3; seed++) {
      if (full) umodeG |= UMODE_FULL_REPAINT;
      paint_gcd();
      convert_to_contours(nullptr);
      std::mt19937 rng(seed);
      int last = full ? router_tech()->nlayers : router_tech()->nrouting;
      auto before = real_planes();
      ASSERT_EQ(backtrace_set(), 0);
      random_changes(rng, 150, g.width, g.height, last);
      if (!full) {
        auto middle = real_planes();
        ASSERT_EQ(backtrace_set(), 1);
        random_changes(rng, 150, g.width, g.height, last);
        EXPECT_NE(real_planes(), middle);
        backtrace_restore(1);
        EXPECT_EQ(real_planes(), middle);
      }
      EXPECT_NE(real_planes(), before);
      backtrace_restore(0);
      EXPECT_EQ(backtrace_level(), -1);
      EXPECT_EQ(real_planes(), before);
      // The contours cover what a full rebuild covers.  (Changes of the cut
      // layers are not followed into the routing layers' contours by an
      // incremental restore, so they are compared in the full mode only.)
      std::vector<std::vector<Solid>> restored;
      for (int l = 1; l <= 3; l++) restored.push_back(covered(ctilesG[l]));
      convert_to_contours(nullptr);
      for (int l = 1; l <= 3; l++) EXPECT_EQ(covered(ctilesG[l]), restored[l - 1]) << l;
      TearDown();
    }
  }
}

// One net's tiles are found without walking the whole plane: exactly the
// tiles the whole walk finds, in its order (the contours painted from them
// depend on that order); a net with no tile on a layer gets none.
TEST_F(PlaneServices, NetTilesAreTheWholeWalksInItsOrder) {
  const GcdDesign &g = gcd_design();
  paint_gcd();
  std::mt19937 rng(7);
  random_changes(rng, 400, g.width, g.height, router_tech()->nrouting);
  const int absent = 1 << 20;
  size_t compared = 0;
  for (int l = 1; l <= router_tech()->nrouting; l++) {
    std::map<int, std::vector<YTILE *>> walked;
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    for (YTILE *t = Ytile_enumerate(rtilesG[l], &all, nullptr); t; t = Ytile_enumerate(rtilesG[l], &all, t))
      if (t->data) walked[static_cast<TILEDATA *>(t->data)->net].push_back(t);
    for (auto &[net, tiles] : walked) {
      EXPECT_EQ(tiles_of_net(l, net), tiles) << "layer " << l << " net " << net;
      compared += tiles.size();
    }
    EXPECT_TRUE(tiles_of_net(l, absent).empty());
  }
  EXPECT_GT(compared, 1000u);
}

// Conversions over areas side by side paint many contours again: made
// together, each paint counting only where it is painted last, they leave
// every contour plane tile for tile as the conversions made in turn do,
// from stale contours over gcd's changed metal, for strips cut from one
// column, for areas on the layers in turn and for whole layers,
// for the net being routed and for none.
TEST_F(PlaneServices, ContoursConvertedTogetherAreThoseConvertedInTurn) {
  const GcdDesign &g = gcd_design();
  const int n = router_tech()->nrouting;
  for (int net : {0, 5}) {
    SCOPED_TRACE(net);
    paint_gcd();
    convert_to_contours(nullptr);
    std::mt19937 rng(11 + static_cast<unsigned>(net));
    random_changes(rng, 300, g.width, g.height, n);
    std::uniform_real_distribution<double> x(0, g.width), y(0, g.height), side(Yscale_in(0.1), Yscale_in(2));
    std::uniform_int_distribution<int> layer(1, n);
    std::vector<LayerArea> areas;
    for (int c = 0; c < 30; c++) {
      const int l = layer(rng);
      const double x1 = x(rng), y1 = y(rng), w = side(rng);
      for (int k = 0; k < 6; k++) areas.push_back({l, R(x1 + k * 7, y1 + k * 60, x1 + w - k * 5, y1 + (k + 1) * 60)});
      areas.push_back({layer(rng), R(x1, y1, x1 + side(rng), y1 + side(rng))});
    }
    // Every layer whole, more paints than are held at once, among the strips.
    for (int k = 0; k < 6; k++)
      for (int l = 1; l <= n; l++) areas.insert(areas.begin() + 100, {l, R(0, 0, g.width, g.height)});
    std::vector<YTILEPLANE *> stale(static_cast<size_t>(n) + 1, nullptr);
    std::vector<std::vector<Solid>> before, in_turn, together;
    for (int l = 1; l <= n; l++) {
      stale[static_cast<size_t>(l)] = Ytile_copy_plane(ctilesG[l]);
      before.push_back(solid(ctilesG[l]));
    }
    routing_netG = net;
    for (LayerArea a : areas) convert_single_contour(&a.area, a.layer, net);
    for (int l = 1; l <= n; l++) {
      in_turn.push_back(solid(ctilesG[l]));
      Ytile_free(ctilesG[l]);
      ctilesG[l] = stale[static_cast<size_t>(l)];
    }
    convert_contours_of(areas, net);
    for (int l = 1; l <= n; l++) together.push_back(solid(ctilesG[l]));
    EXPECT_NE(in_turn, before) << "the conversions change the contours";
    for (int l = 1; l <= n; l++)
      EXPECT_EQ(together[static_cast<size_t>(l) - 1], in_turn[static_cast<size_t>(l) - 1]) << "layer " << l;
    TearDown();
  }
}

// M3 needs its larger run-length spacing beside long shapes: the contour
// margin must reach that far, or a restore leaves their contours behind.
TEST_F(PlaneServices, RestoreClearsTheContoursOfLongShapes) {
  backtrace_set();
  YRECT a = U(1, 1, 3, 1.5), b = U(2, 1.2, 5, 4);
  tile_create(PLANE_REAL, 3, &a, 4, TD_METAL);
  tile_create(PLANE_REAL, 3, &b, 5, TD_PIN);
  tile_delete_area(PLANE_REAL, 3, &a, -1, -1, 0);
  backtrace_restore(0);
  EXPECT_TRUE(solid(rtilesG[3]).empty());
  EXPECT_TRUE(solid(ctilesG[3]).empty());
}

TEST_F(PlaneServices, AddedThenDeletedTileRestoresTheArea) {
  YRECT a = R(0, 0, 500, 500), b = R(100, 100, 300, 300);
  tile_create(PLANE_REAL, 2, &a, 4, TD_METAL);
  auto before = real_planes();
  backtrace_set();
  tile_create(PLANE_REAL, 2, &b, 9, TD_PIN);
  tile_delete_area(PLANE_REAL, 2, &b, -1, -1, 0);
  backtrace_restore(0);
  EXPECT_EQ(real_planes(), before);
}

TEST_F(PlaneServices, FullRepaintCopiesTheRealPlanesAtLevelZero) {
  umodeG |= UMODE_FULL_REPAINT;
  YRECT a = R(0, 0, 1000, 200);
  tile_create(PLANE_REAL, 1, &a, 3, TD_METAL);
  EXPECT_EQ(backtrace_set(), 0);
  EXPECT_EQ(solid(ntilesG[1]), solid(rtilesG[1]));
  EXPECT_FALSE(rtilesG[1]->history_on);
  YTILEPLANE *copy = ntilesG[1];
  backtrace_restore(0);
  EXPECT_EQ(rtilesG[1], copy);
  EXPECT_TRUE(solid(ntilesG[1]).empty());
  EXPECT_EQ(solid(ctilesG[1]).size(), 1u);  // contours rebuilt
  EXPECT_EQ(realroute_set(nullptr), nullptr);
}

TEST_F(PlaneServices, SaveListGrowsAtItsHundredthTile) {
  for (int i = 0; i < 99; i++) {
    YRECT r = R(i * 10, 0, i * 10 + 5, 5);
    tile_create(PLANE_REALROUTE, 1, &r, 2, TD_METAL);
  }
  RouteList *list = realroute_set(nullptr);
  EXPECT_EQ(list->count, 99);
  EXPECT_EQ(list->capacity, 100);
  YRECT r = R(0, 100, 5, 105);
  Ytile_empty(ntilesG[1]);
  tile_create(PLANE_REALROUTE, 1, &r, 2, TD_METAL);
  realroute_set(list);
  EXPECT_EQ(list->count, 100);
  EXPECT_EQ(list->capacity, 200);
  Ytile_empty(ntilesG[1]);
  realroute_restore(list);
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(solid(ntilesG[1]).size(), 100u);
  realroute_free(list);
}

TEST_F(PlaneServices, CleanOfACutOnlyRouteTouchesNoContour) {
  int cut = router_tech()->nrouting + 1;
  YRECT r = R(0, 0, 100, 100);
  tile_create(PLANE_REALROUTE, cut, &r, 2, TD_VIA);
  int pins = seams::restore_net_pins_calls;
  realroute_clean(2);
  EXPECT_TRUE(solid(ntilesG[cut]).empty());
  for (int l = 1; l <= 3; l++) EXPECT_TRUE(solid(ctilesG[l]).empty());
  EXPECT_EQ(seams::restore_net_pins_calls, pins);  // no net with own rules
}

// The wire areas a level added are taken back by its restore.
TEST_F(PlaneServices, RestoreDropsTheLevelsWireAreas) {
  backtrace_set();
  YRECT wide = U(0, 0, 1.5, 1.2);
  tile_create(PLANE_REAL, 2, &wide, 4, TD_METAL);
  fat_tile_process(Ytile_find(rtilesG[2], 10, 10), nullptr, 0);
  ASSERT_TRUE(fatG && fatG->wires[2]);
  EXPECT_EQ(Yquadrect_size(fatG->wires[2]), 1);
  backtrace_restore(0);
  EXPECT_EQ(Yquadrect_size(fatG->wires[2]), 0);
}

// The wire areas of a level still open above the one restored go with its
// metal; a level flushed before keeps its metal, and its areas with it.
TEST_F(PlaneServices, RestoreTakesTheWireAreasOfTheLevelsOpenAboveIt) {
  for (bool flushed : {false, true}) {
    SCOPED_TRACE(flushed ? "flushed" : "open");
    ASSERT_EQ(backtrace_set(), 0);
    ASSERT_EQ(backtrace_set(), 1);
    YRECT wide = U(0, 0, 1.5, 1.2);
    tile_create(PLANE_REAL, 2, &wide, 4, TD_METAL);
    fat_tile_process(Ytile_find(rtilesG[2], 10, 10), nullptr, 0);
    ASSERT_TRUE(fatG && fatG->wires[2]);
    ASSERT_EQ(Yquadrect_size(fatG->wires[2]), 1);
    if (flushed) backtrace_flush(1);
    backtrace_restore(0);
    EXPECT_EQ(backtrace_level(), -1);
    EXPECT_EQ(solid(rtilesG[2]).size(), flushed ? 1u : 0u);
    EXPECT_EQ(Yquadrect_size(fatG->wires[2]), flushed ? 1 : 0);
    TearDown();
  }
}

// ---------------------------------------------------------------- contours

TEST_F(PlaneServices, BloatRuleOnALayerWithoutWidthTable) {
  RouterTech *t = router_tech();
  ASSERT_EQ(t->half_width[1], Yscale_in(0.1));
  ASSERT_EQ(t->spacing[1], Yscale_in(0.2));
  ASSERT_EQ(t->eps, 1);
  const double w = 29999, o = 9999;  // 0.1 + (0.2 - eps); 0.1 - eps
  struct Case {
    int net, flags;
    YRECT grown;
  } cases[] = {
      {3, TD_METAL, R(-w, -w, 1000 + w, 200 + w)},
      {3, TD_PIN, R(-w, -w, 1000 + w, 200 + w)},
      {0, TD_OBS, R(-o, -o, 1000 + o, 200 + o)},
      {0, TD_KEEPIN, R(-o, -o, 1000 + o, 200 + o)},
  };
  for (const Case &c : cases) {
    YRECT r = R(0, 0, 1000, 200);
    tile_create(PLANE_REAL, 1, &r, c.net, c.flags);
    convert_to_contours(nullptr);
    auto got = solid(ctilesG[1]);
    ASSERT_EQ(got.size(), 1u) << c.flags;
    EXPECT_EQ(got[0], Solid(c.grown.x1, c.grown.y1, c.grown.x2, c.grown.y2, tiledata(c.flags, 1, c.net)));
    TearDown();
  }
}

TEST_F(PlaneServices, InterlayerRuleWithThePinOnlyBitAddsNothing) {
  YRECT r = R(0, 0, 100, 100);
  tile_create(PLANE_REAL, 2, &r, 5, TD_METAL);
  SpacingRule rule = {};
  rule.other = 2;
  rule.kind = RULE_INTERLAYER;
  rule.values[0] = rule.values[1] = 50;
  rule.flags = SRULE_PINS_ONLY;
  YRECT all = U(-10, -10, 10, 10);
  // 50 + 0.1 - eps on M1
  interlayer_bloat(&rule, 2, 1, &all);
  EXPECT_TRUE(solid(ctilesG[1]).empty());
  rule.flags = 0;
  interlayer_bloat(&rule, 2, 1, &all);
  EXPECT_EQ(solid(ctilesG[1]), std::vector<Solid>{Solid(-10049, -10049, 10149, 10149, tiledata(TD_OBS, 1, 0))});
}

TEST_F(PlaneServices, ConflictAreasMarkContourMetal) {
  rmodeG |= RMODE_GLOBAL_DETAIL;
  YRECT m = R(0, 0, 1000, 200), g = R(500, -1000, 600, 1000);
  tile_create(PLANE_REAL, 1, &m, 3, TD_METAL);
  Ytile_add(gtilesG[1], &g, reinterpret_cast<void *>(1));
  convert_to_contours(nullptr);
  YTILE *t = Ytile_find(ctilesG[1], 550, 0);
  ASSERT_TRUE(t && t->data);
  EXPECT_EQ(static_cast<TILEDATA *>(t->data)->flags, 0x11);
  EXPECT_EQ(static_cast<TILEDATA *>(Ytile_find(ctilesG[1], 400, 0)->data)->flags, TD_METAL);
  Ytile_empty(gtilesG[1]);
}

TEST_F(PlaneServices, LocalRebuildIsLimitedToARoutingLayerAndTheContourRouter) {
  YRECT r = R(0, 0, 100, 100);
  tile_create(PLANE_REAL, 1, &r, 3, TD_METAL);
  convert_single_contour(&r, router_tech()->nrouting + 1, 0);
  routerG = 2;
  convert_single_contour(&r, 1, 0);
  routerG = 1;
  EXPECT_TRUE(solid(ctilesG[1]).empty());
  convert_single_contour(&r, 1, 0);
  EXPECT_EQ(solid(ctilesG[1]).size(), 1u);
}

// A local rebuild repaints the contours of the shapes near the area it
// clears and no more: a wire just inside its reach, a legal spacing from a
// pin just beyond it, leaves the pin's contour over the pin's edge, as the
// whole rebuild paints it (the pin the later writer).
TEST_F(PlaneServices, ALocalRebuildLeavesAPinBeyondItsReachItsContour) {
  RouterTech *t = router_tech();
  const double m = contour_margin(1), reach = Yscale_in(1) + 2 * m;  // a 1 micron square's
  YRECT area = U(0, 0, 1, 1), wire = R(reach - Yscale_in(0.1), 0, reach + Yscale_in(0.1), Yscale_in(1));
  YRECT pin = R(wire.x2 + t->spacing[1], 0, wire.x2 + t->spacing[1] + Yscale_in(0.4), Yscale_in(1));
  tile_create(PLANE_REAL, 1, &wire, 3, TD_METAL);
  tile_create(PLANE_REAL, 1, &pin, 4, TD_PIN);
  convert_to_contours(nullptr);
  const double x = pin.x1 + t->half_width[1] / 2, y = Yscale_in(0.5);
  ASSERT_EQ(static_cast<TILEDATA *>(Ytile_find(ctilesG[1], x, y)->data)->net, 4);
  convert_single_contour(&area, 1, 0);
  TILEDATA *d = static_cast<TILEDATA *>(Ytile_find(ctilesG[1], x, y)->data);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->net, 4);
  EXPECT_TRUE(d->flags & TD_PIN);
}

// Random disjoint shapes on M1: the contour plane covers exactly the union
// of every shape grown by its margin, after a full rebuild and after local
// rebuilds around single changes.
TEST_F(PlaneServices, ContoursMatchTheGrownShapes) {
  struct Shape {
    YRECT r;
    int net, flags;
  };
  auto overlaps = [](const YRECT &a, const YRECT &b) {
    return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
  };
  auto reference = [](const std::vector<Shape> &shapes) {
    YTILEPLANE *p = _Ytile_init(nullptr, 0, 20, 0);
    for (const Shape &s : shapes) {
      double m = (s.flags & TD_OBS) ? 9999 : 29999;
      YRECT r = R(s.r.x1 - m, s.r.y1 - m, s.r.x2 + m, s.r.y2 + m);
      Ytile_add(p, &r, reinterpret_cast<void *>(1));
    }
    return p;
  };
  auto agree = [&](const std::vector<Shape> &shapes) {
    YTILEPLANE *want = reference(shapes), *got = coverage(ctilesG[1]);
    bool same = solid(want) == solid(got);
    Ytile_free(want);
    Ytile_free(got);
    return same;
  };
  for (unsigned seed = 1; seed <= 4; seed++) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pos(0, 200), len(1, 30), kind(0, 2), net(1, 9);
    const int flags[] = {TD_METAL, TD_PIN, TD_OBS};
    auto random_shape = [&](const std::vector<Shape> &shapes, Shape *out) {
      for (int tries = 0; tries < 100; tries++) {
        double x = pos(rng) * 5000.0, y = pos(rng) * 5000.0;
        Shape s = {R(x, y, x + len(rng) * 5000.0, y + len(rng) * 2000.0), net(rng), flags[kind(rng)]};
        if (s.flags == TD_OBS) s.net = 0;
        bool free = true;
        for (const Shape &o : shapes) free = free && !overlaps(o.r, s.r);
        if (free) return *out = s, true;
      }
      return false;
    };
    std::vector<Shape> shapes;
    Shape s;
    for (int i = 0; i < 120; i++)
      if (random_shape(shapes, &s)) {
        shapes.push_back(s);
        tile_create(PLANE_REAL, 1, &s.r, s.net, s.flags);
      }
    convert_to_contours(nullptr);
    ASSERT_TRUE(agree(shapes)) << "full rebuild, seed " << seed;
    for (int change = 0; change < 30; change++) {
      YRECT area;
      if (change % 2 && random_shape(shapes, &s)) {
        shapes.push_back(s);
        tile_create(PLANE_REAL, 1, &s.r, s.net, s.flags);
        area = s.r;
      } else {
        size_t i = rng() % shapes.size();
        area = shapes[i].r;
        tile_create(PLANE_REAL, 1, &area, 0, 0);
        shapes.erase(shapes.begin() + static_cast<long>(i));
      }
      convert_single_contour(&area, 1, 0);
      ASSERT_TRUE(agree(shapes)) << "local rebuild " << change << ", seed " << seed;
    }
    TearDown();
  }
}

// The colouring of a plane inside a window, as the tiles of a fresh plane.
std::vector<Solid> window_colours(YTILEPLANE *plane, const YRECT &w) {
  YTILEPLANE *c = _Ytile_init(nullptr, 0, 20, 0);
  for (auto &[x1, y1, x2, y2, d] : solid(plane)) {
    YRECT r = {std::max(x1, w.x1), std::max(y1, w.y1), std::min(x2, w.x2), std::min(y2, w.y2)};
    if (r.x1 < r.x2 && r.y1 < r.y2) Ytile_add(c, &r, d);
  }
  std::vector<Solid> out = solid(c);
  Ytile_free(c);
  return out;
}

// Thin random wires of many nets on M1 and M2, whose contours
// overlap everywhere (the shape painted last keeps the overlap): after
// random changes of the real planes around a window, the window painted
// alone holds on every layer what the whole rebuild paints there.
TEST_F(PlaneServices, WindowRebuildPaintsWhatTheWholeRebuildPaints) {
  RouterTech *t = router_tech();
  const int flags[] = {TD_METAL, TD_METAL, TD_PIN, TD_OBS};
  auto thin_wires = [&](std::mt19937 &rng, int n, double x0, double y0, double side) {
    std::uniform_real_distribution<double> x(x0, x0 + side), y(y0, y0 + side), len(Yscale_in(0.05), Yscale_in(1.8));
    for (int i = 0; i < n; i++) {
      // M1 and M2: M3's wires have wide areas along their length.
      int l = 1 + static_cast<int>(rng() % 2), f = flags[rng() % 4];
      double x1 = x(rng), y1 = y(rng), a = len(rng), b = Yscale_in(0.1);
      YRECT r = i % 2 ? R(x1, y1, x1 + a, y1 + b) : R(x1, y1, x1 + b, y1 + a);
      if (i % 9 == 8)
        tile_delete_area(PLANE_REAL, l, &r, -1, -1, 0);
      else
        tile_create(PLANE_REAL, l, &r, f == TD_OBS ? 0 : 1 + static_cast<int>(rng() % 30), f);
    }
  };
  int painted = 0;
  for (unsigned seed = 1; seed <= 40 && painted < 6; seed++) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    thin_wires(rng, 800, 0, 0, Yscale_in(40));
    convert_to_contours(nullptr);
    double x0 = Yscale_in(5 + seed % 20), y0 = Yscale_in(5 + seed % 13), side = Yscale_in(3 + seed % 5);
    YRECT window = R(x0, y0, x0 + side, y0 + side);
    thin_wires(rng, 20, x0, y0, side);
    // Contours left from before the changes, and wrong ones, inside the window.
    for (int l = 1; l <= t->nrouting; l++) tile_create(PLANE_CONTOUR, l, &window, 31, TD_METAL);
    if (convert_contours_in(window)) {
      painted++;
      std::vector<std::vector<Solid>> local;
      for (int l = 1; l <= t->nrouting; l++) local.push_back(window_colours(ctilesG[l], window));
      convert_to_contours(nullptr);
      for (int l = 1; l <= t->nrouting; l++)
        EXPECT_EQ(local[static_cast<size_t>(l) - 1], window_colours(ctilesG[l], window)) << "layer " << l;
    }
    TearDown();
  }
  EXPECT_EQ(painted, 6) << "windows without wide areas in reach";
}

// While the negotiating router runs, the contours are brought up to date
// only where the planes changed.  Thin wires of many nets on M1 and M2 and
// wide M2 plates (whose wider spacing only their stored wide areas give)
// change together: plates painted, cut and joined, thin wires on them and
// beside them.  Each refresh keeps its planes (it is not the whole
// rebuild), and its contours and its store of wide areas are those the
// whole rebuild then makes, on every layer.
TEST_F(PlaneServices, RefreshKeepsTheWideAreasAsTheWholeRebuildFindsThem) {
  RouterTech *t = router_tech();
  const int flags[] = {TD_METAL, TD_METAL, TD_PIN, TD_OBS};
  auto changes = [&](std::mt19937 &rng, int n, double x0, double y0, double side) {
    std::uniform_real_distribution<double> x(x0, x0 + side), y(y0, y0 + side), len(Yscale_in(0.05), Yscale_in(1.8)),
        plate(Yscale_in(0.6), Yscale_in(2.2));
    for (int i = 0; i < n; i++) {
      int l = 1 + static_cast<int>(rng() % 2), f = flags[rng() % 4];
      double x1 = x(rng), y1 = y(rng), a = len(rng), b = Yscale_in(0.1);
      YRECT r = i % 2 ? R(x1, y1, x1 + a, y1 + b) : R(x1, y1, x1 + b, y1 + a);
      if (i % 5 == 4) l = 2, f = TD_METAL, r = R(x1, y1, x1 + plate(rng), y1 + plate(rng));
      if (i % 9 == 8)
        tile_delete_area(PLANE_REAL, l, &r, -1, -1, 0);
      else
        tile_create(PLANE_REAL, l, &r, f == TD_OBS ? 0 : 1 + static_cast<int>(rng() % 30), f);
    }
  };
  auto all_colours = [&] {
    std::vector<std::vector<Solid>> out;
    const YRECT all = R(-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX);
    for (int l = 1; l <= t->nrouting; l++) out.push_back(window_colours(ctilesG[l], all));
    return out;
  };
  auto wide_areas = [&] {
    std::set<Solid> out;
    const YRECT all = R(-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX);
    for (int l = 1; l <= t->nrouting && fatG && fatG->wires; l++)
      for (void *v = fatG->wires[l] ? Yquadrect_enumerate(fatG->wires[l], &all, 1) : nullptr; v;
           v = Yquadrect_enumerate(fatG->wires[l], &all, 0)) {
        auto *e = static_cast<FatEntry *>(v);
        out.emplace(e->rect.x1, e->rect.y1, e->rect.x2, e->rect.y2, e->data);
      }
    return out;
  };
  // The interlayer rule of V1 is not logged by M1's changes: without it.
  SpacingRule **interlayer = t->interlayer_rules;
  t->interlayer_rules = nullptr;
  int held = 0, rounds = 0;
  for (unsigned seed = 1; seed <= 10; seed++) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    rmodeG |= RMODE_GLOBAL_DETAIL;
    changes(rng, 500, 0, 0, Yscale_in(20));
    convert_to_contours(nullptr);
    ASSERT_TRUE(fatG && fatG->wires && fatG->wires[2]);
    std::vector<YTILEPLANE *> before(ctilesG + 1, ctilesG + 1 + t->nrouting);
    for (int round = 0; round < 4; round++, rounds++) {
      double x0 = Yscale_in(2 + (seed + 5 * round) % 15), y0 = Yscale_in(2 + (seed + 3 * round) % 13);
      changes(rng, 15, x0, y0, Yscale_in(3));
      refresh_contours();
      std::vector<std::vector<Solid>> refreshed = all_colours();
      std::set<Solid> stored = wide_areas();
      if (std::equal(before.begin(), before.end(), ctilesG + 1)) held++;
      convert_to_contours(nullptr);
      ASSERT_EQ(stored, wide_areas()) << "round " << round;
      ASSERT_EQ(refreshed, all_colours()) << "round " << round;
      before.assign(ctilesG + 1, ctilesG + 1 + t->nrouting);
    }
    TearDown();
  }
  t->interlayer_rules = interlayer;
  EXPECT_EQ(held, rounds) << "refreshes that were not whole rebuilds";
}

// ---------------------------------------------------------------- wide areas

TEST_F(PlaneServices, WideWireAreas) {
  // M2 needs 0.5 beside wires 1 to 5 wide; M1 has no width table.
  YRECT a = U(0, 0, 1.5, 0.6), b = U(0, 0.6, 1.5, 1.2), obs = U(1.5, 0, 2.5, 1.2);
  tile_create(PLANE_REAL, 2, &a, 4, TD_METAL);
  tile_create(PLANE_REAL, 2, &b, 5, TD_METAL);
  tile_create(PLANE_REAL, 2, &obs, 0, TD_OBS);
  fat_tile_process(Ytile_find(rtilesG[2], 10, 10), nullptr, 0);
  ASSERT_TRUE(fatG && fatG->wires[2]);
  auto *e = static_cast<FatEntry *>(Yquadrect_enumerate(fatG->wires[2], &obs, 1));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::tie(e->rect.x1, e->rect.y1, e->rect.x2, e->rect.y2), std::make_tuple(0.0, 0.0, Yscale_in(1.5), Yscale_in(1.2)));
  EXPECT_EQ(Yquadrect_size(fatG->wires[2]), 1);

  YRECT m1 = U(0, 0, 5, 5);
  tile_create(PLANE_REAL, 1, &m1, 4, TD_METAL);
  fat_tile_process(Ytile_find(rtilesG[1], 10, 10), nullptr, 0);
  EXPECT_TRUE(!fatG->wires[1] || Yquadrect_size(fatG->wires[1]) == 0);

  // The wide area is bloated by its own spacing (500 - 1) after the tiles;
  // the tiles of both nets found it, and the areas are painted by net.
  convert_to_contours(nullptr);
  YTILE *t = Ytile_find(ctilesG[2], Yscale_in(-0.55), 10);
  ASSERT_TRUE(t && t->data);
  EXPECT_EQ(static_cast<TILEDATA *>(t->data)->net, 5);

  fat_pin_lua();  // drops both parts; no pins
  EXPECT_EQ(fatG, nullptr);
  YRECT pin = U(0, 0, 2, 2);
  tile_create(PLANE_REAL, 2, &pin, 6, TD_PIN);
  vmodeG |= VMODE_PIN_FAT_STALE;
  convert_to_contours(nullptr);
  EXPECT_FALSE(vmodeG & VMODE_PIN_FAT_STALE);
  ASSERT_TRUE(fatG && fatG->pins && fatG->pins[2]);
  fat_tile_process(Ytile_find(rtilesG[2], 10, 10), nullptr, 0);
  free_fat_data(1, 0);
  EXPECT_NE(fatG, nullptr);
  free_fat_data(0, 1);
  EXPECT_EQ(fatG, nullptr);
}

// A narrow tile is part of a wide area when uniform tiles widen it through
// a side; a wire narrow on both axes, or boxed in, has none.
TEST_F(PlaneServices, WideAreasThroughNarrowTiles) {
  struct Shape {
    YRECT rect;
    int net, flags;
  };
  struct Case {
    const char *name;
    int layer;
    std::vector<Shape> shapes;  // the first is the tile asked about
    bool wide;
  } cases[] = {
      {"lone narrow wire", 2, {{U(0, 0, 0.2, 8), 4, TD_METAL}}, false},
      {"wire beside a block", 2, {{U(0, 0, 0.2, 3), 4, TD_METAL}, {U(0.2, 0, 1.5, 3), 5, TD_METAL}}, true},
      {"strip under a block", 2, {{U(0, 0, 1.5, 0.2), 4, TD_METAL}, {U(0, 0.2, 1.5, 1.2), 5, TD_VIA}}, true},
      {"wire beside an obstacle", 2, {{U(0, 0, 0.2, 3), 4, TD_METAL}, {U(0.2, 0, 1.5, 3), 0, TD_OBS}}, false},
      {"long wire past the length threshold", 3, {{U(0, 0, 3, 0.4), 4, TD_METAL}}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (Shape s : c.shapes) tile_create(PLANE_REAL, c.layer, &s.rect, s.net, s.flags);
    const YRECT &first = c.shapes.front().rect;
    fat_tile_process(Ytile_find(rtilesG[c.layer], (first.x1 + first.x2) / 2, (first.y1 + first.y2) / 2), nullptr, 0);
    bool found = fatG && fatG->wires && fatG->wires[c.layer] && Yquadrect_size(fatG->wires[c.layer]) > 0;
    EXPECT_EQ(found, c.wide);
    TearDown();
  }
}

// Two abutting pin rails offset along their length are one shape twice as
// high where both lie, although neither tile lies whole in it.
TEST_F(PlaneServices, AbuttingPinsOffsetAlongTheirLengthMakeOneWideArea) {
  YRECT low = U(0, 0, 4, 0.6), high = U(1, 0.6, 6, 1.2);
  tile_create(PLANE_REAL, 2, &low, 6, TD_PIN);
  tile_create(PLANE_REAL, 2, &high, 6, TD_PIN);
  fat_pin_lua();
  ASSERT_TRUE(fatG && fatG->pins && fatG->pins[2]);
  YRECT all = U(-10, -10, 10, 10);
  std::vector<std::tuple<double, double, double, double>> got;
  for (void *v = Yquadrect_enumerate(fatG->pins[2], &all, 1); v; v = Yquadrect_enumerate(fatG->pins[2], &all, 0)) {
    const YRECT &r = static_cast<FatEntry *>(v)->rect;
    got.emplace_back(r.x1, r.y1, r.x2, r.y2);
  }
  const YRECT both = U(1, 0, 4, 1.2);
  EXPECT_EQ(got, (std::vector<std::tuple<double, double, double, double>>{{both.x1, both.y1, both.x2, both.y2}}));
}

TEST_F(PlaneServices, UniformityTests) {
  TILEDATA *metal = tiledata(TD_METAL, 1, 3), *pin = tiledata(TD_PIN, 1, 3), *obs = tiledata(TD_OBS, 1, 0);
  TILEDATA *ins = tiledata(TD_INSULATOR, 1, 7), *via = tiledata(TD_VIA, 1, 3);
  struct Case {
    int (*test)(void *, void *);
    void *a, *b;
    int want;
  } cases[] = {
      {fat_tile_cmp, metal, pin, 1},      {fat_tile_cmp, metal, obs, 0},     {fat_tile_cmp, nullptr, obs, 1},
      {fat_pin_cmp, pin, metal, 0},       {fat_pin_cmp, pin, ins, 1},        {fat_pin_cmp, nullptr, metal, 1},
      {fat_metal_cmp, metal, via, 1},     {fat_metal_cmp, metal, pin, 0},    {fat_metal_cmp, obs, nullptr, 1},
  };
  for (const Case &c : cases) EXPECT_EQ(c.test(c.a, c.b), c.want);
  routing_netG = 3;
  EXPECT_EQ(fat_pin_cmp(pin, ins), 0);  // insulators count as pins only beside other nets
}

TEST_F(PlaneServices, EnumerationOfAnObstacleGivesItOnce) {
  YRECT obs = R(0, 0, 100, 50), m = R(100, 0, 300, 50);
  tile_create(PLANE_REAL, 1, &obs, 0, TD_OBS);
  tile_create(PLANE_REAL, 1, &m, 3, TD_METAL);
  FatEnumContext c = {};
  YRECT out, *r = fat_tile_enum2(Ytile_find(rtilesG[1], 10, 10), &out, nullptr, &c);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::tie(r->x1, r->x2), std::make_tuple(0.0, 100.0));
  EXPECT_EQ(fat_tile_enum2(Ytile_find(rtilesG[1], 10, 10), &out, r, &c), nullptr);
  int areas = 0;
  YTILE *metal = Ytile_find(rtilesG[1], 150, 10);
  for (r = nullptr; (r = fat_tile_enum2(metal, &out, r, &c));) areas++;
  EXPECT_EQ(areas, 1);
}

// ---------------------------------------------------------------- tile names, access, goals

TEST_F(PlaneServices, TileTypeNames) {
  struct Case {
    unsigned flags;
    const char *text;
  } cases[] = {
      {0, "SPACE"},          {0x10, "METAL "},         {0x50, "INSULATOR "},   {0x401, "RIPUPV "},
      {0x400, "RIPUPH "},    {0x8004, "NO_JOG V "},    {0x8000, "NO_JOG H "},  {0x23, "ALTVIA3"},
      {0x120, "PIN VIA"},    {0x30, "METAL VIA"},      {0x60, "OBS VIA"},      {0x70, "INSULATOR VIA"},
      {0x2f, "ALTVIA15"},    {0x7000, "FAT_WIRE NONCORECELL UNDERSIZED "},   {0x3, ""},
      {0x8a00, "NO_JOG H CORRECTED FEED "}, {0x40, "OBS "}, {0x80, "KEEPIN "},
      {0x130, "PIN METAL VIA"}, {0x10020, "ERROR:UNKNOWN TYPE:65568"},
  };
  for (const Case &c : cases) EXPECT_STREQ(tell_tile_type(c.flags), c.text) << std::hex << c.flags;
}

TEST_F(PlaneServices, TileAccessNeedsSpaceOnSomeSide) {
  YRECT centre = R(100, 100, 200, 200);
  const YRECT ring[] = {R(0, 200, 300, 300), R(0, 0, 300, 100), R(0, 100, 100, 200), R(200, 100, 300, 200)};
  for (const YRECT &r : ring) {
    YRECT x = r;
    tile_create(PLANE_TEMP, 1, &x, 2, TD_METAL);
  }
  tile_create(PLANE_TEMP, 1, &centre, 3, TD_METAL);
  YTILE *t = Ytile_find(tmp_tilesG[1], 150, 150);
  EXPECT_EQ(check_tile_access(t), 0);
  rmodeG |= RMODE_GLOBAL_DETAIL;
  EXPECT_EQ(check_tile_access(t), 1);
  rmodeG &= ~RMODE_GLOBAL_DETAIL;
  for (const YRECT &r : ring) {
    YRECT hole = R(r.x1 + 120, r.y1, r.x1 + 130, r.y2);  // a gap in one side
    if (r.x2 - r.x1 < 200) hole = R(r.x1, r.y1 + 40, r.x2, r.y1 + 50);
    tile_create(PLANE_TEMP, 1, &hole, 0, 0);
    EXPECT_EQ(check_tile_access(Ytile_find(tmp_tilesG[1], 150, 150)), 1);
    tile_create(PLANE_TEMP, 1, &hole, 2, TD_METAL);
  }
}

TEST_F(PlaneServices, GoalOrder) {
  YTILE a = {}, b = {};
  GOAL ga = {}, gb = {};
  ga.tile = &a, gb.tile = &b;
  struct Case {
    double ax, ay, bx, by;
    unsigned short la, lb;
    int want;
  } cases[] = {
      {0, 0, 1, 0, 1, 1, -1}, {0, 5, 0, 1, 1, 1, 1},   {0, 0, 0.000001, 0.000001, 2, 1, 1},
      {0, 0, 0, 0, 1, 1, 0},  {0, 0, 0, 0, 1, 65535, -1},
  };
  for (const Case &c : cases) {
    a.x = c.ax, a.y = c.ay, b.x = c.bx, b.y = c.by;
    ga.layer = c.la, gb.layer = c.lb;
    EXPECT_EQ(compare_goals(&ga, &gb), c.want);
    ContourGoal ca = {c.la, &a}, cb = {c.lb, &b};
    EXPECT_EQ(compare_cntr_goals(&ca, &cb), c.want);
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- epsilon tiles

class EpsilonTiles : public PlaneServices {
 protected:
  void TearDown() override {
    RouterTech *t = router_tech();
    t->alt_width_on[1] = 0;
    rmodeG &= ~RMODE_ROUTE_UNDERSIZE_PINS;
    PlaneServices::TearDown();
  }
  static void temp(YRECT r, int net, int flags) { tile_create(PLANE_TEMP, 1, &r, net, flags); }
};

TEST_F(EpsilonTiles, APinOneWireWideGivesItsCentreLine) {
  temp(R(0, 0, 100000, 20000), 3, TD_PIN);  // M1 wires are 20000 wide
  create_epsilon_src_targets(3, 1, 1);
  EXPECT_EQ(routing_netG, 3);
  EXPECT_TRUE(solid(tmp_tilesG[1]).empty());
  EXPECT_TRUE(solid(ctilesG[1]).empty());
  const std::vector<Solid> centre = {Solid(9999, 9999, 90001, 10001, tiledata(TD_PIN, 1, 3))};
  EXPECT_EQ(solid(tmp2_tilesG[1]), centre);
  Ytile_empty(tmp2_tilesG[1]);
  temp(R(0, 0, 100000, 20000), 3, TD_PIN);
  create_epsilon_src_targets(3, 1, 0);
  EXPECT_TRUE(solid(tmp2_tilesG[1]).empty());
  EXPECT_EQ(solid(ctilesG[1]), centre);
}

TEST_F(EpsilonTiles, UndersizedPiecesNeedUndersizedRouting) {
  RouterTech *t = router_tech();
  t->alt_width_on[1] = 1;
  double saved[2] = {t->alt_width[1], t->alt_width_vert[1]};
  t->alt_width[1] = t->alt_width_vert[1] = 30000;  // the net's wire is wider than the layer's
  struct Case {
    YRECT piece;
    int flags;
    bool undersized_routing;
    std::vector<Solid> want;
  } cases[] = {
      {R(0, 0, 25001, 25001), TD_PIN | TD_UNDERSIZED, true,
       {Solid(12499, 12499, 12501, 12501, tiledata(TD_PIN | TD_UNDERSIZED, 1, 3))}},
      {R(0, 0, 25001, 25001), TD_PIN | TD_UNDERSIZED, false, {}},
      {R(0, 0, 25001, 25001), TD_PIN, true, {}},
      {R(0, 0, 15000, 25000), TD_PIN | TD_UNDERSIZED, true, {}},  // below the layer's width
  };
  for (const Case &c : cases) {
    if (c.undersized_routing) rmodeG |= RMODE_ROUTE_UNDERSIZE_PINS;
    temp(c.piece, 3, c.flags);
    create_epsilon_src_targets(3, 1, 1);
    EXPECT_EQ(solid(tmp2_tilesG[1]), c.want);
    Ytile_empty(tmp2_tilesG[1]);
    rmodeG &= ~RMODE_ROUTE_UNDERSIZE_PINS;
  }
  t->alt_width[1] = saved[0], t->alt_width_vert[1] = saved[1];
}

TEST_F(EpsilonTiles, KeepinsInsulatorsAndNetZeroGiveNothing) {
  temp(R(0, 0, 100000, 40000), 3, TD_KEEPIN);
  temp(R(0, 50000, 100000, 90000), 3, TD_INSULATOR);
  temp(R(0, 100000, 100000, 140000), 0, TD_PIN);
  create_epsilon_src_targets(3, 1, 1);
  EXPECT_TRUE(solid(tmp2_tilesG[1]).empty());
  std::string out = ztest::captured([] { create_epsilon_src_targets(0, 1, 0); });
  EXPECT_NE(out.find("Net is 0.  Please report."), std::string::npos) << out;
  EXPECT_EQ(routing_netG, 3);  // unchanged
}

}  // namespace

namespace {

// ---------------------------------------------------------------- point vias

class PointVias : public PlaneServices {
 protected:
  void SetUp() override { seams::via_rule_points.clear(); }
  int check(YRECT area) {
    RouterTech *t = router_tech();
    RouterVia *via = t->up_vias[1][1];
    int node = 1;
    return point_via_check(&node, &area, 3, 2, via, 0, 0, 0, 0, 0);
  }
};

TEST_F(PointVias, CandidatesFollowTheAreasShape) {
  RouterTech *t = router_tech();
  double p = std::max(t->pitch[1], t->pitch[2]);
  EXPECT_EQ(check(R(0, 0, p / 2, p / 2)), 1);
  ASSERT_EQ(seams::via_rule_points.size(), 1u);  // the snapped centre only
  EXPECT_EQ(seams::via_rule_points[0].x1, Yscale_remove_epsilon(p / 4));
  seams::via_rule_points.clear();
  EXPECT_EQ(check(R(0, 0, 10 * p, p / 2)), 1);
  EXPECT_EQ(seams::via_rule_points.size(), 11u);  // each grid line in x
  for (const YRECT &b : seams::via_rule_points) EXPECT_EQ(b.y1, Yscale_remove_epsilon(p / 4));
}

TEST_F(PointVias, OtherNetsBlockAndTheNetsPinsDoNot) {
  RouterTech *t = router_tech();
  double p = std::max(t->pitch[1], t->pitch[2]);
  YRECT area = R(0, 0, p / 2, p / 2), under = R(-p, -p, 2 * p, 2 * p);
  tile_create(PLANE_REAL, 1, &under, 3, TD_PIN);
  EXPECT_EQ(check(area), 1);
  tile_create(PLANE_REAL, 1, &under, 4, TD_PIN);
  EXPECT_EQ(check(area), 0);
}

}  // namespace
