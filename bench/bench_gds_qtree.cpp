// GDS quad trees and staircases.  BM_GdsTreeAndFinds builds the tree of a
// hierarchy of arrays of arrays (a leaf of ten boxes on two layers, an
// array of 100 x 100 leaves, an array of those) and runs 10^4 area finds on
// it; with ZORVEX_GDS_STREAM set it reads that stream and takes its cell
// "top" instead (bench/gds_qtree_klayout times KLayout on the same one).
// BM_GdsStairstep turns n slanted triangles into staircases.
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gds.h"
#include "gds_boxes.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yscale.h"

double stairstepG = -1.0;
const char *ICcolor_std(int) { return "red"; }
extern unsigned int bmodeG;

namespace {

constexpr int kFinds = 10000;
constexpr double kLeafPitch = 2000, kMidPitch = 2000 * 100 + 1000;

gds_structure *new_structure(const char *name) {
  gds_structure *s = gds_struct(gds_clone(name));
  return s;
}

void add_aref(const char *name, int columns, int rows, double pitch_x, double pitch_y) {
  gds_aref(gds_clone(name));
  gds_sref_colrow(columns, rows);
  gds_pt_count(3);
  gds_pt(0, 0), gds_pt(columns * pitch_x, 0), gds_pt(0, rows * pitch_y);
}

// top: rows x 10 mids, each 100 x 100 leaves of 10 boxes.
gds_structure *hierarchy(int rows) {
  new_structure("leaf");
  for (int k = 0; k < 10; ++k) gds_bench_box(k * 180, (k % 2) * 900, k * 180 + 150, (k % 2) * 900 + 800, 1 + k % 2);
  gds_end_struct();
  new_structure("mid");
  add_aref("leaf", 100, 100, kLeafPitch, kLeafPitch);
  gds_end_struct();
  gds_structure *top = new_structure("top");
  add_aref("mid", 10, rows, kMidPitch, kMidPitch);
  gds_end_struct();
  return top;
}

// The query boxes: a deterministic sequence, the same in the KLayout script.
std::vector<std::array<double, 4>> query_boxes(double width, double height) {
  std::vector<std::array<double, 4>> boxes;
  unsigned long long state = 12345;
  auto next = [&] {
    state = (state * 6364136223846793005ULL + 1442695040888963407ULL);
    return static_cast<double>((state >> 33) % 1000000) / 1000000.0;
  };
  for (int i = 0; i < kFinds; ++i) {
    double x = std::floor(next() * width), y = std::floor(next() * height);
    boxes.push_back({x, y, x + 1000, y + 1000});
  }
  return boxes;
}

void BM_GdsTreeAndFinds(benchmark::State &state) {
  Ymessage_mode(YMSGMODE_SILENT);
  Yscale_set(1.0, 0);
  gds_init();
  gds_structure *top = nullptr;
  const char *stream = getenv("ZORVEX_GDS_STREAM");
  double width, height;
  int rows = static_cast<int>(state.range(0));
  if (stream) {
    bmodeG = 0;
    gds_read_ascii(stream, nullptr, 1);
    top = gds_find_struct("top");
    const char *r = getenv("ZORVEX_GDS_ROWS");
    rows = r ? atoi(r) : rows;
  } else {
    top = hierarchy(rows);
  }
  width = 10 * kMidPitch;
  height = rows * kMidPitch;
  if (!top) {
    state.SkipWithError("no cell top");
    return;
  }
  auto boxes = query_boxes(width, height);
  Tcl_Interp *interp = Tcl_CreateInterp();
  double build_s = 0, find_s = 0;
  long found = 0, tree_bytes = 0;
  for (auto _ : state) {
    long before = Ymalloc_use();
    auto t0 = std::chrono::steady_clock::now();
    gds_qtree *tree = gds_build_qtree(top, -1);
    auto t1 = std::chrono::steady_clock::now();
    tree_bytes = Ymalloc_use() - before;
    gdS->query = tree;  // the structure of interest, searched without a structure
    gdS->current_structure = top;
    for (const auto &b : boxes) {
      gds_find_objects(interp, nullptr, b.data(), nullptr, 0, -1, 0);
      int n = 0;
      Tcl_ListObjLength(nullptr, Tcl_GetObjResult(interp), &n);
      found += n;
      Tcl_ResetResult(interp);
    }
    auto t2 = std::chrono::steady_clock::now();
    gds_free_edit_quadtree();
    build_s += std::chrono::duration<double>(t1 - t0).count();
    find_s += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["shapes"] = 10.0 * 100 * 100 * 10 * rows;
  state.counters["build_ms"] = benchmark::Counter(build_s * 1000 / state.iterations());
  state.counters["finds_ms"] = benchmark::Counter(find_s * 1000 / state.iterations());
  state.counters["tree_mb"] = benchmark::Counter(static_cast<double>(tree_bytes) / 1e6);
  state.counters["found"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
  Tcl_DeleteInterp(interp);
  gds_free_all();
}
BENCHMARK(BM_GdsTreeAndFinds)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// n triangles with one slanted edge each, stepped by 10 over a rise of 100.
void BM_GdsStairstep(benchmark::State &state) {
  Ymessage_mode(YMSGMODE_SILENT);
  stairstepG = 10;
  long n = state.range(0), points = 0;
  for (auto _ : state) {
    for (long i = 0; i < n; ++i) {
      double x0 = (i % 1000) * 1000, y0 = static_cast<double>(i / 1000) * 1000;
      double xs[6] = {0, x0, x0 + 400 + i % 7, x0, x0, 0}, ys[6] = {0, y0, y0, y0 + 100 + i % 5, y0, 0};
      double *x = xs, *y = ys;
      int count = 4;
      manhattan_path(&x, &y, &count, 1);
      points += count;
      gds_free(x);
      gds_free(y);
    }
  }
  state.counters["points"] = benchmark::Counter(static_cast<double>(points) / state.iterations());
}
BENCHMARK(BM_GdsStairstep)->Arg(100000)->Arg(400000)->Arg(1600000)->Unit(benchmark::kMillisecond);

}  // namespace
