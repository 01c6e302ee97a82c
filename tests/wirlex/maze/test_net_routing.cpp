// Nets routed end to end by net_route with the real search, costs and vias
// on the router program's fixture design: pins laid out in free space far
// from the cells, on one layer, on two layers joined by a via, and five
// nets routed in turn; each net ends as one group, the nets' metal never
// overlaps, and the same run twice paints the same tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../output/program_fixture.h"
#include "maze.h"
#include "pins.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace test_net_routing {

namespace {

using program_fixture::U;

// Where the tests lay out their pins (in internal units once the design is read).
YRECT area() { return {U(100), U(100), U(400), U(400)}; }

class NetRouting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { program_fixture::load(); }
  void SetUp() override {
    RouterTech *t = router_tech();
    saved_umode_ = umodeG, saved_limit_ = expansion_limitG;
    // The search settings as the router program starts.
    flood_max_backtrackG = 1000000;
    flood_auto_startG = 20000;
    flood_thresholdG = -1.0;
    flood_toleranceG = 15.0 * t->pitch[1];
    expansion_limitG = -1;
    saved_disabled_.assign(t->layer_disabled, t->layer_disabled + t->nrouting + 1);
    umodeG |= UMODE_FULL_REPAINT;
    umodeG &= ~(UMODE_QUIET_PASSES | UMODE_MULTIPIN_SMALLEST | UMODE_ONE_CONNECTION | UMODE_VERBOSE_ROUTING);
    for (const char *name : {"a", "b", "c", "d", "e"}) {
      int net = program_fixture::net_named(name);
      ASSERT_GT(net, 0) << name;
      RouterNet *n = rnet(net);
      nets_.push_back({net, n->pins, n->npins, n->flags, n->rflags});
      n->rflags |= NET_ROUTE;
      n->pins = nullptr;
      n->npins = 0;
      if (!borrowed_) borrowed_ = nets_.back().pins;
    }
    clear_area();
  }
  void TearDown() override {
    for (const Saved &s : nets_) {
      RouterNet *n = rnet(s.net);
      n->pins = s.pins, n->npins = s.npins, n->flags = s.flags, n->rflags = s.rflags;
      n->segments = nullptr;
    }
    clear_area();
    free_pins();
    RouterTech *t = router_tech();
    std::copy(saved_disabled_.begin(), saved_disabled_.end(), t->layer_disabled);
    umodeG = saved_umode_, expansion_limitG = saved_limit_;
  }
  static void clear_area() {
    RouterTech *t = router_tech();
    YRECT area = test_net_routing::area();
    for (int l = 1; l <= t->nlayers; l++) {
      for (YTILEPLANE **planes : {rtilesG, ntilesG}) Ytile_add(planes[l], &area, nullptr);
      if (l <= t->nrouting) Ytile_add(ctilesG[l], &area, nullptr);
    }
  }
  // Takes every laid-out pin and all routing away.
  void clear_pins() {
    for (const Saved &s : nets_) {
      realroute_clean(s.net);
      rnet(s.net)->pins = nullptr, rnet(s.net)->npins = 0;
    }
    clear_area();
    free_pins();
  }
  void free_pins() {
    for (RouterGpin *g : made_) {
      YVECTOR_FREE(g->tiles, 1);
      Ymalloc_free(g);
    }
    made_.clear();
  }
  int net(int i) const { return nets_[static_cast<size_t>(i)].net; }
  // A pin of a net at the end of its pin list (names borrowed from a pin of
  // the design), drawn on `layer` at microns (x, y), 0.4 square, with its
  // contour: what other nets' searches see of it.
  void pin(int net, int layer, double x, double y, double w = 0.4, double h = 0.4) {
    auto *g = YCALLOC(1, RouterGpin);
    g->mpin = borrowed_->mpin;
    g->inst = borrowed_->inst;
    g->net = net;
    g->tiles = YVECTOR_CALLOC(1, 1, PinTile);
    g->ntiles = g->ntiles2 = 1;
    YRECT r{U(x), U(y), U(x + w), U(y + h)};
    g->tiles[1] = {r, tiledata(TD_PIN, layer, net)};
    YGPIN **end = &rnet(net)->pins;
    while (*end) end = &(*end)->netnext;
    *end = g;
    rnet(net)->npins++;
    made_.push_back(g);
    restore_pin(g, 6, nullptr);
  }
  int route(int net, std::string *out = nullptr) {
    int result = 0;
    ILLEGAL illegal{};  // no areas to keep out of yet
    std::string said =
        ztest::captured([&] { result = net_route(net, 0, nullptr, nullptr, &illegal, 0, 0, nullptr, nullptr); });
    if (out) *out = said;
    return result;
  }
  // The number of connected groups of a net's pins and routing.
  static int groups(int net) {
    YHASH *g = trace_net_routes(netarrayG[net], net, nullptr, 0);
    if (!g) return 0;
    int size = Yhash_get_size(g);
    for (void *v = Yhash_enumerate(g, 1); v; v = Yhash_enumerate(g, 0)) Yhash_free(static_cast<YHASH *>(v));
    Yhash_free(g);
    return size;
  }
  // A net's tiles in the real planes: layer and rectangle.
  static std::vector<std::pair<int, YRECT>> owned(int net) {
    std::vector<std::pair<int, YRECT>> out;
    YRECT area = test_net_routing::area();
    for (int l = 1; l <= router_tech()->nlayers; l++)
      for (YTILE *a = Ytile_enumerate(rtilesG[l], &area, nullptr); a; a = Ytile_enumerate(rtilesG[l], &area, a)) {
        auto *d = static_cast<TILEDATA *>(a->data);
        if (!d || d->net != net) continue;
        YRECT r;
        Ytile_rect(a, &r);
        out.push_back({l, r});
      }
    return out;
  }
  // The tiles of other nets inside what a net owned.
  static int taken_from(int net, const std::vector<std::pair<int, YRECT>> &had) {
    int taken = 0;
    for (auto [l, r] : had)
      for (YTILE *a = Ytile_enumerate(rtilesG[l], &r, nullptr); a; a = Ytile_enumerate(rtilesG[l], &r, a)) {
        auto *d = static_cast<TILEDATA *>(a->data);
        YRECT in;
        Ytile_rect(a, &in);
        if (in.x1 < r.x2 && in.x2 > r.x1 && in.y1 < r.y2 && in.y2 > r.y1 && (!d || d->net != net)) taken++;
      }
    return taken;
  }
  // The pairs of tiles of two nets on one routing layer closer than the
  // layer's spacing (touching tiles short the nets).
  static std::vector<std::string> too_close() {
    std::vector<std::string> out;
    RouterTech *t = router_tech();
    YRECT all = test_net_routing::area();
    for (int l = 1; l <= t->nrouting; l++) {
      std::vector<std::pair<int, YRECT>> tiles;
      for (YTILE *a = Ytile_enumerate(rtilesG[l], &all, nullptr); a; a = Ytile_enumerate(rtilesG[l], &all, a))
        if (auto *d = static_cast<TILEDATA *>(a->data); d && d->net) {
          YRECT r;
          Ytile_rect_orient(rtilesG[l], a, &r);
          tiles.push_back({d->net, r});
        }
      for (size_t i = 0; i < tiles.size(); i++)
        for (size_t j = i + 1; j < tiles.size(); j++) {
          if (tiles[i].first == tiles[j].first) continue;
          const YRECT &a = tiles[i].second, &b = tiles[j].second;
          double dx = std::max({0.0, a.x1 - b.x2, b.x1 - a.x2}), dy = std::max({0.0, a.y1 - b.y2, b.y1 - a.y2});
          if (std::hypot(dx, dy) < t->spacing[l] - t->eps)
            out.push_back(std::string(router_layer_name(l)) + " " + netarrayG[tiles[i].first]->name + " " +
                          netarrayG[tiles[j].first]->name + " " + std::to_string(std::hypot(dx, dy)));
        }
    }
    return out;
  }
  // The nets' tiles in the real plane of every layer, one line each.
  static std::string picture() { return fixture::dump_window(area()); }

