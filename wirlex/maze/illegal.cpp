// The areas a net keeps out of on its next try, per routing layer, and the
// sets of nets that a reroute may not rip up.  The areas of a record are
// painted as obstacles into the contours of the net being routed while the
// record is in force, and turned back into contours when it is freed.
#include <algorithm>
#include <cstring>

#include "maze.h"
#include "pins.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

namespace {

void *const kArea = reinterpret_cast<void *>(1);
YRECT everywhere() { return {-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF}; }

int routing_layers() { return router_tech()->nrouting; }

YRECT widened(YRECT r, double dx, double dy) { return {r.x1 - dx, r.y1 - dy, r.x2 + dx, r.y2 + dy}; }

// Calls `visit` with the rectangle of every area of a plane.
template <class Visit>
void each_area(YTILEPLANE *plane, Visit visit) {
  if (!plane) return;
  YRECT all = everywhere();
  std::vector<YRECT> areas;
  for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t))
    if (t->data) {
      YRECT r;
      Ytile_rect(t, &r);
      areas.push_back(r);
    }
  for (YRECT &r : areas) visit(r);
}

// Adds the rectangles of a piece (one, or the two legs of an L) widened by
// (dx, dy) as areas to `plane`.
void add_piece(YTILEPLANE *plane, const ClSegment *piece, double dx, double dy) {
  YRECT r[2];
  int count = clf_tile_dimensions(piece, &r[0], &r[1]);
  for (int i = 0; i < count; i++) {
    YRECT w = widened(r[i], dx, dy);
    Ytile_add(plane, &w, kArea);
  }
}

// The part of the route around crossing piece `p` that stays on p's layer,
// clipped to the metal of p's own box (a wire) or of its via on the layer.
YTILEPLANE *crossing_plane(const ClSegment *p) {
  const int layer = p->layer;
  double hx, hy;
  net_half_widths(0, layer, &hx, &hy);
  YTILEPLANE *plane = _Ytile_init(nullptr, 0, 0, 0);
  for (const ClSegment *s = p; s && s->layer == layer; s = s->next) add_piece(plane, s, hx, hy);
  for (const ClSegment *s = p->prev; s && s->layer == layer; s = s->prev) add_piece(plane, s, hx, hy);
  // The box where the piece's centre line may lie, as metal (a wire's box
  // is often a line).
  YRECT end = widened(p->area, hx, hy);
  if (p->state & CL_VIA) {
    const RouterVia *via = p->via;
    const ViaRectangle *m = !via ? nullptr : via->lower == layer ? &via->lower_rect
                                         : via->upper == layer ? &via->upper_rect
                                                               : nullptr;
    if (!m) {
      Ymessage_print2(YMSG_ERROR, "illegal_build_db", "unexpected outcome.");
      return plane;
    }
    end = {p->via_x + m->x1, p->via_y + m->y1, p->via_x + m->x2, p->via_y + m->y2};
  }
  const double inf = MAZE_INF;
  YRECT outside[4] = {{-inf, end.y2, inf, inf}, {-inf, -inf, inf, end.y1}, {-inf, end.y1, end.x1, end.y2},
                      {end.x2, end.y1, inf, end.y2}};
  for (YRECT &r : outside) Ytile_add(plane, &r, nullptr);
  return plane;
}

// A piece's metal (less the margin) as an area of the record.
void add_whole_piece(ILLEGAL *record, const ClSegment *s) {
  const double margin = router_tech()->eps;
  double hx, hy;
  net_half_widths(0, s->layer, &hx, &hy);
  add_piece(illegal_plane(record, s->layer), s, hx - margin, hy - margin);
}

}  // namespace

ILLEGAL *illegal_init() { return new ILLEGAL{nullptr, 0}; }

void illegal_remove_obstacles(ILLEGAL *record) {
  if (!record || !record->planes) return;
  std::vector<LayerArea> areas;
  for (int l = 1; l <= routing_layers(); l++) each_area(record->planes[l], [&](YRECT r) { areas.push_back({l, r}); });
  convert_contours_of(areas, routing_netG);
}

void illegal_paint_obstacles(ILLEGAL *record) {
  if (!record || !record->planes) return;
  for (int l = 1; l <= routing_layers(); l++) {
    double hx = 0, hy = 0;
    if (record->metal) net_half_widths(routing_netG, l, &hx, &hy);
    each_area(record->planes[l], [&](YRECT r) {
      YRECT w = widened(r, hx, hy);
      tile_create(PLANE_CONTOUR, l, &w, 0, TD_OBS);
    });
  }
}

void illegal_free(ILLEGAL *record) {
  if (!record) return;
  illegal_remove_obstacles(record);
  illegal_discard(record);
}

void illegal_discard(ILLEGAL *record) {
  if (!record) return;
  if (record->planes) {
    for (int l = 1; l <= routing_layers(); l++)
      if (record->planes[l]) Ytile_free(record->planes[l]);
    YVECTOR_FREE(record->planes, 1);
  }
  if (illegalG == record) illegalG = nullptr;
  delete record;
}

void illegal_union(ILLEGAL *target, ILLEGAL *source) {
  for (int l = 1; l <= routing_layers(); l++) {
    YTILEPLANE *into = illegal_plane(target, l);
    if (source && source->planes) each_area(source->planes[l], [&](YRECT r) { Ytile_add(into, &r, kArea); });
  }
}

