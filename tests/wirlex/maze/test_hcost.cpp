// The closest-goal estimate on the three-metal technology: the scan of up
// to 10 goals against the index from 11 on, ties, layer changes, the part
// of a box facing its goal, sample points and the per-tile reuse.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "../planes/tech3_fixture.h"
#include "maze.h"
#include "yarray.h"
#include "yhash.h"
#include "ykdtree.h"
#include "yrbtree.h"

// The drawing layer's colour command, which the parameter reader asks.
const char *ICcolors_background(const char *) { return "white"; }
int ICcolors_reverse(int) { return 0; }

namespace {

int compare_goal_items(const void *a, const void *b) {
  return compare_goals(const_cast<void *>(a), const_cast<void *>(b));
}

// A goal tree whose goals stand on tiles of their own (the tree orders by
// the tiles' corners).
struct Goals {
  std::deque<YTILE> tiles;
  std::deque<GOAL> goals;
  YRBTREE *tree = Yrbtree_init(compare_goal_items);
  ~Goals() { Yrbtree_free(tree, nullptr); }
  GOAL *add(int layer, YRECT r) {
    tiles.push_back(YTILE{});
    tiles.back().x = r.x1;
    tiles.back().y = r.y1;
    goals.push_back(GOAL{static_cast<unsigned short>(layer), nullptr, &tiles.back(), r, nullptr, false});
    Yrbtree_insert(tree, &goals.back());
    return &goals.back();
  }
  void use() { hcost_init_targets(tree); }
};

// The brute-force choice: the least cost, ties by the second box, then tree order.
GOAL *brute_force(Goals &g, int layer, const YRECT &box, const YRECT &second, double *cost,
                  double (*layer_cost)(int, int)) {
  GOAL *best = nullptr;
  double b = MAZE_INF, tie = MAZE_INF;
  for (void *v = Yrbtree_enumerate(g.tree, 1); v; v = Yrbtree_enumerate(g.tree, 0)) {
    auto *goal = static_cast<GOAL *>(v);
    double k = layer_cost(layer, goal->layer);
    double c = k + goal_gap_distance(goal, const_cast<YRECT *>(&box));
    double t = k + goal_gap_distance(goal, const_cast<YRECT *>(&second));
    if (c < b - MAZE_EPS || (std::fabs(c - b) < MAZE_EPS && t < tie)) {
      if (c < b - MAZE_EPS) b = c;
      tie = t;
      best = goal;
    }
  }
  *cost = b;
  return best;
}

double plain_layer_cost(int a, int b) { return via_costG * std::abs(a - b); }

class Hcost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_tech3(); }
  void SetUp() override {
    saved_umode = umodeG;
    umodeG &= ~UMODE_VIA_COSTS_DIFFER;
    saved_via_cost = via_costG;
    via_costG = 100.0;
  }
  void TearDown() override {
    umodeG = saved_umode;
    via_costG = saved_via_cost;
    hcost_init_targets(nullptr);
  }
  static double s() { return 10.0 * router_tech()->pitch[1]; }
  int saved_umode = 0;
  double saved_via_cost = 0;
};

GOAL *closest(int layer, YRECT box, YRECT second, double *cost) {
  EXPAND node{};
  node.layer = layer;
  return find_closest_goal(&node, &box, &second, cost);
}

// Ten goals in a row along x on layer 1, each 100 wide, 1000 apart, and an
// eleventh far off: the same query answers the same through scan and index.
TEST_F(Hcost, TenAndElevenGoalsGiveTheSameGoalAndCost) {
  struct Case {
    const char *name;
    YRECT box;
    int layer;
  } cases[] = {
      {"inside the third goal", {2010, 10, 2020, 20}, 1},
      {"between two goals", {3300, 0, 3400, 50}, 1},
      {"far above", {5000, 90000, 5010, 90010}, 1},
      {"left of all", {-70000, 0, -69000, 10}, 2},
      {"on layer 3 over a goal", {4000, 0, 4100, 100}, 3},
      {"a long box", {-500, -500, 9500, -400}, 1},
  };
  for (const Case &c : cases) {
    Goals ten, eleven;
    for (int i = 0; i < 10; i++) {
      YRECT r{1000.0 * i, 0, 1000.0 * i + 100, 100};
      ten.add(1, r);
      eleven.add(1, r);
    }
    eleven.add(2, {500000, 500000, 500100, 500100});
    double linear = 0, indexed = 0;
    ten.use();
    GOAL *a = closest(c.layer, c.box, c.box, &linear);
    eleven.use();
    GOAL *b = closest(c.layer, c.box, c.box, &indexed);
    ASSERT_TRUE(a && b) << c.name;
    EXPECT_EQ(a->rect.x1, b->rect.x1) << c.name;
    EXPECT_EQ(a->layer, b->layer) << c.name;
    EXPECT_DOUBLE_EQ(linear, indexed) << c.name;
  }
}

