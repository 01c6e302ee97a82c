// The costs of the grid search: g of a node, computed lazily from its
// parent (run lengths and their limits, bends, the layer's run costs or the
// arrival via, the rip-up cost of crossing other nets), f = g + h, and the
// estimate h to the nearest target, one k-d query per target layer and
// cached per grid point.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "maze.h"
#include "search.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

// Prices the nodes of the grid search. asnGetF asks asnGetG for the cost so far, which climbs the
// parents until it meets a node not marked ASN_STALE and adds one step per node on the way back,
// then asn_f adds the estimate that asn_h keeps in the grid point's slot. A negative g means a
// length limit was broken, and it passes on to the children and to f. A changed parent takes
// effect only if the node is marked stale.
RouterTech *tech() { return router_tech(); }

// The cost of a via between layers i and i + 1 in the estimate.
double via_between(int i) {
  // The index is the lower layer of the pair.
  return (umodeG & 0x4000) && tech()->pair_via_cost ? tech()->pair_via_cost[i] : via_costG;
}

// The distance between two intervals, 0 when they touch or overlap: for 0 to 4 and 10 to 12 it is
// 10 - 4 = 6.
double gap(double lo_a, double hi_a, double lo_b, double hi_b) {
  return std::max(0.0, std::max(lo_a, lo_b) - std::min(hi_a, hi_b));
}

// The "from" rectangle of a step out of p (its first piece, the via's pad
// on p's layer, or its terminal object's rectangle); false after the error.
bool from_rect(const ASTARNODE *p, YRECT *r, double *fail) {
  if (const GridPiece *piece = p->pieces) {
    *r = piece->rect;
    if (RouterVia *v = piece->via) {
      // For a via the piece's rect supplies only the position, its lower left corner, and the
      // pad's offsets are added to it. The node's layer must be one of the two the via joins.
      const ViaRectangle *pad = p->loc.layer == v->lower ? &v->lower_rect : p->loc.layer == v->upper ? &v->upper_rect
                                                                                                    : nullptr;
      if (!pad) {
        Ymessage_print2(YMSG_ERROR, "asnGetG", "Unexpected case.  Please report.\n");
        *fail = 0;
        return false;
      }
      *r = {piece->rect.x1 + pad->x1, piece->rect.y1 + pad->y1, piece->rect.x1 + pad->x2, piece->rect.y1 + pad->y2};
    }
    return true;
  }
  int layer;
  unsigned type;
  if (!p->object || !object_rect(p->object, p->request, &layer, &type, r)) {
    Ymessage_print2(YMSG_ERROR, "asnGetG", "Unexpected error.\n");
    *fail = GR_HUGE;
    return false;
  }
  return true;
}

double ripup_cost(int net) {
  const RouterNet *n = rnet(net);
  int X = n->successes + 2, Y = n->failures + 2;
  // Integer arithmetic; the 2 added to both counts rules out a division by zero. No successes and
  // 2 failures give 4 * 4 / 2 - 4 = 4, while 2 successes and no failures give 4 - 4 * 4 / 2 = -4.
  // With a length of 95 the costs are 24 and 16. Results of zero or less become 1.
  int k = X < Y ? Y * 4 / X - 4 : 4 - X * 4 / Y;
  double c = k + std::fabs((n->length + 5) / 5);
  return c > 0 ? c : 1.0;
}

}  // namespace

int grid_step_direction(const UGRL &s, const UGRL &t) {
  if (s.row == t.row && s.col == t.col) return t.layer > s.layer ? GR_UP : GR_DOWN;
  int dr = t.row - s.row, dc = t.col - s.col;
  // A tie between rows and columns goes to the row: 3 columns right and 3 rows down is GR_SOUTH.
  if (std::abs(dc) > std::abs(dr)) return dc > 0 ? GR_EAST : GR_WEST;
  return dr > 0 ? GR_NORTH : GR_SOUTH;
}

