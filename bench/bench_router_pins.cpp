// The router pins of gcd on the Nangate45 cells (734 cells), read from
// native files, and its subnets rebuilt along the nets' spanning trees.
#include <filesystem>

#include "router_pins_bench.h"

namespace {

// The design's files copied into a fresh directory, removed at the end of
// the program.
struct GcdDir {
  std::filesystem::path path;
  GcdDir() {
    char name[] = "/tmp/bench_router_pins.XXXXXX";
    path = mkdtemp(name) ? name : "/tmp";
    std::filesystem::path data = std::filesystem::path(TEST_DATA_DIR) / "nangate45";
    for (auto [from, to] : {std::pair{"nangate45.par", "d.par"}, {"nangate45.lib", "d.lib"},
                            {"gcd_nangate45.ckt", "d.ckt"}, {"gcd_nangate45.pl1", "d.pl1"}})
      std::filesystem::copy_file(data / from, path / to, std::filesystem::copy_options::overwrite_existing);
  }
  ~GcdDir() { std::filesystem::remove_all(path); }
};

void BM_ReadGcdAndBuildRouterPins(benchmark::State &state) {
  static GcdDir dir;
  router_pins_bench::read_and_build(state, dir.path);
}

}  // namespace

BENCHMARK(BM_ReadGcdAndBuildRouterPins)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(router_pins_bench::rebuild)->Name("BM_RebuildRouterPins")->Unit(benchmark::kMillisecond);
BENCHMARK(router_pins_bench::recreate)->Name("BM_RecreateSubnets")->Unit(benchmark::kMillisecond);