// Random goal sets on 2 to 4 layers against a brute-force scan, with and
// without per-pair via costs.
TEST_F(Hcost, RandomGoalSetsAgreeWithBruteForce) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> where(-50000, 50000), size(10, 4000);
  RouterTech *t = router_tech();
  for (int round = 0; round < 40; round++) {
    int layers = 2 + round % 2;  // tech3 has three routing layers
    Goals g;
    int count = 5 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; i++) {
      // Non-overlapping goals per layer, as real tiles of one plane are:
      // each in a cell of its own on a grid of 10000.
      double x = std::floor(where(random) / 10000) * 10000 + 100, y = 10000.0 * i;
      g.add(1 + static_cast<int>(random() % layers), {x, y, x + size(random), y + size(random) / 2});
    }
    g.use();
    for (int q = 0; q < 20; q++) {
      double x = where(random), y = where(random) + 100000, w = size(random), h = size(random);
      YRECT box{x, y, x + w, y + h}, second{x, y, x + w / 2, y + h / 2};
      int layer = 1 + static_cast<int>(random() % t->nrouting);
      double expected = 0, got = 0;
      GOAL *want = brute_force(g, layer, box, second, &expected, plain_layer_cost);
      GOAL *have = closest(layer, box, second, &got);
      EXPECT_DOUBLE_EQ(got, expected) << "round " << round << " query " << q;
      EXPECT_EQ(have, want) << "round " << round << " query " << q;
    }
  }
}

// The index's choice made the plain way: per goal layer, the bound from the
// sample tree, then every goal tile of the plane's walk over the widened box.
GOAL *plane_walk_choice(int layer, YRECT box, YRECT second, double *cost) {
  HCOST_TARGETS *h = hcost_targetsG;
  RouterTech *t = router_tech();
  double best = MAZE_INF, tie = MAZE_INF;
  GOAL *chosen = nullptr;
  for (int l = Yset_enumerate(h->goal_layers, 1); l; l = Yset_enumerate(h->goal_layers, 0)) {
    double k = 0;
    if (l != layer && !(umodeG & UMODE_VIA_COSTS_DIFFER)) k = via_costG * std::abs(l - layer);
    for (int i = std::min(l, layer); l != layer && (umodeG & UMODE_VIA_COSTS_DIFFER) && i < std::max(l, layer); i++)
      k += t->pair_via_cost[i];
    double w = std::ceil(closest_goal_distance(h->sample_trees[l], &box)) + t->eps;
    YRECT area{box.x1 - w, box.y1 - w, box.x2 + w, box.y2 + w};
    Ytile_rect_truncate_max(&area);
    YTILEPLANE *plane = h->goal_planes[l];
    for (YTILE *tile = Ytile_enumerate(plane, &area, nullptr); tile; tile = Ytile_enumerate(plane, &area, tile)) {
      auto *goal = static_cast<GOAL *>(tile->data);
      if (!goal) continue;
      double c = k + goal_gap_distance(goal, &box), s = k + goal_gap_distance(goal, &second);
      if (c < best) {
        best = c, tie = s, chosen = goal;
      } else if (std::fabs(c - best) < MAZE_EPS && s < tie) {
        tie = s, chosen = goal;
      }
    }
  }
  *cost = best;
  return chosen;
}

