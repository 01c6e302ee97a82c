// The region grid: per region and routing layer the sorted coordinates at
// which wires may cross the region, bounded by the region's two edges, and
// the searches the global router makes on it.
#include <algorithm>
#include <set>

#include "regions.h"
#include "ytechno.h"

// Indexed by region, then layer, both from 1. Entry 0 and the last entry hold the region's edges,
// entries 1..n the crossings in rising order.
std::vector<std::vector<std::vector<GRIDENTRY>>> routing_gridG;

namespace {

// The sets sort the crossings and drop duplicates. They have entries only between
// start_region_grid and finish_region_grid.
std::vector<std::vector<std::set<int>>> grid_treesG;  // while the grid is built

// Crossings of a layer running horizontally are x values, others y values.
bool x_layer(int layer) { return techG && (techG->direction[layer] == 1 || techG->direction[layer] == 3); }

// Null for numbers out of range, which includes every region while no grid is built.
const std::vector<GRIDENTRY> *grid(int region, int layer) {
  if (region < 1 || region >= int(routing_gridG.size())) return nullptr;
  const auto &layers = routing_gridG[region];
  if (layer < 1 || layer >= int(layers.size())) return nullptr;
  return &layers[layer];
}

// Counts the crossings without the two edge entries.
int grid_size(const std::vector<GRIDENTRY> *g) { return g && g->size() >= 2 ? int(g->size()) - 2 : 0; }

// The first of entries 1..n whose coordinate is not below `a` (n + 1 when
// none is).
int first_not_below(const std::vector<GRIDENTRY> &g, int from, int a) {
  // The search stops before the upper edge entry, so n + 1 is the highest result.
  auto it = std::lower_bound(g.begin() + from, g.end() - 1, a,
                             [](const GRIDENTRY &e, int v) { return e.coord < v; });
  return int(it - g.begin());
}

}  // namespace

// A point on the region's edge is accepted, one outside is dropped. Outside a grid build
// grid_treesG is empty and the call does nothing.
void add_grid_line(int region, int x, int y, int layer) {
  if (region < 1 || region >= int(grid_treesG.size()) || layer < 1 || layer > region_layers()) return;
  RREGION *r = regionsG[region];
  if (x < r->x1 || x > r->x2 || y < r->y1 || y > r->y2) return;
  // Only a new coordinate is counted, which keeps grid_count equal to the size of the set.
  if (grid_treesG[region][layer].insert(x_layer(layer) ? x : y).second) r->grid_count[layer]++;
}

void start_region_grid() {
  const int layers = region_layers();
  grid_treesG.assign(num_regsG + 1, std::vector<std::set<int>>(layers + 1));
  for (int i = 1; i <= num_regsG; i++) std::fill(regionsG[i]->grid_count.begin(), regionsG[i]->grid_count.end(), 0);
}

void finish_region_grid() {
  const int layers = region_layers();
  routing_gridG.assign(num_regsG + 1, std::vector<std::vector<GRIDENTRY>>(layers + 1));
  for (int i = 1; i <= num_regsG; i++) {
    const RREGION *r = regionsG[i];
    for (int l = 1; l <= layers; l++) {
      std::vector<GRIDENTRY> &g = routing_gridG[i][l];
      // Two more entries than crossings: a region from 0 to 100 with crossings 30 and 10 becomes
      // 0, 10, 30, 100.
      g.assign(grid_treesG[i][l].size() + 2, GRIDENTRY{});
      const bool along_x = x_layer(l);
      g.front().coord = int(along_x ? r->x1 : r->y1);
      g.back().coord = int(along_x ? r->x2 : r->y2);
      int k = 1;
      for (int v : grid_treesG[i][l]) g[k++].coord = v;
    }
  }
  grid_treesG.clear();
}

// Layers with x crossings get both x1 and x2. The others get y1 alone, as the second call repeats
// it. Must run before finish_region_grid.
void add_region_corners() {
  for (int i = 1; i <= num_regsG; i++) {
    const RREGION *r = regionsG[i];
    for (int l = 1; l <= region_layers(); l++) {
      add_grid_line(i, int(r->x1), int(r->y1), l);
      add_grid_line(i, int(r->x2), int(r->y1), l);
    }
  }
}

void setup_region_grid() {
  start_region_grid();
  add_region_corners();
  finish_region_grid();
}

// The last crossing not above `a`, or 1 when all lie above, or 0 without crossings. With 10, 30,
// 50: 35 gives 2 and 5 gives 1.
int find_grid_min(int region, int layer, int a) {
  const std::vector<GRIDENTRY> *g = grid(region, layer);
  const int n = grid_size(g);
  if (!n) return 0;
  const int k = first_not_below(*g, 1, a);
  if (k <= n && (*g)[k].coord == a) return k;
  return std::max(k - 1, 1);
}

// The first crossing strictly above `a` from index `lo` on, or n when there is none. With 10, 30,
// 50: 30 gives 3, and so does 60.
int find_grid_max(int region, int layer, int a, int lo) {
  const std::vector<GRIDENTRY> *g = grid(region, layer);
  const int n = grid_size(g);
  if (!n) return 0;
  const int from = std::min(std::max(lo, 1), n + 1);
  auto it = std::upper_bound(g->begin() + from, g->end() - 1, a,
                             [](int v, const GRIDENTRY &e) { return v < e.coord; });
  const int k = int(it - g->begin());
  return k <= n ? k : n;
}

// Steps back one entry at most, possibly onto the lower edge in entry 0. The region and layer must
// be in the grid, as null is not tested.
int grid_to_posl(int region, int layer, int col, int a) {
  const std::vector<GRIDENTRY> &g = *grid(region, layer);
  const int c = g[col].coord;
  return c > a && col > 0 ? g[col - 1].coord : c;
}

// The step forward ends at crossing n, so unlike grid_to_posl it does not move onto the edge
// entry.
int grid_to_posh(int region, int layer, int col, int a) {
  const std::vector<GRIDENTRY> *g = grid(region, layer);
  const int c = (*g)[col].coord;
  return c < a && col < grid_size(g) ? (*g)[col + 1].coord : c;
}

// With the table empty, grid() returns null and find_grid_min and find_grid_max give 0.
void free_changrid() {
  routing_gridG.clear();
  routing_gridG.shrink_to_fit();
}
