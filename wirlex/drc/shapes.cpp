// Checks of single shapes: the manufacturing grid and the metal about each
// via.
#include <cmath>

#include "checks.h"
#include "ymessage.h"

using namespace verify_detail;

// Returns 1 if some shape on the routing layers has a side off the manufacturing grid, else 0. A
// grid of 0 or less means there is none to check. The unnamed argument is unused.
int verify_grid(YTILEPLANE **planes, drc_database *store, int, int net) {
  const double g = router_tech()->mgrid;
  if (g <= 0) return 0;
  int found = 0;
  for_data_tiles(planes, 1, router_tech()->nrouting, net, [&](int layer, YTILE *t, const YRECT &r) {
    TILEDATA *d = data_of(t);
    if (d->flags == TD_RIPUP || (d->flags & TD_OBS) || d->flags == TD_KEEPIN) return;
    // Each side is tested by itself, so a shape of the right size in the wrong place is found too.
    if (!off_grid(r.x1, g) && !off_grid(r.y1, g) && !off_grid(r.x2, g) && !off_grid(r.y2, g)) return;
    found = 1;
    if (store) {
      store_one(store, VIO_OFFGRID, r, d, layer);
      return;
    }
    Ymessage_print2(YMSG_ERROR, "verify_grid", "net:%d layer:%s\n", d->net, router_layer_name(layer));
    verify_print_position(r, false);
  });
  return found;
}

// Returns the number of cut layers with a bad via. It tests its switch itself because
// verify_routes calls it without doing so.
int verify_vias(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  if (!(emodeG & EMODE_VIA)) return 0;
  RouterTech *t = router_tech();
  int layers = 0;
  for (int layer = 1; layer <= t->nlayers; layer++) {
    if (!cut_layer(layer)) continue;
    int found = 0;
    for_data_tiles(planes, layer, layer, net, [&](int, YTILE *tile, const YRECT &r) {
      TILEDATA *d = data_of(tile);
      if (!d->net || ((d->flags & TD_PIN) && !pin_errors())) return;
      RouterVia *v = via_type(layer, d->flags, 1);
      if (!v) return;
      const ViaRectangle *encl[2] = {&v->lower_encl, &v->upper_encl};
      const int sides[2] = {v->lower, v->upper};
      int kind = 0, other = 0;
      YRECT hit{};
      // The lower side comes first and the first fault ends the search, so a via gives at most one
      // finding.
      for (int k = 0; k < 2 && !kind; k++) {
        const ViaRectangle &e = *encl[k];
        // The enclosure values are offsets from the cut's sides: a cut at 10..12 with -1 and 1
        // needs metal over 9..13.
        YRECT area{r.x1 + e.x1, r.y1 + e.y1, r.x2 + e.x2, r.y2 + e.y2};
        for_tiles(planes[sides[k]], area, [&](YTILE *m, const YRECT &mr) {
          TILEDATA *md = data_of(m);
          // Tested before the nets, so an obstruction counts as missing cover whatever its net.
          if (!md || (md->flags & TD_OBS))
            kind = VIO_VIA_COVER;
          else if (md->net != d->net &&
                   !((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(md->net, d->net)))
            kind = VIO_VIA_SHORT, other = md->net;
          // Set for every tile, and the search stops at a fault, so it ends as the offending tile.
          hit = mr;
          return kind == 0;
        });
      }
      if (!kind) return;
      found = 1;
      verify_add_net(nets, d->net);
      if (store) {
        RouterViolation *x = verify_new_violation(store, kind);
        x->x1 = r.x1, x->y1 = r.y1, x->x2 = r.x2, x->y2 = r.y2;
        x->data1 = d, x->shape2 = hit, x->rlayer1 = layer;
        // Holds the other net's number, or 0 for missing cover, in place of a pointer, so it must
        // never be dereferenced.
        x->ref = reinterpret_cast<void *>(static_cast<intptr_t>(other));
        verify_store_add(store, &r, x);
      } else if (!nets) {
        if (kind == VIO_VIA_COVER)
          Ymessage_print2(YMSG_ERROR, "verify_via", "net:%s (%d) uncovered\n", full_netname(d->net), d->net);
        else
          Ymessage_print2(YMSG_ERROR, "verify_via", "net:%s (%d) via short to net:%s (%d)\n", full_netname(d->net),
                          d->net, full_netname(other), other);
        verify_print_position(r, false);
      }
    });
    layers += found;
  }
  return layers;
}
