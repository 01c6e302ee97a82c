// The contour engine's global detail router on a generated design of 30
// three-pin nets on three metals with two fixed supply rails across it,
// crowded enough that the first routes overlap: the run converges or names
// what it leaves, every net ends connected or reported, and the rails stay
// as they were, met by no route; and its parts on hand-made pieces: conflict
// indices and their nets, the history of contested areas, the weights, the
// keeper and the negotiation cost of a search node.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "driver.h"
#include "maze.h"
#include "maze_fixture.h"
#include "output.h"
#include "sapad.h"

namespace test_global_route {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class GlobalRoute : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    maze_fixture::load({"--nets", "30", "--pins", "3", "--layers", "3", "--width", "30", "--height", "30", "--scatter",
                        "10", "--rails", "2"});
    route_neighbours_program();
    tiledata_routing_init(0, 1);
  }
  void SetUp() override {
    delete_net(-1, 0);
    clear_history();
  }
  void TearDown() override { clear_history(); }
  static void clear_history() {
    for (int l = 1; l <= router_tech()->nrouting; l++) Ytile_empty(gtilesG[l]);
  }
  static int run(int iterations, std::string *said) {
    int result = 0;
    *said = ztest::captured([&] { result = global_detail_router(iterations, 0); });
    return result;
  }
  // The tiles of the real planes whose net is a conflict index.
  static int conflict_tiles() {
    int found = 0;
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    for (int l = 1; l <= router_tech()->nlayers; l++)
      for (YTILE *t = Ytile_enumerate(rtilesG[l], &all, nullptr); t; t = Ytile_enumerate(rtilesG[l], &all, t))
        if (t->data && static_cast<TILEDATA *>(t->data)->net > numnetsG) found++;
    return found;
  }
  static std::vector<std::string> unconnected() {
    std::vector<std::string> open;
    for (int n = 1; n <= numnetsG; n++)
      if (rnet(n)->npins > 1 && net_unconnected_pinsG(n, 0) != 0) open.push_back(netarrayG[n]->name);
    return open;
  }
  // The conflicts a fresh detection finds over every net's traced routing
  // (which it lays again as it was where it finds none).
  static int conflicts_now() {
    GLOBALROUTE *s = global_state_new(1, 0);
    ztest::captured([s] {
      for (int n = 1; n <= numnetsG; n++)
        if (rnet(n)->npins > 1 && global_record_route(s, n, "test")) s->routed[static_cast<size_t>(n)] = 1;
      global_detect_conflicts(s);
    });
    const int found = static_cast<int>(s->tree.size());
    global_state_free(s);
    convert_to_contours(nullptr);
    return found;
  }
  // Two pieces of nets a and b on layer 1 that overlap in the middle.
  static GLOBALROUTE *overlapping_pair(int a, int b) {
    GLOBALROUTE *s = global_state_new(1, 0);
    const double u = maze_fixture::U(1);
    s->routes[static_cast<size_t>(a)] = {{{100 * u, 100 * u, 104 * u, 101 * u}, tiledata(TD_METAL, 1, a)}};
    s->routes[static_cast<size_t>(b)] = {{{102 * u, 99 * u, 103 * u, 103 * u}, tiledata(TD_METAL, 1, b)}};
    for (int n : {a, b}) {
      s->bits[static_cast<size_t>(n)].assign(1, 0);
      s->routed[static_cast<size_t>(n)] = 1;
    }
    return s;
  }
  static std::string written() {
    std::string path = fixture::dir->file("global.rte");
    EXPECT_EQ(output_routing(path.c_str(), OUTPUT_DEFAULT, nullptr), 0);
    return ztest::read_file(path);
  }
  // Whether the supply rail at height y (microns) on M3 is whole and met by
  // no other net's metal: every tile over it is the rail's.
  static bool rail_whole(double y) {
    const double u = maze_fixture::U(1);
    const int vss = maze_fixture::net_named("VSS");
    YRECT rail = {0, (y - 0.09) * u, 30 * u, (y + 0.09) * u};  // inside its edges
    double covered = 0;
    for (YTILE *t = Ytile_enumerate(rtilesG[3], &rail, nullptr); t; t = Ytile_enumerate(rtilesG[3], &rail, t)) {
      auto *d = static_cast<TILEDATA *>(t->data);
      if (!d || d->net != vss) return false;
      YRECT r;
      Ytile_rect(t, &r);
      covered += (std::min(r.x2, rail.x2) - std::max(r.x1, rail.x1)) * (std::min(r.y2, rail.y2) - std::max(r.y1, rail.y1));
    }
    return covered > (rail.x2 - rail.x1) * (rail.y2 - rail.y1) * (1 - 1e-9);
  }
  static intptr_t history_at(double x, double y) {
    YTILE *t = Ytile_find(gtilesG[1], x, y);
    return t ? reinterpret_cast<intptr_t>(t->data) : -1;
  }
};

