// What the window shows of the cells' connections: the ports of model
// pins with their secondary geometry, the pins of the nets, feedthrough and
// freeway pins, the feeds each row uses, and the cells' keepouts.
#include <algorithm>
#include <cmath>

#include "driver.h"
#include "graphics.h"
#include "groute.h"
#include "model.h"
#include "pictrel.h"
#include "ymst.h"
#include "yrbtree.h"
#include "yrow.h"
#include "yrules.h"
#include "ystructure.h"
#include "ystructure_net.h"
#include "ytrans.h"
#include "fhunlap.h"

namespace {

// A layer id of the layers that is switched off.
bool layer_hidden(int id) { return id >= 1 && id <= Yreadpar_numlayers() && !layer_drawn(id); }

// A polygon given in a cell's frame (points 1..n), drawn with the cell
// placed at (x, y) in its orientation.
void draw_placed_polygon(double x, double y, int orient, const double *xs, const double *ys, int n, int color,
                         const char *label) {
  ICarb_init();
  for (int i = 1; i <= n; i++) {
    double px, py;
    place_point(x, y, orient, xs[i], ys[i], &px, &py);
    ICarb_addpt(px, py);
  }
  _ICdrawArb(color, label);
}

// A rectangle given in a cell's frame, drawn likewise.
void draw_placed_rect(double x, double y, int orient, const YRECT &r, int color) {
  double x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2;
  Ytranslatef2(&x1, &y1, &x2, &y2, orient);
  _ICdrawRect(x1 + x, y1 + y, x2 + x, y2 + y, color, nullptr);
}

// The port's secondary geometry on visible layers, in their colours.
void draw_port_geometry(const YPORT *port, double x, double y, int orient) {
  for (const YPGEOM *g = port->pgeom; g; g = g->next) {
    if (layer_hidden(g->layer)) continue;
    const int color = layer_color(g->layer);
    if (g->kind == 1) {
      for (int i = 1; i <= g->count; i++) draw_placed_rect(x, y, orient, g->rect[i], color);
    } else if (g->count > 0) {
      const int fill = ICarb_fill(1);
      draw_placed_polygon(x, y, orient, g->x, g->y, g->count, color, nullptr);
      ICarb_fill(fill);
    }
  }
}

// An over-the-cell pin's mark: a square in its layer's colour.
void draw_pin_mark(int x, int y, int layer, const char *label) {
  const int color = layer >= 1 && layer <= Yreadpar_numlayers() ? layer_color(layer) : 2;
  const int m = pin_mark_size;
  _ICdrawRect(x - m, y - m, x + m, y + m, color, label);
}

// Where the model pin's port stands with the cell placed at its rounded
// position in its orientation.
void mpin_global_pos(const YINST *inst, const YPORT *port, int *x, int *y) {
  trans_init(inst);
  port_global_pos(port, static_cast<int>(std::rint(inst->x)), static_cast<int>(std::rint(inst->y)), inst->orient, x, y);
}

// The 1-based number of a usable port of the model pin, 0 for another.
int usable_number(const YMPIN *mpin, const YPORT *port) {
  const std::vector<YPORT *> &ports = usable_ports(mpin);
  auto it = std::find(ports.begin(), ports.end(), port);
  return it == ports.end() ? 0 : static_cast<int>(it - ports.begin()) + 1;
}

// The pin's ports that stand somewhere, marked or drawn, into the tree.
// `where` gives each port's point.
template <class Where>
void draw_pin_ports(YGPIN *pin, Where where) {
  if (!pin->mpin) return;
  const char *label = drawLabelG ? pin->mpin->name : nullptr;
  for (YPORT *port = pin->mpin->ports; port; port = port->next) {
    if (layer_hidden(port->layer)) continue;
    int x, y;
    if (!where(port, &x, &y)) continue;
    if (otc_pin(pin) || !pin->inst)
      draw_pin_mark(x, y, port->layer, label);
    else
      draw_port(port, pin->inst->x, pin->inst->y, pin->inst->orient);
    Ymst_addpt(x, y);
  }
}

bool on_drawn_net(int net) { return !(draw_switches & DRAW_NETS) || net_drawn(net); }

// The ports of a model pin of a cell, with a tree over them in colour 6.
void draw_model_pin_ports(const YMPIN *mpin, double x, double y, int orient) {
  Ymst_clear();
  for (const YPORT *port = mpin->ports; port; port = port->next) {
    if (layer_hidden(port->layer)) continue;
    double px, py;
    int dx, dy;
    port_offset(port, &dx, &dy);
    place_point(x, y, orient, dx, dy, &px, &py);
    draw_port(port, x, y, orient);
    Ymst_addpt(px, py);
  }
  Ymst_draw();
}

}  // namespace

