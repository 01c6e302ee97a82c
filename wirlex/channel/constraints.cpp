// The constraints a subnet's trunk layer implies: its edges to the top and
// bottom of the channel, the vertical constraints against the trunks of
// neighbouring pins of other nets, the via stacks that pass another pin's
// layer, and the obstacles next to its pins.
#include <algorithm>
#include <cmath>

#include "channel.h"
#include "planes.h"
#include "yinterval.h"
#include "ymessage.h"

namespace {

// Reports 1 to 29 are printed with both pins, the 30th gives way to a single notice, and later
// ones are silent.
constexpr int kVcWarningCap = 30;
// Goes on counting after the printing stops, so vc_warnings() returns the number of congested
// pairs met, not of messages printed. Pairs reported as errors are not counted.
int vc_warningsS = 0;

RouterTech *tech() { return router_tech(); }

// Directions 1 and 2 mirror each other: 1 says that the first of a pair lies above the second, 2
// that it lies below.
int opposite(int direction) { return direction == 2 ? 1 : 2; }

// A pin's layer for the constraints: below 1 the first vertical layer.
int assigned_layer(const ROUTERPIN *p) { return p->layer > 0 ? p->layer : tech()->vertical_layers[1]; }

// A kind that is set wins; only a pin without one is judged by its end, where end 3 counts as kind
// 3.
int pin_kind(const ROUTERPIN *p) { return p->kind ? p->kind : p->end == 3 ? 3 : 0; }

// Net numbers outside 1..numnetsG, such as 0, fall back to the layer's default half width instead
// of indexing the net array.
double net_half_width(int net, int layer) {
  if (net >= 1 && net <= numnetsG && (netarrayG[net]->flags & NETF_OWN_WIDTH)) return special_net_width(net, layer) / 2;
  return tech()->half_width[layer];
}

// Node 0 means no node and is never cyclic.
bool cyclic(int node) { return node > 0 && (nodesG[node]->flags[0] & NA_CYCLIC); }

// The pin's subnets: the one it ends (pin B) and the one it starts (pin A).
SUBNET *first_subnet(const ROUTERPIN *p) { return p->in_subnet ? subnetsG[p->in_subnet] : nullptr; }
SUBNET *second_subnet(const ROUTERPIN *p) { return p->out_subnet ? subnetsG[p->out_subnet] : nullptr; }

void print_pin_line(const ROUTERPIN *p, int level) {
  char a[64], b[64], c[64], d[64];
  Ymessage_print2(level, nullptr, "  pin:%d net:%d @ (%s,%s) (%s,%s)\n", p->position, pin_net(p),
                  Yscale_out_string(a, p->left, 0), Yscale_out_string(b, p->top, 0), Yscale_out_string(c, p->right, 0),
                  Yscale_out_string(d, p->bottom, 0));
}

}  // namespace

int vc_warnings() { return vc_warningsS; }

// The widest via that a stack spanning low..high puts on this layer. For a stack 1..3, layer 2
// takes the larger of its vias to 1 and to 3, while layer 1 looks only at the via to 2. A stack of
// one layer has no via and gives 0.
double stack_via_half_width(int layer, int low, int high, SUBNET *s) {
  double w = 0;
  if (low < layer) w = std::max(w, via_w2(layer, layer - 1, s->net, 2));
  if (layer < high) w = std::max(w, via_w2(layer, layer + 1, s->net, 2));
  return w;
}

// Half the room the pin's via to its trunk may need on the pin's layer, at least the layer's
// default half width. Only subnets with state[1] set count; a pin without such a subnet gives 0,
// so is_vc then reserves no via room for it.
double max_via_rule(ROUTERPIN *p) {
  double best = 0;
  bool any = false;
  for (SUBNET *s : {first_subnet(p), second_subnet(p)}) {
    if (!s || !s->state[1]) continue;
    any = true;
    double v = via_w2(assigned_layer(p), s->trunk_layer, s->net, 3);
    if (v > 0) best = std::max(best, v);
    best = std::max(best, tech()->half_width[assigned_layer(p)]);
  }
  return any ? best : 0;
}

