// The fast router's run: its working state, the adoption of existing
// routing and the initial routes, the iterations of rerouting, conflict
// history and route selection, and the output of the chosen candidates
// that are free of conflict.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "maze.h"
#include "net_groups.h"
#include "pins.h"
#include "yarray.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yquad.h"

namespace {

constexpr const char *kRoutine = "icfast_router";

void *int_key(int i) { return reinterpret_cast<void *>(static_cast<intptr_t>(i)); }

bool excluded(const FASTSTATE *state, int s) { return state->route_count[s] == -1; }

FASTVERT *overlap_vertex(FASTSTATE *state, int v) { return fastgraph_vertex(state->overlap, v); }

// The vertex of the subnet's chosen route, 0 when it has none.
int chosen_vertex(FASTSTATE *state, int s) {
  if (excluded(state, s) || state->chosen[s] < 1 || state->chosen[s] > state->route_count[s]) return 0;
  return fastr_route(state->routes, s, state->chosen[s])->vertex;
}

// True when candidate u is the chosen route of its own subnet.
bool chosen_candidate(FASTSTATE *state, int u) {
  FASTVERT *v = overlap_vertex(state, u);
  return v && state->chosen[v->value] == v->value2;
}

void rebuild_vertex_set(FASTSTATE *state) {
  if (state->vertex_set) Yset_free(state->vertex_set);
  state->vertex_set = Yset_init(1, std::max(1, fastgraph_vertex_count(state->overlap)));
}

template <class Visit>
void each_neighbour(FASTSTATE *state, int v, Visit visit) {
  YSET *set = fast_neighbours(state, v, state->vertex_set);
  for (int u = Yset_enumerate(set, 1); u; u = Yset_enumerate(set, 0)) visit(u);
}

void add_conflict_neighbours(FASTSTATE *state, int a, int b) {
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}})
    if (!Yhash_find(state->neighbours[x], int_key(y))) Yhash_insert(state->neighbours[x], int_key(y), int_key(y));
}

template <class Visit>
void each_conflict_neighbour(FASTSTATE *state, int s, Visit visit) {
  std::vector<int> list;
  YHASHENTRY *cursor = nullptr;
  void *key = nullptr;
  for (void *d = Yhash_enumeratekRE(state->neighbours[s], &key, &cursor); d;
       d = Yhash_enumeratekRE(state->neighbours[s], &key, &cursor))
    list.push_back(static_cast<int>(reinterpret_cast<intptr_t>(key)));
  for (int t : list) visit(t);
}

// The pending candidates' overlap edges and their subnets' conflict tables.
void process_pending(FASTSTATE *state) {
  while (!state->pending.empty()) {
    const int v = state->pending.front();
    state->pending.pop_front();
    fast_add_vertex_edges(state, v);
    const int s = overlap_vertex(state, v)->value;
    each_neighbour(state, v, [&](int u) {
      const int t = overlap_vertex(state, u)->value;
      if (!fast_same_net(fast_subnet_net(t), fast_subnet_net(s))) add_conflict_neighbours(state, s, t);
    });
  }
}

void settle_check(FASTSTATE *state, int s) {
  state->settled[s] = 1;
  bool conflict = false;
  each_conflict_neighbour(state, s, [&](int t) {
    if (t != s && !fast_same_net(fast_subnet_net(t), fast_subnet_net(s)) && !state->conflict_free[t])
      conflict = true;
  });
  if (conflict) {
    state->settled[s] = 0;
    return;
  }
  if (fast_reroute_neighbours(state, s, 0, 0)) state->chosen[s] = state->route_count[s];
}

void reroute_sequence(FASTSTATE *state, int s) {
  state->settled[s] = 0;
  const int h = state->route_count[s];
  auto unchanged = [&] { return state->route_count[s] == h; };
  // A strategy asked again in this sequence meets the same obstacle sets
  // (neither the neighbours' choices nor their tables change here) and so
  // finds what it found the first time: its first result stands for it.
  const int first = fast_reroute_neighbours(state, s, 0, 0);
  if (!fast_all_tried(state, s)) return;
  if (unchanged() && !first) fast_reroute_neighbours(state, s, 1, 0);
  if (unchanged() && !fast_reroute_overlaps(state, s, 0, 0)) fast_reroute_overlaps(state, s, 1, 0);
  if (!unchanged()) return;
  static const int kConflictOrder[8][3] = {{1, 1, 0}, {1, 1, 1}, {0, 1, 0}, {0, 1, 1},
                                           {1, 0, 0}, {1, 0, 1}, {0, 0, 0}, {0, 0, 1}};
  int m = 0;
  for (const auto &o : kConflictOrder)
    if ((m = fast_reroute_conflicts(state, s, o[0], o[1], o[2])) != 0) break;
  if (unchanged()) m = fast_reroute_neighbours(state, s, 0, 1);
  if (!m) m = fast_reroute_neighbours(state, s, 1, 1);
  if (!m) m = fast_reroute_overlaps(state, s, 0, 1);
  if (!m) m = fast_reroute_overlaps(state, s, 1, 1);
  if (unchanged()) fast_reroute_relaxed(state, s, FAST_RELAX_STEPS);
}

