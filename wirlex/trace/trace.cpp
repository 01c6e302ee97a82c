// The breadth-first tracer: each layer's connected metal is collected
// before the walk changes layer through a via; vias lying wholly inside a
// metal tile are settled at once.
#include "trace.h"

#include <cstdint>

#include "ymessage.h"
#include "yhash.h"
#include "yscale.h"
#include "yrules.h"

int report_netG = 0;
// The router pins' full net names (the pin subsystem).
const char *full_netname(int net);

namespace {

RouterTech *T() { return router_tech(); }
TILEDATA *data(YTILE *t) { return static_cast<TILEDATA *>(t->data); }
bool walkable(YTILE *t) { return t->data && !(data(t)->flags & 0xc0); }
bool ripup_marker(YTILE *t) { return t->data && data(t)->flags == TD_RIPUP; }
bool equivalent(int a, int b) { return (umodeG & 0x800) && equivalent_net(a, b); }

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

void report_short(int other, int net, const YRECT &v, int vlayer, const YRECT &t, int tlayer) {
  if (!verify_tilesG || (report_netG && other != report_netG && net != report_netG)) return;
  if (!Ywarnctrl("wirlex/trace_mtetal_fast")) return;
  char b[4][64];
  auto s = [&b](int i, double x) { return Yscale_out_string(b[i], x, 0); };
  Ymessage_print2(YMSG_ERROR, "trace_metal_fast", "Detected a short between nets %s (%d) and %s (%d)\n",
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
        report_short(vnet, c.net, rect_of(cp, v), cut, tr, layer);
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

}  // namespace

YHASH *trace_net(YTILEPLANE **planes, YTILE *start, YTILE **targets, void *, int net, int size, int flags) {
  YHASH *result = Yhash_init_pointer(size < 1 ? 1000 : size);
  if (!start || !start->data) return result;
  if (flags & 0x4) {
    add(result, start);
    return result;
  }
  Tracer c{planes, result, Yhash_init_pointer(size < 1 ? 1000 : size), Yhash_init_pointer(64), Yhash_init_pointer(64),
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
  Yhash_free(c.visited);
  Yhash_free(c.routing);
  Yhash_free(c.vias);
  return result;
}
