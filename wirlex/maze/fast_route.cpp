// The fast router's candidate routes: one contour search between the two
// pins of a subnet, its path as wire and via rectangles normalised into the
// maximal tiles of their union, duplicates thrown away, bounding boxes in
// the run's quad tree; and the overlap graph joining candidates of
// different nets closer than the spacing rules allow.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "maze.h"
#include "net_groups.h"
#include "pins.h"
#include "satime.h"
#include "yarray.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yquad.h"
#include "yrbtree.h"
#include "ysystem.h"

namespace {

constexpr YRECT kEmptyBox = {MAZE_INF, MAZE_INF, -MAZE_INF, -MAZE_INF};

void *vertex_data(int v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }
int data_vertex(const void *d) { return static_cast<int>(reinterpret_cast<intptr_t>(d)); }

bool routing_layer_of(int layer) { return layer >= 1 && layer <= router_tech()->nrouting; }

// The spacing of two different nets' cuts on a cut layer (0 when the layer
// has no such rule, or is no cut layer).
double cut_spacing(int layer) {
  RouterTech *t = router_tech();
  if (routing_layer_of(layer) || layer < 1 || layer > t->nlayers || !t->diffnet_rules) return 0;
  double s = 0;
  for (SpacingRule *r = t->diffnet_rules[layer]; r; r = r->next)
    if (r->other == layer) s = std::max({s, r->values[0], r->values[1]});
  return s;
}

// Whether two boxes meet, edges touching, as the quad tree's queries take it.
bool meets(const YRECT &a, const YRECT &b) { return a.x1 <= b.x2 && a.x2 >= b.x1 && a.y1 <= b.y2 && a.y2 >= b.y1; }

void extend(YRECT *box, const YRECT &r) {
  box->x1 = std::min(box->x1, r.x1);
  box->y1 = std::min(box->y1, r.y1);
  box->x2 = std::max(box->x2, r.x2);
  box->y2 = std::max(box->y2, r.y2);
}

// Goals on the real tiles under a pin's tiles; the layers touched into `layers`.
void add_pin_goals(YRBTREE *tree, YGPIN *pin, std::vector<int> *layers) {
  int count = 0;
  const PinTile *tiles = fast_pin_tiles(pin, &count);
  for (int i = 1; i <= count; i++) {
    if (!tiles[i].data) continue;
    layers->push_back(tiles[i].data->layer);
    YRECT r = tiles[i].rect;
    YTILE *real = tile_get(PLANE_REAL, tiles[i].data->layer, &r, tiles[i].data);
    if (!real) continue;
    if (GOAL *g = new_goal(real))
      if (!Yrbtree_insertIfUnique(tree, g)) free_goal(g);
  }
}

FASTRECT **grow_rects(FASTRECT **rects, int old_capacity, int capacity) {
  auto **v = YVECTOR_CALLOC(1, capacity, FASTRECT *);
  for (int i = 1; i <= std::min(old_capacity, capacity); i++) v[i] = rects[i];
  YVECTOR_FREE(rects, 1);
  return v;
}

int last_route(FASTSTATE *state, int subnet) { return state->route_count[subnet]; }

// True when some rectangle of the route reaches the far ends of the open
// space around the design: a path through that space can have its pieces
// placed there, at the edges of its unbounded tiles.
bool leaves_design(FASTSTATE *state, int subnet, int route) {
  FASTROUTEDATA *r = fastr_route(state->routes, subnet, route);
  const int count = *fastr_count_cell(state->routes, subnet, route);
  const double limit = MAZE_INF / 4;
  for (int i = 1; i <= count; i++) {
    const YRECT &q = r->rects[i]->rect;
    if (q.x1 <= -limit || q.y1 <= -limit || q.x2 >= limit || q.y2 >= limit) return true;
  }
  return false;
}

uint64_t mixed(uint64_t v) {
  v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
  v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
  return v ^ (v >> 31);
}

// The fingerprint of an obstacle set: its metal mark and the areas of each
// routing layer, sorted, hashed two ways.  A set and no set without areas
// keep the same metal out: nothing.
void fingerprint(const ILLEGAL *set, uint64_t out[2]) {
  uint64_t a = 0x9E3779B97F4A7C15ull, b = 0xC2B2AE3D27D4EB4Full;
  auto take = [&](uint64_t v) {
    a = mixed(a ^ v);
    b = mixed(b + v * 0xFF51AFD7ED558CCDull);
  };
  auto bits = [](double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
  };
  const YRECT all = {-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF};
  std::vector<YRECT> areas;
  bool any = false;
  for (int l = 1; set && set->planes && l <= router_tech()->nrouting; l++) {
    YTILEPLANE *p = set->planes[l];
    if (!p) continue;
    areas.clear();
    YRECT window = all, r;
    for (YTILE *tile = Ytile_enumerate(p, &window, nullptr); tile; tile = Ytile_enumerate(p, &window, tile))
      if (tile->data) areas.push_back((Ytile_rect(tile, &r), r));
    if (areas.empty()) continue;
    std::sort(areas.begin(), areas.end(), [](const YRECT &x, const YRECT &y) {
      return std::tie(x.x1, x.y1, x.x2, x.y2) < std::tie(y.x1, y.y1, y.x2, y.y2);
    });
    any = true;
    take(static_cast<uint64_t>(l));
    for (const YRECT &q : areas)
      for (double v : {q.x1, q.y1, q.x2, q.y2}) take(bits(v));
  }
  if (any) take(set->metal ? 1 : 2);
  out[0] = a;
  out[1] = b;
}

// Takes the subnet's last route (its only vertex, the last) out again.
void drop_last_route(FASTSTATE *state, int subnet) {
  const int b = state->route_count[subnet];
  FASTROUTEDATA *route = fastr_route(state->routes, subnet, b);
  int *count = fastr_count_cell(state->routes, subnet, b);
  state->route_count[subnet] = b - 1;
  fast_free_rects(state->rect_pool, route->rects, *count);
  route->rects = nullptr;
  *count = 0;
  const int v = route->vertex;
  fastgraph_deletevertex(state->overlap, nullptr, nullptr, v);
  fastgraph_deletevertex(state->route_history, nullptr, nullptr, v);
}

}  // namespace