void record_history(FASTSTATE *state) {
  for (int k = 1; k <= numsubnetsG; k++) {
    if (excluded(state, k) || state->conflict_free[k]) continue;
    const int h = chosen_vertex(state, k);
    if (!h) continue;
    each_neighbour(state, h, [&](int l) {
      if (l >= h || !chosen_candidate(state, l)) return;
      const int m = overlap_vertex(state, l)->value;
      if (fast_same_net(fast_subnet_net(m), fast_subnet_net(k))) return;
      fastgraph_incedge_undirected(state->route_history, h, l, 1.0);
      fastgraph_incedge_undirected(state->subnet_history, k, m, 1.0);
    });
  }
}

void memory_report(FASTSTATE *state) {
  long table = 0;
  for (int s = 1; s <= numsubnetsG; s++) table += 4 * Yhash_get_size(state->neighbours[s]);
  Ymessage_print2(YMSG_IMMEDIATE, nullptr,
                  "Route structure is %d kB. Graph structure is %d kB. The quad tree size is roughly %d kB.\n\tThe "
                  "adj list is roughly %d kB\n",
                  fastr_sizeof(state->routes, state->route_count),
                  fastgraph_sizeof(state->overlap) + fastgraph_sizeof(state->route_history),
                  Yquad_size(state->tree) >> 5, static_cast<int>(table / 1024));
}

// The spacing of two shapes of one net on a layer (cuts of a cut layer, or
// metal).
double own_spacing(int layer) {
  RouterTech *t = router_tech();
  double s = 0;
  for (SpacingRule *r = t->samenet_rules ? t->samenet_rules[layer] : nullptr; r; r = r->next)
    if (r->other == layer) s = std::max({s, r->values[0], r->values[1]});
  return s;
}

// A via's metal on one of its layers, placed by its cut.
YRECT via_metal(const RouterVia *via, const YRECT &cut, int layer) {
  const double x = cut.x1 - via->cut_rect.x1, y = cut.y1 - via->cut_rect.y1;
  const ViaRectangle &m = layer == via->lower ? via->lower_rect : via->upper_rect;
  return {x + m.x1, y + m.y1, x + m.x2, y + m.y2};
}

