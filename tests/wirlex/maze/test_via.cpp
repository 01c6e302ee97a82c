// Via expansion and the via rules on the three-metal technology: the
// placement's regions next to other nets' metal, obstacles, cuts and
// enclosure rules, stacking, the length limits at a via, the missing and
// excluded vias, the orientation passes and the precision limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <set>
#include <vector>

#include "../planes/tech3_fixture.h"
#include "maze.h"
#include "pins.h"
#include "ydeck.h"
#include "yhash.h"
#include "yheap.h"
#include "ymalloc.h"

#include "../verify/unlinked_stubs.h"

namespace test_via {

namespace {

YRECT R(double x1, double y1, double x2, double y2) { return {x1, y1, x2, y2}; }
bool same_rect(const YRECT &a, const YRECT &b) {
  return std::abs(a.x1 - b.x1) < 1e-6 && std::abs(a.y1 - b.y1) < 1e-6 && std::abs(a.x2 - b.x2) < 1e-6 &&
         std::abs(a.y2 - b.y2) < 1e-6;
}

std::string text(const YRECT &r) {
  char b[128];
  std::snprintf(b, sizeof b, "(%g %g %g %g)", r.x1, r.y1, r.x2, r.y2);
  return b;
}

// Layers of the shapes in the cases: the routing layers by number, the two
// cut layers by these codes.
constexpr int kV1 = -1, kV2 = -2;

class Via : public ::testing::Test {
 protected:
  void SetUp() override {
    load_tech3();
    t_ = router_tech();
    via12_ = via_named("via12");
    via23_ = via_named("via23");
    ASSERT_TRUE(via12_ && via23_);
    saved_nets_ = netarrayG, saved_count_ = numnetsG;
    for (int i = 1; i <= 3; i++) array_[i] = &nets_[i];
    // Nets 1 and 2 are routed; net 3 has no pins to connect: its metal is
    // fixed routing.
    nets_[1].npins = nets_[2].npins = 2;
    netarrayG = array_;
    numnetsG = 3;
    saved_umode_ = umodeG, saved_rmode_ = rmodeG, saved_vmode_ = vmodeG, saved_prune_ = bbox_pruneG;
    umodeG = (umodeG & ~(UMODE_FAST | UMODE_ALLOW_ERRORS | UMODE_VIA_ORIENTATION)) | UMODE_FULL_REPAINT;
    rmodeG &= ~(RMODE_RELAXED_SEARCH | RMODE_DIRECT_CONTOURS);
    vmodeG &= ~VMODE_PREFILTER;
    bbox_pruneG = -2;
    ctx_.net = 1;
    ctx_.open = new_open_set();
  }
  void TearDown() override {
    while (auto *n = static_cast<EXPAND *>(Yheapsimpd_deletemin(ctx_.open))) free_expand(n);
    free_open_set(ctx_.open);
    for (EXPAND *n : made_) free_expand(n);
    for (int l = 1; l <= t_->nlayers; l++)
      for (int kind : {PLANE_REAL, PLANE_REALROUTE, PLANE_CONTOUR, PLANE_TEMP})
        if (YTILEPLANE *p = tile_plane(kind, l)) Ytile_empty(p);
    netarrayG = saved_nets_, numnetsG = saved_count_;
    umodeG = saved_umode_, rmodeG = saved_rmode_, vmodeG = saved_vmode_, bbox_pruneG = saved_prune_;
  }

  int layer_of(int code) { return code == kV1 ? via12_->cut : code == kV2 ? via23_->cut : code; }
  void put(int code, YRECT r, int net, int flags) { tile_create(PLANE_REAL, layer_of(code), &r, net, flags); }

  // A node on the free contour tile of `layer` at (x, y).
  EXPAND *node_at(int layer, double x, double y) {
    EXPAND *n = new_expand(Ytile_find(tile_plane(PLANE_CONTOUR, layer), x, y), nullptr, layer, DIR_START);
    made_.push_back(n);
    return n;
  }

  // The via boxes of the nodes in the deck, which is emptied and freed.
  std::vector<YRECT> boxes(YDECK *deck) {
    std::vector<YRECT> out;
    while (auto *n = static_cast<EXPAND *>(Ydeck_dequeue(deck))) out.push_back(n->via_box), made_.push_back(n);
    Ydeck_free(deck);
    std::sort(out.begin(), out.end(), [](const YRECT &a, const YRECT &b) { return a.x1 < b.x1 || (a.x1 == b.x1 && a.y1 < b.y1); });
    return out;
  }

  // The via boxes placed from the node to M3.
  std::vector<YRECT> boxes_up(EXPAND *p) {
    YDECK *deck = Ydeck_init();
    via_place_candidates(&ctx_, p, 3, deck);
    return boxes(deck);
  }
  static bool same(const std::vector<YRECT> &x, const std::vector<YRECT> &y) {
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), same_rect);
  }

  // The names of the vias placed from the node to M2, in placement order.
  std::vector<std::string> vias_placed(EXPAND *p) {
    YDECK *deck = Ydeck_init();
    via_place_candidates(&ctx_, p, 2, deck);
    std::vector<std::string> names;
    while (auto *n = static_cast<EXPAND *>(Ydeck_dequeue(deck))) names.push_back(n->via->name), made_.push_back(n);
    Ydeck_free(deck);
    return names;
  }
  // The flags of the vias up from M1, which a case changes and puts back.
  std::vector<unsigned char> up_via_flags() {
    std::vector<unsigned char> flags;
    for (int i = 1; i <= t_->up_via_count[1]; i++) flags.push_back(t_->up_vias[1][i]->flags);
    return flags;
  }
  void set_up_via_flags(const std::vector<unsigned char> &flags) {
    for (int i = 1; i <= t_->up_via_count[1]; i++) t_->up_vias[1][i]->flags = flags[static_cast<size_t>(i - 1)];
  }

  // A free M2 tile 0..3000 x 0..1000 and M3 tiles split by obstacle columns
  // at 1000 and 2000: three via targets over it.
  EXPAND *three_targets() {
    YRECT wall = N(-1e6, -1e6, 1e6, 1e6), room = N(0, 0, 3000, 1000);
    tile_create(PLANE_CONTOUR, 2, &wall, 0, TD_OBS);
    tile_create(PLANE_CONTOUR, 2, &room, 0, 0);
    for (double x : {1000.0, 2000.0}) {
      YRECT column = N(x, -1e6, x + 100, 1e6);
      tile_create(PLANE_CONTOUR, 3, &column, 0, TD_OBS);
    }
    return node_at(2, nm(500), nm(500));
  }

