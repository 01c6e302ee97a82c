// Maze search over the region graph: the required-node groups of a net are
// joined one by one, each time by an A* search from the smallest group to
// every node of the others; the routing info, the search nodes and the
// target index live across searches, so a search allocates nothing once
// the pools have grown.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "maze_internal.h"
#include "ydset.h"
#include "ygraph.h"
#include "ykdtree.h"
#include "ymessage.h"
#include "ytechno.h"
#include "ytrans.h"

// maze_steiner_route gathers the sources and targets for each join and calls subnetRoute, which
// seeds a heap with the sources and expands the cheapest entry until a target is popped. Each step
// goes through maze_add_successor, which prices it with maze_step_cost, estimates the rest with
// calc_hcost and drops arrivals that are no cheaper than earlier ones. The finished path is turned
// into routing and its nodes are united into one group before the next pass. The record behind
// rinfoG, the cost table and the limits are shared by all of this, and maze_info_get has to size
// them by layer before a search indexes them.
std::vector<MAZELAYERCOST> maze_costsG;
MAZELIMITS maze_limitsG;
int maze_force_target_treesG;

namespace {

// Search nodes in blocks that stay in place; a search takes them from the
// front again.
struct NODEPOOL {
  std::vector<std::unique_ptr<ASTARNODE[]>> blocks;
  size_t used = 0;
  static constexpr size_t kBlock = 1024;
  // Blocks never move when the vector of blocks grows, so node pointers stay good until a search
  // sets used back to 0. With used at 1030 the node is slot 6 of block 1. It is cleared on every
  // take because it may hold an earlier search's values.
  ASTARNODE *take() {
    if (used == blocks.size() * kBlock) blocks.push_back(std::make_unique<ASTARNODE[]>(kBlock));
    ASTARNODE *n = &blocks[used / kBlock][used % kBlock];
    used++;
    *n = ASTARNODE{};
    return n;
  }
};
// Run vectors: 2 x layers doubles each, 1000 to a block.
struct RUNPOOL {
  std::vector<std::unique_ptr<double[]>> blocks;
  size_t used = 0, width = 0;
  // The width must be set before the first take and fixed for the life of the blocks, since it
  // sets both their size and the offset of each vector.
  double *take() {
    if (used == blocks.size() * 1000) blocks.push_back(std::make_unique<double[]>(1000 * width));
    double *r = &blocks[used / 1000][(used % 1000) * width];
    used++;
    std::fill(r, r + width, 0.0);
    return r;
  }
};

// One target can have several of these on a layer: its own box and one for each routed piece filed
// under it.
struct TARGETBOX {
  double box[4];
  ASTARNODE *target;
};

}  // namespace

// The routing info: one per program, from the first maze route on.
struct RINFO {
  int layers = 0;
  NODEPOOL nodes;
  RUNPOOL runs;
  std::vector<char> layer_set;                  // layers holding targets
  std::vector<std::vector<TARGETBOX>> planes;   // per layer: the target boxes
  std::vector<YKDTREE *> trees;                 // per layer: the target points
  // The entries belong to the node pool, so they are good only until the next search rewinds it.
  std::vector<ASTARNODE *> targets;
  // The piece hashes, emptied for every net: their records go back to a
  // pool that the next net's take again.
  std::pmr::unsynchronized_pool_resource piece_pool;
  // Declared after piece_pool, so the maps are built after it and destroyed before the memory they
  // draw on.
  std::pmr::unordered_map<const RNODE *, std::pmr::vector<RSEG *>> pieces{&piece_pool};
  std::pmr::unordered_map<const RSEG *, SEGMENT *> segments{&piece_pool};
  MAZESEARCH search;
  // Raised for each search, so marks left on region nodes by an earlier search are known by their
  // old number and need no sweep.
  unsigned next_id = 0;
};

