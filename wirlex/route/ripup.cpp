// Rip-up and repaint for the contour router: a net's routed tiles are
// removed from the planes, and every contour tile that their spacing cut
// back is re-created from the neighbours that are still there.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "pins.h"
#include "route.h"
#include "trace.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yquad.h"
#include "yrbtree.h"

namespace {

// A tile to delete, with the data it had.
struct Deletion {
  YRECT rect;
  TILEDATA *data;
};

// Where a contour tile must be re-created, for the tile it stands for.
struct Repaint {
  YRECT repaint;
  YRECT source;
  TILEDATA *data;
  size_t seq;  // when it was asked for: the order of painting among equals
};

int rippedS;  // the net being ripped, for the repaint order
std::set<int> temp_layersS;  // layers whose temporary planes were written

// The ripped net's records first, higher flags first; then the others,
// lower flags first; equal ones in the order they were asked for.
struct RepaintOrder {
  bool operator()(const Repaint &a, const Repaint &b) const {
    bool ma = a.data->net == rippedS, mb = b.data->net == rippedS;
    if (ma != mb) return ma;
    if (a.data->flags != b.data->flags) return ma ? a.data->flags > b.data->flags : a.data->flags < b.data->flags;
    return a.seq < b.seq;
  }
};

// A neighbour's record depends only on that tile, its layer and the nets:
// it is built once, however many ripped tiles' windows hold the tile, and
// only when it was first and last asked for is kept.
struct Neighbour {
  Repaint rec;
  bool wanted;
  size_t first, last;  // 0 while no ripped tile's zone met the record
};

// The records as they are asked for, put in order before they are painted.
struct RepaintTree {
  std::vector<Repaint> records;
  std::vector<Neighbour> neighbours;
  // Open addressing on the tile's address: a slot holds the tile and the
  // place of its entry in `neighbours`.
  std::vector<std::pair<const YTILE *, size_t>> slots;
  size_t asked = 0;
  void insert(const Repaint &r) {
    records.push_back(r);
    records.back().seq = ++asked;
  }
  static size_t hash(const YTILE *tile) {
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(tile)) * 0x9e3779b97f4a7c15ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
  // The tile's slot, or the free one where it goes.
  size_t probe(const YTILE *tile) const {
    const size_t mask = slots.size() - 1;
    size_t i = hash(tile) & mask;
    while (slots[i].first && slots[i].first != tile) i = (i + 1) & mask;
    return i;
  }
  // The neighbour's entry, built by `build(&rec)` (false: no record) the
  // first time the tile is met.
  template <class Build>
  Neighbour &neighbour(const YTILE *tile, Build build) {
    if (2 * (neighbours.size() + 1) > slots.size()) {
      std::vector<std::pair<const YTILE *, size_t>> old(std::max<size_t>(256, 2 * slots.size()));
      old.swap(slots);
      for (const auto &[t, at] : old)
        if (t) slots[probe(t)] = {t, at};
    }
    const size_t i = probe(tile);
    if (slots[i].first) return neighbours[slots[i].second];
    slots[i] = {tile, neighbours.size()};
    Neighbour n{};
    n.wanted = build(&n.rec);
    neighbours.push_back(n);
    return neighbours.back();
  }
  void ask(Neighbour &n) {
    n.last = ++asked;
    if (!n.first) n.first = n.last;
  }
  // A record painted over is kept where it was last asked for, since that
  // paint covers the ones before; one painted behind where it was first
  // asked for, since nothing between frees its area, and where it was last
  // too, as the fixed contours look at each area's last time.
  void sort() {
    for (const Neighbour &n : neighbours) {
      if (!n.first) continue;
      Repaint r = n.rec;
      r.seq = n.last;
      records.push_back(r);
      if (n.last == n.first || r.data->flags > 15) continue;
      r.seq = n.first;
      records.push_back(r);
    }
    std::sort(records.begin(), records.end(), RepaintOrder());
  }
  std::vector<Repaint>::const_iterator begin() const { return records.begin(); }
  std::vector<Repaint>::const_iterator end() const { return records.end(); }
  size_t size() const { return records.size(); }
};

TILEDATA *data_of(YTILE *t) { return static_cast<TILEDATA *>(t->data); }
bool routing_layer(int layer) { return layer >= 1 && layer <= router_tech()->nrouting; }

void grow(YRECT *r, double x, double y) { r->x1 -= x, r->y1 -= y, r->x2 += x, r->y2 += y; }
void grow(YRECT *r, const double *side) { r->x1 -= side[0], r->y1 -= side[1], r->x2 += side[2], r->y2 += side[3]; }

bool overlaps(const YRECT &a, const YRECT &b) {
  return std::min(a.x2, b.x2) - std::max(a.x1, b.x1) > 0 && std::min(a.y2, b.y2) - std::max(a.y1, b.y1) > 0;
}

double contour_bloat(int layer) {
  RouterTech *t = router_tech();
  return (2 * t->spacing2[layer] + t->width2[layer]) * 0.5;
}

YTILEPLANE **planes_of(int kind) { return kind == PLANE_REAL ? rtilesG : ntilesG; }

YRECT rect_of(int kind, int layer, YTILE *t) {
  YRECT r;
  Ytile_rect_orient(tile_plane(kind, layer), t, &r);
  return r;
}

struct Ripup {
  int net, routing, type, flags;
  YRECT *area;
  YHASH *traced;  // null unless an area was given or the rip mode is 0
  int kind;
  RepaintTree tree;
  std::vector<Deletion> deletions;
};

// The repaint records and deletions one ripped tile asks for.
void calc_repaint(Ripup &r, YTILE *tile) {
  TILEDATA *d = data_of(tile);
  if (!d || d->flags == TD_RIPUP) return;
  RouterTech *t = router_tech();
  int layer = d->layer;
  YRECT rect = rect_of(r.kind, layer, tile);
  if (!routing_layer(layer)) {
    r.deletions.push_back({rect, d});
    if (r.type && !r.area) r.tree.insert({rect, rect, d, 0});
    return;
  }
  double b = contour_bloat(layer), eps = t->eps;
  double w, wv, hw, hwv;
  net_wire_widths(r.routing, layer, &w, &wv);
  net_half_widths(r.routing, layer, &hw, &hwv);
  double s = common_spacing(layer, r.routing, 0), sv = common_spacing(layer, r.routing, 0x10);
  double a1 = (s + w) * 0.5 - eps, a2 = (sv + wv) * 0.5 - eps, h1 = hw - eps, h2 = hwv - eps;
  r.deletions.push_back({rect, d});
  YRECT zone = rect;
  grow(&zone, b, b);
  YRECT scan = zone;
  grow(&scan, b, b);
  YTILEPLANE *real = rtilesG[layer];
  for (YTILE *o = Ytile_enumerate(real, &scan, nullptr); o; o = Ytile_enumerate(real, &scan, o)) {
    TILEDATA *od = data_of(o);
    if (!od || (od->flags & TD_NO_JOG)) continue;
    Neighbour &n = r.tree.neighbour(o, [&](Repaint *rec) {
      YRECT orect = rect_of(PLANE_REAL, layer, o), rep = orect;
      if (!(r.flags & 0x1000)) {
        double side[4] = {h1, h2, h1, h2};
        if (!(od->flags & (TD_OBS | TD_KEEPIN))) {
          // Less eps, as the full bloat gives it: a pin at the rule
          // distance from both neighbours keeps the centre line between.
          spacing_table_rect(&orect, layer, od->net >= 1 && od->net <= numnetsG ? r.net : 0, side, 1);
          side[0] += hw, side[1] += hwv, side[2] += hw, side[3] += hwv;
        }
        if (od->net == r.net) {
          if (r.area) {
            if (!r.traced)
              Ymessage_print2(YMSG_ERROR, "ripup_net", "Logic error.\n");
            else if (Yhash_find(r.traced, o))
              return false;
          }
          if (r.type == 0) return false;
          if (r.type == 2 || (r.flags & 0x400)) grow(&rep, side);
        } else if (od->flags == TD_KEEPIN) {
          grow(&rep, h1, h2);
        } else if (od->flags == TD_RIPUP) {
          grow(&rep, a1, a2);
        } else {
          grow(&rep, side);
        }
      }
      *rec = {rep, orect, od, 0};
      return true;
    });
    if (n.wanted && overlaps(n.rec.repaint, zone)) r.tree.ask(n);
  }
  // Interlayer rules: the other layer's tiles near the bloated tile keep
  // their distance from this layer's contours.
  for (SpacingRule *rule = t->interlayer_rules ? t->interlayer_rules[layer] : nullptr; rule; rule = rule->next) {
    if (rule->flags & SRULE_PINS_ONLY) continue;
    YRECT bloated;
    _tile_bloat(tile, d, &bloated);
    grow(&bloated, rule->values[0], rule->values[1]);
    YTILEPLANE *other = rtilesG[rule->other];
    if (!other) continue;
    for (YTILE *o = Ytile_enumerate(other, &bloated, nullptr); o; o = Ytile_enumerate(other, &bloated, o)) {
      if (!o->data) continue;
      YRECT orect = rect_of(PLANE_REAL, rule->other, o), rep = orect;
      grow(&rep, rule->values[0] + hw - eps, rule->values[1] + hwv - eps);
      r.tree.insert({rep, orect, tiledata(TD_OBS, layer, 0), 0});
    }
  }
  // Wide-wire areas near the tile.
  if (!fatG) return;
  for (YQUADRECT **trees : {fatG->wires, fatG->pins}) {
    YQUADRECT *tree = trees ? trees[layer] : nullptr;
    if (!tree) continue;
    for (void *v = Yquadrect_enumerate(tree, &scan, 1); v; v = Yquadrect_enumerate(tree, &scan, 0)) {
      auto *e = static_cast<FatEntry *>(v);
      if (e->data->net == r.net) {
        // A rip-up within an area has taken the net's wide areas under the
        // ripped tiles out already: one of its own left here is metal the
        // rip-up keeps (a via's pad beside it would lose its metal).
        if (!r.area) r.deletions.push_back({e->rect, e->data});
        continue;
      }
      double side[4] = {0, 0, 0, 0};
      YRECT grown = e->rect;
      spacing_table_rect(&grown, layer, r.routing, side, 0);
      side[0] += hw, side[1] += hwv, side[2] += hw, side[3] += hwv;
      grow(&grown, side);
      if (fat_insulatorsG && Yhash_find(fat_insulatorsG, e)) {
        r.deletions.push_back({e->rect, e->data});
        tile_delete_area(PLANE_CONTOUR, layer, &grown, e->data->net, e->data->flags, 0);
        tile_delete_area(PLANE_CONTOUR, layer, &grown, e->data->net, e->data->flags | TD_FAT_WIRE, 0);
        tile_delete_routing(ctilesG[layer], &grown, 0x50, 0);
        continue;
      }
      YRECT clip = {std::max(grown.x1, zone.x1), std::max(grown.y1, zone.y1), std::min(grown.x2, zone.x2),
                    std::min(grown.y2, zone.y2)};
      if (clip.x2 - clip.x1 > 0 && clip.y2 - clip.y1 > 0) r.tree.insert({clip, e->rect, e->data, 0});
    }
  }
}

void delete_tile_contour(const Deletion &d, int delete_real, int net) {
  int layer = d.data->layer;
  YRECT rect = d.rect;
  if (delete_real) tile_delete_routing(rtilesG[layer], &rect, 0, net);
  if (!routing_layer(layer)) return;
  // Only the zone the repaint covers: a contour tile of the net runs on in
  // one strip past the net's other wires, whose contours nothing repaints
  // beyond the zone, and the next search would cross their metal.
  double b = contour_bloat(layer);
  grow(&rect, b, b);
  tile_clip_routing(ctilesG[layer], rect, TD_PIN, net);
}

void repaint_one(const Repaint &rec, int net, bool own, int flags) {
  TILEDATA *d = rec.data;
  if (!d) return;
  if (d->net == net && d->flags > 15) {
    YRECT source = rec.source;
    tile_create((d->flags & TD_METAL) || full_repaint() ? PLANE_REAL : PLANE_REALROUTE, d->layer, &source, net, d->flags);
  }
  if (!routing_layer(d->layer) || (!own && (d->net == net || (flags & 0x1000)))) return;
  YRECT rep = rec.repaint;
  if (d->flags > 15)
    tile_create(PLANE_CONTOUR, d->layer, &rep, d->net, d->flags);
  else
    tile_create_back(1, PLANE_CONTOUR, d->layer, &rep, d->net, d->flags, 0);
}

// The records in the order they are painted, without those that change
// nothing: a record painted over (contours of more than the low flags)
// counts only where it is painted last, since that paint covers whatever
// came before it there; one painted behind counts only where it is painted
// first, since no paint in between frees any of its area.
std::vector<const Repaint *> paints_of(const RepaintTree &tree) {
  struct Same {
    // The coordinates' bits mixed in (both zeros alike, as they compare
    // equal): the library's hash of a double is a byte hash, called per value.
    size_t operator()(const Repaint *r) const {
      uint64_t h = reinterpret_cast<uintptr_t>(r->data);
      for (double v : {r->repaint.x1, r->repaint.y1, r->repaint.x2, r->repaint.y2, r->source.x1, r->source.y1}) {
        h = (h ^ (v == 0 ? 0 : std::bit_cast<uint64_t>(v))) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 32;
      }
      return static_cast<size_t>(h);
    }
    bool operator()(const Repaint *a, const Repaint *b) const {
      auto key = [](const Repaint *r) {
        return std::tie(r->data, r->repaint.x1, r->repaint.y1, r->repaint.x2, r->repaint.y2, r->source.x1, r->source.y1,
                        r->source.x2, r->source.y2);
      };
      return key(a) == key(b);
    }
  };
  std::vector<const Repaint *> order;
  order.reserve(tree.size());
  for (const Repaint &rec : tree) order.push_back(&rec);
  std::unordered_map<const Repaint *, size_t, Same, Same> kept;
  kept.reserve(order.size());
  for (size_t i = 0; i < order.size(); i++) {
    auto [at, fresh] = kept.try_emplace(order[i], i);
    if (!fresh && order[i]->data && order[i]->data->flags > 15) at->second = i;
  }
  std::vector<const Repaint *> out;
  out.reserve(kept.size());
  for (size_t i = 0; i < order.size(); i++)
    if (kept.find(order[i])->second == i) out.push_back(order[i]);
  return out;
}

// Appends the tiles of a pin's records 2..last that the planes hold.
void append_pin_tiles(int kind, const RoutePin &p, int last, std::vector<YTILE *> *out) {
  for (int k = 2; k <= std::min(last, p.ntiles); k++) {
    YRECT rect = p.tiles[k].rect;
    if (YTILE *t = tile_get(kind, p.tiles[k].data->layer, &rect, p.tiles[k].data)) out->push_back(t);
  }
}

}  // namespace

