// The RC graph of one routed net: its routing (and pin) shapes merged into
// tiles per layer, each tile a node with its resistance and capacitance,
// edges between touching tiles, vias and the ports of a pin; the pins'
// tiles and the per-layer figures.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "rc.h"
#include "satime_graph.h"
#include "sdf.h"
#include "structure.h"
#include "yarray.h"
#include "ybuster.h"
#include "ydef.h"
#include "ygeometry.h"
#include "ymessage.h"
#include "yrouting.h"
#include "yrules.h"
#include "yscale.h"
#include "ytechno.h"
#include "ytrans.h"

namespace {

// Tolerance below which sdf_wire_rects takes a segment's two ends to share an x or a y, and so
// treats it as vertical or horizontal.
constexpr double kEps = 1e-5;

double width(const YRECT &r) { return r.x2 - r.x1; }
double height(const YRECT &r) { return r.y2 - r.y1; }

bool is_cut(int layer) { return (Yreadpar_id2type(layer) & YLAYER_CUT) != 0; }

// Takes the corners in either order and drops layers outside the table as well as rectangles
// without area. The list in rc.rects is filled in every case, so rc.rects must be sized to the
// layer count plus one first; the geometry gets a copy only if it was started.
void add_rect(RcNet &rc, int layer, double x1, double y1, double x2, double y2) {
  if (layer < 1 || layer >= static_cast<int>(rc.rects.size())) return;
  YRECT r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  if (width(r) <= 0 || height(r) <= 0) return;
  rc.rects[layer].push_back(r);
  if (!rc.geometry) return;  // the rectangles alone
  Ygeometry_layer(rc.geometry, layer);
  Ygeometry_rect(rc.geometry, r.x1, r.y1, r.x2, r.y2);
}

// ---------------------------------------------------------------- routing shapes

void add_shape(void *data, int layer, const YRECT &r) {
  add_rect(*static_cast<RcNet *>(data), layer, r.x1, r.y1, r.x2, r.y2);
}

// The last argument of Yreadpar_via_geometry is 1 to start the walk over the via's rectangles and
// 0 to go on, until it returns null. Each rectangle is relative to the via, so a side at -2 with
// v.x 50 and origin 100 lands at 148.
void add_via(RcNet &rc, const RoutingVia &v, double ox, double oy, bool count) {
  double x1, y1, x2, y2;
  for (const char *layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 1); layer;
       layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 0))
    add_rect(rc, Yreadpar_layer2id(layer), x1 + v.x + ox, y1 + v.y + oy, x2 + v.x + ox, y2 + v.y + oy);
  // When vias are not counted the id is 0, which fails the range test below.
  // sdf_lumped_capacitance depends on that, since it never sizes via_counts.
  int id = count ? Yreadpar_vianame2id(v.name) : 0;
  if (id >= 1 && id < static_cast<int>(rc.via_counts.size())) rc.via_counts[id]++;
}

void add_routing(RcNet &rc, int net, bool count_vias) {
  for (RoutingArea *area = YroutingG; area; area = area->next) {
    // The table is indexed from 1 by net, so an area whose table ends before this net is skipped
    // rather than read past its end.
    if (!area->nets || area->num_nets < net) continue;
    for (RoutingGroup *g = area->nets[net]; g; g = g->next)
      for (RoutingObject *o = g->objects; o; o = o->next) {
        int shape = o->flags & YROUTING_SHAPE_MASK;
        // A wire is recognised by the low two bits alone, whatever else the mask lets through;
        // rectangles and vias must match the whole masked value.
        if ((shape & 3) == YROUTING_WIRE)
          sdf_wire_rects(*o, area->origin_x, area->origin_y, &rc, add_shape);
        else if (shape == YROUTING_RECT && o->wire.count >= 2)
          add_rect(rc, o->wire.layer, o->wire.x[1] + area->origin_x, o->wire.y[1] + area->origin_y,
                   o->wire.x[2] + area->origin_x, o->wire.y[2] + area->origin_y);
        else if (shape == YROUTING_VIA)
          add_via(rc, o->via, area->origin_x, area->origin_y, count_vias);
        else
          Ymessage_print2(YMSG_ERROR, "sdf_build_database", "Unknown object type:%d\n", shape);
      }
  }
}

