// Layer assignment: every subnet becomes a via stack at its first pin, a
// horizontal trunk and a via stack at its second pin; the layer triple
// that keeps the channel lowest wins.  Doglegs then shorten the longest
// path, and the result is reported.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "channel.h"
#include "planes.h"
#include "yarray.h"
#include "ydeck.h"
#include "ymessage.h"

namespace {

// Chooses the layers of subnets by trial and then tries to lower the channel. Each possible triple
// is put into the constraint graph, costed and taken back; the cheapest is then set for good, with
// the doglegs its trial made. A cost is the larger of the net's density and the longest vertical
// path through the subnet, and -1 stands for impossible. Trials share the graph and the set of
// nodes to update, so one must be undone before the next begins. Afterwards trunks on the longest
// path are split, and two trunks can be merged onto one track.
constexpr double kCostCut = 17592186044416.0;  // 2^44: a triple at or above is no choice

RouterTech *tech() { return router_tech(); }

// Per combination j + 2k and vertical index: the trial's cost and the
// doglegs it made.
std::array<std::vector<double>, 4> trial_costS;
std::array<std::vector<YDECK *>, 4> trial_decksS;

void clear_trials() {
  size_t n = static_cast<size_t>(tech()->nvertical) + 1;
  for (int i = 0; i < 4; i++) {
    trial_costS[i].assign(n, -1.0);
    for (YDECK *d : trial_decksS[i]) dogleg_free(d);
    trial_decksS[i].assign(n, nullptr);
  }
}

int vertical_index(int layer) { return layer >= 1 && layer <= tech()->nrouting ? tech()->vertical_pos[layer] : 0; }

int compare_index(const SUBNET *a, const SUBNET *b) { return a->index - b->index; }

const SUBNET *subnet_at(const void *p) { return *static_cast<const SUBNET *const *>(p); }

void print_path(FILE *stream) {
  int guard = numnodesG + 1;
  for (int n = top_nodeG; n > 0 && guard-- > 0; n = n == bottom_nodeG ? 0 : nodesG[n]->dec_pred) {
    SUBNET *s = nodesG[n]->subnet;
    if (stream) {
      if (s)
        fprintf(stream, "node:%d subnet:%d net:%d\n", n, s->index, s->net);
      else
        fprintf(stream, "node:%d\n", n);
    } else if (s) {
      Ymessage_print2(YMSG_PLAIN, nullptr, "node:%d subnet:%d net:%d\n", n, s->index, s->net);
    } else {
      Ymessage_print2(YMSG_PLAIN, nullptr, "node:%d\n", n);
    }
  }
}

}  // namespace

// Lengths 12.7 and 10 give -2, so the longer comes first; 10.4 and 10 differ by less than one
// unit, truncate to 0 and count as equal.
int compare_subnet_length_desc(const void *pa, const void *pb) {
  const SUBNET *a = subnet_at(pa), *b = subnet_at(pb);
  if (std::fabs(a->length - b->length) < kChannelEqual) return compare_index(a, b);
  return static_cast<int>(b->length - a->length);
}

int compare_subnet_length_asc(const void *pa, const void *pb) {
  const SUBNET *a = subnet_at(pa), *b = subnet_at(pb);
  if (std::fabs(a->length - b->length) < kChannelEqual) return compare_index(a, b);
  return static_cast<int>(a->length - b->length);
}

int compare_left_edge(const void *pa, const void *pb) {
  const SUBNET *a = subnet_at(pa), *b = subnet_at(pb);
  if (std::fabs(a->xmin - b->xmin) < kChannelEqual) return compare_index(a, b);
  return a->xmin > b->xmin ? 1 : -1;
}

int compare_right_edge(const void *pa, const void *pb) {
  const SUBNET *a = subnet_at(pa), *b = subnet_at(pb);
  if (std::fabs(a->xmax - b->xmax) < kChannelEqual) return compare_index(a, b);
  return a->xmax > b->xmax ? -1 : 1;
}

