// The router reads a generated placed design of 10^5 instances on the
// Nangate45 cells (inverters and two-input NANDs in rows, chained by their
// nets) from native files: the whole read, the peak memory and the share of
// the read spent drawing the instances into the planes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/wirlex/input/input_seams.h"
#include "router_design.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

void silent(const char *, int, void *) {}
using router_design::generate;
using router_design::TempDir;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadPlacedDesign(benchmark::State &state) {
  static TempDir dir;
  generate(std::string(TEST_DATA_DIR) + "/nangate45", dir);
  if (chdir(dir.path.c_str()) != 0) return;
  Ymessage_func(silent, YMSGHOOK_OTHER, nullptr, 0);
  cktNameG = const_cast<char *>("d");
  router_record_sizes();
  readpar();
  double load = 0, drawing = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    read_input("d", nullptr);
    load = seconds_since(start);
    // Drawing the instances again into emptied real planes.
    for (int i = 1; i <= router_tech()->nlayers; i++) Ytile_empty(rtilesG[i]);
    dsn_violationsG = 0;
    start = std::chrono::steady_clock::now();
    add_insts_to_database(PLANE_REAL, 0, 1);
    drawing = seconds_since(start);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["load_s"] = load;
  state.counters["draw_s"] = drawing;
  state.counters["draw_share"] = drawing / load;
  state.counters["peak_MiB"] = usage.ru_maxrss / 1024.0;
  state.counters["instances"] = numinstsG;
}

}  // namespace

BENCHMARK(BM_ReadPlacedDesign)->Iterations(1)->Unit(benchmark::kSecond);
