// The contour maze search on small hand-made planes of a two-metal
// technology: the open set's order, paths across free space and through a
// gap, walled-off targets and walled-in sources, the expansion limit,
// flooding, the mode bits a pass sets for its searches, repeatable paths,
// and a two-pin net routed and committed by a pass.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "maze.h"
#include "rules.h"
#include "testsupport.h"
#include "yhash.h"
#include "yheap.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

#include "../verify/unlinked_stubs.h"

namespace test_search {

namespace {

// M1 horizontal, M2 vertical (its contour plane stored with x and y
// exchanged), one via.
constexpr char kTech[] = R"(RULES
SCALE 1000
LAYER M1 0 0 HORIZONTAL METAL
LAYER V1 0 0 none CUT
LAYER M2 0 0 VERTICAL METAL
WIDTH M1 0.2
SPACING M1 M1 0.2
PITCH M1 0.5
WIDTH M2 0.2
SPACING M2 M2 0.2
PITCH M2 0.5
VIA via12 M1 M2 DEFAULT GEOMETRY
  RECT V1 -0.1 -0.1 0.1 0.1
  RECT M1 -0.15 -0.1 0.15 0.1
  RECT M2 -0.1 -0.15 0.1 0.15
ENDRULES
)";

// The rules are read once per process, however many tests ask for them. The layers, vias and
// planes are therefore shared by the tests, and SetUp has to clear what an earlier test left in
// them.
void load_tech2() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  static ztest::TempDir dir;
  ztest::write_file(dir.file("d.par"), kTech);
  char here[4096];
  // An empty string marks a start folder that could not be read, so the change back at the end is
  // skipped.
  if (!getcwd(here, sizeof here)) here[0] = 0;
  if (chdir(dir.path().c_str()) != 0) return;
  // readpar() takes no arguments, so the circuit name and the current folder have to be set before
  // the call; the name matches the d.par written above.
  cktNameG = const_cast<char *>("d");
  // Has to be set before the tile database is built: the tests with layer 2 rely on its contour
  // plane being transposed.
  vmodeG |= VMODE_VERTICAL_CONTOURS;
  ztest::captured([] {
    readpar();
    initialize_tile_database();
  });
  if (here[0] && chdir(here) != 0) return;
}

// Zero is free to stand for all layers because routing layers are counted from 1.
constexpr int kAllLayers = 0;

double U(double microns) { return Yscale_in(microns); }
YRECT R(double x1, double y1, double x2, double y2) { return {U(x1), U(y1), U(x2), U(y2)}; }

// Gives free_goal the untyped signature that the tree functions take for their callback.
void free_goal_word(void *goal) { free_goal(static_cast<GOAL *>(goal)); }

