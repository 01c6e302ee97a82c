// Model simplification: a model's keepouts merged per layer (via keepouts
// that a metal keepout of the via covers dropped, with -remove_overlapping
// the keepouts under ports cleared), and the parts of its ports that
// keepouts cover cut away.  Shapes the polygon cutter refuses are reported
// and passed over, or fail the command before anything changed.
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "abstraction.h"
#include "rules.h"
#include "shapes.h"
#include "ygeometry.h"
#include "ymessage.h"
#include "yscale.h"
#include "ystructure.h"
#include "ytile.h"

namespace {

constexpr int kCutType = 0x20;
// Exclusive bound: write_keepouts writes an outline of 19 points whole, one of 20 as its
// rectangles.
constexpr int kMaxPolygonPoints = 20;
// Tile values carry the state of an area: 0 is empty, positive is a layer id (pin planes) or
// keepout flags plus 1 (keepout planes), and this negative value marks what a keepout has taken.
constexpr intptr_t kCovered = -1;  // port area under a keepout

// The tile's data pointer holds a plain integer and is never dereferenced.
void *word(intptr_t v) { return reinterpret_cast<void *>(v); }
intptr_t value(const YTILE *t) { return reinterpret_cast<intptr_t>(t->data); }

// One tile plane per layer, owned here and freed by the destructor, hence no copying. Slot 0 stays
// unused because layer ids start at 1. at() creates a plane on first use, find() never does, so a
// null from find() means nothing was laid on that layer. Both give null for ids out of range.
struct Planes {
  std::vector<YTILEPLANE *> planes;  // by layer id
  explicit Planes(int layers) : planes(layers + 1, nullptr) {}
  ~Planes() {
    for (YTILEPLANE *p : planes)
      if (p) Ytile_free(p);
  }
  Planes(const Planes &) = delete;
  Planes &operator=(const Planes &) = delete;
  YTILEPLANE *at(int layer) {
    if (layer < 1 || layer >= static_cast<int>(planes.size())) return nullptr;
    if (!planes[layer]) planes[layer] = _Ytile_init(nullptr, 0, 1000, 0);
    return planes[layer];
  }
  YTILEPLANE *find(int layer) const {
    return layer >= 1 && layer < static_cast<int>(planes.size()) ? planes[layer] : nullptr;
  }
};

// A rectangle on the manufacturing grid: the lower-left corner snapped, the
// upper-right one from it plus the size, snapped again.
YRECT snapped(const YRECT &r) {
  double x1 = Yscale_round_to_mgrid(r.x1, 3), y1 = Yscale_round_to_mgrid(r.y1, 3);
  return {x1, y1, Yscale_round_to_mgrid(x1 + (r.x2 - r.x1), 3), Yscale_round_to_mgrid(y1 + (r.y2 - r.y1), 3)};
}

const char *text(const char *s) { return s ? s : ""; }

// The rectangles of every shape of a port; false at a shape the cutter refuses.
bool port_rects(YMODEL *model, YMPIN *pin, YPORT *port, std::vector<std::pair<int, YRECT>> &out) {
  std::string context = std::string(" (model:") + text(model->name) + " version:" + text(model->version_name) +
                        " pin:" + text(pin->name) + " port:" + text(port->name) + ") ";
  std::vector<YRECT> rects;
  // Fewer than 4 points count as no polygon and add nothing. After a false return, out may already
  // hold rectangles of earlier shapes, so callers must discard it.
  if (port->numpts >= 4 && !polygon_rects(port->x, port->y, port->numpts, context, rects)) return false;
  for (const YRECT &r : rects) out.emplace_back(port->layer, r);
  for (YPGEOM *g = port->pgeom; g; g = g->next) {
    // polygon_rects appends, so the previous shape's rectangles have to go first or they would be
    // added again under this layer.
    rects.clear();
    if (g->kind == 1) {
      for (int i = 1; i <= g->count; ++i) out.emplace_back(g->layer, g->rect[i]);
    } else if (g->count >= 4) {
      if (!polygon_rects(g->x, g->y, g->count, context, rects)) return false;
      for (const YRECT &r : rects) out.emplace_back(g->layer, r);
    }
  }
  return true;
}

// The two metal layers of the via whose cut is this layer, or {0, 0}.
std::pair<int, int> via_metals(int cut_layer) {
  // The first via that has both metals and lists the cut layer wins; later vias on the same cut
  // are not looked at.
  for (int v = 1; v <= Yreadpar_numvias(); ++v) {
    const char *via = Yreadpar_viaId2name(v);
    int l1 = 0, l2 = 0;
    if (!via || !Yreadpar_vianame2layers(via, &l1, &l2) || l1 <= 0 || l2 <= 0) continue;
    double x1, y1, x2, y2;
    for (const char *layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 1); layer;
         layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 0))
      if (_Yreadpar_layer2id(layer, 0) == cut_layer) return {l1, l2};
  }
  return {0, 0};
}

