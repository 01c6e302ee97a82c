// The global detail router of the contour engine: every net routed once
// with overlaps allowed, then the negotiation: each iteration the nets in
// conflict, all but one keeper, have their conflicting pieces ripped up and
// are routed again (and once more inside the corridor their new route
// takes), until no conflict is left or the iterations run out.  Last, the
// nets left unconnected or in conflict are rerouted without overlaps.
#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "maze.h"
#include "net_groups.h"
#include "pins.h"
#include "ymessage.h"

namespace {

constexpr YRECT kEverywhere{-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF};

bool ripup_off(int net) { return net_ripup_off(rnet(net)); }
bool active(int net) { return (rnet(net)->rflags & NET_ROUTE) != 0; }
bool special_net(int net) { return (netarrayG[net]->flags2 & 0x6) != 0; }
size_t at(int net) { return static_cast<size_t>(net); }

int special_area(int net, YRECT *area) { return special_net(net) ? calc_special_area(net, area) : 0; }

// The pieces of one traced group of a net's routing.
void add_group(std::vector<GTILE> &pieces, YHASH *group) {
  for (void *v = Yhash_enumerate(group, 1); v; v = Yhash_enumerate(group, 0)) {
    auto *tile = static_cast<YTILE *>(v);
    auto *data = static_cast<TILEDATA *>(tile->data);
    if (!data || data->layer < 1 || !rtilesG[data->layer]) continue;
    GTILE piece{{}, data};
    Ytile_rect_orient(rtilesG[data->layer], tile, &piece.rect);
    pieces.push_back(piece);
  }
}

void set_record(GLOBALROUTE *s, int net, std::vector<GTILE> pieces) {
  s->bits[at(net)].assign(pieces.size() / 32 + 1, 0u);
  s->routes[at(net)] = std::move(pieces);
}

// The route record of a net whose routing is already one piece (or that
// is not to be ripped up): its first component; false when neither.
bool record_existing(GLOBALROUTE *s, int net) {
  YHASH *groups = trace_net_routesG(netarrayG[net], net, nullptr, 0);
  const long count = groups ? Yhash_get_size(groups) : 0;
  bool taken = count >= 1 && (count == 1 || ripup_off(net));
  if (taken) {
    std::vector<GTILE> pieces;
    add_group(pieces, static_cast<YHASH *>(Yhash_enumerate(groups, 1)));
    set_record(s, net, std::move(pieces));
  }
  free_groups(groups);
  return taken;
}

// Rips up a net's pieces in conflict (all of them with `all`): the net's
// tiles under each piece and under the pieces crossing it the other way,
// and the pads (and cuts) of its vias on the neighbouring layers.  False
// when there was nothing to rip up.  The contours are not repainted round
// the pieces: the reroute rebuilds them all at once right after a rip-up,
// and the corridor reroute searches planes of its own.
bool ripup_pieces(GLOBALROUTE *s, int net, bool all) {
  const std::vector<GTILE> &pieces = s->routes[at(net)];
  if (pieces.empty()) return false;
  bool any = all;
  for (size_t i = 0; i < pieces.size() && !any; i++) any = piece_in_conflict(s, net, i);
  if (!any) return false;
  RouterTech *t = router_tech();
  std::set<int> layers;
  for (const GTILE &p : pieces) {
    if (!p.data) continue;
    YRECT r = p.rect;
    tile_create(PLANE_VTEMP, p.data->layer, &r, net, p.data->flags);
    layers.insert(p.data->layer);
  }
  auto remove = [&](int layer, YRECT r, int flags) { tile_delete_area(PLANE_REAL, layer, &r, net, flags, 0); };
  for (size_t i = 0; i < pieces.size(); i++) {
    const GTILE &p = pieces[i];
    if (!p.data || !(all || piece_in_conflict(s, net, i))) continue;
    const int layer = p.data->layer;
    remove(layer, p.rect, -1);
    // The swapped planes hold x and y exchanged.
    YTILEPLANE *swapped = vtmp_tilesG[layer];
    YRECT query{p.rect.y1, p.rect.x1, p.rect.y2, p.rect.x2};
    std::vector<YRECT> across;
    for (YTILE *v = Ytile_enumerate(swapped, &query, nullptr); v; v = Ytile_enumerate(swapped, &query, v)) {
      auto *d = static_cast<TILEDATA *>(v->data);
      if (!d || d->net != net) continue;
      YRECT r;
      Ytile_rect(v, &r);
      across.push_back({r.y1, r.x1, r.y2, r.x2});
    }
    for (const YRECT &r : across) remove(layer, r, -1);
    if (!(p.data->flags & TD_VIA) || layer > t->nrouting) continue;
    for (int other : {layer - 1, layer + 1}) {
      if (other < 1 || other > t->nrouting) continue;
      const int cut = t->cut_between[std::min(layer, other)][std::max(layer, other)];
      if (cut < 1 || !rtilesG[cut]) continue;
      YRECT area = p.rect;
      std::vector<YRECT> pads, cuts;
      for (YTILE *c = Ytile_enumerate(rtilesG[cut], &area, nullptr); c; c = Ytile_enumerate(rtilesG[cut], &area, c)) {
        auto *d = static_cast<TILEDATA *>(c->data);
        if (!d || (d->flags & TD_OBS) || !(d->flags & TD_VIA)) continue;
        YRECT cr;
        Ytile_rect_orient(rtilesG[cut], c, &cr);
        if (d->net == net) cuts.push_back(cr);
        for (YTILE *m = Ytile_enumerate(rtilesG[other], &cr, nullptr); m; m = Ytile_enumerate(rtilesG[other], &cr, m))
          if (m->data) {
            YRECT mr;
            Ytile_rect_orient(rtilesG[other], m, &mr);
            pads.push_back(mr);
            break;
          }
      }
      for (const YRECT &r : pads) remove(other, r, TD_VIA);
      // A cut whose pad goes leaves with it.
      for (const YRECT &r : cuts) remove(cut, r, -1);
    }
  }
  for (int layer : layers) Ytile_empty(vtmp_tilesG[layer]);
  return true;
}

// Routes the net again inside the corridor its route just took: the
// route's metal, shrunk to where a wire's middle fits and cleared around
// obstacles and keepins, is the only space the search may use.
int corridor_reroute(GLOBALROUTE *s, int net, int *level, int special) {
  RouterTech *t = router_tech();
  const std::vector<RoutedTile> routed = net_routed_tiles(net);
  YTILEPLANE **shared = ctilesG;
  ctilesG = s->contour_planes.data();
  Yset_empty(s->layer_set);
  for (RoutedTile piece : routed) {
    if (piece.layer > t->nrouting) continue;
    tile_create(PLANE_TEMP2, piece.layer, &piece.rect, net, 0x11);
    tile_create(PLANE_CONTOUR, piece.layer, &piece.rect, net, 0x11);
    Yset_add(s->layer_set, piece.layer);
  }
  const double margin = t->eps;
  auto half = [&](int layer, double *hx, double *hy) {
    *hx = t->half_width[layer], *hy = t->half_width_vert[layer] > 0 ? t->half_width_vert[layer] : *hx;
  };
  for (int layer = Yset_enumerate(s->layer_set, 1); layer; layer = Yset_enumerate(s->layer_set, 0)) {
    double hx, hy;
    half(layer, &hx, &hy);
    width_process_shrink(tmp2_tilesG[layer], ctilesG[layer], hx - margin, hy - margin);
    Ytile_empty(tmp2_tilesG[layer]);
  }
  for (const RoutedTile &piece : routed) {
    if (piece.layer > t->nrouting) continue;
    double hx, hy;
    half(piece.layer, &hx, &hy);
    const double w = std::max(hx, hy) + margin;
    YRECT around{piece.rect.x1 - w, piece.rect.y1 - w, piece.rect.x2 + w, piece.rect.y2 + w};
    std::vector<YRECT> blocked;
    YTILEPLANE *real = rtilesG[piece.layer];
    for (YTILE *r = Ytile_enumerate(real, &around, nullptr); r; r = Ytile_enumerate(real, &around, r)) {
      auto *d = static_cast<TILEDATA *>(r->data);
      if (!d || !((d->flags & TD_OBS) || d->flags == TD_KEEPIN)) continue;
      YRECT b;
      Ytile_rect_orient(real, r, &b);
      blocked.push_back({b.x1 - (hx - margin), b.y1 - (hy - margin), b.x2 + (hx - margin), b.y2 + (hy - margin)});
    }
    for (YRECT &b : blocked) Ytile_add(ctilesG[piece.layer], &b, nullptr);
  }
  rmodeG |= RMODE_DIRECT_CONTOURS;
  backtrace_restoreG(*level);
  *level = backtrace_setG();
  ILLEGAL *illegal = illegal_init();
  ripup_pieces(s, net, true);
  // A route the corridor does not take is the caller's warning, not the
  // pass limit's errors.
  const int quiet = umodeG & UMODE_QUIET_PASSES;
  umodeG |= UMODE_QUIET_PASSES;
  int routed_again = net_routeG(net, 0, nullptr, nullptr, illegal, special, ROUTE_GLOBAL, nullptr, nullptr);
  if (!routed_again) {
    restore_net_pins(net, 2048, s->layer_set);
    routed_again = net_routeG(net, 0, nullptr, nullptr, illegal, special, ROUTE_GLOBAL, nullptr, nullptr);
    if (!routed_again) realroute_clean(net);
  }
  umodeG = (umodeG & ~UMODE_QUIET_PASSES) | quiet;
  rmodeG &= ~RMODE_DIRECT_CONTOURS;
  ctilesG = shared;
  illegal_free(illegal);
  for (int layer = Yset_enumerate(s->layer_set, 1); layer; layer = Yset_enumerate(s->layer_set, 0))
    Ytile_empty(s->contour_planes[at(layer)]);
  for (int layer = t->nrouting + 1; layer <= t->nlayers; layer++) Ytile_empty(s->contour_planes[at(layer)]);
  return routed_again;
}

// One net of an iteration rerouted; its new record replaces the current
// one, which becomes the previous record.
void global_route_net(GLOBALROUTE *s, int net) {
  YRECT area{};
  const int special = special_area(net, &area);
  int level = backtrace_setG();
  routing_netG = net;
  if (!ripup_pieces(s, net, false)) {
    backtrace_flushG(level);
    routing_netG = 0;
    return;
  }
  refresh_contours();
  if (!(umodeG & UMODE_FAST)) convert_to_contours(nullptr);
  ILLEGAL *illegal = illegal_init();
  const int routed = net_routeG(net, 0, nullptr, nullptr, illegal, special, ROUTE_GLOBAL, nullptr, nullptr);
  s->done[at(net)] = 1;
  if (!routed) {
    Ymessage_print2(YMSG_WARNING, "global_route_net", "Net:%d failed routing.", net);
    realroute_clean(net);
  } else if (!corridor_reroute(s, net, &level, special)) {
    Ymessage_print2(YMSG_WARNING, "global_route_net", "Net:%d failed rerouting.", net);
  } else {
    s->previous[at(net)] = std::move(s->routes[at(net)]);
    s->has_previous[at(net)] = 1;
    global_record_route(s, net, "global_route_net");
  }
  backtrace_flushG(level);
  illegal_free(illegal);
  routing_netG = 0;
}

// One net's first route, overlaps allowed; its recorded pieces.
std::vector<GTILE> initial_route(GLOBALROUTE *s, int net) {
  const int level = backtrace_setG();
  ILLEGAL *illegal = illegal_init();
  YRECT area{};
  const int special = special_area(net, &area);
  routing_netG = net;
  if (!net_routeG(net, 0, nullptr, nullptr, illegal, special, ROUTE_GLOBAL, nullptr, nullptr)) realroute_clean(net);
  routing_netG = 0;
  s->routed[at(net)] = 1;
  global_record_route(s, net, "global_router_init");
  backtrace_flushG(level);
  illegal_free(illegal);
  return s->routes[at(net)];
}

// The box a net's route may take: its route's bounds (its pins' before it
// has one) and a margin.
YRECT reach_of(const GLOBALROUTE *s, int net) {
  YRECT box{MAZE_INF, MAZE_INF, -MAZE_INF, -MAZE_INF};
  auto take = [&box](const YRECT &r) {
    box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
  };
  for (const GTILE &p : s->routes[at(net)]) take(p.rect);
  if (s->routes[at(net)].empty())
    for (YGPIN *p = rnet(net)->pins; p; p = p->netnext) {
      YRECT b;
      find_gpin_boundary(p, &b);
      take(b);
    }
  const double margin = 4 * router_tech()->max_pitch;
  return {box.x1 - margin, box.y1 - margin, box.x2 + margin, box.y2 + margin};
}

// How far a net's metal, and the spacing other metal keeps from it, reach
// beyond the space its search may take a wire's middle through: the widest
// half of its wires and via pads on any routing layer, and the widest
// spacing there.
double route_halo(int net) {
  RouterTech *t = router_tech();
  double halo = 0;
  for (int layer = 1; layer <= t->nrouting; layer++) {
    double hw, hv;
    net_half_widths(net, layer, &hw, &hv);
    double pad = std::max(hw, hv);
    if (layer > 1) pad = std::max(pad, via_w2(layer - 1, layer, 0, 0x2b));
    if (layer < t->nrouting) pad = std::max(pad, via_w2(layer, layer + 1, 0, 0x1b));
    YRECT widest{0, 0, MAZE_INF, MAZE_INF};
    double spacing[4] = {};
    spacing_table_rect(&widest, layer, net, spacing, 0);
    halo = std::max(halo, pad + *std::max_element(spacing, spacing + 4));
  }
  return halo;
}

bool parallel_slave() { return (rmodeG & RMODE_SLAVE) && !(rmodeG & RMODE_MASTER); }

// A process's part of a dealt wave: how it routes a net, how many it
// routed, and whether its routes are held to the boxes they were dealt by.
struct SharedWave {
  GLOBALROUTE *s;
  std::vector<GTILE> (*route)(GLOBALROUTE *s, int net);
  int routed;
  bool held;
};

// A net of a dealt wave is routed with its search held inside the box its
// wave was dealt by, less the halo of its metal and spacing, and inside its
// own box: nets of the wave routed elsewhere lie outside that box, and it
// must not meet them unseen.  The record of a route made here holds, as
// the others' copies of it do, only what the exchange carries (no pins):
// every process must find the same conflicts.
std::vector<GTILE> wave_route(int net, void *data) {
  auto *wave = static_cast<SharedWave *>(data);
  wave->routed++;
  RouterNet *n = rnet(net);
  const double prune = bbox_pruneG;
  const YRECT own{n->xmin, n->ymin, n->xmax, n->ymax};
  if (wave->held) {
    const YRECT dealt = reach_of(wave->s, net);
    const double halo = route_halo(net);
    YRECT box{dealt.x1 + halo, dealt.y1 + halo, dealt.x2 - halo, dealt.y2 - halo};
    if (prune >= 0)
      box = {std::max(box.x1, own.x1), std::max(box.y1, own.y1), std::min(box.x2, own.x2), std::min(box.y2, own.y2)};
    n->xmin = box.x1, n->ymin = box.y1, n->xmax = box.x2, n->ymax = box.y2;
    bbox_pruneG = std::max(prune, 0.0);
  }
  std::vector<GTILE> pieces = wave->route(wave->s, net);
  n->xmin = own.x1, n->ymin = own.y1, n->xmax = own.x2, n->ymax = own.y2;
  bbox_pruneG = prune;
  std::vector<GTILE> &record = wave->s->routes[at(net)];
  record.erase(std::remove_if(record.begin(), record.end(),
                              [](const GTILE &p) { return !p.data || !td_wire_or_via(p.data->flags); }),
               record.end());
  wave->s->bits[at(net)].assign(record.size() / 32 + 1, 0u);
  return pieces;
}

// One dealt wave.  The others' routes are laid here as they laid them, for
// the later waves to meet them; a net's old route goes whole first, as the
// corridor reroute leaves it.  False when this process had no net.
bool shared_wave(GLOBALROUTE *s, const std::vector<int> &nets, const std::vector<int> &alone,
                 std::vector<GTILE> (*route)(GLOBALROUTE *, int)) {
  // The nets a process routes alone, after the dealt waves, meet no route
  // made elsewhere.
  SharedWave wave{s, route, 0, alone.empty()};
  for (auto &[net, pieces] : global_parallel_passG(nets, alone, wave_route, &wave)) {
    if (!s->routes[at(net)].empty()) {
      ripup_pieces(s, net, true);
      s->previous[at(net)] = std::move(s->routes[at(net)]);
      s->has_previous[at(net)] = 1;
    }
    global_refill_pieces(pieces, true);
    s->routed[at(net)] = 1;
    set_record(s, net, std::move(pieces));
  }
  return wave.routed > 0;
}

// A stage (the first pass, an iteration) shared by the processes of a
// parallel run: the master deals it in waves, each giving every process a
// net, and ends it with a pass dealing none, in which it routes the nets
// too near each other for any wave itself; a slave routes its shares
// until that pass.  True while the slaves go on: false after a stage
// without a wave, which leaves the master alone.
bool shared_stage(GLOBALROUTE *s, const std::vector<int> &nets, std::vector<GTILE> (*route)(GLOBALROUTE *, int)) {
  if (parallel_slave()) {
    int waves = 0;
    while (shared_wave(s, {}, {}, route)) waves++;
    return waves > 0;
  }
  std::vector<int> alone;
  const std::vector<std::vector<int>> waves =
      global_pass_waves(s, nets, static_cast<size_t>(global_parallel_processesG), &alone);
  for (const std::vector<int> &wave : waves) shared_wave(s, wave, {}, route);
  shared_wave(s, {}, alone, route);
  return !waves.empty();
}

// The routes of a shared stage taken out of the planes where they lie, for
// the conflict detection to lay them again in net order: each process laid
// its own routes of a wave before the others', so the nets that won where
// routes met differ between the processes until then.
void clear_stage_routes(GLOBALROUTE *s) {
  for (int net = 1; net <= numnetsG; net++)
    if (s->routed[at(net)]) global_delete_pieces(s->routes[at(net)]);
}

// The first pass; true when the processes of a parallel run shared it.
bool global_router_init(GLOBALROUTE *s) {
  for (int net = 1; net <= numnetsG; net++) {
    RouterNet *n = rnet(net);
    s->done[at(net)] = 0;
    if (n->npins > 1 && n->pins && record_existing(s, net)) s->routed[at(net)] = s->done[at(net)] = 1;
  }
  delete_net(-1, 1);
  multi_ripup_in_progressG = 1;
  // Every net is routed once letting nets overlap, its vias too, as in
  // the iterations: a net that found its pins walled in by the metal of
  // nets routed before it would never take part in the negotiation.
  const int allow_errors = umodeG & UMODE_ALLOW_ERRORS;
  umodeG |= UMODE_ALLOW_ERRORS;
  std::vector<int> todo;
  for (int net : s->order)
    if (rnet(net)->npins >= 2 && active(net) && !s->done[at(net)]) todo.push_back(net);
  bool shared = false;
  if (global_parallel_passG)
    shared = shared_stage(s, todo, initial_route);
  else
    for (int net : todo) initial_route(s, net);
  umodeG = (umodeG & ~UMODE_ALLOW_ERRORS) | allow_errors;
  return shared;
}

// The plain nets of the conflicts in force, in net order.
std::vector<int> nets_in_conflict(const GLOBALROUTE *s) {
  std::set<int> nets;
  for (const auto &[key, c] : s->tree)
    for (int n : c->nets) nets.insert(n);
  return {nets.begin(), nets.end()};
}

// One net of a shared iteration rerouted; the others are sent its new
// route, none when it keeps the old one.
std::vector<GTILE> iteration_route(GLOBALROUTE *s, int net) {
  global_route_net(s, net);
  return s->has_previous[at(net)] ? s->routes[at(net)] : std::vector<GTILE>{};
}

// One iteration over the nets in conflict, shared over the processes while
// `shared` holds.  False for a slave once the master goes on alone.
bool global_iteration(GLOBALROUTE *s, bool *shared) {
  std::fill(s->done.begin(), s->done.end(), 0);
  std::fill(s->routed.begin(), s->routed.end(), 0);
  std::fill(s->ripup_off_in_conflict.begin(), s->ripup_off_in_conflict.end(), 0);
  std::vector<int> set;
  for (int net : nets_in_conflict(s)) {
    if (ripup_off(net)) {
      s->ripup_off_in_conflict[at(net)] = 1;
      continue;
    }
    s->done[at(net)] = s->routed[at(net)] = 1;
    set.push_back(net);
  }
  const int keeper = global_keeper(s, set);
  std::vector<int> reroute;
  for (int net : set) {
    s->has_previous[at(net)] = 0;
    if (net != keeper) reroute.push_back(net);
  }
  if (*shared) {
    *shared = shared_stage(s, reroute, iteration_route);
    if (!*shared && parallel_slave()) return false;
  } else {
    for (int net : reroute) global_route_net(s, net);
  }
  backtrace_flushG(0);
  backtrace_disableG();
  for (int net : set) {
    if (s->has_previous[at(net)]) {
      global_delete_pieces(s->previous[at(net)]);
      s->previous[at(net)].clear();
      s->has_previous[at(net)] = 0;
    } else {
      global_delete_pieces(s->routes[at(net)]);
    }
  }
  for (int net = 1; net <= numnetsG; net++)
    if (s->ripup_off_in_conflict[at(net)])
      for (GTILE p : s->routes[at(net)])
        if (p.data) Ytile_add(rtilesG[p.data->layer], &p.rect, p.data);
  if (*shared) clear_stage_routes(s);
  global_reset_conflicts(s);
  global_detect_conflicts(s);
  convert_to_contours(nullptr);
  global_raise_weights(s);
  return true;
}

// Conflict tiles left in the planes give way to the pieces of the nets
// that met there, each net's laid in net order.
void resolve_conflict_tiles(GLOBALROUTE *s, const std::vector<int> &nets) {
  RouterTech *t = router_tech();
  for (int layer = 1; layer <= t->nlayers; layer++) {
    YTILEPLANE *real = rtilesG[layer];
    std::vector<YRECT> areas;
    YRECT all = kEverywhere;
    for (YTILE *r = Ytile_enumerate(real, &all, nullptr); r; r = Ytile_enumerate(real, &all, r)) {
      auto *d = static_cast<TILEDATA *>(r->data);
      if (!d || d->net <= numnetsG) continue;
      YRECT a;
      Ytile_rect_orient(real, r, &a);
      areas.push_back(a);
    }
    for (YRECT &a : areas) Ytile_add(real, &a, nullptr);
    for (int net : nets)
      for (const GTILE &p : s->routes[at(net)]) {
        if (!p.data || p.data->layer != layer) continue;
        for (const YRECT &a : areas) {
          YRECT x{std::max(a.x1, p.rect.x1), std::max(a.y1, p.rect.y1), std::min(a.x2, p.rect.x2),
                  std::min(a.y2, p.rect.y2)};
          if (x.x2 - x.x1 > MAZE_EPS && x.y2 - x.y1 > MAZE_EPS) Ytile_add(real, &x, p.data);
        }
      }
  }
  for (int net : nets) restore_net_pins(net, 2, nullptr);
}


// Takes away the tiles of a net's routing under its recorded pieces that
// touch another net's metal; true when any went.
bool part_from_other_nets(const GLOBALROUTE *s, int net) {
  const double eps = router_tech()->eps;
  bool parted = false;
  for (const GTILE &p : s->routes[at(net)]) {
    if (!p.data) continue;
    YTILEPLANE *real = rtilesG[p.data->layer];
    std::vector<YRECT> touching;
    YRECT area = p.rect;
    for (YTILE *t = Ytile_enumerate(real, &area, nullptr); t; t = Ytile_enumerate(real, &area, t)) {
      auto *d = static_cast<TILEDATA *>(t->data);
      if (!d || d->net != net || (d->flags & TD_PIN)) continue;
      YRECT r;
      Ytile_rect_orient(real, t, &r);
      YRECT around{r.x1 - eps, r.y1 - eps, r.x2 + eps, r.y2 + eps};
      bool meets = false;
      for (YTILE *o = Ytile_enumerate(real, &around, nullptr); o && !meets; o = Ytile_enumerate(real, &around, o)) {
        auto *e = static_cast<TILEDATA *>(o->data);
        meets = e && e->net != net && e->net >= 1 && e->net <= numnetsG;
      }
      if (meets) touching.push_back(r);
    }
    for (YRECT &r : touching) tile_delete_area(PLANE_REAL, p.data->layer, &r, net, -1, 0);
    parted = parted || !touching.empty();
  }
  return parted;
}

bool unconnected(int net) { return rnet(net)->npins > 1 && active(net) && net_unconnected_pinsG(net, 0) != 0; }

// The iterations, then the conflict-free reroutes; true when the
// conflicts were resolved.
bool global_route(GLOBALROUTE *s, bool shared) {
  gcost_global_cost_enable(s);
  const int verify = verify_tilesG;
  verify_tilesG = 0;
  const int allow_errors = umodeG & UMODE_ALLOW_ERRORS;
  umodeG |= UMODE_ALLOW_ERRORS;
  // A slave's part ends with the shared iterations.
  if (parallel_slave()) {
    while (global_iteration(s, &shared)) {
    }
    backtrace_flushG(0);
    backtrace_disableG();
    umodeG = (umodeG & ~UMODE_ALLOW_ERRORS) | allow_errors;
    gcost_global_cost_enable(nullptr);
    verify_tilesG = verify;
    return true;
  }
  bool converged = false;
  // The iterations stop early once the fewest conflicts seen have not
  // fallen for this many: what is left is as often the same few nets
  // taking turns, which the conflict-free reroutes at the end resolve.
  constexpr int kStalled = 10;
  size_t fewest = s->tree.size();
  int fewest_at = 0, ran = 0;
  // The nets this run routes: those its first pass routed (a net that came
  // with its routing keeps it unless it meets a conflict) and those an
  // iteration reroutes.
  std::set<int> routed_here;
  for (int net = 1; net <= numnetsG; net++)
    if (s->routed[at(net)] && !s->done[at(net)]) routed_here.insert(net);
  // Whether the contours were last rebuilt over the planes as they stand:
  // an iteration that runs to its end ends with that rebuild.
  bool rebuilt = false;
  // The last check follows the last iteration: a run whose last iteration
  // removed every conflict has converged.
  for (int r = 0; r <= s->max_iterations + 1; r++) {
    if (s->tree.empty()) {
      if (r > 0) Ymessage_print2(YMSG_PLAIN, "global_route", "Routing converged in %d iterations.", r);
      converged = true;
      break;
    }
    if (s->tree.size() < fewest) fewest = s->tree.size(), fewest_at = r;
    if (r > s->max_iterations || r - fewest_at > kStalled) break;
    Ymessage_print2(YMSG_PLAIN, nullptr, "Iteration:%3d conflicts:%d", r, static_cast<int>(s->tree.size()));
    for (int net : nets_in_conflict(s)) routed_here.insert(net);
    rebuilt = global_iteration(s, &shared);
    ran = r;
  }
  if (shared) {
    shared_stage(s, {}, iteration_route);
    rebuilt = false;
  }
  backtrace_flushG(0);
  backtrace_disableG();
  std::vector<int> left;
  if (!converged) {
    Ymessage_print2(YMSG_WARNING, "global_route", "Routing failed to converge in %d iterations.", ran);
    for (int net : nets_in_conflict(s)) {
      if (ripup_off(net)) continue;
      left.push_back(net);
      Ymessage_print2(YMSG_WARNING, "global_route", "Net:%d (%s) is left in conflict.", net, full_netname(net));
    }
    resolve_conflict_tiles(s, nets_in_conflict(s));
    rebuilt = false;
  }
  umodeG = (umodeG & ~UMODE_ALLOW_ERRORS) | allow_errors;
  if (!rebuilt) convert_to_contours(nullptr);
  gcost_global_cost_enable(nullptr);
  global_reroute_left(s, left, {routed_here.begin(), routed_here.end()});
  for (int net = 1; net <= numnetsG; net++)
    if (unconnected(net))
      Ymessage_print2(YMSG_WARNING, "global_route", "Net:%d (%s) is left unconnected.", net, full_netname(net));
  verify_tilesG = verify;
  return converged;
}

}  // namespace

