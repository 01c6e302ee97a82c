// Routing regions of generated row designs: the region build, the region
// graph and the region grid for 1x, 4x and 16x rows beside a column of
// macros, on two routing layers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "driver.h"
#include "model.h"
#include "regions.h"
#include "sapad.h"
#include "structure.h"
#include "ymessage.h"
#include "yrow.h"
#include "yscale.h"
#include "ytechno.h"

namespace {

struct Design {
  std::vector<std::unique_ptr<YBLOCK>> rows;
  std::vector<YBLOCK *> barray{nullptr};
  std::vector<std::unique_ptr<YMODEL>> models;
  std::vector<std::vector<double>> points;
  std::vector<std::unique_ptr<YBOUN>> bouns;
  std::vector<std::unique_ptr<YINST>> insts;
  std::vector<YINST *> array{nullptr};
  TechSummary tech{};
  int direction[2] = {1, 2};
  double pitch[2] = {4, 4};

  void row(double l, double b, double r, double t) {
    auto block = std::make_unique<YBLOCK>();
    *block = YBLOCK{};
    block->left = l, block->right = r, block->bottom = b, block->top = t;
    block->length = r - l, block->height = t - b;
    block->cx = (l + r) / 2, block->cy = (b + t) / 2;
    block->channel_below = block->channel_above = -1;
    block->row = int(barray.size());
    barray.push_back(block.get());
    rows.push_back(std::move(block));
  }
  void macro(double l, double b, double r, double t) {
    auto m = std::make_unique<YMODEL>();
    *m = YMODEL{};
    m->type = YMODEL_HARDCELL;
    const double hw = (r - l) / 2, hh = (t - b) / 2;
    points.push_back({0, -hw, -hw, hw, hw});
    points.push_back({0, -hh, hh, hh, -hh});
    auto boun = std::make_unique<YBOUN>();
    boun->x = points[points.size() - 2].data(), boun->y = points.back().data(), boun->count = 4;
    m->boundary = boun.get();
    pmodel(m.get()).tiles = {CELLTILE{int(-hw), int(hw), int(-hh), int(hh)}};
    auto inst = std::make_unique<YINST>();
    *inst = YINST{};
    inst->x = (l + r) / 2, inst->y = (b + t) / 2;
    inst->name = const_cast<char *>("M");
    inst->model = m.get();
    array.push_back(inst.get());
    bouns.push_back(std::move(boun));
    models.push_back(std::move(m));
    insts.push_back(std::move(inst));
  }
  // `n` rows 10 high and 980 long, 20 apart, numbered from the bottom as a
  // placement numbers them, and a column of macros to their right, one per
  // 25 rows.
  explicit Design(int n) {
    for (int i = 0; i < n; i++) {
      const double y = 20.0 * i + 10;
      row(10, y, 990, y + 10);
    }
    for (int k = 0; k < n / 25 + 1; k++) macro(1010, 500.0 * k + 10, 1090, 500.0 * k + 400);
    tech.num_routing = tech.num_layers = 2;
    tech.direction = direction - 1;
    tech.pitch = pitch - 1;
    tech.probe_step = 1;
  }
  int macros() const { return int(insts.size()); }
  void install() {
    barrayG = barray.data();
    numRowsG = int(rows.size());
    instarrayG = array.data();
    numstdG = 0;
    numinstsG = nummacrosG = int(insts.size());
    techG = &tech;
    Yscale_set(1.0, 0);
    track_pitchG = horizontal_track_pitchG = vertical_track_pitchG = 4;
    SApad_modeG = 0x20;
    numpadsG = 0;
    SAcoreG[0] = 0, SAcoreG[1] = 1100, SAcoreG[2] = 0, SAcoreG[3] = std::max(20.0 * rows.size(), 500.0 * macros()) + 20;
    init_row_far_ends();
  }
};

void BM_RegionsGraphAndGrid(benchmark::State &state) {
  Ymessage_mode(YMSGMODE_MUTE);
  Design design(int(state.range(0)));
  design.install();
  int regions = 0;
  for (auto _ : state) {
    setup_routing_regions();  // with the region graph
    setup_region_grid();
    regions = num_regsG;
    free_changrid();
    free_regions();
  }
  state.counters["regions"] = benchmark::Counter(regions);
  state.SetComplexityN(state.range(0));
  techG = nullptr;
}
BENCHMARK(BM_RegionsGraphAndGrid)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