double check_horz_density(SUBNET *s, int) {
  double m = 0;
  for (size_t h = 1; h < horz_max_densityG.size(); h++) m = std::max(m, horz_max_densityG[h]);
  double d = net_maxd(s, 1);
  if (d > m)
    Ymessage_print2(YMSG_PLAIN, "check_horz_density", "subnet:%d net:%d exceeds the current horz max density:%.0f on layer:%d\n",
                    s->index, s->net, m, s->trunk_layer);
  return d;
}

// Returns the length of the longest path through the subnet's node with its trial edges in place,
// plus a penalty per broken cycle, or -1 if the triple cannot be used. It expects those edges to
// be inserted and their nodes collected in nodes_to_update. For a cycle, flag 1 tries a dogleg and
// then starts over, flag 8 gives up, and otherwise the closing edge is broken and charged for.
double weight_in_vcg(SUBNET *subnet, int flags) {
  YSET *U = nodes_to_update();
  for (;;) {
    int N = subnet->node;
    CGRAPHNODE *node = nodesG[N];
    for (int i = 1; i <= numnodesG; i++) nodesG[i]->flags[0] &= ~(NA_TENT_ANC | NA_TENT_DEC);
    node->flags[0] |= NA_TENT_ANC | NA_TENT_DEC;
    std::vector<int> queued, members;
    // Copied because the dogleg calls below are given U and may change it.
    for (int n = Yset_enumerate(U, 1); n; n = Yset_enumerate(U, 0)) members.push_back(n);
    for (int n : members) {
      if (n == top_nodeG || n == bottom_nodeG || n > numnodesG) continue;
      CGRAPHNODE *m = nodesG[n];
      if (m->subnet) queued.push_back(n);
      m->anc.clear();
      m->t_anc_w = 0, m->t_anc_pred = 0;
      // An edge of weight 12 to an ancestor at 30 gives 42 and one of 25 to an ancestor at 20
      // gives 45, which wins. A negative weight makes an ancestor but adds no length.
      for (CGRAPHEDGE *e : m->edges[2]) {
        m->anc.add(e->to);
        if (e->weight >= 0 && e->weight + nodesG[e->to]->anc_w > m->t_anc_w)
          m->t_anc_w = e->weight + nodesG[e->to]->anc_w, m->t_anc_pred = e->to;
      }
      m->flags[0] |= NA_TENT_ANC;
    }
    // Members can be ancestors of one another in any order, so merging repeats until no set grows;
    // it ends because the sets only grow here.
    for (bool grew = true; grew;) {
      grew = false;
      for (int n : members) {
        if (n == top_nodeG || n == bottom_nodeG || n > numnodesG) continue;
        CGRAPHNODE *m = nodesG[n];
        int size = m->anc.count;
        for (CGRAPHEDGE *e : m->edges[2]) m->anc.merge(nodesG[e->to]->anc);
        grew |= m->anc.count != size;
      }
    }
    if (node->kind == NODE_FIX_TOP && node->anc_w < node->t_anc_w) return -1;
    double penalty = 0;
    bool dogleg_added = false;
    for (int n : queued) {
      CGRAPHNODE *m = nodesG[n];
      m->flags[1] &= ~NB_TRIAL_CYCLE;
      m->t_dec_w = -1;
      m->flags[0] |= NA_TENT_DEC;
      // A copy, since breaking an edge or adding a dogleg changes the list being walked.
      std::vector<std::pair<int, double>> below;
      for (CGRAPHEDGE *e : m->edges[1]) below.emplace_back(e->to, e->weight);
      for (auto [t, w] : below) {
        if (!m->anc.has(t)) {
          if (w >= 0 && w + nodesG[t]->dec_w > m->t_dec_w) m->t_dec_w = w + nodesG[t]->dec_w, m->t_dec_pred = t;
          continue;
        }
        if (flags & 1) {
          int q = m->subnet ? dogleg_determine_cycle(m->subnet) : 0;
          if (!q) continue;
          dogleg_delete_subnet_edges(subnetsG[q], new_edge_log(), U);
          if (dogleg_add(subnetsG[q], 4, 1, 0)) dogleg_added = true;
          update_ancestor_list(1, top_nodeG, subnetsG[q]->node, nullptr);
          update_descendent_list(1, bottom_nodeG, subnetsG[q]->node, nullptr);
          break;
        }
        if (flags & 8) return -1;
        break_vcg_cycle_edge(n, t);
        SUBNET *ts = nodesG[t]->subnet;
        if (m->subnet)
          Ymessage_print2(YMSG_PLAIN, "weight_in_vcg", "Subnet %d (net:%d) ", m->subnet->index, m->subnet->net);
        else
          Ymessage_print2(YMSG_PLAIN, "weight_in_vcg", "Node %d ", n);
        Ymessage_print2(YMSG_PLAIN, nullptr, "causes cycle in vertical layer to ");
        if (ts)
          Ymessage_print2(YMSG_PLAIN, nullptr, "subnet:%d (net:%d)\n", ts->index, ts->net);
        else
          Ymessage_print2(YMSG_PLAIN, nullptr, "node:%d\n", t);
        Ymessage_print2(YMSG_PLAIN, nullptr, "Ancestor list->");
        print_ancestor_list(n);
        for (CGRAPHEDGE *e : m->edges[1])
          if (e->to == t || nodesG[e->to]->anc.has(t))
            Ymessage_print2(YMSG_PLAIN, nullptr, "Cycle in node:%d is inherited from predecessor:%d\n", t, e->to);
        m->flags[1] |= NB_TRIAL_CYCLE;
        // With 20 subnets and a width of 2 each broken edge costs 4000, so a cyclic triple stays
        // possible but is dear.
        penalty += 100.0 * numsubnetsG * tech()->width[1];
      }
    }
    if (node->kind == NODE_FIX_BOTTOM && node->dec_w < node->t_dec_w) return -1;
    // The split subnet needs its constraints anew, and the weights above were taken from the old
    // edges.
    if ((flags & 1) && dogleg_added) {
      insert_subnet_constraints(subnet, 0);
      continue;
    }
    // Moving a fixed node can move others, so the weights are spread again, at most once per fixed
    // node and once more.
    int rounds = n_fixTnodeG + n_fixBnodeG + 1;
    for (int r = 0; r < rounds; r++) {
      if (graph_update_incremental(U, 0)) return -1;
      update_anc_weight_in_vcg_node(0, N, node->t_anc_w, 1);
      update_dec_weight_in_vcg_node(0, N, node->t_dec_w, 1);
      if (!adjust_fixed_node_weights(U)) break;
    }
    return node->t_anc_w + penalty + node->t_dec_w;
  }
}

