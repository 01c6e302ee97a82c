// The parasitic RC graph of one routed net.  The net's routing and pin
// shapes are laid into tile planes per layer (plane units: database units
// times 100); a copy shrunk to the wires' centre lines shows where pieces
// touch, and there a square of wire width (a connection region) is cut into
// the full shapes, as are the vias' landings.  What remains between them are
// wire pieces: each a resistor whose capacitance goes half to either end.
// The driver-to-load paths through the graph choose the elements reported.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <string>

#include "para_state.h"
#include "physical.h"
#include "quaddle.h"
#include "rc.h"
#include "sdf.h"
#include "structure.h"
#include "ycluster.h"
#include "ymessage.h"
#include "ynetlist.h"
#include "yrouting.h"
#include "yrules.h"
#include "yscale.h"
#include "ytechno.h"

// parasitics_graph turns one net into a graph of nodes and edges and hands it to Tcl as a list.
// The steps run in a fixed order: fill the planes, cut in the connections, build the graph,
// classify its pins, number the paths, work out the values, report. All of them share this
// context, which para_init creates on first use. The work and graph planes hold one net at a time,
// while the display planes gather every net loaded. A finished graph is kept with a hash of its
// net's shapes and reused until that hash changes.
ParasiticsContext *parasiticsG;

