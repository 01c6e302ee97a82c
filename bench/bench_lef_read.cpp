// Reading LEF: the Nangate 45 nm technology and cell library, and a
// generated library of 10^4 macros over the same technology (four pins of
// two rectangles each, an obstruction).  MB/s and peak memory (ru_maxrss);
// each read starts from an empty rule store and design.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "physical.h"
#include "rules.h"
#include "ymessage.h"

namespace {

const std::filesystem::path kData = std::filesystem::path(BENCH_DATA_DIR) / "nangate45";
// This and kCells are built from kData, so kData has to stay defined before them.
const std::string kTech = (kData / "Nangate45_tech.lef").string();
const std::string kCells = (kData / "Nangate45_stdcell.lef").string();

void quiet(const char *, int, void *) {}

// Gives 0 instead of throwing when the size can't be read. BigLef relies on this: 0 bytes means
// there is no usable file.
long file_bytes(const std::string &path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<long>(size);
}

// The generated library, written once per run into a temporary directory.
struct BigLef {
  std::string dir, path;
  // Stays 0 until the file is complete, so a constructor that gave up early can be told from one
  // that succeeded.
  long bytes = 0;
  BigLef() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char templ[] = "/tmp/bench_lef_read.XXXXXX";
    if (!mkdtemp(templ)) return;
    dir = templ;
    path = dir + "/big.lef";
    std::ofstream out(path);
    out << "VERSION 5.5 ;\nBUSBITCHARS \"[]\" ;\nDIVIDERCHAR \"/\" ;\n";
    for (int m = 0; m < 10000; ++m) {
      out << "MACRO CELL" << m << "\n  CLASS CORE ;\n  ORIGIN 0 0 ;\n  FOREIGN CELL" << m
          << " 0 0 ;\n  SIZE " << 0.19 * (2 + m % 9) << " BY 1.4 ;\n  SYMMETRY X Y ;\n"
          << "  SITE FreePDK45_38x28_10R_NP_162NW_34O ;\n";
      for (int p = 0; p < 4; ++p) {
        // The pins start at x = 0.06, 0.155, 0.25 and 0.345. Each is a tall bar 0.07 wide and a
        // foot 0.12 wide from the same corner, an L: for P0 x runs 0.06 to 0.13 and 0.06 to 0.18.
        double x = 0.06 + 0.095 * p;
        out << "  PIN P" << p << "\n    DIRECTION " << (p == 3 ? "OUTPUT" : "INPUT") << " ;\n    USE SIGNAL ;\n"
            << "    PORT\n      LAYER metal1 ;\n        RECT " << x << " 0.4 " << x + 0.07 << " 1.0 ;\n        RECT "
            << x << " 0.4 " << x + 0.12 << " 0.47 ;\n    END\n  END P" << p << "\n";
      }
      // Two strips 0.13 high, centred on the macro's bottom edge at 0 and its top edge at 1.4.
      // Their length is the narrowest macro's width, 0.19 * 2 = 0.38.
      out << "  OBS\n    LAYER metal1 ;\n      RECT 0 -0.065 0.38 0.065 ;\n      RECT 0 1.335 0.38 1.465 ;\n"
          << "  END\nEND CELL" << m << "\n";
    }
    out << "END LIBRARY\n";
    // Closing flushes the stream. Without it the size taken next could miss the buffered end of
    // the file.
    out.close();
    bytes = file_bytes(path);
  }
  // The one instance is static, so this runs at program exit. An empty dir means mkdtemp failed
  // and there is nothing to remove.
  ~BigLef() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

// An empty rule store and design.
void fresh_design() {
  // Without these frees a repeated read would meet the macros and rules of the one before. The
  // stores are set up again only after they are emptied.
  Ystructure_free_models();
  Yrules_free();
  Yscale_set(1.0, 0);
  Start_Scale();
  Yrules_init();
}

// Times reading the files in the order given, so the technology has to come before the cells that
// name its layers and site.
void read_files(benchmark::State &state, const std::vector<std::string> &files) {
  Ymessage_func(quiet, YMSGHOOK_OTHER, nullptr, 0);
  bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | BMODE_QUIET;
  long bytes = 0;
  for (const std::string &f : files) bytes += file_bytes(f);
  for (auto _ : state) {
    // Emptying the design is kept out of the timing, which covers read_lef alone.
    state.PauseTiming();
    fresh_design();
    state.ResumeTiming();
    for (const std::string &f : files)
      if (read_lef(f.c_str()) != 0) state.SkipWithError("LEF read failed");
  }
  // This is the peak of the whole process, which never falls, so a case run later also shows the
  // peak of those before it. Linux reports it in KiB, hence the 1024.
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  Ymessage_func_delete(quiet);
}

void BM_LefReadNangate45(benchmark::State &state) { read_files(state, {kTech, kCells}); }
BENCHMARK(BM_LefReadNangate45)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LefRead10kMacros(benchmark::State &state) {
  // Static because the library may call this function several times while it settles the iteration
  // count, and the file should be written once.
  static BigLef big;
  if (!big.bytes) return state.SkipWithError("the generated LEF could not be written");
  read_files(state, {kTech, big.path});
}
BENCHMARK(BM_LefRead10kMacros)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
