// The fast router's rerouting strategies: obstacle sets made from the
// candidates other subnets have chosen (whole, only the overlapping ones,
// only the conflicting pieces, or progressively shrunk), installed as the
// illegal record for one search of a new candidate and removed again; and
// the clearing of pins, keepouts and keepins out of a set.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "keepin.h"
#include "maze.h"
#include "pins.h"
#include "ybuster.h"
#include "yhash.h"
#include "ymessage.h"
#include "yrules.h"
#include "yscale.h"
#include "ystructure.h"

namespace {

// Looks for a further candidate route of one subnet by making chosen metal of other subnets an
// obstacle. A strategy collects raw rectangles in a set, and that set is grown, or partly shrunk,
// by the spacing margins into the global illegalG. The call to fast_add_candidate takes its
// obstacles from that global, so it has to be installed before the search and is freed and nulled
// after it. Which metal is collected depends on the chosen routes, the conflict tables and the
// overlap graph in the shared state.
void *const kArea = reinterpret_cast<void *>(1);
// Far ends of the strips conflict_piece erases; they must lie beyond the painted rectangle, or
// metal outside b would survive the cut.
constexpr double kStrip = 2147483647.0, kStripLow = -2147483648.0;

int routing_layers() { return router_tech()->nrouting; }
bool routing_layer_of(int layer) { return layer >= 1 && layer <= routing_layers(); }

// Margins run left, bottom, right, top. Negative ones shrink the rectangle and can turn it inside
// out, which illegal_relax checks for.
YRECT grown(const YRECT &r, const double m[4]) { return {r.x1 - m[0], r.y1 - m[1], r.x2 + m[2], r.y2 + m[3]}; }

// Every area of a plane (collected first: callers paint while they go).
std::vector<YRECT> areas_of(YTILEPLANE *plane) {
  std::vector<YRECT> areas;
  // A layer's plane may be null; it counts as having no areas.
  if (!plane) return areas;
  YRECT all = {-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF};
  for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t))
    if (t->data) {
      YRECT r;
      Ytile_rect(t, &r);
      areas.push_back(r);
    }
  return areas;
}

// The margins of illegal_add_rect and illegal_clear_rect.
void paint_rect(ILLEGAL *set, const YRECT *rect, int layer, int spacing, int half_widths, void *data) {
  // Other layers are dropped silently; this is how the via cuts of a route stay out of the
  // obstacle sets.
  if (!routing_layer_of(layer)) return;
  double m[4] = {0, 0, 0, 0};
  if (half_widths) {
    double hx, hy;
    net_half_widths(0, layer, &hx, &hy);
    m[0] = m[2] = hx;
    m[1] = m[3] = hy;
  }
  if (spacing) {
    YRECT r = *rect;
    spacing_table_rect(&r, layer, 0, m, 4);
  }
  YRECT g = grown(*rect, m);
  // Null data erases whatever the set held there, so adding and clearing differ only in this
  // argument.
  Ytile_add(illegal_plane(set, layer), &g, data);
}

int chosen_vertex_of(FASTSTATE *state, int s) {
  // Zero stands for no chosen route, and callers test for it. A choice outside 1..route_count
  // counts as none: with three routes, a choice of 4 gives 0.
  if (state->route_count[s] < 1 || state->chosen[s] < 1 || state->chosen[s] > state->route_count[s]) return 0;
  return fastr_route(state->routes, s, state->chosen[s])->vertex;
}

// The conflict neighbours of s: subnets of its table of other nets.
std::vector<int> conflict_neighbours(FASTSTATE *state, int s) {
  std::vector<int> list;
  YHASHENTRY *cursor = nullptr;
  void *key = nullptr;
  for (void *d = Yhash_enumeratekRE(state->neighbours[s], &key, &cursor); d;
       d = Yhash_enumeratekRE(state->neighbours[s], &key, &cursor)) {
    // The key is the subnet number itself stored in a pointer, not an address to follow.
    const int t = static_cast<int>(reinterpret_cast<intptr_t>(key));
    if (t != s && !fast_same_net(fast_subnet_net(t), fast_subnet_net(s))) list.push_back(t);
  }
  return list;
}

