// The tests of the tiles a node may move into on its own layer: the tile
// kinds and crossing classes that admit or refuse a neighbour, the no-jog
// corridors, the hop over rip-up strips, the split of a neighbour by the
// layer's clearances, and the entry box of a node.
#include <algorithm>
#include <cmath>
#include <vector>

#include "maze.h"
#include "pins.h"
#include "ydeck.h"
#include "yhash.h"
#include "ymessage.h"

namespace {

YRECT contour_rect(int layer, YTILE *tile) {
  YRECT r;
  Ytile_rect_orient(tile_plane(PLANE_CONTOUR, layer), tile, &r);
  return r;
}

// A rectangle's range on an axis (0 x, 1 y).
double low(const YRECT &r, int axis) { return axis ? r.y1 : r.x1; }
double high(const YRECT &r, int axis) { return axis ? r.y2 : r.x2; }

// Narrows [lo, hi] by the rectangle's range; false when nothing is left
// (touching ranges overlap).
bool narrow(double &lo, double &hi, const YRECT &r, int axis) {
  lo = std::max(lo, low(r, axis)), hi = std::min(hi, high(r, axis));
  return lo - hi < MAZE_EPS;
}

bool vertical_no_jog(int kind) { return (kind & 0x4) != 0; }
// A move along a no-jog corridor of this kind.
bool along(int kind, int direction) {
  return vertical_no_jog(kind) ? direction == DIR_NORTH || direction == DIR_SOUTH
                               : direction == DIR_EAST || direction == DIR_WEST;
}
// Node n on a no-jog tile goes on straight: a start node was entered by no
// move, so any move along its corridor is straight on.
bool same_move(const EXPAND *n, int direction) {
  return n->direction == direction || (n->direction == DIR_START && along(n->type, direction));
}

// A no-jog pin tile T: only moves along the corridor, and the path that
// runs along the corridor must stay within it.
bool no_jog_pin_admits(const EXPAND *p, const YRECT &t, int kind, int direction) {
  bool vertical = vertical_no_jog(kind);
  if (!along(kind, direction)) return false;
  int axis = vertical ? 0 : 1;
  double lo = low(t, axis), hi = high(t, axis);
  for (const EXPAND *a = p; a; a = a->parent) {
    if (a->type & TD_NO_JOG) {
      if (vertical_no_jog(a->type) != vertical || !narrow(lo, hi, a->rect, axis) || !same_move(a, direction))
        return false;
      continue;
    }
    return !(a->type & TD_PIN) || narrow(lo, hi, a->rect, axis);
  }
  return true;
}

// A pin tile T reached from a no-jog corridor: straight on, within the
// corridor's range.
bool no_jog_run_reaches(const EXPAND *p, const YRECT &t, int direction) {
  if (!(p->type & TD_NO_JOG)) return true;
  if (!same_move(p, direction)) return false;
  int axis = vertical_no_jog(p->type) ? 0 : 1;
  double lo = low(t, axis), hi = high(t, axis);
  for (const EXPAND *a = p; a && (a->type & TD_NO_JOG); a = a->parent)
    if (!narrow(lo, hi, a->rect, axis)) return false;
  return true;
}

EXPAND *make_node(YTILE *tile, EXPAND *p, int layer, int direction, int crossing, int kind) {
  EXPAND *n = new_expand(tile, p, layer, direction);
  n->flags |= crossing;
  if (kind & TD_PIN) n->flags |= EXP_PIN;
  return n;
}

char blocked_mark;  // data word of the blocked areas of the clearance split

// The pieces of T that a wire centre may cross T through, along the move,
// without coming closer than the clearances to the blocked areas: the
// plane is oriented so that its free tiles are strips along the move, and
// a free strip that reaches over T's whole extent along the move, merged
// with its neighbours across the move, is a piece.
std::vector<YRECT> free_pieces(YTILEPLANE *blocked, const YRECT &t, bool along_y) {
  int along = along_y ? 1 : 0, across = 1 - along;
  std::vector<std::pair<double, double>> ranges;
  YRECT area = t;
  for (YTILE *s = Ytile_enumerate(blocked, &area, nullptr); s; s = Ytile_enumerate(blocked, &area, s)) {
    if (s->data) continue;
    YRECT r;
    Ytile_rect_orient(blocked, s, &r);
    if (low(r, along) - low(t, along) >= MAZE_EPS || high(t, along) - high(r, along) >= MAZE_EPS) continue;
    ranges.emplace_back(std::max(low(r, across), low(t, across)), std::min(high(r, across), high(t, across)));
  }
  std::sort(ranges.begin(), ranges.end());
  std::vector<YRECT> pieces;
  for (size_t i = 0; i < ranges.size();) {
    double lo = ranges[i].first, hi = ranges[i].second;
    for (i++; i < ranges.size() && ranges[i].first - hi < MAZE_EPS; i++) hi = std::max(hi, ranges[i].second);
    pieces.push_back(along_y ? YRECT{lo, t.y1, hi, t.y2} : YRECT{t.x1, lo, t.x2, hi});
  }
  return pieces;
}

// The clearance split of neighbour T.  The blocked areas are the shapes of
// the rules' layers (and the vias of the path on a rule's cut) grown by
// clearance plus half width: where a wire centre in T may not be.  T is
// entered whole (one plain node) when no blocked area reaches into it.
// Otherwise each piece of T that the wire can cross along the move (see
// free_pieces) and that meets T's common edge with P gets a restricted
// node in the deck; T gives no plain node, and nothing at all when no such
// piece exists.
EXPAND *clearance_split(MAZECTX *ctx, EXPAND *p, YTILE *tile, const YRECT &t, int layer, int direction, int crossing,
                        int kind, YDECK *deck) {
  RouterTech *tech = router_tech();
  double hx, hy, m = tech->eps;
  net_half_widths(ctx->net, layer, &hx, &hy);
  bool along_y = direction == DIR_NORTH || direction == DIR_SOUTH;
  YTILEPLANE *blocked = nullptr;
  auto block = [&](YRECT r) {
    if (r.x1 >= t.x2 || r.x2 <= t.x1 || r.y1 >= t.y2 || r.y2 <= t.y1) return;  // leaves T whole
    if (!blocked) blocked = _Ytile_init(nullptr, 0, 64, along_y);
    Ytile_add(blocked, &r, &blocked_mark);
  };
  int real = full_repaint() ? PLANE_REAL : PLANE_REALROUTE;
  for (const RouterTech::Clearance *c = tech->clearances[layer]; c; c = c->next) {
    double dx = c->cx + hx, dy = c->cy + hy;
    if (YTILEPLANE *plane = tile_plane(real, c->layer)) {
      YRECT around = {t.x1 - dx, t.y1 - dy, t.x2 + dx, t.y2 + dy};
      for (YTILE *s = Ytile_enumerate(plane, &around, nullptr); s; s = Ytile_enumerate(plane, &around, s)) {
        if (!s->data) continue;
        YRECT r;
        Ytile_rect_orient(plane, s, &r);
        block({r.x1 - (dx - m), r.y1 - (dy - m), r.x2 + (dx - m), r.y2 + (dy - m)});
      }
    }
    for (const EXPAND *a = p; a; a = a->parent) {
      if (!mz_by_via(a) || !a->via || a->via->cut != c->layer) continue;
      const ViaRectangle &k = a->via->cut_rect;
      const YRECT &v = a->via_box;
      YRECT r = {v.x1 + k.x1 - (dx - m), v.y1 + k.y1 - (dy - m), v.x2 + k.x2 + (dx - m), v.y2 + k.y2 + (dy - m)};
      Ytile_rect_truncate_max(&r);
      block(r);
    }
  }
  if (!blocked) return make_node(tile, p, layer, direction, crossing, kind);
  std::vector<YRECT> pieces = free_pieces(blocked, t, along_y);
  Ytile_free(blocked);
  int across = along_y ? 0 : 1;
  if (pieces.size() == 1 && low(pieces[0], across) - low(t, across) < MAZE_EPS &&
      high(t, across) - high(pieces[0], across) < MAZE_EPS)
    return make_node(tile, p, layer, direction, crossing, kind);
  double edge_lo = std::max(low(p->rect, across), low(t, across));
  double edge_hi = std::min(high(p->rect, across), high(t, across));
  for (const YRECT &piece : pieces) {
    if (std::max(edge_lo, low(piece, across)) - std::min(edge_hi, high(piece, across)) >= MAZE_EPS) continue;
    EXPAND *n = make_node(tile, p, layer, direction, crossing, kind);
    n->flags |= EXP_SPLIT;
    n->rect = n->via_box = piece;
    find_common_edge(n, &n->entry);
    Ydeck_enqueue(deck, n);
  }
  return nullptr;
}

// An axis of an entry box put in order; through a via it is first taken
// again from the two tiles, and a box still inverted is reported.
void order_axis(double &lo, double &hi, bool via, double n1, double n2, double p1, double p2, const char *message) {
  if (lo <= hi) return;
  if (via) {
    lo = std::max(n1, p1), hi = std::min(n2, p2);
    if (lo <= hi) return;
    Ymessage_print2(2, "find_common_edge", "%s", message);
  }
  std::swap(lo, hi);
}

// The cross axis of a hop node's entry box narrowed to the parent's entry
// box, or its end nearer that box when they do not overlap.
void narrow_to_parent(double &e1, double &e2, double p1, double p2) {
  double lo = std::max(e1, p1), hi = std::min(e2, p2);
  if (lo - hi < MAZE_EPS)
    e1 = std::min(lo, hi), e2 = std::max(lo, hi);
  else if (e2 < p1)
    e1 = e2;
  else if (e1 > p2)
    e2 = e1;
  else
    e1 = lo, e2 = hi;
}

}  // namespace

