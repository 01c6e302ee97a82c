// The contour maze search: a best-first search over the tiles of the contour
// planes from the source goals of a net to any of its target goals.  A node
// is a path that has entered a tile through a box; it moves to the tiles
// that share an edge with its tile on the same layer, or through a via to
// the layer above or below.  Nodes are never updated in place: a cheaper
// arrival is a new node, filed in a ring per tile, and a dominated one is
// dropped.  A bounded pre-search first makes sure the sources are not walled
// in.  The path found becomes the centre-line path of the router database.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "maze.h"
#include "ydeck.h"
#include "yhash.h"
#include "yheap.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

ILLEGAL *illegalG;
MazeSearch mz_searchG;
MazeStatistics mz_statisticsG;

namespace {

constexpr int kVisitedBuckets = 1000;
constexpr int kAccumulatorBlocks = 1000;
constexpr int kPreSearchTracks = 3;  // the pre-search's region: the sources grown by this many track units
constexpr long kNodeChunk = 4096;    // nodes a chunk of the node pool

// A run makes and drops nodes by the million: they are cut from chunks of
// their own, a dropped one is kept for the next node (and poisoned for the
// sanitizer meanwhile), and the chunks stay for the program's life.
struct NodePool {
  std::vector<EXPAND *> chunks;
  std::vector<EXPAND *> spare;
  long cut;   // nodes cut from the newest chunk
  long live;  // nodes handed out and not yet freed
};
NodePool node_poolG = {{}, {}, kNodeChunk, 0};

EXPAND *pooled_node() {
  NodePool &p = node_poolG;
  EXPAND *e;
  if (!p.spare.empty()) {
    e = p.spare.back();
    p.spare.pop_back();
  } else {
    if (p.cut == kNodeChunk) {
      p.chunks.push_back(static_cast<EXPAND *>(Ymalloc_malloc(kNodeChunk * static_cast<long>(sizeof(EXPAND)))));
      ASAN_POISON_MEMORY_REGION(p.chunks.back(), kNodeChunk * sizeof(EXPAND));
      p.cut = 0;
    }
    e = p.chunks.back() + p.cut++;
  }
  ASAN_UNPOISON_MEMORY_REGION(e, sizeof(EXPAND));
  p.live++;
  *e = EXPAND{};
  return e;
}

// The heap bytes in use, with the pool's nodes counted as handed out.
long bytes_in_use() {
  const long node = sizeof(EXPAND);
  return Ymalloc_use() - static_cast<long>(node_poolG.chunks.size()) * kNodeChunk * node + node_poolG.live * node;
}

bool verbose_reports() { return (umodeG & UMODE_VERBOSE_ROUTING) && (Ymessage_get_mode() & YMSGMODE_VERBOSE); }

bool layer_disabled(int layer) {
  RouterTech *t = router_tech();
  return t->layer_disabled && t->layer_disabled[layer];
}

bool limits_in_force() {
  RouterTech *t = router_tech();
  return t->path_limit_count > 0 || t->x_limit_count > 0 || t->y_limit_count > 0;
}

// The open set's order: f, then (with no bend cost) fewer bends, then h.
int compare_nodes(void *a, void *b) {
  auto *x = static_cast<EXPAND *>(a), *y = static_cast<EXPAND *>(b);
  if (std::abs(x->f - y->f) >= MAZE_EPS) return x->f < y->f ? -1 : 1;
  if (bend_costG == 0.0 && x->bends != y->bends) return x->bends < y->bends ? -1 : 1;
  if (std::abs(x->h - y->h) >= MAZE_EPS) return x->h < y->h ? -1 : 1;
  return 0;
}

// The search's tables are keyed by tile address.  Tiles are larger than the
// 16 bytes the plain address hash drops, so with its mask only one bucket
// in four would ever be filled: the bits are mixed first.
long tile_address_hash(YHASH *, const void *key) {
  uint64_t a = reinterpret_cast<uintptr_t>(key);
  a ^= a >> 17;
  return static_cast<long>((a * 0x9E3779B97F4A7C15ull) >> 33);
}

YHASH *tile_table(long buckets) {
  return Yhash_init_with_parms(YHASH_CMP_EQUAL, tile_address_hash, buckets, 1, 2.0, YHASH_UNIQUE | YHASH_POW2);
}

// Frees every node of the visited table, ring by ring, and the table.
void free_visited(YHASH *visited) {
  for (void *d = Yhash_enumerate(visited, 1); d; d = Yhash_enumerate(visited, 0)) {
    auto *first = static_cast<EXPAND *>(d);
    for (EXPAND *n = first->ring; n != first;) {
      EXPAND *next = n->ring;
      free_expand(n);
      n = next;
    }
    free_expand(first);
  }
  Yhash_free(visited, nullptr, nullptr);
}

// The state of one search (the full one or the pre-search): its visited
// table, target table and accumulator pool, released on every exit.
class SearchState {
 public:
  explicit SearchState(MAZECTX *ctx) {
    mz_searchG.ctx = ctx;
    mz_searchG.visited = tile_table(kVisitedBuckets);
    mz_searchG.targets = nullptr;
    mz_searchG.expansions = 0;
    mz_searchG.accumulator_pool = 0;
    via_walks_reset();
  }
  ~SearchState() {
    via_walks_reset();
    free_visited(mz_searchG.visited);
    if (mz_searchG.targets) Yhash_free(mz_searchG.targets, nullptr, nullptr);
    if (mz_searchG.accumulator_pool > 0) Yfree_blk_fin(mz_searchG.accumulator_pool);
    mz_searchG.visited = mz_searchG.targets = nullptr;
    mz_searchG.accumulator_pool = 0;
    mz_searchG.ctx = nullptr;
  }
  SearchState(const SearchState &) = delete;
  SearchState &operator=(const SearchState &) = delete;
};

// Stands in until the minimum-area checks land: no start tile falls short.
int minarea_insufficient_tp(YTILE *) { return 0; }

// Whether the source and target sides had an accessible tile.
struct Access {
  bool source, target;
};

// The contour tiles of a goal's rectangle that the search may start from
// or end on.
bool contour_qualifies(const GOAL *goal, const TILEDATA *c, int net) {
  if (!c || c->net != net) return false;
  if (rmodeG & RMODE_DIRECT_CONTOURS) {
    auto *real = static_cast<TILEDATA *>(goal->tile->data);
    return !(real && (real->flags & TD_PIN)) || (real && c->flags == real->flags);
  }
  return !(c->flags & (TD_NO_JOG | TD_FAT_WIRE | TD_OBS));
}

// compare_cntr_goals in the form the goal trees take.
int contour_goal_order(const void *a, const void *b) {
  return compare_cntr_goals(const_cast<void *>(a), const_cast<void *>(b));
}

// Finds each goal's real tile again and its contour tiles; a goal over
// several contour tiles gets a copy per further tile.  Goals without a real
// or a contour tile are dropped.
void prepare_goals(MAZECTX *ctx, YRBTREE *tree, bool sources) {
  const int real_kind = full_repaint() ? PLANE_REAL : PLANE_REALROUTE;
  std::vector<GOAL *> goals, kept, copies;
  for (void *d = Yrbtree_enumerate(tree, 1); d; d = Yrbtree_enumerate(tree, 0)) goals.push_back(static_cast<GOAL *>(d));
  for (GOAL *goal : goals) {
    YTILE *real = tile_get(real_kind, goal->layer, &goal->rect, goal->data);
    if (!real) {
      // A copy made from a contour tile has no real tile of its own once
      // the net's pieces there are ripped up; the goal it was copied from
      // makes it again.
      if (!goal->copied)
        Ymessage_print2(YMSG_ERROR, "create_start_node",
                        sources ? "Routing source tile is NULL.\n" : "Routing target tile is NULL.\n");
      free_goal(goal);
      continue;
    }
    goal->tile = real;
    goal->contour = nullptr;
    YTILEPLANE *plane = tile_plane(PLANE_CONTOUR, goal->layer);
    YRECT area = goal->rect;
    for (YTILE *c = Ytile_enumerate(plane, &area, nullptr); c; c = Ytile_enumerate(plane, &area, c)) {
      if (!contour_qualifies(goal, static_cast<TILEDATA *>(c->data), ctx->net)) continue;
      if (!goal->contour) {
        goal->contour = c;
        continue;
      }
      GOAL *copy = new_goal((rmodeG & RMODE_DIRECT_CONTOURS) ? goal->contour : goal->tile);
      if (!copy) continue;
      copy->contour = c;
      copy->copied = true;
      copies.push_back(copy);
    }
    if (!goal->contour) {
      free_goal(goal);
      continue;
    }
    if (sources && !real->data)
      Ymessage_print2(YMSG_ERROR, "create_start_node", "Rtile source data on net:%d is NULL.\n", ctx->net);
    if (!sources && !goal->contour->data)
      Ymessage_print2(YMSG_ERROR, "create_start_node", "Htile target data is NULL.\n");
    kept.push_back(goal);
  }
  // The tree is filled again: contour tiles changed since the last search
  // and copies order by their contour tiles.
  Yrbtree_empty(tree, nullptr);
  YRBTREE_COMPARE contour_order = contour_goal_order;
  if (!copies.empty() && Yrbtree_get_compare_func(tree, nullptr) != contour_order)
    Yrbtree_set_compare_func(tree, contour_order, nullptr);
  for (std::vector<GOAL *> *list : {&kept, &copies})
    for (GOAL *goal : *list)
      if (!Yrbtree_insertIfUnique(tree, goal)) free_goal(goal);
}

// Puts the source goals into the open set as start nodes.
Access create_start_node(MAZECTX *ctx, bool access_checks) {
  prepare_goals(ctx, ctx->sources, true);
  prepare_goals(ctx, ctx->targets, false);
  Access access{(rmodeG & RMODE_MODEL_PREROUTE) != 0, (rmodeG & RMODE_MODEL_PREROUTE) != 0};
  for (void *d = Yrbtree_enumerate(ctx->targets, 1); d; d = Yrbtree_enumerate(ctx->targets, 0)) {
    auto *goal = static_cast<GOAL *>(d);
    if (goal->contour->data && check_tile_access(goal->contour)) access.target = true;
  }
  if (Yrbtree_size(ctx->targets) == 0) return access;
  hcost_init_targets(ctx->targets);
  for (void *d = Yrbtree_enumerate(ctx->sources, 1); d; d = Yrbtree_enumerate(ctx->sources, 0)) {
    auto *goal = static_cast<GOAL *>(d);
    if (!goal->tile->data) continue;
    EXPAND *node = new_expand(goal->contour, nullptr, goal->layer, DIR_START);
    node->h = node->f = calc_route_hcost(node, mz_searchG.visited, false);
    if (access_checks && check_tile_access(goal->contour)) access.source = true;
    if (!mz_file_node(node)) continue;
    if (router_tech()->top_of_stack_vias && minarea_insufficient_tp(goal->tile)) node->flags |= EXP_MINAREA;
    if (node->acc_x) {
      std::fill(node->acc_x + 1, node->acc_x + router_tech()->nrouting + 1, 0.0);
      std::fill(node->acc_y + 1, node->acc_y + router_tech()->nrouting + 1, 0.0);
    }
    mz_open_insert(ctx, node);
  }
  return access;
}

YHASH *make_target_table(YRBTREE *targets) {
  YHASH *table = tile_table(std::max(16L, Yrbtree_size(targets)));
  for (void *d = Yrbtree_enumerate(targets, 1); d; d = Yrbtree_enumerate(targets, 0))
    Yhash_insert(table, static_cast<GOAL *>(d)->contour, d);
  return table;
}

bool sets_empty(const MAZECTX *ctx) { return ctx->open->count == 0 && (!ctx->deferred || ctx->deferred->count == 0); }

// Costs a candidate and files it; a refused or dominated one is freed.
void offer(MAZECTX *ctx, EXPAND *node) {
  if (!expand_cost_node(ctx, node)) {
    free_expand(node);
    return;
  }
  if (mz_file_node(node)) mz_open_insert(ctx, node);
}

bool boundary_tile(const YTILEPLANE *plane, const YTILE *t) {
  return t == plane->left || t == plane->right || t == plane->bottom || t == plane->top;
}

void expand_node(MAZECTX *ctx, EXPAND *node) {
  const int layer = node->layer;
  if (layer_disabled(layer)) return;
  const int forbidding = (ctx->route_flags & ROUTE_CROSSINGS) ? 0x3 : 0xb;
  if (!(node->flags & EXP_CLASS & forbidding)) {
    if (layer < router_tech()->nrouting && !layer_disabled(layer + 1)) via_expander(ctx, node, layer + 1);
    if (layer > 1 && !layer_disabled(layer - 1)) via_expander(ctx, node, layer - 1);
  }
  neighbor_expander(ctx, node);
}

// The open and deferred sets of a search put back as the caller gave them:
// its open set (emptied; the nodes belong to the visited table) and no
// deferred set.
void release_sets(MAZECTX *ctx, YHEAPSIMPD *open) {
  if (ctx->deferred && ctx->deferred != open) free_open_set(ctx->deferred);
  if (ctx->open != open) free_open_set(ctx->open);
  Yheapsimpd_empty(open);
  ctx->open = open;
  ctx->deferred = nullptr;
}


// The bounded pre-search: succeeds when a node leaves the sources' region
// (their rectangles grown by three track units) or reaches a target.
bool mz_limit_search(MAZECTX *ctx) {
  YHEAPSIMPD *saved_open = ctx->open, *saved_deferred = ctx->deferred;
  const double saved_threshold = ctx->flood_threshold;
  YHEAPSIMPD *open = new_open_set();
  ctx->open = open;
  ctx->deferred = nullptr;
  ctx->flood_threshold = -1.0;
  bool escaped = false;
  YTILEPLANE *region = _Ytile_init(nullptr, 0, 0, 0);
  {
    SearchState state(ctx);
    const double grow = kPreSearchTracks * router_tech()->max_pitch;
    for (void *d = Yrbtree_enumerate(ctx->sources, 1); d; d = Yrbtree_enumerate(ctx->sources, 0)) {
      const YRECT &r = static_cast<GOAL *>(d)->rect;
      YRECT g = {r.x1 - grow, r.y1 - grow, r.x2 + grow, r.y2 + grow};
      Ytile_add(region, &g, reinterpret_cast<void *>(static_cast<intptr_t>(1)));
    }
    create_start_node(ctx, !(ctx->route_flags & ROUTE_NO_ACCESS));
    mz_searchG.targets = make_target_table(ctx->targets);
    while (!escaped) {
      EXPAND *node = mz_pop_node(ctx);
      if (!node) break;
      mz_searchG.expansions++;
      node->flags &= ~EXP_UNEXPANDED;
      YRECT r = node->rect;
      bool inside = false;
      for (YTILE *t = Ytile_enumerate(region, &r, nullptr); t && !inside; t = Ytile_enumerate(region, &r, t))
        inside = t->data != nullptr;
      if (!inside || Yhash_find(mz_searchG.targets, node->tile))
        escaped = true;
      else
        expand_node(ctx, node);
    }
    Ytile_free(region);
    release_sets(ctx, open);
    if (umodeG & UMODE_FAST) lazy_via_cleanup(1);
    if (!escaped && verbose_reports())
      Ymessage_print2(YMSG_IMMEDIATE, "mz_limit_search", "expansion limit F count:%d net:%d\n", mz_searchG.expansions,
                      ctx->net);
  }
  free_open_set(open);
  ctx->open = saved_open;
  ctx->deferred = saved_deferred;
  ctx->flood_threshold = saved_threshold;
  return escaped;
}

}  // namespace