// The overlap neighbours of k that are the chosen routes of conflicting
// subnets of other nets than s's.
std::vector<int> overlapping_routes(FASTSTATE *state, int s, int k) {
  std::vector<int> list;
  if (!k) return list;
  // An edge is shared by its two end vertices, so both the next edge and the far end depend on
  // being asked from k's side.
  for (FASTEDGE *e = fastgraph_vertex(state->overlap, k)->edges; e; e = fastedge_next(e, k)) {
    const int u = fastedge_other(e, k);
    FASTVERT *v = fastgraph_vertex(state->overlap, u);
    const int owner = v->value;
    // In an overlap vertex, value is the subnet and value2 its route number; candidates that are
    // not the current choice occupy nothing and are passed over.
    if (state->chosen[owner] != v->value2 || state->conflict_free[owner]) continue;
    if (fast_same_net(fast_subnet_net(owner), fast_subnet_net(s))) continue;
    list.push_back(u);
  }
  // Ascending vertex order makes the painting sequence independent of the order in which edges
  // were linked.
  std::sort(list.begin(), list.end());
  return list;
}

// The chosen routes of s's conflict neighbours whose vertex is no overlap
// neighbour of k, into the set.
void add_distant_neighbours(ILLEGAL *set, FASTSTATE *state, int s, int k) {
  for (int f : conflict_neighbours(state, s)) {
    const int v = chosen_vertex_of(state, f);
    // Overlap neighbours are left to the caller, which adds them in pieces or shrunk; adding them
    // whole here would undo that. With k zero every chosen neighbour is taken.
    if (!v || (k && fastgraph_findedge(state->overlap, k, v))) continue;
    illegal_add_route(set, state, f, state->chosen[f]);
  }
}

void add_vertex_route(ILLEGAL *set, FASTSTATE *state, int u) {
  FASTVERT *v = fastgraph_vertex(state->overlap, u);
  illegal_add_route(set, state, v->value, v->value2);
}

// After the searches under the grown set (each took its obstacles out of
// the planes again): both sets freed.
void end_search_sets(ILLEGAL *raw) {
  illegal_discard(illegalG);
  // Later searches read this global too, so it must not keep pointing at the freed set.
  illegalG = nullptr;
  illegal_discard(raw);
}

// One or, by layer, several searches of s under the grown set; the frame
// shared by the strategies.
int search_under(FASTSTATE *state, int s, ILLEGAL *raw, int clear_pins, int by_layer) {
  const int r = state->route_count[s];
  const int net = fast_subnet_net(s);
  if (illegalG) illegal_discard(illegalG);
  illegalG = illegal_grow(raw);
  // Comes after the growing, because the added margins can reach over the net's pins even where
  // the raw metal does not. A set in which nothing was painted may have no planes.
  if (clear_pins && illegalG->planes) restore_net_pins(net, 256, illegalG->planes);
  int result = 0;
  if (!by_layer) {
    result = fast_add_candidate(s, state);
  } else {
    // The clearing accumulates, since the set is not grown anew between searches: the first runs
    // with layer 1 cleared, the second with layers 1 and 2. The first nonzero result ends the
    // loop, and that includes a path the subnet already has as a candidate.
    for (int i = 1; i <= routing_layers() && state->route_count[s] == r && !result; i++) {
      fast_clear_keepouts(illegalG, i);
      fast_clear_keepins(illegalG, i);
      result = fast_add_candidate(s, state);
    }
  }
  end_search_sets(raw);
  return result;
}

// A keepout point of the model placed by the instance's orientation.
void place_point(const YINST *inst, double px, double py, double *x, double *y) {
  const double ix = inst->x, iy = inst->y;
  switch (inst->orient) {
    case 1: *x = ix + px, *y = iy - py; break;
    case 2: *x = ix - px, *y = iy + py; break;
    case 3: *x = ix - px, *y = iy - py; break;
    case 4: *x = ix - py, *y = iy - px; break;
    case 5: *x = ix + py, *y = iy + px; break;
    case 6: *x = ix - py, *y = iy + px; break;
    case 7: *x = ix + py, *y = iy - px; break;
    default: *x = ix + px, *y = iy + py; break;
  }
  if (Ytrans_xflagG) *x += 1;
  if (Ytrans_yflagG) *y += 1;
}