const PinTile *fast_pin_tiles(YGPIN *pin, int *count) {
  *count = 0;
  if (!pin) return nullptr;
  RouterGpin *g = rpin(pin);
  *count = g->ntiles;
  return g->tiles;
}

void fast_free_rects(int rect_pool, FASTRECT **rects, int count) {
  if (!rects) return;
  for (int i = 1; i <= count; i++) Yfree_blk(rect_pool, rects[i]);
  YVECTOR_FREE(rects, 1);
}

// ---------------------------------------------------------------- one search

namespace {

// The search of fast_search_subnet; with `pockets`, one whose targets are
// walled in is not run: it would flood all it can reach and find nothing.
ClSegment *search_subnet(int subnet, bool pockets) {
  SUBNET *sub = subnetsG[subnet];
  const int net = sub->net;
  RouterNet *n = rnet(net);
  RouterTech *t = router_tech();
  const bool global = (n->flags & NETF_GLOBAL) != 0;
  YGPIN *source = sub->a->pin;
  YGPIN *target = sub->b ? sub->b->pin : nullptr;
  if (!global && target && rpin(target)->ntiles < rpin(source)->ntiles) std::swap(source, target);
  YRBTREE *sources = new_goal_tree(), *targets = new_goal_tree();
  YHEAPSIMPD *open = new_open_set();
  const bool lazy = !t->lazy && (n->flags & (SANET_WIDTH | SANET_SPACING));
  if (lazy) lazy_init(net);
  routing_netG = net;
  repaint_net(net, lazy ? 0x249 : 0x209, nullptr);
  illegal_paint_obstacles(illegalG);
  std::vector<int> layers;
  add_pin_goals(sources, source, &layers);
  if (!global) {
    if (target) add_pin_goals(targets, target, &layers);
  } else {
    for (YGPIN *p = n->pins; p; p = p->netnext)
      if (p->mpin && p->mpin->type >= 5 && p->mpin->type <= 7) add_pin_goals(targets, p, &layers);
  }
  MAZECTX ctx{};
  ctx.flood_threshold = flood_thresholdG;
  ctx.sources = sources;
  ctx.targets = targets;
  ctx.net = net;
  // The search's own reports of a failure go with it.
  pockets = pockets && !(umodeG & UMODE_VERBOSE_ROUTING);
  ClSegment *path = pockets && fast_targets_enclosed(&ctx) ? nullptr : mz_search(&ctx, open, 0);
  for (int l : layers)
    if (l >= 1 && l <= t->nlayers && ntilesG && ntilesG[l]) Ytile_empty(ntilesG[l]);
  free_open_set(open);
  free_goal_tree(sources);
  free_goal_tree(targets);
  if (lazy) lazy_restore();
  return path;
}

}  // namespace