// Gives each test empty planes, three nets and a search context for net 1 with empty goal trees. A
// test places pins and walls through the helpers, then calls search() or hands ctx_ to route() or
// groute().
class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    load_tech2();
    RouterTech *t = router_tech();
    // The loops and scenes name layers 1 and 2 outright, so a technology with another count must
    // stop the test here.
    ASSERT_EQ(t->nrouting, 2);
    for (int l = 1; l <= 2; l++) {
      for (YTILEPLANE **v : {rtilesG, ntilesG, ctilesG}) Ytile_empty(v[l]);
      // Some tests disable a layer and leave it so; this turns it on again for the next one.
      t->layer_disabled[l] = 0;
    }
    // Taken before the bits below are changed. The order of the values must match the std::tie in
    // TearDown.
    saved_ = {rmodeG, umodeG, vmodeG, expansion_limitG, bend_costG};
    umodeG &= ~(UMODE_FULL_REPAINT | UMODE_VERBOSE_ROUTING | UMODE_ALLOW_ERRORS | UMODE_VIA_ORIENTATION);
    rmodeG &= ~(RMODE_RELAXED_SEARCH | RMODE_DIRECT_CONTOURS | RMODE_GLOBAL_DETAIL | RMODE_MODEL_PREROUTE);
    vmodeG &= ~VMODE_ALLOW_ERRORS;
    // Written afresh for each test, because one of them turns flooding on; a negative threshold
    // means off.
    flood_thresholdG = -1.0;
    flood_toleranceG = 15.0 * t->pitch[1];
    flood_max_backtrackG = 1000000;
    // A limit of 0 would stop the full loop at once; with -1 the serpentine is searched to its
    // end.
    expansion_limitG = -1;
    bend_costG = 0.0;
    saved_nets_ = netarrayG, saved_count_ = numnetsG;
    // Nets are counted from 1, so slot 0 stays null. The bounds of 100 microns either way enclose
    // all the scenes, which reach from -6 to 37 in x and from -21 to 21 in y.
    for (int i = 1; i <= 3; i++) {
      nets_[i] = RouterNet{};
      nets_[i].index = i;
      nets_[i].xmin = nets_[i].ymin = U(-100), nets_[i].xmax = nets_[i].ymax = U(100);
      array_[i] = &nets_[i];
    }
    netarrayG = array_;
    numnetsG = 3;
    ctx_ = MAZECTX{};
    ctx_.net = 1;
    ctx_.sources = goal_tree();
    ctx_.targets = goal_tree();
  }
  void TearDown() override {
    // Comes before the trees are freed, since the release works on a tree that must still exist
    // with its goals.
    for (YRBTREE *tree : {ctx_.sources, ctx_.targets}) hcost_release_targets(tree);
    Yrbtree_free(ctx_.sources, free_goal_word);
    Yrbtree_free(ctx_.targets, free_goal_word);
    std::tie(rmodeG, umodeG, vmodeG, expansion_limitG, bend_costG) = saved_;
    netarrayG = saved_nets_, numnetsG = saved_count_;
  }
  static YRBTREE *goal_tree() {
    YRBTREE *tree = Yrbtree_init([](const void *a, const void *b) {
      return compare_goals(const_cast<void *>(a), const_cast<void *>(b));
    });
    // Makes the tree refuse an equal goal, which is what pin() relies on when it inserts.
    Yrbtree_unique(tree, 1);
    return tree;
  }
  void empty_goals() {
    Yrbtree_empty(ctx_.sources, free_goal_word);
    Yrbtree_empty(ctx_.targets, free_goal_word);
  }
  // A pin of net 1 on a layer: its real tile becomes a goal of one side.
  void pin(YRBTREE *side, int layer, YRECT r) {
    // The goal is made from the tile of the real plane, while walls are put into the contour plane
    // alone. The pin is entered in both, so that it also appears among the walls.
    YTILE *real = tile_create_get(PLANE_REALROUTE, layer, &r, 1, TD_PIN);
    tile_create(PLANE_CONTOUR, layer, &r, 1, TD_PIN);
    ASSERT_NE(real, nullptr);
    GOAL *goal = new_goal(real);
    ASSERT_NE(goal, nullptr);
    // The tree owns a goal it accepts and frees it through free_goal_word; a refused duplicate
    // still belongs to this function and is freed here.
    if (!Yrbtree_insertIfUnique(side, goal)) free_goal(goal);
  }
  // An obstacle on one layer, or on every routing layer with kAllLayers:
  // a wall on one layer only is passed over on the other through vias.
  void wall(int layer, YRECT r) {
    // The call repeats itself once per routing layer, so walls_ gets one entry for each layer and
    // crosses_wall can compare layer by layer.
    if (layer == kAllLayers) {
      for (int l = 1; l <= router_tech()->nrouting; l++) wall(l, r);
      return;
    }
    tile_create(PLANE_CONTOUR, layer, &r, 0, TD_OBS);
    walls_.push_back({layer, r});
  }
  // A closed ring of walls around an area, one micron thick.
  void ring(int layer, double x1, double y1, double x2, double y2) {
    // The lower and upper walls run across the corners and the side walls fill the height between
    // them, so the four meet without overlapping. Around 30..31 by 0..1, the lower one is 29..32
    // by -1..0 and the left one 29..30 by 0..1.
    wall(layer, R(x1 - 1, y1 - 1, x2 + 1, y1));
    wall(layer, R(x1 - 1, y2, x2 + 1, y2 + 1));
    wall(layer, R(x1 - 1, y1, x1, y2));
    wall(layer, R(x2, y1, x2 + 1, y2));
  }
  // Source at the left, target at the right of one layer.
  void two_pins(int layer = 1) {
    pin(ctx_.sources, layer, R(0, 0, 1, 1));
    pin(ctx_.targets, layer, R(30, 0, 31, 1));
  }
  // Walls across the way with their gaps alternately at the top and the
  // bottom, inside a ring that closes the way round them.
  void serpentine() {
    // The ring's inside is 20 high either way, the same as the walls, so the gaps are the sole
    // ways on. For k = 0 the wall at x = 5 ends at y = 15 and leaves 15..20 open; for k = 1 the
    // wall at x = 10 starts at -15 and leaves -20..-15 open.
    ring(kAllLayers, -5, -20, 36, 20);
    for (int k = 0; k < 5; k++) {
      double x = 5 + 5 * k;
      wall(kAllLayers, k % 2 ? R(x, -15, x + 1, 20) : R(x, -20, x + 1, 15));
    }
  }

 public:
  // The scenes of the mode-bit table.
  void scene_free() { two_pins(); }
  void scene_walled_target() {
    two_pins();
    ring(kAllLayers, 25, -5, 36, 5);
  }
  // Five expansions are fewer than the serpentine needs, so the search fails although a way
  // exists. The limit stays set afterwards, and a test that goes on to another scene must reset
  // it.
  void scene_limit() {
    two_pins();
    serpentine();
    expansion_limitG = 5;
  }
  // Leaves half a micron round the source pin, close enough for the pre-search to find the source
  // shut in.
  void scene_walled_source() {
    two_pins();
    ring(kAllLayers, -0.5, -0.5, 1.5, 1.5);
  }

 protected:
  // Runs one search with an open set of its own and keeps its messages in output_, replacing those
  // of the run before. The caller owns the returned path and gives it to free_path; null means no
  // path. The open set must come back empty on success and on failure alike.
  ClSegment *search(int level = 0) {
    YHEAPSIMPD *open = new_open_set();
    ClSegment *path = nullptr;
    output_ = ztest::captured([&] { path = mz_search(&ctx_, open, level); });
    EXPECT_EQ(open->count, 0);
    free_open_set(open);
    return path;
  }
  // True when a segment's centre line runs through the inside of a wall of its layer.
  bool crosses_wall(const ClSegment *path) const {
    // The comparisons are strict, so a line along a wall's edge does not count as crossing: one at
    // y = 12 passes a wall that ends at y = 12. A segment is compared with the walls of its own
    // layer, since passing over a wall on the other layer is allowed.
    for (const ClSegment *s = path; s; s = s->next) {
      YRECT r[2];
      int n = clf_tile_dimensions(s, &r[0], &r[1]);
      for (int i = 0; i < n; i++)
        for (const auto &[layer, w] : walls_)
          if (layer == s->layer && r[i].x1 < w.x2 && r[i].x2 > w.x1 && r[i].y1 < w.y2 && r[i].y2 > w.y1) return true;
    }
    return false;
  }
  // Flattens the path to layer and end points, so that comparing two vectors finds any difference
  // in the number, order or exact position of the segments.
  static std::vector<double> coordinates(const ClSegment *path) {
    std::vector<double> v;
    for (const ClSegment *s = path; s; s = s->next)
      for (double c : {static_cast<double>(s->layer), s->x1, s->y1, s->x2, s->y2}) v.push_back(c);
    return v;
  }
  bool warned_limit() const {
    return output_.find("Reached expansion limit without finding a route.") != std::string::npos;
  }

  MAZECTX ctx_{};
  std::string output_;
  // A record of the walls for crosses_wall. It has to be cleared along with the planes when a test
  // builds several scenes.
  std::vector<std::pair<int, YRECT>> walls_;

 private:
  std::tuple<int, int, int, int, double> saved_;
  RouterNet nets_[4] = {};
  YNET *array_[4] = {};
  YNET **saved_nets_ = nullptr;
  int saved_count_ = 0;
};