namespace {

RINFO *rinfoG;

bool limits_on() { return maze_limitsG.path || maze_limitsG.x || maze_limitsG.y; }

// Clears a node's search marks on its first touch in this search. It has to run before any of
// these marks is read or set, because they may point to pool nodes that have since been reused.
void stamp(MAZESEARCH *s, RNODE *n) {
  if (n->astar_id == s->id) return;
  n->astar_id = s->id;
  n->astar_ring = n->astar_target = n->astar_cache = nullptr;
}

void region_box(const RNODE *n, double *b) {
  const RREGION *r = regionsG[n->region];
  b[0] = r->x1, b[1] = r->y1, b[2] = r->x2, b[3] = r->y2;
}

// Boxes {0,0,10,10} and {14,7,20,20} are 4 apart in x and overlap in y, which counts as 0, so the
// gap is 4. Touching or overlapping boxes give 0.
double gap(const double *a, const double *b) {
  return std::max(0.0, std::max(a[0], b[0]) - std::min(a[2], b[2])) +
         std::max(0.0, std::max(a[1], b[1]) - std::min(a[3], b[3]));
}

bool split_region_node(const RNODE *n) { return (n->flags & RNODE_SPLIT) && n->sequence == 0; }

RINFO *maze_info_get() {
  if (!rinfoG) rinfoG = new RINFO;
  RINFO *ri = rinfoG;
  const int L = region_layers();
  // Layers count from 1, so each table has L + 1 entries with slot 0 idle. A new layer count drops
  // the trees and the run pool, whose vectors would have the wrong width.
  if (ri->layers != L) {
    for (YKDTREE *t : ri->trees)
      if (t) Ykdtree_free(t, nullptr);
    ri->layers = L;
    ri->layer_set.assign(L + 1, 0);
    ri->planes.assign(L + 1, {});
    ri->trees.assign(L + 1, nullptr);
    ri->runs = RUNPOOL{};
    ri->runs.width = 2 * (L + 1);
  }
  // Only a table of the wrong size is replaced, so costs already set for this layer count survive.
  // The limits go off with it; a negative limit in the table means none.
  if (int(maze_costsG.size()) != L + 1) {
    maze_costsG.assign(L + 1, MAZELAYERCOST{0.0, 0.0, -1.0, -1.0, -1.0, !(rmodeG & 0x200)});
    maze_limitsG = MAZELIMITS{};
  }
  return ri;
}

// A new search node at a region-graph node, reached from the node being
// expanded.
ASTARNODE *astarNewNode(MAZESEARCH *s, RNODE *node, int direction) {
  RINFO *ri = rinfoG;
  ASTARNODE *n = ri->nodes.take();
  n->search = s;
  n->node = node;
  // Directions 6 and 7 mark the sources and targets, which start a chain and so have no parent.
  n->parent = direction == 6 || direction == 7 ? nullptr : s->expanding;
  n->direction = direction;
  n->ring = n;
  n->list = s->list;
  s->list = n;
  if (limits_on()) {
    // One vector serves both directions: with 3 layers it has 8 doubles, hrun in 0 to 3 and vrun
    // in 4 to 7.
    n->hrun = ri->runs.take();
    n->vrun = n->hrun + ri->layers + 1;
  }
  if (!n->parent) {
    std::copy(node->box, node->box + 4, n->reach);
    return n;
  }
  // The reach is where the route can enter the node. A layer change (4 or 5) keeps the parent's
  // reach, as x and y do not move; a sideways step takes the overlap of the two regions, which for
  // abutting ones is their common border.
  double R[4], Q[4] = {};
  region_box(node, R);
  if (direction == 4 || direction == 5) std::copy(n->parent->reach, n->parent->reach + 4, Q);
  else region_box(n->parent->node, Q);
  for (int k = 0; k < 2; k++) {
    double lo = std::max(R[k], Q[k]), hi = std::min(R[k + 2], Q[k + 2]);
    // Regions that do not meet give a box across the space between them: 0..10 and 12..20 yield
    // 10..12.
    if (lo > hi) std::swap(lo, hi);
    n->reach[k] = lo, n->reach[k + 2] = hi;
  }
  return n;
}

// The Manhattan gap of a target's box (its port box, its region box or its
// closest routed piece) to a box; sets the target's box.
double hcost_target_distance(ASTARNODE *t, const double *box) {
  const RNODE *T = t->node;
  const std::pmr::vector<RSEG *> *filed = nullptr;
  if (auto it = rinfoG->pieces.find(T); it != rinfoG->pieces.end() && !it->second.empty()) filed = &it->second;
  double d = kMazeInf;
  if (mcr_valid(T) || !filed) {
    if (mcr_valid(T)) std::copy(T->box, T->box + 4, t->tbox);
    else region_box(T, t->tbox);
    d = gap(t->tbox, box);
  }
  if (filed) {
    YRECT b{box[0], box[1], box[2], box[3]};
    for (RSEG *p : *filed) {
      // Pieces are measured in a straight line by seg_distance, the box above by gap, and a piece
      // replaces the box only when strictly nearer.
      const double e = seg_distance(p, &b);
      if (e < d) d = e, t->tbox[0] = p->x1, t->tbox[1] = p->y1, t->tbox[2] = p->x2, t->tbox[3] = p->y2;
    }
  }
  return d;
}

double via_cost() { return via_costG; }

// The result is the distance to some real target found by the probes, not surely the nearest, so
// it is an upper bound that closest_target can use as a search radius. A box longer than 10
// pitches is also probed at two corners, since its centre may be far from targets near its ends.
double closest_goal_distance(YKDTREE *tree, const double *box) {
  if (!tree || !tree->count) return kMazeInf;
  double best = kMazeInf;
  auto probe = [&](double x, double y) {
    const double p[2] = {x, y};
    const int k = _Ykdtree_find_closest(tree, p, 1, tree->count);
    if (k >= 1) best = std::min(best, hcost_target_distance(static_cast<ASTARNODE *>(tree->points[k].data), box));
  };
  probe((box[0] + box[2]) / 2, (box[1] + box[3]) / 2);
  const double step = 10 * techG->pitch[1];
  if (box[2] - box[0] > step || box[3] - box[1] > step) {
    probe(box[0], box[1]);
    probe(box[2], box[3]);
  }
  return best;
}

// The best target for a node with region box R and reach box RS.
ASTARNODE *closest_target(MAZESEARCH *s, const RNODE *node, const double *R, const double *RS, double *dist) {
  ASTARNODE *best = nullptr;
  double bd = kMazeInf, bd2 = kMazeInf;
  // The distance from the region decides, and the reach breaks ties: two targets both 5 from the
  // region but 8 and 6 from the reach give the second. Each layer between node and target adds one
  // via cost. The reach is measured last, so the winner's tbox is the one seen from there.
  auto judge = [&](ASTARNODE *t) {
    const double v = via_cost() * std::abs(int(t->node->layer) - int(node->layer));
    const double d = hcost_target_distance(t, R) + v;
    const double d2 = hcost_target_distance(t, RS) + v;
    if (!best || d < bd - kMazeEps || (std::abs(d - bd) <= kMazeEps && d2 < bd2)) best = t, bd = d, bd2 = d2;
  };
  RINFO *ri = rinfoG;
  if (!s->trees) {
    for (ASTARNODE *t : ri->targets) judge(t);
  } else {
    for (int L = 1; L <= ri->layers; L++) {
      if (!ri->layer_set[L]) continue;
      // Every target at least as near as the one found must touch the window. A distance of 12.4
      // gives 13, so a region from 0 to 10 is searched from -13 to 23; the extra 1 makes up for
      // rounding here and in the stored boxes.
      const double r = std::rint(closest_goal_distance(ri->trees[L], R)) + 1;
      const double W[4] = {R[0] - r, R[1] - r, R[2] + r, R[3] + r};
      for (const TARGETBOX &tb : ri->planes[L])
        if (tb.box[0] <= W[2] && tb.box[2] >= W[0] && tb.box[1] <= W[3] && tb.box[3] >= W[1]) judge(tb.target);
    }
  }
  *dist = best ? bd : kMazeInf;
  return best;
}

void calc_route_hcost(MAZESEARCH *s, ASTARNODE *n) {
  double R[4];
  region_box(n->node, R);
  double d;
  ASTARNODE *t = closest_target(s, n->node, R, n->reach, &d);
  n->target = t;
  if (!t) {
    Ymessage_print(YMSG_ERROR, "calc_route_hcost", "Couldn't find target.\n");
    n->h = kMazeInf;
    return;
  }
  // The target's box as last measured, clipped to the region.
  for (int k = 0; k < 2; k++) {
    // What is left is the part of the target inside the region, or the border facing it: a target
    // at 15..20 and a region at 0..10 collapse to 10..10. The gap from the reach to this box then
    // gives the distance still to go inside the region.
    double lo = std::max(t->tbox[k], R[k]), hi = std::min(t->tbox[k + 2], R[k + 2]);
    if (hi < lo) {
      if (std::abs(lo - R[k]) <= kMazeEps) hi = lo;
      else if (std::abs(hi - R[k + 2]) <= kMazeEps) lo = hi;
    }
    n->tbox[k] = lo, n->tbox[k + 2] = hi;
  }
  n->h = d;
}

void calc_hcost(MAZESEARCH *s, ASTARNODE *n) {
  stamp(s, n->node);
  // h is measured from the region and not from the reach, so it is the same for every arrival at
  // the node and one calculation serves the whole search. Later arrivals also take over the first
  // one's target and box.
  if (auto *c = static_cast<ASTARNODE *>(n->node->astar_cache)) {
    n->h = c->h, n->target = c->target;
    std::copy(c->tbox, c->tbox + 4, n->tbox);
    return;
  }
  calc_route_hcost(s, n);
  n->node->astar_cache = n;
}

// Cost so far, plus the way across the current region, plus the estimate from the region to the
// target.
double fkey(const ASTARNODE *n) { return n->g + n->b + n->h; }

// The open set's order: smaller f first; f within 1e-5 by h.
bool later(const ASTARNODE *a, const ASTARNODE *b) {
  const double fa = fkey(a), fb = fkey(b);
  if (std::abs(fa - fb) > kMazeEps) return fa > fb;
  if (std::abs(a->h - b->h) > kMazeEps) return a->h > b->h;
  return false;
}

void push(MAZESEARCH *s, ASTARNODE *n) {
  if (fkey(n) < 0) return;
  s->open.push_back(n);
  std::push_heap(s->open.begin(), s->open.end(), later);
}

// The heap must not be empty; subnetRoute checks that first.
ASTARNODE *pop(MAZESEARCH *s) {
  std::pop_heap(s->open.begin(), s->open.end(), later);
  ASTARNODE *n = s->open.back();
  s->open.pop_back();
  return n;
}

void hcost_init_targets(MAZESEARCH *s) {
  RINFO *ri = rinfoG;
  ri->targets.clear();
  ri->targets.reserve(s->targets.size());
  for (RNODE *e : s->targets) {
    if (e->layer > ri->layers) {
      Ymessage_print(YMSG_ERROR, "hcost_init_targets", "Node layer is out of bounds.\n");
      continue;
    }
    ri->targets.push_back(astarNewNode(s, e, 7));
  }
  for (ASTARNODE *t : ri->targets) {
    // Stamping comes first, because a first stamp after the mark is set would wipe it and the goal
    // would go unnoticed.
    stamp(s, t->node);
    t->node->astar_target = t;
  }
  // With 10 targets or fewer a plain scan is used. The tables of an earlier search then stay as
  // they were, but closest_target reads them only when this flag is set.
  s->trees = ri->targets.size() > 10 || maze_force_target_treesG;
  if (!s->trees) return;
  const double step = 10 * techG->pitch[1];
  const int bucket = std::max(1, int(ri->targets.size()) / std::max(1, ri->layers));
  for (int L = 1; L <= ri->layers; L++) {
    ri->planes[L].clear();
    if (ri->trees[L]) Ykdtree_free(ri->trees[L], nullptr);
    ri->trees[L] = nullptr;
    ri->layer_set[L] = 0;
  }
  for (ASTARNODE *t : ri->targets) {
    const RNODE *T = t->node;
    const int L = T->layer;
    double b[4];
    if (mcr_valid(T)) {
      // Rounded to whole units and kept at least 1 wide: 3.2..3.4 becomes 3..3 and then 3..4.
      for (int k = 0; k < 4; k++) b[k] = std::rint(T->box[k]);
      for (int k = 0; k < 2; k++)
        if (b[k + 2] - b[k] < kMazeEps) b[k + 2] += 1.0;
    } else {
      region_box(T, b);
    }
    ri->layer_set[L] = 1;
    ri->planes[L].push_back(TARGETBOX{{b[0], b[1], b[2], b[3]}, t});
    if (!ri->trees[L]) ri->trees[L] = Ykdtree_init(bucket);
    YKDTREE *tree = ri->trees[L];
    const int before = tree->count;
    const double my = (b[1] + b[3]) / 2, mx = (b[0] + b[2]) / 2;
    // The tree knows only points, so a long box is sampled along its middle line. With a step of
    // 100, a box from 0 to 250 gets points at 0, 100, 200 and 250; the end is added separately
    // because the loop stops short of it.
    if (b[2] - b[0] > step) {
      for (double x = b[0]; x < b[2]; x += step) Ykdtree_add_point(tree, x, my, t);
      Ykdtree_add_point(tree, b[2], my, t);
    }
    if (b[3] - b[1] > step) {
      for (double y = b[1]; y < b[3]; y += step) Ykdtree_add_point(tree, mx, y, t);
      Ykdtree_add_point(tree, mx, b[3], t);
    }
    if (auto it = ri->pieces.find(T); it != ri->pieces.end())
      for (const RSEG *p : it->second) {
        double r[4] = {double(std::min(p->x1, p->x2)), double(std::min(p->y1, p->y2)), double(std::max(p->x1, p->x2)),
                       double(std::max(p->y1, p->y2))};
        for (int k = 0; k < 2; k++)
          if (r[k + 2] - r[k] < kMazeEps) r[k] -= 1, r[k + 2] += 1;
        ri->planes[L].push_back(TARGETBOX{{r[0], r[1], r[2], r[3]}, t});
        Ykdtree_add_point(tree, (r[0] + r[2]) / 2, (r[1] + r[3]) / 2, t);
      }
    // A small target without pieces has added nothing so far, and without a point no probe could
    // find it.
    if (tree->count == before) Ykdtree_add_point(tree, mx, my, t);
  }
  // The trees are built only once every target has added its points.
  for (int L = 1; L <= ri->layers; L++)
    if (ri->layer_set[L]) Ykdtree_build_tree(ri->trees[L], 1);
}

// The number is checked first, since an older mark may point to a pool node now used for something
// else.
ASTARNODE *goal_reached(MAZESEARCH *s, RNODE *node) {
  return node->astar_id == s->id ? static_cast<ASTARNODE *>(node->astar_target) : nullptr;
}

// An edge can be walked from either end, so its code gives only the axis and the positions give
// the sense: code 2 towards a region with a smaller x1 becomes 3. For code 8 the side comes from
// node_direction, whose 1 to 6 map to 0 to 5.
int find_edge_dir(int code, const RNODE *a, const RNODE *b) {
  const RREGION *ra = regionsG[a->region], *rb = regionsG[b->region];
  switch (code) {
    case 0:
    case 1: return rb->y1 < ra->y1 ? 1 : 0;
    case 2:
    case 3: return rb->x1 < ra->x1 ? 3 : 2;
    case 4:
    case 5: return b->layer < a->layer ? 5 : 4;
    case 8: {
      const int d = node_direction(a, b);
      if (d >= 1 && d <= 6) return d - 1;
      Ymessage_print(YMSG_ERROR, "find_edge_dir", "Couldn't discriminate side.\n");
      return 8;
    }
    default: return 8;
  }
}

// Leaves the cost in S->g, with a negative value meaning the step is barred. It also narrows
// S->reach, so it must run before the gap to the target is taken.
void maze_step_cost(ASTARNODE *S, ASTARNODE *P) {
  if (P->g < 0) {
    S->g = P->g;
    return;
  }
  double *RS = S->reach;
  const double *RP = P->reach;
  double d[2];
  // Overlapping reaches cost nothing and shrink to the overlap. Otherwise the distance is charged
  // and the reach shrinks to the edge facing the parent: from 0..10 to 20..30 costs 10 and leaves
  // 20..20.
  for (int k = 0; k < 2; k++) {
    const double lo = std::max(RS[k], RP[k]), hi = std::min(RS[k + 2], RP[k + 2]);
    const double o = hi - lo;
    d[k] = o < 0 ? -o : 0;
    if (o >= 0) RS[k] = lo, RS[k + 2] = hi;
    else if (std::abs(RS[k + 2] - hi) <= kMazeEps) RS[k] = RS[k + 2];
    else if (std::abs(RS[k] - lo) <= kMazeEps) RS[k + 2] = RS[k];
  }
  double g = P->g + d[0] + d[1];
  // Entering the sequence 0 node of a split region costs an extra via, unless the step comes from
  // another node of the same region with a nonzero sequence.
  if (split_region_node(S->node) && (P->node->region != S->node->region || P->node->sequence == 0)) g += via_cost();
  const int L = S->node->layer;
  const bool same = P->node->layer == S->node->layer;
  if (S->hrun) {
    // The runs are totals along the whole path, so they start from the parent's on every layer and
    // grow only on a same-layer step. A run of 80 plus a step of 30 breaks an x limit of 100
    // although neither does alone.
    for (int l = 0; l <= rinfoG->layers; l++)
      S->hrun[l] = P->hrun ? P->hrun[l] : 0.0, S->vrun[l] = P->vrun ? P->vrun[l] : 0.0;
    if (same) S->hrun[L] += d[0], S->vrun[L] += d[1];
    const MAZELAYERCOST &c = maze_costsG[L];
    if ((maze_limitsG.path && c.path_limit >= 0 && S->hrun[L] + S->vrun[L] > c.path_limit) ||
        (maze_limitsG.x && c.x_limit >= 0 && S->hrun[L] > c.x_limit) ||
        (maze_limitsG.y && c.y_limit >= 0 && S->vrun[L] > c.y_limit)) {
      S->g = -1;
      return;
    }
  }
  // The distance itself is already in g; a same-layer step adds the layer's weighting and a layer
  // change adds a via.
  g += same ? layer_run_cost(L, d[0], d[1]) : via_cost();
  g += graph_cost(P->node, S->node, d[0], d[1]);
  S->g = g;
}

void maze_add_successor(MAZESEARCH *s, RNODE *Z, int direction) {
  ASTARNODE *S = astarNewNode(s, Z, direction);
  maze_step_cost(S, s->expanding);
  if (S->g < 0) return;
  calc_hcost(s, S);
  S->b = gap(S->reach, S->tbox);
  stamp(s, Z);
  auto *ring = static_cast<ASTARNODE *>(Z->astar_ring);
  // The ring links the arrivals kept at this region node. A new one must beat them all by more
  // than the tolerance: with 120 and 110 there, 110 is dropped and 105 is added. The dearer ones
  // stay in the heap.
  if (!ring) {
    Z->astar_ring = S;
    push(s, S);
    return;
  }
  const double f = fkey(S);
  ASTARNODE *x = ring;
  do {
    if (fkey(x) <= f + kMazeEps) return;
    x = x->ring;
  } while (x != ring);
  S->ring = ring->ring;
  ring->ring = S;
  push(s, S);
}

// The given node must be one end of the edge; an edge from a node to itself returns that node.
RNODE *other_end(YGRAPHEDGE *e, const RNODE *a) {
  auto *n1 = static_cast<RNODE *>(e->node1->data);
  return n1 == a ? static_cast<RNODE *>(e->node2->data) : n1;
}

void maze_expand(MAZESEARCH *s, ASTARNODE *N) {
  RNODE *A = N->node;
  if (!A->gnode) return;
  YGRAPHEDGE *e;
  for (int i = 1; (e = Ygraph_listAdjEdges(A->gnode, i)); i++) {
    RNODE *B = other_end(e, A);
    const int dir = find_edge_dir(int(intptr_t(e->data)), A, B);
    // Layer changes are not subject to this test.
    if (dir != 4 && dir != 5 && barred_step(A, B)) continue;
    const bool across = (A->region != B->region && A->layer == B->layer) || (A->region == B->region && A->layer != B->layer);
    // When a step changes either region or layer, but not both, and lands on a split region's
    // sequence 0 node, that node's neighbours in the same region and layer are offered as direct
    // successors too. The route can then enter them without passing through it.
    if (split_region_node(B) && across && B->gnode) {
      YGRAPHEDGE *f;
      for (int j = 1; (f = Ygraph_listAdjEdges(B->gnode, j)); j++) {
        RNODE *Q = other_end(f, B);
        if (Q != B && Q->region == B->region && Q->layer == B->layer) maze_add_successor(s, Q, dir);
      }
    }
    maze_add_successor(s, B, dir);
  }
}

// One A* search from the sources to the targets of the search record.
RNODE *subnetRoute(MAZESEARCH *s) {
  RINFO *ri = rinfoG;
  // This reuses the memory of all earlier search nodes, so nothing may hold on to them from one
  // search to the next.
  ri->nodes.used = 0;
  ri->runs.used = 0;
  s->id = ++ri->next_id;
  s->open.clear();
  s->starts.clear();
  s->expanding = nullptr;
  s->list = nullptr;
  s->count = 0;
  s->cost = -1;
  s->path = nullptr;
  // The start nodes can be made now, but their estimates have to wait until hcost_init_targets has
  // set up the targets.
  for (RNODE *src : s->sources) s->starts.push_back(astarNewNode(s, src, 6));
  hcost_init_targets(s);
  for (ASTARNODE *n : s->starts) {
    n->g = split_region_node(n->node) ? via_cost() : 0.0;
    calc_hcost(s, n);
    n->b = gap(n->reach, n->tbox);
    push(s, n);
  }
  if (s->open.empty()) {
    Ymessage_print(YMSG_ERROR, "subnetRoute", "Heap is empty\n");
    return nullptr;
  }
  bool found = false;
  // The count is raised before the pop, so a limit of 3 allows up to four pops.
  while (s->count <= s->limit) {
    s->count++;
    if (s->open.empty()) break;
    ASTARNODE *n = pop(s);
    stamp(s, n->node);
    // The goal is tested when a node is popped, not when it is pushed, so a dear first arrival at
    // a target cannot end the search while cheaper entries wait.
    if (goal_reached(s, n->node)) {
      s->cost = fkey(n);
      s->path = determine_routing_path(n, s);
      found = true;
      break;
    }
    s->expanding = n;
    maze_expand(s, n);
  }
  if (umodeG & 0x200000)
    Ymessage_print2(YMSG_IMMEDIATE, "subnetRoute", found ? "expansion S count:%d net:%d\n" : "expansion F count:%d net:%d\n",
                    int(s->count), s->net);
  else if (!found)
    Ymessage_print2(YMSG_PLAIN, "subnetRoute", "expansion F count:%d net:%d numpins:%d\n", int(s->count), s->net,
                    int(pnet(s->net)->numpins));
  return s->path;
}

RNODE *group_node(void *data) { return static_cast<RNODE *>(static_cast<YGRAPHNODE *>(data)->data); }

int compare_sets(const void *a, const void *b) {
  return compare_nlayer_nodes(group_node(Ydset_set_rep(static_cast<const YDSETSET *>(a))->data),
                              group_node(Ydset_set_rep(static_cast<const YDSETSET *>(b))->data));
}
int compare_elements(const void *a, const void *b) {
  return compare_nlayer_nodes(group_node(static_cast<const YDSETELEM *>(a)->data),
                              group_node(static_cast<const YDSETELEM *>(b)->data));
}

}  // namespace

