// Model pins and ports: each pin's primary ports on routing layers, the
// ports of shared columns and the limit of fifteen usable ports per pin.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "driver.h"
#include "ybuster.h"
#include "model.h"
#include "rules.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ytechno.h"

namespace {

// Counts ports that pass port_usable. Ports that fail it are neither counted nor taken off the pin
// by limit_ports.
constexpr int kPortLimit = 15;
constexpr int kExcluded = 0x200000;  // attribute: the pin takes no part in the port preparations

constexpr int kAttributeBits = 0x70;  // further type bits of a pin's type word

// process_primary_ports leaves a port that fails this test with its own shape and puts it into
// ignored_portsG.
bool plain_port(const YPORT *port) { return !port_kind6(port) && !(port->flags & YPORT_INSULATOR); }

const char *layer_name(int layer) {
  const char *name = layer > 0 ? Yreadpar_id2layer(layer) : nullptr;
  return name ? name : "unknown";
}

// A port's own shape as a secondary geometry on its layer: a two-point
// port (a rectangle by its corners) as a rectangle set, any other as a
// polygon sharing the port's point vectors.
YPGEOM *shape_geometry(const YPORT *port) {
  auto *g = static_cast<YPGEOM *>(Ystructure_alloc(YPOOL_PGEOM));
  g->next = nullptr;
  g->layer = static_cast<short>(port->layer);
  if (port->numpts == 2) {
    g->kind = 1;
    g->rect = YVECTOR_MALLOC(1, 1, YRECT);
    // The two points may be any pair of opposite corners, so they are sorted: (10,8) and (2,3)
    // give 2,3,10,8. Vectors here are indexed from 1.
    g->rect[1] = {std::min(port->x[1], port->x[2]), std::min(port->y[1], port->y[2]),
                  std::max(port->x[1], port->x[2]), std::max(port->y[1], port->y[2])};
    g->y = nullptr;
    g->count = g->capacity = 1;
  } else {
    g->kind = 0;
    // Port and geometry now point at the same vectors. Both callers end this at once:
    // swap_primary_ports gives the port new vectors, and limit_ports takes the port off its pin.
    g->x = port->x, g->y = port->y;
    g->count = g->capacity = port->numpts;
  }
  return g;
}

// Needs g->next to be null, as shape_geometry leaves it, or whatever follows g joins the list too.
// Walking the links themselves makes an empty list no special case.
void append_geometry(YPORT *port, YPGEOM *g) {
  YPGEOM **tail = &port->pgeom;
  while (*tail) tail = &(*tail)->next;
  *tail = g;
}

// The usable ports after the fifteenth become secondary geometry of the
// pin's first usable port (their shapes and their own secondary
// geometries) and leave the pin.
void limit_ports(YMPIN *pin) {
  YPORT *first = nullptr;
  YPGEOM **tail = nullptr;
  int usable = 0;
  // Holds the link that leads to the current port, so a port can be cut out without tracking its
  // predecessor, even at the head of the list.
  for (YPORT **link = &pin->ports; *link;) {
    YPORT *port = *link;
    // The test order matters: an unusable port is passed over before the counter moves. With 17
    // usable ports, the 16th and 17th reach the code below.
    if (!port_usable(port) || ++usable <= kPortLimit) {
      if (!first && port_usable(port)) {
        first = port;
        // Runs once, at the first usable port, and stops behind the geometry that port already
        // has. The limit is above zero, so tail is set before a port is removed.
        for (tail = &first->pgeom; *tail; tail = &(*tail)->next) {
        }
      }
      link = &port->next;
      continue;
    }
    *link = port->next;
    YPGEOM *g = shape_geometry(port);
    // The removed port's shape leads its own secondary list, and the whole chain is hung on in one
    // step. tail then moves to the new end for the next port.
    g->next = port->pgeom;
    *tail = g;
    while (*tail) tail = &(*tail)->next;
  }
}

}  // namespace

// Layer ids start at 1, so 0 can tell the caller that there is no technology or no routing layer
// in it.
int first_routing_layer() {
  for (int id = 1; techG && id <= techG->num_layers; id++)
    if (is_routing_layer(id)) return id;
  return 0;
}

