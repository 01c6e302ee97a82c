// Spacer cells: made for the row equaliser (and for the spacing
// adjustment), named after their row and the row's spacer counter.
#include <string>

#include "fhfixcons.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "structure.h"
#include "yrow.h"

YINST *drc_add_spacer(YMODEL *model, int row, int *counter, double left) {
  std::string name;
  do {
    name = "SP" + std::to_string(row) + ":" + std::to_string((*counter)++);
  } while (Ystructure_inst_find(name.c_str()));
  YINST *inst = Ystructure_inst_init(name.c_str(), model->name, 1);
  if (!inst) return nullptr;
  inst->model = model;  // the version asked for, not the model's first
  init_instance(inst);
  const YBLOCK *r = barrayG[row];
  const double along = left + pmodel(model).width / 2;
  inst->x = row_vertical(r) ? r->cx : along;
  inst->y = row_vertical(r) ? along : r->cy;
  inst->row = row;
  ICfixcons_rotations(inst);
  inst->orient = static_cast<unsigned char>(r->orient & 5);
  FHfixcons_orient(inst, row);
  return inst;
}
