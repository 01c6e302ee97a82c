// The maze router's operations over the whole design and over one net: the
// maze and switchbox passes, the beautification pass, rerouting, deleting
// and testing one net, the density route, and the one-time preparation of
// the planes.  Every operation on one net runs inside the same frame: the
// net's own router, an undo level, an illegal record, the route through the
// engine slot, then the undo level kept or restored.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "channel.h"
#include "keepin.h"
#include "maze.h"
#include "net_groups.h"
#include "pins.h"
#include "sapad.h"
#include "satime.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"

YTILEPLANE **dtilesG;
YRECT maze_boundaryG{-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF};

namespace {

constexpr YRECT kEverywhere{-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF};

bool planes_preparedS = false, keepins_preparedS = false;

// Channel compaction and the verifier's route checks come later.
void not_there_yet(const char *routine) {
  Ymessage_print2(YMSG_WARNING, routine, "%s is not available in this version.\n", routine);
}

bool special_net(int net) { return (netarrayG[net]->flags2 & 0x6) != 0; }
bool ripup_off(int net) { return net_ripup_off(rnet(net)); }
bool routed_by_router(int net) { return (rnet(net)->rflags & NET_ROUTE) != 0; }

void clear_violations() {
  if (route_neighboursG.drc_database_clean) route_neighboursG.drc_database_clean();
}

// One net's routing bracket.
struct NetFrame {
  int net = 0;
  int level = 0;  // the undo level opened
  ILLEGAL *illegal = nullptr;
  int special = 0;  // the special-area result: commit flag and rip-up argument
  YRECT area{};

  explicit NetFrame(int n) : net(n) {
    install_routerG(net);
    level = backtrace_setG();
    illegal = illegal_init();
    routing_netG = net;
    if (special_net(net)) special = calc_special_area(net, &area);
  }
  void *ripup_area() { return special ? &area : nullptr; }
  void ripup() { ripup_netG(net, routing_netG, 0, 0, 0x18, ripup_area()); }
  // With `undoable` every try that rips other nets up is recorded and
  // undone when it fails, and all the net's connections are made inside
  // this frame's undo level at the rip-up level given.
  int route(int level_arg, unsigned *banned, unsigned flags, YGPIN *source, YGPIN *trunk, bool undoable = false) {
    const bool timed = (umodeG & UMODE_ROUTE_TIMER) != 0;
    if (timed) route_timer_install();
    RouteList recording{};
    int result =
        net_routeG(net, level_arg, undoable ? &recording : nullptr, banned, illegal, special, flags, source, trunk);
    if (timed) route_timer_uninstall();
    return result;
  }
  void keep(const char *routine) {
    backtrace_flushG(0);
    if (level != 0) Ymessage_print2(YMSG_ERROR, routine, "History level should be zero");
  }
  void undo() {
    backtrace_restoreG(level);
    realroute_clean(net);
  }
  // The record freed and the default router back; with `close`, undo
  // recording closed.
  void end(bool close) {
    illegal_free(illegal);
    illegal = nullptr;
    routing_netG = 0;
    if (close) backtrace_disableG();
    install_default_routerG();
  }
};

// The rerouting levels over the nets with unconnected pins (with
// `routed_only` only those the router routes): level after level until one
// reroutes nothing or `max_level` has run.  Answers how many nets the last
// level run rerouted.
int unconnected_levels(int max_level, bool routed_only) {
  int rerouted = 0;
  for (int level = 0; level <= max_level; level++) {
    rerouted = 0;
    for (int net = 1; net <= numnetsG; net++) {
      if (routed_only && !routed_by_router(net)) continue;
      if (!net_unconnected_pinsG(net, 0)) continue;
      reroute_net(net, level, REROUTE_BLOAT_ON_FAILURE, nullptr, nullptr);
      rerouted++;
    }
    if (!rerouted) break;
  }
  return rerouted;
}

// The clean-up of the nets the channel prerouter left: the verification
// pass over what it routed.
void cleanup_prerouter() {
  const int verify = verify_tilesG;
  const int repaint = umodeG & UMODE_FULL_REPAINT;
  umodeG |= UMODE_FULL_REPAINT;
  clear_violations();
  umodeG = (umodeG & ~UMODE_FULL_REPAINT) | repaint;
  backtrace_disableG();
  not_there_yet("verify_routes");
  verify_tilesG = verify;
}

// ---- the beautification order

// Compares the boxes' lower-left corners, x first (sortx) or y first.
int compare_corners(int a, int b, bool x_first, bool ascending) {
  const RouterNet *na = rnet(a), *nb = rnet(b);
  double first = x_first ? na->xmin - nb->xmin : na->ymin - nb->ymin;
  double second = x_first ? na->ymin - nb->ymin : na->xmin - nb->xmin;
  double d = std::fabs(first) >= MAZE_EPS ? first : std::fabs(second) >= MAZE_EPS ? second : 0.0;
  if (d == 0.0) return 0;
  return ((d < 0) == ascending) ? -1 : 1;
}

void sort_nets(std::vector<int> &nets, int options) {
  int ascending = (options & BEAUTIFY_ASCENDING) != 0;
  auto before = [&](int a, int b) {
    if (options & BEAUTIFY_SORTX) return compare_corners(a, b, true, ascending) < 0;
    if (options & BEAUTIFY_SORTY) return compare_corners(a, b, false, ascending) < 0;
    return sort_by_span(&a, &b, &ascending) < 0;
  };
  std::stable_sort(nets.begin(), nets.end(), before);
}

// The named critical nets in the table's order, then (unless critical only)
// the others sorted.
std::vector<int> beautify_list(int options) {
  std::vector<int> list, rest;
  std::vector<char> listed(static_cast<size_t>(numnetsG) + 1, 0);
  const bool critical = ICnet_priorityG && Yhash_get_size(ICnet_priorityG) > 0;
  if (critical) {
    char *name = nullptr;
    for (void *d = Yhash_enumeratek(ICnet_priorityG, &name, 1); d; d = Yhash_enumeratek(ICnet_priorityG, &name, 0)) {
      int net = SAtime_net_index(name);
      if (!net) {
        char *end = nullptr;
        long number = std::strtol(name, &end, 10);
        if (end == name || *end != '\0') {
          Ymessage_print2(YMSG_WARNING, "beautify", "Could not find net:%s.  Ignored.\n", name);
          continue;
        }
        if (number < 1 || number > numnetsG) {
          Ymessage_print2(YMSG_WARNING, "beautify", "Net:%s is out of bounds.  Ignored.\n", name);
          continue;
        }
        net = static_cast<int>(number);
      }
      if (listed[static_cast<size_t>(net)]) continue;
      listed[static_cast<size_t>(net)] = 1;
      list.push_back(net);
    }
  }
  if (!critical || !(options & BEAUTIFY_CRITICAL_ONLY)) {
    for (int net = 1; net <= numnetsG; net++)
      if (!listed[static_cast<size_t>(net)]) rest.push_back(net);
    sort_nets(rest, options);
    list.insert(list.end(), rest.begin(), rest.end());
  }
  return list;
}

// One net of the beautification pass, ripped up and routed again.
int beautify_net(int net, int level, unsigned *banned, int options) {
  NetFrame frame(net);
  frame.ripup();
  int result = frame.route(level, banned, static_cast<unsigned>(options), nullptr, nullptr);
  if (result)
    frame.keep("beautify");
  else
    frame.undo();
  frame.end(false);
  return result;
}

// ---- the density planes

void add_density(int layer, YRECT rect) {
  if (!dtilesG) dtilesG = YCALLOC(router_tech()->nlayers + 1, YTILEPLANE *);
  YTILEPLANE *&plane = dtilesG[layer];
  if (!plane) plane = _Ytile_init(nullptr, 0, 20, 0);
  plane_count_area(plane, rect);
}

// Every traced tile of the net added to the density planes.
void record_density(int net, bool one_layer) {
  const int nrouting = router_tech()->nrouting;
  for (const RoutedTile &piece : net_routed_tiles(net))
    if (!one_layer || piece.layer <= nrouting) add_density(one_layer ? 1 : piece.layer, piece.rect);
}

bool one_group(int net) {
  YHASH *groups = trace_net_routesG(netarrayG[net], net, nullptr, 0);
  const bool one = groups && Yhash_get_size(groups) == 1;
  free_groups(groups);
  return one;
}

}  // namespace

std::vector<int> reroute_violations(const std::vector<char> *only) {
  std::vector<int> left;
  if (!route_neighboursG.nets_to_reroute_once_filled) return left;
  auto routable = [only](int net) {
    return net >= 1 && net <= numnetsG && rnet(net)->npins > 1 && routed_by_router(net) && !net_global(net) &&
           !ripup_off(net) && (!only || (static_cast<size_t>(net) < only->size() && (*only)[static_cast<size_t>(net)]));
  };
  for (int round = 0;; round++) {
    // The fill stays in the planes only once something is found: the
    // reroutes must see its wide areas.
    const int unfilled = round == 0 ? backtrace_set() : -1;
    // The neighbour moves first; the wide metal's own net as well where
    // the neighbour cannot move, or where moving it was not enough.
    std::set<int> nets;
    for (const auto &[wide, other] : route_neighboursG.nets_to_reroute_once_filled(1)) {
      if (routable(other)) nets.insert(other);
      if (routable(wide) && (round > 0 || !routable(other))) nets.insert(wide);
    }
    left.assign(nets.begin(), nets.end());
    if (unfilled >= 0 && left.empty())
      backtrace_restore(unfilled);
    else if (unfilled >= 0)
      backtrace_flush(unfilled);
    if (left.empty() || round == 3) break;
    convert_to_contours(nullptr);  // with the wide areas the filled notches make
    // A net boxed in where it stands moves the nets in its way as well.
    bool moved = false;
    for (int net : left)
      if (reroute_net(net, 0, REROUTE_RIPUP_FIRST | REROUTE_BLOAT_ON_FAILURE, nullptr, nullptr) ||
          reroute_net(net, 1, REROUTE_RIPUP_FIRST, nullptr, nullptr))
        moved = true;
    // Every reroute failed and gave its net the routing back: the next
    // round would fill and check the same planes, find the same nets and
    // fail the same way (the first round names fewer wide nets, so it is
    // not the same).
    if (round > 0 && !moved) break;
  }
  return left;
}

// ---------------------------------------------------------------- preparing the planes

void prepare_planes(int force, int with_keepins, bool contours) {
  if (!planes_preparedS || force || (with_keepins && !keepins_preparedS)) {
    if (with_keepins) {
      add_max_keepins();
      keepins_preparedS = true;
      if (!keepins_added(-1)) add_keepins();
    }
    for (int pin = 1; pin <= numpinsG; pin++) restore_pin(garrayG[pin], 2, nullptr);
    if (contours) convert_to_contours(nullptr);
    planes_preparedS = true;
  }
  if (rtilesG && rtilesG[1] && rtilesG[1]->history_on) backtrace_flushG(0);
}

void tiledata_routing_init(int force, int with_keepins) { prepare_planes(force, with_keepins, true); }

// ---------------------------------------------------------------- the passes

void maze_router() {
  regionLG = SAcoreG[0];
  regionRG = SAcoreG[1];
  regionBG = SAcoreG[2];
  regionTG = SAcoreG[3];
  tiledata_routing_init(0, 1);
  struct Bounded {
    YRECT saved = maze_boundaryG;
    ~Bounded() { maze_boundaryG = saved; }
  } bounded;
  maze_boundaryG = routing_extent(10.0 * router_tech()->pitch[1]);
  if (rmodeG & RMODE_PREROUTE_CLEANUP) cleanup_prerouter();
  if (rmodeG & RMODE_BEAUTIFY_AFTER_PREROUTE) beautify(0, 0);
  int remaining = max_unc_levelG >= 0 ? unconnected_levels(max_unc_levelG, false) : 0;
  // The pass ends as the global detail pass does: the nets the final
  // check finds too close to other metal, the filled notches' wide metal
  // among it, are rerouted, so that what is written is clean.
  reroute_violations();
  if (rmodeG & RMODE_COMPACT_CHANNELS) {
    if (remaining) {
      Ymessage_print2(YMSG_WARNING, "maze_route", "Channel compaction cannot be called with unconnected net remaining.\n");
      Ymessage_print2(YMSG_WARNING, nullptr, "Channel compaction omitted.\n");
    } else {
      compact_using_ripup(max_RR_levelG, -1.0, 0);
    }
  }
}

void switchmaze_router() {
  tiledata_routing_init(1, 1);
  virtual_pin_assignment(nullptr);
  if (rmodeG & RMODE_SWITCHBOX_PREROUTE) cleanup_prerouter();
  if (rmodeG & RMODE_BEAUTIFY_AFTER_PREROUTE) beautify(0, 0);
  if (max_RR_levelG >= 0) unconnected_levels(max_RR_levelG, true);
  // The box's routing is written as it stands: its nets too close to other
  // metal once the notches are filled move, as the maze pass's do.
  if (YINST *box = switchbox_inst()) {
    std::vector<char> own(static_cast<size_t>(numnetsG) + 1);
    for (YGPIN *g = box->pins; g; g = g->next)
      if (g->net >= 1 && g->net <= numnetsG) own[static_cast<size_t>(g->net)] = 1;
    reroute_violations(&own);
  }
}

int beautify(int depth, int options) {
  tiledata_routing_init(0, 1);
  virtual_pin_assignment(nullptr);
  clear_violations();
  std::vector<int> list = beautify_list(options);
  if (list.empty()) {
    Ymessage_print2(YMSG_WARNING, "beautify", "No nets defined for routing.\n");
    return 0;
  }
  unsigned *banned = depth >= 1 ? alloc_banned_nets(nullptr) : nullptr;
  const int multi = multi_ripup_in_progressG;
  multi_ripup_in_progressG = 1;
  int routed = 0;
  for (int net : list) {
    rnet(net)->rerouted = 0;
    if (rnet(net)->npins < 2 || !routed_by_router(net) || ripup_off(net)) continue;
    routed += beautify_net(net, depth, banned, options);
  }
  if (depth > 0)
    for (int net : list)
      if (rnet(net)->rerouted) beautify_net(net, 0, banned, options);
  multi_ripup_in_progressG = multi;
  routing_netG = 0;
  if (banned) free_banned_nets(banned);
  backtrace_disableG();
  return routed;
}

int reroute_net(int net, int level, unsigned flags, YGPIN *source, YGPIN *trunk_target) {
  if (net < 1 || net > numnetsG || !netarrayG[net]) return 0;
  if (ripup_off(net)) {
    Ymessage_print2(YMSG_WARNING, "reroute_net", "Net %d (%s) is marked as 'ripup off'.\n", net,
                    netarrayG[net]->name ? netarrayG[net]->name : "");
    return 0;
  }
  unsigned *banned = level >= 1 ? alloc_banned_nets(nullptr) : nullptr;
  // A net ripped up first that fails is given back its routing by the undo
  // where no connection was kept on the way: measured here to tell.
  const bool rebloat = routerG == 1 && (flags & REROUTE_BLOAT_ON_FAILURE) && level == 0;
  const int unconnected = rebloat && (flags & REROUTE_RIPUP_FIRST) ? net_unconnected_pinsG(net, 0) : -1;
  // A route that may yet be refused keeps every connection inside the
  // frame's undo level, so that the old routing can come back.
  const bool trial = (flags & REROUTE_KEEP_SHORTER) != 0;
  const double before = trial ? net_metal_length(net, nullptr) : 0.0;
  NetFrame frame(net);
  if (flags & REROUTE_RIPUP_FIRST)
    frame.ripup();
  else
    keep_committed_routing(net);
  // A connected net ripped up first keeps every connection inside the
  // frame's undo level too: a route that fails part way gives the old
  // routing back whole instead of leaving the net cut open.
  const bool keep_whole = trial || unconnected == 0;
  const int multi = multi_ripup_in_progressG;
  if (keep_whole) multi_ripup_in_progressG = 1;
  int result = frame.route(level, banned, flags & ~REROUTE_KEEP_SHORTER, source, trunk_target, level >= 1);
  multi_ripup_in_progressG = multi;
  // A route kept only when shorter must connect as the old one did and
  // save at least a wire's width.
  if (result && trial &&
      (net_unconnected_pinsG(net, 0) > std::max(unconnected, 0) ||
       net_metal_length(net, nullptr) > before - router_tech()->width[1]))
    result = 0;
  if (result) {
    frame.keep("reroute_net");
  } else if (rebloat) {
    backtrace_restoreG(frame.level);
    // Where the routing is back and connects the pins as it did, what the
    // failed route laid in the net's own planes would be re-bloated in
    // beside it, a second set of wires and vias half over the first: the
    // routing back is drawn into those planes in its place, with the pins.
    if (unconnected >= 0 && net_unconnected_pinsG(net, 0) <= unconnected) {
      realroute_clean(net);
      restore_net_pins(net, 0x12, nullptr);
      keep_committed_routing(net);
    }
    bloat_net(net, 1, 1);
  } else {
    frame.undo();
  }
  if (banned) free_banned_nets(banned);
  frame.end(true);
  return result;
}

double net_metal_length(int net, int *cuts) {
  const RouterTech *t = router_tech();
  double length = 0.0;
  if (cuts) *cuts = 0;
  for (const RoutedTile &piece : net_routed_tiles(net)) {
    if (piece.layer > t->nrouting) {
      if (cuts) ++*cuts;
      continue;
    }
    length += (piece.rect.x2 - piece.rect.x1) * (piece.rect.y2 - piece.rect.y1) / t->width[piece.layer];
  }
  return length;
}

int shorten_detours(const std::vector<int> &nets) {
  // A route no longer than its pins' half perimeter and a pitch of the
  // top layer per pin (the pins' own metal, the pads) is left as it is;
  // so is one over it by less than the width a new route must save: that
  // is no detour, and a new route would be kept only below the measure.
  const RouterTech *t = router_tech();
  std::vector<std::pair<double, int>> order;
  for (int net : nets) {
    if (net < 1 || net > numnetsG || !netarrayG[net]) continue;
    const RouterNet *n = rnet(net);
    if (n->npins < 2 || !routed_by_router(net) || net_global(net) || ripup_off(net) || net_unconnected_pinsG(net, 0))
      continue;
    // The box of the pins' own tiles (the net's box may carry a margin).
    YRECT pins = {YTILE_MAX, YTILE_MAX, -YTILE_MAX, -YTILE_MAX};
    for (YGPIN *p = n->pins; p; p = p->netnext) {
      YRECT b;
      find_gpin_boundary(p, &b);
      pins = {std::min(pins.x1, b.x1), std::min(pins.y1, b.y1), std::max(pins.x2, b.x2), std::max(pins.y2, b.y2)};
    }
    const double box = (pins.x2 - pins.x1) + (pins.y2 - pins.y1);
    const double excess = net_metal_length(net, nullptr) - box - n->npins * t->max_pitch;
    if (excess >= t->width[1]) order.emplace_back(-excess, net);
  }
  std::sort(order.begin(), order.end());
  int shortened = 0;
  for (const auto &[excess, net] : order)
    shortened += reroute_net(net, 0, REROUTE_RIPUP_FIRST | REROUTE_BLOAT_ON_FAILURE | REROUTE_KEEP_SHORTER, nullptr,
                             nullptr) != 0;
  return shortened;
}

int non_routeable(int net, YGPIN *source) {
  if (net < 1 || net > numnetsG || !netarrayG[net]) return 1;
  multi_ripup_in_progressG = 1;
  NetFrame frame(net);
  frame.ripup();
  int result = frame.route(0, nullptr, ROUTE_NO_ACCESS, source, nullptr);
  backtrace_restoreG(frame.level);
  if (!result) realroute_clean(net);
  multi_ripup_in_progressG = 0;
  frame.end(true);
  return result ? 0 : 1;
}

int density_route(int net, int routed, int one_layer) {
  if (net < 1 || net > numnetsG || !netarrayG[net]) return 0;
  clear_violations();
  NetFrame frame(net);
  restore_net_pins(net, 6, nullptr);
  int result = 1;  // nothing to route
  if (!routed && !ripup_off(net) && !one_group(net)) {
    frame.ripup();
    result = frame.route(0, nullptr, 0, nullptr, nullptr);
  }
  record_density(net, one_layer != 0);
  backtrace_restoreG(frame.level);
  if (!result) realroute_clean(net);
  multi_ripup_in_progressG = 0;
  frame.end(true);
  return result;
}