void insert_subnet_constraints(SUBNET *s, int committed) {
  // The pins go first: pin_side_constraint may leave a top_edge_min in this subnet's node, and the
  // distance to the top edge below has to respect it.
  if (s->a) pin_constraints(s->a, committed);
  if (s->b) pin_constraints(s->b, committed);
  int L = s->trunk_layer;
  CGRAPHNODE *n = nodesG[s->node];
  if (s->a && s->b) trunk_y_range(s);
  double v = max_via_w2(L, 1, 2), sp = common_spacing(L, s->net, 0), pitch = tech()->pitch[L];
  double t = ruvedir_mode() ? (regionTG - n->high) + pitch : (regionTG - n->high) + sp + v;
  // With regionTG 100, high 90, spacing 2 and via 3 the distance is 10 + 2 + 3 = 15; a
  // top_edge_min of 18 raises it to 18.
  t = std::max(t, n->top_edge_min);
  n->top_edge_w = t;
  add_vertical_pair(top_nodeG, s->node, t, committed, 2, 0);
  double b = ruvedir_mode() ? pitch + n->low - regionBG : std::max(sp + v + n->low - regionBG, n->bot_edge_min);
  n->bot_edge_w = b;
  add_vertical_pair(s->node, bottom_nodeG, b, committed, 2, 0);
}

void pin_constraints(ROUTERPIN *p, int committed) {
  assign_obs_vc_to_pin(p, committed);
  int b = p->vcons;
  // The neighbours may fall off either end of vconspinsG; both tests answer -1 for such an index,
  // so no bounds check is needed here.
  for (int n : {b - 1, b + 1}) {
    if (int r = is_vc(b, n); r != -1) vc_edges(b, n, r, committed);
    // The stack test is one-sided, as it asks whether the first pin's stack passes the second
    // pin's layer, so it runs both ways round. is_vc needs one call because vc_edges enters its
    // edges at both ends.
    if (int r = is_pinstack_vc(b, n); r != -1) pinstack_constraint(b, n, r, committed);
    if (int r = is_pinstack_vc(n, b); r != -1) pinstack_constraint(n, b, r, committed);
  }
}

// Returns 1 if the trunk of pin i must lie above that of pin j, 2 if below, and -1 if there is no
// constraint or no order can be chosen.
int is_vc(int i, int j) {
  if (i < 1 || j < 1 || i > numvpinsG || j > numvpinsG) return -1;
  ROUTERPIN *P = vconspinsG[i], *Q = vconspinsG[j];
  int np = pin_net(P), nq = pin_net(Q);
  if (np == nq || pin_kind(P) == 3 || pin_kind(Q) == 3) return -1;
  int L = assigned_layer(P);
  if (L != assigned_layer(Q)) return -1;
  double d = std::fabs(P->x - Q->x);
  double wp = net_half_width(np, L), wq = net_half_width(nq, L);
  double mp = max_via_rule(P), mq = max_via_rule(Q);
  double s = std::max(common_spacing(L, np, 0), common_spacing(L, nq, 0));
  // Each wire must clear the other pin's via. With half widths 1 and 1, spacing 2 and via rules mp
  // 1.5 and mq 2, need is max(1 + 2 + 2, 1 + 2 + 1.5) = 5: pins 4.9 apart are constrained, pins 5
  // apart are not.
  double need = ruvedir_mode() ? 2 * tech()->pitch[L] : std::max(wp + s + mq, wq + s + mp);
  if (d >= need) return -1;
  bool ptop = pin_on_top(P), qtop = pin_on_top(Q);
  // On opposite edges the order is forced: the trunk of the top pin stays above, or its vertical
  // wire would run into the other one.
  if (ptop != qtop) return ptop ? 1 : 2;
  // Both pins are on the same side, so only a clear vertical offset can order them. With s = 2, P
  // from 0 to 10 and Q from 20 to 30 span 30 > 4, and P->top <= Q->bottom makes P the lower one.
  if (std::max(P->top, Q->top) - std::min(P->bottom, Q->bottom) > 2 * s) return P->top <= Q->bottom ? 2 : 1;
  int level;
  // Here even the plain wires are too close, whatever vias are used, so it is an error and is
  // always printed. Otherwise only the vias are too wide, which is a capped warning.
  if (d < 2 * std::max(wp, wq) + s) {
    level = YMSG_ERROR;
    Ymessage_print2(level, "is_vc", "Intrinsic design rule problem between pins:\n");
  } else {
    ++vc_warningsS;
    if (vc_warningsS > kVcWarningCap) return -1;
    if (vc_warningsS == kVcWarningCap) {
      Ymessage_print2(YMSG_WARNING, "is_vc", "Too many vc warnings.  Now silent\n");
      return -1;
    }
    level = YMSG_WARNING;
    Ymessage_print2(level, "is_vc", "Oversize via congestion problem between pins:\n");
  }
  print_pin_line(P, level);
  print_pin_line(Q, level);
  return -1;
}

