// Doglegs: a virtual pin inside the channel splits a subnet in two, so that
// its halves may take different tracks.  They break cycles of the vertical
// constraints, lower the channel, and are merged back when both halves end
// on one track.
#include <algorithm>
#include <cmath>

#include "channel.h"
#include "planes.h"
#include "ydeck.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

namespace {

// Only grows, so a number is not reused after its pin is deleted; compare_dogleg_pins orders the
// pins by it.
int dogleg_seqS = 0;
// Null until dogleg_add records a split. dogleg_undo hands the deck to its caller and clears this,
// so the next record starts a new one.
YDECK *undo_deckS = nullptr;

RouterTech *tech() { return router_tech(); }

int layer_of(const ROUTERPIN *p) { return p->layer > 0 ? p->layer : tech()->vertical_layers[1]; }

// The free column ranges within [lo, hi]: no pin's via column lies there.
std::vector<std::pair<double, double>> find_free_area(double lo, double hi) {
  YINTERVAL *used = Yinterval_init(nullptr, nullptr);
  auto add_pin = [&](ROUTERPIN *p) {
    int L = layer_of(p);
    // A new via needs its own room beside the pin: x 10, half width 1 and spacing 2 block columns
    // 7 to 13.
    double v = max_via_w2(L, 0, 1), s = common_spacing(L, pin_net(p), 0);
    double a = p->x - v - s, b = p->x + v + s;
    if (std::isnan(a) || std::isnan(b)) Ymessage_print2(YMSG_ERROR, "find_free_area", "Pin extent is incorrect.\n");
    Yinterval_insert2(used, a, b, nullptr);
  };
  // Both the netlist's pins and the doglegs made so far block columns, so a second dogleg cannot
  // land on the first.
  for (int i = 1; i <= numpinsG; i++)
    if (ROUTERPIN *p = router_pin(garrayG[i])) add_pin(p);
  if (dogleg_pin_treeG)
    for (void *d = Yrbtree_enumerate(dogleg_pin_treeG, 1); d; d = Yrbtree_enumerate(dogleg_pin_treeG, 0))
      add_pin(static_cast<ROUTERPIN *>(d));
  // The blocked ranges may overlap; they are merged first, and what is left between lo and hi is
  // free.
  YINTERVAL *merged = Yinterval_compact(used);
  YINTERVAL *free = Yinterval_complement(merged, lo, hi);
  std::vector<std::pair<double, double>> out;
  double a, b;
  for (void *d = Yinterval_enumerate2(free, 1, &a, &b); d; d = Yinterval_enumerate2(free, 0, &a, &b)) out.emplace_back(a, b);
  Yinterval_free(free, nullptr, nullptr);
  Yinterval_free(merged, nullptr, nullptr);
  Yinterval_free(used, nullptr, nullptr);
  return out;
}

// Two via half widths plus one spacing, measured on layer 1; used only to express lengths in
// tracks.
double pitch_of_tracks() { return 2 * max_via_w2(1, 1, 1) + common_spacing(1, 0, 0); }

void release_dogleg_pin(ROUTERPIN *p) {
  Ymalloc_free(p->pin);
  p->pin = nullptr;
  // The routing record stays: snapshot copies still point at it.
}

// Removes an index from a net's subnet list: the last entry takes its place.
void drop_from_net(int net, int index) {
  RouterNet *n = rnet(net);
  for (int k = 1; k <= n->nsubnets; k++)
    if (n->subnets[k] == index) {
      // The order of the list is not kept: dropping 4 from 4, 7, 9 leaves 9, 7.
      n->subnets[k] = n->subnets[n->nsubnets];
      n->nsubnets--;
      return;
    }
}

}  // namespace

// Earlier pins sort first. Numbers start at 1, so the difference cannot overflow.
int compare_dogleg_pins(const void *a, const void *b) {
  return static_cast<const ROUTERPIN *>(a)->seq - static_cast<const ROUTERPIN *>(b)->seq;
}

