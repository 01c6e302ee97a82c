// Lengths of the trees (the wire-length report, a segment's port-to-port
// extent, a net's routed length), distances to freeway ports, over-the-cell
// and io pins, and freeing the trees.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yscale.h"
#include "yrow.h"
#include "ytechno.h"
#include "ytrans.h"

// Measures and frees the Steiner trees held per net in netsegHeadG and steinerHeadG. Segment ends
// are turned into coordinates through their ports, with special handling for fixed over-the-cell
// pins and freeway pins, and the x and y extents are summed separately. One path prints totals for
// the whole design; another measures a single net and follows its complex routes where they exist.
// Freeing needs a fixed order: segments, adjacency records, Steiner cells, and last the block
// pools and the two arrays.
int literal_wirelength_formatG;

namespace {

// The end's position for the lengths: the segment's port, a fixed
// over-the-cell feed pin's own x, a freeway pin's port point closest to the
// other end (filled in by the caller).
void end_pos(YGPIN *node, int port, int *x, int *y) {
  // The port lookup fills in both coordinates first; a fixed over-the-cell pin then replaces x
  // only and keeps the y found here.
  find_port_point(node, port, x, y);
  if (otc_fixed_pin(node)) *x = pgpin(node)->x;
}

}  // namespace

int otc_pin(YGPIN *node) { return node->inst && node->mpin && otc_model_pin(node->mpin); }

// Only the first six characters of the instance name count, so IC_OTC_3 matches too.
int otc_fixed_pin(YGPIN *node) { return otc_pin(node) && node->inst->name && !std::strncmp(node->inst->name, "IC_OTC", 6); }

// Both row bounds are inclusive and the first matching row wins. With a row from 0 to 100, y = 40
// becomes 101; a y outside every row comes back unchanged.
int move_io_pin_to_channel(int y) {
  for (int r = 1; r <= numRowsG; r++)
    if (barrayG[r]->bottom <= y && y <= barrayG[r]->top) return static_cast<int>(barrayG[r]->top + 1);
  return y;
}

void find_wire_length(SEGMENT *seg, double *dx, double *dy) {
  int p1, p2, x1, y1, x2, y2;
  segment_ports(seg, &p1, &p2);
  end_pos(seg->node1, p1, &x1, &y1);
  end_pos(seg->node2, p2, &x2, &y2);
  // The order matters when both ends are freeway pins: the first end moves towards the second's
  // starting position, then the second moves towards the first's new one.
  if (freeway_pin(seg->node1)) find_closest_freeway(seg->node1, p1, x2, y2, &x1, &y1);
  if (freeway_pin(seg->node2)) find_closest_freeway(seg->node2, p2, x1, y1, &x2, &y2);
  *dx = std::abs(x1 - x2), *dy = std::abs(y1 - y2);
}

void initial_wire_length(const char *title) {
  int points = 0;
  double nx = 0, ny = 0, px = 0, py = 0;
  for (int n = 1; n <= numnetsG; n++) {
    for (STEINERCELL *c = steinerHeadG ? steinerHeadG[n] : nullptr; c; c = c->next) points += is_steiner(c->node);
    for (SEGMENT *s = netsegHeadG ? netsegHeadG[n] : nullptr; s; s = s->next) {
      // Two measures run side by side: nx and ny take the nodes' own positions, px and py the port
      // positions resolved by find_wire_length.
      nx += std::abs(pgpin(s->node1)->x - pgpin(s->node2)->x);
      ny += std::abs(pgpin(s->node1)->y - pgpin(s->node2)->y);
      double dx, dy;
      find_wire_length(s, &dx, &dy);
      px += dx, py += dy;
    }
  }
  char a[64], b[64], c[64];
  // With the literal format the precision of 0 prints no characters of the total, leaving sixteen
  // blanks. The argument must still be passed, because the conversion consumes it.
  const char *wire = literal_wirelength_formatG ? "Steiner wirelength:%16.0s (%s,%s)\n" : "Steiner wirelength:%16s (%s,%s)\n";
  const char *port = literal_wirelength_formatG ? "Steiner portlength:%16.0s (%s,%s)\n\n" : "Steiner portlength:%16s (%s,%s)\n\n";
  Ymessage_print2(YMSG_PLAIN, nullptr, "************** %s *********************\n", title);
  Ymessage_print2(YMSG_PLAIN, nullptr, "Number of steiner points added:%d\n", points);
  Ymessage_print2(YMSG_PLAIN, nullptr, wire, Yscale_out_string(a, nx + ny, 0), Yscale_out_string(b, nx, 0),
                  Yscale_out_string(c, ny, 0));
  Ymessage_print2(YMSG_PLAIN, nullptr, port, Yscale_out_string(a, px + py, 0), Yscale_out_string(b, px, 0),
                  Yscale_out_string(c, py, 0));
}

