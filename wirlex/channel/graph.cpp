// The channel constraint graph: the node store, the three edge trees of
// every node with the logs that undo a trial, the ancestor and descendant
// sets, the incremental longest-path updates and the removal of a node
// that closes a cycle.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "channel.h"
#include "yarray.h"
#include "ydeck.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ytrans.h"

namespace {

// Keeps the channel's constraints as weighted edges between the nodes of nodesG, with longest-path
// weights and reachability sets over them. In edges[0] both ends hold the same edge, while
// edges[1] leads down and edges[2] is its upward mirror. An edge added or changed with committed 0
// is logged, so that commit_graph_edges can keep the trial or undo_edges take it back. Weight
// walks write tentative fields, which update_weight_in_vcg_node then makes final. update_vcg runs
// this for one subnet: weights, cycle check, copy, then the sets.
YDECK *new_edgesS = nullptr, *saved_edgesS = nullptr, *trial_nodesS = nullptr;
// The nodes on the path of an incremental weight update, to find a cycle:
// a mark per node, since the path of a long channel is deep and a sorted
// set of it cost a shift on every step.
struct PathMarks {
  std::vector<char> on;
  std::vector<int> stack;
  bool has(int i) const { return i < static_cast<int>(on.size()) && on[i]; }
  void add(int i) {
    if (i >= static_cast<int>(on.size())) on.resize(static_cast<size_t>(i) + 1, 0);
    on[i] = 1;
    stack.push_back(i);
  }
  // The walk leaves nodes in the order it entered them, last first.
  void remove(int i) {
    on[i] = 0;
    if (!stack.empty() && stack.back() == i) stack.pop_back();
  }
  // Resets just the nodes still on the stack, so a new walk does not pay for the whole mark
  // vector.
  void clear() {
    for (int i : stack) on[i] = 0;
    stack.clear();
  }
};
PathMarks anc_pathS, dec_pathS;
// Where the current set walk began, one per direction; coming back to it means a cycle.
int anc_startS = 0, dec_startS = 0;

YDECK *deck(YDECK *&d) {
  if (!d) d = Ydeck_init();
  return d;
}

void free_edge(void *e) { delete static_cast<CGRAPHEDGE *>(e); }

// Where an edge to `to` goes: after the edges to the same target.
EdgeTree::iterator insert_position(EdgeTree &tree, int to) {
  // find_edge searches by halves and so depends on this order by target.
  return std::upper_bound(tree.begin(), tree.end(), to, [](int t, const CGRAPHEDGE *e) { return t < e->to; });
}

}  // namespace

// ---------------------------------------------------------------- edges

CGRAPHEDGE *find_edge(CGRAPHNODE *node, int tree, int to) {
  EdgeTree &t = node->edges[tree];
  auto it = std::lower_bound(t.begin(), t.end(), to, [](const CGRAPHEDGE *e, int v) { return e->to < v; });
  return it != t.end() && (*it)->to == to ? *it : nullptr;
}

void add_graph_edge(CGRAPHNODE *node, int to, int tree, double weight, int committed, int mode, int fixed) {
  // A negative weight is rounded by its magnitude and negated again, so w and -w come out as
  // opposites.
  weight = weight >= 0 ? zorvex_rint(weight + 0.5) : -zorvex_rint(0.5 - weight);
  add_graph_edge_exact(node, to, tree, weight, committed, mode, fixed);
}

void add_graph_edge_exact(CGRAPHNODE *node, int to, int tree, double weight, int committed, int mode, int fixed) {
  // Vertical edges affect path weights, so both ends are noted if an update set exists, even when
  // the edge turns out to be there already.
  if (YSET *update = tree == 1 || tree == 2 ? nodes_to_update() : nullptr) {
    Yset_add(update, node->index);
    Yset_add(update, to);
  }
  // An existing edge to the target is reused, not doubled. Mode 1 overwrites its weight, mode 2
  // only raises it, and other modes leave it: with 12 stored, mode 2 ignores 9 and takes 15.
  if (CGRAPHEDGE *e = find_edge(node, tree, to)) {
    if (mode == 1 || (mode == 2 && weight > e->weight)) {
      if (!committed) save_edge(e);
      e->weight = weight;
    }
    return;
  }
  auto *e = new CGRAPHEDGE{node->index, to, fixed, tree, committed, weight};
  if (std::isnan(weight)) Ymessage_print2(YMSG_ERROR, "add_graph_edge", "Edge weight is not a number.\n");
  EdgeTree &t = node->edges[tree];
  t.insert(insert_position(t, to), e);
  if (!committed) Ydeck_enqueue(deck(new_edgesS), e);
}

