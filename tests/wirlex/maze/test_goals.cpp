// Goals, the net's groups, the closing keepins, the span order and the
// pass loop of net routing on the router program's fixture design, with
// nets whose pins the tests lay out far from the cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../output/program_fixture.h"
#include "keepin.h"
#include "maze.h"
#include "satime.h"
#include "ydeck.h"
#include "yhash.h"
#include "ymalloc.h"
#include "yrbtree.h"
#include "ystructure_net.h"

namespace test_goals {

namespace {

using program_fixture::U;

// What the search of each pass was given, and what it answers.
struct SearchLog {
  // SetUp puts a fresh log in place before each test, so calls count from 0 and the search reports
  // failure until a test sets answer to 1.
  int calls = 0;
  int answer = 0;
  std::vector<std::vector<YRECT>> sources;  // per call, the source goals' rectangles
  std::vector<int> targets;                 // per call, the number of target goals
} logS;

// Stands in for the real search through net_route_searchG. It only records its goals and paints
// nothing, so an answer of 1 claims a connection that the planes never show. The rectangles are
// copied out of the goals, so the log can be read after the route has ended.
int fake_search(MAZECTX *ctx, int, int, int *ripped) {
  *ripped = 0;
  logS.calls++;
  std::vector<YRECT> rects;
  for (void *v = Yrbtree_enumerate(ctx->sources, 1); v; v = Yrbtree_enumerate(ctx->sources, 0))
    rects.push_back(static_cast<GOAL *>(v)->rect);
  logS.sources.push_back(rects);
  logS.targets.push_back(Yrbtree_size(ctx->targets));
  return logS.answer;
}

// Each test starts with net "a" stripped of its pins and lays out its own through pin() and
// wire(). The design is shared by the whole suite, so whatever a test changes in it must be put
// back. Layouts must stay between 100 and 400 microns both ways, the area that TearDown clears.
class NetRoute : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { program_fixture::load(); }
  void SetUp() override {
    net = program_fixture::net_named("a");
    ASSERT_GT(net, 0);
    RouterNet *n = rnet(net);
    saved_pins = n->pins;
    saved_npins = n->npins;
    saved_flags = n->flags;
    saved_rflags = n->rflags;
    // The design's first pin stays reachable here after the list is emptied below, because pin()
    // takes its cell pin and instance from it.
    borrowed = saved_pins;
    saved_umode = umodeG;
    umodeG |= UMODE_FULL_REPAINT;
    // These modes change messages or the choice of the source group, so they start switched off
    // and a test that needs one sets it itself.
    umodeG &= ~(UMODE_QUIET_PASSES | UMODE_MULTIPIN_SMALLEST | UMODE_ONE_CONNECTION);
    n->rflags |= NET_ROUTE;
    n->pins = nullptr;
    n->npins = 0;
    logS = SearchLog{};
    // Set again for each test, since some tests put a lambda of their own here.
    net_route_searchG = fake_search;
  }
  void TearDown() override {
    RouterNet *n = rnet(net);
    n->pins = saved_pins;
    n->npins = saved_npins;
    n->flags = saved_flags;
    n->rflags = saved_rflags;
    // A test may have hung segments from its own stack on the net, so the pointer must not outlive
    // it.
    n->segments = nullptr;
    umodeG = saved_umode;
    // Adding null data over this area turns the tests' pins and wires back into space. The contour
    // planes are cleared on the routing layers only, the real and net planes on every layer.
    YRECT area{U(100), U(100), U(400), U(400)};
    RouterTech *t = router_tech();
    for (int l = 1; l <= t->nlayers; l++) {
      for (YTILEPLANE **planes : {rtilesG, ntilesG}) Ytile_add(planes[l], &area, nullptr);
      if (l <= t->nrouting) Ytile_add(ctilesG[l], &area, nullptr);
    }
  }
  // A pin of the net at the end of its pin list (names borrowed from a pin
  // of the design), drawn on `layer` at microns (x, y), 0.4 square.
  YGPIN *pin(int layer, double x, double y) {
    auto *g = YCALLOC(1, RouterGpin);
    g->mpin = borrowed->mpin;
    g->inst = borrowed->inst;
    g->net = net;
    // The tile vector counts from 1, so the single tile is tiles[1].
    g->tiles = YVECTOR_CALLOC(1, 1, PinTile);
    g->ntiles = g->ntiles2 = 1;
    YRECT r{U(x), U(y), U(x + 0.4), U(y + 0.4)};
    g->tiles[1] = {r, tiledata(TD_PIN, layer, net)};
    // The pin's record alone is not enough: the same rectangle must also stand in the real plane.
    tile_create(PLANE_REAL, layer, &r, net, TD_PIN);
    // Walking the address of the link handles an empty list without a special case. Adding at the
    // end keeps the pins in the order of the calls, which matters where the first pin becomes the
    // primary.
    YGPIN **end = &rnet(net)->pins;
    while (*end) end = &(*end)->netnext;
    *end = g;
    rnet(net)->npins++;
    return g;
  }
  // Metal of the net on layer 1 from microns (x1, y1) to (x2, y2).
  void wire(double x1, double y1, double x2, double y2) {
    YRECT r{U(x1), U(y1), U(x2), U(y2)};
    tile_create(PLANE_REAL, 1, &r, net, TD_METAL);
  }
  // Routes the fixture's net and returns net_route's answer. The messages are captured in any
  // case, and `out` is overwritten rather than added to, so a string used for two routes holds
  // only the second one's text.
  int route(unsigned flags = 0, YGPIN *source = nullptr, std::string *out = nullptr) {
    int result = 0;
    std::string said = ztest::captured([&] { result = net_route(net, 0, nullptr, nullptr, nullptr, 0, flags, source, nullptr); });
    if (out) *out = said;
    return result;
  }
  int net = 0;
  YGPIN *saved_pins = nullptr, *borrowed = nullptr;
  int saved_npins = 0, saved_flags = 0, saved_umode = 0;
  unsigned char saved_rflags = 0;
};

TEST_F(NetRoute, PinsJoinedByMetalNeedNoSearch) {
  pin(1, 110, 110);
  pin(1, 112, 110);
  // The first pin ends at x = 110.4 and the second begins at 112, so the wire touches both edges
  // without overlapping either pin.
  wire(110.4, 110.1, 112, 110.3);
  std::string said;
  EXPECT_EQ(route(0, nullptr, &said), 1) << said;
  EXPECT_EQ(logS.calls, 0);
  YHASH *groups = trace_net_routes(netarrayG[net], net, nullptr, 0);
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(Yhash_get_size(groups), 1);
  // Each entry is itself a hash table holding one group, so the inner tables are freed before the
  // outer one.
  for (void *v = Yhash_enumerate(groups, 1); v; v = Yhash_enumerate(groups, 0)) Yhash_free(static_cast<YHASH *>(v));
  Yhash_free(groups);
  EXPECT_EQ(net_unconnected_pins(net, 0), 0);
}

// Pins of two layers with the same lower-left corner and no via between
// them are two groups, not one.
TEST_F(NetRoute, PinsOfTwoLayersAtOneCornerAreTwoGroups) {
  pin(1, 110, 110);
  pin(2, 110, 110);
  // The count is the number of groups less one: two groups lack one connection.
  EXPECT_EQ(net_unconnected_pins(net, 0), 1);
  EXPECT_EQ(route(), 0);
  EXPECT_EQ(logS.calls, 1);
}

TEST_F(NetRoute, TwoGroupsAreCountedAndTheSmallerIsTheSource) {
  pin(1, 110, 110);
  pin(1, 130, 110);
  wire(110.4, 110.1, 115, 110.3);  // the first group has two tiles
  EXPECT_EQ(net_unconnected_pins(net, 0), 1);
  EXPECT_EQ(route(), 0);  // the search fails
  ASSERT_EQ(logS.calls, 1);
  // The wire gives the group at 110 two tiles, while the pin at 130 stands alone. The lone pin is
  // therefore the one source goal and the two tiles at 110 are the targets.
  ASSERT_EQ(logS.sources[0].size(), 1u);
  EXPECT_DOUBLE_EQ(logS.sources[0][0].x1, U(130));
  EXPECT_EQ(logS.targets[0], 2);
}

TEST_F(NetRoute, ThreeGroupsTakeTheOneNearestTheCentroid) {
  pin(1, 110, 110);
  pin(1, 140, 110);
  pin(1, 300, 110);
  // The pins' centres have a mean x of about 183.5, which is 43 from the pin at 140, 73 from the
  // one at 110 and 117 from the one at 300. The wire gives the nearest group two tiles, so a
  // choice by fewest tiles could not pass for this one.
  wire(140.4, 110.1, 145, 110.3);
  EXPECT_EQ(route(), 0);
  ASSERT_EQ(logS.calls, 1);
  std::vector<double> xs;
  for (const YRECT &r : logS.sources[0]) xs.push_back(r.x1);
  // Sorted so that the check does not depend on the order in which the goal tree is walked.
  std::sort(xs.begin(), xs.end());
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_DOUBLE_EQ(xs[0], U(140));
  // In the mode of fewest tiles the smallest group wins.
  umodeG |= UMODE_MULTIPIN_SMALLEST;
  EXPECT_EQ(route(), 0);
  ASSERT_EQ(logS.calls, 2);
  ASSERT_EQ(logS.sources[1].size(), 1u);
  // The groups at 110 and 300 have one tile each; of these two the one at 110 is expected.
  EXPECT_DOUBLE_EQ(logS.sources[1][0].x1, U(110));
}

TEST_F(NetRoute, AGivenSourcePinChoosesItsGroup) {
  pin(1, 110, 110);
  YGPIN *far = pin(1, 140, 110);
  wire(110.4, 110.1, 115, 110.3);
  std::string said;
  EXPECT_EQ(route(0, far, &said), 0);
  ASSERT_EQ(logS.calls, 1);
  EXPECT_DOUBLE_EQ(logS.sources[0][0].x1, U(140));
  // Without the message, the given pin was matched to a group and the route did not fall back on
  // the automatic choice.
  EXPECT_EQ(said.find("Couldn't find user src pin."), std::string::npos);
}

TEST_F(NetRoute, AGivenSourcePinWithoutTileIsReported) {
  pin(1, 110, 110);
  pin(1, 140, 110);
  wire(110.4, 110.1, 115, 110.3);
  YGPIN *lost = pin(router_tech()->nrouting + 1, 150, 110);  // on a cut layer
  std::string said;
  EXPECT_EQ(route(0, lost, &said), 0);
  EXPECT_NE(said.find("Couldn't find user src pin.\n"), std::string::npos) << said;
  ASSERT_EQ(logS.calls, 1);  // the automatic choice applies
  // Of the two groups that were found, the one at 140 has one tile against two at 110, so the
  // automatic choice takes it.
  EXPECT_DOUBLE_EQ(logS.sources[0][0].x1, U(140));
}

TEST_F(NetRoute, APrimaryPinOffTheRoutingLayersEndsTheRoute) {
  // No pin has an accessible tile: the first pin of the list is the primary.
  pin(router_tech()->nrouting + 1, 110, 110);
  pin(router_tech()->nrouting + 1, 130, 110);
  std::string said;
  EXPECT_EQ(route(0, nullptr, &said), 0);
  EXPECT_EQ(logS.calls, 0);
  char expected[256];
  snprintf(expected, sizeof expected,
           "Primary source tile of net:%d (%s) is not on a routing layer or is not accessible.\n", net,
           netarrayG[net]->name);
  EXPECT_NE(said.find(expected), std::string::npos) << said;
  // The names are those of the design's pin, since pin() gives them to every pin it makes.
  snprintf(expected, sizeof expected, "   Primary source pin: (%s %s)\n", borrowed->inst->name, borrowed->mpin->name);
  EXPECT_NE(said.find(expected), std::string::npos) << said;
}

TEST_F(NetRoute, APinWithoutTileIsReportedAndLeftOut) {
  pin(1, 110, 110);
  pin(1, 130, 110);
  pin(router_tech()->nrouting + 1, 150, 110);
  std::string said;
  EXPECT_EQ(route(0, nullptr, &said), 0);
  char expected[128];
  snprintf(expected, sizeof expected, "One or more pins of net:%d were not detected.\n", net);
  EXPECT_NE(said.find(expected), std::string::npos) << said;
  EXPECT_NE(said.find("net_unconnected_pins"), std::string::npos) << said;
  ASSERT_EQ(logS.calls, 1);
  // Only the pins at 110 and 130 take part: one is the source, the other the single target. The
  // pin at 150 adds no goal.
  EXPECT_EQ(logS.targets[0], 1);
}

TEST_F(NetRoute, PassesRunOutWithTheLoopMessages) {
  pin(1, 110, 110);
  pin(1, 130, 110);
  logS.answer = 1;  // a search that claims success but joins nothing
  int vmode = vmodeG, rmode = rmodeG;
  // Cleared first, so that finding the bit set after the route shows that the route set it.
  umodeG &= ~UMODE_CHANGED;
  int umode = umodeG;
  std::string said;
  EXPECT_EQ(route(0, nullptr, &said), 0);
  // With two pins that never become joined, the loop calls the search five times before it gives
  // up.
  EXPECT_EQ(logS.calls, 2 * 2 + 1);
  EXPECT_NE(said.find("Ran into an infinite loop.  Please report.\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Sometimes this occurs because of bad via definitions.\nPlease check vias to make sure cut "
                      "layers are correct.\n\n"),
            std::string::npos)
      << said;
  // The routing-changed bit stays set; nothing else changes.
  EXPECT_EQ(umodeG, umode | UMODE_CHANGED);
  EXPECT_EQ(vmodeG, vmode);
  EXPECT_EQ(rmodeG, rmode);
  // The same route runs out of passes again, now without the loop message.
  umodeG |= UMODE_QUIET_PASSES;
  EXPECT_EQ(route(0, nullptr, &said), 0);
  EXPECT_EQ(said.find("Ran into an infinite loop"), std::string::npos) << said;
}

// The net's own planes join its pins where the committed metal does not
// (its wire runs over another net's pin, which cuts it there): the route is
// refused for this net alone (a warning, no error counted, so the run goes
// on), and with no undo level to take it back its committed metal is taken
// up: the net is left unrouted, its pins and the other pin in place.
TEST_F(NetRoute, ARouteTheCommittedMetalDoesNotJoinIsTakenUpAndTheRunGoesOn) {
  umodeG &= ~UMODE_FULL_REPAINT;
  pin(1, 110, 110);
  pin(1, 130, 110);
  // Any net other than the tested one will do; this picks 2 when the tested net is 1, and 1
  // otherwise.
  const int other = net == 1 ? 2 : 1;
  // The foreign pin spans y from 109.9 to 110.5 and so covers the full height of the wire, 110.1
  // to 110.3. What remains of the wire in the real plane is 110.4 to 119.5 and 120.5 to 130, two
  // pieces that do not meet.
  YRECT joined{U(110.4), U(110.1), U(130), U(110.3)}, across{U(119.5), U(109.9), U(120.5), U(110.5)};
  tile_create(PLANE_REALROUTE, 1, &joined, net, TD_METAL);
  // Painted after the wire, so that it cuts the wire; in the other order the wire would run over
  // the pin.
  tile_create(PLANE_REAL, 1, &across, other, TD_PIN);
  const int errors = Ymessage_get_errorcount();
  std::string said;
  EXPECT_EQ(route(0, nullptr, &said), 0);
  EXPECT_EQ(Ymessage_get_errorcount(), errors) << said;
  char expected[160];
  snprintf(expected, sizeof expected, "Route of net:%d (%s) does not connect all its pins.\n", net, netarrayG[net]->name);
  EXPECT_NE(said.find(expected), std::string::npos) << said;
  auto data_at = [&](double x, double y) { return static_cast<TILEDATA *>(Ytile_find(rtilesG[1], U(x), U(y))->data); };
  // One point on each remaining piece of the wire: both pieces must be gone, not only one side of
  // the cut. Space, or metal of another net, is accepted there.
  for (double x : {113.0, 125.0}) {
    TILEDATA *wire = data_at(x, 110.2);
    EXPECT_TRUE(!wire || wire->net != net) << x;
  }
  // The centres of the net's two pins and a point in the foreign pin: taking up the wire must
  // leave all three pins with their owners.
  for (auto [x, owner] : {std::pair{110.2, net}, std::pair{130.2, net}, std::pair{120.0, other}}) {
    TILEDATA *d = data_at(x, 110.2);
    ASSERT_NE(d, nullptr) << x;
    EXPECT_EQ(d->net, owner) << x;
    EXPECT_TRUE(d->flags & TD_PIN) << x;
  }
}

// A net rerouted at a rip-up level searches every one of its connections
// at that level, not only the first one.
TEST_F(NetRoute, RerouteSearchesEveryConnectionAtItsRipupLevel) {
  pin(1, 110, 110);
  pin(1, 130, 110);
  // A lambda without captures can only reach static data. As that data outlives the test body, it
  // is emptied before use.
  static std::vector<int> levels;
  levels.clear();
  net_route_searchG = [](MAZECTX *ctx, int level, int commit, int *ripped) {
    levels.push_back(level);
    return fake_search(ctx, level, commit, ripped);
  };
  logS.answer = 1;  // success that joins nothing: the passes run out
  umodeG |= UMODE_QUIET_PASSES;
  ztest::captured([&] { EXPECT_EQ(reroute_net(net, 1, 0, nullptr, nullptr), 0); });
  // With a single call the check below would say nothing about the later connections.
  ASSERT_GT(levels.size(), 1u);
  EXPECT_EQ(std::count(levels.begin(), levels.end(), 1), static_cast<long>(levels.size()));
}

TEST_F(NetRoute, TrunkRoutingWithoutTargetIsReported) {
  // Both pins at one place: no pin lies apart from the other.
  pin(1, 110, 110);
  pin(1, 110, 110);
  std::string said;
  // Only the message is checked; the route's own answer is left open.
  route(ROUTE_TRUNK, nullptr, &said);
  char expected[128];
  snprintf(expected, sizeof expected, "Could not calculate trunk target for net:%s (%d).\n", netarrayG[net]->name,
           net);
  EXPECT_NE(said.find(expected), std::string::npos) << said;
}

// The state the routing segments change comes back on every way out.
TEST_F(NetRoute, SegmentStateIsRestoredOnEveryExit) {
  RouterTech *t = router_tech();
  ASSERT_GT(t->nvias, 0);
  // Gives the net a width of its own, a known value that each exit must bring back. The last line
  // of the test returns the net to its default width.
  SAtime_set_net_width(net, U(0.3));
  const int flags = netarrayG[net]->flags;
  const double via_cost = via_costG;
  std::vector<double> costs;
  // The vias count from 1 and the vector from 0, hence costs[v - 1] in the check below.
  for (int v = 1; v <= t->nvias; v++) costs.push_back(t->vias[v]->cost);
  // Run after each way out of net_route; the text names the exit in a failure. The ASSERT inside
  // leaves only this lambda, so the later exits are still tried.
  auto unchanged = [&](const char *exit) {
    EXPECT_EQ(netarrayG[net]->flags, flags) << exit;
    YNETSIZE *s = Ystructure_net_size(net, 0);
    ASSERT_TRUE(s && s->width) << exit;
    EXPECT_DOUBLE_EQ(s->width[1], U(0.3)) << exit;
    EXPECT_DOUBLE_EQ(via_costG, via_cost) << exit;
    for (int v = 1; v <= t->nvias; v++) EXPECT_DOUBLE_EQ(t->vias[v]->cost, costs[v - 1]) << exit;
  };
  YGPIN *a = pin(1, 110, 110);
  YGPIN *b = pin(1, 130, 110);
  // Built back to front because each segment points to the next: the chain runs from `first`, with
  // a width and a via factor, to `second`, which has 0 for both.
  RouteSegment second{0, 0, b, a, nullptr};
  RouteSegment first{U(0.5), 3.0, a, b, &second};
  // Seen during the search: the first segment's width and via costs.
  static double width_seen, via_cost_seen;
  static int seen_net;
  seen_net = net;
  net_route_searchG = [](MAZECTX *ctx, int l, int c, int *r) {
    // fake_search raises the count only afterwards, so this holds for the first search of the test
    // alone. The later routes below do not overwrite the values seen.
    if (logS.calls == 0) {
      width_seen = Ystructure_net_size(seen_net, 0)->width[1];
      via_cost_seen = via_costG;
    }
    return fake_search(ctx, l, c, r);
  };
  rnet(net)->segments = &first;
  EXPECT_EQ(route(), 0);  // search failure
  EXPECT_DOUBLE_EQ(width_seen, U(0.5));
  // The segment's via figure is a multiple of the largest pitch, not a cost in itself.
  EXPECT_DOUBLE_EQ(via_cost_seen, 3.0 * t->max_pitch);
  unchanged("search failure");
  logS.answer = 1;
  umodeG |= UMODE_QUIET_PASSES;
  EXPECT_EQ(route(), 0);
  unchanged("passes exhausted");
  // Now the pins touch the same metal, so the route ends as connected.
  wire(110.4, 110.1, 130, 110.3);
  EXPECT_EQ(route(), 1);
  unchanged("connected");
  // The list is rebuilt with a pin above the routing layers in front. Both segment ends that named
  // the old pin `a` move to it, so the first segment starts from a pin that has no usable tile.
  rnet(net)->pins = nullptr;
  rnet(net)->npins = 0;
  YGPIN *off = pin(t->nrouting + 1, 150, 150);
  pin(1, 160, 150);
  first.source = off;
  second.target = off;
  EXPECT_EQ(route(), 0);
  unchanged("no primary pin");
  SAtime_restore_default_net_width(net);
}

TEST(Goals, NewGoalRefusesTilesWithoutDataAboveTheRoutingLayersOrDisabled) {
  program_fixture::load();
  RouterTech *t = router_tech();
  YRECT r{U(350), U(350), U(351), U(352)};
  // Looks one unit inside the rectangle's lower-left corner, clear of its edges. Before anything
  // is painted it finds the space tile there.
  auto tile_at = [&](int layer) { return Ytile_find(rtilesG[layer], r.x1 + 1, r.y1 + 1); };
  EXPECT_EQ(new_goal(tile_at(2)), nullptr);  // space
  EXPECT_EQ(new_goal(nullptr), nullptr);
  tile_create(PLANE_REAL, t->nrouting + 1, &r, 1, TD_VIA);
  EXPECT_EQ(new_goal(tile_at(t->nrouting + 1)), nullptr);
  tile_create(PLANE_REAL, 2, &r, 1, TD_METAL);
  YTILE *tile = tile_at(2);
  // The table is indexed by layer number from 1, so it needs one entry more than there are routing
  // layers.
  std::vector<int> disabled(static_cast<size_t>(t->nrouting) + 1, 0);
  int *saved = t->layer_disabled;
  t->layer_disabled = disabled.data();
  disabled[2] = 1;
  EXPECT_EQ(new_goal(tile), nullptr);
  disabled[2] = 0;
  GOAL *g = new_goal(tile);
  // Put back before the ASSERT below: a failing ASSERT returns at once and would leave the shared
  // technology pointing into a vector that no longer exists.
  t->layer_disabled = saved;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->layer, 2);
  EXPECT_EQ(g->tile, tile);
  EXPECT_EQ(g->contour, nullptr);
  EXPECT_EQ(g->data, tile->data);
  EXPECT_DOUBLE_EQ(g->rect.x1, r.x1);
  EXPECT_DOUBLE_EQ(g->rect.y2, r.y2);
  EXPECT_EQ(find_source_tile(nullptr), nullptr);
  YRBTREE *tree = Yrbtree_init(
      [](const void *a, const void *b) { return compare_goals(const_cast<void *>(a), const_cast<void *>(b)); });
  EXPECT_EQ(find_source_tile(tree), nullptr);
  Yrbtree_insert(tree, g);
  EXPECT_EQ(find_source_tile(tree), tile);
  // The tree goes first and is given no function to free its items; the goal is then freed by
  // itself, once.
  Yrbtree_free(tree, nullptr);
  free_goal(g);
  // Larger than the painted rectangle on every side, so nothing of it stays in the planes that
  // later tests share.
  YRECT wide{U(340), U(340), U(360), U(360)};
  for (int l : {2, t->nrouting + 1}) Ytile_add(rtilesG[l], &wide, nullptr);
}

