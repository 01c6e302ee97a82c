// The design view of the translator's window: the window that frames the
// placed design, and the drawing of its die, core, rows, instance
// boundaries and the routing of the shown nets, layer by layer.
//
// The routing is read from the routing store at each redraw, so what the
// routing commands change since the view was entered shows at once and no
// object freed by them is ever reached from a stale index.
#include <algorithm>
#include <cstdio>
#include <vector>
#include <cfloat>
#include <cmath>

#include "pictrel.h"
#include "sapad.h"
#include "shell.h"
#include "structure.h"
#include "window.h"
#include "yrouting.h"
#include "yrow.h"
#include "yrules.h"
#include "yrules_store.h"
#include "yscale.h"
#include "ytrans.h"

namespace {

constexpr double kAxis = 17592186044416.0;  // 2^44

bool meets(const double *view, double x1, double y1, double x2, double y2) {
  return !view || (x2 >= view[0] && x1 <= view[2] && y2 >= view[1] && y1 <= view[3]);
}

bool net_shown(int net) { return net >= 1 && net <= numnetsG && (netarrayG[net]->display & 0x4); }

void outline(double x1, double y1, double x2, double y2, int colour) {
  _ICdrawLine(x1, y1, x2, y1, colour, nullptr);
  _ICdrawLine(x2, y1, x2, y2, colour, nullptr);
  _ICdrawLine(x2, y2, x1, y2, colour, nullptr);
  _ICdrawLine(x1, y2, x1, y1, colour, nullptr);
}

// Outlines of rectangles the user did not give are dashed.
void pad_outline(const double *r, int colour, int given_bit) {
  const int style = ICcolor_line_style(colour, (SApad_modeG & given_bit) ? 0 : 1);
  outline(r[0], r[2], r[1], r[3], colour);
  ICcolor_line_style(colour, style);
}

void die_core_axis(const GraphicsContext &gc) {
  if ((gmodeG & GMODE_DIE) && gc.die_color && SAdieG[0] != SAdieG[1])
    pad_outline(SAdieG, gc.die_color, 4);
  if (gmodeG & GMODE_AXIS) {
    _ICdrawLine(0, -kAxis, 0, kAxis, 1, nullptr);
    _ICdrawLine(-kAxis, 0, kAxis, 0, 1, nullptr);
  }
  if ((gmodeG & GMODE_CORE) && SAcoreG[0] != SAcoreG[1]) {
    pad_outline(SAcoreG, 9, 1);
    if (SApadringG[0] != SApadringG[1]) pad_outline(SApadringG, 4, 2);
  }
}

void draw_rows(const double *view) {
  for (int i = 1; barrayG && i <= numRowsG; i++) {
    const YBLOCK *row = barrayG[i];
    if (meets(view, row->left, row->bottom, row->right, row->top))
      _ICdrawRect(row->left, row->bottom, row->right, row->top, 1, nullptr);
  }
}

int boundary_colour(const YINST *inst) {
  if (inst == gc_object_init()->highlight_inst) return 8;
  const int type = inst->model ? inst->model->type : 0;
  return type == 4 ? 6 : type == 128 ? 10 : 7;
}

void draw_instance(int index, YINST *inst, const double *view) {
  double x1, y1, x2, y2;
  Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
  if (!meets(view, x1, y1, x2, y2) || !(gmodeG & GMODE_BOUNDARY)) return;
  char label[1100];
  if (draw_labelG) snprintf(label, sizeof label, "C%d:%.1000s", index, inst->name);
  const YBOUN *boundary = inst->model ? inst->model->boundary : nullptr;
  if (!boundary || boundary->count < 1) return;
  // Each model point placed by the instance's orientation.
  const int fill = ICarb_fill(0);
  ICarb_init();
  for (int i = 1; i <= boundary->count; i++) {
    double px, py;
    Ytrans_point(boundary->x[i], boundary->y[i], inst->orient, &px, &py);
    ICarb_addpt(std::trunc(inst->x + px), std::trunc(inst->y + py));
  }
  _ICdrawArb(boundary_colour(inst), draw_labelG ? label : nullptr);
  ICarb_fill(fill);
}

// ---- Routing ----

// A routing object's boxes on one layer go to `visit`: drawn, or
// reported when they meet an area.
struct RoutingDraw {
  const double *view;
  int layer;
  double ox, oy;
  void (*visit)(const RoutingDraw &d, double x1, double y1, double x2, double y2) = nullptr;
  int net = 0;
  bool *met = nullptr;
};

void draw_box(const RoutingDraw &d, double x1, double y1, double x2, double y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 += d.ox, x2 += d.ox, y1 += d.oy, y2 += d.oy;
  if (!meets(d.view, x1, y1, x2, y2)) return;
  if (d.visit) return d.visit(d, x1, y1, x2, y2);
  const int colour = static_cast<int>(Yreadpar_layer_gc(d.layer));
  if (routing_draw_mode == 1) {
    // Zero width: the centre line of the box's longer side.
    if (x2 - x1 >= y2 - y1) _ICdrawLine(x1, (y1 + y2) / 2, x2, (y1 + y2) / 2, colour, nullptr);
    else _ICdrawLine((x1 + x2) / 2, y1, (x1 + x2) / 2, y2, colour, nullptr);
    return;
  }
  _ICdrawRect(x1, y1, x2, y2, colour, nullptr);
}

double half_width(const RoutingWire &w) {
  const double width = w.width >= 0 ? w.width : Yreadpar_width(Yreadpar_id2layer(w.layer));
  return width > 0 ? width / 2 : 0;
}

// A path: each axis-parallel segment widened by half the width across it
// (and along it at both ends for an extended path); others bare.
void draw_path(const RoutingDraw &d, const RoutingObject *o) {
  const RoutingWire &w = o->wire;
  const double h = half_width(w), e = (o->flags & YROUTING_SHAPE_MASK) == YROUTING_WIRE_EXT ? h : 0;
  for (int i = 1; i < w.count; i++) {
    double x1 = std::min(w.x[i], w.x[i + 1]), x2 = std::max(w.x[i], w.x[i + 1]);
    double y1 = std::min(w.y[i], w.y[i + 1]), y2 = std::max(w.y[i], w.y[i + 1]);
    if (x2 - x1 < 0.00001) x1 -= h, x2 += h, y1 -= e, y2 += e;
    else if (y2 - y1 < 0.00001) y1 -= h, y2 += h, x1 -= e, x2 += e;
    draw_box(d, x1, y1, x2, y2);
  }
}

void draw_via(const RoutingDraw &d, const RoutingObject *o) {
  const RoutingVia &v = o->via;
  double x1, y1, x2, y2;
  for (const char *layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 1); layer;
       layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 0)) {
    if (Yreadpar_layer2id(layer) != d.layer) continue;
    Ytranslatef2(&x1, &y1, &x2, &y2, v.orient);
    draw_box(d, v.x + x1, v.y + y1, v.x + x2, v.y + y2);
  }
}