  RouterTech *t_ = nullptr;
  RouterVia *via12_ = nullptr, *via23_ = nullptr;
  MAZECTX ctx_ = {};
  std::vector<EXPAND *> made_;

 private:
  RouterNet nets_[4] = {};
  YNET *array_[4] = {};
  YNET **saved_nets_ = nullptr;
  int saved_count_ = 0, saved_umode_ = 0, saved_rmode_ = 0, saved_vmode_ = 0;
  double saved_prune_ = 0;
};

struct Shape {
  int layer;  // routing layer, or kV1 / kV2
  YRECT rect;
  int net, flags;
};

struct PlacementCase {
  const char *name;
  int from, to;
  YRECT overlap;
  std::vector<Shape> shapes;
  int result;
  std::vector<YRECT> regions;  // sorted by low x
  int rmode = 0, umode = 0;    // set for the case
};

// Net 1 places the via; via12 for M1 -> M2, via23 for M2 -> M3.  In
// nanometres: spacings M1 and M2 200, V1 cuts 250 apart, V1 to M1 50;
// via12's cut is 200 square and its M1 enclosure 300 x 200.  The shrink
// margin is one internal unit.
TEST_F(Via, PlacementKeepsTheRegionsTheRulesAllow) {
  const YRECT b = N(0, 900, 2000, 1100);
  const std::vector<PlacementCase> cases = {
      {"free area", 1, 2, b, {}, 1, {b}},
      // 2100 - (200 spacing + 150 enclosure), plus the margin.
      {"another net's metal too close for the enclosure", 1, 2, b, {{1, N(2100, 0, 2300, 2000), 2, TD_METAL}}, 1,
       {YRECT{0, nm(900), nm(1750) + 1, nm(1100)}}},
      {"the net's own metal does not block", 1, 2, b, {{1, N(2100, 0, 2300, 2000), 1, TD_METAL}}, 1, {b}},
      // 2000 - 150 enclosure, and the cut to M1 rule gives the same.
      {"an obstacle", 1, 2, b, {{1, N(2000, -1000, 3000, 3000), 0, TD_OBS}}, 1, {YRECT{0, nm(900), nm(1850) + 1, nm(1100)}}},
      // 2000 - (100 half cut + 250 cut spacing).
      {"cut spacing to another net's via", 1, 2, b, {{kV1, N(2000, 900, 2200, 1100), 2, TD_VIA}}, 1,
       {YRECT{0, nm(900), nm(1650) + 1, nm(1100)}}},
      {"another net's cut over the whole overlap", 1, 2, N(900, 950, 1100, 1050),
       {{kV1, N(900, 900, 1100, 1100), 2, TD_VIA}}, 0, {}},
      {"the design-error search overlooks other nets' metal and cuts",
       1,
       2,
       N(900, 950, 1100, 1050),
       {{kV1, N(900, 900, 1100, 1100), 2, TD_VIA}, {1, N(900, 900, 1100, 1100), 2, TD_VIA}},
       1,
       {N(900, 950, 1100, 1050)},
       RMODE_RELAXED_SEARCH,
       UMODE_ALLOW_ERRORS},
      {"but not obstacles", 1, 2, N(900, 950, 1100, 1050), {{1, N(0, 0, 2000, 2000), 0, TD_OBS}}, 0, {},
       RMODE_RELAXED_SEARCH, UMODE_ALLOW_ERRORS},
      {"nor fixed routing", 1, 2, N(900, 950, 1100, 1050), {{1, N(0, 0, 2000, 2000), 3, TD_PIN}}, 0, {},
       RMODE_RELAXED_SEARCH, UMODE_ALLOW_ERRORS},
      // Enclosure of V2 by M2 of 100: a thin wire of the net blocks the
      // centres within 100 + 100 of it (half the cut and the rule); wide
      // metal does not.
      {"enclosure strips of a thin wire", 2, 3, b, {{2, N(1000, -5000, 1200, 5000), 1, TD_METAL}}, 1,
       {YRECT{0, nm(900), nm(800) + 1, nm(1100)}, YRECT{nm(1400) - 1, nm(900), nm(2000), nm(1100)}}},
      {"enclosure of wide metal", 2, 3, b, {{2, N(500, -5000, 1500, 5000), 1, TD_METAL}}, 1, {b}},
      // A via of net 2 at (1000, 1000) under the new via.
      {"different-net stacking",
       2,
       3,
       N(990, 990, 1010, 1010),
       {{kV1, N(900, 900, 1100, 1100), 2, TD_VIA}, {2, N(900, 850, 1100, 1150), 2, TD_VIA}},
       0,
       {}},
      // The same via of the net itself: the stacking rule gives its centre back.
      {"same-net stacking",
       2,
       3,
       N(990, 990, 1010, 1010),
       {{kV1, N(900, 900, 1100, 1100), 1, TD_VIA}, {2, N(0, 0, 2000, 2000), 1, TD_METAL}},
       1,
       {YRECT{nm(1000) - 1, nm(1000) - 1, nm(1000) + 1, nm(1000) + 1}}},
  };
  for (const PlacementCase &c : cases) {
    SCOPED_TRACE(c.name);
    for (const Shape &s : c.shapes) put(s.layer, s.rect, s.net, s.flags);
    rmodeG |= c.rmode, umodeG |= c.umode;
    EXPAND *p = node_at(c.from, nm(1000), nm(1000));
    YTILE *u = Ytile_find(tile_plane(PLANE_CONTOUR, c.to), nm(1000), nm(1000));
    YRECT overlap = c.overlap;
    double offsets[4] = {0, 0, 0, 0};
    YDECK *deck = Ydeck_init();
    int result = check_oversize_via(p, &overlap, 1, c.to, nullptr, offsets, deck, 0, u, 1);
    rmodeG &= ~c.rmode, umodeG &= ~c.umode;
    EXPECT_EQ(result, c.result);
    std::vector<YRECT> got = boxes(deck);
    ASSERT_EQ(got.size(), c.regions.size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_TRUE(same_rect(got[i], c.regions[i])) << text(got[i]);
    for (int l = 1; l <= t_->nlayers; l++) {
      Ytile_empty(tile_plane(PLANE_REAL, l));
      // Mode 1 leaves the temporary planes empty.
      YRECT all = N(-1e7, -1e7, 1e7, 1e7);
      for (YTILE *k = Ytile_enumerate(tile_plane(PLANE_TEMP, l), &all, nullptr); k;
           k = Ytile_enumerate(tile_plane(PLANE_TEMP, l), &all, k))
        EXPECT_EQ(k->data, nullptr) << "layer " << l;
    }
  }
}

TEST_F(Via, MadeNodesCarryTheViaAndTheirKind) {
  EXPAND *p = node_at(1, 0, 0);
  YRECT pin = N(0, 0, 500, 500);
  tile_create(PLANE_CONTOUR, 2, &pin, 1, TD_PIN);
  YTILE *u = Ytile_find(tile_plane(PLANE_CONTOUR, 2), 100, 100);
  YRECT overlap = pin;
  double offsets[4] = {0, 0, 0, 0};
  YDECK *deck = Ydeck_init();
  ASSERT_EQ(check_oversize_via(p, &overlap, 1, 2, via12_, offsets, deck, 8, u, 1), 1);
  auto *n = static_cast<EXPAND *>(Ydeck_dequeue(deck));
  ASSERT_NE(n, nullptr);
  made_.push_back(n);
  EXPECT_EQ(n->via, via12_);
  EXPECT_EQ(n->direction, DIR_VIA_UP);
  EXPECT_EQ(n->layer, 2);
  EXPECT_EQ(n->flags & EXP_CLASS, 8);
  EXPECT_TRUE(n->flags & EXP_PIN);
  EXPECT_FALSE(n->flags & EXP_VIA_MOVED);
  EXPECT_EQ(n->parent, p);
  Ydeck_free(deck);
}

// A width table on the via's layer: 0.2 apart, 0.4 for metal 0.25 wide or
// more.  Neither via12's enclosure (0.3 x 0.2 on M1, 0.2 x 0.3 on M2) nor
// the net's own 0.1 bar is that wide, but the two side by side are, once
// they span 0.25 across the bar: placed so, the joined metal must keep 0.4
// from another net's shape; centred on the bar, or clear of it, the
// enclosure keeps the ordinary spacing.  The M2 bar is upright and the
// enclosure joins it along x; the M1 bar lies flat and is joined along y.
TEST_F(Via, AnEnclosureJoinedWithTheNetsOwnBarKeepsTheSpacingTheirWidthAsks) {
  double high[] = {0, nm(249), YTILE_MAX}, low[] = {0, 0, nm(250)};
  double narrow[] = {0, nm(200)}, wide[] = {0, nm(400)}, *rows[] = {nullptr, narrow, wide};
  struct Probe {
    double across;  // the centre's coordinate across the bar
    bool free;
  };
  // Bar 1000..1100 across, another net's shape from 1600; centres within
  // the spacing of that shape are blocked in any case from 1300 on.
  const std::vector<Probe> probes = {{925, true},    // joined the far side: the bar is 0.5 from the shape
                                     {1050, true},   // over the bar: 0.2 across, not wide
                                     {1175, false},  // joined towards the shape: 0.3 across, 0.35 from it
                                     {1250, true},   // clear of the bar
                                     {1350, false}};
  for (int layer : {2, 1}) {
    SCOPED_TRACE(layer);
    const bool upright = layer == 2;
    auto turned = [&](YRECT r) { return upright ? r : YRECT{r.y1, r.x1, r.y2, r.x2}; };
    LayerSpacing table{layer, 2, 1, nm(200), nm(200), high, low, nullptr, rows};
    LayerSpacing *saved = t_->spacing_rec[layer];
    t_->spacing_rec[layer] = &table;
    put(layer, turned(N(1000, -2000, 1100, 4000)), 1, TD_PIN);
    put(layer, turned(N(1600, -2000, 1700, 4000)), 2, TD_METAL);
    EXPAND *p = node_at(1, nm(1000), nm(1000));
    YTILE *u = Ytile_find(tile_plane(PLANE_CONTOUR, 2), nm(1000), nm(1000));
    YRECT overlap = turned(N(900, 900, 1400, 1100));
    double offsets[4] = {0, 0, 0, 0};
    YDECK *deck = Ydeck_init();
    check_oversize_via(p, &overlap, 1, 2, via12_, offsets, deck, 0, u, 1);
    const std::vector<YRECT> regions = boxes(deck);
    for (const Probe &c : probes) {
      SCOPED_TRACE(c.across);
      YRECT at = turned(N(c.across, 1000, c.across, 1000));
      const bool free = std::any_of(regions.begin(), regions.end(), [&](const YRECT &r) {
        return r.x1 <= at.x1 && at.x1 <= r.x2 && r.y1 <= at.y1 && at.y1 <= r.y2;
      });
      EXPECT_EQ(free, c.free);
    }
    t_->spacing_rec[layer] = saved;
    for (int l = 1; l <= t_->nlayers; l++) Ytile_empty(tile_plane(PLANE_REAL, l));
  }
}

TEST_F(Via, DifferentNetStackingCutsTheLargestPiece) {
  SpacingRule rule = {};
  rule.other = via12_->cut;
  for (double &v : rule.values) v = nm(50);
  put(kV1, N(900, 900, 1100, 1100), 2, TD_VIA);
  struct {
    YRECT region;
    bool result;
    YRECT left;
  } cases[] = {
      // via23's cut (centred, 200 wide) and the rule take the centres 750..1250.
      {N(0, 900, 2200, 1100), true, YRECT{nm(1250) - 1, nm(900), nm(2200), nm(1100)}},
      {N(0, 900, 2000, 1100), true, YRECT{0, nm(900), nm(750) + 1, nm(1100)}},  // a tie: the first,
      {N(800, 900, 1150, 1100), false, N(0, 0, 0, 0)},
      {N(3000, 900, 4000, 1100), true, N(3000, 900, 4000, 1100)},
  };
  for (auto &c : cases) {
    YRECT r = c.region;
    EXPECT_EQ(diffnet_stack_check(&rule, &r, nullptr, via23_), c.result) << text(c.region);
    if (c.result) {
      EXPECT_TRUE(same_rect(r, c.left)) << text(r);
    }
  }
}

TEST_F(Via, LengthLimitsTrimTheRegion) {
  std::vector<double> none(t_->nrouting + 1, -1.0), path = none, xl = none, yl = none;
  double *saved[3] = {t_->path_limit, t_->x_limit, t_->y_limit};
  t_->path_limit = path.data(), t_->x_limit = xl.data(), t_->y_limit = yl.data();
  const YRECT e = R(0, 0, 100, 100);
  struct {
    const char *name;
    double path, x, y, run_x, run_y;
    YRECT region;
    int result;
    YRECT left;
  } cases[] = {
      {"overlapping region", 100, 100, 100, 0, 0, R(50, 50, 200, 200), 0, R(50, 50, 200, 200)},
      {"x gap, path budget", 3000, -1, -1, 0, 0, R(1000, 0, 5000, 100), 0, R(1000, 0, 3100, 100)},
      {"both gaps share 0.7 of what remains", 3000, -1, -1, 500, 500, R(1000, 1000, 5000, 5000), 0,
       R(1000, 1000, 1500, 1500)},
      {"the share is rounded", 1001, -1, -1, 0, 0, R(500, 500, 5000, 5000), 0, R(500, 500, 801, 801)},
      {"x limit less the x run", -1, 2000, -1, 500, 0, R(1000, 0, 5000, 100), 0, R(1000, 0, 1600, 100)},
      {"y limit", -1, -1, 1500, 0, 0, R(0, 1000, 100, 5000), 0, R(0, 1000, 100, 1600)},
      {"y gap across: x range held to the entry's", 3000, -1, -1, 0, 0, R(-500, 1000, 600, 2000), 0,
       R(-500, 1000, 600, 2000)},
      {"out of reach: the cut is empty", 500, -1, -1, 0, 0, R(1000, 0, 5000, 100), 1, R(0, 0, 0, 0)},
      {"no limit on the layer", -1, -1, -1, 0, 0, R(1000, 0, 5000, 100), 0, R(1000, 0, 5000, 100)},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    path[1] = c.path, xl[1] = c.x, yl[1] = c.y;
    YRECT entry = e, r = c.region;
    EXPECT_EQ(via_length_limits(&entry, &r, c.run_x, c.run_y, 1), c.result);
    if (!c.result) {
      EXPECT_TRUE(same_rect(r, c.left)) << text(r);
    }
  }
  t_->path_limit = saved[0], t_->x_limit = saved[1], t_->y_limit = saved[2];
}

TEST_F(Via, RegionOutOfReachOfALengthLimitGivesNoNode) {
  std::vector<double> path(t_->nrouting + 1, -1.0), run_x(t_->nrouting + 1, 0.0), run_y(t_->nrouting + 1, 0.0);
  double *saved = t_->path_limit;
  t_->path_limit = path.data();
  EXPAND *p = node_at(1, 0, 0);
  p->entry = N(0, 0, 100, 100);
  p->acc_x = run_x.data(), p->acc_y = run_y.data();
  YTILE *u = Ytile_find(tile_plane(PLANE_CONTOUR, 2), 0, 0);
  auto placed = [&](double limit, double run) {
    path[1] = limit, run_x[1] = run;
    YRECT b = N(1000, 0, 3000, 100);
    double offsets[4] = {0, 0, 0, 0};
    YDECK *deck = Ydeck_init();
    int result = check_oversize_via(p, &b, 1, 2, via12_, offsets, deck, 0, u, 1);
    std::vector<YRECT> got = boxes(deck);
    EXPECT_EQ(static_cast<size_t>(result), got.size());
    return got;
  };
  EXPECT_EQ(placed(-1, 0).size(), 1u);
  std::vector<YRECT> near = placed(nm(1500), 0);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_TRUE(same_rect(near[0], N(1000, 0, 1600, 100))) << text(near[0]);
  EXPECT_TRUE(placed(nm(1500), nm(800)).empty()) << "what was run already counts";
  EXPECT_TRUE(placed(nm(500), 0).empty());
  t_->path_limit = saved;
  p->acc_x = p->acc_y = nullptr;
}

TEST_F(Via, PairWithoutViasReportsOncePerAttempt) {
  int up = t_->up_via_count[1], down = t_->down_via_count[2];
  t_->up_via_count[1] = t_->down_via_count[2] = 0;
  EXPAND *p = node_at(1, 0, 0);
  YTILE *u = Ytile_find(tile_plane(PLANE_CONTOUR, 2), 0, 0);
  int results = 0, placed = 0;
  std::string out = ztest::captured([&] {
    for (int attempt = 0; attempt < 2; attempt++) {
      YRECT b = R(0, 0, 1000, 1000);
      double offsets[4] = {0, 0, 0, 0};
      results += check_oversize_via(p, &b, 1, 2, nullptr, offsets, nullptr, 0, u, 1);
    }
    YDECK *deck = Ydeck_init();
    placed = via_place_candidates(&ctx_, p, 2, deck);
    Ydeck_free(deck);
  });
  t_->up_via_count[1] = up, t_->down_via_count[2] = down;
  EXPECT_EQ(results, 0);
  EXPECT_EQ(placed, 0);
  EXPECT_EQ(count_of(out, "No valid via information for layer:"), 2) << out;
  EXPECT_EQ(count_of(out, "check_oversize_via"), 2) << out;
}

TEST_F(Via, ViaWithWrongCutLayersIsRefusedCleanly) {
  EXPAND *p = node_at(1, 0, 0);
  YTILE *u = Ytile_find(tile_plane(PLANE_CONTOUR, 2), 0, 0);
  for (int cut : {0, 1, 2, t_->nlayers + 5}) {
    RouterVia bad = *via12_;
    bad.cut = cut;
    YRECT b = R(0, 0, 1000, 1000);
    double offsets[4] = {0, 0, 0, 0};
    YDECK *deck = Ydeck_init();
    EXPECT_EQ(check_oversize_via(p, &b, 1, 2, &bad, offsets, deck, 0, u, 1), 0) << cut;
    EXPECT_EQ(Ydeck_size(deck), 0);
    Ydeck_free(deck);
  }
  RouterVia other_pair = *via23_;  // joins M2 and M3, asked for M1 -> M2
  YRECT b = R(0, 0, 1000, 1000);
  double offsets[4] = {0, 0, 0, 0};
  EXPECT_EQ(check_oversize_via(p, &b, 1, 2, &other_pair, offsets, nullptr, 0, u, 1), 0);
}

TEST_F(Via, ExcludedViasAreNotPlaced) {
  ASSERT_GE(t_->up_via_count[1], 2);
  const std::vector<unsigned char> saved = up_via_flags();
  EXPAND *p = node_at(1, 0, 0);
  RouterVia *bar = via_named("via12_bar");
  // The default via only: the other one is excluded by default.
  EXPECT_EQ(vias_placed(p), std::vector<std::string>{"via12"});
  via12_->flags |= 0x20;
  bar->flags &= ~0x30;
  EXPECT_EQ(vias_placed(p), std::vector<std::string>{"via12_bar"});
  bar->flags |= 0x10;
  EXPECT_TRUE(vias_placed(p).empty());
  set_up_via_flags(saved);
}

// via12_bar has via12's cut and metal around via12's on both layers: with
// both in use only via12 is tried, unless the larger metal may be needed
// (a minimum area on one of the layers, as tech3 gives M2) or the two cost
// differently.
TEST_F(Via, ALargerViaIsTriedOnlyWhereItsMetalMayMatter) {
  const std::vector<unsigned char> saved = up_via_flags();
  EXPAND *p = node_at(1, 0, 0);
  auto vias_placed = [&] {
    const std::vector<std::string> names = this->vias_placed(p);
    return std::set<std::string>(names.begin(), names.end());
  };
  RouterVia *bar = via_named("via12_bar");
  bar->flags &= ~0x30;  // in use
  EXPECT_EQ(vias_placed(), (std::set<std::string>{"via12", "via12_bar"}));
  double *areas = t_->min_area;
  std::vector<double> none(static_cast<size_t>(t_->nlayers) + 1, 0.0);
  t_->min_area = none.data();
  EXPECT_EQ(vias_placed(), (std::set<std::string>{"via12"}));
  const double cost = bar->cost;
  bar->cost = via12_->cost / 2;
  EXPECT_EQ(vias_placed(), (std::set<std::string>{"via12", "via12_bar"}));
  bar->cost = cost;
  t_->min_area = areas;
  set_up_via_flags(saved);
}

TEST_F(Via, OrientationPassesAddFourPlacementsPerTile) {
  ASSERT_EQ(t_->up_via_count[2], 1);
  EXPAND *p = three_targets();
  auto place = [&] {
    YDECK *deck = Ydeck_init();
    via_place_candidates(&ctx_, p, 3, deck);
    std::vector<EXPAND *> out;
    while (auto *n = static_cast<EXPAND *>(Ydeck_dequeue(deck))) out.push_back(n), made_.push_back(n);
    Ydeck_free(deck);
    return out;
  };
  EXPECT_EQ(place().size(), 3u);
  int saved = t_->via_orientation;
  t_->via_orientation = 1;
  EXPECT_EQ(place().size(), 3u) << "passes only for a try that asks for them";
  umodeG |= UMODE_VIA_ORIENTATION;
  std::vector<EXPAND *> nodes = place();
  ASSERT_EQ(nodes.size(), 15u);
  // The plain placements, then one pass after another.
  const unsigned char blocks[5][2] = {{0, 0}, {0x10, 0x10}, {0x01, 0x10}, {0x01, 0x01}, {0x10, 0x01}};
  for (size_t i = 0; i < nodes.size(); i++) {
    EXPECT_EQ(nodes[i]->blocks[0], blocks[i / 3][0]) << i;
    EXPECT_EQ(nodes[i]->blocks[1], blocks[i / 3][1]) << i;
  }
  EXPECT_EQ(via23_->flags2 & 0x7e, 0) << "orientation bits cleared afterwards";
  // A tile already reached is skipped by the plain placement only.
  vmodeG |= VMODE_PREFILTER;
  YHASH *saved_visited = mz_searchG.visited;
  mz_searchG.visited = Yhash_init_pointer(16);
  YTILE *reached = Ytile_find(tile_plane(PLANE_CONTOUR, 3), nm(500), nm(500));
  Yhash_insert(mz_searchG.visited, reached, reached);
  std::vector<EXPAND *> filtered = place();
  // Without the passes no node lands on it either.
  umodeG &= ~UMODE_VIA_ORIENTATION;
  std::vector<EXPAND *> plain = place();
  umodeG |= UMODE_VIA_ORIENTATION;
  Yhash_free(mz_searchG.visited, nullptr, nullptr);
  mz_searchG.visited = saved_visited;
  ASSERT_EQ(filtered.size(), 14u);
  EXPECT_NE(filtered[0]->tile, reached);
  EXPECT_NE(filtered[1]->tile, reached);
  EXPECT_EQ(filtered[2]->tile, reached);
  ASSERT_EQ(plain.size(), 2u);
  for (EXPAND *n : plain) EXPECT_NE(n->tile, reached);
  via23_->flags |= 0x10;
  EXPECT_TRUE(place().empty());
  via23_->flags &= ~0x10;
  t_->via_orientation = saved;
}

TEST_F(Via, PrecisionLimitQueuesTheBestNodesOnly) {
  EXPAND *p = three_targets();
  p->entry = N(0, 0, 10, 1000);  // entered at the left end: the leftmost via is nearest
  int saved = via_expand_limitG;
  auto queued = [&] {
    std::vector<EXPAND *> out;
    while (auto *n = static_cast<EXPAND *>(Yheapsimpd_deletemin(ctx_.open))) out.push_back(n);
    return out;
  };
  via_expand_limitG = 0;
  via_expander(&ctx_, p, 3);
  std::vector<EXPAND *> all = queued();
  EXPECT_EQ(all.size(), 3u);
  for (EXPAND *n : all) free_expand(n);
  via_expand_limitG = 1;
  via_expander(&ctx_, p, 3);
  std::vector<EXPAND *> best = queued();
  ASSERT_EQ(best.size(), 1u);
  EXPECT_LT(best[0]->rect.x2, nm(1001)) << text(best[0]->rect);
  free_expand(best[0]);
  via_expand_limitG = saved;
}

TEST_F(Via, NetBoxPrunesTheTargets) {
  EXPAND *p = three_targets();
  RouterNet *n = rnet(1);
  n->xmin = 0, n->xmax = nm(900), n->ymin = 0, n->ymax = nm(1000);
  bbox_pruneG = 0;
  YDECK *deck = Ydeck_init();
  EXPECT_EQ(via_place_candidates(&ctx_, p, 3, deck), 1);
  std::vector<YRECT> got = boxes(deck);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_LE(got[0].x2, nm(1000));
  n->xmin = nm(5000), n->xmax = nm(6000);
  deck = Ydeck_init();
  EXPECT_EQ(via_place_candidates(&ctx_, p, 3, deck), 0);
  Ydeck_free(deck);
}

}  // namespace