// Both halves need the same weight and mode, since walks downwards read tree 1 and walks upwards
// tree 2.
void add_vertical_pair(int upper, int lower, double weight, int committed, int mode, int fixed, bool exact) {
  auto add = exact ? add_graph_edge_exact : add_graph_edge;
  add(nodesG[upper], lower, 1, weight, committed, mode, fixed);
  add(nodesG[lower], upper, 2, weight, committed, mode, fixed);
}

void add_horizontal_pair(int a, int b, double weight, int committed, int mode, int fixed, bool exact) {
  auto add = exact ? add_graph_edge_exact : add_graph_edge;
  add(nodesG[a], b, 0, weight, committed, mode, fixed);
  add(nodesG[b], a, 0, weight, committed, mode, fixed);
}

// Removes one half of a pair; the mirror edge is left to the caller. A which of -1 takes edges in
// either state, otherwise the committed mark must match.
int graph_del_edge(int from, int to, int tree, int which) {
  EdgeTree &t = nodesG[from]->edges[tree];
  int deleted = 0;
  for (size_t i = 0; i < t.size();) {
    CGRAPHEDGE *e = t[i];
    if (e->to == to && (which == -1 || e->committed == which)) {
      // A trial edge still on the new-edge log stays there until the log is
      // emptied; it is marked so that the log skips it.
      if (!e->committed && new_edgesS) {
        // The log is searched while the edge is still alive; commit_graph_edges and undo_edges
        // skip the null left behind.
        for (YCARD *c = new_edgesS->top; c != Ydeck_sentinel(); c = c->down)
          if (c->data == e) c->data = nullptr;
      }
      delete e;
      t.erase(t.begin() + static_cast<long>(i));
      deleted = 1;
    } else {
      i++;
    }
  }
  return deleted;
}

// The log owns this copy; commit, undo and forget free it.
void save_edge(CGRAPHEDGE *edge) { Ydeck_enqueue(deck(saved_edgesS), new CGRAPHEDGE(*edge)); }

void commit_graph_edges() {
  if (new_edgesS)
    while (Ydeck_size(new_edgesS))
      if (auto *e = static_cast<CGRAPHEDGE *>(Ydeck_pop(new_edgesS))) e->committed = 1;
  if (saved_edgesS) Ydeck_empty(saved_edgesS, free_edge);
}

void undo_edges() {
  if (new_edgesS)
    while (Ydeck_size(new_edgesS))
      if (auto *e = static_cast<CGRAPHEDGE *>(Ydeck_pop(new_edgesS)))
        graph_del_edge(e->from, e->to, e->tree, e->committed);
  if (saved_edgesS)
    while (Ydeck_size(saved_edgesS)) {
      // Mode 1 puts the old weight back even where it is lower. It goes in as committed, because
      // an uncommitted change would save the edge onto the very log this loop empties.
      auto *c = static_cast<CGRAPHEDGE *>(Ydeck_pop(saved_edgesS));
      // The weight as it was: rounding it again would raise it.
      add_graph_edge_exact(nodesG[c->from], c->to, c->tree, c->weight, 1, 1, 0);
      delete c;
    }
}

// Leaves the graph as it stands: trial edges stay uncommitted, changed weights remain, and neither
// can be undone afterwards. The trees own the new edges, so that log is emptied without freeing
// them.
void forget_graph_edges() {
  if (new_edgesS) Ydeck_empty(new_edgesS);
  if (saved_edgesS) Ydeck_empty(saved_edgesS, free_edge);
}

YDECK *new_edge_log() { return deck(new_edgesS); }

// The index itself is stored in the pointer, so emptying the deck has nothing to free.
void push_trial_node(int node) { Ydeck_push(deck(trial_nodesS), reinterpret_cast<void *>(static_cast<intptr_t>(node))); }

void clear_trial_nodes() {
  if (trial_nodesS) Ydeck_empty(trial_nodesS);
}

void discard_trial_nodes() {
  if (!trial_nodesS) return;
  while (Ydeck_size(trial_nodesS)) {
    forget_node(static_cast<int>(reinterpret_cast<intptr_t>(Ydeck_pop(trial_nodesS))));
  }
}

