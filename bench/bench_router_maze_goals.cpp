// The closest-goal query of the maze search: 10 goals (scanned), 11, 1000
// and 10^5 goals (indexed), random goal rectangles on four routing layers,
// query boxes on a random layer, scattered or along a walk.  The per-query
// time should grow no faster than log n from 1000 to 10^5 goals.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "maze.h"
#include "rules.h"
#include "yrbtree.h"

// The drawing layer's colour command, which the parameter reader asks.
const char *ICcolors_background(const char *) { return "white"; }
int ICcolors_reverse(int) { return 0; }

namespace {

constexpr int kLayers = 4;
constexpr double kSpan = 10000000.0;

void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  Yrules_init();
  const char *names[kLayers] = {"M1", "M2", "M3", "M4"};
  for (int l = 0; l < kLayers; l++)
    Yrules_layer(names[l], nullptr, nullptr, nullptr, 0, 0, l % 2 ? "VERTICAL" : "HORIZONTAL", "METAL");
  RouterTech *t = init_routing_layers(kLayers, kLayers);
  for (int l = 1; l <= kLayers; l++) {
    t->direction[l] = 1 + l % 2;
    t->pitch[l] = 200;
  }
  initialize_tile_database();
}

int compare_goal_items(const void *a, const void *b) {
  return compare_goals(const_cast<void *>(a), const_cast<void *>(b));
}

// n random goals, from 200 to 20000 long and 200 wide, either way.
struct GoalSet {
  std::deque<YTILE> tiles;
  std::deque<GOAL> goals;
  YRBTREE *tree = Yrbtree_init(compare_goal_items);
  explicit GoalSet(int n) {
    std::mt19937_64 rng(static_cast<unsigned long>(n));
    std::uniform_real_distribution<double> at(0, kSpan), length(200, 20000);
    while (Yrbtree_size(tree) < n) {
      double x = at(rng), y = at(rng), l = length(rng);
      bool across = rng() & 1;
      YRECT r{x, y, x + (across ? l : 200), y + (across ? 200 : l)};
      tiles.push_back(YTILE{});
      tiles.back().x = r.x1;
      tiles.back().y = r.y1;
      goals.push_back(GOAL{static_cast<unsigned short>(1 + rng() % kLayers), nullptr, &tiles.back(), r, nullptr, false});
      Yrbtree_insertIfUnique(tree, &goals.back());
    }
  }
  ~GoalSet() { Yrbtree_free(tree, nullptr); }
};

// Queries anywhere (scattered) or along a random walk in steps of at most
// 2000 (local, as a search's successive nodes lie near each other).
void run(benchmark::State &state, bool local) {
  setup();
  GoalSet set(static_cast<int>(state.range(0)));
  hcost_init_targets(set.tree);
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> at(0, kSpan), size(100, 5000), step(-2000, 2000);
  std::vector<std::pair<YRECT, int>> queries;
  double x = kSpan / 2, y = kSpan / 2;
  for (int i = 0; i < 4096; i++) {
    if (local) {
      x = std::clamp(x + step(rng), 0.0, kSpan);
      y = std::clamp(y + step(rng), 0.0, kSpan);
    } else {
      x = at(rng);
      y = at(rng);
    }
    queries.push_back({{x, y, x + size(rng), y + size(rng)}, 1 + static_cast<int>(rng() % kLayers)});
  }
  size_t i = 0;
  double total = 0;
  for (auto _ : state) {
    auto &[box, layer] = queries[i++ & 4095];
    EXPAND node{};
    node.layer = layer;
    double cost = 0;
    benchmark::DoNotOptimize(find_closest_goal(&node, &box, &box, &cost));
    total += cost;
  }
  benchmark::DoNotOptimize(total);
  hcost_init_targets(nullptr);
}
void BM_FindClosestGoalScattered(benchmark::State &state) { run(state, false); }
void BM_FindClosestGoalLocal(benchmark::State &state) { run(state, true); }
BENCHMARK(BM_FindClosestGoalScattered)->Arg(10)->Arg(11)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FindClosestGoalLocal)->Arg(10)->Arg(11)->Arg(1000)->Arg(100000);

}  // namespace
