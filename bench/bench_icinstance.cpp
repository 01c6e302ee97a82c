// The instance command driven by script: 10^5 instances added with given
// names (ending the series with cleanup) and listed sorted by name and by
// position; 10^3 to 10^5 added with generated names.  Instances per second.
#include <benchmark/benchmark.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "quaddle.h"
#include "structure.h"
#include "ymessage.h"

namespace {

constexpr int kInstances = 100000;

void quiet(const char *, int, void *) {}

// Set by the first interp() call and shared by every case here, so each case has to remove the
// instances it adds.
Tcl_Interp *interpG = nullptr;

// One interpreter over a library of one cell, for the whole program.
Tcl_Interp *interp() {
  if (interpG) return interpG;
  // The process id keeps runs going on at the same time from writing each other's file.
  std::string lib = "/tmp/bench_icinstance." + std::to_string(getpid()) + ".lib";
  FILE *fp = fopen(lib.c_str(), "w");
  fprintf(fp, "LIBRARY\nMODEL CELL TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 100) (60 100) (60 0)\n"
              "PIN A I PORT A (10 10) LAYER 1\nPIN Z O PORT Z (30 10) LAYER 1\nENDVERSION\nENDMODEL\nENDLIBRARY\n");
  fclose(fp);
  // Installed before the library is read, so that its messages stay out of the benchmark output.
  Ymessage_func(quiet, YMSGHOOK_OTHER, nullptr, 0);
  static YSTRUCTURE_FUNCS hooks{};
  Ystructure_init(nullptr, &hooks);
  Ystructure_build(lib.c_str(), nullptr, &hooks);
  // The file only serves the build call above, so it goes at once and nothing is left in /tmp.
  unlink(lib.c_str());
  interpG = Tcl_CreateInterp();
  Coordinate_Init(interpG);
  Tcl_CreateObjCommand(interpG, "icinstance", ICinstance_objfunc, nullptr, nullptr);
  return interpG;
}

// Stops the program on a script error, since timing a script that broke off would give a
// meaningless figure. The first call also sets up the interpreter.
void eval(const char *script) {
  if (Tcl_Eval(interp(), script) != TCL_OK) {
    fprintf(stderr, "%s\n", Tcl_GetStringResult(interp()));
    std::abort();
  }
}

// The instances, at positions that differ in x and y.
const std::string kLoop = "for {set i 0} {$i < " + std::to_string(kInstances) + "} {incr i} ";
// Built from kLoop, which must stay defined above it: globals of one file are initialised from top
// to bottom.
const std::string kAddNamed = kLoop + "{icinstance addfast CELL u$i}; icinstance cleanup";
// 7919 shares no factor with 100000, so every instance gets its own x, in scattered order: i = 13
// gives 102947 % 100000 = 2947. y repeats every 1000 instances.
const std::string kPlace =
    kLoop + "{icinstance xpos u$i [expr {($i * 7919) % 100000}]; icinstance ypos u$i [expr {$i % 1000}]}";

// STANDARD is the type of the library's only cell.
void remove_all() { eval("icinstance remove_type STANDARD"); }

void BM_AddNamed(benchmark::State &state) {
  for (auto _ : state) {
    eval(kAddNamed.c_str());
    state.PauseTiming();
    // Untimed, and needed because the next iteration adds the same names again.
    remove_all();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_AddNamed)->Unit(benchmark::kMillisecond);

void BM_AddGenerated(benchmark::State &state) {
  std::string script = "for {set i 0} {$i < " + std::to_string(state.range(0)) +
                       "} {incr i} {icinstance addfast CELL}; icinstance cleanup";
  for (auto _ : state) {
    eval(script.c_str());
    state.PauseTiming();
    remove_all();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Runs 1000, 10000 and 100000 instances, to show whether the time per instance grows with their
// number.
BENCHMARK(BM_AddGenerated)->RangeMultiplier(10)->Range(1000, kInstances)->Unit(benchmark::kMillisecond);

// Adding and placing happen before the loop, so only the sorted listing is timed. The key is
// pasted into the command as it stands.
void BM_ListSorted(benchmark::State &state, const char *key) {
  eval(kAddNamed.c_str());
  eval(kPlace.c_str());
  std::string script = std::string("icinstance get -sorted ") + key;
  for (auto _ : state) eval(script.c_str());
  remove_all();
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK_CAPTURE(BM_ListSorted, name, "name")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListSorted, position, "position")->Unit(benchmark::kMillisecond);

}  // namespace
