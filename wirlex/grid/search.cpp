// The A* search of one connection: the search state and its terminal
// nodes, the terminal sets with their point maps, centroids and per-layer
// k-d trees, the search window (the terminals' box plus fifteen steps), the
// open and deferred sets with the flood rule, the main loop and its status,
// and the release of everything the search made.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "maze.h"
#include "search.h"
#include "ymessage.h"

namespace {

constexpr double kEps = 0.00001;

RouterTech *tech() { return router_tech(); }

// The node order of both heaps: cost, then bends (without bend costs),
// then the estimate.
int node_order(const GridHeapEntry &a, const GridHeapEntry &b) {
  if (std::fabs(a.k - b.k) >= kEps) return a.k < b.k ? -1 : 1;
  if (bend_costG == 0 && a.bends != b.bends) return a.bends < b.bends ? -1 : 1;
  if (std::fabs(a.h - b.h) < kEps) return 0;
  return a.h < b.h ? -1 : 1;
}

// Whether a comes out of the heap after b (a type, so that the heap's
// steps inline it).
struct After {
  bool operator()(const GridHeapEntry &a, const GridHeapEntry &b) const {
    if (a.key != b.key) return a.key > b.key;
    return node_order(a, b) > 0;
  }
};

uint32_t slot_hash(int32_t serial) { return static_cast<uint32_t>(serial) * 2654435761u; }

RGRL real_of(const UGRL &u) { return ugrl2rgrl(&u); }

// One terminal node per grid point among the objects (rectangles and tiles
// give nodes only outside the gridded mode, which has none).  Whether the
// set has grid access: for the sources a point on or above the first
// vertical layer, for the targets no object of a group without access.
bool terminal_nodes(ROUTEREQ *r, ASTAR *s, const std::vector<void *> &objects, std::vector<ASTARNODE *> *nodes,
                    bool targets) {
  bool access = targets;
  for (void *o : objects) {
    auto it = r->objects.find(o);
    unsigned word = it == r->objects.end() ? 0 : it->second;
    if (targets && (word & GR_OBJ_NO_ACCESS)) access = false;
    if ((word & GR_OBJ_MASK) != GR_OBJ_POINT) continue;
    ASTARNODE *n = astar_node(s, r, rgrid2ugrl(static_cast<RGRIDPOINT *>(o)));
    n->direction = GR_TERMINAL;
    n->object = o;
    nodes->push_back(n);
    if (!targets && n->loc.layer >= ginfoG->first_vertical) access = true;
  }
  return access;
}

void centroid(ASTARSET &set) {
  int n = tech()->nrouting;
  set.layer_counts.assign(n + 1, 0);
  if (set.nodes.empty()) {
    set.centroid = {1, 1, 1};
    return;
  }
  double x = 0, y = 0, l = 0;
  for (ASTARNODE *node : set.nodes) {
    RGRL at = real_of(node->loc);
    x += at.x, y += at.y, l += node->loc.layer;
    set.layer_counts[node->loc.layer]++;
  }
  double k = static_cast<double>(set.nodes.size());
  int layer = std::clamp(static_cast<int>(std::lround(l / k)), 1, n);
  set.centroid = rgrl2ugrl({layer, x / k, y / k});
}

void index_points(ASTARSET &set) {
  for (ASTARNODE *node : set.nodes) set.points.emplace(rgridGetGrid(&node->loc), node);
  set.indexed = true;
}

void index_targets(ASTAR *s) {
  ASTARSET &set = s->targets;
  for (ASTARNODE *node : set.nodes) {
    GridPointSlot &slot = s->points.at(rgridGetGrid(&node->loc)->serial);
    if (!slot.target) slot.target = node;
  }
  set.indexed = true;
  centroid(set);
  int n = tech()->nrouting;
  set.trees.assign(n + 1, nullptr);
  for (ASTARNODE *node : set.nodes) {
    int l = node->loc.layer;
    if (!set.trees[l]) set.trees[l] = Ykdtree_init(set.layer_counts[l]);
    RGRL at = real_of(node->loc);
    Ykdtree_add_point(set.trees[l], at.x, at.y, node);
  }
  for (YKDTREE *t : set.trees)
    if (t) Ykdtree_build_tree(t, 0);
}

void bound(ASTARSET &set) {
  if (set.boxed) return;
  set.boxed = true;
  for (ASTARNODE *node : set.nodes) {
    RGRL at = real_of(node->loc);
    set.box[0] = std::min(set.box[0], at.x), set.box[1] = std::min(set.box[1], at.y);
    set.box[2] = std::max(set.box[2], at.x), set.box[3] = std::max(set.box[3], at.y);
    set.lowest = std::min(set.lowest, node->loc.layer), set.highest = std::max(set.highest, node->loc.layer);
  }
}

void set_window(ASTAR *s) {
  int n = tech()->nrouting;
  s->lower.assign(n + 1, {-1, -1, -1});
  s->upper.assign(n + 1, {-1, -1, -1});
  bound(s->sources);
  bound(s->targets);
  double b[4] = {std::min(s->sources.box[0], s->targets.box[0]), std::min(s->sources.box[1], s->targets.box[1]),
                 std::max(s->sources.box[2], s->targets.box[2]), std::max(s->sources.box[3], s->targets.box[3])};
  for (int l = 1; l <= n; l++) {
    if (!(tech()->direction[l] & 0xf)) continue;
    UGRL &lo = s->lower[l], &hi = s->upper[l];
    lo = rgrl2ugrl({l, b[0], b[1]});
    hi = rgrl2ugrl({l, b[2], b[3]});
    lo.row = std::max(lo.row - 15, 1), lo.col = std::max(lo.col - 15, 1);
    hi.row = std::min(hi.row + 15, rgridMaxRows(l)), hi.col = std::min(hi.col + 15, rgridMaxCols(l));
  }
}

// The next node of the open set.  While the flood threshold is on, nodes
// estimated beyond it are parked in the deferred set, least estimate first.
// When the open set runs dry, the parked nodes within the flood tolerance of
// the least estimate among them come back and the threshold moves up to
// them: brought back all at once, all but one would be parked again at each
// node taken, making a failing flooded search quadratic in its parked nodes.
ASTARNODE *next_node(ASTAR *s) {
  for (;;) {
    while (s->open.count() > 0) {
      ASTARNODE *n = s->open.pop();
      if (n->flags & ASN_DEAD) continue;
      if (s->flood > 0 && n->h > s->flood) {
        s->deferred.push(n->h, n);
        continue;
      }
      if (!(n->flags & ASN_DEFERRED) || astar_recheck(s, n)) return n;
    }
    while (s->deferred.count() > 0 && (s->deferred.peek()->flags & ASN_DEAD)) s->deferred.pop();
    if (s->deferred.count() == 0) return nullptr;
    double limit = s->deferred.peek()->h + flood_toleranceG;
    if (limit > s->flood) s->flood = limit;
    while (s->deferred.count() > 0 && s->deferred.peek()->h <= limit) {
      ASTARNODE *n = s->deferred.pop();
      if (!(n->flags & ASN_DEAD)) s->open.push(asnGetF(n), n);
    }
  }
}

void flood_rule(ASTAR *s, double last_h) {
  if (s->flood >= 0 || (flood_auto_startG > 0 && s->expansions > flood_auto_startG))
    s->flood = last_h + flood_toleranceG;
}

// The main loop (Algorithms 5); the path, or null with the status set.
RPATH *search(ROUTEREQ *r, ASTAR *s) {
  long limit = expansion_limitG < 0 ? 2147483647L : expansion_limitG;
  s->deferred_check = (vmodeG & 0x200) != 0;
  r->status = 0;
  double last_h = GR_UNREACHABLE;
  while (true) {
    ASTARNODE *n = next_node(s);
    s->expansions++;
    s->best = n;
    if (!n) {
      r->status = 1;
      break;
    }
    if (ASTARNODE *t = astar_target_at(s, n->loc)) {
      // The gridded mode: a target with pieces is merged into the path.
      if (t->pieces) {
        double cost;
        s->best = astar_merge(n, t, &cost);
      }
      r->status = 3;
      break;
    }
    astar_expand(s, n, 8, GR_EXPAND_CREATE);
    if (s->open.count() > 0) {
      ASTARNODE *least = s->open.peek();
      if (least->h > last_h) {
        flood_rule(s, last_h);
        s->backtracks++;
        if (flood_max_backtrackG >= 0 && s->backtracks > flood_max_backtrackG) break;
      }
      last_h = n->h;
    }
    if (s->expansions > limit) break;
  }
  // The expansion count is taken before the target test.
  if (s->expansions > limit) r->status = 2;
  RPATH *path = r->status == 3 ? pathNew(s->best, r) : nullptr;
  s->best = nullptr;
  return path;
}

void report_expansions(const ROUTEREQ *r, const ASTAR *s, int level) {
  if (umodeG & 0x8000000)
    Ymessage_print2(YMSG_IMMEDIATE, "subnetRoute",
                    r->path ? "expansion S level:%d count:%d net:%d\n" : "expansion F level:%d count:%d net:%d\n", level,
                    s->expansions, r->net);
}

// Whether the targets lie in a small pocket that no source can enter, so
// that the search would walk everything the sources reach and run dry.  A
// limit on expansions, or on backtracks below the default, could end such
// a search first with another status: it is run then.
bool closed_off(ASTAR *s) {
  constexpr int kPocket = 64;  // points walked back from the targets at most
  if (expansion_limitG >= 0 || (flood_max_backtrackG >= 0 && flood_max_backtrackG < kFloodMaxBacktrackDefault))
    return false;
  return astar_targets_closed(s, kPocket) > 0;
}

}  // namespace