// Needs both end pins. With a at 30, b at 10 and a pitch of 4 the length is 5 and a_right_of_b is
// set; a pitch of 0 gives length 0.
void subnet_track_length(SUBNET *s) {
  double d = s->b->x - s->a->x, pitch = pitch_of_tracks();
  s->length = pitch > 0 ? std::fabs(d) / pitch : 0;
  s->a_right_of_b = d < 0;
}

// Mode 1 goes near an end pin, mode 2 to the middle of the widest free range, and mode 4 tries
// both and then the whole region. Returns -kChannelFar if nothing fits, which callers must test
// for.
double dogleg_position(double xlow, double xhigh, SUBNET *s, int mode) {
  RouterTech *t = tech();
  double w = 0;
  for (int hi = 1; hi <= t->nhorizontal; hi++) w = std::max(w, max_via_w2(t->horizontal_layers[hi], 0, 1));
  // A range must hold a full via, two half widths, whichever horizontal layer the trunk gets
  // later.
  auto qualifies = [&](const std::pair<double, double> &r) { return r.second - r.first >= 2 * w; };
  if (mode == 1 || mode == 4) {
    double best = kChannelFar, x = -kChannelFar;
    for (auto &r : find_free_area(xlow, xhigh)) {
      if (!qualifies(r)) continue;
      for (ROUTERPIN *p : {left_pin(s), right_pin(s)}) {
        double d = p->x < r.first ? r.first - p->x : p->x > r.second ? p->x - r.second : 0;
        // The dogleg sits one via half width inside the range's edge nearer to the pin. For a
        // range 10..20, a pin at 4 and w = 1, the distance is 6 and x is 11. On equal distances
        // the first one found stays.
        if (d < best) best = d, x = std::fabs(r.first - p->x) < std::fabs(r.second - p->x) ? r.first + w : r.second - w;
      }
    }
    if (x != -kChannelFar) return x;
  }
  if (mode == 2 || mode == 4) {
    auto ranges = find_free_area(xlow, xhigh);
    double widest = -1;
    for (auto &r : ranges)
      if (qualifies(r)) widest = std::max(widest, r.second - r.first);
    // The first range as wide as the widest wins; if none qualifies, nothing is returned here and
    // mode 4 goes on.
    for (auto &r : ranges)
      if (qualifies(r) && std::fabs(r.second - r.first - widest) < kChannelEqual) return (r.first + r.second) / 2;
  }
  if (mode == 4) {
    double best = kChannelFar, x = -kChannelFar;
    for (auto &r : find_free_area(regionLG, regionRG)) {
      if (!qualifies(r)) continue;
      // Negative if the range overlaps the subnet, else the distance between them: range 30..40
      // against subnet 5..20 gives 30 - 20 = 10, and with w = 1 the dogleg goes to 31, at the side
      // facing the subnet.
      double gap = std::max(r.first, xlow) - std::min(r.second, xhigh);
      if (gap < best)
        best = gap, x = std::fabs(r.first - xhigh) < std::fabs(r.second - xlow) ? r.first + w : r.second - w;
    }
    return x;
  }
  return -kChannelFar;
}

ROUTERPIN *dogleg_new_pin(int net) {
  auto *p = YCALLOC(1, ROUTERPIN);
  auto *g = YCALLOC(1, RouterGpin);
  g->net = net;
  g->router = p;
  p->pin = g;
  p->layer = 1;
  p->kind = 2;
  // Must be set before the insertion, because the tree orders the pins by it.
  p->seq = ++dogleg_seqS;
  Yrbtree_insert(dogleg_pin_treeG, p);
  return p;
}

