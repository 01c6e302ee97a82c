// The bloat test: the contour planes must hold the halo of every shape, its
// spacing plus the wire's half width, once the contour router has bloated
// them.
#include "checks.h"
#include "ymessage.h"

using namespace verify_detail;

// Grows each rectangle enumerated from a tile by its halo and walks the layer's contour plane over
// the grown window; the first tile there without data fails the shape. The answer is 1 for a
// failing tile and 0 otherwise, also for the tiles and modes the early returns leave out. A
// finding goes to the store when there is one and is printed when there is none.
int verify_bloat_tile(drc_database *store, YTILEPLANE *plane, YTILE *tile) {
  if (!(umodeG & UMODE_CONTOURS_BUILT) || routerG != 1) return 0;
  TILEDATA *d = data_of(tile);
  if (!d || d->flags == TD_RIPUP || (d->flags & TD_KEEPIN)) return 0;
  RouterTech *t = router_tech();
  const int L = d->layer;
  if (L < 1 || L > t->nrouting) return 0;
  const int n = d->net >= 1 && d->net <= numnetsG ? d->net : 0;
  if (n && rnet(n)->contour_state == 1) return 0;
  const double hx = t->half_width[L], hy = t->half_width_vert[L], eps = t->eps;
  FatEnumContext context = {};
  context.mode = (d->flags & TD_PIN) ? 0x2 : 0;
  YRECT out;
  for (YRECT *r = nullptr; (r = fat_tile_enum2(tile, &out, r, &context));) {
    YRECT P = plane->transposed ? YRECT{r->y1, r->x1, r->y2, r->x2} : *r;
    double halo[4] = {hx, hy, hx, hy};
    if (!(d->flags & TD_OBS)) {
      double s[4];
      spacing_table_rect(&P, L, n, s, 0);
      for (int k = 0; k < 4; k++) halo[k] += s[k] - eps;
    }
    // Every side gives up one eps, and a side with spacing has already given up one more: half
    // width 0.1, spacing 0.2 and eps 0.001 make a halo of 0.298.
    for (double &h : halo) h -= eps;
    YRECT E{P.x1 - halo[0], P.y1 - halo[1], P.x2 + halo[2], P.y2 + halo[3]};
    bool failed = false;
    for_tiles(ctilesG[L], E, [&](YTILE *c, const YRECT &cr) {
      if (c->data) return true;
      failed = true;
      if (store) {
        RouterViolation *v = verify_new_violation(store, VIO_BLOAT);
        v->x1 = cr.x1, v->y1 = cr.y1, v->x2 = cr.x2, v->y2 = cr.y2;
        v->data1 = d, v->rlayer1 = L;
        YRECT area;
        calc_error_area(&cr, &E, &area);
        verify_store_add(store, &area, v);
      } else {
        Ymessage_print2(YMSG_ERROR, "verify_bloat", "Failure at (%s %s) (%s %s) layer:%s\n",
                        verify_length(cr.x1).c_str(), verify_length(cr.y1).c_str(), verify_length(cr.x2).c_str(),
                        verify_length(cr.y2).c_str(), router_layer_name(L));
      }
      return false;
    });
    if (failed) return 1;
  }
  return 0;
}
