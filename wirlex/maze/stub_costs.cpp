// Stand-ins for the step costs until they land: the rectilinear length of
// the run alone, free space and the net's own tiles only.
#include <algorithm>
#include <cmath>

#include "maze.h"
#include "yhash.h"

// Makes and prices the nodes of the search. expand_candidate decides whether a tile may be entered
// and links a node to its parent without pricing it; expand_cost_node then needs the parent's g
// and both entry boxes already set.
double calc_layer_cost(int, double, double) { return 0.0; }
int find_tile_type(YTILE *tile) { return tile && tile->data ? static_cast<TILEDATA *>(tile->data)->flags : 0; }
int find_expandtile_type(EXPAND *node) { return find_tile_type(node->tile); }
void find_common_edge(EXPAND *node, YRECT *box) {
  *box = node->rect;
  if (!node->parent) return;
  const YRECT &p = node->parent->rect;
  box->x1 = std::max(box->x1, p.x1), box->x2 = std::min(box->x2, p.x2);
  box->y1 = std::max(box->y1, p.y1), box->y2 = std::min(box->y2, p.y2);
  // Boxes that lie apart come out reversed, so the swap yields the gap between them: 0..4 against
  // 6..9 gives 6..4, then 4..6.
  if (box->x1 > box->x2) std::swap(box->x1, box->x2);
  if (box->y1 > box->y2) std::swap(box->y1, box->y2);
}
int expand_mcr(double x1, double y1, double x2, double y2) {
  // Bit 1 marks a change in x, bit 2 one in y; 3 means diagonal.
  return (std::abs(x1 - x2) >= MAZE_EPS ? 1 : 0) | (std::abs(y1 - y2) >= MAZE_EPS ? 2 : 0);
}
int tile_crossing_class(MAZECTX *, TILEDATA *) { return 0; }
int expand_cost_node(MAZECTX *, EXPAND *node) {
  EXPAND *p = node->parent;
  if (!p) return 1;
  // Zero where the spans touch or overlap; 0..2 and 5..8 give 3.
  auto gap = [](double a1, double a2, double b1, double b2) { return std::max(0.0, std::max(a1, b1) - std::min(a2, b2)); };
  node->g = p->g + gap(node->entry.x1, node->entry.x2, p->entry.x1, p->entry.x2) +
            gap(node->entry.y1, node->entry.y2, p->entry.y1, p->entry.y2);
  node->h = calc_route_hcost(node, mz_searchG.visited, true);
  node->f = node->g + node->h;
  return 1;
}
EXPAND *expand_candidate(MAZECTX *ctx, EXPAND *parent, YTILE *tile, int layer, int direction, YDECK *) {
  auto *d = static_cast<TILEDATA *>(tile->data);
  if (d && d->flags >= 0x10 && d->net != ctx->net) return nullptr;
  // Even a pin of the same net is refused unless it is a target.
  if (d && (d->flags & TD_PIN) && !Yhash_find(mz_searchG.targets, tile)) return nullptr;
  // Stops a path stepping straight back into its grandparent's tile.
  if (parent->parent && parent->parent->tile == tile) return nullptr;
  EXPAND *node = new_expand(tile, parent, layer, direction);
  if (d && (d->flags & TD_PIN)) node->flags |= EXP_PIN;
  return node;
}
void process_ripup_tile(MAZECTX *, EXPAND *, YTILE *, int, YDECK *) {}
