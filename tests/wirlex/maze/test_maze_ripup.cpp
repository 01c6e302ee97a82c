// Rip-up and reroute on the router program's fixture design: in a walled
// box on metal1 alone, net b runs from wall to wall and net a must cross
// it.  At rip-up level 0 a fails; at level 1 b's crossed routing is ripped
// up and b is routed again around a.  The rip-up set itself: 'ripup off'
// nets and pin tiles of global nets are never entered, and the errors of
// malformed illegal vias.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../output/program_fixture.h"
#include "maze.h"
#include "pins.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

namespace test_maze_ripup {

namespace {

using program_fixture::U;

// The box's inside, in microns; the walls are 5 wide around it.
constexpr double kLow = 110, kHigh = 140;
YRECT window() { return {U(100), U(100), U(150), U(150)}; }

class MazeRipup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { program_fixture::load(); }
  void SetUp() override {
    RouterTech *t = router_tech();
    saved_umode_ = umodeG, saved_limit_ = expansion_limitG, saved_tries_ = t->tries;
    flood_max_backtrackG = 1000000;
    flood_auto_startG = 20000;
    flood_thresholdG = -1.0;
    flood_toleranceG = 15.0 * t->pitch[1];
    expansion_limitG = -1;
    saved_disabled_.assign(t->layer_disabled, t->layer_disabled + t->nrouting + 1);
    for (int l = 2; l <= t->nrouting; l++) t->layer_disabled[l] = 1;
    umodeG |= UMODE_FULL_REPAINT;
    umodeG &= ~(UMODE_QUIET_PASSES | UMODE_MULTIPIN_SMALLEST | UMODE_ONE_CONNECTION | UMODE_VERBOSE_ROUTING);
    for (const char *name : {"a", "b"}) {
      int net = program_fixture::net_named(name);
      ASSERT_GT(net, 0) << name;
      RouterNet *n = rnet(net);
      nets_.push_back({net, n->pins, n->npins, n->flags, n->rflags, n->rerouted});
      n->rflags |= NET_ROUTE;
      n->norip = 0;
      n->flags &= ~NETF_GLOBAL;
      n->pins = nullptr, n->npins = 0, n->rerouted = 0;
      if (!borrowed_) borrowed_ = nets_.back().pins;
    }
    clear_window();
    const double w = 5;
    walls({{kLow - w, kLow - w, kLow, kHigh + w}, {kHigh, kLow - w, kHigh + w, kHigh + w}, {kLow, kLow - w, kHigh, kLow},
           {kLow, kHigh, kHigh, kHigh + w}});
  }
  void TearDown() override {
    for (const Saved &s : nets_) {
      RouterNet *n = rnet(s.net);
      n->pins = s.pins, n->npins = s.npins, n->flags = s.flags, n->rflags = s.rflags, n->rerouted = s.rerouted;
    }
    clear_window();
    for (RouterGpin *g : made_) {
      YVECTOR_FREE(g->tiles, 1);
      Ymalloc_free(g);
    }
    RouterTech *t = router_tech();
    std::copy(saved_disabled_.begin(), saved_disabled_.end(), t->layer_disabled);
    umodeG = saved_umode_, expansion_limitG = saved_limit_, t->tries = saved_tries_;
    routing_netG = 0;
  }
  static void clear_window() {
    RouterTech *t = router_tech();
    YRECT area = window();
    for (int l = 1; l <= t->nlayers; l++) {
      for (YTILEPLANE **planes : {rtilesG, ntilesG}) Ytile_add(planes[l], &area, nullptr);
      if (l <= t->nrouting) Ytile_add(ctilesG[l], &area, nullptr);
    }
  }
  // Obstacles on metal1 over the rectangles in microns, with the contour
  // redrawn round them.
  static void walls(std::initializer_list<YRECT> rects) {
    for (YRECT wall : rects) {
      YRECT r{U(wall.x1), U(wall.y1), U(wall.x2), U(wall.y2)};
      tile_create(PLANE_REAL, 1, &r, 0, TD_OBS);
    }
    YRECT all = window();
    convert_single_contour(&all, 1, 0);
  }
  int a() const { return nets_[0].net; }
  int b() const { return nets_[1].net; }
  // A 0.4 square pin of `net` on metal1 at microns (x, y), with its contour.
  void pin(int net, double x, double y) {
    auto *g = YCALLOC(1, RouterGpin);
    g->mpin = borrowed_->mpin;
    g->inst = borrowed_->inst;
    g->net = net;
    g->tiles = YVECTOR_CALLOC(1, 1, PinTile);
    g->ntiles = g->ntiles2 = 1;
    g->tiles[1] = {{U(x), U(y), U(x + 0.4), U(y + 0.4)}, tiledata(TD_PIN, 1, net)};
    YGPIN **end = &rnet(net)->pins;
    while (*end) end = &(*end)->netnext;
    *end = g;
    rnet(net)->npins++;
    made_.push_back(g);
    restore_pin(g, 6, nullptr);
  }
  // b from the left wall to the right one, routed.
  void route_b_across() {
    pin(b(), kLow, 125);
    pin(b(), kHigh - 0.4, 125);
    ASSERT_EQ(route(b(), 0), 1) << said_;
  }
  // b across, routed; a's pins below and above it.
  void lay_out() {
    route_b_across();
    pin(a(), 125, kLow + 2);
    pin(a(), 125, kHigh - 2.4);
  }
  int route(int net, int level) {
    int result = 0;
    ILLEGAL *illegal = illegal_init();
    routing_netG = net;
    said_ = ztest::captured(
        [&] { result = net_route(net, level, nullptr, nullptr, illegal, 0, 0, nullptr, nullptr); });
    illegal_free(illegal);
    routing_netG = 0;
    return result;
  }
  // The metal1 tiles of a net in the window.
  static std::vector<YRECT> metal(int net) {
    std::vector<YRECT> out;
    YRECT area = window();
    for (YTILE *t = Ytile_enumerate(rtilesG[1], &area, nullptr); t; t = Ytile_enumerate(rtilesG[1], &area, t))
      if (auto *d = static_cast<TILEDATA *>(t->data); d && d->net == net) {
        YRECT r;
        Ytile_rect(t, &r);
        out.push_back(r);
      }
    return out;
  }
  // The pairs of tiles of a and b closer than metal1's spacing.
  static int too_close(int one, int other) {
    RouterTech *t = router_tech();
    int close = 0;
    for (const YRECT &p : metal(one))
      for (const YRECT &q : metal(other)) {
        double dx = std::max({0.0, p.x1 - q.x2, q.x1 - p.x2}), dy = std::max({0.0, p.y1 - q.y2, q.y1 - p.y2});
        if (std::max(dx, dy) < t->spacing[1] - t->eps) close++;
      }
    return close;
  }
  static std::string picture() { return fixture::dump_window(window()); }
  void cross_corridor_mouth(double past, int tries);