// Every iteration is announced, the run ends with one of its two verdicts,
// and afterwards every net is connected, no conflict is left in the planes
// and a fresh detection finds none among the nets the run connected.
TEST_F(GlobalRoute, NegotiatesTheOverlapsAwayOrNamesTheNetsLeftInConflict) {
  std::string said;
  const int converged = run(200, &said);
  EXPECT_THAT(said, HasSubstr("Iteration:  0 conflicts:"));
  if (converged)
    EXPECT_THAT(said, HasSubstr("Routing converged in "));
  else
    EXPECT_THAT(said, HasSubstr("Routing failed to converge in 200 iterations."));
  EXPECT_EQ(conflict_tiles(), 0);
  EXPECT_THAT(unconnected(), ::testing::IsEmpty()) << said;
  EXPECT_EQ(rmodeG & RMODE_GLOBAL_DETAIL, 0);
  EXPECT_EQ(umodeG & UMODE_ALLOW_ERRORS, 0);
  EXPECT_EQ(global_routeG, nullptr);
  EXPECT_EQ(multi_ripup_in_progressG, 0);
  if (converged) {
    EXPECT_EQ(conflicts_now(), 0);
  }
}

// The rails of the supply net, which has no pins to connect, are fixed
// routing: deleting every net's routing keeps them, and the negotiation
// never lays another net's metal over them, its vias included.
TEST_F(GlobalRoute, FixedRailsStayAndNoRouteMeetsThem) {
  ASSERT_GT(maze_fixture::net_named("VSS"), 0);
  for (double y : {10.0, 18.0}) EXPECT_TRUE(rail_whole(y)) << y;
  std::string said;
  EXPECT_EQ(run(200, &said), 1) << said;
  EXPECT_THAT(unconnected(), ::testing::IsEmpty()) << said;
  for (double y : {10.0, 18.0}) EXPECT_TRUE(rail_whole(y)) << y;
  EXPECT_EQ(conflicts_now(), 0);
  ztest::captured([] { delete_net(-1, 0); });
  for (double y : {10.0, 18.0}) EXPECT_TRUE(rail_whole(y)) << y;
}

// Iterations run from 0 to the maximum inclusive; a run out of iterations
// warns with the maximum and names the nets left in conflict, whose
// routing stays: every net ends connected or reported.  (A bar of metal
// from a pin of n0, marked 'ripup off', over the nearest pin of another
// net keeps the conflict from going away.)
TEST_F(GlobalRoute, IterationsRunToTheMaximumInclusiveAndTheNetsLeftAreNamed) {
  const int fixed = maze_fixture::net_named("n0");
  auto centre = [](YGPIN *pin, double *x, double *y) {
    int layer = 0;
    YTILE *t = find_gpin_tile(PLANE_REAL, pin, &layer);
    if (!t || layer != 1) return false;
    YRECT r;
    Ytile_rect(t, &r);
    *x = (r.x1 + r.x2) / 2, *y = (r.y1 + r.y2) / 2;
    return true;
  };
  double fx = 0, fy = 0, best = 1e300, ox = 0, oy = 0;
  ASSERT_TRUE(centre(netarrayG[fixed]->pins, &fx, &fy));
  for (int n = 1; n <= numnetsG; n++) {
    double x, y;
    if (n != fixed && rnet(n)->npins > 1 && centre(netarrayG[n]->pins, &x, &y) &&
        std::fabs(x - fx) + std::fabs(y - fy) < best)
      best = std::fabs(x - fx) + std::fabs(y - fy), ox = x, oy = y;
  }
  const double h = maze_fixture::U(0.1);
  YRECT across{std::min(fx, ox) - h, fy - h, std::max(fx, ox) + h, fy + h};
  YRECT down{ox - h, std::min(fy, oy) - h, ox + h, std::max(fy, oy) + h};
  for (YRECT *r : {&across, &down}) Ytile_add(rtilesG[1], r, tiledata(TD_METAL, 1, fixed));
  rnet(fixed)->norip = 1;
  std::string said;
  const int converged = run(1, &said);
  rnet(fixed)->norip = 0;
  ASSERT_EQ(converged, 0) << said;
  EXPECT_THAT(said, HasSubstr("Iteration:  0 conflicts:"));
  EXPECT_THAT(said, HasSubstr("Iteration:  1 conflicts:"));
  EXPECT_THAT(said, Not(HasSubstr("Iteration:  2")));
  EXPECT_THAT(said, HasSubstr("WARNING[global_route]:Routing failed to converge in 1 iterations."));
  EXPECT_THAT(said, ::testing::ContainsRegex("Net:[0-9]+ \\(n[0-9]+\\) is left in conflict\\."));
  EXPECT_EQ(conflict_tiles(), 0);
  for (const std::string &name : unconnected())
    EXPECT_THAT(said, HasSubstr("(" + name + ") is left unconnected.")) << name;
}

// A design routed net by net without crossings has no conflicts: the
// loop stops at iteration 0, before any iteration line, and the routing
// is kept.
TEST_F(GlobalRoute, AConflictFreeDesignPrintsNoIteration) {
  ztest::captured([] {
    for (int n = 1; n <= numnetsG; n++) reroute_net(n, 0, REROUTE_RIPUP_FIRST, nullptr, nullptr);
  });
  const std::vector<std::string> open = unconnected();
  std::string before = written();
  ASSERT_EQ(conflicts_now(), 0);
  std::string said;
  ASSERT_EQ(run(200, &said), 1) << said;
  EXPECT_THAT(said, Not(HasSubstr("Iteration:")));
  EXPECT_THAT(said, Not(HasSubstr("converge")));
  EXPECT_EQ(unconnected(), open);
  if (open.empty()) {
    EXPECT_EQ(written(), before);
  }
}

