// Routing read from a routing file, turned into grid occupancy: the
// rectangles mark the grid points they cover as restored for their net,
// neighbouring restored points whose connection the net's metal covers are
// joined with direction bits, the metal those bits (and the vias on the
// grid) explain is cut out of the real planes, and what is left is
// attached to the grid as gridless rectangles.  A net's grid routing goes
// back into the real planes before the routing file is written.
#include <algorithm>
#include <unordered_set>

#include "grid.h"
#include "maze.h"
#include "search.h"
#include "ymessage.h"

namespace {

RouterTech *tech() { return router_tech(); }

void tile_of(int layer, YRECT r, int net) { epstile_create_back(PLANE_REAL, layer, &r, net, TD_METAL, 0); }

bool has_direction(int layer) { return tech()->direction[layer] & 0xf; }

// Whether every tile of the layer's real plane in the area is the net's.
bool covered(const YRECT &area, int layer, int net) {
  YTILEPLANE *plane = rtilesG[layer];
  YRECT a = area;
  for (YTILE *t = Ytile_enumerate(plane, &a, nullptr); t; t = Ytile_enumerate(plane, &a, t)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    if (!d || !same_or_equivalent_net(d->net, net)) return false;
  }
  return true;
}

// The via's point on its lower layer: the last grid point within the grid
// half width of (x, y), columns outer and rows inner; null when none.
RGRIDPOINT *via_point(const RouterVia *v, double x, double y) {
  const double g = grid_half_width();
  RGRIDPOINT *found = nullptr;
  rgrid_points_in(v->lower, {x - g, y - g, x + g, y + g}, [&](RGRIDPOINT *p) { found = p; });
  return found;
}

// A via of the net as bits at a point and the point above it.
void grid_via(RGRIDPOINT *p, RouterVia *v, int net) {
  rgridPointSetBits(p, GRID_RESTORED | GRID_UP, net, v);
  UGRL u = rgrid2ugrl(p), up;
  if (rgridAdjUgrl(&u, &up, GR_UP))
    if (RGRIDPOINT *q = rgridExists(&up)) rgridPointSetBits(q, GRID_RESTORED | GRID_DOWN, net, v);
}

// Pass 1: restored points joined to their restored neighbours where the
// net's metal covers the way between them.
void join_restored(int layer) {
  const double w = tech()->half_width[layer];
  RGRID *g = rgridG[layer];
  for (int row = 1; row <= g->rows; row++)
    for (int col = 1; col <= g->cols; col++) {
      UGRL u{layer, row, col};
      RGRIDPOINT *p = rgridGetGrid(&u);
      if (!(p->flags & GRID_RESTORED)) continue;
      RGRL at = ugrl2rgrl(&u);
      for (int e = 1; e <= rgridPointCount(p); e++) {
        int net = rgridPointGetNet(p, e);
        if (!net) break;
        for (const GridSide &s : kGridSides) {
          if (s.direction >= GR_UP) continue;
          UGRL v;
          if (!rgridAdjUgrl(&u, &v, s.direction)) continue;
          RGRIDPOINT *q = rgridExists(&v);
          if (!q) continue;
          RGRL to = ugrl2rgrl(&v);
          YRECT way{std::min(at.x, to.x), std::min(at.y, to.y), std::max(at.x, to.x), std::max(at.y, to.y)};
          if (s.direction <= GR_SOUTH)
            way.x1 -= w, way.x2 += w;
          else
            way.y1 -= w, way.y2 += w;
          if (!covered(way, layer, net)) continue;
          rgridPointSetBits(p, s.bit, net, nullptr);
          rgridPointSetBits(q, s.opposite, net, nullptr);
        }
      }
    }
}

// Pass 2: the metal of the points' bits cut out of the real planes.
void cut_explained(int layer) {
  RGRID *g = rgridG[layer];
  for (int row = 1; row <= g->rows; row++)
    for (int col = 1; col <= g->cols; col++) {
      UGRL u{layer, row, col};
      RGRIDPOINT *p = rgridGetGrid(&u);
      p->flags &= ~GRID_RESTORED;
      RGRL at = ugrl2rgrl(&u);
      for (int e = 1; e <= std::min(rgridPointCount(p), 3); e++) {
        unsigned bits = rgridPointGetNetBits(p, e);
        for (YRECT r : grid_slot_wires(layer, at.x, at.y, bits)) Ytile_add(rtilesG[layer], &r, nullptr);
        int pos = (bits & GRID_UP) ? rgridViaIndex(p, e) : 0;
        if (pos >= 1 && pos <= tech()->up_via_count[layer]) {
          const RouterVia *v = tech()->up_vias[layer][pos];
          for (int l : {v->lower, v->upper}) {
            const ViaRectangle *pad = via_pad_on(v, l);
            YRECT r{at.x + pad->x1, at.y + pad->y1, at.x + pad->x2, at.y + pad->y2};
            Ytile_add(rtilesG[l], &r, nullptr);
          }
        }
      }
    }
}

// A via tile of a cut layer: entered at the one grid point of the lower
// layer its rectangle holds, as the via whose up-list position the tile's
// flags give (the only one when the layer has one).
void cut_layer_via(const YRECT &r, int cut, int net, int flags) {
  RouterTech *t = tech();
  const int lower = t->cut_vias[cut][1]->lower;
  if (t->up_via_count[lower] < 1) return;
  int points = 0;
  RGRIDPOINT *last = nullptr;
  rgrid_points_in(lower, r, [&](RGRIDPOINT *p) {
    points++;
    last = p;
  });
  if (points != 1) return;
  RouterVia *via = t->up_vias[lower][1];
  if (t->up_via_count[lower] >= 2) {
    RouterVia *match = nullptr;
    for (int i = 1; i <= t->up_via_count[lower] && !match; i++)
      if (t->up_vias[lower][i]->ordinal == (flags & 0xf)) match = t->up_vias[lower][i];
    if (match)
      via = match;
    else
      Ymessage_print2(YMSG_WARNING, "convert_via", "Can't distinguish oversized via.\n");
  }
  grid_via(last, via, net);
}

// The routing tiles of nets on a layer's real plane with any of the flags,
// never a pin's.
std::vector<std::pair<YRECT, const TILEDATA *>> net_tiles(int layer, int flags) {
  std::vector<std::pair<YRECT, const TILEDATA *>> found;
  YTILEPLANE *plane = rtilesG[layer];
  if (!plane) return found;
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) {
    auto *d = static_cast<const TILEDATA *>(t->data);
    if (!d || !(d->flags & flags) || (d->flags & TD_PIN) || d->net < 1 || d->net > numnetsG) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    found.emplace_back(r, d);
  }
  return found;
}

