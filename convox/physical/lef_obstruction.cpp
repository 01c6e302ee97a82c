// The obstructions of a macro become keepouts of its model version at the
// macro's END: plain keepouts, keepouts the router treats as wires, or
// keepouts grown by the layer's spacing with holes over narrow pins; before
// that, optionally, obstruction parts touching pins move into the pins or
// are cut away around them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "physical.h"
#include "rules.h"
#include "ygeometry.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// The pins whose shapes obstructions must leave room for: unknown, input,
// output and bidirectional pins; supplies and feedthroughs are not.
bool considered_pin(const YMPIN *pin) {
  int type = pin->type & 0xf;
  return type >= YPIN_UNSPECIFIED && type <= YPIN_BIDIRECTIONAL;
}

// The rectangles of the considered pins' shapes on one layer, as stored
// (origin applied): four-point ports, four-point secondary polygons, and
// every rectangle of a secondary rectangle list.
std::vector<YRECT> pin_rects(const YMODEL *version, int layer) {
  std::vector<YRECT> out;
  auto corners = [&out](const double *x, const double *y) {
    out.push_back({std::min(x[1], x[3]), std::min(y[1], y[3]), std::max(x[1], x[3]), std::max(y[1], y[3])});
  };
  for (const YMPIN *pin = version->pins; pin; pin = pin->next) {
    if (!considered_pin(pin)) continue;
    for (const YPORT *port = pin->ports; port; port = port->next) {
      if (port->layer == layer && port->numpts == 4) corners(port->x, port->y);
      for (const YPGEOM *g = port->pgeom; g; g = g->next) {
        if (g->layer != layer) continue;
        if (g->kind == 1)
          for (int i = 1; i <= g->count; ++i) out.push_back(g->rect[i]);
        else if (g->count == 4)
          corners(g->x, g->y);
      }
    }
  }
  return out;
}

// The layer's name, or the error naming the routine and null.
const char *named_layer(int layer, const char *routine) {
  const char *name = _Yreadpar_id2layer(layer, 0);
  if (!name) Ymessage_print2(YMSG_ERROR, routine, "Can't find layer:%d\n", layer);
  return name;
}

int store_layer_count() { return std::min(Yreadpar_numlayers(), geomG ? geomG->layers : 0); }

// Twice the signed area of an outline (1-based points).
double outline_area(const YGEOM_OBJ *o) {
  double a = 0;
  for (int i = 1; i <= o->n; ++i) {
    int j = i % o->n + 1;
    a += o->x[i] * o->y[j] - o->x[j] * o->y[i];
  }
  return std::fabs(a) / 2;
}

double rects_area(const YGEOM_OBJ *o) {
  double a = 0;
  for (int i = 0; i < o->nrects; ++i) a += (o->rects[i].x2 - o->rects[i].x1) * (o->rects[i].y2 - o->rects[i].y1);
  return a;
}

void rect_keepout(int flags, const YRECT &r, int layer) {
  Ystructure_keepout_init(flags);
  Ystructure_keepout_add(r.x1, r.y1);
  Ystructure_keepout_add(r.x2, r.y2);
  Ystructure_keepout_end(layer);
}

// Bloated mode on one routing layer: each obstruction rectangle grown by the
// layer's spacing, holes the size of the via landing over narrow pins, each
// merged area a keepout.
void bloated_keepouts(int layer, const char *name, double ox, double oy) {
  double s = Yreadpar_spacing(name, name);
  YGEOMETRY *scratch = Ygeometry_start(nullptr, 1, 0);
  Ygeometry_layer(scratch, 1);
  bool added = false;
  for (YGEOM_OBJ *o = Ygeometry_rectangles(geomG, layer, 1); o; o = Ygeometry_rectangles(geomG, layer, 0)) {
    const YRECT &r = o->rects[0];
    Ygeometry_rect(scratch, r.x1 - s + ox, r.y1 - s + oy, r.x2 + s + ox, r.y2 + s + oy);
    added = true;
  }
  if (added) {
    YRECT pad = lef_layer_via_pad(layer);
    double pw = pad.x2 - pad.x1, ph = pad.y2 - pad.y1;
    for (const YRECT &p : pin_rects(lefG->version, layer)) {
      if (p.x2 - p.x1 >= pw && p.y2 - p.y1 >= ph) continue;
      double cx = (p.x1 + p.x2) / 2, cy = (p.y1 + p.y2) / 2;
      YRECT hole = {pad.x1 + cx, pad.y1 + cy, pad.x2 + cx, pad.y2 + cy};
      if (!lef_rect_empty(&hole)) Ygeometry_erase_rect2(scratch, &hole);
    }
  }
  // An area of few corners is one polygon keepout; a larger one, or one with
  // holes (which its outline does not show), is its rectangles.
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (YGEOM_OBJ *o = Ygeometry_enum_area(scratch, 1, &all, 1); o; o = Ygeometry_enum_area(scratch, 1, &all, 0)) {
    if (o->n <= 9 && std::fabs(outline_area(o) - rects_area(o)) < 0.5) {
      Ystructure_keepout_init(1);
      for (int i = 1; i <= o->n; ++i) Ystructure_keepout_add(o->x[i], o->y[i]);
      Ystructure_keepout_end(layer);
    } else {
      for (int i = 0; i < o->nrects; ++i) rect_keepout(1, o->rects[i], layer);
    }
  }
  Ygeometry_free(scratch);
}