ClSegment *fast_search_subnet(int subnet) { return search_subnet(subnet, false); }

// ---------------------------------------------------------------- building a candidate

int fast_new_route(FASTSTATE *state, int subnet, int n) {
  const int r = ++state->route_count[subnet];
  const int capacity = std::max(n, 1);
  auto **rects = YVECTOR_CALLOC(1, capacity, FASTRECT *);
  fastr_addroute(state->routes, state->overlap, r, rects, 0, subnet);
  fastgraph_addvert(state->route_history, subnet, r);
  state->rect_capacity = capacity;
  return r;
}

void fast_add_route_rect(FASTSTATE *state, const YRECT *rect, int layer, int vertex, int subnet, int flags) {
  const int r = last_route(state, subnet);
  FASTROUTEDATA *route = fastr_route(state->routes, subnet, r);
  int *count = fastr_count_cell(state->routes, subnet, r);
  auto *fr = static_cast<FASTRECT *>(Ymalloc_blk(state->rect_pool, sizeof(FASTRECT)));
  fr->rect = *rect;
  fr->data = tiledata(flags, layer, vertex);
  ++*count;
  if (*count > state->rect_capacity) {
    route->rects = grow_rects(route->rects, state->rect_capacity, *count);
    state->rect_capacity = *count;
  }
  route->rects[*count] = fr;
}

int fast_path_to_route(FASTSTATE *state, ClSegment *path, int subnet) {
  int pieces = 0;
  for (ClSegment *s = path; s; s = s->next) pieces++;
  const int r = fast_new_route(state, subnet, pieces);
  const int v = fastr_route(state->routes, subnet, r)->vertex;
  const int net = fast_subnet_net(subnet);
  for (ClSegment *s = path; s; s = s->next) {
    YRECT c[2];
    const int count = clf_tile_dimensions(s, &c[0], &c[1]);
    const double w = net_half_width(net, s->layer);
    for (int i = 0; i < count; i++) {
      YRECT g = {c[i].x1 - w, c[i].y1 - w, c[i].x2 + w, c[i].y2 + w};
      fast_add_route_rect(state, &g, s->layer, v, subnet, TD_METAL);
    }
    if ((s->state & CL_VIA) && !(s->state2 & CL_COPY) && s->via) {
      const RouterVia *via = s->via;
      double x = 0, y = 0;
      calc_via_placement(s, &x, &y, 3);
      auto placed = [&](const ViaRectangle &m) { return YRECT{x + m.x1, y + m.y1, x + m.x2, y + m.y2}; };
      YRECT lower = placed(via->lower_rect), upper = placed(via->upper_rect), cut = placed(via->cut_rect);
      fast_add_route_rect(state, &lower, via->lower, v, subnet, TD_VIA);
      fast_add_route_rect(state, &upper, via->upper, v, subnet, TD_VIA);
      fast_add_route_rect(state, &cut, via->cut, v, subnet, TD_VIA + via->ordinal);
    }
  }
  return state->route_count[subnet];
}

