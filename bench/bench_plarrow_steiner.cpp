// The global router's placement input, first Steiner trees, cell swap
// passes, tree rebuilds and area minimisation on generated row designs of
// 1x, 4x and 16x cells (62 500 to 1 000 000 inverters in rows with
// channels between them, each output driving up to four nearby inputs),
// read as the program reads them from native files; and the constraint-graph compactor
// on area graphs of a grid of macros between channels (about 1 000 to
// 100 000 regions).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "structure.h"
#include "ymessage.h"
#include "ytile.h"

namespace {

// ---------------------------------------------------------------- placement and trees

// The design of `rows` rows of `per_row` inverters, written as native
// files into a fresh folder and read by the program's own start-up steps.
struct RowDesign {
  int rows, per_row;
  std::string dir;
  // Macros below the rows, each driving the inputs of every 64th cell
  // above it from the third row up: nets that run across many rows and
  // channels to a macro, routed over the region graph.
  bool far;
  int macros() const { return far ? 2 * per_row / 12 : 0; }
  // The net at the input of cell me of row r, column k.
  std::string input_net(int r, int k, int me, int driver) const {
    if (far && r >= 2 && me % 64 == 0) return "m" + std::to_string(std::min(macros() - 1, 2 * k / 12));
    return "n" + std::to_string(driver);
  }
  explicit RowDesign(int cells, bool far_inputs) : far(far_inputs) {
    rows = 1;
    while (rows * rows * 4 < cells) rows++;  // rows x (4 rows) cells
    per_row = cells / rows;
    char name[] = "/tmp/bench_plarrow_steinerXXXXXX";
    if (!mkdtemp(name)) abort();
    dir = name;
    write();
  }
  ~RowDesign() { std::filesystem::remove_all(dir); }
  std::string cell(int r, int k) const { return "c" + std::to_string(r) + "_" + std::to_string(k); }
  void write() const {
    const std::string data = BENCH_DATA_DIR "/plarrow/";
    for (const char *e : {"lib", "par"}) {
      std::ifstream in(data + "chip." + e);
      std::ofstream out(dir + "/big." + e);
      out << in.rdbuf();
    }
    std::mt19937 rng(65);
    // Each input A is driven by a cell within 20 places and one row.
    std::vector<std::vector<int>> sinks(size_t(rows) * per_row);
    std::vector<int> driver(size_t(rows) * per_row);
    for (int r = 0; r < rows; r++)
      for (int k = 0; k < per_row; k++) {
        int dr = std::clamp(r + int(rng() % 3) - 1, 0, rows - 1);
        int dk = std::clamp(k + int(rng() % 41) - 20, 0, per_row - 1);
        int d = dr * per_row + dk, me = r * per_row + k;
        if (d == me || sinks[d].size() >= 4) d = me == 0 ? 1 : me - 1;
        driver[me] = d;
        sinks[d].push_back(me);
      }
    std::ofstream ckt(dir + "/big.ckt");
    ckt << "CIRCUIT big\n";
    for (int r = 0; r < rows; r++)
      for (int k = 0; k < per_row; k++) {
        int me = r * per_row + k;
        ckt << "INSTANCE " << cell(r, k) << " INV ( n" << me << " Z ) ( " << input_net(r, k, me, driver[me]) << " A )\n";
      }
    for (int j = 0; j < macros(); j++)
      ckt << "INSTANCE mac" << j << " MAC ( n" << 6 * j << " I ) ( m" << j << " O )\n";
    ckt << "ENDCIRCUIT\n";
    std::ofstream con(dir + "/big.con");
    con << "ROWS " << rows << "\n";
    for (int r = 0; r < rows; r++) con << "ROW 0 " << 6 * r << " " << 2 * per_row << " " << 6 * r + 4 << "\n";
    con << "ENDROWS\nCORE 0 " << (far ? -12 : 0) << " " << 2 * per_row << " " << 6 * rows << "\n";
    std::ofstream pl(dir + "/big.pl1");
    for (int r = 0; r < rows; r++)
      for (int k = 0; k < per_row; k++)
        pl << cell(r, k) << " INV " << 2 * k << " " << 6 * r << " " << 2 * k + 2 << " " << 6 * r + 4 << " 0 " << r + 1
           << "\n";
    for (int j = 0; j < macros(); j++) pl << "mac" << j << " MAC " << 12 * j + 3 << " -10 " << 12 * j + 9 << " -4 0 0\n";
  }
  // The program's start-up over the files: parameters, design, placement.
  void read() const {
    if (chdir(dir.c_str()) != 0) abort();
    Ymessage_mode(YMSGMODE_MUTE);
    cktNameG = const_cast<char *>("big");
    set_design_scale();
    readpar();
    readcells();
    init_steiner_model();
    findcost();
  }
};

RowDesign *design_of(int cells, bool far_inputs = false) {
  static std::unique_ptr<RowDesign> made;
  static int size = 0;
  if (size != cells || made->far != far_inputs) {
    // One design per process: the database holds one circuit.
    if (size) abort();
    made = std::make_unique<RowDesign>(cells, far_inputs);
    made->read();
    size = cells;
  }
  return made.get();
}

constexpr int kCells = 62500;

void BM_PlacementRead(benchmark::State &state) {
  RowDesign *d = design_of(int(state.range(0)));
  for (auto _ : state) {
    FILE *in = fopen((d->dir + "/big.pl1").c_str(), "r");
    PLACEREAD read{};
    read_placement_lines(in, &read);
    fclose(in);
    benchmark::DoNotOptimize(read.line);
  }
  state.counters["cells"] = benchmark::Counter(numinstsG);
  state.SetComplexityN(state.range(0));
}

void BM_FirstSteinerTrees(benchmark::State &state) {
  design_of(int(state.range(0)));
  setup_routing_regions();
  long segments = 0;
  for (auto _ : state) {
    steiner();
    state.PauseTiming();
    segments = 0;
    for (int n = 1; n <= numnetsG; n++)
      for (SEGMENT *s = netsegHeadG[n]; s; s = s->next) segments++;
    free_steiner_trees();
    state.ResumeTiming();
  }
  state.counters["segments"] = benchmark::Counter(double(segments));
  state.SetComplexityN(state.range(0));
}

// The swap and mirror passes on the first trees, with the segments each
// move measures: they are the moved cells' own, so their number per move
// does not grow with the design.
void BM_CellSwapPasses(benchmark::State &state) {
  design_of(int(state.range(0)));
  setup_routing_regions();
  steiner();
  long moves = 0, segments = 0;
  for (auto _ : state) {
    const long m0 = swap_moves_evaluatedG, s0 = swap_segments_evaluatedG;
    cell_swap_optimize();
    moves = swap_moves_evaluatedG - m0, segments = swap_segments_evaluatedG - s0;
  }
  state.counters["moves"] = benchmark::Counter(double(moves));
  state.counters["segments_per_move"] = benchmark::Counter(moves ? double(segments) / moves : 0);
  state.SetComplexityN(state.range(0));
}

// Every net's tree rebuilt over its pins.
void BM_TreeRebuild(benchmark::State &state) {
  design_of(int(state.range(0)));
  setup_routing_regions();
  steiner();
  for (auto _ : state) rebuild_steiner_trees(1, 1);
  state.SetComplexityN(state.range(0));
}

// The area minimisation on the classified first trees of the design with
// macros below its rows: the detail entries, the core's
// critical paths and a trial route for every complex net that crosses
// them.  (Its own process: the design differs from the others'.)
void BM_AreaMinimisation(benchmark::State &state) {
  design_of(int(state.range(0)), true);
  area_optimizeG = 1;
  setup_routing_regions();
  steiner();
  setup_region_grid();
  initialize_gr_cost();
  long complex = 0, entries = 0;
  for (int n = 1; n <= numnetsG; n++)
    for (SEGMENT *s = netsegHeadG[n]; s; s = s->next) complex += (s->flags & SEG_COMPLEX) != 0;
  for (auto _ : state) area_minimization();
  for (int r = 1; r <= num_regsG; r++)
    for (const auto &list : regionsG[r]->details) entries += long(list.size());
  state.counters["complex_segments"] = benchmark::Counter(double(complex));
  state.counters["detail_entries"] = benchmark::Counter(double(entries));
  state.SetComplexityN(state.range(0));
}

// ---------------------------------------------------------------- the compactor

// A g x g grid of 20 x 20 macros, 10 apart, as routing regions: the macros,
// the vertical channels between them in a band and the horizontal channels
// between the bands, tiling the plane.
struct MacroGrid {
  std::vector<std::unique_ptr<RREGION>> regions;
  std::vector<RREGION *> table{nullptr};
  std::vector<std::unique_ptr<YINST>> insts;
  explicit MacroGrid(int g) {
    region_planeG = _Ytile_init(nullptr, 0, 0, 0);
    const double w = 30.0 * g + 10;
    for (int band = 0; band < g; band++) {
      double y = 30.0 * band;
      add(REGION_HCHANNEL, 0, y, w, y + 10, nullptr);
      for (int k = 0; k < g; k++) {
        double x = 30.0 * k;
        add(REGION_VCHANNEL, x, y + 10, x + 10, y + 30, nullptr);
        insts.push_back(std::make_unique<YINST>());
        add(REGION_MACRO, x + 10, y + 10, x + 30, y + 30, insts.back().get());
      }
      add(REGION_VCHANNEL, 30.0 * g, y + 10, w, y + 30, nullptr);
    }
    add(REGION_HCHANNEL, 0, 30.0 * g, w, 30.0 * g + 10, nullptr);
    regionsG = table.data();
    num_regsG = int(regions.size());
    YRECT all{-1e9, -1e9, 1e9, 1e9};
    for (YTILE *t = Ytile_enumerate(region_planeG, &all, nullptr); t; t = Ytile_enumerate(region_planeG, &all, t))
      if (t->data) static_cast<RREGION *>(t->data)->tile = t;
    build_compact_graphs(0);
  }
  void add(int type, double x1, double y1, double x2, double y2, void *object) {
    regions.push_back(std::make_unique<RREGION>());
    RREGION *r = regions.back().get();
    r->type = type, r->index = int(regions.size());
    r->x1 = x1, r->y1 = y1, r->x2 = x2, r->y2 = y2;
    r->object = object;
    table.push_back(r);
    YRECT box{x1, y1, x2, y2};
    Ytile_add(region_planeG, &box, r);
  }
  ~MacroGrid() {
    free_route_areas();
    ICcompact_free(compactionG);
    compactionG = nullptr;
    Ytile_free(region_planeG);
    region_planeG = nullptr;
    regionsG = nullptr;
    num_regsG = 0;
  }
};

void BM_AreaGraphCompaction(benchmark::State &state) {
  Ymessage_mode(YMSGMODE_MUTE);
  MacroGrid grid(int(state.range(0)));
  long nodes = 0;
  for (auto _ : state) {
    ICCOMPACT *c = ICcompact_area(region_planeG, nullptr, 0, 0, 2, 2);
    benchmark::DoNotOptimize(ICcompact_x(c, 1));
    benchmark::DoNotOptimize(ICcompact_y(c, 1));
    nodes = c->nkeys;
    ICcompact_free(c);
  }
  state.counters["regions"] = benchmark::Counter(num_regsG);
  state.counters["nodes"] = benchmark::Counter(double(nodes));
  state.SetComplexityN(num_regsG);
}

}  // namespace

// One design per process: run a size with --benchmark_filter=.../<cells>.
BENCHMARK(BM_PlacementRead)->Arg(kCells)->Arg(4 * kCells)->Arg(16 * kCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSteinerTrees)->Arg(kCells)->Arg(4 * kCells)->Arg(16 * kCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellSwapPasses)->Arg(kCells)->Arg(4 * kCells)->Arg(16 * kCells)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AreaMinimisation)->Arg(kCells)->Arg(4 * kCells)->Arg(16 * kCells)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TreeRebuild)->Arg(kCells)->Arg(4 * kCells)->Arg(16 * kCells)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AreaGraphCompaction)->Arg(22)->Arg(40)->Arg(70)->Arg(222)->Unit(benchmark::kMillisecond)->Complexity();
