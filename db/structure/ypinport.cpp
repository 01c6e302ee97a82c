// Ports of an instance pin's model pin made from placed geometry.
#include "ypinport.h"

#include <cstdio>
#include <utility>

#include "ygeometry.h"
#include "ymessage.h"
#include "ystructure.h"
#include "ytrans.h"

namespace {

// The pin has its model pin: both callers see to it.
bool start_port(YGPIN *pin, int *count) {
  Ystructure_port_setup(pin->mpin, nullptr, 1);
  if (++*count == 1) {
    char name[512];
    snprintf(name, sizeof name, "%s_%d", pin->mpin->name, 1);
    Ystructure_port_name(name);
    Ystructure_port_init(YPORTKIND_PORT);
    return true;
  }
  return false;
}

}  // namespace

int pin_port_add_rect(YGPIN *pin, YRECT *rect, int count, int *layer_rects) {
  if (!pin->mpin) {
    Ymessage_print2(YMSG_ERROR, "pin_port_add", "No model pin furnished.\n");
    return count;
  }
  start_port(pin, &count);
  double x1 = rect->x1 - pin->inst->x, x2 = rect->x2 - pin->inst->x;
  double y1 = rect->y1 - pin->inst->y, y2 = rect->y2 - pin->inst->y;
  YORIENT inverse = Ytrans_inv_orient(pin->inst->orient);
  if (inverse) Ytranslatef2(&x1, &y1, &x2, &y2, inverse);
  Ystructure_port_rect(*layer_rects == 0 ? 1 : 0);
  ++*layer_rects;
  Ystructure_port_add_rect(x1, y1);
  Ystructure_port_add_rect(x2, y2);
  return count;
}

int pin_port_add(YGPIN *pin, int layer_id, YGEOM_OBJ *object, int count) {
  if (!pin->mpin) {
    Ymessage_print2(YMSG_ERROR, "pin_port_add", "No model pin furnished.\n");
    return count;
  }
  if (!start_port(pin, &count)) Ystructure_port_secondary();
  // A path's points are its centre line: the outline of the rectangles it
  // covers is the port piece.
  const YGEOM_OBJ *outline = object;
  YUNBUST *unbust = nullptr;
  if (object->kind == YGEOM_PATH && object->nrects > 0) {
    unbust = Yunbust_init(0);
    for (int i = 0; i < object->nrects; i++)
      Yunbust_add_rect(unbust, object->rects[i].x1, object->rects[i].y1, object->rects[i].x2, object->rects[i].y2);
    if (const YGEOM_OBJ *o = Yunbust_enum(unbust, 1)) outline = o;
  }
  // Into the model's frame by the inverse of the instance's own
  // orientation; mirroring a corner list needs no further shift.
  YORIENT inverse = Ytrans_inv_orient(pin->inst->orient);
  for (int i = 1; i <= outline->n; i++) {
    double x, y;
    Ytrans_point(outline->x[i] - pin->inst->x, outline->y[i] - pin->inst->y, inverse, &x, &y);
    Ystructure_port_add(x, y);
  }
  if (unbust) Yunbust_free(unbust);
  Ystructure_port_layer(layer_id);
  Ystructure_port_end();
  return count;
}

YMODEL *pin_pseudo_model(const char *name, int type) {
  const int saved = Ystructure_abortG;
  Ystructure_add_model(name, type, 1);
  Ystructure_version_init("v1");
  Ystructure_boundary_init();
  for (auto [x, y] : {std::pair{-1.0, -1.0}, {-1.0, 1.0}, {1.0, 1.0}, {1.0, -1.0}}) Ystructure_boundary_add(x, y);
  Ystructure_boundary_end();
  Ystructure_version_end();
  Ystructure_end_model();
  Ystructure_abortG = saved;
  return Ystructure_model_find(name);
}
