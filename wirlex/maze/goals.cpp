// Goals of the search, the connected groups of a net's routing, the
// closing keepins of the routing area and the routing order by span.
#include <algorithm>
#include <cmath>
#include <vector>

#include "keepin.h"
#include "net_groups.h"
#include "pins.h"
#include "trace.h"
#include "ydset.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

namespace {

// Tiles are ordered by their lower-left corner (equal within MAZE_EPS), then
// by layer: tiles of different layers may share a corner.
int compare_tiles(const void *a, const void *b) {
  // Tiles that compare as 0 count as one element of the sets, so two tile records with the same
  // corner and layer share a group.
  auto *ta = static_cast<YTILE *>(static_cast<const YDSETELEM *>(a)->data);
  auto *tb = static_cast<YTILE *>(static_cast<const YDSETELEM *>(b)->data);
  if (std::fabs(ta->x - tb->x) >= MAZE_EPS) return ta->x < tb->x ? -1 : 1;
  if (std::fabs(ta->y - tb->y) >= MAZE_EPS) return ta->y < tb->y ? -1 : 1;
  // A tile without data takes layer 0 and so sorts before the tiles of layers 1 and up at the same
  // corner.
  int la = ta->data ? static_cast<TILEDATA *>(ta->data)->layer : 0;
  int lb = tb->data ? static_cast<TILEDATA *>(tb->data)->layer : 0;
  return (la > lb) - (la < lb);
}

}  // namespace

// Returns null for a tile without data, above the routing layers or on a disabled layer, so
// callers must check. The rectangle is a copy taken now; later changes to the tile do not reach
// it.
GOAL *new_goal(YTILE *tile) {
  auto *data = tile ? static_cast<TILEDATA *>(tile->data) : nullptr;
  RouterTech *t = router_tech();
  if (!data || data->layer > t->nrouting) return nullptr;
  // The test for layer 1 or more keeps lower numbers from being used as an index into the table.
  if (t->layer_disabled && data->layer >= 1 && t->layer_disabled[data->layer]) return nullptr;
  GOAL *g = YCALLOC(1, GOAL);
  g->layer = data->layer;
  g->tile = tile;
  g->data = data;
  Ytile_rect(tile, &g->rect);
  return g;
}

void free_goal(GOAL *goal) { Ymalloc_free(goal); }

YRBTREE *new_goal_tree() {
  YRBTREE *t = Yrbtree_init(compare_goal_items);
  Yrbtree_unique(t, 1);
  return t;
}

// The closest-goal index holds pointers to these goals, so it has to let go of them before they
// are freed. The release does nothing when the index was set up for another tree.
void free_goal_tree(YRBTREE *tree) {
  hcost_release_targets(tree);
  Yrbtree_empty(tree, [](void *goal) { free_goal(static_cast<GOAL *>(goal)); });
  Yrbtree_free(tree, nullptr);
}

// The source is the tile of the goal that sorts first in the tree, or null when there is none.
YTILE *find_source_tile(YRBTREE *goals) {
  auto *first = goals ? static_cast<GOAL *>(Yrbtree_min(goals)) : nullptr;
  return first ? first->tile : nullptr;
}

int compare_goal_items(const void *a, const void *b) {
  return compare_goals(const_cast<void *>(a), const_cast<void *>(b));
}

bool pin_routed(YGPIN *pin) {
  RouterGpin *g = rpin(pin);
  return !(g->rflags1 & RPIN_NOT_CONNECTION) && !(g->rflags2 & RPIN_TAKEN_OUT);
}

// Starts at entry 2, so a pin with a single tile gives an empty list; callers look up the pin's
// main tile separately and join these to it.
std::vector<YTILE *> pin_port_tiles(YGPIN *pin, int kind) {
  std::vector<YTILE *> tiles;
  RouterGpin *g = rpin(pin);
  if (g->rflags1 & RPIN_UNEQUIV) return tiles;  // its tiles are not one conductor
  for (int i = 2; i <= g->ntiles; i++) {
    const PinTile &p = g->tiles[i];
    if (!p.data || p.data->layer < 1 || p.data->layer > router_tech()->nlayers) continue;
    YRECT r = p.rect;
    if (YTILE *t = tile_get(kind, p.data->layer, &r, p.data)) tiles.push_back(t);
  }
  return tiles;
}