// Goal sets of many near ties (corners on a grid of 100, near-equal sizes),
// overlapping goals (split and hidden tiles) and goals differing by less
// than the equality margin, with and without per-pair via costs: the index
// chooses as the plane's walk over all goal tiles does.
TEST_F(Hcost, IndexChoosesAsThePlaneWalk) {
  std::mt19937 random(11);
  RouterTech *t = router_tech();
  std::vector<double> saved(t->pair_via_cost + 1, t->pair_via_cost + t->nrouting);
  long ties = 0;
  for (int round = 0; round < 60; round++) {
    // Cut off: every goal on the top layer, which no via reaches from below,
    // so that every cost is 2^43 or more, and the choice starts there.
    bool overlaps = round % 3 == 1, pairs = round % 2, cut = round % 5 == 4;
    umodeG = pairs || cut ? umodeG | UMODE_VIA_COSTS_DIFFER : umodeG & ~UMODE_VIA_COSTS_DIFFER;
    for (int i = 1; i < t->nrouting; i++) t->pair_via_cost[i] = 100.0 * (1 + random() % 3);
    if (cut) t->pair_via_cost[t->nrouting - 1] = MAZE_INF;
    via_costG = round % 4 == 0 ? 0.0 : 100.0;
    Goals g;
    int count = 11 + static_cast<int>(random() % 300);
    double span = 1000.0 * (5 + random() % 50);
    std::uniform_int_distribution<int> cell(0, static_cast<int>(span / 100));
    for (int i = 0; i < count; i++) {
      double x = 100.0 * cell(random), y = 100.0 * cell(random), w = 100.0 * (1 + random() % 4),
             v = 100.0 * (1 + random() % 4);
      if (random() % 4 == 0) (random() % 2 ? w : v) *= 30;  // long goals: sampled along a line
      if (random() % 8 == 0) x += 0.000001 * (random() % 9);  // closer than the margin
      YRECT r{x, y, x + w, y + v};
      bool free = true;  // without overlaps: no goal meets another of its layer
      int layer = cut ? t->nrouting : 1 + static_cast<int>(random() % t->nrouting);
      for (const GOAL &o : g.goals)
        if (o.layer == layer && r.x1 < o.rect.x2 && o.rect.x1 < r.x2 && r.y1 < o.rect.y2 && o.rect.y1 < r.y2)
          free = false;
      if (free || overlaps) g.add(layer, r);
    }
    g.use();
    for (int q = 0; q < 200; q++) {
      double x = 100.0 * cell(random) - 50 * (random() % 3), y = 100.0 * cell(random);
      double w = 100.0 * (random() % 30), v = 100.0 * (random() % 30);
      YRECT box{x, y, x + w, y + v}, second{x, y, x + w / 2, y};
      if (q % 5 == 0) second = box;
      int layer = 1 + static_cast<int>(random() % t->nrouting);
      double want = 0, got = 0;
      GOAL *expected = plane_walk_choice(layer, box, second, &want);
      GOAL *chosen = closest(layer, box, second, &got);
      ASSERT_EQ(chosen, expected) << "round " << round << " query " << q;
      ASSERT_EQ(got, want) << "round " << round << " query " << q;
      // Count the queries where another goal of the chosen goal's layer
      // comes within the margin.
      double gap = expected ? goal_gap_distance(expected, &box) : 0;
      for (const GOAL &o : g.goals)
        if (expected && &o != expected && o.layer == expected->layer &&
            std::fabs(goal_gap_distance(const_cast<GOAL *>(&o), &box) - gap) < MAZE_EPS) {
          ties++;
          break;
        }
    }
  }
  std::copy(saved.begin(), saved.end(), t->pair_via_cost + 1);
  EXPECT_GT(ties, 1000);  // the cases exercise the ties
}

