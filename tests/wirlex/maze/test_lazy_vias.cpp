// Lazy via placement on the three-metal technology: the verdicts other
// nets' shapes and the net's targets leave in a via's planes, which of them
// take a via, the choice between candidates, the refusal of a position that
// meets a via already made on the tile, the missing via, and stacked vias.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../planes/tech3_fixture.h"
#include "maze.h"
#include "pins.h"
#include "ydeck.h"
#include "yhash.h"
#include "ymalloc.h"

#include "../verify/unlinked_stubs.h"

namespace test_lazy_vias {

namespace {

class LazyVias : public ::testing::Test {
 protected:
  void SetUp() override {
    load_tech3();
    t_ = router_tech();
    via12_ = via_named("via12");
    via23_ = via_named("via23");
    ASSERT_TRUE(via12_ && via23_);
    saved_nets_ = netarrayG, saved_count_ = numnetsG;
    for (int i = 1; i <= 3; i++) array_[i] = &nets_[i];
    netarrayG = array_;
    numnetsG = 3;
    saved_umode_ = umodeG, saved_rmode_ = rmodeG, saved_vmode_ = vmodeG;
    umodeG = (umodeG & ~(UMODE_ALLOW_ERRORS | UMODE_EQUIVALENT_NETS)) | UMODE_FAST | UMODE_FULL_REPAINT;
    rmodeG &= ~RMODE_RELAXED_SEARCH;
    vmodeG &= ~(VMODE_MIN_JOG | VMODE_FAST_EXPAND);
    lazy_via_cleanup(0);
  }
  void TearDown() override {
    for (EXPAND *n : made_) free_expand(n);
    for (int l = 1; l <= t_->nlayers; l++)
      for (int kind : {PLANE_REAL, PLANE_REALROUTE, PLANE_CONTOUR, PLANE_TEMP})
        if (YTILEPLANE *p = tile_plane(kind, l)) Ytile_empty(p);
    lazy_via_cleanup(0);
    netarrayG = saved_nets_, numnetsG = saved_count_;
    umodeG = saved_umode_, rmodeG = saved_rmode_, vmodeG = saved_vmode_;
  }
  // A node on the free contour tile of `layer`, entering at (x, y).
  EXPAND *node_at(int layer, double x, double y) {
    EXPAND *n = new_expand(Ytile_find(tile_plane(PLANE_CONTOUR, layer), x, y), nullptr, layer, DIR_START);
    n->entry = {x, y, x, y};
    made_.push_back(n);
    return n;
  }
  YTILE *target(int layer) { return Ytile_find(tile_plane(PLANE_CONTOUR, layer), 0, 0); }
  // The verdict of via12 at a point.
  int verdict_at(RouterVia *via, double x, double y) {
    YTILE *k = Ytile_find(via->planes[1], x, y);
    return k ? static_cast<int>(reinterpret_cast<intptr_t>(k->data)) : -1;
  }
  // The verdicts present anywhere in a via's plane.
  std::vector<int> verdicts(RouterVia *via) {
    std::vector<int> out;
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    for (YTILE *k = Ytile_enumerate(via->planes[1], &all, nullptr); k; k = Ytile_enumerate(via->planes[1], &all, k)) {
      int v = static_cast<int>(reinterpret_cast<intptr_t>(k->data));
      if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<EXPAND *> drain(YDECK *deck) {
    std::vector<EXPAND *> out;
    while (auto *n = static_cast<EXPAND *>(Ydeck_dequeue(deck))) out.push_back(n), made_.push_back(n);
    Ydeck_free(deck);
    return out;
  }

  RouterTech *t_ = nullptr;
  RouterVia *via12_ = nullptr, *via23_ = nullptr;
  std::vector<EXPAND *> made_;

 private:
  RouterNet nets_[4] = {};
  YNET *array_[4] = {};
  YNET **saved_nets_ = nullptr;
  int saved_count_ = 0, saved_umode_ = 0, saved_rmode_ = 0, saved_vmode_ = 0;
};

// Net 1 places via12 from M1 over an area that another net's shape covers
// on M1; flag 0x8 lets the search overlap other nets' routing, not pins.
TEST_F(LazyVias, OtherNetsRoutingMayBeOverlappedWhenAllowedButNotTheirPins) {
  struct {
    const char *name;
    int flags;  // of the other net's tile; 0: none
    int allow;  // crossing class handed to the placement
    int verdict, result;
  } cases[] = {
      {"free area", 0, 0, 0, 1},
      {"other net's wire", TD_METAL, 0, 1, 0},
      {"other net's wire, overlap allowed", TD_METAL, EXP_CLASS_RIPUP, 2, 1},
      {"other net's pin, overlap allowed", TD_PIN, EXP_CLASS_RIPUP, 1, 0},
      {"obstacle, overlap allowed", TD_OBS, EXP_CLASS_RIPUP, 1, 0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    YRECT shape = N(-1000, -1000, 3000, 3000);
    if (c.flags) tile_create(PLANE_REAL, 1, &shape, c.flags == TD_OBS ? 0 : 2, c.flags);
    EXPAND *p = node_at(1, nm(1000), nm(1000));
    YRECT area = N(0, 900, 2000, 1100);
    double jog[4] = {0, 0, 0, 0};
    EXPECT_EQ(lazy_check_oversize_via(p, &area, 1, 2, via12_, jog, nullptr, c.allow, target(2), nullptr), c.result);
    EXPECT_EQ(verdict_at(via12_, nm(1000), nm(1000)), c.verdict);
    Ytile_empty(tile_plane(PLANE_REAL, 1));
    lazy_via_cleanup(0);
  }
}

// In same-net via mode a via near the net's own metal must sit on it: the
// centres beside the metal are blocked, those over it stay free.
TEST_F(LazyVias, SameNetViaModeBlocksCentresBesideTheNetsOwnMetal) {
  YRECT metal = N(0, 0, 1000, 2000);
  tile_create(PLANE_REAL, 1, &metal, 1, TD_METAL);
  for (bool mode : {false, true}) {
    SCOPED_TRACE(mode ? "same-net via mode" : "plain");
    if (mode) vmodeG |= VMODE_SAMENET_VIAS;
    EXPAND *p = node_at(1, nm(500), nm(1000));
    YRECT area = N(0, 900, 2000, 1100);
    double jog[4] = {0, 0, 0, 0};
    EXPECT_EQ(lazy_check_oversize_via(p, &area, 1, 2, via12_, jog, nullptr, 0, target(2), nullptr), 1);
    vmodeG &= ~VMODE_SAMENET_VIAS;
    EXPECT_EQ(verdict_at(via12_, nm(500), nm(1000)), 0);
    EXPECT_EQ(verdict_at(via12_, nm(1100), nm(1000)), mode ? 1 : 0);
    EXPECT_EQ(verdict_at(via12_, nm(1900), nm(1000)), 0);
    lazy_via_cleanup(0);
  }
}

// Targets mark where a via serves them: inside a target wide enough for
// the via (4), and in minimum-jog mode the spacing zone round it (3).  A
// target narrower than the layer's width gets the zone but no placement.
TEST_F(LazyVias, TargetsMarkTheirPlacementAndSpacingZones) {
  struct {
    const char *name;
    YRECT target;
    bool min_jog;
    std::vector<int> verdicts;
  } cases[] = {
      {"wide target", N(0, 0, 2000, 2000), false, {0, 4}},
      {"wide target, minimum jogs", N(0, 0, 2000, 2000), true, {0, 3, 4}},
      {"narrow target, minimum jogs", N(0, 0, 2000, 100), true, {0, 3}},
      {"narrow target", N(0, 0, 2000, 100), false, {0}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.min_jog) vmodeG |= VMODE_MIN_JOG;
    double spacing[4] = {0, 0, 0, 0};
    lazy_process_vias(&c.target, tiledata(TD_PIN, 1, 1), spacing, 1);
    vmodeG &= ~VMODE_MIN_JOG;
    EXPECT_EQ(verdicts(via12_), c.verdicts);
    if (c.verdicts.back() == 4) {
      EXPECT_EQ(verdict_at(via12_, nm(1000), nm(1000)), 4);
    }
    // The next search keeps the target marks.
    lazy_via_cleanup(1);
    EXPECT_EQ(verdicts(via12_), c.verdicts);
    lazy_via_cleanup(0);
    EXPECT_EQ(verdicts(via12_), std::vector<int>{0});
  }
}

// Another net's wire across the middle of the area leaves two candidates,
// as far from the entry as each other: the first found is taken.
TEST_F(LazyVias, OfTwoCandidatesAtEqualDistanceTheFirstFoundWins) {
  YRECT wire = N(900, -1000, 1100, 3000);
  tile_create(PLANE_REAL, 1, &wire, 2, TD_METAL);
  EXPAND *p = node_at(1, nm(1000), nm(1000));
  double jog[4] = {0, 0, 0, 0};
  YRECT all = N(0, 900, 2000, 1100);
  YDECK *deck = Ydeck_init();
  ASSERT_EQ(lazy_check_oversize_via(p, &all, 1, 2, via12_, jog, deck, 0, target(2), nullptr), 1);
  std::vector<EXPAND *> nodes = drain(deck);
  ASSERT_EQ(nodes.size(), 2u);
  auto distance = [](const YRECT &r) { return std::abs((r.x1 + r.x2) / 2 - nm(1000)); };
  ASSERT_DOUBLE_EQ(distance(nodes[0]->via_box), distance(nodes[1]->via_box));
  YRECT area = N(0, 900, 2000, 1100);
  ASSERT_EQ(lazy_check_oversize_via(p, &area, 1, 2, via12_, jog, nullptr, 0, target(2), nullptr), 1);
  EXPECT_LT(area.x2, nm(900)) << "the left candidate is found first";
  EXPECT_EQ(area.x1, 0);
}

// A node made on the target tile through a via from the node's layer
// refuses every candidate whose box meets its via box, even at an edge.
TEST_F(LazyVias, ViaBoxMeetingAViaBoxAlreadyMadeOnTheTileFails) {
  EXPAND *p = node_at(1, 0, 0);
  YTILE *u = target(2);
  EXPAND *made = new_expand(u, p, 2, DIR_VIA_UP);
  made_.push_back(made);
  made->via_box = N(0, 0, 100, 100);
  YHASH *visited = Yhash_init_pointer(16);
  Yhash_insert(visited, u, made);
  struct {
    const char *name;
    YRECT position;
    int result;
  } cases[] = {
      {"overlapping", N(50, 50, 150, 150), 0},
      {"touching along an edge", N(100, 0, 200, 100), 0},
      {"touching at a corner", N(100, 100, 200, 200), 0},
      {"apart", N(101, 0, 200, 100), 1},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    YRECT area = c.position, position = c.position;
    double jog[4] = {0, 0, 0, 0};
    EXPECT_EQ(lazy_via_test_rules(p, &area, 1, 2, via12_, jog, nullptr, 0, u, visited, &position), c.result);
  }
  // Without a visited table nothing is refused.
  YRECT area = N(50, 50, 150, 150), position = area;
  double jog[4] = {0, 0, 0, 0};
  EXPECT_EQ(lazy_via_test_rules(p, &area, 1, 2, via12_, jog, nullptr, 0, u, nullptr, &position), 1);
  Yhash_free(visited);
}

// In point-via mode the positions come from the via grid, and each one
// that passes the rules becomes a node with a point via box in the area.
TEST_F(LazyVias, PointViaModeMakesANodeAtEachPassingGridPoint) {
  vmodeG |= VMODE_FAST_EXPAND;
  EXPAND *p = node_at(1, nm(1000), nm(1000));
  YRECT area = N(0, 900, 2000, 1100);
  double jog[4] = {0, 0, 0, 0};
  YDECK *deck = Ydeck_init();
  int result = lazy_check_oversize_via(p, &area, 1, 2, via12_, jog, deck, 0, target(2), nullptr);
  vmodeG &= ~VMODE_FAST_EXPAND;
  EXPECT_EQ(result, 1);
  std::vector<EXPAND *> nodes = drain(deck);
  ASSERT_FALSE(nodes.empty());
  for (EXPAND *n : nodes) {
    EXPECT_EQ(n->via, via12_);
    EXPECT_EQ(n->layer, 2);
    EXPECT_EQ(n->via_box.x1, n->via_box.x2);
    EXPECT_EQ(n->via_box.y1, n->via_box.y2);
    EXPECT_TRUE(n->via_box.x1 >= area.x1 && n->via_box.x1 <= area.x2 && n->via_box.y1 >= area.y1 &&
                n->via_box.y1 <= area.y2);
  }
}

TEST_F(LazyVias, MissingViaIsReportedWithTheLayersRuleIds) {
  int up = t_->up_via_count[1];
  t_->up_via_count[1] = 0;
  EXPAND *p = node_at(1, 0, 0);
  YRECT area = N(0, 0, 1000, 1000);
  double jog[4] = {0, 0, 0, 0};
  int result = -1;
  std::string out =
      ztest::captured([&] { result = lazy_check_oversize_via(p, &area, 1, 2, nullptr, jog, nullptr, 0, target(2), nullptr); });
  t_->up_via_count[1] = up;
  EXPECT_EQ(result, 0);
  std::string text = "No valid via information for layer:" + std::to_string(t_->layer_id[1]) + " -> " +
                     std::to_string(t_->layer_id[2]);
  EXPECT_EQ(count_of(out, text), 1) << out;
  EXPECT_EQ(count_of(out, text + "\n"), 0) << "no newline of its own: " << out;
  EXPECT_EQ(count_of(out, "lazy_check_oversize_via"), 1) << out;
  // With the via it finds a place.
  EXPECT_EQ(lazy_check_oversize_via(p, &area, 1, 2, nullptr, jog, nullptr, 0, target(2), nullptr), 1);
}

// The stacking rule between the two cuts lets via23 stand on the via12
// that entered the node: the lazy placement offers it as a stacked via.  (The
// cuts' other same-net rule, without the stack permit, is set aside.)
TEST_F(LazyVias, StackedViaIsOfferedWhereTheRulesAllow) {
  SpacingRule **lists = t_->samenet_rules;
  std::vector<std::pair<SpacingRule *, SpacingRule *>> set_aside;
  for (int cut : {via12_->cut, via23_->cut})
    for (SpacingRule *r = lists[cut]; r; r = r->next)
      if (r->stack && r->next) set_aside.push_back({r, r->next}), r->next = nullptr;
  ASSERT_EQ(set_aside.size(), 2u);
  YRECT cut = N(900, 900, 1100, 1100), metal = N(0, 0, 2000, 2000);
  tile_create(PLANE_REAL, via12_->cut, &cut, 1, TD_VIA);
  tile_create(PLANE_REAL, 2, &metal, 1, TD_METAL);
  EXPAND *below = node_at(1, nm(1000), nm(1000));
  for (bool by_via : {true, false}) {
    SCOPED_TRACE(by_via ? "entered through via12" : "started on M2");
    EXPAND *p = new_expand(Ytile_find(tile_plane(PLANE_CONTOUR, 2), 0, 0), by_via ? below : nullptr, 2,
                           by_via ? DIR_VIA_UP : DIR_START);
    made_.push_back(p);
    if (by_via) p->via = via12_, p->via_box = N(900, 900, 1100, 1100);
    YRECT overlap = N(990, 990, 1010, 1010);
    double offsets[4] = {0, 0, 0, 0};
    YDECK *deck = Ydeck_init();
    ASSERT_EQ(lazy_check_oversize_via(p, &overlap, 1, 3, via23_, offsets, deck, 0, target(3), nullptr), 1);
    lazy_via_cleanup(0);
    std::vector<EXPAND *> nodes = drain(deck);
    ASSERT_FALSE(nodes.empty());
    for (EXPAND *n : nodes) EXPECT_EQ((n->flags & EXP_STACK_OK) != 0, by_via);
    YRECT box = N(1000, 1000, 1000, 1000), apart = N(1200, 1200, 1300, 1300);
    EXPECT_EQ(are_stack_vias_possible(p, &box), by_via ? 1 : 0);
    EXPECT_EQ(are_stack_vias_possible(p, &apart), 0);
  }
  for (auto [rule, next] : set_aside) rule->next = next;
}

}  // namespace

}  // namespace test_lazy_vias
