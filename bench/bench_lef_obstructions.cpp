// The obstructions of the Nangate 45 nm cell library: reading it in each
// obstruction mode (keepouts; wires with the shapes touching pins moved
// into them, which builds a tile database per macro; pin clearances;
// bloated), and the tile database of every macro's ports and keepouts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "layout.h"
#include "physical.h"
#include "rules.h"
#include "ymessage.h"

namespace {

const std::filesystem::path kData = std::filesystem::path(BENCH_DATA_DIR) / "nangate45";
const std::string kTech = (kData / "Nangate45_tech.lef").string();
const std::string kCells = (kData / "Nangate45_stdcell.lef").string();

constexpr unsigned kModes[] = {0, UMODE_OBS_MODES | UMODE_WIRES_TOUCHING_PINS, UMODE_REMOVE_PIN_OBS,
                               UMODE_OBS_MODEL};

void quiet(const char *, int, void *) {}

void read_library(unsigned mode) {
  Ystructure_free_models();
  Yrules_free();
  ICtechno_free();
  Yscale_set(1.0, 0);
  Start_Scale();
  Yrules_init();
  bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | BMODE_QUIET;
  umodeG = mode;
  read_lef(kTech.c_str());
  read_lef(kCells.c_str());
}

void BM_LefObstructionModes(benchmark::State &state) {
  Ymessage_func(quiet, YMSGHOOK_OTHER, nullptr, 0);
  for (auto _ : state) read_library(kModes[state.range(0)]);
  Ymessage_func_delete(quiet);
}
BENCHMARK(BM_LefObstructionModes)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TileDatabaseOfEveryMacro(benchmark::State &state) {
  Ymessage_func(quiet, YMSGHOOK_OTHER, nullptr, 0);
  read_library(0);
  long macros = 0;
  for (auto _ : state)
    for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0), ++macros) {
      convert_to_tiledata(static_cast<YMODEL *>(m), 0, 0, 0, 0, 1);
      free_tile_database();
    }
  state.SetItemsProcessed(macros);
  Ymessage_func_delete(quiet);
}
BENCHMARK(BM_TileDatabaseOfEveryMacro)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
