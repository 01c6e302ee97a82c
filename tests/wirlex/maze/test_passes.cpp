// The maze router's one-net operations on the generated design: the
// density route, deleting a net's routing, and the routability test, each
// judged by the routing file and the nets' connections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "channel.h"
#include "driver.h"
#include "input.h"
#include "maze.h"
#include "maze_fixture.h"
#include "output.h"
#include "yquad.h"
#include "pins.h"

namespace test_passes {

namespace {

class Passes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    maze_fixture::load();
    route_neighbours_program();
    tiledata_routing_init(0, 1);
  }
  void SetUp() override {
    delete_net(-1, 0);
    free_density();
  }
  static void free_density() {
    if (!dtilesG) return;
    for (int l = 1; l <= router_tech()->nlayers; l++)
      if (dtilesG[l]) Ytile_empty(dtilesG[l]);
  }
  static std::string written() {
    std::string path = fixture::dir->file("passes.rte");
    EXPECT_EQ(output_routing(path.c_str(), OUTPUT_DEFAULT, nullptr), 0);
    return ztest::read_file(path);
  }
  static bool connected(const char *name) { return net_unconnected_pinsG(maze_fixture::net_named(name), 0) == 0; }
  // The highest count of the density planes and the area counted at least once.
  static void density(intptr_t *highest, double *area) {
    *highest = 0;
    *area = 0;
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    for (int l = 1; dtilesG && l <= router_tech()->nlayers; l++) {
      if (!dtilesG[l]) continue;
      for (YTILE *t = Ytile_enumerate(dtilesG[l], &all, nullptr); t; t = Ytile_enumerate(dtilesG[l], &all, t)) {
        if (!t->data) continue;
        YRECT r;
        Ytile_rect(t, &r);
        *highest = std::max(*highest, reinterpret_cast<intptr_t>(t->data));
        *area += (r.x2 - r.x1) * (r.y2 - r.y1);
      }
    }
  }
};

TEST_F(Passes, DensityRouteCountsTheRoutingAndUndoesIt) {
  const int n1 = maze_fixture::net_named("n1");
  std::string empty = written();
  // An unrouted net is routed, counted and its routing undone.
  EXPECT_EQ(density_route(n1, 0, 0), 1);
  EXPECT_FALSE(connected("n1"));
  EXPECT_EQ(written(), empty);
  intptr_t highest;
  double area;
  density(&highest, &area);
  EXPECT_EQ(highest, 1);
  EXPECT_GT(area, 0);
  // A connected net is counted without routing: its pieces counted twice now.
  ASSERT_EQ(reroute_net(n1, 0, 0x8, nullptr, nullptr), 1);
  std::string routed = written();
  EXPECT_EQ(density_route(n1, 1, 0), 1);
  EXPECT_EQ(written(), routed);
  double again;
  density(&highest, &again);
  EXPECT_EQ(highest, 2);
}

TEST_F(Passes, DeletingANetLeavesTheOthersAndDeletingAllLeavesNone) {
  for (const char *name : {"n0", "n1", "n2"})
    ASSERT_EQ(reroute_net(maze_fixture::net_named(name), 0, 0x8, nullptr, nullptr), 1) << name;
  delete_net(maze_fixture::net_named("n1"), 1);
  EXPECT_FALSE(connected("n1"));
  EXPECT_TRUE(connected("n0"));
  EXPECT_TRUE(connected("n2"));
  // The deleted net routes again through the space it left.
  EXPECT_EQ(reroute_net(maze_fixture::net_named("n1"), 0, 0x8, nullptr, nullptr), 1);
  delete_net(maze_fixture::net_named("n2"), 0);
  EXPECT_FALSE(connected("n2"));
  EXPECT_TRUE(connected("n1"));
  delete_net(-1, 0);
  for (const char *name : {"n0", "n1", "n2"}) EXPECT_FALSE(connected(name)) << name;
}