// Costs one triple and takes its edges back, but leaves the layers of the pins and trunk as tried;
// the caller sets them again after all trials.
double try_layer_triple(SUBNET *s, int v, int h, int w, int flags, YDECK **deck) {
  RouterTech *t = tech();
  s->a->layer = t->vertical_layers[v];
  s->trunk_layer = t->horizontal_layers[h];
  s->b->layer = t->vertical_layers[w];
  recompute_contours(s);
  s->a->cflags |= PINC_LAYER_CHOSEN;
  s->b->cflags |= PINC_LAYER_CHOSEN;
  s->state[1] = 1;
  // Earlier edges are made permanent first, so that undoing below removes only this trial's.
  commit_graph_edges();
  clear_trial_nodes();
  reset_nodes_to_update();
  insert_subnet_constraints(s, 0);
  double a = check_horz_density(s, flags), b = weight_in_vcg(s, flags);
  double cost = a < 0 || b < 0 ? -1 : std::max(a, b);
  // The doglegs are taken back into the deck, from which layer_assignment can rebuild them if this
  // triple wins.
  undo_edges();
  discard_trial_nodes();
  *deck = dogleg_undo();
  return cost;
}

// Every way out sets state[0], also the failures, which are left to the maze router;
// subnet_assignment relies on this to finish.
void layer_assignment(SUBNET *s, int flags) {
  RouterTech *t = tech();
  clear_trials();
  if (!s->a || !s->b) {
    s->state[0] = 1;
    nodesG[s->node]->flags[1] |= NB_MAZE;
    return;
  }
  bool a_fixed = s->a->cflags & PINC_LAYER_FIXED, b_fixed = s->b->cflags & PINC_LAYER_FIXED;
  for (int v = 1; v <= t->nvertical; v++) {
    if (!graph_layer(t->vertical_layers[v]) || (a_fixed && v != vertical_index(s->a->layer))) continue;
    for (int j = 0; j < 2; j++) {
      int h = j == 0 ? v_belowG[v] : v_aboveG[v];
      if (h < 1 || !graph_layer(t->horizontal_layers[h])) continue;
      // With j for the trunk and k for the second pin, 0 is the layer below and 1 the one above: j
      // = 0, k = 1 fills slot 2.
      for (int k = 0; k < 2; k++) {
        int w = k == 0 ? h_belowG[h] : h_aboveG[h];
        if (w < 1 || !graph_layer(t->vertical_layers[w])) continue;
        if (a_fixed && b_fixed && w != vertical_index(s->b->layer)) continue;
        trial_costS[j + 2 * k][v] = try_layer_triple(s, v, h, w, flags, &trial_decksS[j + 2 * k][v]);
      }
    }
  }
  int best_v = 0, best_i = 0;
  double best = kCostCut;
  for (int v = 1; v <= t->nvertical; v++)
    for (int j = 0; j < 2; j++)
      for (int k = 0; k < 2; k++) {
        double c = trial_costS[j + 2 * k][v];
        // Skips the -1 of untried or impossible triples; on equal cost the triple met first stays.
        if (c > 0 && c < best) best = c, best_v = v, best_i = j + 2 * k;
      }
  if (!best_v) {
    Ymessage_print2(YMSG_ERROR, "assign_to_best_part", "Fail to assign subnet:%d of net:%d\n", s->index, s->net);
    nodesG[s->node]->flags[1] |= NB_MAZE;
    s->state[0] = 1;
    return;
  }
  // Slot 2 decodes to 2 % 2 = 0, the trunk below, and 2 / 2 = 1, the second pin above it.
  int h = best_i % 2 == 0 ? v_belowG[best_v] : v_aboveG[best_v];
  int w = best_i / 2 == 0 ? h_belowG[h] : h_aboveG[h];
  s->a->layer = t->vertical_layers[best_v];
  s->b->layer = t->vertical_layers[w];
  s->a->cflags |= PINC_LAYER_FIXED | PINC_LAYER_CHOSEN;
  s->b->cflags |= PINC_LAYER_FIXED | PINC_LAYER_CHOSEN;
  s->trunk_layer = t->horizontal_layers[h];
  s->state[0] = s->state[1] = 1;
  recompute_contours(s);
  if (YDECK *deck = trial_decksS[best_i][best_v]) {
    dogleg_reconstruct(s, deck, nodes_to_update());
    s->trunk_layer = t->horizontal_layers[h];
    s->state[0] = 1;
  }
  double d = net_maxd(s, 1);
  int hi = t->horizontal_pos[s->trunk_layer];
  if (hi >= 1 && static_cast<size_t>(hi) < horz_max_densityG.size() && d > horz_max_densityG[hi]) {
    horz_max_densityG[hi] = d;
    Ymessage_print2(YMSG_PLAIN, "assign_to_best_part",
                    "assigned subnet:%d net:%d sets the current horz max density:%.0f on layer:%d\n", s->index, s->net,
                    d, s->trunk_layer);
  }
  insert_subnet_constraints(s, 1);
  update_vcg(s);
}

