// The grid router's grid built over a ladder of square boundaries, 10^4,
// 10^6 and 10^7 points per layer on four layers whose grids alternate (so
// that every layer above the first has a down map): the time to build it,
// and the bytes it holds per grid point (points, page tables, net lists,
// records and down maps), which must stay at 20 or below.  Then the grid
// search's expansions per second on an empty 1000 x 1000 grid of four
// layers, one connection corner to corner.
#include <benchmark/benchmark.h>

#include <cmath>

#include "../tests/wirlex/planes/router_seams.h"
#include "maze.h"
#include "rules.h"
#include "search.h"

// The row command's instances, which the router library reaches.
YINST *ICrow_find_instance(const char *, int) { return nullptr; }

namespace {

constexpr int kLayers = 4;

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
    t->direction[l] = l % 2 ? 1 : 2;
    t->pitch[l] = l % 2 ? 100 : 120;
  }
  initialize_tile_database();
}

void BM_BuildGrid(benchmark::State &state) {
  setup();
  double side = std::sqrt(static_cast<double>(state.range(0)));
  double points = 0, bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rgridFree();
    for (int l = 1; l <= kLayers; l++) {
      double step = l % 2 ? 100 : 120;
      _Ygrid_setx(layer_grid(l), step, 0);
      _Ygrid_sety(layer_grid(l), step, 0);
    }
    // The lower layers' step, so that layer 1 has range(0) points.
    YRECT boundary{0, 0, side * 100, side * 100};
    state.ResumeTiming();
    rgridBuildPlanes(boundary);
    state.PauseTiming();
    points = 0;
    for (int l = 1; l <= kLayers; l++) points += rgridG[l]->count;
    bytes = rgridBytes();
    state.ResumeTiming();
  }
  state.counters["points"] = points;
  state.counters["bytes"] = bytes;
  state.counters["bytes_per_point"] = bytes / points;
  state.counters["points_per_second"] = benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate);
  rgridFree();
}
void BM_SearchEmptyGrid(benchmark::State &state) {
  setup();
  RouterTech *t = router_tech();
  static std::vector<double> zero(kLayers + 1, 0.0);
  if (!t->wrongway_cost) t->wrongway_cost = zero.data();
  if (!t->layer_cost) t->layer_cost = zero.data();
  rgridFree();
  for (int l = 1; l <= kLayers; l++) {
    _Ygrid_setx(layer_grid(l), 100, 0);
    _Ygrid_sety(layer_grid(l), 100, 0);
  }
  rgridBuildPlanes({100, 100, 100000, 100000});
  int saved_router = routerG, saved_limit = expansion_limitG, saved_backtracks = flood_max_backtrackG;
  double saved_flood = flood_thresholdG, saved_bend = bend_costG;
  routerG = 2, expansion_limitG = -1, flood_max_backtrackG = -1, flood_thresholdG = -1, bend_costG = 300;
  long expansions = 0;
  for (auto _ : state) {
    ROUTEREQ r;
    r.net = 1;
    UGRL a{1, 1, 1}, b{1, rgridMaxRows(1), rgridMaxCols(1)};
    RGRIDPOINT *s = rgridGetGrid(&a), *g = rgridGetGrid(&b);
    r.sources.push_back(s);
    r.targets.push_back(g);
    r.objects[s] = r.objects[g] = GR_OBJ_POINT;
    RPATH *path = subnetRoute(&r, 0, 0, nullptr, nullptr, nullptr);
    expansions += r.state.expansions;
    benchmark::DoNotOptimize(path);
    pathFree(path, 0);
  }
  state.counters["expansions_per_search"] = static_cast<double>(expansions) / state.iterations();
  state.counters["expansions_per_second"] = benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kIsRate);
  routerG = saved_router, expansion_limitG = saved_limit, flood_max_backtrackG = saved_backtracks;
  flood_thresholdG = saved_flood, bend_costG = saved_bend;
  rgridFree();
}
BENCHMARK(BM_SearchEmptyGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_BuildGrid)->Arg(10000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
