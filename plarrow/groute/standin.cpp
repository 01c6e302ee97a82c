// STAND-IN: the global-routing pass past its first trees, the iteration
// loop, the tree repairs of later parts and the detail-routing hand-off are
// not part of this version.  The loop runs one pass of what exists: the
// regions with their compaction graphs, every net's first tree, the core
// area and the routing-tile file; the repairs leave the trees as they are.
#include "groute.h"
#include "ymessage.h"

namespace {

void not_yet(const char *routine, const char *what) {
  Ymessage_print2(YMSG_PLAIN, routine, "%s is not available in this version.\n", what);
}

}  // namespace

void global_route_loop() {
  compact_init();
  setup_routing_regions();
  steiner();
  calc_core_area(nullptr);
  output_routing_tiles();
  not_yet("icglobal_route", "Global routing past the first Steiner trees");
  free_steiner_trees();
}

void detail_route() { not_yet("icdetail_route", "The detail-routing hand-off"); }
void output_switchboxes() { not_yet("icdetail_route", "Switchbox output"); }
void exec_detail_route() { not_yet("icdetail_route", "The detail router run"); }

void remove_dangling_feedthrus() {}
int check_net_connectivity(int, int *where, int) {
  if (where) *where = 0;
  return 0;
}
void elim_rebuild(int) {}
void remove_cycles(int) {}
void buffer_nets() {}

double calc_feed_cost(uint32_t, uint32_t, int, int) { return 0.0; }
void update_feed_cost(double) {}
int rebuild_steiner(int, std::vector<int> *, int, SEGMENT *) { return 0; }
void route_complex_segments() {
  for (int net = 1; net <= numnetsG; net++)
    for (SEGMENT *s = netsegHeadG[net]; s; s = s->next)
      if ((s->flags & SEG_COMPLEX) && !s->cseg) s->cseg = new CSEG{{}, 0};
}
void complex_route_from_path(int, RNODE *, SEGMENT *, void *) {}
