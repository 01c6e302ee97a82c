// Pin access of a cell's ports: each signal pin is offered ports on the
// cell's top and bottom edges, over the columns that lead there from its
// shapes past the other pins and the keepouts; ports still off the edges
// are copied onto the nearer edge; a cell whose pin cannot be reached from
// above or below is widened by a feed cell on that side.
#include <algorithm>
#include <cmath>
#include <vector>

#include "driver.h"
#include "model.h"
#include "rules.h"
#include "ygeometry.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yscale.h"
#include "ytechno.h"

int single_point_warningsG, boundary_warningsG;
std::unordered_map<const YPORT *, const YPORT *> edge_portsG;

namespace {

constexpr double kFlat = 1e-5;  // edges whose ends differ less in y are horizontal

struct Point {
  double x, y;
};

int layer_index(int layer) { return routing_index(layer > 0 ? layer : first_routing_layer()); }
double layer_width(int layer) { return layer_index(layer) > 0 ? techG->width[layer_index(layer)] : 0.0; }
bool on_edge(double y, double edge) { return std::fabs(y - edge) < kFlat; }

// The outline of a shape port in its own order (a two-point port is the
// rectangle of its corners, lower left first, clockwise).
std::vector<Point> outline(const YPORT *port) {
  std::vector<Point> pts;
  if (port->numpts == 2) {
    const double x1 = std::min(port->x[1], port->x[2]), x2 = std::max(port->x[1], port->x[2]);
    const double y1 = std::min(port->y[1], port->y[2]), y2 = std::max(port->y[1], port->y[2]);
    pts = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
  } else {
    for (int i = 1; i <= port->numpts; i++) pts.push_back({port->x[i], port->y[i]});
  }
  return pts;
}

// The square a single-point port stands for: its layer's width around the
// point, each side on a whole unit (the first nine that are not are warned
// of, the tenth tells how to avoid them).
YRECT point_square(const YMODEL *version, const YMPIN *pin, const YPORT *port) {
  const double h = layer_width(port->layer) / 2;
  double c[4] = {port->x[1] - h, port->y[1] - h, port->x[1] + h, port->y[1] + h};
  for (double &v : c) {
    if (v == std::rint(v)) continue;
    if (++single_point_warningsG < 10) {
      Ymessage_print2(YMSG_WARNING, "process_model_pin", "Single point port needs a larger internal scale. Model:%s pin:%s\n",
                      version->name, pin->name);
    } else if (single_point_warningsG == 10) {
      Ymessage_print(YMSG_WARNING, "process_model_pin", "Too many warning messages.   Now silent.\n");
      Ymessage_print(YMSG_WARNING, "process_model_pin", "To remove the warning messages add\n");
      Ymessage_print2(YMSG_WARNING, "process_model_pin", "scale %.0f\n", 10 * Yscale_get());
      Ymessage_print(YMSG_WARNING, "process_model_pin", "at the very beginning of the RULES section of the .par file.\n\n");
    }
    v = std::rint(v);
  }
  return {c[0], c[1], c[2], c[3]};
}

void rect_obstacle(YGEOMETRY *geometry, const YRECT &r, int keep) {
  if (keep)
    Ygeometry_rect(geometry, r.x1, r.y1, r.x2, r.y2);
  else
    Ygeometry_erase_rect(geometry, r.x1, r.y1, r.x2, r.y2);
}

void polygon_obstacle(YGEOMETRY *geometry, const std::vector<Point> &pts, int keep) {
  Ygeometry_new_obj(geometry, YGEOM_POLYGON);
  for (const Point &p : pts) Ygeometry_add_pt(geometry, p.x, p.y);
  Ygeometry_obj_end(geometry, keep);
}

std::vector<Point> points(const double *x, const double *y, int n) {
  std::vector<Point> pts;
  for (int i = 1; i <= n; i++) pts.push_back({x[i], y[i]});
  return pts;
}

// Adds the port's shape to the obstacle geometry (keep 1) or takes it out
// again (keep 0).
void port_obstacle(YGEOMETRY *geometry, const YMODEL *version, const YMPIN *pin, const YPORT *port, int keep) {
  if (port->layer <= 0 || port->layer > geometry->layers || port->numpts < 1) return;
  Ygeometry_layer(geometry, port->layer);
  if (port->numpts == 1)
    rect_obstacle(geometry, point_square(version, pin, port), keep);
  else
    polygon_obstacle(geometry, outline(port), keep);
}

// The same for the port's further shapes on routing layers: a pin's metal
// is all of them, and a column across any of them leads into that net.
void shapes_obstacle(YGEOMETRY *geometry, const YPORT *port, int keep) {
  for (const YPGEOM *g = port->pgeom; g; g = g->next) {
    if (!is_routing_layer(g->layer) || g->layer > geometry->layers) continue;
    Ygeometry_layer(geometry, g->layer);
    if (g->kind == 1)
      for (int i = 1; i <= g->count; i++) rect_obstacle(geometry, g->rect[i], keep);
    else
      polygon_obstacle(geometry, points(g->x, g->y, g->count), keep);
  }
}

bool selected(const YMPIN *pin, int flags) { return !(flags & 1) || pin->type < 5; }

// The obstacles of a version: the selected pins' ports and their further
// shapes on routing layers, and the keepouts.
YGEOMETRY *obstacle_geometry(const YMODEL *version, int flags) {
  YGEOMETRY *geometry = Ygeometry_start(nullptr, techG->num_layers, 0);
  for (const YMPIN *pin = version->pins; pin; pin = pin->next) {
    if (!selected(pin, flags)) continue;
    for (const YPORT *port = pin->ports; port; port = port->next) {
      if (is_routing_layer(port->layer)) port_obstacle(geometry, version, pin, port, 1);
      shapes_obstacle(geometry, port, 1);
    }
  }
  for (const YKEEPOUT *k = version->keepouts; k; k = k->next) {
    if (k->layer <= 0 || k->layer > geometry->layers) continue;
    Ygeometry_layer(geometry, k->layer);
    if (k->flags & YKEEPOUT_POLYGON) {
      polygon_obstacle(geometry, points(k->poly->x, k->poly->y, k->poly->count), 1);
    } else if (k->rect && std::fabs(k->rect->x2 - k->rect->x1) >= kFlat &&
               std::fabs(k->rect->y2 - k->rect->y1) >= kFlat) {
      Ygeometry_rect(geometry, k->rect->x1, k->rect->y1, k->rect->x2, k->rect->y2);
    }
  }
  return geometry;
}

// Whether the column over [lo, hi] from y to the edge is free of
// obstacles.  On a pin layer or a vertical layer the whole column must be
// free; on another layer, widened by the spacing, only its first pitch.
bool column_free(YGEOMETRY *geometry, int layer, double lo, double hi, double y, double edge) {
  if (!(rmodeG & RMODE_CHECK_PIN_ACCESS)) return true;
  if (layer <= 0) layer = first_routing_layer();
  const int index = routing_index(layer);
  if (index <= 0 || layer > geometry->layers) return true;
  double y2 = edge;
  if (!is_pin_layer(layer) && !(techG->direction[index] & 2)) {
    lo -= techG->spacing[index], hi += techG->spacing[index];
    const double pitch = techG->pitch[index];
    y2 = edge > y ? std::min(edge, y + pitch) : std::max(edge, y - pitch);
  }
  if (std::fabs(y2 - y) < kFlat) return true;  // the shape reaches the edge: nothing lies between
  YRECT area{lo, std::min(y, y2), hi, std::max(y, y2)};
  YTILEPLANE *plane = Ygeometry_layer_plane(geometry, layer);
  for (YTILE *t = plane ? Ytile_enumerate(plane, &area, nullptr) : nullptr; t; t = Ytile_enumerate(plane, &area, t))
    if (t->data) return false;
  return true;
}

// One edge's pass over a usable port: the free columns from its shape to
// the edge (top: the horizontal edges running with increasing x; bottom:
// with decreasing x), merged; over the longest the port gets an access port
// one layer width tall centred on the edge.  Answers whether it did.
bool edge_access(YGEOMETRY *geometry, const YMODEL *version, YPORT *port, bool top, double edge,
                 std::vector<std::pair<YPORT *, const YPORT *>> &added) {
  YINTERVAL *candidates = Yinterval_init(nullptr, nullptr);
  auto candidate = [&](double lo, double hi, double y) {
    if (column_free(geometry, port->layer, lo, hi, y, edge)) Yinterval_insert2(candidates, lo, hi, port);
  };
  if (port->numpts == 1) {
    const double h = layer_width(port->layer) / 2;
    candidate(port->x[1] - h, port->x[1] + h, port->y[1] + (top ? h : -h));
  } else {
    const std::vector<Point> pts = outline(port);
    const size_t n = pts.size();
    for (size_t i = 0; i < n; i++) {
      const Point &a = pts[i], &b = pts[(i + 1) % n];
      if (std::fabs(a.y - b.y) >= kFlat) continue;
      const bool rising = b.x > a.x, falling = b.x < a.x;
      if (i + 1 == n && top && rising) {
        Ymessage_print2(YMSG_ERROR, "process_model_pins", "Unexpected port topology for port:%s in model:%s\n",
                        port->name ? port->name : "", version->name);
        continue;
      }
      if (top ? rising : falling) candidate(std::min(a.x, b.x), std::max(a.x, b.x), a.y);
    }
  }
  YINTERVAL *merged = Yinterval_compact(candidates);
  double best_lo = 0, best_hi = 0, lo, hi;
  for (void *d = Yinterval_enumerate2(merged, 1, &lo, &hi); d; d = Yinterval_enumerate2(merged, 0, &lo, &hi))
    if (hi - lo > best_hi - best_lo) best_lo = lo, best_hi = hi;
  Yinterval_free(merged, nullptr, nullptr);
  Yinterval_free(candidates, nullptr, nullptr);
  if (best_hi - best_lo <= 0) return false;
  ignored_portsG.insert(port);
  const double h = layer_width(port->layer) / 2;
  YPORT *access = Ystructure_port_copy(nullptr, port, 0);
  set_port_rect(access, {best_lo, edge - h, best_hi, edge + h});
  added.emplace_back(access, port);
  return true;
}

// Appends the made ports (each with the shape it stands for) to the pin.
void append_ports(YMPIN *pin, const std::vector<std::pair<YPORT *, const YPORT *>> &ports) {
  YPORT **tail = &pin->ports;
  while (*tail) tail = &(*tail)->next;
  for (auto [made, origin] : ports) {
    *tail = made, tail = &made->next;
    edge_portsG[made] = origin;
  }
}

// The reference height of a port: the middle of its points' extent.
double port_centre_y(const YPORT *port) {
  if (port->numpts < 1) return 0;
  const auto [lo, hi] = std::minmax_element(port->y + 1, port->y + port->numpts + 1);
  return (*lo + *hi) / 2;
}

double port_centre_x(const YPORT *port) {
  if (port->numpts < 1) return 0;
  const auto [lo, hi] = std::minmax_element(port->x + 1, port->x + port->numpts + 1);
  return (*lo + *hi) / 2;
}

}  // namespace

