// The first part of the channel pipeline: the graph of the channel between
// the two rows, its layer assignment with doglegs, its horizontal
// constraints and the row separation, the report of the result, the
// height minimisation and the routing written into the planes.
#include "channel.h"
#include "planes.h"
#include "ymessage.h"

namespace {
bool builtS = false;
}

int graph_built() { return builtS; }

int graph_prerouter_refused() {
  if (builtS) {
    Ymessage_print2(YMSG_ERROR, "graph_prerouter",
                    "The channel graph is built once per run and already stands; icgraph_route is refused.\n");
    return 1;
  }
  if (!top_row_instG || !bot_row_instG) {
    Ymessage_print2(YMSG_ERROR, "graph_prerouter", "The design has no channel between two rows to preroute.\n");
    return 1;
  }
  return 0;
}

int graph_prerouter(int argc, const char *argv[]) {
  if (graph_prerouter_refused()) return 1;
  if (numsubnetsG < 1) {
    Ymessage_print2(YMSG_ERROR, "graph_prerouter",
                    "No subnets found.  Please check data especially virtual regions and keepouts.\n");
    return 1;
  }
  builtS = true;
  const int repaint = umodeG & UMODE_FULL_REPAINT;
  umodeG |= UMODE_FULL_REPAINT;
  const int cover = output_cover_pins(-1);
  output_cover_pins(1);
  int status = cgraph_init(argc, argv);
  if (status == 0) {
    subnet_assignment();
    improve_layer_assignment();
    construct_hcg(nullptr);
    HC_fixnode();
    add_row_sep_cons();
    partition_report();
    minimize_graph_route();
    ccg2tile();
    convert_to_contours(nullptr);
  }
  if (!repaint) umodeG &= ~UMODE_FULL_REPAINT;
  output_cover_pins(cover ? 1 : 0);
  if (status) Ymessage_print2(YMSG_ERROR, "graph_prerouter", "Prerouting failure.\n");
  return status;
}
