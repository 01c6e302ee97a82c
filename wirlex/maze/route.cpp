// One pass of a net: the search with its tries, the relaxed and the
// design-error retries, the handling of crossed nets and the commit of the
// path into the real planes; and the same pass for global-mode routing.
// Every mode bit a search sets for itself is put back on every way out.
#include <algorithm>

#include <cstdint>
#include <map>

#include "maze.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

namespace {

// A bit of a mode word set (or cleared) for a scope and put back as it was.
template <class Word>
class ModeBit {
 public:
  ModeBit(Word &word, Word bit, bool on) : word_(word), bit_(bit), was_((word & bit) != 0) { set(on); }
  ~ModeBit() { set(was_); }
  void set(bool on) { word_ = on ? (word_ | bit_) : (word_ & ~bit_); }
  ModeBit(const ModeBit &) = delete;
  ModeBit &operator=(const ModeBit &) = delete;

 private:
  Word &word_;
  Word bit_;
  bool was_;
};


// One search with an open set of its own.
ClSegment *search(MAZECTX *ctx, int ripup_level) {
  YHEAPSIMPD *open = new_open_set();
  ClSegment *path = mz_search(ctx, open, ripup_level);
  free_open_set(open);
  return path;
}

// The search, retried relaxed when that is allowed.
ClSegment *search_relaxed(MAZECTX *ctx, int ripup_level, bool retry) {
  ClSegment *path = search(ctx, ripup_level);
  if (!path && retry) {
    ModeBit<int> relaxed(rmodeG, RMODE_RELAXED_SEARCH, true);
    path = search(ctx, ripup_level);
  }
  return path;
}

int real_plane_kind() { return full_repaint() ? PLANE_REAL : PLANE_REALROUTE; }

constexpr int kMaxOverlappedTiles = 5000;

// How many connections each net of the rip-up set missed before the rip-up.
std::map<int, int> open_before(YRBTREE *ripups) {
  std::map<int, int> open;
  for (void *e = Yrbtree_enumerate(ripups, 1); e; e = Yrbtree_enumerate(ripups, 0)) {
    auto *entry = static_cast<RIPUPAREA *>(e);
    open[entry->data->net] = entry->open_before;
  }
  return open;
}

// A rerouted net that missed connections before it was ripped up cannot be
// asked to route them now: it has done its part when it misses no more than
// it did.  What it routed is kept.
bool no_worse(int net, int open_before) {
  if (open_before <= 0) return false;
  bloat_net(net, 0, 1);
  return net_unconnected_pins(net, 0) <= open_before;
}

// Routes again the nets the pass ripped up, in their order, at the level
// below, without ripping up `net`; a net that fails (that misses more
// connections than before the rip-up) is entered in `failures` and ends the
// rerouting.  True when every net routed.
bool reroute_ripped(MAZECTX *ctx, int ripup_level, YRBTREE *ripups, YRBTREE *failures) {
  const std::map<int, int> open = open_before(ripups);
  unsigned *banned = alloc_banned_nets(ctx->banned);
  ban_net(banned, ctx->net);
  illegal_remove_obstacles(illegalG);
  illegalG = nullptr;
  ILLEGAL *illegal = illegal_init();
  int count = 0;
  int *order = prioritize_subnets(ripups, &count);
  bool all = true;
  const int saved_routing = routing_netG;
  for (int k = 1; k <= count && all; k++) {
    const int victim = order[k];
    // The rip-up takes the net's own routing beside a crossing too; those
    // pieces are joined again by the net's own later passes.  Routing the
    // net anew from inside its own pass would clean the partial route that
    // pass is still building.
    if (victim == ctx->net) continue;
    routing_netG = victim;
    keep_committed_routing(victim);
    if (net_route(victim, ripup_level - 1, ctx->undo, banned, illegal, 0, ctx->route_flags, nullptr, nullptr) ||
        no_worse(victim, open.at(victim))) {
      rnet(victim)->rerouted = 1;
    } else {
      Yrbtree_insert(failures, reinterpret_cast<void *>(static_cast<intptr_t>(victim)));
      realroute_clean(victim);
      all = false;
    }
    // The pieces the rip-up left stand in the real planes only, and the
    // victim's passes made their contours its own targets; committing traces
    // the new route alone, so those pieces are bloated back here, or the
    // next net routes against their bare metal.
    bloat_net_bf(victim);
    routing_netG = saved_routing;
  }
  if (order) YVECTOR_FREE(order, 1);
  illegal_free(illegal);
  free_banned_nets(banned);
  return all;
}

// A victim that could not be routed again was walled in by what the path
// laid over the area it was ripped up in: the net's next try keeps out of
// that metal there, and out of a track round it within the area, or the
// try lays its run a track aside and walls the victim in again.  The
// record spares the net's pins on every layer, which takes away a run over
// or under a pin of another layer; `walls` keeps the bare metal, spared on
// the pins' own layers only, for every later try.
void keep_out_of_walls(ILLEGAL *illegal, ILLEGAL *walls, ILLEGAL *laid, ILLEGAL *bare, YRBTREE *ripups,
                       YRBTREE *failures, int net) {
  for (void *f = Yrbtree_enumerate(failures, 1); f; f = Yrbtree_enumerate(failures, 0)) {
    const int victim = static_cast<int>(reinterpret_cast<intptr_t>(f));
    for (void *e = Yrbtree_enumerate(ripups, 1); e; e = Yrbtree_enumerate(ripups, 0)) {
      auto *entry = static_cast<RIPUPAREA *>(e);
      if (entry->data->net != victim) continue;
      illegal_add_meeting(illegal, laid, entry->area, 1);
      illegal_add_walls(walls, bare, entry->area, net);
    }
  }
}

}  // namespace

