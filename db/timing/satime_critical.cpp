// Critical paths from pin-pair constraints: the pin pairs are resolved to
// timing pins and grouped by driver, each group's loads are found in the
// timing graph, and the longest path (or the k longest) from the driver to
// each load is filed as a path constraint over the nets it crosses.  Also the
// end of constraint reading: the graph, the crosstalk paths and the net set.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "rules.h"
#include "satime_graph.h"
#include "satime_state.h"
#include "structure.h"
#include "ydeck.h"
#include "ymalloc.h"
#include "ymessage.h"

// Turns pin pairs into path constraints that the timing cost can evaluate. The pairs leave the
// path tree, are grouped by driver and get positions in the topological order, which are not node
// numbers. Longest paths are found as shortest paths over negated edge weights, and the nodes
// found are filed back into the tree as critical paths until an element budget is passed. The
// searches share the distances and colours kept on the graph's nodes, so each result must be read
// before the next search. A periodic refresh drops the critical paths, renews the net weights and
// searches again.
YHASH *net_group_tableG = nullptr;

namespace {

SATIME_STATE &S = SAstateG;

std::vector<SAPAIRGROUP *> groupsS;  // 1..count in entries 0..count-1
int signS = 0;                       // 1: every edge weight negated
int refreshS = 0;                    // calls of SAtime_update_critical

const char *inst_name(const YGPIN *p) { return p && p->inst ? p->inst->name : ""; }
const char *pin_name(const YGPIN *p) { return p && p->mpin ? p->mpin->name : ""; }
YGPIN *pin_of(const YGRAPHNODE *v) { return *static_cast<YGPIN **>(v->data); }

void set_sign(int sign) {
  YGRAPH *g = SAtime_timing_graph();
  // Does nothing if the sign already holds, since a second negation would undo the first. The sign
  // belongs to the whole graph, so code that writes weights must know which one is in force.
  if (!g || sign == signS) return;
  for (int i = 1; i <= g->num_edges; ++i) g->edges[i]->weight = -g->edges[i]->weight;
  signS = sign;
}

// Takes the paths the predicate chooses out of the path tree.
template <class Pred>
std::vector<SAPATH *> take_paths(Pred choose) {
  std::vector<SAPATH *> out;
  YRBTREE *tree = SAtime_path_tree();
  if (!tree) return out;
  for (void *d = Yrbtree_enumerate(tree, 1); d; d = Yrbtree_enumerate(tree, 0))
    if (choose(static_cast<SAPATH *>(d))) out.push_back(static_cast<SAPATH *>(d));
  // Deletion waits until the walk is over, so the tree does not change under the enumeration. The
  // paths themselves are not freed: the caller either inserts them again or releases them.
  for (SAPATH *p : out) Yrbtree_deleteItem(tree, p, nullptr);
  return out;
}

std::vector<int> topological_numbers(YGRAPH *g) {
  // Indexed by node number and giving the place in the order; nodes missing from the order keep
  // -1. node_at goes the other way.
  std::vector<int> number(static_cast<size_t>(g->num_nodes) + 1, -1);
  int k = 0;
  for (YGRAPHNODE **v = SAtime_topological_order(); v && *v; ++v) number[static_cast<size_t>((*v)->number)] = k++;
  return number;
}

YGRAPHNODE *node_at(int topo) { return topo >= 0 ? SAtime_topological_order()[topo] : nullptr; }

// Files the path over a node sequence from the driver as a critical path.
int file_path(const std::vector<YGRAPHNODE *> &nodes, SAPAIRMEMBER *member) {
  SAtime_start_path();
  for (size_t i = 0; i + 1 < nodes.size(); ++i) {
    YGPIN *a = pin_of(nodes[i]), *b = pin_of(nodes[i + 1]);
    // Only net edges become path elements; the delay through cells enters later, through
    // SAtime_calc_overhead.
    if (a->inst == b->inst) continue;  // a cell arc
    if (a->net < 1 || a->net > numnetsG || b->net < 1 || b->net > numnetsG) continue;
    SAtime_pinpair_add(a, b);
  }
  int elements = 0;
  // Counted while the path is still the current one. The count is returned so that the caller can
  // charge it to its budget.
  for (SAPATHNODE *e = SAtime_current_path() ? SAtime_current_path()->nodes : nullptr; e; e = e->next) ++elements;
  SAPATH *path = SAtime_end_path(0, 0, 0, SAPATH_CRITICAL, 0);
  // Nothing was filed, so the member's path count stays as it was; SAtime_critical_pathsm relies
  // on that to tell success from failure.
  if (!path) return 0;
  path->lower = 0;
  path->upper = member->upper;
  path->attach = member->attach;
  path->group = member->group;
  member->paths++;
  SAtime_calc_overhead(path);
  return elements;
}

// The k longest paths, rank by rank over the nodes reachable from
// the driver in topological order; lengths are truncated like the first.
struct Rank {
  long length;
  int pred;       // topological number of the predecessor
  int pred_rank;  // the predecessor's rank used
};

int more_paths(SAPAIRMEMBER *member, int k) {
  YGRAPH *g = SAtime_timing_graph();
  const std::vector<int> topo = topological_numbers(g);
  const int source = member->group->node, sink = member->node;
  std::vector<std::vector<Rank>> ranks(static_cast<size_t>(sink) + 1);
  // The driver's only rank has no predecessor, and the -1 values end the walk back from the sink.
  ranks[static_cast<size_t>(source)].push_back({0, -1, -1});
  YGRAPHNODE **order = SAtime_topological_order();
  for (int t = source + 1; t <= sink; ++t) {
    YGRAPHNODE *v = order[t];
    std::vector<Rank> cand;
    for (int j = 1; j <= v->nback; ++j) {
      YGRAPHEDGE *e = v->back[j];
      const int u = topo[static_cast<size_t>(e->node1->number)];
      // Drops predecessors that lie before the driver or are missing from the order (-1); both are
      // off any path from the driver.
      if (u < source || u >= t) continue;
      const auto &from = ranks[static_cast<size_t>(u)];
      // Each of the k best paths to a node extends one of the k best to some predecessor, so k
      // ranks per node are enough. Ranks of -10 and -8 over an edge of -2.5 give -12 and -10 after
      // truncation.
      for (size_t r = 0; r < from.size(); ++r)
        cand.push_back({static_cast<long>(from[r].length + e->weight), u, static_cast<int>(r)});
    }
    const size_t keep = std::min(cand.size(), static_cast<size_t>(k));
    // Weights are negated by the search that ran before, so the smallest length is the longest
    // path: of -12, -9 and -7 with k = 2, the first two are kept.
    std::partial_sort(cand.begin(), cand.begin() + static_cast<long>(keep), cand.end(),
                      [](const Rank &a, const Rank &b) { return a.length < b.length; });
    cand.resize(keep);
    ranks[static_cast<size_t>(t)] = std::move(cand);
  }
  int elements = 0;
  const auto &found = ranks[static_cast<size_t>(sink)];
  for (int i = 1; i <= k; ++i) {
    if (static_cast<int>(found.size()) < i) {
      Ymessage_print2(YMSG_WARNING, "dreyfus_mpaths", "Only found %d path[s] for pin pair %s:%s => %s:%s\n",
                      i - 1, inst_name(member->group->driver), pin_name(member->group->driver),
                      inst_name(member->load), pin_name(member->load));
      break;
    }
    std::vector<YGRAPHNODE *> nodes;
    // Each rank names both the predecessor and which of its ranks was used, so paths that share
    // nodes are still traced apart. The nodes come out sink first and are reversed afterwards.
    for (int t = sink, r = i - 1; t >= 0 && r >= 0;) {
      nodes.push_back(order[t]);
      const Rank &x = ranks[static_cast<size_t>(t)][static_cast<size_t>(r)];
      t = x.pred;
      r = x.pred_rank;
    }
    std::reverse(nodes.begin(), nodes.end());
    elements += file_path(nodes, member);
  }
  return elements;
}

// Single-source search from the group's driver on the negated weights.
bool search_from(SAPAIRGROUP *group) {
  YGRAPH *g = SAtime_timing_graph();
  if (!g || group->node < 0) return false;
  set_sign(1);
  int limit = 0;
  // The furthest member in topological order bounds the search; unresolved members, at -1, do not
  // affect it.
  for (int i = 1; i <= group->count; ++i) limit = std::max(limit, group->members[i]->node);
  Ygraph_dag_shortest(g, node_at(group->node), limit, SAtime_topological_order());
  return true;
}

bool reached(const SAPAIRMEMBER *m) {
  YGRAPHNODE *v = node_at(m->node);
  // The colour is left by the latest search, so this is meaningful only right after searching from
  // the member's own group.
  return v && v->color == 2;
}

std::vector<YGRAPHNODE *> path_to(YGRAPHNODE *v) {
  std::vector<YGRAPHNODE *> nodes;
  if (YDECK *deck = Ygraph_path(SAtime_timing_graph(), v)) {
    for (YCARD *c = deck->top; c != Ydeck_sentinel(); c = c->down) nodes.push_back(static_cast<YGRAPHNODE *>(c->data));
    Ydeck_free(deck);
  }
  return nodes;
}

void free_groups() {
  for (SAPAIRGROUP *g : groupsS) {
    for (int i = 1; i <= g->count; ++i) YFREE(g->members[i]);
    if (g->members) Yvector_free(g->members, 1, sizeof(SAPAIRMEMBER *));
    YFREE(g);
  }
  groupsS.clear();
}

// The kind-8 paths leave the tree and become one group per driver.
void group_pin_pairs() {
  free_groups();
  std::vector<SAPATH *> pairs = take_paths([](const SAPATH *p) { return p->kind == SAPATH_PINPAIR; });
  std::unordered_map<YGPIN *, std::vector<SAPATH *>> by_driver;
  std::vector<YGPIN *> drivers;
  for (SAPATH *p : pairs) {
    YGPIN *d = p->nodes ? p->nodes->driver : nullptr;
    // Keeps the drivers in the order first met, because the order of a hash map keyed by pointers
    // could change between runs and with it the order of filing.
    if (by_driver.find(d) == by_driver.end()) drivers.push_back(d);
    by_driver[d].push_back(p);
  }
  for (YGPIN *d : drivers) {
    const auto &list = by_driver[d];
    SAPAIRGROUP *g = SAtime_alloc_pp(static_cast<int>(list.size()));
    g->driver = d;
    for (SAPATH *p : list) {
      auto *m = YCALLOC(1, SAPAIRMEMBER);
      *m = SAPAIRMEMBER{p->nodes ? p->nodes->load : nullptr, g, p->upper, 0, -1, 0, p->attach, p->limit};
      g->members[++g->count] = m;
    }
    groupsS.push_back(g);
  }
  // Released last, since the members above copy their loads, bounds and limits from these paths.
  for (SAPATH *p : pairs) SAtime_free_pathinfo(p);
}

// Net delay weight of a net edge from its driver, as at the build.
double net_weight(YGPIN *driver, YGPIN *load) {
  SANETTIME *t = SAtime_net_time(driver->net);
  if (!t) return 0;
  return SAtime_drv_res(load, driver, 2) *
         (SAvertical_path_weightG * t->yfactor * t->ylen + SAhorizontal_path_weightG * t->xfactor * t->xlen +
          SAtime_gate_cap(driver->net));
}

}  // namespace

