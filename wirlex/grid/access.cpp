// Getting onto the grid from a pin rectangle that holds no grid point: for
// each nearby grid point, a straight or L-shaped gridless piece from the
// rectangle's centre to the point through the free space around them (other
// nets' pins grown by their spacing, obstacles, and in the first try the
// other nets' wiring at the grid points cut out), which becomes a terminal
// node of the search carrying the pieces and their cost.
#include <algorithm>
#include <cmath>

#include "maze.h"
#include "search.h"
#include "ymessage.h"

namespace {

constexpr double kEps = 0.00001;
char kFree;  // the data word of free space in the local plane

RouterTech *tech() { return router_tech(); }

bool free_tile(const YTILE *t) { return t && t->data == &kFree; }

YRECT segment(double ax, double ay, double bx, double by) {
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}
bool is_point(const YRECT &r) { return r.x2 - r.x1 < kEps && r.y2 - r.y1 < kEps; }

// Whether every tile the piece, grown by e, touches is free.
bool clear(YTILEPLANE *plane, const YRECT &piece, double e) {
  YRECT a{piece.x1 - e, piece.y1 - e, piece.x2 + e, piece.y2 + e};
  for (YTILE *t = Ytile_enumerate(plane, &a, nullptr); t; t = Ytile_enumerate(plane, &a, t))
    if (!free_tile(t)) return false;
  return true;
}

// Cuts the other nets' pins and the obstacles of the layer out of the plane.
void cut_shapes(YTILEPLANE *plane, int layer, int net, const YRECT &area, double e) {
  RouterTech *t = tech();
  YRECT a = area;
  std::vector<YRECT> cuts;
  double bw = t->alt_width_on[layer] ? t->alt_half_width[layer] : t->half_width[layer];
  double bh = t->alt_width_on[layer] ? t->alt_half_width_vert[layer] : t->half_width_vert[layer];
  for (YTILE *tile = Ytile_enumerate(rtilesG[layer], &a, nullptr); tile; tile = Ytile_enumerate(rtilesG[layer], &a, tile)) {
    auto *d = static_cast<TILEDATA *>(tile->data);
    if (!d) continue;
    YRECT r;
    Ytile_rect_orient(rtilesG[layer], tile, &r);
    if (d->flags & TD_PIN) {
      if (same_or_equivalent_net(d->net, net)) continue;
      int other = d->net >= 1 && d->net <= numnetsG ? d->net : 0;
      double s[4];
      spacing_table_tp(rtilesG[layer], tile, nullptr, layer, other, s, 0);
      double wx = bw, wy = bh;
      if (other && special_net_width(other, layer) > 0)
        wx = special_net_width(other, layer) / 2, wy = special_net_width_vert(other, layer) / 2;
      cuts.push_back({r.x1 - s[0] - wx + e, r.y1 - s[1] - wy + e, r.x2 + s[2] + wx - e, r.y2 + s[3] + wy - e});
    } else if (d->flags & (TD_OBS | TD_KEEPIN)) {
      cuts.push_back({r.x1 - (bw - e), r.y1 - (bh - e), r.x2 + (bw - e), r.y2 + (bh - e)});
    }
  }
  for (YRECT &c : cuts) Ytile_add(plane, &c, nullptr);
}

// Cuts the other nets' wiring at the grid points of the area out (the
// first try only): their wires, gridless rectangles and via pads, grown by
// the layer's spacing and the piece's half width.
void cut_wiring(YTILEPLANE *plane, int layer, int net, const YRECT &area, double e) {
  RouterTech *t = tech();
  double wx = t->half_width[layer] + t->spacing[layer] - e, wy = t->half_width_vert[layer] + t->spacing[layer] - e;
  UGRL lo = rgrl2ugrl_op({layer, area.x1, area.y1}, 2), hi = rgrl2ugrl_op({layer, area.x2, area.y2}, 1);
  std::vector<YRECT> cuts;
  auto pad = [&](const RouterVia *v, double x, double y) {
    if (const ViaRectangle *r = v ? via_pad_on(v, layer) : nullptr) cuts.push_back({x + r->x1, y + r->y1, x + r->x2, y + r->y2});
  };
  for (int r = std::max(lo.row, 1); r <= std::min(hi.row, rgridMaxRows(layer)); r++)
    for (int c = std::max(lo.col, 1); c <= std::min(hi.col, rgridMaxCols(layer)); c++) {
      UGRL u{layer, r, c};
      RGRIDPOINT *p = rgridGetGrid(&u);
      RGRL at = ugrl2rgrl(&u);
      for (int k = 1, n = rgridPointCount(p); k <= n; k++) {
        int other = rgridPointGetNet(p, k);
        if (same_or_equivalent_net(other, net)) continue;
        double x = at.x, y = at.y;
        if (RGRIDNET *rec = rgridPointGetGridless(p, k)) {
          for (RGRIDRECTNODE *q = rec->rects; q; q = q->next) cuts.push_back(*q->rect);
          for (RGRIDVIANODE *q = rec->vias; q; q = q->next) {
            x = q->placement->x, y = q->placement->y;
            pad(q->placement->via, x, y);
          }
        }
        if (k > 3) continue;
        unsigned bits = rgridPointGetNetBits(p, k);
        for (const YRECT &w : grid_slot_wires(layer, x, y, bits)) cuts.push_back(w);
        for (unsigned side : {GRID_UP, GRID_DOWN}) {
          int via_net;
          if (bits & side) pad(rgridGetVia(p, &u, static_cast<int>(side), &via_net), at.x, at.y);
        }
      }
    }
  for (YRECT &c : cuts) {
    YRECT grown{c.x1 - wx, c.y1 - wy, c.x2 + wx, c.y2 + wy};
    Ytile_add(plane, &grown, nullptr);
  }
}

// The pieces from c to g through the plane, or none.
std::vector<YRECT> pieces_between(YTILEPLANE *plane, double cx, double cy, double gx, double gy, double e) {
  YTILE *tc = Ytile_find(plane, cx, cy), *tg = Ytile_find(plane, gx, gy);
  if (!free_tile(tc) || !free_tile(tg)) return {};
  bool share = std::fabs(cx - gx) < kEps || std::fabs(cy - gy) < kEps;
  auto drop_points = [](std::vector<YRECT> v) {
    v.erase(std::remove_if(v.begin(), v.end(), is_point), v.end());
    return v;
  };
  if (tc == tg) {
    if (share) return {segment(cx, cy, gx, gy)};
    // Horizontal along the lower point, vertical at the higher point's x.
    bool c_lower = cy < gy;
    double ly = c_lower ? cy : gy, hx = c_lower ? gx : cx;
    return {segment(cx, ly, gx, ly), segment(hx, cy, hx, gy)};
  }
  YRECT a, b;
  Ytile_rect_orient(plane, tc, &a);
  Ytile_rect_orient(plane, tg, &b);
  double ox1 = std::max(a.x1, b.x1), ox2 = std::min(a.x2, b.x2), oy1 = std::max(a.y1, b.y1), oy2 = std::min(a.y2, b.y2);
  if (ox1 <= ox2 + kEps && oy1 <= oy2 + kEps) {
    double bx, by;
    if (cx >= ox1 - kEps && cx <= ox2 + kEps)
      bx = cx, by = gy;
    else if (gx >= ox1 - kEps && gx <= ox2 + kEps)
      bx = gx, by = cy;
    else {
      Ymessage_print2(YMSG_ERROR, "route_obj_to_grid", "Unexpected case.  Please report\n");
      return {};
    }
    return drop_points({segment(cx, cy, bx, by), segment(bx, by, gx, gy)});
  }
  std::vector<std::vector<YRECT>> tries;
  if (share)
    tries.push_back({segment(cx, cy, gx, gy)});
  else {
    tries.push_back(drop_points({segment(cx, cy, cx, gy), segment(cx, gy, gx, gy)}));
    tries.push_back(drop_points({segment(cx, cy, gx, cy), segment(gx, cy, gx, gy)}));
  }
  for (auto &t : tries)
    if (std::all_of(t.begin(), t.end(), [&](const YRECT &p) { return clear(plane, p, e); })) return t;
  return {};
}

// Whether a grid point of the layer lies in the rectangle, edges included.
bool holds_grid_point(const YRECT &R, int layer) {
  RGRIDPOINT *p = rgrid_rect_find_grid(&R, layer);
  if (!p) return false;
  UGRL u = rgrid2ugrl(p);
  RGRL at = ugrl2rgrl(&u);
  return at.x >= R.x1 - kEps && at.x <= R.x2 + kEps && at.y >= R.y1 - kEps && at.y <= R.y2 + kEps;
}

}  // namespace

