// Spacing checks: shapes of different nets closer than their spacing, and
// gaps between shapes of one net that its own metal does not fill.
#include <algorithm>
#include <cmath>

#include "checks.h"
#include "ymessage.h"

using namespace verify_detail;

namespace {

// A violation between a tile's shape s and a neighbour's shape r, stored
// over the area between them.
void store_pair(drc_database *store, int kind, const YRECT &s, const YRECT &r, TILEDATA *d, TILEDATA *e, YTILE *tile,
                YTILE *n, int layer) {
  RouterViolation *v = verify_new_violation(store, kind);
  v->x1 = s.x1, v->y1 = s.y1, v->x2 = s.x2, v->y2 = s.y2;
  v->data1 = d, v->shape2 = r, v->data2 = e, v->ref = tile, v->ref2 = n;
  v->rlayer1 = v->rlayer2 = layer;
  YRECT area;
  calc_error_area(&s, &r, &area);
  verify_store_add(store, &area, v);
}

// The shape of a tile and its spacings two epsilons short of the rule.
void shape_and_spacings(YTILEPLANE *plane, YTILE *tile, int layer, int net, YRECT *shape, double sp[4]) {
  emodeG &= ~EMODE_FAT_INSULATORS;
  spacing_table_tp(plane, tile, shape, layer, net, sp, 2);
  emodeG |= EMODE_FAT_INSULATORS;
}

// How far a neighbour's metal runs along the shape, on the axis where the
// two lie apart (`apart_in_y`).  A neighbour tile is often one piece of a
// longer shape (a wire and the pads and filled notches beside it), and the
// table's run is the whole shape's: the longest overlap of the shape with
// a uniform wire area holding the tile.
double neighbour_run(YTILEPLANE *plane, YTILE *n, const YRECT &s, bool apart_in_y) {
  emodeG &= ~EMODE_FAT_INSULATORS;
  YTILE_LUASTATE state = {nullptr};
  YRECT area, *r = nullptr;
  double run = 0;
  while ((r = Ytile_LUA_enum(n, &area, r, &state, nullptr, fat_tile_cmp))) {
    const YRECT a = plane && plane->transposed ? YRECT{r->y1, r->x1, r->y2, r->x2} : *r;
    run = std::max(run, apart_in_y ? std::min(a.x2, s.x2) - std::max(a.x1, s.x1)
                                   : std::min(a.y2, s.y2) - std::max(a.y1, s.y1));
  }
  emodeG |= EMODE_FAT_INSULATORS;
  return run;
}

YRECT grown(const YRECT &s, const double sp[4]) { return {s.x1 - sp[0], s.y1 - sp[1], s.x2 + sp[2], s.y2 + sp[3]}; }

double gap(double a1, double a2, double b1, double b2) { return std::max(a1, b1) - std::min(a2, b2); }

bool pin_only_shape(YTILEPLANE *plane, YTILE *tile, const YRECT &own, const YRECT &shape) {
  if (!(data_of(tile)->flags & TD_PIN)) return false;
  if (shape.x1 >= own.x1 && shape.y1 >= own.y1 && shape.x2 <= own.x2 && shape.y2 <= own.y2) return true;
  bool pins = true;
  for_tiles(plane, shape, [&](YTILE *t, const YRECT &) {
    if (t->data && !(data_of(t)->flags & TD_PIN)) pins = false;
    return pins;
  });
  return pins;
}

}  // namespace

