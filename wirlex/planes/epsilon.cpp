// Epsilon source and target tiles: where the centre line of the net's wire
// may lie when the wire sits on a pin or old-route tile of the temporary
// planes (the tile shrunk by half the wire and widened by eps).
#include <cmath>
#include <vector>

#include "planes.h"
#include "structure.h"
#include "ymessage.h"

namespace {

// The net's wire widths on a layer: its own, the alternate or the default.
void net_widths(int net, int layer, double *w, double *wv) {
  RouterTech *t = router_tech();
  // A net with flag 0x2 takes its special widths even while an alternate width is on for the
  // layer; the bounds test lets any other net number fall through to the layer's widths.
  if (net >= 1 && net <= numnetsG && netarrayG[net] && (netarrayG[net]->flags & 0x2)) {
    *w = special_net_width(net, layer), *wv = special_net_width_vert(net, layer);
  } else if (t->alt_width_on && t->alt_width_on[layer]) {
    *w = t->alt_width[layer], *wv = t->alt_width_vert[layer];
  } else {
    *w = t->width[layer], *wv = t->width_vert[layer];
  }
}

// Writes one epsilon tile, with the no-jog strips around it while
// minimum-jog handling is on.
void write_epsilon(int kind, int layer, YRECT e, int net, int flags, const double *sp, double ex, double ey) {
  if (vmodeG & VMODE_MIN_JOG) {
    double w, wv;
    net_widths(net, layer, &w, &wv);
    // The strips lengthen e by the spacing plus one wire width per side, less the shortfall of an
    // undersized piece: with sp[1] = 3, wv = 4 and ey = 0, v starts 7 below e. The box spans both
    // strips, corners included.
    YRECT v = {e.x1, e.y1 - sp[1] - wv + ey, e.x2, e.y2 + sp[3] + wv - ey};
    YRECT h = {e.x1 - sp[0] - w + ex, e.y1, e.x2 + sp[2] + w - ex, e.y2};
    YRECT box = {std::fmin(v.x1, h.x1), std::fmin(v.y1, h.y1), std::fmax(v.x2, h.x2), std::fmax(v.y2, h.y2)};
    tile_create_back(1, kind, layer, &v, net, flags | 0x8004, 0x4000);
    tile_create_back(1, kind, layer, &h, net, flags | 0x8000, 0x4000);
    tile_create_back(1, kind, layer, &box, net, flags | TD_FAT_WIRE, 0);
  }
  tile_create_back(1, kind, layer, &e, net, flags, 0xc000);
}

// The epsilon tiles of one piece P of a temporary tile.
void piece_epsilons(int layer, int net, int flags, const YRECT &p, const double *sp) {
  RouterTech *t = router_tech();
  double w, wv;
  net_widths(net, layer, &w, &wv);
  double hw = w / 2, hwv = wv / 2, u = t->eps;
  double dx = p.x2 - p.x1, dy = p.y2 - p.y1;
  // The limit is the layer's default width, not the net's, so the undersized cases below arise
  // only for a net whose wire is wider than that default.
  if (std::fmin(dx, dy) < t->width[layer]) return;
  // Positive values say how much the piece falls short of the wire in that direction.
  double ex = w - dx, ey = wv - dy;
  if (ex <= 0 && ey <= 0) {
    // With w = wv = 4 and eps 0.1, a 10 by 6 piece at the origin gives x 1.9 to 8.1 and y 1.9 to
    // 4.1. An exact fit still leaves a tile 2 * eps across.
    write_epsilon(PLANE_TEMP2, layer, {p.x1 + hw - u, p.y1 + hwv - u, p.x2 - hw + u, p.y2 - hwv + u}, net,
                  flags & ~TD_UNDERSIZED, sp, 0, 0);
    return;
  }
  if (!(flags & TD_UNDERSIZED) || !(rmodeG & RMODE_ROUTE_UNDERSIZE_PINS)) return;
  if (ex > 0 && ey > 0) {
    // Too small both ways, the piece gets one spot at its centre, rounded down to whole
    // coordinates: 0 to 5 gives 2.
    double cx = std::floor((p.x1 + p.x2) * 0.5), cy = std::floor((p.y1 + p.y2) * 0.5);
    write_epsilon(PLANE_TEMP2, layer, {cx - u, cy - u, cx + u, cy + u}, net, flags, sp, 0, 0);
  } else if (ex > 0) {
    // Each strip puts the wire flush with one side and lets it overhang the other by ex. For x
    // from 0 to 6 and w = 8, ex is 2: the centre line at a = 2 covers -2 to 6, at b = 4 it covers
    // 0 to 8.
    double y1 = p.y1 + hwv - u, y2 = p.y2 - hwv + u, a = p.x1 + hw - ex, b = p.x2 - (hw - ex);
    write_epsilon(PLANE_TEMP2, layer, {a, y1, a + u, y2}, net, flags, sp, ex, 0);
    write_epsilon(PLANE_TEMP2, layer, {b, y1, b + u, y2}, net, flags, sp, ex, 0);
  } else {
    double x1 = p.x1 + hw - u, x2 = p.x2 - hw + u, a = p.y1 + hwv - ey, b = p.y2 - (hwv - ey);
    write_epsilon(PLANE_TEMP2, layer, {x1, a, x2, a + u}, net, flags, sp, 0, ey);
    write_epsilon(PLANE_TEMP2, layer, {x1, b, x2, b + u}, net, flags, sp, 0, ey);
  }
}

}  // namespace

