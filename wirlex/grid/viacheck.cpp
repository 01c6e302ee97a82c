// The check of a via placed at a grid point: its pads against obstacles
// and pins, other vias by the via distance tables, and the shapes of other
// nets around it.  Conflicts found at grid points other than the via's own
// are recorded in a GRIDERROR, for the rip-up code.
#include <algorithm>
#include <cmath>

#include "search.h"
#include "ymessage.h"

namespace {

RouterTech *tech() { return router_tech(); }

// A pad placed at (x, y), grown on every side.
YRECT placed(const ViaRectangle &r, double x, double y, double grow) {
  return {x + r.x1 - grow, y + r.y1 - grow, x + r.x2 + grow, y + r.y2 + grow};
}

bool overlaps(const YRECT &a, const YRECT &b, double eps) {
  return a.x1 < b.x2 - eps && b.x1 < a.x2 - eps && a.y1 < b.y2 - eps && b.y1 < a.y2 - eps;
}

// The via-pair steps of vias a and b (in table order) on the lower (side
// 0) or upper (1) layer along an axis (0 x, 1 y); 0 when there are none.
int via_steps(int a, int b, int side, int axis) {
  const GRIDINFO &gi = *ginfoG;
  int n = gi.via_index_count;
  if (a < 0 || b < 0 || a >= n || b >= n) return 0;
  return gi.via_pair_steps_n[(static_cast<size_t>(a) * n + b) * 6 + side * 3 + axis];
}

bool in_window(int x_steps, int y_steps) { return x_steps >= 2 && y_steps >= 2 && (x_steps > 2 || y_steps > 2); }

// Visits the points around g that the via checks look at, x_steps - 1
// columns and y_steps - 1 rows each way: `point` gets each point with its
// column and row offsets and answers whether it found a conflict; in the
// window case `row` is told of every row in which something was found.  A
// row or column outside the grid ends the scan in that direction.  The
// window's own column is scanned only with `column_too`.
template <class Point, class Row>
void scan_around(const UGRL &g, int x_steps, int y_steps, bool column_too, Point point, Row row) {
  auto scan_row = [&](int drow) {
    bool any = false;
    for (int sign : {1, -1})
      for (int k = 1; k < x_steps; k++) {
        UGRL u{g.layer, g.row + drow, g.col + sign * k};
        if (!rgridExists(&u)) break;
        any |= point(u, sign * k, drow);
      }
    return any;
  };
  auto scan_column = [&] {
    for (int sign : {1, -1})
      for (int k = 1; k < y_steps; k++) {
        UGRL u{g.layer, g.row + sign * k, g.col};
        if (!rgridExists(&u)) break;
        point(u, 0, sign * k);
      }
  };
  if (in_window(x_steps, y_steps)) {
    if (scan_row(0)) row(0);
    for (int sign : {1, -1})
      for (int k = 1; k < y_steps; k++) {
        int r = g.row + sign * k;
        if (r < 1 || r > rgridMaxRows(g.layer)) break;
        if (scan_row(sign * k)) row(sign * k);
      }
    if (column_too) scan_column();
    return;
  }
  if (x_steps >= 2) scan_row(0);
  if (y_steps >= 2) scan_column();
}

void record(GRIDERROR *err, const UGRL &u, int code) {
  if (err) grid_error_add(err, u, code);
}

// The via's pad at (x, y) against the tiles of no net and the pins of other
// nets around one grid point: 0x1000000 or 0x2000000 for a conflict.  The
// pin check looks around the pad, not the point, so one answer serves every
// point of one pad: `pin_area` holds it, -1 until asked.
unsigned pad_marks(ASTAR *state, const RouterVia *v, double x, double y, const UGRL &u, int *pin_area) {
  RGRIDPOINT *p = rgridGetGrid(&u);
  if (!(p->flags & (GRID_PIN_AREA | GRID_OBSTACLE))) return 0;
  const ViaRectangle *pad = via_pad_on(v, u.layer);
  if (!pad) {
    Ymessage_print2(YMSG_ERROR, "obstacleViaCheck", "Unexpected case.  Please report.\n");
    return 0x2000000;
  }
  if (p->flags & GRID_PIN_AREA) {
    if (*pin_area < 0) *pin_area = rgridPinAreaCheck(state, placed(*pad, x, y, 0), &u) ? 1 : 0;
    if (*pin_area) return 0x1000000;
  }
  if ((p->flags & GRID_OBSTACLE) && rgridObstacleCheck(placed(*pad, x, y, -tech()->eps), &u, state)) return 0x2000000;
  return 0;
}

// Whether the via's cut, shrunk by eps, touches a tile of no net on the cut
// layer below the point's layer.
bool rgridViaBlockedCheck(const RouterVia *v, double x, double y, const UGRL &g) {
  int cut = via_layer_below(g.layer);
  YTILEPLANE *plane = cut ? rtilesG[cut] : nullptr;
  if (!plane) return false;
  YRECT c = placed(v->cut_rect, x, y, -tech()->eps);
  double sx = ginfoG->x_step[g.layer], sy = ginfoG->y_step[g.layer];
  YRECT area{c.x1 - sx, c.y1 - sy, c.x2 + sx, c.y2 + sy};
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    if (!d || !grid_no_net(d)) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    if (r.x1 <= c.x2 && c.x1 <= r.x2 && r.y1 <= c.y2 && c.y1 <= r.y2) return true;
  }
  return false;
}

