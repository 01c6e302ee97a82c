// Routing regions of generated row designs: the region build, the region
// graph and the region grid for 1x, 4x and 16x rows beside a column of
// macros, on two routing layers; and the pin-port tables with the region
// grid built from them for the rows filled with cells, one pin each, nets
// joining neighbouring cells in pairs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "driver.h"
#include "groute.h"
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
  // The standard cells, 10 wide and 10 high, with one pin of two ports
  // (one below the centre, one above), and their nets.
  YMODEL cell_model{};
  YMPIN cell_pin{};
  YPORT cell_ports[2]{};
  double port_x[2][2] = {{0, -2}, {0, 3}}, port_y[2][2] = {{0, -3}, {0, 4}};
  double cell_x[5] = {0, -5, -5, 5, 5}, cell_y[5] = {0, -5, 5, 5, -5};
  YBOUN cell_boun{};
  std::vector<std::unique_ptr<YINST>> cells;
  std::vector<std::unique_ptr<PGPIN>> pins;
  std::vector<std::unique_ptr<PNET>> nets;
  std::vector<YNET *> net_array{nullptr};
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
  // Every row filled with cells, neighbours joined in pairs.
  void fill_rows() {
    cell_boun.x = cell_x, cell_boun.y = cell_y, cell_boun.count = 4;
    cell_model.type = YMODEL_STANDARD;
    cell_model.boundary = &cell_boun;
    pmodel(&cell_model).tiles = {CELLTILE{-5, 5, -5, 5}};
    cell_pin.name = const_cast<char *>("A");
    cell_pin.ports = &cell_ports[0];
    for (int k = 0; k < 2; k++) {
      cell_ports[k].x = port_x[k], cell_ports[k].y = port_y[k], cell_ports[k].numpts = 1;
      cell_ports[k].name = cell_pin.name;
    }
    cell_ports[0].next = &cell_ports[1];
    for (const auto &b : rows)
      for (double x = b->left + 5; x + 5 <= b->right; x += 10) {
        auto inst = std::make_unique<YINST>();
        *inst = YINST{};
        inst->x = x, inst->y = b->cy, inst->row = b->row;
        inst->name = const_cast<char *>("U");
        inst->model = &cell_model;
        if (pins.size() % 2 == 0) {
          nets.push_back(std::make_unique<PNET>());
          *nets.back() = PNET{};
          net_array.push_back(nets.back().get());
        }
        auto pin = std::make_unique<PGPIN>();
        *pin = PGPIN{};
        pin->inst = inst.get(), pin->mpin = &cell_pin, pin->row = b->row;
        pin->net = int(nets.size());
        pin->netnext = nets.back()->pins;
        nets.back()->pins = pin.get();
        pins.push_back(std::move(pin));
        cells.push_back(std::move(inst));
      }
    netarrayG = net_array.data();
    numnetsG = int(nets.size());
    steinerHeadG = nullptr;
    cell_blocked_layersG.assign(3, 1);
  }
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
    SAdieG[0] = -100, SAdieG[1] = 1200, SAdieG[2] = -100, SAdieG[3] = SAcoreG[3] + 100;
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

// The pin-port tables of every cell's pin and the region grid from their
// ports, the nets' boxes and the regions' corners, on the regions built once.
void BM_PinPortTablesAndGrid(benchmark::State &state) {
  Ymessage_mode(YMSGMODE_MUTE);
  Design design(int(state.range(0)));
  design.install();
  design.fill_rows();
  setup_routing_regions();
  for (auto _ : state) {
    setup_port_info();
    setup_detail_gr();
    free_changrid();
    free_routing_ports(1);
  }
  state.counters["cells"] = benchmark::Counter(double(design.cells.size()));
  state.counters["regions"] = benchmark::Counter(num_regsG);
  state.SetComplexityN(state.range(0));
  free_regions();
  netarrayG = nullptr;
  numnetsG = 0;
  techG = nullptr;
}
BENCHMARK(BM_PinPortTablesAndGrid)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