// ---------------------------------------------------------------- pin shapes

int pin_type(YGPIN *g) { return g->mpin ? g->mpin->type & 0xf : 0; }
bool is_driver(YGPIN *g) { return pin_type(g) == 3 || pin_type(g) == 4; }
// A pin that is neither a driver nor of type 2, such as one without an mpin (type 0), never puts
// its shapes in the geometry, whatever the flags.
bool shapes_in_geometry(YGPIN *g, int flags) {
  return is_driver(g) ? (flags & SDF_DRIVER_SHAPES) != 0 : (flags & SDF_LOAD_SHAPES) != 0 && pin_type(g) == 2;
}

// The distance by which pin ports are grown when looking for tiles, so that routing which only
// abuts a port is still found. It falls back to 1 without a usable technology grid.
double grid() { return techG && techG->mgrid > 0 ? techG->mgrid : 1.0; }

// ---------------------------------------------------------------- tiles

struct Planes {
  std::vector<YTILEPLANE *> plane;  // per layer, none without shapes
  // The inverse of tile below: node[tile[i]] is i, and i also indexes rc.tiles. The keys are
  // addresses, so no shape may be added to the planes once make_tiles has numbered them.
  std::unordered_map<const YTILE *, int> node;
  std::vector<YTILE *> tile;  // of each node
};


// Calls f with the node number of each solid tile the enumeration finds in the area. Layer 0, or a
// layer without a plane, simply yields nothing, which join_vias counts on for cut layers no via
// names.
template <class F>
void overlapping(const Planes &p, int layer, const YRECT &area, F f) {
  if (layer < 1 || layer >= static_cast<int>(p.plane.size()) || !p.plane[layer]) return;
  YRECT a = area;
  for (YTILE *t = Ytile_enumerate(p.plane[layer], &a, nullptr); t; t = Ytile_enumerate(p.plane[layer], &a, t))
    if (t->data) {
      auto it = p.node.find(t);
      if (it != p.node.end()) f(it->second);
    }
}

YRECT grown(const YRECT &r, double d) { return {r.x1 - d, r.y1 - d, r.x2 + d, r.y2 + d}; }

// Records the edge at both ends and ignores a tile joined to itself. Parallel edges are kept: two
// tiles that touch and also lie under one pin get a distance edge and a zero one.
void add_edge(RcNet &rc, int a, int b, double w) {
  if (a == b) return;
  rc.edges[a].push_back({b, w});
  rc.edges[b].push_back({a, w});
}

// Horizontal plus vertical distance between centres. For (0,0)-(10,2) and (10,0)-(12,8) the
// centres are (5,1) and (11,4), giving 6 + 3 = 9.
double centre_distance(const YRECT &a, const YRECT &b) {
  return std::fabs((a.x1 + a.x2 - b.x1 - b.x2) / 2) + std::fabs((a.y1 + a.y2 - b.y1 - b.y2) / 2);
}