// The corners run lower left, upper left, upper right, lower right: 2,3,10,8 becomes (2,3), (2,8),
// (10,8), (10,3). New vectors are made instead of writing into the old ones, which a secondary
// polygon may share by now.
void set_port_rect(YPORT *port, const YRECT &r) {
  port->x = YVECTOR_MALLOC(1, 4, double);
  port->y = YVECTOR_MALLOC(1, 4, double);
  const double xs[] = {r.x1, r.x1, r.x2, r.x2}, ys[] = {r.y1, r.y2, r.y2, r.y1};
  for (int i = 0; i < 4; i++) port->x[i + 1] = xs[i], port->y[i + 1] = ys[i];
  port->numpts = port->capacity = 4;
}

// Exchanges the port's shape and layer with those of one of its secondary geometries. A rectangle
// set gives up its last rectangle and the port's old shape becomes a new geometry at the end of
// the list; a polygon trades its vectors in place, so the list keeps its length and order.
void swap_primary_ports(YPORT *port, YPGEOM *geometry) {
  if (geometry->kind == 1) {
    if (geometry->count < 1) return;
    const YRECT last = geometry->rect[geometry->count];
    // Must come before the next two steps, since it reads the port's old shape and layer.
    append_geometry(port, shape_geometry(port));
    set_port_rect(port, last);
    port->layer = geometry->layer;
    if (geometry->count > 1) geometry->count--;
  } else {
    std::swap(port->x, geometry->x);
    std::swap(port->y, geometry->y);
    std::swap(port->numpts, geometry->count);
    std::swap(port->capacity, geometry->capacity);
    const int layer = port->layer;
    port->layer = geometry->layer;
    geometry->layer = static_cast<short>(layer);
  }
}

// Works in two passes per pin. The first moves better shapes into the primary place and finds out
// whether a port of the pin is a cover port; the second needs that answer for the whole pin before
// it can ignore the ports that are not.
void process_primary_ports(YMODEL *version) {
  for (YMPIN *pin = version->pins; pin; pin = pin->next) {
    if (pin->type & kExcluded) continue;
    const bool feed = pin->type >= 5 && (pin->type & 0xf) == YPIN_FEED && !(pin->type & kAttributeBits);
    const YPORT *first_plain = nullptr, *last = nullptr;
    bool on_routing = false, cover = false;
    for (YPORT *port = pin->ports; port; port = port->next) {
      cover |= port->cover != 0;
      if (!plain_port(port)) continue;  // ignored by the loop below
      // A shape on a pin layer (a signal's), else one on a routing layer,
      // stands in for a port shape the router cannot use.
      YPGEOM *pick = nullptr;
      if (!feed && !is_pin_layer(port->layer)) {
        for (YPGEOM *g = port->pgeom; g && !pick; g = g->next)
          if (is_pin_layer(g->layer)) pick = g;
        // This search does not stop at a hit, so the last routing shape in the list is picked,
        // while the pin layer search above takes the first.
        if (!pick && !is_routing_layer(port->layer))
          for (YPGEOM *g = port->pgeom; g; g = g->next)
            if (is_routing_layer(g->layer)) pick = g;
      } else if (!is_routing_layer(port->layer)) {
        for (YPGEOM *g = port->pgeom; g && !pick; g = g->next)
          if (is_routing_layer(g->layer)) pick = g;
      }
      if (pick) swap_primary_ports(port, pick);
    }
    for (YPORT *port = pin->ports; port; port = port->next) {
      last = port;
      if (!plain_port(port) || (cover && !port->cover)) {
        ignored_portsG.insert(port);
        continue;
      }
      if (!first_plain) first_plain = port;
      on_routing |= is_routing_layer(port->layer);
    }
    // One kept port on a routing layer is enough for the pin.
    if (on_routing) continue;
    if (first_plain) {
      Ymessage_print2(YMSG_ERROR, "process_primary_ports", "Pin:%s port:%s on model:%s not on a routing layer:%s.\n",
                      pin->name, first_plain->name ? first_plain->name : "", version->name,
                      layer_name(last ? last->layer : 0));
      const_cast<YPORT *>(first_plain)->layer = first_routing_layer();
    } else {
      Ymessage_print2(YMSG_ERROR, "process_primary_ports", "Pin:%s on model:%s not on a routing layer:%s.\n",
                      pin->name, version->name, "unknown");
    }
  }
}