// Tells whether the via stack of pin i, on its way down through lower vertical layers, comes too
// close to pin j on one of them. Returns the same codes as is_vc.
int is_pinstack_vc(int i, int j) {
  RouterTech *t = tech();
  if (t->nvertical < 2 || i < 1 || j < 1 || i > numvpinsG || j > numvpinsG) return -1;
  ROUTERPIN *P = vconspinsG[i], *Q = vconspinsG[j];
  int e = t->vertical_pos[assigned_layer(P)];
  int np = pin_net(P), nq = pin_net(Q);
  // A pin on the first vertical layer has no vertical layer beneath it to pass.
  if (e <= 1 || np == nq || pin_kind(P) == 3 || pin_kind(Q) == 3) return -1;
  int lowest = P->pin ? std::max<int>(rpin(P->pin)->vertical, 1) : 1;
  for (int k = lowest; k <= e - 1; k++) {
    int V = t->vertical_layers[k];
    // Pin j counts only on the opposite edge and once its layer has been chosen, since an unchosen
    // layer could still change.
    if (V != assigned_layer(Q) || pin_on_top(P) == pin_on_top(Q) || !(Q->cflags & PINC_LAYER_CHOSEN)) continue;
    double d = std::fabs(P->x - Q->x);
    double wp = net_half_width(np, V), wq = net_half_width(nq, assigned_layer(Q));
    double s = std::max(common_spacing(V, np, 0), common_spacing(assigned_layer(Q), nq, 0));
    if (d >= wq + wp + s) return -1;
    return pin_on_top(P) ? 1 : 2;
  }
  return -1;
}