void forget_node(int i) {
  CGRAPHNODE *n = nodesG[i];
  // The low four bits of flags[0] select the interval tree that holds a fixed node. The node must
  // leave it before it is deallocated, or a later search would return a dead pointer.
  if (n->fixed && obstaclesG) {
    YINTERVAL *tree = obstaclesG[n->flags[0] & 0xf];
    double lo, hi;
    if (tree)
      for (void *d = Yinterval_intersects2(tree, n->fixed->x1, n->fixed->x2, 1, 1, &lo, &hi); d;
           d = Yinterval_intersects2(tree, n->fixed->x1, n->fixed->x2, 0, 1, &lo, &hi))
        if (d == n) {
          // Obstacles may share an x span, so the pointer decides, and the delete acts on the
          // entry where the search now stands.
          Yinterval_deleteCurrentInterval(tree, nullptr, nullptr);
          break;
        }
  }
  node_deallocate(i);
}

// Keeps the edge in place but makes its weight negative, as -w - 1: 5 becomes -6, and the same
// formula gives 5 back. Testing for a positive weight stops a second call from enabling the edge
// again.
void disable_graph_edges(CGRAPHNODE *node, int to, int tree) {
  for (CGRAPHEDGE *e : node->edges[tree])
    if (e->to == to && e->weight > 0) e->weight = -e->weight - 1;
}

// Cuts a -> b and the last step of the paths that lead from b down to a. With b -> x -> a, x has b
// among its ancestors, so x -> a is disabled in both trees. The ancestor sets must be current.
void break_vcg_cycle_edge(int a, int b) {
  CGRAPHNODE *na = nodesG[a];
  disable_graph_edges(na, b, 1);
  disable_graph_edges(nodesG[b], a, 2);
  std::vector<int> above;
  for (CGRAPHEDGE *e : na->edges[2])
    if (e->to == b || nodesG[e->to]->anc.has(b)) above.push_back(e->to);
  for (int x : above) {
    disable_graph_edges(na, x, 2);
    disable_graph_edges(nodesG[x], a, 1);
  }
}

// ---------------------------------------------------------------- node sets of the graph

void print_ancestor_list(int index) {
  nodesG[index]->anc.each([](int m) { Ymessage_print2(YMSG_PLAIN, nullptr, " %d", m); });
  Ymessage_print2(YMSG_PLAIN, nullptr, "\n");
}

namespace {

// One walk of the node sets: `up` rebuilds ancestor sets (descendant edges
// carry them down), else descendant sets.
void update_list(bool up, int start, int from, int node, const NodeSet *set) {
  if (node == (up ? bottom_nodeG : top_nodeG)) return;
  const char *routine = up ? "update_ancestor_list" : "update_descendent_list";
  int &first = up ? anc_startS : dec_startS;
  CGRAPHNODE *n = nodesG[node];
  NodeSet &own = up ? n->anc : n->dec;
  int gather = up ? 2 : 1, spread = up ? 1 : 2;
  if (start) {
    first = node;
  } else if (node == first) {
    Ymessage_print2(YMSG_ERROR, routine, "Cycle founded at node:%d\n", node);
    return;
  }
  // The start node's set is built afresh from its neighbours' sets, so those must be right
  // already.
  if (start) {
    own.clear();
    for (CGRAPHEDGE *e : n->edges[gather]) {
      own.add(e->to);
      own.merge(up ? nodesG[e->to]->anc : nodesG[e->to]->dec);
    }
    NodeSet copy = own;
    copy.add(node);
    std::vector<int> targets;
    for (CGRAPHEDGE *e : n->edges[spread]) targets.push_back(e->to);
    for (int t : targets) update_list(up, 0, node, t, &copy);
    return;
  }
  // Past the start a set only grows, so an unchanged count means nothing new arrived and the walk
  // can stop. Members that the start has lost stay in these sets until they are rebuilt
  // themselves.
  int size = own.count;
  if (set && set->count) own.merge(*set);
  own.add(from);
  if (own.count == size) return;
  std::vector<int> targets;
  for (CGRAPHEDGE *e : n->edges[spread])
    if (e->weight >= 0) targets.push_back(e->to);
  for (int t : targets) update_list(up, 0, node, t, set);
}

void reconstruct_list(bool up) {
  int keep = up ? 1 : 2, other = up ? 2 : 1;  // the tree whose disabled edges go
  for (int i = 1; i <= numnodesG; i++) {
    if (i == top_nodeG || i == bottom_nodeG || nodesG[i]->kind == NODE_FREE) continue;
    CGRAPHNODE *n = nodesG[i];
    (up ? n->anc : n->dec).clear();
    EdgeTree &t = n->edges[other];
    for (size_t k = 0; k < t.size();) {
      if (t[k]->weight < 0) {
        int target = t[k]->to;
        delete t[k];
        t.erase(t.begin() + static_cast<long>(k));
        graph_del_edge(target, i, keep, -1);
      } else {
        k++;
      }
    }
  }
  // This needs its own pass, because the rebuild merges neighbours' sets: one not yet cleared
  // would bring back members reached over edges just removed.
  for (int i = 1; i <= numnodesG; i++) {
    if (i == top_nodeG || i == bottom_nodeG || nodesG[i]->kind == NODE_FREE) continue;
    if (up) {
      nodesG[i]->anc.add(top_nodeG);
      update_ancestor_list(1, top_nodeG, i, nullptr);
    } else {
      nodesG[i]->dec.add(bottom_nodeG);
      update_descendent_list(1, bottom_nodeG, i, nullptr);
    }
  }
}

}  // namespace