// A wide pad with a stub off its middle and a wire below: the plane cuts
// the pad into three tiles, its wide area is one rectangle over them.
// Deleting every piece of the net takes the area, or it outlives the metal
// and every later repaint near it draws its spacing where nothing stands.
TEST_F(Passes, DeletingEveryPieceOfANetTakesItsWideAreas) {
  const int n1 = maze_fixture::net_named("n1");
  const double x = (SAcoreG[0] + SAcoreG[1]) / 2, y = (SAcoreG[2] + SAcoreG[3]) / 2;
  auto u = [](double microns) { return Yscale_in(microns); };
  YRECT wire = {x - u(0.1), y, x + u(0.1), y + u(1.2)}, pad = {x - u(0.1), y + u(1.2), x + u(0.5), y + u(1.6)},
        stub = {x + u(0.5), y + u(1.35), x + u(0.9), y + u(1.45)};
  for (YRECT r : {wire, pad, stub}) tile_create(PLANE_REAL, 2, &r, n1, TD_METAL);
  fatwire_tile_add(&pad, tiledata(TD_METAL, 2, n1));
  auto areas_on_pad = [&] {
    int n = 0;
    for (void *v = Yquadrect_enumerate(fatG->wires[2], &pad, 1); v; v = Yquadrect_enumerate(fatG->wires[2], &pad, 0))
      n += static_cast<FatEntry *>(v)->data->net == n1;
    return n;
  };
  ASSERT_EQ(areas_on_pad(), 1);
  const int saved = vmodeG;
  vmodeG |= VMODE_FAT_WIRE;
  delete_net(n1, 1);
  vmodeG = saved;
  const TILEDATA *left = static_cast<TILEDATA *>(Ytile_find(rtilesG[2], x + u(0.3), y + u(1.4))->data);
  ASSERT_TRUE(left == nullptr || left->net != n1);
  EXPECT_EQ(areas_on_pad(), 0);
}

TEST_F(Passes, RoutabilityTestLeavesTheRoutingAsItWas) {
  const int n0 = maze_fixture::net_named("n0"), n3 = maze_fixture::net_named("n3");
  ASSERT_EQ(reroute_net(n0, 0, 0x8, nullptr, nullptr), 1);
  std::string before = written();
  EXPECT_EQ(non_routeable(n3, nullptr), 0);
  EXPECT_EQ(non_routeable(n0, nullptr), 0);
  EXPECT_EQ(written(), before);
  EXPECT_TRUE(connected("n0"));
  EXPECT_FALSE(connected("n3"));
  // A net that cannot route: the search gives up at once, nothing changes.
  const int saved = expansion_limitG;
  expansion_limitG = 1;
  std::string said = ztest::captured([&] { EXPECT_EQ(non_routeable(n3, nullptr), 1); });
  expansion_limitG = saved;
  EXPECT_THAT(said, ::testing::HasSubstr("Reached expansion limit without finding a route."));
  EXPECT_EQ(written(), before);
  EXPECT_FALSE(connected("n3"));
}

// A net rerouted without being ripped up first keeps the routing it has
// committed: its first pass finds it connected, nothing is searched, and
// the routing file is as it was (at every rip-up level).
TEST_F(Passes, ACommittedNetReroutedWithoutRipupSearchesNothing) {
  const int n1 = maze_fixture::net_named("n1");
  ASSERT_EQ(reroute_net(n1, 0, 0x8, nullptr, nullptr), 1);
  const std::string routed = written();
  static int (*search)(MAZECTX *, int, int, int *);
  static int searches;
  search = net_route_searchG;
  net_route_searchG = [](MAZECTX *ctx, int level, int commit, int *ripped) {
    searches++;
    return search(ctx, level, commit, ripped);
  };
  struct Case {
    int level;
    unsigned flags;
  } cases[] = {{0, 0}, {0, REROUTE_BLOAT_ON_FAILURE}, {1, REROUTE_BLOAT_ON_FAILURE}};
  for (const Case &c : cases) {
    searches = 0;
    EXPECT_EQ(reroute_net(n1, c.level, c.flags, nullptr, nullptr), 1) << c.level;
    EXPECT_EQ(searches, 0) << c.level;
    EXPECT_EQ(written(), routed) << c.level;
    EXPECT_TRUE(connected("n1"));
  }
  net_route_searchG = search;
}