namespace {

// A same-net rule between the two cut layers, with spacing s in x and y.
SpacingRule cut_rule(double s, int stack) {
  SpacingRule r = {};
  r.layer = via_named("via12")->cut;
  r.other = via_named("via23")->cut;
  r.stack = static_cast<unsigned char>(stack);
  for (double &v : r.values) v = s;
  return r;
}

TEST_F(Via, SameNetRuleMovesTheLastQualifyingSideOfTheViaBox) {
  // The node entered M2 through via12 with this via box; the rule box is
  // the box grown by 11 - 1 and covers the region, so a side must move:
  // low x by 60, high x by 110, high y by 110 or low y by 60 (in that order).
  struct {
    const char *name;
    YRECT via_box, region;
    double offsets_in[4];
    int result;
    double offsets_out[4];
  } cases[] = {
      {"low y is the last that fits", R(0, 0, 100, 100), R(0, 0, 50, 50), {0, 0, 0, 0}, 0, {0, 60, 0, 0}},
      {"a flat box can only move low x", R(0, 0, 100, 40), R(0, 0, 50, 40), {0, 0, 0, 0}, 0, {60, 0, 0, 0}},
      {"an earlier move fixes the side", R(0, 0, 100, 100), R(0, 0, 50, 50), {0, 0, -5, 0}, 1, {0, 0, -5, 0}},
  };
  SpacingRule rule = cut_rule(11, 0);
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPAND p = {};
    p.layer = 2, p.via = via12_, p.via_box = c.via_box, p.flags = EXP_BY_VIA;
    double offsets[4];
    std::copy(c.offsets_in, c.offsets_in + 4, offsets);
    ViaRegion carved = {nullptr, c.region};
    EXPECT_EQ(samenet_check_rules(&carved, via23_, &p, &p, &p.via_box, &c.region, nullptr, nullptr, offsets, 0, 0,
                                  &rule, 0),
              c.result);
    for (int i = 0; i < 4; i++) EXPECT_EQ(offsets[i], c.offsets_out[i]) << i;
    // carved.plane is the checks' scratch plane, kept for the next region: not ours to free.
  }
}

