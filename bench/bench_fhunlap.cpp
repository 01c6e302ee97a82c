// Row legalisation of generated designs: 10^4 and 10^5 cells, 10% rigidly
// fixed, rows 10000 long filled to about 70%, in each mode.
#include <benchmark/benchmark.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "legalise.h"
#include "rows.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// Finds or builds the one model for a width. Width 20 gives BC20 with corners (-10, -5) and (10,
// 5): centred on the origin and as high as a row.
YMODEL *model(int width) {
  static YSTRUCTURE_FUNCS hooks{};
  Ystructure_init(nullptr, &hooks);
  const std::string name = "BC" + std::to_string(width);
  if (YMODEL *m = Ystructure_model_find(name.c_str())) return m;
  Ystructure_add_model(name.c_str(), YMODEL_STANDARD, 0);
  Ystructure_version_init(name.c_str());
  Ystructure_boundary_init();
  Ystructure_boundary_add(-width / 2.0, -5);
  Ystructure_boundary_add(width / 2.0, 5);
  Ystructure_boundary_end();
  Ystructure_version_end();
  Ystructure_end_model();
  return Ystructure_model_find(name.c_str());
}

// Owns the cells that the global instance array points to. The deques matter: push_back leaves
// their elements in place, so the name and instance pointers already handed out stay valid.
struct Design {
  std::deque<std::string> names;
  std::deque<YINST> insts;
  // Slot 0 is a null filler, so the cells are numbered from 1.
  std::vector<YINST *> array{nullptr};
  std::vector<double> x0;

  // x is the centre of the cell, not its left edge, and row counts from 1.
  YINST *add(int width, double x, int row) {
    names.push_back("c" + std::to_string(insts.size()));
    YINST &i = insts.emplace_back();
    i.name = const_cast<char *>(names.back().c_str());
    i.model = model(width);
    i.row = row;
    i.x = x;
    i.y = barrayG[row]->cy;
    i.valid_orient = 0xff;
    array.push_back(&i);
    return &i;
  }
  explicit Design(int n) {
    Ystructure_max_class(64);
    // Widths are 10 to 40, 25 on average. For 10000 cells this gives 35 rows, so 250000 units of
    // cell in 350000 of row, about 71%.
    const int rows = std::max(1, n * 25 / 7000);
    Yblk_free();
    Yblk_mask_free();
    Yblk_init();
    Yblk_rows(rows);
    for (int r = 0; r < rows; ++r) Yblk_newrow(0, 10.0 * r, 10000, 10.0 * r + 10, 0);
    Yblk_end();
    std::mt19937 random(17);
    std::uniform_int_distribution<int> width(1, 4), gap(0, 600), row(1, rows);
    std::uniform_real_distribution<double> along(0, 9960);
    // The right end of the last fixed cell in each row; starting the next one at or beyond it
    // keeps fixed cells from overlapping.
    std::vector<double> next(rows + 1, 0);
    for (int k = 0; k < n / 10; ++k) {
      const int r = k % rows + 1, w = 10 * width(random);
      const double at = next[r] + gap(random);
      // A fixed cell that would pass the row's end is dropped. The movable cells then fill the
      // count up to n, so the fixed share can fall below 10%.
      if (at + w > 10000) continue;
      YINST *c = add(w, at + w / 2.0, r);
      c->cls = FHKIND_RIGIDLY;
      YFIXCONS *fix = YCALLOC(1, YFIXCONS);
      fix->type = FHFIX_RIGIDLY;
      fix->orient = -1;
      fix->locs = YCALLOC(1, YFIXLOC);
      fix->locs->xref = fix->locs->yref = FHREF_ABSOLUTE;
      c->fixcons = fix;
      next[r] = at + w;
    }
    while (static_cast<int>(insts.size()) < n) add(10 * width(random), along(random), row(random));
    for (const YINST &i : insts) x0.push_back(i.x);
    // Set after the last add, since a growing vector would move the array.
    instarrayG = array.data();
    numinstsG = numstdG = n;
  }
  // x0 runs parallel to insts, so the index pairs them.
  void reset() {
    for (size_t k = 0; k < insts.size(); ++k) insts[k].x = x0[k];
  }
};

void legalise(benchmark::State &state, int mode) {
  Ymessage_mode(YMSGMODE_SILENT);
  Design design(static_cast<int>(state.range(0)));
  FHunlap_grid_init(5, 0, 5, 0);
  for (auto _ : state) {
    // Restoring the positions and setting the mode again are not timed.
    state.PauseTiming();
    design.reset();
    FHunlap_modeG = mode;
    state.ResumeTiming();
    benchmark::DoNotOptimize(FHunlap(4));
  }
  // The globals point into design, so they are cleared before it is destroyed on return.
  FHunlap_free_row_trees();
  instarrayG = nullptr;
  numinstsG = numstdG = 0;
}

void BM_UnlapLeftJustify(benchmark::State &state) { legalise(state, FHUNLAP_LEFT_JUSTIFY); }
void BM_UnlapCompact(benchmark::State &state) { legalise(state, FHUNLAP_COMPACT); }
void BM_UnlapAllowSpace(benchmark::State &state) { legalise(state, FHUNLAP_ALLOW_SPACE); }

BENCHMARK(BM_UnlapLeftJustify)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnlapCompact)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnlapAllowSpace)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