// The old subnet keeps pin a and now ends at p; the new one starts at p and takes over pin b. The
// new subnet has no graph node yet, so dogleg_new_node must follow before its node is used.
int dogleg_split_subnet(SUBNET *s, ROUTERPIN *p, double x) {
  int index = numsubnetsG + 1;
  subnetsG = YVECTOR_REALLOC(subnetsG, 1, index, SUBNET *);
  SUBNET *n = subnetsG[index] = YCALLOC(1, SUBNET);
  numsubnetsG = index;
  n->index = index;
  n->net = s->net;
  n->state[0] = n->state[1] = 0;
  s->jog = n->jog = 0;
  s->short_flag = n->short_flag = 0;
  // Both halves go back to trunk layer 1 with cleared flags, since choices made for the whole
  // subnet need not hold for a half.
  s->trunk_layer = n->trunk_layer = 1;
  n->trunk_width = s->trunk_width;
  n->b = s->b;
  // The old end pin must point to the new subnet, or walks from that pin would still reach the
  // first half.
  n->b->in_subnet = index;
  p->in_subnet = s->index;
  p->out_subnet = index;
  s->b = p;
  n->a = p;
  p->x = x;
  // A pin whose layer is fixed keeps it; others return to the first vertical layer.
  if (!(n->b->cflags & PINC_LAYER_FIXED)) n->b->layer = tech()->vertical_layers[1];
  // The contours are computed only now, after the pin has its x and both subnets have their ends.
  if (channel_slotsG.pin_contour) channel_slotsG.pin_contour(p);
  subnet_track_length(s);
  subnet_track_length(n);
  if (channel_slotsG.subnet_contour) channel_slotsG.subnet_contour(s), channel_slotsG.subnet_contour(n);
  RouterNet *net = rnet(s->net);
  net->subnets = YVECTOR_REALLOC(net->subnets, 1, net->nsubnets + 1, int);
  net->subnets[++net->nsubnets] = index;
  return index;
}

void dogleg_new_node(SUBNET *n) {
  int i = node_allocate(numnodesG + 1);
  // A negative result means the number was not available; the second try goes past the nodes made
  // so far.
  if (i < 0) i = node_allocate(nodes_made() + 1);
  nodesG[i]->kind = NODE_SUBNET;
  nodesG[i]->subnet = n;
  numnodesG = std::max(numnodesG, i);
  n->node = i;
}

// Returns the index of the new half, or 0 if there was no split. Mode 8 takes the caller's x;
// other modes ignore it and search.
int dogleg_add(SUBNET *s, int mode, int record, double x) {
  if (mode != 8) x = dogleg_position(s->xmin, s->xmax, s, mode);
  // Tested before anything is allocated, so a failed call leaves the subnets and the graph as they
  // were.
  if (x == -kChannelFar || !s->a || !s->b) return 0;
  ROUTERPIN *p = dogleg_new_pin(s->net);
  int second = dogleg_split_subnet(s, p, x);
  dogleg_new_node(subnetsG[second]);
  if (record) {
    if (!undo_deckS) undo_deckS = Ydeck_init();
    Ydeck_enqueue(undo_deckS, new DoglegRecord{s->index, second, x});
  }
  return second;
}