// Whether the vias of one point come closer to v than the via distance
// tables allow.
bool via_distance_conflict(ASTAR *state, const RouterVia *v, const UGRL &u, int dcol, int drow, int side) {
  RGRIDPOINT *q = rgridGetGrid(&u);
  if (!(q->flags & GRID_VIAS)) return false;
  GRIDINFO &gi = *ginfoG;
  int s = side == GRID_UP ? 1 : 0;
  int dx = std::abs(dcol), dy = std::abs(drow);
  for (int bit : {GRID_DOWN, GRID_UP}) {
    if (!(q->flags & bit)) continue;
    int net;
    RouterVia *found = rgridGetVia(q, &u, bit, &net);
    if (!found) continue;
    // The pair in table order: v first for a via to the right or up the
    // column, else the found via first.
    bool v_first = dcol > 0 || (dcol == 0 && drow > 0);
    int a = v_first ? v->index : found->index, b = v_first ? found->index : v->index;
    auto ordered = [&](bool reverse) {
      if (!gi.asymmetric) return std::make_pair(std::min(a, b), std::max(a, b));
      return reverse ? std::make_pair(b, a) : std::make_pair(a, b);
    };
    int axis = dx > 0 ? 0 : 1;
    int distance = dx > 0 ? dx : dy;
    auto [p1, p2] = ordered(false);
    if (distance < via_steps(p1, p2, s, axis)) return true;
    if (dx > 0 && dy != 0) {
      auto [r1, r2] = ordered(drow < 0);
      if (dy < via_steps(r1, r2, s, 1)) return true;
    }
    if (grid_other_net(state, net) && !gi.cut_pair_steps.empty()) {
      const char *cut_axis = gi.asymmetric && dx > 0 && dy > 0 ? "y" : axis ? "y" : "x";
      int c = grid_table(gi.cut_pair_steps, std::to_string(std::min(a, b)) + "|" + std::to_string(std::max(a, b)) + "|" +
                                                (s ? "U|" : "L|") + cut_axis);
      if ((dx > 0 && dx < c) || (dy != 0 && dy < c)) return true;
    }
  }
  return false;
}