double asnGetG(ASTARNODE *n) {
  if (!(n->flags & ASN_STALE)) return n->g;
  ASTARNODE *p = n->parent;
  double g = 0;
  if (p) {
    g = asnGetG(p);
    // This returns with the stale flag still set, so the node is worked out again at the next
    // call.
    if (g < 0) return n->g = g;
  } else {
    // A root is measured against itself, and its run lengths start again from zero.
    p = n;
    if (n->xlen) std::fill(n->xlen->begin(), n->xlen->end(), 0.0), std::fill(n->ylen->begin(), n->ylen->end(), 0.0);
  }
  double dx, dy;
  if (!n->pieces) {
    RGRL a = ugrl2rgrl(&p->loc), b = ugrl2rgrl(&n->loc);
    dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
  } else {
    YRECT from;
    double fail;
    if (!from_rect(p, &from, &fail)) return fail;
    YRECT to = n->pieces->rect;
    // Only the far edge in the direction of travel is kept, otherwise touching pieces would
    // measure 0. Going north from y 0 to 2 into a piece from 2 to 10, the target shrinks to y = 10
    // and the run is 8.
    switch (n->direction) {
      case GR_NORTH: to.y1 = to.y2; break;
      case GR_SOUTH: to.y2 = to.y1; break;
      case GR_EAST: to.x1 = to.x2; break;
      case GR_WEST: to.x2 = to.x1; break;
      default: break;
    }
    dx = gap(from.x1, from.x2, to.x1, to.x2), dy = gap(from.y1, from.y2, to.y1, to.y2);
  }
  double step = dx + dy;
  bool same_layer = p->loc.layer == n->loc.layer;
  if (n->xlen) {
    // The parent's sums are copied, so siblings don't disturb each other. They are kept per layer
    // and survive a layer change, so returning to a layer continues its old sum. A negative limit
    // means none.
    if (n->parent) *n->xlen = *p->xlen, *n->ylen = *p->ylen;
    if (same_layer) {
      int l = n->loc.layer;
      double &x = (*n->xlen)[l], &y = (*n->ylen)[l];
      x += dx, y += dy;
      RouterTech *t = tech();
      if ((t->x_limit_count && t->x_limit && t->x_limit[l] >= 0 && t->x_limit[l] < x) ||
          (t->y_limit_count && t->y_limit && t->y_limit[l] >= 0 && t->y_limit[l] < y) ||
          (t->path_limit_count && t->path_limit && t->path_limit[l] >= 0 && t->path_limit[l] < x + y))
        return n->g = -1.0;
    }
  }
  // A bend needs three nodes in a row on one layer, so a turn made through a via is free. A
  // negative bend cost also turns off the counting.
  if (bend_costG >= 0) {
    n->bends = p->bends;
    ASTARNODE *q = p->parent;
    if (q && p != n && q->loc.layer == p->loc.layer && same_layer &&
        grid_step_direction(q->loc, p->loc) != grid_step_direction(p->loc, n->loc)) {
      step += bend_costG;
      n->bends++;
    }
  }
  if (same_layer)
    step += calc_layer_cost(n->loc.layer, dx, dy);
  else
    step += n->via ? n->via->cost : via_costG;
  // The price comes from the record of the net being routed, not of the net it crosses.
  if ((n->flags & ASN_CROSSES) && !global_routeG) step += ripup_cost(n->request->net);
  // Negotiation: crossings and too-close vias cost more, and a step onto a
  // shared point is weighted by its sharing and history.
  if (global_routeG && grid_negotiationG) {
    const double pitch = tech()->pitch[1];
    bool close = false;
    if (n->flags & ASN_CROSSES) step += 5 * pitch;
    if (n->legal & 0x7ff800u) step += 100 * pitch, close = true;
    const RGRIDPOINT *point = rgridGetGrid(&n->loc);
    const int c = rgridPointCalcCongestion(point, n->request->net);
    // A close via forces the weighting even where the point has no congestion.
    if (c > 0 || close) step = grGrouteWeight(grid_negotiationG, point, step, c);
  }
  if (step <= 0 && n->parent && grid_search_gridded()) Ymessage_print2(YMSG_ERROR, "asnGetG", "G cost 0.0\n");
  n->g = g + step;
  n->flags &= ~ASN_STALE;
  return n->g;
}

