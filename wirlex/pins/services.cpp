// Small services of the pin assignment: the barrier along a two-row
// channel's cut line, the real planes rebuilt, the order of assigned pins
// and the listing of fixed positions.
#include <cmath>
#include <cstdio>

#include "channel.h"
#include "pins.h"
#include "rows.h"
#include "ymessage.h"

PinServiceSlots pin_slotsG;

namespace {

constexpr double kTol = 0.00001;

const VIRTUALPIN *assignment(YGPIN *pin) {
  ROUTERPIN *r = router_pin(pin);
  return r ? r->vpin : nullptr;
}

}  // namespace

void add_cut_line_barrier() {
  if (!(rmodeG & RMODE_VIRTUAL_CHANNEL) || numRowsG != 2) return;
  // Wider than any design, short of the planes' own limits.  An obstacle:
  // a tile of no net and no flags is space in these planes.
  YRECT strip = {-2147483648.0, cut_lineG - 1, 2147483647.0, cut_lineG + 1};
  for (int layer = 1; layer <= router_tech()->nrouting; layer++) {
    YTILEPLANE *plane = rtilesG[layer];
    unsigned char state = plane->flag;
    plane->flag = 0;
    tile_create(PLANE_REAL, layer, &strip, 0, TD_OBS);
    plane->flag = state;
  }
}

void reset_real_planes() {
  for (int layer = 1; layer <= router_tech()->nlayers; layer++) Ytile_empty(rtilesG[layer]);
  if (pin_slotsG.add_insts) pin_slotsG.add_insts(PLANE_REAL, 0, 1);
}

int compare_assigned_positions(const void *a, const void *b) {
  const VIRTUALPIN *va = assignment(*static_cast<YGPIN *const *>(a));
  const VIRTUALPIN *vb = assignment(*static_cast<YGPIN *const *>(b));
  if (!va || !vb) return va ? -1 : vb ? 1 : 0;
  double d = va->x - vb->x;
  if (std::fabs(d) < kTol) return 0;
  return d > 0 ? -1 : 1;
}

void list_prerouted_positions(VPINSIDE *side) {
  char x[64], y[64];
  for (int i = 1; i <= side->npins; i++) {
    YGPIN *pin = side->pins[i];
    const VIRTUALPIN *v = assignment(pin);
    if (!v || !v->x_fixed) continue;
    Ymessage_print2(YMSG_IMMEDIATE, nullptr, "pin:%s net:%d loc:%s", pin->mpin->name, pin->net,
                    Yscale_out_string(x, v->x, 0));
    if (v->y_fixed)
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, " yloc:%s\n", Yscale_out_string(y, v->y, 0));
    else
      Ymessage_print(YMSG_IMMEDIATE, nullptr, "\n");
  }
  fputs("\n\n", stderr);
}