// The record of a net in several pieces holds them all (a piece left out
// would stay in the planes with nothing to rip it up); for a net that is
// not global the pieces are reported.
TEST_F(GlobalRoute, RecordsOfNetsInSeveralPiecesHoldThemAllAndAreReported) {
  GLOBALROUTE *s = global_state_new(1, 0);
  const int net = maze_fixture::net_named("n0");
  std::string said = ztest::captured([&] { EXPECT_EQ(global_record_route(s, net, "global_router_init"), 1); });
  EXPECT_EQ(said, "WARNING[global_router_init]:Multiple components on a connected non-global net" + std::to_string(net));
  const size_t pieces = s->routes[static_cast<size_t>(net)].size();
  EXPECT_GE(pieces, static_cast<size_t>(rnet(net)->npins));  // a pin tile each at least
  const int flags = netarrayG[net]->flags;
  netarrayG[net]->flags |= NETF_GLOBAL;
  said = ztest::captured([&] { global_record_route(s, net, "global_router_init"); });
  netarrayG[net]->flags = flags;
  EXPECT_EQ(said, "");
  EXPECT_EQ(s->routes[static_cast<size_t>(net)].size(), pieces);
  EXPECT_EQ(s->bits[static_cast<size_t>(net)].size(), s->routes[static_cast<size_t>(net)].size() / 32 + 1);
  global_state_free(s);
}

// The first conflict gets the index after the last net; a conflict of a
// net with a conflict index takes in that conflict's nets; the vector of
// conflicts doubles when an index passes it; an unknown member index is
// reported and adds nothing.
TEST_F(GlobalRoute, ConflictIndicesStartAfterTheNetsAndTakeInTheirMembersNets) {
  GLOBALROUTE *s = global_state_new(1, 0);
  const int n = numnetsG;
  TILEDATA *d = global_conflict_data(s, 1, 3, 2);
  EXPECT_EQ(d->net, n + 1);
  EXPECT_EQ(d->flags, TD_METAL);
  EXPECT_EQ(global_conflict_data(s, 1, 2, 3), d);
  EXPECT_EQ(global_conflict_data(s, router_tech()->nrouting + 1, 2, 3)->flags, TD_VIA);
  TILEDATA *u = global_conflict_data(s, 1, 5, n + 1);
  EXPECT_EQ(u->net, n + 2);
  EXPECT_EQ(s->tree[std::make_pair(5, n + 1)]->nets, (std::vector<int>{2, 3, 5}));
  std::string said = ztest::captured([&] { global_conflict_data(s, 1, 4, n + 7); });
  EXPECT_EQ(said, "ERROR[global_conflict_data]:Net 1 : " + std::to_string(n + 7) + " is out of bounds.");
  EXPECT_EQ(s->tree[std::make_pair(4, n + 7)]->nets, (std::vector<int>{4}));
  EXPECT_EQ(s->capacity, 2 * n);
  for (int a = 1; a <= n && s->last_conflict <= 2 * n; a++)
    for (int b = a + 1; b <= n && s->last_conflict <= 2 * n; b++) global_conflict_data(s, 1, a, b);
  EXPECT_EQ(s->capacity, 4 * n);
  // Whether a tile of the first net conflicts with the second.
  EXPECT_EQ(global_router_conflict(2, 3), 0);  // no run in progress
  const int mode = rmodeG;
  rmodeG |= RMODE_GLOBAL_DETAIL;
  gcost_global_cost_enable(s);
  EXPECT_EQ(global_router_conflict(2, 3), 1);
  EXPECT_EQ(global_router_conflict(2, 2), 0);
  EXPECT_EQ(global_router_conflict(n + 2, 5), 1);
  EXPECT_EQ(global_router_conflict(n + 2, 4), 0);
  said = ztest::captured([&] { EXPECT_EQ(global_router_conflict(s->last_conflict + 1, 2), 0); });
  EXPECT_EQ(said, "ERROR[global_router_conflict]:index:" + std::to_string(s->last_conflict + 1) + " out of bounds.");
  gcost_global_cost_enable(nullptr);
  rmodeG = mode;
  global_state_free(s);
}

