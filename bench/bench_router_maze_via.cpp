// The via placement of the maze search on the three-metal technology of the
// test data: one check_oversize_via per candidate over a free overlap, and
// over one crowded by other nets' wires and vias, an obstacle and the net's
// own metal (time per call).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "maze.h"
#include "ydeck.h"
#include "ymalloc.h"

// What the drawing layer and the row command give the router; the
// placement does not reach them.
const char *ICcolors_background(const char *) { return "white"; }
int ICcolors_reverse(int) { return 0; }
YINST *ICrow_find_instance(const char *, int) { return nullptr; }

namespace {

double nm(double v) { return Yscale_in(v / 1000.0); }
YRECT N(double x1, double y1, double x2, double y2) { return {nm(x1), nm(y1), nm(x2), nm(y2)}; }

RouterNet netsG[4];
YNET *net_arrayG[4];

// The technology read from its parameter file, the planes made, three nets.
void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bench_maze_via." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::string(TEST_DATA_DIR) + "/wirlex/tech3.par", dir / "d.par",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  cktNameG = const_cast<char *>("d");
  // The reader's report of the rules stays out of the figures.
  std::fflush(stdout), std::fflush(stderr);
  int out = dup(1), err = dup(2), null = open("/dev/null", O_WRONLY);
  dup2(null, 1), dup2(null, 2);
  readpar();
  initialize_tile_database();
  std::fflush(stdout), std::fflush(stderr);
  dup2(out, 1), dup2(err, 2);
  close(out), close(err), close(null);
  std::filesystem::current_path(here);
  std::filesystem::remove_all(dir);
  for (int i = 1; i <= 3; i++) net_arrayG[i] = &netsG[i];
  netarrayG = net_arrayG;
  numnetsG = 3;
  umodeG = (umodeG & ~(UMODE_FAST | UMODE_ALLOW_ERRORS)) | UMODE_FULL_REPAINT;
  rmodeG &= ~RMODE_RELAXED_SEARCH;
}

void clear_real_planes() {
  for (int l = 1; l <= router_tech()->nlayers; l++) Ytile_empty(tile_plane(PLANE_REAL, l));
}

// Around the overlap 0..2000 x 900..1100: wires of net 2 on M1 every 1500
// across it and on M2 every 1200 along it, net 3's via cuts beside it, an
// obstacle and the net's own wide M2 metal.
void crowd() {
  int v1 = router_tech()->up_vias[1][1]->cut;
  for (int i = -3; i <= 6; i++) {
    YRECT m1 = N(i * 1500.0 + 1000, -3000, i * 1500.0 + 1200, 5000), m2 = N(-2000, i * 1200.0 - 3300, 4000, i * 1200.0 - 3100);
    tile_create(PLANE_REAL, 1, &m1, 2, TD_METAL);
    tile_create(PLANE_REAL, 2, &m2, 2, TD_METAL);
    YRECT cut = N(i * 1500.0 + 200, 1300, i * 1500.0 + 400, 1500);
    tile_create(PLANE_REAL, v1, &cut, 3, TD_VIA);
  }
  YRECT obstacle = N(2300, -500, 3300, 2500), own = N(-500, 800, 2500, 1200);
  tile_create(PLANE_REAL, 1, &obstacle, 0, TD_OBS);
  tile_create(PLANE_REAL, 2, &own, 1, TD_METAL);
}

void place(benchmark::State &state, bool crowded) {
  setup();
  clear_real_planes();
  if (crowded) crowd();
  EXPAND *p = new_expand(Ytile_find(tile_plane(PLANE_CONTOUR, 1), 0, 0), nullptr, 1, DIR_START);
  YTILE *u = Ytile_find(tile_plane(PLANE_CONTOUR, 2), 0, 0);
  YDECK *deck = Ydeck_init();
  long regions = 0;
  for (auto _ : state) {
    YRECT b = N(0, 900, 2000, 1100);
    double offsets[4] = {0, 0, 0, 0};
    benchmark::DoNotOptimize(check_oversize_via(p, &b, 1, 2, nullptr, offsets, deck, 0, u, 1));
    while (auto *n = static_cast<EXPAND *>(Ydeck_pop(deck))) free_expand(n), regions++;
  }
  state.counters["regions"] = benchmark::Counter(static_cast<double>(regions) / state.iterations());
  Ydeck_free(deck);
  free_expand(p);
  clear_real_planes();
}

void BM_ViaPlacementFree(benchmark::State &state) { place(state, false); }
void BM_ViaPlacementCrowded(benchmark::State &state) { place(state, true); }
BENCHMARK(BM_ViaPlacementFree);
BENCHMARK(BM_ViaPlacementCrowded);

}  // namespace
