// The spacing adjustment of the placement: neighbouring cells of a row
// whose signal pin shapes break a layer's spacing are pulled apart, by the
// spacing given or by a spacer cell put between them; the rows are then
// legalised again.
#include <cmath>
#include <string>
#include <vector>

#include "driver.h"
#include "fhunlap.h"
#include "groute.h"
#include "rules.h"
#include "structure.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yrow.h"
#include "ytile.h"

namespace {

struct PLANES {
  std::vector<YTILEPLANE *> layer;  // per layer id
  void empty() {
    for (YTILEPLANE *p : layer)
      if (p) Ytile_empty(p);
  }
};

bool signal_pin(const YMPIN *pin) {
  const int type = pin->type & 0xf;
  return type != YPIN_POWER && type != YPIN_GROUND;
}

double layer_spacing(int layer) {
  const char *name = Yreadpar_id2layer(layer);
  return name ? _Yreadpar_spacing(name, name, 0) : -1;
}

// Another instance's shape within the layer's spacing of the rectangle.
bool conflicts(PLANES &planes, int layer, const YRECT &r, YINST *inst) {
  const double s = layer_spacing(layer);
  if (s < 0) return false;
  YTILEPLANE *plane = planes.layer[layer];
  YRECT area{r.x1 - (s - 1), r.y1 - (s - 1), r.x2 + (s - 1), r.y2 + (s - 1)};
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t))
    if (t->data && t->data != inst) return true;
  return false;
}

// Enters the instance's signal pin shapes, checking each against the
// shapes already there; with `first_only` the first conflict ends it.
bool enter_instance(PLANES &planes, YINST *inst, bool first_only) {
  bool conflict = false;
  trans_init(inst);
  for (YMPIN *pin = inst->model->pins; pin; pin = pin->next) {
    if (!signal_pin(pin)) continue;
    for (YPORT *port = pin->ports; port; port = port->next) {
      if (port->numpts < 4 || port->layer < 1 || port->layer >= static_cast<int>(planes.layer.size())) continue;
      std::vector<YRECT> rects;
      const std::string context = std::string(" (model:") + inst->model->name + " version:" +
                                  (inst->model->version_name ? inst->model->version_name : "") + " pin:" +
                                  (pin->name ? pin->name : "") + " port:" + (port->name ? port->name : "") + ") ";
      // A shape the decomposer rejects is reported with its model and pin
      // and left out; the other shapes are still checked.
      if (!placed_polygon(inst, port->x, port->y, port->numpts, context, &rects)) continue;
      YTILEPLANE *&plane = planes.layer[port->layer];
      if (!plane) plane = _Ytile_init(nullptr, 0, 1000, 0);
      for (YRECT r : rects) {
        if (r.x2 - r.x1 <= 0 || r.y2 - r.y1 <= 0) continue;
        if (conflicts(planes, port->layer, r, inst)) {
          conflict = true;
          if (first_only) return true;
        }
        Ytile_add_no_merge(plane, &r, inst);
      }
    }
  }
  return conflict;
}

bool vertical(int row) { return barrayG[row]->orient & 0x4; }

double low_edge(YINST *inst, int row) {
  double l, b, r, t;
  Ystructure_inst_boundary(inst, &l, &b, &r, &t);
  return std::trunc(vertical(row) ? b : l);
}

double high_edge(YINST *inst, int row) {
  double l, b, r, t;
  Ystructure_inst_boundary(inst, &l, &b, &r, &t);
  return std::trunc(vertical(row) ? t : r);
}

void move_along(YINST *inst, int row, double d) { (vertical(row) ? inst->y : inst->x) += d; }

// Checks every neighbouring pair of a row; answers whether a pair moved
// and adds the spacers it made.
bool adjust_row(PLANES &planes, int row, YMODEL *spacer, std::vector<YINST *> *made) {
  if (!row_treesG || !row_treesG[row]) return false;
  std::vector<YINST *> cells = FHunlap_row_cells(row_treesG[row]);
  if (cells.size() < 2) return false;
  // Only neighbours in this row are pulled apart: the shapes of the row
  // before, which may abut this one, are no conflict of its pairs.
  planes.empty();
  bool moved = false;
  int counter = 0;
  for (size_t k = 0; k + 1 < cells.size(); k++) {
    YINST *a = cells[k], *b = cells[k + 1];
    const double bound = k == 0 ? low_edge(cells[0], row) : high_edge(cells[k - 1], row);
    if (low_edge(a, row) < bound) move_along(a, row, bound - low_edge(a, row));
    enter_instance(planes, a, false);
    if (low_edge(b, row) < high_edge(a, row)) move_along(b, row, high_edge(a, row) - low_edge(b, row));
    if (!enter_instance(planes, b, true)) continue;
    planes.empty();
    if (drc_spacingG > 0) {
      move_along(b, row, drc_spacingG);
    } else {
      YINST *s = drc_add_spacer(spacer, row, &counter, high_edge(a, row));
      if (!s) continue;
      Yrbtree_insert(row_treesG[row], s);
      if (explicit_fd_treeG) Yrbtree_insert(explicit_fd_treeG, s);
      made->push_back(s);
      move_along(b, row, pmodel(spacer).width);
    }
    moved = true;
    enter_instance(planes, a, false);
    const bool remain = enter_instance(planes, b, false);
    planes.empty();
    if (remain)
      Ymessage_print2(YMSG_ERROR, "drc_adjust_pair", "DRC violations between %s and %s remain\n", a->name, b->name);
  }
  return moved;
}

}  // namespace

int drc_adjust_placement() {
  if (drc_spacingG == 0) return 0;
  Ymessage_print(YMSG_PLAIN, "drc_adjust_placement", "Adjusting placement for DV rules...");
  Ymessage_flush();
  YMODEL *spacer = nullptr;
  if (drc_spacingG < 0) {
    spacer = drc_spacerG ? Ystructure_model_find(drc_spacerG) : nullptr;
    if (!spacer) {
      Ymessage_print2(YMSG_ERROR, "drc_adjust_placement", "Could not find spacer cell:%s. Aborted\n",
                      drc_spacerG ? drc_spacerG : "");
      return 0;
    }
  }
  if (!row_treesG) FHunlap_build_row_trees(0);
  PLANES planes;
  planes.layer.assign(static_cast<size_t>(Yreadpar_numlayers()) + 1, nullptr);
  bool moved = false;
  std::vector<YINST *> made;
  for (int row = 1; row <= numRowsG; row++) moved |= adjust_row(planes, row, spacer, &made);
  if (!made.empty()) {
    Ystructure_instance_end();
    instnum_update();
  }
  findunlap(0, 12);
  for (YTILEPLANE *p : planes.layer)
    if (p) Ytile_free(p);
  Ymessage_print(YMSG_PLAIN, nullptr, "done.\n");
  return moved;
}