ClSegment *centerline_path(EXPAND *reached, int net) {
  std::vector<ClPathNode> nodes;
  for (EXPAND *e = reached; e; e = e->parent) {
    ClPathNode n{};
    n.tile = e->tile;
    n.layer = e->layer;
    n.area = e->rect;
    n.via_area = e->via_box;
    n.via = e->via;
    n.search_flags = e->type;
    n.xlo = e->rect.x1, n.xhi = e->rect.x2, n.ylo = e->rect.y1, n.yhi = e->rect.y2;
    if (e->flags & EXP_BY_VIA) n.kind = CLNODE_VIA;
    nodes.push_back(n);
  }
  // A via placed on the via below it narrowed that via's box in the search
  // so that their cuts keep the same-net rules: the path's via is placed in
  // the narrowed box.
  size_t at = 0;
  for (EXPAND *e = reached; e && e->parent; e = e->parent, at++) {
    if (!(e->flags & EXP_VIA_MOVED)) continue;
    YRECT &v = nodes[at + 1].via_area;
    const double *o = e->via_offsets;
    v = {v.x1 + o[0], v.y1 + o[1], v.x2 + o[2], v.y2 + o[3]};
  }
  for (size_t i = 0; i + 1 < nodes.size(); i++) nodes[i].next = &nodes[i + 1];
  ClSegment *path = determine_centerline_path(nodes.data(), net);
  for (ClSegment *s = path; s; s = s->next) s->node = nullptr;  // the nodes go with this frame
  return path;
}