int route(MAZECTX *ctx, int ripup_level, int commit, int *ripped) {
  RouterTech *t = router_tech();
  const int tries = t->tries;
  if (ripped) *ripped = 0;
  ModeBit<unsigned> crossings_allowed(ctx->route_flags, ROUTE_CROSSINGS, ripup_level > 0);
  ILLEGAL *const saved_illegal = illegalG;
  RouterNet *net = rnet(ctx->net);
  bool routed = false;
  // The walls of the failed tries, entered again after every update of the
  // record (which spares the net's pins more widely).
  ILLEGAL *walls = illegal_init();
  // A record that comes filled (from the net's earlier connections, or from
  // the nets rerouted before it after the same rip-up) is in force from the
  // first try: the search after a rip-up keeps out of its areas, so the
  // search that picks the nets to rip up must too, or it rips them up for a
  // path the second search cannot take.
  if (ripup_level > 0 && ctx->illegal && ctx->illegal->planes) {
    illegalG = ctx->illegal;
    illegal_paint_obstacles(illegalG);
  }
  for (int attempt = 0; attempt <= tries && !routed; attempt++) {
    net_install_restrictions(ctx->net);
    crossings_allowed.set(ripup_level > 0);
    ClSegment *path = search_relaxed(ctx, ripup_level, (vmodeG & VMODE_ALLOW_ERRORS) != 0);
    bool design_errors = false;
    if (!path && ripup_level > 0 && !(umodeG & UMODE_ALLOW_ERRORS)) {
      ModeBit<int> relaxed(rmodeG, RMODE_RELAXED_SEARCH, true);
      ModeBit<int> errors(umodeG, UMODE_ALLOW_ERRORS, true);
      path = search(ctx, ripup_level);
      design_errors = path != nullptr;
    }
    if (!path) {
      umodeG &= ~UMODE_VIA_ORIENTATION;
      net_remove_restrictions(ctx->net);
      break;
    }
    // The found path when it crosses other nets: it is kept to rip them up
    // and to mark the areas it took, and the path committed is searched anew.
    ClSegment *crossing = used_illegal_contours(path, ctx->net, design_errors, ripup_level);
    int undo_level = -1;
    RouteList *record = nullptr;
    if (ctx->undo) {
      if (backtrace_setG) undo_level = backtrace_setG();
      record = realroute_set(nullptr);
    }
    ClSegment *mirrored = nullptr, *conflict = nullptr;
    if (!crossing && (net->flags & 0x8000)) mirrored = construct_symmetric_route(path, ctx->net, &conflict);
    bool failed = conflict != nullptr;
    YRBTREE *ripups = nullptr, *failures = nullptr;
    if (crossing) {
      if (ripup_level == 0)
        Ymessage_print2(YMSG_ERROR, "route", "illegal solids found in maximum level of ripup.\n");
      ripups = ripup_init();
      failures = Yrbtree_init([](const void *a, const void *b) {
        return compare_subnets(const_cast<void *>(a), const_cast<void *>(b));
      });
      path = nullptr;
      if (check_illegal_size(crossing) > kMaxOverlappedTiles) {
        Ymessage_print2(YMSG_PLAIN, nullptr, "Exceeded maximum overlapped tiles:%d\n", kMaxOverlappedTiles);
        failed = true;
      } else {
        ripup_nets(crossing, ctx->net, ripups, failures, design_errors, attempt, ctx->banned);
        net->contour_state = 0;
        illegalG = ctx->illegal;
        repaint_net(ctx->net, 1, nullptr);
        illegal_paint_obstacles(illegalG);
        crossings_allowed.set(false);
        path = search(ctx, ripup_level);
        failed = path == nullptr;
      }
    }
    umodeG &= ~UMODE_VIA_ORIENTATION;
    net_remove_restrictions(ctx->net);
    const bool symmetric = mirrored != nullptr;
    if (!failed && symmetric && add_symmetrical_segments(mirrored, ctx->net)) failed = true;
    free_path(mirrored);
    ILLEGAL *laid = nullptr, *bare = nullptr;
    if (!failed && ripups && Yrbtree_size(ripups) > 0) {
      laid = illegal_init();
      illegal_update(path, nullptr, laid, 1);
      bare = illegal_init();
      illegal_add_path(bare, path);
    }
    if (failed) {
      free_path(path);
    } else if (add_centerline_segments(real_plane_kind(), path, ctx->net, commit)) {
      Ymessage_print2(YMSG_WARNING, "route", "Failed to route an obstacle free net:%d\n", ctx->net);
      failed = true;
    } else {
      routed = true;
      if (ripups && Yrbtree_size(ripups) > 0) {
        // Bloating ends the routing of any net, but this net's goes on: the
        // areas kept from its crossings must still spare its own pins.  The
        // rip-up took this net's own contours beside the crossings too, and
        // the pieces of its earlier routing there stand in the real planes
        // only: they are bloated back, or the nets rerouted next cross them.
        const int routing = routing_netG;
        bloat_net(ctx->net, 0, 1);
        bloat_net_bf(ctx->net);
        routing_netG = routing;
        if (ripped) *ripped = 1;
        if (!reroute_ripped(ctx, ripup_level, ripups, failures)) {
          routed = false, failed = true;
          keep_out_of_walls(ctx->illegal, walls, laid, bare, ripups, failures, ctx->net);
        }
      }
    }
    illegal_discard(laid);
    illegal_discard(bare);
    if (crossing) {
      illegal_update(crossing, failures, ctx->illegal, illegal_whole_path(attempt, tries));
      free_path(crossing);
    }
    if (walls->planes) illegal_union(ctx->illegal, walls);
    // A failed try's path and the walls round it begin at a start of the
    // next, a piece of the net's routing (no pin, so not spared with the
    // pins) or a pin's tile that reaches past what the pins' sparing
    // reopens.  A start the areas cover in part is boxed in all the same.
    if (illegal_touches_goals(ctx->illegal, ctx->sources)) illegal_spare_goals(ctx->illegal, ctx->sources, ctx->net);
    if (failed && (ctx->undo || symmetric)) {
      const int level = std::max(undo_level, 0);
      if (backtrace_restoreG) backtrace_restoreG(level);
      realroute_restore(record);
      if (level == 0 && backtrace_disableG) backtrace_disableG();
    }
    if (umodeG & UMODE_ROUTE_TIMER) route_timer_update();
    if (umodeG & UMODE_TIMER_EXPIRED) attempt = tries + 1;
    if (failed && attempt + 1 <= tries) {
      illegalG = ctx->illegal;
      repaint_net(ctx->net, 9, nullptr);
      illegal_paint_obstacles(illegalG);
    }
    ripup_free(ripups);
    if (failures) Yrbtree_free(failures, nullptr);
    realroute_free(record);
  }
  illegal_discard(walls);
  illegalG = saved_illegal;
  if (routed) {
    if (ripup_level == 0) net->successes++;
  } else {
    net->failures++;
  }
  return routed ? 1 : 0;
}

int groute(MAZECTX *ctx, int commit) {
  ModeBit<unsigned> crossings_allowed(ctx->route_flags, ROUTE_CROSSINGS, true);
  net_install_restrictions(ctx->net);
  ClSegment *path = search_relaxed(ctx, 0, true);
  bool routed = false;
  if (path) {
    if (add_centerline_segments(real_plane_kind(), path, ctx->net, commit))
      Ymessage_print2(YMSG_WARNING, "groute", "Failed to route an obstacle free net:%d\n", ctx->net);
    else
      routed = true;
  }
  net_remove_restrictions(ctx->net);
  return routed ? 1 : 0;
}