// A net rerouted on the terms that only a shorter route may replace its
// own keeps a route that is as short as it gets, byte for byte; one bent
// around metal that has gone since comes back straight, and the pass over
// the bent routes finds it.
TEST_F(Passes, OnlyAShorterRouteReplacesANetsRoute) {
  const int n0 = maze_fixture::net_named("n0"), n1 = maze_fixture::net_named("n1");
  constexpr unsigned kShorter = REROUTE_RIPUP_FIRST | REROUTE_BLOAT_ON_FAILURE | REROUTE_KEEP_SHORTER;
  ASSERT_EQ(reroute_net(n1, 0, REROUTE_RIPUP_FIRST, nullptr, nullptr), 1);
  // The search from the pins alone may take a longer way than from the
  // planes it leaves: a second route settles it.
  reroute_net(n1, 0, kShorter, nullptr, nullptr);
  const std::string straight = written();
  const double shortest = net_metal_length(n1, nullptr);
  EXPECT_EQ(reroute_net(n1, 0, kShorter, nullptr, nullptr), 0);
  EXPECT_EQ(written(), straight);
  EXPECT_TRUE(connected("n1"));
  EXPECT_EQ(shorten_detours({n0, n1}), 0);
  EXPECT_EQ(written(), straight);

  // A wall of n0's metal on every layer across the middle of n1's route,
  // from below the core up to two pitches below its top: n1 goes over it.
  double left = YTILE_MAX, right = -YTILE_MAX;
  for (const RoutedTile &piece : net_routed_tiles(n1))
    left = std::min(left, piece.rect.x1), right = std::max(right, piece.rect.x2);
  delete_net(n1, 1);
  const RouterTech *t = router_tech();
  const double x = (left + right) / 2;
  YRECT wall{x - t->width[1], SAcoreG[2] - t->max_pitch, x + t->width[1], SAcoreG[3] - 2 * t->max_pitch};
  for (int layer = 1; layer <= t->nrouting; layer++) tile_create_back(1, PLANE_REAL, layer, &wall, n0, TD_METAL, 0);
  convert_to_contours(nullptr);
  ASSERT_EQ(reroute_net(n1, 0, REROUTE_RIPUP_FIRST, nullptr, nullptr), 1);
  const double bent = net_metal_length(n1, nullptr);
  ASSERT_GT(bent, shortest + 4 * t->max_pitch);
  // While the wall stands nothing shorter is found.
  const std::string around = written();
  EXPECT_EQ(reroute_net(n1, 0, kShorter, nullptr, nullptr), 0);
  EXPECT_EQ(written(), around);
  EXPECT_TRUE(connected("n1"));

  for (int layer = 1; layer <= t->nrouting; layer++) Ytile_add(rtilesG[layer], &wall, nullptr);
  convert_to_contours(nullptr);
  EXPECT_EQ(shorten_detours({n0, n1}), 1);
  EXPECT_TRUE(connected("n1"));
  EXPECT_LT(net_metal_length(n1, nullptr), bent - 4 * t->max_pitch);
}

