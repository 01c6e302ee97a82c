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

}  // namespace

void route_neighbours_program() {
  route_neighboursG.find_gpin_tile = pin_tile;
  route_neighboursG.restore_pin = pin_restore;
  route_neighboursG.remove_keepins = all_keepins_removed;
  route_neighboursG.add_keepin = keepin_record;
  route_neighboursG.trace_net_area = narrowed_to_area;
  route_neighboursG.bloat_net = bloat_net;
  route_neighboursG.add_pins_to_array = add_pins_to_array;
  route_neighboursG.clean_tmp_database = clean_tmp_database;
}