TEST_F(Via, SameNetRuleFailsOnAnAncestorAndLetsAStackStand) {
  SpacingRule rule = cut_rule(11, 1);
  EXPAND a = {}, p = {};
  a.layer = 2, a.via = via12_, a.via_box = R(0, 0, 100, 100), a.flags = EXP_BY_VIA;
  p.layer = 2, p.parent = &a;
  YRECT region = R(0, 0, 50, 50);
  double offsets[4] = {0, 0, 0, 0};
  ViaRegion carved = {nullptr, region};
  EXPECT_EQ(samenet_check_rules(&carved, via23_, &a, &p, &a.via_box, &region, nullptr, nullptr, offsets, 0, 0, &rule, 1),
            1);
  stack_vias_okG = 0;
  EXPECT_EQ(samenet_check_rules(&carved, via23_, &a, &a, &a.via_box, &region, nullptr, nullptr, offsets, 0, 0, &rule, 1),
            0);
  EXPECT_EQ(stack_vias_okG, 1);
  EXPECT_EQ(carved.plane, nullptr) << "a permitted stack carves nothing";
  std::string out = ztest::captured([&] {
    samenet_check_rules(&carved, nullptr, &a, &a, &a.via_box, &region, nullptr, nullptr, offsets, 0, 0, &rule, 0);
  });
  EXPECT_EQ(count_of(out, "Logic error.  Please report."), 1) << out;
  EXPECT_EQ(count_of(out, "samenet_check_rules"), 1) << out;
}

