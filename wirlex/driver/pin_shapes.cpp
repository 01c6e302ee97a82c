// The shapes of one net's pins as the cell library gives them, placed on
// the chip and kept in a quad tree: icnet findpin builds it, icnet
// intersect reports where a shape on one layer overlaps one on another.
// The index is rebuilt whenever the net asked changes or any pin was made
// or deleted since it was built: it holds pointers to pins and ports.
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "input.h"
#include "pins.h"
#include "quaddle.h"
#include "records.h"
#include "yquad.h"
#include "yrules.h"

namespace {

constexpr const char *kRoutine = "icnet";

struct PinShape {
  YRECT rect;
  YGPIN *pin;
  YPORT *port;
  int layer;  // technology layer id
};

// The net's shapes; `shapes` is filled before the tree is, and never grows
// while the tree holds pointers into it.
struct PinShapeIndex {
  std::vector<PinShape> shapes;
  YQUAD *tree = nullptr;
  int net = 0;
  unsigned generation = 0;  // pin_generationG when built
};
PinShapeIndex *pin_shape_indexG = nullptr;

bool pin_is_prerouting(const YGPIN *pin) {
  return pin->inst && pin->inst->name && std::strncmp(pin->inst->name, "ICPREROUTE", 10) == 0 && pin->inst->model &&
         pin->inst->model->name && std::strncmp(pin->inst->model->name, "ICPREROUTE", 10) == 0;
}

void pin_shape_index_free(PinShapeIndex *index) {
  if (index->tree) Yquad_free(index->tree, nullptr);
  index->tree = nullptr;
  index->shapes.clear();
  index->net = 0;
}

std::string port_context(const YGPIN *pin, const YPORT *port) {
  const YMODEL *m = pin->inst->model;
  return std::string(" (model:") + (m && m->name ? m->name : "") + " version:" +
         (m && m->version_name ? m->version_name : "") + " pin:" + pin->mpin->name + " port:" +
         (port->name ? port->name : "") + ") ";
}

void pin_shape_index_build(int net, PinShapeIndex *index) {
  if (index->tree && index->net == net && index->generation == pin_generationG) return;
  pin_shape_index_free(index);
  index->net = net;
  index->generation = pin_generationG;
  for (YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext) {
    if (!pin->mpin || !pin->inst) continue;
    const YINST *inst = pin->inst;
    for (YPORT *port = pin->mpin->ports; port; port = port->next) {
      if (port->flags & YPORT_KEEPOUT) continue;
      const std::string context = port_context(pin, port);
      auto add = [&](int layer) { return [&, layer](const YRECT &r) { index->shapes.push_back({r, pin, port, layer}); }; };
      // A rejected outline leaves the port out, its secondary shapes too.
      if (port->numpts > 0 && !bust_placed(inst, port->x, port->y, port->numpts, context.c_str(), add(port->layer)))
        continue;
      for (const YPGEOM *g = port->pgeom; g; g = g->next) {
        if (g->kind == 0) {
          bust_placed(inst, g->x, g->y, g->count, context.c_str(), add(g->layer));
          continue;
        }
        for (int i = 1; i <= g->count; i++) {
          YRECT r = g->rect[i];
          Ytranslatef2(&r.x1, &r.y1, &r.x2, &r.y2, inst->orient);
          index->shapes.push_back({{r.x1 + inst->x, r.y1 + inst->y, r.x2 + inst->x, r.y2 + inst->y}, pin, port,
                                   g->layer});
        }
      }
    }
  }
  index->tree = Yquad_init(4096, 17592186044416.0);
  for (PinShape &s : index->shapes) Yquad_add(index->tree, &s.rect, &s);
}

Tcl_Obj *shape_obj(const PinShape &s) {
  Tcl_Obj *rect = Tcl_NewListObj(0, nullptr);
  for (double v : {s.rect.x1, s.rect.y1, s.rect.x2, s.rect.y2})
    Tcl_ListObjAppendElement(nullptr, rect, Tcl_NewCoordinateObj(v));
  const char *layer = Yreadpar_id2layer(s.layer);
  Tcl_Obj *words[] = {Tcl_NewStringObj(s.pin->inst->name, -1), Tcl_NewStringObj(s.pin->mpin->name, -1),
                      Tcl_NewStringObj(s.port->name ? s.port->name : "", -1), Tcl_NewStringObj(layer ? layer : "", -1),
                      rect};
  return Tcl_NewListObj(5, words);
}

// In the net's pin order, each first-layer shape with every second-layer
// shape the tree finds over it (itself too when the layers are one).
void pin_shape_intersections(Tcl_Interp *interp, PinShapeIndex *index, int layer1, int layer2, bool first_prerouting,
                             bool second_prerouting) {
  Tcl_Obj *result = ICbase_result(interp);
  for (YGPIN *pin = netarrayG[index->net]->pins; pin; pin = pin->netnext) {
    if (first_prerouting && !pin_is_prerouting(pin)) continue;
    for (const PinShape &s : index->shapes) {
      if (s.pin != pin || s.layer != layer1) continue;
      for (YQUADITEM *q = Yquad_enumerate(index->tree, &s.rect, nullptr); q;
           q = Yquad_enumerate(index->tree, &s.rect, q)) {
        const auto *o = static_cast<const PinShape *>(q->data);
        if (o->layer != layer2 || (second_prerouting && !pin_is_prerouting(o->pin))) continue;
        Tcl_Obj *pair[] = {shape_obj(s), shape_obj(*o)};
        Tcl_ListObjAppendElement(nullptr, result, Tcl_NewListObj(2, pair));
      }
    }
  }
}

PinShapeIndex *shape_index() {
  if (!pin_shape_indexG) pin_shape_indexG = new PinShapeIndex;
  return pin_shape_indexG;
}

int layer_id_word(const char *word) {
  int id = layer_word_id(word), layers = Yreadpar_numlayers();
  if (id < 1 || id > layers) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "layer [%s] is invalid or out of bounds #layers:%d\n", word, layers);
    return 0;
  }
  return id;
}

}  // namespace

int net_findpin_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 5 && objc != 7) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong number of arguments to %s findpin command.\n", kRoutine);
    return TCL_ERROR;
  }
  int net = ICnet_tcl_parse(interp, objv[2], 1);
  if (!net) return TCL_ERROR;
  pin_shape_index_build(net, shape_index());
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int net_intersect_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 5) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong number of arguments to %s strap command.\n", kRoutine);
    return TCL_ERROR;
  }
  int net = ICnet_tcl_parse(interp, objv[2], 1);
  if (!net) return TCL_ERROR;
  int layer1 = layer_id_word(Tcl_GetString(objv[3]));
  if (!layer1) return TCL_ERROR;
  int layer2 = layer_id_word(Tcl_GetString(objv[4]));
  if (!layer2) return TCL_ERROR;
  bool first = false, second = false;
  for (int i = 5; i < objc; i++) {
    const char *w = Tcl_GetString(objv[i]);
    if (std::strncmp(w, "-first_layer_prerouting", 8) == 0) first = true;
    else if (std::strncmp(w, "-second_layer_prerouting", 8) == 0) second = true;
    else {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown option: %s \n", w);
      return TCL_ERROR;
    }
  }
  Tcl_ResetResult(interp);
  PinShapeIndex *index = shape_index();
  pin_shape_index_build(net, index);
  pin_shape_intersections(interp, index, layer1, layer2, first, second);
  return TCL_OK;
}
