// The costs of the search's nodes: the layer cost of a straight run, the
// path cost g of a node from its parent's (vias, runs, bends, limits,
// rip-up, required crossings, stacked vias), the crossing cost towards the
// closest goal, and the cost areas that bring their own per-layer costs.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "maze.h"
#include "ymessage.h"
#include "ytrans.h"

namespace {

// The orientation of an in-layer move: 0 vertical (codes 0, 1), 1
// horizontal (2, 3); via and start codes have none.
int orientation(int direction) { return direction < 4 ? direction >> 1 : -1; }
// Two entry codes of a straight run: a start code never differs.
bool direction_differs(int a, int b) {
  if (a == DIR_START || b == DIR_START) return false;
  return orientation(a) != orientation(b);
}

// The gap between two boxes on each axis, 0 where they overlap.
double gap(double a1, double a2, double b1, double b2) { return std::max(0.0, std::max(a1, b1) - std::min(a2, b2)); }
double rect_gap(const YRECT &a, const YRECT &b) { return gap(a.x1, a.x2, b.x1, b.x2) + gap(a.y1, a.y2, b.y1, b.y2); }

// Over its limit, within the tolerance; a negative limit is none.
bool over_limit(const double *limits, int count, int layer, double value) {
  return limits && count > 0 && limits[layer] >= 0 && value - limits[layer] >= MAZE_EPS;
}

// The run between the parent's entry box and the node's on one axis: 0
// where they overlap (the node's box becomes the overlap), else the gap,
// the node's box shrinking to its side facing the parent's.
double axis_run(double &e1, double &e2, double p1, double p2) {
  if (e1 - p2 >= MAZE_EPS) {
    double run = e1 - p2;
    e2 = e1;
    return run;
  }
  if (p1 - e2 >= MAZE_EPS) {
    double run = p1 - e2;
    e1 = e2;
    return run;
  }
  double lo = std::max(e1, p1), hi = std::min(e2, p2);
  if (lo > hi) std::swap(lo, hi);  // touching within the tolerance
  e1 = lo, e2 = hi;
  return 0.0;
}

// The bend of a via node: the via box's range across the parent's run,
// narrowed by the tiles of the run behind the parent, becomes empty.
bool via_bend(const EXPAND *n) {
  const EXPAND *p = n->parent;
  bool across_y = p->direction == DIR_EAST || p->direction == DIR_WEST;
  double lo = across_y ? n->via_box.y1 : n->via_box.x1, hi = across_y ? n->via_box.y2 : n->via_box.x2;
  for (const EXPAND *a = p->parent; a && a->layer == p->layer && !direction_differs(a->direction, p->direction);
       a = a->parent) {
    lo = std::max(lo, across_y ? a->rect.y1 : a->rect.x1);
    hi = std::min(hi, across_y ? a->rect.y2 : a->rect.x2);
    if (lo - hi >= MAZE_EPS) return true;
  }
  return false;
}

bool touches_pin(const EXPAND *n) { return (n->flags & EXP_PIN) || (n->type & TD_PIN); }

// The smallest gap from the entry box to an attractor of the node's layer,
// charged with attractor_costG.
double attractor_cost(const EXPAND *n) {
  double best = -1;
  for (const MazeAttractor *a = net_attractorsG; a; a = a->next) {
    if (a->data && a->data->layer && a->data->layer != n->layer) continue;
    double d = rect_gap(n->entry, a->rect);
    if (best < 0 || d < best) best = d;
  }
  return best < 0 ? 0.0 : attractor_costG * best;
}

// The stacked-via cost: the gap to the nearest via below on the path when
// that via has another cut and lies closer than two pitches.
double stack_cost(const EXPAND *n) {
  const EXPAND *a = n->parent;
  while (a && !mz_by_via(a)) a = a->parent;
  if (!a || !n->via || !a->via || a->via->cut == n->via->cut) return 0.0;
  YRECT other = a->via_box;
  if (a == n->parent && (n->flags & EXP_VIA_MOVED)) {
    other.x1 += n->via_offsets[0], other.y1 += n->via_offsets[1];
    other.x2 += n->via_offsets[2], other.y2 += n->via_offsets[3];
  }
  double d = rect_gap(n->via_box, other);
  return d < 2 * router_tech()->pitch[n->layer] ? stack_costG * d : 0.0;
}

}  // namespace

double calc_layer_cost(int layer, double dx, double dy) {
  RouterTech *t = router_tech();
  if (over_limit(t->path_limit, t->path_limit_count, layer, dx + dy) ||
      over_limit(t->x_limit, t->x_limit_count, layer, dx) || over_limit(t->y_limit, t->y_limit_count, layer, dy))
    return MAZE_INF;
  int d = t->direction[layer];
  double w = t->wrongway_cost[layer], cost = 0.0;
  if (!(d & 0xf) || (d & YDIR_MINIMAL))
    cost = zorvex_rint(w * dx + w * dy);
  else if ((d & 0xf) == YDIR_VERTICAL)
    cost = zorvex_rint(w * dx);
  else if ((d & 0xf) == YDIR_HORIZONTAL)
    cost = zorvex_rint(w * dy);
  if (double m = t->layer_cost[layer]; m != 0) cost += zorvex_rint(m * (dx + dy + t->pitch[layer]));
  return cost;
}