void global_reroute_left(GLOBALROUTE *s, const std::vector<int> &left, const std::vector<int> &routed) {
  std::vector<int> fix = left;
  for (int net = 1; net <= numnetsG; net++)
    if (unconnected(net) && std::find(left.begin(), left.end(), net) == left.end()) fix.push_back(net);
  std::sort(fix.begin(), fix.end());
  std::vector<int> kept_old;
  for (int net : fix)
    if (!ripup_off(net) && !reroute_net(net, 0, REROUTE_RIPUP_FIRST | REROUTE_BLOAT_ON_FAILURE, nullptr, nullptr) &&
        std::find(left.begin(), left.end(), net) != left.end())
      kept_old.push_back(net);
  // Nets left in conflict with each other wall each other in: each failed
  // beside the other's old routing, and both old routings staying would
  // touch where they overlapped.  A rip-up of the nets in the way moves
  // them aside; one moved aside so has been routed again, and its old
  // pieces are no longer its routing.
  for (int net : kept_old) rnet(net)->rerouted = 0;
  std::erase_if(kept_old, [](int net) { return reroute_net(net, 1, REROUTE_RIPUP_FIRST, nullptr, nullptr) != 0; });
  std::erase_if(kept_old, [](int net) { return rnet(net)->rerouted != 0; });
  // A net left in conflict that keeps its old routing lost the areas where
  // the nets it met were laid over it; those nets have been rerouted since,
  // and the holes they left would be necks in its metal.
  for (int net : kept_old) global_refill_pieces(s->routes[at(net)], false);
  shorten_detours(routed);
  // The notches filled as the routing file will have them can make wide
  // metal that nets laid beside the narrow wires are too close to.
  reroute_violations();
  // Where the routing of a net left in conflict (an old one kept, or one a
  // rip-up moved and gave back) and another net's metal still meet after
  // that, the two would be shorted: it is parted from them there and left
  // unconnected, which the run names.
  bool parted = false;
  for (int net : left) parted = part_from_other_nets(s, net) || parted;
  if (parted) convert_to_contours(nullptr);
}