void create_epsilon_src_targets(int net, int, int keep) {
  if (net == 0) {
    Ymessage_print2(2, "create_epsilon_src_targets", "Net is 0.  Please report.\n");
    return;
  }
  // Stays 0 while the tiles are built, so routed_net() matches no tile; the net is set only at the
  // end.
  routing_netG = 0;
  lazy_via_cleanup(0);
  RouterTech *t = router_tech();
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int i = 1; i <= t->nrouting; i++) {
    YTILEPLANE *tmp = tmp_tilesG[i];
    for (YTILE *tile = Ytile_enumerate(tmp, &all, nullptr); tile; tile = Ytile_enumerate(tmp, &all, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d || (d->flags & TD_KEEPIN) || d->flags == TD_INSULATOR || d->layer < 1 || d->layer > t->nrouting ||
          d->net == 0)
        continue;
      double sp[4];
      spacing_table_tp(tmp, tile, nullptr, d->layer, net, sp, 2);
      // The context carries the enumeration's state, so each tile needs a zeroed one.
      FatEnumContext c = {};
      YRECT out;
      for (YRECT *r = nullptr; (r = fat_tile_enum2(tile, &out, r, &c));) {
        // The areas come in the plane's stored coordinates, while the calls below take caller
        // coordinates.
        YRECT piece = tmp->transposed ? YRECT{r->y1, r->x1, r->y2, r->x2} : *r;
        lazy_process_vias(&piece, d, sp, net);
        piece_epsilons(d->layer, net, d->flags, piece, sp);
      }
    }
    if (!keep) {
      YTILEPLANE *eps = tmp2_tilesG[i];
      // Listed first, so that the walk over the plane is over before any contour tile is created.
      std::vector<SavedTile> tiles;
      for (YTILE *e = Ytile_enumerate(eps, &all, nullptr); e; e = Ytile_enumerate(eps, &all, e))
        if (e->data) {
          SavedTile s = {{}, static_cast<TILEDATA *>(e->data)};
          Ytile_rect_orient(eps, e, &s.rect);
          tiles.push_back(s);
        }
      for (SavedTile &s : tiles) {
        if (rmodeG & RMODE_DIRECT_CONTOURS)
          tile_create(PLANE_CONTOUR, i, &s.rect, s.data->net, s.data->flags);
        else
          tile_create_back(1, PLANE_CONTOUR, i, &s.rect, s.data->net, s.data->flags, 0);
      }
    }
    // Emptied whatever keep says, so the temporary tiles serve one call; with keep set, the
    // epsilon tiles stay in their own plane and are not copied to the contours.
    Ytile_empty(tmp);
    if (!keep) Ytile_empty(tmp2_tilesG[i]);
  }
  routing_netG = net;
}
