// The routing area's slots bound to the program's router pins, keep-ins,
// contour bloat and area tracer (route_neighbours_program).
#include <vector>

#include "keepin.h"
#include "pins.h"
#include "route.h"
#include "trace.h"

namespace {

// The instance pin (1..) of a net that has tiles, in the order of net_pins.
YGPIN *nth_pin(int net, int pin) {
  if (net < 1 || net > numnetsG || !netarrayG[net]) return nullptr;
  for (YGPIN *g = netarrayG[net]->pins; g; g = g->netnext)
    if (rpin(g)->ntiles >= 1 && --pin == 0) return g;
  return nullptr;
}

YTILE *pin_tile(int kind, int net, int pin) {
  int layer = 0;
  YGPIN *g = nth_pin(net, pin);
  return g ? find_gpin_tile(kind, g, &layer) : nullptr;
}

void pin_restore(int net, int pin, int mode) {
  if (YGPIN *g = nth_pin(net, pin)) restore_pin(g, mode, nullptr);
}

void all_keepins_removed() { remove_keepins(nullptr); }

// A keep-in record from 0-based points; the layer 0xffff (every layer) is
// the list's layer 0.
void keepin_record(const double *xs, const double *ys, int n, int layer, int kind) {
  std::vector<double> x(static_cast<size_t>(n) + 1), y(static_cast<size_t>(n) + 1);
  for (int i = 0; i < n; i++) x[static_cast<size_t>(i) + 1] = xs[i], y[static_cast<size_t>(i) + 1] = ys[i];
  keepin_add(x.data(), y.data(), n, layer == 0xffff ? 0 : layer, kind ? KEEPIN_KEEPOUT : KEEPIN_FENCE);
}

void narrowed_to_area(YTILE *first, YTILE **targets, int net, YRECT *area, YHASH *traced, int flags) {
  trace_net_area(first, targets, net, area, traced, flags);
}

// The router pins of a switchbox, its nets' boxes widened by the margin
// that confines their searches, as the whole design's are: the build leaves
// the pins' bare box, which for a piece whose pins share a side of the box
// is a strip under the keep-in frame, and the search finds no way out of it.
int switchbox_pins(YINST *inst) {
  if (int r = add_pins_to_array(inst)) return r;
  if (inst)
    for (YGPIN *g = inst->pins; g; g = g->next)
      if (g->net >= 1 && g->net <= numnetsG && netarrayG[g->net]) _update_net_bbox(g->net, 1);
  return 0;
}

}  // namespace

void route_neighbours_program() {
  route_neighboursG.find_gpin_tile = pin_tile;
  route_neighboursG.restore_pin = pin_restore;
  route_neighboursG.remove_keepins = all_keepins_removed;
  route_neighboursG.add_keepin = keepin_record;
  route_neighboursG.trace_net_area = narrowed_to_area;
  route_neighboursG.bloat_net = bloat_net;
  route_neighboursG.add_pins_to_array = switchbox_pins;
  route_neighboursG.clean_tmp_database = clean_tmp_database;
}