// Numbers the solid tiles layer by layer, then links them in a second pass. All shapes must
// already be in the geometry, because the tiles are read from its merged planes.
void make_tiles(RcNet &rc, Planes &p) {
  int layers = static_cast<int>(rc.rects.size()) - 1;
  double scale = Yscale_get();
  p.plane.assign(layers + 1, nullptr);
  for (int layer = 1; layer <= layers; layer++) {
    if (rc.rects[layer].empty()) continue;
    YTILEPLANE *plane = p.plane[layer] = Ygeometry_layer_plane(rc.geometry, layer);
    // The bounding box of the layer's rectangles, so that the enumeration below reaches every
    // shape on it.
    YRECT box = rc.rects[layer][0];
    for (const YRECT &r : rc.rects[layer])
      box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
    double ca = sdf_layer_cap(layer, "AddSegment"), rs = sdf_layer_res(layer, "AddSegment"), ce = sdf_edge_cap(layer);
    // The lumped edge part is summed over the rectangles as added, while the area part further
    // down is summed over merged tiles. Two identical 10 by 2 rectangles at scale 1 thus give an
    // edge length of 48 but an area of 20.
    if (rc.flags & SDF_LUMPED)
      for (const YRECT &r : rc.rects[layer]) rc.lumped += ce * 2 * (width(r) + height(r)) / scale;
    for (YTILE *t = Ytile_enumerate(plane, &box, nullptr); t; t = Ytile_enumerate(plane, &box, t)) {
      if (!t->data) continue;
      RcTile tile{layer, {}, 0, 0};
      Ytile_rect_orient(plane, t, &tile.rect);
      double w = width(tile.rect), h = height(tile.rect);
      double area_cap = (w / scale) * (h / scale) * ca;
      // The full outline of the tile counts here, sides shared with other tiles included, unlike
      // the perimeter in layer_figures.
      tile.cap = area_cap + ce * 2 * (w + h) / scale;
      // Sheet resistance times the number of squares, long side over short side: a 10 by 2 tile at
      // 0.1 per square gives 0.5. The direction of the current plays no part.
      tile.res = (rc.flags & SDF_LUMPED) ? 0 : rs * std::max(w, h) / std::min(w, h);
      if (rc.flags & SDF_LUMPED) rc.lumped += area_cap;
      p.node[t] = static_cast<int>(rc.tiles.size());
      p.tile.push_back(t);
      rc.tiles.push_back(tile);
    }
  }
  rc.edges.assign(rc.tiles.size(), {});
  // This has to wait until every tile has its number. A touching pair is met from both of its
  // tiles, and taking only the higher numbered neighbour adds its edge once; space tiles are not
  // in the map and drop out.
  for (int i = 0; i < static_cast<int>(p.tile.size()); i++)
    sdf_tile_neighbours(p.tile[i], [&](YTILE *n, int, double) {
      auto it = p.node.find(n);
      if (it != p.node.end() && it->second > i) add_edge(rc, i, it->second, centre_distance(rc.tiles[i].rect, rc.tiles[it->second].rect));
    });
}

// Cut tiles join the tiles of the routing layers their vias land on.
void join_vias(RcNet &rc, const Planes &p) {
  // No cut tiles (a net without routing): the via table need not be walked.
  if (std::none_of(rc.tiles.begin(), rc.tiles.end(), [](const auto &t) { return is_cut(t.layer); })) return;
  int layers = static_cast<int>(rc.rects.size()) - 1;
  // The two landing layers of each cut layer, by layer id: a via between layers 3 and 5 with its
  // cut on 4 sets upper[4] to 5 and lower[4] to 3. If several vias share a cut layer, the one with
  // the highest id decides.
  std::vector<int> upper(layers + 1, 0), lower(layers + 1, 0);
  for (int id = 1; id <= Yreadpar_numvias(); id++) {
    const char *name = Yreadpar_viaId2name(id);
    int l1 = 0, l2 = 0;
    if (!name || !Yreadpar_vianame2layers(name, &l1, &l2)) continue;
    double x1, y1, x2, y2;
    for (const char *l = Yreadpar_via_geometry(name, &x1, &y1, &x2, &y2, 1); l;
         l = Yreadpar_via_geometry(name, &x1, &y1, &x2, &y2, 0)) {
      int cut = Yreadpar_layer2id(l);
      if (cut >= 1 && cut <= layers && cut != l1 && cut != l2 && is_cut(cut))
        upper[cut] = std::max(l1, l2), lower[cut] = std::min(l1, l2);
    }
  }
  for (size_t i = 0; i < rc.tiles.size(); i++) {
    int cut = rc.tiles[i].layer;
    if (!is_cut(cut)) continue;
    // The cut tile is joined to every tile it overlaps on either side, each at a fixed weight of 1
    // instead of a centre distance.
    for (int side : {upper[cut], lower[cut]})
      overlapping(p, side, rc.tiles[i].rect, [&](int j) { add_edge(rc, static_cast<int>(i), j, 1.0); });
  }
}

// What collect needs, handed through the void pointer of sdf_port_rects; the result vector belongs
// to pin_tiles.
struct PinScan {
  const Planes *planes;
  double grow;
  std::vector<int> *tiles;
};

void collect(void *data, int layer, const YRECT &r, const YPORT *) {
  auto *s = static_cast<PinScan *>(data);
  overlapping(*s->planes, layer, grown(r, s->grow), [&](int j) {
    // A tile under several ports is listed once, in the order first found. Otherwise its pin_cap
    // would be raised more than once for the same pin.
    if (std::find(s->tiles->begin(), s->tiles->end(), j) == s->tiles->end()) s->tiles->push_back(j);
  });
}