void update_ancestor_list(int start, int from, int node, const NodeSet *set) { update_list(true, start, from, node, set); }
void update_descendent_list(int start, int from, int node, const NodeSet *set) {
  update_list(false, start, from, node, set);
}
void reconstruct_descendent_list() { reconstruct_list(false); }
void reconstruct_ancestor_list() { reconstruct_list(true); }

// ---------------------------------------------------------------- weights

namespace {

// Never reset, so a caller can compare two readings. A violated fixed constraint counts too,
// although it writes no weight.
long weight_changesS = 0;

// The incremental weight update of one direction: `up` ancestor weights
// pushed down along descendant edges, else descendant weights pushed up.
double update_weight(bool up, int from, int node, double w, int mode) {
  const char *routine = up ? "update_anc_weight_in_vcg_node" : "update_dec_weight_in_vcg_node";
  PathMarks &path = up ? anc_pathS : dec_pathS;
  CGRAPHNODE *n = nodesG[node];
  if (mode == 0) {
    if (path.has(node)) {
      Ymessage_print2(YMSG_WARNING, routine, "Cycle occurs at node:%d\n", node);
      return -1.0;
    }
  } else {
    path.clear();
  }
  path.add(node);
  const int flag = up ? NA_TENT_ANC : NA_TENT_DEC;
  const int fixed_kind = up ? NODE_FIX_TOP : NODE_FIX_BOTTOM;
  auto current = [&](const CGRAPHNODE *m) {
    return m->flags[0] & flag ? (up ? m->t_anc_w : m->t_dec_w) : (up ? m->anc_w : m->dec_w);
  };
  if (mode != 1) {
    double cur = current(n);
    int boundary = up ? top_nodeG : bottom_nodeG;
    auto set_tentative = [&](CGRAPHNODE *m) {
      weight_changesS++;
      (up ? m->t_anc_w : m->t_dec_w) = w;
      (up ? m->t_anc_pred : m->t_dec_pred) = from;
      m->flags[0] |= flag;
    };
    // A fixed node takes its weight from the boundary alone. A heavier path through another node
    // is reported as a violation, and the walk ends here either way.
    if (n->kind == fixed_kind) {
      if (cur < w) {
        if (from == boundary)
          set_tentative(n);
        else {
          weight_changesS++;
          Ymessage_print2(YMSG_ERROR, routine, up ? "TOP fixed constraint is violated.\n"
                                                  : "BOTTOM fixed constraint is violated.\n");
        }
      }
      path.remove(node);
      return w;
    }
    if (w <= cur) {
      path.remove(node);
      return w;
    }
    set_tentative(n);
    // group links the members by node index, ending at 0 or back at this node.
    if (n->group && !n->edges[2].empty())
      for (int m = n->group; m && m != node; m = nodesG[m]->group) {
        CGRAPHNODE *g = nodesG[m];
        (up ? g->t_anc_w : g->t_dec_w) = w;
        g->flags[0] |= flag;
      }
    if (node == (up ? bottom_nodeG : top_nodeG)) {
      path.remove(node);
      return w;
    }
  }
  double result = 0.0;
  // The walk changes weights only, never edges.
  for (const CGRAPHEDGE *e : n->edges[up ? 1 : 2]) {
    if (e->weight < 0) continue;
    const int to = e->to;
    const double weight = e->weight;
    // A node off the path that the weight does not raise ends its walk at
    // once, fixed or not: taken here without the call.  Most nodes a walk
    // meets end so (the pins' fixed nodes above all), and the walks of the
    // wide nodes meet many.
    const CGRAPHNODE *m = nodesG[to];
    // A node on the path goes to the call whatever its weight, so that the cycle is seen. Off the
    // path, with w 10, an edge of 4 and 20 at the node, 14 counts towards the result and the walk
    // stops.
    if (!path.has(to) && w + weight <= current(m)) {
      result = std::max(result, w + weight);
      continue;
    }
    double r = update_weight(up, node, to, w + weight, 0);
    // On a cycle each level takes its own node off the path before returning; tentative weights
    // already written stay.
    if (r < 0) {
      path.remove(node);
      return -kChannelFar;
    }
    result = std::max(result, r);
  }
  path.remove(node);
  return result;
}

}  // namespace

