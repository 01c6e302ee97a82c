// The router's tile planes: 10^6 random rectangles created into one plane
// with merging (one call each, and bulk loading), 10^6 disjoint rectangles
// with and without merging, area walks, area deletion and point lookups.
//
// With ROUTER_PLANES_DUMP=<dir> the random rectangles go to <dir>/rects.txt
// (x1 y1 x2 y2 per line) and the bulk-built plane's merged area, solid tile
// count and build seconds to <dir>/plane.txt, for the outside check in
// bench/router_planes_klayout_check.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../tests/wirlex/planes/router_seams.h"
#include "random_rects.h"
#include "rules.h"

namespace {

constexpr int kRects = 1000000;
constexpr double kSpan = 1000000.0;
constexpr int kLayer = 1;

// One routing layer and its planes.
void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  Yrules_init();
  Yrules_layer("M1", nullptr, nullptr, nullptr, 0, 0, "HORIZONTAL", "METAL");
  init_routing_layers(1, 1)->direction[1] = 1;
  initialize_tile_database();
}

// The random set of bench_tileplane: overlapping rectangles.
const std::vector<YRECT> &random_set() {
  static std::vector<YRECT> v = random_rects(kRects);
  return v;
}

// One rectangle inside each cell of a 1000 x 1000 grid, row by row as a
// placed design is loaded: no two overlap.
const std::vector<YRECT> &disjoint_rects() {
  static std::vector<YRECT> v = [] {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> off(0, 99), side(1, 900);
    std::vector<YRECT> out;
    out.reserve(kRects);
    for (int j = 0; j < 1000; j++)
      for (int i = 0; i < 1000; i++) {
        double x = i * 1000.0 + off(rng), y = j * 1000.0 + off(rng);
        out.push_back({x, y, x + side(rng), y + side(rng)});
      }
    return out;
  }();
  return v;
}

YTILEPLANE *plane() { return tile_plane(PLANE_REAL, kLayer); }
bool bulk_builtG = false;  // the plane holds the random set

void build_bulk() {
  const auto &v = random_set();
  tile_create_many(PLANE_REAL, kLayer, v.data(), static_cast<long>(v.size()), 1, TD_METAL);
  bulk_builtG = true;
}

// A fresh plane: an emptied one hands out its recycled tiles in the order
// they were freed, scattered over memory, which would slow the next build.
void empty_plane() {
  Ytile_free(rtilesG[kLayer]);
  rtilesG[kLayer] = _Ytile_init(nullptr, 0, 20, 0);
  rtilesG[kLayer]->layer = kLayer;
  bulk_builtG = false;
}

void dump(double seconds) {
  if (const char *dir = std::getenv("ROUTER_PLANES_DUMP"))
    dump_rects_and_plane(dir, random_set(), plane(), std::to_string(seconds));
}

// The first state.range(0) rectangles of a set, one call each.
void create(benchmark::State &state, const std::vector<YRECT> &rects, int (*make)(int, int, YRECT *, int, int)) {
  setup();
  long n = std::min<long>(state.range(0), static_cast<long>(rects.size()));
  for (auto _ : state) {
    for (long i = 0; i < n; i++) make(PLANE_REAL, kLayer, const_cast<YRECT *>(&rects[i]), 1, TD_METAL);
    state.counters["tiles"] = double(plane()->tiles);
    state.PauseTiming();
    empty_plane();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_CreateRandom_PerCall(benchmark::State &state) { create(state, random_set(), tile_create); }
void BM_CreateDisjoint_Merge(benchmark::State &state) { create(state, disjoint_rects(), tile_create); }
void BM_CreateDisjoint_NoMerge(benchmark::State &state) { create(state, disjoint_rects(), tile_fast_create); }

void BM_CreateRandom_Bulk(benchmark::State &state) {
  setup();
  random_set();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    build_bulk();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["tiles"] = double(plane()->tiles);
    state.PauseTiming();
    dump(seconds);
    empty_plane();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRects);
}

// The walks, deletions and lookups run on the bulk-built random plane.
void built() {
  setup();
  if (!bulk_builtG) build_bulk();
}

void BM_EnumerateArea(benchmark::State &state) {
  built();
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(0, kSpan - 100000);
  long n = 0;
  for (auto _ : state) {
    double x = u(rng), y = u(rng);
    YRECT area = {x, y, x + 100000, y + 100000};
    for (YTILE *t = Ytile_enumerate(plane(), &area, nullptr); t; t = Ytile_enumerate(plane(), &area, t)) n++;
  }
  state.SetItemsProcessed(n);
}

void BM_DeleteAreas(benchmark::State &state) {
  built();
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(0, kSpan - 20000);
  for (auto _ : state) {
    for (int i = 0; i < 100; i++) {
      double x = u(rng), y = u(rng);
      YRECT area = {x, y, x + 20000, y + 20000};
      tile_delete_area(PLANE_REAL, kLayer, &area, -1, -1, 0);
    }
    state.PauseTiming();
    empty_plane();
    build_bulk();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

void BM_PointLocation(benchmark::State &state) {
  built();
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(0, kSpan);
  std::vector<YRECT> points(kRects);
  for (YRECT &p : points) {
    p.x1 = p.x2 = u(rng);
    p.y1 = p.y2 = u(rng);
  }
  TILEDATA *metal = tiledata(TD_METAL, kLayer, 1);
  for (auto _ : state)
    for (YRECT &p : points) benchmark::DoNotOptimize(tile_get(PLANE_REAL, kLayer, &p, metal));
  state.SetItemsProcessed(state.iterations() * kRects);
}

BENCHMARK(BM_CreateRandom_PerCall)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(kRects);
BENCHMARK(BM_CreateRandom_Bulk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CreateDisjoint_Merge)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(10000)->Arg(kRects);
// Without merging, space split along a row is never joined again, so a row
// of n rectangles costs n^2: ten rows only.
BENCHMARK(BM_CreateDisjoint_NoMerge)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(10000);
BENCHMARK(BM_EnumerateArea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteAreas)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PointLocation)->Unit(benchmark::kMillisecond);

}  // namespace