void free_expand(EXPAND *node) {
  if (node->acc_x && mz_searchG.accumulator_pool <= 0) {
    Ymalloc_free(node->acc_x);
    Ymalloc_free(node->acc_y);
  }
  node_poolG.spare.push_back(node);
  node_poolG.live--;
  ASAN_POISON_MEMORY_REGION(node, sizeof(EXPAND));
}

void neighbor_expander(MAZECTX *ctx, EXPAND *node) {
  RouterTech *t = router_tech();
  const int layer = node->layer;
  unsigned char blocks = 0;
  if (t->via_orientation && (node->flags & EXP_BY_VIA) && node->via) {
    if (layer == node->via->lower)
      blocks = node->blocks[0];
    else if (layer == node->via->upper)
      blocks = node->blocks[1];
    else
      Ymessage_print2(YMSG_ERROR, "neighbor_expander", "Via search error.\n");
  }
  YTILEPLANE *plane = tile_plane(PLANE_CONTOUR, layer);
  const bool swapped = plane->transposed != 0;
  YTILE *tile = node->tile;
  const double x1 = tile->x, y1 = tile->y, x2 = tile->tr->x, y2 = tile->rt->y;
  YDECK *deck = Ydeck_init();
  auto visit = [&](YTILE *n, int direction) {
    if (find_tile_type(n) & TD_RIPUP)
      process_ripup_tile(ctx, node, n, direction, deck);
    else if (EXPAND *c = expand_candidate(ctx, node, n, layer, direction, deck))
      offer(ctx, c);
    while (void *d = Ydeck_pop(deck)) offer(ctx, static_cast<EXPAND *>(d));
  };
  // Moves across true vertical edges are east and west, across horizontal
  // ones north and south.
  auto blocked = [&](int direction) { return direction >= DIR_EAST ? (blocks & 0x0f) != 0 : (blocks & 0xf0) != 0; };
  const int left = swapped ? DIR_SOUTH : DIR_WEST, right = swapped ? DIR_NORTH : DIR_EAST;
  const int below = swapped ? DIR_WEST : DIR_SOUTH, above = swapped ? DIR_EAST : DIR_NORTH;
  if (!blocked(left) && !boundary_tile(plane, tile->bl))  // left side, upwards
    for (YTILE *n = tile->bl; n && n->y < y2; n = n->rt) visit(n, left);
  if (!blocked(right) && !boundary_tile(plane, tile->tr))  // right side, downwards
    for (YTILE *n = tile->tr; n && n->rt && n->rt->y > y1; n = n->lb) visit(n, right);
  if (!blocked(below) && !boundary_tile(plane, tile->lb))  // bottom side, rightwards
    for (YTILE *n = tile->lb; n && n->x < x2; n = n->tr) visit(n, below);
  if (!blocked(above) && !boundary_tile(plane, tile->rt))  // top side, leftwards
    for (YTILE *n = tile->rt; n && n->tr && n->tr->x > x1; n = n->bl) visit(n, above);
  Ydeck_free(deck, nullptr);
}