void steiner_wire_length(int net, double *x, double *y) {
  *x = *y = 0;
  for (SEGMENT *s = netsegHeadG ? netsegHeadG[net] : nullptr; s; s = s->next) {
    if (s->flags & SEG_COMPLEX) {
      const std::vector<RSEG *> *route = cseg_route(s->cseg);
      if (!route) {
        // A complex segment without a route adds nothing to the length; the rest of the net is
        // still summed.
        Ymessage_print2(YMSG_WARNING, "steiner_wire_length", "Missing complex routing for net:%d\n", net);
        continue;
      }
      for (const RSEG *p : *route) *x += std::abs(p->x2 - p->x1), *y += std::abs(p->y2 - p->y1);
      continue;
    }
    int p1, p2;
    segment_ports(s, &p1, &p2);
    double ex[2], ey[2];
    YGPIN *ends[2] = {s->node1, s->node2};
    int ports[2] = {p1, p2};
    for (int k = 0; k < 2; k++) {
      YGPIN *e = ends[k];
      // Pins without type bit 0x8 get a position in doubles from find_real_port_pos; the others,
      // and nodes with no model pin, go through the integer lookup.
      if (e->mpin && !(e->mpin->type & 0x8)) {
        find_real_port_pos(e, ports[k], &ex[k], &ey[k]);
      } else {
        int ix, iy;
        end_pos(e, ports[k], &ix, &iy);
        ex[k] = ix, ey[k] = iy;
      }
    }
    for (int k = 0; k < 2; k++)
      if (freeway_pin(ends[k])) {
        int fx, fy;
        // Index 1 - k is the opposite end. For k = 1 it already holds the adjusted position of the
        // first end, as in find_wire_length.
        find_closest_freeway(ends[k], ports[k], static_cast<int>(ex[1 - k]), static_cast<int>(ey[1 - k]), &fx, &fy);
        ex[k] = fx, ey[k] = fy;
      }
    *x += std::fabs(ex[0] - ex[1]), *y += std::fabs(ey[0] - ey[1]);
  }
  // Pins with type bit 0x8 also add the extent of their cell: the width in a vertical row,
  // otherwise the height. Two such pins on cells 40 high in horizontal rows add 80 to y. A row
  // number out of range counts as horizontal.
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    if (!p->inst || !p->mpin || !(p->mpin->type & 0x8)) continue;
    const PMODEL &m = pmodel(p->inst->model);
    int row = pgpin(p)->row;
    if (row >= 1 && row <= numRowsG && (barrayG[row]->orient & YBLK_VERTICAL)) *x += m.width;
    else *y += m.height;
  }
}

void global_port_pos(YINST *inst, YPORT *port, YRECT *rect) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (int i = 1; i <= port->numpts; i++) {
    // Point arrays start at index 1, and the first point seeds the box so that the initial zeros
    // do not stretch it.
    if (i == 1) x1 = x2 = port->x[1], y1 = y2 = port->y[1];
    x1 = std::min(x1, port->x[i]), x2 = std::max(x2, port->x[i]);
    y1 = std::min(y1, port->y[i]), y2 = std::max(y2, port->y[i]);
  }
  Ytranslatef2(&x1, &y1, &x2, &y2, inst->orient);
  *rect = YRECT{x1 + inst->x, y1 + inst->y, x2 + inst->x, y2 + inst->y};
}

namespace {

// The freeway ports of a model pin: kind 4 with none of the flag bits 0x10ff.
std::vector<YPORT *> freeway_ports(const YMPIN *mpin) {
  std::vector<YPORT *> out;
  for (YPORT *p = mpin ? mpin->ports : nullptr; p; p = p->next)
    if (!(p->flags & 0xff) && p->softpin && p->softpin->kind == 4) out.push_back(p);
  return out;
}

// Zero inside the interval, otherwise the distance to the nearer bound: for 10 to 20, v = 5 gives
// 5, v = 15 gives 0 and v = 26 gives 6.
double interval_gap(double v, double lo, double hi) { return v < lo ? lo - v : v > hi ? v - hi : 0; }

}  // namespace

