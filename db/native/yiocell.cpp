// The design's I/O-port pseudo cells and the direction they drive.
#include <cstring>

#include "ycluster.h"

namespace {

struct PseudoCell {
  const char *name;
  int code;      // direction of the cell
  int pin_type;  // the type of the pin that drives it: the opposite one
};
constexpr PseudoCell kPseudoCells[] = {
    {"ICPORTINPUT", YPIN_INPUT, YPIN_OUTPUT},          {"ICPORTOUTPUT", YPIN_OUTPUT, YPIN_INPUT},
    {"ICPORTINOUT", YPIN_BIDIRECTIONAL, YPIN_BIDIRECTIONAL}, {"ICPORTINPUT_OVERLAP", YPIN_INPUT, YPIN_OUTPUT},
    {"ICPORTOUTPUT_OVERLAP", YPIN_OUTPUT, YPIN_INPUT}, {"ICPORTINOUT_OVERLAP", YPIN_BIDIRECTIONAL, YPIN_BIDIRECTIONAL},
};

// True when the pin type has a bit set above the low four, which hold the direction.
bool attributed(const YMPIN *pin) { return pin->type & ~0xf; }

}  // namespace

int FHisa_zorvex_io(YINST *inst, const char **name) {
  if (!inst || !inst->model) return 0;
  YMODEL *model = inst->model;
  // The name is stored before the type test, so a caller gets it even when the answer is 0. An
  // instance "_FHclk" of a model "_FHIO_x" gives "clk".
  if (name) {
    bool port = inst->name && model->name && !strncmp(inst->name, "_FH", 3) && !strncmp(model->name, "_FHIO_", 6);
    *name = port ? inst->name + 3 : inst->name;
  }
  int type = model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL);
  if (type != YMODEL_PAD && type != YMODEL_PORT) return 0;
  for (const PseudoCell &cell : kPseudoCells) {
    if (strcmp(model->name, cell.name)) continue;
    // Only a plain pin of the opposite type confirms the cell: ICPORTINPUT needs an output pin and
    // answers YPIN_INPUT. Without one, the search goes on with the attributed pins below, whose
    // own direction is the answer.
    for (const YMPIN *pin = model->pins; pin; pin = pin->next)
      if (!attributed(pin) && (pin->type & 0xf) == cell.pin_type) return cell.code;
    break;
  }
  for (const YMPIN *pin = model->pins; pin; pin = pin->next) {
    int t = pin->type & 0xf;
    if (attributed(pin) && (t == YPIN_INPUT || t == YPIN_OUTPUT || t == YPIN_BIDIRECTIONAL)) return t;
  }
  return 0;
}
