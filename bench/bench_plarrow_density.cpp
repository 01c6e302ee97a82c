// The global router's engine on generated row designs of 1x, 4x and 16x
// cells (62 500 to 1 000 000): one switchable-segment optimisation with the
// density lists kept by their runs and, beside it, by walking them; and the
// maze routing of random nets over a square grid of regions of the same
// scale on 4 and 8 routing layers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "regions.h"
#include "structure.h"
#include "ydset.h"
#include "ygraph.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrandom.h"
#include "ytechno.h"

// Every allocation through operator new is counted, so that the maze
// routing can show what a search allocates once its pools have grown.
namespace {
std::atomic<long> allocationsG{0};
}
[[gnu::noinline]] void *operator new(std::size_t n) {
  allocationsG.fetch_add(1, std::memory_order_relaxed);
  if (void *p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void *p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

// A technology of `layers` routing layers, odd ones horizontal.
struct Tech {
  TechSummary tech{};
  std::vector<int> dirs;
  std::vector<double> pitches;
  explicit Tech(int layers) : dirs(layers), pitches(layers, 4.0) {
    for (int l = 0; l < layers; l++) dirs[l] = l % 2 ? 2 : 1;
    tech.num_routing = tech.num_layers = layers;
    tech.direction = dirs.data() - 1;
    tech.pitch = pitches.data() - 1;
    techG = &tech;
  }
};

// Rows of cells 4 units apart with a channel below and above each; every
// cell drives a net to 1 to 3 cells within 20 places and one row, each pin
// with a port on both of its row's channels.
struct RowDesign {
  Tech tech{4};
  std::vector<RREGION> regions;
  std::vector<RREGION *> table;
  std::vector<PNET> nets;
  std::vector<YNET *> net_table;
  std::vector<PGPIN> pins;
  std::vector<PINPORT> ports;
  explicit RowDesign(int cells) {
    Ymessage_mode(YMSGMODE_MUTE);
    int rows = 1;
    while (rows * rows * 40 < cells) rows++;
    const int per_row = cells / rows, width = 4 * per_row + 8;
    num_regsG = 2 * rows + 1;
    regions.resize(num_regsG + 1);
    table.assign(num_regsG + 1, nullptr);
    routing_gridG.assign(num_regsG + 1, std::vector<std::vector<GRIDENTRY>>(5));
    for (int r = 1; r <= num_regsG; r++) {
      RREGION &g = regions[r];
      g.type = r % 2 ? REGION_HCHANNEL : REGION_ROW;
      g.row = r % 2 ? 0 : r / 2;
      g.flags = 1;
      g.x1 = 0, g.x2 = width, g.y1 = 10.0 * (r - 1), g.y2 = 10.0 * r;
      g.capacity.assign(5, -1.0);
      g.layer_flags.assign(5, 0);
      g.tracks.assign(5, 0);
      g.max_width.assign(5, 0.0);
      g.grid_count.assign(5, 0);
      table[r] = &g;
      for (int l = 1; l <= 4; l++) {
        auto &grid = routing_gridG[r][l];
        grid.push_back(GRIDENTRY{0, 0, 0, 0, 0, 0});
        if (l == 1 && g.type == REGION_HCHANNEL)
          for (int x = 4; x < width; x += 4) grid.push_back(GRIDENTRY{x, 0, 0, 0, 0, 0});
        grid.push_back(GRIDENTRY{width, 0, 0, 0, 0, 0});
      }
    }
    regionsG = table.data();
    std::mt19937 rng(66);
    const int count = rows * per_row;
    nets.assign(count + 1, PNET{});
    net_table.assign(count + 1, nullptr);
    std::vector<std::vector<int>> members(count + 1);
    for (int me = 0; me < count; me++) {
      members[me + 1].push_back(me);
      const int sinks = 1 + int(rng() % 3);
      for (int s = 0; s < sinks; s++) {
        const int r = std::clamp(me / per_row + int(rng() % 3) - 1, 0, rows - 1);
        const int k = std::clamp(me % per_row + int(rng() % 41) - 20, 0, per_row - 1);
        members[me + 1].push_back(r * per_row + k);
      }
    }
    size_t total = 0;
    for (auto &m : members) total += m.size();
    pins.assign(total, PGPIN{});
    ports.assign(3 * total, PINPORT{});
    netarrayG = net_table.data();
    numnetsG = count;
    netsegHeadG = YVECTOR_CALLOC(1, numnetsG, SEGMENT *);
    steinerHeadG = YVECTOR_CALLOC(1, numnetsG, STEINERCELL *);
    seg_poolG = Ymalloc_blk_init(4L * count, sizeof(SEGMENT));
    adj_poolG = Ymalloc_blk_init(8L * count, sizeof(ADJ));
    rseg_poolG = Ymalloc_blk_init(1000, sizeof(RSEG));
    pinports_validG = 1;
    size_t next = 0;
    for (int n = 1; n <= count; n++) {
      net_table[n] = &nets[n];
      std::vector<std::pair<int, int>> at;
      for (int c : members[n]) at.push_back({c / per_row + 1, 4 * (c % per_row) + 4});
      std::sort(at.begin(), at.end());
      YGPIN *prev = nullptr;
      for (auto [row, x] : at) {
        PGPIN &p = pins[next];
        PINPORT *pp = &ports[3 * next];
        next++;
        p.net = n, p.row = row, p.x = x, p.y = 20 * row - 5;
        pp[1] = PINPORT{2 * row - 1, 1, 0, x, 20 * row - 10};
        pp[2] = PINPORT{2 * row + 1, 1, 0, x, 20 * row};
        p.ports = pp, p.numports = 2;
        nets[n].numpins++;
        // Pins of one row meet on the channel below it (the segment may
        // switch to the one above); pins of neighbouring rows on the channel
        // between them, so that no segment needs a route over the region
        // graph.
        if (prev) make_segment(prev, pgpin(prev)->row == row ? 1 : 2, &p, 1);
        prev = &p;
      }
    }
    initialize_gr_cost();
  }
  ~RowDesign() {
    free_steiner_trees();
    routing_gridG.clear();
    pinports_validG = 0;
    regionsG = nullptr;
    num_regsG = 0;
    netarrayG = nullptr;
    numnetsG = 0;
    techG = nullptr;
  }
};

void BM_SwitchableSegmentOpt(benchmark::State &state) {
  literal_density_listG = int(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    // Every run draws what a fresh program draws, so that the two lists
    // make the same moves.
    Yset_random_seed(1);
    auto d = std::make_unique<RowDesign>(int(state.range(0)));
    state.ResumeTiming();
    switchable_segment_opt();
    state.PauseTiming();
    state.counters["tracks"] = tracksG;
    d.reset();
    state.ResumeTiming();
  }
  literal_density_listG = 0;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SwitchableSegmentOpt)
    ->ArgsProduct({{62500, 250000, 1000000}, {0, 1}})
    ->ArgNames({"cells", "literal"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The density list alone: one region's grid of 2 500 x (1, 4, 16)
// positions, 10 nets deep on average, and spans of up to 40 positions
// taken out and put back, the runs against the literal walk.
void BM_DensityListMoves(benchmark::State &state) {
  const int n = int(state.range(0));
  literal_density_listG = int(state.range(1));
  routing_gridG.assign(2, std::vector<std::vector<GRIDENTRY>>(2));
  auto &g = routing_gridG[1][1];
  g.assign(n + 2, GRIDENTRY{});
  std::mt19937 rng(66);
  for (int k = 1; k <= n; k++) g[k].coord = 4 * k, g[k].density = static_cast<unsigned short>(8 + rng() % 5);
  sort_density_lists();
  for (auto _ : state) {
    for (int i = 0; i < 10000; i++) {
      const int a = 1 + int(rng() % (n - 40)), b = a + 1 + int(rng() % 40);
      for (int k = a; k < b; k++) g[k].mark = 1;
      subtract_segment(1, 1, a, b);
      const int c = 1 + int(rng() % (n - 40)), d = c + (b - a);
      add_segment(1, 1, c, d);
      for (int k = c; k < d; k++) g[k].mark = 0;
    }
  }
  literal_density_listG = 0;
  routing_gridG.clear();
  state.SetComplexityN(n);
}
BENCHMARK(BM_DensityListMoves)
    ->ArgsProduct({{2500, 10000, 40000}, {0, 1}})
    ->ArgNames({"positions", "literal"})
    ->Unit(benchmark::kMillisecond);

// A square grid of 100 x 100 regions, one per 40 cells, on `layers`
// layers, and one two-pin net per 10 regions between random points at most
// 12 regions apart, routed one after the other.
void BM_MazeRouting(benchmark::State &state) {
  Ymessage_mode(YMSGMODE_MUTE);
  const int layers = int(state.range(1));
  Tech tech(layers);
  via_costG = 50;
  int side = 1;
  while (side * side * 40 < state.range(0)) side++;
  num_regsG = side * side;
  std::vector<RREGION> regions(num_regsG + 1);
  std::vector<RREGION *> table(num_regsG + 1, nullptr);
  for (int r = 1; r <= num_regsG; r++) {
    RREGION &g = regions[r];
    g.type = REGION_HCHANNEL;
    g.x1 = 100.0 * ((r - 1) % side), g.y1 = 100.0 * ((r - 1) / side), g.x2 = g.x1 + 100, g.y2 = g.y1 + 100;
    table[r] = &g;
  }
  regionsG = table.data();
  rgraphG = new RGRAPH{};
  rgraphG->graph = Ygraph_init(compare_nlayer_nodes, nullptr, nullptr, 0);
  rgraphG->nodes.assign(layers * num_regsG + 1, RNODE{});
  auto node = [&](int r, int l) { return &rgraphG->nodes[l + layers * (r - 1)]; };
  rgraph_new_search();
  for (int r = 1; r <= num_regsG; r++)
    for (int l = 1; l <= layers; l++) {
      RNODE *n = node(r, l);
      n->region = r, n->layer = static_cast<unsigned short>(l);
      n->box[0] = regions[r].x1, n->box[1] = regions[r].y1, n->box[2] = regions[r].x2, n->box[3] = regions[r].y2;
      n->gnode = Ygraph_nodeInsert(rgraphG->graph, n);
    }
  auto edge = [&](RNODE *a, RNODE *b, int code) {
    Ygraph_edgeInsertByNodes(rgraphG->graph, reinterpret_cast<void *>(intptr_t(code)), 0.0, a->gnode, b->gnode);
  };
  for (int r = 1; r <= num_regsG; r++)
    for (int l = 1; l <= layers; l++) {
      if (l < layers) edge(node(r, l), node(r, l + 1), EDGE_LAYER);
      if (l % 2 && (r - 1) % side + 1 < side) edge(node(r, l), node(r + 1, l), EDGE_RIGHT);
      if (!(l % 2) && r + side <= num_regsG) edge(node(r, l), node(r + side, l), EDGE_ABOVE);
    }
  PNET net{};
  net.numpins = 2;
  std::vector<YNET *> nets{nullptr, &net};
  netarrayG = nets.data();
  numnetsG = 1;
  // The path of every search becomes a segment of net 1 between the two
  // pins at its ends; it is freed after each route.
  init_steiner_model();
  make_steiner_store(1, 64);
  PGPIN ends[2]{};
  auto end = [&](RNODE *n, int k) {
    ends[k].net = 1;
    n->pin = &ends[k];
    n->flags = 1;
    n->pin_stamp = pin_stamp();
    Ygraph_nodeRequired(rgraphG->graph, n->gnode, nullptr, nullptr);
  };
  const int count = std::max(1, num_regsG / 10);
  long expansions = 0, searches = 0;
  auto route_all = [&] {
    std::mt19937 rng(66);
    for (int i = 0; i < count; i++) {
      const int c = int(rng() % side), w = int(rng() % side);
      const int c2 = std::clamp(c + int(rng() % 25) - 12, 0, side - 1), w2 = std::clamp(w + int(rng() % 25) - 12, 0, side - 1);
      if (c == c2 && w == w2) continue;
      Ygraph_clearRequired(rgraphG->graph);
      RNODE *a = node(1 + c + side * w, 1), *b = node(1 + c2 + side * w2, 1 + int(rng() % layers));
      end(a, 0);
      end(b, 1);
      benchmark::DoNotOptimize(maze_steiner_route(rgraphG->graph, 1, nullptr, nullptr));
      expansions += maze_last_expansions();
      a->pin = b->pin = nullptr;
      free_steiner_tree(1, 1);
      searches++;
    }
  };
  // An untimed round grows the pools; the timed ones show what a search
  // allocates on its own, however few of them run.
  route_all();
  expansions = searches = 0;
  const long before = allocationsG.load(std::memory_order_relaxed);
  for (auto _ : state) route_all();
  const long allocations = allocationsG.load(std::memory_order_relaxed) - before;
  state.counters["nets"] = count;
  state.counters["allocs_per_search"] = searches ? double(allocations) / double(searches) : 0.0;
  state.counters["expansions"] = benchmark::Counter(double(expansions), benchmark::Counter::kAvgIterations);
  free_steiner_trees();
  Ygraph_free(rgraphG->graph, nullptr, nullptr);
  delete rgraphG;
  rgraphG = nullptr;
  regionsG = nullptr;
  num_regsG = 0;
  netarrayG = nullptr;
  numnetsG = 0;
  techG = nullptr;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MazeRouting)
    ->ArgsProduct({{62500, 250000, 1000000}, {4, 8}})
    ->ArgNames({"cells", "layers"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