int ripup_net(int net, int routing, int rip_mode, int type, int flags, void *area_word) {
  auto *area = static_cast<YRECT *>(area_word);
  set_net_repaint_type(net, type);
  RouterNet *n = net >= 1 && net <= numnetsG ? rnet(net) : nullptr;
  if (!n) return 1;
  if (net_ripup_off(n) && type == 0) return 1;
  const RouteNeighbours &nb = route_neighboursG;
  int kind = (flags & 0x8) || full_repaint() ? PLANE_REAL : PLANE_REALROUTE;
  YTILE *first = nb.find_gpin_tile ? nb.find_gpin_tile(kind, net, 1) : nullptr;
  if (!first) return 1;
  // The other pins' tiles are the targets of the trace.
  int npins = nb.net_pins ? nb.net_pins(net, nullptr, 0) : 0;
  std::vector<RoutePin> pins(static_cast<size_t>(npins));
  if (npins) nb.net_pins(net, pins.data(), npins);
  std::vector<YTILE *> targets;
  for (int k = 2; k <= npins; k++) {
    if (YTILE *t = nb.find_gpin_tile(kind, net, k)) targets.push_back(t);
    append_pin_tiles(kind, pins[static_cast<size_t>(k - 1)], pins[static_cast<size_t>(k - 1)].searched, &targets);
  }
  if ((flags & 0x400) && npins) append_pin_tiles(kind, pins[0], pins[0].extra, &targets);
  targets.push_back(nullptr);
  YHASH *traced = trace_net(planes_of(kind), first, targets.data(), nullptr, net, 0, 0);
  if (npins) {
    std::vector<YTILE *> more;
    append_pin_tiles(kind, pins[0], pins[0].searched, &more);
    for (YTILE *start : more) {
      if (Yhash_find(traced, start)) continue;
      YHASH *h = trace_net(planes_of(kind), start, targets.data(), nullptr, net, 0, 0);
      Yhash_merge(traced, h);
      Yhash_free(h);
    }
  }
  std::vector<YTILE *> tiles;
  void *key;
  for (void *v = Yhash_enumeratek(traced, &key, 1); v; v = Yhash_enumeratek(traced, &key, 0)) tiles.push_back(static_cast<YTILE *>(v));
  if (rip_mode == 1)
    for (YTILE *t : tiles) {
      TILEDATA *d = data_of(t);
      if (!d) continue;
      temp_layersS.insert(d->layer);
      if (!routing_layer(d->layer)) continue;
      YRECT rect = rect_of(kind, d->layer, t);
      tile_create(PLANE_TEMP, d->layer, &rect, net, d->flags | TD_PIN);
    }
  if (area && rip_mode != 0) Ymessage_print2(YMSG_ERROR, "ripup_net", "This case has not been implemented.\n");
  if (area && nb.trace_net_area) {
    nb.trace_net_area(first, targets.data(), net, area, traced, flags);
    tiles.clear();
    for (void *v = Yhash_enumeratek(traced, &key, 1); v; v = Yhash_enumeratek(traced, &key, 0)) tiles.push_back(static_cast<YTILE *>(v));
  }
  bool scoped = area || rip_mode == 0;
  std::vector<LayerArea> wide;
  if (fatG && !tiles.empty() && scoped)
    for (YTILE *t : tiles) {
      TILEDATA *d = data_of(t);
      if (!d || !routing_layer(d->layer)) continue;
      fat_wires_take(net, d->layer, rect_of(kind, d->layer, t), &wide);
    }
  rippedS = net;
  Ripup r{net, routing, type, flags, area, scoped ? traced : nullptr, kind, RepaintTree{}, {}};
  r.deletions.reserve(tiles.size());
  for (YTILE *t : tiles) calc_repaint(r, t);
  Yhash_free(traced);
  RouterTech *tech = router_tech();
  if (YTILEPLANE **illegal = nb.illegal_planes ? nb.illegal_planes() : nullptr)
    for (int k = 1; k <= tech->nrouting; k++) {
      if (!illegal[k]) continue;
      double hw, hv;
      net_half_widths(routing, k, &hw, &hv);
      YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
      for (YTILE *t = Ytile_enumerate(illegal[k], &all, nullptr); t; t = Ytile_enumerate(illegal[k], &all, t)) {
        if (!t->data) continue;
        YRECT src, rep;
        Ytile_rect_orient(illegal[k], t, &src);
        rep = src;
        grow(&rep, hw, hv);
        r.tree.insert({rep, src, tiledata(TD_OBS, k, 0), 0});
      }
    }
  if (pin_requiredG)
    for (int k = 1; k <= tech->nrouting; k++) {
      if (!pin_requiredG[k]) continue;
      YRECT window = area ? *area : YRECT{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
      for (YQUADITEM *i = Yquad_enumerate(pin_requiredG[k], &window, nullptr); i; i = Yquad_enumerate(pin_requiredG[k], &window, i))
        r.tree.insert({i->box, i->box, static_cast<TILEDATA *>(i->data), 0});
    }
  int delete_real = (flags & 0x100) ? 0 : (flags & 0x10);
  if (delete_real || !(flags & 0x1000))
    for (const Deletion &d : r.deletions) delete_tile_contour(d, delete_real, net);
  for (const LayerArea &w : wide) fat_wires_retake(net, w);
  bool own;
  if (rip_mode == 1) {
    if (!(flags & 0x80)) create_epsilon_src_targets(routing, 1, flags & 0x800);
    own = false;
  } else {
    own = !(flags & 0x1000);
  }
  r.tree.sort();
  for (const Repaint *rec : paints_of(r.tree)) repaint_one(*rec, net, own, flags);
  // Another net's contour is repainted whole: where it reaches over a third
  // net's pin, an obstacle or fixed routing, their contours come back on top.
  std::vector<LayerArea> repainted;
  for (const Repaint &rec : r.tree)
    if (rec.data && rec.data->net != net && !(rec.data->flags & (TD_PIN | TD_OBS | TD_KEEPIN)) &&
        routing_layer(rec.data->layer))
      repainted.push_back({rec.data->layer, rec.repaint});
  restore_fixed_contours(repainted, net);
  return 0;
}

void repaint_net(int net, int mode, YRECT *area) {
  if (rmodeG & RMODE_DIRECT_CONTOURS) {
    restore_net_pins(net, 0x12, nullptr);
    restore_net_pins(net, 0x30, nullptr);
    create_epsilon_src_targets(net, 1, 0);
    return;
  }
  temp_layersS.clear();
  int kind = mode & 7;
  if (kind == 1)
    restore_net_pins(net, 0x1032 | (mode & 0x8), nullptr);
  else if (kind == 2)
    restore_net_pins(net, 6, nullptr);
  else
    Ymessage_print2(YMSG_ERROR, "repaint_net", "Unexpected sizing.\n");
  ripup_net(net, net, kind, kind, mode | 0x800, area);
  if (route_neighboursG.repaint_compaction) route_neighboursG.repaint_compaction();
  if (net == 0) {
    Ymessage_print2(YMSG_ERROR, "create_epsilon_src_targets", "Net is 0.  Please report.\n");
    return;
  }
  RouterTech *t = router_tech();
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int layer : temp_layersS) {
    if (!routing_layer(layer)) {
      if (tmp_tilesG[layer]) Ytile_empty(tmp_tilesG[layer]);
      continue;
    }
    YTILEPLANE *plane = tmp2_tilesG[layer];
    if (!plane) continue;
    std::vector<Deletion> fill;
    for (YTILE *tile = Ytile_enumerate(plane, &all, nullptr); tile; tile = Ytile_enumerate(plane, &all, tile))
      if (tile->data) fill.push_back({rect_of(PLANE_TEMP2, layer, tile), data_of(tile)});
    for (Deletion &f : fill) tile_create_back(1, PLANE_CONTOUR, layer, &f.rect, f.data->net, f.data->flags, TD_ROUTING);
    Ytile_empty(plane);
  }
  // Cost areas: strips of eps along their inner edges.
  YTILEPLANE *costs = route_neighboursG.cost_areas ? route_neighboursG.cost_areas() : nullptr;
  if (!costs) return;
  double e = t->eps;
  for (YTILE *tile = Ytile_enumerate(costs, &all, nullptr); tile; tile = Ytile_enumerate(costs, &all, tile)) {
    if (!tile->data) continue;
    YRECT c;
    Ytile_rect_orient(costs, tile, &c);
    const struct {
      YRECT strip;
      int flags;
    } strips[] = {{{c.x1, c.y2 - e, c.x2, c.y2}, TD_RIPUP},
                  {{c.x1, c.y1, c.x2, c.y1 + e}, TD_RIPUP},
                  {{c.x1, c.y1, c.x1 + e, c.y2}, TD_RIPUP | 0x1},
                  {{c.x2 - e, c.y1, c.x2, c.y2}, TD_RIPUP | 0x1}};
    for (int layer = 1; layer <= t->nrouting; layer++)
      for (const auto &s : strips) {
        YRECT r = s.strip;
        tile_create(PLANE_CONTOUR, layer, &r, 0, s.flags);
      }
  }
}