// Pass 3: the net metal the grid's bits do not explain, as gridless
// rectangles of the points under it.
void attach_rest(int layer) {
  for (auto &[r, d] : net_tiles(layer, TD_METAL | TD_VIA)) {
    UGRL u = rgrl2ugrl({layer, r.x1, r.y1});
    if (RGRIDPOINT *p = rgridExists(&u)) grAddGridlessGrids(p, GRID_GRIDLESS, d->net, &r);
  }
}

}  // namespace

std::vector<YRECT> grid_slot_wires(int layer, double x, double y, unsigned bits) {
  double w = router_tech()->half_width[layer];
  double hx = ginfoG->half_x[layer] - w, hy = ginfoG->half_y[layer] - w;
  std::vector<YRECT> out;
  if (bits & GRID_NORTH) out.push_back({x - w, y - w, x + w, y + hy + w});
  if (bits & GRID_SOUTH) out.push_back({x - w, y - hy - w, x + w, y + w});
  if (bits & GRID_EAST) out.push_back({x - w, y - w, x + hx + w, y + w});
  if (bits & GRID_WEST) out.push_back({x - hx - w, y - w, x + w, y + w});
  return out;
}

void grid_entry_to_tiles(RGRIDPOINT *p, int e, std::unordered_set<const void *> *done) {
  RouterTech *t = router_tech();
  UGRL u = rgrid2ugrl(p);
  RGRL at = ugrl2rgrl(&u);
  const int l = u.layer, net = rgridPointGetNet(p, e);
  if (RGRIDNET *rec = rgridPointGetGridless(p, e)) {
    for (RGRIDRECTNODE *q = rec->rects; q; q = q->next)
      if (done->insert(q->rect).second) tile_of(l, *q->rect, net);
    for (RGRIDVIANODE *q = rec->vias; q; q = q->next)
      if (q->placement->via->lower == l && done->insert(q->placement).second)
        _create_via(PLANE_REAL, q->placement->via, q->placement->x, q->placement->y, net, 0);
  }
  // The wires of the slot bits go too where the entry also holds gridless
  // geometry: an access piece ends at the point, and the point's half
  // wires join it to the neighbours.
  if (e > 3) return;
  unsigned bits = rgridPointGetNetBits(p, e);
  for (const YRECT &r : grid_slot_wires(l, at.x, at.y, bits)) tile_of(l, r, net);
  if (bits & GRID_UP) {
    int pos = rgridViaIndex(p, e);
    if (pos >= 1 && pos <= t->up_via_count[l]) _create_via(PLANE_REAL, t->up_vias[l][pos], at.x, at.y, net, 0);
  }
}