TEST_F(Via, SameNetCheckWithoutAViaForTheAncestorFails) {
  int up = t_->up_via_count[1];
  t_->up_via_count[1] = 0;
  EXPAND start = {}, p = {};
  start.layer = 1, start.direction = DIR_START;
  p.layer = 2, p.parent = &start, p.flags = EXP_BY_VIA;
  YRECT region = R(0, 0, 50, 50);
  double offsets[4] = {0, 0, 0, 0};
  bool result = true;
  std::string out = ztest::captured(
      [&] { result = samenet_expansion_check(1, &p, via23_->cut, &region, offsets, 3, nullptr, via23_, 0); });
  t_->up_via_count[1] = up;
  EXPECT_FALSE(result);
  EXPECT_TRUE(same_rect(region, R(0, 0, 50, 50)));
  EXPECT_EQ(count_of(out, "No valid via information for layer:"), 1) << out;
  EXPECT_EQ(count_of(out, "samenet_expansion_check"), 1) << out;
}

// The design-error search lets a path cross other nets' metal and overlooks
// the same-net rules, but a via it places on the net's own via below keeps
// the rule that the technology derives from M2's minimum area: the global
// router commits such a path as it is, and a via23 standing on a via12
// leaves only the two pads on M2.
TEST_F(Via, TheDesignErrorSearchKeepsTheMinimumAreaRuleToTheViaBelow) {
  EXPAND *below = node_at(1, nm(1000), nm(1000));
  EXPAND *p = new_expand(Ytile_find(tile_plane(PLANE_CONTOUR, 2), nm(1000), nm(1000)), below, 2, DIR_VIA_UP);
  made_.push_back(p);
  p->via = via12_, p->via_box = N(1000, 1000, 1000, 1000), p->flags |= EXP_BY_VIA;
  const YRECT overlap = N(0, 0, 2000, 2000);
  auto placed = [&](int rmode, int umode) {
    rmodeG |= rmode, umodeG |= umode;
    YRECT b = overlap;
    double offsets[4] = {0, 0, 0, 0};
    YDECK *deck = Ydeck_init();
    check_oversize_via(p, &b, 1, 3, via23_, offsets, deck, 0, Ytile_find(tile_plane(PLANE_CONTOUR, 3), nm(1000), nm(1000)),
                       1);
    rmodeG &= ~rmode, umodeG &= ~umode;
    return boxes(deck);
  };
  const std::vector<YRECT> kept = placed(0, 0), relaxed = placed(RMODE_RELAXED_SEARCH, UMODE_ALLOW_ERRORS);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_FALSE(same_rect(kept[0], overlap)) << "the rule keeps the via off the one below";
  EXPECT_TRUE(same(relaxed, kept)) << (relaxed.empty() ? "none" : text(relaxed[0]));
}