// The metal that joins two rectangles of one net on a layer: none when it
// needs none, else the ways to join them, the one preferred first.  Where
// they only touch along an edge: a band across both as wide as the two
// together, half the layer's width to each side of the edge, which fills
// the corners of their step; else either of the two stretched along the
// edge over the other's extent, which fills one corner.  Where they face each other apart along a
// common extent at least the width: the strip across the gap.  Where their
// union would narrow below the width (they overlap only in a small corner,
// face each other along a shorter common extent, or lie apart diagonally):
// a band the layer's width thick across both, over where they meet; first
// centred on the axis where they share the most, so that it sticks out of
// them as little as it can, then flush with either side of where they
// meet, then the same across the other axis.  False when no band reaches
// both.
bool bridge(const YRECT &a, const YRECT &b, int layer, std::vector<YRECT> *ways) {
  const double x1 = std::max(a.x1, b.x1), x2 = std::min(a.x2, b.x2);
  const double y1 = std::max(a.y1, b.y1), y2 = std::min(a.y2, b.y2);
  const double w = router_tech()->width[layer], h = w / 2;
  ways->clear();
  const double left = std::min(a.x1, b.x1), right = std::max(a.x2, b.x2);
  const double bottom = std::min(a.y1, b.y1), top = std::max(a.y2, b.y2);
  const double ix = x2 - x1, iy = y2 - y1;  // shared extents, negative across a gap
  // Bands across the axis where the two share `shared` (thickness along it).
  auto bands = [&](bool horizontal) {
    const double shared = horizontal ? iy : ix;
    if (shared <= -w) return;
    const double lo = horizontal ? std::min(y1, y2) : std::min(x1, x2), hi = lo + std::fabs(shared);
    for (double from : {(lo + hi) / 2 - h, lo, hi - w})
      ways->push_back(horizontal ? YRECT{left, from, right, from + w} : YRECT{from, bottom, from + w, top});
  };
  auto both_bands = [&] {
    bands(iy >= ix);
    bands(iy < ix);
  };
  auto within = [](double lo, double hi, double olo, double ohi) { return lo >= olo && hi <= ohi; };
  if (ix > 0 && iy > 0) {
    // Overlapping: a neck only where each sticks out of the other on both axes.
    const bool nested_x = within(a.x1, a.x2, b.x1, b.x2) || within(b.x1, b.x2, a.x1, a.x2);
    const bool nested_y = within(a.y1, a.y2, b.y1, b.y2) || within(b.y1, b.y2, a.y1, a.y2);
    if (!nested_x && !nested_y && ix * ix + iy * iy < w * w) both_bands();
  } else if (ix > 0 && iy == 0) {
    ways->push_back({left, y1 - h, right, y1 + h});
    for (const YRECT *r : {&a, &b}) ways->push_back({left, r->y1, right, r->y2});
  } else if (iy > 0 && ix == 0) {
    ways->push_back({x1 - h, bottom, x1 + h, top});
    for (const YRECT *r : {&a, &b}) ways->push_back({r->x1, bottom, r->x2, top});
  } else if (ix >= w && iy < 0) {
    ways->push_back({x1, y2, x2, y1});
  } else if (iy >= w && ix < 0) {
    ways->push_back({x2, y1, x1, y2});
  } else {
    both_bands();
    if (ways->empty()) return false;
  }
  return true;
}

// The Euclidean gap between two rectangles, 0 where they touch or overlap.
double gap_between(const YRECT &a, const YRECT &b) {
  const double dx = std::max(0.0, std::max(a.x1, b.x1) - std::min(a.x2, b.x2));
  const double dy = std::max(0.0, std::max(a.y1, b.y1) - std::min(a.y2, b.y2));
  return std::sqrt(dx * dx + dy * dy);
}

// Metal to join two vias of one net on a layer, in one of its ways.
struct Join {
  int layer, net;
  std::vector<YRECT> ways;
  bool carries = false;  // the two do not touch: the join alone connects them
};

// Whether two rectangles overlap or share a stretch of edge.
bool touching(const YRECT &a, const YRECT &b) {
  const double ix = std::min(a.x2, b.x2) - std::max(a.x1, b.x1), iy = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
  return (ix > 0 && iy >= 0) || (iy > 0 && ix >= 0);
}