// Rounds a rectangle as the design input does; false when it has no area left.
bool rounded(YRECT *r) {
  if (!(r->x2 - r->x1 > 0 && r->y2 - r->y1 > 0)) return false;
  // The size is taken before rounding and added to the rounded low corner, so the rectangle shifts
  // as a whole instead of each edge rounding on its own.
  const double w = r->x2 - r->x1, h = r->y2 - r->y1;
  r->x1 = Yscale_remove_epsilon(r->x1);
  r->y1 = Yscale_remove_epsilon(r->y1);
  r->x2 = Yscale_remove_epsilon(r->x1 + w);
  r->y2 = Yscale_remove_epsilon(r->y1 + h);
  // Rounding can collapse a very thin rectangle, hence the second test.
  return r->x2 - r->x1 > 0 && r->y2 - r->y1 > 0;
}

}  // namespace

// ---------------------------------------------------------------- obstacle sets

void illegal_add_rect(ILLEGAL *set, const YRECT *rect, int layer, int spacing, int half_widths) {
  paint_rect(set, rect, layer, spacing, half_widths, kArea);
}

void illegal_clear_rect(ILLEGAL *set, const YRECT *rect, int layer, int spacing, int half_widths) {
  paint_rect(set, rect, layer, spacing, half_widths, nullptr);
}

// Paints the bare metal without margins; illegal_grow or illegal_relax adds them later, and adding
// them here would count them twice.
void illegal_add_route(ILLEGAL *set, FASTSTATE *state, int subnet, int route) {
  FASTROUTEDATA *r = fastr_route(state->routes, subnet, route);
  int *count = fastr_count_cell(state->routes, subnet, route);
  for (int i = 1; r && i <= *count; i++)
    if (r->rects[i]->data) illegal_add_rect(set, &r->rects[i]->rect, r->rects[i]->data->layer, 0, 0);
}

// Leaves the input untouched and returns a new set the caller owns. A null set, or one without
// planes, gives an empty result.
ILLEGAL *illegal_grow(ILLEGAL *set) {
  ILLEGAL *out = illegal_init();
  // The mark is part of the fingerprint by which fast_add_candidate recognises a set it has
  // already searched under.
  out->metal = 1;
  for (int l = 1; set && set->planes && l <= routing_layers(); l++)
    for (YRECT r : areas_of(set->planes[l])) {
      double m[4] = {0, 0, 0, 0};
      YRECT q = r;
      spacing_table_rect(&q, l, 0, m, 5);
      YRECT g = grown(r, m);
      Ytile_add(illegal_plane(out, l), &g, kArea);
    }
  return out;
}

// Step i of n takes i/n of the half width plus the larger spacing margin off each side, and a
// further eps. With half width 1, spacing 2 and n = 3 a step is 1, so the margins are 2 - 1 = 1,
// then 0, then -1, each less eps. The caller must pass n of at least 1, as it divides.
ILLEGAL *illegal_relax(ILLEGAL *set, int i, int n) {
  ILLEGAL *out = illegal_init();
  out->metal = 1;
  const double g = router_tech()->eps;
  for (int l = 1; set && set->planes && l <= routing_layers(); l++) {
    if (!set->planes[l]) continue;
    YTILEPLANE *into = illegal_plane(out, l);
    double hx, hy;
    net_half_widths(0, l, &hx, &hy);
    for (YRECT r : areas_of(set->planes[l])) {
      double m[4] = {0, 0, 0, 0};
      YRECT q = r;
      spacing_table_rect(&q, l, 0, m, 4);
      const double bx = (hx + std::max(m[0], m[2])) / n, by = (hy + std::max(m[1], m[3])) / n;
      const double margins[4] = {m[0] - i * bx - g, m[1] - i * by - g, m[2] - i * bx - g, m[3] - i * by - g};
      YRECT s = grown(r, margins);
      // In late steps narrow metal vanishes: at margin -1 a wire 2 wide has no width left and
      // stops being an obstacle.
      if (s.x2 - s.x1 > 0 && s.y2 - s.y1 > 0) Ytile_add(into, &s, kArea);
    }
  }
  return out;
}

