// The translator reading a design as a user gives it: the Nangate45 LEF
// files, then a generated DEF (gen_big_def.py): a placed design of 10^5
// components and nets, and a routed one of 10^6 wire segments with its
// components, nets and wiring.  One read per case into a fresh design; MB/s
// of the DEF and the counts kept.  A round trip reads a placed DEF of 25 000
// to 400 000 components again into the design it made, so that every
// component names an instance of the design; microseconds per component.  bench/lef_def_read_klayout times KLayout
// on the same files.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "def.h"
#include "def_fresh.h"
#include "generated_def.h"
#include "physical.h"
#include "rules.h"
#include "ymessage.h"

namespace {

long routing_objects() {
  long objects = 0;
  for (RoutingArea *a = YroutingG; a; a = a->next)
    for (int n = 1; n <= a->num_nets; ++n)
      for (RoutingGroup *g = a->nets[n]; g; g = g->next)
        for (RoutingObject *o = g->objects; o; o = o->next) ++objects;
  return objects;
}

// The technology and the cells the generated designs use; non-zero on failure.
int read_library() {
  const std::string lefs = BENCH_DATA_DIR "/nangate45/";
  return read_lef((lefs + "Nangate45_tech.lef").c_str()) | read_lef((lefs + "Nangate45_stdcell.lef").c_str());
}

// options: the generator's, which say the design.
void BM_LefDefRead(benchmark::State &state, const char *options) {
  std::string dir, def = bench_generated_def(state, options, dir);
  struct stat st {};
  if (def.empty()) return;
  if (stat(def.c_str(), &st) != 0) return state.SkipWithError("no generated design");
  int result = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lef_fresh_technology();
    def_fresh_design();
    state.ResumeTiming();
    result |= read_library();
    result |= read_def(def.c_str(), 0);
  }
  if (result) state.SkipWithError("the read failed");
  state.SetBytesProcessed(static_cast<int64_t>(st.st_size));
  state.counters["def_MB"] = static_cast<double>(st.st_size) / 1e6;
  state.counters["instances"] = numinstsG;
  state.counters["routing_objects"] = static_cast<double>(routing_objects());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK_CAPTURE(BM_LefDefRead, placed, "--placed 100000")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LefDefRead, routed, "--segments 1000000")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DefReread(benchmark::State &state) {
  const long components = state.range(0);
  std::string dir, def = bench_generated_def(state, "--placed " + std::to_string(components), dir);
  if (def.empty()) return;
  int result = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lef_fresh_technology();
    def_fresh_design();
    result |= read_library();
    result |= read_def(def.c_str(), 0);
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    result |= read_def(def.c_str(), 0);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (result) state.SkipWithError("the read failed");
  state.counters["instances"] = numinstsG;
  state.counters["us_per_component"] = seconds * 1e6 / static_cast<double>(components);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_DefReread)
    ->Arg(25000)
    ->Arg(100000)
    ->Arg(400000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