void illegal_add_meeting(ILLEGAL *target, ILLEGAL *source, const YRECT &window, int tracks) {
  if (!source || !source->planes) return;
  for (int l = 1; l <= routing_layers(); l++) {
    const double room = tracks * router_tech()->pitch[l];
    each_area(source->planes[l], [&](YRECT r) {
      if (r.x1 >= window.x2 || window.x1 >= r.x2 || r.y1 >= window.y2 || window.y1 >= r.y2) return;
      Ytile_add(illegal_plane(target, l), &r, kArea);
      if (tracks <= 0) return;
      YRECT near = {std::max(window.x1, r.x1 - room), std::max(window.y1, r.y1 - room),
                    std::min(window.x2, r.x2 + room), std::min(window.y2, r.y2 + room)};
      Ytile_add(illegal_plane(target, l), &near, kArea);
    });
  }
}

void illegal_add_walls(ILLEGAL *walls, ILLEGAL *bare, const YRECT &window, int net) {
  illegal_add_meeting(walls, bare, window, 0);
  if (walls->planes) restore_net_pins(net, 0x200, walls->planes);
}

bool illegal_touches_goals(ILLEGAL *record, YRBTREE *goals) {
  if (!record || !record->planes || !goals) return false;
  for (void *v = Yrbtree_enumerate(goals, 1); v; v = Yrbtree_enumerate(goals, 0)) {
    auto *goal = static_cast<GOAL *>(v);
    if (goal->layer < 1 || goal->layer > routing_layers() || !record->planes[goal->layer]) continue;
    YRECT r = goal->rect;
    for (YTILE *t = Ytile_enumerate(record->planes[goal->layer], &r, nullptr); t;
         t = Ytile_enumerate(record->planes[goal->layer], &r, t))
      if (t->data) return true;
  }
  return false;
}

void illegal_spare_goals(ILLEGAL *record, YRBTREE *goals, int net) {
  if (!record || !record->planes || !goals) return;
  for (void *v = Yrbtree_enumerate(goals, 1); v; v = Yrbtree_enumerate(goals, 0)) {
    auto *goal = static_cast<GOAL *>(v);
    if (goal->layer < 1 || goal->layer > routing_layers() || !record->planes[goal->layer]) continue;
    YRECT r = goal->rect;
    double s[4] = {0, 0, 0, 0};
    spacing_table_rect(&r, goal->layer, net, s, 0);
    YRECT spaced = {r.x1 - s[0], r.y1 - s[1], r.x2 + s[2], r.y2 + s[3]};
    Ytile_add(record->planes[goal->layer], &spaced, nullptr);
  }
}

ILLEGAL *illegal_copy(ILLEGAL *source) {
  ILLEGAL *copy = illegal_init();
  if (source) copy->metal = source->metal;
  if (!source || !source->planes) return copy;
  illegal_planes(copy);
  for (int l = 1; l <= routing_layers(); l++)
    if (source->planes[l]) copy->planes[l] = Ytile_copy_plane(source->planes[l]);
  return copy;
}

void illegal_add_path(ILLEGAL *record, ClSegment *path) {
  for (ClSegment *s = path; s; s = s->next) add_whole_piece(record, s);
}

void illegal_update(ClSegment *path, YRBTREE *, ILLEGAL *record, int whole_path) {
  const double margin = router_tech()->eps;
  bool touched = false;
  for (ClSegment *s = path; s; s = s->next) {
    double hx, hy;
    net_half_widths(0, s->layer, &hx, &hy);
    if (whole_path) {
      add_whole_piece(record, s);
      touched = true;
    } else if (s->state & CL_OVER_NET) {
      YTILEPLANE *crossing = crossing_plane(s);
      YTILEPLANE *into = illegal_plane(record, s->layer);
      each_area(crossing, [&](YRECT r) {
        YRECT w = widened(r, hx - margin, hy - margin);
        Ytile_add(into, &w, kArea);
      });
      Ytile_free(crossing);
      touched = true;
    }
  }
  if (routing_netG && touched && record->planes) restore_net_pins(routing_netG, 256, record->planes);
}

bool illegal_whole_path(int attempt, int tries) { return attempt > std::max(2, static_cast<int>(tries * 0.45)); }

ClSegment *used_illegal_contours(ClSegment *path, int net, int full_search, int level) {
  if (level == 0 && (vmodeG & VMODE_ALLOW_ERRORS)) return nullptr;
  if (full_search) {
    check_illegal_via(path, net);  // walks every via piece of the path
    return path;
  }
  return check_illegal_size(path) ? path : nullptr;
}

int check_illegal_size(ClSegment *path) {
  int count = 0;
  for (ClSegment *s = path; s; s = s->next)
    if (s->state & CL_OVER_NET) count++;
  return count;
}

unsigned *alloc_banned_nets(const unsigned *source) {
  const int words = numnetsG / 32 + 1;
  unsigned *set = new unsigned[words]();
  if (source) std::memcpy(set, source, words * sizeof(unsigned));
  return set;
}

void free_banned_nets(unsigned *set) { delete[] set; }