YDSET *new_tile_sets() { return Ydset_init(compare_tiles, nullptr); }

// Traces from `start` and the extra seeds and puts every tile reached into the set of `start`. The
// caller owns the returned hash.
YHASH *join_trace(YDSET *sets, YTILEPLANE **planes, YTILE *start, const std::vector<YTILE *> &more, int net,
                  int trace_flags) {
  std::vector<YTILE *> seeds(more);
  // The seed array is passed without a count; the null ends it.
  seeds.push_back(nullptr);
  YHASH *traced = trace_net(planes, start, seeds.data(), nullptr, net, 0, trace_flags);
  // The result is dropped: the call enters `start` in the sets, so that it counts as a group even
  // if the trace reaches nothing.
  Ydset_find(sets, start);
  for (void *v = Yhash_enumerate(traced, 1); v; v = Yhash_enumerate(traced, 0)) Ydset_union(sets, start, v);
  return traced;
}

// Traces from each set element that no earlier trace reached, then merges the traces whose starts
// ended up in one set. Takes over `primary_trace`, which becomes a group or is merged into one.
// With pins A, B and C, where A's trace reaches B, C gets its own trace and two groups result.
YHASH *collect_groups(YDSET *sets, YTILEPLANE **planes, YTILE *primary, YHASH *primary_trace, int net,
                      int trace_flags) {
  std::vector<std::pair<YTILE *, YHASH *>> traces{{primary, primary_trace}};
  YHASH *seen = Yhash_init_pointer(64);
  auto mark = [seen](YHASH *h) {
    for (void *v = Yhash_enumerate(h, 1); v; v = Yhash_enumerate(h, 0)) Yhash_insert(seen, v, v);
  };
  mark(primary_trace);
  std::vector<YTILE *> elements;
  // The elements are copied first because join_trace changes the sets while the loop below runs.
  for (void *v = Ydset_enumerate(sets, 1); v; v = Ydset_enumerate(sets, 0)) elements.push_back(static_cast<YTILE *>(v));
  for (YTILE *e : elements) {
    if (Yhash_find(seen, e)) continue;
    YHASH *h = join_trace(sets, planes, e, {}, net, trace_flags);
    Yhash_insert(seen, e, e);
    mark(h);
    traces.emplace_back(e, h);
  }
  Yhash_free(seen, nullptr, 0);
  YHASH *groups = Yhash_init_pointer(16);
  // Roots are looked up after the last trace, since a later union can change the root of an
  // earlier start.
  for (auto &[start, h] : traces) {
    void *root = Ydset_find(sets, start);
    auto *group = static_cast<YHASH *>(Yhash_find(groups, root));
    if (!group) {
      Yhash_insert(groups, root, h);
      continue;
    }
    for (void *v = Yhash_enumerate(h, 1); v; v = Yhash_enumerate(h, 0))
      if (!Yhash_find(group, v)) Yhash_insert(group, v, v);
    Yhash_insert(group, start, start);
    // The tiles now belong to the group as well, so just the emptied-out hash goes, not the tiles.
    Yhash_free(h, nullptr, 0);
  }
  return groups;
}

// Frees the hash of each group and then the outer one; the tiles belong to the planes and stay.
void free_groups(YHASH *groups) {
  if (!groups) return;
  for (void *v = Yhash_enumerate(groups, 1); v; v = Yhash_enumerate(groups, 0))
    Yhash_free(static_cast<YHASH *>(v), nullptr, 0);
  Yhash_free(groups, nullptr, 0);
}

