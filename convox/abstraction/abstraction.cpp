// Cell abstraction: the pins of a standard cell cut into access ports on
// its routing tracks, a hard cell's keepouts replaced by a footprint that
// closes the gaps a wire could not use, and port keepouts around wide ports.
// They rewrite the model version in place, through the tile database and
// the layer sizer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "abstraction.h"
#include "layout.h"
#include "physical.h"
#include "rules.h"
#include "shapes.h"
#include "sizer.h"
#include "ygeometry.h"
#include "ymessage.h"
#include "ycluster.h"
#include "yscale.h"
#include "ystructure.h"
#include "ytrans.h"

// Pins and keepouts are rewritten by way of two intermediate forms, tiles and sizer planes.
// create_abstraction marks access pieces in tilesG, each tile carrying its YPORT as owner, and
// rebuild_ports reads them back into a new port list. extract_footprint and extract_port_keepouts
// load the model into the sizer, undersize its planes and write the solid tiles back; the second
// also asks tilesG which port lies under a result. create_design_abstraction uses neither form and
// builds a new model from the design's instances and nets. The tile database and the sizer are
// global, and the functions that need them set them up afresh on entry.
extern unsigned bmodeG;
extern char *cktNameG;
// The translator's own (the program links them).
double *compute_boundary(int recompute, int routing, int selection, double box[4]);
void process_technology(int require_vias);

namespace {

constexpr int kCutType = 0x20, kRoutingType = 0x40, kFeedPin = 8;

struct Piece {
  YRECT rect;
  tile_data *data;
};

// The tiles of one owner on a layer of tilesG that overlap the area.
std::vector<Piece> pieces(int layer, YRECT area, void *owner) {
  // The tiles are copied into a vector before anything is done with them, so callers can call
  // tile_create while they walk the result; the enumeration itself steps from tile to tile and
  // needs the plane unchanged.
  std::vector<Piece> out;
  if (!tilesG || layer < 1 || layer > tilesG->layers) return out;
  YTILEPLANE *plane = tilesG->planes[layer];
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    auto *d = static_cast<tile_data *>(t->data);
    if (!d || d->owner != owner) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    out.push_back({r, d});
  }
  return out;
}

YRECT port_extent(const YPORT *port) {
  // Starts inside out, so the first point sets all four sides. A port without points comes back
  // with x1 above x2. Point arrays count from 1.
  YRECT e{YTILE_MAX, YTILE_MAX, -YTILE_MAX, -YTILE_MAX};
  for (int i = 1; i <= port->numpts; ++i) {
    e.x1 = std::min(e.x1, port->x[i]), e.y1 = std::min(e.y1, port->y[i]);
    e.x2 = std::max(e.x2, port->x[i]), e.y2 = std::max(e.y2, port->y[i]);
  }
  return e;
}

double layer_width(int layer) {
  const char *name = Yreadpar_id2layer(layer);
  double w = name ? _Yreadpar_width(name, 0) : -1;
  // A missing name or a negative rule becomes 0, so callers can add and halve the result without a
  // test.
  return w > 0 ? w : 0;
}
double layer_spacing(int layer) {
  const char *name = Yreadpar_id2layer(layer);
  double s = name ? _Yreadpar_spacing(name, name, 0) : -1;
  return s > 0 ? s : 0;
}

const char *text(const char *s) { return s ? s : ""; }