// A via about to be written beside the vias of its net already written (two
// subnets of the net reach a pin by vias side by side).  When its cut is
// closer than the cut layer's spacing to such a cut, it is left out where
// this via's metal meets or faces the other's on both of their layers: the
// metal across the gaps joins this via's wires to the cut written, and true
// is returned.  Where the cuts keep their spacing but the two vias' metal on
// a layer comes closer than that layer's spacing of one net, the metal is
// joined so as to keep the layer's width: the notch filler would close such
// a gap only as wide as the two face each other.  The joins go to `joins`.
bool join_own_cut(const FASTRECT *fr, int net, std::vector<Join> *joins) {
  const int layer = fr->data->layer;
  if (layer <= router_tech()->nrouting || !(fr->data->flags & TD_VIA)) return false;
  YTILEPLANE *p = tile_plane(PLANE_REAL, layer);
  RouterVia *via = via_type(layer, fr->data->flags, 0);
  if (!p || !via) return false;
  const int layers[2] = {via->lower, via->upper};
  const double s = own_spacing(layer);
  double reach = s;
  for (int k = 0; k < 2; k++) {
    const YRECT m = via_metal(via, fr->rect, layers[k]);
    reach = std::max(reach, own_spacing(layers[k]) + 2 * std::max(m.x2 - m.x1, m.y2 - m.y1));
  }
  struct Written {
    RouterVia *via;
    YRECT cut;
  };
  std::vector<Written> near_cuts;
  YRECT near = {fr->rect.x1 - reach, fr->rect.y1 - reach, fr->rect.x2 + reach, fr->rect.y2 + reach};
  for (YTILE *t = Ytile_enumerate(p, &near, nullptr); t; t = Ytile_enumerate(p, &near, t)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    if (!d || d->net != net || !(d->flags & TD_VIA)) continue;
    if (RouterVia *other = via_type(layer, d->flags, 0)) {
      near_cuts.push_back({other, {}});
      Ytile_rect_orient(p, t, &near_cuts.back().cut);
    }
  }
  for (const Written &w : near_cuts) {
    const YRECT &written = w.cut;
    if (written.x2 < fr->rect.x1 - s || written.x1 > fr->rect.x2 + s || written.y2 < fr->rect.y1 - s ||
        written.y1 > fr->rect.y2 + s)
      continue;
    Join found[2];
    for (int k = 0; k < 2; k++) {
      const YRECT mine = via_metal(via, fr->rect, layers[k]), theirs = via_metal(w.via, written, layers[k]);
      found[k] = {layers[k], net, {}, !touching(mine, theirs)};
      if (!bridge(mine, theirs, layers[k], &found[k].ways)) return false;
    }
    for (Join &j : found)
      if (!j.ways.empty()) joins->push_back(std::move(j));
    return true;
  }
  for (const Written &w : near_cuts)
    for (int metal : layers) {
      const YRECT mine = via_metal(via, fr->rect, metal), theirs = via_metal(w.via, w.cut, metal);
      Join j{metal, net, {}, !touching(mine, theirs)};
      if (gap_between(mine, theirs) < own_spacing(metal) && bridge(mine, theirs, metal, &j.ways) && !j.ways.empty())
        joins->push_back(std::move(j));
    }
  return false;
}

// True when `r` on the layer keeps the net's spacing from every shape of
// other nets in the real plane.
bool clear_of_other_nets(const YRECT &r, int layer, int net) {
  YTILEPLANE *p = tile_plane(PLANE_REAL, layer);
  if (!p) return true;
  const double s = common_spacing(layer, net, 0) - router_tech()->eps;
  YRECT near = {r.x1 - s, r.y1 - s, r.x2 + s, r.y2 + s};
  for (YTILE *t = Ytile_enumerate(p, &near, nullptr); t; t = Ytile_enumerate(p, &near, t)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    if (!d || fast_same_net(d->net, net)) continue;
    YRECT other;
    Ytile_rect_orient(p, t, &other);
    if (gap_between(r, other) < s) {
      return false;
    }
  }
  return true;
}

// The joins written once every route is, each in its first way that keeps
// off the other nets' metal.  A join with no such way between metal that
// touches is left out, and its net is answered: where the two vias stand
// no metal joins them at the layer's width without coming too close to
// another net, so the net is to be routed again; one that alone connects
// the two is written in its first way.
std::set<int> write_joins(const std::vector<Join> &joins) {
  std::set<int> unjoined;
  for (const Join &j : joins) {
    auto clear = std::find_if(j.ways.begin(), j.ways.end(),
                              [&j](const YRECT &way) { return clear_of_other_nets(way, j.layer, j.net); });
    if (clear == j.ways.end() && !j.carries) {
      unjoined.insert(j.net);
      continue;
    }
    YRECT chosen = clear == j.ways.end() ? j.ways.front() : *clear;
    tile_create_back(1, PLANE_REAL, j.layer, &chosen, j.net, TD_METAL, 0);
  }
  return unjoined;
}

using Selection = std::vector<int>;
Selection selection_of(const FASTSTATE *state) { return Selection(state->chosen, state->chosen + numsubnetsG + 1); }
void restore_selection(FASTSTATE *state, const Selection &sel) { std::copy(sel.begin(), sel.end(), state->chosen); }

}  // namespace

bool fast_same_net(int net_a, int net_b) {
  return same_or_equivalent_net(net_a, net_b);
}

YRECT fast_routing_boundary() {
  RouterTech *t = router_tech();
  double spacing = 0;
  for (int l = 1; l <= t->nrouting; l++) spacing = std::max(spacing, common_spacing(l, 0, 0));
  return routing_extent(spacing);
}

