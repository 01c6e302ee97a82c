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

YRECT channel_row_box(bool top) {
  YRECT r{};
  if (top)
    top_row_position(&r.x1, &r.y1, &r.x2, &r.y2);
  else
    bot_row_position(&r.x1, &r.y1, &r.x2, &r.y2);
  return r;
}

double net_width(int net, int layer) {
  if (net >= 1 && net <= numnetsG && netarrayG[net] && (netarrayG[net]->flags & 0x2))
    return special_net_width(net, layer);
  return router_tech()->width[layer];
}

namespace {
bool activeS = false;
YRECT active_trackS;
}  // namespace

void set_active_track(const YRECT *track) {
  activeS = track != nullptr;
  if (track) active_trackS = *track;
}

const YRECT *active_track() { return activeS ? &active_trackS : nullptr; }

double shrink_margin() { return 1.0; }

// The band being removed blocks every routing layer: in the real plane as
// it is, in the contour plane grown by half a wire and spacing less the
// shrink margin.
void repaint_compaction() {
  if (!activeS) return;
  RouterTech *t = router_tech();
  for (int L = 1; L <= t->nrouting; L++) {
    YRECT r = active_trackS;
    tile_create(PLANE_REAL, L, &r, 0, TD_RIPUP);
    const double s = common_spacing(L, 0, 0x10);
    const double wx = t->alt_width_on && t->alt_width_on[L] ? t->alt_width[L] : t->width[L];
    const double wy = t->alt_width_on && t->alt_width_on[L] ? t->alt_width_vert[L] : t->width_vert[L];
    const double gx = (wx + s) / 2 - shrink_margin(), gy = (wy + s) / 2 - shrink_margin();
    YRECT c{r.x1 - gx, r.y1 - gy, r.x2 + gx, r.y2 + gy};
    tile_create(PLANE_CONTOUR, L, &c, 0, TD_RIPUP);
  }
}