int find_tile_type(YTILE *tile) { return tile && tile->data ? static_cast<TILEDATA *>(tile->data)->flags : 0; }

int find_expandtile_type(EXPAND *node) { return find_tile_type(node->tile); }

void find_common_edge(EXPAND *node, YRECT *box) {
  const YRECT &r = node->rect;
  *box = r;
  const EXPAND *p = node->parent;
  if (!p) return;
  bool via = mz_by_via(node);
  const YRECT &o = via ? p->entry : p->rect;
  box->x1 = std::max(r.x1, o.x1), box->x2 = std::min(r.x2, o.x2);
  box->y1 = std::max(r.y1, o.y1), box->y2 = std::min(r.y2, o.y2);
  order_axis(box->x1, box->x2, via, r.x1, r.x2, p->rect.x1, p->rect.x2, "Vias x coordinates are unexpected.\n");
  order_axis(box->y1, box->y2, via, r.y1, r.y2, p->rect.y1, p->rect.y2, "Vias y coordinates are unexpected.\n");
}

int expand_mcr(double x1, double y1, double x2, double y2) {
  return (std::fabs(x1 - x2) >= MAZE_EPS ? 1 : 0) | (std::fabs(y1 - y2) >= MAZE_EPS ? 2 : 0);
}

int tile_crossing_class(MAZECTX *ctx, TILEDATA *data) {
  if (!data || data->flags < TD_METAL || data->net == ctx->net) return 0;
  if ((rmodeG & RMODE_RELAXED_SEARCH) && (vmodeG & VMODE_CROSS_OBSTACLES) == VMODE_CROSS_OBSTACLES) return 0;
  int net = data->net;
  // Fixed routing cannot be ripped up any more than a net marked so.
  if (net >= 1 && net <= numnetsG && (net_ripup_off(rnet(net)) || net_fixed(net))) return CROSS_RIPUP_OFF;
  if (!(ctx->route_flags & ROUTE_CROSSINGS)) return CROSS_NOT_ALLOWED;
  if (ctx->banned && net >= 0 && (ctx->banned[net / 32] >> (net % 32) & 1)) return CROSS_BANNED;
  return EXP_CLASS_RIPUP;
}

