// Tree repairs: pins whose ports are not electrically equivalent use one
// port for all their segments, Steiner points whose segments arrive at
// different ports are split in two joined by a solid segment, and feed
// pins that no longer carry their net across the row are taken out of the
// tree; end-around routes become plain L segments across the core.
#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrow.h"

// The port each pin with unequivalent ports was given, kept for the run.
std::unordered_map<const YGPIN *, int> unequiv_hashG;

namespace {

constexpr int RMODE_CORE_COST = 0x10000;

int port_at(const SEGMENT *s, const YGPIN *node) {
  int p1, p2;
  segment_ports(s, &p1, &p2);
  return s->node1 == node ? p1 : p2;
}

YGPIN *far_end(const SEGMENT *s, const YGPIN *node) { return s->node1 == node ? s->node2 : s->node1; }

// Moves a segment's end from one node to another, its port kept.
void move_end(SEGMENT *s, YGPIN *from, YGPIN *to) {
  delete_adj(from, s);
  (s->node1 == from ? s->node1 : s->node2) = to;
  add_adj(to, s);
}

// Whether every segment at the node uses one port there.
bool one_port(YGPIN *node) {
  int port = -1;
  for (ADJ *a = pgpin(node)->adj; a; a = a->next) {
    const int p = port_at(a->seg, node);
    if (port >= 0 && p != port) return false;
    port = p;
  }
  return true;
}

// The first segment's port at the node (the last cell of the newest-first
// adjacency list).
SEGMENT *first_segment(YGPIN *node) {
  ADJ *a = pgpin(node)->adj;
  while (a && a->next) a = a->next;
  return a ? a->seg : nullptr;
}

YGPIN *clone_stpin_ports(YGPIN *s) {
  PGPIN *from = pgpin(s);
  YGPIN *copy = make_new_stpin(from->x, from->y, s->net);
  PGPIN *to = pgpin(copy);
  to->mpin = s->mpin;
  to->row = from->row;
  to->state = from->state;
  if (from->ports && from->numports > 0) {
    to->numports = from->numports;
    to->ports = YVECTOR_CALLOC(1, from->numports, PINPORT);
    for (int i = 1; i <= from->numports; i++) to->ports[i] = from->ports[i];
  }
  return copy;
}

}  // namespace

int steiner_disconnect(YGPIN *node, int report) {
  if (one_port(node)) return 0;
  const int q0 = port_at(first_segment(node), node);
  if (report)
    Ymessage_print2(YMSG_ERROR, "steiner_disconnect", "steiner pt on net:%d @(%d,%d) is disconnected\n", node->net,
                    pgpin(node)->x, pgpin(node)->y);
  return q0;
}

void verify_steiner_pts() {
  for (int net = 1; net <= numnetsG; net++)
    for (STEINERCELL *c = steinerHeadG ? steinerHeadG[net] : nullptr; c; c = c->next)
      if (is_steiner(c->node) && pgpin(c->node)->adj) steiner_disconnect(c->node, 1);
}

void add_steiner_feeds() {
  int disconnects = 0;
  for (int net = 1; net <= numnetsG; net++) {
    void *where = nullptr;
    if (!steinerHeadG || !check_net_connectivity(net, &where, 0)) continue;
    std::vector<YGPIN *> points;
    for (STEINERCELL *c = steinerHeadG[net]; c; c = c->next)
      if (is_steiner(c->node)) points.push_back(c->node);
    for (YGPIN *s : points) {
      const int q0 = steiner_disconnect(s, 0);
      if (!q0) continue;
      disconnects++;
      while (!one_port(s)) {
        SEGMENT *other = nullptr;
        for (ADJ *a = pgpin(s)->adj; a && !other; a = a->next)
          if (port_at(a->seg, s) != q0) other = a->seg;
        const int q1 = port_at(other, s);
        YGPIN *s2 = clone_stpin_ports(s);
        std::vector<SEGMENT *> moving;
        for (ADJ *a = pgpin(s)->adj; a; a = a->next)
          if (port_at(a->seg, s) != q0) moving.push_back(a->seg);
        for (SEGMENT *m : moving) {
          move_end(m, s, s2);
          if (seg_is_one_row(m)) m->flags = static_cast<unsigned char>((m->flags & ~SEG_ONE_ROW) | SEG_SOLID);
          m->flags |= SEG_MARK;
        }
        SEGMENT *joint = make_segment(s, q0, s2, q1);
        joint->flags = static_cast<unsigned char>((joint->flags & ~SEG_LADDER) | SEG_SOLID);
      }
    }
  }
  Ymessage_print2(YMSG_PLAIN, nullptr, "\nThere were %d steiner disconnects.\n", disconnects);
  // No point is reconnected without a split.
  Ymessage_print2(YMSG_PLAIN, nullptr, "We were able to avoid adding %d steiner feeds.\n\n", 0);
}

