// The rip-up set of a found route: the nets whose tiles the route runs over
// (or comes too close to at an illegal via), each with the area of its
// routing to remove, and the removal itself.
#include <algorithm>
#include <vector>

#include "maze.h"
#include "pins.h"
#include "satime.h"
#include "yhash.h"
#include "yrbtree.h"
#include "ymessage.h"

namespace {

int compare_ripup(const void *a, const void *b) {
  return static_cast<const RIPUPAREA *>(a)->data->net - static_cast<const RIPUPAREA *>(b)->data->net;
}

YRECT widened(YRECT r, double dx, double dy) { return {r.x1 - dx, r.y1 - dy, r.x2 + dx, r.y2 + dy}; }

void cover(YRECT &a, const YRECT &b) {
  a = {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

bool real_net(int net) { return net >= 1 && net <= numnetsG; }
bool ripup_off(int net) { return real_net(net) && net_ripup_off(rnet(net)); }
bool global_pin(const TILEDATA *d) { return (d->flags & TD_PIN) && real_net(d->net) && net_global(d->net); }

// A new entry for the net of `data` with `area`; an entry the net already
// has grows to cover `grow`.
void enter(YRBTREE *set, TILEDATA *data, const YRECT &area, const YRECT &grow) {
  RIPUPAREA key{{}, data};
  if (auto *e = static_cast<RIPUPAREA *>(Yrbtree_search(set, &key))) {
    cover(e->area, grow);
    return;
  }
  Yrbtree_insert(set, new RIPUPAREA{area, data});
}

// `area` extended down and up along net `net` on `layer` through its tiles
// narrower than the layer's width (the short runs that hang off the tile
// found at `found`), so that the rip-up takes them with it.
YRECT extend_along(int layer, int net, const YRECT &area, const YRECT &found) {
  RouterTech *t = router_tech();
  YTILEPLANE *real = tile_plane(PLANE_REAL, layer);
  const double margin = t->eps, width = t->width[layer];
  YRECT extended = area, probe = area;
  probe.y1 = found.y1 - margin;
  // One step: the first tile of the net meeting the probe that passes
  // `beyond`, or false.
  auto step = [&](auto beyond, auto apply) {
    for (YTILE *tile = Ytile_enumerate(real, &probe, nullptr); tile; tile = Ytile_enumerate(real, &probe, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d || d->net != net) continue;
      YRECT r;
      Ytile_rect_orient(real, tile, &r);
      if (r.y2 - r.y1 < width && beyond(r)) {
        apply(r);
        return true;
      }
    }
    return false;
  };
  while (step([&](const YRECT &r) { return r.y1 < extended.y1; },
              [&](const YRECT &r) { extended.y1 = r.y1, probe.y1 = r.y1 - margin; })) {
  }
  probe.y2 = found.y2 + margin;
  while (step([&](const YRECT &r) { return r.y2 > extended.y2; },
              [&](const YRECT &r) { extended.y2 = r.y2, probe.y2 = r.y2 + margin; })) {
  }
  return extended;
}

// Nets no rip-up takes: those marked 'ripup off', and the banned nets, which
// route the passes this one is nested in (ripped, a net would be rerouted
// from inside its own pass, which cleans what that pass has laid when the
// reroute fails).
bool kept_in_place(int net, const unsigned *banned) { return ripup_off(net) || net_banned(banned, net); }

// Enters the nets with tiles of the real plane of `layer` under `area`
// (except `excluded`, the nets kept in place, and pin tiles: all of them
// with `spare_pins`, else those of global nets).
void collect(YRBTREE *set, int layer, const YRECT &area, int excluded, bool spare_pins, const unsigned *banned) {
  YTILEPLANE *real = tile_plane(PLANE_REAL, layer);
  if (!real) return;
  YRECT probe = area;
  struct Found {
    TILEDATA *data;
    YRECT rect;
  };
  std::vector<Found> found;
  for (YTILE *tile = Ytile_enumerate(real, &probe, nullptr); tile; tile = Ytile_enumerate(real, &probe, tile)) {
    auto *d = static_cast<TILEDATA *>(tile->data);
    if (!d || d->net == 0 || d->net == excluded || kept_in_place(d->net, banned)) continue;
    if ((d->flags & TD_PIN) && (spare_pins || global_pin(d))) continue;
    YRECT r;
    Ytile_rect_orient(real, tile, &r);
    found.push_back({d, r});
  }
  for (const Found &f : found) enter(set, f.data, extend_along(layer, f.data->net, area, f.rect), area);
}

// The other layer of an illegal via piece: its via's, else the layer of the
// nearest piece beside it on another layer.
int via_far_layer(const ClSegment *s) {
  if (s->via) return s->via->lower == s->layer ? s->via->upper : s->via->lower;
  for (const ClSegment *n = s->next; n; n = n->next)
    if (n->layer != s->layer) return n->layer;
  for (const ClSegment *p = s->prev; p; p = p->prev)
    if (p->layer != s->layer) return p->layer;
  return 0;
}

// The nets too close to both ends of an illegal via.
void collect_around_via(YRBTREE *set, const ClSegment *s, int net, int attempt, const unsigned *banned) {
  RouterTech *t = router_tech();
  const int layer = s->layer, far = via_far_layer(s);
  const RouterVia *via = s->via;
  if (!via && far >= 1 && far <= t->nrouting) {
    const bool up = far > layer;
    const int count = up ? t->up_via_count[layer] : t->down_via_count[layer];
    if (count >= 1) via = up ? t->up_vias[layer][1] : t->down_vias[layer][1];
  }
  if (!via || (via->lower != layer && via->upper != layer)) {
    Ymessage_print2(YMSG_ERROR, "ripup_nets", "Unexpected layer problem.");
    return;
  }
  for (int l : {layer, far}) {
    const ViaRectangle *e = via->lower == l ? &via->lower_rect : via->upper == l ? &via->upper_rect : nullptr;
    if (!e) continue;
    double sx = common_spacing(l, net, 0), sy = common_spacing(l, net, 16);
    if (attempt > 3) sx *= attempt - 2, sy *= attempt - 2;
    const YRECT &v = s->via_area;
    collect(set, l, {v.x1 + e->x1 - sx, v.y1 + e->y1 - sy, v.x2 + e->x2 + sx, v.y2 + e->y2 + sy}, 0, false, banned);
  }
}

}  // namespace

YRBTREE *ripup_init() { return Yrbtree_init(compare_ripup); }

void ripup_free(YRBTREE *set) {
  if (!set) return;
  for (void *d = Yrbtree_enumerate(set, 1); d; d = Yrbtree_enumerate(set, 0)) delete static_cast<RIPUPAREA *>(d);
  Yrbtree_free(set, nullptr);
}

int ripup_nets(ClSegment *path, int net, YRBTREE *set, YRBTREE *, int full_search, int attempt, const unsigned *banned) {
  for (ClSegment *s = path; s; s = s->next) {
    const int layer = s->layer;
    auto *d = static_cast<TILEDATA *>(s->tile ? s->tile->data : nullptr);
    if (s->state & CL_OVER_NET) {
      if (d && d->net != 0 && d->net != net) {
        if (kept_in_place(d->net, banned) || global_pin(d)) continue;
        double hx, hy;
        net_half_widths(net, layer, &hx, &hy);
        const double dx = hx + common_spacing(layer, net, 0), dy = hy + common_spacing(layer, net, 16);
        YRECT r;
        Ytile_rect_orient(tile_plane(PLANE_CONTOUR, layer), s->tile, &r);
        r = widened(r, dx, dy);
        enter(set, d, r, r);
        YRECT legs[2];
        const int count = clf_tile_dimensions(s, &legs[0], &legs[1]);
        for (int i = 0; i < count; i++) collect(set, layer, widened(legs[i], dx, dy), 0, true, banned);
      } else if (s->state & CL_ILLEGAL_VIA) {
        collect_around_via(set, s, net, attempt, banned);
      }
    } else if (full_search && attempt > 25) {
      double hx, hy;
      net_half_widths(net, layer, &hx, &hy);
      YRECT extent = {std::min(s->x1, s->x2) - hx, std::min(s->y1, s->y2) - hy, std::max(s->x1, s->x2) + hx,
                      std::max(s->y1, s->y2) + hy};
      collect(set, layer, extent, net, false, banned);
    }
  }
  const int saved = routing_netG;
  for (void *e = Yrbtree_enumerate(set, 1); e; e = Yrbtree_enumerate(set, 0)) {
    auto *entry = static_cast<RIPUPAREA *>(e);
    const int victim = entry->data->net;
    routing_netG = victim;
    // With the lazy planes in place the shared contours of a plain net are
    // not repainted by the rip-up: rebuild them under what it had routed.
    const bool lazy = lazy_planes_in_use() && victim >= 1 && victim <= numnetsG &&
                      !(rnet(victim)->flags & (SANET_WIDTH | SANET_SPACING));
    const std::vector<RoutedTile> pieces = lazy ? net_routed_tiles(victim) : std::vector<RoutedTile>();
    if (victim != net && victim >= 1 && victim <= numnetsG) entry->open_before = net_unconnected_pins(victim, 0);
    ripup_net(victim, routing_netG, 0, 2, 24, &entry->area);
    restore_net_pins(victim, 6, nullptr);
    if (lazy) {
      YTILEPLANE **lazy_planes = ctilesG;
      ctilesG = save_ctilesG;
      std::vector<LayerArea> areas;
      for (const RoutedTile &piece : pieces)
        if (piece.layer <= router_tech()->nrouting) areas.push_back({piece.layer, piece.rect});
      convert_contours_of(areas, 0);
      restore_net_pins(victim, 6, nullptr);
      ctilesG = lazy_planes;
    }
  }
  routing_netG = saved;
  return 0;
}
