// The weights of the channel constraint graph: longest paths from the top
// (ancestor weights) and from the bottom (descendant weights), for the
// whole graph or incrementally from the changed nodes.  Fixed nodes bind
// both ways, so the passes repeat, at most once per fixed node.
#include <algorithm>
#include <vector>

#include "channel.h"
#include "yarray.h"
#include "ymessage.h"

namespace {

int stampS = 0;

bool unvisited(const CGRAPHNODE *n) { return n->visit <= stampS; }

// Depth-first order over the edges of one tree, each node before the nodes
// its edges lead to; `order` gets the nodes in reverse finishing order.
void topo_order(CGRAPHNODE *n, int tree, std::vector<int> &order) {
  n->visit = stampS + 1;
  for (CGRAPHEDGE *e : n->edges[tree]) {
    CGRAPHNODE *t = nodesG[e->to];
    if (e->weight >= 0 && unvisited(t)) topo_order(t, tree, order);
  }
  order.push_back(n->index);
  n->visit = stampS + 2;
}

// One direction of the full computation into committed or tentative
// fields.  `up`: ancestor weights along descendant edges.  Returns 1 when
// the rounds ran out.
struct Fields {
  bool up, tentative;
  double &w(CGRAPHNODE *n) const {
    return up ? (tentative ? n->t_anc_w : n->anc_w) : (tentative ? n->t_dec_w : n->dec_w);
  }
  int &pred(CGRAPHNODE *n) const {
    return up ? (tentative ? n->t_anc_pred : n->anc_pred) : (tentative ? n->t_dec_pred : n->dec_pred);
  }
};

int longest_paths(bool up, bool tentative) {
  Fields f{up, tentative};
  const int spread = up ? 1 : 2;
  new_visit_stamp();
  std::vector<int> order;
  order.reserve(static_cast<size_t>(numnodesG));
  const int flag = up ? NA_TENT_ANC : NA_TENT_DEC;
  for (int i = 1; i <= numnodesG; i++) {
    CGRAPHNODE *n = nodesG[i];
    if (unvisited(n)) topo_order(n, spread, order);
    f.w(n) = 0;
    if (tentative) {
      if (!(n->flags[0] & flag)) f.pred(n) = up ? n->anc_pred : n->dec_pred;
      n->flags[0] |= flag;
    } else {
      f.pred(n) = 0;
    }
  }
  std::reverse(order.begin(), order.end());
  const int rounds = n_fixTnodeG + n_fixBnodeG;
  bool changed = true;
  for (int r = 0; r <= rounds && changed; r++) {
    for (int i : order) {
      CGRAPHNODE *n = nodesG[i];
      // A merged group relaxes from the member that carries its edges.
      if ((!up || tentative) && n->group && n->edges[2].empty()) continue;
      for (CGRAPHEDGE *e : n->edges[spread]) {
        if (e->weight < 0) continue;
        CGRAPHNODE *t = nodesG[e->to];
        if (f.w(t) < f.w(n) + e->weight) f.w(t) = f.w(n) + e->weight, f.pred(t) = i;
      }
    }
    changed = false;
    for (int i = 3; i <= numnodesG; i++) {
      CGRAPHNODE *fx = nodesG[i];
      if (fx->kind != NODE_FIX_TOP && fx->kind != NODE_FIX_BOTTOM) continue;
      // Ancestor weights: a node above a fixed node lies at most its
      // separation above it, and the fixed node at most that above a node
      // below.  Descendant weights bind the other way round.
      for (CGRAPHEDGE *e : fx->edges[up ? 2 : 1]) {
        if (e->weight < 0 || !e->fixed) continue;
        CGRAPHNODE *x = nodesG[e->to];
        if (f.w(x) < f.w(fx) - e->weight) f.w(x) = f.w(fx) - e->weight, changed = true;
      }
      for (CGRAPHEDGE *e : fx->edges[up ? 1 : 2]) {
        if (e->weight < 0 || !e->fixed) continue;
        CGRAPHNODE *x = nodesG[e->to];
        if (f.w(fx) < f.w(x) - e->weight) f.w(fx) = f.w(x) - e->weight, changed = true;
      }
    }
  }
  if (changed) {
    Ymessage_print2(YMSG_ERROR, "graph_cost", up ? "Inconsistent constraints in the ancestor graph.\n"
                                                 : "Inconsistent constraints in the descendent graph.\n");
    return 1;
  }
  return 0;
}

// Members of a merged group take the weights of the member that carries
// the group's edges.
void copy_ring_weights(bool tentative) {
  for (int i = 1; i <= numnodesG; i++) {
    CGRAPHNODE *n = nodesG[i];
    if (!n->group || n->edges[2].empty()) continue;
    for (int m = n->group; m && m != i; m = nodesG[m]->group) {
      CGRAPHNODE *g = nodesG[m];
      if (tentative)
        g->t_anc_w = n->t_anc_w, g->t_dec_w = n->t_dec_w;
      else
        g->anc_w = n->anc_w, g->dec_w = n->dec_w;
    }
  }
}

double current_anc(const CGRAPHNODE *n) { return n->flags[0] & NA_TENT_ANC ? n->t_anc_w : n->anc_w; }
double current_dec(const CGRAPHNODE *n) { return n->flags[0] & NA_TENT_DEC ? n->t_dec_w : n->dec_w; }

}  // namespace