TEST_F(Search, OpenSetOrdersByCostThenBendsWithoutBendCostThenEstimate) {
  struct Case {
    double bend_cost;
    double f1, h1;
    int bends1;
    double f2, h2;
    int bends2;
    bool first_wins;
  } cases[] = {
      {0.0, 10, 5, 3, 11, 0, 0, true},          // smaller f
      {0.0, 10.000001, 5, 0, 10, 5, 0, false},   // f within the tolerance: equal, then h equal: either
      {0.0, 10, 5, 1, 10, 1, 2, true},          // equal f: fewer bends before a smaller estimate
      {1.0, 10, 5, 1, 10, 1, 2, false},         // with a bend cost the estimate decides
      {0.0, 10, 1, 2, 10, 5, 2, true},          // equal f and bends: smaller estimate
      {0.5, 10, 5, 0, 10, 4.999995, 9, false},  // h within the tolerance: equal
  };
  for (const Case &c : cases) {
    bend_costG = c.bend_cost;
    EXPAND a{}, b{};
    a.f = c.f1, a.h = c.h1, a.bends = c.bends1;
    b.f = c.f2, b.h = c.h2, b.bends = c.bends2;
    // States when two nodes tie. Bends count towards a tie just when there is no bend cost, so in
    // the last row 0 and 9 bends still tie. For a tie either node may come out first, and nothing
    // is checked.
    bool equal = std::abs(c.f1 - c.f2) < MAZE_EPS && std::abs(c.h1 - c.h2) < MAZE_EPS &&
                 (c.bend_cost != 0.0 || c.bends1 == c.bends2);
    // Both insertion orders are tried, so a node cannot win merely by having been inserted first.
    for (bool a_first : {true, false}) {
      YHEAPSIMPD *open = new_open_set();
      // Both nodes get the same key of 0.0, so the order can come only from the comparison of the
      // nodes themselves.
      Yheapsimpd_insert(open, 0.0, a_first ? &a : &b);
      Yheapsimpd_insert(open, 0.0, a_first ? &b : &a);
      void *top = Yheapsimpd_deletemin(open);
      if (!equal) {
        EXPECT_EQ(top, c.first_wins ? &a : &b) << c.f1 << " " << c.h1 << " " << c.bends1 << " " << a_first;
      }
      free_open_set(open);
    }
  }
}