// Intersects by painting: a goes onto a scratch plane, then everything outside b is erased. With a
// from (0, 0) to (10, 4), b from (6, 2) to (20, 12) and no growing, (6, 2) to (10, 4) remains.
// Rectangles on different layers or off the routing layers leave found at 0.
void conflict_piece(FASTPIECE *out, const FASTRECT *a, const FASTRECT *b, int grow, int whole) {
  *out = {{0, 0, 0, 0}, 0};
  const int layer = a->data->layer;
  if (layer != b->data->layer || !routing_layer_of(layer)) return;
  YTILEPLANE *plane = _Ytile_init(nullptr, 0, 0, 0);
  YRECT pa = a->rect;
  if (grow) {
    double m[4] = {0, 0, 0, 0};
    YRECT q = a->rect;
    spacing_table_rect(&q, layer, 0, m, 0);
    pa = grown(a->rect, m);
  }
  Ytile_add(plane, &pa, kArea);
  const YRECT &B = b->rect;
  YRECT outside[4] = {{B.x1, B.y2, B.x2, kStrip},
                      {B.x1, kStripLow, B.x2, B.y1},
                      {kStripLow, kStripLow, B.x1, kStrip},
                      {B.x2, kStripLow, kStrip, kStrip}};
  for (YRECT &r : outside) Ytile_add(plane, &r, nullptr);
  std::vector<YRECT> pieces = areas_of(plane);
  // The pieces are copies, so the plane can go before the early return below.
  Ytile_free(plane);
  if (pieces.empty()) return;
  // Here the overlap only decides whether there is a conflict; the obstacle is made from b's full
  // rectangle.
  if (whole) {
    out->rect = B;
    if (B.x2 - B.x1 < B.y2 - B.y1) {
      double hx, hy;
      net_half_widths(0, layer, &hx, &hy);
      out->rect.y1 -= 2 * hy;
      out->rect.y2 += 2 * hy;
    }
  } else {
    out->rect = pieces.front();
  }
  out->found = 1;
}

void illegal_add_conflict_pieces(ILLEGAL *set, FASTSTATE *state, int k, int u, int whole) {
  FASTVERT *vk = fastgraph_vertex(state->overlap, k), *vu = fastgraph_vertex(state->overlap, u);
  FASTROUTEDATA *rk = fastr_route(state->routes, vk->value, vk->value2);
  FASTROUTEDATA *ru = fastr_route(state->routes, vu->value, vu->value2);
  const int nk = *fastr_count_cell(state->routes, vk->value, vk->value2);
  const int nu = *fastr_count_cell(state->routes, vu->value, vu->value2);
  for (int i = 1; i <= nk; i++)
    for (int j = 1; j <= nu; j++) {
      FASTPIECE piece;
      // The order matters: k's rectangle is the one grown by the spacing, so the obstacle comes
      // from u's metal that lies too close to k.
      conflict_piece(&piece, rk->rects[i], ru->rects[j], 1, whole);
      if (piece.found) illegal_add_rect(set, &piece.rect, rk->rects[i]->data->layer, 0, 0);
    }
}

void fast_clear_keepouts(ILLEGAL *set, int a) {
  RouterTech *t = router_tech();
  if (!set->planes) illegal_plane(set, 1);
  auto clear = [&](const YKEEPOUT *k, YRECT r) {
    // Keepouts carry the design's layer number, which layer_index turns into the router's. A
    // number out of range becomes 0, which the next test refuses. With a below 1 all routing
    // layers are cleared.
    const int L = k->layer >= 1 && k->layer <= Yreadpar_numlayers() ? t->layer_index[k->layer] : 0;
    if (!routing_layer_of(L) || (a >= 1 && L != a)) return;
    illegal_clear_rect(set, &r, L, (k->flags & YKEEPOUT_WIRE) != 0, 1);
  };
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model) continue;
    YMODEL *version = inst->model;
    for (YKEEPOUT *k = version->keepouts; k; k = k->next) {
      if (k->flags & YKEEPOUT_POLYGON) {
        if (!k->poly) continue;
        // The cutter holds its polygon between calls, so the order is fixed: reset, add the placed
        // corners, reorder, verify, then fetch boxes until null.
        Ybuster_init();
        for (int p = 1; p <= k->poly->count; p++) {
          double x, y;
          place_point(inst, k->poly->x[p], k->poly->y[p], &x, &y);
          Ybuster_addpt(x, y);
        }
        Ybuster_reorder();
        char context[512];
        std::snprintf(context, sizeof context, " (model:%s version:%s keepout on layer:%s) ",
                      version->name ? version->name : "", version->version_name ? version->version_name : "",
                      Yreadpar_id2layer(k->layer) ? Yreadpar_id2layer(k->layer) : "");
        if (!Ybuster_verify(context)) return;  // the cutter reported it; the pass ends
        while (YBUSTBOX *b = Ybuster()) {
          YRECT r = {b->pt[1].x, b->pt[1].y, b->pt[4].x, b->pt[2].y};
          if (rounded(&r)) clear(k, r);
        }
      } else if (k->rect) {
        // Works on a copy, because the model's rectangle is shared by all its instances and must
        // stay in model coordinates.
        YRECT r = *k->rect;
        Ytranslatef2(&r.x1, &r.y1, &r.x2, &r.y2, inst->orient);
        r = {r.x1 + inst->x, r.y1 + inst->y, r.x2 + inst->x, r.y2 + inst->y};
        if (rounded(&r)) clear(k, r);
      }
    }
  }
}