TEST(Goals, MaxKeepinsCloseTheAreaInTheRealAndContourPlanes) {
  program_fixture::load();
  add_max_keepins();
  RouterTech *t = router_tech();
  // The pitch is never taken below 1. Ten times the largest gives the strip width w, and the
  // strips begin at e from the origin. With a pitch of 1, w is 10 and the left strip is probed at
  // -(MAZE_INF / 2 + 15), halfway through it.
  double pitch = 1;
  for (int l = 1; l <= t->nrouting; l++) pitch = std::max(pitch, t->pitch[l]);
  const double w = 10 * pitch, e = MAZE_INF / 2 + w;
  struct Point {
    const char *where;
    double x, y;
    bool keepin;
  } points[] = {
      {"left", -e - w / 2, 0, true},        {"top", 0, e + w / 2, true},
      {"right", e + w / 2, 0, true},        {"bottom", 0, -e - w / 2, true},
      {"top-left corner", -e - w / 2, e + w / 2, true},
      {"bottom-right corner", e + w / 2, -e - w / 2, true},
      {"inside the left edge", -e + w / 2, 0, false},
  };
  for (int l = 1; l <= t->nrouting; l++)
    for (YTILEPLANE **planes : {rtilesG, ctilesG})
      for (const Point &p : points) {
        YTILE *tile = Ytile_find(planes[l], p.x, p.y);
        auto *d = tile ? static_cast<TILEDATA *>(tile->data) : nullptr;
        // A keepin of the border belongs to no net, so the net number must be 0 as well as the
        // flag set.
        bool keepin = d && (d->flags & TD_KEEPIN) && d->net == 0;
        EXPECT_EQ(keepin, p.keepin) << p.where << " layer " << l << (planes == rtilesG ? " real" : " contour");
      }
}