void add_pin_shape(void *data, int layer, const YRECT &r, const YPORT *) { add_shape(data, layer, r); }

// The tiles under a pin's ports, grown by the grid when the pin's own
// shapes are not part of the geometry.
std::vector<int> pin_tiles(YGPIN *g, const Planes &p, double grow) {
  std::vector<int> tiles;
  PinScan scan{&p, grow, &tiles};
  sdf_port_rects(g, &scan, collect);
  return tiles;
}

// The capacitance of the pin's own port if it is tied to one, else the mean over the ports of its
// mpin: ports of 0.02 and 0.04 give 0.03. Without ports it is 0.
double library_cap(YGPIN *g) {
  if (g->port) return g->port->cap;
  double sum = 0;
  int n = 0;
  for (YPORT *p = g->mpin ? g->mpin->ports : nullptr; p; p = p->next) sum += p->cap, n++;
  return n ? sum / n : 0;
}

// Sums over merged tiles, so overlapping shapes count once. The values stay in the coordinates'
// own units, without the scale.
void layer_figures(RcNet &rc, const Planes &p) {
  int layers = static_cast<int>(rc.rects.size()) - 1;
  rc.area.assign(layers + 1, 0);
  rc.length.assign(layers + 1, 0);
  rc.squares.assign(layers + 1, 0);
  rc.perimeter.assign(layers + 1, 0);
  for (size_t i = 0; i < p.tile.size(); i++) {
    const RcTile &tile = rc.tiles[i];
    double w = width(tile.rect), h = height(tile.rect);
    rc.area[tile.layer] += w * h;
    rc.length[tile.layer] += std::max(w, h);
    rc.squares[tile.layer] += std::max(w, h) / std::min(w, h);
    // Length of the sides that touch solid tiles. Two 10 by 2 tiles abutting on their short sides
    // each contribute 24 - 2 = 22, and the sum of 44 is the outline of the joined 20 by 2 shape.
    double covered = 0;
    sdf_tile_neighbours(p.tile[i], [&](YTILE *n, int, double shared) {
      if (n->data && shared > 0) covered += shared;
    });
    rc.perimeter[tile.layer] += 2 * (w + h) - covered;
  }
}

}  // namespace

// Each segment a rectangle of the wire's width; each end reaches past its
// point by the point's extension (half the width for an extended wire).
void sdf_wire_rects(const RoutingObject &o, double ox, double oy, void *data, RcRectFunc f) {
  const RoutingWire &w = o.wire;
  // A negative width stands for the layer's default width.
  double h = (w.width < 0 ? Yreadpar_width(Yreadpar_id2layer(w.layer)) : w.width) / 2;
  // Points are numbered from 1 and each segment uses two of them, so a wire of a single point
  // yields no rectangle.
  for (int i = 1; i < w.count; i++) {
    double x1 = w.x[i] + ox, y1 = w.y[i] + oy, x2 = w.x[i + 1] + ox, y2 = w.y[i + 1] + oy;
    double e1 = Yrouting_wire_point_ext(&o, i), e2 = Yrouting_wire_point_ext(&o, i + 1);
    // The extensions must move with their points. With half width 1, a segment from (10,0)
    // extended by 1 to (0,0) extended by 0 becomes x 0 to 11, y -1 to 1.
    if (x1 > x2 || y1 > y2) std::swap(x1, x2), std::swap(y1, y2), std::swap(e1, e2);
    YRECT r;
    // A vertical or horizontal segment grows by half the width across and by the extensions along.
    // A slanted one becomes its bounding box grown by half the width on all sides, and its
    // extensions are not used.
    if (std::fabs(x1 - x2) < kEps)
      r = {x1 - h, y1 - e1, x1 + h, y2 + e2};
    else if (std::fabs(y1 - y2) < kEps)
      r = {x1 - e1, y1 - h, x2 + e2, y1 + h};
    else
      r = {std::min(x1, x2) - h, std::min(y1, y2) - h, std::max(x1, x2) + h, std::max(y1, y2) + h};
    f(data, w.layer, r);
  }
}

