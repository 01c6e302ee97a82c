// Obstructions that are really pin metal: every obstruction area connected
// to a pin shape (on its layer, through touching areas and through the cut
// layers between routing layers) moves into that pin's port and leaves the
// obstructions.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "layout.h"
#include "physical.h"
#include "rules.h"
#include "ygeometry.h"
#include "ymessage.h"

namespace {

struct Area {
  int layer;
  YGEOM_OBJ *area;  // a merged area of geomG on that layer
};

// One port's connected obstruction areas.
struct Connection {
  std::vector<Area> areas;
  std::set<YGEOM_OBJ *> held;
};

bool routing(int layer) { return Yreadpar_id2type(layer) & YLAYER_ROUTING; }

double half_perimeter(const YGEOM_OBJ *o) {
  double x1 = o->rects[0].x1, y1 = o->rects[0].y1, x2 = o->rects[0].x2, y2 = o->rects[0].y2;
  for (int i = 1; i < o->nrects; ++i) {
    x1 = std::min(x1, o->rects[i].x1), y1 = std::min(y1, o->rects[i].y1);
    x2 = std::max(x2, o->rects[i].x2), y2 = std::max(y2, o->rects[i].y2);
  }
  return (x2 - x1) + (y2 - y1);
}

// Routing layers first, then by layer id; on one layer the larger areas
// first, then by position.
bool area_before(const Area &a, const Area &b) {
  if (a.layer != b.layer) {
    if (routing(a.layer) != routing(b.layer)) return routing(a.layer);
    return a.layer < b.layer;
  }
  double ha = half_perimeter(a.area), hb = half_perimeter(b.area);
  if (ha != hb) return ha > hb;
  const YRECT &ra = a.area->rects[0], &rb = b.area->rects[0];
  return ra.x1 != rb.x1 ? ra.x1 < rb.x1 : ra.y1 < rb.y1;
}

// The layers an area on `layer` connects to besides its own: for a routing
// layer the cut layers towards the next routing layers up and down, for a
// cut layer the two routing layers it joins.
std::vector<int> connected_layers(int layer) {
  std::vector<int> out;
  TechSummary *t = techG;
  if (!t || layer < 1 || layer > t->num_layers) return out;
  int index = t->index_of_layer[layer];
  auto cut_layer = [t](int i, int j) {
    int cut = t->pair_cut ? t->pair_cut[i][j] : 0;
    return cut >= 1 && cut <= t->num_layers ? t->layer_of_index[cut] : 0;
  };
  if (index >= 1 && index <= t->num_routing) {
    for (int other : {index + 1, index - 1})
      if (other >= 1 && other <= t->num_routing)
        if (int cut = cut_layer(index, other)) out.push_back(cut);
  } else {
    for (int i = 1; i < t->num_routing; ++i)
      if (int cut = cut_layer(i, i + 1); cut == layer) {
        out.push_back(t->layer_of_index[i]);
        out.push_back(t->layer_of_index[i + 1]);
      }
  }
  return out;
}

// The areas of a layer meeting a window.
std::vector<YGEOM_OBJ *> areas_meeting(int layer, YRECT window) {
  std::vector<YGEOM_OBJ *> out;
  if (layer < 1 || layer > geomG->layers) return out;
  for (YGEOM_OBJ *o = Ygeometry_enum_area(geomG, layer, &window, 1); o;
       o = Ygeometry_enum_area(geomG, layer, &window, 0))
    out.push_back(o);
  return out;
}

// Joins the area and everything connected to it into the port's set.
void grow(Connection &set, Area first) {
  std::vector<Area> pending;
  auto join = [&set, &pending](Area a) {
    if (set.held.insert(a.area).second) {
      set.areas.push_back(a);
      pending.push_back(a);
    }
  };
  join(first);
  while (!pending.empty()) {
    Area a = pending.back();
    pending.pop_back();
    std::vector<int> others = connected_layers(a.layer);
    for (int i = 0; i < a.area->nrects; ++i) {
      const YRECT &r = a.area->rects[i];
      for (YGEOM_OBJ *o : areas_meeting(a.layer, {r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1})) join({a.layer, o});
      for (int other : others)
        for (YGEOM_OBJ *o : areas_meeting(other, r)) join({other, o});
    }
  }
}

// Adds the port's connected areas to it as rectangle lists (origin applied)
// and notes their rectangles as moved.
void lef_move_wire_to_pin(YPORT *port, YMPIN *pin, Connection &set, double ox, double oy,
                          std::map<int, std::vector<YRECT>> &moved) {
  if (!pin) {
    Ymessage_print2(YMSG_ERROR, "lef_move_wire_to_pin", "could not find model pin for port.\n");
    return;
  }
  std::sort(set.areas.begin(), set.areas.end(), area_before);
  Ystructure_port_setup(pin, port, 0);
  for (const Area &a : set.areas) {
    for (int i = 0; i < a.area->nrects; ++i) {
      const YRECT &r = a.area->rects[i];
      Ystructure_port_rect(i == 0);
      Ystructure_port_add_rect(r.x1 + ox, r.y1 + oy);
      Ystructure_port_add_rect(r.x2 + ox, r.y2 + oy);
      moved[a.layer].push_back(r);
    }
    Ystructure_port_rect_end();
    Ystructure_port_layer(a.layer);
    Ystructure_port_end();
  }
}

}  // namespace

