// Contour rebuilds: the full rebuild of gcd's metal (Nangate 45 nm, 734
// cells) and of 144 copies of it (105696 cells), and the local rebuild after
// one net changes (a wire of ten microns painted and taken away again) in
// both, which must cost the same in the small and the large design.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../tests/wirlex/planes/gcd_planes.h"
#include "../tests/wirlex/planes/router_seams.h"
#include "../tests/wirlex/planes/service_seams.h"
#include "ymalloc.h"

namespace {

constexpr int kCopies = 12;  // 12 x 12 copies of gcd

// The three-metal technology of the tests, read by the parameter reader
// with its report silenced.
void load_technology() {
  static bool done = false;
  if (done) return;
  done = true;
  char dir[] = "/tmp/bench_contoursXXXXXX";
  if (!mkdtemp(dir)) std::abort();
  std::string par = std::string(dir) + "/d.par";
  std::ifstream in(std::string(TEST_DATA_DIR) + "/wirlex/tech3.par");
  std::ofstream(par) << in.rdbuf();
  char here[4096];
  if (!getcwd(here, sizeof here) || chdir(dir) != 0) std::abort();
  cktNameG = const_cast<char *>("d");
  std::fflush(stdout);
  std::fflush(stderr);
  int saved = dup(1), saved_err = dup(2), null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
  readpar();
  initialize_tile_database();
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved, 1);
  dup2(saved_err, 2);
  close(null);
  close(saved);
  close(saved_err);
  if (chdir(here) != 0) std::abort();
  unlink(par.c_str());
  rmdir(dir);
}

void load_design(int copies) {
  load_technology();
  for (int l = 1; l <= router_tech()->nlayers; l++) Ytile_empty(rtilesG[l]);
  const GcdDesign &g = gcd_design();
  for (int j = 0; j < copies; j++)
    for (int i = 0; i < copies; i++) paint_gcd(i * g.width, j * g.height, (j * copies + i) * g.nets);
  convert_to_contours(nullptr);
}

void full_rebuild(benchmark::State &state, int copies) {
  load_design(copies);
  long tiles = 0;
  for (int l = 1; l <= router_tech()->nrouting; l++) tiles += rtilesG[l]->tiles;
  for (auto _ : state) convert_to_contours(nullptr);
  state.counters["cells"] = 734.0 * copies * copies;
  state.counters["real_tiles"] = static_cast<double>(tiles);
}

// A net changes: a ten-micron wire on M1 across the cells in the middle of
// a copy of gcd is painted, the contours around it rebuilt, and taken away
// again.
void local_rebuild(benchmark::State &state, int copies) {
  load_design(copies);
  const GcdDesign &g = gcd_design();
  double x = (copies / 2) * g.width + g.width / 2, y = (copies / 2) * g.height + g.height / 2;
  YRECT wire = {x, y, x + Yscale_in(10), y + Yscale_in(0.2)};
  for (auto _ : state) {
    tile_create(PLANE_REAL, 1, &wire, 7, TD_METAL);
    convert_single_contour(&wire, 1, 7);
    tile_create(PLANE_REAL, 1, &wire, 0, 0);
    convert_single_contour(&wire, 1, 7);
  }
  state.counters["cells"] = 734.0 * copies * copies;
}

}  // namespace

BENCHMARK_CAPTURE(full_rebuild, gcd, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(full_rebuild, gcd_x144, kCopies)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(local_rebuild, gcd, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(local_rebuild, gcd_x144, kCopies)->Unit(benchmark::kMicrosecond);
