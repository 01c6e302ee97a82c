// Rule-store queries as the routers make them: layer ids, pair spacings and
// computed pitches over a ten-layer technology with a via between each pair.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rules.h"

namespace {

// Times three kinds of lookup against one shared rule store. Each benchmark calls technology()
// before its loop; the first call fills both the layer names and the store, and the loops then
// cycle through the names by index.
std::vector<std::string> &layersG() {
  static std::vector<std::string> names;
  return names;
}

void technology() {
  // A store already built is kept; going on would append the ten names to layersG a second time.
  if (Yrules_exist()) return;
  Yrules_init();
  for (int k = 1; k <= 10; k++) {
    layersG().push_back("metal" + std::to_string(k));
    const char *m = layersG().back().c_str();
    Yrules_layer(m, nullptr, nullptr, nullptr, 0.1, 0.2, k % 2 ? "HORIZONTAL" : "VERTICAL", "METAL");
    Yrules_width(m, 200);
    Yrules_spacing(m, m, 250);
  }
  // There are nine neighbouring pairs: k = 0 joins metal1 and metal2 by via1, k = 8 joins metal9
  // and metal10 by via9.
  for (int k = 0; k + 1 < 10; k++) {
    const char *a = layersG()[k].c_str(), *b = layersG()[k + 1].c_str();
    Yrules_spacing(a, b, 100);
    Yrules_via_geometry(a, -150, -150, 150, 150);
    Yrules_via_geometry(b, -150, -150, 150, 150);
    Yrules_via(("via" + std::to_string(k + 1)).c_str(), a, b, 1, 0, 2.0);
  }
  Yrules_end(0);
}

void BM_layer2id(benchmark::State &state) {
  technology();
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Yreadpar_layer2id(layersG()[k++ % 10].c_str()));
}
BENCHMARK(BM_layer2id);

void BM_spacing(benchmark::State &state) {
  technology();
  size_t k = 0;
  for (auto _ : state) {
    // Modulo 9 keeps the upper index within the ten names. The pair is asked for as (b, a), the
    // reverse of the order it was filed in.
    const char *a = layersG()[k % 9].c_str(), *b = layersG()[k % 9 + 1].c_str();
    benchmark::DoNotOptimize(Yreadpar_spacing(b, a));
    k++;
  }
}
BENCHMARK(BM_spacing);

void BM_computed_pitch(benchmark::State &state) {
  technology();
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Yreadpar_pitch(layersG()[k++ % 10].c_str()));
}
BENCHMARK(BM_computed_pitch);

}  // namespace
