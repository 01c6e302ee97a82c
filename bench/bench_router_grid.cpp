// The grid router's grid built over a ladder of square boundaries, 10^4,
// 10^6 and 10^7 points per layer on four layers whose grids alternate (so
// that every layer above the first has a down map): the time to build it,
// and the bytes it holds per grid point (points, page tables, net lists,
// records and down maps), which must stay at 20 or below.
#include <benchmark/benchmark.h>

#include <cmath>

#include "../tests/wirlex/planes/router_seams.h"
#include "grid.h"
#include "rules.h"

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
BENCHMARK(BM_BuildGrid)->Arg(10000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
