// Route selection of the fast router: a greedy local search that switches,
// one at a time, the subnet whose switch lowers the price of the chosen
// candidates the most.  Prices come from the overlap edges (raised by the
// two subnets' conflict history) and from the route history edges.
//
// The driver runs some thirty passes an iteration, between which the graphs
// do not change and only the subnets in conflict start anew: a pass starts
// from the prices the last one ended with, charged again for the subnets
// whose choice changed since (see FASTSOLVERKEPT).
#include <array>
#include <cfloat>
#include <cmath>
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

// The graphs' change counts and vertex count, which tell whether what the
// solver kept still holds.
std::array<long, 4> graph_stamp(const FASTSTATE *state) {
  return {state->overlap->changes, state->route_history->changes, state->subnet_history->changes,
          fastgraph_vertex_count(state->overlap)};
}

struct Solver {
  FASTSTATE *state;
  double unit;
  FASTSOLVERKEPT &kept;
  std::vector<double> q;  // price per vertex
  std::vector<int> r;     // selection per subnet

  // The subnet history's weights by subnet pair, read again only when the
  // graph changed: its edge lists grow long.
  void read_history() {
    FASTGRAPH *g = state->subnet_history;
    if (kept.history_read == g->changes) return;
    kept.history.clear();
    for (int v = 1; v <= fastgraph_vertex_count(g); v++)
      for (FASTEDGE *e = fastgraph_vertex(g, v)->edges; e; e = fastedge_next(e, v))
        if (e->a == v) kept.history.emplace(pair_key(e->a, e->b), e->weight);
    kept.history_read = g->changes;
  }
  double history_weight(int t, int u) const {
    auto it = kept.history.find(pair_key(t, u));
    return it == kept.history.end() ? 0.0 : it->second;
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

  // The prices of selection r: those the last pass ended with, charged
  // again where the choice changed, while they still hold; else every
  // candidate's own price and the charges of every choice.  Prices in
  // whole units add up alike in any order, so both ways give the same.
  void price() {
    const int n = numsubnetsG;
    const bool whole = unit == std::floor(unit);
    if (whole && kept.unit == unit && kept.graphs == graph_stamp(state)) {
      q = std::move(kept.q);
      for (int s = 1; s <= n; s++) {
        const int was = kept.r[static_cast<size_t>(s)], is = r[static_cast<size_t>(s)];
        if (!routed(s) || was == is) continue;
        charge(s, vertex(s, was), -1.0);
        charge(s, vertex(s, is), 1.0);
      }
      return;
    }
    const int count = fastgraph_vertex_count(state->overlap);
    q.assign(static_cast<size_t>(count) + 1, 0.0);
    for (int v = 1; v <= count; v++) {
      FASTVERT *vert = fastgraph_vertex(state->overlap, v);
      q[static_cast<size_t>(v)] = fast_route_cost(state, vert->value, vert->value2);
    }
    for (int s = 1; s <= n; s++)
      if (routed(s)) charge(s, vertex(s, r[static_cast<size_t>(s)]), 1.0);
  }
  // What the next pass may start from.
  void keep() {
    kept.q = std::move(q);
    kept.r = r;
    kept.unit = unit;
    kept.graphs = graph_stamp(state);
  }

  double key(int s, int route) const {
    return q[static_cast<size_t>(vertex(s, route))] - q[static_cast<size_t>(vertex(s, r[static_cast<size_t>(s)]))];
  }
};

// A heap of `size` items from the kept one when it has that size (its
// slots put back in item order, as a new heap has them), else a new one.
FAST_HEAP *heap_of(FAST_HEAP *&kept, int size) {
  if (kept && kept->size == size) {
    for (int i = 1; i <= size; i++) kept->position[i] = kept->item[i] = i;
    return kept;
  }
  fast_heap_free(kept);
  return kept = fast_heap_createsized(size);
}

}  // namespace

double fast_route_cost(FASTSTATE *, int, int) { return 0.0; }

double setsolverfast(FASTSTATE *state, double unit) {
  const int n = numsubnetsG;
  Solver sv{state, unit, state->solver, {}, {}};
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
  sv.price();

  std::vector<FAST_HEAP *> &heaps = state->solver.heaps;
  heaps.resize(static_cast<size_t>(n) + 2, nullptr);
  FAST_HEAP *top = heap_of(heaps[static_cast<size_t>(n) + 1], n);
  for (int s = 1; s <= n; s++) {
    FAST_HEAP *&kept = heaps[static_cast<size_t>(s)];
    if (!sv.routed(s)) {
      fast_heap_free(kept);
      kept = nullptr;
      top->key[top->position[s]] = DBL_MAX;
      continue;
    }
    FAST_HEAP *h = heap_of(kept, state->route_count[s]);
    for (int i = 1; i <= h->size; i++) h->key[h->position[i]] = sv.key(s, i);
    fast_heap_heapify(h);
    top->key[top->position[s]] = h->key[1];
  }
  fast_heap_heapify(top);

  while (top->size > 0 && top->key[1] < 0.0) {
    const int b = top->item[1];
    FAST_HEAP *hb = heaps[static_cast<size_t>(b)];
    const int i = hb->item[1];
    const int e = sv.vertex(b, sv.r[static_cast<size_t>(b)]), k = sv.vertex(b, i);
    sv.r[static_cast<size_t>(b)] = i;
    sv.charge(b, e, -1.0);
    sv.charge(b, k, 1.0);
    auto rekey = [&](int f) {
      FAST_HEAP *hf = heaps[static_cast<size_t>(f)];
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
  sv.keep();
  return total;
}