ClSegment *mz_search(MAZECTX *ctx, YHEAPSIMPD *open, int ripup_level) {
  const long heap_at_start = bytes_in_use();
  mz_statisticsG = {};
  if (!(ctx->route_flags & (ROUTE_NO_ACCESS | ROUTE_CROSSINGS)) && !mz_limit_search(ctx)) return nullptr;
  SearchState state(ctx);
  mz_statisticsG.nodes = 0;
  ctx->flood_threshold = flood_thresholdG;
  ctx->open = open;
  ctx->deferred = nullptr;
  const int limit = expansion_limitG < 0 ? INT_MAX : expansion_limitG;
  Access access = create_start_node(ctx, !(ctx->route_flags & ROUTE_NO_ACCESS));
  EXPAND *reached = nullptr;
  if (open->count > 0 && Yrbtree_size(ctx->targets) > 0) {
    mz_searchG.targets = make_target_table(ctx->targets);
    double x = DBL_MAX;
    ctx->backtracks = 0;
    for (;;) {
      if (++mz_searchG.expansions > limit) {
        Ymessage_print2(YMSG_WARNING, "mz_search", "Reached expansion limit without finding a route.\n");
        break;
      }
      EXPAND *node = mz_pop_node(ctx);
      if (!node) break;
      node->flags &= ~EXP_UNEXPANDED;
      if (Yhash_find(mz_searchG.targets, node->tile))
        reached = node;
      else
        expand_node(ctx, node);
      if (auto *next = static_cast<EXPAND *>(Yheapsimpd_peek(ctx->open))) {
        if (next->h - x >= MAZE_EPS) {
          if (ctx->flood_threshold >= 0.0) ctx->flood_threshold = x + flood_toleranceG;
          if (++ctx->backtracks > flood_max_backtrackG && flood_max_backtrackG >= 0) break;
        } else {
          x = node->h;
        }
      }
      if (reached || sets_empty(ctx)) break;
    }
  }
  mz_statisticsG.bytes = bytes_in_use() - heap_at_start;
  ClSegment *path = reached ? centerline_path(reached, ctx->net) : nullptr;
  release_sets(ctx, open);
  if (umodeG & UMODE_FAST) lazy_via_cleanup(0);
  if (path) {
    if (verbose_reports()) {
      int level = ripup_level;
      if (rmodeG & RMODE_GLOBAL_DETAIL)
        for (ClSegment *s = path; s; s = s->next)
          if (s->state & CL_OVER_NET) level = std::max(level, 1);
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, "expansion S level:%d count:%d net:%d\n", level, mz_searchG.expansions,
                      ctx->net);
    }
  } else if (umodeG & UMODE_VERBOSE_ROUTING) {
    if (!access.source) Ymessage_print2(YMSG_WARNING, "mz_search", "No pin access for source on net:%d.\n", ctx->net);
    if (!access.target) Ymessage_print2(YMSG_WARNING, "mz_search", "No pin access for target on net:%d.\n", ctx->net);
    if (verbose_reports())
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, "expansion F level:%d count:%d net:%d\n", ripup_level,
                      mz_searchG.expansions, ctx->net);
  }
  return path;
}