TEST_F(Hcost, EqualCostsAreDecidedByTheSecondBox) {
  for (int n : {2, 12}) {  // scan and index
    Goals g;
    GOAL *left = g.add(1, {0, 0, 100, 100});
    GOAL *right = g.add(1, {400, 0, 500, 100});
    for (int i = 2; i < n; i++) g.add(1, {100000.0 * i, 90000, 100000.0 * i + 10, 90010});
    g.use();
    double cost = 0;
    // The box lies midway; the second box touches the right goal.
    EXPECT_EQ(closest(1, {200, 0, 300, 100}, {300, 0, 400, 100}, &cost), right) << n;
    EXPECT_DOUBLE_EQ(cost, 100.0);
    EXPECT_EQ(closest(1, {200, 0, 300, 100}, {100, 0, 200, 100}, &cost), left) << n;
    // The second box ties too: the first found stays.
    EXPECT_EQ(closest(1, {200, 0, 300, 100}, {200, 0, 300, 100}, &cost), left) << n;
  }
}

TEST_F(Hcost, LayerChangesCostViasOrPerPairCosts) {
  RouterTech *t = router_tech();
  ASSERT_GE(t->nrouting, 3);
  std::vector<double> saved(t->pair_via_cost + 1, t->pair_via_cost + t->nrouting);
  Goals g;
  g.add(3, {0, 0, 100, 100});
  g.use();
  double cost = 0;
  // Overlapping at gap 0: the layer changes alone.
  closest(1, {50, 50, 60, 60}, {50, 50, 60, 60}, &cost);
  EXPECT_DOUBLE_EQ(cost, 200.0);
  umodeG |= UMODE_VIA_COSTS_DIFFER;
  t->pair_via_cost[1] = 7;
  t->pair_via_cost[2] = 11;
  closest(1, {150, 50, 160, 60}, {150, 50, 160, 60}, &cost);
  EXPECT_DOUBLE_EQ(cost, 18.0 + 50.0);
  closest(3, {150, 50, 160, 60}, {150, 50, 160, 60}, &cost);
  EXPECT_DOUBLE_EQ(cost, 50.0);
  t->pair_via_cost[2] = MAZE_INF;  // no via joins layers 2 and 3
  closest(2, {50, 50, 60, 60}, {50, 50, 60, 60}, &cost);
  EXPECT_DOUBLE_EQ(cost, MAZE_INF);
  std::copy(saved.begin(), saved.end(), t->pair_via_cost + 1);
}

TEST_F(Hcost, ClosestPointBoxFacesTheGoal) {
  struct Case {
    const char *name;
    YRECT goal, entry, closest;
    double estimate;
  } cases[] = {
      {"overlap", {0, 0, 100, 100}, {50, 50, 200, 200}, {50, 50, 100, 100}, 0},
      {"right of the box, overlapping in y", {300, 20, 400, 80}, {0, 0, 100, 100}, {100, 20, 100, 80}, 200},
      {"left of the box", {-400, 20, -300, 80}, {0, 0, 100, 100}, {0, 20, 0, 80}, 300},
      {"above and right", {300, 300, 400, 400}, {0, 0, 100, 100}, {100, 100, 100, 100}, 400},
      {"below", {20, -300, 80, -200}, {0, 0, 100, 100}, {20, 0, 80, 0}, 200},
  };
  for (const Case &c : cases) {
    Goals g;
    g.add(1, c.goal);
    g.use();
    EXPAND node{};
    node.layer = 1;
    node.entry = c.entry;
    double h = calc_route_hcost(&node, nullptr, false);
    EXPECT_DOUBLE_EQ(h, hcost_factorG * c.estimate) << c.name;
    EXPECT_EQ(node.goal_layer, 1) << c.name;
    EXPECT_DOUBLE_EQ(node.closest.x1, c.closest.x1) << c.name;
    EXPECT_DOUBLE_EQ(node.closest.y1, c.closest.y1) << c.name;
    EXPECT_DOUBLE_EQ(node.closest.x2, c.closest.x2) << c.name;
    EXPECT_DOUBLE_EQ(node.closest.y2, c.closest.y2) << c.name;
  }
}

