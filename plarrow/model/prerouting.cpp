// Prerouted wiring as the global router sees it: each fixed net group of
// the routing store becomes one pin of its net on a pseudo instance that
// carries no cell, its wires and rectangles the pin's port geometry.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "model.h"
#include "rules.h"
#include "ygeometry.h"
#include "ymessage.h"
#include "ypinport.h"
#include "yrouting.h"
#include "yscale.h"
#include "ystring.h"
#include "ystructure.h"
#include "ytechno.h"
#include "ytrans.h"

namespace {

constexpr const char *kPreroute = "ICPREROUTExxx1";
constexpr const char *kPrerouteModel = "ICPREROUTExxx1_model";
// Made at the first fixed group that has a rectangle and then shared by the prerouted pins of all
// nets. It stays null in a design without such a group, so users of ICprerouting_inst have to
// allow for that.
YINST *prerouting_instG = nullptr;

YINST *make_prerouting_inst() {
  YMODEL *model = pin_pseudo_model(kPrerouteModel, YMODEL_COVERCELL | YMODEL_GROUP);
  if (!model) return nullptr;
  YMODEL *version = Ystructure_version(model, 0);
  // Gives the pseudo version the tile and size record that boundary_end makes for versions read
  // from the library.
  init_tile(version);
  // Kept out of the instance tree and the instance array: no cell stands here.
  auto *inst = static_cast<YINST *>(Ystructure_alloc(YPOOL_INST));
  inst->name = Ystrclone(kPreroute);
  inst->model = version;
  init_instance(inst);
  return inst;
}

// A model pin at the end of the version's list; the version stays the
// core's current one, for the pin's ports.
YMPIN *new_model_pin(YMODEL *version, const std::string &name) {
  // The list is walked to its end so that pins keep the order in which they were made. The current
  // version set here is cleared by create_prerouting_pins once the ports are added.
  YMPIN *last = version->pins;
  while (last && last->next) last = last->next;
  Ystructure_model_setup(version, version, last, nullptr);
  return Ystructure_pin_name(name.c_str(), 0);
}

// The longer side of the bounding box of points 1 to n: (0,0), (0,4), (9,4), (9,0) give 9. Without
// points it is 0, as the element search needs at least one.
double larger_side(const double *x, const double *y, int n) {
  if (n < 1) return 0;
  const auto [x1, x2] = std::minmax_element(x + 1, x + n + 1);
  const auto [y1, y2] = std::minmax_element(y + 1, y + n + 1);
  return std::max(*x2 - *x1, *y2 - *y1);
}

// For a rectangle set this is the longest side of a single rectangle, not of the set's bounding
// box: two rectangles of 1 by 3 give 3 wherever they lie.
double larger_side(const YPGEOM *g) {
  if (g->kind == 0) return larger_side(g->x, g->y, g->count);
  double side = 0;
  for (int i = 1; i <= g->count; i++)
    side = std::max({side, g->rect[i].x2 - g->rect[i].x1, g->rect[i].y2 - g->rect[i].y1});
  return side;
}

// The largest shape of the port is its primary one: a larger secondary
// polygon takes the port's place, and the port's shape goes to it.
void make_largest_primary(YPORT *port) {
  if (!port->pgeom) return;
  // A primary shape off the routing layers counts as 0, so a routing shape of any extent beats it.
  const double own = is_routing_layer(port->layer) ? larger_side(port->x, port->y, port->numpts) : 0;
  double largest = 0;
  for (const YPGEOM *g = port->pgeom; g; g = g->next)
    if (is_routing_layer(g->layer)) largest = std::max(largest, larger_side(g));
  // On a tie the port keeps its shape.
  if (largest <= own) return;
  for (YPGEOM *g = port->pgeom; g; g = g->next) {
    // The exact comparison holds because the same function runs on the same coordinates again.
    // Rectangle sets take part in the maximum but are not swapped in.
    if (!is_routing_layer(g->layer) || g->kind != 0 || larger_side(g) != largest) continue;
    swap_primary_ports(port, g);
    return;
  }
}

double snap(double v) { return Yscale_remove_epsilon(v); }

// Accepts the corners in any order, which matters for rectangles taken straight from the routing
// store.
void add_rect(YGEOMETRY *geometry, double x1, double y1, double x2, double y2) {
  Ygeometry_rect(geometry, snap(std::min(x1, x2)), snap(std::min(y1, y2)), snap(std::max(x1, x2)),
                 snap(std::max(y1, y2)));
}

// A wire path: each segment its box grown by half the width across it,
// and along it only for extended ends.
void add_path(YGEOMETRY *geometry, const RoutingWire &w, bool extended, double x0, double y0) {
  double width = w.width;
  // A negative width stands for the layer's default width, or 0 when the layer has no routing
  // index.
  if (width < 0) {
    const int index = routing_index(w.layer);
    width = index > 0 ? techG->width[index] : 0;
  }
  // With width 4, a segment from (0,0) to (10,0) becomes -2,-2,12,2 with extended ends and
  // 0,-2,10,2 without.
  const double h = width / 2, e = extended ? h : 0;
  // A path of n points has n - 1 segments, so a single point adds nothing.
  for (int i = 1; i < w.count; i++) {
    const double ax = w.x[i] + x0, ay = w.y[i] + y0, bx = w.x[i + 1] + x0, by = w.y[i + 1] + y0;
    const double xl = std::min(ax, bx), xh = std::max(ax, bx), yl = std::min(ay, by), yh = std::max(ay, by);
    // The tolerance lets a segment with rounding noise still count as horizontal or vertical. One
    // that is neither gets its plain bounding box, with no growth for the width.
    if (std::fabs(ay - by) < 1e-5)
      add_rect(geometry, xl - e, yl - h, xh + e, yh + h);
    else if (std::fabs(ax - bx) < 1e-5)
      add_rect(geometry, xl - h, yl - e, xh + h, yh + e);
    else
      add_rect(geometry, xl, yl, xh, yh);
  }
}

// The group's shapes into the geometry store; true when it holds any.
bool add_prerouting_to_database(YGEOMETRY *geometry, const RoutingGroup *group, double x0, double y0) {
  bool any = false;
  for (const RoutingObject *o = group->objects; o; o = o->next) {
    const int kind = o->flags & YROUTING_SHAPE_MASK;
    // Vias do not shape the pin; their metal is reported through each_prerouted_via_metal.
    if (kind == YROUTING_VIA || kind == YROUTING_VIA_ARRAY || kind == YROUTING_KEEPOUT) continue;
    // Wires are told by the two low bits alone, so that the extension bit may be set as well.
    const bool wire = (kind & 3) == YROUTING_WIRE, rect = kind == YROUTING_RECT || kind == YROUTING_FEED;
    if (!wire && !rect) {
      Ymessage_print2(YMSG_ERROR, "add_prerouting_to_database", "Unknown object type:%d\n", kind);
      continue;
    }
    const int index = routing_index(o->wire.layer);
    if (index < 1 || index > geometry->layers) continue;
    // Selects the layer that the rectangles added next belong to.
    Ygeometry_layer(geometry, index);
    if (wire)
      add_path(geometry, o->wire, kind & YROUTING_EXTENSION, x0, y0);
    else if (o->wire.count >= 2)
      add_rect(geometry, o->wire.x[1] + x0, o->wire.y[1] + y0, o->wire.x[2] + x0, o->wire.y[2] + y0);
    else
      continue;
    // A wire of one point sets this too, though it adds no box. That does no harm, as
    // create_prerouting_pins makes no pin until it meets an object with rectangles.
    any = true;
  }
  return any;
}

using ViaMetalFunc = std::function<void(int, const YRECT &, int)>;
// Carries the caller's function and the net through the untyped data pointer of the rectangle
// callback.
struct VIA_METAL {
  const ViaMetalFunc *f;
  int net;
};
// Layers without a routing index are dropped here. The corners are sorted because turning a via
// can swap them.
void via_metal_rect(const double rect[4], int layer, void *data) {
  const int index = routing_index(layer);
  if (index < 1 || index > techG->num_routing) return;
  const auto *owner = static_cast<const VIA_METAL *>(data);
  (*owner->f)(index, {std::min(rect[0], rect[2]), std::min(rect[1], rect[3]), std::max(rect[0], rect[2]), std::max(rect[1], rect[3])},
              owner->net);
}
// The metal rectangles of a prerouted via or via array.
void via_metal(RoutingObject *o, double dx, double dy, const VIA_METAL &owner) {
  const int shape = o->flags & YROUTING_SHAPE_MASK;
  if (shape == YROUTING_VIA_ARRAY) Yrouting_decompose_via_array(o, dx, dy, via_metal_rect, const_cast<VIA_METAL *>(&owner));
  if (shape != YROUTING_VIA) return;
  double r[4];
  for (const char *layer = Yreadpar_via_geometry(o->via.name, &r[0], &r[1], &r[2], &r[3], 1); layer;
       layer = Yreadpar_via_geometry(o->via.name, &r[0], &r[1], &r[2], &r[3], 0)) {
    // The turn is made about the via's own origin, so it has to precede the shift. Unturned,
    // -1,-2,1,2 on a via at (100,50) in an area with origin (10,0) lands at 109,48,111,52.
    Ytranslatef2(&r[0], &r[1], &r[2], &r[3], static_cast<YORIENT>(o->via.orient));
    const double placed[4] = {r[0] + o->via.x + dx, r[1] + o->via.y + dy, r[2] + o->via.x + dx, r[3] + o->via.y + dy};
    via_metal_rect(placed, Yreadpar_layer2id(layer), const_cast<VIA_METAL *>(&owner));
  }
}

}  // namespace

