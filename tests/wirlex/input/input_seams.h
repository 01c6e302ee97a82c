// Stand-ins for the router's pin subsystem, the maze router's area keepins,
// the row command and the drawing layer that the design input calls.  Each
// test program includes this once; the calls are recorded for the tests.
#pragma once
#include <string>
#include <vector>

#include "input.h"

namespace seams {
inline int hcost_inits = 0, keepins = 0, max_keepins = 0, rearranged = 0, prerouting_pins = 0;
inline std::string background = "white";
inline int reverse = 0;
inline std::vector<int> prerouting_nets;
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
const char *full_netname(int net) {
  return net >= 1 && net <= numnetsG ? netarrayG[net]->name : "obstacle";
}
void rearrange_tiles(YGPIN *) { seams::rearranged++; }
void determine_equivalent_tiles(YGPIN *) {}
void add_keepins() { seams::keepins++; }
void add_max_keepins() { seams::max_keepins++; }
void preprocess_virtual_region(YINST *, YINST **, YINST **) {}
YGPIN *pin_create_global(const char *) { return nullptr; }
YINST *pin_pseudo_inst() { return nullptr; }
void create_prerouting_pins(int net, YHASH *, Tcl_Interp *) {
  seams::prerouting_pins++;
  seams::prerouting_nets.push_back(net);
}
YINST *ICrow_find_instance(const char *text, int) {
  return Ystructure_inst_find((std::string("ICR") + text).c_str());
}