// The rectangles of a pin's ports in chip coordinates, secondary shapes
// included.  A polygon the cutter rejects is reported and left out.
void sdf_port_rects(YGPIN *g, void *data, RcPortFunc f, const char *short_routine) {
  YINST *inst = g->inst;
  if (!inst || !g->mpin) return;
  // Turns the point about the model's origin first and then moves it to the instance's position;
  // the other order would turn the position as well.
  auto place = [&](double px, double py, double &x, double &y) {
    Ytrans_point(px, py, inst->orient & 7, &x, &y);
    x += inst->x, y += inst->y;
  };
  // Cuts one polygon into rectangles and passes them on. It returns false for too few points and
  // for a rejected outline alike, so the loop over the ports looks at numpts again to tell the two
  // apart.
  auto polygon = [&](const double *xs, const double *ys, int n, int layer, const YPORT *p, const char *port) {
    if (n < 4) {
      if (short_routine && n > 0)
        Ymessage_print2(YMSG_ERROR, short_routine, "Port %s of pin %s has fewer than four points: not converted.\n",
                        port ? port : "", g->mpin->name);
      return false;
    }
    // The cutter keeps its polygon between calls: reset it, add the points, reorder, verify, then
    // take boxes until none is left. The callback runs inside that last loop and so must not start
    // another polygon.
    Ybuster_init();
    for (int i = 1; i <= n; i++) {
      double x, y;
      place(xs[i], ys[i], x, y);
      Ybuster_addpt(x, y);
    }
    Ybuster_reorder();
    std::string context = std::string(" (model:") + (inst->model ? inst->model->name : "") + " version:" +
                          (inst->model && inst->model->version_name ? inst->model->version_name : "") +
                          " pin:" + g->mpin->name + " port:" + (port ? port : "") + ") ";
    if (!Ybuster_verify(context.c_str())) return false;
    while (YBUSTBOX *b = Ybuster()) {
      YRECT r{b->pt[1].x, b->pt[1].y, b->pt[3].x, b->pt[3].y};
      if (width(r) > 0 && height(r) > 0) f(data, layer, r, p);
    }
    return true;
  };
  for (YPORT *p = g->mpin->ports; p; p = p->next) {
    // A port the cutter rejects loses its secondary shapes too; one of
    // too few points keeps them.
    if (!polygon(p->x, p->y, p->numpts, p->layer, p, p->name) && !(p->numpts < 4)) continue;
    for (YPGEOM *s = p->pgeom; s; s = s->next) {
      // Kind 0 is a polygon, the other kinds hold a list of rectangles numbered from 1. Both carry
      // their own layer, which may differ from the port's.
      if (s->kind == 0) {
        // Short secondary polygons are skipped here, before polygon could report them, so
        // short_routine only ever names the port's main outline.
        if (s->count >= 4) polygon(s->x, s->y, s->count, s->layer, p, p->name);
        continue;
      }
      for (int i = 1; i <= s->count; i++) {
        // A copy, because the rotation works in place and the shape in the library is shared by
        // other instances of the model.
        YRECT r = s->rect[i];
        Ytranslatef2(&r.x1, &r.y1, &r.x2, &r.y2, inst->orient & 7);
        f(data, s->layer, {r.x1 + inst->x, r.y1 + inst->y, r.x2 + inst->x, r.y2 + inst->y}, p);
      }
    }
  }
}

// The geometry is owned here, which is why copying is disabled in the class. It stays null when
// only the rectangles were collected.
RcNet::~RcNet() {
  if (geometry) Ygeometry_free(geometry);
}

// Only a negative value counts as undefined; a layer with a resistance of 0 passes without a
// message.
double sdf_layer_res(int layer, const char *routine) {
  double r = Yreadpar_idlayer_res(layer);
  if (r >= 0) return r;
  Ymessage_print2(YMSG_ERROR, routine, "No layer resistance for layer %s\n", Yreadpar_id2layer(layer));
  return 0;
}

double sdf_layer_cap(int layer, const char *routine) {
  double c = Yreadpar_idlayer_cap(layer);
  if (c >= 0) return c;
  Ymessage_print2(YMSG_ERROR, routine, "No layer capacitance for layer %s\n", Yreadpar_id2layer(layer));
  return 0;
}

