// Model pins and ports: each pin's primary ports on routing layers, the
// ports of shared columns and the limit of fifteen usable ports per pin.
#include <algorithm>
#include <cstring>

#include "driver.h"
#include "model.h"
#include "rules.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ytechno.h"

namespace {

constexpr int kPortLimit = 15;
constexpr int kExcluded = 0x200000;  // attribute: the pin takes no part in the port preparations

bool plain_port(const YPORT *port) { return !(port->flags & YPORT_INSULATOR); }

const char *layer_name(int layer) {
  const char *name = layer > 0 ? Yreadpar_id2layer(layer) : nullptr;
  return name ? name : "unknown";
}

// The first routing layer in layer-id order, 0 when none.
int first_routing_layer() {
  for (int id = 1; techG && id <= techG->num_layers; id++)
    if (is_routing_layer(id)) return id;
  return 0;
}

// The usable ports after the fifteenth become secondary geometry of the
// pin's first usable port (their shapes and their own secondary
// geometries) and leave the pin.
void limit_ports(YMPIN *pin) {
  YPORT *first = nullptr;
  YPGEOM **tail = nullptr;
  int usable = 0;
  for (YPORT **link = &pin->ports; *link;) {
    YPORT *port = *link;
    if (!port_usable(port) || ++usable <= kPortLimit) {
      if (!first && port_usable(port)) {
        first = port;
        for (tail = &first->pgeom; *tail; tail = &(*tail)->next) {
        }
      }
      link = &port->next;
      continue;
    }
    *link = port->next;
    auto *g = static_cast<YPGEOM *>(Ystructure_alloc(YPOOL_PGEOM));
    g->layer = static_cast<short>(port->layer);
    if (port->numpts == 2) {  // a rectangle by its corners
      g->kind = 1;
      g->rect = YVECTOR_MALLOC(1, 1, YRECT);
      g->rect[1] = {std::min(port->x[1], port->x[2]), std::min(port->y[1], port->y[2]),
                    std::max(port->x[1], port->x[2]), std::max(port->y[1], port->y[2])};
      g->count = g->capacity = 1;
    } else {
      g->kind = 0;
      g->x = port->x, g->y = port->y;
      g->count = g->capacity = port->numpts;
    }
    g->next = port->pgeom;
    *tail = g;
    while (*tail) tail = &(*tail)->next;
  }
}

}  // namespace

void process_primary_ports(YMODEL *version) {
  for (YMPIN *pin = version->pins; pin; pin = pin->next) {
    if (pin->type & kExcluded) continue;
    const YPORT *first_plain = nullptr, *last = nullptr;
    bool on_routing = false, cover = false;
    for (YPORT *port = pin->ports; port; port = port->next) cover |= port->cover != 0;
    for (YPORT *port = pin->ports; port; port = port->next) {
      last = port;
      if (!plain_port(port) || (cover && !port->cover)) {
        ignored_portsG.insert(port);
        continue;
      }
      if (!first_plain) first_plain = port;
      on_routing |= is_routing_layer(port->layer);
    }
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
      shared_columns |= (!(flags & 1) || pin->type < 5) && plain > 2;
    }
    if (shared_columns) select_port_columns(version, flags);
  }
  for (YMPIN *pin = version->pins; pin; pin = pin->next)
    if (!(pin->type & kExcluded)) limit_ports(pin);
}