// The pin's ports rebuilt from the tiles: access pieces as plain ports, the
// rest of each port merged into conductor ports "<port>_C<n>".
void rebuild_ports(YMODEL *model, YMPIN *pin, bool feed, double ymid) {
  YPORT *old = pin->ports;
  // The old list is detached but not yet freed: its ports are still the owners by which the tiles
  // are found, and the patterns handed to new_port. New ports go on the emptied pin.
  pin->ports = nullptr;
  Ystructure_model_setup(model, model, pin, nullptr);
  int counter = 0;
  char name[1100];
  for (YPORT *p = old; p; p = p->next) {
    YRECT e = port_extent(p);
    if (feed) {
      double h = layer_width(p->layer) / 2, s = layer_spacing(p->layer);
      // The same band create_abstraction drew. It can reach above or below the old port, so the
      // port's own extent would miss part of it.
      e.y1 = ymid - 3 * h - s, e.y2 = ymid + 3 * h + s;
    }
    std::vector<Piece> found = pieces(p->layer, e, p);
    YGEOMETRY *rest = Ygeometry_start(nullptr, 1, 0);
    bool any_rest = false;
    for (const Piece &piece : found) {
      if (piece.data->kind != TILE_PORT) {
        // Everything but access pieces gathers on layer 1 of a scratch geometry, which joins
        // touching rectangles into areas. That 1 is not the technology layer; p->layer supplies
        // that below.
        Ygeometry_layer(rest, 1);
        Ygeometry_rect(rest, piece.rect.x1, piece.rect.y1, piece.rect.x2, piece.rect.y2);
        any_rest = true;
        continue;
      }
      ++counter;
      if (counter == 1) snprintf(name, sizeof name, "%s", text(p->name));
      else snprintf(name, sizeof name, "%s_%d", text(p->name), counter);
      Ystructure_port_setup(pin, nullptr, 1);
      new_port(p, name, YPORTKIND_PORT, p->layer, corners(piece.rect));
    }
    // Starts again so that the conductor areas count from "_C1".
    counter = 0;
    if (any_rest) {
      YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
      for (YGEOM_OBJ *o = Ygeometry_enum_area(rest, 1, &all, 1); o; o = Ygeometry_enum_area(rest, 1, &all, 0)) {
        snprintf(name, sizeof name, "%s_C%d", text(p->name), ++counter);
        std::vector<std::pair<double, double>> pts;
        for (int i = 1; i <= o->n; ++i) pts.emplace_back(o->x[i], o->y[i]);
        Ystructure_port_setup(pin, nullptr, 1);
        new_port(p, name, YPORTKIND_CONDUCTOR, p->layer, pts);
      }
    }
    Ygeometry_free(rest);
  }
  // Only now does nothing look up tiles by the old ports' addresses any more.
  Ystructure_free_ports(old);
}

// The technology layer's sizer input plane, or null.
YTILEPLANE *sizer_input_plane(int layer) {
  const char *name = Yreadpar_id2layer(layer);
  // Sizer ids are separate from technology ids, so the layer is matched by name. A layer with an
  // expression is derived, not input, and gives null.
  int id = name ? sizer_layer2id(name) : -1;
  if (id < 1 || !sizer_stateG) return nullptr;
  sizer_layer *l = sizer_stateG->layers[id];
  return l->expression ? nullptr : l->plane;
}

// The sizer works on planes in memory while one lives: no tile-map files.
struct InMemorySizer {
  // Keeps just the one bit, so other changes to bmodeG during the object's life survive. A bit
  // that was clear stays clear, and the destructor covers early returns too.
  unsigned saved = bmodeG & SIZER_BMODE_TILEMAP;
  InMemorySizer() { bmodeG &= ~SIZER_BMODE_TILEMAP; }
  ~InMemorySizer() { bmodeG |= saved; }
};

// The model's tile database with the tiles on the coordinates of its shapes.
void model_tiles(YMODEL *model, int conductor) {
  free_tile_database();
  convert_to_exact_tiledata(model, conductor, 1);
}

// A sizer with every technology layer as input, emptied.
void fresh_sizer() {
  sizer_init();
  for (int id = 1; id <= Yreadpar_numlayers(); ++id)
    if (const char *name = Yreadpar_id2layer(id)) sizer_layer_def(name);
  sizer_empty();
}

void rect_keepout(YMODEL *model, int layer, YRECT r) {
  YKEEPOUT k{};
  // k points at the parameter r, which lives only for this call. The zeroed flags leave
  // YKEEPOUT_POLYGON unset, which marks the shape as a rectangle.
  k.rect = &r;
  k.layer = static_cast<short>(layer);
  Ystructure_keepout_copy(model, &k);
}

template <class F>
void each_solid(YTILEPLANE *plane, F &&f) {
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) {
    // A tile without data is empty space. The callback must not change this plane, because the
    // walk goes on from t.
    if (!t->data) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    f(r);
  }
}

}  // namespace

