// The constraint-graph compactor's solver: longest paths forward and
// backward over the graph with the left edges relaxed between the passes,
// the spreading of the nodes' slack in equal steps, the queries, and moving
// the regions to their positions.  The graphs are built in compact_build.cpp.
#include <algorithm>
#include <cmath>
#include <queue>
#include <vector>

#include "groute.h"
#include "ygraph.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ytrans.h"

namespace {

constexpr double kUnset = -2251799813685248.0;  // -2^51
constexpr double kTolerance = 1e-5;
constexpr double kNoConstraint = 17592186044416.0;  // 2^44

int nodes_of(const YGRAPH *g) { return g->num_nodes; }

bool bad_dir(int dir, const char *routine) {
  if (dir == DIR_X || dir == DIR_Y) return false;
  Ymessage_print(YMSG_ERROR, routine, "Unknown direction\n");
  return true;
}

// The left edges of one direction in the set's order (their rank), with
// the ranks of the edges leaving and entering every node.
struct LedgeIndex {
  std::vector<int> from, to;
  std::vector<double> weight;
  std::vector<int> out_start, out_rank, in_start, in_rank;  // per node, CSR

  LedgeIndex(const ICCOMPACT *c, int dir) {
    const YGRAPH *g = c->graph[dir];
    int nodes = nodes_of(g);
    // A number the edge's word holds stands while the graph's node of that
    // number is the edge's node: the node vector is read, not the records.
    auto number = [&](int n, const YGRAPHNODE *node) {
      return n >= 1 && n <= nodes && g->nodes[n] == node ? n : node->number;
    };
    for (const auto &[key, e] : *c->ledges[dir]) {
      from.push_back(number(compact_edge_from(e.data), e.from)), to.push_back(number(compact_edge_to(e.data), e.to));
      weight.push_back(e.weight);
    }
    index(from, nodes, out_start, out_rank);
    index(to, nodes, in_start, in_rank);
  }
  int size() const { return static_cast<int>(from.size()); }

 private:
  static void index(const std::vector<int> &ends, int nodes, std::vector<int> &start, std::vector<int> &rank) {
    start.assign(nodes + 2, 0);
    for (int n : ends) start[n + 1]++;
    for (int i = 1; i <= nodes + 1; i++) start[i] += start[i - 1];
    rank.resize(ends.size());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int r = 0; r < static_cast<int>(ends.size()); r++) rank[fill[ends[r]]++] = r;
  }
};

// The graph's edges in one contiguous table, per node in adjacency order:
// the passes over a large graph then read arrays instead of chasing each
// node's and edge's own record.
struct EdgeIndex {
  std::vector<int> out_start, out_to, in_start, in_from;
  std::vector<double> out_w, in_w;

  explicit EdgeIndex(const YGRAPH *g) {
    if (g->directed && !g->edges_moved) by_number(g);
    else if (!read(g, g->directed != 0)) read(g, false);
  }

 private:
  // While no edge has moved, every node's lists hold its edges in number
  // order, so the edge table read in turn gives all the lists.  An end is the
  // number the edge's word holds while the graph's node of that number is
  // that end: the node vector is read, not the nodes' records.
  void by_number(const YGRAPH *g) {
    int nodes = nodes_of(g), m = g->num_edges;
    std::vector<int> from(m), to(m);
    std::vector<double> w(m);
    out_start.assign(nodes + 2, 0), in_start.assign(nodes + 2, 0);
    auto end = [&](int n, const YGRAPHNODE *node) { return n >= 1 && n <= nodes && g->nodes[n] == node ? n : node->number; };
    for (int k = 0; k < m; k++) {
      // The records of edges lie where freed lists of their size were.
      if (k + 16 < m) __builtin_prefetch(g->edges[k + 17]);
      const YGRAPHEDGE *e = g->edges[k + 1];
      from[k] = end(e->data ? compact_edge_from(e->data) : 0, e->node1);
      to[k] = end(e->data ? compact_edge_to(e->data) : 0, e->node2);
      w[k] = e->weight;
      out_start[from[k] + 1]++, in_start[to[k] + 1]++;
    }
    for (int i = 1; i <= nodes + 1; i++) out_start[i] += out_start[i - 1], in_start[i] += in_start[i - 1];
    out_to.resize(m), out_w.resize(m), in_from.resize(m), in_w.resize(m);
    std::vector<int> out_at(out_start.begin(), out_start.end() - 1), in_at(in_start.begin(), in_start.end() - 1);
    for (int k = 0; k < m; k++) {
      int o = out_at[from[k]]++, i = in_at[to[k]]++;
      out_to[o] = to[k], out_w[o] = w[k];
      in_from[i] = from[k], in_w[i] = w[k];
    }
  }