void lef_detect_wire_pins(double ox, double oy) {
  YMODEL *version = lefG ? lefG->version : nullptr;
  if (!version || !geomG) return;
  // The summary of this technology (one of an earlier read has other layers).
  if (!techG || techG->num_layers != Yreadpar_numlayers()) ICtechno_init(sizeof(TechSummary), 0);
  double epsilon = Yscale_epsilon_modifier(0);
  Yscale_epsilon_modifier(1.0 / Yscale_effective_epsilon());

  // The port tiles of the version, in a database of their own (one the
  // window may hold stays as it is).
  tile_database *held = tilesG;
  tilesG = nullptr;
  convert_to_tiledata(version, 1, 0, 0, 0, 0);
  std::map<YPORT *, YMPIN *> pin_of;
  std::vector<YPORT *> ports;
  for (YMPIN *pin = version->pins; pin; pin = pin->next)
    for (YPORT *port = pin->ports; port; port = port->next) {
      pin_of[port] = pin;
      ports.push_back(port);
    }

  int layers = std::min(Yreadpar_numlayers(), geomG->layers);
  for (int layer = 1; layer <= layers; ++layer) Yunbust_init_store(geomG, layer);
  std::map<YPORT *, Connection> sets;
  for (int layer = 1; tilesG && layer <= std::min(layers, tilesG->layers); ++layer) {
    if (!routing(layer)) continue;
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
    YTILEPLANE *plane = tilesG->planes[layer];
    for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) {
      if (!t->data) continue;
      Ytile_rect_orient(plane, t, &r);
      if (bmodeG & BMODE_TILE_TRANSPOSED) r = {r.y1, r.x1, r.y2, r.x2};
      auto *port = static_cast<YPORT *>(static_cast<tile_data *>(t->data)->owner);
      for (YGEOM_OBJ *o : areas_meeting(layer, {r.x1 - ox, r.y1 - oy, r.x2 - ox, r.y2 - oy}))
        grow(sets[port], {layer, o});
    }
  }

  std::map<int, std::vector<YRECT>> moved;
  for (YPORT *port : ports)
    if (auto found = sets.find(port); found != sets.end())
      lef_move_wire_to_pin(port, pin_of[port], found->second, ox, oy, moved);
  for (auto &[layer, rects] : moved) {
    Ygeometry_reinit_layer(geomG, layer);
    Ygeometry_layer(geomG, layer);
    for (YRECT &r : rects) Ygeometry_erase_rect2(geomG, &r);
  }

  free_tile_database();
  tilesG = held;
  Yscale_epsilon_modifier(epsilon);
}