// The reverse of a split: s takes back n's end pin, and the virtual pin, n's node and n itself go.
// Indices held elsewhere may be stale afterwards, because the last subnet can be renumbered.
void dogleg_delete(SUBNET *s, SUBNET *n) {
  ROUTERPIN *p = n->a;
  s->b = n->b;
  s->b->in_subnet = s->index;
  if (s->a) s->a->out_subnet = s->index;
  if (p && p->kind == 2) {
    if (Yrbtree_deleteItem(dogleg_pin_treeG, p, nullptr))
      release_dogleg_pin(p);
    else
      Ymessage_print2(YMSG_ERROR, "dogleg_delete", "Could not delete dogleg pin.\n");
  } else {
    Ymessage_print2(YMSG_ERROR, "dogleg_delete", "Pin is not a dogleg virtual pin.\n");
  }
  subnet_track_length(s);
  int node = n->node, ni = n->index;
  CGRAPHNODE *nd = nodesG[node];
  // Loops over copies, because deleting edges changes the lists being walked. The neighbours'
  // entries have to go before the node does, or they would lead to a freed number.
  for (CGRAPHEDGE *e : std::vector<CGRAPHEDGE *>(nd->edges[2])) graph_del_edge(e->to, node, 1, -1);
  for (CGRAPHEDGE *e : std::vector<CGRAPHEDGE *>(nd->edges[1])) {
    save_edge(e);
    graph_del_edge(e->to, node, 2, -1);
  }
  for (CGRAPHEDGE *e : std::vector<CGRAPHEDGE *>(nd->edges[0])) {
    save_edge(e);
    graph_del_edge(e->to, node, 0, -1);
  }
  node_deallocate(node);
  int net = n->net;
  // The array stays dense: the last subnet moves into the gap. Removing 5 of 9 turns subnet 9 into
  // 5, and its pins and its net's list must follow. Its graph node holds a pointer, not an index,
  // and needs no change.
  if (ni != numsubnetsG) {
    SUBNET *last = subnetsG[numsubnetsG];
    int old = last->index;
    subnetsG[ni] = last;
    last->index = ni;
    if (last->a) last->a->out_subnet = ni;
    if (last->b) last->b->in_subnet = ni;
    RouterNet *ln = rnet(last->net);
    for (int k = 1; k <= ln->nsubnets; k++)
      if (ln->subnets[k] == old) ln->subnets[k] = ni;
  }
  // Records above the design's own subnets are single allocations.
  if (ni > min_subnetsG) Ymalloc_free(n);
  numsubnetsG--;
  // If the moved subnet belongs to the same net, the list briefly holds ni twice; dropping either
  // entry leaves the right one.
  drop_from_net(net, ni);
}

// Takes a subnet out of the constraint graph so that it can be constrained afresh. The optional
// set collects the neighbours that lost an edge.
void dogleg_delete_subnet_edges(SUBNET *s, YDECK *deck, YSET *set) {
  s->state[0] = 0;
  for (ROUTERPIN *p : {s->a, s->b}) {
    if (!p) continue;
    int other;
    if (p->in_subnet == s->index)
      other = p->out_subnet;
    else if (p->out_subnet == s->index)
      other = p->in_subnet;
    else {
      Ymessage_print2(YMSG_ERROR, "dogleg_reset_pin", "Subnet is not member of pin.\n");
      other = 0;
    }
    // The pin is shared with another subnet that still has state[0] set, so its layer must stay.
    if (other && other <= numsubnetsG && subnetsG[other]->state[0]) continue;
    p->cflags &= ~(PINC_LAYER_FIXED | PINC_LAYER_CHOSEN);
  }
  int node = s->node;
  if (deck) {
    for (YCARD *c = deck->top; c != Ydeck_sentinel();) {
      YCARD *next = c->down;
      auto *e = static_cast<CGRAPHEDGE *>(c->data);
      // Must happen before the edges are deleted, as it reads their ends. The cards stay in the
      // deck with null data, which its readers have to skip.
      if (e && (e->from == node || e->to == node)) c->data = nullptr;
      c = next;
    }
  }
  CGRAPHNODE *n = nodesG[node];
  for (int tree : {2, 1}) {
    // An edge in tree 2 has its mirror in the neighbour's tree 1 and the other way round. Both are
    // saved before they are deleted.
    int back = tree == 2 ? 1 : 2;
    for (CGRAPHEDGE *e : std::vector<CGRAPHEDGE *>(n->edges[tree])) {
      int to = e->to;
      save_edge(e);
      if (CGRAPHEDGE *m = find_edge(nodesG[to], back, node)) save_edge(m);
      if (!graph_del_edge(node, to, tree, -1))
        Ymessage_print2(YMSG_ERROR, "dogleg_delete_subnet_edges", "Couldn't delete edge %d=>%d\n", node, to);
      graph_del_edge(to, node, back, -1);
      if (set) Yset_add(set, to);
    }
  }
  for (CGRAPHEDGE *e : std::vector<CGRAPHEDGE *>(n->edges[0])) {
    int to = e->to;
    save_edge(e);
    graph_del_edge(node, to, 0, -1);
    graph_del_edge(to, node, 0, -1);
  }
  // An old minimum left here would still hold the trunk off the channel edge when
  // insert_subnet_constraints runs again.
  n->bot_edge_w = n->top_edge_w = n->bot_edge_min = n->top_edge_min = 0;
}