void draw_array_rect(const double r[4], int layer, void *data) {
  const RoutingDraw &d = *static_cast<const RoutingDraw *>(data);
  if (layer == d.layer) draw_box(d, r[0], r[1], r[2], r[3]);
}

void draw_routing_object(const RoutingDraw &d, RoutingObject *o) {
  const int shape = o->flags & YROUTING_SHAPE_MASK;
  switch (shape) {
    case YROUTING_VIA: draw_via(d, o); break;
    case YROUTING_VIA_ARRAY: {
      RoutingDraw at = d;
      at.ox = at.oy = 0;
      Yrouting_decompose_via_array(o, d.ox, d.oy, draw_array_rect, &at);
      break;
    }
    case YROUTING_WIRE:
    case YROUTING_WIRE_EXT:
    case YROUTING_WIRE | YROUTING_FEED:
    case YROUTING_WIRE_EXT | YROUTING_FEED:
      if (o->wire.layer == d.layer) draw_path(d, o);
      break;
    case YROUTING_KEEPOUT:
      if (!(gmodeG & GMODE_KEEPOUTS)) break;
      [[fallthrough]];
    case YROUTING_RECT:
    case YROUTING_FEED:
      if (o->wire.layer == d.layer && o->wire.count >= 2) draw_box(d, o->wire.x[1], o->wire.y[1], o->wire.x[2], o->wire.y[2]);
      break;
    default:
      if (shape & YROUTING_ATTRIBUTES && (shape & 7) == YROUTING_WIRE) {
        if (o->wire.layer == d.layer) draw_path(d, o);
      } else if (shape & YROUTING_ATTRIBUTES && (shape & 7) == YROUTING_RECT) {
        if (o->wire.layer == d.layer) draw_box(d, o->wire.x[1], o->wire.y[1], o->wire.x[2], o->wire.y[2]);
      } else {
        Ymessage_print2(YMSG_ERROR, "quad_draw_routing_data", "Unknown object type:%d\n", shape);
      }
  }
}