TEST_F(Search, FindsAPathAcrossFreeSpaceAndReportsItsExpansions) {
  two_pins();
  umodeG |= UMODE_VERBOSE_ROUTING;
  int mode = Ymessage_mode(YMSGMODE_VERBOSE);
  ClSegment *path = search();
  // Put back before the assertion, which would leave the test on a null path with the message mode
  // still changed.
  Ymessage_mode(mode);
  ASSERT_NE(path, nullptr) << output_;
  for (ClSegment *s = path; s; s = s->next) EXPECT_EQ(s->layer, 1);
  free_path(path);
  // The counter keeps its value after the search has ended, and the reported count must agree with
  // it.
  EXPECT_NE(output_.find("expansion S level:0 count:" + std::to_string(mz_searchG.expansions) + " net:1\n"),
            std::string::npos)
      << output_;
  umodeG &= ~UMODE_VERBOSE_ROUTING;
  EXPECT_NE(path = search(), nullptr);
  free_path(path);
  EXPECT_EQ(output_.find("expansion"), std::string::npos) << output_;
}

TEST_F(Search, GoesThroughTheOneGapOfAWallAndNeverThroughTheWall) {
  two_pins();
  // The ring and the two walls meet at y = -20 and y = 20, which leaves the gap as the one way
  // across.
  ring(kAllLayers, -5, -20, 36, 20);
  wall(kAllLayers, R(15, -20, 16, 12));
  wall(kAllLayers, R(15, 13, 16, 20));  // the gap: 12..13
  ClSegment *path = search();
  ASSERT_NE(path, nullptr) << output_;
  EXPECT_FALSE(crosses_wall(path));
  bool through_gap = false;
  // One segment has to span the wall's whole thickness, x from 15 to 16, at a height inside the
  // gap.
  for (ClSegment *s = path; s; s = s->next)
    through_gap |=
        std::min(s->x1, s->x2) <= U(15) && std::max(s->x1, s->x2) >= U(16) && s->y1 >= U(12) && s->y1 <= U(13);
  EXPECT_TRUE(through_gap);
  free_path(path);
}

TEST_F(Search, AWallOnOneLayerIsPassedOverOnTheOtherThroughVias) {
  two_pins();
  ring(kAllLayers, -5, -20, 36, 20);
  wall(1, R(15, -20, 16, 20));  // across the whole way, on M1 only
  ClSegment *path = search();
  ASSERT_NE(path, nullptr) << output_;
  EXPECT_FALSE(crosses_wall(path));
  // Not crossing the wall is not proof enough: a segment on layer 2 must span the wall's thickness
  // from 15 to 16.
  bool over = false;
  for (ClSegment *s = path; s; s = s->next)
    over |= s->layer == 2 && std::min(s->x1, s->x2) <= U(15) && std::max(s->x1, s->x2) >= U(16);
  EXPECT_TRUE(over);
  free_path(path);
}

TEST_F(Search, WalledOffTargetGivesNoPath) {
  two_pins();
  ring(kAllLayers, 25, -5, 36, 5);  // far enough from the source for the pre-search
  EXPECT_EQ(search(), nullptr);
  // Shows that the search did expand nodes before it failed, unlike the case of an empty target
  // tree.
  EXPECT_GT(mz_searchG.expansions, 0);
}

TEST_F(Search, FailedSearchReportsTheSideWithoutPinAccess) {
  two_pins();
  // The walls touch the pin on all four sides, where the scene of the test above leaves it about
  // five microns of room.
  ring(kAllLayers, 30, 0, 31, 1);  // obstacles all round the target pin on both layers
  umodeG |= UMODE_VERBOSE_ROUTING;
  EXPECT_EQ(search(), nullptr);
  EXPECT_NE(output_.find("No pin access for target on net:1."), std::string::npos) << output_;
  EXPECT_EQ(output_.find("No pin access for source"), std::string::npos) << output_;
  umodeG &= ~UMODE_VERBOSE_ROUTING;
  // The same failure without the verbose bit must keep quiet about pin access.
  EXPECT_EQ(search(), nullptr);
  EXPECT_EQ(output_.find("No pin access"), std::string::npos) << output_;
}