int create_abstraction(YMODEL *model, int marked_feeds) {
  constexpr const char *kRoutine = "create_abstractions";
  if (!model) return 1;
  model_tiles(model, 1);
  if (!tilesG) return 1;
  double bx1, by1, bx2, by2;
  Ystructure_model_bound(model, &bx1, &by1, &bx2, &by2);
  double ymid = (by1 + by2) / 2;
  for (YMPIN *pin = model->pins; pin; pin = pin->next) {
    bool feed = marked_feeds && (pin->type & 0xf) == kFeedPin;
    bool access = false;
    for (YPORT *port = pin->ports; port; port = port->next) {
      int type = port->layer > 0 ? Yreadpar_id2type(port->layer) : 0;
      // Cut layers are passed over silently, while other non-routing layers and unnamed ports are
      // reported below.
      if (type & kCutType) continue;
      if (!(type & kRoutingType) || !port->name) {
        const char *layer = port->layer > 0 ? Yreadpar_id2layer(port->layer) : nullptr;
        Ymessage_print2(YMSG_ERROR, kRoutine, "Port %s of pin %s of model %s is not on a routing layer:%s\n",
                        text(port->name), text(pin->name), text(model->name), layer ? layer : "unknown");
        continue;
      }
      double w = layer_width(port->layer), h = w / 2, s = layer_spacing(port->layer);
      YRECT e = port_extent(port);
      if (e.x1 <= bx1 && e.x2 >= bx2) continue;  // a rail across the cell stays as it is
      if (feed) {
        // A feedthrough's own tiles are wiped first, so that only the band is left to be cut into
        // tracks.
        for (const Piece &p : pieces(port->layer, e, port)) {
          YRECT r = p.rect;
          tile_create(port->layer, &r, nullptr, TILE_SPACE);
        }
        // The band holds exactly three tracks with their spacings. With width 4, spacing 3 and
        // ymid 50, h is 2 and the band runs from 41 to 59; the tracks fill 41-45, 48-52 and 55-59.
        YRECT band{e.x1, ymid - 3 * h - s, e.x2, ymid + 3 * h + s};
        tile_create(port->layer, &band, port, TILE_CONDUCTOR);
        // Widened so that the next lookup also finds band tiles outside the old port.
        e.y1 = std::min(e.y1, band.y1), e.y2 = std::max(e.y2, band.y2);
      }
      std::vector<Piece> found = pieces(port->layer, e, port);
      // Tracks lie one width plus one spacing apart, at 50, 43 and 57 in the example above. All
      // three are tested against the tiles found before any access piece was made.
      for (double line : {ymid, ymid - w - s, ymid + w + s})
        for (const Piece &p : found) {
          // A track on the tile's edge would give a piece half off the pin.
          if (p.rect.y1 >= line || p.rect.y2 <= line || p.rect.x2 - p.rect.x1 < w) continue;
          YRECT r{p.rect.x1, line - h, p.rect.x2, line + h};
          tile_create(port->layer, &r, port, TILE_PORT);
          access = true;
        }
    }
    // Runs after the port loop because it replaces the list that loop walks. A pin that got no
    // access piece keeps its ports.
    if (access) rebuild_ports(model, pin, feed, ymid);
  }
  return 0;
}

int extract_footprint(YMODEL *model, int *blocked_layers) {
  if (!model || !model->keepouts) return 0;
  int layers = Yreadpar_numlayers();
  std::vector<double> amount(layers + 1, 0);
  for (int id = 1; id <= layers; ++id)
    if (Yreadpar_id2type(id) & (kCutType | kRoutingType)) amount[id] = layer_spacing(id);
  InMemorySizer in_memory;
  fresh_sizer();
  // The keepouts must be in the sizer before they are freed, since the planes are then their only
  // copy. Other than cut and routing layers load with amount 0.
  sizer_model_load(model, 2, amount.data());
  Ystructure_free_keepouts(model->keepouts);
  model->keepouts = nullptr;
  double bx1, by1, bx2, by2;
  Ystructure_model_bound(model, &bx1, &by1, &bx2, &by2);
  for (int id = 1; id <= layers; ++id) {
    YTILEPLANE *plane = sizer_input_plane(id);
    bool any = false;
    if (plane) each_solid(plane, [&](const YRECT &) { any = true; });
    if (!any) continue;
    // Only a layer that had keepouts gets here, so a blocked layer without one stays open.
    if (blocked_layers && blocked_layers[id]) {
      rect_keepout(model, id, {bx1, by1, bx2, by2});
      continue;
    }
    // Shrinks by what the load added. With spacing 3, a gap of 5 is covered by the 6 grown from
    // both sides and stays filled; a gap of 7 keeps 1 open and returns to 7. The result is a new
    // plane, freed here.
    YTILEPLANE *closed = sizer_undersized(plane, amount[id], SIZER_XY);
    if (!closed) continue;
    each_solid(closed, [&](const YRECT &r) { rect_keepout(model, id, r); });
    Ytile_free(closed);
  }
  sizer_empty();
  return 0;
}