EXPAND *expand_candidate(MAZECTX *ctx, EXPAND *p, YTILE *tile, int layer, int direction, YDECK *deck) {
  RouterTech *tech = router_tech();
  YRECT t = contour_rect(layer, tile);
  // Outside the routing boundary; without a pass, outside the plane proper:
  // the plane's frame, which holds no tile data.
  const YRECT &b = maze_boundaryG;
  if (t.x1 >= b.x2 || t.x2 <= b.x1 || t.y1 >= b.y2 || t.y2 <= b.y1) return nullptr;
  if (bbox_pruneG >= 0 && ctx->net >= 1 && ctx->net <= numnetsG) {
    const RouterNet *n = rnet(ctx->net);
    if (t.x1 >= n->xmax || t.x2 <= n->xmin || t.y1 >= n->ymax || t.y2 <= n->ymin) return nullptr;
  }
  int kind = find_tile_type(tile);
  if (kind & TD_FAT_WIRE) return nullptr;
  bool cross_obstacles =
      (rmodeG & RMODE_RELAXED_SEARCH) && (vmodeG & VMODE_CROSS_OBSTACLES) == VMODE_CROSS_OBSTACLES;
  if (!(kind & TD_PIN)) {
    if ((p->type & TD_NO_JOG) && !same_move(p, direction)) return nullptr;
    if ((kind & (TD_OBS | TD_KEEPIN | TD_RIPUP)) && !cross_obstacles) return nullptr;
    if (tech->direction[layer] & YDIR_PINS_ONLY) return nullptr;
  } else if (kind & TD_NO_JOG) {
    if (!no_jog_pin_admits(p, t, kind, direction)) return nullptr;
  } else if (!no_jog_run_reaches(p, t, direction) || !Yhash_find(mz_searchG.targets, tile)) {
    return nullptr;
  }
  if (kind < TD_METAL && (rmodeG & RMODE_DIRECT_CONTOURS)) return nullptr;
  if (p->parent && p->parent->tile == tile) return nullptr;
  int crossing = tile_crossing_class(ctx, static_cast<TILEDATA *>(tile->data));
  if (crossing & 0x1) return nullptr;
  if (deck && tech->clearances[layer]) return clearance_split(ctx, p, tile, t, layer, direction, crossing, kind, deck);
  return make_node(tile, p, layer, direction, crossing, kind);
}

