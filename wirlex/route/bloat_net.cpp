// Committing a routed net: its route, traced from its pins in the realroute
// planes, goes into the real planes behind what is there, and its contours,
// interlayer bloats and wide areas into the contour planes.
#include <vector>

#include "channel.h"
#include "pins.h"
#include "route.h"
#include "trace.h"
#include "yarray.h"
#include "yhash.h"
#include "ymessage.h"

namespace {

RouterTech *T() { return router_tech(); }

SpacingRule *interlayer_list(int layer) { return T()->interlayer_rules ? T()->interlayer_rules[layer] : nullptr; }

// The pins' tiles and the tiles of their further rectangles, in the planes
// of the kind given, into the target array; a rectangle without a tile adds
// a null entry, which ends the list for the trace.  Returns the count.
int collect_targets(int net, int kind) {
  int count = 0;
  for (YGPIN *g = netarrayG[net]->pins; g; g = g->netnext) {
    int layer = 0;
    if (YTILE *tile = find_tile(g, &layer)) target_array_append(&target_arrayG, &target_sizeG, &count, tile);
    RouterGpin *p = rpin(g);
    for (int i = 2; i <= p->ntiles; i++) {
      PinTile &r = p->tiles[i];
      if (!r.data) continue;
      YRECT rect = r.rect;
      target_array_append(&target_arrayG, &target_sizeG, &count, tile_get(kind, r.data->layer, &rect, r.data));
    }
  }
  return count;
}

void grow(YRECT *r, double x, double y) { r->x1 -= x, r->y1 -= y, r->x2 += x, r->y2 += y; }

std::vector<LayerArea> layer_areas(const std::vector<SavedTile> &tiles) {
  std::vector<LayerArea> out;
  out.reserve(tiles.size());
  for (const SavedTile &s : tiles) out.push_back({s.data->layer, s.rect});
  return out;
}

// The contours on the other side of each interlayer rule of the tile's layer,
// refreshed around the tile.
void refresh_interlayer(const SavedTile &s) {
  int g = s.data->layer;
  for (SpacingRule *rule = interlayer_list(g); rule; rule = rule->next) {
    YRECT u = s.rect;
    if (g > T()->nrouting) {
      int a = rule->other;
      if (a < 1 || a > T()->nrouting) continue;
      _tile_bloat(nullptr, tiledata(s.data->flags, a, s.data->net), &u);
      grow(&u, rule->values[0], rule->values[1]);
      interlayer_bloat(rule, g, a, &u);
    } else {
      _tile_bloat(nullptr, s.data, &u);
      grow(&u, rule->values[0], rule->values[1]);
      interlayer_bloat(rule, rule->other, g, &u);
    }
  }
}

// The contours of the net's committed metal its pins reach.  The net's own
// passes took its contours wherever they repainted, and only the route they
// traced is bloated again: pieces of earlier routing that stand in the real
// planes alone, joined to the new route there, would be left bare and the
// next net would route over them.
void bloat_committed_net(int net) {
  YHASH *traced = trace_committed_net(net);
  if (!traced) return;
  std::vector<SavedTile> grown;
  void *key = nullptr;
  for (void *v = Yhash_enumeratek(traced, &key, 1); v; v = Yhash_enumeratek(traced, &key, 0)) {
    auto *tile = static_cast<YTILE *>(key);
    auto *data = static_cast<TILEDATA *>(tile->data);
    if (!data || data->net != net || data->layer > T()->nrouting) continue;
    SavedTile s{{}, data};
    tile_bloat(tile, &s.rect);
    grown.push_back(s);
  }
  Yhash_free(traced);
  for (SavedTile &s : grown) tile_create(PLANE_CONTOUR, s.data->layer, &s.rect, net, s.data->flags);
  restore_fixed_contours(layer_areas(grown), net);
}

}  // namespace

YHASH *trace_committed_net(int net) {
  YHASH *traced = nullptr;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    YTILE *start = find_gpin_tile(PLANE_REAL, p, nullptr);
    if (!start || (traced && Yhash_find(traced, start))) continue;
    YHASH *h = trace_net(rtilesG, start, nullptr, nullptr, net, 0, 0);
    if (!traced) {
      traced = h;
    } else {
      Yhash_merge(traced, h);
      Yhash_free(h);
    }
  }
  return traced;
}

void bloat_net(int net, int history_off, int finish) {
  RouterTech *t = T();
  const bool full = (umodeG & UMODE_FULL_REPAINT) != 0;
  const bool suspend = history_off && !full;
  routing_netG = 0;
  set_net_contour_state(net, 2);
  if (suspend) backtrace_disable();
  restore_net_pins(net, 6, nullptr);
  const int kind = full ? PLANE_REAL : PLANE_REALROUTE;
  YTILEPLANE **planes = full ? rtilesG : ntilesG;
  YGPIN *first = net >= 1 && net <= numnetsG ? netarrayG[net]->pins : nullptr;
  int layer = 0;
  YTILE *start = first ? find_tile(first, &layer) : nullptr;
  if (!start) {
    Ymessage_print2(YMSG_ERROR, "bloat_net", "Could not bloat net:%d\n", net);
    if (suspend) backtrace_enable();
    return;
  }
  YTILE **targets = collect_targets(net, kind) ? reinterpret_cast<YTILE **>(target_arrayG) : nullptr;
  YHASH *traced = trace_net(planes, start, targets, nullptr, net, 0, 0);
  Yset_empty(t->layer_set);
  if (rmodeG & RMODE_ROUTE_UNDERSIZE_PINS) restore_net_pins(net, 6, nullptr);
  // The traced tiles as rectangles, so that the planes may change below.
  std::vector<std::pair<YTILE *, SavedTile>> tiles;
  void *key = nullptr;
  for (void *d = Yhash_enumeratek(traced, &key, 1); d; d = Yhash_enumeratek(traced, &key, 0)) {
    auto *tile = static_cast<YTILE *>(key);
    auto *data = static_cast<TILEDATA *>(tile->data);
    if (!data) continue;
    SavedTile s{{}, data};
    Ytile_rect_orient(planes[data->layer], tile, &s.rect);
    tiles.emplace_back(tile, s);
  }
  for (auto &[tile, s] : tiles) {
    Yset_add(t->layer_set, s.data->layer);
    YRECT r = s.rect;
    tile_create_back(0, PLANE_REAL, s.data->layer, &r, s.data->net, s.data->flags, 0);
    refresh_interlayer(s);
  }
  YHASH *collected = nullptr;
  std::vector<SavedTile> painted;
  for (auto &[tile, s] : tiles) {
    if (s.data->layer > t->nrouting) continue;
    collected = fat_tile_process(tile, collected, 1);
    YRECT r = s.rect;
    _tile_bloat(nullptr, s.data, &r);
    tile_create(PLANE_CONTOUR, s.data->layer, &r, s.data->net, s.data->flags);
    painted.push_back({r, s.data});
  }
  restore_fixed_contours(layer_areas(painted), net);
  if (collected) {
    for (void *e = Yhash_enumerate(collected, 1); e; e = Yhash_enumerate(collected, 0))
      fat_area_bloat(static_cast<FatEntry *>(e), 0, 1, 8);
    Yhash_free(collected);
  }
  Yhash_free(traced);
  if (!full) bloat_committed_net(net);
  if (finish) {
    if (!full)
      for (int l = Yset_enumerate(t->layer_set, 1); l > 0; l = Yset_enumerate(t->layer_set, 0)) Ytile_empty(ntilesG[l]);
    repaint_compaction();
  }
  if (suspend) backtrace_enable();
}