// Unlike the two functions above, a missing value gives 0 without a message.
double sdf_edge_cap(int layer) {
  double e = _Yreadpar_edge_capacitance(Yreadpar_id2layer(layer), 0);
  return e < 0 ? 0 : e;
}

bool sdf_net_routed(int net) {
  for (RoutingArea *area = YroutingG; area; area = area->next)
    if (area->nets && area->num_nets >= net && area->nets[net]) return true;
  return false;
}

// Expects a fresh RcNet and a valid net number. The order matters: pin and routing shapes go into
// the geometry first, make_tiles then fixes the node numbers, and the via edges, pin edges, pin
// tables and figures all refer to those.
void sdf_build_net(RcNet &rc, int net, int flags) {
  int layers = Yreadpar_numlayers();
  rc.net = net;
  rc.flags = flags;
  rc.rects.assign(layers + 1, {});
  rc.via_counts.assign(Yreadpar_numvias() + 1, 0);
  rc.geometry = Ygeometry_start(nullptr, layers, 0);
  Ygeometry_pathstyle(rc.geometry, 0);
  YNET *n = netarrayG[net];
  if (flags & (SDF_DRIVER_SHAPES | SDF_LOAD_SHAPES))
    for (YGPIN *g = n->pins; g; g = g->netnext)
      if (shapes_in_geometry(g, flags)) sdf_port_rects(g, &rc, add_pin_shape);
  add_routing(rc, net, true);
  Planes planes;
  make_tiles(rc, planes);
  join_vias(rc, planes);
  double g = grid();
  // Without pin shapes a pin's ports short the tiles they touch.
  if (!(flags & (SDF_DRIVER_SHAPES | SDF_LOAD_SHAPES)))
    for (YGPIN *pin = n->pins; pin; pin = pin->netnext) {
      // The first tile is linked to each of the others at no cost, which is enough to connect them
      // all: tiles 4, 7 and 9 get the edges 4-7 and 4-9.
      std::vector<int> tiles = pin_tiles(pin, planes, g);
      for (size_t i = 1; i < tiles.size(); i++) add_edge(rc, tiles[0], tiles[i], 0.0);
    }
  if (flags & SDF_PER_PATH)
    for (YGPIN *pin = n->pins; pin; pin = pin->netnext) {
      // If the pin's own shapes were merged in, its ports already lie on tiles and need no
      // growing.
      RcPin entry{pin, pin_tiles(pin, planes, shapes_in_geometry(pin, flags) ? 0 : g)};
      // Each tile under the pin receives the full library capacitance, not a share of it, so each
      // can stand for the pin as the end of a path.
      if (flags & SDF_LIB_CAP)
        for (int t : entry.tiles) rc.tiles[t].pin_cap += library_cap(pin);
      (is_driver(pin) ? rc.drivers : rc.loads).push_back(std::move(entry));
    }
  layer_figures(rc, planes);
}

// Returns 0 for a net outside the table. The pin part comes from the timing graph, and the routing
// part needs neither tiles nor edges.
double sdf_lumped_capacitance(int net, int with_pins, int with_routing) {
  if (net < 1 || net > numnetsG || !netarrayG) return 0;
  double c = with_pins ? SAtime_gate_cap(net) : 0;
  if (!with_routing) return c;
  // Every rectangle alone: overlapping shapes count twice.
  RcNet rc;
  int layers = Yreadpar_numlayers();
  rc.rects.assign(layers + 1, {});
  add_routing(rc, net, false);
  double scale = Yscale_get();
  for (int layer = 1; layer <= layers; layer++) {
    // A layer without a positive area capacitance is left out silently, its edge capacitance
    // included.
    double ca = Yreadpar_idlayer_cap(layer);
    if (ca <= 0) continue;
    double ce = sdf_edge_cap(layer);
    // At scale 100 a 200 by 100 rectangle with ca 2 and ce 0.5 adds 0.5 * 2 * 300 / 100 = 3 for
    // the edges and 2 * 1 * 2 = 4 for the area.
    for (const YRECT &r : rc.rects[layer])
      c += ce * 2 * (width(r) + height(r)) / scale + (width(r) / scale) * (height(r) / scale) * ca;
  }
  return c;
}