int mz_jumper_limits_pass(EXPAND *n) {
  RouterTech *t = router_tech();
  if (!t->jumper_limit || t->jumper_limit_count <= 0) return 1;
  int layers[3], count = 0;
  for (int l : {n->layer - 1, n->layer, n->layer + 1})
    if (l >= 1 && l <= t->nrouting && t->jumper_limit[l] >= 0) layers[count++] = l;
  if (!count) return 1;
  int runs[3] = {}, pin_runs[3] = {};
  int layer = n->layer;
  bool own = true, pin = false;
  for (const EXPAND *a = n;; a = a->parent) {
    if (!a || a->layer != layer) {
      for (int i = 0; i < count; i++)
        if (layers[i] == layer) runs[i] += own ? 0 : 1, pin_runs[i] += pin ? 1 : 0;
      if (!a) break;
      layer = a->layer, own = false, pin = false;
    }
    pin = pin || touches_pin(a);
  }
  for (int i = 0; i < count; i++)
    if (runs[i] - pin_runs[i] > t->jumper_limit[layers[i]]) return 0;
  return 1;
}

double mz_ripup_cost(const RouterNet *routed, double area) {
  long s = routed->successes, f = routed->failures;
  long base = std::labs(static_cast<long>(routed->length + 5) / 5);
  long q = f > s ? 4 * (f + 2) / (s + 2) - 4 : 4 - 4 * (s + 2) / (f + 2);
  double root = std::sqrt(area), cost;
  switch (ripup_cost_functionG) {
    case 1:
      cost = base + zorvex_rint(root);
      break;
    case 2:
      cost = base + zorvex_rint(root * std::max(0.25, static_cast<double>(f / std::max(1L, s + f))));
      break;
    case 3:
      cost = base + zorvex_rint(root * q);
      break;
    default:
      cost = q + base;
  }
  return cost > 0 ? cost : 1.0;
}

int mz_path_cost(MAZECTX *ctx, EXPAND *n, double *g_out) {
  RouterTech *t = router_tech();
  EXPAND *p = n->parent;
  bool limits = mz_limits_in_force();
  if (!p) {
    if (n->acc_x && n->acc_y)
      for (int l = 1; l <= t->nrouting; l++) n->acc_x[l] = n->acc_y[l] = 0.0;
    *g_out = 0.0;
    return 1;
  }
  double g = p->g;
  bool via = mz_by_via(n);
  if (via) {
    g += n->via ? n->via->cost : via_costG;
    if (t->top_of_stack_vias && n->via) {
      bool up = n->layer > p->layer, top_only = (n->via->flags & RVIA_TOP_OF_STACK) != 0;
      if (up == top_only) g += 100.0;
    }
    n->entry = n->via_box;
    if (n->flags & EXP_VIA_MOVED)
      for (double o : n->via_offsets) g += std::fabs(o);
  }
  if (n->flags & EXP_HOP) {
    double w = t->width[n->layer] + (via ? t->width[p->layer] : 0.0);
    g += 2 * w + std::max(via_costG, bend_costG);
  }
  double run_x = axis_run(n->entry.x1, n->entry.x2, p->entry.x1, p->entry.x2);
  double run_y = axis_run(n->entry.y1, n->entry.y2, p->entry.y1, p->entry.y2);
  g += run_x + run_y;

  n->bends = p->bends;
  bool bend = via ? via_bend(n)
                  : !(n->flags & EXP_PIN) && n->direction < 4 && p->direction < 4 &&
                        orientation(n->direction) != orientation(p->direction);
  if (bend) {
    n->bends++;
    if (bend_costG > 0) g += bend_costG;
  }

  bool accumulate = limits && n->acc_x && n->acc_y && p->acc_x && p->acc_y;
  if (accumulate)
    for (int l = 1; l <= t->nrouting; l++) n->acc_x[l] = p->acc_x[l], n->acc_y[l] = p->acc_y[l];
  if (run_x + run_y > 0) {
    // A short run onto a pin is not charged as wrong-way: the pin decides
    // where the wire must end.
    double cx = run_x, cy = run_y;
    if (std::fabs(n->h) < MAZE_EPS && t->pin_wrongway_distance > 0 && run_x + run_y < t->pin_wrongway_distance &&
        (n->flags & EXP_PIN))
      cx = cy = 0.0;
    double layer_cost = calc_layer_cost(p->layer, cx, cy);
    if (layer_cost >= MAZE_INF) return 0;
    g += layer_cost;
    if (accumulate) {
      int l = p->layer;
      n->acc_x[l] += cx, n->acc_y[l] += cy;
      if (over_limit(t->x_limit, t->x_limit_count, l, n->acc_x[l]) ||
          over_limit(t->y_limit, t->y_limit_count, l, n->acc_y[l]) ||
          over_limit(t->path_limit, t->path_limit_count, l, n->acc_x[l] + n->acc_y[l]))
        return 0;
    }
  }
  if (!mz_jumper_limits_pass(n)) return 0;
  g += attractor_cost(n);

  auto *data = static_cast<TILEDATA *>(n->tile ? n->tile->data : nullptr);
  if ((n->flags & EXP_CLASS) == EXP_CLASS_RIPUP && !global_routeG && data && data->net != ctx->net &&
      ctx->net >= 1 && ctx->net <= numnetsG)
    g += mz_ripup_cost(rnet(ctx->net), (n->rect.x2 - n->rect.x1) * (n->rect.y2 - n->rect.y1));
  if (global_routeG) g += groute_weight(global_routeG, n);
  if (t->required_cost > 0 && data && data->net && data->net != ctx->net && data->flags < TD_METAL &&
      (!(umodeG & UMODE_EQUIVALENT_NETS) || !equivalent_net(data->net, ctx->net)))
    g += t->required_cost;
  if (stack_costG > 0 && via) g += stack_cost(n);
  *g_out = g;
  return 1;
}

