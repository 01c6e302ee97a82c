// The channel router's services that the router database calls, and the
// channel's two rows.
#include "channel.h"

#include "planes.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"

YINST *top_row_instG = nullptr, *bot_row_instG = nullptr;
double cut_lineG = 0;
namespace {
int row_position(YINST *inst, const char *routine, double *x1, double *y1, double *x2, double *y2) {
  if (!inst) {
    if (!(rmodeG & RMODE_SWITCHBOX)) Ymessage_print(YMSG_ERROR, routine, "Invalid data\n");
    return 0;
  }
  Ystructure_inst_boundary(inst, x1, y1, x2, y2);
  return 1;
}
}  // namespace

int top_row_position(double *x1, double *y1, double *x2, double *y2) {
  return row_position(top_row_instG, "top_row_position", x1, y1, x2, y2);
}

int bot_row_position(double *x1, double *y1, double *x2, double *y2) {
  return row_position(bot_row_instG, "bot_row_position", x1, y1, x2, y2);
}

double net_width(int net, int layer) {
  if (net >= 1 && net <= numnetsG && netarrayG[net] && (netarrayG[net]->flags & 0x2))
    return special_net_width(net, layer);
  return router_tech()->width[layer];
}

// Channel compaction is the only user of blocking tiles, and it does not run
// in this build: there is never an active track to re-block.
void repaint_compaction() {}

int check_prerouter_row_spacing(double, int, int) {
  Ymessage_print(YMSG_WARNING, "check_prerouter_row_spacing",
                 "The row spacing of the channel is not checked in this version.\n");
  return 0;
}