namespace {

constexpr double kTolerance = 1e-5;

bool is_routing(int layer) { return (Yreadpar_id2type(layer) & YLAYER_ROUTING) != 0; }
bool is_cut(int layer) { return (Yreadpar_id2type(layer) & YLAYER_CUT) != 0; }
// Indexes count from 1, so 0 tells the callers that the layer has none.
int routing_index(int layer) {
  return techG && layer >= 1 && layer <= techG->num_layers ? techG->index_of_layer[layer] : 0;
}

// The technology's via records by name and by the routing index of their cut.
const TechVia *via_named(const char *name) {
  for (int i = 1; techG && name && i <= techG->num_vias; i++)
    if (techG->vias[i] && techG->vias[i]->name && !strcmp(techG->vias[i]->name, name)) return techG->vias[i];
  return nullptr;
}
const TechVia *via_of_cut(int layer) {
  int index = routing_index(layer);
  for (int i = 1; techG && index && i <= techG->num_vias; i++)
    if (techG->vias[i] && techG->vias[i]->cut_index == index) return techG->vias[i];
  return nullptr;
}

// The net's half width on a routing layer, in plane units.
double half_width(int net, int layer) {
  // A net with flag 0x2 has its own width on each layer; the others take the technology's. A width
  // of 0.4 at scale 100 gives a half width of 20.
  int r = routing_index(layer);
  bool own = net >= 1 && net <= numnetsG && (netarrayG[net]->flags & 0x2);
  double w = own ? special_net_width(net, r) : (r >= 1 && r <= techG->num_routing ? techG->width[r] : 0);
  return w / 2 * parasiticsG->scale;
}

// ---------------------------------------------------------------- planes

void grow_to_nets() {
  ParasiticsContext &c = *parasiticsG;
  size_t n = static_cast<size_t>(std::max(numnetsG, 0)) + 1;
  // The tables only grow. Slot 0 is spare because nets count from 1, and a new slot's loaded value
  // of 0 says that nothing of the net is in the display planes yet.
  if (c.graphs.size() >= n) return;
  c.graphs.resize(n);
  c.capacitances.resize(n, 0.0);
  c.loaded.resize(n, 0);
}

// Lays one rectangle into a plane; empty rectangles and layers without a plane are dropped. Tiles
// of the same kind, layer, net and pin or via share one data record, which the context's map owns,
// so the tiles can hold plain pointers to it.
void para_insert(int kind_of_plane, int layer, YRECT rect, int net, YGPIN *pin, const TechVia *via, int kind) {
  ParasiticsContext &c = *parasiticsG;
  YTILEPLANE *plane = para_plane(kind_of_plane, layer);
  if (!plane || rect.x1 >= rect.x2 || rect.y1 >= rect.y2) return;
  // While para_load_net fills the planes, the kinds are reduced to two: pin shapes become ports
  // and everything else becomes routing. The used flag set here is what lets the later steps skip
  // layers the net does not touch.
  if (c.rebuild) {
    kind = (kind == PARA_PIN || kind == PARA_CONDUCTOR) ? PARA_PORT : PARA_ROUTING;
    c.used[layer] = 1;
  }
  ParaTileData *data = nullptr;
  if (kind) {
    const void *object = pin ? static_cast<const void *>(pin) : static_cast<const void *>(via);
    auto &slot = c.data[{kind, layer, net, object}];
    if (!slot) slot.reset(new ParaTileData{pin, via, net, kind, static_cast<short>(layer)});
    data = slot.get();
  }
  Ytile_add(plane, &rect, data);
}

// Also puts the corners in order, since para_insert drops a rectangle whose first corner is not
// the lower left one.
YRECT scaled(const YRECT &r) {
  const double s = parasiticsG->scale;
  return {std::min(r.x1, r.x2) * s, std::min(r.y1, r.y2) * s, std::max(r.x1, r.x2) * s, std::max(r.y1, r.y2) * s};
}

// Travels as the untyped data pointer through the rectangle callbacks. Routing leaves the pin
// null; port_rect needs it set, as it takes the net from the pin.
struct Loading {
  int plane;
  int net;
  YGPIN *pin;  // the pin whose ports are converted
};

void routing_rect(void *data, int layer, const YRECT &r) {
  auto *l = static_cast<Loading *>(data);
  para_insert(l->plane, layer, scaled(r), l->net, nullptr, nullptr, PARA_PORT);
}

void via_array_rect(const double r[4], int layer, void *data) { routing_rect(data, layer, {r[0], r[1], r[2], r[3]}); }

void para_load_routing(int plane, int net) {
  Loading l{plane, net, nullptr};
  for (RoutingArea *area = YroutingG; area; area = area->next) {
    // An area's net table may be shorter than the net count, so this test guards the index below.
    if (!area->nets || area->num_nets < net) continue;
    const double ox = area->origin_x, oy = area->origin_y;
    for (RoutingGroup *g = area->nets[net]; g; g = g->next)
      for (RoutingObject *o = g->objects; o; o = o->next) {
        const int shape = o->flags & YROUTING_SHAPE_MASK;
        // Two bits are enough to tell a wire, while the other shapes are compared by the whole
        // mask; hence the wire test comes first.
        if ((shape & 3) == YROUTING_WIRE) {
          sdf_wire_rects(*o, ox, oy, &l, routing_rect);
        } else if (shape == YROUTING_VIA) {
          const TechVia *via = via_named(o->via.name);
          if (!via) {
            Ymessage_print2(YMSG_ERROR, "para_convert_via", "Could not find via:%s\n", o->via.name);
            continue;
          }
          double x1, y1, x2, y2;
          // A last argument of 1 starts the via's layer list and 0 moves on through it. The shapes
          // are relative to the via's origin, so its place and the area's origin are added before
          // scaling.
          for (const char *layer = Yreadpar_via_geometry(o->via.name, &x1, &y1, &x2, &y2, 1); layer;
               layer = Yreadpar_via_geometry(o->via.name, &x1, &y1, &x2, &y2, 0)) {
            const double x = o->via.x + ox, y = o->via.y + oy;
            para_insert(plane, Yreadpar_layer2id(layer), scaled({x1 + x, y1 + y, x2 + x, y2 + y}), net, nullptr, via,
                        PARA_VIA);
          }
        } else if (shape == YROUTING_VIA_ARRAY) {
          Yrouting_decompose_via_array(o, ox, oy, via_array_rect, &l);
        } else if (shape == YROUTING_RECT && o->wire.count >= 2) {
          // Point arrays count from 1, so entries 1 and 2 are the opposite corners. A rectangle
          // with fewer than two points is passed over without a message, which is why the last
          // branch excludes this shape.
          routing_rect(&l, o->wire.layer, {o->wire.x[1] + ox, o->wire.y[1] + oy, o->wire.x[2] + ox, o->wire.y[2] + oy});
        } else if (shape != YROUTING_RECT) {
          Ymessage_print2(YMSG_ERROR, "para_load_routing", "Unknown object type:%d\n", shape);
        }
      }
  }
}

void port_rect(void *data, int layer, const YRECT &r, const YPORT *port) {
  auto *l = static_cast<Loading *>(data);
  const int kind = port && port->conductor ? PARA_CONDUCTOR : PARA_PIN;
  YGPIN *pin = nullptr;
  const TechVia *via = nullptr;
  // A port shape on a cut layer carries the via record of that cut instead of the pin, because the
  // landing and via steps find their vias through the tile data.
  if (is_cut(layer)) {
    via = via_of_cut(layer);
    if (!via) Ymessage_print(YMSG_ERROR, "update_obj_info", "Could not find via.  Please report.\n");
  } else {
    pin = l->pin;
  }
  para_insert(l->plane, layer, scaled(r), l->pin->net, pin, via, kind);
}

void para_load_pins(int plane, int net) {
  for (YGPIN *g = netarrayG[net]->pins; g; g = g->netnext) {
    if (!g->mpin || !g->inst) continue;
    Loading l{plane, net, g};
    sdf_port_rects(g, &l, port_rect, "convert_port");
    // A cover model's ports of the same pin name belong to the pin too.
    if (!g->inst->model) continue;
    YMODEL *cover = Ystructure_model_find((std::string(g->inst->model->name) + "_COVER").c_str());
    for (YMPIN *m = cover ? cover->pins : nullptr; m; m = m->next) {
      if (strcmp(m->name, g->mpin->name) != 0) continue;
      // The copy keeps the instance, and with it the placement, but reads the cover's ports. The
      // loading record still points to the real pin, so no tile refers to this local copy.
      YGPIN as_cover = *g;
      as_cover.mpin = m;
      sdf_port_rects(&as_cover, &l, port_rect, "convert_port");
    }
  }
}

// What the net's shapes were made from: a change of its routing or of its
// pins' places makes its planes and graph stale.
uint64_t shapes_of(int net) {
  // Each byte is xored into the hash, which is then multiplied, so the order of the objects counts
  // as well as their values.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void *p, size_t n) {
    for (const unsigned char *b = static_cast<const unsigned char *>(p); n--; b++) h = (h ^ *b) * 1099511628211ull;
  };
  for (RoutingArea *area = YroutingG; area; area = area->next) {
    if (!area->nets || area->num_nets < net) continue;
    // Two doubles are read from origin_x on, so the member behind it must stay its neighbour. The
    // other mixes with a doubled size rest on the same layout rule.
    mix(&area->origin_x, sizeof(double) * 2);
    for (RoutingGroup *g = area->nets[net]; g; g = g->next)
      for (RoutingObject *o = g->objects; o; o = o->next) {
        mix(&o->flags, 1);
        if ((o->flags & YROUTING_SHAPE_MASK) == YROUTING_VIA || (o->flags & YROUTING_SHAPE_MASK) == YROUTING_VIA_ARRAY) {
          mix(&o->via.x, sizeof(double) * 2);
          mix(o->via.name, strlen(o->via.name));
          mix(&o->via.columns, sizeof(int) * 2);
          // A via has no wire points, so the wire members below must not be read for it.
          continue;
        }
        mix(&o->wire.width, sizeof(double));
        mix(&o->wire.layer, sizeof(int));
        for (int i = 1; i <= o->wire.count; i++) {
          mix(&o->wire.x[i], sizeof(double));
          mix(&o->wire.y[i], sizeof(double));
          if (o->wire.ext) mix(&o->wire.ext[i], sizeof(double));
        }
      }
  }
  for (YGPIN *g = netarrayG[net]->pins; g; g = g->netnext) {
    // The pin's address stands for its identity, so a hash can be compared only within one run of
    // the program.
    mix(&g, sizeof g);
    if (g->inst) mix(&g->inst->x, sizeof(double) * 2), mix(&g->inst->orient, 1);
  }
  return h | 1;  // never 0: 0 means not loaded
}