TEST_F(Search, WalledInSourceFailsInThePreSearchWithoutTheFullLoop) {
  two_pins();
  ring(kAllLayers, -0.5, -0.5, 1.5, 1.5);  // within three track units of the source
  // The limit serves as a probe: the warning tells whether the full loop was entered. The second
  // search, with the pre-search switched off, shows that the probe does respond in this scene.
  expansion_limitG = 0;           // the full loop would stop at once with its warning
  umodeG |= UMODE_VERBOSE_ROUTING;
  int mode = Ymessage_mode(YMSGMODE_VERBOSE);
  EXPECT_EQ(search(), nullptr);
  EXPECT_FALSE(warned_limit()) << output_;
  EXPECT_NE(output_.find("expansion limit F count:"), std::string::npos) << output_;
  ctx_.route_flags = ROUTE_NO_ACCESS;  // no pre-search: the full loop runs
  EXPECT_EQ(search(), nullptr);
  EXPECT_TRUE(warned_limit()) << output_;
  Ymessage_mode(mode);
}

TEST_F(Search, ExpansionLimitEndsTheSearchWithAWarning) {
  two_pins();
  serpentine();
  // The first search has no limit. It proves that a way exists and takes more than 5 expansions,
  // so the failure that follows can be put down to the limit.
  ClSegment *path = search();
  ASSERT_NE(path, nullptr) << output_;
  EXPECT_FALSE(crosses_wall(path));
  free_path(path);
  ASSERT_GT(mz_searchG.expansions, 5);
  expansion_limitG = 5;
  EXPECT_EQ(search(), nullptr);
  EXPECT_TRUE(warned_limit()) << output_;
  EXPECT_NE(output_.find("[mz_search]"), std::string::npos) << output_;
}

TEST_F(Search, EmptyTargetTreeGivesNoPathWithoutExpanding) {
  pin(ctx_.sources, 1, R(0, 0, 1, 1));
  // With a limit of 0 the full loop would give its warning, so the missing warning shows that it
  // was not entered, with the pre-search or without it.
  expansion_limitG = 0;
  for (unsigned flags : {0u, ROUTE_NO_ACCESS}) {
    ctx_.route_flags = flags;
    EXPECT_EQ(search(), nullptr);
    EXPECT_EQ(mz_searchG.expansions, 0) << flags;
    EXPECT_FALSE(warned_limit()) << output_;
  }
}

TEST_F(Search, FloodingDefersNodesAboveThePositiveThresholdAndSwapsTheSets) {
  EXPAND nodes[4]{};
  const double h[4] = {1, 8, 3, 9};
  // The cost f equals the index, so without flooding the nodes come out as 0, 1, 2, 3. With
  // threshold 5, nodes 1 and 3 have estimates 8 and 9 and are put aside; 0 and 2 come first, then
  // the sets are swapped and 1 and 3 follow.
  for (int i = 0; i < 4; i++) nodes[i].f = i, nodes[i].h = h[i];
  struct Case {
    double threshold;
    std::vector<int> order;  // popped nodes
    bool deferred;
  } cases[] = {
      {-1.0, {0, 1, 2, 3}, false},  // off
      {0.0, {0, 1, 2, 3}, false},   // on, not raised yet
      {5.0, {0, 2, 1, 3}, true},    // 1 and 3 held back until the open set runs dry
  };
  for (const Case &c : cases) {
    ctx_.open = new_open_set();
    ctx_.deferred = nullptr;
    ctx_.flood_threshold = c.threshold;
    for (EXPAND &n : nodes) mz_open_insert(&ctx_, &n);
    std::vector<int> order;
    while (EXPAND *n = mz_pop_node(&ctx_)) order.push_back(static_cast<int>(n - nodes));
    EXPECT_EQ(order, c.order) << c.threshold;
    // The second set is made when a node is first put aside, so the pointer also tells whether
    // that happened.
    EXPECT_EQ(ctx_.deferred != nullptr, c.deferred) << c.threshold;
    free_open_set(ctx_.open);
    free_open_set(ctx_.deferred);
  }
  // Both sets are freed by now, so the context must not keep pointing to them.
  ctx_.open = ctx_.deferred = nullptr;
}

TEST_F(Search, FloodingOnStillFindsThePath) {
  two_pins();
  serpentine();
  flood_thresholdG = 0.0;
  ClSegment *path = search();
  ASSERT_NE(path, nullptr) << output_;
  EXPECT_FALSE(crosses_wall(path));
  free_path(path);
}