double asn_estimate(const ASTARNODE *a, const ASTARNODE *b) {
  RGRL ra = ugrl2rgrl(&a->loc), rb = ugrl2rgrl(&b->loc);
  double dx = std::fabs(ra.x - rb.x), dy = std::fabs(ra.y - rb.y);
  int A = a->loc.layer, B = b->loc.layer, n = tech()->nrouting;
  if (A == B) {
    int L = A;
    double e = calc_layer_cost(L, dx, dy) + (dx > 0 && dy > 0 && bend_costG > 0 ? bend_costG : 0);
    // Compares against running one axis on L and the other on a neighbouring layer, with a via
    // there and one back. If L costs 30 for both axes but 5 for one, and the neighbour 3 for the
    // other with vias at 4, the estimate falls to 5 + 3 + 8 = 16.
    auto detour = [&](double straight, bool x_stays) {
      if (straight >= e) return;
      if (L > 1)
        e = std::min(e, straight + calc_layer_cost(L - 1, x_stays ? 0 : dx, x_stays ? dy : 0) + 2 * via_between(L - 1));
      if (L < n)
        e = std::min(e, straight + calc_layer_cost(L + 1, x_stays ? 0 : dx, x_stays ? dy : 0) + 2 * via_between(L));
    };
    detour(calc_layer_cost(L, dx, 0), true);
    detour(calc_layer_cost(L, 0, dy), false);
    return dx + dy + e;
  }
  int lo = std::min(A, B), hi = std::max(A, B);
  double vias = 0, cx = GR_UNREACHABLE, cy = GR_UNREACHABLE;
  for (int i = lo; i < hi; i++) vias += via_between(i);
  // Each axis takes its cheapest layer between the two ends, ends included, so x and y may be
  // priced on different layers.
  for (int i = lo; i <= hi; i++) {
    cx = std::min(cx, calc_layer_cost(i, dx, 0));
    cy = std::min(cy, calc_layer_cost(i, 0, dy));
  }
  return dx + dy + vias + cx + cy;
}

double asn_h(ASTAR *s, ASTARNODE *n, GridPointSlot &slot) {
  // The stored value holds for the present targets only; has_h must be cleared if they change.
  if (slot.has_h) {
    n->h = slot.h;
    n->closest = slot.closest;
    return n->h;
  }
  double best = GR_HUGE;
  n->closest = nullptr;
  RGRL at = ugrl2rgrl(&n->loc);
  double xy[2] = {at.x, at.y};
  for (YKDTREE *t : s->targets.trees) {
    if (!t) continue;
    // The tree looks at x and y only and counts its points from 1, with 0 for no hit. Via and
    // layer costs come in afterwards, when the winners of the trees are compared. With no target
    // at all, h stays GR_HUGE.
    int k = _Ykdtree_find_closest(t, xy, 1, t->count);
    if (!k) continue;
    auto *target = static_cast<ASTARNODE *>(t->points[k].data);
    double e = asn_estimate(n, target);
    if (e < best) best = e, n->closest = target;
  }
  n->h = best;
  slot.has_h = 1;
  slot.h = best;
  slot.closest = n->closest;
  return best;
}

double asnGetF(ASTARNODE *n) {
  double g = asnGetG(n);
  if (g < 0) return -1.0;
  ASTAR *s = &n->request->state;
  // The lookup doesn't create a slot, so the node's grid point must already have one.
  return asn_f(s, n, g, s->points.at(rgridGetGrid(&n->loc)->serial));
}

double asn_f(ASTAR *s, ASTARNODE *n, double g, GridPointSlot &slot) {
  double f = g + asn_h(s, n, slot);
  // Only a node on a target may have nothing left to pay. Elsewhere this is reported, but f is
  // returned unchanged.
  if (f <= 0 && !astar_target_at(s, n->loc)) {
    char text[64];
    Ymessage_print2(YMSG_ERROR, "asnGetF", "Net %d UNEXPECTED non-positive:%s\n", n->request->net,
                    Yscale_out_string(text, f, 0));
  }
  return f;
}