// The net's shapes in the display planes, its older ones taken out first.
void load_display(int net, uint64_t shapes) {
  ParasiticsContext &c = *parasiticsG;
  // An equal hash means the net's shapes are in the display planes already.
  if (c.loaded[net] == shapes) return;
  if (c.loaded[net]) {
    YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    for (int layer = 1; layer <= c.layers; layer++) {
      // The old rectangles are gathered first and erased afterwards, so that the enumeration does
      // not run over a plane that is being changed.
      std::vector<YRECT> old;
      YTILEPLANE *plane = c.planes[0][layer];
      for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t))
        if (t->data && para_data(t)->net == net) old.push_back(para_rect(t));
      for (YRECT &r : old) Ytile_add(plane, &r, nullptr);
    }
  }
  para_load_routing(PARA_DISPLAY, net);
  para_load_pins(PARA_DISPLAY, net);
  c.loaded[net] = shapes;
}

// ---------------------------------------------------------------- per-net planes

template <class F>
void each_tile(YTILEPLANE *plane, F f) {
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  // The tiles are gathered before f sees the first one. f must not change this plane, since the
  // remaining pointers would then be in doubt; the callers collect rectangles and insert them
  // after the walk.
  std::vector<YTILE *> tiles;
  for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) tiles.push_back(t);
  for (YTILE *t : tiles) f(t);
}

// The work planes keep only the centre-line cores of the net's shapes.
void para_shrink_plane(int net) {
  ParasiticsContext &c = *parasiticsG;
  for (int layer = 1; layer <= c.layers; layer++) {
    if (!c.used[layer]) continue;
    // The empty space is grown by one unit less than the half width. A wire 40 wide loses 19 from
    // each side and keeps a core 2 wide; growing by the full 20 would leave nothing. Cuts are not
    // shrunk.
    const double d = is_routing(layer) ? half_width(net, layer) - 1.0 : 0.0;
    std::vector<YRECT> space;
    // The space is read from the graph plane, which still holds the full shapes, and erased from
    // the work plane, so one erasure does not affect the next.
    each_tile(c.planes[2][layer], [&](YTILE *t) {
      if (t->data && para_data(t)->net >= 1) return;
      YRECT r = para_rect(t);
      // Space tiles can reach the rim of the plane, so the grown rectangle is held within its
      // limits.
      r = {std::max(r.x1 - d, -YTILE_MAX), std::max(r.y1 - d, -YTILE_MAX), std::min(r.x2 + d, YTILE_MAX),
           std::min(r.y2 + d, YTILE_MAX)};
      space.push_back(r);
    });
    for (YRECT &r : space) Ytile_add(c.planes[1][layer], &r, nullptr);
  }
}

void para_load_net(int net) {
  ParasiticsContext &c = *parasiticsG;
  for (int layer = 1; layer <= c.layers; layer++) Ytile_empty(c.planes[1][layer]), Ytile_empty(c.planes[2][layer]);
  std::fill(c.used.begin(), c.used.end(), 0);
  c.rebuild = true;
  // Both planes get the same shapes, the routing laid over the pins. The pins are put back on top
  // at the end of para_connections.
  for (int plane : {PARA_WORK, PARA_GRAPH}) para_load_pins(plane, net), para_load_routing(plane, net);
  c.rebuild = false;
  // Has to come before any connection is cut in, as it takes the graph plane for an untouched copy
  // of the shapes.
  para_shrink_plane(net);
}

// The connection region of two touching core tiles, or none.
bool para_connection_region(const YRECT &a, const YRECT &b, double h, YRECT &out) {
  const double l = std::max(a.x1, b.x1), r = std::min(a.x2, b.x2);
  const double bo = std::max(a.y1, b.y1), to = std::min(a.y2, b.y2);
  // Only tiles that lie apart are refused: cores that merely touch have l equal to r, or bo equal
  // to to, and do connect.
  if (l > r || bo > to) return false;
  auto horizontal = [](const YRECT &t) { return t.x2 - t.x1 > t.y2 - t.y1; };
  const double cy = Yscale_remove_epsilon((bo + to) / 2);
  // Two horizontal cores get a square about the middle of their contact. Cores from 0 to 1000 and
  // from 1000 to 1400 on the line y = 0, with h = 20, give (980, -20) to (1020, 20).
  if (horizontal(a) && horizontal(b)) {
    const double cx = Yscale_remove_epsilon((l + r) / 2);
    out = {cx - h, cy - h, cx + h, cy + h};
    return true;
  }
  // In the other cases the region spans the contact, or the vertical tile's width, plus h on
  // either side. A vertical core from x = 99 to 101 with h = 20 gives 79 to 121, which covers the
  // full wire from 80 to 120. A square tile counts as vertical.
  out.y1 = cy - h, out.y2 = cy + h;
  if (!horizontal(a) && !horizontal(b))
    out.x1 = l - h, out.x2 = r + h;
  else {
    const YRECT &v = horizontal(a) ? b : a;
    out.x1 = v.x1 - h, out.x2 = v.x2 + h;
  }
  out.x1 = Yscale_remove_epsilon(out.x1), out.x2 = Yscale_remove_epsilon(out.x2);
  return true;
}