// A layer of direction 1 weights only the y run and one of direction 2 only the x run. With
// direction 1, k 2, m 0.5, pitch 11, dx 30 and dy 5, the result is 10 + 23 = 33. The pitch makes
// the m part count even for a step of no length. A single step over a limit costs kMazeInf.
double layer_run_cost(int layer, double dx, double dy) {
  const MAZELAYERCOST &c = maze_costsG[layer];
  if ((maze_limitsG.path && c.path_limit >= 0 && dx + dy > c.path_limit) ||
      (maze_limitsG.x && c.x_limit >= 0 && dx > c.x_limit) || (maze_limitsG.y && c.y_limit >= 0 && dy > c.y_limit))
    return kMazeInf;
  double w = 0;
  switch (techG->direction[layer]) {
    case 1: w = std::rint(dy * c.k); break;
    case 2: w = std::rint(dx * c.k); break;
    case 0:
    case 16: w = std::rint(dx * c.k + dy * c.k); break;
    default: break;
  }
  if (c.m != 0) w += std::rint(c.m * (dx + dy + techG->pitch[layer]));
  return w;
}

// The piece may run either way, but the box must be ordered. Gaps of 3 and 4 give 5, and contact
// gives 0.
double seg_distance(const RSEG *p, const YRECT *box) {
  double gx = std::max<double>(std::min(p->x1, p->x2), box->x1) - std::min<double>(std::max(p->x1, p->x2), box->x2);
  double gy = std::max<double>(std::min(p->y1, p->y2), box->y1) - std::min<double>(std::max(p->y1, p->y2), box->y2);
  gx = std::max(gx, 0.0), gy = std::max(gy, 0.0);
  return std::sqrt(gx * gx + gy * gy);
}

