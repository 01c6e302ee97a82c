// The closest-goal estimate: the cheapest straight rectilinear run plus the
// layer changes from a node's box to a goal.  Up to 10 goals are scanned;
// from 11 on the goals are indexed per layer by a plane of their rectangles
// and a 2-d tree of sample points along their centre lines.  The tree gives
// the gap to a real goal, an upper bound, and the plane then yields every
// goal within it, so both ways find the same goal.
//
// A plane of sparse goals is mostly space: the strips between the goals run
// far sideways, so the walk over a bounded area meets dozens of space tiles
// for every goal tile, each a cache miss once the plane outgrows the cache.
// The goal tiles of all planes are therefore also kept in one tree of
// bounding boxes, which finds the least cost over every layer at once and
// the goal tiles that come near it.  The choice between goals of nearly
// equal cost depends on the order of the plane's walk: the tree's answer
// serves where one goal tile of a layer comes near the least cost, the
// sample tree's bound and the plane's walk decide where several do.
#include <algorithm>
#include <cmath>
#include <vector>

#include "maze.h"
#include "yarray.h"
#include "yhash.h"
#include "ykdtree.h"
#include "ymalloc.h"
#include "yrbtree.h"

HCOST_TARGETS *hcost_targetsG = nullptr;

YRECT goal_rect(const GOAL *goal) {
  YRECT r = goal->rect;
  if (goal->contour) Ytile_rect_orient(ctilesG[goal->layer], goal->contour, &r);
  return r;
}

