// Centerline wiring: a net's metal painted into the temporary planes,
// shrunk to its middle, pin and via-pad areas erased, and what is left
// traced into paths (DEF wiring in a routing file, or Tcl list elements).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "maze.h"
#include "output.h"
#include "pins.h"
#include "rules.h"
#include "yhash.h"
#include "ymessage.h"

namespace {

constexpr double kTiny = 0.00001;
constexpr double kThin = 100;  // a tile thinner than this is a wire's middle
constexpr double kPlane = 8796093022208.0;  // 2^43
const YRECT kAll{-kPlane, -kPlane, kPlane, kPlane};

TILEDATA *data_of(YTILE *t) { return static_cast<TILEDATA *>(t->data); }
YRECT rect_of(YTILE *t) { return {t->x, t->y, t->tr->x, t->rt->y}; }
double snap(double v) { return Yscale_remove_epsilon(v); }
double snap_half(double v, double h) { return Yscale_remove_epsilon(v - h) + h; }

// Where the paths of one net go.
struct Output {
  FILE *file = nullptr;
  Tcl_Interp *interp = nullptr;
  int options = 0;
  bool written = false;  // something of the net is in the file

  void routed() {
    if (file && !written) fputs("  + ROUTED\n", file);
    written = true;
  }
};

// A number in the caller's units followed by a blank (Tcl mode).
std::string user(double v) {
  char buffer[64];
  return Yscale_out_string(buffer, v, YSCALE_BLANK_AFTER);
}

struct Path {
  std::vector<double> x, y;
  double width = 0;
  void add(double px, double py) { x.push_back(px), y.push_back(py); }
};

// ---- The path graph of centerline_extend_path ----

struct Node {
  double x, y;
  YTILE *tile;
  std::vector<int> edges;
};
struct Edge {
  int a, b;
  YTILE *tile;
  bool coloured = false;
};
struct Graph {
  std::vector<Node> nodes;
  std::vector<Edge> edges;