long weight_update_changes() { return weight_changesS; }

double update_anc_weight_in_vcg_node(int from, int node, double w, int mode) {
  return update_weight(true, from, node, w, mode);
}
double update_dec_weight_in_vcg_node(int from, int node, double w, int mode) {
  return update_weight(false, from, node, w, mode);
}

// The tentative flags stay set, so update_weight goes on reading the tentative fields.
int update_weight_in_vcg_node() {
  int copies = 0;
  auto copy_anc = [&](CGRAPHNODE *n) {
    n->anc_w = n->t_anc_w, n->anc_pred = n->t_anc_pred;
    copies++;
  };
  auto copy_dec = [&](CGRAPHNODE *n) {
    n->dec_w = n->t_dec_w, n->dec_pred = n->t_dec_pred;
    copies++;
  };
  for (int i = 1; i <= numnodesG; i++) {
    CGRAPHNODE *n = nodesG[i];
    if (n->flags[0] & NA_TENT_ANC) copy_anc(n);
    if (n->flags[0] & NA_TENT_DEC) copy_dec(n);
  }
  if (nodesG[bottom_nodeG]->flags[0] & NA_TENT_ANC) copy_anc(nodesG[bottom_nodeG]);
  if (nodesG[top_nodeG]->flags[0] & NA_TENT_DEC) copy_dec(nodesG[top_nodeG]);
  return copies;
}

void update_vcg(SUBNET *subnet) {
  int node = subnet->node;
  weight_in_vcg(subnet, 0);
  CGRAPHNODE *n = nodesG[node];
  // On a cycle the tentative weights are not copied. The flag is flipped first because
  // rm_cycled_node does nothing for a node without NA_CYCLIC.
  if (n->flags[1] & NB_TRIAL_CYCLE) {
    n->flags[0] ^= NA_CYCLIC;
    rm_cycled_node(node);
    graph_cost();
    return;
  }
  update_weight_in_vcg_node();
  update_ancestor_list(1, top_nodeG, node, nullptr);
  update_descendent_list(1, bottom_nodeG, node, nullptr);
}

int rm_cycled_node(int node) {
  CGRAPHNODE *n = nodesG[node];
  if (!(n->flags[0] & NA_CYCLIC)) return 0;
  if (n->edges[0].empty() && n->edges[1].empty() && n->edges[2].empty()) return 0;
  SUBNET *s = n->subnet;
  Ymessage_print2(YMSG_PLAIN, "rm_cycled_node", "Subnet:%d of net:%d causes a cycle i VCG on layer:%d\n", node,
                  s ? s->net : 0, s ? s->trunk_layer : 0);
  const CGRAPHEDGE *up = find_edge(n, 2, top_nodeG), *down = find_edge(n, 1, bottom_nodeG);
  // Copied out now, since hand_over frees the edges that up and down point at.
  double u = up ? up->weight : 0, e = down ? down->weight : 0;
  // The nodes that hung below (above) the trunk keep at least the
  // separation from the boundary that it gave them.
  auto hand_over = [&](int tree, int boundary, double extra) {
    int back = tree == 1 ? 2 : 1;
    std::vector<std::pair<int, double>> ends;
    for (CGRAPHEDGE *edge : n->edges[tree]) ends.emplace_back(edge->to, edge->weight);
    for (auto [d, f] : ends) {
      CGRAPHNODE *m = nodesG[d];
      // Boundary to trunk plus trunk to node: with 6 and 9, the node must stay 15 from the
      // boundary once the trunk is gone.
      double want = enabled_weight(f) + extra;
      if (CGRAPHEDGE *b = find_edge(m, back, boundary)) {
        if (b->weight < want) {
          b->weight = want;
          if (CGRAPHEDGE *r = find_edge(nodesG[boundary], tree, d)) r->weight = want;
        }
      } else if (tree == 1) {
        // With no boundary edge to raise, the node itself remembers the separation.
        m->top_edge_w = std::max(m->top_edge_w, f + extra);
      } else {
        m->bot_edge_w = std::max(m->bot_edge_w, f + extra);
      }
      graph_del_edge(d, node, back, -1);
    }
    empty_edge_tree(n->edges[tree]);
  };
  hand_over(1, top_nodeG, u);
  hand_over(2, bottom_nodeG, e);
  empty_edge_tree(n->edges[0]);
  n->flags[1] |= NB_MAZE;
  return 1;
}