ASTARNODE *route_obj_to_grid(ROUTEREQ *r, void *o, const YRECT &R, int layer, const UGRL &g, int mode) {
  RouterTech *t = tech();
  RGRL at = ugrl2rgrl(&g);
  double gx = at.x, gy = at.y, hw = t->half_width[layer], hh = t->half_width_vert[layer];
  YRECT W{std::min(R.x1, gx - hw), std::min(R.y1, gy - hh), std::max(R.x2, gx + hw), std::max(R.y2, gy + hh)};
  double grow = t->width[layer] / 2 + t->spacing[layer];
  YRECT A{W.x1 - grow, W.y1 - grow, W.x2 + grow, W.y2 + grow};
  double e = grid_half_width();
  YTILEPLANE *plane = _Ytile_init(nullptr, 0, 0, 0);
  Ytile_add(plane, &W, &kFree);
  cut_shapes(plane, layer, r->net, A, e);
  if (mode == 0) cut_wiring(plane, layer, r->net, A, e);
  double cx = (R.x1 + R.x2) / 2, cy = (R.y1 + R.y2) / 2;
  std::vector<YRECT> pieces = pieces_between(plane, cx, cy, gx, gy, e);
  Ytile_free(plane);
  if (pieces.empty()) return nullptr;
  ASTARNODE *n = astar_node(&r->state, r, g);
  n->direction = GR_TERMINAL;
  n->object = o;
  GridPiece **end = &n->pieces;
  n->bends = static_cast<int>(pieces.size()) - 1;
  n->conn = bend_costG * n->bends;
  for (const YRECT &s : pieces) {
    *end = new GridPiece{s, nullptr, nullptr};
    end = &(*end)->next;
    double dx = std::fabs(R.x2 - s.x1), dy = std::fabs(R.y2 - s.y1);
    n->conn += dx + dy + calc_layer_cost(layer, dx, dy);
  }
  return n;
}