void assign_pin_access(YMODEL *version, int flags) {
  const PMODEL &m = pmodel(version);
  const double left = m.box[0], right = m.box[1], bottom = m.box[2], top = m.box[3];
  const bool pad = base_type(version) == YMODEL_PAD;
  YGEOMETRY *geometry = obstacle_geometry(version, flags);
  int last_side = 0;  // side-access bit of the last port examined, 0 before any
  for (YMPIN *pin = version->pins; pin; pin = pin->next) {
    if (!selected(pin, flags)) continue;
    // The pin's unused and further shapes do not stand in its own way.
    std::vector<YPORT *> usable, unused;
    for (YPORT *port = pin->ports; port; port = port->next) {
      if (port_usable(port))
        usable.push_back(port);
      else if (port->layer > 0)
        unused.push_back(port);
    }
    for (YPORT *port : unused) port_obstacle(geometry, version, pin, port, 0);
    for (const YPORT *port = pin->ports; port; port = port->next) shapes_obstacle(geometry, port, 0);
    bool top_access = false, bottom_access = false, reached = false;
    std::vector<std::pair<YPORT *, const YPORT *>> added;
    for (YPORT *port : usable) {
      const double cy = port_centre_y(port);
      if (on_edge(cy, bottom) || on_edge(cy, top)) {
        (on_edge(cy, bottom) ? bottom_access : top_access) = true;
        reached = true;
        continue;
      }
      const double cx = port_centre_x(port);
      if (umodeG & UMODE_SIDE_PINS) last_side = cx - left <= right - cx ? 4 : 8;
      top_access |= edge_access(geometry, version, port, true, top, added);
      if (!pad) bottom_access |= edge_access(geometry, version, port, false, bottom, added);
      reached |= top_access || bottom_access;
    }
    for (const YPORT *port = pin->ports; port; port = port->next) shapes_obstacle(geometry, port, 1);
    append_ports(pin, added);
    for (YPORT *port : unused) port_obstacle(geometry, version, pin, port, 1);
    if (reached) continue;
    Ymessage_print2(YMSG_WARNING, "process_model_pins", "No pin access for pin:%s of model:%s\n", pin->name,
                    version->name);
    Ymessage_print(YMSG_WARNING, "process_model_pins", "This will cause poor detailed-routing performance.\n");
    if (umodeG & UMODE_SIDE_PINS) version->feed_flags |= last_side;
  }
  Ygeometry_free(geometry);
}