  struct Saved {
    int net;
    YGPIN *pins;
    int npins, flags;
    unsigned char rflags;
  };
  std::vector<Saved> nets_;
  YGPIN *borrowed_ = nullptr;
  std::vector<RouterGpin *> made_;
  std::vector<int> saved_disabled_;
  int saved_umode_ = 0, saved_limit_ = 0;
};

TEST_F(NetRouting, ATwoPinNetOnOneLayerBecomesOneGroup) {
  pin(net(0), 1, 110, 110);
  pin(net(0), 1, 130, 110);
  ASSERT_EQ(groups(net(0)), 2);
  std::string said;
  ASSERT_EQ(route(net(0), &said), 1) << said;
  EXPECT_EQ(net_unconnected_pins(net(0), 0), 0) << picture();
  EXPECT_EQ(groups(net(0)), 1) << picture();
}

TEST_F(NetRouting, PinsOnTwoLayersAreJoinedThroughAVia) {
  pin(net(0), 1, 110, 110);
  pin(net(0), 2, 120, 125);
  std::string said;
  ASSERT_EQ(route(net(0), &said), 1) << said;
  EXPECT_EQ(net_unconnected_pins(net(0), 0), 0) << picture();
  EXPECT_EQ(groups(net(0)), 1) << picture();
  int vias = 0;
  for (auto [l, r] : owned(net(0)))
    if (auto *d = static_cast<TILEDATA *>(Ytile_find(rtilesG[l], r.x1, r.y1)->data); d->flags & TD_VIA) vias++;
  EXPECT_GT(vias, 0) << picture();
}

