// Feed obstacles: on every layer that carries over-the-cell feeds, the
// keepouts of the instances and the ports of their non-feed pins, bloated
// by the layer's spacing, and the prerouted wiring and its vias likewise,
// in one tile plane per layer; a feed port that meets one cannot carry a
// net through its row.  A feed cell the rows' legalisation leaves on
// prerouted metal changes places with a neighbour.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fhunlap.h"
#include "groute.h"
#include "rules.h"
#include "structure.h"
#include "ybuster.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yrow.h"
#include "yscale.h"
#include "ytile.h"
#include "ytrans.h"

namespace {

constexpr double kTolerance = 1.0;

struct OBSTACLES {
  std::vector<YTILEPLANE *> planes;  // per routing index
  std::vector<char> marked;          // per routing index
  bool exist = false;
  // The prerouted metal among them, painted into planes of its own too
  // while `prerouting` is set, per routing index.
  std::vector<YTILEPLANE *> prerouted;
  bool prerouted_exist = false;
  bool prerouting = false;
};
OBSTACLES obstaclesG;

double spacing(int index) { return techG && techG->spacing ? techG->spacing[index] : 0; }
double half_width(int index) { return techG && techG->half_width ? techG->half_width[index] : 0; }

void paint(std::vector<YTILEPLANE *> &planes, int index, YRECT r) {
  YTILEPLANE *&plane = planes[index];
  if (!plane) plane = _Ytile_init(nullptr, 0, 0, 0);
  Ytile_add(plane, &r, reinterpret_cast<void *>(1));
}

void add_rect(int index, YRECT r) {
  if (r.x2 - r.x1 <= 0 || r.y2 - r.y1 <= 0) return;
  paint(obstaclesG.planes, index, r);
  obstaclesG.exist = true;
  if (!obstaclesG.prerouting) return;
  paint(obstaclesG.prerouted, index, r);
  obstaclesG.prerouted_exist = true;
}

YRECT bloat(YRECT r, double by) { return {r.x1 - by, r.y1 - by, r.x2 + by, r.y2 + by}; }

// The point of a model offset placed with the instance.
void place(YINST *inst, double dx, double dy, double *x, double *y) {
  int px, py;
  orient_offset(static_cast<int>(inst->x), static_cast<int>(inst->y), static_cast<int>(dx), static_cast<int>(dy),
                inst->orient, &px, &py);
  *x = px, *y = py;
}

YRECT normal(YRECT r) {
  return {std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
}

void keepout_obstacles(YINST *inst) {
  for (YKEEPOUT *k = inst->model->keepouts; k; k = k->next) {
    const int index = routing_index(k->layer);
    if (index < 1 || !obstaclesG.marked[index]) continue;
    std::vector<YRECT> rects;
    if (k->flags & 1) {
      std::string context = std::string(" (model:") + inst->model->name + " version:" +
                            (inst->model->version_name ? inst->model->version_name : "") + " keepout on layer:" +
                            (Yreadpar_id2layer(k->layer) ? Yreadpar_id2layer(k->layer) : "") + ") ";
      if (!placed_polygon(inst, k->poly->x, k->poly->y, k->poly->count, context, &rects)) continue;
    } else {
      double l = k->rect->x1, b = k->rect->y1, r = k->rect->x2, t = k->rect->y2;
      Ytranslatef2(&l, &b, &r, &t, static_cast<YORIENT>(inst->orient));
      rects.push_back(normal({l + inst->x, b + inst->y, r + inst->x, t + inst->y}));
    }
    for (YRECT r : rects) {
      r = {Yscale_remove_epsilon(r.x1), Yscale_remove_epsilon(r.y1), Yscale_remove_epsilon(r.x2),
           Yscale_remove_epsilon(r.y2)};
      if (k->flags & 2) {
        const double s = spacing(index);
        if (!(k->flags & 4))
          r = bloat(r, s);
        else if (r.x2 - r.x1 < r.y2 - r.y1)
          r.x1 -= s, r.x2 += s;
        else
          r.y1 -= s, r.y2 += s;
      }
      add_rect(index, r);
    }
  }
}

// The rectangles of a port placed with the instance: its polygon, or the
// square of half size `half` around its first point.
bool port_rects(YINST *inst, const YMPIN *pin, const YPORT *port, double half, std::vector<YRECT> *out) {
  if (port->numpts > 3) {
    std::string context = std::string(" (model:") + inst->model->name + " version:" +
                          (inst->model->version_name ? inst->model->version_name : "") + " unused pin:" + pin->name +
                          " port:" + (port->name ? port->name : "") + ") ";
    return placed_polygon(inst, port->x, port->y, port->numpts, context, out);
  }
  if (port->numpts < 1 || half < 0.00001) return true;
  double x, y;
  place(inst, port->x[1], port->y[1], &x, &y);
  out->push_back({x - half, y - half, x + half, y + half});
  return true;
}

// Each placed shape of a port on a routing layer `want` takes: its own
// outline, or the square of the layer's half width around its point, and
// its further geometry.
void each_shape(YINST *inst, const YMPIN *pin, const YPORT *port, const std::function<bool(int)> &want,
                const std::function<void(int, const YRECT &)> &f) {
  const int index = routing_index(port->layer);
  if (index >= 1 && want(index)) {
    std::vector<YRECT> rects;
    // A port whose outline fails the check is reported (with its model
    // and pin) and passed over; the rest of the design still counts.
    port_rects(inst, pin, port, half_width(index), &rects);
    for (const YRECT &r : rects) f(index, r);
  }
  for (YPGEOM *g = port->pgeom; g; g = g->next) {
    const int gi = routing_index(g->layer);
    if (gi < 1 || !want(gi)) continue;
    std::vector<YRECT> rects;
    if (g->kind == 1) {
      for (int i = 1; i <= g->count; i++) {
        double l = g->rect[i].x1, b = g->rect[i].y1, r = g->rect[i].x2, t = g->rect[i].y2;
        Ytranslatef2(&l, &b, &r, &t, static_cast<YORIENT>(inst->orient));
        rects.push_back(normal({l + inst->x, b + inst->y, r + inst->x, t + inst->y}));
      }
    } else {
      std::string context = std::string(" (model:") + inst->model->name + " pin:" + pin->name + ") ";
      placed_polygon(inst, g->x, g->y, g->count, context, &rects);
    }
    for (const YRECT &r : rects) f(gi, r);
  }
}

void port_obstacles(YINST *inst) {
  trans_init(inst);
  for (YMPIN *pin = inst->model->pins; pin; pin = pin->next) {
    if ((pin->type & 0xf) == 8) continue;
    // A port made on a cell edge is where routing reaches the pin, not
    // metal: the shape it stands for is what a feed must keep clear of
    // (an edge copy would reach into the abutting row).
    for (YPORT *port = pin->ports; port; port = port->next)
      if (port_usable(port))
        each_shape(inst, pin, real_port(port), [](int index) { return obstaclesG.marked[index] != 0; },
                   [](int index, const YRECT &r) { add_rect(index, bloat(r, spacing(index))); });
  }
}

bool blocked_at(const std::vector<YTILEPLANE *> &planes, int index, const YRECT &r) {
  if (index < 1 || index >= static_cast<int>(planes.size()) || !planes[index]) return false;
  YRECT area = r;
  for (YTILE *t = Ytile_enumerate(planes[index], &area, nullptr); t; t = Ytile_enumerate(planes[index], &area, t))
    if (t->data) return true;
  return false;
}

// The rectangles of a feed port as the verification tests them: shrunk
// by the tolerance, a point port the square of half a wire less it.
std::vector<YRECT> feed_port_rects(YINST *inst, YMPIN *pin, YPORT *port) {
  std::vector<YRECT> rects, out;
  trans_init(inst);
  port_rects(inst, pin, port, half_width(routing_index(port->layer)) - kTolerance, &rects);
  for (YRECT r : rects) {
    if (port->numpts > 3) r = bloat(r, -kTolerance);
    if (r.x2 > r.x1 && r.y2 > r.y1) out.push_back(r);
  }
  return out;
}

// Whether a port of a feed pin the cell carries for a net meets prerouted
// metal (a supply's, never the net's own, as a cell pin may be).
bool net_feed_on_prerouting(YINST *inst) {
  for (YGPIN *pin = inst->pins; pin; pin = pin->next) {
    if (!pin->mpin || (pin->mpin->type & 0xf) != 8) continue;
    for (YPORT *port = pin->mpin->ports; port; port = port->next) {
      if (!port_usable(port)) continue;
      const int index = routing_index(port->layer);
      for (const YRECT &r : feed_port_rects(inst, pin->mpin, port))
        if (blocked_at(obstaclesG.prerouted, index, r)) return true;
    }
  }
  return false;
}

bool slidable(YINST *inst) {
  return inst->cls >= 0 && !compactor_fixed(inst) && !(inst->flags & FHINST_DOUBLE_HEIGHT) &&
         !(inst->flags2 & (FHINST_SHARED_LOW | FHINST_SHARED_HIGH));
}

// Two neighbours of a row change places within the span they cover
// together, the gap between them kept; done twice it undoes itself.
void exchange(YINST *low, YINST *high, const YBLOCK *row) {
  const double lo = FHunlap_along(low, row) + FHunlap_rel_lo(low, row);
  const double hi = FHunlap_along(high, row) + FHunlap_rel_hi(high, row);
  FHunlap_set_along(high, row, lo - FHunlap_rel_lo(high, row));
  FHunlap_set_along(low, row, hi - FHunlap_rel_hi(low, row));
  ++Ystructure_inst_changesG;
}

// Moves cells[i] `steps` places towards `dir` by exchanges with its
// neighbours; answers whether that frees its feed without blocking a feed
// of a cell it passes, else undoes the moves.
bool slide_feed_cell(std::vector<YINST *> &cells, size_t i, int dir, int steps, const YBLOCK *row) {
  const long last = static_cast<long>(i) + dir * steps;
  if (last < 0 || last >= static_cast<long>(cells.size())) return false;
  size_t at = i;
  for (int k = 0; k < steps; k++) {
    const size_t next = at + dir;
    if (!slidable(cells[next])) break;
    dir > 0 ? exchange(cells[at], cells[next], row) : exchange(cells[next], cells[at], row);
    std::swap(cells[at], cells[next]);
    at = next;
  }
  bool freed = at == static_cast<size_t>(last) && !net_feed_on_prerouting(cells[at]);
  for (size_t k = i; freed && k != at; k += dir) freed = !net_feed_on_prerouting(cells[k]);
  if (freed) return true;
  for (; at != i; at -= dir) {
    const size_t back = at - dir;
    dir > 0 ? exchange(cells[back], cells[at], row) : exchange(cells[at], cells[back], row);
    std::swap(cells[at], cells[back]);
  }
  return false;
}

}  // namespace

// The rectangles of a polygon placed with the instance; false when it
// fails the check (reported under `context`).
bool placed_polygon(YINST *inst, const double *x, const double *y, int n, const std::string &context,
                    std::vector<YRECT> *out) {
  Ybuster_init();
  for (int i = 1; i <= n; i++) {
    double px, py;
    place(inst, x[i], y[i], &px, &py);
    Ybuster_addpt(px, py);
  }
  Ybuster_reorder();
  if (!Ybuster_verify(context.c_str())) return false;
  for (YBUSTBOX *b = Ybuster(); b; b = Ybuster())
    out->push_back({b->pt[1].x, b->pt[1].y, b->pt[3].x, b->pt[3].y});
  return true;
}

void each_port_shape(YINST *inst, const YMPIN *pin, const YPORT *port, const std::function<bool(int)> &want,
                     const std::function<void(int, const YRECT &)> &f) {
  if (!port_usable(port)) return;
  each_shape(inst, pin, port, want, f);
  // An edge port stands for the pin's own shape, whose metal is there too.
  if (const YPORT *real = real_port(port); real != port) each_shape(inst, pin, real, want, f);
}


void build_feed_obstacles() {
  free_feed_obstacles();
  const int layers = techG ? techG->num_routing : 0;
  obstaclesG.planes.assign(layers + 1, nullptr);
  obstaclesG.prerouted.assign(layers + 1, nullptr);
  obstaclesG.marked.assign(layers + 1, 0);
  bool any = false;
  for (const OTCLAYER &l : otc_feed_layersG) {
    const int index = l.disabled ? 0 : routing_index(l.layer);
    if (index >= 1 && index <= layers) obstaclesG.marked[index] = 1, any = true;
  }
  if (!any) return;
  auto each = [](YINST *inst) {
    if (!inst || !inst->model) return;
    trans_init(inst);
    keepout_obstacles(inst);
    port_obstacles(inst);
  };
  for (int i = 1; i <= numinstsG; i++) each(instarrayG[i]);
  each(pin_pseudo_inst());
  // The prerouted wiring (the supply's stripes among it) is metal over the
  // cells as much as their own ports are.
  obstaclesG.prerouting = true;
  if (ICprerouting_inst() != pin_pseudo_inst()) each(ICprerouting_inst());
  // Its vias make no pins, but their pads are metal on the feed layers too.
  each_prerouted_via_metal([](int index, const YRECT &r, int) {
    if (obstaclesG.marked[static_cast<size_t>(index)]) add_rect(index, bloat(r, spacing(index)));
  });
  obstaclesG.prerouting = false;
}

void free_feed_obstacles() {
  for (auto *planes : {&obstaclesG.planes, &obstaclesG.prerouted})
    for (YTILEPLANE *p : *planes)
      if (p) Ytile_free(p);
  obstaclesG = OBSTACLES{};
}

int feed_obstacles_exist() { return obstaclesG.exist; }

int check_feed_obstacle(double x, double y, int layer) {
  const int index = routing_index(layer);
  const double h = half_width(index) - kTolerance;
  return blocked_at(obstaclesG.planes, index, {x - h, y - h, x + h, y + h});
}

int check_feed_port(YINST *inst, YMPIN *, YPORT *port) {
  if (reserved_layer(port->layer)) return 1;
  trans_init(inst);
  int x, y;
  port_global_pos(port, static_cast<int>(inst->x), static_cast<int>(inst->y), inst->orient, &x, &y);
  return check_feed_obstacle(x, y, port->layer);
}

std::vector<YRECT> feed_pin_shapes(YINST *inst, YMPIN *pin) {
  std::vector<YRECT> shapes;
  for (YPORT *port = pin->ports; port; port = port->next)
    if (port_usable(port))
      for (const YRECT &r : feed_port_rects(inst, pin, port))
        shapes.push_back(bloat(r, spacing(routing_index(port->layer)) / 2));
  return shapes;
}

int verify_fdport_obstacles(YINST *inst, YMPIN *pin, YPORT *port, YRECT *where, int *layer) {
  const int index = routing_index(port->layer);
  for (const YRECT &r : feed_port_rects(inst, pin, port))
    if (blocked_at(obstaclesG.planes, index, r)) return *where = r, *layer = index, 1;
  return 0;
}

void verify_fd_obstacles() {
  build_feed_obstacles();
  if (!obstaclesG.exist) return;
  for (int net = 1; net <= numnetsG; net++)
    for (YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext) {
      if (!pin->inst || !pin->mpin || (pin->mpin->type & 0xf) != 8) continue;
      // An over-the-cell feed pin's ports lie where the pin stands along
      // the row, not at its instance's place at the row's centre.
      YINST placed = *pin->inst;
      if (otc_fixed_pin(pin)) {
        const bool v = placed.row >= 1 && placed.row <= numRowsG && row_vertical(barrayG[placed.row]);
        (v ? placed.y : placed.x) = otc_along(pin);
      }
      for (YPORT *port = pin->mpin->ports; port; port = port->next) {
        YRECT r;
        int layer;
        if (!port_usable(port) || !verify_fdport_obstacles(&placed, pin->mpin, port, &r, &layer)) continue;
        char a[64], b[64], c[64], d[64];
        Ymessage_print2(YMSG_ERROR, "verify_feed_obstacles", "pin on net %d has a problem @ (%s %s) (%s %s) on layer:%d.\n",
                        net, Yscale_out_string(a, r.x1, 0), Yscale_out_string(b, r.y1, 0), Yscale_out_string(c, r.x2, 0),
                        Yscale_out_string(d, r.y2, 0), layer);
        break;
      }
    }
  free_feed_obstacles();
}

void move_feed_cells_off_prerouting() {
  if (!row_treesG) return;
  // A few neighbours either way clear a via pad's width of cells.
  constexpr int kMostSteps = 8;
  // The planes are built when a feed cell carries a net, not before.
  bool built = false, any = false;
  for (int r = 1; r <= numRowsG && (!built || obstaclesG.prerouted_exist); r++) {
    YRBTREE *tree = row_treesG[r];
    if (!tree) continue;
    std::vector<YINST *> cells = FHunlap_row_cells(tree);
    bool moved = false;
    // A feed cell held on the metal by a neighbour held there too may go
    // once that neighbour has gone: the row is gone over again while one
    // goes.  A pass that frees one leaves fewer there (a move that puts
    // any feed on metal is undone), so the passes end.
    for (bool again = true; again;) {
      again = false;
      for (size_t i = 0; i < cells.size(); i++) {
        // Only feed cells move for their feeds: a logic cell's own feed
        // pins have other places to go (feed combing).
        if (cells[i]->model->type != YMODEL_FEED || !cells[i]->pins || !slidable(cells[i])) continue;
        if (!built) build_feed_obstacles(), built = true;
        if (!obstaclesG.prerouted_exist) break;
        if (!net_feed_on_prerouting(cells[i])) continue;
        bool freed = false;
        for (int steps = 1; steps <= kMostSteps && !freed; steps++)
          freed = slide_feed_cell(cells, i, 1, steps, barrayG[r]) || slide_feed_cell(cells, i, -1, steps, barrayG[r]);
        again |= freed;
      }
      moved |= again;
    }
    if (!moved) continue;
    Yrbtree_resort(tree);
    for (YINST *inst : cells)
      for (YGPIN *pin = inst->pins; pin; pin = pin->next) calc_pin_pos(pin);
    any = true;
  }
  if (any) recalc_pin_ports();
  if (built) free_feed_obstacles();
}