void extract_port_keepouts(YMODEL *model, double *feature_sizes, double *bloat_sizes, int keep) {
  if (!model) return;
  InMemorySizer in_memory;
  fresh_sizer();
  sizer_model_load(model, 1, nullptr);
  model_tiles(model, 0);
  // Taken before any port is added. Ports already flagged as keepouts are left out, so an area
  // that resolves to one of them is reported and skipped below.
  std::map<YPORT *, YMPIN *> pin_of;
  for (YMPIN *pin = model->pins; pin; pin = pin->next)
    for (YPORT *p = pin->ports; p; p = p->next)
      if (!(p->flags & YPORT_KEEPOUT)) pin_of[p] = pin;
  for (int id = 1; id <= Yreadpar_numlayers(); ++id) {
    YTILEPLANE *plane = sizer_input_plane(id);
    if (!plane) continue;
    double half = feature_sizes ? feature_sizes[id] / 2 : 0, bloat = bloat_sizes ? bloat_sizes[id] : 0;
    // Shrinking by half the feature size makes parts narrower than it vanish.
    YTILEPLANE *narrowed = sizer_undersized(plane, half, SIZER_XY);
    if (!narrowed) continue;
    YGEOMETRY *store = Ygeometry_start(nullptr, 1, 0);
    Ygeometry_layer(store, 1);
    bool any = false;
    each_solid(narrowed, [&](const YRECT &r) {
      // Gives back the half taken off and adds the bloat. With feature size 10 and bloat 2, a port
      // from 0 to 30 shrinks to 5-25 and grows by 7 to -2 to 32; one 8 wide is gone already.
      double g = bloat + half;
      Ygeometry_rect(store, r.x1 - g, r.y1 - g, r.x2 + g, r.y2 + g);
      any = true;
    });
    Ytile_free(narrowed);
    int number = 0;
    YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    std::vector<YGEOM_OBJ *> areas;
    if (any)
      for (YGEOM_OBJ *o = Ygeometry_enum_area(store, 1, &all, 1); o; o = Ygeometry_enum_area(store, 1, &all, 0))
        areas.push_back(o);
    for (YGEOM_OBJ *o : areas) {
      // Counts every area, even one skipped after an error, so the numbers in port names can have
      // gaps.
      ++number;
      if (keep) {
        Ystructure_model_setup(model, model, nullptr, nullptr);
        Ystructure_keepout_init(YKEEPOUT_POLYGON);
        for (int i = 1; i <= o->n; ++i) Ystructure_keepout_add(o->x[i], o->y[i]);
        Ystructure_keepout_end(id);
        continue;
      }
      YPORT *port = nullptr;
      YTILEPLANE *tiles = tilesG && id <= tilesG->layers ? tilesG->planes[id] : nullptr;
      // The first port tile under any of the area's rectangles decides name and pin, even if the
      // area spans several ports. rects counts from 0, unlike the points.
      for (int k = 0; k < o->nrects && !port && tiles; ++k) {
        YRECT r = o->rects[k];
        for (YTILE *t = Ytile_enumerate(tiles, &r, nullptr); t && !port; t = Ytile_enumerate(tiles, &r, t)) {
          auto *d = static_cast<tile_data *>(t->data);
          if (d && d->kind == TILE_PORT) port = static_cast<YPORT *>(d->owner);
        }
      }
      if (!port) {
        Ymessage_print2(YMSG_ERROR, "extract_find_port", "Could not find port in tile database.\n");
        continue;
      }
      auto known = pin_of.find(port);
      if (known == pin_of.end()) {
        Ymessage_print2(YMSG_ERROR, "extract_port_keepouts", "Could not find matching pin.\n");
        continue;
      }
      char name[1100];
      // For port A, layer 2 and the first area this gives "A_PK2.1".
      snprintf(name, sizeof name, "%s_PK%d.%d", text(port->name), id, number);
      Ystructure_model_setup(model, model, known->second, nullptr);
      Ystructure_port_setup(known->second, nullptr, 1);
      std::vector<std::pair<double, double>> pts;
      for (int i = 1; i <= o->n; ++i) pts.emplace_back(o->x[i], o->y[i]);
      new_port(port, name, YPORTKIND_KEEPOUT, id, pts);
    }
    Ygeometry_free(store);
  }
  sizer_empty();
}