// Changes the owner of a filed piece; a piece that was never filed is ignored.
void maze_move_rseg(RSEG *piece, SEGMENT *seg) {
  if (!rinfoG) return;
  if (auto it = rinfoG->segments.find(piece); it != rinfoG->segments.end()) it->second = seg;
}

// Only pointers are kept, so a filed piece must stay in place until maze_steiner_route clears the
// maps. maze_info_get comes first because it may have to create the record.
void maze_add_rseg(RNODE *node, SEGMENT *seg, RSEG *piece) {
  maze_info_get()->pieces[node].push_back(piece);
  rinfoG->segments[piece] = seg;
}

RSEG *find_closest_rsegment(RNODE *node, SEGMENT **seg) {
  if (seg) *seg = nullptr;
  if (!rinfoG) return nullptr;
  auto it = rinfoG->pieces.find(node);
  if (it == rinfoG->pieces.end()) return nullptr;
  RSEG *best = nullptr;
  double bd = 0;
  const YRECT box{node->box[0], node->box[1], node->box[2], node->box[3]};
  // Of equally near pieces the first one filed wins.
  for (RSEG *p : it->second) {
    const double d = seg_distance(p, &box);
    if (!best || d < bd) best = p, bd = d;
  }
  if (best && seg) *seg = rinfoG->segments[best];
  return best;
}