// Each pin may end one subnet and start another, so up to four pairs of trunks get edges. Subnets
// whose node is marked cyclic are left out.
void vc_edges(int i, int j, int direction, int committed) {
  ROUTERPIN *P = vconspinsG[i], *Q = vconspinsG[j];
  int mode = committed ? 1 : 2;
  for (SUBNET *s1 : {first_subnet(P), second_subnet(P)}) {
    if (!s1 || cyclic(s1->node)) continue;
    for (SUBNET *s2 : {first_subnet(Q), second_subnet(Q)}) {
      if (!s2 || cyclic(s2->node)) continue;
      int lo1 = std::min(s1->trunk_layer, assigned_layer(P)), hi1 = std::max(s1->trunk_layer, assigned_layer(P));
      int lo2 = std::min(s2->trunk_layer, assigned_layer(Q)), hi2 = std::max(s2->trunk_layer, assigned_layer(Q));
      // Stays -1 if the two stacks share no vertical layer; such a pair cannot collide and gets no
      // edge.
      double w = -1;
      for (int V = std::max(lo1, 1); V <= hi1; V++) {
        // Only vertical layers inside both spans matter. With a pin on layer 2 and its trunk on 3,
        // and the other pin on 2 with its trunk on 1, the spans 2..3 and 1..2 share layer 2. The
        // largest separation over the shared layers wins.
        if (!(tech()->direction[V] & 2) || V < lo2 || V > hi2) continue;
        double sep = ruvedir_mode() ? tech()->pitch[V]
                                    : stack_via_half_width(V, lo1, hi1, s1) + stack_via_half_width(V, lo2, hi2, s2) +
                                          common_spacing(V, s1->net, 0);
        w = std::max(w, sep);
      }
      if (w < 0) continue;
      // The edge is stored at both nodes with opposite directions; code that removes one must
      // remove its mirror as well.
      add_graph_edge(nodesG[s1->node], s2->node, direction, w, committed, mode, 0);
      add_graph_edge(nodesG[s2->node], s1->node, opposite(direction), w, committed, mode, 0);
      pin_side_constraint(s1->node, s2->node, P, Q, w, direction, committed);
    }
  }
}

// Keeps a trunk clear of the neighbouring pin itself, not just of that pin's trunk, by a distance
// to the channel edge on which the pin sits. Fixed nodes are left out, since only subnets have
// edge distances to adjust.
void pin_side_constraint(int first, int second, ROUTERPIN *first_pin, ROUTERPIN *second_pin, double w,
                         int direction, int committed) {
  if (assigned_layer(first_pin) != assigned_layer(second_pin)) return;
  if (nodesG[first]->kind != NODE_SUBNET || nodesG[second]->kind != NODE_SUBNET) return;
  int upper = direction == 1 ? first : second, lower = direction == 1 ? second : first;
  ROUTERPIN *upper_pin = direction == 1 ? first_pin : second_pin, *lower_pin = direction == 1 ? second_pin : first_pin;
  int layer = assigned_layer(first_pin);
  if (!pin_on_top(lower_pin)) {
    double m = (lower_pin->bottom + lower_pin->top) / 2;
    if (ruvedir_mode()) m = _Ygridy_down(&router_tech()->layer_grids[layer], m);
    // With w = 4, a pin from 0 to 2 and regionBG 0, the middle is 1 and the upper trunk stays at
    // least 5 above the bottom.
    double l = w + (m - regionBG);
    add_vertical_pair(upper, bottom_nodeG, l, committed, 2, 0);
    nodesG[upper]->bot_edge_min = l;
  }
  if (pin_on_top(upper_pin)) {
    double m = (upper_pin->bottom + upper_pin->top) / 2;
    if (ruvedir_mode()) m = _Ygridy_up(&router_tech()->layer_grids[layer], m);
    double o = w + (regionTG - m);
    add_vertical_pair(top_nodeG, lower, o, committed, 2, 0);
    nodesG[lower]->top_edge_min = o;
  }
}