YTILE *verify_spacing(YTILEPLANE **planes, drc_database *store, YTILE *tile, int print, NetSet *nets) {
  TILEDATA *d = data_of(tile);
  if (!d || flags_skip_spacing(d->flags)) return nullptr;
  const int layer = d->layer;
  YTILEPLANE *plane = planes[layer];
  YRECT own, s;
  Ytile_rect_orient(plane, tile, &own);
  double sp[4];
  shape_and_spacings(plane, tile, layer, d->net, &s, sp);
  const double sx = sp[0], sy = sp[1];
  const bool pin_only = pin_only_shape(plane, tile, own, s);
  const bool euclidean = emodeG & EMODE_EUCLIDEAN_CHECK;
  const bool table = router_tech()->spacing_rec[layer] && router_tech()->spacing_rec[layer]->table;
  YTILE *found = nullptr;
  for_tiles(plane, grown(s, sp), [&](YTILE *n, const YRECT &r) {
    TILEDATA *e = data_of(n);
    if (!e || flags_skip_spacing(e->flags) || e->net == d->net) return true;
    if ((e->flags & TD_PIN) && !(emodeG & EMODE_GLOBAL) && verify_global_net(e->net)) return true;
    if ((e->flags & TD_PIN) && !pin_errors() && pin_only) return true;
    const double gx = gap(r.x1, r.x2, s.x1, s.x2), gy = gap(r.y1, r.y2, s.y1, s.y2);
    if (euclidean && gx > 0 && gy > 0 && gx * gx + gy * gy >= sx * sy) return true;
    if ((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(d->net, e->net)) return true;
    if (table) {
      double width = std::max(std::min(s.x2 - s.x1, s.y2 - s.y1), std::min(r.x2 - r.x1, r.y2 - r.y1));
      auto clear_at = [&](double run) {
        const double required = spacing_table_lookup(layer, width, run);
        return required <= gx || required <= gy;
      };
      // Side by side, the run is measured along the neighbour's whole
      // shape where the longest run would ask more.
      const bool side_by_side = (gx > 0) != (gy > 0) && std::min(gx, gy) < 0;
      if (clear_at(std::max(0.0, -std::min(gx, gy))) &&
          (!side_by_side || clear_at(YTILE_MAX) || clear_at(neighbour_run(plane, n, s, gy > 0))))
        return true;
    }
    found = n;
    verify_add_net(nets, d->net);
    verify_add_net(nets, e->net);
    if (store) {
      store_pair(store, VIO_SPACING, s, r, d, e, tile, n, layer);
    } else if (print) {
      Ymessage_print2(YMSG_ERROR, "verify_spacing", "nets: %s (%d) & %s (%d) xdist:%s ydist:%s layer:%s\n",
                      full_netname(d->net), d->net, full_netname(e->net), e->net, verify_length(gx).c_str(),
                      verify_length(gy).c_str(), router_layer_name(layer));
      verify_print_position(s, false);
      verify_print_position(r, true);
    }
    return true;
  });
  return found;
}

namespace {

// The gap rectangle between two shapes; touching shapes get one epsilon on
// each side (and `touching` is set).
YRECT gap_rect(const YRECT &a, const YRECT &b, bool *touching) {
  const double eps = router_tech()->eps;
  auto axis = [&](double a1, double a2, double b1, double b2, double &lo, double &hi) {
    double g = std::max(a1, b1) - std::min(a2, b2);
    if (g > 0)
      lo = std::min(a2, b2), hi = std::max(a1, b1);
    else if (g < 0)
      lo = std::max(a1, b1), hi = std::min(a2, b2);
    else
      lo = std::max(a1, b1) - eps, hi = std::min(a2, b2) + eps, *touching = true;
  };
  YRECT r;
  axis(a.x1, a.x2, b.x1, b.x2, r.x1, r.x2);
  axis(a.y1, a.y2, b.y1, b.y2, r.y1, r.y2);
  return r;
}


// Whether the net's own metal about the two tiles fills the gap between them.
bool samenet_gap_bridged(int layer, int net, const YRECT &a, const YRECT &b) {
  YTILEPLANE *scratch = verify_planesG[layer];
  YRECT box{std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
  TILEDATA *metal = tiledata(TD_METAL, layer, net);
  for_tiles(rtilesG[layer], box, [&](YTILE *t, const YRECT &r) {
    if (t->data && data_of(t)->net == net) {
      YRECT c = r;
      Ytile_add(scratch, &c, metal);
    }
    return true;
  });
  const double m = common_spacing(layer, net, 0);
  bool bridged = true;
  for_tiles(scratch, a, [&](YTILE *v1, const YRECT &r1) {
    if (!v1->data) return true;
    for_tiles(scratch, b, [&](YTILE *v2, const YRECT &r2) {
      if (!v2->data) return true;
      bool touching = false;
      const double gx = gap(r1.x1, r1.x2, r2.x1, r2.x2), gy = gap(r1.y1, r1.y2, r2.y1, r2.y2);
      if ((gx > 0 && gx >= m) || (gy > 0 && gy >= m)) return true;
      for_tiles(scratch, gap_rect(r1, r2, &touching), [&](YTILE *t, const YRECT &) {
        if (!t->data) bridged = false;
        return bridged;
      });
      return bridged;
    });
    return bridged;
  });
  Ytile_empty(scratch);
  return bridged;
}

int samenet_interspace(YTILE *tile, const YRECT &own, drc_database *store, NetSet *nets) {
  TILEDATA *d = data_of(tile);
  const int layer = d->layer;
  YTILEPLANE *plane = rtilesG[layer];
  YRECT s;
  double sp[4];
  shape_and_spacings(plane, tile, layer, d->net, &s, sp);
  const double sx = sp[0], sy = sp[1];
  int found = 0;
  for_tiles(plane, grown(s, sp), [&](YTILE *n, const YRECT &r) {
    TILEDATA *e = data_of(n);
    if (n == tile || !e || e->flags == TD_RIPUP || e->flags == TD_KEEPIN || !same_or_equivalent_net(d->net, e->net)) return true;
    const double gx = gap(s.x1, s.x2, r.x1, r.x2), gy = gap(s.y1, s.y2, r.y1, r.y2);
    const double cx = std::max(gx, 0.0), cy = std::max(gy, 0.0);
    if (cx == 0 && cy == 0) return true;
    if ((d->flags & TD_OBS) || (e->flags & TD_OBS)) return true;
    if ((emodeG & EMODE_EUCLIDEAN_CHECK) && cx > 0 && cy > 0 && cx * cx + cy * cy >= sx * sy) return true;
    if (std::fabs(r.x1 - s.x1) < kTie ? r.y1 < s.y1 : r.x1 < s.x1) return true;
    bool touching = false;
    YRECT g = gap_rect(s, r, &touching);
    int data_tiles = 0;
    bool space = false;
    for_tiles(plane, g, [&](YTILE *t, const YRECT &) {
      if (t->data)
        data_tiles++;
      else
        space = true;
      return touching || !space;
    });
    if (!space || (touching && data_tiles > 0) || samenet_gap_bridged(layer, d->net, own, r)) return true;
    found = 1;
    verify_add_net(nets, d->net);
    if (store) {
      store_pair(store, VIO_INTRASPACE, s, r, d, e, tile, n, layer);
    } else if (!nets) {
      Ymessage_print2(YMSG_ERROR, "verify_samenet_interspace", "nets:%s (%d) xdist:%s ydist:%s layer:%s\n",
                      full_netname(d->net), d->net, verify_length(gx).c_str(), verify_length(gy).c_str(),
                      router_layer_name(layer));
      verify_print_position(s, false);
      verify_print_position(r, true);
    }
    return true;
  });
  return found;
}

}  // namespace

int verify_intraspace(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  int found = 0;
  for_data_tiles(planes, 1, router_tech()->nrouting, net, [&](int, YTILE *t, const YRECT &r) {
    int flags = data_of(t)->flags;
    if (flags & (TD_OBS | TD_KEEPIN)) return;
    found |= samenet_interspace(t, r, store, nets);
  });
  return found;
}