  struct Saved {
    int net;
    YGPIN *pins;
    int npins, flags;
    unsigned char rflags, rerouted;
  };
  std::vector<Saved> nets_;
  YGPIN *borrowed_ = nullptr;
  std::vector<RouterGpin *> made_;
  std::vector<int> saved_disabled_;
  int saved_umode_ = 0, saved_limit_ = 0, saved_tries_ = 0;
  std::string said_;
};

TEST_F(MazeRipup, ACrossingFailsAtLevelZeroAndRipsTheCrossedNetUpAtLevelOne) {
  lay_out();
  const std::vector<YRECT> before = metal(b());
  ASSERT_EQ(route(a(), 0), 0) << said_;
  EXPECT_EQ(net_unconnected_pins(b(), 0), 0);
  EXPECT_EQ(rnet(b())->rerouted, 0);
  ASSERT_EQ(route(a(), 1), 1) << said_ << picture();
  EXPECT_EQ(net_unconnected_pins(a(), 0), 0) << picture();
  EXPECT_EQ(net_unconnected_pins(b(), 0), 0) << picture();
  EXPECT_EQ(rnet(b())->rerouted, 1);
  EXPECT_EQ(rnet(a())->rerouted, 0);
  EXPECT_EQ(too_close(a(), b()), 0) << picture();
  EXPECT_NE(metal(b()).size(), before.size()) << picture();
}

// The check after the notch fill names a (as it names the nets beside
// metal the fill made wide) while a is not connected: a's reroute fails at
// level 0 where b boxes it in, and moves b as well.
int namedG = 0;
TEST_F(MazeRipup, ANetTheCheckAfterTheFillNamesRipsUpTheNetsInItsWay) {
  lay_out();
  namedG = a();
  auto *saved = route_neighboursG.nets_to_reroute_once_filled;
  route_neighboursG.nets_to_reroute_once_filled = [](int) {
    std::vector<std::pair<int, int>> pairs;
    if (net_unconnected_pins(namedG, 0) != 0) pairs.push_back({0, namedG});
    return pairs;
  };
  std::vector<int> left;
  said_ = ztest::captured([&] { left = reroute_violations(); });
  route_neighboursG.nets_to_reroute_once_filled = saved;
  EXPECT_TRUE(left.empty()) << said_ << picture();
  EXPECT_EQ(net_unconnected_pins(a(), 0), 0) << picture();
  EXPECT_EQ(net_unconnected_pins(b(), 0), 0) << picture();
  EXPECT_EQ(too_close(a(), b()), 0) << picture();
}

int otherG = 0;
// Given the nets it may move (a switchbox's own), the check moves those
// alone: it names a, routed below b, and b each round; a is routed again,
// b stays as it was and is not counted among the nets still found.
TEST_F(MazeRipup, TheCheckMovesOnlyTheNetsItIsGiven) {
  route_b_across();
  pin(a(), 115, kLow + 2);
  pin(a(), 135, kLow + 2);
  ASSERT_EQ(route(a(), 0), 1) << said_;
  const std::vector<YRECT> before = metal(b());
  namedG = a(), otherG = b();
  auto *saved = route_neighboursG.nets_to_reroute_once_filled;
  route_neighboursG.nets_to_reroute_once_filled = [](int) {
    return std::vector<std::pair<int, int>>{{0, namedG}, {0, otherG}};
  };
  std::vector<char> only(static_cast<size_t>(numnetsG) + 1);
  only[static_cast<size_t>(a())] = 1;
  std::vector<int> left;
  said_ = ztest::captured([&] { left = reroute_violations(&only); });
  route_neighboursG.nets_to_reroute_once_filled = saved;
  EXPECT_EQ(left, std::vector<int>{a()}) << said_;
  EXPECT_EQ(net_unconnected_pins(a(), 0), 0) << picture();
  const std::vector<YRECT> after = metal(b());
  ASSERT_EQ(after.size(), before.size()) << picture();
  for (size_t i = 0; i < before.size(); i++)
    EXPECT_TRUE(after[i].x1 == before[i].x1 && after[i].y1 == before[i].y1 && after[i].x2 == before[i].x2 &&
                after[i].y2 == before[i].y2)
        << picture();
}

// A net the check names every round whose reroutes all fail (the search
// gives up at once) gets its routing back each time: the planes are checked
// again after the first such round only, not up to the last round.
int checksG = 0;
TEST_F(MazeRipup, TheCheckIsNotRepeatedOnPlanesNoRerouteChanged) {
  route_b_across();
  pin(a(), 115, kLow + 2);
  pin(a(), 135, kLow + 2);
  ASSERT_EQ(route(a(), 0), 1) << said_;
  const std::vector<YRECT> before = metal(a());
  namedG = a(), checksG = 0;
  auto *saved = route_neighboursG.nets_to_reroute_once_filled;
  route_neighboursG.nets_to_reroute_once_filled = [](int) {
    checksG++;
    return std::vector<std::pair<int, int>>{{0, namedG}};
  };
  expansion_limitG = 1;
  std::vector<int> left;
  said_ = ztest::captured([&] { left = reroute_violations(); });
  route_neighboursG.nets_to_reroute_once_filled = saved;
  EXPECT_EQ(left, std::vector<int>{a()}) << said_;
  EXPECT_EQ(checksG, 2) << said_;
  EXPECT_EQ(net_unconnected_pins(a(), 0), 0) << picture();
  const std::vector<YRECT> after = metal(a());
  ASSERT_EQ(after.size(), before.size()) << picture();
  for (size_t i = 0; i < before.size(); i++)
    EXPECT_TRUE(after[i].x1 == before[i].x1 && after[i].y1 == before[i].y1 && after[i].x2 == before[i].x2 &&
                after[i].y2 == before[i].y2)
        << picture();
}

// a's first connection runs just below b, where its second one crosses b:
// the rip-up takes a's own wire beside the crossing with b's.  a's later
// passes join that piece again; a is not routed anew from inside its own
// pass (which would clean the route that pass is building) and so carries
// no rerouted mark.
TEST_F(MazeRipup, TheNetsOwnWireBesideACrossingIsJoinedByItsOwnPasses) {
  route_b_across();
  pin(a(), 122, 124.6);
  pin(a(), 128, 124.6);
  ASSERT_EQ(route(a(), 0), 1) << said_;
  pin(a(), 125, kHigh - 2.4);
  ASSERT_EQ(route(a(), 1), 1) << said_ << picture();
  EXPECT_EQ(said_.find("infinite loop"), std::string::npos) << said_;
  EXPECT_EQ(net_unconnected_pins(a(), 0), 0) << picture();
  EXPECT_EQ(net_unconnected_pins(b(), 0), 0) << picture();
  EXPECT_EQ(rnet(b())->rerouted, 1);
  EXPECT_EQ(rnet(a())->rerouted, 0);
  EXPECT_EQ(too_close(a(), b()), 0) << picture();
}

// a's two pins below b join first, free of b; the connection to its pin
// above b has to cross b, and is allowed the same rip-up level as the first.
TEST_F(MazeRipup, ALaterConnectionOfTheNetRipsUpAsDeepAsItsFirst) {
  route_b_across();
  pin(a(), 122, kLow + 2);
  pin(a(), 128, kLow + 2);
  pin(a(), 125, kHigh - 2.4);
  ASSERT_EQ(route(a(), 1), 1) << said_ << picture();
  EXPECT_EQ(net_unconnected_pins(a(), 0), 0) << picture();
  EXPECT_EQ(net_unconnected_pins(b(), 0), 0) << picture();
  EXPECT_EQ(rnet(b())->rerouted, 1);
  EXPECT_EQ(too_close(a(), b()), 0) << picture();
}

// b has a third pin walled in, which it never reaches.  Ripped up for a's
// crossing, b cannot connect it when rerouted either, but it misses no more
// than before: a's route stands, and b's two ends are joined again.
TEST_F(MazeRipup, ACrossedNetThatWasNotConnectedBeforeNeedOnlyBeNoWorse) {
  walls({{111, 111, 116, 112}, {111, 115, 116, 116}, {111, 112, 112, 115}, {115, 112, 116, 115}});
  pin(b(), kLow, 125);
  pin(b(), kHigh - 0.4, 125);
  pin(b(), 113.3, 113.3);
  ASSERT_EQ(route(b(), 0), 0) << said_;
  bloat_net(b(), 1, 1);
  ASSERT_EQ(net_unconnected_pins(b(), 0), 1) << picture();
  pin(a(), 125, kLow + 2);
  pin(a(), 125, kHigh - 2.4);
  ASSERT_EQ(route(a(), 1), 1) << said_ << picture();
  EXPECT_EQ(net_unconnected_pins(a(), 0), 0) << picture();
  EXPECT_EQ(net_unconnected_pins(b(), 0), 1) << picture();
  EXPECT_EQ(rnet(b())->rerouted, 1);
  EXPECT_EQ(too_close(a(), b()), 0) << picture();
}

// A net marked 'ripup off' is not crossed: a fails at level 1 too and b
// keeps its routing.
TEST_F(MazeRipup, ANetMarkedRipupOffIsNeverRippedUp) {
  lay_out();
  rnet(b())->norip = 1;
  const size_t before = metal(b()).size();
  EXPECT_EQ(route(a(), 1), 0) << said_;
  EXPECT_EQ(metal(b()).size(), before);
  EXPECT_EQ(net_unconnected_pins(b(), 0), 0);
  EXPECT_EQ(rnet(b())->rerouted, 0);
}

// The record a's pass is given bars a band from wall to wall between a's
// lower pin and b.  The first search keeps out of it as the search after a
// rip-up does: a finds no path, and b, crossed by no path a could take, is
// not ripped up.
TEST_F(MazeRipup, AFilledRecordBarsTheSearchThatPicksTheNetsToRipUp) {
  lay_out();
  const std::vector<YRECT> before = metal(b());
  ILLEGAL *illegal = illegal_init();
  YRECT band{U(kLow), U(118), U(kHigh), U(119)};
  Ytile_add(illegal_plane(illegal, 1), &band, reinterpret_cast<void *>(1));
  routing_netG = a();
  int result = 0;
  said_ = ztest::captured([&] { result = net_route(a(), 1, nullptr, nullptr, illegal, 0, 0, nullptr, nullptr); });
  illegal_free(illegal);
  routing_netG = 0;
  EXPECT_EQ(result, 0) << said_ << picture();
  EXPECT_EQ(metal(b()).size(), before.size()) << picture();
  EXPECT_EQ(net_unconnected_pins(b(), 0), 0) << picture();
}

// a's pin just above b: a's route crosses b right at the pin.  Committing
// the crossing route and rerouting b leave a the net being routed, so the
// areas kept from the crossing for a's next try spare a's own pins (painted
// as obstacles over a pin, they would leave a without a start).
TEST_F(MazeRipup, TheAreasKeptFromACrossingSpareTheNetsOwnPins) {
  route_b_across();
  pin(a(), 125, kLow + 2);
  pin(a(), 125, 125.5);
  ILLEGAL *illegal = illegal_init();
  routing_netG = a();
  int result = 0;
  said_ = ztest::captured([&] { result = net_route(a(), 1, nullptr, nullptr, illegal, 0, 0, nullptr, nullptr); });
  EXPECT_EQ(result, 1) << said_ << picture();
  ASSERT_NE(illegal->planes, nullptr) << said_;
  int covered = 0;
  for (YGPIN *p = rnet(a())->pins; p; p = p->netnext) {
    YRECT r = rpin(p)->tiles[1].rect;
    for (YTILE *t = Ytile_enumerate(illegal->planes[1], &r, nullptr); t; t = Ytile_enumerate(illegal->planes[1], &r, t))
      if (t->data) covered++;
  }
  EXPECT_EQ(covered, 0) << picture();
  illegal_free(illegal);
  routing_netG = 0;
}

// b's left pin lies at the closed end of a corridor; a's pins lie `past`
// microns past its mouth, nearer than b's wire and spacing fit.  a's route
// crosses b there and, laid past the mouth, walls b's pin in: b cannot be
// routed again and the try is undone.  a has `tries` more tries.
void MazeRipup::cross_corridor_mouth(double past, int tries) {
  const double mouth = 121;
  walls({{kLow, 123.6, mouth, 124.4}, {kLow, 125.6, mouth, 126.4}});
  pin(b(), kLow, 124.8);
  pin(b(), kHigh - 0.4, 124.8);
  ASSERT_EQ(route(b(), 0), 1) << said_;
  pin(a(), mouth + past, kLow + 2);
  pin(a(), mouth + past, kHigh - 2.4);
  router_tech()->tries = tries;
  int result = 0;
  said_ = ztest::captured([&] { result = reroute_net(a(), 1, 0, nullptr, nullptr); });
  EXPECT_EQ(result, 1) << said_ << picture();
  EXPECT_EQ(net_unconnected_pins(a(), 0), 0) << picture();
  EXPECT_EQ(net_unconnected_pins(b(), 0), 0) << picture();
  EXPECT_EQ(rnet(b())->rerouted, 1);
  EXPECT_EQ(too_close(a(), b()), 0) << picture();
}

// Kept out of the crossings alone, a fails all its tries; kept out of the
// metal that walled b in, it leaves the mouth open.
TEST_F(MazeRipup, ANetWalledInByARouteKeepsItsNextTryOutOfTheWall) {
  cross_corridor_mouth(router_tech()->spacing[1] / U(2), 2);
}

// With a's pins at the mouth (past it by the fraction of metal1's spacing
// given), a's one retry kept out of the wall alone runs a track aside and
// walls b in again; kept out of a track round the wall within b's area
// too, it leaves the mouth open.
class MazeRipupAtTheMouth : public MazeRipup, public ::testing::WithParamInterface<double> {};
TEST_P(MazeRipupAtTheMouth, ANetWalledInKeepsItsRetryATrackAwayFromTheWall) {
  cross_corridor_mouth(GetParam() * router_tech()->spacing[1] / U(1), 1);
}
INSTANTIATE_TEST_SUITE_P(Past, MazeRipupAtTheMouth, ::testing::Values(0.0, 0.25));

// A wire piece of a's route on `layer` along y from x1 to x2, in microns.
ClSegment *run(int layer, double x1, double x2, double y) {
  ClSegment *s = clseg_new();
  s->layer = layer;
  s->x1 = U(x1), s->x2 = U(x2), s->y1 = s->y2 = U(y);
  s->area = {s->x1, s->y1, s->x2, s->y2};
  return s;
}

// Whether the record keeps an area at the point (microns) on `layer`.
bool kept(ILLEGAL *record, int layer, double x, double y) {
  YTILE *t = Ytile_find(record->planes[layer], U(x), U(y));
  return t && t->data;
}

// a's route runs over its own metal1 pin on metal1 and on metal2; the
// walls it leaves round a failed victim reopen the pin on metal1 alone
// (the record's own sparing reopens it on every layer, and a metal2 run
// over the pin that walls a victim in would be laid there again).
TEST_F(MazeRipup, TheWallsOfAFailedVictimSpareTheNetsPinsOnTheirOwnLayerOnly) {
  pin(a(), 125, 125);
  ClSegment *low = run(1, 120, 130, 125.2), *high = run(2, 120, 130, 125.2);
  low->next = high, high->prev = low;
  ILLEGAL *bare = illegal_init(), *walls = illegal_init();
  illegal_add_path(bare, low);
  illegal_add_walls(walls, bare, window(), a());
  ASSERT_NE(walls->planes, nullptr);
  for (auto [layer, x, wall] : {std::tuple{1, 125.2, false}, {1, 121.0, true}, {2, 125.2, true}, {2, 121.0, true}})
    EXPECT_EQ(kept(walls, layer, x, 125.2), wall) << "metal" << layer << " at x " << x;
  illegal_discard(walls);
  illegal_discard(bare);
  free_path(low);
}

// The only source of a's connection is a piece of its own routing, no pin
// of a, right below b; a failed try's areas cover it whole and the layer
// above.  The goals are reopened on their own layer, grown by the spacing:
// the next try starts there again, and the rest of the areas stay.
TEST_F(MazeRipup, TheAreasKeptFromAFailedTrySpareTheNetsOwnRoutingItStartsFrom) {
  pin(a(), 125, kHigh - 2.4);
  YRECT piece{U(124.8), U(123.6), U(125.2), U(124.0)};
  tile_create(PLANE_REAL, 1, &piece, a(), TD_METAL);
  YTILE *tile = Ytile_find(rtilesG[1], U(125), U(123.8));
  ASSERT_NE(tile, nullptr);
  YRBTREE *sources = new_goal_tree();
  Yrbtree_insert(sources, new_goal(tile));
  ILLEGAL *record = illegal_init();
  YRECT over{U(120), U(120), U(130), U(130)};
  for (int layer : {1, 2}) Ytile_add(illegal_plane(record, layer), &over, reinterpret_cast<void *>(1));
  ASSERT_TRUE(illegal_touches_goals(record, sources));
  illegal_spare_goals(record, sources, a());
  EXPECT_FALSE(illegal_touches_goals(record, sources));
  const double spaced = 124.0 + 0.9 * router_tech()->spacing[1] / U(1);
  for (auto [layer, x, y, area] : {std::tuple{1, 125.0, 123.8, false}, {1, 125.0, spaced, false},
                                   {1, 125.0, 127.0, true}, {2, 125.0, 123.8, true}})
    EXPECT_EQ(kept(record, layer, x, y), area) << "metal" << layer << " at " << x << ", " << y;
  illegal_discard(record);
  free_goal_tree(sources);
}

// a's connection starts from two pieces of its routing.  A failed try's
// areas that lie on part of one of them and leave the other bare box that
// one in as well as covering both would: the next try is spared its starts.
TEST_F(MazeRipup, AreasOnPartOfOneStartCountAsAreasOnTheStarts) {
  pin(a(), 125, kHigh - 2.4);
  YRBTREE *sources = new_goal_tree();
  for (double x : {120.0, 130.0}) {
    YRECT piece{U(x - 0.2), U(123.0), U(x + 0.2), U(126.0)};
    tile_create(PLANE_REAL, 1, &piece, a(), TD_METAL);
    YTILE *tile = Ytile_find(rtilesG[1], U(x), U(124.5));
    ASSERT_NE(tile, nullptr);
    Yrbtree_insert(sources, new_goal(tile));
  }
  for (auto [x1, y1, x2, y2, touches] : {std::tuple{115.0, 120.0, 135.0, 130.0, true},
                                         {119.0, 125.0, 121.0, 130.0, true},
                                         {122.0, 120.0, 128.0, 130.0, false}}) {
    ILLEGAL *record = illegal_init();
    YRECT over{U(x1), U(y1), U(x2), U(y2)};
    Ytile_add(illegal_plane(record, 1), &over, reinterpret_cast<void *>(1));
    EXPECT_EQ(illegal_touches_goals(record, sources), touches) << "areas " << x1 << ".." << x2 << " x " << y1;
    illegal_discard(record);
  }
  free_goal_tree(sources);
}

// A piece of a's route lying over a contour tile of b, as the search
// leaves it.
ClSegment *piece_over(int net, double x, double y) {
  ClSegment *s = clseg_new();
  s->layer = 1;
  s->tile = Ytile_find(ctilesG[1], U(x), U(y));
  s->x1 = s->x2 = U(x);
  s->y1 = U(y - 0.5), s->y2 = U(y + 0.5);
  s->area = {s->x1, s->y1, s->x2, s->y2};
  s->state = CL_OVER_NET;
  EXPECT_EQ(static_cast<TILEDATA *>(s->tile->data)->net, net);
  return s;
}

// The pin tiles of a global net are never entered, those of other nets are;
// two pieces over one net give one entry covering both.
TEST_F(MazeRipup, PinTilesOfGlobalNetsAreSparedAndOneNetGetsOneEntry) {
  pin(b(), 120, 125);
  pin(b(), 130, 125);
  for (bool global : {true, false}) {
    if (global) rnet(b())->flags |= NETF_GLOBAL;
    else rnet(b())->flags &= ~NETF_GLOBAL;
    ClSegment *first = piece_over(b(), 120.2, 125.2), *second = piece_over(b(), 130.2, 125.2);
    first->next = second, second->prev = first;
    YRBTREE *set = ripup_init();
    ztest::captured([&] { EXPECT_EQ(ripup_nets(first, a(), set, nullptr, 0, 0), 0); });
    ASSERT_EQ(Yrbtree_size(set), global ? 0 : 1) << global;
    if (!global) {
      auto *e = static_cast<RIPUPAREA *>(Yrbtree_min(set));
      EXPECT_EQ(e->data->net, b());
      EXPECT_LE(e->area.x1, U(120.2));
      EXPECT_GE(e->area.x2, U(130.2));
    }
    ripup_free(set);
    free_path(first);
  }
}

// A banned net routes a pass that the rip-up is nested in: it is left out
// of the set and its routing stays; the same net not banned is ripped up.
TEST_F(MazeRipup, ABannedNetIsNeitherEnteredNorRippedUp) {
  route_b_across();
  auto area = [this] {
    double sum = 0;
    for (const YRECT &r : metal(b())) sum += (r.x2 - r.x1) * (r.y2 - r.y1);
    return sum;
  };
  const double laid = area();
  for (bool banned : {true, false}) {
    unsigned *set_of_banned = alloc_banned_nets(nullptr);
    if (banned) ban_net(set_of_banned, b());
    ClSegment *s = piece_over(b(), 125.0, 125.2);
    YRBTREE *set = ripup_init();
    ztest::captured([&] { ripup_nets(s, a(), set, nullptr, 0, 0, set_of_banned); });
    EXPECT_EQ(Yrbtree_size(set), banned ? 0 : 1) << banned;
    EXPECT_EQ(area() == laid, banned) << banned;
    ripup_free(set);
    free_path(s);
    free_banned_nets(set_of_banned);
  }
}

// A net found under a late full-search piece is entered with its area
// extended down from the tile found through its tiles thinner than the
// layer's width, up to the first tile that is not.
TEST_F(MazeRipup, TheAreaExtendsAlongTheNetThroughThinTiles) {
  const double w = router_tech()->width[1], y = U(125);
  struct Tile {
    double x1, x2, y1, y2;
  };
  const Tile tiles[] = {{U(120), U(130), y, y + w / 2},           // found
                        {U(121), U(129), y - w / 2, y},           // thin, below
                        {U(122), U(128), y - w, y - w / 2},       // thin, below that
                        {U(123), U(127), y - 3 * w, y - w}};      // as thick as a wire: the end
  for (const Tile &t : tiles) {
    YRECT r{t.x1, t.y1, t.x2, t.y2};
    tile_create(PLANE_REAL, 1, &r, b(), TD_METAL);
  }
  ClSegment *s = clseg_new();
  s->layer = 1;
  s->x1 = U(124), s->x2 = U(126), s->y1 = s->y2 = y + w / 2;  // its metal meets the found tile only
  YRBTREE *set = ripup_init();
  ztest::captured([&] { ripup_nets(s, a(), set, nullptr, 1, 26); });
  ASSERT_EQ(Yrbtree_size(set), 1);
  auto *e = static_cast<RIPUPAREA *>(Yrbtree_min(set));
  EXPECT_EQ(e->data->net, b());
  EXPECT_DOUBLE_EQ(e->area.y1, y - w);
  EXPECT_DOUBLE_EQ(e->area.y2, y + w);  // the piece's own metal
  ripup_free(set);
  // Before the late tries such a piece enters nothing.
  set = ripup_init();
  ztest::captured([&] { ripup_nets(s, a(), set, nullptr, 1, 25); });
  EXPECT_EQ(Yrbtree_size(set), 0);
  ripup_free(set);
  free_path(s);
}

// Around an illegal via the nets within the layer's spacing of its metal
// are entered; past try 3 (counted from 0) the spacing grows by try - 2.
TEST_F(MazeRipup, AnIllegalViaTakesTheNetsWithinAGrowingSpacing) {
  RouterTech *t = router_tech();
  RouterVia *via = t->up_vias[1][1];
  const double sx = common_spacing(1, a(), 0);
  ASSERT_GT(sx, 0);
  const double x = U(125), y = U(125);
  YRECT metal{x + via->lower_rect.x2 + 1.5 * sx, y - U(1), x + via->lower_rect.x2 + 1.5 * sx + U(1), y + U(1)};
  tile_create(PLANE_REAL, 1, &metal, b(), TD_METAL);
  for (auto [attempt, entered] : {std::pair{3, 0}, std::pair{4, 1}}) {
    ClSegment *s = clseg_new();
    s->layer = 1;
    s->via = via;
    s->state = CL_OVER_NET | CL_ILLEGAL_VIA | CL_VIA;
    s->x1 = s->x2 = x, s->y1 = s->y2 = y;
    s->area = s->via_area = {x, y, x, y};
    YRBTREE *set = ripup_init();
    ztest::captured([&] { ripup_nets(s, a(), set, nullptr, 0, attempt); });
    EXPECT_EQ(Yrbtree_size(set), entered) << attempt;
    ripup_free(set);
    free_path(s);
  }
}

// An illegal via whose via does not reach the piece's layer adds nothing,
// with its error; a crossing via piece without a via keeps its areas
// unclipped, with its error.
TEST_F(MazeRipup, MalformedViaPiecesAreReported) {
  RouterTech *t = router_tech();
  ASSERT_GE(t->nrouting, 3);
  ClSegment *s = clseg_new();
  s->layer = 3;
  s->via = t->up_vias[1][1];
  s->state = CL_OVER_NET | CL_ILLEGAL_VIA | CL_VIA;
  s->x1 = s->x2 = U(125), s->y1 = s->y2 = U(125);
  s->area = s->via_area = {s->x1, s->y1, s->x2, s->y2};
  YRBTREE *set = ripup_init();
  std::string said = ztest::captured([&] { ripup_nets(s, a(), set, nullptr, 0, 0); });
  EXPECT_NE(said.find("ripup_nets"), std::string::npos) << said;
  EXPECT_NE(said.find("Unexpected layer problem."), std::string::npos) << said;
  EXPECT_EQ(Yrbtree_size(set), 0);
  ripup_free(set);

  s->layer = 1;
  s->via = nullptr;
  ILLEGAL *record = illegal_init();
  said = ztest::captured([&] { illegal_update(s, nullptr, record, 0); });
  EXPECT_NE(said.find("illegal_build_db"), std::string::npos) << said;
  EXPECT_NE(said.find("unexpected outcome."), std::string::npos) << said;
  ASSERT_TRUE(record->planes && record->planes[1]);
  YTILE *there = Ytile_find(record->planes[1], U(125), U(125));
  EXPECT_NE(there->data, nullptr);
  illegal_free(record);
  free_path(s);
}

// b's two wires on one line, a spacing apart and joined by a loop below,
// share one contour strip.  The rip-up of a stub on the right wire within
// an area clears that strip only around the stub: the left wire, too far
// from it to be repainted, keeps its contour, and no search crosses its
// metal.
TEST_F(MazeRipup, AnAreaRipupLeavesTheContourOfTheNetsFarWires) {
  RouterTech *t = router_tech();
  const double w = t->width[1], s = t->spacing[1], y = U(125), mid = y + w / 2, gap = U(125);
  pin(b(), kHigh - 0.4, 125);  // the first pin: the rip-up traces from it
  pin(b(), kLow, 125);
  const YRECT wires[] = {{gap, y, U(kHigh - 0.4), y + w},                 // right
                         {U(kLow + 0.4), y, gap - s, y + w},              // left
                         {gap - s - w, y - U(2), gap - s, y},             // down from the left one
                         {gap - s - w, y - U(2) - w, gap + w, y - U(2)},  // under the gap
                         {gap, y - U(2), gap + w, y},                     // up to the right one
                         {U(132), y + w, U(132) + w, y + U(3)}};          // a stub on the right one
  for (YRECT r : wires) tile_create(PLANE_REAL, 1, &r, b(), TD_METAL);
  YRECT all = window();
  convert_single_contour(&all, 1, 0);
  YTILE *strip = Ytile_find(ctilesG[1], U(115), mid);
  ASSERT_TRUE(strip && strip->data && static_cast<TILEDATA *>(strip->data)->net == b()) << picture();
  YRECT r;
  Ytile_rect_orient(ctilesG[1], strip, &r);
  ASSERT_GT(r.x2, U(kHigh - 1)) << picture();
  const RouteNeighbours saved = route_neighboursG;
  route_neighbours_program();
  YRECT area{U(131.5), y + U(2), U(133), y + U(3.5)};
  routing_netG = a();
  const int ripped = ripup_net(b(), a(), 0, 2, 0x18, &area);
  routing_netG = 0;
  route_neighboursG = saved;
  ASSERT_EQ(ripped, 0);
  auto net_at = [](YTILEPLANE *p, double x, double at_y) {
    YTILE *at = Ytile_find(p, x, at_y);
    return at && at->data ? static_cast<TILEDATA *>(at->data)->net : 0;
  };
  EXPECT_EQ(net_at(rtilesG[1], U(132) + w / 2, y + U(2.5)), 0) << picture();
  for (double x : {115.0, 128.0, 137.0}) {
    EXPECT_EQ(net_at(rtilesG[1], U(x), mid), b()) << x << picture();
    EXPECT_EQ(net_at(ctilesG[1], U(x), mid), b()) << x << picture();
  }
}

}  // namespace

}  // namespace test_maze_ripup
