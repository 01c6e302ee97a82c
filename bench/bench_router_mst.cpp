// Spanning trees over pins: the sparse (octant-neighbour) tree on random
// point sets of 10^3 to 10^6 points, the dense tree at its largest size.
// bench/mst_scipy_check times scipy's minimum_spanning_tree on the same
// sizes' complete graphs beside it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "pins.h"

namespace {

std::vector<RouterGpin> random_pins(int n) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> c(0, 4 * n);
  std::vector<RouterGpin> pins(n);
  for (RouterGpin &p : pins) p.x = c(rng), p.y = c(rng);
  return pins;
}

double manhattan(YGPIN *a, YGPIN *b, int *, int *, void *) {
  return std::fabs(rpin(a)->x - rpin(b)->x) + std::fabs(rpin(a)->y - rpin(b)->y);
}
void add_length(YGPIN *a, YGPIN *b, void *client) { *static_cast<double *>(client) += manhattan(a, b, nullptr, nullptr, nullptr); }

void BM_SpanningTree(benchmark::State &state) {
  const int n = int(state.range(0));
  std::vector<RouterGpin> pins = random_pins(n);
  mst_init(n, nullptr);
  double total = 0;
  // The router keeps one object for all nets: time it warm, its memory
  // touched once, as at every net after the first.
  for (RouterGpin &p : pins) mst_add_pin(&p);
  mst_create(manhattan, add_length, &total);
  for (auto _ : state) {
    mst_clear();
    for (RouterGpin &p : pins) mst_add_pin(&p);
    total = 0;
    mst_create(manhattan, add_length, &total);
    benchmark::DoNotOptimize(total);
  }
  mst_free();
  state.counters["length"] = total;
  state.SetComplexityN(n);
}
BENCHMARK(BM_SpanningTree)
    ->Arg(600)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
