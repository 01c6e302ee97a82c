// Filing and sorting violations as a router's check does: 10^5 violations,
// a fifth of them found twice, into a store with its quad tree, then sorted
// by kind and place.  The argument is the spacing of the violations: 1000
// spreads them over a die of 10^6 units square, 10 packs them into 10^4 by
// 10^3 units, where many share the quad tree's smallest cells.
#include <benchmark/benchmark.h>

#include "rules.h"

namespace {

drc_layer layersG[] = {{nullptr, 1}, {nullptr, 2}, {nullptr, 3}};

// Violations `spacing` units apart in x (ten times that in y).
void file_violations(drc_database *store, int n, double spacing) {
  for (int k = 0; k < n; ++k) {
    const int place = k % (n - n / 5);  // the last fifth repeats earlier places
    const double x = (place * 7919 % 1000) * spacing, y = (place / 1000) * spacing * 10;
    drc_violation *v = verify_drc_database_vio(store);
    v->code = place % 24;
    v->layer1 = &layersG[place % 3];
    v->layer2 = &layersG[(place / 3) % 3];
    v->x1 = x, v->y1 = y, v->x2 = x + 4, v->y2 = y + 4;
    const YRECT r{x, y, x + 4, y + 4};
    verify_drc_database_add(store, &r, v);
  }
}

void BM_file_and_sort(benchmark::State &state) {
  emodeG = EMODE_DRC_QUADTREE;
  const int n = 100000;
  for (auto _ : state) {
    drc_database *store = verify_drc_database_init();
    file_violations(store, n, static_cast<double>(state.range(0)));
    verify_drc_database_sort(store, 1);
    benchmark::DoNotOptimize(verify_drc_database_size(store));
    state.PauseTiming();
    verify_drc_database_free(store);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_file_and_sort)->Arg(1000)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_sort_only(benchmark::State &state) {
  emodeG = EMODE_DRC_QUADTREE;
  for (auto _ : state) {
    state.PauseTiming();
    drc_database *store = verify_drc_database_init();
    file_violations(store, 100000, 1000);
    state.ResumeTiming();
    verify_drc_database_sort(store, 1);
    state.PauseTiming();
    verify_drc_database_free(store);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_sort_only)->Unit(benchmark::kMillisecond);

}  // namespace