// Replaces the pin's ports by long rectangles cut from their shapes. The old ports are ignored up
// front, and if no shape yields a stretch, the last loop takes that back and the pin loses its
// type.
void freeway_optimize_port(YMODEL *version, YMPIN *pin) {
  YPORT *const first = pin->ports;
  for (YPORT *port = first; port; port = port->next) ignored_portsG.insert(port);
  bool made = false;
  for (YPORT *port = first; port; port = port->next) {
    // Each stretch of a shape at least five pitches long becomes a port.
    auto shape = [&](int layer, const double *x, const double *y, const YRECT *rects, int n) {
      if (layer <= 0) {
        Ymessage_print2(YMSG_ERROR, "freeway_optimize_port", "Freeway may not have unspecified layer. Model:%s pin:%s\n",
                        version->name, pin->name);
        return;
      }
      const int index = routing_index(layer);
      const double pitch = index > 0 ? techG->pitch[index] : -1;
      if (pitch == -1) return;
      auto take = [&](const YRECT &r) {
        // Dropped when both sides are short. At a pitch of 2 the bound is 10, so 3 by 12 stays and
        // 9 by 9 goes.
        if (r.x2 - r.x1 < 5 * pitch && r.y2 - r.y1 < 5 * pitch) return;
        YPORT *p = Ystructure_port_copy(pin, port, 0);
        set_port_rect(p, r);
        p->layer = layer;
        made = true;
      };
      if (rects) {
        for (int i = 1; i <= n; i++) take(rects[i]);
      } else if (n == 4) {
        // Four points are taken as a rectangle, whichever corner they start at.
        take({*std::min_element(x + 1, x + 5), *std::min_element(y + 1, y + 5), *std::max_element(x + 1, x + 5),
              *std::max_element(y + 1, y + 5)});
      } else if (n > 4) {
        // Larger polygons are split into boxes by Ybuster, and each box is tested by itself. A
        // polygon that fails the verification gives no port.
        char context[512];
        snprintf(context, sizeof context, " (model:%s version:%s pin:%s port:%s) ", version->name,
                 version->version_name ? version->version_name : "", pin->name, port->name ? port->name : "");
        Ybuster_init();
        for (int i = 1; i <= n; i++) Ybuster_addpt(x[i], y[i]);
        Ybuster_reorder();
        if (!Ybuster_verify(context)) return;
        while (YBUSTBOX *b = Ybuster()) take({b->pt[1].x, b->pt[1].y, b->pt[4].x, b->pt[2].y});
      }
    };
    shape(port->layer, port->x, port->y, nullptr, port->numpts);
    for (const YPGEOM *g = port->pgeom; g; g = g->next)
      shape(g->layer, g->kind == 0 ? g->x : nullptr, g->y, g->kind == 1 ? g->rect : nullptr, g->count);
  }
  if (made) return;
  // Ports without a layer stay ignored.
  for (YPORT *port = first; port; port = port->next)
    if (port->layer) ignored_portsG.erase(port);
  pin->type = YPIN_UNSPECIFIED;
}

// Expects process_primary_ports to have run, because the layer tests here read each port's primary
// layer.
void process_model_pins(YMODEL *version, int flags) {
  if (Ystructure_abortG || base_type(version) == YMODEL_COVERCELL) return;
  const int type = base_type(version);
  if (!(rmodeG & RMODE_OVER_THE_CELL) || (type > 64 && type != YMODEL_PAD)) {
    for (YMPIN *pin = version->pins; pin; pin = pin->next)
      for (YPORT *port = pin->ports; port; port = port->next)
        if (!is_routing_layer(port->layer)) ignored_portsG.insert(port);
  } else {
    bool shared_columns = false;
    for (YMPIN *pin = version->pins; pin; pin = pin->next) {
      int plain = 0;
      for (YPORT *port = pin->ports; port; port = port->next) {
        if (port->layer > 0 && !is_routing_layer(port->layer)) ignored_portsG.insert(port);
        plain += plain_port(port) && is_routing_layer(port->layer);
      }
      // With bit 1 of flags set, pins of type 5 and above do not ask for columns. Three plain
      // ports on routing layers do, two do not.
      shared_columns |= (!(flags & 1) || pin->type < 5) && plain > 2;
    }
    if (shared_columns) select_port_columns(version, flags);
    assign_pin_access(version, flags);
    if ((umodeG & UMODE_SIDE_PINS) && fix_side_pin_access(version, 1))
      Ymessage_print2(YMSG_WARNING, "process_model_pins", "Model %s expanded to accommodate side access pins.\n",
                      version->name);
  }
  // Applies to both branches above, after they have settled which ports are ignored.
  for (YMPIN *pin = version->pins; pin; pin = pin->next)
    if (!(pin->type & kExcluded)) limit_ports(pin);
  correct_port_boundary(version);
}
