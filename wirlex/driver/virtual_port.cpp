// Virtual ports: instances of a port model without a place of their own,
// put where their net already has metal (a pin tile, preferring the pad's,
// then the net's routing, then, for a port one wire square, the nearest
// free space).  An initial placement marks the port's pin and keeps it last
// in its net's pin list.
#include <cmath>
#include <cstring>

#include "driver.h"
#include "input.h"
#include "net_groups.h"
#include "pins.h"
#include "yrules.h"

namespace {

constexpr const char *kRoutine = "place_virtual_port";
constexpr int kVirtualPortMask = YMODEL_PORT | YMODEL_VIRTUAL;

// Both bits must be set; a port model that is not virtual keeps its own place.
bool virtual_port(const YINST *inst) {
  return inst && inst->model && (inst->model->type & kVirtualPortMask) == kVirtualPortMask;
}

bool pad(const YINST *inst) { return inst && inst->model && base_model_type(inst->model) == YMODEL_PAD; }

bool initially_marked(YGPIN *pin) { return rpin(pin)->rflags2 & RPIN_PORT_INITIAL; }

void set_mark(YGPIN *pin, bool on) {
  // Changes the one bit and leaves the other flags of rflags2 as they are. The cast brings the int
  // result back to the field's width.
  RouterGpin *g = rpin(pin);
  g->rflags2 = static_cast<unsigned char>(on ? g->rflags2 | RPIN_PORT_INITIAL : g->rflags2 & ~RPIN_PORT_INITIAL);
}

// The bounding box of the port's first polygon in the model's own coordinates, so its corners are
// offsets from the instance's origin.
struct PortBox {
  double xmin, ymin, xmax, ymax;
  double w() const { return xmax - xmin; }
  double h() const { return ymax - ymin; }
};

// The port's placement: its instance moved so that its box's lower-left
// corner (or the corner named by the offsets) lands at (x, y).
struct Placement {
  YINST *inst;
  YGPIN *pin;
  bool mark_now;  // the mark during the move
  int erase;      // update_cell_info's last argument
  // Takes the new origin of the instance, not a corner of the box, so callers subtract the box's
  // offset. With a tile starting at 500 and xmin = -20 the origin is 520, and the port's left edge
  // lands on 500. The old position is saved first, as update_cell_info needs both.
  void at(double x, double y) const {
    const double old_x = inst->x, old_y = inst->y;
    inst->x = x;
    inst->y = y;
    set_mark(pin, mark_now);
    update_cell_info(inst, old_x, old_y, inst->orient, 1, erase);
  }
};

// An exact fit counts, so a port as wide as the wire can lie on it.
bool fits(const YRECT &r, const PortBox &b) { return r.x2 - r.x1 >= b.w() && r.y2 - r.y1 >= b.h(); }

bool on_pin_tile(const Placement &place, YGPIN *own, YGPIN *pad_pin, int net, int layer, const PortBox &box) {
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    // When the net has a pad pin, the tiles of its other pins are not tried here. The port's own
    // pin is left out, as it would be placed on itself.
    if (p == own || (pad_pin && p != pad_pin)) continue;
    RouterGpin *g = rpin(p);
    for (int i = 1; i <= g->ntiles; i++) {
      const PinTile &t = g->tiles[i];
      if (t.data && t.data->layer == layer && fits(t.rect, box)) {
        // The port goes to the lower-left corner of the first tile that is large enough.
        place.at(t.rect.x1 - box.xmin, t.rect.y1 - box.ymin);
        return true;
      }
    }
  }
  return false;
}

