// Stand-ins for what the router pins and the lazy router give the plane
// services.  A test program includes this once, beside router_seams.h.
#pragma once
#include <vector>

#include "planes.h"

// The router pins: the calls are counted.
namespace seams {
inline int restore_net_pins_calls = 0;
}
void restore_net_pins(int, int, void *) { seams::restore_net_pins_calls++; }

// The lazy router's vias: the calls are counted.
namespace seams {
inline int lazy_cleanups = 0, lazy_pieces = 0;
}
void lazy_via_cleanup(int) { seams::lazy_cleanups++; }
void lazy_process_vias(YRECT *, TILEDATA *, double *, int) { seams::lazy_pieces++; }

// The lazy router's search node and via rules: the node is a layer number;
// the points the rules were asked about are kept and answered with `accept`.
namespace seams {
inline std::vector<YRECT> via_rule_points;
inline int via_rule_accept = 1;
}  // namespace seams
int lazy_node_layer(void *node) { return *static_cast<int *>(node); }
int lazy_via_test_rules(void *, YRECT *, int, int, RouterVia *, int, int, int, int, int, YRECT *box) {
  seams::via_rule_points.push_back(*box);
  return seams::via_rule_accept;
}