int compare_rect_flags(const void *a, const void *b) {
  const FASTRECT *ra = *static_cast<FASTRECT *const *>(a), *rb = *static_cast<FASTRECT *const *>(b);
  return static_cast<int>(ra->data->flags) - static_cast<int>(rb->data->flags);
}

int compare_route_rects(const void *a, const void *b) {
  const FASTRECT *ra = *static_cast<FASTRECT *const *>(a), *rb = *static_cast<FASTRECT *const *>(b);
  const double ka[4] = {ra->rect.x1, ra->rect.y1, ra->rect.x2, ra->rect.y2};
  const double kb[4] = {rb->rect.x1, rb->rect.y1, rb->rect.x2, rb->rect.y2};
  for (int i = 0; i < 4; i++)
    if (ka[i] != kb[i]) return ka[i] < kb[i] ? -1 : 1;
  return (ra->data->layer > rb->data->layer) - (ra->data->layer < rb->data->layer);
}

void fast_normalize_route(FASTSTATE *state, int subnet, int route) {
  RouterTech *t = router_tech();
  FASTROUTEDATA *r = fastr_route(state->routes, subnet, route);
  int *count = fastr_count_cell(state->routes, subnet, route);
  auto empty_planes = [&] {
    for (int l = 1; l <= t->nlayers; l++)
      if (YTILEPLANE *p = tile_plane(PLANE_TEMP, l)) Ytile_empty(p);
  };
  empty_planes();
  // Stable, so that the paint order within one flag value is the route's.
  std::stable_sort(r->rects + 1, r->rects + 1 + *count, [](FASTRECT *a, FASTRECT *b) {
    return compare_rect_flags(&a, &b) < 0;
  });
  for (int i = 1; i <= *count; i++) {
    FASTRECT *fr = r->rects[i];
    YRECT rect = fr->rect;
    tile_create(PLANE_TEMP, fr->data->layer, &rect, fr->data->net, fr->data->flags);
  }
  YRECT all = {-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF};
  std::vector<FASTRECT> tiles;
  for (int l = 1; l <= t->nlayers; l++) {
    YTILEPLANE *p = tile_plane(PLANE_TEMP, l);
    if (!p) continue;
    for (YTILE *tile = Ytile_enumerate(p, &all, nullptr); tile; tile = Ytile_enumerate(p, &all, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d) continue;
      FASTRECT fr;
      Ytile_rect_orient(p, tile, &fr.rect);
      fr.data = tiledata(d->flags, l, d->net);
      tiles.push_back(fr);
    }
  }
  fast_free_rects(state->rect_pool, r->rects, *count);
  const int n = static_cast<int>(tiles.size());
  r->rects = YVECTOR_CALLOC(1, std::max(n, 1), FASTRECT *);
  for (int i = 0; i < n; i++) {
    auto *fr = static_cast<FASTRECT *>(Ymalloc_blk(state->rect_pool, sizeof(FASTRECT)));
    *fr = tiles[static_cast<size_t>(i)];
    r->rects[i + 1] = fr;
  }
  empty_planes();
  *count = n;
  if (n > 1) std::qsort(r->rects + 1, static_cast<size_t>(n), sizeof(FASTRECT *), compare_route_rects);
}

