// The solved channel graph written as routing: every node's trunk gets its
// y, and trunks, the verticals from pins to trunks and between the trunks
// of doglegs, and the vias where they meet go into the real planes.  What
// the graph left to the maze router is not drawn.
#include <cmath>

#include "channel.h"
#include "keepin.h"
#include "planes.h"
#include "yarray.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yscale.h"

namespace {

RouterTech *tech() { return router_tech(); }

double half_width(int net, int layer) {
  if (net >= 1 && net <= numnetsG && (netarrayG[net]->flags & NETF_OWN_WIDTH)) return special_net_width(net, layer) / 2;
  return tech()->half_width[layer];
}

void metal(int layer, int net, YRECT r) {
  if (r.x2 - r.x1 < kChannelEqual || r.y2 - r.y1 < kChannelEqual) return;
  epstile_create_back(PLANE_REAL, layer, &r, net, TD_METAL, 0);
}

// The vias from one routing layer to another at a point, one per layer pair.
void via_stack(int a, int b, double x, double y, int net) {
  for (int L = std::min(a, b); L < std::max(a, b); L++) create_via(PLANE_REAL, L, L + 1, x, y, net);
}

bool left_to_maze(int subnet) {
  if (subnet < 1 || subnet > numsubnetsG) return false;
  int n = subnetsG[subnet]->node;
  return n >= 1 && n <= numnodesG && (nodesG[n]->flags[1] & NB_MAZE);
}

double subnet_y(int subnet) { return node_position(subnetsG[subnet]->node); }
bool pseudo(const ROUTERPIN *p) { return p && p->end == 3; }
double middle_y(const ROUTERPIN *p) { return (p->bottom + p->top) / 2; }

void empty_net_warning(const ROUTERPIN *p) {
  int net = pin_net(p);
  if ((rmodeG & RMODE_PREROUTE_CLEANUP) && net >= 1 && net <= numnetsG && rnet(net)->npins > 1)
    Ymessage_print2(YMSG_WARNING, "ccg2tile", "Generated a totally empty net.\n");
}

// A pin's vertical from its middle to its trunks and between them.
void pin_vertical(ROUTERPIN *p, bool dogleg) {
  int ending = p->in_subnet, starting = p->out_subnet;
  if (!ending && !starting) {
    empty_net_warning(p);
    return;
  }
  if (!dogleg && (left_to_maze(ending) || left_to_maze(starting))) return;
  double y1 = subnet_y(ending ? ending : starting), y2 = subnet_y(starting ? starting : ending);
  int net = pin_net(p), L = p->layer;
  if (L < 1) return;
  double w = half_width(net, L);
  if (!dogleg) {
    double m = middle_y(p);
    if (!pin_on_top(p))
      metal(L, net, {p->x - w, m, p->x + w, std::min(y1, y2)});
    else
      metal(L, net, {p->x - w, std::max(y1, y2), p->x + w, m});
  }
  if (std::fabs(y1 - y2) >= kChannelEqual) metal(L, net, {p->x - w, std::min(y1, y2), p->x + w, std::max(y1, y2)});
}

// Another net's shapes in the rectangle: named, and the jog is not drawn
// (it would be a short); its subnet is left to the maze router.
bool jog_would_short(const YRECT &r, int layer, int net) {
  YRECT area = r;
  bool reported = false;
  char b[4][64];
  for (YTILE *t = Ytile_enumerate(rtilesG[layer], &area, nullptr); t; t = Ytile_enumerate(rtilesG[layer], &area, t)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    if (!d || d->net == net || (d->net == 0 && !(d->flags & TD_OBS))) continue;
    YRECT tr;
    Ytile_rect_orient(rtilesG[layer], t, &tr);
    if (!reported)
      Ymessage_print2(YMSG_WARNING, "ccg2tile", "We have created an DRC error @ (%s %s) on net:%d layer:%d\n",
                      Yscale_out_string(b[0], r.x1, 0), Yscale_out_string(b[1], r.y1, 0), net, layer);
    reported = true;
    Ymessage_print2(YMSG_PLAIN, nullptr, " conflicting geometry:(%s,%s) (%s,%s) net:%d\n", Yscale_out_string(b[0], tr.x1, 0),
                    Yscale_out_string(b[1], tr.y1, 0), Yscale_out_string(b[2], tr.x2, 0), Yscale_out_string(b[3], tr.y2, 0),
                    d->net);
  }
  return reported;
}

}  // namespace

