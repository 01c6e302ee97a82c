// Snapshots of the channel router's working state: the graph's nodes and
// edges, the subnets, the dogleg pins and every router pin's subnet links.
// A restore recomputes what follows from geometry (contours, lengths, the
// edge weights to the boundary), so a snapshot holds only the rest.
#include <algorithm>
#include <cmath>
#include <map>

#include "channel.h"
#include "planes.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

// Copies the live graph into plain vectors that refer to subnets, pins and nodes by index, so a
// restore can rebuild records that were freed or added since. Dogleg pins are the exception and
// keep a pointer to their record. The restore runs in order of dependence: dogleg pins, pin links,
// subnets with their contours and net lists, nodes, then edges. It only reads the snapshot, which
// can be restored again until graph_state_free deletes it.
struct GRAPHSTATE {
  // The in_subnet and out_subnet of each router pin by its index in garrayG, 0 where the pin has
  // no router record.
  std::vector<int> ending, starting;  // 1..numpinsG, [0] unused
  struct Dogleg {
    ROUTERPIN *record;  // the live record, which lives as long as the run
    ROUTERPIN copy;
    int net;
  };
  std::vector<Dogleg> doglegs;
  struct Subnet {
    int a, b;  // pin indices: positive into garrayG, negative a dogleg pin
    int layer, swap, jog;
  };
  std::vector<Subnet> subnets;  // 1..count
  struct Node {
    int subnet, kind;
    double low, high, bot_min, top_min;
  };
  std::vector<Node> nodes;  // 1..count
  struct Edge {
    int from, to, fixed;
    double weight;
  };
  // directed holds the downward halves only, as add_vertical_pair makes the upward ones again.
  // undirected gets a pair from both of its ends.
  std::vector<Edge> directed, undirected;
};

namespace {

// Collects the pins before anything is done with them, so callers may free or change records
// without disturbing the enumeration.
std::vector<ROUTERPIN *> dogleg_pins() {
  std::vector<ROUTERPIN *> pins;
  if (dogleg_pin_treeG)
    for (void *d = Yrbtree_enumerate(dogleg_pin_treeG, 1); d; d = Yrbtree_enumerate(dogleg_pin_treeG, 0))
      pins.push_back(static_cast<ROUTERPIN *>(d));
  return pins;
}

// Releases every dogleg pin's owner record and empties the tree; the
// routing records stay for the snapshots that point at them.
void empty_dogleg_tree() {
  for (ROUTERPIN *p : dogleg_pins()) {
    Ymalloc_free(p->pin);
    p->pin = nullptr;
  }
  if (dogleg_pin_treeG) Yrbtree_empty(dogleg_pin_treeG);
}

void empty_edge_trees(CGRAPHNODE *n) {
  for (EdgeTree &t : n->edges) empty_edge_tree(t);
}

}  // namespace

GRAPHSTATE *graph_state_save() {
  auto *g = new GRAPHSTATE;
  for (int i = 1; i <= numnodesG; i++) {
    CGRAPHNODE *n = nodesG[i];
    for (CGRAPHEDGE *e : n->edges[1]) g->directed.push_back({e->from, e->to, e->fixed, e->weight});
    for (CGRAPHEDGE *e : n->edges[0]) g->undirected.push_back({e->from, e->to, e->fixed, e->weight});
  }
  g->nodes.resize(static_cast<size_t>(numnodesG) + 1);
  for (int i = 1; i <= numnodesG; i++) {
    CGRAPHNODE *n = nodesG[i];
    g->nodes[i] = {n->subnet ? n->subnet->index : 0, n->kind, n->low, n->high, n->bot_edge_min, n->top_edge_min};
  }
  int k = 0;
  for (ROUTERPIN *p : dogleg_pins()) {
    // Numbers the dogleg pins -1, -2 and so on in tree order. This must come before the record is
    // copied and before the subnets are saved, since both take the position from here.
    p->position = --k;
    g->doglegs.push_back({p, *p, pin_net(p)});
  }
  g->ending.assign(static_cast<size_t>(numpinsG) + 1, 0);
  g->starting = g->ending;
  for (int i = 1; i <= numpinsG; i++)
    if (ROUTERPIN *p = router_pin(garrayG[i])) g->ending[i] = p->in_subnet, g->starting[i] = p->out_subnet;
  g->subnets.resize(static_cast<size_t>(numsubnetsG) + 1);
  for (int i = 1; i <= numsubnetsG; i++) {
    SUBNET *s = subnetsG[i];
    g->subnets[i] = {s->a ? s->a->position : 0, s->b ? s->b->position : 0, s->trunk_layer, s->a_right_of_b, s->jog};
  }
  return g;
}

