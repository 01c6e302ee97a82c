// The wiring of DEF NETS and SPECIALNETS into the routing store: one area per
// reading, a net group per net, wire paths and vias.
#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>

#include "def.h"
#include "physical.h"
#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ymessage.h"

namespace {

DefReadState *state_of(void *user) { return static_cast<DefReadState *>(user); }

void swap_point(double &x, double &y) {
  if (bmodeG & BMODE_SWAP) std::swap(x, y);
}

void def_wiring(void *user, const char *word) {
  DefReadState *s = state_of(user);
  s->wire = nullptr;
  if (!YroutingG) {
    std::string name = Ydef_filename() ? Ydef_filename() : "";
    if (size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    Yrouting_init(name.c_str(), -2, 0);
  }
  if (!s->net_name || !word) return;
  std::string copy = s->net_name;
  char *base = nullptr;
  int group = Ywiring_net_name(copy.data(), &base);
  if (!base) base = copy.data();
  // The net of a group (VDD of VDD:2) is the one created.
  if (s->special_nets && net_hash_tableG && SAtime_net_index(base) <= 0) Ystructure_add_signal(base);
  int fixed = std::string_view(word) == "FIXED" || (umodeG & UMODE_ROUTED_FIXED);
  Yrouting_net_group(base, group, fixed);
}

// A point's extension as the store keeps it: one not given (-1) is half
// the width in regular wiring read with -squareplus, and flush in special
// wiring.
double point_extension(const DefReadState *s, double extension) {
  return extension == -1.0 && s->special_wire ? 0 : extension;
}

// A wire on the layer (or its alias) in the current group, from its first
// point; width -1 leaves the layer's.
RoutingObject *start_wire(DefReadState *s, const char *layer, double x, double y, double extension,
                          double width = -1.0) {
  swap_point(x, y);
  extension = point_extension(s, extension);
  const int shape = extension != 0 ? 6 : 2;
  RoutingObject *wire;
  if (const int *known = layer ? s->wire_layers.find(layer) : nullptr) {
    // A layer found before: Yrouting_wire_init without its name lookup.
    s->layer_id = *known;
    wire = Yrouting_storeG.group ? Yrouting_wire_addto_group(Yrouting_storeG.group, s->layer_id, shape) : nullptr;
  } else {
    const char *name = layer ? alias_layer(layer) : nullptr;
    wire = Yrouting_wire_init(name, shape);
    s->layer_id = name ? Yreadpar_layer2id(name) : 0;
    if (s->layer_id > 0) s->wire_layers.add(layer, s->layer_id);
  }
  if (wire) {
    Yrouting_wire_width(wire, width);
    Yrouting_wire_pt_ext(wire, x, y, extension);
  }
  s->wire = wire;
  return wire;
}

void def_wire_start(void *user, char *layer, double x, double y, double extension) {
  DefReadState *s = state_of(user);
  s->special_wire = false;
  start_wire(s, layer, x, y, extension);
}

void def_special_wire_start(void *user, char *layer, double width, double x, double y, double extension) {
  // Special wiring without an extension ends flush, whatever regular wiring does.
  DefReadState *s = state_of(user);
  s->special_wire = true;
  start_wire(s, layer, x, y, extension, width);
}

void def_wire_point(void *user, double x, double y, double extension) {
  DefReadState *s = state_of(user);
  if (!s->wire) return;
  swap_point(x, y);
  Yrouting_wire_pt_ext(s->wire, x, y, point_extension(s, extension));
}

// The point after a VIRTUAL: a new wire of the same layer and width from it.
void def_wire_jump(void *user, double x, double y, double extension) {
  DefReadState *s = state_of(user);
  if (!s->wire) return;
  const double width = s->wire->wire.width;
  start_wire(s, Yreadpar_id2layer(s->layer_id), x, y, extension, width);
}

// A rectangle of metal of the net: on its layer, or on the current wire's
// layer when it is a patch of the path (no layer named).  The path's later
// points still go to its wire.
void def_wire_rect(void *user, char *layer, double x1, double y1, double x2, double y2) {
  DefReadState *s = state_of(user);
  const char *name = layer ? alias_layer(layer) : s->layer_id > 0 ? Yreadpar_id2layer(s->layer_id) : nullptr;
  if (!name) return;
  swap_point(x1, y1);
  swap_point(x2, y2);
  if (RoutingObject *rect = Yrouting_wire_init(name, YROUTING_RECT))
    Yrouting_wire_rect(rect, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

// The via's two layers; false when no via has the name.
bool via_layers(DefReadState *s, const char *via, int *l1, int *l2) {
  if (const auto *known = s->wire_vias.find(via)) {
    std::tie(*l1, *l2) = *known;
    return true;
  }
  if (!_Yreadpar_vianame2layers(via, l1, l2, 0)) return false;
  s->wire_vias.add(via, {*l1, *l2});
  return true;
}

// A via of a path: the path goes on from it on its other layer.  After a via
// the reader cannot place (no such via, or not on the path's layer) the
// path's layer is unknown, and the rest of the path, vias too, up to its next
// NEW is dropped rather than given a layer it may not have.
constexpr int kPathDropped = -1;

void def_path_via(void *user, char *via, double x, double y, double extension) {
  DefReadState *s = state_of(user);
  if (!via || s->layer_id == kPathDropped) return;
  const int layer = s->layer_id;
  s->wire = nullptr;
  s->layer_id = kPathDropped;
  int l1 = 0, l2 = 0;
  if (!via_layers(s, via, &l1, &l2)) {
    Ymessage_print2(YMSG_ERROR, "def_path_via",
                    "Unknown via:%s at line %d: it and the rest of its path up to the next NEW are dropped.\n", via,
                    def_line());
    return;
  }
  double vx = x, vy = y;
  swap_point(vx, vy);
  if (!Yrouting_via(via, vx, vy, 0)) return;  // no net to hold it
  if (layer != l1 && layer != l2) {
    Ymessage_print2(YMSG_ERROR, "def_change_layer",
                    "Incorrect def layer for via:%s on layer:%d at line %d: the rest of its path up to the next NEW is "
                    "dropped.\n", via, layer, def_line());
    return;
  }
  start_wire(s, Yreadpar_id2layer(layer == l1 ? l2 : l1), x, y, extension);
}

void def_net_via(void *, char *via, double x, double y, double) {
  if (!via) return;
  swap_point(x, y);
  Yrouting_via(via, x, y, 0);
}

void def_specialnets(void *user, double n) {
  state_of(user)->special_nets = 1;
  Ymessage_print2(YMSG_PLAIN, nullptr, "%d special nets\n", Yscale_to_int(n));
}

void def_specialnets_end(void *user) { state_of(user)->special_nets = 1; }

}  // namespace

void def_routing_callbacks(DefReaderCallbacks *cb, DefReadState *state) {
  void **user = cb->userdata;
  cb->wiring = def_wiring, user[YDEF_WIRING] = state;
  cb->wire_point = def_wire_point, user[YDEF_WIRE_POINT] = state;
  cb->wire_jump = def_wire_jump, user[YDEF_WIRE_JUMP] = state;
  cb->wire_rect = def_wire_rect, user[YDEF_WIRE_RECT] = state;
  cb->wire_via = def_path_via, user[YDEF_WIRE_VIA] = state;
  cb->wire_start = def_wire_start, user[YDEF_WIRE_START] = state;
  cb->special_wire_start = def_special_wire_start, user[YDEF_SPECIAL_WIRE_START] = state;
  cb->specialnets = def_specialnets, user[YDEF_SPECIALNETS] = state;
  cb->specialnets_end = def_specialnets_end, user[YDEF_SPECIALNETS_END] = state;
  cb->net_via = def_net_via;
}