// Every routing object of the shown nets on one layer, drawn; with a
// visitor, each net's objects meeting the view are reported once per object.
void walk_layer_routing(const double *view, int layer, bool shown_only, void (*visit)(const RoutingDraw &, double, double, double, double)) {
  for (RoutingArea *area = YroutingG; area; area = area->next) {
    RoutingDraw d{view, layer, area->origin_x, area->origin_y, visit};
    const int nets = std::min(area->num_nets, numnetsG);
    for (int n = 1; n <= nets; n++) {
      if (shown_only && !net_shown(n)) continue;
      d.net = n;
      for (RoutingGroup *g = area->nets[n]; g; g = g->next)
        for (RoutingObject *o = g->objects; o; o = o->next) {
          bool met = false;
          d.met = &met;
          draw_routing_object(d, o);
        }
    }
  }
}

void report_box(const RoutingDraw &d, double, double, double, double) {
  if (*d.met) return;
  *d.met = true;
  Ymessage_print2(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%d %s\n", d.net, netarrayG[d.net]->name);
}

// The technology's drawing order, or the layer ids in turn.
std::vector<int> layer_order() {
  const int count = Yrules_treeG ? Yreadpar_numlayers() : 0;
  std::vector<int> order;
  for (int i = 1; i <= count; i++) order.push_back(i);
  return order;
}

}  // namespace

void calc_design_window() {
  graphics_layer_table_reset();
  double x1 = DBL_MAX, y1 = DBL_MAX, x2 = -DBL_MAX, y2 = -DBL_MAX;
  if (SAcoreG[0] != SAcoreG[1]) x1 = SAcoreG[0], x2 = SAcoreG[1], y1 = SAcoreG[2], y2 = SAcoreG[3];
  for (int i = 1; i <= numinstsG; i++) {
    double l, b, r, t;
    Ystructure_inst_boundary(instarrayG[i], &l, &b, &r, &t);
    x1 = std::min(x1, l), y1 = std::min(y1, b), x2 = std::max(x2, r), y2 = std::max(y2, t);
  }
  // Without a core or instances, the die; without a die, the drawing
  // layer's unit window.
  if (x1 > x2 && SAdieG[0] != SAdieG[1]) x1 = SAdieG[0], x2 = SAdieG[1], y1 = SAdieG[2], y2 = SAdieG[3];
  if (x1 > x2) x1 = y1 = 0, x2 = y2 = 10;
  double *area = graphics_draw_area();
  area[0] = x1, area[1] = y1, area[2] = x2, area[3] = y2;
  const double margin = std::rint(0.1 * std::max(x2 - x1, y2 - y1));
  ICsetwindow(x1 - margin, y1 - margin, x2 + margin, y2 + margin, Yscale_get(), Yscale_power());
}

void draw_design(const double *view) {
  const GraphicsContext &gc = *gc_object_init();
  die_core_axis(gc);
  if (gmodeG & GMODE_ROWS) draw_rows(view);
  YINST *only = draw_instG.empty() ? nullptr : Ystructure_inst_find(draw_instG.c_str());
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!draw_instG.empty() && inst != only) continue;
    const int type = inst->model ? inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL) : 0;
    if (!(type & gc.celltypes) && type) continue;
    draw_instance(i, inst, view);
  }
  if (routing_draw_mode == 0 || routing_draw_mode == -1 || !(gmodeG & GMODE_ROUTING)) return;
  for (int layer : layer_order())
    if (graphics_layer_state(layer)) walk_layer_routing(view, layer, true, nullptr);
}

void report_area(const double *area) {
  for (int i = 1; i <= numinstsG; i++) {
    double x1, y1, x2, y2;
    Ystructure_inst_boundary(instarrayG[i], &x1, &y1, &x2, &y2);
    if (meets(area, x1, y1, x2, y2)) Ymessage_print2(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s\n", instarrayG[i]->name);
  }
  for (int layer : layer_order())
    if (graphics_layer_state(layer)) walk_layer_routing(area, layer, false, report_box);
}