int global_keeper(GLOBALROUTE *s, const std::vector<int> &set) {
  if (set.size() < 2) return 0;
  int keeper = set.front();
  for (int net : set)
    if (s->keep[at(net)] < s->keep[at(keeper)]) keeper = net;
  s->keep[at(keeper)]++;
  return keeper;
}

void global_raise_weights(GLOBALROUTE *s) {
  const double pitch = router_tech()->pitch[1];
  s->history_weight += pitch / 10;
  s->presence_weight += pitch;
}

int global_record_route(GLOBALROUTE *s, int net, const char *routine) {
  YHASH *groups = trace_net_routesG(netarrayG[net], net, nullptr, 0);
  const long count = groups ? Yhash_get_size(groups) : 0;
  std::vector<GTILE> pieces;
  if (count == 0) {
    Ymessage_print2(YMSG_ERROR, routine, "Tracing failure on net:%d", net);
  } else {
    // A warning: the iterations and the last reroutes connect such a net,
    // and the run ends with the nets it leaves unconnected named.
    if (count > 1 && !net_global(net))
      Ymessage_print2(YMSG_WARNING, routine, "Multiple components on a connected non-global net%d", net);
    // Every component is recorded: a piece left out would stay in the
    // planes, in conflict, with nothing to rip it up.
    for (void *g = Yhash_enumerate(groups, 1); g; g = Yhash_enumerate(groups, 0)) add_group(pieces, static_cast<YHASH *>(g));
  }
  free_groups(groups);
  set_record(s, net, std::move(pieces));
  return count >= 1;
}