void graph_state_restore(GRAPHSTATE *g) {
  if (!g) return;
  // Dogleg pins.
  empty_dogleg_tree();
  std::map<int, ROUTERPIN *> by_index;
  for (const GRAPHSTATE::Dogleg &d : g->doglegs) {
    *d.record = d.copy;
    // The copied record still points at the owner it had at the save, which may be freed by now,
    // so it gets a new one.
    auto *owner = YCALLOC(1, RouterGpin);
    owner->net = d.net;
    owner->router = d.record;
    d.record->pin = owner;
    Yrbtree_insert(dogleg_pin_treeG, d.record);
    by_index[d.record->position] = d.record;
  }
  // Pin links.
  for (int i = 1; i <= numpinsG && i < static_cast<int>(g->ending.size()); i++)
    if (ROUTERPIN *p = router_pin(garrayG[i])) p->in_subnet = g->ending[i], p->out_subnet = g->starting[i];
  // Subnets.
  int count = static_cast<int>(g->subnets.size()) - 1;
  // Subnet records are freed or added until the array matches the snapshot; added ones start
  // zeroed.
  if (count < numsubnetsG) {
    for (int i = std::max(count + 1, min_subnetsG + 1); i <= numsubnetsG; i++) Ymalloc_free(subnetsG[i]);
    subnetsG = YVECTOR_REALLOC(subnetsG, 1, std::max(count, 1), SUBNET *);
  } else if (count > numsubnetsG) {
    subnetsG = YVECTOR_REALLOC(subnetsG, 1, count, SUBNET *);
    for (int i = numsubnetsG + 1; i <= count; i++) subnetsG[i] = YCALLOC(1, SUBNET);
  }
  numsubnetsG = count;
  // Positive indices are router pins, negative ones dogleg pins. On a miss it returns null, and
  // the subnet then keeps the pin it has.
  auto pin_of = [&](int index, int subnet) -> ROUTERPIN * {
    if (index > 0 && index <= numpinsG) return router_pin(garrayG[index]);
    auto it = by_index.find(index);
    if (it != by_index.end()) return it->second;
    Ymessage_print2(YMSG_ERROR, "rebuild_subnets", "Could not crossreference virtual pin for subnet:%d\n", subnet);
    return nullptr;
  };
  // Trunk length is counted in pitches: pins 40 apart at a pitch of 8 give 5.
  double pitch = 2 * max_via_w2(1, 0, 1) + common_spacing(1, 0, 0);
  for (int i = 1; i <= count; i++) {
    SUBNET *s = subnetsG[i];
    const GRAPHSTATE::Subnet &c = g->subnets[i];
    if (ROUTERPIN *p = pin_of(c.a, i)) s->a = p;
    if (ROUTERPIN *p = pin_of(c.b, i)) s->b = p;
    s->trunk_layer = c.layer, s->a_right_of_b = static_cast<unsigned char>(c.swap);
    s->jog = static_cast<unsigned char>(c.jog);
    s->index = i;
    s->net = pin_net(s->a);
    // The snapshot does not hold the states, so every restored subnet comes back with both set.
    s->state[0] = s->state[1] = 1;
    if (s->a && s->b) s->length = pitch > 0 ? std::fabs(s->b->x - s->a->x) / pitch : 0;
  }
  for (int i = 1; i <= count; i++) recompute_contours(subnetsG[i]);
  // Every net's subnet list again, from the subnets as they now stand.
  for (int n = 1; n <= numnetsG; n++) rnet(n)->nsubnets = 0;
  for (int i = 1; i <= count; i++) {
    RouterNet *net = rnet(subnetsG[i]->net);
    net->subnets = YVECTOR_REALLOC(net->subnets, 1, net->nsubnets + 1, int);
    net->subnets[++net->nsubnets] = i;
  }
  // Nodes.
  int nodes = static_cast<int>(g->nodes.size()) - 1;
  node_allocate(nodes);
  // Nodes made after the save go through forget_node, which also takes fixed ones out of their
  // obstacle tree.
  for (int i = nodes + 1; i <= nodes_made(); i++)
    if (nodesG[i]->kind != NODE_FREE) forget_node(i);
  numnodesG = nodes;
  for (int i = 1; i <= nodes; i++) {
    CGRAPHNODE *n = nodesG[i];
    const GRAPHSTATE::Node &c = g->nodes[i];
    n->kind = c.kind, n->low = c.low, n->high = c.high, n->bot_edge_min = c.bot_min, n->top_edge_min = c.top_min;
    if (c.subnet > 0 && c.subnet <= count) {
      SUBNET *s = subnetsG[c.subnet];
      n->subnet = s;
      s->node = i;
      int L = s->trunk_layer > 0 ? s->trunk_layer : 1;
      double w = max_via_w2(L, 1, 2) + common_spacing(L, s->net, 0);
      // The distance to the region's edge, but not less than the saved minimum: with w 5, low 30
      // and regionBG 10 it is 25, and a minimum of 28 makes it 28.
      n->bot_edge_w = std::max(w + n->low - regionBG, n->bot_edge_min);
      n->top_edge_w = std::max(w + regionTG - n->high, n->top_edge_min);
    } else {
      n->subnet = nullptr;
    }
  }
  // Edges.
  for (int i = 1; i <= nodes; i++) empty_edge_trees(nodesG[i]);
  // The weights were rounded when first added, so they go in exactly. They are committed and thus
  // stay off the trial logs, and mode 2 lets the second copy of an undirected pair pass without
  // effect.
  for (const GRAPHSTATE::Edge &e : g->directed)
    if (e.from <= nodes && e.to <= nodes) add_vertical_pair(e.from, e.to, e.weight, 1, 2, e.fixed, true);
  for (const GRAPHSTATE::Edge &e : g->undirected)
    if (e.from <= nodes && e.to <= nodes) add_horizontal_pair(e.from, e.to, e.weight, 1, 2, e.fixed, true);
}

// With a snapshot it frees just that. With null it clears the live graph's edges and dogleg tree
// instead.
void graph_state_free(GRAPHSTATE *g, int) {
  if (g) {
    delete g;
    return;
  }
  for (int i = 1; i <= numnodesG; i++) empty_edge_trees(nodesG[i]);
  empty_dogleg_tree();
}
