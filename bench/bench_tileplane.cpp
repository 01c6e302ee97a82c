// Tile plane speed: 10^6 random rectangles painted with one data word, then
// a whole-plane walk and 10^6 point locations (hint walk and lookup grid).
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

#include "ymalloc.h"
#include "ytile.h"

namespace {

#ifndef TILEPLANE_RECTS
#define TILEPLANE_RECTS 1000000
#endif
constexpr int kRects = TILEPLANE_RECTS;
constexpr double kSpan = 1000000.0;  // rectangles lie in [0, kSpan)^2
constexpr int kMaxSide = 1000;

void *const kSolid = reinterpret_cast<void *>(1);

const std::vector<YRECT> &rects() {
  static std::vector<YRECT> v = [] {
    std::mt19937_64 rng(20261215);
    std::uniform_int_distribution<int> pos(0, int(kSpan) - kMaxSide - 1), side(1, kMaxSide);
    std::vector<YRECT> out(kRects);
    for (YRECT &r : out) {
      r.x1 = pos(rng), r.y1 = pos(rng);
      r.x2 = r.x1 + side(rng), r.y2 = r.y1 + side(rng);
    }
    return out;
  }();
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
  const char *dir = std::getenv("TILEPLANE_DUMP");
  if (!dir) return;
  std::string d = dir;
  if (FILE *f = std::fopen((d + "/rects.txt").c_str(), "w")) {
    for (const YRECT &r : rects()) std::fprintf(f, "%.0f %.0f %.0f %.0f\n", r.x1, r.y1, r.x2, r.y2);
    std::fclose(f);
  }
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
  double area = 0;
  long solid = 0;
  for (YTILE *t = _Ytile_enumerate(p, &all, nullptr); t; t = _Ytile_enumerate(p, &all, t))
    if (t->data) {
      Ytile_rect(t, &r);
      area += (r.x2 - r.x1) * (r.y2 - r.y1);
      solid++;
    }
  if (FILE *f = std::fopen((d + "/plane.txt").c_str(), "w")) {
    std::fprintf(f, "%.0f %ld\n", area, solid);
    std::fclose(f);
  }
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

}  // namespace