// Two overlapping pieces: the overlap becomes the first conflict in the
// real plane, both pieces are marked, and each detection after the first
// adds one to the history count of the contested area.
TEST_F(GlobalRoute, DetectionMarksBothPiecesAndCountsTheContestedAreaOncePerIteration) {
  GLOBALROUTE *s = overlapping_pair(1, 2);
  const double u = maze_fixture::U(1);
  for (int detection = 1; detection <= 4; detection++) {
    global_reset_conflicts(s);
    for (int n : {1, 2}) s->bits[static_cast<size_t>(n)].assign(1, 0);
    global_detect_conflicts(s);
    ASSERT_FALSE(s->tree.empty());
    EXPECT_EQ(s->tree.begin()->second->index, numnetsG + 1);
    EXPECT_EQ(s->tree.at(std::make_pair(1, 2))->nets, (std::vector<int>{1, 2}));
    EXPECT_TRUE(piece_in_conflict(s, 1, 0));
    EXPECT_TRUE(piece_in_conflict(s, 2, 0));
    YTILE *middle = Ytile_find(rtilesG[1], 102.5 * u, 100.5 * u);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(static_cast<TILEDATA *>(middle->data)->net, numnetsG + 1);
    EXPECT_EQ(history_at(102.5 * u, 100.5 * u), detection == 1 ? 0 : detection - 1) << detection;
    EXPECT_EQ(history_at(100.5 * u, 100.5 * u), 0);  // a's own part
    for (int n : {1, 2}) global_delete_pieces(s->routes[static_cast<size_t>(n)]);
  }
  EXPECT_EQ(Ytile_find(rtilesG[1], 102.5 * u, 100.5 * u)->data, nullptr);
  global_state_free(s);
}

// While negotiating, a wire's end only keeps off the other nets' metal: the
// detection that follows puts what came closer than the spacing in
// conflict, a supply net's pin tab as well as a signal net's wire, and
// leaves a piece at the spacing alone.
TEST_F(GlobalRoute, DetectionPutsAPieceCloserThanTheSpacingToASupplyPinInConflict) {
  const int vss = maze_fixture::net_named("VSS"), net = maze_fixture::net_named("n1"),
            other = maze_fixture::net_named("n2");
  ASSERT_GT(vss, 0);
  ASSERT_GT(net, 0);
  ASSERT_GT(other, 0);
  const double u = maze_fixture::U(1), spacing = common_spacing(1, net, 0);
  YRECT tab{100 * u, 100 * u, 101 * u, 102 * u};
  for (const auto &[owner, flags] : {std::pair{vss, TD_PIN | TD_METAL}, std::pair{other, TD_METAL}})
    for (double gap : {spacing - 0.01 * u, spacing}) {
      SCOPED_TRACE(std::to_string(owner) + " " + std::to_string(gap / u));
      Ytile_add(rtilesG[1], &tab, tiledata(flags, 1, owner));
      GLOBALROUTE *s = global_state_new(1, 0);
      const double x = tab.x2 + gap;
      s->routes[static_cast<size_t>(net)] = {{{x, 100.5 * u, x + 2 * u, 100.6 * u}, tiledata(TD_METAL, 1, net)}};
      s->bits[static_cast<size_t>(net)].assign(1, 0);
      s->routed[static_cast<size_t>(net)] = 1;
      global_detect_conflicts(s);
      EXPECT_EQ(s->tree.count(std::minmax(net, owner)), gap < spacing ? 1u : 0u);
      EXPECT_EQ(piece_in_conflict(s, net, 0), gap < spacing);
      global_delete_pieces(s->routes[static_cast<size_t>(net)]);
      global_state_free(s);
      YRECT around{99 * u, 99 * u, 105 * u, 104 * u};
      Ytile_delete_area(rtilesG[1], &around);
      convert_to_contours(nullptr);
    }
}

// A net whose old routing stays after a failed reroute gets back the areas
// where another net was laid over it, once that net has moved away: its
// recorded pieces fill the space they find, and the metal still there, of
// another net or its own, is left as it is.
TEST_F(GlobalRoute, RefilledPiecesTakeOnlyTheSpaceTheyFind) {
  GLOBALROUTE *s = overlapping_pair(1, 2);
  const double u = maze_fixture::U(1);
  auto net_at = [](double x, double y) {
    YTILE *t = Ytile_find(rtilesG[1], x, y);
    return t && t->data ? static_cast<TILEDATA *>(t->data)->net : 0;
  };
  for (int n : {1, 2})
    for (GTILE p : s->routes[static_cast<size_t>(n)]) Ytile_add(rtilesG[1], &p.rect, p.data);
  ASSERT_EQ(net_at(102.5 * u, 100.5 * u), 2);
  global_delete_pieces(s->routes[2]);  // net 2 rerouted elsewhere
  YRECT other{100 * u, 100 * u, 100.5 * u, 101 * u};
  Ytile_add(rtilesG[1], &other, tiledata(TD_METAL, 1, 3));  // net 3 came into net 1's area
  ASSERT_EQ(net_at(102.5 * u, 100.5 * u), 0);
  global_refill_pieces(s->routes[1], false);
  EXPECT_EQ(net_at(102.5 * u, 100.5 * u), 1);
  EXPECT_EQ(net_at(103.5 * u, 100.5 * u), 1);
  EXPECT_EQ(net_at(100.25 * u, 100.5 * u), 3);
  EXPECT_EQ(net_at(102.5 * u, 102 * u), 0);  // net 2's old metal stays gone
  YRECT around{99 * u, 99 * u, 105 * u, 104 * u};
  Ytile_delete_area(rtilesG[1], &around);
  global_state_free(s);
}

// A route received from another process covers other nets' metal, as the
// router's commit of its own route does, but not obstacles or its own pin.
TEST_F(GlobalRoute, ARouteFromAnotherProcessCoversOtherNetsButNotObstaclesOrItsPins) {
  const double u = maze_fixture::U(1);
  auto data_at = [](double x, double y) {
    YTILE *t = Ytile_find(rtilesG[1], x, y);
    return t ? static_cast<TILEDATA *>(t->data) : nullptr;
  };
  YRECT wire{101 * u, 99 * u, 101.5 * u, 103 * u}, obstacle{102.5 * u, 99.5 * u, 103 * u, 102 * u},
      pin{99.5 * u, 100 * u, 100.2 * u, 101 * u};
  Ytile_add(rtilesG[1], &wire, tiledata(TD_METAL, 1, 3));
  Ytile_add(rtilesG[1], &obstacle, tiledata(TD_OBS, 1, 0));
  Ytile_add(rtilesG[1], &pin, tiledata(TD_PIN, 1, 1));
  global_refill_pieces({{{100 * u, 100 * u, 104 * u, 101 * u}, tiledata(TD_METAL, 1, 1)}}, true);
  struct Case {
    double x, y;
    TILEDATA *data;
  } cases[] = {
      {101.25, 100.5, tiledata(TD_METAL, 1, 1)},  // over net 3's wire
      {101.25, 102, tiledata(TD_METAL, 1, 3)},    // net 3's wire beside the route
      {102.75, 100.5, tiledata(TD_OBS, 1, 0)},
      {100.1, 100.5, tiledata(TD_PIN, 1, 1)},
      {103.5, 100.5, tiledata(TD_METAL, 1, 1)},
  };
  for (const Case &c : cases) EXPECT_EQ(data_at(c.x * u, c.y * u), c.data) << c.x << "," << c.y;
  YRECT around{99 * u, 98 * u, 105 * u, 104 * u};
  Ytile_delete_area(rtilesG[1], &around);
}

// The last reroutes: a net left in conflict whose reroute failed against
// another's old routing, which that net's own reroute takes away after it,
// is routed again, moving the nets in its way, instead of keeping an old
// routing that would touch the other's; where the other cannot move ('ripup
// off'), the old routing is parted from it and the net is left unconnected,
// not shorted.  Here the lower net's pin is walled in on its layer, closer
// than the spacing, by metal joined to a pin of the higher net, and its old
// route runs from the pin into the wall.
TEST_F(GlobalRoute, ANetLeftInConflictWalledInByAnothersOldRoutingIsRoutedOnceItMovesOrPartedFromIt) {
  const double u = maze_fixture::U(1), gap = maze_fixture::U(0.05), margin = maze_fixture::U(1);
  struct Pin {
    int net;
    YRECT rect;
  };
  std::vector<Pin> pins;
  for (int n = 1; n <= numnetsG; n++)
    for (YGPIN *p = rnet(n)->pins; rnet(n)->npins > 1 && p; p = p->netnext) {
      int layer = 0;
      YTILE *t = find_gpin_tile(PLANE_REAL, p, &layer);
      YRECT r;
      if (t && layer == 1) Ytile_rect(t, &r), pins.push_back({n, r});
    }
  auto grown = [](YRECT r, double g) { return YRECT{r.x1 - g, r.y1 - g, r.x2 + g, r.y2 + g}; };
  auto box_of = [&](const Pin &a, const Pin &b) {
    return grown({std::min(a.rect.x1, b.rect.x1), std::min(a.rect.y1, b.rect.y1), std::max(a.rect.x2, b.rect.x2),
                  std::max(a.rect.y2, b.rect.y2)},
                 margin);
  };
  // Nothing in the box on any layer but the two pins.
  auto clear = [&](const YRECT &box, const Pin &a, const Pin &b) {
    for (int l = 1; l <= router_tech()->nlayers; l++) {
      YRECT q = box;
      for (YTILE *t = Ytile_enumerate(rtilesG[l], &q, nullptr); t; t = Ytile_enumerate(rtilesG[l], &q, t)) {
        auto *d = static_cast<TILEDATA *>(t->data);
        YRECT r;
        Ytile_rect(t, &r);
        auto same = [&r](const YRECT &p) { return r.x1 == p.x1 && r.y1 == p.y1 && r.x2 == p.x2 && r.y2 == p.y2; };
        if (d && !(l == 1 && (same(a.rect) || same(b.rect)))) return false;
      }
    }
    return true;
  };
  // The nearest such pair.
  const Pin *low = nullptr, *high = nullptr;
  YRECT box{};
  double best = 1e300;
  for (const Pin &a : pins)
    for (const Pin &b : pins) {
      const YRECT r = box_of(a, b);
      const double size = (r.x2 - r.x1) + (r.y2 - r.y1);
      if (a.net < b.net && size < best && clear(r, a, b)) low = &a, high = &b, box = r, best = size;
    }
  ASSERT_NE(low, nullptr);
  // The box on layer 1 less the walled pin's surroundings and the other pin.
  auto less = [](const std::vector<YRECT> &from, const YRECT &h) {
    std::vector<YRECT> out;
    for (const YRECT &r : from) {
      if (h.x1 >= r.x2 || h.x2 <= r.x1 || h.y1 >= r.y2 || h.y2 <= r.y1) {
        out.push_back(r);
        continue;
      }
      if (h.y1 > r.y1) out.push_back({r.x1, r.y1, r.x2, h.y1});
      if (h.y2 < r.y2) out.push_back({r.x1, h.y2, r.x2, r.y2});
      const double y1 = std::max(r.y1, h.y1), y2 = std::min(r.y2, h.y2);
      if (h.x1 > r.x1) out.push_back({r.x1, y1, h.x1, y2});
      if (h.x2 < r.x2) out.push_back({h.x2, y1, r.x2, y2});
    }
    return out;
  };
  auto touches_high = [&] {
    const double e = router_tech()->eps;
    YRECT q = grown(box, u);
    for (YTILE *t = Ytile_enumerate(rtilesG[1], &q, nullptr); t; t = Ytile_enumerate(rtilesG[1], &q, t)) {
      auto *d = static_cast<TILEDATA *>(t->data);
      if (!d || d->net != low->net) continue;
      YRECT r;
      Ytile_rect(t, &r);
      r = grown(r, e);
      for (YTILE *o = Ytile_enumerate(rtilesG[1], &r, nullptr); o; o = Ytile_enumerate(rtilesG[1], &r, o))
        if (o->data && static_cast<TILEDATA *>(o->data)->net == high->net) return true;
    }
    return false;
  };
  for (const bool movable : {true, false}) {
    ztest::captured([] { delete_net(-1, 0); });
    for (YRECT r : less(less({box}, grown(low->rect, gap)), high->rect))
      Ytile_add(rtilesG[1], &r, tiledata(TD_METAL, 1, high->net));
    convert_to_contours(nullptr);
    GLOBALROUTE *s = global_state_new(1, 0);
    const double y = (low->rect.y1 + low->rect.y2) / 2, h = maze_fixture::U(0.1);
    s->routes[static_cast<size_t>(low->net)] = {{{low->rect.x1, y - h, box.x2, y + h}, tiledata(TD_METAL, 1, low->net)}};
    rnet(high->net)->norip = movable ? 0 : 1;
    std::string said = ztest::captured([&] { global_reroute_left(s, {low->net, high->net}, {}); });
    rnet(high->net)->norip = 0;
    global_state_free(s);
    EXPECT_FALSE(touches_high()) << movable;
    if (movable) {
      EXPECT_EQ(net_unconnected_pinsG(low->net, 0), 0) << said;
      EXPECT_EQ(net_unconnected_pinsG(high->net, 0), 0) << said;
      EXPECT_EQ(conflicts_now(), 0);
    } else {
      EXPECT_GT(net_unconnected_pinsG(low->net, 0), 0) << said;
    }
  }
}

