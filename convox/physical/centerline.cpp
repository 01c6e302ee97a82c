// Routing shapes turned back into centerline wires: per net group and
// routing layer the paths and rectangles are painted into a tile plane, the
// material is shrunk until a wire of the layer's width leaves a sliver, and
// each chain of slivers becomes one extended path of the layer's width along
// the middle of the material.  What stays wider than a sliver is a band of
// pieces laid side by side, and becomes a wire of the band's width.  Vias and
// every other object stay.
//
// Plane coordinates are internal units times 100, so that the slivers left
// by the shrink (two plane units) are thinner than one internal unit; every
// length the steps compute from widths is turned into plane units before it
// meets a plane coordinate.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <queue>
#include <unordered_set>
#include <vector>

#include "physical.h"
#include "rules.h"
#include "structure.h"
#include "yarray.h"
#include "ymessage.h"
#include "yrouting.h"
#include "yscale.h"
#include "ytechno.h"
#include "ytile.h"

namespace {

constexpr double kPlane = 100.0;  // plane units per internal unit
constexpr double kEps = 0.00001;
constexpr double kThin = 100.0;   // a side below one internal unit
// The shrink stops one plane unit short of the middle of a wire of the
// layer's width, leaving a sliver two plane units thick.
constexpr double kSliver = 1.0;

struct Rect {
  double x1, y1, x2, y2;
};

Rect rect_of(const YTILE *t) { return {t->x, t->y, t->tr->x, t->rt->y}; }
bool thin(const Rect &r) { return r.x2 - r.x1 < kThin || r.y2 - r.y1 < kThin; }
// Closed rectangles: touching counts as meeting.
bool meets(const Rect &a, const Rect &b) { return !(a.x2 < b.x1 || b.x2 < a.x1 || a.y2 < b.y1 || b.y2 < a.y1); }

double snap(double v) { return Yscale_remove_epsilon(v); }
// v - h on the grid: the centre of a wire of half width h whose side is at v.
double snap_h(double v, double h) { return Yscale_remove_epsilon(v - h) + h; }

void *layer_word(int layer) { return reinterpret_cast<void *>(static_cast<intptr_t>(layer)); }

// The work planes, by layer id; each made on first use.
struct Planes {
  std::vector<YTILEPLANE *> plane;
  explicit Planes(int layers) : plane(layers + 1, nullptr) {}
  ~Planes() {
    for (YTILEPLANE *p : plane)
      if (p) Ytile_free(p);
  }
  bool solid(const YTILE *t, int layer) const { return t->data == layer_word(layer); }
  void add_box(int layer, double x1, double y1, double x2, double y2) {
    if (layer < 1 || layer >= static_cast<int>(plane.size())) return;
    if (!plane[layer]) plane[layer] = _Ytile_init(nullptr, 0, 0, 0);
    YRECT r{kPlane * x1, kPlane * y1, kPlane * x2, kPlane * y2};
    Ytile_add(plane[layer], &r, layer_word(layer));
  }
};

YRECT everywhere() { return {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}; }

// The routing index of a layer id when it is a routing layer, else 0.
int routing_index(int layer) {
  if (!techG || layer < 1 || layer > techG->num_layers) return 0;
  int r = techG->index_of_layer[layer];
  return r >= 1 && r <= techG->num_routing ? r : 0;
}

// The width of net i on routing index r, internal units.
double net_width(int net, int r) {
  YNET *n = netarrayG && net >= 1 && net <= numnetsG ? netarrayG[net] : nullptr;
  return n && (n->flags & 0x2) ? special_net_width(net, r) : techG->width[r];
}

void add_path(Planes &planes, const RoutingObject *o, int code) {
  const RoutingWire &w = o->wire;
  double hw = w.width / 2;
  if (w.width < 0) hw = Yreadpar_width(Yreadpar_id2layer(w.layer)) / 2;
  for (int k = 2; k <= w.count; ++k) {
    double xlo = std::trunc(w.x[k - 1]), xhi = std::trunc(w.x[k]), ylo = std::trunc(w.y[k - 1]),
           yhi = std::trunc(w.y[k]);
    if (xlo > xhi) std::swap(xlo, xhi);
    if (ylo > yhi) std::swap(ylo, yhi);
    if (xlo == xhi) {
      xlo = std::trunc(xlo - hw), xhi = std::trunc(xhi + hw);
      if (code == YROUTING_WIRE_EXT) ylo = std::trunc(ylo - hw), yhi = std::trunc(yhi + hw);
    } else if (ylo == yhi) {
      ylo = std::trunc(ylo - hw), yhi = std::trunc(yhi + hw);
      if (code == YROUTING_WIRE_EXT) xlo = std::trunc(xlo - hw), xhi = std::trunc(xhi + hw);
    } else {
      Ymessage_print2(YMSG_ERROR, "centerline_add_path", "Unexpected case.\n");
    }
    if (xlo != xhi && ylo != yhi) planes.add_box(w.layer, xlo, ylo, xhi, yhi);
  }
}

void add_rect(Planes &planes, const RoutingObject *o) {
  const RoutingWire &w = o->wire;
  if (w.count < 2 || w.x[1] == w.x[2] || w.y[1] == w.y[2]) return;
  planes.add_box(w.layer, w.x[1], w.y[1], w.x[2], w.y[2]);
}

// Every solid area of the plane shrinks by s on each side: the space tiles,
// grown by s, are painted over a copy of the solid ones.
void shrink_plane(Planes &planes, int layer, double s) {
  YTILEPLANE *p = planes.plane[layer];
  if (!p) return;
  YTILEPLANE *q = _Ytile_init(nullptr, 0, 0, 0);
  YRECT all = everywhere();
  for (YTILE *t = Ytile_enumerate(p, &all, nullptr); t; t = Ytile_enumerate(p, &all, t))
    if (planes.solid(t, layer)) {
      YRECT r{t->x, t->y, t->tr->x, t->rt->y};
      Ytile_add(q, &r, t->data);
    }
  unsigned char flag = q->flag;
  q->flag = 0;
  auto clamp = [](double v) { return std::fmax(-YTILE_MAX, std::fmin(YTILE_MAX, v)); };
  for (YTILE *t = Ytile_enumerate(p, &all, nullptr); t; t = Ytile_enumerate(p, &all, t))
    if (!t->data) {
      YRECT r{clamp(t->x - s), clamp(t->y - s), clamp(t->tr->x + s), clamp(t->rt->y + s)};
      Ytile_add(q, &r, nullptr);
    }
  q->flag = flag;
  Ytile_free(p);
  planes.plane[layer] = q;
}

// The tiles still to be turned into wires, lowest bottom first; of two
// bottoms closer than kEps the later enumerated one comes first.
struct Pending {
  struct Entry {
    double y;
    long order;
    YTILE *tile;
  };
  struct Later {
    bool operator()(const Entry &a, const Entry &b) const {
      if (std::fabs(a.y - b.y) < kEps) return a.order < b.order;
      return a.y > b.y;
    }
  };
  std::priority_queue<Entry, std::vector<Entry>, Later> heap;
  std::unordered_set<YTILE *> tiles;
  void add(YTILE *t, long order) {
    heap.push({t->y, order, t});
    tiles.insert(t);
  }
  void remove(YTILE *t) { tiles.erase(t); }
  // The lowest tile still pending, or null.
  YTILE *lowest() {
    while (!heap.empty()) {
      YTILE *t = heap.top().tile;
      heap.pop();
      if (tiles.count(t)) return t;
    }
    return nullptr;
  }
};

// The graph of one traced figure: a node per tile end, an edge per tile.
struct Figure {
  struct Node {
    double x, y;
    YTILE *tile;  // the tile that made it
    std::vector<int> edges;
  };
  struct Edge {
    YTILE *tile;
    int a, b;
    int colour;
  };
  struct Before {
    bool operator()(const std::pair<double, double> &p, const std::pair<double, double> &q) const {
      if (std::fabs(p.first - q.first) >= kEps) return p.first < q.first;
      if (std::fabs(p.second - q.second) >= kEps) return p.second < q.second;
      return false;
    }
  };
  std::vector<Node> nodes;
  std::vector<Edge> edges;
  std::map<std::pair<double, double>, int, Before> at;
  std::unordered_set<YTILE *> has;