void ccg2tile_subnet(SUBNET *s) {
  CGRAPHNODE *n = nodesG[s->node];
  ROUTERPIN *A = s->a, *B = s->b;
  if (!A || !B) return;
  const int net = s->net, L = s->trunk_layer;
  const double y = node_position(s->node);
  auto vias = [&] {
    for (ROUTERPIN *p : {A, B})
      if (!pseudo(p) && p->layer >= 1 && p->layer != L) via_stack(L, p->layer, p->x, y, net);
  };
  if (!s->jog && is_a_jog(s, 0)) {
    double w = half_width(net, A->layer);
    if (w > max_via_w2(A->layer, 0, 1)) {
      vias();
    } else {
      metal(A->layer, net, {std::min(A->x, B->x) - w, y - w, std::max(A->x, B->x) + w, y + w});
      return;
    }
  } else if (!s->jog) {
    vias();
  }
  if (s->short_flag || L < 1) return;
  if (!s->jog) {
    ROUTERPIN *l = left_pin(s), *r = right_pin(s);
    const double w = half_width(net, L);
    double x1 = l->x - w, x2 = r->x + w;
    if (l->layer >= 1 && l->layer != L) x1 = l->x + via_geometry(l->layer, L, net, L).x2;
    if (r->layer >= 1 && r->layer != L) x2 = r->x + via_geometry(r->layer, L, net, L).x1;
    if (x1 < x2) metal(L, net, {x1, y - w, x2, y + w});
    return;
  }
  // A jog runs on its pins' layer.
  const double w = half_width(net, A->layer);
  double left = -w, right = w;
  auto near_track = [&](int other) {
    if (other < 1 || other > numsubnetsG) return false;
    SUBNET *o = subnetsG[other];
    return std::fabs(nodesG[o->node]->anc_w - n->anc_w) < via_w2(o->trunk_layer, A->layer, net, 0x22) + w;
  };
  if (near_track(A->in_subnet)) left = w;
  if (near_track(B->out_subnet)) right = -w;
  ROUTERPIN *l = A->x <= B->x ? A : B;
  const int layer = l->layer >= 1 ? l->layer : A->layer;
  YRECT wire{std::min(A->x, B->x) + left, y - w, std::max(A->x, B->x) + right, y + w};
  if (layer < 1 || wire.x2 - wire.x1 < kChannelEqual) return;
  if (jog_would_short(wire, layer, net)) {
    n->flags[1] |= NB_MAZE;
    return;
  }
  metal(layer, net, wire);
}

namespace {

// The slack of the free nodes spread: with max_space each node takes the
// end of its free range that leaves the most room, with min_wire the height
// of its first pin when that lies within it.
void distribute_slack() {
  const double H = nodesG[bottom_nodeG]->anc_w;
  for (int i = 1; i <= numnodesG; i++) {
    CGRAPHNODE *n = nodesG[i];
    n->flags[0] &= ~(NA_TENT_ANC | NA_TENT_DEC | NA_SETTLED);
    n->t_anc_w = n->anc_w, n->t_dec_w = n->dec_w;
  }
  for (;;) {
    int chosen = 0;
    double least = kChannelFar;
    for (int i = 3; i <= numnodesG; i++) {
      CGRAPHNODE *n = nodesG[i];
      if (n->kind & 3 || n->kind == NODE_FREE || (n->flags[0] & NA_SETTLED)) continue;
      if (n->group && n->edges[2].empty()) {
        n->flags[0] |= NA_SETTLED;
        continue;
      }
      // Edge weights are whole units rounded up and the height was rounded
      // to the scale: a path may exceed it by a unit per node.
      double slack = H - n->dec_w - n->anc_w;
      if (slack < -numnodesG - kChannelEqual) Ymessage_print2(YMSG_ERROR, "calc_node_slacks", "Slack < 0.\n");
      if (slack < least) least = slack, chosen = i;
    }
    if (!chosen) return;
    CGRAPHNODE *n = nodesG[chosen];
    const double a = n->anc_w, d = n->dec_w;
    if (compact_dirG == 3) {
      if (a < d)
        n->dec_w = H - a;
      else
        n->anc_w = H - d;
    } else if (n->subnet && n->subnet->a) {
      const double o = regionTG - middle_y(n->subnet->a);
      if (a <= o && o <= H - d)
        n->anc_w = o, n->dec_w = H - o;
      else if (std::fabs(o - a) < std::fabs(o - (H - d)))
        n->dec_w = H - a;
      else
        n->anc_w = H - d;
    }
    for (int round = 0; round <= n_fixTnodeG + n_fixBnodeG; round++) {
      bool changed = false;
      if (n->anc_w != a) changed |= update_anc_weight_in_vcg_node(0, chosen, n->anc_w, 1) >= 0;
      if (n->dec_w != d) changed |= update_dec_weight_in_vcg_node(0, chosen, n->dec_w, 1) >= 0;
      if (!adjust_fixed_node_weights(nullptr) || !changed) break;
    }
    update_weight_in_vcg_node();
    n->flags[0] |= NA_SETTLED;
    if (n->group && !n->edges[2].empty())
      for (int m = n->group, guard = numnodesG; m && m != chosen && guard-- > 0; m = nodesG[m]->group)
        nodesG[m]->anc_w = n->anc_w, nodesG[m]->dec_w = n->dec_w;
  }
}

void clear_channel() {
  YRECT t{}, b{};
  if (!top_row_position(&t.x1, &t.y1, &t.x2, &t.y2) || !bot_row_position(&b.x1, &b.y1, &b.x2, &b.y2)) return;
  YRECT box{std::min(t.x1, b.x1), std::min(t.y1, b.y1), std::max(t.x2, b.x2), std::max(t.y2, b.y2)};
  for (int L = 1; L <= tech()->nrouting; L++) tile_clear_area(rtilesG[L], box, true, [](const TILEDATA *) { return true; });
  if (channel_slotsG.add_instances) channel_slotsG.add_instances();
}

}  // namespace