void remove_dangling_feedthrus() {
  if (!netsegHeadG) return;
  for (int net = 1; net <= numnetsG; net++) pnet(net)->changed = 0;
  int removed = 0;
  for (int net = 1; net <= numnetsG; net++) {
    for (YGPIN **link = &netarrayG[net]->pins; *link;) {
      YGPIN *pin = *link;
      if (!pin->mpin || (pin->mpin->type & 0xf) != YPIN_FEED || !one_port(pin)) {
        link = &pin->netnext;
        continue;
      }
      SEGMENT *first = first_segment(pin);
      if (first && !pgpin(pin)->adj->next) {
        delete_seg(first, 1);
      } else if (first) {
        YGPIN *far = far_end(first, pin);
        const int far_port = port_at(first, far);
        std::vector<SEGMENT *> others;
        for (ADJ *a = pgpin(pin)->adj; a; a = a->next)
          if (a->seg != first) others.push_back(a->seg);
        delete_seg(first, 1);
        for (SEGMENT *s : others) {
          YGPIN *q = far_end(s, pin);
          const int q_port = port_at(s, q);
          move_end(s, pin, far);
          s->ports = static_cast<unsigned char>(s->node1 == far ? far_port | q_port << 4 : q_port | far_port << 4);
          s->flags = static_cast<unsigned char>((s->flags & ~SEG_LADDER) | SEG_SOLID);
          s->route_bits &= ~ROUTE_ALT_PORTS;
          reset_segment_value(s, s->ports & 0xf, s->ports >> 4);
        }
      }
      // The record stays with whoever made it (the netlist or the feed
      // assignment); it only leaves the net, the tree and, through the pin
      // chains rebuilt below, its instance.
      *link = pin->netnext;
      pin->netnext = nullptr;
      remove_from_steiner(net, pin);
      pnet(net)->changed = 1;
      removed++;
    }
  }
  if (!removed) return;
  Ymessage_print2(YMSG_PLAIN, nullptr, "%d dangling feedthrus were detected and removed.\n", removed);
  rebuild_nextpin();
  if (rmodeG & RMODE_CORE_COST) rebuild_steiner_trees(0, 1);
}

int unequiv_pin(YGPIN *node) {
  if (!node->inst || is_steiner(node)) return 0;
  for (YPORT *port : usable_ports(node->mpin))
    if (port->flags & YPORT_UNEQUIV) return 1;
  return 0;
}

void unequiv_pin_pre_processing() {
  for (int net = 1; net <= numnetsG; net++) {
    if (netarrayG[net]->flags & NET_NO_ROUTE) continue;
    for (YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext) {
      if (!unequiv_pin(pin) || !pgpin(pin)->adj) continue;
      // The port nearest the other ends, summed over the pin's segments.
      int best = 0;
      long best_sum = 0;
      for (int i = 1; i <= mpin_num_ports(pin->mpin); i++) {
        int x, y;
        find_port_pos(pin, i, &x, &y);
        long sum = 0;
        for (ADJ *a = pgpin(pin)->adj; a; a = a->next) {
          YGPIN *far = far_end(a->seg, pin);
          int fx, fy;
          find_port_pos(far, port_at(a->seg, far), &fx, &fy);
          sum += std::abs(fx - x) + std::abs(fy - y);
        }
        if (!best || sum < best_sum) best = i, best_sum = sum;
      }
      if (!best) continue;
      for (ADJ *a = pgpin(pin)->adj; a; a = a->next) {
        const int shift = a->seg->node1 == pin ? 0 : 4;
        a->seg->ports = static_cast<unsigned char>((a->seg->ports & ~(0xf << shift)) | best << shift);
      }
      unequiv_hashG[pin] = best;
    }
  }
}

void check_unequivs() {
  if (!(rmodeG & RMODE_UNEQUIV_PORTS) || !netsegHeadG) return;
  for (int net = 1; net <= numnetsG; net++)
    for (YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext) {
      if (!unequiv_pin(pin)) continue;
      int port = -1;
      bool problem = false;
      for (ADJ *a = pgpin(pin)->adj; a; a = a->next) {
        if (a->seg->node1 != pin && a->seg->node2 != pin) {
          Ymessage_print(YMSG_ERROR, "check_unequiv_pin", "can't find pin for segment\n");
          continue;
        }
        const int p = port_at(a->seg, pin);
        if (port >= 0 && p != port) problem = true;
        port = p;
      }
      if (problem)
        Ymessage_print2(YMSG_ERROR, "check_unequivs", "Pin:%s on net:%d has unequiv problem\n",
                        pin->mpin && pin->mpin->name ? pin->mpin->name : "", net);
    }
}

namespace {

// The rows a vertical line at x meets between y1 and y2 (ends touching a
// row count).
int rows_crossed(int x, int y1, int y2) {
  int n = 0;
  for (int r = 1; r <= numRowsG; r++) {
    const YBLOCK *b = barrayG[r];
    if (x >= b->left && x <= b->right && std::max<double>(y1, b->bottom) <= std::min<double>(y2, b->top)) n++;
  }
  return n;
}

}  // namespace

void max_core_overlap(SEGMENT *seg) {
  YGPIN *a = seg->node1, *b = seg->node2;
  if (!pgpin(a)->row && !pgpin(b)->row && (is_steiner(a) || is_steiner(b))) return;
  int p1, p2, ax, ay, bx, by;
  segment_ports(seg, &p1, &p2);
  find_port_pos(a, p1, &ax, &ay);
  find_port_pos(b, p2, &bx, &by);
  const int lo = std::min(ay, by), hi = std::max(ay, by);
  if (!area_optimizeG &&
      (!core_route(a, b, 1) || overlap_macro(std::min(ax, bx), std::max(ax, bx), lo, hi, 0)))
    return;
  const int i = rows_crossed(ax, lo, hi), j = rows_crossed(bx, lo, hi);
  if (seg->cseg) free_complex_routes(seg->cseg);
  seg->cseg = nullptr;
  seg->alt_ports = seg->route_bits = 0;
  seg->flags &= ~(SEG_LADDER | SEG_COMPLEX | SEG_ONE_ROW);
  // The vertical leg goes where it crosses fewer rows.
  if (j > i) seg->route_bits = ROUTE_FIRST_REGION;
  if (i != j || i == 0) seg->flags |= SEG_SOLID;
}

void remove_end_arounds() {
  for (int net = 1; net <= numnetsG; net++)
    for (SEGMENT *s = netsegHeadG[net]; s; s = s->next)
      if (s->cseg && !seg_is_one_row(s)) max_core_overlap(s);
}