int fix_side_pin_access(YMODEL *version, int expand) {
  if (!(version->feed_flags & (4 | 8))) return 0;
  YMODEL *feed = find_feed(1);
  if (!feed) return 0;
  const int w = expand ? pmodel(feed).width : -pmodel(feed).width;
  PMODEL &m = pmodel(version);
  YBOUN *b = version->boundary;
  if (version->feed_flags & 4) {
    m.width += w, m.box[0] -= w;
    if (b && b->count >= 2) b->x[1] -= w, b->x[2] -= w;
    if (!m.tiles.empty()) m.tiles[0].left -= w;
  }
  if (version->feed_flags & 8) {
    m.width += w, m.box[1] += w;
    if (b && b->count >= 4) b->x[3] += w, b->x[4] += w;
    if (!m.tiles.empty()) m.tiles[0].right += w;
  }
  return 1;
}

void correct_port_boundary(YMODEL *version) {
  if (base_type(version) > 64) return;
  const PMODEL &m = pmodel(version);
  const double bottom = m.box[2], top = m.box[3];
  const bool otc = rmodeG & RMODE_OVER_THE_CELL;
  for (YMPIN *pin = version->pins; pin; pin = pin->next) {
    if (otc && otc_model_pin(pin)) continue;
    std::vector<std::pair<YPORT *, const YPORT *>> copies;
    for (YPORT *port = pin->ports; port; port = port->next) {
      if (otc && !port_usable(port)) continue;
      if (port->flags & YPORT_UNEQUIV) rmodeG |= RMODE_UNEQUIV_PORTS;
      const double cy = port_centre_y(port);
      // A shape out of use (off the routing layers, a conductor) is not
      // offered again as a copy.
      if (pin->type >= 5 || !port_usable(port) || on_edge(cy, bottom) || on_edge(cy, top)) continue;
      if ((rmodeG & RMODE_PORT_WARNINGS) && !otc) {
        if (++boundary_warningsG < 100)
          Ymessage_print2(YMSG_WARNING, "init_pin", "Port:%s in model:%s not on model boundary for stdcell mode. Correcting...\n",
                          port->name ? port->name : "", version->name);
        else if (boundary_warningsG == 100)
          Ymessage_print(YMSG_WARNING, "init_pin", "Too many boundary warnings. Now silent.\n");
      }
      ignored_portsG.insert(port);
      YPORT *copy = Ystructure_port_copy(nullptr, port, 0);
      const double dy = (top - cy < cy - bottom ? top : bottom) - cy;
      for (int i = 1; i <= copy->numpts; i++) copy->y[i] += dy;
      copies.emplace_back(copy, port);
    }
    append_ports(pin, copies);
  }
}