void preroute_process_tiles(YRBTREE *sources, YRBTREE *targets, int net) {
  std::vector<GOAL *> goals;
  if (auto *first = static_cast<GOAL *>(Yrbtree_enumerate(sources, 1))) goals.push_back(first);
  for (void *g = Yrbtree_enumerate(targets, 1); g; g = Yrbtree_enumerate(targets, 0)) goals.push_back(static_cast<GOAL *>(g));
  Ripup r{net, net, 1, 0x18, nullptr, nullptr, PLANE_REAL, RepaintTree{}, {}};
  rippedS = net;
  for (GOAL *g : goals) {
    if (!g->tile || !routing_layer(g->layer)) continue;
    YRECT rect = rect_of(PLANE_REAL, g->layer, g->tile);
    tile_create(PLANE_TEMP, g->layer, &rect, net, TD_METAL);
  }
  for (GOAL *g : goals)
    if (g->tile) calc_repaint(r, g->tile);
  for (const Deletion &d : r.deletions) delete_tile_contour(d, 1, net);
  create_epsilon_src_targets(net, 1, 0);
  r.tree.sort();
  for (const Repaint *rec : paints_of(r.tree)) repaint_one(*rec, net, false, 0x18);
  set_net_repaint_type(net, 1);
}

void ripup_brute_force(int net) {
  RouterTech *t = router_tech();
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int layer = 1; layer <= t->nlayers; layer++) tile_delete_area(PLANE_REAL, layer, &all, net, -1, 0);
}
