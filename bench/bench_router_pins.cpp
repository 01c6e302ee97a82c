// The router reads gcd on the Nangate45 cells from native files and builds
// its router pins and subnets: the read, the first build and the peak
// memory once, then the rebuild of the pins and subnets alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "../tests/wirlex/input/design_seams.h"
#include "pins.h"
#include "ymessage.h"

void preprocess_global_net(int) {}

namespace {

void silent(const char *, int, void *) {}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The design's files copied into a fresh directory, which becomes the
// working directory; removed at the end of the program.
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

bool loaded = false;

void BM_ReadGcdAndBuildRouterPins(benchmark::State &state) {
  static GcdDir dir;
  if (chdir(dir.path.c_str()) != 0) return;
  Ymessage_func(silent, YMSGHOOK_OTHER, nullptr, 0);
  cktNameG = const_cast<char *>("d");
  double load = 0, build = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    router_record_sizes();
    readpar();
    read_input("d", nullptr);
    load = seconds_since(start);
    rmodeG |= 0x20000000;  // no pin assignment, as the router starts
    start = std::chrono::steady_clock::now();
    add_pins_to_array(nullptr);
    build = seconds_since(start);
  }
  loaded = true;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["load_s"] = load;
  state.counters["pins_s"] = build;
  state.counters["peak_MiB"] = usage.ru_maxrss / 1024.0;
  state.counters["router_pins"] = numpinsG;
  state.counters["subnets"] = numsubnetsG;
}

void BM_RebuildRouterPins(benchmark::State &state) {
  if (!loaded) {
    state.SkipWithError("the design was not read");
    return;
  }
  for (auto _ : state) {
    // Every build groups the tiles again, as after a change of the pins.
    for (int i = 1; i <= numpinsG; i++) rpin(garrayG[i])->rflags2 &= ~RPIN_EQUIV_DONE;
    benchmark::DoNotOptimize(add_pins_to_array(nullptr));
  }
  state.counters["router_pins"] = numpinsG;
}

}  // namespace

BENCHMARK(BM_ReadGcdAndBuildRouterPins)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildRouterPins)->Unit(benchmark::kMillisecond);