template <class F>
void each_tile(YTILEPLANE *plane, YRECT area, F &&f) {
  if (!plane) return;
  // The walk continues from the last tile, so f must not change this plane. It receives the tile's
  // own rectangle, which may reach beyond the area.
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    f(t, r);
  }
}
const YRECT kAll{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};

// 1 when the plane's keepout tiles cover the whole rectangle.
bool covers(YTILEPLANE *plane, const YRECT &r) {
  if (!plane) return false;
  bool all = true;
  // Relies on the walk returning empty tiles too: a single gap has value 0 and makes the answer
  // false.
  each_tile(plane, r, [&](YTILE *t, const YRECT &) { all = all && value(t) > 0; });
  return all;
}

// Writes the keepouts of one kind, wire being 0 or YKEEPOUT_WIRE. The planes are only read, so the
// order of layers and passes does not affect which via keepouts are dropped.
void write_keepouts(YMODEL *model, Planes &keepouts, int wire) {
  int layers = Yreadpar_numlayers();
  Ystructure_model_setup(model, model, nullptr, nullptr);
  for (int l = 1; l <= layers; ++l) {
    YTILEPLANE *plane = keepouts.find(l);
    if (!plane) continue;
    auto [m1, m2] = (Yreadpar_id2type(l) & kCutType) ? via_metals(l) : std::pair{0, 0};
    std::vector<YRECT> rects;
    each_tile(plane, kAll, [&](YTILE *t, const YRECT &r) {
      // Undoes the plus 1 before testing the flag: value 1 means flags 0 and belongs to the pass
      // with wire 0.
      if (value(t) <= 0 || (((value(t) - 1) & YKEEPOUT_WIRE) != 0) != (wire != 0)) return;
      // One metal alone must cover the whole tile. A tile half under m1 and half under m2 is kept.
      if (m1 && (covers(keepouts.find(m1), r) || covers(keepouts.find(m2), r))) return;
      rects.push_back(r);
    });
    merged_areas(rects, [&](YGEOM_OBJ *o) {
      if (o->n < kMaxPolygonPoints) {
        Ystructure_keepout_init(wire | YKEEPOUT_POLYGON);
        // Outline points count from 1, the area's rectangles below from 0.
        for (int i = 1; i <= o->n; ++i) Ystructure_keepout_add(o->x[i], o->y[i]);
        Ystructure_keepout_end(l);
        return;
      }
      for (int i = 0; i < o->nrects; ++i) {
        Ystructure_keepout_init(wire | YKEEPOUT_POLYGON);
        Ystructure_keepout_add(o->rects[i].x1, o->rects[i].y1);
        Ystructure_keepout_add(o->rects[i].x2, o->rects[i].y2);
        Ystructure_keepout_end(l);
      }
    });
  }
}