// Doglegs made in a pass are new subnets without layers, so passes repeat until none is left. From
// the fourth pass on flag 1 is off, weight_in_vcg adds no more doglegs, and the loop can end.
void subnet_assignment() {
  int (*order)(const void *, const void *) = layer_assignment_sortG == 0   ? compare_subnet_length_desc
                                             : layer_assignment_sortG == 1 ? compare_right_edge
                                             : layer_assignment_sortG == 2 ? compare_subnet_length_asc
                                                                           : compare_left_edge;
  for (int pass = 1;; pass++) {
    std::vector<SUBNET *> list(subnetsG + 1, subnetsG + numsubnetsG + 1);
    // The orders compare lengths truncated (not a strict weak order): only
    // the tolerant sort may take them.
    if (list.size() > 1) Yquicksort(list.data(), static_cast<long>(list.size()), sizeof(SUBNET *), order);
    for (SUBNET *s : list)
      if (!s->state[0]) layer_assignment(s, pass <= 3 ? 1 : 0);
    bool left = false;
    for (int i = 1; i <= numsubnetsG; i++) left |= !subnetsG[i]->state[0];
    if (!left) break;
  }
  for (int i = 1; i <= numsubnetsG; i++) {
    SUBNET *s = subnetsG[i];
    if (!s->a || !s->b || s->a->layer != s->b->layer) continue;
    // Pins 5 apart with a via_w2 of 8 leave no room for a trunk between the vias, so the subnet is
    // marked short.
    if (via_w2(s->a->layer, s->b->layer, s->net, 1) > std::fabs(s->b->x - s->a->x))
      s->a->short_pin = s->b->short_pin = s->short_flag = 1;
  }
}