TEST_F(Hcost, NoGoalsLeaveTheNodeAlone) {
  Goals g;
  g.use();
  EXPAND node{};
  node.layer = 2;
  node.goal_layer = 9;
  node.closest = {1, 2, 3, 4};
  node.entry = {0, 0, 10, 10};
  double cost = 0;
  EXPECT_EQ(closest(1, node.entry, node.entry, &cost), nullptr);
  EXPECT_EQ(cost, MAZE_INF);
  EXPECT_DOUBLE_EQ(calc_route_hcost(&node, nullptr, false), hcost_factorG * MAZE_INF);
  EXPECT_EQ(node.goal_layer, 9);
  EXPECT_EQ(node.closest.x1, 1);
  EXPECT_EQ(node.closest.y2, 4);
}

TEST_F(Hcost, ReuseAnswersTheStoredEstimateOfTheTile) {
  Goals g;
  g.add(1, {1000, 0, 1100, 100});
  g.use();
  YTILE tile{};
  EXPAND first{};
  first.tile = &tile;
  first.layer = 1;
  first.entry = {0, 0, 10, 10};
  first.rect = {0, 0, 500, 100};
  first.h = calc_route_hcost(&first, nullptr, false);
  EXPECT_DOUBLE_EQ(first.h, hcost_factorG * 990);
  YHASH *visited = Yhash_init_pointer(8);
  Yhash_insert(visited, &tile, &first);
  EXPAND later{};
  later.tile = &tile;
  later.layer = 1;
  later.entry = {400, 0, 500, 100};  // nearer, but the tile's estimate stands
  later.rect = first.rect;
  EXPECT_DOUBLE_EQ(calc_route_hcost(&later, visited, true), first.h);
  EXPECT_EQ(later.goal_layer, first.goal_layer);
  EXPECT_DOUBLE_EQ(later.closest.x1, first.closest.x1);
  // Without a node on the tile the query box is the tile's rectangle.
  YTILE other{};
  later.tile = &other;
  EXPECT_DOUBLE_EQ(calc_route_hcost(&later, visited, true), hcost_factorG * 500);
  Yhash_free(visited, nullptr, 0);
}

// The sample points of one goal on layer 1 (with ten far-off goals on layer
// 2 so that the index is built).
std::vector<std::pair<double, double>> samples_of(YRECT goal) {
  Goals g;
  g.add(1, goal);
  for (int i = 0; i < 10; i++) g.add(2, {1e6 + 1000.0 * i, 1e6, 1e6 + 1000.0 * i + 10, 1e6 + 10});
  g.use();
  std::vector<std::pair<double, double>> points;
  YKDTREE *tree = hcost_targetsG->sample_trees[1];
  for (int i = 1; tree && i <= tree->count; i++) points.emplace_back(tree->points[i].x, tree->points[i].y);
  std::sort(points.begin(), points.end());
  return points;
}

TEST_F(Hcost, SamplePointsRunAlongTheCentreLines) {
  double step = s();
  ASSERT_GT(step, 0);
  using P = std::vector<std::pair<double, double>>;
  EXPECT_EQ(samples_of({0, 0, step, 10}), (P{{step / 2, 5}}));
  double w = step + 1;
  EXPECT_EQ(samples_of({0, 0, w, 10}), (P{{0, 5}, {step, 5}, {w, 5}}));
  EXPECT_EQ(samples_of({0, 0, 10, 2 * step}), (P{{5, 0}, {5, step}, {5, 2 * step}}));
  // Longer than s both ways: both centre lines.
  P both = samples_of({0, 0, w, w});
  EXPECT_EQ(both.size(), 6u);
  EXPECT_TRUE(Yset_member(hcost_targetsG->goal_layers, 1));
  EXPECT_TRUE(Yset_member(hcost_targetsG->goal_layers, 2));
  EXPECT_FALSE(Yset_member(hcost_targetsG->goal_layers, 3));
}

TEST_F(Hcost, GapDistance) {
  GOAL goal{};
  goal.rect = {0, 0, 10, 10};
  struct Case {
    YRECT box;
    double gap;
  } cases[] = {{{5, 5, 20, 20}, 0}, {{10, 0, 20, 10}, 0}, {{15, 0, 20, 10}, 5}, {{15, 13, 20, 20}, 8}, {{-7, -9, -3, -2}, 5}};
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(goal_gap_distance(&goal, const_cast<YRECT *>(&c.box)), c.gap);
}

}  // namespace