  int node(double x, double y, YTILE *tile) {
    for (size_t i = 0; i < nodes.size(); i++)
      if (std::fabs(nodes[i].x - x) < kTiny && std::fabs(nodes[i].y - y) < kTiny) return static_cast<int>(i);
    nodes.push_back({x, y, tile, {}});
    return static_cast<int>(nodes.size()) - 1;
  }
  bool has(YTILE *tile) const {
    return std::any_of(edges.begin(), edges.end(), [tile](const Edge &e) { return e.tile == tile; });
  }
  void add_tile(YTILE *tile, double h) {
    YRECT r = rect_of(tile);
    int a, b;
    if (r.x2 - r.x1 < r.y2 - r.y1) {
      double mx = snap_half((r.x1 + r.x2) / 2, h);
      a = node(mx, snap_half(r.y1, h), tile), b = node(mx, snap_half(r.y2, h), tile);
    } else {
      double my = snap_half((r.y1 + r.y2) / 2, h);
      a = node(snap_half(r.x1, h), my, tile), b = node(snap_half(r.x2, h), my, tile);
    }
    edges.push_back({a, b, tile});
    nodes[a].edges.push_back(static_cast<int>(edges.size()) - 1);
    nodes[b].edges.push_back(static_cast<int>(edges.size()) - 1);
  }
  int uncoloured_edge(int n) const {
    for (int e : nodes[n].edges)
      if (!edges[e].coloured) return e;
    return -1;
  }
  int other(int e, int n) const { return edges[e].a == n ? edges[e].b : edges[e].a; }
};

bool thin(YTILE *t) {
  YRECT r = rect_of(t);
  return r.x2 - r.x1 < kThin || r.y2 - r.y1 < kThin;
}

bool meets(const YRECT &a, const YRECT &b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

// The next thin tile of the wire above (right to left) or below (left to
// right) the current one.
YTILE *next_tile(YTILE *cur, bool top, const Graph &g, const YRECT *overlap) {
  YRECT c = rect_of(cur);
  auto fits = [&](YTILE *t) { return t->data && !g.has(t) && !(overlap && meets(rect_of(t), *overlap)) && thin(t); };
  if (top) {
    for (YTILE *t = cur->rt; t && t->tr->x > c.x1; t = t->bl)
      if (fits(t)) return t;
  } else {
    for (YTILE *t = cur->lb; t && t->x < c.x2; t = t->tr)
      if (fits(t)) return t;
  }
  return nullptr;
}

void walk(Graph &g, YTILE *start, bool top_first, double h) {
  YTILE *cur = start;
  YRECT overlap{};
  bool have_overlap = false;
  for (;;) {
    YTILE *next = next_tile(cur, top_first, g, have_overlap ? &overlap : nullptr);
    if (!next) next = next_tile(cur, !top_first, g, have_overlap ? &overlap : nullptr);
    if (!next) return;
    g.add_tile(next, h);
    YRECT a = rect_of(cur), b = rect_of(next);
    overlap = {std::max(a.x1, b.x1), b.y1, std::min(a.x2, b.x2), b.y2};
    have_overlap = true;
    cur = next;
  }
}

// One end of a path moved to the nearer end of its tile.
void modify_endpoint(Path &p, size_t end, size_t neighbour, YTILE *tile) {
  YRECT r = rect_of(tile);
  if (std::fabs(p.x[end] - p.x[neighbour]) < kTiny) {
    double y = p.y[end];
    p.y[end] = snap(std::fabs(y - r.y1) < std::fabs(y - r.y2) ? r.y1 : r.y2);
  } else if (std::fabs(p.y[end] - p.y[neighbour]) < kTiny) {
    double x = p.x[end];
    p.x[end] = snap(std::fabs(x - r.x1) < std::fabs(x - r.x2) ? r.x1 : r.x2);
  } else {
    Ymessage_print(YMSG_ERROR, "centerline_modify_start_endpts", "Unexpected diagonal route from starting point.\n");
  }
}

// The wire through the start tile and the thin tiles that follow it;
// fewer than three points is no path.
Path extend_path(YTILE *start, double h, std::vector<YTILE *> &work) {
  Graph g;
  g.add_tile(start, h);
  walk(g, start, true, h);
  walk(g, start, false, h);
  Path path;
  int a = g.edges[0].a, b = g.edges[0].b;
  int source = -1;
  for (size_t n = 0; n < g.nodes.size() && source < 0; n++) {
    if (g.nodes[n].edges.size() != 1) continue;
    // Along the uncoloured edges from n to a node of the start tile.
    for (int at = static_cast<int>(n), prev_edge = -1;;) {
      if (at == a || at == b) {
        source = static_cast<int>(n);
        break;
      }
      int next_edge = -1;
      for (int e : g.nodes[at].edges)
        if (e != prev_edge) next_edge = e;
      if (next_edge < 0 || g.nodes[at].edges.size() > 2) break;
      at = g.other(next_edge, at);
      prev_edge = next_edge;
    }
  }
  if (source < 0) {
    Ymessage_print(YMSG_ERROR, "centerline_extend_path", "Could not find source of centerline figure.  Please report.\n");
    return path;
  }
  int last = source;
  for (int at = source;;) {
    path.add(g.nodes[at].x, g.nodes[at].y);
    last = at;
    int e = g.uncoloured_edge(at);
    if (e < 0) break;
    g.edges[e].coloured = true;
    work.erase(std::remove(work.begin(), work.end(), g.edges[e].tile), work.end());
    at = g.other(e, at);
  }
  if (path.x.size() < 3) return Path{};
  modify_endpoint(path, 0, 1, g.nodes[source].tile);
  modify_endpoint(path, path.x.size() - 1, path.x.size() - 2, g.nodes[last].tile);
  return path;
}

void verify_gridpt(double v, double h) {
  double s = h > 0 ? snap_half(v, h) : snap(v);
  if (std::fabs(s - v) >= kTiny) {
    char buffer[64];
    Ymessage_print2(YMSG_ERROR, "centerline_verify_gridpt", "Gridding problem with:%s\n",
                    Yscale_out_string(buffer, s, 0));
  }
}

// An end point: across its segment with the half width, along it plainly.
void verify_end(const Path &p, size_t i, size_t j, double h) {
  bool vertical = std::fabs(p.x[i] - p.x[j]) < kTiny;
  verify_gridpt(p.x[i], vertical ? h : 0);
  verify_gridpt(p.y[i], vertical ? 0 : h);
}

void verify_gridding(const Path &p, double h) {
  size_t n = p.x.size();
  if (n < 2) return;
  if (std::fabs(p.x[0] - p.x[1]) >= kTiny && std::fabs(p.y[0] - p.y[1]) >= kTiny) {
    Ymessage_print(YMSG_ERROR, "centerline_verify_gridding", "Unexpected diagonal line.  Please report.\n");
    return;
  }
  verify_end(p, 0, 1, h);
  for (size_t i = 1; i + 1 < n; i++) verify_gridpt(p.x[i], h), verify_gridpt(p.y[i], h);
  verify_end(p, n - 1, n - 2, h);
}

void write_path(Output &out, const Path &p, int layer) {
  const char *name = router_layer_name(layer);
  if (out.interp) {
    std::string element;
    for (size_t i = 0; i < p.x.size(); i++) element += user(p.x[i]) + user(p.y[i]);
    element += "WIDTH " + user(p.width) + name + " " + "METAL";
    Tcl_AppendElement(out.interp, element.c_str());
    return;
  }
  FILE *fp = out.file;
  std::string text;
  bool first = !out.written;
  out.routed();
  text = first ? std::string("\t") + name : std::string("\tNEW ") + name;
  long count = static_cast<long>(text.size());
  fputs(text.c_str(), fp);
  char x[64], y[64];
  for (size_t i = 0; i < p.x.size(); i++) {
    if (count > 60) {
      fputs("\n\t", fp);
      count = 0;
    }
    std::string point = " (";
    if (i > 0 && std::fabs(p.x[i] - p.x[i - 1]) < 0.000001)
      point += std::string(" * ") + Yscale_out_string(y, p.y[i] / 100, YSCALE_BLANK_AFTER);
    else if (i > 0 && std::fabs(p.y[i] - p.y[i - 1]) < 0.000001)
      point += std::string(Yscale_out_string(x, p.x[i] / 100, YSCALE_BLANK_BEFORE)) + " * ";
    else
      point += std::string(Yscale_out_string(x, p.x[i] / 100, YSCALE_BLANK_BEFORE)) +
               Yscale_out_string(y, p.y[i] / 100, YSCALE_BLANK_BEFORE);
    point += (out.options & CENTERLINE_MAGIC) ? " 0 )" : " )";
    fputs(point.c_str(), fp);
    count += static_cast<long>(point.size());
  }
  fputs("\n", fp);
}

// A shrunk tile wider across than a wire's middle strip (twice the grid) is
// metal wider than the wire, as where two wires of the net run side by side;
// one narrower is a stub of a wire, as between a via pad and a pin one grid
// step apart.  A path of the routing file has no width of its own, so the
// region goes out as paths of the wire width side by side across it, each
// centred on the grid and the outer two at its edges (a stub as one path at
// its far edge); false for a wire's own strip.
bool wide_region(Output &out, int layer, double x1, double y1, double x2, double y2, double w) {
  double g = router_tech()->mgrid > 0 ? router_tech()->mgrid : 1;
  bool horizontal = x2 - x1 > y2 - y1;
  double lo = horizontal ? y1 : x1, hi = horizontal ? y2 : x2;
  if (std::fabs(hi - lo - 2 * g) <= kTiny) return false;
  for (double c = std::min(lo + g, hi);; c = std::min(c + w, hi - g)) {
    Path p;
    p.width = w;
    if (horizontal)
      p.add(x1, c), p.add(x2, c);
    else
      p.add(c, y1), p.add(c, y2);
    verify_gridding(p, w / 2);
    write_path(out, p, layer);
    if (c >= hi - g - kTiny) break;
  }
  return true;
}

void centerline_path(Output &out, YTILE *start, int layer, double w, std::vector<YTILE *> &work) {
  work.erase(std::remove(work.begin(), work.end(), start), work.end());
  if (layer > router_tech()->nrouting) {
    Ymessage_print(YMSG_ERROR, "centerline_path", "Only routing layers may be processed.\n");
    return;
  }
  double h = w / 2;
  YRECT r = rect_of(start);
  double dx = r.x2 - r.x1, dy = r.y2 - r.y1;
  Path path;
  if (std::min(dx, dy) < kThin) {
    path = extend_path(start, h, work);
    if (path.x.size() < 3) {
      path = Path{};
      if (dx < kThin && dy > kThin) {
        double x = snap_half(r.x1, h);
        path.add(x, snap(r.y1)), path.add(x, snap(r.y2));
      } else if (dy < kThin && dx > kThin) {
        double y = snap_half(r.y1, h);
        path.add(snap(r.x1), y), path.add(snap(r.x2), y);
      } else {
        Ymessage_print(YMSG_ERROR, "centerline_path", "Unforeseen case.  Please report.\n");
        return;
      }
    }
    path.width = snap(w);
  } else {
    double x1 = snap(r.x1), y1 = snap(r.y1), x2 = snap(r.x2), y2 = snap(r.y2);
    if (out.file && wide_region(out, layer, x1, y1, x2, y2, w)) return;
    path.width = std::min(snap(dx), snap(dy)) + w;
    if (dx > dy) {
      double ym = snap_half((y1 + y2) / 2, path.width / 2);
      path.add(x1, ym), path.add(x2, ym);
    } else {
      double xm = snap_half((x1 + x2) / 2, path.width / 2);
      path.add(xm, y1), path.add(xm, y2);
    }
  }
  verify_gridding(path, h);
  write_path(out, path, layer);
}

// The text of one via shape placed at the via's centre (Tcl mode).
std::string via_shape_text(const ViaRectangle &s, double cx, double cy, int layer) {
  double w = s.x2 - s.x1, h = s.y2 - s.y1;
  double x1 = cx + s.x1, y1 = cy + s.y1, x2 = cx + s.x2, y2 = cy + s.y2;
  std::string text;
  if (std::fabs(w - h) < kTiny)
    text = user((x1 + x2) / 2) + user((y1 + y2) / 2) + "WIDTH " + user(w);
  else if (w > h)
    text = user(x1 + h / 2) + user((y1 + y2) / 2) + user(x2 - h / 2) + user((y1 + y2) / 2) + "WIDTH " + user(h);
  else
    text = user((x1 + x2) / 2) + user(y1 + w / 2) + user((x1 + x2) / 2) + user(y2 - w / 2) + "WIDTH " + user(w);
  return text + router_layer_name(layer) + " VIA";
}

// The net's vias: written, and their pads erased from the metal.
void centerline_vias(Output &out, int cut) {
  RouterTech *t = router_tech();
  double g = t->mgrid;
  struct Found {
    RouterVia *via;
    double x, y;
  };
  std::vector<Found> vias;
  YRECT all = kAll;
  for (YTILE *tile = Ytile_enumerate(tmp2_tilesG[cut], &all, nullptr); tile;
       tile = Ytile_enumerate(tmp2_tilesG[cut], &all, tile)) {
    if (!tile->data || data_of(tile)->flags <= 15) continue;
    RouterVia *via = via_type(cut, data_of(tile)->flags, 1);
    double x, y;
    if (via && find_via_center(tile, via, &x, &y)) vias.push_back({via, x, y});
  }
  for (const Found &f : vias) {
    for (auto [pad, layer] : {std::pair{f.via->lower_rect, f.via->lower}, std::pair{f.via->upper_rect, f.via->upper}}) {
      double x1 = snap(f.x + pad.x1), y1 = snap(f.y + pad.y1);
      YRECT r{x1 - g, y1 - g, x1 + (pad.x2 - pad.x1) + g, y1 + (pad.y2 - pad.y1) + g};
      if (layer >= 1 && layer <= t->nlayers) Ytile_add(tmp2_tilesG[layer], &r, nullptr);
    }
    double x = f.x - ((f.via->flags & RVIA_X_CENTRED) ? f.via->x_shift : 0);
    double y = f.y - ((f.via->flags & RVIA_Y_CENTRED) ? f.via->y_shift : 0);
    if (out.file) {
      out.routed();
      fprintf(out.file, "\tVIA %s ( ", f.via->name);
      output_number(out.file, x);
      output_number(out.file, y);
      fputs(")\n", out.file);
    } else if (out.options & CENTERLINE_TCL_SHORT_VIAS) {
      Tcl_AppendElement(out.interp, (user(x) + user(y) + "VIANAME " + f.via->name).c_str());
    } else {
      Tcl_AppendElement(out.interp, via_shape_text(f.via->lower_rect, f.x, f.y, f.via->lower).c_str());
      Tcl_AppendElement(out.interp, via_shape_text(f.via->cut_rect, f.x, f.y, f.via->cut).c_str());
      Tcl_AppendElement(out.interp, via_shape_text(f.via->upper_rect, f.x, f.y, f.via->upper).c_str());
    }
  }
}

// The pin areas of the net erased from the centerlines.
void centerline_cut_pins(int net, int options) {
  RouterTech *t = router_tech();
  double g = t->mgrid;
  bool covers = (vmodeG & VMODE_COVER_PINS_OUT) != 0;
  for (YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext) {
    RouterGpin *p = rpin(pin);
    if (p->rflags2 & RPIN_TAKEN_OUT) continue;
    for (int k = 1; k <= p->ntiles; k++) {
      PinTile &pt = p->tiles[k];
      if (!pt.data) continue;
      int layer = pt.data->layer;
      YRECT r = pt.rect;
      bool cover = p->cover_bits && (p->cover_bits[(k - 1) / 32] >> ((k - 1) % 32) & 1);
      if (cover && !covers) {
        YRECT inner{r.x1 + g, r.y1 + g, r.x2 - g, r.y2 - g};
        bool own = true;
        for (YTILE *tile = Ytile_enumerate(rtilesG[layer], &inner, nullptr); tile && own;
             tile = Ytile_enumerate(rtilesG[layer], &inner, tile))
          own = tile->data && data_of(tile)->net == net;
        if (!own) continue;
      }
      if ((options & CENTERLINE_MAGIC) && layer <= t->nrouting) {
        double s = t->half_width[layer] - g;
        if (s > 0) r = {r.x1 + s, r.y1 + s, r.x2 - s, r.y2 - s};
      }
      if (r.x2 > r.x1 && r.y2 > r.y1) Ytile_add(tmp2_tilesG[layer], &r, nullptr);
    }
  }
}

// The half widths a routing layer's metal is shrunk by.
void half_widths(int net, int layer, double *hx, double *hy) {
  RouterTech *t = router_tech();
  if (netarrayG[net]->flags & 0x2) {
    *hx = special_net_width(net, layer) / 2, *hy = special_net_width_vert(net, layer) / 2;
  } else if (t->alt_width_on && t->alt_width_on[layer]) {
    *hx = t->alt_half_width[layer], *hy = t->alt_half_width_vert[layer];
  } else {
    *hx = t->half_width[layer], *hy = t->half_width_vert[layer];
  }
  // What is left is a strip of twice the grid; without a manufacturing
  // grid, of two internal units.
  double grid = t->mgrid > 0 ? t->mgrid : 1;
  *hx -= grid, *hy -= grid;
}

double wire_width(int net, int layer) {
  RouterTech *t = router_tech();
  if (netarrayG[net]->flags & 0x2) return special_net_width(net, layer);
  if (t->alt_width_on && t->alt_width_on[layer]) return t->alt_width[layer];
  return t->width[layer];
}

}  // namespace

int centerline_trace(void *output, int net, YHASH *tiles, int options) {
  RouterTech *t = router_tech();
  Output out;
  out.options = options;
  if (tiles)
    out.file = static_cast<FILE *>(output);
  else
    out.interp = static_cast<Tcl_Interp *>(output);
  for (int l = 1; l <= t->nlayers; l++) Ytile_empty(tmp_tilesG[l]), Ytile_empty(tmp2_tilesG[l]);
  // 2. The net's metal into both temporary planes.
  std::vector<int> used;
  YHASH *groups = nullptr;
  auto paint = [&](YTILE *tile) {
    TILEDATA *d = data_of(tile);
    if (!d || d->net != net) return;
    YRECT r;
    Ytile_rect_orient(rtilesG[d->layer], tile, &r);
    TILEDATA *paint_data = d;
    if (d->layer <= t->nrouting)
      paint_data = tiledata(((options & CENTERLINE_PIN_METAL) && (d->flags & TD_PIN)) ? 0x10 : 0x11, d->layer, net);
    Ytile_add(tmp_tilesG[d->layer], &r, paint_data);
    Ytile_add(tmp2_tilesG[d->layer], &r, paint_data);
    if (std::find(used.begin(), used.end(), d->layer) == used.end()) used.push_back(d->layer);
  };
  if (tiles) {
    for (void *v = Yhash_enumerate(tiles, 1); v; v = Yhash_enumerate(tiles, 0)) paint(static_cast<YTILE *>(v));
  } else if ((groups = trace_net_routesG(netarrayG[net], net, nullptr, 0))) {
    for (void *gv = Yhash_enumerate(groups, 1); gv; gv = Yhash_enumerate(groups, 0)) {
      auto *group = static_cast<YHASH *>(gv);
      for (void *v = Yhash_enumerate(group, 1); v; v = Yhash_enumerate(group, 0)) paint(static_cast<YTILE *>(v));
    }
    for (void *gv = Yhash_enumerate(groups, 1); gv; gv = Yhash_enumerate(groups, 0)) Yhash_free(static_cast<YHASH *>(gv));
    Yhash_free(groups);
  }
  std::sort(used.begin(), used.end());
  // 3. Shrunk to the middle of the wires.
  for (int l : used) {
    double hx = 0, hy = 0;
    if (l <= t->nrouting) half_widths(net, l, &hx, &hy);
    width_process_shrink(tmp_tilesG[l], tmp2_tilesG[l], hx, hy);
    if (!(options & CENTERLINE_KEEP_FULL)) Ytile_empty(tmp_tilesG[l]);
  }
  if (options & CENTERLINE_PLANES_ONLY) return 0;
  // 5-6. Pin areas and vias.
  centerline_cut_pins(net, options);
  for (int l : used)
    if (l > t->nrouting) centerline_vias(out, l);
  // 7. Paths, layer by layer.
  for (int l : used) {
    if (l > t->nrouting) continue;
    double w = wire_width(net, l);
    std::vector<YTILE *> work;
    YRECT all = kAll;
    for (YTILE *tile = Ytile_enumerate(tmp2_tilesG[l], &all, nullptr); tile;
         tile = Ytile_enumerate(tmp2_tilesG[l], &all, tile))
      if (tile->data) work.push_back(tile);
    while (!work.empty()) {
      YTILE *start = work.front();
      for (YTILE *tile : work)
        if (tile->y <= start->y + kTiny) start = tile;
      centerline_path(out, start, l, w, work);
    }
    Ytile_empty(tmp2_tilesG[l]);
  }
  // 8. The planes are left empty.
  for (int l = 1; l <= t->nlayers; l++) {
    Ytile_empty(tmp_tilesG[l]), Ytile_empty(tmp2_tilesG[l]);
    if (vtmp_tilesG && vtmp_tilesG[l]) Ytile_empty(vtmp_tilesG[l]);
  }
  return 0;
}
