// Stand-ins for what the design input calls outside the router database and
// the router pins: the pin commands' pseudo instance and prerouting pins,
// keepins, the maze router's area keepins, the window, the grid router and
// the row command.  Each test program includes this once; the calls are
// recorded for the tests.
#pragma once
#include <string>
#include <vector>

#include "../planes/router_seams.h"
#include "input.h"

namespace seams {
inline int keepins = 0, max_keepins = 0, prerouting_pins = 0;
inline std::vector<int> prerouting_nets;
inline int drawn = 0, removed = 0, gridded = 0;
}  // namespace seams

// Weak: a test program that links the router database's undo levels gets theirs.
__attribute__((weak)) int routerG = 1;
void graphics_remove_inst(YINST *) { seams::removed++; }
void graphics_add_inst(YINST *) { seams::drawn++; }
void grAddInstToGrid(YINST *) { seams::gridded++; }

void add_keepins() { seams::keepins++; }
void add_max_keepins() { seams::max_keepins++; }
// Weak: a test program that links the pin services (and the pin command) gets theirs.
__attribute__((weak)) YGPIN *pin_create_global(const char *) { return nullptr; }
__attribute__((weak)) YINST *pin_pseudo_inst() { return nullptr; }
__attribute__((weak)) void create_prerouting_pins(int net, YHASH *, Tcl_Interp *) {
  seams::prerouting_pins++;
  seams::prerouting_nets.push_back(net);
}
YINST *ICrow_find_instance(const char *text, int) {
  return Ystructure_inst_find((std::string("ICR") + text).c_str());
}