TEST_F(Search, TwoRunsGiveTheSamePath) {
  two_pins();
  serpentine();
  // Both searches use the same context and goals, so the first must leave nothing behind that
  // sways the second.
  ClSegment *first = search(), *second = search();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(coordinates(first), coordinates(second));
  free_path(first);
  free_path(second);
}

TEST_F(Search, SwappedPlaneGivesPathsAroundItsWalls) {
  // Layer 2's contour plane is stored with x and y exchanged.
  ASSERT_TRUE(tile_plane(PLANE_CONTOUR, 2)->transposed);
  // Without layer 1 the path cannot avoid the walls by changing layers, which stand on layer 2
  // alone.
  router_tech()->layer_disabled[1] = 1;
  two_pins(2);
  ring(2, -5, -20, 36, 20);
  wall(2, R(15, -20, 16, 12));
  wall(2, R(15, 13, 16, 20));
  ClSegment *path = search();
  ASSERT_NE(path, nullptr) << output_;
  EXPECT_FALSE(crosses_wall(path));
  for (ClSegment *s = path; s; s = s->next) EXPECT_EQ(s->layer, 2);
  free_path(path);
}

TEST_F(Search, NeighbourMovesGetTheirDirectionInTrueCoordinatesAndObeyViaBlocks) {
  // A pin in free space: its four neighbours lie on its four sides, on the
  // plain layer 1 and on layer 2, whose plane is stored with x and y
  // exchanged.  A node entered through a via may have the moves across
  // vertical edges (low nibble) or horizontal edges (high nibble) blocked.
  struct Case {
    int layer;
    unsigned char blocks;
    std::vector<int> directions;  // in code order
  } cases[] = {
      {1, 0x00, {DIR_NORTH, DIR_SOUTH, DIR_EAST, DIR_WEST}},
      {2, 0x00, {DIR_NORTH, DIR_SOUTH, DIR_EAST, DIR_WEST}},
      {1, 0x0f, {DIR_NORTH, DIR_SOUTH}},
      {1, 0xf0, {DIR_EAST, DIR_WEST}},
      {2, 0x01, {DIR_NORTH, DIR_SOUTH}},
      {2, 0x10, {DIR_EAST, DIR_WEST}},
  };
  RouterTech *t = router_tech();
  ASSERT_GE(t->nvias, 1);
  RouterVia *via = t->vias[1];
  ASSERT_EQ(via->lower, 1);
  ASSERT_EQ(via->upper, 2);
  const YRECT p = R(10, 10, 11, 11);
  for (int layer : {1, 2}) pin(ctx_.sources, layer, p);
  for (const Case &c : cases) {
    // The pin is a square on the diagonal, so the point (10.5, 10.5) lies in it whether or not the
    // plane has x and y exchanged.
    YTILE *tile = Ytile_find(tile_plane(PLANE_CONTOUR, c.layer), U(10.5), U(10.5));
    ASSERT_NE(tile, nullptr);
    // neighbor_expander is called directly here, so the test has to supply the tables and the open
    // set that it works with, and must free them and clear the pointers after each case.
    mz_searchG.visited = Yhash_init_pointer(16);
    mz_searchG.targets = Yhash_init_pointer(16);
    ctx_.open = new_open_set();
    EXPAND *start = new_expand(tile, nullptr, c.layer, DIR_START);
    // The blocks are to be obeyed while this switch is on, so it is set for the cases with blocks
    // and cleared again right after the expansion.
    t->via_orientation = c.blocks != 0;
    if (c.blocks) {
      start->flags |= EXP_BY_VIA;
      start->via = via;
      // Index 0 holds the blocks for the via's lower layer and index 1 those for the upper one.
      // With 0x0f, east and west are blocked and north and south remain; on layer 2 the single bit
      // 0x01 does the same.
      start->blocks[c.layer == via->lower ? 0 : 1] = c.blocks;
    }
    neighbor_expander(&ctx_, start);
    t->via_orientation = 0;
    std::vector<int> directions;
    while (auto *n = static_cast<EXPAND *>(Yheapsimpd_deletemin(ctx_.open))) {
      const YRECT &r = n->rect;
      // Works out the side from the neighbour's rectangle alone, to check the direction that the
      // expander stored. North and south are tried first, so a tile beyond a corner counts as one
      // of these.
      int side = r.y1 >= p.y2 ? DIR_NORTH : r.y2 <= p.y1 ? DIR_SOUTH : r.x1 >= p.x2 ? DIR_EAST : DIR_WEST;
      EXPECT_EQ(n->direction, side) << "layer " << c.layer;
      EXPECT_EQ(n->parent, start);
      directions.push_back(n->direction);
      free_expand(n);
    }
    // The nodes are popped in order of cost, while the table lists them by direction code.
    std::sort(directions.begin(), directions.end());
    EXPECT_EQ(directions, c.directions) << "layer " << c.layer << " blocks " << int(c.blocks);
    free_expand(start);
    free_open_set(ctx_.open);
    ctx_.open = nullptr;
    Yhash_free(mz_searchG.visited, nullptr, nullptr);
    Yhash_free(mz_searchG.targets, nullptr, nullptr);
    mz_searchG.visited = mz_searchG.targets = nullptr;
  }
}