// The presence weight starts at a tenth of the core's width plus height and
// grows by the pitch of layer 1 per iteration; the history weight starts at
// 0 and grows by a tenth of that pitch.
TEST_F(GlobalRoute, WeightsStartAndGrowByThePitch) {
  GLOBALROUTE *s = overlapping_pair(1, 2);
  global_detect_conflicts(s);
  const double pitch = router_tech()->pitch[1];
  const double presence = (SAcoreG[1] - SAcoreG[0] + SAcoreG[3] - SAcoreG[2]) / 10;
  EXPECT_DOUBLE_EQ(s->presence_weight, presence);
  EXPECT_DOUBLE_EQ(s->history_weight, 0);
  global_raise_weights(s);
  global_raise_weights(s);
  EXPECT_DOUBLE_EQ(s->presence_weight, presence + 2 * pitch);
  EXPECT_DOUBLE_EQ(s->history_weight, 2 * pitch / 10);
  for (int n : {1, 2}) global_delete_pieces(s->routes[static_cast<size_t>(n)]);
  global_state_free(s);
}

// The keeper is the first net with the lowest keep count; between the same
// two nets the other keeps next; a single net keeps nothing.
TEST_F(GlobalRoute, TheKeeperTakesTurns) {
  GLOBALROUTE *s = global_state_new(1, 0);
  struct Case {
    std::vector<int> set;
    int keeper;
  } cases[] = {{{3, 7}, 3}, {{3, 7}, 7}, {{3, 7}, 3}, {{7}, 0}, {{2, 3, 7}, 2}, {{3, 7, 9}, 9}};
  for (const Case &c : cases) EXPECT_EQ(global_keeper(s, c.set), c.keeper);
  EXPECT_EQ(s->keep[3], 2);
  EXPECT_EQ(s->keep[7], 1);
  global_state_free(s);
}

