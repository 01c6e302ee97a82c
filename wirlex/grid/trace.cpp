// Tracing a net through the grid: from a start object (usually a pin tile
// of the real planes) everything of the same net that touches is followed:
// grid points with their wire stubs and vias, gridless rectangles and via
// placements, pin tiles of the real planes and via tiles of the cut
// layers.  Another net's wire on a traced point, and another net's pin via
// touching the traced metal while the verification planes are current,
// are reported as shorts.  Every object is traced once.
#include <deque>
#include <unordered_set>

#include "grid.h"
#include "search.h"
#include "yscale.h"
#include "ymessage.h"

namespace {

RouterTech *tech() { return router_tech(); }

// The range test comes first so that `direction` is not read for layer 0 or for a layer above
// `nrouting`. A layer in range still fails when the low four bits of its direction word are zero.
bool routing_layer(int layer) {
  return layer >= 1 && layer <= tech()->nrouting && (tech()->direction[layer] & 0xf) != 0;
}

TILEDATA *data_of(YTILE *t) { return t ? static_cast<TILEDATA *>(t->data) : nullptr; }

// A queue that holds each object once while it waits.
struct TraceQueue {
  std::deque<const void *> items;
  // Membership mirror of `items`. It covers waiting objects only, so an object that was popped can
  // be pushed again, and the `visited` set of `Trace` has to stop the repeat.
  std::unordered_set<const void *> held;
  void push(const void *o) {
    if (held.insert(o).second) items.push_back(o);
  }
  // The queue must not be empty; `grTraceNet` tests `items` before calling.
  const void *pop() {
    const void *o = items.front();
    items.pop_front();
    held.erase(o);
    return o;
  }
  void drop(const void *o) {
    // The set lookup spares the linear walk of the deque when the object is not waiting. Both
    // containers must lose the object together, or a later push would be refused.
    if (!held.erase(o)) return;
    for (auto it = items.begin(); it != items.end(); ++it)
      if (*it == o) {
        items.erase(it);
        break;
      }
  }
};

// State of one trace. `visited` holds what has been processed or needs no more processing, other
// nets' tiles included, while `reached` is the answer, in order of discovery. `grTraceNet` fills
// this struct by position, so the order of the members matters.
struct Trace {
  GridObjects *types;
  int net;
  TraceQueue grid, routing, vias, cut_vias;
  std::unordered_set<const void *> visited;
  GridTraced reached;

  void reach(const void *o) {
    if (reached.seen.insert(o).second) reached.order.push_back(o);
  }
  // The first type word entered for an object stays: `emplace` changes nothing when the key
  // exists, so a point first queued without `GR_OBJ_REAL` does not gain it later.
  void type(const void *o, unsigned t) { types->emplace(o, t); }
  unsigned type_of(const void *o) const {
    auto it = types->find(o);
    return it == types->end() ? 0 : it->second;
  }
  void queue(const void *o, unsigned t) {
    type(o, t);
    // The mask strips the real, no-access and tile bits, leaving point, via or a bare layer
    // number. A real tile on layer 3 is 0x48000003, which becomes 3 and goes to `routing`.
    unsigned k = t & GR_OBJ_MASK;
    if (k == GR_OBJ_POINT)
      grid.push(o);
    else if (k == GR_OBJ_VIA)
      vias.push(o);
    else
      routing.push(o);
  }
  bool pin_of_net(YTILE *t) const {
    TILEDATA *d = data_of(t);
    return d && (d->flags & TD_PIN) && d->net == net;
  }
  // A pin tile of the net beside or under the traced metal, unless traced.
  void pin_tile(YTILE *t, int layer) {
    // Tiles are tested against `visited` here, before queueing; other callers of `queue` leave
    // that test to the routine that handles the popped object.
    if (!pin_of_net(t) || visited.count(t)) return;
    queue(t, static_cast<unsigned>(layer) | GR_OBJ_REAL | GR_OBJ_TILE);
  }