namespace {

// The first of the region's nodes that holds a pin of the current call.
const RNODE *pin_node(int region) {
  for (int l = 1; l <= region_layers(); l++) {
    const RNODE *n = region_node(region, l);
    // The stamp tells pins of the current call from marks left by earlier ones; the lowest layer
    // is taken first.
    if (n->pin_stamp == pin_stamp() && n->pin) return n;
  }
  return nullptr;
}

// A step between a pad ring strip and its neighbour on the layer of the
// net's pad there, into the neighbour beside the pad (holding half of it
// at least: a channel between abutting rows only touches it), or any step
// where the strip has no such neighbour.
bool beside_pad(const RNODE *strip, const RNODE *other) {
  const RNODE *n = pin_node(strip->region);
  if (!n) return false;
  const RREGION *s = regionsG[strip->region];
  // The strip runs along its longer side, and a square one counts as running in x.
  const int along = s->y2 - s->y1 > s->x2 - s->x1 ? 1 : 0;
  auto faces = [&](const RNODE *o) {
    const RREGION *r = regionsG[o->region];
    const double lo = std::max(n->box[along], along ? r->y1 : r->x1);
    const double hi = std::min(n->box[along + 2], along ? r->y2 : r->x2);
    // For a pad at 0..10, a neighbour from 4 on shares 6 and qualifies, while one from 7 on shares
    // 3 and does not.
    return o->layer == n->layer && 2 * (hi - lo) >= n->box[along + 2] - n->box[along];
  };
  if (faces(other)) return true;
  const RNODE *own = region_node(strip->region, n->layer);
  YGRAPHEDGE *e;
  // The other node does not face the pad, so the step is refused if some neighbour on the pad's
  // layer does, and allowed if there is none.
  for (int i = 1; own->gnode && (e = Ygraph_listAdjEdges(own->gnode, i)); i++) {
    const RNODE *o = other_end(e, own);
    if (o->region != strip->region && faces(o)) return false;
  }
  return true;
}

}  // namespace