// A cut layer's spacing holds between two cuts of one net as well: the
// rules say so, and the routing keeps it.
TEST_F(GlobalRoute, CutsOfOneNetKeepTheCutSpacing) {
  RouterTech *t = router_tech();
  ASSERT_GT(t->nlayers, t->nrouting);
  std::string said;
  run(10, &said);
  for (int cut = t->nrouting + 1; cut <= t->nlayers; cut++) {
    double between_nets = -1, within_net = -1;
    for (SpacingRule *r = t->diffnet_rules ? t->diffnet_rules[cut] : nullptr; r; r = r->next)
      if (r->other == cut) between_nets = std::max(between_nets, r->values[0]);
    for (SpacingRule *r = t->samenet_rules ? t->samenet_rules[cut] : nullptr; r; r = r->next)
      if (r->other == cut) within_net = std::max(within_net, r->values[0]);
    ASSERT_GT(between_nets, 0) << cut;
    EXPECT_NEAR(within_net, between_nets, t->eps) << cut;
    std::vector<std::pair<int, YRECT>> cuts;
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    for (YTILE *v = Ytile_enumerate(rtilesG[cut], &all, nullptr); v; v = Ytile_enumerate(rtilesG[cut], &all, v)) {
      auto *d = static_cast<TILEDATA *>(v->data);
      if (!d || d->net < 1 || d->net > numnetsG) continue;
      YRECT r;
      Ytile_rect_orient(rtilesG[cut], v, &r);
      cuts.push_back({d->net, r});
    }
    for (size_t i = 0; i < cuts.size(); i++)
      for (size_t j = i + 1; j < cuts.size(); j++) {
        if (cuts[i].first != cuts[j].first) continue;
        const YRECT &a = cuts[i].second, &b = cuts[j].second;
        const double apart = std::max(std::max(a.x1 - b.x2, b.x1 - a.x2), std::max(a.y1 - b.y2, b.y1 - a.y2));
        EXPECT_FALSE(apart > t->eps && apart < between_nets - t->eps)
            << netarrayG[cuts[i].first]->name << " at " << a.x1 << " " << a.y1 << " and " << b.x1 << " " << b.y1;
      }
  }
}

// The waves of a shared pass: nets whose routes' boxes come within
// the margin of each other go to different waves, the first that has room
// in net order; a wave too small to give every process a net leaves its
// nets to one process, in the order given; every wave is in net order and
// every net is in one wave or left.
TEST_F(GlobalRoute, SharedPassWavesKeepNearNetsApartAndGiveEveryProcessANet) {
  GLOBALROUTE *s = global_state_new(1, 0);
  // Net n's route is one piece a pitch square, x and y in pitches; the
  // margin is four pitches.
  const double p = router_tech()->max_pitch;
  auto place = [&](int net, double x, double y) {
    s->routes[static_cast<size_t>(net)] = {{{x * p, y * p, x * p + p, y * p + p}, tiledata(TD_METAL, 1, net)}};
  };
  place(1, 10, 10);
  place(2, 10.5, 10);  // over net 1
  place(3, 110, 110);  // far from all
  place(4, 17, 10);    // 6 pitches beside net 1, 5.5 beside net 2
  place(5, 120, 10);   // far from all
  struct Case {
    std::vector<int> nets;
    size_t processes;
    std::vector<std::vector<int>> waves;
    std::vector<int> alone;
  } cases[] = {
      {{1, 3, 5}, 3, {{1, 3, 5}}, {}},
      {{1, 2, 3}, 1, {{1, 3}, {2}}, {}},
      {{1, 2, 3, 4}, 2, {{1, 3}}, {2, 4}},  // 2 and 4 are near each other too
      {{1, 2, 3, 4, 5}, 2, {{1, 3, 5}}, {2, 4}},
      {{1, 2, 3}, 2, {{1, 3}}, {2}},
      {{4, 1, 2}, 3, {}, {4, 1, 2}},  // no wave is big enough
  };
  for (const Case &c : cases) {
    std::vector<int> alone{9};
    EXPECT_EQ(global_pass_waves(s, c.nets, c.processes, &alone), c.waves)
        << ::testing::PrintToString(c.nets) << " over " << c.processes;
    EXPECT_EQ(alone, c.alone) << ::testing::PrintToString(c.nets) << " over " << c.processes;
  }
  global_state_free(s);
}