double node_position(int i) {
  CGRAPHNODE *n = nodesG[i];
  if (compact_dirG == 1) return regionTG - nodesG[bottom_nodeG]->anc_w + n->dec_w;
  return regionTG - n->anc_w;
}

ViaRectangle via_geometry(int a, int b, int, int layer) {
  RouterTech *t = tech();
  int lower = std::min(a, b);
  RouterVia *via = lower >= 1 && lower <= t->nrouting && t->up_via_count[lower] > 0 ? t->up_vias[lower][1] : nullptr;
  if (!via) return {0, 0, 0, 0};
  if (layer == via->upper) return via->upper_rect;
  if (layer == via->cut) return via->cut_rect;
  if (layer != via->lower) Ymessage_print2(YMSG_ERROR, "via_geometry", "Layer:%d is not in via stack\n", layer);
  return via->lower_rect;
}

void ccg2tile() {
  clear_channel();
  if (std::fabs(nodesG[bottom_nodeG]->anc_w - (regionTG - regionBG)) >= kChannelEqual) fit_channel_height();
  remove_excess_doglegs();
  add_keepins();
  if (channel_slotsG.add_virtual_keepins) channel_slotsG.add_virtual_keepins(0);
  if (compact_dirG == 2 || compact_dirG == 3) distribute_slack();
  // A pin a subnet ends on gets its vertical also when a reset of a trial
  // took its layer's fixing back: a short subnet drawn as a jog on the
  // pins' layer reaches the pin only through it.
  for (int i = 1; i <= numpinsG; i++) {
    ROUTERPIN *p = router_pin(garrayG[i]);
    if (p && ((p->cflags & PINC_LAYER_FIXED) || p->in_subnet || p->out_subnet) && !pseudo(p) && p->kind != 2)
      pin_vertical(p, false);
  }
  if (dogleg_pin_treeG)
    for (void *d = Yrbtree_enumerate(dogleg_pin_treeG, 1); d; d = Yrbtree_enumerate(dogleg_pin_treeG, 0))
      pin_vertical(static_cast<ROUTERPIN *>(d), true);
  // Subnets left to the maze router keep their pins' links, but are out of
  // the drawing meanwhile.
  std::vector<SUBNET *> maze;
  for (int i = 1; i <= numsubnetsG; i++) {
    SUBNET *s = subnetsG[i];
    if (!s->node || !(nodesG[s->node]->flags[1] & NB_MAZE)) continue;
    maze.push_back(s);
    if (s->a) s->a->out_subnet = 0;
    if (s->b) s->b->in_subnet = 0;
  }
  for (int i = 1; i <= numsubnetsG; i++) {
    SUBNET *s = subnetsG[i];
    if (s->node && !(nodesG[s->node]->flags[1] & NB_MAZE)) ccg2tile_subnet(s);
  }
  for (SUBNET *s : maze) {
    if (s->a) s->a->out_subnet = s->index;
    if (s->b) s->b->in_subnet = s->index;
  }
}