SAPAIRGROUP *SAtime_alloc_pp(int n) {
  auto *g = YCALLOC(1, SAPAIRGROUP);
  // Entries count from 1, and at least one is allocated so that an empty group still has a valid
  // vector. The caller fills the entries and raises count.
  g->members = YVECTOR_CALLOC(1, std::max(n, 1), SAPAIRMEMBER *);
  g->node = -1;
  return g;
}

SAPAIRGROUP **SAtime_pair_groups(int *count) {
  if (count) *count = static_cast<int>(groupsS.size());
  // Shifted back by one so that entry 1 is the first group. The pointer holds only until the
  // groups are rebuilt or freed.
  return groupsS.empty() ? nullptr : groupsS.data() - 1;
}

// Resolves the pin pairs held by names, then groups the pin-pair paths by
// driver and finds the groups in the timing graph.
void SAtime_clusterpp(YRBTREE *paths) {
  std::vector<SAPATH *> named;
  if (paths && SAtime_pp_exist()) named = take_paths(
      [](const SAPATH *p) { return p->kind == SAPATH_PINPAIR && (p->flags & SAPATH_BYNAMES) && p->pinpairs; });
  for (SAPATH *p : named) {
    SAPPNAMES *pp = p->pinpairs;
    YGPIN *d = FHfind_tpin(pp->drv_inst, pp->drv_pin);
    if (!d)
      Ymessage_print2(YMSG_ERROR, "SAtime_clusterpp", "Could not reference %s %s in flat timing graph\n",
                      pp->drv_inst, pp->drv_pin);
    YGPIN *l = FHfind_tpin(pp->load_inst, pp->load_pin);
    if (!l)
      Ymessage_print2(YMSG_ERROR, "SAtime_clusterpp", "Could not reference %s %s in flat timing graph.\n",
                      pp->load_inst, pp->load_pin);
    // Only the first pin pair is used; the names are released with it.
    for (SAPPNAMES *q = pp, *next; q; q = next) {
      next = q->next;
      YFREE(q);
    }
    p->pinpairs = nullptr;
    p->flags &= static_cast<unsigned char>(~SAPATH_BYNAMES);
    auto *e = YMALLOC(1, SAPATHNODE);
    *e = SAPATHNODE{d, l, p->nodes, 1.0f, d ? d->net : 0};
    p->nodes = e;
    // Goes back as an ordinary pin pair, so that group_pin_pairs collects it together with those
    // given by pins. A pin that was not found stays null and is dealt with in SAtime_pair_process.
    Yrbtree_insert(paths, p);
  }
  group_pin_pairs();
  SAtime_pair_process(SAtime_pair_groups(nullptr), static_cast<int>(groupsS.size()));
}

