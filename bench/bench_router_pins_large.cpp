// The router pins of a generated placed design of 10^5 cells (2 x 10^5
// router pins on 10^5 nets), read from native files.
#include "router_design.h"
#include "router_pins_bench.h"

namespace {

void BM_ReadLargeDesignAndBuildRouterPins(benchmark::State &state) {
  static router_design::TempDir dir;
  router_design::generate(std::string(TEST_DATA_DIR) + "/nangate45", dir);
  router_pins_bench::read_and_build(state, dir.path);
}

}  // namespace

BENCHMARK(BM_ReadLargeDesignAndBuildRouterPins)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(router_pins_bench::rebuild)->Name("BM_RebuildRouterPins")->Unit(benchmark::kMillisecond);
