// The x-intervals that a pin's and a subnet's vertical connections take in
// a channel, the nets' boxes that confine their searches, and emptying the
// scratch planes.
#include <algorithm>

#include "pins.h"
#include "yarray.h"

// Works out the horizontal room that channel connections take and the search limits of nets.
// pin_contour has to run for both pins of a subnet before subnet_contour, which joins their stored
// edges into the subnet's span. The net boxes are built separately from the pins' tiles and are
// stored only while bbox_pruneG is zero or more, so its initial value of -2 leaves the limits
// untouched.
double bbox_pruneG = -2.0;

namespace {

constexpr double kEmpty = 2251799813685248.0;  // 2^51

int via_width(ROUTERPIN *p, int subnet) {
  return static_cast<int>(multi_via_w2(p->layer, subnetsG[subnet]->trunk_layer, p->pin->net, 1));
}
bool layer_assigned(int subnet) { return subnetsG[subnet]->state[0] || subnetsG[subnet]->state[1]; }

}  // namespace

void pin_contour(ROUTERPIN *p) {
  int w_in = 0, w_out = 0;
  if (!p->in_subnet) {
    if (p->out_subnet) w_out = via_width(p, p->out_subnet);
  } else if (!p->out_subnet) {
    w_in = via_width(p, p->in_subnet);
  } else {
    // With a subnet on both sides, a side whose subnet has no layer yet keeps width 0 and takes
    // only the spacing.
    if (layer_assigned(p->in_subnet)) w_in = via_width(p, p->in_subnet);
    if (layer_assigned(p->out_subnet)) w_out = via_width(p, p->out_subnet);
  }
  double s = common_spacing(p->layer, p->pin->net, 0), x = p->x;
  p->in_left = x - w_in - s, p->in_right = x + w_in + s;
  p->out_left = x - w_out - s, p->out_right = x + w_out + s;
}

void subnet_contour(SUBNET *s) {
  ROUTERPIN *a = s->a, *b = s->b;
  if (!a || !b) return;  // a connection to a global structure has no span
  if (s->a_right_of_b)
    s->xmin = b->in_left, s->xmax = a->out_right;
  else
    s->xmin = a->in_left, s->xmax = b->out_right;
  int trunk = s->trunk_layer;
  if (umodeG & UMODE_TRUNK_BY_PITCH) {
    s->trunk_width = 2 * router_tech()->pitch[trunk];
    return;
  }
  double space = common_spacing(trunk, s->net, 16);
  // The wider end decides: half widths 3 and 4 with a spacing of 2 give max(8, 10) = 10.
  s->trunk_width = std::max(2 * multi_via_w2(a->layer, trunk, s->net, 2) + space,
                            2 * multi_via_w2(b->layer, trunk, s->net, 2) + space);
}

void _update_net_bbox(int net, int store) {
  YRECT box = {kEmpty, kEmpty, -kEmpty, -kEmpty};
  RouterNet *n = rnet(net);
  for (YGPIN *p = n->pins; p; p = p->netnext) {
    RouterGpin *g = rpin(p);
    for (int i = 1; i <= g->ntiles2; i++) {
      if (!g->tiles[i].data) continue;
      const YRECT &r = g->tiles[i].rect;
      box.x1 = std::min(box.x1, r.x1), box.y1 = std::min(box.y1, r.y1);
      box.x2 = std::max(box.x2, r.x2), box.y2 = std::max(box.y2, r.y2);
    }
    // This sits inside the pin loop, so a net without pins keeps its old limits. A box from 10 to
    // 20 with a margin of 5 is stored as 5 to 25.
    if (store && bbox_pruneG >= 0) {
      double m = bbox_pruneG;
      n->xmin = box.x1 - m, n->xmax = box.x2 + m, n->ymin = box.y1 - m, n->ymax = box.y2 + m;
    }
  }
}

void update_net_bbox(YSET *nets, int store) {
  if (!nets) {
    for (int i = 1; i <= numnetsG; i++) _update_net_bbox(i, store);
    return;
  }
  for (int i = Yset_enumerate(nets, 1); i; i = Yset_enumerate(nets, 0))
    if (i >= 1 && i <= numnetsG) _update_net_bbox(i, store);
}

void clean_tmp_database(int plane) {
  // Every value other than PLANE_TEMP selects the vtmp_tilesG set.
  YTILEPLANE **planes = plane == PLANE_TEMP ? tmp_tilesG : vtmp_tilesG;
  if (!planes) return;
  for (int i = 1; i <= router_tech()->nrouting; i++)
    if (planes[i]) Ytile_empty(planes[i]);
}
