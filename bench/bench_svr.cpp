// The translator's placement and routing files at three sizes.  A PIF write
// then read of a placed design of 10^5, 4x10^5 and 1.6x10^6 components
// (gen_big_def.py --placed, read as DEF with the Nangate45 library first);
// an SRF read of the routing of 10^5, 4x10^5 and 1.6x10^6 wire segments
// (gen_big_def.py --segments, turned into SRF by tests/tools/def_to_srf.py)
// into the Nangate45 technology.  Microseconds per component or segment, so
// that linear growth shows as a flat column.  bench/svr_klayout times
// KLayout reading the same routing as LEF/DEF.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "def.h"
#include "def_fresh.h"
#include "generated_def.h"
#include "physical.h"
#include "rules.h"
#include "svr.h"
#include "ymessage.h"

namespace {

const std::filesystem::path kSourceDir = std::filesystem::path(__FILE__).parent_path();

// The technology, and with cells the library; non-zero on failure.
int read_library(bool cells) {
  const std::string lefs = BENCH_DATA_DIR "/nangate45/";
  int result = read_lef((lefs + "Nangate45_tech.lef").c_str());
  if (cells) result |= read_lef((lefs + "Nangate45_stdcell.lef").c_str());
  return result;
}

void BM_PifWriteRead(benchmark::State &state) {
  const long components = state.range(0);
  std::string dir, def = bench_generated_def(state, "--placed " + std::to_string(components), dir);
  if (def.empty()) return;
  const std::string pif = dir + "/design.pif";
  int result = 0;
  double write_s = 0, read_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lef_fresh_technology();
    def_fresh_design();
    result |= read_library(true);
    result |= read_def(def.c_str(), 0);
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    result |= write_pif(pif.c_str());
    auto middle = std::chrono::steady_clock::now();
    result |= read_pif(pif.c_str());
    auto end = std::chrono::steady_clock::now();
    write_s = std::chrono::duration<double>(middle - start).count();
    read_s = std::chrono::duration<double>(end - middle).count();
  }
  if (result) state.SkipWithError("a write or read failed");
  state.counters["instances"] = numinstsG;
  state.counters["write_ms"] = write_s * 1e3;
  state.counters["read_ms"] = read_s * 1e3;
  state.counters["us_per_component"] = (write_s + read_s) * 1e6 / static_cast<double>(components);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_PifWriteRead)
    ->Arg(100000)
    ->Arg(400000)
    ->Arg(1600000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SrfRead(benchmark::State &state) {
  const long segments = state.range(0);
  std::string dir, def = bench_generated_def(state, "--segments " + std::to_string(segments), dir);
  if (def.empty()) return;
  const std::string srf = dir + "/design.srf";
  std::string cmd = "python3 '" + (kSourceDir / "../tests/tools/def_to_srf.py").string() + "' '" + def + "' '" + srf +
                    "' > /dev/null";
  if (std::system(cmd.c_str()) != 0) return state.SkipWithError("def_to_srf.py failed");
  int result = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lef_fresh_technology();
    def_fresh_design();
    result |= read_library(false);
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    result |= read_srf(srf.c_str());
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (result) state.SkipWithError("the read failed");
  state.counters["read_ms"] = seconds * 1e3;
  state.counters["us_per_segment"] = seconds * 1e6 / static_cast<double>(segments);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SrfRead)
    ->Arg(100000)
    ->Arg(400000)
    ->Arg(1600000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