int new_visit_stamp() {
  if (stampS == 0 || stampS + 3 > 0x7ffffffb) {
    stampS = 1;
    for (int i = 1; i <= nodes_made(); i++) nodesG[i]->visit = 1;
  } else {
    stampS += 3;
  }
  return stampS;
}

int visit_stamp() { return stampS; }

void set_visit_stamp(int stamp) { stampS = stamp; }

void graph_cost() {
  longest_paths(true, false);
  longest_paths(false, false);
  copy_ring_weights(false);
}

int graph_cost_tentative() {
  int a = longest_paths(true, true);
  int d = longest_paths(false, true);
  copy_ring_weights(true);
  return a || d;
}

int graph_update_incremental(YSET *set, int force) {
  int k = Yset_size(set);
  if (k <= 1 && force != 1) return 0;
  if (k >= 10) return graph_cost_tentative();
  std::vector<int> members;
  for (int b = Yset_enumerate(set, 1); b; b = Yset_enumerate(set, 0)) members.push_back(b);
  for (int round = 0; round < k; round++) {
    const long before = weight_update_changes();
    for (int b : members) {
      CGRAPHNODE *n = nodesG[b];
      if (update_anc_weight_in_vcg_node(0, b, current_anc(n), 1) < 0) return 1;
      if (update_dec_weight_in_vcg_node(0, b, current_dec(n), 1) < 0) return 1;
    }
    // A round that raised nothing left the weights as they were, and every
    // later round would walk them the same way.
    if (weight_update_changes() == before) break;
  }
  return 0;
}

int adjust_fixed_node_weights(YSET *set) {
  int changed = 0;
  auto raise_anc = [](CGRAPHNODE *n, double w) {
    if (current_anc(n) >= w) return false;
    n->t_anc_w = w, n->flags[0] |= NA_TENT_ANC;
    return true;
  };
  auto raise_dec = [](CGRAPHNODE *n, double w) {
    if (current_dec(n) >= w) return false;
    n->t_dec_w = w, n->flags[0] |= NA_TENT_DEC;
    return true;
  };
  for (int i = 3; i <= numnodesG; i++) {
    CGRAPHNODE *f = nodesG[i];
    if (f->kind != NODE_FIX_TOP && f->kind != NODE_FIX_BOTTOM) continue;
    bool any = false;
    for (CGRAPHEDGE *e : f->edges[2]) {
      if (e->weight < 0 || !e->fixed) continue;
      CGRAPHNODE *x = nodesG[e->to];
      any |= raise_anc(x, current_anc(f) - e->weight);
      any |= raise_dec(f, current_dec(x) - e->weight);
    }
    for (CGRAPHEDGE *e : f->edges[1]) {
      if (e->weight < 0 || !e->fixed) continue;
      CGRAPHNODE *x = nodesG[e->to];
      any |= raise_dec(x, current_dec(f) - e->weight);
      any |= raise_anc(f, current_anc(x) - e->weight);
    }
    if (any) {
      if (set) Yset_add(set, i);
      changed = 1;
    }
  }
  return changed;
}
