// Route selection of the fast router: a greedy local search that switches,
// one at a time, the subnet whose switch lowers the price of the chosen
// candidates the most.  Prices come from the overlap edges (raised by the
// two subnets' conflict history) and from the route history edges.
#include <cfloat>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "maze.h"
#include "yhash.h"
#include "ymessage.h"
#include "yrandom.h"

namespace {

uint64_t pair_key(int a, int b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

struct Solver {
  FASTSTATE *state;
  double unit;
  std::vector<double> q;           // price per vertex
  std::vector<int> r;              // selection per subnet
  std::vector<FAST_HEAP *> heaps;  // per subnet, null when it has no candidates

  // The subnet history's weights by subnet pair, read again only when the
  // graph changed: its edge lists grow long, and it changes once an
  // iteration while the solver runs many passes.
  void read_history() {
    FASTGRAPH *g = state->subnet_history;
    if (state->history_read == g->changes) return;
    state->history_pairs.clear();
    for (int v = 1; v <= fastgraph_vertex_count(g); v++)
      for (FASTEDGE *e = fastgraph_vertex(g, v)->edges; e; e = fastedge_next(e, v))
        if (e->a == v) state->history_pairs.emplace(pair_key(e->a, e->b), e->weight);
    state->history_read = g->changes;
  }
  double history_weight(int t, int u) const {
    auto it = state->history_pairs.find(pair_key(t, u));
    return it == state->history_pairs.end() ? 0.0 : it->second;
  }

  // The candidates' vertices, subnet by subnet: those of subnet s from
  // first[s] on, route 1 first.
  std::vector<int> first, vertices;
  void read_vertices() {
    const int n = numsubnetsG;
    first.assign(static_cast<size_t>(n) + 1, 0);
    vertices.clear();
    for (int s = 1; s <= n; s++) {
      first[static_cast<size_t>(s)] = static_cast<int>(vertices.size()) - 1;
      for (int route = 1; route <= state->route_count[s]; route++)
        vertices.push_back(fastr_route(state->routes, s, route)->vertex);
    }
  }
  int vertex(int s, int route) const { return vertices[static_cast<size_t>(first[static_cast<size_t>(s)] + route)]; }
  bool routed(int s) const { return state->route_count[s] > 0; }

  // Adds (sign 1) or removes (sign -1) the prices chosen vertex k of
  // subnet t puts on the candidates it meets.
  void charge(int t, int k, double sign) {
    for (FASTEDGE *e = fastgraph_vertex(state->overlap, k)->edges; e; e = fastedge_next(e, k)) {
      const int other = fastedge_other(e, k);
      const int u = fastgraph_vertex(state->overlap, other)->value;
      q[static_cast<size_t>(other)] += sign * (unit + unit * history_weight(t, u));
    }
    for (FASTEDGE *e = fastgraph_vertex(state->route_history, k)->edges; e; e = fastedge_next(e, k))
      q[static_cast<size_t>(fastedge_other(e, k))] += sign * unit * e->weight;
  }

  double key(int s, int route) const {
    return q[static_cast<size_t>(vertex(s, route))] - q[static_cast<size_t>(vertex(s, r[static_cast<size_t>(s)]))];
  }
};

}  // namespace

double fast_route_cost(FASTSTATE *, int, int) { return 0.0; }

double setsolverfast(FASTSTATE *state, double unit) {
  const int n = numsubnetsG;
  Solver sv{state, unit, {}, {}, {}, {}, {}};
  sv.read_history();
  sv.read_vertices();
  sv.r.assign(static_cast<size_t>(n) + 1, -1);
  for (int s = 1; s <= n; s++) {
    const int count = state->route_count[s];
    int &choice = sv.r[static_cast<size_t>(s)];
    if (count == -1) continue;
    if (state->chosen[s] != 0)
      choice = state->chosen[s];
    else if (count < 2)
      choice = 1;
    else
      choice = Yacm_random() % count + 1;
    if (choice > count || (count > 0 && choice < 1)) {
      Ymessage_print2(YMSG_ERROR, "setsolverfast", "Solution out of bounds\n");
      return -1.0;
    }
  }
  const int vertices = fastgraph_vertex_count(state->overlap);
  sv.q.assign(static_cast<size_t>(vertices) + 1, 0.0);
  for (int v = 1; v <= vertices; v++) {
    FASTVERT *vert = fastgraph_vertex(state->overlap, v);
    sv.q[static_cast<size_t>(v)] = fast_route_cost(state, vert->value, vert->value2);
  }
  for (int s = 1; s <= n; s++)
    if (sv.routed(s)) sv.charge(s, sv.vertex(s, sv.r[static_cast<size_t>(s)]), 1.0);

  sv.heaps.assign(static_cast<size_t>(n) + 1, nullptr);
  FAST_HEAP *top = fast_heap_createsized(n);
  for (int s = 1; s <= n; s++) {
    if (!sv.routed(s)) {
      top->key[top->position[s]] = DBL_MAX;
      continue;
    }
    FAST_HEAP *h = fast_heap_createsized(state->route_count[s]);
    for (int i = 1; i <= h->size; i++) h->key[h->position[i]] = sv.key(s, i);
    fast_heap_heapify(h);
    sv.heaps[static_cast<size_t>(s)] = h;
    top->key[top->position[s]] = h->key[1];
  }
  fast_heap_heapify(top);

  while (top->size > 0 && top->key[1] < 0.0) {
    const int b = top->item[1];
    FAST_HEAP *hb = sv.heaps[static_cast<size_t>(b)];
    const int i = hb->item[1];
    const int e = sv.vertex(b, sv.r[static_cast<size_t>(b)]), k = sv.vertex(b, i);
    sv.r[static_cast<size_t>(b)] = i;
    sv.charge(b, e, -1.0);
    sv.charge(b, k, 1.0);
    auto rekey = [&](int f) {
      FAST_HEAP *hf = sv.heaps[static_cast<size_t>(f)];
      if (!hf) return;
      // A modify that keeps a key moves nothing in a heap: it is left out.
      for (int j = 1; j <= hf->size; j++) {
        const double k = sv.key(f, j);
        if (k == hf->key[hf->position[j]]) continue;
        fast_heap_modify(hf, j, k);
        if (hf->key[1] != top->key[top->position[f]]) fast_heap_modify(top, f, hf->key[1]);
      }
    };
    YHASHENTRY *cursor = nullptr;
    void *key = nullptr;
    for (void *d = Yhash_enumeratekRE(state->neighbours[b], &key, &cursor); d;
         d = Yhash_enumeratekRE(state->neighbours[b], &key, &cursor)) {
      const int f = static_cast<int>(reinterpret_cast<intptr_t>(key));
      if (f != b && sv.routed(f)) rekey(f);
    }
    rekey(b);
  }

  double total = 0.0;
  for (int s = 1; s <= n; s++) {
    if (state->route_count[s] == -1) continue;
    state->chosen[s] = sv.r[static_cast<size_t>(s)];
    if (sv.routed(s)) total += sv.q[static_cast<size_t>(sv.vertex(s, sv.r[static_cast<size_t>(s)]))];
  }
  for (FAST_HEAP *h : sv.heaps) fast_heap_free(h);
  fast_heap_free(top);
  return total;
}