TEST_F(Via, ClosestGoalPlacementWithoutGoalsSaysSo) {
  EXPAND *p = node_at(1, 0, 0);
  YTILE *u = Ytile_find(tile_plane(PLANE_CONTOUR, 2), 0, 0);
  YRECT b = N(0, 0, 1000, 1000);
  double offsets[4] = {0, 0, 0, 0};
  int result = 0;
  std::string out = ztest::captured([&] { result = check_oversize_via(p, &b, 1, 2, via12_, offsets, nullptr, 0, u, 1); });
  EXPECT_EQ(result, 1) << "the region passed the rules";
  EXPECT_TRUE(same_rect(b, N(0, 0, 1000, 1000))) << "but is not chosen";
  EXPECT_EQ(count_of(out, "Why no goal?"), 1) << out;
}

// Of the regions left, the one whose via comes closest to the goal is
// chosen, whichever side of the node's tile the goal lies on.
TEST_F(Via, ClosestGoalPlacementChoosesTheRegionNearestTheGoal) {
  // A thin wire of the net on M2 leaves a region below it and one above it
  // for a via23; M3 runs horizontally, so the goals lie below and above.
  put(2, N(-5000, 1000, 5000, 1200), 1, TD_METAL);
  const struct {
    const char *side;
    YRECT goal;
    bool above;
  } cases[] = {{"goal above", N(900, 3000, 1100, 3500), true}, {"goal below", N(900, -1500, 1100, -1000), false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.side);
    YTILE goal_tile = {};
    GOAL goal = {3, nullptr, &goal_tile, c.goal, nullptr, false};
    YRBTREE *goals = new_goal_tree();
    Yrbtree_insert(goals, &goal);
    hcost_init_targets(goals);
    EXPAND *p = node_at(2, nm(1000), nm(1000));
    p->entry = N(900, 0, 1100, 2000);
    YRECT b = p->entry;
    double offsets[4] = {0, 0, 0, 0};
    int result = 0;
    std::string out = ztest::captured([&] {
      result = check_oversize_via(p, &b, 1, 3, via23_, offsets, nullptr, 0,
                                  Ytile_find(tile_plane(PLANE_CONTOUR, 3), nm(1000), nm(1000)), 1);
    });
    hcost_release_targets(goals);
    Yrbtree_free(goals, nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(c.above ? b.y1 > nm(1200) : b.y2 < nm(1000)) << text(b);
    EXPECT_EQ(count_of(out, "Why no goal?"), 0) << out;
  }
}

TEST_F(Via, IllegalViasOfAPathAreMarked) {
  YRECT room = N(0, 0, 1000, 1000);
  for (int layer : {1, 2}) {
    YRECT wall = N(-1e5, -1e5, 1e5, 1e5);
    tile_create(PLANE_CONTOUR, layer, &wall, 0, TD_OBS);
    tile_create(PLANE_CONTOUR, layer, &room, 0, 0);
  }
  auto path_marks = [&] {
    ClSegment *first = clseg_new(), *via = clseg_new();
    first->next = via, via->prev = first;
    first->layer = 1, first->tile = Ytile_find(tile_plane(PLANE_CONTOUR, 1), nm(500), nm(500)), first->area = room;
    via->layer = 2, via->tile = Ytile_find(tile_plane(PLANE_CONTOUR, 2), nm(500), nm(500)), via->area = room;
    via->state = CL_VIA, via->via = via12_;
    ztest::captured([&] { check_illegal_via(first, 1); });
    int marks[2] = {first->state, via->state};
    free_clpath(first);
    return std::vector<int>(marks, marks + 2);
  };
  EXPECT_EQ(path_marks(), (std::vector<int>{0, CL_VIA}));
  put(1, N(-1e4, -1e4, 1e4, 1e4), 0, TD_OBS);  // the room is full of obstacle on M1
  EXPECT_EQ(path_marks(), (std::vector<int>{0, CL_VIA | 0x30}));
}

TEST_F(Via, TargetTestRefusesTilesTheViaMayNotEnter) {
  YRECT room = N(0, 0, 3000, 1000);
  YRECT wall = N(-1e5, -1e5, 1e5, 1e5);
  tile_create(PLANE_CONTOUR, 1, &wall, 0, TD_OBS);
  tile_create(PLANE_CONTOUR, 1, &room, 0, 0);
  // M2 over the room: a target pin of the net, another net's pin, an
  // obstacle and free space.
  YRECT own = N(0, 0, 500, 1000), other = N(700, 0, 1200, 1000), obstacle = N(1400, 0, 1900, 1000);
  tile_create(PLANE_CONTOUR, 2, &own, 1, TD_PIN);
  tile_create(PLANE_CONTOUR, 2, &other, 2, TD_PIN);
  tile_create(PLANE_CONTOUR, 2, &obstacle, 0, TD_OBS);
  YHASH *saved = mz_searchG.targets;
  mz_searchG.targets = Yhash_init_pointer(16);
  YTILE *own_tile = Ytile_find(tile_plane(PLANE_CONTOUR, 2), nm(100), nm(100));
  Yhash_insert(mz_searchG.targets, own_tile, own_tile);
  EXPAND *p = node_at(1, nm(100), nm(100));
  YDECK *deck = Ydeck_init();
  via_place_candidates(&ctx_, p, 2, deck);
  std::vector<YRECT> entered = boxes(deck);
  Yhash_free(mz_searchG.targets, nullptr, nullptr);
  mz_searchG.targets = saved;
  // The target pin, the free space between the pins, and right of the obstacle.
  ASSERT_EQ(entered.size(), 4u);
  EXPECT_LE(entered[0].x2, nm(500));
  EXPECT_GE(entered[1].x1, nm(500));
  EXPECT_LE(entered[1].x2, nm(700));
  EXPECT_GE(entered[2].x1, nm(1200));
  EXPECT_LE(entered[2].x2, nm(1400));
  EXPECT_GE(entered[3].x1, nm(1900));
  for (EXPAND *n : made_) {
    if (n->layer == 2) {
      EXPECT_EQ(n->tile == own_tile, (n->flags & EXP_PIN) != 0);
    }
  }
}

// Free space runs to the plane's limit, and a via may be tried in the
// middle of it, far beyond the design: it is placed as a walk of the plane
// places it, after a via near the design, without indexing every cell
// between the two.
TEST_F(Via, AViaFarOutInFreeSpaceIsPlacedAsThePlaneWalkPlacesIt) {
  const double limit = YTILE_MAX / 2;
  YRECT everywhere = {-limit, -limit, limit, limit}, near = N(0, 0, 3000, 1000);
  // M2's free column reaches the limit; M3 is free near the design and in
  // one strip halfway out.
  YRECT column = {nm(4000), nm(0), nm(7000), limit}, strip = {nm(4000), limit / 2, nm(7000), limit / 2 + nm(600)};
  for (int l : {2, 3}) {
    tile_create(PLANE_CONTOUR, l, &everywhere, 0, TD_OBS);
    tile_create(PLANE_CONTOUR, l, &near, 0, 0);
  }
  tile_create(PLANE_CONTOUR, 2, &column, 0, 0);
  tile_create(PLANE_CONTOUR, 3, &strip, 0, 0);
  put(2, N(3300, 200, 3500, 800), 2, 0);
  EXPAND *a = node_at(2, nm(500), nm(500)), *b = node_at(2, nm(5500), nm(500));
  auto placed = [&](EXPAND *p) {
    YDECK *deck = Ydeck_init();
    via_place_candidates(&ctx_, p, 3, deck);
    return boxes(deck);
  };
  const std::vector<YRECT> walked_a = placed(a), walked_b = placed(b);
  ASSERT_FALSE(walked_b.empty());
  YHASH *saved_visited = mz_searchG.visited;
  mz_searchG.visited = Yhash_init_pointer(16);  // as within a search, whose walks are filed in cells
  via_walks_reset();
  const std::vector<YRECT> filed_a = placed(a), filed_b = placed(b);
  EXPECT_LT(via_walks_cells(), 1L << 22) << "the cells up to the far via are not indexed";
  via_walks_reset();
  Yhash_free(mz_searchG.visited, nullptr, nullptr);
  mz_searchG.visited = saved_visited;
  auto same = [](const std::vector<YRECT> &x, const std::vector<YRECT> &y) {
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), same_rect);
  };
  EXPECT_TRUE(same(filed_a, walked_a));
  EXPECT_TRUE(same(filed_b, walked_b)) << text(walked_b[0]);
  EXPECT_GT(walked_b[0].y1, limit / 4) << "tried far out";
}