// Once net_route has freed its goals the estimate's index holds none of
// them: a closest-goal query outside a search (as the strap router makes)
// finds no goal, with few goals (scanned) and with many (indexed).
TEST_F(NetRouting, AfterTheNetIsRoutedTheEstimateHoldsNoneOfItsGoals) {
  for (int pins : {2, 14}) {
    clear_pins();
    for (int i = 0; i < pins; i++) pin(net(0), 1 + i % 2, 110 + 7 * (i % 4), 110 + 6 * (i / 4));
    std::string said;
    ASSERT_EQ(route(net(0), &said), 1) << pins << said;
    EXPECT_EQ(groups(net(0)), 1) << pins;
    EXPAND node{};
    node.layer = 1;
    node.rect = node.entry = {U(120), U(120), U(121), U(121)};
    double distance = 0;
    EXPECT_EQ(find_closest_goal(&node, &node.rect, &node.entry, &distance), nullptr) << pins;
  }
}

// A net of four pins on two layers takes three passes; the later ones
// start from goal trees that the search before ordered by contour tiles
// (the routing's goals lie over several contour tiles).
TEST_F(NetRouting, AFourPinNetIsJoinedInThreePasses) {
  pin(net(0), 1, 110, 110);
  pin(net(0), 2, 120, 125);
  pin(net(0), 1, 150, 110);
  pin(net(0), 2, 150, 140);
  std::string said;
  ASSERT_EQ(route(net(0), &said), 1) << said;
  EXPECT_EQ(net_unconnected_pins(net(0), 0), 0) << picture();
  EXPECT_EQ(groups(net(0)), 1) << picture();
}

// Five two-pin nets whose straight ways cross, on M1 and M2 only.
class FiveNets : public NetRouting {
 protected:
  void lay_out() {
    const double at[5][2][3] = {
        {{1, 110, 150}, {1, 190, 150}},  // across the middle
        {{2, 150, 110}, {2, 150, 190}},  // up the middle
        {{1, 120, 120}, {2, 180, 180}},  // the diagonal
        {{2, 120, 180}, {1, 180, 120}},  // the other diagonal
        {{1, 140, 160}, {1, 160, 140}},  // a short one in the crossing
    };
    for (int i = 0; i < 5; i++)
      for (const auto &p : at[i]) pin(net(i), static_cast<int>(p[0]), p[1], p[2]);
  }
  // Routes the nets in turn; answers the picture of the real planes.
  std::string route_all() {
    std::vector<std::vector<std::pair<int, YRECT>>> had;
    for (int i = 0; i < 5; i++) {
      std::string said;
      EXPECT_EQ(route(net(i), &said), 1) << i << said;
      had.push_back(owned(net(i)));
    }
    for (int i = 0; i < 5; i++) {
      EXPECT_EQ(net_unconnected_pins(net(i), 0), 0) << i << picture();
      EXPECT_EQ(groups(net(i)), 1) << i << picture();
      EXPECT_EQ(taken_from(net(i), had[static_cast<size_t>(i)]), 0) << i << picture();
    }
    EXPECT_EQ(too_close(), std::vector<std::string>{}) << picture();
    return picture();
  }
};