// Keeps the split only if the channel gets strictly lower; at equal height it is taken back and
// the subnet assigned anew. Returns the new subnet's index or 0.
int try_dogleg_on_subnet(SUBNET *s) {
  double height = nodesG[bottom_nodeG]->anc_w;
  int index = s->index;
  dogleg_delete_subnet_edges(s, nullptr, nullptr);
  int d = dogleg_add(s, 1, 0, 0);
  forget_graph_edges();
  graph_cost();
  if (d) layer_assignment(subnetsG[d], 0);
  layer_assignment(subnetsG[index], 0);
  if (d && nodesG[bottom_nodeG]->anc_w >= height) {
    dogleg_delete(subnetsG[index], subnetsG[d]);
    forget_graph_edges();
    graph_cost();
    layer_assignment(subnetsG[index], 0);
    return 0;
  }
  return d;
}

// Goes on while the longest path, not the density measured at the start, sets the height. Subnets
// whose split did not help are not tried again, five failures in a row end the search, and nodes
// made here are not candidates. A split that helped leaves its subnet open to another.
void improve_layer_assignment() {
  double m = calc_maxd(0);
  int existing = numnodesG, failures = 0;
  std::vector<char> visited(static_cast<size_t>(existing) + 1, 0);
  char buffer[64];
  while (m <= nodesG[bottom_nodeG]->anc_w) {
    Ymessage_print2(YMSG_PLAIN, "improve_layer_assignment", "Longest path in layer assignment (length:%s) :\n",
                    Yscale_out_string(buffer, nodesG[bottom_nodeG]->anc_w, 0));
    print_path(nullptr);
    int candidate = 0, guard = numnodesG + 1;
    for (int n = top_nodeG; n > 0 && guard-- > 0; n = n == bottom_nodeG ? 0 : nodesG[n]->dec_pred) {
      SUBNET *s = nodesG[n]->subnet;
      if (!s || n > existing || visited[n]) continue;
      if (!candidate || s->length > nodesG[candidate]->subnet->length) candidate = n;
    }
    if (!candidate) break;
    if (!try_dogleg_on_subnet(nodesG[candidate]->subnet)) {
      visited[candidate] = 1;
      if (++failures >= 5) break;
    } else {
      failures = 0;
    }
  }
  fprintf(stderr, "Longest path in layer assignment:\n");
  print_path(stderr);
}