int SAtime_pair_process(SAPAIRGROUP **groups, int count) {
  YGRAPH *g = SAtime_timing_graph();
  if (!g) {
    if (count > 0) {
      Ymessage_print2(YMSG_ERROR, "SAtime_pair_process", "Pin pairs found but timing graph not built.\n");
      Ymessage_print2(YMSG_ERROR, nullptr, "Possible problem with .stat file\n");
      Ymessage_print2(YMSG_ERROR, nullptr, "Try rerunning syntax program.\n");
    }
    // Without a graph no pair can be searched, so the groups are dropped and
    // SAtime_paths_from_pin_pairs finds nothing to do.
    free_groups();
    return 1;
  }
  const std::vector<int> topo = topological_numbers(g);
  auto number_of = [&](YGPIN *pin) {
    YGRAPHNODE *v = SAtime_pin_node(g, pin);
    return v ? topo[static_cast<size_t>(v->number)] : -1;
  };
  for (int i = 1; i <= count; ++i) {
    SAPAIRGROUP *grp = groups[i];
    grp->node = number_of(grp->driver);
    if (grp->node < 0) {
      Ymessage_print2(YMSG_ERROR, "SAtime_process_source", "Could not find (%s:%s) in timing graph\n",
                      inst_name(grp->driver), pin_name(grp->driver));
      continue;
    }
    for (int j = 1; j <= grp->count; ++j) {
      SAPAIRMEMBER *m = grp->members[j];
      if (!m->load) {
        // A load that never resolved to a pin disables the whole group, while a load that is
        // merely absent from the graph, below, loses only its own member.
        grp->node = -1;
        break;
      }
      m->node = number_of(m->load);
      if (m->node < 0)
        Ymessage_print2(YMSG_ERROR, "SAtime_process_source", "Could not find (%s:%s) in timing graph\n",
                        inst_name(m->load), pin_name(m->load));
    }
  }
  return 0;
}

