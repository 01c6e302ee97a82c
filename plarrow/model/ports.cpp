// Model pins and ports: each pin's primary ports on routing layers and the
// limit of fifteen usable ports per pin.
#include <cstring>

#include "driver.h"
#include "model.h"
#include "rules.h"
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

void process_model_pins(YMODEL *version, int) {
  if (Ystructure_abortG || base_type(version) == YMODEL_COVERCELL) return;
  for (YMPIN *pin = version->pins; pin; pin = pin->next) {
    int usable = 0;
    for (YPORT *port = pin->ports; port; port = port->next) {
      if (!is_routing_layer(port->layer)) ignored_portsG.insert(port);
      if (pin->type & kExcluded || !port_usable(port)) continue;
      // Ports beyond the limit are no longer offered for routing.
      if (++usable > kPortLimit) ignored_portsG.insert(port);
    }
  }
}
