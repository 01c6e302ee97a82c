// The router pins' benchmarks on a design in native files: the read, the
// first build of the router pins and subnets and the peak memory once, then
// the rebuild of the pins and subnets alone, and the subnets of every net
// rebuilt along spanning trees of its pins.
#pragma once
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "../tests/wirlex/input/design_seams.h"
#include "pins.h"
#include "ymessage.h"


namespace router_pins_bench {

inline void silent(const char *, int, void *) {}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline bool loaded = false;

// Reads the design d.* of the directory.
inline void read_and_build(benchmark::State &state, const std::string &dir) {
  if (chdir(dir.c_str()) != 0) return;
  Ymessage_func(silent, YMSGHOOK_OTHER, nullptr, 0);
  cktNameG = const_cast<char *>("d");
  double load = 0, build = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    router_record_sizes();
    readpar();
    read_input("d", nullptr);
    load = seconds_since(start);
    rmodeG |= RMODE_ASSIGNMENT_OFF;  // no pin assignment, as the router starts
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

inline void rebuild(benchmark::State &state) {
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

inline void recreate(benchmark::State &state) {
  if (!loaded) {
    state.SkipWithError("the design was not read");
    return;
  }
  for (auto _ : state) recreate_subnets();
  state.counters["nets"] = numnetsG;
  state.counters["subnets"] = numsubnetsG;
}

}  // namespace router_pins_bench