void freeway_calc_dist(YGPIN *node, int port, int x, int y, double *dx, double *dy) {
  YPORT *p = node->inst ? Ypin_to_port(node, port) : nullptr;
  if (!p) {
    *dx = std::abs(x - pgpin(node)->x), *dy = std::abs(y - pgpin(node)->y);
    return;
  }
  YRECT r;
  global_port_pos(node->inst, p, &r);
  *dx = interval_gap(x, r.x1, r.x2), *dy = interval_gap(y, r.y1, r.y2);
}

double find_closest_freeway(YGPIN *node, int port, int x, int y, int *px, int *py) {
  // Clamping each coordinate into the port's rectangle gives its nearest point. For x 10 to 20 and
  // y 0 to 30, the query (5, 50) lands on (10, 30) at distance 5 + 20 = 25.
  auto clamp_to = [&](YPORT *p, int *cx, int *cy) {
    YRECT r;
    global_port_pos(node->inst, p, &r);
    *cx = static_cast<int>(zorvex_rint(std::clamp<double>(x, r.x1, r.x2)));
    *cy = static_cast<int>(zorvex_rint(std::clamp<double>(y, r.y1, r.y2)));
    return std::abs(*cx - x) + std::abs(*cy - y);
  };
  *px = x, *py = y;
  if (!node->inst) return 0;
  if (port == 0) {
    // Port 0 means any freeway port of the pin. The negative start marks that none was found yet,
    // and the strict comparison keeps the first port on a tie. With no candidate the query point
    // stays as the answer, at distance 0.
    double best = -1;
    for (YPORT *p : freeway_ports(node->mpin)) {
      int cx, cy;
      double d = clamp_to(p, &cx, &cy);
      if (best < 0 || d < best) best = d, *px = cx, *py = cy;
    }
    return best < 0 ? 0 : best;
  }
  YPORT *p = Ypin_to_port(node, port);
  if (!p) {
    Ymessage_print(YMSG_ERROR, "find_closest_freeway", "No port found.\n");
    return 0;
  }
  return clamp_to(p, px, py);
}

void free_adjacency(YGPIN *node) {
  while (ADJ *a = pgpin(node)->adj) {
    // The head moves on before the block is released, since a->next must not be read afterwards.
    pgpin(node)->adj = a->next;
    Yfree_blk(adj_poolG, a);
  }
}

// The loop takes the list head each time, so it ends only because delete_seg unlinks the segment.
// With all = 0 the Steiner cells stay but lose their adjacency.
void free_steiner_tree(int net, int all) {
  if (!netsegHeadG) return;
  while (SEGMENT *s = netsegHeadG[net]) delete_seg(s, 0);
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) free_adjacency(p);
  for (STEINERCELL *c = steinerHeadG[net]; c; c = c->next) free_adjacency(c->node);
  if (all) free_steiner_pins_for_net(net, 1);
}

void free_steiner_pins_for_net(int net, int all) {
  // Walking by the address of the link lets a cell be cut out without tracking its predecessor,
  // even at the head.
  for (STEINERCELL **link = &steinerHeadG[net]; *link;) {
    STEINERCELL *c = *link;
    YGPIN *node = c->node;
    int type = node->mpin ? node->mpin->type & 0xf : 0;
    // A Steiner point that a segment still joins stays (the trees were not
    // rebuilt over the pins): freeing it would leave the segment dangling.
    if (type == 10 && !all && pgpin(node)->adj) {
      link = &c->next;
      continue;
    }
    // Only nodes of type 10 are freed with their cell. A feed pin outlives it: with all set, just
    // the list cell goes.
    if (type == 10) {
      free_adjacency(node);
      free_port_table(node);
      YFREE(node);
    } else if (type != YPIN_FEED) {
      Ymessage_print(YMSG_ERROR, "free_setiner_pins_for_net", "Unknown problem.\n");
    }
    if (type == 10 || all) {
      *link = c->next;
      YFREE(c);
      continue;
    }
    link = &c->next;
  }
}

void free_steiner_pins() {
  for (int n = 1; steinerHeadG && n <= numnetsG; n++) free_steiner_pins_for_net(n, 0);
}

void free_steiner_trees() {
  if (!netsegHeadG) return;
  for (int n = 1; n <= numnetsG; n++) free_steiner_tree(n, 1);
  // The pools can be closed only after the loop above has returned the blocks of every net.
  for (int *pool : {&seg_poolG, &adj_poolG, &rseg_poolG}) {
    Yfree_blk_fin(*pool);
    *pool = -1;
  }
  YVECTOR_FREE(netsegHeadG, 1);
  YVECTOR_FREE(steinerHeadG, 1);
  // Null arrays make a second call return at once, and the length functions read them as empty
  // nets.
  netsegHeadG = nullptr;
  steinerHeadG = nullptr;
}