// The strips are painted left, top, right, bottom on each plane: each
// change of the planes' history covers one strip (snapped to the grid).
TEST(Goals, MaxKeepinStripsArePaintedLeftTopRightBottom) {
  program_fixture::load();
  RouterTech *t = router_tech();
  double pitch = 1;
  for (int l = 1; l <= t->nrouting; l++) pitch = std::max(pitch, t->pitch[l]);
  const double w = 10 * pitch, e = MAZE_INF / 2 + w;
  // The left and right strips stop at e, while the top and bottom ones run on to e + w, so the
  // four corners belong to the top and bottom strips.
  const YRECT expected[4] = {{-e - w, -e, -e, e}, {-e - w, e, e + w, e + w}, {e, -e, e + w, e}, {-e - w, -e - w, e + w, -e}};
  for (YTILEPLANE **planes : {rtilesG, ctilesG}) {
    YDECK *deck = Ydeck_init();
    // Only layer 1 is recorded. Recording stops before the deck is read, and the deck is used
    // again for nothing else.
    Ytile_history_enable(planes[1], deck);
    add_max_keepins();
    Ytile_history_disable(planes[1]);
    std::vector<YRECT> painted;  // oldest first
    // The deck gives back the newest change first, so each box is put in at the front.
    while (auto *c = static_cast<YTILE_CHANGE *>(Ydeck_pop(deck))) {
      auto *d = static_cast<TILEDATA *>(c->data);
      if (d && (d->flags & TD_KEEPIN) && c->count > 0) {
        // A strip may have met several tiles, listed in `saved` from 1 on; the box around all of
        // them is the area the change covered. Changes that are not keepins are skipped but still
        // freed.
        YRECT box = c->saved[1].rect;
        for (int i = 2; i <= c->count; i++) {
          box.x1 = std::min(box.x1, c->saved[i].rect.x1);
          box.y1 = std::min(box.y1, c->saved[i].rect.y1);
          box.x2 = std::max(box.x2, c->saved[i].rect.x2);
          box.y2 = std::max(box.y2, c->saved[i].rect.y2);
        }
        painted.insert(painted.begin(), box);
      }
      Ytile_history_free(c);
    }
    Ydeck_free(deck, nullptr);
    ASSERT_EQ(painted.size(), 4u) << (planes == rtilesG ? "real" : "contour");
    for (int i = 0; i < 4; i++) {
      // Neighbouring edges lie w apart, so a tolerance of w / 4 allows for the grid but cannot
      // take one strip for another.
      EXPECT_NEAR(painted[i].x1, expected[i].x1, w / 4) << i;
      EXPECT_NEAR(painted[i].y1, expected[i].y1, w / 4) << i;
      EXPECT_NEAR(painted[i].x2, expected[i].x2, w / 4) << i;
      EXPECT_NEAR(painted[i].y2, expected[i].y2, w / 4) << i;
    }
  }
}