EXPAND *mz_pop_node(MAZECTX *ctx) {
  for (;;) {
    auto *node = static_cast<EXPAND *>(Yheapsimpd_deletemin(ctx->open));
    if (!node) {
      if (!ctx->deferred) return nullptr;
      std::swap(ctx->open, ctx->deferred);
      return static_cast<EXPAND *>(Yheapsimpd_deletemin(ctx->open));
    }
    if (ctx->flood_threshold <= 0.0 || node->h - ctx->flood_threshold < MAZE_EPS) return node;
    if (!ctx->deferred) ctx->deferred = new_open_set();
    Yheapsimpd_insert(ctx->deferred, 0.0, node);
  }
}

YHEAPSIMPD *new_open_set() {
  YHEAPSIMPD *open = Yheapsimpd_init(100, static_cast<int>(offsetof(EXPAND, heap_slot)));
  Yheapsimpd_compare_function(open, compare_nodes);
  return open;
}

void free_open_set(YHEAPSIMPD *open) {
  if (open) Yheapsimpd_free(open, nullptr);
}

EXPAND *new_expand(YTILE *tile, EXPAND *parent, int layer, int direction) {
  EXPAND *e = pooled_node();
  mz_statisticsG.nodes++;
  e->flags = EXP_UNEXPANDED;
  e->parent = parent;
  e->tile = tile;
  e->layer = layer;
  e->direction = direction;
  e->ring = e;
  if (parent && parent->layer != layer) e->flags |= EXP_BY_VIA;
  e->created = mz_searchG.expansions;
  Ytile_rect_orient(tile_plane(PLANE_CONTOUR, layer), tile, &e->rect);
  e->type = find_tile_type(tile);
  find_common_edge(e, &e->entry);
  if (limits_in_force()) {
    const long bytes = static_cast<long>(sizeof(double)) * (router_tech()->nrouting + 1);
    if (mz_searchG.accumulator_pool == 0) mz_searchG.accumulator_pool = Ymalloc_blk_init(kAccumulatorBlocks, bytes);
    if (mz_searchG.accumulator_pool == 0) mz_searchG.accumulator_pool = -1;
    e->acc_x = static_cast<double *>(Ycalloc_blk(mz_searchG.accumulator_pool, bytes));
    e->acc_y = static_cast<double *>(Ycalloc_blk(mz_searchG.accumulator_pool, bytes));
  }
  return e;
}