// Moves other's constraints to keep's node and lets that stand if no cycle arises and the path is
// no longer than the longer of the two before; otherwise both nodes get their edges back. Returns
// 0 if refused.
int merge_subnets(SUBNET *keep, SUBNET *other) {
  if (keep->trunk_layer != other->trunk_layer) return 0;
  int K = keep->node, O = other->node;
  CGRAPHNODE *k = nodesG[K], *o = nodesG[O];
  commit_graph_edges();
  clear_trial_nodes();
  reset_nodes_to_update();
  double h = std::max(k->anc_w + k->dec_w, o->anc_w + o->dec_w);
  std::vector<CGRAPHEDGE> moved;  // O's directed edges as they were
  for (int tree : {2, 1}) {
    int back = tree == 2 ? 1 : 2;
    for (CGRAPHEDGE *e : o->edges[tree]) {
      add_graph_edge_exact(k, e->to, tree, e->weight, 0, 2, e->fixed);
      add_graph_edge_exact(nodesG[e->to], K, back, e->weight, 0, 2, e->fixed);
      moved.push_back(*e);
      graph_del_edge(e->to, O, back, -1);
    }
  }
  std::vector<CGRAPHEDGE *> old[3];
  // O must have no directed edges while the merged node is weighed; they are kept for putting back
  // or, after the commit, for deleting.
  for (int tree : {1, 2}) old[tree].swap(o->edges[tree]);
  double r = weight_in_vcg(keep, 8);
  if (r < 0 || r > h) {
    for (const CGRAPHEDGE &e : moved) add_graph_edge_exact(nodesG[e.to], O, e.tree == 2 ? 1 : 2, e.weight, 1, 1, e.fixed);
    undo_edges();
    for (int tree : {1, 2}) o->edges[tree].swap(old[tree]);
    return 0;
  }
  commit_graph_edges();
  for (int tree : {1, 2})
    for (CGRAPHEDGE *e : old[tree]) delete e;
  graph_del_edge(K, O, 0, -1);
  graph_del_edge(O, K, 0, -1);
  // Walks a copy, as edges are added and deleted meanwhile. The pair K and O is left out, or K
  // would get an edge to itself.
  for (CGRAPHEDGE *e : std::vector<CGRAPHEDGE *>(o->edges[0]))
    if (e->to != K) {
      add_horizontal_pair(K, e->to, e->weight, 1, 2, e->fixed, true);
      graph_del_edge(e->to, O, 0, -1);
    }
  for (CGRAPHEDGE *e : o->edges[0]) delete e;
  o->edges[0].clear();
  int back = K;
  if (k->group) {
    back = 0;
    // Groups are rings linked through group. With 3 -> 7 -> 3 and O = 9, the member pointing back
    // to K = 3 is 7; then 9 points to 3 and 7 to 9.
    for (int m = k->group, guard = numnodesG; m && guard-- > 0; m = nodesG[m]->group)
      if (nodesG[m]->group == K) {
        back = m;
        break;
      }
  }
  if (!back) {
    Ymessage_print2(YMSG_ERROR, "merge_subnets", "Unable to set group id for node:%d\n", K);
  } else {
    o->group = K;
    nodesG[back]->group = O;
  }
  update_vcg(keep);
  return 1;
}

void partition_report() {
  RouterTech *t = tech();
  const char *routine = "layer_assignment_report";
  for (int h = 1; h <= t->nhorizontal; h++)
    Ymessage_print2(YMSG_PLAIN, routine, "Horizontal layer %s has a maximum density of %.0f\n",
                    router_layer_name(t->horizontal_layers[h]),
                    static_cast<size_t>(h) < horz_max_densityG.size() ? horz_max_densityG[h] : 0.0);
  for (int i = 1; i <= numsubnetsG; i++)
    if (!subnetsG[i]->state[0]) Ymessage_print2(YMSG_WARNING, routine, "Node %d is not assigned.\n", i);
  for (int i = 1; i <= numnodesG; i++) {
    CGRAPHNODE *n = nodesG[i];
    if (!(n->flags[0] & NA_CYCLIC)) continue;
    Ymessage_print2(YMSG_PLAIN, routine, "Subnet %d (netname=%d) causes a cycle in VCG layer:%d\n", i,
                    n->subnet ? n->subnet->net : 0, n->subnet ? n->subnet->trunk_layer : 0);
  }
  // The longest path measured from its two ends: down to the bottom node, then up to the top node.
  Ymessage_print2(YMSG_PLAIN, routine, "VCG ancestor   height is %.0f\n", nodesG[bottom_nodeG]->anc_w);
  Ymessage_print2(YMSG_PLAIN, routine, "VCG descendent height is %.0f\n", nodesG[top_nodeG]->dec_w);
}