  // With `words` an edge's far end is the number its data word holds (see
  // compact_edge_word).  Every edge of a directed graph is met once from
  // each end, where the word's number of that end is checked, so a word
  // that is out of date (a node deleted since, or a word of another kind)
  // is found, and the lists are read again from the nodes themselves.
  bool read(const YGRAPH *g, bool words) {
    int nodes = nodes_of(g);
    out_start.assign(nodes + 2, 0), in_start.assign(nodes + 2, 0);
    out_to.clear(), out_w.clear(), in_from.clear(), in_w.clear();
    out_to.reserve(g->num_edges), out_w.reserve(g->num_edges);
    in_from.reserve(g->num_edges), in_w.reserve(g->num_edges);
    for (int i = 1; i <= nodes; i++) {
      const YGRAPHNODE *n = g->nodes[i];
      for (int k = 1; k <= n->nadj; k++) {
        const YGRAPHEDGE *e = n->adj[k];
        if (words && e->data && compact_edge_from(e->data) != i) return false;
        out_to.push_back(words && e->data ? compact_edge_to(e->data) : e->node2->number), out_w.push_back(e->weight);
      }
      for (int k = 1; k <= n->nback; k++) {
        const YGRAPHEDGE *e = n->back[k];
        if (words && e->data && compact_edge_to(e->data) != i) return false;
        in_from.push_back(words && e->data ? compact_edge_from(e->data) : e->node1->number), in_w.push_back(e->weight);
      }
      out_start[i + 1] = static_cast<int>(out_to.size()), in_start[i + 1] = static_cast<int>(in_from.size());
    }
    return true;
  }

 public:
  // The edges leaving (forward) or entering node n: [begin, end) of ends() and weights().
  int begin(int n, bool forward) const { return (forward ? out_start : in_start)[n]; }
  int end(int n, bool forward) const { return (forward ? out_start : in_start)[n + 1]; }
  const int *ends(bool forward) const { return forward ? out_to.data() : in_from.data(); }
  const double *weights(bool forward) const { return forward ? out_w.data() : in_w.data(); }
};

// One relaxation pass of all left edges on V (forward) or B (backward);
// true when a value changed.
bool relax_left_edges(ICCOMPACT *c, int dir, bool forward, const LedgeIndex &ix) {
  bool any = false;
  double *V = c->V[dir], *B = c->B[dir];
  for (int r = 0; r < ix.size(); r++) {
    int a = ix.from[r], b = ix.to[r];
    double w = ix.weight[r];
    if (forward) {
      if (V[b] < V[a] + w) V[b] = V[a] + w, any = true;
    } else if (B[a] < B[b] + w) {
      B[a] = B[b] + w, any = true;
    }
  }
  return any;
}

// The same passes while the slack is spread, visiting only the edges that
// can fire: an edge left satisfied stays so until one of its end values
// moves.  The pending edges are visited in rank order; an edge woken by a
// change at a lower rank is visited later in the same pass, one woken at
// the same or a higher rank waits for the next pass, exactly as a full
// pass in the set's order would see them.
class LedgeRelaxer {
 public:
  LedgeRelaxer(ICCOMPACT *c, int dir, bool forward, const LedgeIndex &ix)
      : c_(c), dir_(dir), forward_(forward), ix_(ix), pending_mark_(ix.size(), 1), heap_mark_(ix.size(), 0) {
    for (int r = 0; r < ix.size(); r++) pending_.push_back(r);  // nothing is known to hold yet
  }

