// Stand-ins for what the rest of the suite gives the router database: the
// maze router's heuristic, the drawing layer's colours, the placement and
// pad grids and the pad settings.  Each test program includes this once.
// They record their calls so that the tests can check them.
#pragma once
#include <string>

#include "planes.h"

namespace seams {
inline int hcost_inits = 0;
inline std::string background = "white";
inline int reverse = 0;
inline bool gengrid = false;
inline double gengrid_args[5];
inline double padgrid_args[4];
}  // namespace seams

void hcost_init() { seams::hcost_inits++; }
const char *ICcolors_background(const char *name) {
  if (name) seams::background = name;
  return seams::background.c_str();
}
int ICcolors_reverse(int value) {
  if (value >= 0) seams::reverse = value;
  return seams::reverse;
}
void FHunlap_gengrid_init(double xs, double xo, double ys, double yo, int reference) {
  seams::gengrid = true;
  double *a = seams::gengrid_args;
  a[0] = xs, a[1] = xo, a[2] = ys, a[3] = yo, a[4] = reference;
}
void *FHunlap_gengrid_data() { return seams::gengrid ? seams::gengrid_args : nullptr; }
void SApad_grid_init(double xs, double xo, double ys, double yo) {
  double *a = seams::padgrid_args;
  a[0] = xs, a[1] = xo, a[2] = ys, a[3] = yo;
}
double SAcore_to_padspaceG[4];
int SApad_pruneG;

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
#include <vector>
namespace seams {
inline std::vector<YRECT> via_rule_points;
inline int via_rule_accept = 1;
}  // namespace seams
int lazy_node_layer(void *node) { return *static_cast<int *>(node); }
int lazy_via_test_rules(void *, YRECT *, int, int, RouterVia *, int, int, int, int, int, YRECT *box) {
  seams::via_rule_points.push_back(*box);
  return seams::via_rule_accept;
}