// The keepout tiles of `from` laid as covered area over the pin plane; true
// when one met port area.
bool lay_keepouts(YTILEPLANE *pin_plane, YTILEPLANE *from, int layer) {
  if (!from) return false;
  bool met = false;
  const char *name = Yreadpar_id2layer(layer);
  double spacing = name ? _Yreadpar_spacing(name, name, 0) : 0;
  std::vector<YRECT> laid;
  each_tile(from, kAll, [&](YTILE *t, const YRECT &r) {
    if (value(t) <= 0) return;
    // Wire keepouts grow by the layer's spacing on every side: with spacing 2, a tile from (10,10)
    // to (20,20) covers (8,8) to (22,22). Others keep their size.
    double g = ((value(t) - 1) & YKEEPOUT_WIRE) && spacing > 0 ? spacing : 0;
    laid.push_back({r.x1 - g, r.y1 - g, r.x2 + g, r.y2 + g});
  });
  for (YRECT r : laid) {
    // Looks for port area before covering it; after Ytile_add the tiles read kCovered and the
    // contact could no longer be seen.
    each_tile(pin_plane, r, [&](YTILE *t, const YRECT &) { met = met || value(t) > 0; });
    Ytile_add(pin_plane, &r, word(kCovered));
  }
  return met;
}

// Lays all ports of the pin into one set of planes, covers them with the keepouts and rebuilds
// what is left as a single port. Every early return comes before the old ports are freed, so it
// leaves the pin unchanged.
void simplify_pin(YMODEL *model, YMPIN *pin, Planes &keepouts, std::map<std::string, int> &used) {
  int layers = Yreadpar_numlayers();
  Planes pin_planes(layers);
  for (YPORT *port = pin->ports; port; port = port->next) {
    std::vector<std::pair<int, YRECT>> rects;
    if (!port_rects(model, pin, port, rects)) return;  // reported; the pin stays as it is
    for (auto [l, r] : rects)
      if (YTILEPLANE *p = pin_planes.at(l)) Ytile_add(p, &r, word(l));
  }
  bool met = false;
  for (int l = 1; l <= layers; ++l) {
    YTILEPLANE *plane = pin_planes.find(l);
    if (!plane) continue;
    if (Yreadpar_id2type(l) & kCutType) {
      auto [m1, m2] = via_metals(l);
      if (m1) {
        // The call stands left of the || so that it runs even when met is already true; swapped,
        // later keepouts would not be laid. A cut layer is also cut by the keepouts of both its
        // via's metals.
        met = lay_keepouts(plane, keepouts.find(m1), m1) || met;
        met = lay_keepouts(plane, keepouts.find(m2), m2) || met;
      }
    }
    met = lay_keepouts(plane, keepouts.find(l), l) || met;
  }
  if (!met) return;
  std::vector<std::pair<int, std::vector<YRECT>>> left;
  for (int l = 1; l <= layers; ++l) {
    std::vector<YRECT> rects;
    each_tile(pin_planes.find(l), kAll, [&](YTILE *t, const YRECT &r) {
      if (value(t) > 0) rects.push_back(r);
    });
    if (!rects.empty()) left.emplace_back(l, std::move(rects));
  }
  if (left.empty()) {
    Ymessage_print2(YMSG_ERROR, "simplify_mpin", "simplifying would remove pin:%s on model:%s completely\n",
                    text(pin->name), text(model->name));
    return;
  }
  // From here on the pin must be rebuilt. The planes and left hold only numbers and rectangles,
  // nothing that points into the freed ports.
  Ystructure_free_ports(pin->ports);
  pin->ports = nullptr;
  Ystructure_model_setup(model, model, pin, nullptr);
  Ystructure_port_setup(pin, nullptr, 0);
  char name[1100];
  // The counter is kept per pin name for the whole model: the first pin A gets port A_1, a second
  // pin of that name A_2.
  snprintf(name, sizeof name, "%s_%d", text(pin->name), ++used[text(pin->name)]);
  bool opened = false;
  for (auto &[l, rects] : left)
    merged_areas(rects, [&](YGEOM_OBJ *o) {
      // Only the first area opens the port; areas after it, on this or later layers, join it as
      // secondary shapes.
      if (!opened) {
        Ystructure_port_name(name);
        Ystructure_port_init(YPORTKIND_PORT);
        opened = true;
      } else {
        Ystructure_port_secondary();
      }
      if (o->n < kMaxPolygonPoints) {
        for (int i = 0; i < o->nrects; ++i) {
          Ystructure_port_rect(i == 0);
          Ystructure_port_add_rect(o->rects[i].x1, o->rects[i].y1);
          Ystructure_port_add_rect(o->rects[i].x2, o->rects[i].y2);
        }
        Ystructure_port_rect_end();
      } else {
        for (int i = 1; i <= o->n; ++i) Ystructure_port_add(o->x[i], o->y[i]);
      }
      Ystructure_port_layer(l);
      Ystructure_port_end();
    });
}

}  // namespace