// With routes painted straight into the real planes and without (the
// program's default).
TEST_F(FiveNets, RoutedInTurnEachIsOneGroupAndNoneTakesAnothersMetal) {
  router_tech()->layer_disabled[3] = 1;
  for (bool full : {true, false}) {
    umodeG = full ? (umodeG | UMODE_FULL_REPAINT) : (umodeG & ~UMODE_FULL_REPAINT);
    std::string first;
    for (int run = 0; run < 2; run++) {
      clear_pins();
      lay_out();
      std::string now = route_all();
      if (run == 0)
        first = now;
      else
        EXPECT_EQ(now, first) << full;
    }
  }
}

// Routed into the real planes, each net is found connected by its own
// metal when routed again: no search, nothing painted.
TEST_F(FiveNets, RoutedAgainTheyNeedNoSearch) {
  router_tech()->layer_disabled[3] = 1;
  lay_out();
  const std::string first = route_all();
  umodeG |= UMODE_VERBOSE_ROUTING;
  int mode = Ymessage_mode(YMSGMODE_VERBOSE);
  for (int i = 0; i < 5; i++) {
    std::string said;
    EXPECT_EQ(route(net(i), &said), 1) << i << said;
    EXPECT_EQ(said.find("expansion"), std::string::npos) << i << said;
  }
  Ymessage_mode(mode);
  EXPECT_EQ(picture(), first);
}

TEST_F(FiveNets, AnExpansionLimitEndsTheSearchWithItsWarningAndTheNetFails) {
  router_tech()->layer_disabled[3] = 1;
  lay_out();
  for (int i : {0, 1}) ASSERT_EQ(route(net(i)), 1);
  expansion_limitG = 5;
  std::string said;
  EXPECT_EQ(route(net(2), &said), 0);
  EXPECT_NE(said.find("[mz_search]:Reached expansion limit without finding a route.\n"), std::string::npos) << said;
  EXPECT_EQ(net_unconnected_pins(net(2), 0), 1) << picture();
}

// A via whose cut is not the cut between its metals joins nothing: the
// passes find the same path again and again until they run out.
TEST_F(NetRouting, AViaOnTheWrongCutEndsThePassesWithTheLoopMessages) {
  RouterTech *t = router_tech();
  std::vector<int> cuts;
  int wrong = 0;
  for (int v = 1; v <= t->nvias; v++) {
    cuts.push_back(t->vias[v]->cut);
    if (t->vias[v]->lower == 2) wrong = t->vias[v]->cut;
  }
  ASSERT_GT(wrong, 0);
  for (int v = 1; v <= t->nvias; v++)
    if (t->vias[v]->lower == 1) t->vias[v]->cut = wrong;
  pin(net(0), 1, 110, 110);
  pin(net(0), 2, 120, 125);
  std::string said;
  int result = route(net(0), &said);
  for (int v = 1; v <= t->nvias; v++) t->vias[v]->cut = cuts[static_cast<size_t>(v - 1)];
  EXPECT_EQ(result, 0);
  EXPECT_NE(said.find("Ran into an infinite loop.  Please report.\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Sometimes this occurs because of bad via definitions.\nPlease check vias to make sure cut layers "
                      "are correct.\n\n"),
            std::string::npos)
      << said;
}

// A pin of b caged by another net's bars on M1 and M2 is reached over M3;
// caged on every layer it cannot be, and the net fails at once.
TEST_F(NetRouting, ACagedPinIsLeftOverTheTopLayerOrNotAtAll) {
  for (int layers : {2, 3}) {
    clear_pins();
    for (int l = 1; l <= layers; l++) {
      pin(net(3), l, 145, 145, 10, 1);
      pin(net(3), l, 145, 155, 10, 1);
      pin(net(3), l, 145, 146, 1, 9);
      pin(net(3), l, 154, 146, 1, 9);
    }
    pin(net(1), 1, 150, 150);
    pin(net(1), 1, 170, 150);
    std::string said;
    const bool free_above = layers < router_tech()->nrouting;
    EXPECT_EQ(route(net(1), &said), free_above ? 1 : 0) << layers << said;
    EXPECT_EQ(groups(net(1)), free_above ? 1 : 2) << layers << picture();
    EXPECT_EQ(too_close(), std::vector<std::string>{}) << layers << picture();
    bool over = false;
    for (auto [l, r] : owned(net(1))) over |= l == 3 && r.x1 < U(155) && r.x2 > U(155);
    EXPECT_EQ(over, free_above) << layers << picture();
  }
}

}  // namespace

}  // namespace test_net_routing
