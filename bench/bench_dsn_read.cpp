// The translator reading a board in the external router's DSN form beside
// the same board as LEF and DEF (tests/tools/dsn_boards.py writes both):
// 64, 256 and 1024 components (the 1x, 4x and 16x boards) and 10^5
// components.  One read per iteration into a fresh design, after one
// untimed read; microseconds per component, so that n log n growth shows
// as a slowly rising column (the CPU column is the one to compare on a
// loaded machine; --benchmark_enable_random_interleaving=true mixes the
// two forms in time).  Both forms list the components image by image, as
// pcbnew writes them, so both make the instances in one order.  Beside
// them the same boards written as DSN design files and as DEF.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <tcl.h>

#include "def.h"
#include "def_fresh.h"
#include "dsn.h"
#include "physical.h"
#include "rules.h"
#include "sapad.h"
#include "ymessage.h"

// What the program holds around the reader: the shell's stairstep, the
// drawing layer's colours and interpreter (none), and the coordinate values
// of the script commands.
double stairstepG = -1.0;
const char *ICcolor_std(int) { return "red"; }
int ICcolor_add(const char *, const char *, int, int) { return 0; }
Tcl_Interp *ICinterpreter() { return nullptr; }
Tcl_Obj *Tcl_NewCoordinateObj(double value) { return Tcl_NewDoubleObj(value); }

namespace {

void quiet(const char *, int, void *) {}

// The board's folder (the caller removes it), or empty once the state was told why.
std::string board(benchmark::State &state, long components) {
  char templ[] = "/tmp/bench_dsn_board.XXXXXX";
  if (!mkdtemp(templ)) {
    state.SkipWithError("no temporary directory");
    return {};
  }
  std::string cmd = "python3 '" BENCH_TOOLS_DIR "/dsn_boards.py' --components " +
                    std::to_string(components) + " --out " + templ;
  if (std::system(cmd.c_str()) != 0) {
    state.SkipWithError("dsn_boards.py failed");
    return {};
  }
  Ymessage_func(quiet, YMSGHOOK_OTHER, nullptr, 0);
  Ymessage_mode(YMSGMODE_MUTE);
  bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | BMODE_QUIET;
  return templ;
}

void fresh() {
  def_fresh_design();
  lef_fresh_technology();
  SApad_modeG = 0;
}

// dsn: the DSN file, else LEF and DEF.
void BM_BoardRead(benchmark::State &state, bool dsn) {
  const long components = state.range(0);
  std::string dir = board(state, components);
  if (dir.empty()) return;
  auto read = [&] {
    if (dsn) {
      cct_init_lib(CCT_READ_CREATE_NETS);
      return read_cct((dir + "/board.dsn").c_str(), CCT_READ_CREATE_NETS);
    }
    return read_lef((dir + "/board.lef").c_str()) | read_def((dir + "/board.def").c_str(), 0);
  };
  // One read first, so that both forms are timed on a heap that has grown
  // to the design (the first touch of new memory is the kernel's cost).
  fresh();
  int result = read();
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fresh();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    result |= read();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (result || numinstsG != components) state.SkipWithError("the read failed");
  state.counters["instances"] = numinstsG;
  state.counters["us_per_component"] = seconds * 1e6 / state.iterations() / components;
  fresh();
  std::filesystem::remove_all(dir);
}

// The board read as LEF and DEF, then written: dsn as the DSN design files
// (technology, library, placement, network: header, images, places, nets,
// rules and vias), else as DEF (every section). One write first, untimed.
void BM_BoardWrite(benchmark::State &state, bool dsn) {
  const long components = state.range(0);
  std::string dir = board(state, components);
  if (dir.empty()) return;
  fresh();
  if (read_lef((dir + "/board.lef").c_str()) | read_def((dir + "/board.def").c_str(), 0)) {
    state.SkipWithError("the read failed");
    return;
  }
  const unsigned saved = bmodeG;
  auto write = [&] {
    if (dsn) {
      bmodeG = saved | 0x1 | 0x4 | 0x10 | 0x20;
      int r = write_cct((dir + "/out.dsn").c_str(), 4, nullptr, 100);
      bmodeG = saved;
      return r;
    }
    return write_def((dir + "/out.def").c_str(), 1000, DEF_ALL_SECTIONS);
  };
  int result = write();
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    result |= write();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (result) state.SkipWithError("the write failed");
  state.counters["us_per_component"] = seconds * 1e6 / state.iterations() / components;
  fresh();
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK_CAPTURE(BM_BoardRead, dsn, true)->Arg(64)->Arg(256)->Arg(1024)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardRead, lef_def, false)
    ->Arg(64)->Arg(256)->Arg(1024)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardWrite, dsn, true)->Arg(64)->Arg(1024)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardWrite, def, false)->Arg(64)->Arg(1024)->Arg(100000)->Unit(benchmark::kMillisecond);
