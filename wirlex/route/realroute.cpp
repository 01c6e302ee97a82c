// Emptying the realroute planes once their routing has been committed.
#include <vector>

#include "pins.h"
#include "route.h"

// Hands each routing layer's tiles, grown by half a wire width, to the contour conversion, empties
// the planes, and puts back the pins of a net with either of the flags 0x6; under full repaint it
// does nothing.
void realroute_clean(int net) {
  if (full_repaint()) return;
  RouterTech *t = router_tech();
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int l = 1; l <= t->nrouting; l++) {
    YTILEPLANE *p = ntilesG[l];
    std::vector<LayerArea> route;
    for (YTILE *tile = Ytile_enumerate(p, &all, nullptr); tile; tile = Ytile_enumerate(p, &all, tile)) {
      if (!tile->data) continue;
      YRECT r;
      Ytile_rect_orient(p, tile, &r);
      double h = t->half_width[l];
      route.push_back({l, {r.x1 - h, r.y1 - h, r.x2 + h, r.y2 + h}});
    }
    convert_contours_of(route, 0);
    // Emptying waits until the enumeration has ended, since it removes the tiles being walked.
    if (!route.empty()) Ytile_empty(p);
  }
  if (net >= 1 && net <= numnetsG && netarrayG[net] && (netarrayG[net]->flags & 0x6))
    restore_net_pins(net, 6, nullptr);
  for (int l = t->nrouting + 1; l <= t->nlayers; l++) {
    YTILEPLANE *p = ntilesG[l];
    if (p && p->tiles > 0) Ytile_empty(p);
  }
}