// Nets of one dealt wave meet no route made elsewhere unseen: a wave's
// route stays inside the box its wave was dealt by (its pins' box and four
// pitches in the first pass), even for a net that an obstacle wall across
// its pins would send farther round.  The pass here is one process's, with
// the waves dealt for two.
TEST_F(GlobalRoute, AWavesRoutesStayInsideTheBoxesTheirWaveWasDealtBy) {
  const double u = maze_fixture::U(1), p = router_tech()->max_pitch;
  auto pins_box = [](int n) {
    YRECT box{MAZE_INF, MAZE_INF, -MAZE_INF, -MAZE_INF};
    for (YGPIN *pin = rnet(n)->pins; pin; pin = pin->netnext) {
      YRECT b;
      find_gpin_boundary(pin, &b);
      box = {std::min(box.x1, b.x1), std::min(box.y1, b.y1), std::max(box.x2, b.x2), std::max(box.y2, b.y2)};
    }
    return box;
  };
  auto empty = [](YRECT r) {
    for (int l = 1; l <= router_tech()->nrouting; l++)
      for (YTILE *t = Ytile_enumerate(rtilesG[l], &r, nullptr); t; t = Ytile_enumerate(rtilesG[l], &r, t))
        if (t->data) return false;
    return true;
  };
  // The wall: across the middle of a net's pins, five pitches past them
  // on both sides, on every routing layer, where nothing lies.
  int walled = 0;
  YRECT wall{};
  for (int n = 1; n <= numnetsG && !walled; n++) {
    const YRECT b = pins_box(n);
    if (rnet(n)->npins < 2) continue;
    const double x = (b.x1 + b.x2) / 2, y = (b.y1 + b.y2) / 2;
    for (YRECT w : {YRECT{x - 0.1 * u, b.y1 - 5 * p, x + 0.1 * u, b.y2 + 5 * p},
                    YRECT{b.x1 - 5 * p, y - 0.1 * u, b.x2 + 5 * p, y + 0.1 * u}})
      if (!walled && std::min(w.x1, w.y1) > 2 * u && std::max(w.x2, w.y2) < 28 * u && empty(w)) walled = n, wall = w;
  }
  ASSERT_GT(walled, 0);
  for (int l = 1; l <= router_tech()->nrouting; l++) Ytile_add(rtilesG[l], &wall, tiledata(TD_OBS, l, 0));
  convert_to_contours(nullptr);
  static std::vector<int> seen;
  static int outside, dealt_walled;
  static std::vector<YRECT> boxes;
  seen.assign(static_cast<size_t>(numnetsG) + 1, 0), outside = dealt_walled = 0, boxes.clear();
  for (int n = 0; n <= numnetsG; n++) {
    const YRECT b = n ? pins_box(n) : YRECT{};
    boxes.push_back({b.x1 - 4 * p, b.y1 - 4 * p, b.x2 + 4 * p, b.y2 + 4 * p});
  }
  static int walled_s;
  walled_s = walled;
  global_parallel_processesG = 2;
  global_parallel_passG = [](const std::vector<int> &nets, const std::vector<int> &alone,
                             std::vector<GTILE> (*route)(int, void *), void *data) {
    for (int net : nets) {
      const bool first = !seen[static_cast<size_t>(net)];
      seen[static_cast<size_t>(net)] = 1;
      const YRECT &r = boxes[static_cast<size_t>(net)];
      for (const GTILE &piece : route(net, data))
        if (first && piece.data && td_wire_or_via(piece.data->flags) &&
            (piece.rect.x1 < r.x1 || piece.rect.y1 < r.y1 || piece.rect.x2 > r.x2 || piece.rect.y2 > r.y2))
          outside++;
      if (first && net == walled_s) dealt_walled = 1;
    }
    for (int net : alone) seen[static_cast<size_t>(net)] = 1, route(net, data);
    return std::vector<std::pair<int, std::vector<GTILE>>>{};
  };
  std::string said;
  run(200, &said);
  global_parallel_passG = nullptr;
  global_parallel_processesG = 0;
  EXPECT_EQ(dealt_walled, 1) << netarrayG[walled]->name;
  EXPECT_EQ(outside, 0);
  for (int l = 1; l <= router_tech()->nrouting; l++) Ytile_add(rtilesG[l], &wall, nullptr);
  ztest::captured([] { delete_net(-1, 0); });
  convert_to_contours(nullptr);
}

// The cost of a node: the history weight times the highest count under its
// tile, plus, for a node over another net's or a conflict's tile, the
// presence weight times the nets in it.
TEST_F(GlobalRoute, NodeCostCountsHistoryAndTheNetsOfTheCrossedConflict) {
  GLOBALROUTE *s = global_state_new(1, 0);
  s->history_weight = 10, s->presence_weight = 100;
  const int index = global_conflict_data(s, 1, 4, 5)->net;
  global_conflict_data(s, 1, 6, index);  // nets 4, 5, 6
  const double u = maze_fixture::U(1);
  YTILEPLANE *plane = _Ytile_init(nullptr, 0, 20, 0);
  YRECT r{10 * u, 10 * u, 12 * u, 12 * u};
  struct Case {
    int net;
    int flags;
    intptr_t history;
    double cost;
  } cases[] = {
      {3, 0, 0, 0},                       // own space, no history
      {3, 0, 2, 20},                      // history only
      {3, EXP_CLASS_RIPUP, 2, 120},       // another net's tile
      {numnetsG + 2, EXP_CLASS_RIPUP, 3, 330},  // a conflict of three nets
      {numnetsG + 2, 0x4, 3, 30},         // a class that does not count
  };
  for (const Case &c : cases) {
    Ytile_empty(gtilesG[1]);
    if (c.history) Ytile_add(gtilesG[1], &r, reinterpret_cast<void *>(c.history));
    Ytile_empty(plane);
    Ytile_add(plane, &r, tiledata(TD_METAL, 1, c.net));
    EXPAND node{};
    node.tile = Ytile_find(plane, 11 * u, 11 * u);
    node.layer = 1;
    node.rect = r;
    node.flags = static_cast<unsigned short>(c.flags);
    EXPECT_DOUBLE_EQ(groute_weight(s, &node), c.cost) << c.net << " " << c.flags;
  }
  Ytile_free(plane);
  global_state_free(s);
}

}  // namespace

}  // namespace test_global_route