// Finds contacts on the thin cores in the work planes and cuts the matching regions into the full
// shapes in the graph planes, so it needs both as para_load_net leaves them. Wire contacts go
// first, then the vias' landings, then the pins.
void para_connections(int net) {
  ParasiticsContext &c = *parasiticsG;
  for (int layer = 1; layer <= c.layers; layer++) {
    if (!c.used[layer] || !is_routing(layer)) continue;
    const double h = half_width(net, layer);
    std::vector<YRECT> regions;
    each_tile(c.planes[1][layer], [&](YTILE *t) {
      if (!t->data) return;
      const YRECT tr = para_rect(t);
      // A pair of cores can come up from either tile; laying the same region a second time changes
      // nothing.
      sdf_tile_neighbours(t, [&](YTILE *n, int, double) {
        YRECT region;
        if (n->data && para_connection_region(para_rect(n), tr, h, region)) regions.push_back(region);
      });
    });
    for (const YRECT &r : regions) para_insert(PARA_GRAPH, layer, r, net, nullptr, nullptr, PARA_CONNECTION);
  }
  // The vias' landings on their two routing layers.
  for (int layer = 1; layer <= c.layers; layer++) {
    if (!c.used[layer] || !is_cut(layer)) continue;
    std::vector<std::pair<const TechVia *, YRECT>> landings;
    each_tile(c.planes[1][layer], [&](YTILE *t) {
      if (t->data && para_data(t)->via) landings.push_back({para_data(t)->via, para_rect(t)});
    });
    const double s = c.scale;
    for (auto &[via, cut] : landings) {
      // The landing rectangles are relative to the via's centre. A cut centred on x = 1000 with a
      // landing from -0.2 to 0.2 at scale 100 gives 980 to 1020.
      const double px = Yscale_remove_epsilon((cut.x1 + cut.x2) / 2), py = Yscale_remove_epsilon((cut.y1 + cut.y2) / 2);
      for (auto [rect, index] : {std::pair{via->lower, via->lower_index}, {via->upper, via->upper_index}}) {
        // An index outside the technology's range has no entry in layer_of_index, so that landing
        // is left out.
        if (index < 1 || index > techG->num_layers) continue;
        para_insert(PARA_GRAPH, techG->layer_of_index[index],
                    {px + rect.x1 * s, py + rect.y1 * s, px + rect.x2 * s, py + rect.y2 * s}, net, nullptr, nullptr,
                    PARA_LANDING);
      }
    }
  }
  // The pins go in last, over regions and landings. The rebuild flag is off by now, so they keep
  // their own kind and pin, which the node types and classify depend on.
  para_load_pins(PARA_GRAPH, net);
}

// ---------------------------------------------------------------- the graph

struct NodeKey {
  int layer;
  double x, y;
};
// Coordinates within the tolerance count as equal, so a centre worked out from slightly different
// numbers still finds its node. This is a proper order only while different centres lie further
// apart than the tolerance.
struct NodeOrder {
  bool operator()(const NodeKey &a, const NodeKey &b) const {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (std::fabs(a.x - b.x) > kTolerance) return a.x < b.x;
    if (std::fabs(a.y - b.y) > kTolerance) return a.y < b.y;
    return false;
  }
};

// Maps tile centres to node indexes while the graph grows. Nodes, around and parent have one entry
// per node and must be extended together. Edges refer to nodes by index, because the vectors may
// move as they grow.
struct Builder {
  ParaGraph &g;
  int net;
  std::map<NodeKey, int, NodeOrder> nodes;

  static NodeKey key_of(const YRECT &r, int layer) {
    return {layer, Yscale_remove_epsilon((r.x1 + r.x2) / 2), Yscale_remove_epsilon((r.y1 + r.y2) / 2)};
  }
  int node_of(YTILE *t, int layer) {
    auto it = nodes.find(key_of(para_rect(t), layer));
    return it == nodes.end() ? -1 : it->second;
  }
  void add_node(YTILE *t, int layer) {
    const YRECT r = para_rect(t);
    NodeKey k = key_of(r, layer);
    // The first tile with a given centre on a layer makes the node; a later one with the same
    // centre shares it.
    if (nodes.count(k)) return;
    const int kind = para_data(t)->kind;
    // The kinds are tested as bits, with the pin first, so a kind that has the pin bit counts as a
    // pin whatever else it has.
    const int type = (kind & PARA_PIN) ? PARA_NODE_PIN : (kind & PARA_CONNECTION) ? PARA_NODE_CONNECTION : PARA_NODE_OTHER;
    nodes[k] = static_cast<int>(g.nodes.size());
    g.nodes.push_back({k.x, k.y, 0.0, r, nullptr, layer, 0, type});
    g.around.emplace_back();
    // Each node starts as a set of its own.
    g.parent.push_back(static_cast<int>(g.parent.size()));
  }
  // Loops are dropped, and of several edges between the same two nodes only the first stays. Wire
  // pieces therefore have to be added before mere contacts, or the contact would take the place of
  // the wire's resistance.
  void add_edge(int a, int b, double weight, YTILE *tile, int layer) {
    if (a == b) return;
    for (int e : g.around[a])
      if (g.edges[e].a == b || g.edges[e].b == b) return;
    ParaEdge edge{a, b, weight, 0.0, {}, nullptr, layer, 0, tile != nullptr, false};
    if (tile) edge.rect = para_rect(tile), edge.via = para_data(tile)->via, edge.kind = para_data(tile)->kind;
    g.around[a].push_back(static_cast<int>(g.edges.size()));
    g.around[b].push_back(static_cast<int>(g.edges.size()));
    g.edges.push_back(edge);
  }
  double tile_area(int n) const {
    const YRECT &r = g.nodes[n].rect;
    return (r.x2 - r.x1) * (r.y2 - r.y1);
  }
};

bool connects(YTILE *t) { return t->data && (para_data(t)->kind & (PARA_CONNECTION | PARA_PIN)); }