FASTSTATE *fast_init(int max_iterations, int keep_conflicts) {
  if (numsubnetsG < 1) {
    Ymessage_print2(YMSG_ERROR, "fast_init", "No subnets defined.  Must abort fast command.\n");
    return nullptr;
  }
  const int n = numsubnetsG;
  auto *st = new FASTSTATE{};
  st->rect_pool = Ymalloc_blk_init(2000, sizeof(FASTRECT));
  st->max_iterations = max_iterations > 0 ? max_iterations : FAST_DEFAULT_ITERATIONS;
  st->progress_step = FAST_PROGRESS_GRAPH;
  st->keep_conflicts = keep_conflicts;
  st->routes = fastr_init(n);
  st->route_count = YVECTOR_CALLOC(1, n, int);
  st->chosen = YVECTOR_CALLOC(1, n, int);
  st->conflict_free = YVECTOR_CALLOC(1, n, int);
  st->settled = YVECTOR_CALLOC(1, n, int);
  st->neighbours = YVECTOR_CALLOC(1, n, YHASH *);
  st->searched.resize(static_cast<size_t>(n) + 1);
  for (int s = 1; s <= n; s++) st->neighbours[s] = Yhash_init_integer(8);
  return st;
}

void fast_free(FASTSTATE *state) {
  if (!state) return;
  const int n = state->routes->n;
  for (int s = 1; s <= n; s++) {
    YARRAY *routes = state->routes->routes[s];
    for (int r = 1; r <= routes->count; r++) {
      auto *route = static_cast<FASTROUTEDATA *>(routes->elements[r]);
      fast_free_rects(state->rect_pool, route->rects, *fastr_count_cell(state->routes, s, r));
    }
    Yhash_free(state->neighbours[s], nullptr, 0);
  }
  fastr_free(state->routes);
  if (state->overlap) fastgraph_free(state->overlap);
  if (state->route_history) fastgraph_free(state->route_history);
  if (state->subnet_history) fastgraph_free(state->subnet_history);
  if (state->tree) Yquad_free(state->tree, nullptr);
  if (state->vertex_set) Yset_free(state->vertex_set);
  for (YTILEPLANE *p : state->contours)
    if (p) Ytile_free(p);
  for (FAST_HEAP *h : state->solver.heaps) fast_heap_free(h);
  YVECTOR_FREE(state->route_count, 1);
  YVECTOR_FREE(state->chosen, 1);
  YVECTOR_FREE(state->conflict_free, 1);
  YVECTOR_FREE(state->settled, 1);
  YVECTOR_FREE(state->neighbours, 1);
  Yfree_blk_fin(state->rect_pool);
  delete state;
}

int fast_adopt_routing(FASTSTATE *state, int subnet) {
  const int net = fast_subnet_net(subnet);
  YHASH *groups = trace_net_routesG(netarrayG[net], net, nullptr, 0);
  const bool connected = groups && Yhash_get_size(groups) == 1;
  if (connected) {
    auto *group = static_cast<YHASH *>(Yhash_enumerate(groups, 1));
    const int r = fast_new_route(state, subnet, static_cast<int>(Yhash_get_size(group)));
    const int v = fastr_route(state->routes, subnet, r)->vertex;
    YHASHENTRY *cursor = nullptr;
    for (void *item = Yhash_enumerateRE(group, &cursor); item; item = Yhash_enumerateRE(group, &cursor)) {
      auto *tile = static_cast<YTILE *>(item);
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d || d->layer < 1 || !rtilesG[d->layer]) continue;
      YRECT rect;
      Ytile_rect_orient(rtilesG[d->layer], tile, &rect);
      fast_add_route_rect(state, &rect, d->layer, v, subnet, d->flags);
    }
    fast_normalize_route(state, subnet, r);
    Yquad_free(fast_route_tree(state, subnet, r), nullptr);
    fast_index_route(state, subnet, r);
  }
  free_groups(groups);
  return connected ? 1 : 0;
}

int fast_all_tried(FASTSTATE *state, int subnet) {
  for (int r = 1; r <= state->route_count[subnet]; r++)
    if (!fastr_route(state->routes, subnet, r)->tried) return 0;
  return 1;
}

void fast_mark_tried(FASTSTATE *state) {
  for (int s = 1; s <= numsubnetsG; s++)
    if (chosen_vertex(state, s)) fastr_route(state->routes, s, state->chosen[s])->tried = 1;
}

int fast_route_is_free(FASTSTATE *state, int subnet) {
  if (excluded(state, subnet)) return 0;
  const int k = chosen_vertex(state, subnet);
  if (!k) return 0;
  for (FASTEDGE *e = overlap_vertex(state, k)->edges; e; e = fastedge_next(e, k))
    if (chosen_candidate(state, fastedge_other(e, k))) return 0;
  return 1;
}