TEST_F(Search, EveryModeBitASearchSetsIsRestoredOnEveryExit) {
  struct Case {
    const char *name;
    void (Search::*scene)();
    int level;
    int want;
  };
  const Case cases[] = {
      {"success", &Search::scene_free, 0, 1},           {"success level 1", &Search::scene_free, 1, 1},
      {"failure", &Search::scene_walled_target, 0, 0},  {"failure level 1", &Search::scene_walled_target, 1, 0},
      {"limit", &Search::scene_limit, 0, 0},            {"limit level 1", &Search::scene_limit, 1, 0},
      {"pre-search failure", &Search::scene_walled_source, 0, 0},
  };
  for (const Case &c : cases) {
    // The scenes share one test, so what SetUp cleared must be cleared again here: tiles, goals,
    // recorded walls and the limit that one scene lowers.
    for (int l = 1; l <= 2; l++)
      for (YTILEPLANE **v : {rtilesG, ntilesG, ctilesG}) Ytile_empty(v[l]);
    empty_goals();
    walls_.clear();
    expansion_limitG = -1;
    (this->*c.scene)();
    vmodeG |= VMODE_ALLOW_ERRORS;  // failed searches are retried relaxed
    // Taken after the scene and the retry bit are set, so the comparison covers just what route()
    // itself changes.
    const int r = rmodeG, u = umodeG, v = vmodeG;
    const unsigned flags = ctx_.route_flags = ROUTE_TRUNK;
    // Both start at -1, a value that is not expected back, so route() has to write them.
    int ripped = -1, result = -1;
    output_ = ztest::captured([&] { result = route(&ctx_, c.level, 0, &ripped); });
    EXPECT_EQ(result, c.want) << c.name << output_;
    EXPECT_EQ(ripped, 0) << c.name;
    EXPECT_EQ(rmodeG, r) << c.name;
    EXPECT_EQ(umodeG, u) << c.name;
    EXPECT_EQ(vmodeG, v) << c.name;
    EXPECT_EQ(ctx_.route_flags, flags) << c.name;
  }
}

TEST_F(Search, FailedSearchesAreRetriedRelaxedAndWithDesignErrorsOnlyWhenAllowed) {
  struct Case {
    int level;
    bool relaxed_retry;  // VMODE_ALLOW_ERRORS
    bool errors_on;      // UMODE_ALLOW_ERRORS already set
    int searches;
  } cases[] = {
      {0, false, false, 1}, {0, true, false, 2},  // no design-error search at level 0
      {1, false, false, 2}, {1, true, false, 3},
      {1, true, true, 2},   // errors already allowed: no search of its own
  };
  scene_walled_target();
  umodeG |= UMODE_VERBOSE_ROUTING;
  int mode = Ymessage_mode(YMSGMODE_VERBOSE);
  for (const Case &c : cases) {
    vmodeG = c.relaxed_retry ? (vmodeG | VMODE_ALLOW_ERRORS) : (vmodeG & ~VMODE_ALLOW_ERRORS);
    umodeG = c.errors_on ? (umodeG | UMODE_ALLOW_ERRORS) : (umodeG & ~UMODE_ALLOW_ERRORS);
    int ripped = 0, result = -1;
    output_ = ztest::captured([&] { result = route(&ctx_, c.level, 0, &ripped); });
    EXPECT_EQ(result, 0);
    int searches = 0;
    // Each search that fails reports one such line, so counting the lines counts the searches.
    for (size_t at = output_.find("expansion F level:" + std::to_string(c.level)); at != std::string::npos;
         at = output_.find("expansion F level:", at + 1))
      searches++;
    EXPECT_EQ(searches, c.searches) << c.level << c.relaxed_retry << c.errors_on << output_;
  }
  Ymessage_mode(mode);
  // A failure is counted per call of route(), not per search: the five cases make 1 + 2 + 2 + 3 +
  // 2 = 10 searches but 5 failures.
  EXPECT_EQ(rnet(1)->failures, 5);
  EXPECT_EQ(rnet(1)->successes, 0);
}