// The nodes of all layers are made first, because each edge finds its ends by looking up tile
// centres. Then come wire pieces, contacts and vias, in that order, since add_edge keeps the first
// edge of a pair.
void para_construct_graph(int net, ParaGraph &g) {
  ParasiticsContext &c = *parasiticsG;
  Builder b{g, net, {}};
  for (int layer = 1; layer <= c.layers; layer++)
    if (c.used[layer] && is_routing(layer))
      each_tile(c.planes[2][layer], [&](YTILE *t) {
        if (t->data && para_data(t)->kind != PARA_ROUTING) b.add_node(t, layer);
      });
  // Each wire piece joins the nodes at its two ends.
  for (int layer = 1; layer <= c.layers; layer++) {
    if (!c.used[layer] || !is_routing(layer)) continue;
    each_tile(c.planes[2][layer], [&](YTILE *w) {
      if (!w->data || para_data(w)->kind != PARA_ROUTING) return;
      // Nodes are sorted by the side of the wire piece they touch: 0 and 2 lie opposite each other
      // in x, 1 and 3 in y.
      std::vector<int> side[4];
      sdf_tile_neighbours(w, [&](YTILE *n, int s, double) {
        if (!connects(n)) return;
        int node = b.node_of(n, layer);
        if (node >= 0 && std::find(side[s].begin(), side[s].end(), node) == side[s].end()) side[s].push_back(node);
      });
      const bool across = !side[0].empty() && !side[2].empty() && side[1].empty() && side[3].empty();
      const bool along = !side[1].empty() && !side[3].empty() && side[0].empty() && side[2].empty();
      // An edge needs nodes on two opposite sides and none on the other two. A piece with nodes on
      // one side only, such as a dangling end, is therefore reported here and gets no edge.
      if (!across && !along) {
        Ymessage_print2(YMSG_WARNING, "para_construct_graph", "Probable sliver generated on net:%s (%d).\n",
                        netarrayG[net]->name, net);
        return;
      }
      int ends[2];
      const int sides[2] = {across ? 0 : 1, across ? 2 : 3};
      for (int k = 0; k < 2; k++) {
        int chosen = -1, first_connection = -1;
        // Several nodes can share one end of a wide piece. Its connection regions are joined into
        // one set, as the same metal ends at all of them, and the edge goes to the node with the
        // largest tile.
        for (int n : side[sides[k]]) {
          if (g.nodes[n].type == PARA_NODE_CONNECTION) {
            if (first_connection < 0) first_connection = n;
            else g.join(first_connection, n);
          }
          if (chosen < 0 || b.tile_area(n) > b.tile_area(chosen)) chosen = n;
        }
        ends[k] = chosen;
      }
      const ParaNode &p = g.nodes[ends[0]], &q = g.nodes[ends[1]];
      // The weight is the distance between the centres along the piece's direction. It only steers
      // the path search; the resistance comes later from the tile.
      b.add_edge(ends[0], ends[1], across ? std::fabs(p.x - q.x) : std::fabs(p.y - q.y), w, layer);
    });
  }
  // Touching node tiles.
  for (int layer = 1; layer <= c.layers; layer++) {
    if (!c.used[layer] || !is_routing(layer)) continue;
    each_tile(c.planes[2][layer], [&](YTILE *t) {
      if (!t->data || para_data(t)->kind == PARA_ROUTING) return;
      const int from = b.node_of(t, layer);
      // Each contact is met from both of its tiles, and add_edge drops the second. The null tile
      // marks the edge as a contact without metal of its own.
      sdf_tile_neighbours(t, [&](YTILE *n, int s, double) {
        if (!connects(n)) return;
        const int to = b.node_of(n, layer);
        if (to < 0) return;
        const ParaNode &p = g.nodes[from], &q = g.nodes[to];
        b.add_edge(from, to, (s == 0 || s == 2) ? std::fabs(p.x - q.x) : std::fabs(p.y - q.y), nullptr, layer);
      });
    });
  }
  // Vias between their landings.
  for (int layer = 1; layer <= c.layers; layer++) {
    if (!c.used[layer] || !is_cut(layer)) continue;
    each_tile(c.planes[2][layer], [&](YTILE *t) {
      const ParaTileData *d = t->data ? para_data(t) : nullptr;
      if (!d || !d->via) return;
      const YRECT r = para_rect(t);
      const double x = Yscale_remove_epsilon((r.x1 + r.x2) / 2), y = Yscale_remove_epsilon((r.y1 + r.y2) / 2);
      int ends[2] = {-1, -1};
      int k = 0;
      for (int index : {d->via->lower_index, d->via->upper_index}) {
        const int routing = index >= 1 && index <= techG->num_layers ? techG->layer_of_index[index] : 0;
        // The tile under the via's centre on either routing layer gives the node. That node sits
        // at the tile's own centre, which may differ from the via's.
        YTILE *at = routing ? Ytile_find(para_plane(PARA_GRAPH, routing), x, y) : nullptr;
        ends[k++] = at && at->data ? b.node_of(at, routing) : -1;
      }
      if (ends[0] < 0 || ends[1] < 0)
        Ymessage_print(YMSG_ERROR, "para_construct_graph", "can't find nodes for via edges.  Please report.\n");
      else
        b.add_edge(ends[0], ends[1], 0.0, t, layer);
    });
  }
}

// ---------------------------------------------------------------- element values

double layer_value(double v, const char *what, int layer, const char *routine) {
  if (v >= 0) return v;
  Ymessage_print2(YMSG_ERROR, routine, "No layer %s for layer %s\n", what, Yreadpar_id2layer(layer));
  return 0;  // undefined counts nothing, never a negative element
}

// ---------------------------------------------------------------- paths and report

struct NetPins {
  std::vector<int> drivers, loads;  // representatives of pin sets
};

const char *inst_name(YGPIN *p) { return p && p->inst && p->inst->name ? p->inst->name : "unknowns"; }
const char *pin_name(YGPIN *p) { return p && p->mpin && p->mpin->name ? p->mpin->name : "unknowns"; }