namespace {

constexpr int kScanLimit = 10;  // goal counts up to this are scanned
// The widening margin above which the widened box surely holds a tile at
// the bound's gap, whatever the rounding.
constexpr double kSureMargin = 0.01;

double gap(const YRECT &g, const YRECT &b) {
  double dx = std::max(g.x1, b.x1) - std::min(g.x2, b.x2), dy = std::max(g.y1, b.y1) - std::min(g.y2, b.y2);
  return std::max(dx, 0.0) + std::max(dy, 0.0);
}

// The cost of changing from layer a to layer b by vias.
double layer_change_cost(int a, int b) {
  if (a == b) return 0.0;
  if (!(umodeG & UMODE_VIA_COSTS_DIFFER)) return via_costG * std::abs(a - b);
  const double *pair = router_tech()->pair_via_cost;
  double cost = 0.0;
  for (int i = std::min(a, b); i < std::max(a, b); i++) cost += pair[i];
  return cost;
}

double sample_step() { return 10.0 * router_tech()->pitch[1]; }

// The running choice of find_closest_goal.
struct Closest {
  const YRECT *box, *second;  // second breaks ties; may be null
  double best = MAZE_INF, tie = MAZE_INF;
  GOAL *goal = nullptr;
  void judge(GOAL *g, double layer_cost) {
    YRECT r = goal_rect(g);
    double cost = layer_cost + gap(r, *box);
    if (cost < best) {
      best = cost;
      tie = second ? layer_cost + gap(r, *second) : MAZE_INF;
      goal = g;
    } else if (second && std::fabs(cost - best) < MAZE_EPS) {
      double t = layer_cost + gap(r, *second);
      if (t < tie) {
        tie = t;
        goal = g;
      }
    }
  }
};

void add_samples(YKDTREE *tree, const YRECT &r, GOAL *goal, double s) {
  double xc = (r.x1 + r.x2) / 2, yc = (r.y1 + r.y2) / 2;
  bool wide = r.x2 - r.x1 > s, tall = r.y2 - r.y1 > s;
  if (wide) {
    for (double x = r.x1; x < r.x2; x += s) Ykdtree_add_point(tree, x, yc, goal);
    Ykdtree_add_point(tree, r.x2, yc, goal);
  }
  if (tall) {
    for (double y = r.y1; y < r.y2; y += s) Ykdtree_add_point(tree, xc, y, goal);
    Ykdtree_add_point(tree, xc, r.y2, goal);
  }
  if (!wide && !tall) Ykdtree_add_point(tree, xc, yc, goal);
}

// The goal tiles of the goal planes in a tree of bounding boxes: a tile
// stands for its goal, with the goal's rectangle (which holds the tile);
// each node holds a range of tiles and the box around their rectangles; a
// node of more than kLeafTiles tiles is split at the median centre along
// its wider spread, its lower half following it and its upper half at
// `upper`.  A goal split by others into several tiles is there as often.
constexpr int kLeafTiles = 8;
struct GoalTile {
  YRECT goal;
  GOAL *data;
  int layer;
};
struct GoalTileNode {
  YRECT box;
  int first, last;  // tiles [first, last)
  int upper;
};
struct GoalTileTree {
  std::vector<GoalTile> tiles;
  std::vector<GoalTileNode> nodes;
};
GoalTileTree goal_tilesG;

double centre(const GoalTile &t, int axis) { return axis ? t.goal.y1 + t.goal.y2 : t.goal.x1 + t.goal.x2; }

void build_goal_tile_nodes(GoalTileTree &tree, int first, int last) {
  int at = static_cast<int>(tree.nodes.size());
  tree.nodes.push_back({tree.tiles[first].goal, first, last, 0});
  YRECT &box = tree.nodes[at].box;
  double lo[2] = {centre(tree.tiles[first], 0), centre(tree.tiles[first], 1)}, hi[2] = {lo[0], lo[1]};
  for (int i = first + 1; i < last; i++) {
    const YRECT &r = tree.tiles[i].goal;
    box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
    for (int axis : {0, 1}) {
      lo[axis] = std::min(lo[axis], centre(tree.tiles[i], axis));
      hi[axis] = std::max(hi[axis], centre(tree.tiles[i], axis));
    }
  }
  if (last - first <= kLeafTiles) return;
  int axis = hi[1] - lo[1] > hi[0] - lo[0] ? 1 : 0, middle = first + (last - first) / 2;
  std::nth_element(tree.tiles.begin() + first, tree.tiles.begin() + middle, tree.tiles.begin() + last,
                   [axis](const GoalTile &a, const GoalTile &b) { return centre(a, axis) < centre(b, axis); });
  build_goal_tile_nodes(tree, first, middle);
  tree.nodes[at].upper = static_cast<int>(tree.nodes.size());
  build_goal_tile_nodes(tree, middle, last);
}

// The tree of the goal tiles of the goal layers' planes within `extent`.
void build_goal_tiles(HCOST_TARGETS *h, YRECT extent) {
  GoalTileTree &tree = goal_tilesG;
  tree.tiles.clear();
  tree.nodes.clear();
  for (int l = Yset_enumerate(h->goal_layers, 1); l; l = Yset_enumerate(h->goal_layers, 0)) {
    YTILEPLANE *plane = h->goal_planes[l];
    for (YTILE *t = Ytile_enumerate(plane, &extent, nullptr); t; t = Ytile_enumerate(plane, &extent, t))
      if (t->data) tree.tiles.push_back({goal_rect(static_cast<GOAL *>(t->data)), static_cast<GOAL *>(t->data), l});
  }
  if (!tree.tiles.empty()) build_goal_tile_nodes(tree, 0, static_cast<int>(tree.tiles.size()));
}

// Calls `visit` with every goal tile of the nodes whose box `enter`
// accepts, nearer nodes to `box` first.
template <typename Enter, typename Visit>
void walk_goal_tiles(const GoalTileTree &tree, const YRECT &box, Enter &&enter, Visit &&visit) {
  if (tree.nodes.empty()) return;
  int stack[64], depth = 0;
  stack[depth++] = 0;
  while (depth) {
    int at = stack[--depth];
    const GoalTileNode &n = tree.nodes[at];
    if (!enter(n.box)) continue;
    if (!n.upper) {
      for (int i = n.first; i < n.last; i++) visit(tree.tiles[i]);
      continue;
    }
    bool lower_first = gap(tree.nodes[at + 1].box, box) <= gap(tree.nodes[n.upper].box, box);
    stack[depth++] = lower_first ? n.upper : at + 1;
    stack[depth++] = lower_first ? at + 1 : n.upper;
  }
}

// Frees the index record (a new technology may have another layer count).
void free_targets(HCOST_TARGETS *h) {
  for (int l = 1; l <= h->layers; l++) {
    Ytile_free(h->goal_planes[l]);
    Ykdtree_free(h->sample_trees[l], nullptr);
  }
  YVECTOR_FREE(h->goal_planes, 1);
  YVECTOR_FREE(h->sample_trees, 1);
  goal_tilesG = GoalTileTree{};
  Yset_free(h->goal_layers);
  Ymalloc_free(h);
}

}  // namespace

void hcost_init() {
  if (hcost_targetsG) free_targets(hcost_targetsG);
  int layers = router_tech()->nlayers;
  auto *h = YCALLOC(1, HCOST_TARGETS);
  h->layers = layers;
  h->goal_layers = Yset_init(1, std::max(layers, 1));
  h->goal_planes = YVECTOR_CALLOC(1, std::max(layers, 1), YTILEPLANE *);
  h->sample_trees = YVECTOR_CALLOC(1, std::max(layers, 1), YKDTREE *);
  for (int l = 1; l <= layers; l++) {
    h->goal_planes[l] = _Ytile_init(nullptr, 0, 20, 0);
    h->goal_planes[l]->layer = l;
  }
  hcost_targetsG = h;
}