// Picks the subnet to split so that a cycle breaks: s itself unless it is short, else the first
// neighbour in tree 1 that is also among the node's ancestors, which closes the loop. Returns 0 if
// there is none, or if that one is short or no subnet.
int dogleg_determine_cycle(SUBNET *s) {
  if (!s->short_flag) return s->index;
  CGRAPHNODE *n = nodesG[s->node];
  for (CGRAPHEDGE *e : n->edges[1])
    if (n->anc.has(e->to)) {
      SUBNET *t = nodesG[e->to]->subnet;
      return t && !t->short_flag ? t->index : 0;
    }
  return 0;
}

void remove_excess_doglegs() {
  // Collected first, because dogleg_delete removes pins from the tree being walked.
  std::vector<ROUTERPIN *> pins;
  for (void *d = Yrbtree_enumerate(dogleg_pin_treeG, 1); d; d = Yrbtree_enumerate(dogleg_pin_treeG, 0))
    pins.push_back(static_cast<ROUTERPIN *>(d));
  for (ROUTERPIN *p : pins) {
    // Looked up anew for each pin, since an earlier merge may have renumbered the subnets.
    SUBNET *s = subnetsG[p->in_subnet], *n = subnetsG[p->out_subnet];
    CGRAPHNODE *a = nodesG[s->node], *b = nodesG[n->node];
    // Equal distances to both channel edges on the same layer put both halves on one track, so the
    // dogleg gains nothing.
    if (std::fabs(a->anc_w - b->anc_w) < kChannelEqual && std::fabs(a->dec_w - b->dec_w) < kChannelEqual &&
        s->trunk_layer == n->trunk_layer)
      dogleg_delete(s, n);
  }
}

// Walks the deck against the direction of dogleg_reconstruct, so that splits built on one another
// come off in reverse and the recorded indices still fit. The caller owns the returned deck; null
// means nothing was recorded.
YDECK *dogleg_undo() {
  YDECK *d = undo_deckS;
  undo_deckS = nullptr;
  if (!d) return nullptr;
  for (YCARD *c = d->bottom; c != Ydeck_sentinel(); c = c->up) {
    auto *r = static_cast<DoglegRecord *>(c->data);
    dogleg_delete(subnetsG[r->first], subnetsG[r->second]);
  }
  return d;
}

void dogleg_reconstruct(SUBNET *, YDECK *deck, YSET *set) {
  if (!deck) return;
  for (YCARD *c = deck->top; c != Ydeck_sentinel(); c = c->down) {
    auto *r = static_cast<DoglegRecord *>(c->data);
    SUBNET *s = subnetsG[r->first];
    // The edges describe the undivided subnet and must go before it is split again; the neighbours
    // land in the set.
    dogleg_delete_subnet_edges(s, nullptr, set);
    ROUTERPIN *p = dogleg_new_pin(s->net);
    int second = dogleg_split_subnet(s, p, r->x);
    dogleg_new_node(subnetsG[second]);
  }
}

// Frees the records along with the deck, so it must come after any dogleg_reconstruct from it.
// Null is accepted.
void dogleg_free(YDECK *deck) {
  if (!deck) return;
  while (Ydeck_size(deck)) delete static_cast<DoglegRecord *>(Ydeck_pop(deck));
  Ydeck_free(deck);
}
