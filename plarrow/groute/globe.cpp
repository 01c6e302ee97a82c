// One global-routing pass: regions and trees on the current placement,
// segment optimisation with area optimisation on, freeways and
// feedthroughs, legal rows; then regions again on the new rows, the
// reassign iterations, the segment optimisation with area optimisation
// off, the checks and the reports.
#include <cstdio>

#include "driver.h"
#include "fhunlap.h"
#include "groute.h"
#include "regions.h"
#include "sapad.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yrow.h"
#include "yscale.h"

double xareaG, yareaG;

// STAND-IN: the pass runs without the pin-port tables (setup_port_info,
// recalc_pin_ports, free_routing_ports) and builds the region grid from the
// regions' corners alone, not from the ports (setup_detail_gr): a row pin's
// port stands at the shape it comes from (an access port on a cell edge at
// the pin's own shape), in its row's region.  The tables move each port
// onto its row's nearer edge, into the channel there.

namespace {

constexpr int UMODE_ADAPT_ROWS = 0x20000000;

void rebuild_regions() {
  free_regions();
  SApad_place(0);
  setup_routing_regions();
}

// The chip's width and height at the end of the pass, as the segment
// optimisation measures them: the longest row with its missing feeds, and
// the rows' heights with the channels' tracks.
void set_area() {
  xareaG = longest_row_lengthG;
  yareaG = ytracksG * track_pitchG + total_row_heightG;
}

}  // namespace

int globe() {
  area_optimizeG = 1;
  set_last_gasp(0);
  std::printf(" set up the global routing grids\n");
  if (drc_adjust_placement() || (umodeG & UMODE_ADAPT_ROWS)) SApad_place(0);
  setup_routing_regions();
  steiner();
  project_io_pins();
  setup_region_grid();
  if (incrementalG) rebuild_steiner_trees(1, 1);
  initialize_gr_cost();
  initial_wire_length("STEINER TREE INFO");
  if (feed_alignG) {
    add_extra_feeds();
    return 1;
  }
  switchable_segment_opt();
  area_minimization();
  if (synthG) {
    output_ideal_positions();
    return 1;
  }
  process_clocktrees();
  check_feed_penalty();
  free_feedest_mem();
  free_rebuild_mem();
  reset_adjacency_lists();
  dump_dnets();
  add_steiner_feeds();
  freeway_assign();
  feedthru_assign();
  tracksG = 0;
  free_changrid();
  if (FHunlap_modeG & 0x2) {
    fix_rigid_placement();
    if (rmodeG & RMODE_ADD_RIGID_SPACERS) FHunlap_add_rigid_spacers(2);
  } else {
    findunlap2();
  }
  move_feed_cells_off_prerouting();
  free_regions();
  if ((umodeG & UMODE_ADAPT_ROWS) && adapt_rows()) SApad_place(0);
  area_optimizeG = 0;
  setup_routing_regions();
  if (feed_obstacles_exist()) {
    rebuild_steiner_trees(1, 1);
    feed_comb();
  }
  for (int i = 1; i <= reassign_limitG; i++) {
    rebuild_steiner_trees(1, 1);
    if (i == 1) remove_overlapped_segments();
    remove_dangling_feedthrus();
    if (gr_place_improveG) {
      cell_swap_optimize();
      move_feed_cells_off_prerouting();
      if (drc_adjust_placement() || i == reassign_limitG) {
        if (umodeG & UMODE_ADAPT_ROWS) adapt_rows();
        if (cportsG) {
          instance_compact();
          uport_optimize();
        }
        rebuild_regions();
      }
      rebuild_steiner_trees(1, 1);
    }
    if (reassign_feedsG || feed_obstacles_exist()) feed_comb();
  }
  verify_steiner_pts();
  free_steiner_pins();
  setup_region_grid();
  initialize_gr_cost();
  check_graphics(1);
  switchable_segment_opt();
  area_minimization();
  dump_dnets();
  check_segments();
  free_rebuild_mem();
  congestion_minimization();
  vertical_constraint_min();
  vertical_resource_report();
  if (long most = Ymalloc_maxUse())
    Ymessage_print2(YMSG_IMMEDIATE, nullptr, "Maximum memory utilization during global routing:%ld\n", most);
  verify_steiner_pts();
  check_connectivity();
  check_segments();
  check_unequivs();
  verify_fd_obstacles();
  set_area();
  char w[64], h[64];
  const double scale = Yscale_get();
  Ymessage_print2(YMSG_IMMEDIATE, nullptr, " area = %4.2e (%s x %s [%d tracks])\n\n", xareaG * yareaG / scale / scale,
                  Yscale_out_string(w, xareaG, 0), Yscale_out_string(h, yareaG, 0), ytracksG);
  initial_wire_length("FINAL WIRE LENGTH");
  check_graphics(1);
  if (rmodeG & RMODE_GRAPHICS_WAIT) process_graphics();
  if (!(rmodeG & RMODE_MAZE_ROUTE)) free_changrid();
  return 1;
}

void free_globe_mem(int) {
  free_feedthrus(1);
  free_steiner_trees();
  free_regions();
  FHunlap_free_row_trees();
  free_density_memory();
}

void rebuild_nextpin() {
  for (int net = 1; net <= numnetsG; net++)
    for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) p->next = nullptr;
  for (int i = 1; i <= numinstsG; i++) instarrayG[i]->pins = nullptr;
  each_explicit_feed([](YINST *f) { f->pins = nullptr; });
  if (YINST *pseudo = pin_pseudo_inst()) pseudo->pins = nullptr;
  // The prerouting's own pseudo instance too: its old list would be linked
  // in behind the pins pushed anew, closing the list on itself.
  if (YINST *pseudo = ICprerouting_inst()) pseudo->pins = nullptr;
  otc_reinit();
  for (int net = 1; net <= numnetsG; net++)
    for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
      if (p->net > 0 && p->inst) {
        p->next = p->inst->pins;
        p->inst->pins = p;
      } else if (p->net <= 0) {
        std::fprintf(stderr, "We have an zero net\n");
      }
    }
}