namespace {
// The design's I/O ports as the DEF writer takes them: the port pseudo
// cells, and the pads a DEF's pins became.
bool design_port(YINST *inst) {
  // Group and virtual bits are masked off so that a pad carrying them still compares equal to
  // YMODEL_PAD.
  int type = inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL);
  return FHisa_zorvex_io(inst, nullptr) || !strncmp(inst->model->name, "ICPORT", 6) ||
         ((bmodeG & BMODE_SUBCHIP) && type == YMODEL_PAD);
}
}  // namespace

int create_design_abstraction(const char *name, int *) {
  if (!model_treeG || numinstsG < 1) {
    Ymessage_print2(YMSG_ERROR, "create_design_abstraction", "No design to abstract.\n");
    return 1;
  }
  process_technology(1);
  // The suffix belongs to the fallback only: a given name is used as it is, while a design "top"
  // becomes "top_abstract".
  std::string model_name = name && *name ? name : std::string(cktNameG ? cktNameG : "design") + "_abstract";
  double box[4];
  compute_boundary(1, 1, 2, box);
  // The I/O instances' pins by net.
  std::multimap<int, YGPIN *> by_net;
  for (int i = 1; i <= numinstsG; ++i) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model || !design_port(inst)) continue;
    // Only nets with an entry in netarrayG are kept, because the loop below reads the net's name
    // without a check.
    for (YGPIN *g = inst->pins; g; g = g->next)
      if (g->net > 0 && g->net <= numnetsG && netarrayG[g->net]) by_net.emplace(g->net, g);
  }
  Ystructure_add_model(model_name.c_str(), YMODEL_HARDCELL, 0);
  YMODEL *version = Ystructure_version_init("v1");
  Ystructure_boundary_init();
  Ystructure_boundary_add(box[0], box[1]);
  Ystructure_boundary_add(box[2], box[3]);
  Ystructure_boundary_end();
  int net = 0, counter = 0;
  YMPIN *pin = nullptr;
  char port_name[1100];
  // The multimap goes by net number and keeps instance order within a net, so a net's pins come
  // together and share one counter. Two pins of two ports each on CLK give CLK_P0 to CLK_P3.
  for (auto &[index, g] : by_net) {
    const char *net_name = netarrayG[index]->name;
    if (index != net) {
      net = index;
      counter = 0;
    }
    // Each instance pin opens its pin; ports follow the pin's last one.
    if (pin) Ystructure_port_setup(pin, nullptr, 0);
    else Ystructure_model_setup(version, version, nullptr, nullptr);
    pin = Ystructure_pin_name(net_name, 0);
    if (!pin || !g->mpin) continue;
    YINST *inst = g->inst;
    // The design's direction: a port pseudo cell's own, else the pad pin's.
    if (!(pin->type & 0xf)) {
      int direction = FHisa_zorvex_io(inst, nullptr);
      pin->type = static_cast<unsigned short>(pin->type | (direction ? direction : g->mpin->type & 0xf));
    }
    // An orientation outside 1 to 7 is treated as 0.
    int orient = inst->orient >= 1 && inst->orient <= 7 ? inst->orient : 0;
    for (YPORT *p = g->mpin->ports; p; p = p->next) {
      if (p->numpts < 1) continue;
      snprintf(port_name, sizeof port_name, "%s_P%d", text(net_name), counter++);
      std::vector<std::pair<double, double>> pts;
      for (int i = 1; i <= p->numpts; ++i) {
        double x, y;
        // The point is turned in the cell's own coordinates first and then moved to the instance,
        // one unit further on an axis whose flag is set. A turned point (-3, 2) at (100, 200)
        // lands on (97, 202) with both flags clear.
        Ytrans_point(p->x[i], p->y[i], orient, &x, &y);
        pts.emplace_back(x + inst->x + (Ytrans_xflagG ? 1 : 0), y + inst->y + (Ytrans_yflagG ? 1 : 0));
      }
      Ystructure_port_setup(pin, nullptr, 1);
      new_port(p, port_name, YPORTKIND_PORT, p->layer, pts);
    }
  }
  Ystructure_version_end();
  Ystructure_end_model();
  return 0;
}