double mz_crossing_cost(EXPAND *n) {
  RouterTech *t = router_tech();
  const YRECT &e = n->entry, &q = n->closest;
  double gx = gap(e.x1, e.x2, q.x1, q.x2), gy = gap(e.y1, e.y2, q.y1, q.y2);
  double cost = gx + gy;
  if (cost == 0) return 0.0;
  double lx = gx, ly = gy;
  if (std::fabs(n->h) < MAZE_EPS && t->pin_wrongway_distance > 0 && cost < t->pin_wrongway_distance) lx = ly = 0.0;
  if (mz_by_via(n) || n->layer != n->goal_layer) return cost;
  double c1 = calc_layer_cost(n->layer, lx, ly);
  // The approach: how far the straight run that led here lies from the
  // closest point in x, measured where that run began.
  double lo = q.x1, hi = q.x2, a = -1;
  const EXPAND *kept = nullptr;
  for (const EXPAND *anc = n->parent;; anc = anc->parent) {
    if (!anc) {
      if (!kept) return cost + c1;
      a = std::max(lo, kept->entry.x1) - std::min(hi, kept->entry.x2);
      break;
    }
    if (mz_by_via(anc)) {
      a = std::max(lo, anc->via_box.x1) - std::min(hi, anc->via_box.x2);
      break;
    }
    double nlo = std::max(lo, anc->rect.x1), nhi = std::min(hi, anc->rect.x2);
    if (nlo - nhi >= MAZE_EPS) {
      a = std::max(lo, anc->entry.x1) - std::min(hi, anc->entry.x2);
      break;
    }
    lo = nlo, hi = nhi, kept = anc;
  }
  double c2 = calc_layer_cost(n->layer, std::max(a, 0.0), ly);
  return cost + std::min(c1, c2);
}

COSTAREA *cost_area_enter(EXPAND *node) {
  if (!cost_areasG) return nullptr;
  YTILE *tile = Ytile_find(cost_areasG, (node->rect.x1 + node->rect.x2) / 2, (node->rect.y1 + node->rect.y2) / 2);
  auto *area = static_cast<COSTAREA *>(tile ? tile->data : nullptr);
  if (!area || area->active) return nullptr;
  RouterTech *t = router_tech();
  std::swap(t->layer_disabled, area->disabled);
  std::swap(t->layer_cost, area->layer_cost);
  std::swap(t->wrongway_cost, area->wrongway_cost);
  std::swap(t->direction, area->direction);
  area->active = 1;
  return area;
}

void cost_area_leave(COSTAREA *area) {
  if (!area) return;
  RouterTech *t = router_tech();
  std::swap(t->layer_disabled, area->disabled);
  std::swap(t->layer_cost, area->layer_cost);
  std::swap(t->wrongway_cost, area->wrongway_cost);
  std::swap(t->direction, area->direction);
  area->active = 0;
}

int expand_cost_node(MAZECTX *ctx, EXPAND *node) {
  COSTAREA *area = cost_area_enter(node);
  double g;
  if (!mz_path_cost(ctx, node, &g)) {
    cost_area_leave(area);
    return 0;
  }
  node->g = g;
  node->h = calc_route_hcost(node, mz_searchG.visited, true);
  node->crossing = mz_crossing_cost(node);
  node->f = node->g + node->crossing + node->h;
  cost_area_leave(area);
  return 1;
}
