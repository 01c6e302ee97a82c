// The feedthrough assignment's solve on slices as a row gives them: up to
// 400 crossings against 400 candidate feeds along a row, each cost the
// distance plus a layer weight and, for the candidates of added feed
// cells, the explicit penalty with the stacking step.  The freeway
// assignment's slices are square: the rows past the crossings are filler
// rows of one price everywhere.  The matrices come from integer formulas
// that feed_assign_scipy_check repeats, so that scipy solves the very same
// slices.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "yassign.h"
#include "ymalloc.h"

namespace {

// Crossing i and candidate j of a row 40000 units long, both sorted; the
// rows past `crossings` are filler rows.
double **feed_slice(int rows, int columns, int crossings) {
  double **m = Yassign_init(rows, columns);
  for (int i = 1; i <= rows; i++) {
    const long x = 100L * i * 400 / crossings + (i * 37) % 53;
    for (int j = 1; j <= columns; j++) {
      const long u = 100L * j + (j * 71) % 61;
      const long layer = 40 * (j % 2 + 1);
      const long added = j % 3 == 0 ? 2000 + 10 * (j % 4) : 0;
      m[i][j] = i <= crossings ? double(std::labs(u - x) + layer + added) : 100000.0;
    }
  }
  return m;
}

void BM_FeedSlice(benchmark::State &state) {
  const int rows = int(state.range(0)), columns = int(state.range(1)), crossings = int(state.range(2));
  double **m = feed_slice(rows, columns, crossings);
  for (auto _ : state) {
    double total = 0;
    int *col = Yassign(m, rows, columns, &total);
    benchmark::DoNotOptimize(col);
    Yvector_free(col, 1, sizeof(int));
  }
  Yassign_free(m, rows, columns);
}
BENCHMARK(BM_FeedSlice)
    ->Args({100, 400, 100})
    ->Args({200, 400, 200})
    ->Args({267, 400, 267})
    ->Args({300, 400, 300})
    ->Args({350, 400, 350})
    ->Args({400, 400, 400})
    ->Args({400, 400, 50})
    ->Args({400, 400, 200})
    ->Args({400, 400, 350})
    ->Unit(benchmark::kMillisecond);

}  // namespace