// Returns 1 for a step that is not allowed. Steps between regions that are neither macro nor pad
// pass; otherwise the macro or pad must hold a pin of the current call, and the step must lie on
// the access side of that pin's port. If both regions are hard, the one being left is judged.
int invalid_graph_edge(const RNODE *from, const RNODE *to) {
  auto hard = [](int r) { return regionsG[r]->type == REGION_MACRO || regionsG[r]->type == REGION_PAD; };
  if (!hard(from->region) && !hard(to->region)) return 0;
  const RNODE *m = hard(from->region) ? from : to;
  const RNODE *o = m == from ? to : from;
  const RNODE *n = pin_node(m->region);
  if (!n) return 1;
  const PGPIN *p = pgpin(n->pin);
  const int port = n->flags & RNODE_PORT;
  const int access = p->ports && port >= 1 && port <= p->numports ? p->ports[port].access : 0;
  return node_direction(region_node(m->region, m->layer), o) == access ? 0 : 1;
}

// Over the cells no layer enforces its direction, but a pad ring strip is
// still the pads' own ground, a pad or two tracks deep, and outside the
// compaction that prices area, so that a detour along it looks free: a net
// with no pad there is kept out.  The strip has no room to turn or change
// layers either, so a net leaves it from its pad, straight on the pad's
// layer into the neighbour beside it.
int barred_step(const RNODE *from, const RNODE *to) {
  // The cost table is indexed directly, so maze_info_get must have sized it before this is called.
  if (maze_costsG[to->layer].dir_flag) return invalid_graph_edge(from, to);
  for (const RNODE *n : {from, to})
    if (pad_ring_strip(regionsG[n->region]) && !beside_pad(n, n == from ? to : from)) return 1;
  return 0;
}