namespace {

// The per-layer index emptied: no goal planes, sample trees or goal layers.
void empty_index(HCOST_TARGETS *h) {
  for (int l = 1; l <= h->layers; l++) {
    Ytile_empty(h->goal_planes[l]);
    Ykdtree_free(h->sample_trees[l], nullptr);
    h->sample_trees[l] = nullptr;
  }
  goal_tilesG = GoalTileTree{};
  Yset_empty(h->goal_layers);
}

}  // namespace

void hcost_init_targets(YRBTREE *goals) {
  if (!hcost_targetsG) hcost_init();
  HCOST_TARGETS *h = hcost_targetsG;
  h->goals = goals;
  int count = goals ? Yrbtree_size(goals) : 0;
  if (count <= kScanLimit) return;
  empty_index(h);
  double s = sample_step();
  int hint = std::max(1, count / std::max(1, router_tech()->nrouting));
  YRECT extent{MAZE_INF, MAZE_INF, -MAZE_INF, -MAZE_INF};
  for (void *v = Yrbtree_enumerate(goals, 1); v; v = Yrbtree_enumerate(goals, 0)) {
    auto *goal = static_cast<GOAL *>(v);
    int l = goal->layer;
    if (l < 1 || l > h->layers) continue;
    YRECT r = goal_rect(goal);
    Yset_add(h->goal_layers, l);
    Ytile_add(h->goal_planes[l], &r, goal);
    extent = {std::min(extent.x1, r.x1), std::min(extent.y1, r.y1), std::max(extent.x2, r.x2),
              std::max(extent.y2, r.y2)};
    if (!h->sample_trees[l]) h->sample_trees[l] = Ykdtree_init(hint);
    add_samples(h->sample_trees[l], r, goal, s);
  }
  // Point location in a plane of many goals walks far without a lookup grid.
  for (int l = Yset_enumerate(h->goal_layers, 1); l; l = Yset_enumerate(h->goal_layers, 0)) {
    Ykdtree_build_tree(h->sample_trees[l], 1);
    Ytile_build_lookup(h->goal_planes[l]);
  }
  build_goal_tiles(h, extent);
}

double goal_gap_distance(GOAL *goal, YRECT *box) { return gap(goal_rect(goal), *box); }

double closest_goal_distance(YKDTREE *samples, YRECT *box) {
  if (!samples) return MAZE_INF;
  double bound = MAZE_INF;
  auto probe = [&](double x, double y) {
    double p[2] = {x, y};
    int n = _Ykdtree_find_closest(samples, p, 1, samples->count, 0, 0);
    if (n >= 1) bound = std::min(bound, goal_gap_distance(static_cast<GOAL *>(samples->points[n].data), box));
  };
  double s = sample_step();
  bool wide = box->x2 - box->x1 > s, tall = box->y2 - box->y1 > s;
  probe((box->x1 + box->x2) / 2, (box->y1 + box->y2) / 2);
  if (wide || tall) {
    probe(box->x1, box->y1);
    probe(box->x2, box->y2);
  }
  if (wide && tall) {
    probe(box->x1, box->y2);
    probe(box->x2, box->y1);
  }
  return bound;
}

void hcost_release_targets(YRBTREE *goals) {
  HCOST_TARGETS *h = hcost_targetsG;
  if (!h || !goals || h->goals != goals) return;
  h->goals = nullptr;
  empty_index(h);
}

namespace {

// Judges the goal tiles of a goal layer that the plane's walk over the box
// widened by the sample tree's bound meets, in the walk's order.
void judge_within_bound(HCOST_TARGETS *h, int layer, double k, const YRECT *box, Closest &c) {
  double w = std::ceil(closest_goal_distance(h->sample_trees[layer], const_cast<YRECT *>(box))) + router_tech()->eps;
  YRECT area{box->x1 - w, box->y1 - w, box->x2 + w, box->y2 + w};
  Ytile_rect_truncate_max(&area);
  YTILEPLANE *plane = h->goal_planes[layer];
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t))
    if (t->data) c.judge(static_cast<GOAL *>(t->data), k);
}

