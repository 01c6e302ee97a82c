// Small obstruction squares in the contour planes where a keepin edge runs
// beside a pin, so that the search does not route a degenerate path along
// the keepin's edge into the pin.
#include <vector>

#include "planes.h"
#include "records.h"
#include "ytrans.h"

void prevent_degenerate_routing(int net) {
  RouterTech *t = router_tech();
  if (net < 1 || net > numnetsG || !netarrayG[net]) return;
  const double u = t->eps;
  for (YGPIN *g = netarrayG[net]->pins; g; g = g->netnext) {
    RouterGpin *p = rpin(g);
    if (p->rflags2 & 0x04) continue;
    for (int i = 1; i <= p->ntiles; i++) {
      const PinTile &pt = p->tiles[i];
      if (!pt.data || pt.data->layer < 1 || pt.data->layer > t->nrouting) continue;
      double cy = zorvex_rint((pt.rect.y1 + pt.rect.y2) * 0.5);
      for (int j = 1; j <= t->nrouting; j++) {
        YTILEPLANE *plane = ctilesG[j];
        YTILE *tile = Ytile_find(plane, pt.rect.x1, pt.rect.y1);
        if (!tile) continue;
        std::vector<double> edges;  // the right edges of the keepins on the tile's left
        double top = tile->rt->y;
        for (YTILE *n = tile->bl; n && n != plane->left && n->y < top; n = n->rt) {
          auto *d = static_cast<TILEDATA *>(n->data);
          if (!d || d->flags != TD_KEEPIN) continue;
          YRECT r;
          Ytile_rect_orient(plane, n, &r);
          edges.push_back(r.x2);
        }
        for (double x2 : edges) {
          YRECT square{x2, cy - u, x2 + 2 * u, cy + u};
          tile_create(PLANE_CONTOUR, j, &square, g->net, TD_OBS);
        }
      }
    }
  }
}