YRECT fast_route_box(FASTR *store, int subnet, int route, YQUAD *tree, std::vector<YRECT> *extent) {
  YRECT box = kEmptyBox;
  const int net = fast_subnet_net(subnet);
  auto file = [&](const YRECT &r, TILEDATA *data) {
    Yquad_add(tree, &r, data);
    if (extent) extend(&(*extent)[static_cast<size_t>(data->layer)], r);
  };
  auto take = [&](const YRECT &r, TILEDATA *data) {
    YRECT taken = r;
    if (tree && data && cut_spacing(data->layer) > 0) file(r, data);
    if (data && routing_layer_of(data->layer)) {
      if (tree) file(r, data);
      double m[4] = {0, 0, 0, 0};
      YRECT q = r;
      spacing_table_rect(&q, data->layer, net, m, 1);
      taken = {r.x1 - m[0], r.y1 - m[1], r.x2 + m[2], r.y2 + m[3]};
    }
    extend(&box, taken);
  };
  FASTROUTEDATA *r = fastr_route(store, subnet, route);
  int *count = fastr_count_cell(store, subnet, route);
  for (int i = 1; r && count && i <= *count; i++) take(r->rects[i]->rect, r->rects[i]->data);
  SUBNET *sub = subnetsG[subnet];
  for (ROUTERPIN *p : {sub->a, sub->b}) {
    if (!p) continue;
    int n = 0;
    const PinTile *tiles = fast_pin_tiles(p->pin, &n);
    for (int i = 1; i <= n; i++) take(tiles[i].rect, tiles[i].data);
  }
  return box;
}

YQUAD *fast_route_tree(FASTSTATE *state, int subnet, int route) {
  const YRECT &b = state->boundary;
  YQUAD *tree = Yquad_init(b.x1, b.x2, b.y1, b.y2);
  state->tree_extent.assign(static_cast<size_t>(router_tech()->nlayers) + 1, kEmptyBox);
  state->box = fast_route_box(state->routes, subnet, route, tree, &state->tree_extent);
  state->tree_subnet = subnet;
  return tree;
}

void fast_index_route(FASTSTATE *state, int subnet, int route) {
  Yquad_add(state->tree, &state->box, vertex_data(fastr_route(state->routes, subnet, route)->vertex));
}

int fast_same_route(FASTSTATE *state, int subnet, int a, int b) {
  int *ca = fastr_count_cell(state->routes, subnet, a), *cb = fastr_count_cell(state->routes, subnet, b);
  if (!ca || !cb || *ca != *cb) return 0;
  FASTROUTEDATA *ra = fastr_route(state->routes, subnet, a), *rb = fastr_route(state->routes, subnet, b);
  for (int i = 1; i <= *ca; i++) {
    if (!routing_layer_of(ra->rects[i]->data->layer)) continue;
    if (compare_route_rects(&ra->rects[i], &rb->rects[i]) != 0) return 0;
  }
  return 1;
}

namespace {

// While the router runs, the real planes hold pins and obstacles only, so
// every search can start from the contours its first one found.  Each
// search logs where the contours are painted (the net's repaint, the
// obstacle set, the pins put back), and afterwards the logged areas are
// made again from that copy: no search leaves anything in the contours for
// the next to meet, the obstacles it painted least of all.
void begin_search(FASTSTATE *state) {
  const int n = router_tech()->nrouting;
  if (state->contours.empty()) {
    state->contours.assign(static_cast<size_t>(n) + 1, nullptr);
    for (int l = 1; l <= n; l++) state->contours[static_cast<size_t>(l)] = Ytile_copy_plane(ctilesG[l]);
    state->pocket_checks = !fast_planes_hold_hop_strips(state->contours);
  }
  for (int l = 1; l <= n; l++) Ytile_track_changes(ctilesG[l], 1);
}

void end_search(FASTSTATE *state, int net) {
  restore_net_pins(net, 6, nullptr);
  for (int l = 1; l <= router_tech()->nrouting; l++) {
    YTILEPLANE *plane = ctilesG[l], *kept = state->contours[static_cast<size_t>(l)];
    YRECT *logged = nullptr;
    const long count = Ytile_changes(plane, &logged);
    // Each logged area is made again as it was logged: they seldom overlap,
    // and merging them first cost more than the overlaps made twice.
    std::vector<YRECT> areas(logged, logged + count);
    Ytile_track_changes(plane, 0);
    YRECT r;
    for (YRECT area : areas) {
      Ytile_add(plane, &area, nullptr);
      YRECT in = area;
      for (YTILE *k = Ytile_enumerate(kept, &in, nullptr); k; k = Ytile_enumerate(kept, &in, k)) {
        if (!k->data) continue;
        Ytile_rect_orient(kept, k, &r);
        r = {std::max(r.x1, area.x1), std::max(r.y1, area.y1), std::min(r.x2, area.x2), std::min(r.y2, area.y2)};
        if (r.x1 < r.x2 && r.y1 < r.y2) Ytile_add(plane, &r, k->data);
      }
    }
  }
}

}  // namespace

