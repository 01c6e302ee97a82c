// Inside the extraction: the RC graph of one routed net, its tiles, pin
// tables and per-layer figures, and the driver-to-load paths through it.
#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ytile.h"

struct YGEOMETRY;
struct YGPIN;
struct YPORT;
struct RoutingObject;

// A tile of the net's merged geometry: a node of the graph.
struct RcTile {
  int layer;
  YRECT rect;  // caller's coordinates
  double res;
  double cap;
  double pin_cap = 0;  // library capacitance of the pins under it (with SDF_LIB_CAP)
};

// A pin with the tiles under its ports, in the order found.
struct RcPin {
  YGPIN *pin;
  std::vector<int> tiles;
};

struct RcNet {
  int net = 0;
  int flags = 0;
  YGEOMETRY *geometry = nullptr;
  std::vector<std::vector<YRECT>> rects;  // per layer (1-based): every rectangle added
  std::vector<RcTile> tiles;
  std::vector<std::vector<std::pair<int, double>>> edges;  // per tile: neighbour, weight
  std::vector<RcPin> drivers, loads;
  std::vector<double> area, length, squares, perimeter;  // per layer (1-based)
  std::vector<int> via_counts;                           // per via id (1-based)
  double lumped = 0;  // with SDF_LUMPED: the net's lumped capacitance
  RcNet() = default;
  RcNet(const RcNet &) = delete;
  RcNet &operator=(const RcNet &) = delete;
  ~RcNet();
};

// Builds everything SDF_* flags ask for one net: geometry, tiles and their
// graph, the pin tables (with SDF_PER_PATH) and the per-layer figures.
void sdf_build_net(RcNet &rc, int net, int flags);
// Whether any routing area holds routing of the net.
bool sdf_net_routed(int net);

// One driver tile to one load tile.
struct RcPath {
  int driver_tile, load_tile;
  double elmore, resistance;
  std::vector<double> per_layer;  // area on ordinary layers, tile count on cut layers
};

// A driver pin and a load pin with their paths, oldest first.
struct RcPair {
  YGPIN *driver, *load;
  std::vector<RcPath> paths;
  // The path that stands for the pair: the largest Elmore, the newest among equals.
  const RcPath &chosen() const;
};

// The pairs of the net, ordered by driver instance and pin, then load
// instance and pin names.
using RcPairKey = std::pair<std::pair<std::string, std::string>, std::pair<std::string, std::string>>;
std::map<RcPairKey, RcPair> sdf_net_paths(RcNet &rc, bool per_layer);

// A layer's values with undefined (negative) ones reported and taken as 0.
double sdf_layer_res(int layer, const char *routine);
double sdf_layer_cap(int layer, const char *routine);
double sdf_edge_cap(int layer);  // 0 when the layer has none

// Shapes shared by the extraction and the parasitic graph, in database
// units: a wire path's segments, and a pin's port rectangles in chip
// coordinates (secondary shapes included; a polygon the cutter rejects is
// reported and left out with its secondary shapes; with short_routine, one
// of fewer than four points is reported under it).
using RcRectFunc = void (*)(void *data, int layer, const YRECT &rect);
using RcPortFunc = void (*)(void *data, int layer, const YRECT &rect, const YPORT *port);
void sdf_wire_rects(const RoutingObject &wire, double ox, double oy, void *data, RcRectFunc f);
void sdf_port_rects(YGPIN *pin, void *data, RcPortFunc f, const char *short_routine = nullptr);

// The solid and space neighbours across each side of a tile (stored
// coordinates), f(neighbour, side, shared length): side 0 left, 1 bottom,
// 2 right, 3 top.
template <class F>
void sdf_tile_neighbours(YTILE *t, F f) {
  auto right = [](const YTILE *x) { return x->tr->x; };
  auto top = [](const YTILE *x) { return x->rt->y; };
  for (YTILE *n = t->bl;; n = n->rt) {  // left, bottom to top
    f(n, 0, std::min(top(n), top(t)) - std::max(n->y, t->y));
    if (top(n) >= top(t)) break;
  }
  for (YTILE *n = t->lb;; n = n->tr) {  // bottom, left to right
    f(n, 1, std::min(right(n), right(t)) - std::max(n->x, t->x));
    if (right(n) >= right(t)) break;
  }
  for (YTILE *n = t->tr;; n = n->lb) {  // right, top to bottom
    f(n, 2, std::min(top(n), top(t)) - std::max(n->y, t->y));
    if (n->y <= t->y) break;
  }
  for (YTILE *n = t->rt;; n = n->bl) {  // top, right to left
    f(n, 3, std::min(right(n), right(t)) - std::max(n->x, t->x));
    if (n->x <= t->x) break;
  }
}