void process_ripup_tile(MAZECTX *ctx, EXPAND *p, YTILE *ripup, int direction, YDECK *deck) {
  int layer = p->layer;
  YTILEPLANE *plane = tile_plane(PLANE_CONTOUR, layer);
  YRECT r = contour_rect(layer, ripup), area;
  const YRECT &pr = p->rect;
  double edge;
  switch (direction) {
    case DIR_SOUTH:
      edge = r.y1, area = {pr.x1, edge - MAZE_EPS, pr.x2, edge};
      break;
    case DIR_NORTH:
      edge = r.y2, area = {pr.x1, edge, pr.x2, edge + MAZE_EPS};
      break;
    case DIR_WEST:
      edge = r.x1, area = {edge - MAZE_EPS, pr.y1, edge, pr.y2};
      break;
    case DIR_EAST:
      edge = r.x2, area = {edge, pr.y1, edge + MAZE_EPS, pr.y2};
      break;
    default:
      return;
  }
  bool along_y = direction == DIR_NORTH || direction == DIR_SOUTH;
  std::vector<YTILE *> beyond;
  for (YTILE *s = Ytile_enumerate(plane, &area, nullptr); s; s = Ytile_enumerate(plane, &area, s)) {
    YRECT sr;
    Ytile_rect_orient(plane, s, &sr);
    double near = direction == DIR_SOUTH ? sr.y2 : direction == DIR_NORTH ? sr.y1 : direction == DIR_WEST ? sr.x2 : sr.x1;
    if (std::fabs(near - edge) < MAZE_EPS) beyond.push_back(s);
  }
  for (YTILE *s : beyond) {
    EXPAND *n = expand_candidate(ctx, p, s, layer, direction, nullptr);
    if (!n) continue;
    n->flags |= EXP_HOP;
    YRECT &e = n->entry;
    if (along_y) {
      e.y1 = e.y2 = edge;
      narrow_to_parent(e.x1, e.x2, p->entry.x1, p->entry.x2);
    } else {
      e.x1 = e.x2 = edge;
      narrow_to_parent(e.y1, e.y2, p->entry.y1, p->entry.y2);
    }
    if (e.x1 > e.x2 || e.y1 > e.y2) {
      Ymessage_print2(2, "process_ripup_tile", "Error in MCR calculation.\n");
      if (e.x1 > e.x2) std::swap(e.x1, e.x2);
      if (e.y1 > e.y2) std::swap(e.y1, e.y2);
    }
    Ydeck_enqueue(deck, n);
  }
}