  void rectangle(const void *o, unsigned t, bool first_visit, const YRECT *given = nullptr);
  void point(const RGRIDPOINT *p);
  void via_placement(const GridVia *v);
  void via_tile(YTILE *t, int cut);
  void gridless(const RGRIDNET *rec, const YRECT &area, int layer, const char *routine, bool *stop);
};

// Moves a via's rectangle from via coordinates to the placement: (-2, -1, 2, 1) placed at (10, 20)
// gives (8, 19, 12, 21).
YRECT placed(const ViaRectangle *r, double x, double y) { return {x + r->x1, y + r->y1, x + r->x2, y + r->y2}; }

// The gridless rectangles and via placements of the net's record that touch
// the area, queued; a via on neither layer ends the object's tracing.
void Trace::gridless(const RGRIDNET *rec, const YRECT &area, int layer, const char *routine, bool *stop) {
  // The type is the bare layer without the tile bit, which tells `rectangle` to read the object as
  // a `YRECT` and not as a `YTILE`.
  for (RGRIDRECTNODE *n = rec->rects; n; n = n->next)
    if (utilTouching(n->rect, &area)) queue(n->rect, static_cast<unsigned>(layer));
  for (RGRIDVIANODE *n = rec->vias; n; n = n->next) {
    const GridVia *v = n->placement;
    const ViaRectangle *pad = via_pad_on(v->via, layer);
    // Without a pad on this layer the caller must give up the current object, hence `stop`. What
    // was queued before this point stays queued.
    if (!pad) {
      Ymessage_print2(YMSG_WARNING, routine, "Unexpected case.  Please report.\n");
      *stop = true;
      return;
    }
    YRECT r = placed(pad, v->x, v->y);
    if (utilTouching(&r, &area)) queue(v, GR_OBJ_VIA);
  }
}

// The via of the net's entry at a point going up, or null.
const RouterVia *entry_via_up(const RGRIDPOINT *p, int entry, int layer) {
  // Via positions count from 1, so 0 or a position past the layer's count yields null and callers
  // treat the entry as having no via pad.
  int pos = rgridViaIndex(p, entry);
  if (pos < 1 || pos > tech()->up_via_count[layer]) return nullptr;
  return tech()->up_vias[layer][pos];
}

// Follows one piece of metal: grid points touching it, pin tiles around it, points inside it when
// it is real, then cuts to the adjacent routing layers. `given` supplies the shape when the object
// is a via placement, which cannot be read as a rectangle or a tile.
void Trace::rectangle(const void *o, unsigned t, bool first_visit, const YRECT *given) {
  const int layer = static_cast<int>(t & GR_OBJ_MASK & ~GR_OBJ_TILE);
  const bool tile = (t & GR_OBJ_TILE) != 0;
  YRECT r;
  if (given)
    r = *given;
  else if (tile)
    Ytile_rect_orient(rtilesG[layer], static_cast<YTILE *>(const_cast<void *>(o)), &r);
  else
    r = *static_cast<const YRECT *>(o);
  // An unusable layer ends here, including layer 0, which results when `type_of` finds no type
  // word. Marking the object visited keeps `pin_tile` from queueing it again.
  if (!routing_layer(layer)) {
    visited.insert(o);
    return;
  }
  if (first_visit) {
    if (!visited.insert(o).second) return;
    // Gridless rectangles are the traced net's own; tiles say whose they are.
    if (!tile || (data_of(static_cast<YTILE *>(const_cast<void *>(o))) &&
                  data_of(static_cast<YTILE *>(const_cast<void *>(o)))->net == net))
      reach(o);
  }
  const double g = grid_half_width();
  // The range is snapped outwards because a point beside the rectangle can still touch it with a
  // wire stub or a via pad.
  UGRL lo = rgrl2ugrl_op({layer, r.x1, r.y1}, 2), hi = rgrl2ugrl_op({layer, r.x2, r.y2}, 1);
  for (int row = lo.row; row <= hi.row; row++)
    for (int col = lo.col; col <= hi.col; col++) {
      UGRL u{layer, row, col};
      RGRIDPOINT *p = rgridExists(&u);
      if (!p) continue;
      RGRL at = ugrl2rgrl(&u);
      const bool inside = at.x >= r.x1 && at.x <= r.x2 && at.y >= r.y1 && at.y <= r.y2;
      // A port point joins through the pin tile under it, even when the net has no entry on the
      // point yet.
      if ((p->flags & GRID_PORT) && inside) {
        if (pin_of_net(Ytile_find(rtilesG[layer], at.x, at.y))) {
          queue(p, GR_OBJ_POINT);
          reach(p);
        }
      }
      int e = rgridPointContainsNetIndex(p, net);
      if (!e) continue;
      if (RGRIDNET *rec = rgridPointGetGridless(p, e)) {
        bool stop = false;
        gridless(rec, r, layer, "traceMetal", &stop);
        if (stop) return;
      }
      // Wire and via bits are read for entries 1 to 3 only; a later entry can join through its
      // gridless record alone.
      if (e > 3) continue;
      unsigned bits = rgridPointGetNetBits(p, e);
      bool touches = false;
      for (YRECT stub : grid_slot_wires(layer, at.x, at.y, bits & GRID_WIRES)) touches |= utilTouching(&stub, &r) != 0;
      // The via going up is named by this point's own entry, and its lower pad is the one on this
      // layer.
      if (bits & GRID_UP)
        if (const RouterVia *v = entry_via_up(p, e, layer)) {
          YRECT pad = placed(&v->lower_rect, at.x, at.y);
          touches |= utilTouching(&pad, &r) != 0;
        }
      // A via going down is recorded at the point below, so its kind comes from that point's entry
      // for the net, whose index `f` may differ from `e`. The pad is placed at the lower point's
      // coordinates.
      if (bits & GRID_DOWN) {
        UGRL d;
        RGRIDPOINT *q = rgridAdjUgrl(&u, &d, GR_DOWN) ? rgridExists(&d) : nullptr;
        int f = q ? rgridPointContainsNetIndex(q, net) : 0;
        if (const RouterVia *v = f >= 1 && f <= 3 ? entry_via_up(q, f, d.layer) : nullptr) {
          RGRL below = ugrl2rgrl(&d);
          YRECT pad = placed(&v->upper_rect, below.x, below.y);
          touches |= utilTouching(&pad, &r) != 0;
        }
      }
      if (touches) {
        queue(p, GR_OBJ_POINT);
        reach(p);
      }
    }
  // The pin tiles of the real plane around.
  YTILE *base = nullptr;
  if (tile) {
    base = static_cast<YTILE *>(const_cast<void *>(o));
  } else {
    // The probe is moved inward by `g` from the lower corner, so it does not land on the boundary
    // shared with a neighbouring tile.
    base = Ytile_find(rtilesG[layer], r.x1 + g, r.y1 + g);
    if (!data_of(base)) return;  // over space: the grid alone joins it
    pin_tile(base, layer);
  }
  YRECT around;
  Ytile_rect_orient(rtilesG[layer], base, &around);
  // Growing the base tile by half of `g` brings tiles that merely abut it into the enumeration.
  around = {around.x1 - g / 2, around.y1 - g / 2, around.x2 + g / 2, around.y2 + g / 2};
  for (YTILE *n = Ytile_enumerate(rtilesG[layer], &around, nullptr); n; n = Ytile_enumerate(rtilesG[layer], &around, n))
    if (n != base) pin_tile(n, layer);
  // The points inside metal that is already in the real planes.
  if (t & GR_OBJ_REAL) {
    // Points under a tile that is not a pin of the net are still queued, but they enter the result
    // only if `point` finds an entry of the net there.
    const bool own = !tile || pin_of_net(base);
    rgrid_points_in(layer, r, [&](RGRIDPOINT *p) {
      queue(p, GR_OBJ_POINT | GR_OBJ_REAL);
      if (own) reach(p);
    });
  }
  // Pin vias of the cut layers above and below.
  for (int other : {layer + 1, layer - 1}) {
    if (!routing_layer(other)) continue;
    // `routing_layer` has already bounded `other`, and the table is indexed with the lower layer
    // first.
    int cut = tech()->cut_between[std::min(layer, other)][std::max(layer, other)];
    if (cut <= 0 || !rtilesG[cut]) continue;
    YRECT a = r;
    for (YTILE *c = Ytile_enumerate(rtilesG[cut], &a, nullptr); c; c = Ytile_enumerate(rtilesG[cut], &a, c)) {
      TILEDATA *d = data_of(c);
      if (!d || !(d->flags & TD_PIN)) continue;
      if (!(d->flags & TD_VIA)) {
        Ymessage_print2(YMSG_WARNING, "traceMetal", "Unexpected tile type in via plane\n");
        continue;
      }
      YRECT cr;
      Ytile_rect_orient(rtilesG[cut], c, &cr);
      if (same_or_equivalent_net(d->net, net)) {
        // A cut lying wholly inside the metal is marked visited and queued at once. The next
        // rectangle that meets it finds it visited and drops it from the queue, so `via_tile`
        // handles just those cuts that no further metal has claimed.
        if (visited.count(c)) {
          cut_vias.drop(c);
        } else if (!cut_vias.held.count(c)) {
          if (cr.x1 >= r.x1 && cr.x2 <= r.x2 && cr.y1 >= r.y1 && cr.y2 <= r.y2) visited.insert(c);
          cut_vias.push(c);
        }
      } else if (verify_tilesG && (report_netG == 0 || report_netG == d->net || report_netG == net) &&
                 !(vmodeG & VMODE_QUIET_GRID_SHORTS)) {
        // The coordinates of a message are all formatted before it prints, so each needs a buffer
        // of its own.
        char b[6][64];
        Ymessage_print2(YMSG_WARNING, "traceMetal", "Detected a short between nets %s (%d) and %s (%d)\n",
                        full_netname(d->net), d->net, full_netname(net), net);
        Ymessage_print2(YMSG_WARNING, nullptr, "           position:(%s,%s) (%s %s) layer:%s\n",
                        Yscale_out_string(b[0], cr.x1, 0), Yscale_out_string(b[1], cr.y1, 0),
                        Yscale_out_string(b[2], cr.x2, 0), Yscale_out_string(b[3], cr.y2, 0), router_layer_name(cut));
        Ymessage_print2(YMSG_WARNING, nullptr, "  conflict position:(%s,%s) (%s %s) layer:%s\n",
                        Yscale_out_string(b[0], r.x1, 0), Yscale_out_string(b[1], r.y1, 0),
                        Yscale_out_string(b[4], r.x2, 0), Yscale_out_string(b[5], r.y2, 0), router_layer_name(layer));
      }
    }
  }
}

// Follows a point's entries for the net. Entries of other nets are never followed; they are
// reported as shorts unless the run is in global detail mode, the entry is gridless, the nets are
// equivalent or messages are quiet.
void Trace::point(const RGRIDPOINT *cp) {
  auto *p = const_cast<RGRIDPOINT *>(cp);
  if (!visited.insert(p).second) return;
  UGRL u = rgrid2ugrl(p);
  RGRL at = ugrl2rgrl(&u);
  const int layer = u.layer;
  const bool quiet = (vmodeG & VMODE_QUIET_GRID_SHORTS) != 0;
  char x[64], y[64];
  for (int e = 1, n = rgridPointCount(p); e <= n; e++) {
    int other = rgridPointGetNet(p, e);
    RGRIDNET *rec = rgridPointGetGridless(p, e);
    if (other != net) {
      if (!(rmodeG & RMODE_GLOBAL_DETAIL) && !rec && !quiet && !same_or_equivalent_net(other, net))
        Ymessage_print2(YMSG_WARNING, "traceGrid", "short detected between nets:%d and %d @ (%s,%s) on layer %s\n",
                        other, net, Yscale_out_string(x, at.x, 0), Yscale_out_string(y, at.y, 0),
                        router_layer_name(layer));
      continue;
    }
    reach(p);
    if (rec) {
      // Gridless shapes join the point when they touch a square of the layer's wire half width
      // around it.
      const double w = tech()->half_width[layer];
      YRECT square{at.x - w, at.y - w, at.x + w, at.y + w};
      bool stop = false;
      gridless(rec, square, layer, "traceGrid", &stop);
      if (stop) return;
    }
    if (e > 3) continue;
    unsigned bits = rgridPointGetNetBits(p, e);
    for (const GridSide &s : kGridSides) {
      if (!(bits & s.bit)) continue;
      UGRL v;
      RGRIDPOINT *q = rgridAdjUgrl(&u, &v, s.direction) ? rgridExists(&v) : nullptr;
      if (!q) continue;
      unsigned theirs = rgridPointContainsNet(q, net, nullptr);
      // A vertical bit is followed even when the other point lacks the matching one, with a
      // warning unless quiet. A planar wire needs the bits of both ends, otherwise the neighbour
      // is not joined.
      if (s.direction >= GR_UP) {
        if (!(theirs & s.opposite) && !quiet) {
          RGRL va = ugrl2rgrl(&v);
          Ymessage_print2(YMSG_WARNING, "traceGrid",
                          s.direction == GR_UP ? "Missing down bits for grid on net:%d (%d,r:%d,c:%d) (%s,%s)\n"
                                               : "Missing up bits for grid on net:%d (%d,r:%d,c:%d) (%s,%s)\n",
                          net, v.layer, v.row, v.col, Yscale_out_string(x, va.x, 0), Yscale_out_string(y, va.y, 0));
        }
      } else if (!(theirs & s.opposite)) {
        continue;
      }
      queue(q, GR_OBJ_POINT);
      reach(q);
    }
  }
  // Grid setup sets this flag on the points around pin tiles, so the plane is searched only where
  // a pin tile can be near.
  if (p->flags & GRID_PIN_AREA) {
    const double g = grid_half_width();
    YRECT square{at.x - g, at.y - g, at.x + g, at.y + g};
    for (YTILE *t = Ytile_enumerate(rtilesG[layer], &square, nullptr); t;
         t = Ytile_enumerate(rtilesG[layer], &square, t))
      pin_tile(t, layer);
  }
}

void Trace::via_placement(const GridVia *v) {
  if (!visited.insert(v).second) return;
  const unsigned real = type_of(v) & GR_OBJ_REAL;
  YRECT lower = placed(&v->via->lower_rect, v->x, v->y), upper = placed(&v->via->upper_rect, v->x, v->y);
  // `first_visit` is false because the placement was marked visited above; with true, `rectangle`
  // would return before tracing the pad. Both pads inherit the real bit.
  rectangle(v, static_cast<unsigned>(v->via->lower) | real, false, &lower);
  rectangle(v, static_cast<unsigned>(v->via->upper) | real, false, &upper);
}

// Finds the metal that a still waiting cut joins on its two layers and queues the net's tiles
// there, which restarts the trace on the far side of the cut.
void Trace::via_tile(YTILE *t, int cut) {
  RouterTech *tt = tech();
  TILEDATA *d = data_of(t);
  int kinds = tt->cut_via_count[cut];
  RouterVia *via = kinds >= 1 ? tt->cut_vias[cut][1] : nullptr;
  // With several via kinds the low four bits of the tile's flags select the first kind whose
  // ordinal has the same low bits: ordinal 0x12 matches flags ending in 2. Without a match the
  // first kind stands.
  if (kinds >= 2) {
    RouterVia *match = nullptr;
    for (int k = 1; k <= kinds && !match; k++)
      if ((tt->cut_vias[cut][k]->ordinal & 0xf) == (d->flags & 0xf)) match = tt->cut_vias[cut][k];
    if (!match) Ymessage_print2(YMSG_WARNING, "trace_via", "Can't distinguish oversized via.\n");
    if (match) via = match;
  }
  if (!via) return;
  YRECT r;
  Ytile_rect_orient(rtilesG[cut], t, &r);
  int touched = 0;
  for (int layer : {via->lower, via->upper}) {
    YRECT a = r;
    for (YTILE *m = Ytile_enumerate(rtilesG[layer], &a, nullptr); m; m = Ytile_enumerate(rtilesG[layer], &a, m)) {
      TILEDATA *md = data_of(m);
      // Keep-in and rip-up tiles are skipped only when that is their whole flag word, whereas the
      // obstacle bit excludes a tile whatever else is set.
      if (!md || (md->flags & TD_OBS) || md->flags == TD_KEEPIN || md->flags == TD_RIPUP) continue;
      // Counted before the net test, so metal of another net also marks the layer as touched.
      touched |= layer == via->lower ? 1 : 2;
      if (visited.count(m) || md->net != net) continue;
      reach(m);
      queue(m, static_cast<unsigned>(layer) | GR_OBJ_REAL | GR_OBJ_TILE);
    }
  }
  // With metal on both layers (1 | 2 = 3) the cut is finished. Otherwise it stays unvisited, and a
  // rectangle traced later may queue it again.
  if ((d->flags & 0x1) || touched == 3) visited.insert(t);
}

}  // namespace

