// The layer sizer on generated layers: n random rectangles on each of two
// layers (n/2 each for the 10^6 case).  BM_SizerLoad builds the input
// planes of them; BM_SizerOp/<op>/<maps> times one operation (OVERSIZED 50,
// AND, XOR, UNDERSIZED 50) in memory (0) or over mapped tile-map files (1).
// BM_SizerStreams, with ZORVEX_SIZER_BENCH_DIR set, writes the input there as
// gen.gds (cell TOP, layers 1 and 2) and the four results as ours.gds (cell
// OUT, layers 101 to 104), for bench/sizer_klayout to time KLayout on the
// same input and XOR the results.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gds.h"
#include "sizer.h"
#include "ytile.h"
#include "ytilemap.h"
#include "yscale.h"

double stairstepG = -1.0;
const char *ICcolor_std(int) { return "red"; }

namespace {

void *const kSolid = reinterpret_cast<void *>(1);

// The same generator as bench/sizer_klayout's check: 64-bit LCG, 10 nm grid.
struct Layers {
  std::vector<YRECT> rects[2];
};

Layers generate(long per_layer) {
  Layers l;
  unsigned long long state = 75;
  auto next = [&](long range) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<long>((state >> 33) % static_cast<unsigned long long>(range));
  };
  long side = static_cast<long>(std::sqrt(static_cast<double>(per_layer)) * 2000);
  for (auto &rects : l.rects) {
    rects.reserve(per_layer);
    for (long i = 0; i < per_layer; ++i) {
      double x = 10.0 * next(side / 10), y = 10.0 * next(side / 10);
      rects.push_back({x, y, x + 10.0 * (20 + next(180)), y + 10.0 * (20 + next(180))});
    }
  }
  return l;
}

// An input layer as the sizer loads it from a GDS structure.
YTILEPLANE *plane_of(const std::vector<YRECT> &rects) {
  YTILEPLANE *p = sizer_new_plane();
  Ytile_build(p, rects.data(), static_cast<long>(rects.size()), nullptr, 0, kSolid);
  return p;
}

const Layers &layers(long per_layer) {
  static long made = -1;
  static Layers l;
  if (made != per_layer) l = generate(per_layer), made = per_layer;
  return l;
}

YTILEPLANE *run_op(int op, void *a, void *b) {
  switch (op) {
    case 0: return sizer_oversized(a, 50, 50, SIZER_XY);
    case 1: return sizer_and(a, b);
    case 2: return sizer_xor(a, b);
    default: return sizer_undersized(a, 50, SIZER_XY);
  }
}

void BM_SizerLoad(benchmark::State &state) {
  const Layers &l = layers(state.range(0));
  for (auto _ : state) {
    YTILEPLANE *a = plane_of(l.rects[0]), *b = plane_of(l.rects[1]);
    benchmark::DoNotOptimize(a->tiles + b->tiles);
    Ytile_free(a), Ytile_free(b);
  }
}

void BM_SizerOp(benchmark::State &state) {
  Yscale_set(1000, 0);
  sizer_init();
  const Layers &l = layers(state.range(0));
  YTILEPLANE *a = plane_of(l.rects[0]), *b = plane_of(l.rects[1]);
  bool maps = state.range(2) != 0;
  TileMap *ma = nullptr, *mb = nullptr;
  char folder[] = "/tmp/zorvex_sizer_bench_XXXXXX";
  if (maps) {
    if (!mkdtemp(folder)) state.SkipWithError("no folder");
    ma = Ytilemap_init(a, (std::string(folder) + "/a").c_str());
    mb = Ytilemap_init(b, (std::string(folder) + "/b").c_str());
    Ytilemap_map(ma, "r", 0), Ytilemap_map(mb, "r", 0);
    bmodeG |= SIZER_BMODE_TILEMAP;
  }
  for (auto _ : state) {
    YTILEPLANE *out = maps ? run_op(state.range(1), ma, mb) : run_op(state.range(1), a, b);
    state.counters["tiles"] = static_cast<double>(out->tiles);
    Ytile_free(out);
  }
  bmodeG &= ~SIZER_BMODE_TILEMAP;
  if (maps) {
    Ytilemap_unmap(ma), Ytilemap_unmap(mb);
    unlink((std::string(folder) + "/a").c_str()), unlink((std::string(folder) + "/b").c_str()), rmdir(folder);
    Ytilemap_free(ma), Ytilemap_free(mb);
  }
  Ytile_free(a), Ytile_free(b);
}

void add_boxes(gds_structure *s, int layer, YTILEPLANE *plane, const std::vector<YRECT> *rects) {
  auto box = [&](const YRECT &r) {
    gdS->current_structure = s;
    gds_boundary();
    gds_layertype(layer, 0);
    gds_pt_count(5);
    gds_pt(r.x1, r.y1), gds_pt(r.x1, r.y2), gds_pt(r.x2, r.y2), gds_pt(r.x2, r.y1), gds_pt(r.x1, r.y1);
    gds_end_obj();
  };
  if (rects) {
    for (const YRECT &r : *rects) box(r);
    return;
  }
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
  for (YTILE *t = _Ytile_enumerate(plane, &all, nullptr); t; t = _Ytile_enumerate(plane, &all, t))
    if (t->data) Ytile_rect(t, &r), box(r);
}

// The input and the results as streams, for the comparison with KLayout
// (run with --benchmark_filter=BM_SizerStreams).
void BM_SizerStreams(benchmark::State &state) {
  const char *folder = getenv("ZORVEX_SIZER_BENCH_DIR");
  if (!folder) {
    state.SkipWithError("ZORVEX_SIZER_BENCH_DIR is not set");
    return;
  }
  long per_layer = state.range(0);
  for (auto _ : state) {
  }
  Yscale_set(1000, 0);
  sizer_init();
  gds_init();
  const Layers &l = layers(per_layer);
  gds_structure *top = gds_struct(gds_clone("TOP"));
  add_boxes(top, 1, nullptr, &l.rects[0]);
  add_boxes(top, 2, nullptr, &l.rects[1]);
  gds_end_struct();
  std::string dir = folder;
  calma_write_top_struct("TOP", "bench", (dir + "/gen.gds").c_str(), 0, nullptr, nullptr, nullptr);
  YTILEPLANE *a = plane_of(l.rects[0]), *b = plane_of(l.rects[1]);
  gds_structure *out = gds_struct(gds_clone("OUT"));
  for (int op = 0; op < 4; ++op) {
    YTILEPLANE *result = run_op(op, a, b);
    add_boxes(out, 101 + op, result, nullptr);
    Ytile_free(result);
  }
  gds_end_struct();
  calma_write_top_struct("OUT", "bench", (dir + "/ours.gds").c_str(), 0, nullptr, nullptr, nullptr);
  Ytile_free(a), Ytile_free(b);
}

}  // namespace

BENCHMARK(BM_SizerLoad)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SizerOp)
    ->ArgsProduct({{500000}, {0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"n", "op", "maps"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SizerStreams)->Arg(500000)->Iterations(1);