  // The node's value moved by push: the edges it can now violate.
  void raised(int n) {
    if (forward_) wake(ix_.out_start, ix_.out_rank, n, -1);
    else wake(ix_.in_start, ix_.in_rank, n, -1);
  }
  // The node was placed anew (either value may have gone down).
  void moved(int n) {
    wake(ix_.out_start, ix_.out_rank, n, -1);
    wake(ix_.in_start, ix_.in_rank, n, -1);
  }

  bool pass(std::vector<int> *raised_nodes) {
    std::vector<int> heap;
    heap.swap(pending_);
    for (int r : heap) pending_mark_[r] = 0, heap_mark_[r] = 1;
    std::make_heap(heap.begin(), heap.end(), std::greater<int>());
    heap_ = &heap;
    bool any = false;
    double *V = c_->V[dir_], *B = c_->B[dir_];
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), std::greater<int>());
      int r = heap.back();
      heap.pop_back();
      heap_mark_[r] = 0;
      int a = ix_.from[r], b = ix_.to[r];
      double w = ix_.weight[r];
      if (forward_) {
        if (V[b] < V[a] + w) {
          V[b] = V[a] + w, any = true;
          raised_nodes->push_back(b);
          wake(ix_.out_start, ix_.out_rank, b, r);
        }
      } else if (B[a] < B[b] + w) {
        B[a] = B[b] + w, any = true;
        raised_nodes->push_back(a);
        wake(ix_.in_start, ix_.in_rank, a, r);
      }
    }
    heap_ = nullptr;
    return any;
  }

 private:
  // Edges of node n: those above `at` join the running pass, the others
  // (all of them outside a pass) wait for the next one.
  void wake(const std::vector<int> &start, const std::vector<int> &rank, int n, int at) {
    for (int k = start[n]; k < start[n + 1]; k++) {
      int r = rank[k];
      if (heap_ && r > at) {
        if (!heap_mark_[r]) heap_mark_[r] = 1, heap_->push_back(r), std::push_heap(heap_->begin(), heap_->end(), std::greater<int>());
      } else if (!pending_mark_[r]) {
        pending_mark_[r] = 1, pending_.push_back(r);
      }
    }
  }

  ICCOMPACT *c_;
  int dir_;
  bool forward_;
  const LedgeIndex &ix_;
  std::vector<int> pending_;
  std::vector<char> pending_mark_, heap_mark_;
  std::vector<int> *heap_ = nullptr;
};

// A topological pass from the source (forward) or the sink (backward).
void longest_pass(ICCOMPACT *c, int dir, bool forward, const EdgeIndex &gx) {
  int *count = c->scratch;
  double *P = forward ? c->V[dir] : c->B[dir];
  int *link = forward ? c->pred[dir] : c->succ[dir];
  const int *ends = gx.ends(forward);
  const double *w = gx.weights(forward);
  for (int i = 1; i <= nodes_of(c->graph[dir]); i++) count[i] = gx.end(i, !forward) - gx.begin(i, !forward);
  std::vector<int> stack{(forward ? c->source[dir] : c->sink[dir])->number};
  while (!stack.empty()) {
    int a = stack.back();
    stack.pop_back();
    for (int k = gx.begin(a, forward); k < gx.end(a, forward); k++) {
      int b = ends[k];
      if (P[a] + w[k] > P[b]) P[b] = P[a] + w[k], link[b] = a;
      if (--count[b] == 0) stack.push_back(b);
    }
  }
}

// Longest paths with the left edges: passes repeat while a relaxation
// raises a value, at most one more time than there are left edges.
void longest_paths(ICCOMPACT *c, int dir, bool forward, const EdgeIndex &gx, const LedgeIndex &ix) {
  int limit = ix.size();
  for (int passes = 0;;) {
    longest_pass(c, dir, forward, gx);
    if (ix.size() == 0) return;
    bool changed = relax_left_edges(c, dir, forward, ix);
    if (!changed) return;
    if (++passes > limit) {
      Ymessage_print(YMSG_ERROR, "compact", "Inconsistent constraints\n");
      return;
    }
  }
}