int fast_count_completed(FASTSTATE *state) {
  int done = 0;
  for (int s = 1; s <= numsubnetsG; s++) {
    if (excluded(state, s)) {
      state->conflict_free[s] = 0;
      done++;
      continue;
    }
    state->conflict_free[s] = fast_route_is_free(state, s);
    done += state->conflict_free[s];
  }
  return done;
}

void fast_prune_routes(FASTSTATE *state) {
  auto doom = [&](int s, int r) {
    FASTROUTEDATA *route = fastr_route(state->routes, s, r);
    FASTVERT *v = overlap_vertex(state, route->vertex);
    if (!v || v->value != s || v->value2 != r)
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, "Error in cleanup process: data integrety failed for subnet %d route %d\n",
                      s, r);
    YRECT box = fast_route_box(state->routes, s, r, nullptr);
    if (!Yquad_deleteItem(state->tree, &box, int_key(route->vertex)))
      Ymessage_print2(YMSG_IMMEDIATE, nullptr,
                      "Error in cleanup process: Failure to delete quad tree element for subnet %d route %d\n", s, r);
    fastr_delroute(state->routes, state->overlap, state->route_history, state->tree, state->chosen,
                   &state->route_count[s], state->rect_pool, s, r);
  };
  for (int s = 1; s <= numsubnetsG; s++) {
    if (state->route_count[s] <= 1 || !state->settled[s] || !state->conflict_free[s]) continue;
    state->searched[static_cast<size_t>(s)].clear();  // the candidates they found go
    while (state->chosen[s] != 1) doom(s, 1);
    while (state->route_count[s] > 1) doom(s, state->route_count[s]);
  }
}

void fast_write_routes(FASTSTATE *state) {
  std::vector<Join> joins;
  for (int s = 1; s <= numsubnetsG; s++) {
    if (!chosen_vertex(state, s)) continue;
    const int net = fast_subnet_net(s);
    FASTROUTEDATA *route = fastr_route(state->routes, s, state->chosen[s]);
    const int count = *fastr_count_cell(state->routes, s, state->chosen[s]);
    for (int i = 1; i <= count; i++) {
      FASTRECT *fr = route->rects[i];
      YRECT r = fr->rect;
      if (join_own_cut(fr, net, &joins)) continue;
      if (fr->data->flags & TD_METAL)
        tile_create_back(1, PLANE_REAL, fr->data->layer, &r, net, fr->data->flags, 0);
      else
        tile_create(PLANE_REAL, fr->data->layer, &r, net, fr->data->flags);
    }
  }
  const std::set<int> unjoined = write_joins(joins);
  convert_to_contours(nullptr);
  // The maze router routes such a net again, as the passes route a net
  // the notch filler's check names: in its place first, else moving the
  // nets in its way.
  for (int net : unjoined)
    if (!reroute_net(net, 0, REROUTE_RIPUP_FIRST | REROUTE_BLOAT_ON_FAILURE, nullptr, nullptr))
      reroute_net(net, 1, REROUTE_RIPUP_FIRST, nullptr, nullptr);
  // The run ends as the other passes end: the nets the final check finds
  // too close to other metal are rerouted.  The negotiation measures every
  // pair at its layer's first spacing; the wide metal of the spacing
  // tables' run-length rows, and that of the notches the routing file
  // fills, is seen only here.  Every net written is connected, and one
  // whose reroute fails part way keeps its whole routing.
  reroute_violations();
}

