// Tile plane speed: 10^6 random rectangles painted with one data word, then
// a whole-plane walk and 10^6 point locations (hint walk and lookup grid);
// a few rectangles cleared at a time with the bulk paint, 100 times;
// 10^3 to 10^6 tiles along one row painted without merging.
//
// With TILEPLANE_DUMP=<dir> the rectangles go to <dir>/rects.txt (x1 y1 x2 y2
// per line) and the plane's merged area and solid tile count to
// <dir>/plane.txt, for the outside check in bench/tileplane_klayout_check.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "random_rects.h"
#include "ytile.h"

namespace {

#ifndef TILEPLANE_RECTS
#define TILEPLANE_RECTS 1000000
#endif
constexpr int kRects = TILEPLANE_RECTS;
constexpr double kSpan = 1000000.0;  // rectangles lie in [0, kSpan)^2

void *const kSolid = reinterpret_cast<void *>(1);

const std::vector<YRECT> &rects() {
  static std::vector<YRECT> v = random_rects(kRects);
  return v;
}

YTILEPLANE *build() {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 4096, 0);
  for (const YRECT &r : rects()) Ytile_add(p, const_cast<YRECT *>(&r), kSolid);
  return p;
}

YTILEPLANE *shared_plane() {
  static YTILEPLANE *p = build();
  return p;
}

void dump(YTILEPLANE *p) {
  if (const char *dir = std::getenv("TILEPLANE_DUMP")) dump_rects_and_plane(dir, rects(), p);
}

void BM_Insert(benchmark::State &state) {
  rects();
  for (auto _ : state) {
    YTILEPLANE *p = build();
    state.counters["tiles"] = double(p->tiles);
    state.PauseTiming();
    Ytile_free(p);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRects);
}
BENCHMARK(BM_Insert)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EnumerateAll(benchmark::State &state) {
  YTILEPLANE *p = shared_plane();
  dump(p);
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  long n = 0;
  for (auto _ : state) {
    n = 0;
    for (YTILE *t = _Ytile_enumerate(p, &all, nullptr); t; t = _Ytile_enumerate(p, &all, t)) n++;
    benchmark::DoNotOptimize(n);
  }
  state.counters["tiles"] = double(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EnumerateAll)->Unit(benchmark::kMillisecond);

void locate(benchmark::State &state, bool lookup) {
  YTILEPLANE *p = shared_plane();
  if (lookup) Ytile_build_lookup(p);
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0, kSpan);
  std::vector<std::pair<double, double>> pts(kRects);
  for (auto &pt : pts) pt = {u(rng), u(rng)};
  for (auto _ : state)
    for (auto &[x, y] : pts) benchmark::DoNotOptimize(Ytile_find(p, x, y));
  state.SetItemsProcessed(state.iterations() * kRects);
}
void BM_PointLocateRandom(benchmark::State &state) { locate(state, false); }
void BM_PointLocateLookup(benchmark::State &state) { locate(state, true); }
BENCHMARK(BM_PointLocateRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointLocateLookup)->Unit(benchmark::kMillisecond);

// A few rectangles cleared at a time, 100 times over, on a copy of the
// plane of 10^6 rectangles with its lookup grid (as a rip-up clears a net's
// pieces from a contour plane): the grid is not laid out again for so few.
void BM_ClearFewAtATime(benchmark::State &state) {
  const long per = state.range(0);
  constexpr long kClears = 100;
  std::vector<YRECT> few(static_cast<size_t>(per));
  for (auto _ : state) {
    state.PauseTiming();
    YTILEPLANE *p = Ytile_copy_plane(shared_plane());
    Ytile_build_lookup(p);
    state.ResumeTiming();
    for (long k = 0; k < kClears; k++) {
      for (long i = 0; i < per; i++) few[static_cast<size_t>(i)] = rects()[static_cast<size_t>((k * per + i) % kRects)];
      Ytile_add_many(p, few.data(), per, nullptr);
    }
    state.PauseTiming();
    Ytile_free(p);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kClears * per);
}
BENCHMARK(BM_ClearFewAtATime)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);


// n unit tiles along one row, left to right, painted without merging (as
// cells are loaded row by row): abutting, and one unit apart.
void add_row(benchmark::State &state, double pitch) {
  const long n = state.range(0);
  for (auto _ : state) {
    YTILEPLANE *p = _Ytile_init(nullptr, 0, 4096, 0);
    for (long i = 0; i < n; i++) {
      YRECT r = {i * pitch, 0, i * pitch + 1, 1};
      Ytile_add_no_merge(p, &r, kSolid);
    }
    state.counters["tiles"] = double(p->tiles);
    state.PauseTiming();
    Ytile_free(p);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_AddNoMergeRowAbutting(benchmark::State &state) { add_row(state, 1); }
void BM_AddNoMergeRowSpaced(benchmark::State &state) { add_row(state, 2); }
BENCHMARK(BM_AddNoMergeRowAbutting)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddNoMergeRowSpaced)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace
