// Routing one net: pass by pass the net's routing is traced into connected
// groups, one group becomes the source and the others the targets of one
// search, until the net is one group.  A net with routing segments is
// routed piece by piece, each piece with its own width and via costs.
#include <algorithm>
#include <cmath>
#include <vector>

#include "channel.h"
#include "net_groups.h"
#include "pins.h"
#include "satime.h"
#include "trace.h"
#include "ydset.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "ystructure_net.h"

namespace {

int run_search(MAZECTX *ctx, int ripup_level, int commit, int *ripped) {
  *ripped = 0;
  return (ctx->route_flags & ROUTE_GLOBAL) ? groute(ctx, commit) : route(ctx, ripup_level, commit, ripped);
}

// The trunk of the net: a given source keeps its place when no pin lies
// apart from it.
void trunk_pins(int net, YGPIN **source, YGPIN **target) {
  if (YGPIN *first = trunk_route_pins(net, *source, target)) *source = first;
}

// The state a net's routing segments change, put back on every exit.
struct SegmentState {
  int net = 0;
  bool saved = false, done = false;
  double via_cost = 0;
  std::vector<double> via_costs;  // 1..nvias
  int size_flags = 0;
  std::vector<double> sizes[4];  // width, spacing, width2, spacing2 (empty: none)

  static int vector_length() {
    return std::max({techG ? techG->num_routing : 0, Yreadpar_numlayers(), 1});
  }
  static void apply_width(int net, double width) {
    if (width > 0)
      SAtime_set_net_width(net, width);
    else
      SAtime_restore_default_net_width(net);
  }
  void save(int n, const RouteSegment *first) {
    RouterTech *t = router_tech();
    net = n;
    saved = true;
    via_cost = via_costG;
    via_costs.assign(static_cast<size_t>(t->nvias) + 1, 0.0);
    for (int v = 1; v <= t->nvias; v++) via_costs[static_cast<size_t>(v)] = t->vias[v]->cost;
    size_flags = netarrayG[net]->flags & (SANET_WIDTH | SANET_SPACING);
    if (YNETSIZE *s = Ystructure_net_size(net, 0)) {
      double *v[4] = {s->width, s->spacing, s->width2, s->spacing2};
      for (int i = 0; i < 4; i++)
        if (v[i]) sizes[i].assign(v[i] + 1, v[i] + 1 + vector_length());
    }
    apply_width(net, first->width);
  }
  void put_back_via_costs() {
    RouterTech *t = router_tech();
    via_costG = via_cost;
    for (int v = 1; v <= t->nvias && static_cast<size_t>(v) < via_costs.size(); v++)
      t->vias[v]->cost = via_costs[static_cast<size_t>(v)];
    calc_via_costing();
  }
  // Applies one segment; answers the segment after it.
  RouteSegment *next(RouteSegment *segment, bool first, bool lazy, int *repaint) {
    apply_width(net, segment->width);
    if (!first) *repaint |= lazy ? 0x41 : 0x1;
    if (segment->via_cost > 0) {
      RouterTech *t = router_tech();
      via_costG = segment->via_cost * t->max_pitch;
      for (int v = 1; v <= t->nvias; v++) t->vias[v]->cost = via_costG;
      umodeG &= ~UMODE_VIA_COSTS_DIFFER;
    } else {
      put_back_via_costs();
    }
    return segment->next;
  }
  void restore() {
    if (!saved || done) return;
    done = true;
    SAtime_restore_default_net_width(net);
    bool any = false;
    for (auto &v : sizes) any = any || !v.empty();
    if (any) {
      YNETSIZE *s = Ystructure_net_size(net, 1);
      double **v[4] = {&s->width, &s->spacing, &s->width2, &s->spacing2};
      for (int i = 0; i < 4; i++) {
        if (sizes[i].empty()) continue;
        if (!*v[i]) *v[i] = YVECTOR_CALLOC(1, vector_length(), double);
        std::copy(sizes[i].begin(), sizes[i].end(), *v[i] + 1);
      }
    }
    netarrayG[net]->flags = (netarrayG[net]->flags & ~(SANET_WIDTH | SANET_SPACING)) | size_flags;
    put_back_via_costs();
    via_costs.clear();
  }
};

// The net's committed routing that reaches its pins, drawn again into the
// realroute planes its passes trace.  A route that ripped other nets up is
// committed at once, and the nets rerouted after it empty those planes.
void realroute_from_real(int net) {
  YHASH *traced = trace_committed_net(net);
  if (!traced) return;
  struct Piece {
    int layer, flags;
    YRECT rect;
  };
  std::vector<Piece> pieces;
  void *key = nullptr;
  for (void *v = Yhash_enumeratek(traced, &key, 1); v; v = Yhash_enumeratek(traced, &key, 0)) {
    auto *tile = static_cast<YTILE *>(key);
    auto *data = static_cast<TILEDATA *>(tile->data);
    if (!data || data->net != net || (data->flags & TD_PIN)) continue;
    Piece piece{data->layer, data->flags, {}};
    Ytile_rect_orient(rtilesG[data->layer], tile, &piece.rect);
    pieces.push_back(piece);
  }
  Yhash_free(traced);
  for (Piece &piece : pieces) tile_create(PLANE_REALROUTE, piece.layer, &piece.rect, net, piece.flags);
}

void free_goal_item(void *goal) { free_goal(static_cast<GOAL *>(goal)); }
// Empties a goal tree for the next pass and puts the goal order back: the
// search may have ordered the tree by the goals' contour tiles, which new
// goals do not have yet.  The estimate's index lets go of the goals first.
void empty_goals(YRBTREE *tree) {
  hcost_release_targets(tree);
  Yrbtree_empty(tree, free_goal_item);
  Yrbtree_set_compare_func(tree, compare_goal_items, nullptr);
}

void add_goals(YRBTREE *tree, YHASH *group) {
  for (void *v = Yhash_enumerate(group, 1); v; v = Yhash_enumerate(group, 0))
    if (GOAL *g = new_goal(static_cast<YTILE *>(v)))
      if (!Yrbtree_insertIfUnique(tree, g)) free_goal(g);
}

// A contour tile of the net over the tile that the search may start from.
bool accessible(YTILE *tile, int net) {
  auto *data = static_cast<TILEDATA *>(tile->data);
  if (!data || data->layer < 1 || data->layer > router_tech()->nrouting || !ctilesG || !ctilesG[data->layer])
    return false;
  YRECT r;
  Ytile_rect(tile, &r);
  YTILEPLANE *plane = ctilesG[data->layer];
  for (YTILE *c = Ytile_enumerate(plane, &r, nullptr); c; c = Ytile_enumerate(plane, &r, c)) {
    auto *d = static_cast<TILEDATA *>(c->data);
    if (d && d->net == net && check_tile_access(c)) return true;
  }
  return false;
}

// The group chosen as source: the given pin's, else the one nearest the
// groups' centroid (more than two groups), else the one with fewest tiles.
YHASH *source_group(YHASH *groups, YTILE *source_tile, bool source_given) {
  std::vector<YHASH *> list;
  for (void *v = Yhash_enumerate(groups, 1); v; v = Yhash_enumerate(groups, 0)) list.push_back(static_cast<YHASH *>(v));
  if (source_given) {
    for (YHASH *g : list)
      if (source_tile && Yhash_find(g, source_tile)) return g;
    Ymessage_print2(YMSG_ERROR, "net_route", "Couldn't find user src pin.\n");
  }
  if (!(umodeG & UMODE_MULTIPIN_SMALLEST) && list.size() > 2) {
    std::vector<std::pair<YHASH *, std::pair<double, double>>> centres;
    double sx = 0, sy = 0;
    for (YHASH *g : list)
      for (void *v = Yhash_enumerate(g, 1); v; v = Yhash_enumerate(g, 0)) {
        auto *t = static_cast<YTILE *>(v);
        auto *d = static_cast<TILEDATA *>(t->data);
        if (!d || d->layer < 1 || d->layer > router_tech()->nrouting) continue;
        YRECT r;
        Ytile_rect(t, &r);
        centres.push_back({g, {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2}});
        sx += centres.back().second.first;
        sy += centres.back().second.second;
        break;
      }
    if (!centres.empty()) {
      double mx = sx / static_cast<double>(centres.size()), my = sy / static_cast<double>(centres.size());
      YHASH *best = nullptr;
      double nearest = 0;
      for (auto &[g, c] : centres) {
        double d = std::fabs(c.first - mx) + std::fabs(c.second - my);
        if (!best || d < nearest) {
          best = g;
          nearest = d;
        }
      }
      return best;
    }
  }
  YHASH *fewest = list.front();
  for (YHASH *g : list)
    if (Yhash_get_size(g) < Yhash_get_size(fewest)) fewest = g;
  return fewest;
}

// Whether the net's committed groups are one once the band being removed
// is gone: a piece ending on the band's lower edge joins a piece starting
// on its upper edge on the same layer when they overlap by a wire width.
bool joined_across_band(int net, const YRECT &band) {
  YHASH *groups = trace_net_routes(netarrayG[net], net, nullptr, 0);
  if (!groups) return false;
  RouterTech *t = router_tech();
  struct Edge {
    YHASH *group;
    int layer;
    double x1, x2;
  };
  std::vector<Edge> below, above;
  std::vector<YHASH *> all;
  for (void *g = Yhash_enumerate(groups, 1); g; g = Yhash_enumerate(groups, 0)) {
    auto *group = static_cast<YHASH *>(g);
    all.push_back(group);
    for (void *v = Yhash_enumerate(group, 1); v; v = Yhash_enumerate(group, 0)) {
      auto *tile = static_cast<YTILE *>(v);
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d || d->layer < 1 || d->layer > t->nrouting) continue;
      YRECT r;
      Ytile_rect_orient(rtilesG[d->layer], tile, &r);
      if (r.x2 <= band.x1 || r.x1 >= band.x2) continue;
      if (std::fabs(r.y2 - band.y1) < t->eps) below.push_back({group, d->layer, r.x1, r.x2});
      if (std::fabs(r.y1 - band.y2) < t->eps) above.push_back({group, d->layer, r.x1, r.x2});
    }
  }
  if (all.empty()) {
    free_groups(groups);
    return false;
  }
  YDSET *sets = Ydset_init(nullptr, nullptr);
  for (YHASH *g : all) Ydset_find(sets, g);
  for (const Edge &b : below)
    for (const Edge &a : above) {
      if (a.layer != b.layer || a.group == b.group) continue;
      double w = 0, wv = 0;
      net_wire_widths(net, a.layer, &w, &wv);
      if (std::min(a.x2, b.x2) - std::max(a.x1, b.x1) >= w - t->eps) Ydset_union(sets, a.group, b.group);
    }
  void *root = Ydset_find(sets, all.front());
  bool one = std::all_of(all.begin(), all.end(), [&](YHASH *g) { return Ydset_find(sets, g) == root; });
  Ydset_free(sets, nullptr);
  free_groups(groups);
  return one;
}

}  // namespace