int SAtime_longest_costm(SAPAIRGROUP *group) {
  if (!search_from(group)) return 0;
  int n = 0;
  for (int i = 1; i <= group->count; ++i) {
    SAPAIRMEMBER *m = group->members[i];
    if (m->node < 0 || !reached(m)) continue;
    // Saved on the member because the next search overwrites the node's distance. It is negative,
    // as the weights are negated; callers take its absolute value.
    m->longest = node_at(m->node)->distance;
    ++n;
  }
  return n;
}

int SAtime_critical_path(SAPAIRMEMBER *member, int k) {
  // Searches again even if the longest cost is known, because another group's search may have
  // replaced the colours and distances since.
  if (!search_from(member->group) || member->node < 0 || !reached(member)) return 0;
  // One path comes from the search; several from the ranks, the first included.
  if (k > 1) return more_paths(member, k);
  return file_path(path_to(node_at(member->node)), member);
}

int SAtime_critical_pathsm(SAPAIRGROUP *group, int sign) {
  YGRAPH *g = SAtime_timing_graph();
  if (!g || group->node < 0) return 0;
  // Sign 1 files the longest path to each load and sign 0 the shortest.
  set_sign(sign);
  Ygraph_dag_shortest(g, node_at(group->node), 0, SAtime_topological_order());
  int filed = 0;
  for (int i = 1; i <= group->count; ++i) {
    SAPAIRMEMBER *m = group->members[i];
    if (m->node < 0 || !reached(m)) continue;
    const int before = m->paths;
    file_path(path_to(node_at(m->node)), m);
    if (m->paths > before) ++filed;
  }
  return filed;
}