const char *grid_direction_name(int d) {
  static const char *names[] = {"LEFT", "TOP", "RIGHT", "BOTTOM", "UP", "DOWN", "OVERLAP", "SRC", "INVALID"};
  return names[d >= 0 && d <= 8 ? d : 8];
}

ASTARNODE *astar_node(ASTAR *s, ROUTEREQ *r, const UGRL &loc) {
  ASTARNODE *n = s->pool.take();
  n->loc = loc;
  n->request = r;
  n->flags = ASN_STALE;
  n->next_created = s->nodes;
  s->nodes = n;
  n->next_at_point = n;
  if (tech()->path_limit_count || tech()->x_limit_count || tech()->y_limit_count) {
    n->xlen = new std::vector<double>(tech()->nrouting + 1, 0.0);
    n->ylen = new std::vector<double>(tech()->nrouting + 1, 0.0);
  }
  return n;
}

void astar_open(ASTAR *s, ASTARNODE *n) {
  double g = asnGetG(n);
  if (g < 0) return;
  GridPointSlot &slot = s->points.at(rgridGetGrid(&n->loc)->serial);
  double f = asn_f(s, n, g, slot);
  if (f < 0) return;
  s->open.push(f, n);
  if (!slot.first) slot.first = n;
}

bool astar_in_window(const ASTAR *s, const UGRL &u) {
  if (u.layer < 1 || u.layer >= static_cast<int>(s->lower.size())) return false;
  const UGRL &lo = s->lower[u.layer], &hi = s->upper[u.layer];
  return u.row >= lo.row && u.row <= hi.row && u.col >= lo.col && u.col <= hi.col;
}