// Pins, drivers and loads of a new partition.  A pin node's pin is read
// from the net's own graph plane: in the display planes another net's
// shapes may cover it.
NetPins classify(ParaGraph &g) {
  for (ParaNode &n : g.nodes) {
    if (n.type != PARA_NODE_PIN) continue;
    // The node's point is the centre of its tile, so the lookup lands on the shape the node was
    // made from or on one laid over it.
    YTILE *t = Ytile_find(para_plane(PARA_GRAPH, n.layer), n.x, n.y);
    if (t && t->data && para_data(t)->pin) n.pin = para_data(t)->pin;
  }
  for (const ParaEdge &e : g.edges)
    if ((!e.has_tile || (e.kind & PARA_PIN)) && g.nodes[e.a].type == PARA_NODE_PIN && g.nodes[e.b].type == PARA_NODE_PIN)
      g.join(e.a, e.b);
  NetPins pins;
  std::vector<char> seen(g.nodes.size(), 0);
  for (int i = 0; i < static_cast<int>(g.nodes.size()); i++) {
    const int rep = g.find(i);
    if (g.nodes[i].type != PARA_NODE_PIN || seen[rep]) continue;
    // Marked before the pin is checked, so a set without a pin is reported once and not for each
    // of its nodes.
    seen[rep] = 1;
    YGPIN *pin = g.nodes[i].pin;
    if (!pin || !pin->mpin) {
      Ymessage_print(YMSG_ERROR, "parasitics_graph", "can't reference global pin.  Please report.\n");
      continue;
    }
    // The later steps look only at the representative, so it has to carry the pin for the whole
    // set.
    g.nodes[rep].pin = pin;
    const int type = pin->mpin->type & 0xf;
    // Such a set enters neither list, so no path is searched to or from it and it is not told as
    // unconnected.
    if (type == 8) continue;
    (type == 3 || type == 4 ? pins.drivers : pins.loads).push_back(rep);
  }
  return pins;
}

// Shortest paths over the sets of the partition from one driver set.
std::vector<int> shortest_from(ParaGraph &g, int source, std::vector<int> &via_edge) {
  // Dijkstra's search with the sets as vertices, which relies on weights not being negative. For
  // each set reached, previous holds the set before it and via_edge the edge taken; both stay -1
  // for the source and for sets out of reach.
  const size_t n = g.nodes.size();
  std::vector<double> dist(n, INFINITY);
  std::vector<int> previous(n, -1);
  via_edge.assign(n, -1);
  using Item = std::pair<double, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
  dist[source] = 0;
  queue.push({0, source});
  // Each set is searched once through all its members' edges.
  std::vector<std::vector<int>> members(n);
  for (int i = 0; i < static_cast<int>(n); i++) members[g.find(i)].push_back(i);
  while (!queue.empty()) {
    auto [d, set] = queue.top();
    queue.pop();
    // A set is queued again whenever a shorter way is found, so outdated entries turn up later and
    // are skipped here.
    if (d > dist[set]) continue;
    for (int m : members[set])
      for (int e : g.around[m]) {
        const ParaEdge &edge = g.edges[e];
        const int other = g.find(edge.a == m ? edge.b : edge.a);
        // The comparison is strict, so of two equally long ways the one found first stays.
        if (other == set || d + edge.weight >= dist[other]) continue;
        dist[other] = d + edge.weight;
        previous[other] = set;
        via_edge[other] = e;
        queue.push({dist[other], other});
      }
  }
  return previous;
}

void number_paths(int net, ParaGraph &g, const NetPins &pins) {
  // One counter serves all drivers, so a node keeps its number when a second driver's path crosses
  // it. Numbers start at 1, and 0 means on no path.
  int counter = 0;
  std::vector<char> reached(g.nodes.size(), 0);
  for (int driver : pins.drivers) {
    std::vector<int> edge_into;
    std::vector<int> previous = shortest_from(g, driver, edge_into);
    // The part of a path that an earlier load's path from this driver
    // walked is numbered and marked already: each node is walked once.
    std::vector<char> walked(g.nodes.size(), 0);
    for (int load : pins.loads) {
      if (load != driver && previous[load] < 0) continue;
      std::vector<int> path;
      // Walks back from the load to the first node already walked. With driver D, node N and loads
      // A and B, the path to A numbers D, N, A as 1, 2, 3; the walk from B stops at N and numbers
      // only B, as 4.
      for (int v = load; !walked[v]; v = previous[v]) {
        path.push_back(v);
        if (v == driver) break;
      }
      // Turned round so that numbers rise from the driver towards the load.
      std::reverse(path.begin(), path.end());
      for (int v : path) {
        walked[v] = 1;
        ParaNode &rep = g.nodes[v];
        if (rep.number == 0) rep.number = ++counter;
        if (v == driver) continue;
        ParaEdge &e = g.edges[edge_into[v]];
        if (!(e.has_tile && (e.kind & PARA_PIN)) || g.nodes[e.a].type != PARA_NODE_PIN ||
            g.nodes[e.b].type != PARA_NODE_PIN)
          e.used = true;
      }
      reached[load] = 1;
    }
  }
  // Without a driver the loops above did nothing: no node has a number and no edge is used, so the
  // report lists no pins and no elements.
  if (pins.drivers.empty()) {
    Ymessage_print2(YMSG_ERROR, "parasitics_graph", "No driver found on net:%s (%d)\n", netarrayG[net]->name, net);
    Ymessage_print(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "Parasitic extraction is impossible.\n\n");
    return;
  }
  bool told = false;
  for (int load : pins.loads) {
    if (reached[load]) continue;
    if (!told)
      Ymessage_print2(YMSG_ERROR, "parasitics_graph", "There were unconnected pins on net:%s (%d):\n",
                      netarrayG[net]->name, net);
    told = true;
    Ymessage_print2(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "\t(%s %s)\n", inst_name(g.nodes[load].pin),
                    pin_name(g.nodes[load].pin));
  }
}

