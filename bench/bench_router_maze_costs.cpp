// The maze search's work per neighbour: the in-layer candidate test and the
// costing of the node made, for every right-hand neighbour of every tile of
// a 200 x 200 checkerboard of wire and space on one layer; once plain, once
// with a clearance rule whose shapes split about every second neighbour.
#include <benchmark/benchmark.h>

#include <vector>

#include "maze.h"
#include "rules.h"
#include "ydeck.h"
#include "yhash.h"
#include "ymalloc.h"

// The neighbours the router library calls that this program does not link.
YINST *ICrow_find_instance(const char *text, int) { return Ystructure_inst_find(text); }
const char *ICcolors_background(const char *) { return "white"; }
int ICcolors_reverse(int) { return 0; }

namespace {

constexpr int kCells = 200;
constexpr double kCell = 1000.0;

void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  Yrules_init();
  Yrules_layer("M1", nullptr, nullptr, nullptr, 0, 0, "HORIZONTAL", "METAL");
  Yrules_layer("M2", nullptr, nullptr, nullptr, 0, 0, "VERTICAL", "METAL");
  RouterTech *t = init_routing_layers(2, 2);
  t->direction[1] = YDIR_HORIZONTAL, t->direction[2] = YDIR_VERTICAL;
  for (int l = 1; l <= 2; l++) t->wrongway_cost[l] = 2, t->pitch[l] = kCell, t->width[l] = 100;
  t->max_pitch = kCell;
  initialize_tile_database();
  YTILEPLANE *contour = tile_plane(PLANE_CONTOUR, 1);
  for (int j = 0; j < kCells; j++)
    for (int i = j % 2; i < kCells; i += 2) {
      YRECT r = {i * kCell, j * kCell, (i + 1) * kCell, (j + 1) * kCell};
      Ytile_add(contour, &r, tiledata(TD_METAL, 1, 0));
    }
  // Shapes of layer 2 in the middle of every second cell of every second row.
  YTILEPLANE *other = tile_plane(PLANE_REALROUTE, 2);
  for (int j = 0; j < kCells; j += 2)
    for (int i = 0; i < kCells; i += 2) {
      double x = i * kCell + 400, y = j * kCell + 400;
      YRECT r = {x, y, x + 200, y + 200};
      Ytile_add(other, &r, tiledata(TD_METAL, 2, 0));
    }
  mz_searchG.targets = Yhash_init_pointer(16);
}

std::vector<YTILE *> board_tiles() {
  std::vector<YTILE *> out;
  YTILEPLANE *plane = tile_plane(PLANE_CONTOUR, 1);
  YRECT board = {0, 0, kCells * kCell, kCells * kCell};
  for (YTILE *t = Ytile_enumerate(plane, &board, nullptr); t; t = Ytile_enumerate(plane, &board, t)) out.push_back(t);
  return out;
}

void expand_right(benchmark::State &state, bool clearances) {
  setup();
  static RouterTech::Clearance rule = {2, 50, 50, nullptr};
  router_tech()->clearances[1] = clearances ? &rule : nullptr;
  MAZECTX ctx = {};
  mz_searchG.ctx = &ctx;
  std::vector<YTILE *> tiles = board_tiles();
  YDECK *deck = Ydeck_init();
  long made = 0;
  auto cost = [&](EXPAND *n) {
    if (expand_cost_node(&ctx, n)) made++;
    free_expand(n);
  };
  for (auto _ : state) {
    for (YTILE *tile : tiles) {
      EXPAND *p = new_expand(tile, nullptr, 1, DIR_START);
      for (YTILE *n = tile->tr;; n = n->lb) {
        if (EXPAND *e = expand_candidate(&ctx, p, n, 1, DIR_EAST, deck)) cost(e);
        while (EXPAND *e = static_cast<EXPAND *>(Ydeck_pop(deck))) cost(e);
        if (n->y <= tile->y) break;
      }
      free_expand(p);
    }
  }
  state.counters["nodes"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kIsRate);
  Ydeck_free(deck);
  router_tech()->clearances[1] = nullptr;
}

void BM_ExpandRight(benchmark::State &state) { expand_right(state, false); }
void BM_ExpandRightWithClearances(benchmark::State &state) { expand_right(state, true); }
BENCHMARK(BM_ExpandRight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandRightWithClearances)->Unit(benchmark::kMillisecond);

}  // namespace