// Makes the search's path route 1 of the subnet, or a new candidate.
void fast_initial_route(int subnet, FASTSTATE *state) {
  state->route_count[subnet] = 0;
  begin_search(state);
  if (ClSegment *path = search_subnet(subnet, state->pocket_checks)) {
    fast_path_to_route(state, path, subnet);
    free_path(path);
    fast_normalize_route(state, subnet, 1);
    if (leaves_design(state, subnet, 1)) {
      drop_last_route(state, subnet);
    } else {
      Yquad_free(fast_route_tree(state, subnet, 1), nullptr);
      fast_index_route(state, subnet, 1);
    }
  }
  end_search(state, fast_subnet_net(subnet));
}

namespace {

// One search of a subnet and the candidate it makes (see fast_add_candidate).
int search_candidate(int subnet, FASTSTATE *state) {
  const int h = state->route_count[subnet];
  const int net = fast_subnet_net(subnet);
  begin_search(state);
  ClSegment *path = search_subnet(subnet, state->pocket_checks);
  if (!path) {
    end_search(state, net);
    return 0;
  }
  const int b = fast_path_to_route(state, path, subnet);
  free_path(path);
  fast_normalize_route(state, subnet, b);
  // A path beyond the design is no path.
  const bool outside = leaves_design(state, subnet, b);
  bool duplicate = false;
  for (int i = 1; i <= h && !duplicate && !outside; i++) duplicate = fast_same_route(state, subnet, i, b);
  if (duplicate || outside) {
    drop_last_route(state, subnet);
  } else {
    Yquad_free(fast_route_tree(state, subnet, b), nullptr);
    fast_index_route(state, subnet, b);
    state->pending.push_front(fastr_route(state->routes, subnet, b)->vertex);
  }
  end_search(state, net);
  return outside ? 0 : 1;
}

}  // namespace

int fast_add_candidate(int subnet, FASTSTATE *state) {
  // Under an obstacle set it met before the subnet's search finds what it
  // found then: no path, or a candidate the subnet has already.
  FASTSEARCHED seen{};
  fingerprint(illegalG, seen.set);
  std::vector<FASTSEARCHED> &searched = state->searched[static_cast<size_t>(subnet)];
  for (const FASTSEARCHED &s : searched)
    if (s.set[0] == seen.set[0] && s.set[1] == seen.set[1]) return s.result;
  seen.result = search_candidate(subnet, state);
  searched.push_back(seen);
  return seen.result;
}

// ---------------------------------------------------------------- the overlap graph

int determine_edge_type(FASTSTATE *state, int subnet, int route, YQUAD *tree, double *depth) {
  *depth = 0.0;
  const int net_a = fast_subnet_net(subnet);
  const int net_t = fast_subnet_net(state->tree_subnet);
  FASTROUTEDATA *r = fastr_route(state->routes, subnet, route);
  int *count = fastr_count_cell(state->routes, subnet, route);
  bool near = false;
  for (int i = 1; r && i <= *count; i++) {
    const FASTRECT *R = r->rects[i];
    const int layer = R->data->layer;
    // Cuts of two nets keep their cut layer's spacing too.
    const bool metal = routing_layer_of(layer);
    const double s = metal ? common_spacing(layer, net_a, 0) : cut_spacing(layer);
    if (!metal && s <= 0) continue;
    YRECT query = {R->rect.x1 - s, R->rect.y1 - s, R->rect.x2 + s, R->rect.y2 + s};
    // No item of the layer within reach: the tree need not be asked.
    if (!meets(query, state->tree_extent[static_cast<size_t>(layer)])) continue;
    for (YQUADITEM *item = Yquad_enumerate(tree, &query, nullptr); item; item = Yquad_enumerate(tree, &query, item)) {
      auto *d = static_cast<TILEDATA *>(item->data);
      if (!d || d->layer != layer) continue;
      const YRECT &I = item->box;
      const double dx = std::max(0.0, std::max(I.x1, R->rect.x1) - std::min(I.x2, R->rect.x2));
      const double dy = std::max(0.0, std::max(I.y1, R->rect.y1) - std::min(I.y2, R->rect.y2));
      const double S = metal ? std::max(s, common_spacing(layer, net_t, 0)) : s;
      if (dx * dx + dy * dy < S * S) {
        *depth = S - std::sqrt(dx * dx + dy * dy);
        Yquad_free_qenum(tree, item);
        return *depth > 0 ? 2 : 1;
      }
      near = true;
    }
  }
  return near ? 1 : 0;
}