TEST(Goals, SortBySpanPutsLongerNetsFirst) {
  program_fixture::load();
  ASSERT_GE(numnetsG, 3);
  std::vector<double> saved;
  for (int n = 1; n <= 3; n++) saved.push_back(rnet(n)->length);
  rnet(1)->length = 100;
  rnet(2)->length = 100 + MAZE_EPS / 2;  // equal
  rnet(3)->length = 300;
  struct Case {
    int a, b, ascending, sign;
  } cases[] = {{1, 3, 0, 1}, {3, 1, 0, -1}, {1, 3, 1, -1}, {3, 1, 1, 1}, {2, 1, 0, 1}, {1, 2, 1, -1}, {1, 1, 0, 0}};
  for (const Case &c : cases) {
    int options = c.ascending;
    // Called as a sort would call it, with pointers to net numbers. Only the sign is checked, as
    // the size of the answer has no meaning to a sort.
    int r = sort_by_span(&c.a, &c.b, &options);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b << " " << c.ascending;
  }
  for (int n = 1; n <= 3; n++) rnet(n)->length = saved[static_cast<size_t>(n - 1)];
}

TEST(Goals, ViaCostingFindsDifferingCostsAndTheCheapestViaPerPair) {
  program_fixture::load();
  RouterTech *t = router_tech();
  ASSERT_GT(t->nvias, 0);
  std::vector<double> costs;
  for (int v = 1; v <= t->nvias; v++) costs.push_back(t->vias[v]->cost);
  double saved_cost = via_costG;
  int saved_umode = umodeG;
  for (int v = 1; v <= t->nvias; v++) t->vias[v]->cost = via_costG;
  calc_via_costing();
  EXPECT_FALSE(umodeG & UMODE_VIA_COSTS_DIFFER);
  // Entry i stands for the change between layers i and i + 1. It holds MAZE_INF when no via has i
  // as its lower-numbered layer.
  for (int i = 1; i < t->nrouting; i++) {
    bool joined = false;
    for (int v = 1; v <= t->nvias; v++)
      joined = joined || std::min(t->vias[v]->lower, t->vias[v]->upper) == i;
    EXPECT_DOUBLE_EQ(t->pair_via_cost[i], joined ? via_costG : MAZE_INF) << i;
  }
  RouterVia *v1 = t->vias[1];
  v1->cost = via_costG + MAZE_EPS / 2;  // equal within the tolerance
  calc_via_costing();
  EXPECT_FALSE(umodeG & UMODE_VIA_COSTS_DIFFER);
  // Well below the common cost, so this via must become the cheapest of its pair and the costs
  // must count as differing.
  v1->cost = via_costG / 4;
  calc_via_costing();
  EXPECT_TRUE(umodeG & UMODE_VIA_COSTS_DIFFER);
  EXPECT_DOUBLE_EQ(t->pair_via_cost[std::min(v1->lower, v1->upper)], via_costG / 4);
  for (int v = 1; v <= t->nvias; v++) t->vias[v]->cost = costs[static_cast<size_t>(v - 1)];
  via_costG = saved_cost;
  umodeG = saved_umode;
  // Computed once more from the restored costs, so that the pair table and the flag fit the design
  // again for later tests.
  calc_via_costing();
}

}  // namespace

}  // namespace test_goals