int simplify_model(YMODEL *model, int ports, int keepouts, int remove_overlapping) {
  if (!model) return 1;
  int layers = Yreadpar_numlayers();
  // A port shape the cutter refuses fails the command before anything changed.
  std::vector<std::pair<int, YRECT>> port_area;
  // Collected up front because a refusal must come before any change. The rectangles are used only
  // when keepouts are rewritten.
  if (remove_overlapping)
    for (YMPIN *pin = model->pins; pin; pin = pin->next)
      for (YPORT *port = pin->ports; port; port = port->next)
        if (!port_rects(model, pin, port, port_area)) return 1;
  Planes planes(layers);
  int flags = 0;
  for (YKEEPOUT *k = model->keepouts; k; k = k->next) {
    std::vector<YRECT> rects;
    if (k->flags & YKEEPOUT_POLYGON) {
      const char *layer = k->layer > 0 ? Yreadpar_id2layer(k->layer) : nullptr;
      std::string context = std::string(" (model:") + text(model->name) + " version:" + text(model->version_name) +
                            " keepout on layer:" + (layer ? layer : "all") + ") ";
      // A polygon the cutter refuses is passed over, not the keepouts after it.
      if (!k->poly || !polygon_rects(k->poly->x, k->poly->y, k->poly->count, context, rects)) continue;
    } else if (k->rect) {
      rects.push_back(*k->rect);
    }
    // Reached only by keepouts that were not passed over, so a refused polygon does not trigger
    // the wire pass below.
    flags |= k->flags;
    // A layer of 0 or less means every layer: with 6 layers it runs from 1 to 6, while layer 3
    // runs once.
    for (int l = k->layer > 0 ? k->layer : 1; l <= (k->layer > 0 ? k->layer : layers); ++l)
      for (const YRECT &raw : rects) {
        YRECT r = snapped(raw);
        // Snapping can shrink a thin rectangle to nothing.
        if (r.x1 >= r.x2 || r.y1 >= r.y2) continue;
        // Plus 1 keeps a keepout with flags 0 distinct from empty area, whose value is 0.
        if (YTILEPLANE *p = planes.at(l)) Ytile_add(p, &r, word(k->flags + 1));
      }
  }
  if (keepouts) {
    Ystructure_free_keepouts(model->keepouts);
    model->keepouts = nullptr;
    // Sets port area back to empty before writing. The same planes serve the ports step, so the
    // cleared parts do not cut ports there either.
    for (auto [l, r] : port_area)
      if (YTILEPLANE *p = planes.find(l)) Ytile_add(p, &r, nullptr);
    write_keepouts(model, planes, 0);
    if (flags & YKEEPOUT_WIRE) write_keepouts(model, planes, YKEEPOUT_WIRE);
  }
  if (ports) {
    constexpr unsigned char kSimplified = 0x10;
    std::map<std::string, int> used;
    for (YMPIN *pin = model->pins; pin; pin = pin->next) pin->flags &= ~kSimplified;
    for (YMPIN *pin = model->pins; pin; pin = pin->next) {
      // The flag is set afterwards whether or not the pin changed. A pin that was refused or would
      // vanish is only reported, and the function still returns 0.
      simplify_pin(model, pin, planes, used);
      pin->flags |= kSimplified;
    }
  }
  return 0;
}