ASTARNODE *astar_target_at(ASTAR *s, const UGRL &u) {
  RGRIDPOINT *p = rgridExists(&u);
  if (!p) return nullptr;
  GridPointSlot *slot = s->points.find(p->serial);
  return slot ? slot->target : nullptr;
}

// ---------------------------------------------------------------- the search's stores

GridPointSlot *GridPointMap::find(int32_t serial) {
  if (slots.empty()) return nullptr;
  size_t mask = slots.size() - 1;
  for (size_t i = slot_hash(serial) & mask;; i = (i + 1) & mask) {
    if (slots[i].serial == serial) return &slots[i];
    if (slots[i].serial == 0) return nullptr;
  }
}

GridPointSlot &GridPointMap::at(int32_t serial) {
  if ((used + 1) * 2 > slots.size()) reserve(std::max<size_t>(16, slots.size()));
  size_t mask = slots.size() - 1;
  for (size_t i = slot_hash(serial) & mask;; i = (i + 1) & mask) {
    if (slots[i].serial == serial) return slots[i];
    if (slots[i].serial == 0) {
      used++;
      slots[i] = GridPointSlot{serial, 0, 0, nullptr, nullptr, nullptr};
      return slots[i];
    }
  }
}

void GridPointMap::reserve(size_t points) {
  size_t size = 16;
  while (size < points * 2) size *= 2;
  if (size <= slots.size()) return;
  std::vector<GridPointSlot> old(size, GridPointSlot{});
  old.swap(slots);
  used = 0;
  for (const GridPointSlot &o : old)
    if (o.serial) at(o.serial) = o;
}

void GridPointMap::clear() {
  slots.clear();
  slots.shrink_to_fit();
  used = 0;
}

void GridHeap::push(double key, ASTARNODE *n) {
  entries.push_back({key, n->g + n->h + n->conn, n->h, n->bends, n});
  std::push_heap(entries.begin(), entries.end(), After{});
}

ASTARNODE *GridHeap::pop() {
  if (entries.empty()) return nullptr;
  std::pop_heap(entries.begin(), entries.end(), After{});
  ASTARNODE *n = entries.back().node;
  entries.pop_back();
  return n;
}

constexpr size_t kNodeChunk = 4096;

ASTARNODE *GridNodePool::take() {
  ASTARNODE *n = free;
  if (n) {
    free = n->next_created;
  } else {
    if (chunks.empty() || used_in_last == kNodeChunk) {
      chunks.push_back(static_cast<ASTARNODE *>(::operator new(kNodeChunk * sizeof(ASTARNODE))));
      used_in_last = 0;
    }
    n = chunks.back() + used_in_last++;
  }
  return new (n) ASTARNODE{};
}

