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
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../tests/wirlex/input/input_seams.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

constexpr int kInstances = 100000;
constexpr int kPerRow = 320;

void silent(const char *, int, void *) {}

std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
void write_file(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

// A fresh directory, removed at the end of the program.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/bench_router_input.XXXXXX";
    path = mkdtemp(name) ? name : "/tmp";
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string file(const std::string &name) const { return path + "/" + name; }
};

// Library, circuit and placement of the generated design in dir.
void generate(const std::string &data, TempDir &dir) {
  write_file(dir.file("d.par"), read_file(data + "/nangate45.par"));
  write_file(dir.file("d.lib"), read_file(data + "/nangate45.lib"));
  std::string ckt = "CIRCUIT d\n", pl1;
  ckt.reserve(kInstances * 40);
  pl1.reserve(kInstances * 40);
  double x = 0;
  char line[200];
  for (int i = 0; i < kInstances; i++) {
    int row = i / kPerRow;
    if (i % kPerRow == 0) x = 0;
    bool inv = i % 2 == 0;
    double w = inv ? 0.38 : 0.57;
    snprintf(line, sizeof line, "INSTANCE c%d %s ( n%d %s ) ( n%d ZN )\n", i, inv ? "INV_X1" : "NAND2_X1", i,
             inv ? "A" : "A1", i + 1);
    ckt += line;
    snprintf(line, sizeof line, "c%d %.2f %.2f %.2f %.2f %d %d\n", i, x, row * 1.4, x + w, row * 1.4 + 1.4, row % 2,
             row + 1);
    pl1 += line;
    x += w;
  }
  ckt += "ENDCIRCUIT\n";
  write_file(dir.file("d.ckt"), ckt);
  write_file(dir.file("d.pl1"), pl1);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadPlacedDesign(benchmark::State &state) {
  static TempDir dir;
  generate(std::string(TEST_DATA_DIR) + "/nangate45", dir);
  if (chdir(dir.path.c_str()) != 0) return;
  Ymalloc_quiet(1);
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