int astar_access_nodes(ROUTEREQ *r, const std::vector<void *> &objects, std::vector<ASTARNODE *> *nodes) {
  RouterTech *t = tech();
  for (void *o : objects) {
    auto it = r->objects.find(o);
    unsigned word = it == r->objects.end() ? 0 : it->second;
    if (!(word & GR_OBJ_NO_ACCESS) || !(word & GR_OBJ_REAL)) continue;
    unsigned type = word & GR_OBJ_MASK;
    int layer = static_cast<int>(type & ~GR_OBJ_TILE);
    if (type == GR_OBJ_POINT || type == GR_OBJ_VIA || layer < 1 || layer > t->nrouting) continue;
    YRECT R;
    if (type & GR_OBJ_TILE)
      Ytile_rect_orient(rtilesG[layer], static_cast<YTILE *>(o), &R);
    else
      R = *static_cast<YRECT *>(o);
    if (holds_grid_point(R, layer)) continue;
    UGRL lo = rgrl2ugrl_op({layer, R.x1, R.y1}, 2), hi = rgrl2ugrl_op({layer, R.x2, R.y2}, 1);
    for (int c = lo.col - 1; c <= hi.col + 1; c++)
      for (int row = lo.row - 1; row <= hi.row + 1; row++) {
        UGRL g{layer, row, c};
        if (!rgridExists(&g)) continue;  // candidates beyond the grid's edge
        ASTARNODE *n = route_obj_to_grid(r, o, R, layer, g, 0);
        if (!n && r->state.ripup && (n = route_obj_to_grid(r, o, R, layer, g, 1))) n->flags |= ASN_CROSSES;
        if (n) nodes->push_back(n);
      }
    r->access.emplace(o, word);
  }
  return static_cast<int>(nodes->size());
}
