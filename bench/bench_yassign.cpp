// Linear assignment at the sizes the placers and routers solve: slices of
// about 400 crossings x 400 columns, and pins x slots with far more slots.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "yassign.h"
#include "ymalloc.h"

namespace {

// Random costs, or distance costs like pins against evenly spaced slots.
double **make_matrix(int rows, int columns, bool distances) {
  std::mt19937 gen(7);
  double **m = Yassign_init(rows, columns);
  for (int i = 1; i <= rows; i++) {
    const double x = std::uniform_real_distribution<>(0, columns)(gen);
    for (int j = 1; j <= columns; j++)
      m[i][j] = distances ? std::fabs(x - j) : std::uniform_real_distribution<>(0, 1000)(gen);
  }
  return m;
}

void BM_Assign(benchmark::State &state) {
  const int rows = int(state.range(0)), columns = int(state.range(1));
  const bool distances = state.range(2) != 0;
  double **m = make_matrix(rows, columns, distances);
  for (auto _ : state) {
    int *col = Yassign(m, rows, columns);
    benchmark::DoNotOptimize(col);
    Yvector_free(col, 1, sizeof(int));
  }
  Yassign_free(m, rows, columns);
}
BENCHMARK(BM_Assign)
    ->Args({400, 400, 0})
    ->Args({400, 400, 1})
    ->Args({1000, 1000, 0})
    ->Args({500, 5000, 1})
    ->Args({2000, 10000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