// `types` must not be null, and an entry it already has for `start` overrides `type` when a
// rectangle is traced. The start object is part of the result whatever its net; a null start gives
// an empty result.
GridTraced grTraceNet(const void *start, unsigned type, GridObjects *types, int net) {
  Trace tr{types, net, {}, {}, {}, {}, {}, {}};
  if (!start) return {};
  tr.queue(start, type);
  tr.reach(start);
  while (true) {
    // Metal goes first and cuts last, so all waiting rectangles have had the chance to drop a cut
    // before `via_tile` sees it. The loop ends when the four queues are empty.
    if (!tr.routing.items.empty()) {
      const void *o = tr.routing.pop();
      tr.rectangle(o, tr.type_of(o), true);
    } else if (!tr.grid.items.empty()) {
      tr.point(static_cast<const RGRIDPOINT *>(tr.grid.pop()));
    } else if (!tr.vias.items.empty()) {
      tr.via_placement(static_cast<const GridVia *>(tr.vias.pop()));
    } else if (!tr.cut_vias.items.empty()) {
      auto *t = static_cast<YTILE *>(const_cast<void *>(tr.cut_vias.pop()));
      TILEDATA *d = data_of(t);
      if (d) tr.via_tile(t, d->layer);
    } else {
      break;
    }
  }
  // A member of a local is not moved implicitly on return, so the explicit move avoids copying the
  // result.
  return std::move(tr.reached);
}