// Raises V along the outgoing edges (forward) or B along the incoming ones,
// from the node on, recursively from every raised node.
void push(ICCOMPACT *c, int dir, int start, bool forward, const EdgeIndex &gx, std::vector<int> *raised) {
  double *P = forward ? c->V[dir] : c->B[dir];
  const int *ends = gx.ends(forward);
  const double *w = gx.weights(forward);
  std::vector<int> stack{start};
  while (!stack.empty()) {
    int n = stack.back();
    stack.pop_back();
    for (int k = gx.begin(n, forward); k < gx.end(n, forward); k++) {
      int y = ends[k];
      if (P[n] + w[k] > P[y]) {
        P[y] = P[n] + w[k];
        stack.push_back(y), raised->push_back(y);
      }
    }
  }
}

// The slack queue: nodes by slack, the first in node order on ties; an
// entry is current while its slack is the node's.
struct SlackEntry {
  double slack;
  int node;
  bool operator>(const SlackEntry &o) const { return slack != o.slack ? slack > o.slack : node > o.node; }
};

// The queue holds every node at the start and few after: the first
// entries are sorted once and read in turn (a heap of a large graph's
// nodes misses the cache at every level of every pop), the later ones
// wait in a heap; the least of both comes first.
class SlackQueue {
 public:
  void push(const SlackEntry &e) {
    if (sealed_) later_.push(e);
    else first_.push_back(e);
  }
  // The first entries are all in.
  void seal() {
    std::sort(first_.begin(), first_.end(), [](const SlackEntry &a, const SlackEntry &b) { return b > a; });
    sealed_ = true;
  }
  bool empty() const { return next_ == first_.size() && later_.empty(); }
  SlackEntry pop() {
    if (next_ < first_.size() && (later_.empty() || later_.top() > first_[next_])) return first_[next_++];
    SlackEntry e = later_.top();
    later_.pop();
    return e;
  }

 private:
  std::vector<SlackEntry> first_;
  size_t next_ = 0;
  bool sealed_ = false;
  std::priority_queue<SlackEntry, std::vector<SlackEntry>, std::greater<SlackEntry>> later_;
};

double slack_of(const ICCOMPACT *c, int dir, int n, double total) { return total - c->B[dir][n] - c->V[dir][n]; }

// A node already spread is checked but not queued: the queue would pass
// over its entry.
void queue_node(ICCOMPACT *c, int dir, int n, double total, const int *done, SlackQueue &q) {
  double s = slack_of(c, dir, n, total);
  if (s < 0 && Ywarnctrl("plarrow/calc_node_slacks")) Ymessage_print(YMSG_ERROR, "calc_node_slacks", "Slack < 0.0\n");
  if (s < 2147483647.0 && !done[n]) q.push({s, n});
}