// `net` must be a valid index of the net array. The pieces are copies, so they outlive the groups
// freed at the end.
std::vector<RoutedTile> net_routed_tiles(int net) {
  std::vector<RoutedTile> routed;
  YHASH *groups = trace_net_routesG(netarrayG[net], net, nullptr, 0);
  for (void *g = groups ? Yhash_enumerate(groups, 1) : nullptr; g; g = Yhash_enumerate(groups, 0))
    for (void *v = Yhash_enumerate(static_cast<YHASH *>(g), 1); v; v = Yhash_enumerate(static_cast<YHASH *>(g), 0)) {
      auto *tile = static_cast<YTILE *>(v);
      auto *data = static_cast<TILEDATA *>(tile->data);
      if (!data || data->layer < 1 || !rtilesG[data->layer]) continue;
      RoutedTile piece{{}, data->layer};
      Ytile_rect_orient(rtilesG[data->layer], tile, &piece.rect);
      routed.push_back(piece);
    }
  free_groups(groups);
  return routed;
}

void print_primary_pin(YGPIN *pin) {
  if (pin && pin->mpin && pin->inst)
    Ymessage_print2(YMSG_ERROR, nullptr, "   Primary source pin: (%s %s)\n", pin->inst->name, pin->mpin->name);
}

// Returns one hash of tiles per connected group, to be freed with free_groups, or null if no pin
// takes part in routing or none has a tile.
YHASH *trace_net_routes(YNET *net_record, int net, int *missing, int trace_flags) {
  if (missing) *missing = 0;
  if (!net_record || !net_record->pins) return nullptr;
  RouterNet *n = rnet(net_record);
  bool equivalent = (vmodeG & VMODE_EQUIV_PIN_TILES) != 0;
  bool globals = (n->flags & NETF_GLOBAL) != 0;
  YDSET *sets = new_tile_sets();
  YGPIN *primary = nullptr;
  YTILE *primary_tile = nullptr;
  bool absent = false;
  std::vector<YGPIN *> pins;
  for (YGPIN *p = net_record->pins; p; p = p->netnext) {
    if (!pin_routed(p)) continue;
    int layer = 0;
    YTILE *t = equivalent ? find_gpin_equiv_tile(PLANE_REAL, p, &layer) : find_gpin_tile(PLANE_REAL, p, &layer);
    if (!t) {
      absent = true;
      // A pin without a tile stands in as primary for the error message, until a pin with a tile
      // replaces it.
      if (!primary) primary = p;
      continue;
    }
    pins.push_back(p);
    Ydset_find(sets, t);
    // A pin's ports are joined up front, so a pin with several ports is one group even without
    // wires between them.
    for (YTILE *port : pin_port_tiles(p, PLANE_REAL)) Ydset_union(sets, t, port);
    if (!primary_tile) {
      primary = p;
      primary_tile = t;
    }
  }
  if (!primary && !primary_tile) {
    Ydset_free(sets, nullptr);
    return nullptr;
  }
  if (!primary_tile) {
    Ymessage_print2(YMSG_ERROR, "trace_net_routes", "Primary source tile of net:%d (%s) is not on a routing layer\n",
                    net, net_record->name ? net_record->name : "");
    print_primary_pin(primary);
    Ydset_free(sets, nullptr);
    return nullptr;
  }
  if (absent)
    Ymessage_print2(YMSG_ERROR, "net_unconnected_pins", "One or more pins of net:%d were not detected.\n", net);
  std::vector<YTILE *> seeds = pin_port_tiles(primary, PLANE_REAL);
  // On a global net the supply pins are seeded together with the primary and so count as connected
  // to it without any routing.
  if (globals)
    for (YGPIN *p : pins)
      if (rpin(p)->rflags1 & RPIN_SUPPLY) {
        seeds.push_back(find_gpin_tile(PLANE_REAL, p, nullptr));
        for (YTILE *port : pin_port_tiles(p, PLANE_REAL)) seeds.push_back(port);
      }
  // A null left in the middle would end the seed list early in join_trace.
  seeds.erase(std::remove(seeds.begin(), seeds.end(), nullptr), seeds.end());
  for (YTILE *s : seeds) Ydset_union(sets, primary_tile, s);
  YHASH *traced = join_trace(sets, rtilesG, primary_tile, seeds, net, trace_flags);
  YHASH *groups = collect_groups(sets, rtilesG, primary_tile, traced, net, trace_flags);
  Ydset_free(sets, nullptr);
  return groups;
}