void keep_committed_routing(int net) {
  if (!(umodeG & UMODE_FULL_REPAINT)) realroute_from_real(net);
}

int (*net_route_searchG)(MAZECTX *ctx, int ripup_level, int commit, int *ripped) = run_search;

int net_route(int net, int ripup_level, RouteList *undo, unsigned *banned, ILLEGAL *illegal, int commit,
              unsigned route_flags, YGPIN *source, YGPIN *trunk_target) {
  if (net < 1 || net > numnetsG || !netarrayG[net]) return 0;
  RouterNet *n = rnet(net);
  RouterTech *t = router_tech();
  if (n->npins < 2) {
    realroute_clean(net);
    return 0;
  }
  umodeG |= UMODE_CHANGED;
  YRBTREE *sources = Yrbtree_init(compare_goal_items), *targets = Yrbtree_init(compare_goal_items);
  Yrbtree_unique(sources, 1);
  Yrbtree_unique(targets, 1);
  const int passes = (ripup_level > 0 && multi_ripup_in_progressG) ? 20 * n->npins : 2 * n->npins;
  const bool full = (umodeG & UMODE_FULL_REPAINT) != 0;
  YTILEPLANE **planes = full ? rtilesG : ntilesG;
  const int kind = full ? PLANE_REAL : PLANE_REALROUTE;

  SegmentState state;
  RouteSegment *segment = n->segments;
  if (segment) state.save(net, segment);
  const bool lazy = !t->lazy && (n->flags & (SANET_WIDTH | SANET_SPACING));
  if (lazy) lazy_init(net);
  int repaint = lazy ? 0x449 : 0x409;
  if (vmodeG & VMODE_REQUIRED_PENDING) find_required_pin_areas();
  bool trunk = (route_flags & (ROUTE_TRUNK | ROUTE_TRUNK_ONCE)) != 0;
  if (trunk) {
    trunk_pins(net, &source, &trunk_target);
    if (!trunk_target) {
      Ymessage_print2(YMSG_ERROR, "net_route", "Could not calculate trunk target for net:%s (%d).\n",
                      n->name ? n->name : "", net);
      trunk = false;
    }
  }
  // Every exit frees the goals and puts the lazy planes back (and then
  // restores the segment state).
  auto finish = [&]() {
    empty_goals(sources);
    empty_goals(targets);
    Yrbtree_free(sources, nullptr);
    Yrbtree_free(targets, nullptr);
    if (lazy) lazy_restore();
  };
  bool whole = segment == nullptr, first_segment = true;
  auto connected = [&]() {
    finish();
    bloat_net(net, (route_flags & ROUTE_BLOAT_FLAG) != 0, 1);
    state.restore();
    // The net's own planes can join pins that the committed metal does not
    // (a wire laid over another net's pin is cut by it there): only the
    // committed route counts as connected.
    // A refused route fails this net alone, as a failed search does: the
    // run goes on with the net named.  Where no undo level holds the route
    // (each connection was kept as it was made) its metal is taken up here,
    // or it would stay over the other net's pin, and the net is left
    // unrouted.
    if (whole && !(route_flags & ROUTE_GLOBAL) && !(umodeG & UMODE_ONE_CONNECTION) &&
        net_unconnected_pins(net, 0) != 0 && !(active_track() && joined_across_band(net, *active_track()))) {
      Ymessage_print2(YMSG_WARNING, "net_route", "Route of net:%d (%s) does not connect all its pins.\n", net,
                      n->name ? n->name : "");
      if (!undo && !multi_ripup_in_progressG) {
        delete_net(net, 1);
        realroute_clean(net);
      }
      return 0;
    }
    return 1;
  };
  for (int k = 0; k <= passes; k++) {
    int trace_flags = 0;
    if (!whole) {
      if (segment) {
        source = segment->source;
        trunk_target = segment->target;
        segment = state.next(segment, first_segment, lazy, &repaint);
        first_segment = false;
        trace_flags = 4;
      } else {
        state.restore();
        whole = true;
        source = trunk_target = nullptr;
      }
    }
    const bool pieces = !whole;
    if (n->rflags2 & NET_UNEQUIV_PIN) unequiv_preprocess(net, repaint & 0x8);
    repaint_net(net, repaint, nullptr);
    repaint = lazy ? 0x441 : 0x401;
    empty_goals(sources);
    empty_goals(targets);

    // The pins' tiles.
    YDSET *sets = new_tile_sets();
    YHASH *groups = nullptr;
    auto release = [&]() {
      free_groups(groups);
      groups = nullptr;
      Ydset_free(sets, nullptr);
    };
    const bool only_ends = trunk || pieces;
    YGPIN *primary = nullptr;
    YTILE *primary_tile = nullptr, *source_tile = nullptr, *first_pin_tile = nullptr;
    YGPIN *first_pin = nullptr;
    bool absent = false;
    for (YGPIN *p = n->pins; p; p = p->netnext) {
      if (!pin_routed(p)) continue;
      if (only_ends && p != source && p != trunk_target) continue;
      int layer = 0;
      YTILE *tile = find_tile(p, &layer);
      if (!first_pin) {
        first_pin = p;
        first_pin_tile = tile;
      }
      if (!tile) {
        absent = true;
        continue;
      }
      Ydset_find(sets, tile);
      for (YTILE *port : pin_port_tiles(p, kind)) Ydset_union(sets, tile, port);
      if (p == source) source_tile = tile;
      if (!primary && (source ? true : accessible(tile, net))) {
        primary = p;
        primary_tile = tile;
      }
    }
    if (!primary) {
      primary = first_pin;
      primary_tile = first_pin_tile;
    }
    if (!primary_tile) {
      Ymessage_print2(YMSG_ERROR, "net_route",
                      "Primary source tile of net:%d (%s) is not on a routing layer or is not accessible.\n", net,
                      n->name ? n->name : "");
      print_primary_pin(primary);
      release();
      finish();
      clean_real_route();
      state.restore();
      return 0;
    }
    if (absent)
      Ymessage_print2(YMSG_ERROR, "net_unconnected_pins", "One or more pins of net:%d were not detected.\n", net);

    // The groups.
    std::vector<YTILE *> seeds = pin_port_tiles(primary, kind);
    if ((n->flags & NETF_GLOBAL) && !pieces)
      for (YGPIN *p = n->pins; p; p = p->netnext)
        if (pin_routed(p) && (rpin(p)->rflags1 & RPIN_SUPPLY)) {
          if (YTILE *g = find_tile(p, nullptr)) seeds.push_back(g);
          for (YTILE *port : pin_port_tiles(p, kind)) seeds.push_back(port);
        }
    for (YTILE *s : seeds) Ydset_union(sets, primary_tile, s);
    YHASH *traced = join_trace(sets, planes, primary_tile, seeds, net, trace_flags);
    if (Ydset_parent_size(sets) == 1) {
      Yhash_free(traced, nullptr, 0);
      release();
      return connected();
    }
    groups = collect_groups(sets, planes, primary_tile, traced, net, trace_flags);
    if (Yhash_get_size(groups) <= 1) {
      release();
      return connected();
    }
    YHASH *from = source_group(groups, source_tile, source != nullptr);
    for (void *v = Yhash_enumerate(groups, 1); v; v = Yhash_enumerate(groups, 0))
      add_goals(v == from ? sources : targets, static_cast<YHASH *>(v));
    release();

    // One connection.
    MAZECTX ctx{};
    ctx.flood_threshold = flood_thresholdG;
    ctx.sources = sources;
    ctx.targets = targets;
    ctx.banned = banned;
    ctx.illegal = illegal;
    ctx.route_flags = route_flags;
    ctx.net = net;
    ctx.undo = undo;
    int ripped = 0;
    if (!net_route_searchG(&ctx, ripup_level, commit, &ripped)) {
      finish();
      state.restore();
      return 0;
    }
    if (ripped && !(route_flags & ROUTE_GLOBAL)) {
      // A route that ripped other nets up was bloated into the real planes
      // and left the realroute planes, which the next pass traces: the net
      // would look unrouted and route again until its passes ran out.  Its
      // committed metal tells whether it is done (it is bloated already);
      // else that metal is drawn back for the next pass.
      if (whole && net_unconnected_pins(net, 0) == 0) {
        finish();
        state.restore();
        return 1;
      }
      if (!full) realroute_from_real(net);
      if (lazy) lazy_init(net);
      repaint = lazy ? 0x49 : 0x9;
    }
    if (umodeG & UMODE_ROUTE_TIMER) route_timer_update();
    if (umodeG & UMODE_TIMER_EXPIRED) {
      finish();
      state.restore();
      return 0;
    }
    if (umodeG & UMODE_ONE_CONNECTION) return connected();
    if (route_flags & ROUTE_TRUNK_ONCE) {
      trunk = false;
      if (whole) source = trunk_target = nullptr;
    }
    // Each connection's routing is kept before the next one starts.  The
    // fresh undo level is not a rip-up level: the net's later connections
    // may rip up as deep as its first.
    if (!undo && !multi_ripup_in_progressG) {
      backtrace_flushG(0);
      backtrace_setG();
    }
  }
  realroute_clean(net);
  finish();
  state.restore();
  if (!(umodeG & UMODE_QUIET_PASSES)) {
    Ymessage_print2(YMSG_ERROR, "net_route", "Ran into an infinite loop.  Please report.\n");
    Ymessage_print2(YMSG_ERROR, "net_route",
                    "Sometimes this occurs because of bad via definitions.\nPlease check vias to make sure cut layers "
                    "are correct.\n\n");
  }
  return 0;
}