void distribute_slack(ICCOMPACT *c, int dir, double total, const EdgeIndex &gx, const LedgeIndex &ix) {
  YGRAPH *g = c->graph[dir];
  double *V = c->V[dir], *B = c->B[dir];
  int *done = c->scratch;
  int count = nodes_of(g);
  for (int i = 1; i <= count; i++) done[i] = 0;
  int repairs = std::max(1, ix.size());
  bool has_ledges = ix.size() > 0;
  LedgeRelaxer relax_v(c, dir, true, ix), relax_b(c, dir, false, ix);
  SlackQueue queue;
  for (int i = 1; i <= count; i++) queue_node(c, dir, i, total, done, queue);
  queue.seal();
  std::vector<int> chain, raised;
  while (!queue.empty()) {
    SlackEntry top = queue.pop();
    int q = top.node;
    if (done[q] || slack_of(c, dir, q, total) != top.slack) continue;
    double s = top.slack;
    chain.clear();
    int first = q, last = q;
    if (s > 0) {
      auto same = [&](int n) { return std::fabs(slack_of(c, dir, n, total) - s) < kTolerance; };
      chain.push_back(q);
      for (int n = q;;) {
        int next = 0;
        for (int k = gx.begin(n, true); k < gx.end(n, true) && !next; k++)
          if (same(gx.out_to[k])) next = gx.out_to[k];
        if (!next) break;
        chain.push_back(next), n = next;
      }
      std::vector<int> before;
      for (int n = q;;) {
        int prev = 0;
        for (int k = gx.begin(n, false); k < gx.end(n, false) && !prev; k++)
          if (same(gx.in_from[k])) prev = gx.in_from[k];
        if (!prev) break;
        before.push_back(prev), n = prev;
      }
      chain.insert(chain.begin(), before.rbegin(), before.rend());
      int len = static_cast<int>(chain.size()), from_ledges = 0;
      for (int n : chain) from_ledges += ix.out_start[n + 1] > ix.out_start[n];
      double step = len - from_ledges > 1 ? static_cast<double>(static_cast<long>(s) / (len - from_ledges + 1)) : s * 0.5;
      bool first_set = false;
      for (int k = 0; k < len; k++) {
        int n = chain[k];
        double move = from_ledges == 0 ? (k + 1) * step : static_cast<double>(static_cast<long>(step * (len - from_ledges) * 0.5));
        double latest = total - B[n];
        double pos = zorvex_rint(V[n] + move);
        if (pos > latest) Ymessage_print(YMSG_ERROR, "distribute_slack", "New position exceeds upper bound.\n");
        if (pos != V[n] && !first_set) first = n, first_set = true;
        if (pos != latest) last = n;
        V[n] = pos, B[n] = total - pos;
        done[n] = 1;
        relax_v.moved(n), relax_b.moved(n);
      }
    }
    for (int pass = 0; pass < repairs; pass++) {
      raised.clear();
      if (!chain.empty()) {
        for (int n : chain) push(c, dir, n, true, gx, &raised);
      } else {
        push(c, dir, first, true, gx, &raised);
      }
      size_t forward_raised = raised.size();
      if (!chain.empty()) {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) push(c, dir, *it, false, gx, &raised);
      } else {
        push(c, dir, last, false, gx, &raised);
      }
      bool changed = false;
      if (has_ledges) {
        for (size_t k = 0; k < raised.size(); k++) (k < forward_raised ? relax_v : relax_b).raised(raised[k]);
        changed |= relax_v.pass(&raised);
        changed |= relax_b.pass(&raised);
      }
      std::sort(raised.begin(), raised.end());
      raised.erase(std::unique(raised.begin(), raised.end()), raised.end());
      for (int n : raised) queue_node(c, dir, n, total, done, queue);
      for (int n : chain) queue_node(c, dir, n, total, done, queue);
      if (!has_ledges || !changed) break;
    }
    done[q] = 1;
  }
}

double compute(ICCOMPACT *c, int dir, int distribute) {
  YGRAPH *g = c->graph[dir];
  int count = nodes_of(g);
  double *V = c->V[dir], *B = c->B[dir];
  for (int i = 1; i <= count; i++) V[i] = kUnset, B[i] = kUnset;
  int s = c->source[dir]->number, t = c->sink[dir]->number;
  V[s] = c->origin[dir];
  c->pred[dir][s] = s;
  EdgeIndex gx(g);
  LedgeIndex ix(c, dir);
  longest_paths(c, dir, true, gx, ix);
  double extent = V[t];
  B[t] = 0;
  c->succ[dir][t] = t;
  longest_paths(c, dir, false, gx, ix);
  if (distribute) distribute_slack(c, dir, extent, gx, ix);
  return extent;
}

}  // namespace

double ICcompact_x(ICCOMPACT *c, int distribute) { return compute(c, DIR_X, distribute); }
double ICcompact_y(ICCOMPACT *c, int distribute) { return compute(c, DIR_Y, distribute); }

