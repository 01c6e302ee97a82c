// Port compaction: every obstacle on the compact-ports layers (pins,
// keepouts and prerouted wires of the instances, and the rows) goes into
// one plane, the plane becomes one fixed pseudo instance, and the overlap
// remover pushes the port instances off it and off each other.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "rules.h"
#include "sapad.h"
#include "structure.h"
#include "ymessage.h"
#include "yposition.h"
#include "yrouting.h"
#include "yrow.h"
#include "ytechno.h"
#include "ytile.h"
#include "ytrans.h"

// Collects the solid shapes of instances, routing and rows in one tile plane, then moves port
// instances clear of them. compact_build_planes fills the plane through add_obstacle, which
// filters by layer and adds spacing; rows go straight to add_solid. instance_compact turns the
// tiles into a temporary instance, appends it to a copy of the instance array and runs the
// compactor with port_movable as the test. cportsG supplies the layers and spacings, and without
// it instance_compact does nothing. instarrayG and numinstsG are replaced during the run and
// restored after it.
COMPACT_PORTS *cportsG;

namespace {

// Layer ids are shifted by 3 to index the selection, so the rows' id -3 uses slot 0 and layer 1
// uses slot 4.
constexpr int kRowLayer = -3;
constexpr char kPseudoInst[] = "_FHCOMPACT_INST_";
constexpr char kPseudoModel[] = "__FHCOMPACT__";
void *const kSolid = reinterpret_cast<void *>(1);

struct PLANES {
  YTILEPLANE *plane = nullptr;
  std::vector<char> selected;  // by layer id + 3
};

bool selected(const PLANES &p, int layer) {
  const size_t i = static_cast<size_t>(layer + 3);
  return layer + 3 >= 0 && i < p.selected.size() && p.selected[i];
}

// A non-empty rectangle into the plane, whatever its layer.
void add_solid(PLANES *p, YRECT r) {
  // Dropping empty rectangles before the plane is made keeps the plane null when nothing solid
  // turns up, which instance_compact tests for.
  if (r.x2 <= r.x1 || r.y2 <= r.y1) return;
  if (!p->plane) p->plane = _Ytile_init(nullptr, 0, 0, 0);
  Ytile_add(p->plane, &r, kSolid);
}

// A rectangle of a selected layer, grown by the layer's spacing to itself
// when asked and the rules give one.
void add_obstacle(PLANES *p, int layer, YRECT r, bool with_spacing) {
  const int layers = techG ? techG->num_layers : 0;
  // Ids below 1, the row id among them, are refused even when selected, so rows must enter through
  // add_solid.
  if (layer < 1 || layer > layers || !selected(*p, layer)) return;
  if (with_spacing) {
    const char *name = Yreadpar_id2layer(layer);
    const double s = name ? _Yreadpar_spacing(name, name, 0) : -1;
    // A spacing of -1 means no rule, and the shape keeps its size. Otherwise the full spacing goes
    // on every side: with s = 2, x from 10 to 20 becomes 8 to 22.
    if (s != -1) r = {r.x1 - s, r.y1 - s, r.x2 + s, r.y2 + s};
  }
  add_solid(p, r);
}

const char *text(const char *s) { return s ? s : ""; }

// The context of a polygon's message: its model, version and what it is.
std::string context_of(const YINST *inst, const std::string &what) {
  return std::string(" (model:") + text(inst->model->name) + " version:" + text(inst->model->version_name) + " " +
         what + ") ";
}

void add_polygon(PLANES *p, YINST *inst, int layer, const double *x, const double *y, int n,
                 const std::string &context, bool with_spacing) {
  std::vector<YRECT> rects;
  // An invalid polygon is reported with its context and left out.
  if (!placed_polygon(inst, x, y, n, context, &rects)) return;
  for (const YRECT &r : rects) add_obstacle(p, layer, r, with_spacing);
}

YRECT placed(const YINST *inst, YRECT r) {
  Ytranslatef2(&r.x1, &r.y1, &r.x2, &r.y2, inst->orient);
  return {r.x1 + inst->x, r.y1 + inst->y, r.x2 + inst->x, r.y2 + inst->y};
}

void instance_obstacles(PLANES *p, YINST *inst) {
  if (!inst->model) return;
  trans_init(inst);
  for (YMPIN *pin = inst->model->pins; pin; pin = pin->next)
    for (YPORT *port = pin->ports; port; port = port->next) {
      const std::string context = context_of(inst, std::string("pin:") + text(pin->name));
      if (port->numpts > 3 && selected(*p, port->layer))
        add_polygon(p, inst, port->layer, port->x, port->y, port->numpts, context, true);
      for (const YPGEOM *g = port->pgeom; g; g = g->next) {
        if (!selected(*p, g->layer)) continue;
        if (g->kind == 0 && g->count > 3)
          add_polygon(p, inst, g->layer, g->x, g->y, g->count, context, true);
        else if (g->kind == 1)
          for (int i = 1; i <= g->count; i++) add_obstacle(p, g->layer, placed(inst, g->rect[i]), true);
      }
    }
  for (YKEEPOUT *k = inst->model->keepouts; k; k = k->next) {
    if (!selected(*p, k->layer)) continue;
    // Bit 0 tells a polygon keepout from a rectangular one. Only a rectangle can ask for spacing,
    // through bit 1; a polygon goes in at its drawn size.
    if (k->flags & 1) {
      const std::string context = context_of(inst, std::string("keepout on layer:") + text(Yreadpar_id2layer(k->layer)));
      std::vector<YRECT> rects;
      if (!placed_polygon(inst, k->poly->x, k->poly->y, k->poly->count, context, &rects)) break;
      for (const YRECT &r : rects) add_obstacle(p, k->layer, r, false);
    } else {
      add_obstacle(p, k->layer, placed(inst, *k->rect), (k->flags & 0x02) != 0);
    }
  }
}

YRECT ordered(double x1, double y1, double x2, double y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

struct VIA_CONTEXT {
  PLANES *planes;
};

void via_rect(const double rect[4], int layer, void *data) {
  auto *c = static_cast<VIA_CONTEXT *>(data);
  add_obstacle(c->planes, layer, ordered(rect[0], rect[1], rect[2], rect[3]), true);
}

void add_via(PLANES *p, const char *name, double x, double y) {
  double x1, y1, x2, y2;
  // The last argument is 1 to start the walk over the via's layers and 0 to continue it; a null
  // name ends it. Each box is relative to the via's origin, hence the shift by x and y.
  for (const char *layer = Yreadpar_via_geometry(name, &x1, &y1, &x2, &y2, 1); layer;
       layer = Yreadpar_via_geometry(name, &x1, &y1, &x2, &y2, 0))
    add_obstacle(p, Yreadpar_layer2id(layer), ordered(x1 + x, y1 + y, x2 + x, y2 + y), true);
}

void add_wire(PLANES *p, const RoutingWire &w, int shape, double ox, double oy) {
  if (!selected(*p, w.layer)) return;
  double width = w.width;
  // Width -1 stands for the layer's default from the technology. When the layer has no routing
  // index or there is no width table, the whole wire is left out.
  if (width == -1) {
    const int index = routing_index(w.layer);
    if (!index || !techG->width) return;
    width = techG->width[index];
  }
  // Shape 6 extends both ends by half the width, other wire shapes end flush. With width 4 from
  // (0,0) to (10,0), shape 6 gives (-2,-2) to (12,2) and shape 2 gives (0,-2) to (10,2).
  const double half = width / 2, ext = shape == 6 ? half : 0;
  for (int i = 1; i < w.count; i++) {
    const double x1 = w.x[i] + ox, y1 = w.y[i] + oy, x2 = w.x[i + 1] + ox, y2 = w.y[i + 1] + oy;
    YRECT r = ordered(x1, y1, x2, y2);
    if (std::fabs(x1 - x2) < 1e-5)
      r = {r.x1 - half, r.y1 - ext, r.x2 + half, r.y2 + ext};
    else if (std::fabs(y1 - y2) < 1e-5)
      r = {r.x1 - ext, r.y1 - half, r.x2 + ext, r.y2 + half};
    add_obstacle(p, w.layer, r, true);
  }
}

void routing_obstacles(PLANES *p) {
  for (RoutingArea *a = YroutingG; a; a = a->next)
    for (int net = 1; net <= numnetsG && net <= a->num_nets; net++)
      for (RoutingGroup *g = a->nets ? a->nets[net] : nullptr; g; g = g->next)
        for (RoutingObject *o = g->objects; o; o = o->next) {
          const int shape = o->flags & 0x3f;
          if ((shape & 3) == 2) {
            add_wire(p, o->wire, shape, a->origin_x, a->origin_y);
          } else if (shape == 1) {
            add_via(p, o->via.name, o->via.x + a->origin_x, o->via.y + a->origin_y);
          } else if (shape == 3) {
            if (o->wire.count >= 2)
              add_obstacle(p, o->wire.layer,
                           ordered(o->wire.x[1] + a->origin_x, o->wire.y[1] + a->origin_y,
                                   o->wire.x[2] + a->origin_x, o->wire.y[2] + a->origin_y),
                           true);
          } else if (shape == 5) {
            VIA_CONTEXT c{p};
            Yrouting_decompose_via_array(o, a->origin_x, a->origin_y, via_rect, &c);
          } else if (shape != 8 && shape != 16) {
            Ymessage_print2(YMSG_ERROR, "compact_add_routing", "Unknown object type:%d\n", shape);
          }
        }
}

// The movable test of port compaction: the port instances.
int port_movable(YINST *inst) {
  if (!inst->model) return 0;
  return base_type(inst->model) == YMODEL_PORT;
}

// The obstacle pseudo instance: the plane's tiles around their box's centre.
struct PSEUDO {
  // The members point at one another: instance to model and constraint, model to boundary,
  // boundary to bx and by. The struct must therefore stay in place, uncopied, until the compactor
  // has finished.
  YINST inst{};
  YMODEL model{};
  YBOUN boundary{};
  std::vector<double> bx, by;
  YFIXCONS fix{};
};

}  // namespace

// A positive layer_index selects that layer alone, otherwise the layers of cportsG apply. The
// count is added to *port_tiles, so the caller must clear it first. The caller owns the plane,
// which is null when nothing solid was found.
YTILEPLANE *compact_build_planes(int *port_tiles, int layer_index) {
  PLANES p;
  if (layer_index > 0) {
    p.selected.assign(static_cast<size_t>(layer_index + 4), 0);
    p.selected[static_cast<size_t>(layer_index + 3)] = 1;
  } else if (cportsG) {
    p.selected = cportsG->layers;
  }
  Yposition_reference();
  routing_obstacles(&p);
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst->model) continue;
    const int type = base_type(inst->model);
    if (type <= 64) {
      double x1, y1, x2, y2;
      Yposition_get(inst, &x1, &y1, &x2, &y2);
      // Positions are refreshed from the bounding box because placed() reads inst->x and inst->y.
      inst->x = (x1 + x2) / 2, inst->y = (y1 + y2) / 2;
      instance_obstacles(&p, inst);
    } else if (type == YMODEL_PORT) {
      *port_tiles += static_cast<int>(instance_rects(inst).size());
    }
  }
  if (cportsG && !cportsG->inst.empty())
    if (YINST *named = Ystructure_inst_find(cportsG->inst.c_str())) instance_obstacles(&p, named);
  if (selected(p, kRowLayer) && techG && techG->num_layers >= 1)
    for (int i = 1; i <= numRowsG; i++) {
      const YBLOCK *b = barrayG[i];
      add_solid(&p, {b->left, b->bottom, b->right, b->top});
    }
  return p.plane;
}

