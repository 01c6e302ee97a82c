// One pass of a net: the search with its tries, the relaxed and the
// design-error retries, the handling of crossed nets and the commit of the
// path into the real planes; and the same pass for global-mode routing.
// Every mode bit a search sets for itself is put back on every way out.
#include <algorithm>

#include "maze.h"
#include "ymessage.h"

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

// Stands in until the illegal contours land: the pieces of a path that
// cross other nets.  A path found with design errors counts every piece;
// otherwise none is reported.
int used_illegal_contours(ClSegment *path, bool design_errors, int) {
  int pieces = 0;
  if (design_errors)
    for (ClSegment *s = path; s; s = s->next) pieces++;
  return pieces;
}
// Stands in until rip-up lands: the crossed nets cannot be ripped up, so a
// path that crosses them fails its try (`late`: past the try threshold,
// when the illegal record keeps the crossed areas for good).
bool ripup_crossings(MAZECTX *, ClSegment *, bool, bool) { return false; }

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

}  // namespace

int route(MAZECTX *ctx, int ripup_level, int commit, int *ripped) {
  RouterTech *t = router_tech();
  const int tries = t->tries;
  const int try_threshold = std::max(2, static_cast<int>(tries * 0.45));
  if (ripped) *ripped = 0;
  ModeBit<unsigned> crossings_allowed(ctx->route_flags, ROUTE_CROSSINGS, ripup_level > 0);
  ILLEGAL *const saved_illegal = illegalG;
  RouterNet *net = rnet(ctx->net);
  bool routed = false;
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
    const int crossings = used_illegal_contours(path, design_errors, ripup_level);
    int undo_level = -1;
    RouteList *record = nullptr;
    if (ctx->undo) {
      if (backtrace_setG) undo_level = backtrace_setG();
      record = realroute_set(nullptr);
    }
    ClSegment *mirrored = nullptr, *conflict = nullptr;
    if (!crossings && (net->flags & 0x8000)) mirrored = construct_symmetric_route(path, ctx->net, &conflict);
    bool failed = conflict != nullptr;
    if (crossings) {
      if (ripup_level == 0)
        Ymessage_print2(YMSG_ERROR, "route", "illegal solids found in maximum level of ripup.\n");
      failed = !ripup_crossings(ctx, path, design_errors, attempt > try_threshold);
    }
    umodeG &= ~UMODE_VIA_ORIENTATION;
    net_remove_restrictions(ctx->net);
    const bool symmetric = mirrored != nullptr;
    if (!failed && symmetric && add_symmetrical_segments(mirrored, ctx->net)) failed = true;
    free_path(mirrored);
    if (failed) {
      free_path(path);
    } else if (add_centerline_segments(real_plane_kind(), path, ctx->net, commit)) {
      Ymessage_print2(YMSG_WARNING, "route", "Failed to route an obstacle free net:%d\n", ctx->net);
      failed = true;
    } else {
      routed = true;
    }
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
    }
    realroute_free(record);
  }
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