bool on_routing(const Placement &place, YGPIN *own, int net, int layer, const PortBox &box) {
  bool others = false;
  for (YGPIN *p = netarrayG[net]->pins; p && !others; p = p->netnext) others = p != own;
  if (!others) return false;  // no routing to trace from
  // Tracing needs a changed vmodeG and the pin's mark set. Both are put back right after it, since
  // place_virtual_port still tests the mark when nothing was found.
  const int saved_vmode = vmodeG;
  const bool saved_mark = initially_marked(own);
  vmodeG |= VMODE_QUIET_GRID_SHORTS;  // tracing reports no shorted nets
  set_mark(own, true);
  YHASH *groups = trace_net_routesG(netarrayG[net], net, nullptr, 0);
  vmodeG = saved_vmode;
  set_mark(own, saved_mark);
  bool placed = false;
  // The groups are read as tables of tiles when routerG is 1. For other values nothing is placed
  // here, but the groups are still freed below.
  if (groups && routerG == 1) {
    YHASHENTRY *outer = nullptr;
    for (void *g = Yhash_enumerateRE(groups, &outer); g && !placed; g = Yhash_enumerateRE(groups, &outer)) {
      YHASHENTRY *inner = nullptr;
      auto *members = static_cast<YHASH *>(g);
      for (void *t = Yhash_enumerateRE(members, &inner); t && !placed; t = Yhash_enumerateRE(members, &inner)) {
        auto *tile = static_cast<YTILE *>(t);
        const auto *d = static_cast<const TILEDATA *>(tile->data);
        // A net's tiles can lie on several layers. Those on another one are passed over, because
        // the rectangle is read from this layer's plane.
        if (!d || d->layer != layer) continue;
        YRECT r;
        Ytile_rect_orient(rtilesG[layer], tile, &r);
        if (fits(r, box)) {
          place.at(r.x1 - box.xmin, r.y1 - box.ymin);
          placed = true;
        }
      }
    }
  }
  if (groups) free_groups(groups);
  return placed;
}

// The nearest space of the layer's contour plane to any pin tile of the net.
bool in_free_space(const Placement &place, YGPIN *own, int net, int layer, const PortBox &box) {
  const double width = router_tech()->width[layer];
  // This step is for ports one wire width square, within 0.00001 to allow for rounding. Other
  // sizes are refused at once.
  if (std::fabs(box.w() - width) >= 0.00001 || std::fabs(box.h() - width) >= 0.00001) return false;
  const double d = 20 * width;
  double best = 8796093022208.0;
  YRECT S{}, T{};
  bool found = false;
  YTILEPLANE *plane = ctilesG[layer];
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    if (p == own) continue;
    RouterGpin *g = rpin(p);
    for (int i = 1; i <= g->ntiles; i++) {
      const YRECT &t = g->tiles[i].rect;
      // The search reaches 20 wire widths around each pin tile. Spaces further away are not looked
      // at, so the step can end without a place.
      YRECT window{t.x1 - d, t.y1 - d, t.x2 + d, t.y2 + d};
      for (YTILE *s = Ytile_enumerate(plane, &window, nullptr); s; s = Ytile_enumerate(plane, &window, s)) {
        if (s->data) continue;
        YRECT r;
        Ytile_rect_orient(plane, s, &r);
        // A positive gap separates the two in that direction, a negative one means overlap and
        // counts as 0. A space from 100 to 200 and a tile from 250 to 300 give 250 - 200 = 50. The
        // two gaps are added, and on a tie the first space found stays.
        const double gx = std::max(r.x1, t.x1) - std::min(r.x2, t.x2), gy = std::max(r.y1, t.y1) - std::min(r.y2, t.y2);
        const double distance = std::max(0.0, gx) + std::max(0.0, gy);
        if (distance < best) best = distance, S = r, T = t, found = true;
      }
    }
  }
  if (!found) return false;
  // Where the ranges overlap, the port's low edge goes to the start of the overlap. Otherwise it
  // goes inside the space against the edge nearer the tile: space 100 to 200, tile 250 to 300 and
  // a port from -5 to 5 give 200 - 5 = 195, so the port covers 190 to 200.
  auto axis = [](double s1, double s2, double t1, double t2, double lo, double hi) {
    if (std::max(s1, t1) - std::min(s2, t2) <= 0) return std::max(s1, t1) - lo;
    return std::fabs(s1 - t2) <= std::fabs(s2 - t1) ? s1 - lo : s2 - hi;
  };
  place.at(zorvex_rint(axis(S.x1, S.x2, T.x1, T.x2, box.xmin, box.xmax)),
           zorvex_rint(axis(S.y1, S.y2, T.y1, T.y2, box.ymin, box.ymax)));
  return true;
}