void global_delete_pieces(const std::vector<GTILE> &pieces) {
  for (const GTILE &p : pieces) {
    if (!p.data) {
      Ymessage_print2(YMSG_ERROR, "delete_gtile_from_real", "Unexpected space tile.");
      continue;
    }
    YTILEPLANE *real = rtilesG[p.data->layer];
    std::vector<YRECT> gone;
    YRECT area = p.rect;
    for (YTILE *t = Ytile_enumerate(real, &area, nullptr); t; t = Ytile_enumerate(real, &area, t)) {
      auto *d = static_cast<TILEDATA *>(t->data);
      if (!d || (d->net != p.data->net && d->net <= numnetsG)) continue;
      YRECT r;
      Ytile_rect_orient(real, t, &r);
      r = {std::max(r.x1, area.x1), std::max(r.y1, area.y1), std::min(r.x2, area.x2), std::min(r.y2, area.y2)};
      if (r.x2 - r.x1 > 0 && r.y2 - r.y1 > 0) gone.push_back(r);
    }
    for (YRECT &r : gone) Ytile_add(real, &r, nullptr);
  }
}

void global_refill_pieces(const std::vector<GTILE> &pieces, bool over_other_nets) {
  for (GTILE p : pieces)
    if (p.data)
      tile_create_back(over_other_nets ? 0 : 1, PLANE_REAL, p.data->layer, &p.rect, p.data->net, p.data->flags, 0);
}