// The tiles filed in cells outlive the search, kept or not, and follow the
// real plane: a metal painted after the first search blocks the second as
// a walk of the plane finds it, one painted far off changes nothing, and
// placements before and after equal the walks'.  Turning keeping off
// forgets them.
TEST_F(Via, FiledWalksSeeTheRealPlaneChangeBetweenSearches) {
  for (int keep : {1, 0}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    EXPAND *p = three_targets();
    put(2, N(1400, -5000, 1600, 5000), 2, TD_METAL);
    auto placed = [&] { return boxes_up(p); };
    const std::vector<YRECT> walked_before = placed();
    YHASH *saved_visited = mz_searchG.visited;
    mz_searchG.visited = Yhash_init_pointer(16);  // as within a search, whose walks are filed in cells
    via_walks_keep(keep);
    via_walks_reset();
    const std::vector<YRECT> kept_before = placed();
    via_walks_reset();  // the search ends; the next begins
    const long cells = via_walks_cells();
    put(2, N(60000, 60000, 60200, 70000), 2, TD_METAL);
    via_walks_reset();
    const std::vector<YRECT> kept_far = placed();
    via_walks_reset();
    put(2, N(400, -5000, 600, 5000), 2, TD_METAL);
    via_walks_reset();
    const std::vector<YRECT> kept_after = placed();
    via_walks_keep(0);
    const long forgotten = via_walks_cells();
    Yhash_free(mz_searchG.visited, nullptr, nullptr);
    mz_searchG.visited = saved_visited;
    const std::vector<YRECT> walked_after = placed();
    EXPECT_GT(cells, 0) << "the cells outlive the search";
    EXPECT_EQ(forgotten, 0);
    EXPECT_TRUE(same(kept_before, walked_before));
    EXPECT_TRUE(same(kept_far, walked_before));
    EXPECT_TRUE(same(kept_after, walked_after));
    EXPECT_FALSE(same(walked_after, walked_before)) << "the metal painted between the searches blocks";
    for (int l = 1; l <= t_->nlayers; l++)
      if (YTILEPLANE *plane = tile_plane(PLANE_REAL, l)) Ytile_empty(plane);
  }
}