// The via's pad grown by the layer's spacing against the shapes of other
// nets at one point: their gridless rectangles (0x40), the wires of their
// slot bits (0x1 .. 0x8) and the pads of their vias up (0x20) and down
// (0x10).  Sets `hard` for a banned net met with rip-up on.
unsigned rgridViaShapeCheck(ASTAR *state, const RouterVia *v, double x, double y, const UGRL &u, bool *hard) {
  RGRIDPOINT *q = rgridGetGrid(&u);
  if (!(q->flags & ~(GRID_OBSTACLE | GRID_PIN_AREA))) return 0;
  int l = u.layer;
  RouterTech *t = tech();
  const ViaRectangle *pad = via_pad_on(v, l);
  if (!pad) {
    Ymessage_print2(YMSG_ERROR, "obstacleViaCheck", "Unexpected case.  Please report.\n");
    return 0x1;
  }
  double sx = common_spacing(l, state->net, 1), sy = common_spacing(l, state->net, 0x11), eps = t->eps;
  YRECT grown{x + pad->x1 - sx, y + pad->y1 - sy, x + pad->x2 + sx, y + pad->y2 + sy};
  RGRL at = ugrl2rgrl(&u);
  unsigned result = 0;
  for (int e = 1, n = rgridPointCount(q); e <= n; e++) {
    int net = rgridPointGetNet(q, e);
    if (!grid_other_net(state, net)) continue;
    if (state->ripup && grid_banned(state, net)) {
      *hard = true;
      return 0x10000000;
    }
    unsigned found = 0;
    if (RGRIDNET *rec = rgridPointGetGridless(q, e)) {
      for (RGRIDRECTNODE *r = rec->rects; r && !(found & 0x40); r = r->next)
        if (overlaps(*r->rect, grown, eps)) found |= 0x40;
      for (RGRIDVIANODE *w = rec->vias; w && !(found & 0x40); w = w->next)
        if (const ViaRectangle *other = via_pad_on(w->placement->via, l))
          if (overlaps(placed(*other, w->placement->x, w->placement->y, 0), grown, eps)) found |= 0x40;
    }
    if (e <= 3) {
      unsigned bits = rgridPointGetNetBits(q, e);
      double w = t->half_width[l];
      for (const GridSide &side : kGridSides) {
        if (!(bits & side.bit) || side.direction >= GR_UP) continue;
        UGRL next = u;
        if (!rgridAdjUgrl(&u, &next, side.direction)) continue;
        RGRL b = ugrl2rgrl(&next);
        YRECT wire{std::min(at.x, b.x) - w, std::min(at.y, b.y) - w, std::max(at.x, b.x) + w, std::max(at.y, b.y) + w};
        if (overlaps(wire, grown, eps)) found |= side.bit;
      }
      for (int via_bit : {GRID_UP, GRID_DOWN}) {
        if (!(bits & via_bit)) continue;
        int via_net;
        RouterVia *other = rgridGetVia(q, &u, via_bit, &via_net);
        const ViaRectangle *opad = other ? via_pad_on(other, l) : nullptr;
        // A via of unknown kind is taken as conflicting.
        if (!opad || overlaps(placed(*opad, at.x, at.y, 0), grown, eps)) found |= via_bit;
      }
    }
    if (found && !state->ripup) return found;
    result |= found;
  }
  return result;
}

// Whether two vias with centres (dx, dy) apart come closer than their
// cut-to-cut distances of the complex pairs; an axis without a distance
// takes the other's.
bool complex_conflict(const RouterVia *a, const RouterVia *b, double dx, double dy) {
  const GRIDINFO &gi = *ginfoG;
  int i = std::min(a->index, b->index), j = std::max(a->index, b->index), n = gi.via_index_count;
  if (i < 0 || j >= n) return false;
  const int *pair = &gi.complex_pairs_n[(static_cast<size_t>(i) * n + j) * 2];
  double x = pair[0], y = pair[1];
  if (x <= 0 && y <= 0) return false;
  if (x <= 0) x = y;
  if (y <= 0) y = x;
  return std::fabs(dx) < x && std::fabs(dy) < y;
}