  int node(double x, double y, YTILE *t) {
    auto [it, fresh] = at.try_emplace({x, y}, static_cast<int>(nodes.size()));
    if (fresh) nodes.push_back({x, y, t, {}});
    return it->second;
  }
  // The tile as an edge between its two ends on the grid of half width h.
  std::pair<int, int> add_edge(YTILE *t, double h) {
    Rect r = rect_of(t);
    double ax, ay, bx, by;
    if (r.x2 - r.x1 < r.y2 - r.y1)
      ax = bx = (r.x1 + r.x2) / 2, ay = r.y1, by = r.y2;
    else
      ay = by = (r.y1 + r.y2) / 2, ax = r.x1, bx = r.x2;
    int a = node(snap_h(ax, h), snap_h(ay, h), t), b = node(snap_h(bx, h), snap_h(by, h), t);
    int e = static_cast<int>(edges.size());
    edges.push_back({t, a, b, 0});
    nodes[a].edges.push_back(e);
    nodes[b].edges.push_back(e);
    has.insert(t);
    return {a, b};
  }
  int far_end(int e, int from) const { return edges[e].a == from ? edges[e].b : edges[e].a; }
  void clear_colours() {
    for (Edge &e : edges) e.colour = 0;
  }
};

struct Path {
  std::vector<double> x, y;
};

// The first qualifying tile along C's top edge (right to left) or bottom
// edge (left to right), in the order asked; null when none qualifies.
YTILE *next_in_chain(const Planes &planes, int layer, const Figure &g, YTILE *c, const Rect *junction, bool top_first) {
  auto qualifies = [&](YTILE *t) {
    if (!planes.solid(t, layer) || g.has.count(t)) return false;
    Rect r = rect_of(t);
    return (!junction || !meets(r, *junction)) && thin(r);
  };
  Rect cr = rect_of(c);
  auto top = [&]() -> YTILE * {
    for (YTILE *t = c->rt; t->tr->x > cr.x1; t = t->bl)
      if (std::fmin(t->tr->x, cr.x2) - std::fmax(t->x, cr.x1) > 0 && qualifies(t)) return t;
    return nullptr;
  };
  auto bottom = [&]() -> YTILE * {
    for (YTILE *t = c->lb; t->x < cr.x2; t = t->tr)
      if (std::fmin(t->tr->x, cr.x2) - std::fmax(t->x, cr.x1) > 0 && qualifies(t)) return t;
    return nullptr;
  };
  YTILE *a = top_first ? top() : bottom();
  return a ? a : top_first ? bottom() : top();
}

// The end points of a traced path pulled onto the sides of the tiles they
// came from.
int modify_start_endpts(Path &p, const Figure::Node &first, const Figure::Node &last) {
  size_t n = p.x.size();
  if (n <= 2) return 0;
  auto nearer = [](double v, double lo, double hi) { return std::fabs(lo - v) < std::fabs(hi - v) ? lo : hi; };
  auto end = [&](size_t i, size_t j, const Figure::Node &node) {
    Rect r = rect_of(node.tile);
    if (std::fabs(p.x[i] - p.x[j]) < kEps)
      p.y[i] = snap(nearer(p.y[i], r.y1, r.y2));
    else if (std::fabs(p.y[i] - p.y[j]) < kEps)
      p.x[i] = snap(nearer(p.x[i], r.x1, r.x2));
    else
      Ymessage_print2(YMSG_ERROR, "centerline_modify_start_endpts", "Unexpected diagonal route from starting point.\n");
  };
  end(0, 1, first);
  end(n - 1, n - 2, last);
  return 1;
}

// Traces the chain of thin tiles through S into the path: 1 when a figure
// of several tiles was traced.
int extend_path(const Planes &planes, int layer, Pending &pending, YTILE *s, Path &path, double hw) {
  Figure g;
  Rect junction{};
  bool have_junction = false;
  bool added = false;
  for (bool top_first : {true, false}) {
    for (YTILE *c = s;;) {
      YTILE *a = next_in_chain(planes, layer, g, c, have_junction ? &junction : nullptr, top_first);
      if (!a) break;
      g.add_edge(a, hw);
      Rect cr = rect_of(c), ar = rect_of(a);
      junction = {std::fmax(cr.x1, ar.x1), ar.y1, std::fmin(cr.x2, ar.x2), ar.y2};
      have_junction = added = true;
      c = a;
    }
  }
  if (!added) return 0;
  const std::pair<int, int> start = g.add_edge(s, hw);
  auto is_start = [&start](int n) { return n == start.first || n == start.second; };
  // The source: the first one-edge node whose walk meets a start node.
  g.clear_colours();
  int source = -1;
  for (int n = 0; n < static_cast<int>(g.nodes.size()) && source < 0; ++n) {
    if (g.nodes[n].edges.size() != 1) continue;
    bool noted = false;
    for (int cur = n;;) {
      int last = -1;
      for (int e : g.nodes[cur].edges)
        if (g.edges[e].colour != 2) {
          g.edges[e].colour = 2;
          noted = noted || is_start(g.edges[e].a) || is_start(g.edges[e].b);
          last = e;
        }
      if (last < 0) break;
      cur = g.far_end(last, cur);
    }
    if (noted) source = n;
  }
  if (source < 0) {
    Ymessage_print2(YMSG_ERROR, "centerline_extend_path", "Could not find source of centerline figure.  Please report.\n");
    return 0;
  }
  g.clear_colours();
  path.x.clear(), path.y.clear();
  path.x.reserve(g.nodes.size()), path.y.reserve(g.nodes.size());
  int cur = source;
  for (;;) {
    path.x.push_back(g.nodes[cur].x);
    path.y.push_back(g.nodes[cur].y);
    int last = -1;
    for (int e : g.nodes[cur].edges)
      if (g.edges[e].colour != 2) {
        g.edges[e].colour = 2;
        pending.remove(g.edges[e].tile);
        last = e;
      }
    if (last < 0) break;
    cur = g.far_end(last, cur);
  }
  return modify_start_endpts(path, g.nodes[source], g.nodes[cur]);
}

void verify_gridpt(double v, double h, bool relative) {
  double c = relative ? snap_h(v, h) : snap(v);
  if (std::fabs(c - v) >= kEps) {
    char text[64];
    Ymessage_print2(YMSG_ERROR, "centerline_verify_gridpt", "Gridding problem with:%s\n",
                    Yscale_out_string(text, c / kPlane, 0));
  }
}

void verify_gridding(const Path &p, double h) {
  size_t n = p.x.size();
  if (n < 2) return;
  auto end = [&](size_t i, size_t j) {
    if (std::fabs(p.x[i] - p.x[j]) < kEps)
      verify_gridpt(p.x[i], h, true), verify_gridpt(p.y[i], h, false);
    else if (std::fabs(p.y[i] - p.y[j]) < kEps)
      verify_gridpt(p.x[i], h, false), verify_gridpt(p.y[i], h, true);
    else
      Ymessage_print2(YMSG_ERROR, "centerline_verify_gridding", "Unexpected diagonal line.  Please report.\n");
  };
  end(0, 1);
  for (size_t k = 1; k + 1 < n; ++k) verify_gridpt(p.x[k], h, true), verify_gridpt(p.y[k], h, true);
  end(n - 1, n - 2);
}

// The wire along the path: of the layer's width, or, for a band (its width
// in plane units), as wide as the band, with ends that reach only as far as
// those of a wire of the layer's width W, where the band's material ends.
void add_wire(RoutingGroup *group, const Path &p, int r, double band, double W) {
  RoutingObject *wire = Yrouting_wire_addto_group(group, techG->layer_of_index[r], YROUTING_WIRE_EXT);
  if (!wire) return;
  Yrouting_wire_width(wire, band < 0 ? -1 : band / kPlane);
  for (size_t k = 0; k < p.x.size(); ++k)
    if (band < 0)
      Yrouting_wire_pt(wire, p.x[k] / kPlane, p.y[k] / kPlane, 3);
    else
      Yrouting_wire_pt_ext(wire, p.x[k] / kPlane, p.y[k] / kPlane, W / 2 / kPlane);
}

// The figure holding tile T as one wire of routing index r.
void centerline_path(RoutingGroup *group, int net, const Planes &planes, int layer, Pending &pending, YTILE *t, int r,
                     double width) {
  Path path;
  Rect tr = rect_of(t);
  double dx = tr.x2 - tr.x1, dy = tr.y2 - tr.y1, h, band = -1;
  if (std::fmin(dx, dy) < kThin) {
    h = kPlane * net_width(net, r) / 2;
    if (!extend_path(planes, layer, pending, t, path, h)) {
      if (dx < kThin && dy > kThin) {
        double x = snap_h(tr.x1, h);
        path.x = {x, x}, path.y = {snap(tr.y1), snap(tr.y2)};
      } else if (dy < kThin && dx > kThin) {
        double y = snap_h(tr.y1, h);
        path.x = {snap(tr.x1), snap(tr.x2)}, path.y = {y, y};
      } else {
        Ymessage_print2(YMSG_ERROR, "centerline_path", "Unforeseen case.  Please report.\n");
        pending.remove(t);
        return;
      }
    }
  } else {
    double x1 = snap(tr.x1), y1 = snap(tr.y1), sx = snap(dx), sy = snap(dy), x2 = x1 + sx, y2 = y1 + sy;
    if (sx > sy) {
      h = (sy + width) / 2;
      double y = snap_h((y1 + y2) / 2, h);
      path.x = {x1, x2}, path.y = {y, y};
    } else {
      h = (sx + width) / 2;
      double x = snap_h((x1 + x2) / 2, h);
      path.x = {x, x}, path.y = {y1, y2};
    }
    // Material left wider than a sliver is a band of pieces laid side by
    // side, h its half width: it stays as wide as it is.
    band = 2 * h;
  }
  verify_gridding(path, h);
  add_wire(group, path, r, band, width);
  pending.remove(t);
}

// One net group: its paths and rectangles on routing layers out, their
// centerline wires in after the objects kept.
void convert_group(Planes &planes, YSET *layers, RoutingGroup *group, int net) {
  Yset_empty(layers);
  RoutingObject *kept = nullptr, *last = nullptr;
  for (RoutingObject *o = group->objects, *next; o; o = next) {
    next = o->next;
    int shape = o->flags & YROUTING_SHAPE_MASK;
    bool shape_wire = shape == YROUTING_WIRE || shape == YROUTING_WIRE_EXT || shape == YROUTING_RECT;
    // Shapes on other layers than the routing layers stay as they are.
    if (shape_wire && routing_index(o->wire.layer)) {
      if (shape == YROUTING_RECT)
        add_rect(planes, o);
      else
        add_path(planes, o, shape);
      Yset_add(layers, o->wire.layer);
      Yrouting_free_obj(o);
      continue;
    }
    o->next = nullptr;
    (last ? last->next : kept) = o;
    last = o;
  }
  group->objects = kept;
  Yrouting_group_init(group, last);
  for (int l = Yset_enumerate(layers, 1); l; l = Yset_enumerate(layers, 0))
    shrink_plane(planes, l, kPlane * net_width(net, routing_index(l)) / 2 - kSliver);
  for (int l = Yset_enumerate(layers, 1); l; l = Yset_enumerate(layers, 0)) {
    YTILEPLANE *p = planes.plane[l];
    if (!p) continue;
    int r = routing_index(l);
    double width = kPlane * net_width(net, r);
    Pending pending;
    YRECT all = everywhere();
    long order = 0;
    for (YTILE *t = Ytile_enumerate(p, &all, nullptr); t; t = Ytile_enumerate(p, &all, t))
      if (planes.solid(t, l)) pending.add(t, order++);
    while (YTILE *t = pending.lowest()) centerline_path(group, net, planes, l, pending, t, r, width);
    Ytile_empty(p);
  }
  Yrouting_group_cleanup();
}

}  // namespace

