// The slots through which the routing area reaches the router pins, the
// keep-ins, the maze router, the verifier and the grid router, with the
// defaults built on the instance pins of the design input; and the nets'
// repaint types.
#include <vector>

#include "route.h"
#include "trace.h"
#include "yhash.h"
#include "ymalloc.h"

namespace {

std::vector<short> repaint_typesS;

// The instance pins of a net as router pins: every tile is searched.
int instance_pins(int net, RoutePin *out, int max) {
  if (net < 1 || net > numnetsG || !netarrayG[net]) return 0;
  int n = 0;
  for (YGPIN *g = netarrayG[net]->pins; g; g = g->netnext) {
    RouterGpin *p = rpin(g);
    if (p->ntiles < 1) continue;
    if (out && n < max) out[n] = {p->tiles, p->ntiles, p->ntiles, 0};
    n++;
  }
  return n;
}

// The first tile of the pin's tiles that the planes of `kind` hold for the net.
YTILE *instance_pin_tile(int kind, int net, int pin) {
  std::vector<RoutePin> pins(static_cast<size_t>(instance_pins(net, nullptr, 0)));
  if (pin < 1 || pin > static_cast<int>(pins.size())) return nullptr;
  instance_pins(net, pins.data(), static_cast<int>(pins.size()));
  const RoutePin &p = pins[static_cast<size_t>(pin - 1)];
  for (int k = 1; k <= p.ntiles; k++) {
    YRECT r = p.tiles[k].rect;
    if (YTILE *t = tile_get(kind, p.tiles[k].data->layer, &r, p.tiles[k].data)) return t;
  }
  return nullptr;
}

// Traces the net's real-plane routing from each pin tile that no earlier
// group reached.
int trace_from_pins(int net, YHASH ***groups) {
  std::vector<RoutePin> pins(static_cast<size_t>(instance_pins(net, nullptr, 0)));
  instance_pins(net, pins.data(), static_cast<int>(pins.size()));
  std::vector<YHASH *> found;
  for (const RoutePin &p : pins)
    for (int k = 1; k <= p.ntiles; k++) {
      YRECT r = p.tiles[k].rect;
      YTILE *start = tile_get(PLANE_REAL, p.tiles[k].data->layer, &r, p.tiles[k].data);
      if (!start) continue;
      bool known = false;
      for (YHASH *h : found) known = known || Yhash_find(h, start);
      if (!known) found.push_back(trace_net(rtilesG, start, nullptr, nullptr, net, 0, 0));
    }
  *groups = nullptr;
  if (found.empty()) return 0;
  *groups = YCALLOC(found.size(), YHASH *);
  for (size_t i = 0; i < found.size(); i++) (*groups)[i] = found[i];
  return static_cast<int>(found.size());
}

RouteNeighbours defaults() {
  RouteNeighbours n{};
  n.net_pins = instance_pins;
  n.find_gpin_tile = instance_pin_tile;
  n.trace_net_routes = trace_from_pins;
  return n;
}

}  // namespace

RouteNeighbours route_neighboursG = defaults();
void (*draw_instG)(int, YINST *, int, int) = nullptr;
void (*redraw_instG)(YINST *, double, double, int, int, int) = nullptr;

void route_neighbours_default() { route_neighboursG = defaults(); }

int net_repaint_type(int net) {
  return net >= 0 && static_cast<size_t>(net) < repaint_typesS.size() ? repaint_typesS[static_cast<size_t>(net)] : 0;
}

void set_net_repaint_type(int net, int type) {
  if (net < 0) return;
  if (static_cast<size_t>(net) >= repaint_typesS.size()) repaint_typesS.resize(static_cast<size_t>(net) + 1, 0);
  repaint_typesS[static_cast<size_t>(net)] = static_cast<short>(type);
}