void ICcompact_update(ICCOMPACT *c, RREGION **regions, int dir) {
  YGRAPH *g = c->graph[dir];
  for (int i = 1; i <= g->num_nodes; i++) {
    auto *key = static_cast<const AREAKEY *>(g->nodes[i]->data);
    if (!key) {
      Ymessage_print2(YMSG_ERROR, "ICcompact_update", "Can't get area node info for node:%d\n", i);
      return;
    }
    if (key->region == 0 || key->index != 0) continue;
    RREGION *r = regions[key->region];
    double pos = c->V[dir][i];
    if (dir == DIR_X) {
      r->x2 += pos - r->x1, r->x1 = pos;
    } else {
      r->y2 += pos - r->y1, r->y1 = pos;
    }
  }
}

YGRAPHNODE *ICcompact_node(ICCOMPACT *c, void *key, int dir) {
  if (bad_dir(dir, "ICcompact_node")) return nullptr;
  return Ygraph_nodeFind(c->graph[dir], key);
}

namespace {

// A node's V or B; both report a bad direction under the name of the first.
double node_value(double *const values[3], YGRAPHNODE *node, int dir, const char *routine) {
  if (bad_dir(dir, "ICcompact_ValueByNode")) return 0;
  if (!node) {
    Ymessage_print(YMSG_ERROR, routine, "Null node.\n");
    return 0;
  }
  return values[dir][node->number];
}

}  // namespace

double ICcompact_ValueByNode(ICCOMPACT *c, YGRAPHNODE *node, int dir) {
  return node_value(c->V, node, dir, "ICcompact_ValueByNode");
}

double ICcompact_BValueByNode(ICCOMPACT *c, YGRAPHNODE *node, int dir) {
  return node_value(c->B, node, dir, "ICcompact_BValueByNode");
}

double ICcompact_xValue(ICCOMPACT *c, void *key) {
  YGRAPHNODE *n = Ygraph_nodeFind(c->graph[DIR_X], key);
  return n ? c->V[DIR_X][n->number] : 0;
}

double ICcompact_yValue(ICCOMPACT *c, void *key) {
  YGRAPHNODE *n = Ygraph_nodeFind(c->graph[DIR_Y], key);
  return n ? c->V[DIR_Y][n->number] : 0;
}

// Stable by from number, counting each number: the numbers are those of
// the graph's nodes, so the counts take no more room than the nodes.
void LEDGESET::order() {
  if (ordered_) return;
  ordered_ = true;
  int least = items_.front().first, most = least;
  for (const value_type &v : items_) least = std::min(least, v.first), most = std::max(most, v.first);
  std::vector<size_t> at(static_cast<size_t>(most - least) + 2, 0);
  for (const value_type &v : items_) at[v.first - least + 1]++;
  for (size_t k = 1; k < at.size(); k++) at[k] += at[k - 1];
  std::vector<value_type> placed(items_.size());
  for (const value_type &v : items_) placed[at[v.first - least]++] = v;
  items_.swap(placed);
}

std::pair<LEDGESET::iterator, LEDGESET::iterator> LEDGESET::equal_range(int from) {
  order();
  auto key_less = [](const value_type &v, int k) { return v.first < k; };
  auto less_key = [](int k, const value_type &v) { return k < v.first; };
  iterator lo = std::lower_bound(items_.begin(), items_.end(), from, key_less);
  return {lo, std::upper_bound(lo, items_.end(), from, less_key)};
}

LEFTEDGE *find_left_edge(LEDGESET *set, YGRAPHNODE *from, YGRAPHNODE *to) {
  auto [lo, hi] = set->equal_range(from->number);
  for (auto it = lo; it != hi; ++it)
    if (it->second.to == to) return &it->second;
  return nullptr;
}

double ICcompact_edgeWeight(ICCOMPACT *c, YGRAPHNODE *from, YGRAPHNODE *to, int dir, double weight, int set) {
  if (bad_dir(dir, "ICcompact_edgeWeight")) return 0;
  if (!from || !to) {
    Ymessage_print(YMSG_ERROR, "ICcompact_edgeWeight", "Can't find nodes of graph.\n");
    return 0;
  }
  if (from == to) return 0;
  if (YGRAPHEDGE *e = Ygraph_edgeFindByNodes(c->graph[dir], from, to)) {
    if (set) e->weight = weight;
    return e->weight;
  }
  if (LEFTEDGE *l = find_left_edge(c->ledges[dir], to, from)) {
    if (set) {
      if (weight > 0)
        Ymessage_print(YMSG_ERROR, "ICcompact_edgeWeight", "Left-edge constraints must be non-positive\n");
      l->weight = weight;
    }
    return l->weight;
  }
  Ymessage_print(YMSG_ERROR, "ICcompact_edgeWeight", "Can't find edge in graph\n");
  return 0;
}