YINST *ICprerouting_inst() { return prerouting_instG; }

// Calls f with the routing index, the rectangle in design coordinates and the net, for fixed
// groups only. An area may know fewer nets than the design, hence both bounds on the net number.
void each_prerouted_via_metal(const ViaMetalFunc &f) {
  for (const RoutingArea *area = YroutingG; area; area = area->next)
    for (int net = 1; net <= numnetsG && net <= area->num_nets; net++)
      for (const RoutingGroup *group = area->nets ? area->nets[net] : nullptr; group; group = group->next)
        for (RoutingObject *o = group->fixed ? group->objects : nullptr; o; o = o->next)
          via_metal(o, area->origin_x, area->origin_y, {&f, net});
}

// Turns the shapes now in the geometry store into one pin of the net. The pin is made when the
// first object with rectangles turns up, so an empty store leaves net and instance untouched.
void create_prerouting_pins(int net, YGEOMETRY *geometry) {
  if (net == 0) {
    Ymessage_print2(YMSG_ERROR, "create_prerouting_pins", "Net was not specified.\n");
    return;
  }
  YGPIN *pin = nullptr;
  int ports = 0;
  for (int index = 1; index <= geometry->layers; index++) {
    // The last argument starts the enumeration with 1 and continues it with 0.
    for (YGEOM_OBJ *o = Ygeometry_objects(geometry, index, 1); o; o = Ygeometry_objects(geometry, index, 0)) {
      if (o->nrects < 1) continue;
      if (!pin) {
        if (!prerouting_instG) prerouting_instG = make_prerouting_inst();
        if (!prerouting_instG) return;
        pin = static_cast<YGPIN *>(Ystructure_alloc(YPOOL_GPIN));
        pin->inst = prerouting_instG;
        pin->net = net;
        pin->mpin = new_model_pin(prerouting_instG->model, std::string("icpin") + netarrayG[net]->name);
      }
      // The count returned for one object is handed on to the next, across layers, so the pin's
      // ports are counted through.
      ports = pin_port_add(pin, techG->layer_of_index[index], o, ports);
    }
  }
  if (!pin) return;
  Ystructure_model_setup(nullptr, nullptr, nullptr, nullptr);
  // Has to wait until every layer has added its ports and geometry.
  if (pin->mpin && pin->mpin->ports) make_largest_primary(pin->mpin->ports);
  // The pin goes to the head of two lists with separate links: netnext for the net, next for the
  // instance.
  pin->netnext = netarrayG[net]->pins;
  netarrayG[net]->pins = pin;
  pin->next = prerouting_instG->pins;
  prerouting_instG->pins = pin;
}

// A net with two fixed groups gets two pins. The geometry store is started anew for each group but
// handed back in for reuse, and freed once at the end.
void add_prerouting_pins() {
  YGEOMETRY *geometry = nullptr;
  for (const RoutingArea *area = YroutingG; area; area = area->next)
    for (int net = 1; net <= numnetsG && net <= area->num_nets; net++)
      for (const RoutingGroup *group = area->nets[net]; group; group = group->next) {
        if (!group->fixed) continue;
        geometry = Ygeometry_start(geometry, techG->num_routing, 0);
        if (add_prerouting_to_database(geometry, group, area->origin_x, area->origin_y))
          create_prerouting_pins(net, geometry);
      }
  if (geometry) Ygeometry_free(geometry);
}