void SAtime_paths_from_pin_pairs() {
  if (groupsS.empty()) return;
  std::vector<SAPAIRMEMBER *> heap;
  for (SAPAIRGROUP *g : groupsS) {
    if (g->node < 0) continue;
    SAtime_longest_costm(g);
    for (int i = 1; i <= g->count; ++i)
      if (g->members[i]->node >= 0 && reached(g->members[i])) heap.push_back(g->members[i]);
  }
  // How far the longest delay passes the bound, in whole units: a distance of -140.6 against 100
  // gives 40. Equal members keep their group order through the stable sort.
  auto excess = [](const SAPAIRMEMBER *m) { return static_cast<long>(std::fabs(m->longest) - m->upper); };
  std::stable_sort(heap.begin(), heap.end(),
                   [&](const SAPAIRMEMBER *a, const SAPAIRMEMBER *b) { return excess(a) > excess(b); });
  int budget = SAtime_prune_budget();
  if (budget == 0) budget = numnetsG;
  long total = 0;
  for (SAPAIRMEMBER *m : heap) {
    if (budget != -1 && total > budget) break;
    // A limit below 1 still asks for one path. The elements filed are added after the budget test,
    // so the last member may overrun it.
    total += SAtime_critical_path(m, std::max<int>(m->limit, 1));
  }
}