double special_net_width(int net, int r) {
  if (!techG || r < 1 || r > techG->num_routing) {
    Ymessage_print2(YMSG_ERROR, "special_net_width", "Layer out of bounds.  Please report.\n");
    return 0;
  }
  // The net's own widths are by layer id.
  int layer = techG->layer_of_index[r];
  YNETSIZE *size = net >= 1 && net <= numnetsG ? Ystructure_net_size(net, 0) : nullptr;
  if (size && size->width && layer >= 1 && layer <= Yreadpar_numlayers() && size->width[layer] > 0)
    return size->width[layer];
  return techG->width[r];
}

void convert_to_centerline_paths() {
  if (!techG || !YroutingG) return;
  int layers = Yreadpar_numlayers();
  Planes planes(layers);
  YSET *set = Yset_init(1, std::max(layers, 1));
  Yrouting_group_cleanup();
  for (RoutingArea *a = YroutingG; a; a = a->next)
    for (int i = 1; i <= numnetsG && i <= a->num_nets; ++i)
      for (RoutingGroup *g = a->nets[i]; g; g = g->next) convert_group(planes, set, g, i);
  Yset_free(set);
  // The store's current object may have been one of the shapes freed.
  Yrouting_storeG.object = Yrouting_storeG.wire = nullptr;
}