// A complex via against the vias recorded at its point, whatever their net,
// and the vias of the search path near it: the bits of the first conflict.
unsigned complex_check(ASTAR *state, const RouterVia *v, RGRL at, const UGRL &g) {
  const GRIDINFO &gi = *ginfoG;
  RouterTech *t = tech();
  RGRIDPOINT *p = rgridGetGrid(&g);
  if (p->flags & ~(GRID_OBSTACLE | GRID_PIN_AREA)) {
    unsigned found = 0;
    for (int e = 1, n = rgridPointCount(p); e <= n && !found; e++) {
      if (RGRIDNET *rec = rgridPointGetGridless(p, e))
        for (RGRIDVIANODE *w = rec->vias; w && !found; w = w->next)
          if (complex_conflict(v, w->placement->via, w->placement->x - at.x, w->placement->y - at.y)) found = 0x40;
      if (e > 3 || found) continue;
      unsigned bits = rgridPointGetNetBits(p, e);
      RGRL here = ugrl2rgrl(&g);
      int pos = rgridViaIndex(p, e);
      if ((bits & GRID_UP) && pos <= t->up_via_count[g.layer] &&
          complex_conflict(v, t->up_vias[g.layer][pos], here.x - at.x, here.y - at.y))
        found = 0x20;
      UGRL below = g;
      int via_net;
      if (!found && (bits & GRID_DOWN) && g.layer > 1 && rgridLayerDown(&below)) {
        RGRL b = ugrl2rgrl(&below);
        if (const RouterVia *w = rgridGetVia(p, &g, GRID_DOWN, &via_net))
          if (complex_conflict(v, w, b.x - at.x, b.y - at.y)) found = 0x10;
      }
    }
    if (found && !state->ripup) return found;
  }
  // The path's own vias: only those near matter, so the walk stops at the
  // first node beyond the largest cut distance.
  GridCheckShare &shared = state->shared;
  std::vector<std::pair<const RouterVia *, RGRL>> mine, &near = shared.on ? shared.near : mine;
  if (!shared.on || shared.path != state->best || shared.x != at.x || shared.y != at.y || !state->best) {
    near.clear();
    const double reach = gi.complex_reach;
    for (const ASTARNODE *n = state->best; n; n = n->parent) {
      RGRL r = ugrl2rgrl(&n->loc);
      if (std::fabs(r.x - at.x) >= reach || std::fabs(r.y - at.y) >= reach) break;
      if (n->via) near.push_back({n->via, r});
    }
    shared.path = state->best, shared.x = at.x, shared.y = at.y;
  }
  for (const auto &[via, r] : near)
    if (complex_conflict(v, via, r.x - at.x, r.y - at.y)) return 0x2000000;
  return 0;
}

}  // namespace

void init_grid_error(GRIDERROR *err) {
  err->count = 0;
  err->capacity = 20;
  err->heap_locations.clear();
  err->heap_codes.clear();
  err->locations = err->inline_locations;
  err->codes = err->inline_codes;
}

void free_grid_error(GRIDERROR *err) {
  if (err->capacity > 20) {
    std::vector<UGRL>().swap(err->heap_locations);
    std::vector<int>().swap(err->heap_codes);
  }
  init_grid_error(err);
}

void grid_error_add(GRIDERROR *err, const UGRL &u, int code) {
  // Entries are 1-based: a capacity of n holds n - 1 of them.
  if (err->count + 1 >= err->capacity) {
    int capacity = err->capacity == 20 ? 40 : err->capacity * 2;
    std::vector<UGRL> locations(err->locations, err->locations + err->count + 1);
    std::vector<int> codes(err->codes, err->codes + err->count + 1);
    locations.resize(capacity);
    codes.resize(capacity);
    err->heap_locations.swap(locations);
    err->heap_codes.swap(codes);
    err->locations = err->heap_locations.data();
    err->codes = err->heap_codes.data();
    err->capacity = capacity;
  }
  err->count++;
  err->locations[err->count] = u;
  err->codes[err->count] = code;
}