void grPathConvertRouting() {
  if (!ginfoG) return;
  std::unordered_set<const void *> done;  // shared gridless copies, converted once
  for (int l = 1; l <= router_tech()->nrouting; l++)
    for (RGRIDPOINT *p = rgrid_enumerate(l, nullptr); p; p = rgrid_enumerate(l, p))
      for (int e = 1, n = rgridPointCount(p); e <= n; e++) grid_entry_to_tiles(p, e, &done);
}

void grWriteGridToPlanes() {
  if (!ginfoG) return;
  const int n = tech()->nrouting;
  // The obstacle marks are taken again from the planes the routing joins.
  for (int l = 1; l <= n; l++)
    for (RGRIDPOINT *p = rgrid_enumerate(l, nullptr); p; p = rgrid_enumerate(l, p)) p->flags &= ~GRID_OBSTACLE;
  grPathConvertRouting();
  for (int l = 1; l <= tech()->nlayers; l++)
    if (rtilesG[l]) Ytile_build_lookup(rtilesG[l]);
  rgridMapObstacles();
}

void convert_to_grid(int rebuild) {
  if (rebuild) {
    grRestoreFree(0);
    grRestoreInit();
  }
  if (!ginfoG) return;
  RouterTech *t = tech();
  for (int l = 1; l <= t->nrouting; l++)
    for (auto &[r, d] : net_tiles(l, TD_METAL | TD_VIA)) grConvertGeom(&r, l, d->net, 1);
  for (int l = t->nrouting + 1; l <= t->nlayers; l++)
    if ((t->layer_type[l] & YLAYER_CUT) && t->cut_via_count[l] >= 1)
      for (auto &[r, d] : net_tiles(l, TD_VIA)) cut_layer_via(r, l, d->net, d->flags);
  grConvertToGridKeepingPlanes();
  umodeG |= UMODE_GRID_IN_USE | UMODE_CHANGED;
}

void rgrid_convert_to_tiles() {
  grPathConvertRouting();
  rgridFree();
  convert_to_contours(nullptr);
}

void grConvertGeom(YRECT *rect, int layer, int net, int fallback) {
  if (!ginfoG || layer < 1 || layer > tech()->nrouting || net < 1 || net > numnetsG) return;
  const YRECT &r = *rect;
  bool marked = false;
  rgrid_points_in(layer, r, [&](RGRIDPOINT *p) {
    rgridPointRestoreBits(p, net);
    marked = true;
  });
  if (marked || !fallback) return;
  UGRL u = rgrl2ugrl({layer, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2});
  RGRIDPOINT *p = rgridExists(&u);
  if (!p) return;
  const double w = tech()->half_width[layer];
  RGRL at = ugrl2rgrl(&u);
  if (covered({at.x - w, at.y - w, at.x + w, at.y + w}, layer, net)) rgridPointRestoreBits(p, net);
}

void grRestoreVia(RouterVia *via, double x, double y, int net) {
  if (!ginfoG || !via || net < 1 || net > numnetsG) return;
  if (RGRIDPOINT *p = via_point(via, x, y)) {
    grid_via(p, via, net);
    return;
  }
  UGRL u = rgrl2ugrl({via->lower, x, y});
  if (RGRIDPOINT *p = rgridExists(&u)) grRestoreGridlessVia(p, via, net, x, y);
}

void grConvertToGrid() {
  if (!ginfoG) return;
  const int n = tech()->nrouting;
  for (int l = 1; l <= n; l++)
    if (has_direction(l)) join_restored(l);
  for (int l = 1; l <= tech()->nlayers; l++)
    if (rtilesG[l]) rtilesG[l]->flag = 0;
  for (int l = 1; l <= n; l++)
    if (has_direction(l)) cut_explained(l);
  for (int l = 1; l <= n; l++) {
    rtilesG[l]->flag = 1;
    if (has_direction(l)) attach_rest(l);
  }
}

void grConvertToGridKeepingPlanes() {
  grConvertToGrid();
  grPathConvertRouting();
}

void grRestoreGriddedNet(int net) {
  if (!ginfoG) return;
  std::unordered_set<const void *> done;
  for (int l = 1; l <= tech()->nrouting; l++)
    for (RGRIDPOINT *p = rgrid_enumerate(l, nullptr); p; p = rgrid_enumerate(l, p))
      if (int e = rgridPointContainsNetIndex(p, net)) grid_entry_to_tiles(p, e, &done);
}