void assign_obs_vc_to_pin(ROUTERPIN *p, int committed) {
  int L = assigned_layer(p);
  // Virtual pins of doglegs have kind 2 and get no obstacle constraints, nor do pins of kind 3.
  if (pin_kind(p) == 2 || pin_kind(p) == 3 || !obstaclesG || !obstaclesG[L]) return;
  int net = pin_net(p);
  double s = common_spacing(L, net, 0) + (net_half_width(net, L) + tech()->half_width[L]) / 2;
  std::vector<CGRAPHNODE *> near;
  // The search keeps its place between calls (1 starts, 0 continues), so the matches are gathered
  // before any edge is added.
  for (CGRAPHNODE *f = find_fixed_node(p->x - s, p->x + s, L, 0, -1, 1); f;
       f = find_fixed_node(p->x - s, p->x + s, L, 0, -1, 0))
    near.push_back(f);
  for (CGRAPHNODE *f : near) {
    const CFIXEDNODE *g = f->fixed;
    // A shape of the pin's own net that overlaps or just touches it is part of the connection, not
    // an obstacle; touching gives a difference of 0, which passes.
    if (g->data && g->data->net == net && std::min(g->x2, p->right) - std::max(g->x1, p->left) >= 0 &&
        std::min(g->y2, p->top) - std::max(g->y1, p->bottom) >= 0)
      continue;
    // Seen from the obstacle: 2 puts it below the pin's trunks, 1 above them.
    int direction;
    if (f->kind == NODE_FIX_BOTTOM)
      direction = 2;
    else if (f->kind == NODE_FIX_TOP)
      direction = 1;
    else if (g->y2 < p->top)
      direction = 2;
    else if (g->y1 > p->bottom)
      direction = 1;
    else {
      // The obstacle overlaps the pin's height, so neither order is right; after the message it is
      // treated as lying below so that the graph still gets an edge.
      Ymessage_print2(YMSG_ERROR, "assign_obs_vc_to_pin", "Intrinsic design rule violation on net:%d.\n", net);
      direction = 2;
    }
    fixed_node_edges(f, p, direction, committed);
  }
}

void fixed_node_edges(CGRAPHNODE *f, ROUTERPIN *p, int direction, int committed) {
  if (f->flags[0] & NA_CYCLIC) return;
  int L = assigned_layer(p);
  double v = max_via_w2(L, 0, 2);
  for (SUBNET *s : {first_subnet(p), second_subnet(p)}) {
    if (!s) continue;
    if (cyclic(s->node)) {
      if (s == second_subnet(p)) return;
      continue;
    }
    // A subnet without a trunk layer yet is measured as if it were on layer 1.
    int g = s->trunk_layer > 0 ? s->trunk_layer : 1;
    double w = common_spacing(L, s->net, 0) + v + via_w2(g, L, s->net, 34);
    add_graph_edge(f, s->node, direction, w, committed, 2, 0);
    add_graph_edge(nodesG[s->node], f->index, opposite(direction), w, committed, 2, 0);
  }
}

// The stack of P becomes a fixed shape on Q's layer, and Q's subnets are then constrained against
// it like against any obstacle. The direction carries over unchanged because the fixed node stands
// in for P.
void pinstack_constraint(int i, int j, int direction, int committed) {
  ROUTERPIN *P = vconspinsG[i], *Q = vconspinsG[j];
  int L = assigned_layer(Q);
  int kind = pin_on_top(P) ? NODE_FIX_TOP : NODE_FIX_BOTTOM;
  // A node already there for this net is reused, so repeated calls do not pile up shapes.
  CGRAPHNODE *f = find_fixed_node(P->left, P->right, L, pin_net(P), kind, 1);
  if (!f) {
    RouterTech *t = tech();
    RouterVia *via = t->up_via_count[L] > 0 ? t->up_vias[L][1] : t->down_via_count[L] > 0 ? t->down_vias[L][1] : nullptr;
    double y = (P->bottom + P->top) / 2;
    // Used when the layer has no via: a unit box round the pin's centre, so x 10 and y 20 give
    // 9.5..10.5 by 19.5..20.5.
    CFIXEDNODE g{P->x - 0.5, y - 0.5, P->x + 0.5, y + 0.5, nullptr};
    if (via) {
      // The via has a rectangle on each of its two layers; take the one that lies on L.
      const ViaRectangle &r = via->lower == L ? via->lower_rect : via->upper_rect;
      g = {P->x + r.x1, y + r.y1, P->x + r.x2, y + r.y2, nullptr};
    }
    g.data = tiledata(TD_PIN, L, pin_net(P));
    f = create_fixed_node(g, L, kind, committed);
    if (!f) return;
  }
  fixed_node_edges(f, Q, direction, committed);
}