// Returns 1 once one group or none is left, and 0 when a search finds no path or the guard trips.
int maze_steiner_route(YGRAPH *graph, int net, SEGMENT *segment, void *trial) {
  YDSET *groups = graph->required;
  if (!groups) return 1;
  // The order affects the result: among groups of equal size, the first one enumerated becomes the
  // source.
  Ydset_compare_parent_func(groups, compare_sets);
  Ydset_compare_subset_func(groups, compare_elements);
  // A pass should merge at least two groups, so far fewer passes are expected; with 4 pins the
  // ninth gives up.
  const int guard = 2 * int(pnet(net)->numpins);
  // Emptied once for the net and not on every pass, so pieces filed during one join can serve as
  // targets in the next.
  if (rinfoG) rinfoG->pieces.clear(), rinfoG->segments.clear();
  for (int iteration = 1;; iteration++) {
    if (Ydset_parent_size(groups) <= 1) return 1;
    void *source = nullptr;
    int fewest = 0;
    for (void *rep = Ydset_enumerate_parents(groups, 1); rep; rep = Ydset_enumerate_parents(groups, 0)) {
      const int n = Ydset_subset_size(groups, rep);
      if (!source || n < fewest) source = rep, fewest = n;
    }
    RINFO *ri = maze_info_get();
    MAZESEARCH *s = &ri->search;
    s->net = net;
    // 500 regions on 4 layers allow 2000, or 40000 for a trial. The cast comes first so that the
    // product is formed in long.
    s->limit = long(num_regsG) * region_layers() * (trial ? 20 : 1);
    s->sources.clear();
    s->targets.clear();
    for (void *m = Ydset_enumerate_subset(groups, source, 1); m; m = Ydset_enumerate_subset(groups, source, 0, m))
      s->sources.push_back(group_node(m));
    for (void *rep = Ydset_enumerate_parents(groups, 1); rep; rep = Ydset_enumerate_parents(groups, 0)) {
      if (rep == source) continue;
      for (void *m = Ydset_enumerate_subset(groups, rep, 1); m; m = Ydset_enumerate_subset(groups, rep, 0, m))
        s->targets.push_back(group_node(m));
    }
    RNODE *path = subnetRoute(s);
    if (!path) return 0;
    complex_route_from_path(net, path, segment, trial);
    YGRAPHNODE *first = nullptr;
    // The first path node with a graph node is made required, and the others are then united with
    // it. This merges the groups the path touches and makes its nodes sources or targets of later
    // passes. Nodes without a graph node are skipped.
    for (RNODE *n = path; n; n = n->next) {
      if (!n->gnode) continue;
      if (!first) {
        first = n->gnode;
        Ygraph_nodeRequired(graph, first, nullptr, nullptr);
      } else {
        Ydset_union(groups, first, n->gnode);
      }
    }
    if (iteration > guard) {
      Ymessage_print(YMSG_ERROR, "maze_steiner_route", "Ran into an infinite loop.  Please report.\n");
      Ymessage_print(YMSG_ERROR, nullptr,
                     "Sometimes this occurs because of bad via definitions.\nPlease check vias to make sure cut layers "
                     "are correct.\n\n");
      return 0;
    }
  }
}

// Both report the last search only, not the sum over a net's passes. The cost is -1 when that
// search found no path or none has run.
long maze_last_expansions() { return rinfoG ? rinfoG->search.count : 0; }
double maze_last_cost() { return rinfoG ? rinfoG->search.cost : -1; }