// Checks pin, model port, layer and net before it changes anything, so a port that fails one is
// reported and left as it was.
void place_virtual_port(YINST *inst, int initially) {
  YGPIN *pin = inst->pins;
  if (!pin) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Unexpected - no nets for virtual port:%s\n", inst->name);
    return;
  }
  const int net = pin->net;
  if (!pin->mpin) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Unexpected - virtual port:%s doesn't have model pin.\n", inst->name);
    return;
  }
  const YPORT *port = pin->mpin->ports;
  if (!port) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Unexpected - virtual port:%s doesn't have model port.\n", inst->name);
    return;
  }
  RouterTech *t = router_tech();
  const int layer = port->layer >= 1 && port->layer <= Yreadpar_numlayers() ? t->layer_index[port->layer] : 0;
  if (layer < 1 || layer > t->nrouting) {
    const char *name = Yreadpar_id2layer(port->layer);
    Ymessage_print2(YMSG_ERROR, kRoutine, "Unexpected - virtual port:%s is not on routing layer:%s\n", inst->name,
                    name ? name : "");
    return;
  }
  if (net < 1 || net > numnetsG) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Unexpected - no nets for virtual port:%s\n", inst->name);
    return;
  }
  YGPIN *pad_pin = nullptr;
  // The first pad pin in the net's list wins, and on_pin_tile then keeps to it.
  for (YGPIN *p = netarrayG[net]->pins; p && !pad_pin; p = p->netnext)
    if (p != pin && pad(p->inst)) pad_pin = p;
  // The port's points count from 1; the first one starts the box and the loop widens it.
  PortBox box{port->x[1], port->y[1], port->x[1], port->y[1]};
  for (int i = 2; i <= port->numpts; i++) {
    box.xmin = std::min(box.xmin, port->x[i]), box.xmax = std::max(box.xmax, port->x[i]);
    box.ymin = std::min(box.ymin, port->y[i]), box.ymax = std::max(box.ymax, port->y[i]);
  }
  const bool marked = initially_marked(pin);
  const Placement place{inst, pin, marked && initially, marked ? 0 : 1};
  // The three ways are tried in this order, and || stops at the first that succeeds, so the
  // instance moves at most once.
  const bool placed = on_pin_tile(place, pin, pad_pin, net, layer, box) || on_routing(place, pin, net, layer, box) ||
                      in_free_space(place, pin, net, layer, box);
  // A port still marked from an initial placement is not reported when no place is found.
  if (!placed && !initially_marked(pin))
    Ymessage_print2(YMSG_ERROR, kRoutine, "Not placed yet:%s net:%d\n", inst->name, net);
  // An initial placement sets the mark and a later one clears it, whether or not a place was
  // found. Set and last in the list go together, so the pin is moved right after.
  set_mark(pin, initially);
  if (initially) move_pin_to_end(pin);
}

void place_virtual_ports(int initially) {
  for (int i = 1; i <= numinstsG; i++)
    if (virtual_port(instarrayG[i])) place_virtual_port(instarrayG[i], initially);
}

}  // namespace

// Walks by the address of each link, so the head of the list needs no special case. With pins A,
// B, C, moving B gives A, C, B; a pin that is already last ends up where it was. A pin not found
// in its net's list leaves the list unchanged.
void move_pin_to_end(YGPIN *pin) {
  if (pin->net < 1 || pin->net > numnetsG) return;
  YGPIN **at = &netarrayG[pin->net]->pins;
  while (*at && *at != pin) at = &(*at)->netnext;
  if (!*at) return;
  *at = pin->netnext;
  pin->netnext = nullptr;
  while (*at) at = &(*at)->netnext;
  *at = pin;
}

// Restores the order for the ports that carry the mark; ports placed without it keep their
// position in the list.
void move_pins_to_end() {
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (virtual_port(inst) && inst->pins && initially_marked(inst->pins)) move_pin_to_end(inst->pins);
  }
}

int vport_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || std::strcmp(argv[1], "-help") == 0) {
    Ymessage_print2(YMSG_ERROR, "icvirtual_port", "Wrong # of args!\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "icvirtual_port place [initially]\n");
    return TCL_ERROR;
  }
  if (std::strcmp(argv[1], "place") != 0) {
    Ymessage_print2(YMSG_ERROR, "icvirtual_port", "Unknown option:%s\n", argv[1]);
    return TCL_ERROR;
  }
  // "icvirtual_port place" has two words and "icvirtual_port place initially" three, which is what
  // chooses an initial placement. Ports that could not be placed are reported, but the command
  // still returns TCL_OK.
  place_virtual_ports(argc == 3);
  Tcl_ResetResult(interp);
  return TCL_OK;
}