void draw_port(const YPORT *port, double x, double y, int orient) {
  if (layer_hidden(port->layer)) return;
  if (port->layer) {
    const int color = layer_color(port->layer);
    const char *label = drawLabelG ? port->name : nullptr;
    if (port->numpts > 3) {
      draw_placed_polygon(x + (Ytrans_xflagG ? 1 : 0), y, orient, port->x, port->y, port->numpts, color, label);
    } else if (port->numpts > 0) {
      double px, py;
      place_point(x + (Ytrans_xflagG ? 1 : 0), y + (Ytrans_yflagG ? 1 : 0), orient, port->x[1], port->y[1], &px,
            &py);
      const int r = routing_index(port->layer);
      const double half = std::max(1.0, std::rint(0.5 * (r ? techG->width[r] : 0.0)));
      _ICdrawRect(px - half, py - half, px + half, py + half, color, label);
    }
  }
  draw_port_geometry(port, x, y, orient);
}

void draw_pins() {
  Ymst_color(8);
  for (int n = 1; n <= numnetsG; n++) {
    if (!on_drawn_net(n)) continue;
    const bool global = netarrayG[n]->flags & NET_NO_ROUTE;
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      if (p->inst && p->inst->model && (p->inst->model->type & ~CELL_TYPE_GROUP_BITS) == 0x40000) continue;
      Ymst_clear();
      draw_pin_ports(p, [&](const YPORT *port, int *x, int *y) {
        const int k = port_kind6(port) ? 0 : usable_number(p->mpin, port);
        if (k && !global) {
          find_port_pos(p, k, x, y);
        } else if (k || !(is_steiner(p) || (p->mpin->type & 0x70))) {
          if (!p->inst) return false;
          mpin_global_pos(p->inst, port, x, y);
        } else {
          *x = pgpin(p)->x, *y = pgpin(p)->y;
        }
        return true;
      });
      Ymst_color(p->mpin && p->mpin->type == 8 ? 6 : 8);
      Ymst_draw();
    }
  }
  Ymst_color(4);
}

void draw_feed_pins() {
  Ymst_color(6);
  for (int n = 1; n <= numnetsG; n++) {
    if (netarrayG[n]->flags & NET_NO_ROUTE) continue;
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      if (!p->mpin || (p->mpin->type != 8 && p->mpin->type != 0x20)) continue;
      Ymst_clear();
      draw_pin_ports(p, [&](const YPORT *port, int *x, int *y) {
        const int k = usable_number(p->mpin, port);
        if (!k) return false;
        if (!port_kind6(port)) {
          find_port_pos(p, k, x, y);
        } else {
          if (!p->inst) return false;
          mpin_global_pos(p->inst, port, x, y);
        }
        return true;
      });
      Ymst_draw();
    }
  }
  Ymst_color(4);
}

void draw_row_feeds() {
  Ymst_color(6);
  for (int row = 1; row <= numRowsG; row++) {
    for (const FREEFEED &f : find_used_row_feeds(row)) {
      if (!f.inst || !f.mpin) continue;
      draw_model_pin_ports(f.mpin, f.x, f.inst->y, f.inst->orient);
    }
  }
  Ymst_color(4);
}

namespace {

void draw_cell_keepouts(const YINST *inst) {
  const double x = std::rint(inst->x), y = std::rint(inst->y);
  for (const YKEEPOUT *k = inst->model->keepouts; k; k = k->next) {
    if (k->layer && layer_hidden(k->layer)) continue;
    const int color = layer_color(k->layer);
    if (k->flags & YKEEPOUT_POLYGON)
      draw_placed_polygon(x, y, inst->orient, k->poly->x, k->poly->y, k->poly->count, color, nullptr);
    else
      draw_placed_rect(x, y, inst->orient, *k->rect, color);
  }
}

bool placed(const YINST *inst) { return inst && inst->model && (inst->flags & 3) != 2 && std::rint(inst->y) != -1000001; }

void draw_cell_ports(const YINST *inst) {
  for (const YMPIN *m = inst->model->pins; m; m = m->next)
    for (const YPORT *port = m->ports; port; port = port->next) draw_port(port, inst->x, inst->y, inst->orient);
}

}  // namespace

void draw_keepouts() {
  for (int i = 1; i <= numinstsG; i++)
    if (placed(instarrayG[i])) draw_cell_ports(instarrayG[i]);
  each_explicit_feed([](YINST *f) {
    if (placed(f)) draw_cell_ports(f);
  });
  // The cells of the rows, then every instance after the standard cells.
  for (int i = 1; i <= numinstsG; i++) {
    const YINST *inst = instarrayG[i];
    if (placed(inst) && (i > numstdG || inst->row > 0)) draw_cell_keepouts(inst);
  }
}
