// The design view of the translator's window: the window that frames the
// placed design, and the drawing of its die, core, rows, instance
// boundaries and the routing of the shown nets, layer by layer.
//
// The routing is drawn from quad trees, one per layer of every routing
// area, so a redraw visits only what meets the view.  The trees are built
// again, the old ones freed first, whenever the routing store changed since
// they were built: what the routing commands change shows at once, and no
// object they freed is reached from a tree.
//
// The instances lie in a quad tree too, for the fast drawing, the area
// report and picking.  It is built again whenever the structure store's
// instance change count, its instance array or its count moved, and its
// entries name instances by index: a tree older than the instances is never
// used, and none of its entries is read as an instance.
#include <algorithm>
#include <cstdio>
#include <vector>
#include <cfloat>
#include <cmath>

#include "icboxgrid.h"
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
#include "yquad.h"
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

// Nothing for an instance whose longer side is below min_size.
void draw_instance(int index, YINST *inst, const double *view, double min_size) {
  double x1, y1, x2, y2;
  Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
  if (!meets(view, x1, y1, x2, y2) || !(gmodeG & GMODE_BOUNDARY)) return;
  if (min_size > 0 && std::max(x2 - x1, y2 - y1) < min_size) return;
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

// ---- Instance quad tree ----

// An entry's tag is its instance's index.
struct InstanceTree {
  YQUAD *tree = nullptr;
  unsigned long changes = 0;
  YINST **array = nullptr;
  int count = 0;
};
InstanceTree inst_treeS;

void free_instance_tree() {
  Yquad_free(inst_treeS.tree, nullptr);
  inst_treeS = {};
}

void build_instance_tree() {
  free_instance_tree();
  inst_treeS = {Yquad_init(0.0, 0.0), Ystructure_inst_changesG, instarrayG, numinstsG};
  for (int i = 1; instarrayG && i <= numinstsG; i++) {
    if (!instarrayG[i]) continue;
    YRECT box;
    Ystructure_inst_boundary(instarrayG[i], &box.x1, &box.y1, &box.x2, &box.y2);
    Yquad_add(inst_treeS.tree, &box, instarrayG[i])->tag = i;
  }
}

// The tree is that of the instances as they are now.
YQUAD *instance_tree() {
  const InstanceTree &t = inst_treeS;
  if (!t.tree || t.changes != Ystructure_inst_changesG || t.array != instarrayG || t.count != numinstsG)
    build_instance_tree();
  return inst_treeS.tree;
}

// ---- Routing ----

// A routing object's boxes on one layer go to `visit`: drawn, or
// reported when they meet an area.
struct BoxCount;
struct RoutingDraw {
  const double *view;
  int layer;
  double ox, oy;
  void (*visit)(const RoutingDraw &d, double x1, double y1, double x2, double y2) = nullptr;
  int net = 0;
  bool *met = nullptr;
  BoxCount *box = nullptr;  // united boxes, when the boxes are wanted rather than drawn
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
      if (!(gmodeG & GMODE_KEEPOUTS) && !d.box) break;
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

// ---- Routing quad trees ----

// The trees of one area, 1-based by layer id, null where the layer has no
// object.  An entry's data word is its object; its tag holds the object's
// net above two marks: the entry's box is all the object draws on the
// layer, and the object is a keepout.
constexpr int kWholeBox = 1, kKeepout = 2, kNetShift = 2;
// A layer's entries also lie in a list in the store's order: a view that
// holds the whole layer reads them in turn, where the tree's order would
// send every read to another place in memory.
struct LayerEntry {
  YRECT box;
  int tag;
  RoutingObject *object;
};
struct LayerTree {
  YQUAD *tree = nullptr;
  std::vector<LayerEntry> entries;
  YRECT extent{1e300, 1e300, -1e300, -1e300};
  // For a view over part of the layer: the grid of cells over the extent
  // (built at the first such view).
  ICboxGrid<LayerEntry> grid;
};
struct AreaTrees {
  std::vector<LayerTree> layers;
};

// The store's change count when the trees were last built; 0: never.
unsigned long trees_builtS = 0;

AreaTrees *trees_of(const RoutingArea *area) { return static_cast<AreaTrees *>(area->graphics); }

LayerTree *tree_of(const RoutingArea *area, int layer) {
  AreaTrees *t = trees_of(area);
  if (!t || layer < 1 || layer >= static_cast<int>(t->layers.size())) return nullptr;
  LayerTree &l = t->layers[static_cast<size_t>(layer)];
  return l.tree ? &l : nullptr;
}

struct BoxCount {
  YRECT box;
  int boxes;
};

void unite_box(const RoutingDraw &d, double x1, double y1, double x2, double y2) {
  BoxCount &u = *d.box;
  u.box = {std::min(u.box.x1, x1), std::min(u.box.y1, y1), std::max(u.box.x2, x2), std::max(u.box.y2, y2)};
  u.boxes++;
}

// The object's box on the layer, moved by the area's origin, and how many
// boxes it draws there.
BoxCount object_box(RoutingObject *o, const RoutingArea *area, int layer) {
  constexpr double kEmpty = 1e300;
  BoxCount u{{kEmpty, kEmpty, -kEmpty, -kEmpty}, 0};
  RoutingDraw d{nullptr, layer, area->origin_x, area->origin_y, unite_box};
  bool met = false;
  d.met = &met;
  d.box = &u;
  draw_routing_object(d, o);
  return u;
}

void free_area_trees(RoutingArea *area) {
  AreaTrees *t = trees_of(area);
  if (!t) return;
  for (LayerTree &l : t->layers) Yquad_free(l.tree, nullptr);
  delete t;
  area->graphics = nullptr;
}

// The layers a via's geometry touches.
void via_layers(const RoutingObject *o, std::vector<int> &layers) {
  layers.clear();
  double x1, y1, x2, y2;
  for (const char *name = Yreadpar_via_geometry(o->via.name, &x1, &y1, &x2, &y2, 1); name;
       name = Yreadpar_via_geometry(o->via.name, &x1, &y1, &x2, &y2, 0))
    if (const int id = Yreadpar_layer2id(name); std::find(layers.begin(), layers.end(), id) == layers.end())
      layers.push_back(id);
}

void array_layer(const double[4], int layer, void *data) {
  auto &layers = *static_cast<std::vector<int> *>(data);
  if (std::find(layers.begin(), layers.end(), layer) == layers.end()) layers.push_back(layer);
}

// Every area's trees built afresh from the store as it is now.
void build_routing_trees() {
  for (RoutingArea *area = YroutingG; area; area = area->next) load_quad_net_routing(area);
  trees_builtS = Yrouting_changesG;
}

// The trees are those of the store as it is now.
void routing_trees_current() {
  if (trees_builtS == Yrouting_changesG && trees_builtS) return;
  build_routing_trees();
}

struct LayerWalk {
  RoutingDraw draw;
  bool shown_only;
  double min_size;
  int colour;
};

// An entry whose box is its whole drawing is drawn from its box alone;
// the others through their objects.
void walk_object(LayerWalk &walk, const YRECT &box, int tag, RoutingObject *object) {
  if (!meets(walk.draw.view, box.x1, box.y1, box.x2, box.y2)) return;  // most often what leaves it out
  const int net = tag >> kNetShift;
  if (net < 1 || net > numnetsG || (walk.shown_only && !net_shown(net))) return;
  if (walk.min_size > 0 && std::max(box.x2 - box.x1, box.y2 - box.y1) < walk.min_size) return;
  if ((tag & kKeepout) && !(gmodeG & GMODE_KEEPOUTS)) return;
  if ((tag & kWholeBox) && !walk.draw.visit && routing_draw_mode == 2) {
    _ICdrawRect(box.x1, box.y1, box.x2, box.y2, walk.colour, nullptr);
    return;
  }
  bool met = false;
  walk.draw.net = net;
  walk.draw.met = &met;
  draw_routing_object(walk.draw, object);
}

void walk_entry(YQUADITEM *item, YRECT *box, void *client) {
  walk_object(*static_cast<LayerWalk *>(client), *box, item->tag, static_cast<RoutingObject *>(item->data));
}

// The entries of the grid cells the window meets, in the store's order.
void walk_cells(LayerTree &l, const double *window, LayerWalk &walk) {
  if (l.grid.cells.empty()) ICbox_grid_build(&l.grid, l.extent, l.entries);
  for (const ICboxCopy<LayerEntry> &c : ICbox_grid_find(&l.grid, window))
    walk_object(walk, c.entry.box, c.entry.tag, c.entry.object);
}

// The layer's entries meeting the window (all without one).  A find in the
// tree costs about as much as testing some hundred entries read in turn, so
// a window covering more than a hundredth of the layer reads them in turn:
// all of them over more than a quarter, else those of the grid cells it meets.
void walk_tree(LayerTree &l, const double *window, void (*visit)(YQUADITEM *, YRECT *, void *), LayerWalk *walk) {
  const double part = walk ? ICbox_grid_share(window, l.extent) : 0;
  if (part > 0.25) {
    for (const LayerEntry &e : l.entries) walk_object(*walk, e.box, e.tag, e.object);
    return;
  }
  if (part > 0.01) return walk_cells(l, window, *walk);
  constexpr double kAll = 1e300;
  const YRECT w = window ? YRECT{window[0], window[1], window[2], window[3]} : YRECT{-kAll, -kAll, kAll, kAll};
  Yquad_enumerate_callback(l.tree, &w, visit, walk);
}

// The routing objects on one layer meeting the view, through the trees:
// drawn, or with a visitor reported once per object.
void walk_layer_routing(const double *view, double min_size, int layer, bool shown_only,
                        void (*visit)(const RoutingDraw &, double, double, double, double)) {
  routing_trees_current();
  for (RoutingArea *area = YroutingG; area; area = area->next)
    if (LayerTree *l = tree_of(area, layer)) {
      LayerWalk walk{{view, layer, area->origin_x, area->origin_y, visit}, shown_only, min_size,
                     static_cast<int>(Yreadpar_layer_gc(layer))};
      walk_tree(*l, view, walk_entry, &walk);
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

void obj_get_boundary(YRECT *rect, RoutingObject *object, const RoutingArea *area, int layer) {
  *rect = object_box(object, area, layer).box;
}

void quad_routing_delete(RoutingArea *area) {
  if (area) free_area_trees(area);
}

// An area loaded again is built afresh: its old trees go first, so an
// object is never in a tree twice.
void load_quad_net_routing(RoutingArea *area) {
  if (!area) return;
  free_area_trees(area);
  Yrouting_graphics_freeG = quad_routing_delete;
  const int nets = std::min(area->num_nets, numnetsG);
  const int layers = Yrules_treeG ? Yreadpar_numlayers() : 0;
  if (layers < 1) return;
  auto *t = new AreaTrees;
  area->graphics = t;
  t->layers.resize(static_cast<size_t>(layers) + 1);
  std::vector<int> on;
  for (int n = 1; n <= nets; n++)
    for (RoutingGroup *g = area->nets[n]; g; g = g->next)
      for (RoutingObject *o = g->objects; o; o = o->next) {
        const int shape = o->flags & YROUTING_SHAPE_MASK;
        if (shape == YROUTING_VIA) via_layers(o, on);
        else if (shape == YROUTING_VIA_ARRAY) on.clear(), Yrouting_decompose_via_array(o, 0, 0, array_layer, &on);
        else on.assign(1, o->wire.layer);
        for (int layer : on) {
          if (layer < 1 || layer > layers) continue;
          // A wire of one point draws nothing.
          const BoxCount u = object_box(o, area, layer);
          if (!u.boxes) continue;
          LayerTree &l = t->layers[static_cast<size_t>(layer)];
          if (!l.tree) l.tree = Yquad_init(0.0, 0.0);
          YQUADITEM *item = Yquad_add(l.tree, &u.box, o);
          item->tag = n << kNetShift | (u.boxes == 1 ? kWholeBox : 0) | (shape == YROUTING_KEEPOUT ? kKeepout : 0);
          l.entries.push_back({u.box, item->tag, o});
          l.extent = {std::min(l.extent.x1, u.box.x1), std::min(l.extent.y1, u.box.y1),
                      std::max(l.extent.x2, u.box.x2), std::max(l.extent.y2, u.box.y2)};
        }
      }
}

void routing_tree_objects(RoutingArea *area, int layer, std::vector<RoutingObject *> &objects) {
  objects.clear();
  if (LayerTree *l = tree_of(area, layer)) {
    const YRECT all{-1e300, -1e300, 1e300, 1e300};
    Yquad_enumerate_callback(
        l->tree, &all,
        [](YQUADITEM *item, YRECT *, void *list) {
          static_cast<std::vector<RoutingObject *> *>(list)->push_back(static_cast<RoutingObject *>(item->data));
        },
        &objects);
  }
}

void draw_layer_routing(const double *window, double min_size, int layer) {
  walk_layer_routing(window, min_size, layer, true, nullptr);
}

void instances_in_area(const double *area, double min_size, std::vector<int> &found) {
  found.clear();
  if (!instarrayG || numinstsG < 1) return;
  struct Walk {
    double min_size;
    std::vector<int> &found;
  } walk{min_size, found};
  const YRECT w{area[0], area[1], area[2], area[3]};
  Yquad_enumerate_callback(
      instance_tree(), &w,
      [](YQUADITEM *item, YRECT *box, void *client) {
        Walk &walk = *static_cast<Walk *>(client);
        if (walk.min_size > 0 && std::max(box->x2 - box->x1, box->y2 - box->y1) < walk.min_size) return;
        walk.found.push_back(item->tag);
      },
      &walk);
  // The index order of the full walk: where boundaries overlap, the order
  // decides what shows.
  std::sort(found.begin(), found.end());
}

void calc_design_window() {
  graphics_layer_table_reset();
  // The fast drawing's instance tree is built with the window; without fast
  // drawing it goes (and is built again when picking or a report needs it).
  if (gmodeG & GMODE_FAST) build_instance_tree();
  else free_instance_tree();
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
  build_routing_trees();
  double *area = graphics_draw_area();
  area[0] = x1, area[1] = y1, area[2] = x2, area[3] = y2;
  const double margin = std::rint(0.1 * std::max(x2 - x1, y2 - y1));
  ICsetwindow(x1 - margin, y1 - margin, x2 + margin, y2 + margin, Yscale_get(), Yscale_power());
}

void draw_design(const double *view) {
  const GraphicsContext &gc = *gc_object_init();
  die_core_axis(gc);
  if (gmodeG & GMODE_ROWS) draw_rows(view);
  // The fast drawing leaves out what is smaller than half a pixel.
  const double min_size = (gmodeG & GMODE_FAST) ? ICmin_feature() : 0;
  auto draw = [&](int i, double min) {
    YINST *inst = instarrayG[i];
    const int type = inst->model ? inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL) : 0;
    if ((type & gc.celltypes) || !type) draw_instance(i, inst, view, min);
  };
  if (!draw_instG.empty()) {
    YINST *only = Ystructure_inst_find(draw_instG.c_str());
    for (int i = 1; only && i <= numinstsG; i++)
      if (instarrayG[i] == only) draw(i, 0);
  } else if (view && (gmodeG & GMODE_FAST)) {
    // A zoomed view asks the tree; the full view holds every instance.
    std::vector<int> found;
    instances_in_area(view, min_size, found);
    for (int i : found) draw(i, min_size);
  } else {
    for (int i = 1; i <= numinstsG; i++) draw(i, min_size);
  }
  if (routing_draw_mode == 0 || routing_draw_mode == -1 || !(gmodeG & GMODE_ROUTING)) return;
  for (int layer : layer_order())
    if (graphics_layer_state(layer)) draw_layer_routing(view, min_size, layer);
}

void report_area(const double *area) {
  std::vector<int> found;
  instances_in_area(area, 0, found);
  for (int i : found) Ymessage_print2(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s\n", instarrayG[i]->name);
  for (int layer : layer_order())
    if (graphics_layer_state(layer)) walk_layer_routing(area, 0, layer, false, report_box);
}