// Kept from search to search, the free via centres of a placement follow
// what decides them: an obstacle set keeping the metal out blocks only the
// search it is installed for, and the net's own metal painted again as it
// was keeps them; each placement equals the one found without keeping.
TEST_F(Via, KeptPlacementsFollowEachSearchsObstacleSet) {
  EXPAND *p = three_targets();
  const YRECT metal = N(1400, -5000, 1600, 5000);
  put(2, metal, 2, TD_METAL);
  auto placed = [&] { return boxes_up(p); };
  ILLEGAL *set = illegal_init();
  set->metal = 1;
  YRECT kept_out = N(400, -5000, 600, 5000);
  Ytile_add(illegal_plane(set, 2), &kept_out, reinterpret_cast<void *>(1));
  const std::vector<YRECT> plain = placed();
  illegalG = set;
  const std::vector<YRECT> plain_under_set = placed();
  illegalG = nullptr;
  YHASH *saved_visited = mz_searchG.visited;
  mz_searchG.visited = Yhash_init_pointer(16);  // as within a search
  via_walks_keep(1);
  via_walks_reset();
  const std::vector<YRECT> first = placed();
  via_walks_reset();  // the next search, under the set
  illegalG = set;
  const std::vector<YRECT> under_set = placed();
  illegalG = nullptr;
  via_walks_reset();  // the next, without it, after its net's metal is painted again as it was
  put(2, metal, 2, TD_METAL);
  const std::vector<YRECT> after = placed();
  via_walks_keep(0);
  Yhash_free(mz_searchG.visited, nullptr, nullptr);
  mz_searchG.visited = saved_visited;
  illegal_discard(set);
  ASSERT_FALSE(same(plain_under_set, plain)) << "the set blocks";
  EXPECT_TRUE(same(first, plain));
  EXPECT_TRUE(same(under_set, plain_under_set));
  EXPECT_TRUE(same(after, plain));
}

// Free space runs on both metals from the design to the plane's limit, as
// beyond a pin at the die's edge: within a maze pass no via is tried
// beyond the routing boundary.
TEST_F(Via, NoViaIsTriedBeyondTheRoutingBoundary) {
  const double limit = YTILE_MAX / 2;
  YRECT everywhere = {-limit, -limit, limit, limit}, column = {nm(4000), nm(0), nm(7000), limit};
  for (int l : {2, 3}) {
    tile_create(PLANE_CONTOUR, l, &everywhere, 0, TD_OBS);
    tile_create(PLANE_CONTOUR, l, &column, 0, 0);
  }
  EXPAND *p = node_at(2, nm(5500), nm(500));
  auto placed = [&] {
    YDECK *deck = Ydeck_init();
    via_place_candidates(&ctx_, p, 3, deck);
    return boxes(deck);
  };
  ASSERT_FALSE(placed().empty());
  const YRECT unbounded = maze_boundaryG;
  maze_boundaryG = N(0, -1000, 10000, 3000);
  const std::vector<YRECT> bounded = placed();
  maze_boundaryG = unbounded;
  ASSERT_FALSE(bounded.empty());
  for (const YRECT &b : bounded) EXPECT_LE(b.y2, nm(3000)) << text(b);
}

}  // namespace

}  // namespace test_via
