// Tiles from the routing store: wires, vias, via arrays and rectangles of
// every net become metal tiles without an owner, so one layer's routing
// merges into the fewest tiles.
#include <algorithm>
#include <cmath>

#include "def.h"
#include "layout.h"
#include "rules.h"
#include "ymessage.h"

namespace {

constexpr double kStraight = 0.00001;  // a segment this close to an axis runs along it

void metal(int layer, YRECT r) { tile_create(layer, &r, nullptr, TILE_METAL); }

// A wire of width -1 takes its layer's default width.
double wire_width(const RoutingWire &w) {
  if (w.width != -1) return w.width;
  const char *name = Yreadpar_id2layer(w.layer);
  return name ? std::max(_Yreadpar_width(name, 0), 0.0) : 0;
}

// Each segment's box: widened across a straight segment by half the width
// and lengthened at its ends: at the path's two ends by their extension (the
// point's own when the wire has them, else half the width for extended ends
// and none for flush ones), at inner points by half the width, so that a
// bend's outer corner is filled as the path's outline has it.  A diagonal
// step keeps its bare box.
void convert_path_to_tiles(const RoutingWire &w, bool extended, double ox, double oy) {
  double h = wire_width(w) / 2;
  auto end_extension = [&](int i) { return w.ext ? w.ext[i] : extended ? h : 0; };
  for (int i = 2; i <= w.count; ++i) {
    double ax = w.x[i - 1] + ox, ay = w.y[i - 1] + oy, bx = w.x[i] + ox, by = w.y[i] + oy;
    double ea = i == 2 ? end_extension(1) : h, eb = i == w.count ? end_extension(w.count) : h;
    YRECT r = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    if (std::fabs(bx - ax) < kStraight) {
      double low = ay <= by ? ea : eb, high = ay <= by ? eb : ea;
      r = {r.x1 - h, r.y1 - low, r.x2 + h, r.y2 + high};
    } else if (std::fabs(by - ay) < kStraight) {
      double low = ax <= bx ? ea : eb, high = ax <= bx ? eb : ea;
      r = {r.x1 - low, r.y1 - h, r.x2 + high, r.y2 + h};
    }
    metal(w.layer, r);
  }
}

void convert_via_to_tiles(const RoutingVia &v, double ox, double oy) {
  double x1, y1, x2, y2;
  for (const char *layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 1); layer;
       layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 0))
    metal(_Yreadpar_layer2id(layer, 0), {x1 + v.x + ox, y1 + v.y + oy, x2 + v.x + ox, y2 + v.y + oy});
}

void via_array_rect(const double rect[4], int layer, void *) { metal(layer, {rect[0], rect[1], rect[2], rect[3]}); }

void convert_rect_to_tiles(const RoutingWire &w, double ox, double oy) {
  if (w.count < 2) return;
  metal(w.layer, {std::min(w.x[1], w.x[2]) + ox, std::min(w.y[1], w.y[2]) + oy, std::max(w.x[1], w.x[2]) + ox,
                  std::max(w.y[1], w.y[2]) + oy});
}

void convert_object(RoutingObject *o, double ox, double oy) {
  int code = o->flags & YROUTING_SHAPE_MASK;
  // The route attributes ride on a shape; alone they make feed and keepout
  // rectangles, which are no routing.
  int shape = code & 7 ? code & ~YROUTING_ATTRIBUTES : code;
  switch (shape) {
    case YROUTING_WIRE:
    case YROUTING_WIRE_EXT: convert_path_to_tiles(o->wire, shape == YROUTING_WIRE_EXT, ox, oy); break;
    case YROUTING_VIA: convert_via_to_tiles(o->via, ox, oy); break;
    case YROUTING_VIA_ARRAY: Yrouting_decompose_via_array(o, ox, oy, via_array_rect, nullptr); break;
    case YROUTING_RECT: convert_rect_to_tiles(o->wire, ox, oy); break;
    default:
      Ymessage_print2(YMSG_ERROR, "convert_routing_to_tiles", "Unknown object type:%d\n", code);
  }
}

}  // namespace

tile_database *convert_routing_to_tiles(int plane_arg) {
  int layers = Yreadpar_numlayers();
  if (!YroutingG || layers < 1) return nullptr;
  tile_database *saved = tilesG;
  tilesG = tile_database_new(layers, plane_arg);
  for (RoutingArea *area = YroutingG; area; area = area->next)
    for (int net = 1; net <= numnetsG && net <= area->num_nets; ++net)
      for (RoutingGroup *g = area->nets ? area->nets[net] : nullptr; g; g = g->next)
        for (RoutingObject *o = g->objects; o; o = o->next) convert_object(o, area->origin_x, area->origin_y);
  tile_database *built = tilesG;
  tilesG = saved;
  return built;
}