void SAtime_update_critical(int force) {
  ++refreshS;
  const int period = std::max(SAtime_updateG, 1);
  // With a period of 4, unforced calls do the work on counts 4, 8 and so on; forced calls advance
  // the count as well.
  if (!force && refreshS % period != 0) return;
  // Must come before the critical paths are freed, because the array and the lists built on it
  // still refer to them.
  SAtime_free_path_array();
  std::vector<SAPATH *> old = take_paths([](const SAPATH *p) { return p->kind == SAPATH_CRITICAL; });
  for (SAPATH *p : old) SAtime_free_pathinfo(p);
  if (!old.empty()) {
    for (SAPAIRGROUP *g : groupsS)
      for (int i = 1; i <= g->count; ++i) g->members[i]->paths = 0;
    // The new weights are written as positive delays, so the graph must be unnegated first;
    // otherwise the next sign change would leave edges of mixed sign.
    set_sign(0);
    if (YGRAPH *g = SAtime_timing_graph())
      for (int i = 1; i <= g->num_edges; ++i) {
        YGRAPHEDGE *e = g->edges[i];
        YGPIN *tail = pin_of(e->node1), *head = pin_of(e->node2);
        // Only edges from a driver to a pin on the same net depend on wire lengths; the other
        // edges keep their weights.
        if (SAtime_is_driver(tail) && tail->net == head->net) e->weight = net_weight(tail, head);
      }
    SAtime_paths_from_pin_pairs();
  }
  SAtime_build_path_array();
  SAtime_add_paths_to_cells();
}

// ---------------------------------------------------------------- end of constraint reading

namespace {

// Two-net paths between the nets of classes that must not crosstalk.
void crosstalk_paths() {
  YRBTREE *pairs = SAtime_pair_tree();
  if (!pairs || !analog_consG) return;
  std::unordered_map<int, std::vector<int>> by_class;
  for (int n = 1; n <= numnetsG; ++n)
    if (SAANALOG *a = SAtime_analog(n); a && a->net_class) by_class[a->net_class].push_back(n);
  // Remembered and put back at the end, because ICnet_index answers a null name with this net.
  const int saved = S.net;
  for (int n = 1; n <= numnetsG; ++n) {
    SAANALOG *a = SAtime_analog(n);
    if (!a || !a->net_class) continue;
    for (void *d = Yrbtree_enumerate(pairs, 1); d; d = Yrbtree_enumerate(pairs, 0)) {
      auto *pair = static_cast<SAPAIR *>(d);
      if (pair->shield || pair->lower != a->net_class) continue;
      auto it = by_class.find(pair->higher);
      if (it == by_class.end()) continue;
      for (int m : it->second) {
        SAtime_start_path();
        SAtime_add_net_to_path(netarrayG[n]->name);
        SAtime_add_net_to_path(netarrayG[m]->name);
        // The spacing is stored as a negative upper bound, which proximity turns back: a pair
        // value of 10 becomes -10 and then a space of 10. The lower bound is so low that it is
        // never broken.
        SAtime_end_path(-2147483648.0, -pair->value, pair->kind, SAPATH_CROSSTALK, 0);
      }
    }
  }
  SAtime_set_netidx(saved);
}

}  // namespace

void SAtime_init_structures(const char *design) {
  // The graph serves only pin pairs, so without them it is not built.
  if (SAtime_pp_exist() && SAtime_build_graph_set()) SAtime_graph(design);
  crosstalk_paths();
  SAtime_init_net_set();
}

int ICnet_index(const char *name, int group) {
  if (!name) return S.net;
  if (group <= 0) return SAtime_net_index(name);
  if (!net_group_tableG) return 0;
  const void *key = reinterpret_cast<const void *>(static_cast<intptr_t>(group));
  int found = 0;
  // Many nets can share one group key, so the entries under it are walked until a name matches; 0
  // means no net was found.
  for (void *d = _Yhash_find(net_group_tableG, key, &found); found; d = _Yhash_find_again(net_group_tableG, key, &found)) {
    auto *net = static_cast<YNET *>(d);
    if (net && net->name && strcmp(net->name, name) == 0) return net->index;
  }
  return 0;
}