void instance_compact() {
  if (!cportsG) return;
  int port_tiles = 0;
  YTILEPLANE *plane = compact_build_planes(&port_tiles, 0);
  std::vector<YRECT> tiles;
  if (plane) {
    tiles = solid_tiles(plane);
    Ytile_free(plane);
  }
  // With ports but no obstacles the run still goes ahead, without a pseudo instance, to part the
  // ports from each other.
  if (port_tiles + static_cast<int>(tiles.size()) == 0) return;
  PSEUDO pseudo;
  std::vector<YINST *> grown;
  YINST **saved = instarrayG;
  const int saved_count = numinstsG;
  if (!tiles.empty()) {
    YRECT box = tiles[0];
    for (const YRECT &r : tiles)
      box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
    // Tiles are stored as integers relative to the centre, so the centre is made whole as well. A
    // box from 10 to 25 gets centre 17 and edges -7 and 8.
    const double cx = std::trunc((box.x1 + box.x2) / 2), cy = std::trunc((box.y1 + box.y2) / 2);
    pseudo.model.name = const_cast<char *>(kPseudoModel);
    pseudo.model.version_name = const_cast<char *>("v1");
    pseudo.model.numversions = 1;
    pseudo.model.type = YMODEL_PORT;
    const double l = std::trunc(box.x1 - cx), b = std::trunc(box.y1 - cy), r = std::trunc(box.x2 - cx),
                 t = std::trunc(box.y2 - cy);
    pseudo.bx = {0, l, l, r, r};
    pseudo.by = {0, b, t, t, b};
    pseudo.boundary = {pseudo.bx.data(), pseudo.by.data(), 4, 5};
    pseudo.model.boundary = &pseudo.boundary;
    PMODEL &kept = pmodel(&pseudo.model);
    for (const YRECT &r : tiles)
      kept.tiles.push_back({int(std::trunc(r.x1 - cx)), int(std::trunc(r.x2 - cx)), int(std::trunc(r.y1 - cy)),
                            int(std::trunc(r.y2 - cy))});
    pseudo.inst.name = const_cast<char *>(kPseudoInst);
    pseudo.inst.flags2 |= 0x04;
    pseudo.inst.model = &pseudo.model;
    pseudo.inst.x = cx, pseudo.inst.y = cy;
    pseudo.fix.type = 4;
    pseudo.inst.fixcons = &pseudo.fix;
    // Instances sit in slots 1 to saved_count, so saved_count + 1 entries are copied and the
    // pseudo instance lands at index saved_count + 1. Working on a copy leaves the real array's
    // slots untouched.
    grown.assign(saved, saved + saved_count + 1);
    grown.push_back(&pseudo.inst);
    instarrayG = grown.data();
    numinstsG = saved_count + 1;
  }
  compactor_remove_overlap(1.0, port_movable, cportsG->xspace, cportsG->yspace);
  // grown and pseudo die with this function, so the globals must not keep pointing at them.
  instarrayG = saved;
  numinstsG = saved_count;
  // The tile record is keyed by the model's address, and a stale entry could be picked up by a
  // later model at the same place on the stack.
  pmodelsG.erase(&pseudo.model);
  compactor_free();
}
