// The contour maze search on empty squares of 250, 1000 and 4000 pitches
// with 2 and 4 routing layers: a pin near the lower-left corner is joined
// to one near the upper-right corner.  Reported per search: the nodes made
// (counter "nodes"), nodes per second ("nodes_per_s") and the heap bytes
// the search held per node when its expansion ended ("bytes_per_node":
// visited table and rings, open set, target table, goal index).
//
// The search works on tiles, so an empty square costs the same at every
// size.  While the step costs, the estimate and the via expansion are the
// stand-ins of the maze folder, the search stays on layer 1 and the layer
// count changes nothing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "maze.h"
#include "rules.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

struct YINST;
YINST *ICrow_find_instance(const char *, int) { return nullptr; }
const char *ICcolors_background(const char *) { return "white"; }
int ICcolors_reverse(int) { return 0; }

namespace {

constexpr char kTech[] = R"(RULES
SCALE 1000
LAYER M1 0 0 HORIZONTAL METAL
LAYER V1 0 0 none CUT
LAYER M2 0 0 VERTICAL METAL
LAYER V2 0 0 none CUT
LAYER M3 0 0 HORIZONTAL METAL
LAYER V3 0 0 none CUT
LAYER M4 0 0 VERTICAL METAL
WIDTH M1 0.2
SPACING M1 M1 0.2
PITCH M1 0.5
WIDTH M2 0.2
SPACING M2 M2 0.2
PITCH M2 0.5
WIDTH M3 0.2
SPACING M3 M3 0.2
PITCH M3 0.5
WIDTH M4 0.2
SPACING M4 M4 0.2
PITCH M4 0.5
VIA via12 M1 M2 DEFAULT GEOMETRY
  RECT V1 -0.1 -0.1 0.1 0.1
  RECT M1 -0.15 -0.1 0.15 0.1
  RECT M2 -0.1 -0.15 0.1 0.15
VIA via23 M2 M3 DEFAULT GEOMETRY
  RECT V2 -0.1 -0.1 0.1 0.1
  RECT M2 -0.1 -0.15 0.1 0.15
  RECT M3 -0.15 -0.1 0.15 0.1
VIA via34 M3 M4 DEFAULT GEOMETRY
  RECT V3 -0.1 -0.1 0.1 0.1
  RECT M3 -0.15 -0.1 0.15 0.1
  RECT M4 -0.1 -0.15 0.1 0.15
ENDRULES
)";

void free_goal_word(void *goal) { free_goal(static_cast<GOAL *>(goal)); }

void load_tech4() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  char dir[] = "/tmp/bench_maze_XXXXXX";
  if (!mkdtemp(dir)) return;
  std::string par = std::string(dir) + "/d.par";
  if (FILE *f = std::fopen(par.c_str(), "w")) {
    std::fputs(kTech, f);
    std::fclose(f);
  }
  char here[4096];
  if (!getcwd(here, sizeof here) || chdir(dir) != 0) return;
  cktNameG = const_cast<char *>("d");
  int mode = Ymessage_mode(YMSGMODE_SILENT);
  readpar();
  initialize_tile_database();
  Ymessage_mode(mode);
  if (chdir(here) != 0) return;
  std::remove(par.c_str());
  rmdir(dir);
}

// One net in an empty square of `pitches` pitches, closed by obstacles, on
// the first `layers` layers.
struct Square {
  RouterNet nets[2] = {};
  YNET *array[2] = {};
  MAZECTX ctx{};

  Square(int pitches, int layers) {
    load_tech4();
    RouterTech *t = router_tech();
    const double p = t->pitch[1], side = pitches * p;
    for (int l = 1; l <= t->nrouting; l++) {
      for (YTILEPLANE **v : {rtilesG, ntilesG, ctilesG}) Ytile_empty(v[l]);
      t->layer_disabled[l] = l > layers;
      if (l > layers) continue;
      YRECT frame[4] = {
          {-p, -p, side + p, 0}, {-p, side, side + p, side + p}, {-p, 0, 0, side}, {side, 0, side + p, side}};
      for (YRECT &r : frame) tile_create(PLANE_CONTOUR, l, &r, 0, TD_OBS);
    }
    nets[1].index = 1;
    nets[1].xmin = nets[1].ymin = -p, nets[1].xmax = nets[1].ymax = side + p;
    array[1] = &nets[1];
    netarrayG = array;
    numnetsG = 1;
    flood_thresholdG = -1.0;
    flood_toleranceG = 15.0 * p;
    flood_max_backtrackG = 1000000;
    expansion_limitG = -1;
    ctx.net = 1;
    for (YRBTREE **tree : {&ctx.sources, &ctx.targets}) {
      *tree = Yrbtree_init(reinterpret_cast<YRBTREE_COMPARE>(compare_goals));
      Yrbtree_unique(*tree, 1);
    }
    pin(ctx.sources, {p, p, 2 * p, 2 * p});
    pin(ctx.targets, {side - 2 * p, side - 2 * p, side - p, side - p});
  }
  ~Square() {
    Yrbtree_free(ctx.sources, free_goal_word);
    Yrbtree_free(ctx.targets, free_goal_word);
    netarrayG = nullptr;
    numnetsG = 0;
  }
  static void pin(YRBTREE *side, YRECT r) {
    YTILE *real = tile_create_get(PLANE_REALROUTE, 1, &r, 1, TD_PIN);
    tile_create(PLANE_CONTOUR, 1, &r, 1, TD_PIN);
    if (GOAL *goal = real ? new_goal(real) : nullptr) Yrbtree_insertIfUnique(side, goal);
  }
};

void BM_MazeSearchEmptySquare(benchmark::State &state) {
  Square square(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  long nodes = 0, bytes = 0, found = 0;
  for (auto _ : state) {
    YHEAPSIMPD *open = new_open_set();
    ClSegment *path = mz_search(&square.ctx, open, 0);
    free_open_set(open);
    found += path != nullptr;
    free_path(path);
    nodes += mz_statisticsG.nodes;
    bytes += mz_statisticsG.bytes;
  }
  if (found != static_cast<long>(state.iterations())) state.SkipWithError("no path");
  state.counters["nodes"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
  state.counters["nodes_per_s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
  state.counters["bytes_per_node"] = nodes ? static_cast<double>(bytes) / static_cast<double>(nodes) : 0.0;
}
BENCHMARK(BM_MazeSearchEmptySquare)->ArgsProduct({{250, 1000, 4000}, {2, 4}})->ArgNames({"pitches", "layers"});

}  // namespace