unsigned rgridViaCheck(ASTAR *state, RouterVia *v, RGRL at, const UGRL *g, int side, GRIDERROR *err) {
  GRIDINFO &gi = *ginfoG;
  int x_steps = 0, y_steps = 0;
  if (v->index >= 0 && static_cast<size_t>(v->index) < gi.via_step_max_n.size()) {
    const std::array<int, 4> &m = gi.via_step_max_n[v->index];
    x_steps = m[side == GRID_UP ? 2 : 0], y_steps = m[side == GRID_UP ? 3 : 1];
  }
  auto none = [](int) {};
  // What the points around hold, in one pass: each scan below finds
  // nothing where no point has its kind of bit.
  GridCheckShare::Around &kept = state->shared.around[side == GRID_UP];
  int32_t serial = rgridGetGrid(g)->serial;
  unsigned around = 0;
  if (state->shared.on && kept.serial == serial && kept.x_steps == x_steps && kept.y_steps == y_steps) {
    around = kept.flags;
  } else {
    scan_around(*g, x_steps, y_steps, true,
                [&](const UGRL &u, int, int) {
                  around |= rgridGetGrid(&u)->flags;
                  return false;
                },
                none);
    if (state->shared.on) kept = {serial, x_steps, y_steps, around};
  }

  // Pins and obstacles at the via's point, then around it.
  RGRIDPOINT *p = rgridGetGrid(g);
  int pin_area = -1;
  unsigned result = pad_marks(state, v, at.x, at.y, *g, &pin_area);
  if (!result && side == GRID_UP && (p->flags & GRID_VIA_BLOCKED) && rgridViaBlockedCheck(v, at.x, at.y, *g))
    result = 0x2000000;
  if (!result && (around & (GRID_PIN_AREA | GRID_OBSTACLE)))
    scan_around(*g, x_steps, y_steps, false,
                [&](const UGRL &u, int, int) {
                  if (!result) result = pad_marks(state, v, at.x, at.y, u, &pin_area);
                  return false;
                },
                none);
  if (!result && (v->flags & RVIA_PARANOID) && !gi.complex_pairs.empty()) result = complex_check(state, v, at, *g);
  if (result) return result;
  if (state->skip) return 0;

  // Other vias within the via distance tables.
  if (around & GRID_VIAS)
    scan_around(
        *g, x_steps, y_steps, true,
        [&](const UGRL &u, int dcol, int drow) {
          if (!via_distance_conflict(state, v, u, dcol, drow, side)) return false;
          if (dcol > 0) result |= 0x40002000, record(err, u, 8192);
          else if (dcol < 0) result |= 0x40004000, record(err, u, 0x4000);
          else if (drow > 0) result |= 0x40000800, record(err, u, 2048);
          else result |= 0x40001000, record(err, u, 4096);
          return true;
        },
        [&](int drow) {
          UGRL u{g->layer, g->row + drow, g->col};
          result |= drow >= 0 ? 0x40000800 : 0x40001000;
          record(err, u, drow >= 0 ? 2048 : 4096);
        });
  if (result && !state->ripup) return result;

  // Other nets' shapes at the via's point and around it.
  bool hard = false;
  unsigned found = rgridViaShapeCheck(state, v, at.x, at.y, *g, &hard);
  if (hard || (found && !state->ripup)) return found;
  result |= found;
  if (around & ~(GRID_OBSTACLE | GRID_PIN_AREA))
    scan_around(
        *g, x_steps, y_steps, false,
        [&](const UGRL &u, int dcol, int drow) {
          if (hard || (result && !state->ripup)) return false;
          unsigned near = rgridViaShapeCheck(state, v, at.x, at.y, u, &hard);
          if (!near) return false;
          if (hard) {
            result = near;
            return false;
          }
          result |= near | 0x40000000;
          if (dcol > 0) record(err, u, 4);
          else if (dcol < 0) record(err, u, 8);
          else record(err, u, drow > 0 ? 1 : 2);
          return true;
        },
        [&](int drow) {
          if (hard) return;
          UGRL u{g->layer, g->row + drow, g->col};
          record(err, u, drow >= 0 ? 1 : 2);
        });
  return result;
}