void delete_net(int net, int every_piece) {
  if (net > numnetsG || (net >= 0 && (net < 1 || !netarrayG[net]))) return;
  if (routerG != 1) {
    // The grid router rips up quietly for the deletion.
    const int saved = vmodeG & VMODE_QUIET_GRID_SHORTS;
    vmodeG |= VMODE_QUIET_GRID_SHORTS;
    ripup_netG(net, net, 0, 0, 0, nullptr);
    vmodeG = (vmodeG & ~VMODE_QUIET_GRID_SHORTS) | saved;
    return;
  }
  const int nlayers = router_tech()->nlayers, nrouting = router_tech()->nrouting;
  if (net < 0) {
    // The routing of the nets without two pins to connect stays: it is
    // their fixed routing (the supply nets' rails and via stacks), which
    // nothing would put back and the others' routing must keep clear of.
    for (int layer = 1; layer <= nlayers; layer++)
      tile_clear_area(rtilesG[layer], kEverywhere, false, [](const TILEDATA *d) {
        return d->net != 0 && !net_fixed(d->net);
      });
    for (int n = 1; n <= numnetsG; n++)
      if (netarrayG[n] && routed_by_router(n)) restore_net_pins(n, 6, nullptr);
    convert_to_contours(nullptr);
    return;
  }
  if (!every_piece) {
    if (rnet(net)->npins > 1) {
      if (!(static_cast<unsigned>(rmodeG) & RMODE_ENUMERATE_PINS)) virtual_pin_assignment(nullptr);
      YRECT area{};
      const int special = special_net(net) ? calc_special_area(net, &area) : 0;
      ripup_netG(net, net, 0, 0, 0x18, special ? &area : nullptr);
      repaint_net(net, 0x19, nullptr);
    }
  } else {
    std::vector<YTILEPLANE *> deleted(static_cast<size_t>(nlayers) + 1, nullptr);
    bool any = false;
    for (int layer = 1; layer <= nlayers; layer++) {
      YRECT all = kEverywhere;
      any = tile_delete_area_bounds(PLANE_REAL, layer, &all, net, -1, deleted.data()) || any;
    }
    if (any && routed_by_router(net)) restore_net_pins(net, 6, nullptr);
    for (int layer = 1; layer <= nlayers; layer++) {
      YTILEPLANE *plane = deleted[static_cast<size_t>(layer)];
      if (!plane) continue;
      YRECT all = kEverywhere;
      std::vector<YRECT> areas;
      for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) {
        if (!t->data) continue;
        Ytile_rect_orient(plane, t, &areas.emplace_back());
      }
      Ytile_free(plane);
      // A wide area over deleted and kept metal (the pins put back) alike
      // goes whole, and the kept metal lays its own again.
      if (vmodeG & VMODE_FAT_WIRE) {
        std::vector<LayerArea> wide;
        for (const YRECT &r : areas) fat_wires_take(net, layer, r, &wide);
        for (const LayerArea &w : wide) fat_wires_retake(net, w);
      }
      if (layer <= nrouting)
        for (YRECT &r : areas) convert_single_contour(&r, layer, net);
    }
  }
  if (routed_by_router(net)) restore_net_pins(net, 6, nullptr);
}

int calc_special_area(int, YRECT *) { return 0; }

void plane_count_area(YTILEPLANE *plane, const YRECT &rect) {
  struct Part {
    YRECT rect;
    intptr_t count;
  };
  std::vector<Part> parts;
  YRECT area = rect;
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    if (!t->data) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    r = {std::max(r.x1, rect.x1), std::max(r.y1, rect.y1), std::min(r.x2, rect.x2), std::min(r.y2, rect.y2)};
    if (r.x2 - r.x1 < MAZE_EPS || r.y2 - r.y1 < MAZE_EPS) continue;
    parts.push_back({r, std::max<intptr_t>(reinterpret_cast<intptr_t>(t->data) + 1, 1)});
  }
  Ytile_add(plane, &area, reinterpret_cast<void *>(intptr_t{1}));
  for (Part &p : parts) Ytile_add(plane, &p.rect, reinterpret_cast<void *>(p.count));
}

