// The breadth-first tracer: each layer's connected metal is collected
// before the walk changes layer through a via; vias lying wholly inside a
// metal tile are settled at once.
#include "trace.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "records.h"
#include "rules.h"
#include "structure.h"
#include "yhash.h"
#include "ymessage.h"

int report_netG = 0;

namespace {

RouterTech *T() { return router_tech(); }
TILEDATA *data(YTILE *t) { return static_cast<TILEDATA *>(t->data); }
bool walkable(YTILE *t) { return t->data && !(data(t)->flags & 0xc0); }
bool ripup_marker(YTILE *t) { return t->data && data(t)->flags == TD_RIPUP; }
bool equivalent(int a, int b) { return (umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(a, b); }

// The tiles a trace has visited, in one table kept from trace to trace:
// emptied after each, it clears only the buckets that trace used.  It is
// only looked in, never walked, so its size changes no trace.
YHASH *trace_visitedG = nullptr;

struct Tracer {
  YTILEPLANE **planes;
  YHASH *result, *visited, *routing, *vias;
  int net;
  bool strict, all;
};

void add(YHASH *h, YTILE *t) { Yhash_insert(h, t, t); }
bool has(YHASH *h, YTILE *t) { return Yhash_find(h, t) != nullptr; }

// The first entry of a queue, taken off it.
YTILE *take(YHASH *queue, const char *what) {
  void *key = nullptr;
  Yhash_enumeratek(queue, &key, 1);
  auto *t = static_cast<YTILE *>(key);
  if (!Yhash_delete(queue, t))
    Ymessage_print2(YMSG_ERROR, "trace_net_fast", "Could not delete item from %s queue.\n", what);
  return t;
}

YRECT rect_of(YTILEPLANE *plane, YTILE *t) {
  YRECT r;
  Ytile_rect_orient(plane, t, &r);
  return r;
}

const char *layer_name(int layer) {
  const char *n = layer >= 1 && layer <= T()->nlayers ? Yreadpar_id2layer(T()->layer_id[layer]) : nullptr;
  return n ? n : "";
}

void report_short(const char *routine, int other, int net, const YRECT &v, int vlayer, const YRECT &t,
                  int tlayer) {
  if (!verify_tilesG || (report_netG && other != report_netG && net != report_netG)) return;
  if (!Ywarnctrl("wirlex/trace_mtetal_fast")) return;
  char b[4][64];
  auto s = [&b](int i, double x) { return Yscale_out_string(b[i], x, 0); };
  Ymessage_print2(YMSG_ERROR, routine, "Detected a short between nets %s (%d) and %s (%d)\n",
                  full_netname(other), other, full_netname(net), net);
  Ymessage_print2(YMSG_ERROR, nullptr, "           position:(%s,%s) (%s %s) layer:%s\n", s(0, v.x1), s(1, v.y1),
                  s(2, v.x2), s(3, v.y2), layer_name(vlayer));
  Ymessage_print2(YMSG_ERROR, nullptr, "  conflict position:(%s,%s) (%s %s) layer:%s\n", s(0, t.x1), s(1, t.y1),
                  s(2, t.x2), s(3, t.y2), layer_name(tlayer));
}

void enter_neighbour(Tracer &c, YTILE *n) {
  if (!walkable(n) || ripup_marker(n) || has(c.visited, n)) return;
  int other = data(n)->net;
  if (other != c.net) {
    if (c.strict) return;
    if (!equivalent(other, c.net) && !c.all) return;
  }
  add(c.routing, n);
  if (other == c.net || c.all) add(c.result, n);
}

// Every tile along the four sides of t, through the corner stitches.
template <class F>
void each_neighbour(YTILEPLANE *p, YTILE *t, F f) {
  auto boundary = [p](YTILE *n) { return !n || n == p->left || n == p->right || n == p->top || n == p->bottom; };
  double x1 = t->x, y1 = t->y, x2 = t->tr->x, y2 = t->rt->y;
  for (YTILE *n = t->tr; !boundary(n); n = n->lb) {
    f(n);
    if (n->y <= y1) break;
  }
  for (YTILE *n = t->bl; !boundary(n); n = n->rt) {
    f(n);
    if (n->rt->y >= y2) break;
  }
  for (YTILE *n = t->rt; !boundary(n); n = n->bl) {
    f(n);
    if (n->x <= x1) break;
  }
  for (YTILE *n = t->lb; !boundary(n); n = n->tr) {
    f(n);
    if (n->tr->x >= x2) break;
  }
}

void expand_metal(Tracer &c, YTILE *t, int layer) {
  if (has(c.visited, t)) return;
  add(c.visited, t);
  YTILEPLANE *plane = c.planes[layer];
  each_neighbour(plane, t, [&c](YTILE *n) { enter_neighbour(c, n); });
  YRECT tr = rect_of(plane, t);
  for (int other : {layer + 1, layer - 1}) {
    if (other < 1 || other > T()->nrouting) continue;
    int cut = T()->cut_between[layer][other];
    if (cut < 1) continue;
    YTILEPLANE *cp = c.planes[cut];
    for (YTILE *v = Ytile_enumerate(cp, &tr, nullptr); v; v = Ytile_enumerate(cp, &tr, v)) {
      if (!v->data || (data(v)->flags & TD_OBS)) continue;
      if (!(data(v)->flags & TD_VIA)) {
        Ymessage_print(YMSG_ERROR, "trace_metal_fast", "Unexpected tile type in via plane\n");
        continue;
      }
      int vnet = data(v)->net;
      if (vnet != c.net && (vnet == 0 || !equivalent(vnet, c.net))) {
        report_short("trace_metal_fast", vnet, c.net, rect_of(cp, v), cut, tr, layer);
        continue;
      }
      if (vnet != c.net && c.strict) continue;
      if (has(c.visited, v)) {
        Yhash_delete(c.vias, v);
        continue;
      }
      if (has(c.vias, v)) continue;
      YRECT vr = rect_of(cp, v);
      if (vr.x1 >= tr.x1 && vr.y1 >= tr.y1 && vr.x2 <= tr.x2 && vr.y2 <= tr.y2) {
        add(c.visited, v);
        if (vnet == c.net || c.all) add(c.result, v);
      }
      add(c.vias, v);
    }
  }
}

void expand_via(Tracer &c, YTILE *v, int cut) {
  RouterVia *via = via_type(cut, data(v)->flags, 1);
  if (!via) return;
  YRECT vr = rect_of(c.planes[cut], v);
  bool found[2] = {false, false};
  int layers[2] = {via->lower, via->upper};
  for (int k = 0; k < 2; k++) {
    YTILEPLANE *p = c.planes[layers[k]];
    for (YTILE *m = Ytile_enumerate(p, &vr, nullptr); m; m = Ytile_enumerate(p, &vr, m)) {
      if (!walkable(m) || ripup_marker(m)) continue;
      found[k] = true;
      if (has(c.visited, m)) continue;
      int mnet = data(m)->net;
      if (mnet == c.net || (c.all && equivalent(mnet, c.net))) {
        add(c.result, m);
        add(c.routing, m);
      } else if (!c.strict) {
        add(c.routing, m);
      }
    }
  }
  if (!(data(v)->flags & TD_PIN) && !(found[0] && found[1])) return;
  add(c.visited, v);
  if (data(v)->net == c.net || (c.all && equivalent(data(v)->net, c.net))) add(c.result, v);
}

int layer_of(YTILE *t) { return data(t)->layer; }

// ------------------------------------------------------------ the recursive tracer

struct Walker {
  YTILEPLANE **planes;
  YHASH *result;
  int net;
};

bool own_widths(int net) {
  YNETSIZE *size = net >= 1 && net <= numnetsG ? Ystructure_net_size(net, 0) : nullptr;
  return size && size->width;
}

double wire_width(int net, int layer) {
  if (net == routing_netG && own_widths(net)) return special_net_width(net, layer);
  return T()->alt_width_on[layer] ? T()->alt_width[layer] : T()->width[layer];
}

// True when the x overlap of f and n is too narrow to carry a wire of f's layer.
bool narrow_connection(Walker &w, YTILE *f, YTILE *n) {
  int layer = layer_of(f);
  YRECT fr = rect_of(w.planes[layer], f), nr = rect_of(w.planes[layer], n);
  double d = std::min(fr.x2, nr.x2) - std::max(fr.x1, nr.x1);
  return d <= 0 || wire_width(data(f)->net, layer) > d;
}

void via_walk(Walker &w, YTILE *t);

// Neighbour walk of t, reached from `from` (a rip-up marker's predecessor) or
// from nowhere.
void neighbour_walk(Walker &w, YTILE *t, YTILE *from) {
  if (!ripup_marker(t)) add(w.result, t);
  std::vector<YTILE *> found;
  each_neighbour(w.planes[layer_of(t)], t, [&](YTILE *n) {
    if (walkable(n) && !has(w.result, n)) found.push_back(n);
  });
  for (YTILE *n : found) {
    if (has(w.result, n)) continue;
    if (ripup_marker(n)) {
      if (n == from || ripup_marker(t)) continue;
      neighbour_walk(w, n, t);
    } else if (data(n)->net == w.net && (!from || !narrow_connection(w, from, n))) {
      neighbour_walk(w, n, nullptr);
    } else {
      continue;
    }
    via_walk(w, n);
  }
}

// The via record of cut tile v going from layer l towards the other layer.
RouterVia *via_record(int l, YTILE *v, bool up) {
  RouterTech *t = T();
  int count = up ? t->up_via_count[l] : t->down_via_count[l];
  RouterVia **list = up ? t->up_vias[l] : t->down_vias[l];
  if (count < 1 || !list) return nullptr;
  if (count < 2) return list[1];
  for (int i = 1; i <= count; i++)
    if (list[i]->ordinal == (data(v)->flags & 0xf)) return list[i];
  if (Ywarnctrl("wirlex/oversized_via"))
    Ymessage_print2(YMSG_ERROR, "trace_via", up ? "Can't distinguish up oversized via.\n"
                                                : "Can't distinguish down oversized via.\n");
  return list[1];
}

void via_walk_to(Walker &w, YTILE *t, int layer, int other) {
  RouterTech *tech = T();
  if (other < 1 || other > tech->nrouting) return;
  int cut = tech->cut_between[layer][other];
  if (cut < 1) return;
  bool up = other > layer;
  YTILEPLANE *cp = w.planes[cut], *op = w.planes[other];
  YRECT tr = rect_of(w.planes[layer], t);
  std::vector<YTILE *> cuts;
  for (YTILE *v = Ytile_enumerate(cp, &tr, nullptr); v; v = Ytile_enumerate(cp, &tr, v))
    if (walkable(v)) cuts.push_back(v);
  for (YTILE *v : cuts) {
    if (!(data(v)->flags & TD_VIA)) {
      Ymessage_print(YMSG_ERROR, "trace_via", "Unexpected tile type in via plane\n");
      continue;
    }
    if (has(w.result, v)) continue;
    YRECT vr = rect_of(cp, v);
    YTILE *above = nullptr;
    for (YTILE *m = Ytile_enumerate(op, &vr, nullptr); m && !above; m = Ytile_enumerate(op, &vr, m))
      if (m->data) above = m;
    if (!above) continue;
    if (own_widths(w.net)) {  // wide via arrays: every cut under both pieces of metal
      YRECT ar = rect_of(op, above);
      YRECT both{std::max(tr.x1, ar.x1), std::max(tr.y1, ar.y1), std::min(tr.x2, ar.x2), std::min(tr.y2, ar.y2)};
      for (YTILE *c = Ytile_enumerate(cp, &both, nullptr); c; c = Ytile_enumerate(cp, &both, c))
        if (c->data && (data(c)->flags & TD_VIA)) add(w.result, c);
    }
    add(w.result, v);
    RouterVia *via = via_record(layer, v, up);
    YRECT sr = vr;
    if (via && (umodeG & UMODE_VIA_TRACE)) {
      const ViaRectangle &e = up ? via->upper_encl : via->lower_encl;
      sr = {vr.x1 + e.x1, vr.y1 + e.y1, vr.x2 + e.x2, vr.y2 + e.y2};
    }
    std::vector<YTILE *> metal;
    for (YTILE *m = Ytile_enumerate(op, &sr, nullptr); m; m = Ytile_enumerate(op, &sr, m))
      if (m->data && data(m)->flags != TD_KEEPIN) metal.push_back(m);
    for (YTILE *m : metal) {
      TILEDATA *md = data(m);
      if (ripup_marker(m) || md->net == w.net) {
        if (has(w.result, m)) continue;
        neighbour_walk(w, m, nullptr);
        via_walk(w, m);
        continue;
      }
      if (!verify_tilesG) continue;
      if (md->flags == TD_PIN && md->net == 0 && !(umodeG & UMODE_TRACE_NETLESS_PINS)) continue;
      if (md->net != 0 && equivalent(md->net, w.net)) continue;
      if (!up && cut == tech->poly_cut && md->net == 0 && (md->flags & TD_OBS)) continue;
      report_short("trace_via", md->net, w.net, rect_of(op, m), other, vr, cut);
    }
  }
}

void via_walk(Walker &w, YTILE *t) {
  int layer = layer_of(t);
  via_walk_to(w, t, layer, layer + 1);
  via_walk_to(w, t, layer, layer - 1);
}

// ------------------------------------------------------------ the area cut

// Every tile of the temp plane overlapping the area that the test accepts
// (given the tile's rectangle and data), deleted one at a time; their
// rectangles and data are handed to `removed`.
template <class Accept, class Removed>
void delete_temp(int layer, const YRECT &area, Accept accept, Removed removed) {
  YTILEPLANE *plane = tmp_tilesG[layer];
  for (;;) {
    YRECT a = area;
    YTILE *hit = nullptr;
    for (YTILE *t = Ytile_enumerate(plane, &a, nullptr); t && !hit; t = Ytile_enumerate(plane, &a, t))
      if (t->data && accept(rect_of(plane, t), data(t))) hit = t;
    if (!hit) return;
    removed(rect_of(plane, hit), data(hit));
    Ytile_delete(plane, hit);
  }
}

YRECT placed(const ViaRectangle &v, double x, double y) { return {x + v.x1, y + v.y1, x + v.x2, y + v.y2}; }

// The via's tiles around the centre (x, y): its lower metal, its cut, its
// upper metal.  The metal tiles go whole, so one that another via's pad
// shares is handed to `pads`: that via has lost metal too.
void remove_via(RouterVia *via, double x, double y, std::vector<SavedTile> *pads) {
  auto is_via = [](const YRECT &, TILEDATA *d) { return (d->flags & TD_VIA) != 0; };
  auto nothing = [](const YRECT &, TILEDATA *) {};
  auto pad = [pads](const YRECT &r, TILEDATA *d) { pads->push_back({r, d}); };
  delete_temp(via->lower, placed(via->lower_rect, x, y), is_via, pad);
  delete_temp(via->cut, placed(via->cut_rect, x, y), is_via, nothing);
  delete_temp(via->upper, placed(via->upper_rect, x, y), is_via, pad);
}

RouterVia *first_via(int cut) {
  return cut >= 1 && T()->cut_via_count[cut] >= 1 ? T()->cut_vias[cut][1] : nullptr;
}

// The via a cut tile's flags name; the cut's first via when they name none.
RouterVia *cut_via(int cut, int flags) {
  RouterVia *via = via_type(cut, flags, 1);
  return via ? via : first_via(cut);
}

// The metal on `layer` around (x, y) of the via of a cut tile.
YRECT via_pad(const RouterVia *via, int layer, double x, double y) {
  return placed(layer == via->lower ? via->lower_rect : via->upper_rect, x, y);
}

// The via metal `r` of the net on routing layer `layer`: every via of the
// net whose cut lies under it, above or below, is removed around the cut's
// centre.  A wire's metal `r` (`wire`) takes the vias whose cut centre it
// covers (their metal on the layer is the wire's) and those whose metal on
// the layer it overlaps: a via left without part of its pad would still be
// written whole, over metal the planes no longer hold.
void remove_vias_of_metal(const YRECT &r, int layer, int net, bool wire, std::vector<SavedTile> *pads) {
  for (int other : {layer + 1, layer - 1}) {
    if (other < 1 || other > T()->nrouting) continue;
    int cut = T()->cut_between[layer][other];
    if (!first_via(cut)) continue;
    ViaRectangle u = {0, 0, 0, 0};
    for (int k = 1; k <= T()->cut_via_count[cut]; k++)
      for (const ViaRectangle &e : {T()->cut_vias[cut][k]->lower_encl, T()->cut_vias[cut][k]->upper_encl})
        u = {std::min(u.x1, e.x1), std::min(u.y1, e.y1), std::max(u.x2, e.x2), std::max(u.y2, e.y2)};
    YRECT search = {r.x1 + u.x1, r.y1 + u.y1, r.x2 + u.x2, r.y2 + u.y2};
    std::vector<std::pair<YRECT, int>> cuts;
    YTILEPLANE *cp = tmp_tilesG[cut];
    for (YTILE *c = Ytile_enumerate(cp, &search, nullptr); c; c = Ytile_enumerate(cp, &search, c))
      if (c->data && data(c)->net == net && (data(c)->flags & TD_VIA)) cuts.emplace_back(rect_of(cp, c), data(c)->flags);
    auto overlap = [](const YRECT &a, const YRECT &b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; };
    for (const auto &[c, flags] : cuts) {
      const double x = (c.x1 + c.x2) / 2, y = (c.y1 + c.y2) / 2;
      RouterVia *via = cut_via(cut, flags);
      if (!wire || (r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2) || overlap(r, via_pad(via, layer, x, y)))
        remove_via(via, x, y, pads);
    }
  }
}

// The copy in the temp planes of a tile of the net's planes.
YTILE *temp_copy(YTILEPLANE **planes, YTILE *t) {
  if (!t || !t->data) return nullptr;
  YRECT r = rect_of(planes[layer_of(t)], t);
  return tile_get(PLANE_TEMP, layer_of(t), &r, data(t));
}

}  // namespace

YHASH *trace_net_area(YTILE *start, YTILE **targets, int net, YRECT *area, YHASH *tiles, int flags) {
  RouterTech *t = T();
  YTILEPLANE **planes = (flags & 0x10) || (umodeG & UMODE_FULL_REPAINT) ? rtilesG : ntilesG;
  std::vector<YTILE *> members;
  void *key = nullptr;
  for (void *d = Yhash_enumeratek(tiles, &key, 1); d; d = Yhash_enumeratek(tiles, &key, 0))
    members.push_back(static_cast<YTILE *>(key));
  for (YTILE *m : members) {
    if (!m->data) continue;
    TILEDATA *d = data(m);
    YRECT r = rect_of(planes[d->layer], m);
    if (d->flags & TD_PIN)
      tile_create(PLANE_TEMP, d->layer, &r, d->net, d->flags);
    else
      tile_create_back(1, PLANE_TEMP, d->layer, &r, d->net, d->flags, (d->flags & TD_VIA) ? TD_METAL : 0);
  }
  std::vector<SavedTile> cut_away;
  auto keep_cut = [&cut_away](const YRECT &r, TILEDATA *d) {
    // A wire laid over a via's metal holds that metal: the via goes with it.
    if ((d->flags & TD_VIA) || d->layer <= T()->nrouting) cut_away.push_back({r, d});
  };
  for (int l = 1; l <= t->nlayers; l++)
    delete_temp(l, *area, [](const YRECT &, TILEDATA *d) { return !(d->flags & TD_PIN); }, keep_cut);
  // What the cut leaves beside the area or beside the metal cut away, where
  // the net's other metal (pins not counted) is narrower across it than a
  // wire, goes with the rest: a pad's piece at a pin's side, or the strip of
  // a wire the plane held in strips whose other strips went.  Left on, it
  // would be metal too narrow for the layer.  The width is measured across
  // the tile where it meets the cut, else across its middle.
  auto take_slivers = [&](int layer, YRECT r) {
    if (layer < 1 || layer > t->nrouting) return;
    const double width = wire_width(net, layer) - t->eps;
    YTILEPLANE *plane = tmp_tilesG[layer];
    auto across = [&](const YRECT &s) {
      const bool flat = s.x2 - s.x1 >= s.y2 - s.y1;
      auto mid = [](double a1, double a2, double b1, double b2) {
        return std::max(a1, b1) < std::min(a2, b2) ? (std::max(a1, b1) + std::min(a2, b2)) / 2 : (a1 + a2) / 2;
      };
      const double at = flat ? mid(s.x1, s.x2, r.x1, r.x2) : mid(s.y1, s.y2, r.y1, r.y2);
      double lo = flat ? s.y1 : s.x1, hi = flat ? s.y2 : s.x2;
      YRECT line = flat ? YRECT{at - t->eps, lo - width, at + t->eps, hi + width}
                        : YRECT{lo - width, at - t->eps, hi + width, at + t->eps};
      std::vector<std::pair<double, double>> spans;
      for (YTILE *p = Ytile_enumerate(plane, &line, nullptr); p; p = Ytile_enumerate(plane, &line, p)) {
        if (!p->data || (data(p)->flags & TD_PIN)) continue;
        YRECT q = rect_of(plane, p);
        spans.emplace_back(flat ? q.y1 : q.x1, flat ? q.y2 : q.x2);
      }
      for (bool grew = true; grew;) {
        grew = false;
        for (auto [a, b] : spans)
          if (a <= hi + t->eps && b >= lo - t->eps && (a < lo || b > hi)) {
            lo = std::min(lo, a), hi = std::max(hi, b);
            grew = true;
          }
      }
      return hi - lo;
    };
    auto sliver = [&](const YRECT &s, TILEDATA *d) {
      return !(d->flags & TD_PIN) && std::min(s.x2 - s.x1, s.y2 - s.y1) < width && across(s) < width;
    };
    delete_temp(layer, {r.x1 - t->eps, r.y1 - t->eps, r.x2 + t->eps, r.y2 + t->eps}, sliver, keep_cut);
  };
  for (int l = 1; l <= t->nrouting; l++) take_slivers(l, *area);
  for (size_t i = 0; i < cut_away.size(); i++) take_slivers(cut_away[i].data->layer, cut_away[i].rect);
  // The vias' pads this removes join the list.
  for (size_t i = 0; i < cut_away.size(); i++) {
    const SavedTile s = cut_away[i];
    int layer = s.data->layer;
    if (layer > t->nrouting) {
      if (RouterVia *via = cut_via(layer, s.data->flags))
        remove_via(via, (s.rect.x1 + s.rect.x2) / 2, (s.rect.y1 + s.rect.y2) / 2, &cut_away);
    } else {
      remove_vias_of_metal(s.rect, layer, s.data->net, !(s.data->flags & TD_VIA), &cut_away);
    }
  }
  if (YTILE *copy = temp_copy(planes, start)) {
    int count = 0;
    for (YTILE **g = targets; g && *g; g++)
      if (YTILE *c = temp_copy(planes, *g)) target_array_append(&area_arrayG, &area_sizeG, &count, c);
    YHASH *traced = trace_net(tmp_tilesG, copy, count ? reinterpret_cast<YTILE **>(area_arrayG) : nullptr, nullptr,
                              net, static_cast<int>(tiles->num_entries), 0);
    for (void *d = Yhash_enumeratek(traced, &key, 1); d; d = Yhash_enumeratek(traced, &key, 0)) {
      auto *c = static_cast<YTILE *>(key);
      int layer = layer_of(c);
      YRECT r = rect_of(tmp_tilesG[layer], c);
      for (YTILE *m = Ytile_enumerate(planes[layer], &r, nullptr); m; m = Ytile_enumerate(planes[layer], &r, m))
        Yhash_delete(tiles, m);
    }
    Yhash_free(traced);
  }
  for (int l = 1; l <= t->nlayers; l++) Ytile_empty(tmp_tilesG[l]);
  return tiles;
}

YHASH *trace_net(YTILEPLANE **planes, YTILE *start, YTILE **targets, void *, int net, int size, int flags) {
  YHASH *result = Yhash_init_pointer(size < 1 ? 1000 : size);
  if (!start || !start->data) return result;
  if (flags & 0x4) {
    add(result, start);
    return result;
  }
  if (!trace_visitedG) trace_visitedG = Yhash_init_pointer(1000);
  Tracer c{planes, result, trace_visitedG, Yhash_init_pointer(64), Yhash_init_pointer(64),
           net, !(flags & 0x1), (flags & 0x2) != 0};
  auto seed = [&c](YTILE *t) {
    if (!t || !t->data) return;
    add(c.result, t);
    add(layer_of(t) > T()->nrouting ? c.vias : c.routing, t);
  };
  seed(start);
  for (YTILE **t = targets; t && *t; t++) seed(*t);
  while (c.routing->num_entries || c.vias->num_entries) {
    if (c.routing->num_entries) {
      YTILE *t = take(c.routing, "routing");
      expand_metal(c, t, layer_of(t));
    } else {
      YTILE *v = take(c.vias, "via");
      expand_via(c, v, layer_of(v));
    }
  }
  Yhash_empty(c.visited);
  Yhash_free(c.routing);
  Yhash_free(c.vias);
  return result;
}

YHASH *trace_net_recursive(YTILEPLANE **planes, YTILE *start, YTILE **targets, void *, int net, int size,
                           int flags) {
  YHASH *result = Yhash_init_pointer(size < 1 ? 1000 : size);
  if (!start || !start->data || (flags & 0x4)) return result;
  Walker w{planes, result, net};
  auto walk = [&w](YTILE *t) {
    if (!t || !t->data) return;
    neighbour_walk(w, t, nullptr);
    if (layer_of(t) <= T()->nrouting) via_walk(w, t);
  };
  walk(start);
  for (YTILE **t = targets; t && *t; t++) walk(*t);
  return result;
}