TEST_F(Search, GlobalPassRetriesRelaxedAndRestoresItsBits) {
  for (bool walled : {false, true}) {
    for (int l = 1; l <= 2; l++)
      for (YTILEPLANE **v : {rtilesG, ntilesG, ctilesG}) Ytile_empty(v[l]);
    empty_goals();
    walled ? scene_walled_target() : scene_free();
    const int r = rmodeG, u = umodeG;
    ctx_.route_flags = ROUTE_GLOBAL;
    int result = -1;
    output_ = ztest::captured([&] { result = groute(&ctx_, 0); });
    EXPECT_EQ(result, walled ? 0 : 1) << output_;
    EXPECT_EQ(rmodeG, r);
    EXPECT_EQ(umodeG, u);
    EXPECT_EQ(ctx_.route_flags, ROUTE_GLOBAL);
  }
}

TEST_F(Search, RipupPriorityPutsOftenFailingNetsAndLongShareFirst) {
  struct Entry {
    int net;
    double width, height;  // of the area to rip up
    double length;
    int failures, successes;
  };
  // priority = failures / max(1, failures + successes) + 0.5 * share
  const Entry entries[] = {
      {1, U(2), U(1), U(100), 0, 3},  // 0.5 * 0.02 = 0.01
      {2, U(10), U(1), U(100), 1, 1},  // 0.5 + 0.05
      {3, U(10), U(1), 0, 0, 0},      // no length: share 0.5 -> 0.25
  };
  // Orders the areas by net number, so the set runs 1, 2, 3 and the expected 2, 3, 1 must come
  // from the priorities.
  YRBTREE *set = Yrbtree_init([](const void *a, const void *b) {
    return static_cast<const RIPUPAREA *>(a)->data->net - static_cast<const RIPUPAREA *>(b)->data->net;
  });
  // Given its full size beforehand, because the set keeps pointers to the elements and growing the
  // vector would move them.
  std::vector<RIPUPAREA> areas(3);
  for (int i = 0; i < 3; i++) {
    const Entry &e = entries[i];
    RouterNet *n = rnet(e.net);
    n->length = e.length, n->failures = e.failures, n->successes = e.successes;
    areas[static_cast<size_t>(i)] = {{0, 0, e.width, e.height}, tiledata(TD_METAL, 1, e.net)};
    Yrbtree_insert(set, &areas[static_cast<size_t>(i)]);
  }
  int count = 0;
  int *order = prioritize_subnets(set, &count);
  ASSERT_EQ(count, 3);
  // The result is counted from 1, so the nets stand in order[1] to order[3], and the vector is
  // freed with the same base.
  EXPECT_EQ(std::vector<int>(order + 1, order + 4), (std::vector<int>{2, 3, 1}));
  EXPECT_NEAR(rnet(2)->priority, 0.55, 1e-9);
  EXPECT_NEAR(rnet(3)->priority, 0.25, 1e-9);
  EXPECT_NEAR(rnet(1)->priority, 0.01, 1e-9);
  YVECTOR_FREE(order, 1);
  // No callback is passed, because the areas belong to the vector and not to the set.
  Yrbtree_empty(set, nullptr);
  EXPECT_EQ(prioritize_subnets(set, &count), nullptr);
  EXPECT_EQ(count, 0);
  Yrbtree_free(set, nullptr);
}

TEST_F(Search, RouteCommitsATwoPinNetIntoTheRealRoutePlane) {
  // With layer 2 off the wire must lie on layer 1, the one plane searched below.
  router_tech()->layer_disabled[2] = 1;
  two_pins();
  int ripped = -1, result = 0;
  output_ = ztest::captured([&] { result = route(&ctx_, 0, 0, &ripped); });
  ASSERT_EQ(result, 1) << output_;
  EXPECT_EQ(ripped, 0);
  EXPECT_EQ(rnet(1)->successes, 1);
  // The net's wire covers the way from one pin to the other.
  YRECT all = R(-100, -100, 100, 100);
  // The limits start the wrong way round, so if no wire is found both checks at the end fail.
  double xmin = U(100), xmax = U(-100);
  YTILEPLANE *plane = tile_plane(PLANE_REALROUTE, 1);
  for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    if (!d || d->net != 1 || !(d->flags & TD_METAL)) continue;
    YRECT r;
    Ytile_rect(t, &r);
    xmin = std::min(xmin, r.x1), xmax = std::max(xmax, r.x2);
  }
  // The source pin ends at x = 1 and the target pin starts at x = 30, so metal that reaches both
  // values spans the space between them.
  EXPECT_LE(xmin, U(1)) << output_;
  EXPECT_GE(xmax, U(30)) << output_;
}

}  // namespace

}  // namespace test_search