std::vector<std::vector<int>> global_pass_waves(const GLOBALROUTE *s, const std::vector<int> &nets, size_t processes,
                                                std::vector<int> *alone) {
  std::vector<std::vector<int>> waves;
  std::vector<std::vector<YRECT>> boxes;
  for (int net : nets) {
    const YRECT r = reach_of(s, net);
    size_t w = 0;
    for (; w < waves.size(); w++)
      if (std::none_of(boxes[w].begin(), boxes[w].end(), [&](const YRECT &b) {
            return r.x1 < b.x2 && b.x1 < r.x2 && r.y1 < b.y2 && b.y1 < r.y2;
          }))
        break;
    if (w == waves.size()) waves.emplace_back(), boxes.emplace_back();
    waves[w].push_back(net);
    boxes[w].push_back(r);
  }
  std::vector<std::vector<int>> out;
  std::set<int> rest;
  for (std::vector<int> &wave : waves) {
    if (wave.size() < processes) {
      rest.insert(wave.begin(), wave.end());
      continue;
    }
    std::sort(wave.begin(), wave.end());
    out.push_back(std::move(wave));
  }
  alone->clear();
  for (int net : nets)
    if (rest.count(net)) alone->push_back(net);
  return out;
}

std::vector<std::pair<int, std::vector<GTILE>>> (*global_parallel_passG)(const std::vector<int> &, const std::vector<int> &,
                                                                          std::vector<GTILE> (*)(int, void *), void *);
int global_parallel_processesG;

int global_detail_router(int max_iterations, int keep_conflicts) {
  // The first pass clears the routing and rebuilds the contours in the
  // negotiation's mode before anything reads them.
  prepare_planes(0, 1, false);
  virtual_pin_assignment(nullptr);
  rmodeG |= RMODE_GLOBAL_DETAIL;
  if (route_neighboursG.drc_database_clean) route_neighboursG.drc_database_clean();
  GLOBALROUTE *s = global_state_new(max_iterations, keep_conflicts);
  const bool shared = global_router_init(s);
  // A slave without a share of the first pass has no part in the rest.
  bool converged = true;
  if (shared || !parallel_slave()) {
    if (shared) clear_stage_routes(s);
    global_detect_conflicts(s);
    converged = global_route(s, shared);
  }
  global_state_free(s);
  rmodeG &= ~RMODE_GLOBAL_DETAIL;
  multi_ripup_in_progressG = 0;
  convert_to_contours(nullptr);
  return converged ? 1 : 0;
}