// Gives the number of joins still needed: four pins of which two are connected form three groups,
// so the result is 2.
int net_unconnected_pins(int net, int trace_flags) {
  if (net < 1 || net > numnetsG || !netarrayG[net]) return 0;
  RouterNet *n = rnet(net);
  if (n->npins < 2 || !n->pins || !(n->rflags & NET_ROUTE)) return 0;
  restore_net_pins(net, 2, nullptr);
  YHASH *groups = trace_net_routes(n, net, nullptr, trace_flags);
  // No groups means that nothing could be traced, and the full pin count is reported instead of
  // one less.
  if (!groups) return n->npins;
  int count = static_cast<int>(Yhash_get_size(groups));
  free_groups(groups);
  return count - 1;
}

// Closes the area with a ring of four strips on both planes of each routing layer. Top and bottom
// take the corners, so the strips meet without overlapping. With a largest pitch of 2, w is 20 and
// the ring runs from MAZE_INF / 2 + 20 to MAZE_INF / 2 + 40.
void add_max_keepins() {
  RouterTech *t = router_tech();
  double pitch = 1.0;
  for (int l = 1; l <= t->nrouting; l++) pitch = std::max(pitch, t->pitch[l]);
  const double w = 10.0 * pitch, e = MAZE_INF / 2 + w;  // the square runs from -e to e
  const YRECT strips[4] = {
      {-e - w, -e, -e, e},          // left
      {-e - w, e, e + w, e + w},    // top
      {e, -e, e + w, e},            // right
      {-e - w, -e - w, e + w, -e},  // bottom
  };
  for (int l = 1; l <= t->nrouting; l++)
    for (int kind : {PLANE_REAL, PLANE_CONTOUR})
      for (const YRECT &s : strips) {
        YRECT r = s;
        epstile_create(kind, l, &r, 0, TD_KEEPIN);
      }
}

YRECT routing_extent(double margin) {
  RouterTech *t = router_tech();
  // The box starts inside out, so the first tile sets all four sides, and a box still inverted at
  // the end means no tile counted.
  YRECT box = {MAZE_INF, MAZE_INF, -MAZE_INF, -MAZE_INF};
  const double limit = MAZE_INF / 2;  // the closing keepin strips lie beyond
  YRECT all = {-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF};
  for (int l = 1; l <= t->nrouting; l++) {
    YTILEPLANE *p = rtilesG ? rtilesG[l] : nullptr;
    for (YTILE *tile = p ? Ytile_enumerate(p, &all, nullptr) : nullptr; tile; tile = Ytile_enumerate(p, &all, tile)) {
      if (!tile->data) continue;
      YRECT r;
      Ytile_rect_orient(p, tile, &r);
      if (r.x1 <= -limit || r.y1 <= -limit || r.x2 >= limit || r.y2 >= limit) continue;
      box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
    }
  }
  // The fallback square is returned as it is, without the margin.
  if (box.x1 > box.x2) return {-1048576.0, -1048576.0, 1048576.0, 1048576.0};
  return {box.x1 - margin, box.y1 - margin, box.x2 + margin, box.y2 + margin};
}

// Null or zero options put the longest net first: lengths 50 and 80 give 80, then 50. Lengths
// within MAZE_EPS fall back to the lower net number in both directions, which keeps the order
// repeatable.
int sort_by_span(const void *a, const void *b, void *options) {
  int na = *static_cast<const int *>(a), nb = *static_cast<const int *>(b);
  bool ascending = options && *static_cast<int *>(options);
  double la = rnet(na)->length, lb = rnet(nb)->length;
  if (std::fabs(la - lb) >= MAZE_EPS) {
    bool first = ascending ? la < lb : la > lb;
    return first ? -1 : 1;
  }
  return (na > nb) - (na < nb);
}