void fast_detail_router(int max_iterations, int keep_conflicts, int) {
  FASTSTATE *st = fast_init(max_iterations, keep_conflicts);
  if (!st) return;
  const int n = numsubnetsG;
  const bool verbose = (umodeG & UMODE_VERBOSE_ROUTING) != 0;
  const int routing_net = routing_netG;  // every search sets its own net
  st->overlap = fastgraph_init();
  st->route_history = fastgraph_init();
  st->subnet_history = fastgraph_init();
  for (int i = 0; i <= n; i++) fastgraph_addvert(st->subnet_history, i, 0);
  st->boundary = fast_routing_boundary();
  st->tree = Yquad_init(st->boundary.x1, st->boundary.x2, st->boundary.y1, st->boundary.y2);

  // Existing routing of fully connected nets is adopted, then all routing goes.
  for (int s = 1; s <= n; s++) {
    st->route_count[s] = 0;
    SUBNET *sub = subnetsG[s];
    if (!sub->a || !sub->a->pin || !sub->b || !sub->b->pin)
      st->route_count[s] = -1;
    else
      fast_adopt_routing(st, s);
  }
  delete_net(-1, 1);
  illegalG = nullptr;
  // Until the routes are written the real planes hold pins and obstacles
  // only: what the via placement finds in them serves every search.
  via_walks_keep(1);

  Ymessage_print2(YMSG_IMMEDIATE, kRoutine, "Constructing initial routes...");
  if (verbose) Ymessage_print2(YMSG_IMMEDIATE, nullptr, "\n");
  for (int s = 1; s <= n; s++)
    if (st->route_count[s] == 0) fast_initial_route(s, st);
  Ymessage_print2(YMSG_IMMEDIATE, verbose ? kRoutine : nullptr, "done\n");
  for (int s = 1; s <= n; s++)
    if (st->route_count[s] == 0) {
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, "Subnet %d marked as unrouteable.  Please check design.\n", s);
      st->route_count[s] = -1;
    }

  build_overlap_graph(st);
  rebuild_vertex_set(st);
  for (int j = 1; j <= n; j++) {
    if (excluded(st, j)) continue;
    each_neighbour(st, fastr_route(st->routes, j, 1)->vertex, [&](int u) {
      add_conflict_neighbours(st, overlap_vertex(st, u)->value, j);
    });
  }
  for (int s = 1; s <= n; s++) st->chosen[s] = excluded(st, s) ? -1 : 1;
  fast_mark_tried(st);
  fast_count_completed(st);

  Selection best_completion = selection_of(st);
  for (int j = 1; j <= st->max_iterations; j++) {
    if (j > FAST_PRUNE_AFTER) fast_prune_routes(st);
    for (int s = 1; s <= n; s++) {
      if (s % FAST_PROGRESS_REROUTE == 0)
        Ymessage_print2(YMSG_IMMEDIATE, kRoutine, "rerouted %d subnets out of %d\n", s, n);
      if (excluded(st, s)) continue;
      if (!st->conflict_free[s])
        reroute_sequence(st, s);
      else if (j > 3 && !st->settled[s])
        settle_check(st, s);
    }
    rebuild_vertex_set(st);
    record_history(st);
    process_pending(st);
    if (verbose) memory_report(st);

    double best_cost = DBL_MAX;
    int best_done = -1, stall = 1;
    Selection best_cost_sel = selection_of(st);
    for (;;) {
      for (int s = 1; s <= n; s++)
        if (!st->conflict_free[s] && !excluded(st, s)) st->chosen[s] = 0;
      const double cost = setsolverfast(st, 1.0);
      const int done = fast_count_completed(st);
      if (cost < best_cost) {
        best_cost = cost;
        best_cost_sel = selection_of(st);
        stall = 0;
      }
      if (done > best_done) {
        best_done = done;
        best_completion = selection_of(st);
      }
      if (done == n) break;
      if (++stall >= FAST_STALL_LIMIT) break;
    }
    restore_selection(st, best_cost_sel);
    const int routes = fast_count_completed(st);
    fast_mark_tried(st);
    Ymessage_print2(YMSG_IMMEDIATE, kRoutine, "best result completed %d routes out of %d at try %d.\n", routes, n, j);
    if (routes == n) {
      for (int s = 1; s <= n; s++)
        if (!excluded(st, s) && !st->settled[s]) settle_check(st, s);
      break;
    }
  }
  rebuild_vertex_set(st);
  process_pending(st);
  int routes = fast_count_completed(st);
  if (routes < n) {
    restore_selection(st, best_completion);
    routes = fast_count_completed(st);
    for (int s = 1; s <= n; s++)
      if (!excluded(st, s) && !fast_route_is_free(st, s)) st->chosen[s] = 0;
  }
  Ymessage_print2(YMSG_IMMEDIATE, kRoutine, "final result completed %d routes out of %d\n", routes, n);
  via_walks_keep(0);
  fast_write_routes(st);
  FASTMESSAGE received{nullptr, 0};
  if (fast_exchangeG && fast_exchangeG(&received) && received.bytes) fast_take_records(&received);
  fast_free(st);
  illegalG = nullptr;
  routing_netG = routing_net;
}
