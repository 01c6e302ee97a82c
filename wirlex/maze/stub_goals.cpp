// Stand-ins for goals and net routing until they land.
#include "maze.h"
#include "ymalloc.h"
#include "ymessage.h"

// Builds goal records from tiles and answers net-routing queries with nothing found: new_goal
// returns null for a tile without data, otherwise a zeroed record to be released through
// free_goal.
GOAL *new_goal(YTILE *tile) {
  auto *data = tile ? static_cast<TILEDATA *>(tile->data) : nullptr;
  if (!data) return nullptr;
  GOAL *g = YCALLOC(1, GOAL);
  g->layer = data->layer;
  g->tile = tile;
  // The goal only points at the tile and its data; free_goal releases neither.
  g->data = data;
  Ytile_rect(tile, &g->rect);
  return g;
}
void free_goal(GOAL *goal) { Ymalloc_free(goal); }
YTILE *find_source_tile(YRBTREE *) { return nullptr; }
int net_route(int, int, RouteList *, unsigned *, ILLEGAL *, int, unsigned, YGPIN *, YGPIN *) {
  Ymessage_print2(YMSG_ERROR, "net_route", "The contour maze router is not available in this version.\n");
  return 0;
}
YHASH *trace_net_routes(YNET *, int, int *missing, int) {
  // Cleared so the caller never reads a stale count.
  if (missing) *missing = 0;
  return nullptr;
}
int net_unconnected_pins(int, int) { return 0; }
void add_max_keepins() {}
int sort_by_span(const void *a, const void *b, void *) { return *static_cast<const int *>(a) - *static_cast<const int *>(b); }
