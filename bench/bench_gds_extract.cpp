// Model extraction of generated GDS libraries of n cells (100, 400, 1600),
// each a boundary, eight metal1 shapes of which four carry labels, a via
// and a metal2 strap joined to one pin through it, and two more metal1
// shapes: the six unlabelled shapes become keepouts.  BM_ExtractLibrary converts every cell into
// a model (connected pins, bloated keepouts); time per cell should stay flat
// as n grows.  BM_ExtractStaircase converts one cell of a right triangle
// whose slanted side becomes a staircase of n steps beside the tall space
// left of its upright side; time per step should stay flat too.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gds.h"
#include "rules.h"
#include "ymalloc.h"
#include "yrbtree.h"
#include "ystructure.h"

double stairstepG = -1.0;
const char *ICcolor_std(int) { return "red"; }

extern unsigned bmodeG, umodeG;

namespace {

void box(gds_structure *s, int layer, double x1, double y1, double x2, double y2) {
  gdS->current_structure = s;
  gds_boundary();
  gds_layertype(layer, 0);
  const double corners[][2] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
  gds_pt_count(5);
  for (const auto &c : corners) gds_pt(c[0], c[1]);
  gds_end_obj();
}

void label(gds_structure *s, const char *text, double x, double y) {
  gdS->current_structure = s;
  gds_text();
  gds_layertype(63, 0);
  gds_string(gds_clone(text));
  gds_pt_count(1);
  gds_pt(x, y);
  gds_end_obj();
}

// The library of n cells, made once per size.
std::vector<gds_structure *> &library(int n) {
  static int made = -1;
  static std::vector<gds_structure *> cells;
  if (made == n) return cells;
  static YSTRUCTURE_FUNCS hooks{};
  if (made < 0) {
    gds_init();
    Yrules_init();
    Ystructure_init(nullptr, &hooks);
    gds_def_layer("1:0", "metal1", GDS_ORIENT_HORIZONTAL, GDS_TYPE_METAL, "DEFAULT_COLOR", 140, 140, 1, 0);
    gds_def_layer("2:0", "via1", GDS_ORIENT_NONE, GDS_TYPE_CUT, "DEFAULT_COLOR", -1, -1, 1, 0);
    gds_def_layer("3:0", "metal2", GDS_ORIENT_VERTICAL, GDS_TYPE_METAL, "DEFAULT_COLOR", 140, 140, 1, 0);
    gds_def_boundary("10:0", 0, 0);
    gds_def_port("1:0", "63:0");
    gds_def_infer_port("2:0", "1:0");
    gds_def_infer_port("1:0", "2:0");
    gds_def_infer_port("2:0", "3:0");
    gds_def_infer_port("3:0", "2:0");
  }
  for (gds_structure *s : cells) gds_free_struct(s);
  cells.clear();
  const char *pins[] = {"A", "B", "Y", "VDD"};
  for (int c = 0; c < n; ++c) {
    std::string name = "cell" + std::to_string(c);
    gds_structure *s = gds_struct(gds_clone(name.c_str()));
    gds_end_struct();
    double w = 4000 + 200 * (c % 7);
    box(s, 10, 0, 0, w, 10000);
    for (int k = 0; k < 8; ++k) {
      double x = 200 + k * 450;
      box(s, 1, x, 1000 + 100 * (c % 3), x + 300, 6000);
      if (k % 2 == 0) label(s, pins[k / 2], x + 150, 3000);
    }
    box(s, 2, 300, 5000, 500, 5200);
    box(s, 3, 250, 4000, 550, 9000);
    box(s, 1, 100, 8000, w - 100, 8400);
    box(s, 1, 100, 9200, 2000, 9600);
    cells.push_back(s);
  }
  gds_order_layers();
  made = n;
  return cells;
}

void BM_ExtractLibrary(benchmark::State &state) {
  int n = static_cast<int>(state.range(0));
  std::vector<gds_structure *> &cells = library(n);
  bmodeG |= 0x40000000;  // connected pins, the program's start value
  umodeG = (umodeG & ~0x60u) | 0x20;  // bloated keepouts, icread_gds2's default
  double pins = 0, keepouts = 0;
  for (auto _ : state) {
    for (gds_structure *s : cells) gds_extract_model(s);
    state.PauseTiming();
    // What one cell became, to show the work done: 4 pins, 6 keepouts.
    if (YMODEL *m = Ystructure_model_find("cell0")) {
      pins = keepouts = 0;
      for (YMPIN *p = m->pins; p; p = p->next) ++pins;
      for (YKEEPOUT *k = m->keepouts; k; k = k->next) ++keepouts;
    }
    Ystructure_free_models();
    static YSTRUCTURE_FUNCS hooks{};
    Ystructure_init(nullptr, &hooks);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["pins"] = pins;
  state.counters["keepouts"] = keepouts;
  state.counters["us_per_cell"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExtractLibrary)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

void BM_ExtractStaircase(benchmark::State &state) {
  int n = static_cast<int>(state.range(0));
  library(0);
  constexpr double kStep = 10;
  stairstepG = kStep;
  double side = n * kStep;
  gds_structure *s = gds_struct(gds_clone("staircase"));
  gds_end_struct();
  box(s, 10, 0, 0, side, side);
  gdS->current_structure = s;
  gds_boundary();
  gds_layertype(1, 0);
  const double corners[][2] = {{0, 0}, {0, side}, {side, 0}, {0, 0}};
  gds_pt_count(4);
  for (const auto &c : corners) gds_pt(c[0], c[1]);
  gds_end_obj();
  gds_order_layers();
  bmodeG |= 0x40000000 | 0x2000;  // connected pins, quiet conversion
  umodeG = (umodeG & ~0x60u) | 0x20;
  for (auto _ : state) {
    gds_extract_model(s);
    state.PauseTiming();
    Ystructure_free_models();
    static YSTRUCTURE_FUNCS hooks{};
    Ystructure_init(nullptr, &hooks);
    state.ResumeTiming();
  }
  gds_free_struct(s);
  stairstepG = -1.0;
  state.counters["us_per_step"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExtractStaircase)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

}  // namespace