// The choice of judge_within_bound over every goal layer, made mostly
// without the sample trees and the planes' walks, which visit far more
// space than goal tiles where goals are sparse.
//
// Only the tiles within MAZE_EPS of the least cost (from the starting
// bound, as the choice starts there) can sway the choice, and only their
// order matters: judged alone, in the walk's order, they choose as all
// would.  The least gap from the box to a goal of a layer is that to one
// of its tiles: the bound (the gap to one of its goals) is no less, so the
// widened box holds that tile, and the layer's least cost is its goals'
// least cost, which the tree finds.  A goal that comes within MAZE_EPS of
// the least cost while none other does has its nearest point on a tile of
// its own (a goal painted over it there would come as near): the tile is
// judged, and the goal is judged alone.  Where a layer has several such
// tiles, the plane's walk judges them in order.
void indexed_choice(HCOST_TARGETS *h, int from, const YRECT *box, Closest &c) {
  // The layer change costs, and the least of them for the tree's bounds.
  static std::vector<double> k;
  static std::vector<std::pair<int, GOAL *>> nears;
  k.assign(static_cast<size_t>(h->layers) + 1, MAZE_INF);
  double k_least = INFINITY;
  for (int l = Yset_enumerate(h->goal_layers, 1); l; l = Yset_enumerate(h->goal_layers, 0))
    k_least = std::min(k_least, k[l] = layer_change_cost(from, l));
  auto cost = [&](const GoalTile &t) { return k[t.layer] + gap(goal_rect(t.data), *box); };
  double least = INFINITY;
  auto nearer = [&](const YRECT &r, double layer_cost) {
    double c = layer_cost + gap(r, *box);
    return c < least && c - MAZE_INF < MAZE_EPS;
  };
  walk_goal_tiles(
      goal_tilesG, *box, [&](const YRECT &r) { return nearer(r, k_least); },
      [&](const GoalTile &t) {
        if (nearer(t.goal, k[t.layer])) least = cost(t);
      });
  least = std::min(least, MAZE_INF);
  nears.clear();
  walk_goal_tiles(
      goal_tilesG, *box, [&](const YRECT &r) { return k_least + gap(r, *box) - least < MAZE_EPS; },
      [&](const GoalTile &t) {
        if (k[t.layer] + gap(t.goal, *box) - least < MAZE_EPS && std::fabs(cost(t) - least) < MAZE_EPS)
          nears.emplace_back(t.layer, t.data);
      });
  for (int l = Yset_enumerate(h->goal_layers, 1); l && !nears.empty(); l = Yset_enumerate(h->goal_layers, 0)) {
    GOAL *near = nullptr;
    int count = 0;
    for (auto &[layer, goal] : nears)
      if (layer == l) near = goal, count++;
    if (count == 1)
      c.judge(near, k[l]);
    else if (count > 1)
      judge_within_bound(h, l, k[l], box, c);
  }
}

}  // namespace

GOAL *find_closest_goal(EXPAND *node, YRECT *box, YRECT *second, double *distance) {
  HCOST_TARGETS *h = hcost_targetsG;
  Closest c{box, second};
  YRBTREE *goals = h ? h->goals : nullptr;
  if (goals && Yrbtree_size(goals) <= kScanLimit) {
    for (void *v = Yrbtree_enumerate(goals, 1); v; v = Yrbtree_enumerate(goals, 0)) {
      auto *goal = static_cast<GOAL *>(v);
      c.judge(goal, layer_change_cost(node->layer, goal->layer));
    }
  } else if (goals && router_tech()->eps >= kSureMargin) {
    indexed_choice(h, node->layer, box, c);
  } else if (goals) {
    for (int l = Yset_enumerate(h->goal_layers, 1); l; l = Yset_enumerate(h->goal_layers, 0))
      judge_within_bound(h, l, layer_change_cost(node->layer, l), box, c);
  }
  if (distance) *distance = c.best;
  return c.goal;
}

double calc_route_hcost(EXPAND *node, YHASH *visited, bool reuse) {
  if (reuse) {
    auto *seen = static_cast<EXPAND *>(Yhash_find(visited, node->tile));
    if (seen && seen != node) {
      node->goal_layer = seen->goal_layer;
      node->closest = seen->closest;
      return seen->h;
    }
  }
  YRECT q = reuse ? node->rect : node->entry;
  double distance = MAZE_INF;
  GOAL *goal = find_closest_goal(node, &q, &node->entry, &distance);
  if (goal) {
    node->goal_layer = goal->layer;
    YRECT g = goal_rect(goal);
    // The part of q facing the goal: where they overlap, else q's near edge.
    auto face = [](double qlo, double qhi, double glo, double ghi, double &lo, double &hi) {
      lo = std::max(qlo, glo);
      hi = std::min(qhi, ghi);
      if (hi < lo) {
        if (std::fabs(lo - qlo) < MAZE_EPS)
          hi = lo;
        else if (std::fabs(hi - qhi) < MAZE_EPS)
          lo = hi;
      }
    };
    face(q.x1, q.x2, g.x1, g.x2, node->closest.x1, node->closest.x2);
    face(q.y1, q.y2, g.y1, g.y2, node->closest.y1, node->closest.y2);
  }
  return hcost_factorG * distance;
}