void para_calc_rc(ParaGraph &g) {
  for (ParaEdge &e : g.edges) {
    if (!e.used) continue;
    // Values are collected on the representatives, since only those are numbered and reported.
    ParaNode &a = g.nodes[g.find(e.a)], &b = g.nodes[g.find(e.b)];
    // A contact has no tile of its own, so its resistance comes from the connection regions at its
    // ends; pin ends add none.
    if (!e.has_tile) {
      if (a.type == PARA_NODE_CONNECTION) e.res += para_calc_res(a.rect, a.layer);
      if (b.type == PARA_NODE_CONNECTION) e.res += para_calc_res(b.rect, b.layer);
    } else if (a.layer == b.layer) {
      e.res = para_calc_res(e.rect, e.layer);
      const double half = para_calc_cap(e.rect, e.layer) / 2;
      a.cap += half, b.cap += half;
    } else if (e.via) {
      const double r = Yreadpar_via_resistance(e.via->name);
      // A via without a positive resistance adds nothing, so its resistor is still listed, with 0.
      if (r > 0) e.res += r;
    }
  }
  std::vector<std::vector<int>> members(g.nodes.size());
  for (int i = 0; i < static_cast<int>(g.nodes.size()); i++) members[g.find(i)].push_back(i);
  for (int rep = 0; rep < static_cast<int>(g.nodes.size()); rep++) {
    ParaNode &r = g.nodes[rep];
    // Only sets on a path collect area. Members are visited through their representative, so each
    // is counted once.
    if (r.number <= 0 || g.find(rep) != rep) continue;
    const bool pin_set = r.pin != nullptr;
    for (int m : members[rep]) {
      // A pin set does not count its own shapes; any other set adds those of all its members.
      if (!pin_set) r.cap += para_calc_cap(g.nodes[m].rect, g.nodes[m].layer);
      for (int e : g.around[m]) {
        const int o = g.edges[e].a == m ? g.edges[e].b : g.edges[e].a;
        ParaNode &other = g.nodes[o];
        // Connection regions next to the path but on none themselves would otherwise be lost, so a
        // neighbouring set on the path takes their capacitance.
        if (other.type != PARA_NODE_CONNECTION || g.nodes[g.find(o)].number > 0) continue;
        if (pin_set) {
          r.cap += para_calc_cap(other.rect, other.layer);
        } else if (other.number == 0) {
          r.cap += para_calc_cap(other.rect, other.layer);
          // The -1 stops another node set from counting the region again and, being below 1, keeps
          // it out of the report. Pin sets neither look at the mark nor set it.
          other.number = -1;
        }
      }
    }
  }
  g.total = 0;
  for (const ParaNode &n : g.nodes) g.total += n.cap;
}

Tcl_Obj *word(const char *text) { return Tcl_NewStringObj(text, -1); }

void para_report(Tcl_Interp *interp, int net, ParaGraph &g) {
  ParasiticsContext &c = *parasiticsG;
  // After the reset the result is an empty, unshared object, which the four lists can be appended
  // to directly.
  Tcl_ResetResult(interp);
  Tcl_Obj *result = Tcl_GetObjResult(interp);
  Tcl_Obj *head = Tcl_NewListObj(0, nullptr);
  for (Tcl_Obj *o : {word("NET"), word(netarrayG[net]->name), word("CAPACITANCE"), Tcl_NewDoubleObj(g.total)})
    Tcl_ListObjAppendElement(nullptr, head, o);
  Tcl_Obj *pins = Tcl_NewListObj(0, nullptr), *others = Tcl_NewListObj(0, nullptr);
  Tcl_Obj *elements = Tcl_NewListObj(0, nullptr);
  std::vector<int> by_number;
  // Only representatives with a positive number are listed, so joined nodes appear once.
  for (int i = 0; i < static_cast<int>(g.nodes.size()); i++)
    if (g.find(i) == i && g.nodes[i].number > 0) by_number.push_back(i);
  std::sort(by_number.begin(), by_number.end(), [&](int a, int b) { return g.nodes[a].number < g.nodes[b].number; });
  for (int i : by_number) {
    const ParaNode &n = g.nodes[i];
    Tcl_Obj *entry = Tcl_NewListObj(0, nullptr);
    auto add = [entry](Tcl_Obj *o) { Tcl_ListObjAppendElement(nullptr, entry, o); };
    const bool pin_set = g.nodes[i].type == PARA_NODE_PIN || n.pin;
    add(word(pin_set ? "PIN" : "NODE"));
    add(Tcl_NewIntObj(n.number));
    if (pin_set && n.pin && n.pin->mpin) {
      add(word(inst_name(n.pin)));
      add(word(pin_name(n.pin)));
      char type[16];
      static const char *const io[] = {"UKN", "UKN", "I", "O", "B"};
      const int port = FHisa_zorvex_io(n.pin->inst, nullptr);
      // A value from 2 to 4 settles the direction through the table; with anything else the type
      // of the master's pin is written.
      add(word(port >= 2 && port <= 4 ? io[port] : Ynetlist_mpin_type(n.pin->mpin, type)));
      add(Tcl_NewDoubleObj(0.0));
    }
    // A pin set whose pin could not be read has just its word and number.
    if (!pin_set || n.pin) {
      // Divided by the scale to come back to database units: 12300 at scale 100 is written as 123.
      add(Tcl_NewCoordinateObj(n.x / c.scale));
      add(Tcl_NewCoordinateObj(n.y / c.scale));
    }
    Tcl_ListObjAppendElement(nullptr, pin_set ? pins : others, entry);
  }
  for (const ParaEdge &e : g.edges) {
    if (!e.used) continue;
    Tcl_Obj *entry = Tcl_NewListObj(0, nullptr);
    // The element counters live in the context and run on from net to net, so reporting the same
    // net twice gives its resistors and capacitors new numbers. The end nodes are numbered per
    // net.
    for (Tcl_Obj *o : {word("RESISTOR"), Tcl_NewLongObj(++c.resistors), Tcl_NewIntObj(g.nodes[g.find(e.a)].number),
                       Tcl_NewIntObj(g.nodes[g.find(e.b)].number), Tcl_NewDoubleObj(e.res)})
      Tcl_ListObjAppendElement(nullptr, entry, o);
    Tcl_ListObjAppendElement(nullptr, elements, entry);
  }
  for (int i : by_number) {
    // Sets without capacitance get no element. The second node is 0, a number no node of the graph
    // is reported with.
    if (g.nodes[i].cap <= 0) continue;
    Tcl_Obj *entry = Tcl_NewListObj(0, nullptr);
    for (Tcl_Obj *o : {word("CAPACITOR"), Tcl_NewLongObj(++c.capacitors), Tcl_NewIntObj(g.nodes[i].number),
                       Tcl_NewIntObj(0), Tcl_NewDoubleObj(g.nodes[i].cap)})
      Tcl_ListObjAppendElement(nullptr, entry, o);
    Tcl_ListObjAppendElement(nullptr, elements, entry);
  }
  for (Tcl_Obj *o : {head, pins, others, elements}) Tcl_ListObjAppendElement(nullptr, result, o);
}

}  // namespace

