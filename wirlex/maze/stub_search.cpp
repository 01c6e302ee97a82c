// Stand-ins for the search until it lands: nodes are made, nothing searches.
#include "maze.h"
#include "yheap.h"
#include "ymalloc.h"

// Makes search nodes and puts them on the open heap, while the routing and search entry points
// return at once with nothing found. A node starts unexpanded in new_expand, and mz_open_insert
// hands it to the context's heap.
ILLEGAL *illegalG;
MazeSearch mz_searchG;

int route(MAZECTX *, int, int, int *ripped) {
  if (ripped) *ripped = 0;
  return 0;
}
int groute(MAZECTX *, int) { return 0; }
ClSegment *mz_search(MAZECTX *, YHEAPSIMPD *, int) { return nullptr; }
YHEAPSIMPD *new_open_set() { return Yheapsimpd_init(100, 0); }
void free_open_set(YHEAPSIMPD *open) { Yheapsimpd_free(open, nullptr); }
EXPAND *new_expand(YTILE *tile, EXPAND *parent, int layer, int direction) {
  EXPAND *e = YCALLOC(1, EXPAND);
  e->flags = EXP_UNEXPANDED;
  e->parent = parent;
  e->tile = tile;
  e->layer = layer;
  e->direction = direction;
  e->ring = e;
  // A layer differing from the parent's means arrival by via; a root node never gets the flag.
  if (parent && parent->layer != layer) e->flags |= EXP_BY_VIA;
  e->created = mz_searchG.expansions;
  Ytile_rect_orient(tile_plane(PLANE_CONTOUR, layer), tile, &e->rect);
  e->type = find_tile_type(tile);
  find_common_edge(e, &e->entry);
  return e;
}
void free_path(ClSegment *path) { free_clpath(path); }
int *prioritize_subnets(YRBTREE *, int *count) {
  *count = 0;
  return nullptr;
}
int compare_prioritize(const void *, const void *) { return 0; }
int compare_subnets(void *a, void *b) { return static_cast<int>(reinterpret_cast<long>(a) - reinterpret_cast<long>(b)); }
// Nonzero tells via_expander the node was kept; on zero it drops the pointer as already freed.
int mz_file_node(EXPAND *) { return 1; }
bool mz_tile_dominates(YTILE *, double) { return false; }
// Every node gets the same key, so its cost does not affect the heap order.
void mz_open_insert(MAZECTX *ctx, EXPAND *node) { Yheapsimpd_insert(ctx->open, 0.0, node); }