// The pass tries again only a route longer than its pins' measure (their
// half perimeter and a pitch a pin) by at least the width a new route must
// save: half a width over it the route is left alone, searched for nothing;
// two widths over it is tried.  The pitch a pin sets where the measure falls.
TEST_F(Passes, TheDetourPassTriesOnlyRoutesAWidthOverThePinsMeasure) {
  const int n1 = maze_fixture::net_named("n1");
  constexpr unsigned kShorter = REROUTE_RIPUP_FIRST | REROUTE_BLOAT_ON_FAILURE | REROUTE_KEEP_SHORTER;
  ASSERT_EQ(reroute_net(n1, 0, REROUTE_RIPUP_FIRST, nullptr, nullptr), 1);
  reroute_net(n1, 0, kShorter, nullptr, nullptr);
  RouterTech *t = router_tech();
  YRECT pins = {YTILE_MAX, YTILE_MAX, -YTILE_MAX, -YTILE_MAX};
  for (YGPIN *p = rnet(n1)->pins; p; p = p->netnext) {
    YRECT b;
    find_gpin_boundary(p, &b);
    pins = {std::min(pins.x1, b.x1), std::min(pins.y1, b.y1), std::max(pins.x2, b.x2), std::max(pins.y2, b.y2)};
  }
  const double box = (pins.x2 - pins.x1) + (pins.y2 - pins.y1), length = net_metal_length(n1, nullptr);
  const std::string routed = written();
  static int searches;
  static int (*search)(MAZECTX *, int, int, int *);
  search = net_route_searchG;
  net_route_searchG = [](MAZECTX *ctx, int level, int commit, int *ripped) {
    searches++;
    return search(ctx, level, commit, ripped);
  };
  const double pitch = t->max_pitch;
  for (const double over : {t->width[1] / 2, 2 * t->width[1]}) {
    t->max_pitch = (length - over - box) / rnet(n1)->npins;
    searches = 0;
    shorten_detours({n1});
    t->max_pitch = pitch;
    EXPECT_EQ(searches > 0, over >= t->width[1]) << over;
    EXPECT_TRUE(connected("n1")) << over;
    if (!searches) {
      EXPECT_EQ(written(), routed);
    }
  }
  net_route_searchG = search;
}

// Channel compaction follows the maze pass only when it left every net
// connected; without the two rows of a channel it has nothing to compact.
TEST_F(Passes, CompactionAfterTheMazePassOnlyWhenNothingIsLeftUnconnected) {
  struct Case {
    int expansion_limit;
    const char *said;
    const char *not_said;
  } cases[] = {
      {1, "Channel compaction cannot be called with unconnected net remaining.\n", "compact_using_ripup"},
      {-1, "No standard cell rows present.  Aborted.\n", "Channel compaction omitted."},
  };
  const int saved_limit = expansion_limitG, saved_levels = max_unc_levelG, saved_mode = rmodeG;
  for (const Case &c : cases) {
    delete_net(-1, 0);
    expansion_limitG = c.expansion_limit;
    max_unc_levelG = 0;
    rmodeG |= RMODE_COMPACT_CHANNELS;
    std::string said = ztest::captured([] { maze_router(); });
    rmodeG = saved_mode;
    max_unc_levelG = saved_levels;
    expansion_limitG = saved_limit;
    EXPECT_THAT(said, ::testing::HasSubstr(c.said));
    EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr(c.not_said)));
  }
  EXPECT_TRUE(connected("n4"));
}

// Rows that leave no track between them, as in a design of abutting rows:
// the compaction stops before it takes anything up, and the routing stays.
TEST_F(Passes, CompactionBetweenRowsWithoutTracksLeavesTheRoutingAsItWas) {
  const int saved_levels = max_unc_levelG, saved_mode = rmodeG;
  max_unc_levelG = 0;
  rmodeG &= ~RMODE_COMPACT_CHANNELS;
  maze_router();
  rmodeG = saved_mode;
  max_unc_levelG = saved_levels;
  ASSERT_TRUE(connected("n4"));
  const std::string before = written();
  YINST *saved_top = top_row_instG, *saved_bottom = bot_row_instG;
  const double saved_t = regionTG, saved_b = regionBG;
  top_row_instG = instarrayG[1], bot_row_instG = instarrayG[2];
  regionTG = regionBG = instarrayG[1]->y;
  std::string said = ztest::captured([] { compact_using_ripup(1, -1.0, 0); });
  top_row_instG = saved_top, bot_row_instG = saved_bottom;
  regionTG = saved_t, regionBG = saved_b;
  EXPECT_THAT(said, ::testing::HasSubstr("No tracks between the rows to remove.  Aborted.\n"));
  EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr("ripup and reroute track")));
  EXPECT_EQ(written(), before);
  EXPECT_TRUE(connected("n4"));
}

}  // namespace

}  // namespace test_passes