void build_overlap_graph(FASTSTATE *state) {
  Ymessage_print2(YMSG_IMMEDIATE, "build_overlap_graph", "constructing overlap graph.\n");
  YTIMER timer{};
  Ytimer_start(&timer);
  int threshold = 0;
  long tests = 0, items = 0;
  for (int i = 1; i <= numsubnetsG; i++) {
    if (i >= threshold) {
      threshold += state->progress_step;
      Ymessage_print2(YMSG_IMMEDIATE, "build_overlap_graph", "Completed %d out of %d\n", i, numsubnetsG);
    }
    for (int j = 1; j <= state->route_count[i]; j++) {
      const int v = fastr_route(state->routes, i, j)->vertex;
      YQUAD *T = fast_route_tree(state, i, j);
      const YRECT box = state->box;
      std::vector<int> hits;
      for (YQUADITEM *q = Yquad_enumerate(state->tree, &box, nullptr); q; q = Yquad_enumerate(state->tree, &box, q))
        hits.push_back(data_vertex(q->data));
      for (int g : hits) {
        items++;
        FASTVERT *gv = fastgraph_vertex(state->overlap, g);
        const int a = gv->value;
        if (g == v || a == i || fast_same_net(fast_subnet_net(a), fast_subnet_net(i)) || g <= v) continue;
        tests++;
        double depth = 0;
        if (determine_edge_type(state, a, gv->value2, T, &depth) == 2)
          fastgraph_addedge_undirected(state->overlap, v, g, depth);
      }
      Yquad_free(T, nullptr);
    }
  }
  if (umodeG & UMODE_VERBOSE_ROUTING) {
    std::fprintf(stderr, "It took %d to build overlap graph.\n", static_cast<int>(Ytimer_elapsed(&timer)));
    std::fprintf(stderr, "determine_edge type called %d times ocount:%d.\n", static_cast<int>(tests),
                 static_cast<int>(items));
  }
  Ymessage_print2(YMSG_IMMEDIATE, "build_overlap_graph", "done...\n");
}

void fast_add_vertex_edges(FASTSTATE *state, int v) {
  FASTVERT *vert = fastgraph_vertex(state->overlap, v);
  const int s = vert->value;
  YQUAD *T = fast_route_tree(state, s, vert->value2);
  const YRECT box = state->box;
  std::vector<int> hits;
  for (YQUADITEM *q = Yquad_enumerate(state->tree, &box, nullptr); q; q = Yquad_enumerate(state->tree, &box, q))
    hits.push_back(data_vertex(q->data));
  for (int a : hits) {
    if (a >= v) continue;
    FASTVERT *av = fastgraph_vertex(state->overlap, a);
    if (av->value == s || fast_same_net(fast_subnet_net(av->value), fast_subnet_net(s))) continue;
    double depth = 0;
    if (determine_edge_type(state, av->value, av->value2, T, &depth) == 2)
      fastgraph_addedge_undirected(state->overlap, v, a, depth);
  }
  Yquad_free(T, nullptr);
}