double ICcompact_edgeWeightByTiles(ICCOMPACT *c, void *from, void *to, int dir, double weight, int set) {
  if (bad_dir(dir, "ICcompact_edgeWeight")) return 0;
  return ICcompact_edgeWeight(c, Ygraph_nodeFind(c->graph[dir], from), Ygraph_nodeFind(c->graph[dir], to), dir,
                              weight, set);
}

void ICcompact_nodeWeight(YGRAPHNODE *node, double weight) {
  for (int k = 1; node && k <= node->nadj; k++) node->adj[k]->weight = weight;
}

double ICcompact_nodeConstraint(YGRAPHNODE *node) {
  double best = kNoConstraint;
  for (int k = 1; node && k <= node->nadj; k++) best = std::min(best, node->adj[k]->weight);
  return best == kNoConstraint ? 0 : best;
}

double ICcompact_nodeExtent(ICCOMPACT *c, YGRAPHNODE *node, int dir) {
  if (bad_dir(dir, "ICcompact_nodeExtent")) return 0;
  if (!node) {
    Ymessage_print(YMSG_ERROR, "ICcompact_nodeExtent", "Null node.\n");
    return 0;
  }
  double *V = c->V[dir];
  double front = V[c->sink[dir]->number];
  for (int k = 1; k <= node->nadj; k++) front = std::min(front, V[node->adj[k]->node2->number]);
  return front - V[node->number];
}

void ICcompact_addLeftEdge(ICCOMPACT *c, YGRAPHNODE *from, YGRAPHNODE *to, int dir, double weight) {
  if (bad_dir(dir, "ICcompact_addLeftEdge")) return;
  if (!from || !to || from == to) return;
  if (weight > 0) {
    Ymessage_print(YMSG_ERROR, "ICcompact_addLeftEdge", "Left-edge constraints must be non-positive\n");
    return;
  }
  c->ledges[dir]->add(from->number, LEFTEDGE{compact_edge_word(from->number, to->number), from, to, weight});
}

void ICcompact_addLeftEdgeByTiles(ICCOMPACT *c, void *from, void *to, int dir, double weight) {
  if (bad_dir(dir, "ICcompact_addLeftEdgeByTiles")) return;
  YGRAPHNODE *a = Ygraph_nodeFind(c->graph[dir], from), *b = Ygraph_nodeFind(c->graph[dir], to);
  if (!a || !b) {
    Ymessage_print(YMSG_ERROR, "add_ledge", "Can't find nodes of graph.\n");
    return;
  }
  ICcompact_addLeftEdge(c, a, b, dir, weight);
}

int ICcompact_ledge_count(ICCOMPACT *c, int dir) { return static_cast<int>(c->ledges[dir]->size()); }

void ICcompact_free(ICCOMPACT *c) {
  if (!c) return;
  for (int d : {DIR_X, DIR_Y}) {
    if (c->graph[d]) Ygraph_free(c->graph[d], nullptr, nullptr);
    delete c->ledges[d];
    YVECTOR_FREE(c->pred[d], 1);
    YVECTOR_FREE(c->succ[d], 1);
    YVECTOR_FREE(c->V[d], 1);
    YVECTOR_FREE(c->B[d], 1);
  }
  YVECTOR_FREE(c->scratch, 1);
  if (c->keys) YVECTOR_FREE(c->keys, 1);
  if (c->plane) Ytile_free(c->plane);
  if (c->tplane) Ytile_free(c->tplane);
  if (c->boxes) YFREE(c->boxes);
  if (c->box_areas) YFREE(c->box_areas);
  YFREE(c);
}