// Collects the hole areas around one pin rectangle (LEF coordinates): the
// parts of the obstruction areas meeting it that lie within `distance` of it.
void lef_pin_clearance_area(const YRECT &pin, double distance, int layer, YTILEPLANE **plane) {
  if (!*plane) {
    Yunbust_init_store(geomG, layer);
    *plane = _Ytile_init(nullptr, 0, 20, 0);
  }
  YRECT window = pin;
  std::vector<YRECT> found;
  for (YGEOM_OBJ *o = Ygeometry_enum_area(geomG, layer, &window, 1); o;
       o = Ygeometry_enum_area(geomG, layer, &window, 0))
    found.insert(found.end(), o->rects, o->rects + o->nrects);
  YRECT grown = {pin.x1 - distance, pin.y1 - distance, pin.x2 + distance, pin.y2 + distance};
  if (lef_rect_empty(&grown)) return;
  for (const YRECT &r : found) {
    YRECT c = {std::max(r.x1, grown.x1), std::max(r.y1, grown.y1), std::min(r.x2, grown.x2),
               std::min(r.y2, grown.y2)};
    if (c.x1 < c.x2 && c.y1 < c.y2) Ytile_add(*plane, &c, reinterpret_cast<void *>(1));
  }
}

}  // namespace

int lef_rect_empty(YRECT *r) {
  if (!Ytile_check_int(r->x1, 0) && !Ytile_check_int(r->y1, 0) && !Ytile_check_int(r->x2, 0) &&
      !Ytile_check_int(r->y2, 0))
    return r->x1 >= r->x2 || r->y2 <= r->y1;
  double x1 = Yscale_remove_epsilon(r->x1), y1 = Yscale_remove_epsilon(r->y1);
  double x2 = Yscale_remove_epsilon(x1 + (r->x2 - r->x1)), y2 = Yscale_remove_epsilon(y1 + (r->y2 - r->y1));
  *r = {x1, y1, x2, y2};
  return x1 >= x2 || y1 >= y2;
}

YRECT lef_layer_via_pad(int layer) {
  LefReaderState *s = lef_init();
  if (!s->via_landing) {
    int layers = Yreadpar_numlayers();
    s->via_landing = YCALLOC(layers + 1, YRECT);
    s->via_landing_layers = layers;
    bool any_default = false;
    for (int id = 1; id <= Yreadpar_numvias() && !any_default; ++id)
      if (const char *via = Yreadpar_viaId2name(id)) any_default = Yreadpar_via_default(via, -1) > 0;
    for (int id = 1; id <= Yreadpar_numvias(); ++id) {
      const char *via = Yreadpar_viaId2name(id);
      if (!via || (any_default && Yreadpar_via_default(via, -1) <= 0)) continue;
      double x1, y1, x2, y2;
      for (const char *name = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 1); name;
           name = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 0)) {
        int l = _Yreadpar_layer2id(name, 0);
        if (l >= 1 && l <= layers) s->via_landing[l] = {x1, y1, x2, y2};
      }
    }
  }
  if (layer < 1 || layer > s->via_landing_layers) return {0, 0, 0, 0};
  return s->via_landing[layer];
}

void lef_blast_holes_in_keepouts() {
  LefReaderState *s = lefG;
  if (!s || !s->version || !geomG) return;
  for (int layer = 1; layer <= store_layer_count(); ++layer) {
    const char *name = named_layer(layer, "lef_blast_holes_in_keepouts");
    if (!name || !(Yreadpar_id2type(layer) & YLAYER_ROUTING)) continue;
    double spacing = _Yreadpar_spacing(name, name, 0), width = _Yreadpar_width(name, 0);
    if (spacing == -1 || width == -1) continue;
    if (!Ygeometry_rectangles(geomG, layer, 1)) continue;
    YTILEPLANE *plane = nullptr;
    for (YRECT p : pin_rects(s->version, layer)) {
      p = {p.x1 - s->origin_x, p.y1 - s->origin_y, p.x2 - s->origin_x, p.y2 - s->origin_y};
      lef_pin_clearance_area(p, spacing + width, layer, &plane);
    }
    if (!plane) continue;
    Ygeometry_reinit_layer(geomG, layer);
    Ygeometry_layer(geomG, layer);
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
    for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t))
      if (t->data) {
        Ytile_rect(t, &r);
        Ygeometry_erase_rect2(geomG, &r);
      }
    Ytile_free(plane);
  }
}

void lef_process_keepouts() {
  LefReaderState *s = lefG;
  if (!s || !s->version || !geomG) return;
  double ox = std::trunc(s->origin_x), oy = std::trunc(s->origin_y);
  if ((umodeG & UMODE_WIRES_TOUCHING_PINS) && (umodeG & UMODE_OBS_WIRE)) lef_detect_wire_pins(ox, oy);
  if (umodeG & UMODE_REMOVE_PIN_OBS) lef_blast_holes_in_keepouts();
  int layers = store_layer_count();
  if ((umodeG & UMODE_OBS_MODES) != UMODE_OBS_MODEL) {
    int flags = umodeG & UMODE_OBS_WIRE ? YKEEPOUT_POLYGON | YKEEPOUT_WIRE : YKEEPOUT_POLYGON;
    for (int layer = 1; layer <= layers; ++layer)
      for (YGEOM_OBJ *o = Ygeometry_rectangles(geomG, layer, 1); o; o = Ygeometry_rectangles(geomG, layer, 0)) {
        const YRECT &r = o->rects[0];
        rect_keepout(flags, {r.x1 + ox, r.y1 + oy, r.x2 + ox, r.y2 + oy}, layer);
      }
    return;
  }
  for (int layer = 1; layer <= layers; ++layer) {
    const char *name = named_layer(layer, "lef_process_keepouts");
    if (name && (Yreadpar_id2type(layer) & YLAYER_ROUTING)) bloated_keepouts(layer, name, ox, oy);
  }
}