void GridNodePool::give(ASTARNODE *n) {
  n->~ASTARNODE();
  n->next_created = free;
  free = n;
}

void GridNodePool::clear() {
  for (ASTARNODE *c : chunks) ::operator delete(c);
  chunks.clear();
  used_in_last = 0;
  free = nullptr;
}

ASTAR *newAstar(ROUTEREQ *r, int ripup) {
  if (!ginfoG) return nullptr;
  ASTAR *s = &r->state;
  *s = ASTAR{};
  s->net = r->net;
  s->flood = flood_thresholdG < 0 ? -1.0 : std::numeric_limits<double>::max();
  s->ripup = ripup;
  s->objects = &r->objects;
  bool source_access = terminal_nodes(r, s, r->sources, &s->sources.nodes, false);
  bool target_access = terminal_nodes(r, s, r->targets, &s->targets.nodes, true);
  // Off-grid pins: access nodes in the gridded mode.
  if (s->sources.nodes.empty() || !source_access) {
    if (grid_search_gridded()) astar_access_nodes(r, r->sources, &s->sources.nodes);
    if (s->sources.nodes.empty()) {
      Ymessage_print2(YMSG_ERROR, "newAstar", "No sources (access to grid) found on net:%ld\n",
                      static_cast<long>(r->net));
      astarFree(s);
      return nullptr;
    }
  }
  if (s->targets.nodes.empty() || !target_access) {
    if (grid_search_gridded()) astar_access_nodes(r, r->targets, &s->targets.nodes);
    if (s->targets.nodes.empty()) {
      Ymessage_print2(YMSG_ERROR, "newAstar", "No targets (access to grid) found on net:%ld\n",
                      static_cast<long>(r->net));
      astarFree(s);
      return nullptr;
    }
  }
  return s;
}

void astarFree(ASTAR *s) {
  s->open = GridHeap{};
  s->deferred = GridHeap{};
  for (ASTARSET *set : {&s->sources, &s->targets})
    for (YKDTREE *t : set->trees)
      if (t) Ykdtree_free(t, nullptr);
  for (ASTARNODE *n = s->nodes, *next; n; n = next) {
    next = n->next_created;
    for (GridPiece *p = n->pieces, *q; p; p = q) q = p->next, delete p;
    delete n->xlen;
    delete n->ylen;
  }
  s->pool.clear();
  s->nodes = nullptr;
  s->best = nullptr;
  s->banned = nullptr;
  s->illegal = nullptr;
  s->sources = ASTARSET{};
  s->targets = ASTARSET{};
  s->points.clear();
  s->shared = GridCheckShare{};
  s->lower.clear();
  s->upper.clear();
}

RPATH *subnetRoute(ROUTEREQ *r, int ripup, int level, unsigned *banned, void *illegal, void *) {
  if (r->net == report_netG)
    Ymessage_print2(YMSG_PLAIN, "subnetRoute", "Routing Net %d sources %d targets %d\n", r->net,
                    static_cast<int>(r->sources.size()), static_cast<int>(r->targets.size()));
  r->path = nullptr;
  r->status = 0;
  ASTAR *s = newAstar(r, ripup);
  if (!s) return nullptr;
  s->banned = banned;
  s->illegal = illegal;
  s->shared.on = true;
  set_window(s);
  // The point map is sized to a tenth of the window on layer 1, never below
  // one point; at most 4096 at first, since it grows as the search goes and
  // most searches end long before they have seen a tenth of their window.
  double n = std::round((s->upper[1].row - s->lower[1].row) * 0.1 * (s->upper[1].col - s->lower[1].col));
  s->points.reserve(static_cast<size_t>(std::clamp(n, 1.0, 4096.0)));
  centroid(s->sources);
  if (s->sources.nodes.size() > 10) index_points(s->sources);
  index_targets(s);
  for (ASTARNODE *src : s->sources.nodes) astar_open(s, src);
  if (s->open.count() == 0) {
    Ymessage_print2(YMSG_ERROR, "subnetRoute", "Heap is empty\n");
    r->status = 1;
  } else if (closed_off(s)) {
    // It would run dry (after walking everything the sources reach).
    r->status = 1;
    report_expansions(r, s, level);
  } else {
    r->path = search(r, s);
    report_expansions(r, s, level);
  }
  astarFree(s);
  return r->path;
}

ASTARNODE *astarGetBestNode(ASTAR *s) { return s->best; }
UGRL *asnGetPosition(ASTARNODE *n) { return &n->loc; }
ROUTEREQ *asnGetSubnet(ASTARNODE *n) { return n->request; }
ASTARNODE *asnGetParent(ASTARNODE *n) { return n->parent; }
int asnDepth(const ASTARNODE *n) {
  int d = 0;
  for (; n; n = n->parent) d++;
  return d;
}
