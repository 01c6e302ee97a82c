// STAND-IN: the iteration loop, the tree repairs, cell swaps,
// spacing adjustment and the switchbox decomposition are not part of this
// version.  The loop runs one
// routing pass on the placement and writes its placement and densities;
// each step of the pass that a later version builds leaves the pass's
// state as it is.
#include <cstdio>
#include <string>

#include "driver.h"
#include "groute.h"
#include "ymessage.h"

namespace {

void not_yet(const char *routine, const char *what) {
  Ymessage_print2(YMSG_PLAIN, routine, "%s is not available in this version.\n", what);
}

}  // namespace

void global_route_loop() {
  compact_init();
  rebuild_nextpin();
  globe();
  output(1, nullptr);
  outdens();
  calc_core_area(nullptr);
  output_routing_tiles();
  // The one pass is the best: its timing report is written.
  const std::string report = std::string("groute/") + cktNameG + ".gpth";
  FHpaths_print(report.c_str());
  free_globe_mem(1);
}

void area_minimization() {}
void output_ideal_positions() { not_yet("output_ideal_positions", "The ideal feed position file"); }
void free_rebuild_mem() {}
void dump_dnets() {}
void congestion_minimization() {}
int adapt_rows() { return 0; }
// The pin-port tables and their routing grids are those the regions give.
void setup_port_info() {}
void recalc_pin_ports() {}
void free_routing_ports(int) {}
void setup_detail_gr() { setup_region_grid(); }
void check_graphics(int) {}
void process_graphics() {}

// The input files are written without switchboxes: the routing pieces the
// decomposition cuts into switchboxes are not made yet.
void detail_route() {
  Ymessage_print(YMSG_PLAIN, "detail_route", "Switchbox decomposition.\n");
  not_yet("detail_route", "The switchbox decomposition");
  output_switchboxes();
}


int rebuild_steiner(int, std::vector<int> *, int, SEGMENT *) { return 0; }
void route_complex_segments() {
  for (int net = 1; net <= numnetsG; net++)
    for (SEGMENT *s = netsegHeadG[net]; s; s = s->next)
      if ((s->flags & SEG_COMPLEX) && !s->cseg) s->cseg = new CSEG{{}, 0};
}
void complex_route_from_path(int, RNODE *, SEGMENT *, void *) {}