int ParaGraph::find(int n) {
  while (parent[n] != n) n = parent[n] = parent[parent[n]];
  return n;
}

void ParaGraph::join(int a, int b) {
  a = find(a), b = find(b);
  // The lower index becomes the representative, so the outcome does not depend on the order of the
  // joins.
  if (a != b) parent[std::max(a, b)] = std::min(a, b);
}

YRECT para_rect(YTILE *tile) {
  YRECT r;
  Ytile_rect(tile, &r);
  return r;
}

ParasiticsContext *para_init() {
  if (!parasiticsG) {
    const int layers = Yreadpar_numlayers();
    // Nothing has been created at this point, so a later call can succeed once the rules are read.
    if (layers < 1) return nullptr;
    // The summary is made from the rules once they are read.
    if (!techG || techG->num_layers != layers) ICtechno_init(sizeof(TechSummary), 0);
    if (!techG) return nullptr;
    parasiticsG = new ParasiticsContext;
    parasiticsG->layers = layers;
    for (auto &planes : parasiticsG->planes) {
      // Layers count from 1, and slot 0 stays null.
      planes.assign(static_cast<size_t>(layers) + 1, nullptr);
      for (int l = 1; l <= layers; l++) planes[l] = _Ytile_init(nullptr, 0, 256, 0);
    }
    parasiticsG->used.assign(static_cast<size_t>(layers) + 1, 0);
  }
  // Runs on every call and not just the first, because nets may have been added since the context
  // was made.
  grow_to_nets();
  return parasiticsG;
}

YTILEPLANE *para_plane(int kind, int layer) {
  // Callers may pass a layer they have not checked; para_insert relies on the null to drop its
  // shapes.
  if (!parasiticsG || layer < 1 || layer > parasiticsG->layers) return nullptr;
  switch (kind) {
    case PARA_DISPLAY: return parasiticsG->planes[0][layer];
    case PARA_WORK: return parasiticsG->planes[1][layer];
    case PARA_GRAPH: return parasiticsG->planes[2][layer];
    default: return nullptr;
  }
}

double para_calc_res(const YRECT &r, int layer) {
  const double rs = layer_value(Yreadpar_idlayer_res(layer), "resistance", layer, "para_calc_res");
  const double w = r.x2 - r.x1, h = r.y2 - r.y1;
  // Sheet resistance times the number of squares along the longer side, whichever way the tile
  // lies: 1000 by 200 at 0.1 gives 0.5. The ratio needs no conversion from plane units. An empty
  // tile gives 0.
  return w > 0 && h > 0 ? rs * std::max(w, h) / std::min(w, h) : 0;
}

double para_calc_cap(const YRECT &r, int layer) {
  const double ca = layer_value(Yreadpar_idlayer_cap(layer), "capacitance", layer, "para_calc_cap");
  // Converts plane units to the unit the layer values are given in: with 1000 database units at
  // scale 100, a side of 50000 becomes 0.5.
  const double k = Yscale_get() * (parasiticsG ? parasiticsG->scale : 100.0);
  const double w = (r.x2 - r.x1) / k, l = (r.y2 - r.y1) / k;
  // The area part plus the edge part along the whole outline: 0.5 by 2 counts an area of 1 and an
  // edge length of 5.
  return ca * w * l + sdf_edge_cap(layer) * 2 * (w + l);
}

void parasitics_load() {
  if (!para_init() || !netarrayG) return;
  // Only the display planes are brought up to date; an unchanged net costs no more than its hash.
  for (int net = 1; net <= numnetsG; net++) load_display(net, shapes_of(net));
}

int parasitics_graph(Tcl_Interp *interp, int net) {
  // Also lengthens the per-net tables, so the entries for this net exist below.
  if (!para_init()) {
    Ymessage_print(YMSG_ERROR, "parasitics_graph", "No technology information: the parasitics cannot be extracted.\n");
    return 0;
  }
  if (net < 1 || net > numnetsG) return 0;
  ParasiticsContext &c = *parasiticsG;
  // Taken once, so that the display planes and the graph are stamped with the same state of the
  // net.
  const uint64_t shapes = shapes_of(net);
  load_display(net, shapes);
  // This reference points into the context's table, so nothing that could resize the table may run
  // while it is in use.
  std::unique_ptr<ParaGraph> &g = c.graphs[net];
  // A graph made from other routing or pin places is stale.
  if (g && g->shapes != shapes) g.reset();
  // Each step needs what the one before it left behind: numbering needs the pins that classify
  // finds, and para_calc_rc counts only numbered sets and used edges. A graph that is still
  // current goes straight to the report.
  if (!g) {
    g = std::make_unique<ParaGraph>();
    g->shapes = shapes;
    para_load_net(net);
    para_connections(net);
    para_construct_graph(net, *g);
    number_paths(net, *g, classify(*g));
    para_calc_rc(*g);
    c.capacitances[net] = g->total;
  }
  para_report(interp, net, *g);
  return 0;
}

void para_free_graph(int net) {
  // Drops only the graph, so the next parasitics_graph builds it anew; the display planes and the
  // stored capacitance stay.
  if (parasiticsG && net >= 1 && net < static_cast<int>(parasiticsG->graphs.size())) parasiticsG->graphs[net].reset();
}
