// Maze path geometry: the parent chain of the search node that reached a
// target becomes a list of region-graph nodes, each with the straight
// piece of wire it runs inside its region, from an entry to an exit point,
// and a via flag where the layer changes.
#include <algorithm>
#include <cmath>

#include "driver.h"
#include "maze_internal.h"
#include "ymessage.h"
#include "ytechno.h"

namespace {

bool hard_region(const RNODE *n) {
  const int t = regionsG[n->region]->type;
  return t == REGION_MACRO || t == REGION_PAD;
}

bool direction_flag(int layer) { return maze_costsG[layer].dir_flag; }

void extent(const RNODE *n, int axis, double *lo, double *hi) {
  const RREGION *r = regionsG[n->region];
  *lo = axis ? r->y1 : r->x1;
  *hi = axis ? r->y2 : r->x2;
}

// The end of [lo, hi] nearer to v: hi when |hi - v| < |lo - v|.
double nearer_end(double lo, double hi, double v) { return std::abs(hi - v) < std::abs(lo - v) ? hi : lo; }
double keep_or_nearer(double lo, double hi, double e) { return lo <= e && e <= hi ? e : nearer_end(lo, hi, e); }

// The piece's direction bit along the axis: vertical (2) for x, horizontal
// (1) for y.
int across_bit(int axis) { return axis ? 1 : 2; }

}  // namespace

void portbox_global_pos(const PINPORT *entry, int *x, int *y) { *x = entry->x, *y = entry->y; }

double best_pin_loc(ASTARNODE *G, int, int axis) {
  if (axis != 0 && axis != 1) {
    Ymessage_print(YMSG_ERROR, "best_pin_loc", "Code should not reach here.\n");
    return 0;
  }
  RNODE *n = G->node;
  PORTPAIR pair;
  if (find_node_portpair(n, &pair)) {
    const PGPIN *p = pgpin(pair.pin);
    if (pinports_validG && p->ports && pair.port >= 1 && pair.port <= p->numports) {
      int x, y;
      portbox_global_pos(&p->ports[pair.port], &x, &y);
      return axis ? y : x;
    }
    // Without a port table the node's access box is the port's, taken
    // into the region where the port lies on or past its edge.
    double lo, hi;
    extent(n, axis, &lo, &hi);
    return std::clamp((n->box[axis] + n->box[axis + 2]) / 2, lo, hi);
  }
  std::copy(n->box, n->box + 4, G->reach);
  RSEG *piece = find_closest_rsegment(n, nullptr);
  double rlo, rhi;
  extent(n, axis, &rlo, &rhi);
  if (!piece) return (rlo + rhi) / 2;
  const double plo = axis ? std::min(piece->y1, piece->y2) : std::min(piece->x1, piece->x2);
  const double phi = axis ? std::max(piece->y1, piece->y2) : std::max(piece->x1, piece->x2);
  const double blo = G->reach[axis], bhi = G->reach[axis + 2];
  const double lo = std::max(plo, blo), hi = std::min(phi, bhi);
  if (lo <= hi) return (lo + hi) / 2;
  return std::abs(phi - blo) < std::abs(plo - bhi) ? phi : plo;
}

void narrow_over_macros(RNODE *N, double e, double *lo, double *hi, int axis) {
  RNODE *cur = N, *M = nullptr;
  while (hard_region(cur)) {
    if (!cur->next) return;
    if (!direction_flag(cur->next->layer)) break;
    M = cur;
    cur = cur->next;
  }
  if (!M) return;
  double mlo, mhi, flo, fhi;
  extent(M, axis, &mlo, &mhi);
  extent(cur, axis, &flo, &fhi);
  const double blo = std::max(mlo, flo), bhi = std::min(mhi, fhi);
  const double p = blo <= e && e <= bhi ? e : (std::abs(e - blo) < std::abs(e - bhi) ? blo : bhi);
  *lo = *hi = *lo <= p && p <= *hi ? p : nearer_end(*lo, *hi, p);
}

double choose_exit(RNODE *N, int layer, int net, ASTARNODE *start, double lo, double hi, double e, int free, int axis) {
  const int dir = techG->direction[layer];
  bool same_layer = true;
  int k = 0;
  for (RNODE *n = N->next; n; n = n->next) {
    double r1, r2;
    extent(n, axis, &r1, &r2);
    const double nlo = std::max(lo, r1), nhi = std::min(hi, r2);
    if (n->via && !free && nlo <= nhi) return keep_or_nearer(nlo, nhi, e);
    if (nhi < nlo) {
      const double toward = std::abs(hi - r1) < std::abs(lo - r2) ? hi : lo;
      if (free) return toward;
      if (dir == across_bit(axis)) return keep_or_nearer(lo, hi, e);
      return lo <= e && e <= hi ? e : toward;
    }
    if (n->layer != layer) same_layer = false;
    if (same_layer || axis == 1) k++;
    lo = nlo, hi = nhi;
  }
  // A pad ring strip has no room for a jog: a route ending at a pad there
  // comes to the pad's coordinate along the strip.
  const RREGION *tail = regionsG[start->node->region];
  const bool to_pad = pad_ring_strip(tail) && axis == (tail->y2 - tail->y1 > tail->x2 - tail->x1 ? 1 : 0);
  if (lo <= e && e <= hi && k > 0 && !to_pad) return e;
  return std::clamp(best_pin_loc(start, net, axis), lo, hi);
}

RNODE *determine_routing_path(ASTARNODE *goal, MAZESEARCH *search) {
  ASTARNODE *start = goal;
  RNODE *head = goal->node, *tail = nullptr;
  for (ASTARNODE *a = goal; a; a = a->parent) {
    RNODE *n = a->node;
    n->next = nullptr;
    n->path_prev = tail;
    if (tail) tail->next = n;
    tail = n;
    start = a;
  }
  for (RNODE *n = head; n; n = n->next) n->via = n->path_prev && n->path_prev->layer != n->layer;
  const int net = search->net;
  for (int axis = 0; axis < 2; axis++) {
    double cursor = best_pin_loc(goal, net, axis);
    for (RNODE *n = head; n; n = n->next) {
      double lo, hi;
      extent(n, axis, &lo, &hi);
      if (direction_flag(n->layer) && hard_region(n)) narrow_over_macros(n, cursor, &lo, &hi, axis);
      const int free = !(techG->direction[n->layer] & across_bit(axis));
      const double exit = choose_exit(n, n->layer, net, start, lo, hi, cursor, free, axis);
      (axis ? n->entry_y : n->entry_x) = cursor;
      (axis ? n->exit_y : n->exit_x) = exit;
      cursor = exit;
    }
    (axis ? tail->exit_y : tail->exit_x) = best_pin_loc(start, net, axis);
    (axis ? head->entry_y : head->entry_x) = best_pin_loc(goal, net, axis);
  }
  for (RNODE *n = head; n; n = n->next) {
    const RREGION *r = regionsG[n->region];
    if (std::min(n->entry_x, n->exit_x) < r->x1 || std::max(n->entry_x, n->exit_x) > r->x2)
      Ymessage_print2(YMSG_ERROR, "determine_routing_path", "segment out of X region:%d layer:%d net:%d\n", n->region,
                      int(n->layer), net);
    if (std::min(n->entry_y, n->exit_y) < r->y1 || std::max(n->entry_y, n->exit_y) > r->y2)
      Ymessage_print2(YMSG_ERROR, "determine_routing_path", "segment out of Y region:%d layer:%d net:%d\n", n->region,
                      int(n->layer), net);
  }
  return head;
}