// Two filters apply: a keepin whose layer is below 1 counts on every routing layer, and an a below
// 1 lets all layers through.
void fast_clear_keepins(ILLEGAL *set, int a) {
  const int nrouting = routing_layers();
  for (KEEPIN *k = keepinsG; k; k = k->next) {
    if (k->is_virtual) continue;
    std::vector<YRECT> rects;
    if (k->shape == KEEPIN_KEEPOUT) {
      rects = keepin_area_rects(k);
      if (rects.empty()) {
        // A malformed outline is left out of the clearing; the run goes on.
        const KeepinOutline *o = k->outline;
        Ymessage_print2(YMSG_ERROR, "fast_clear_keepins",
                        "Keepin on layer %d with %d points from (%g, %g) is not a rectilinear outline; skipped.\n",
                        k->layer, o->n, o->n ? o->x[1] : 0.0, o->n ? o->y[1] : 0.0);
        continue;
      }
    } else {
      rects = keepin_fence_walls(k);
    }
    for (int l = 1; l <= nrouting; l++) {
      if (k->layer >= 1 && l != k->layer) continue;
      if (a >= 1 && l != a) continue;
      for (const YRECT &r : rects) illegal_clear_rect(set, &r, l, 0, 1);
    }
  }
}

// ---------------------------------------------------------------- strategies

int fast_reroute_neighbours(FASTSTATE *state, int s, int clear_pins, int by_layer) {
  ILLEGAL *raw = illegal_init();
  for (int f : conflict_neighbours(state, s))
    if (chosen_vertex_of(state, f)) illegal_add_route(raw, state, f, state->chosen[f]);
  return search_under(state, s, raw, clear_pins, by_layer);
}

// Without a chosen route of s the set stays empty and the search still runs, with nothing added to
// avoid.
int fast_reroute_overlaps(FASTSTATE *state, int s, int clear_pins, int by_layer) {
  ILLEGAL *raw = illegal_init();
  for (int u : overlapping_routes(state, s, chosen_vertex_of(state, s))) add_vertex_route(raw, state, u);
  return search_under(state, s, raw, clear_pins, by_layer);
}

int fast_reroute_conflicts(FASTSTATE *state, int s, int whole, int others, int clear_pins) {
  ILLEGAL *raw = illegal_init();
  const int k = chosen_vertex_of(state, s);
  if (k)
    for (int u : overlapping_routes(state, s, k)) illegal_add_conflict_pieces(raw, state, k, u, whole);
  // Together with the pieces above this covers near and distant neighbours without painting a near
  // one whole.
  if (others) add_distant_neighbours(raw, state, s, k);
  return search_under(state, s, raw, clear_pins, 0);
}

// Distant neighbours keep their full margins throughout, while the overlapping routes give way a
// little more at each step until a search succeeds.
int fast_reroute_relaxed(FASTSTATE *state, int s, int n) {
  const int k = chosen_vertex_of(state, s);
  ILLEGAL *distant = illegal_init();
  add_distant_neighbours(distant, state, s, k);
  ILLEGAL *far = illegal_grow(distant);
  illegal_discard(distant);
  if (illegalG) illegal_discard(illegalG);
  illegalG = nullptr;
  int result = 0;
  for (int i = 1; i <= n && !result; i++) {
    // Built again at each step because end_search_sets frees it along with the relaxed set.
    ILLEGAL *raw = illegal_init();
    for (int u : overlapping_routes(state, s, k)) add_vertex_route(raw, state, u);
    illegalG = illegal_relax(raw, i, n);
    // The distant set remains owned here: it is merged in at every step and freed once after the
    // loop.
    illegal_union(illegalG, far);
    result = fast_add_candidate(s, state);
    end_search_sets(raw);
  }
  illegal_discard(far);
  return result;
}