void free_path(ClSegment *path) { free_clpath(path); }

int mz_file_node(EXPAND *node) {
  auto *first = static_cast<EXPAND *>(Yhash_find(mz_searchG.visited, node->tile));
  if (!first) {
    Yhash_insert(mz_searchG.visited, node->tile, node);
    return 1;
  }
  const int arrival = node->flags & EXP_ARRIVAL;
  EXPAND *n = first;
  do {
    if ((n->flags & EXP_ARRIVAL) == arrival && n->f - node->f < MAZE_EPS) {
      free_expand(node);
      return 0;
    }
    n = n->ring;
  } while (n != first);
  node->ring = first->ring;
  first->ring = node;
  return 1;
}

bool mz_tile_dominates(YTILE *tile, double f) {
  auto *first = static_cast<EXPAND *>(Yhash_find(mz_searchG.visited, tile));
  if (!first) return false;
  EXPAND *n = first;
  do {
    if (n->f - f < MAZE_EPS) return true;
    n = n->ring;
  } while (n != first);
  return false;
}

void mz_open_insert(MAZECTX *ctx, EXPAND *node) { Yheapsimpd_insert(ctx->open, 0.0, node); }

int *prioritize_subnets(YRBTREE *ripups, int *count) {
  *count = ripups ? static_cast<int>(Yrbtree_size(ripups)) : 0;
  if (*count == 0) return nullptr;
  int *order = YVECTOR_MALLOC(1, *count, int);
  int n = 0;
  for (void *d = Yrbtree_enumerate(ripups, 1); d; d = Yrbtree_enumerate(ripups, 0)) {
    auto *entry = static_cast<RIPUPAREA *>(d);
    const int net = entry->data->net;
    RouterNet *r = rnet(net);
    const double span = std::max(entry->area.x2 - entry->area.x1, entry->area.y2 - entry->area.y1);
    const double share = std::abs(r->length) >= MAZE_EPS ? span / r->length : (span > 1 ? 0.5 : 0.0);
    r->priority = r->failures / static_cast<double>(std::max(1, r->failures + r->successes)) + share * 0.5;
    order[++n] = net;
  }
  std::stable_sort(order + 1, order + n + 1, [](int a, int b) { return compare_prioritize(&a, &b) < 0; });
  return order;
}

int compare_prioritize(const void *a, const void *b) {
  const double pa = rnet(*static_cast<const int *>(a))->priority, pb = rnet(*static_cast<const int *>(b))->priority;
  if (std::abs(pa - pb) < MAZE_EPS) return 0;
  return pa > pb ? -1 : 1;
}

int compare_subnets(void *a, void *b) {
  return static_cast<int>(reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b));
}
