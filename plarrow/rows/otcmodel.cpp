// Over-the-cell feeds as routing sees them: the model "IC_OTC", one pin per
// usable feed layer with a port below and above the row's centre line, and
// one instance of it per row.  A feed pin on it carries its own position
// along the row; the instance stands at the row's centre.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrow.h"
#include "ystring.h"

namespace {

constexpr const char *kOtcModel = "IC_OTC";
// Stays empty when init_otc builds nothing, and otc_instance then answers null for every row.
std::vector<YINST *> otc_instsG;  // 1-based by row

void make_otc_model(const std::vector<const OTCLAYER *> &layers) {
  // W: the largest pitch, H: the largest width (at least 1).
  int W = 0, H = 1;
  // Runs parallel to layers, so the second loop need not ask otc_layer again.
  std::vector<int> widths;
  for (const OTCLAYER *l : layers) {
    double pitch, width, spacing, offset;
    otc_layer(l->layer, &pitch, &width, &spacing, &offset);
    W = std::max(W, static_cast<int>(pitch));
    H = std::max(H, static_cast<int>(width));
    widths.push_back(static_cast<int>(width));
  }
  Ystructure_add_model(kOtcModel, YMODEL_FEED, 1);
  Ystructure_version_init("IC_OTCv1");
  Ystructure_boundary_init();
  // Taking W - W / 2 for the right side keeps the full width when W is odd: W 7 gives -3 to 4.
  // With H 2 the model reaches from -5 to 5.
  const double x1 = -(W / 2), x2 = W - W / 2, y = 2.5 * H;
  for (auto [px, py] : {std::pair{x1, -y}, {x1, y}, {x2, y}, {x2, -y}}) Ystructure_boundary_add(px, py);
  Ystructure_boundary_end();
  for (size_t n = 1; n <= layers.size(); n++) {
    const int w = widths[n - 1];
    const std::string k = std::to_string(n);
    if (!Ystructure_pin_name(("IC_OTC.F" + k).c_str(), 0)) continue;
    Ystructure_pin_type("F");
    // Both ports lie on the same layer, which lets otc_pin_layer look at the first port only. With
    // H 2 the lower one spans -5 to -1 and the upper one 1 to 5, leaving a gap of H around the
    // centre line.
    add_rect_port("FB" + k, layers[n - 1]->layer, -(w / 2), -2.5 * H, w - w / 2, -0.5 * H);
    add_rect_port("FT" + k, layers[n - 1]->layer, -(w / 2), 0.5 * H, w - w / 2, 2.5 * H);
    Ystructure_pin_end();
  }
  Ystructure_version_end();
  Ystructure_end_model();
}

}  // namespace

bool otc_layer_usable(const OTCLAYER &l) { return !l.disabled && l.free; }

void init_otc() {
  // The model lookup makes a second call harmless: model and instances are built once.
  if (!(rmodeG & RMODE_OVER_THE_CELL) || Ystructure_model_find(kOtcModel)) return;
  std::vector<const OTCLAYER *> layers;
  for (const OTCLAYER &l : otc_feed_layersG)
    if (otc_layer_usable(l)) layers.push_back(&l);
  if (layers.empty()) return;
  make_otc_model(layers);
  YMODEL *model = Ystructure_model_find(kOtcModel);
  if (!model) {
    Ymessage_print(YMSG_ERROR, "init_opt", "Couldn't find model for otc\n");
    return;
  }
  YMODEL *version = Ystructure_version(model, 0);
  init_tile(version);
  otc_instsG.assign(numRowsG + 1, nullptr);
  // The structure library may use a longer instance record than YINST, so the larger size is both
  // allocated and cleared.
  const long size = std::max<long>(Ystructure_get_record_sizes()->inst, sizeof(YINST));
  for (int r = 1; r <= numRowsG; r++) {
    auto *inst = static_cast<YINST *>(Ymalloc_blk(Ystructure_inst_pool(), size));
    std::memset(inst, 0, size);
    inst->name = Ystrclone(("IC_OTC.R" + std::to_string(r)).c_str());
    inst->flags2 |= 0x04;
    inst->cls = 0;
    inst->model = version;
    inst->x = barrayG[r]->cx, inst->y = barrayG[r]->cy;
    // Only bits 0 and 2 of the row's orientation are kept, so 7 becomes 5.
    inst->orient = static_cast<unsigned char>(barrayG[r]->orient & 5);
    // otc_along finds the row of a pin through this field.
    inst->row = r;
    otc_instsG[r] = inst;
  }
}

// Slot 0 is null and the range is tested, so any row number may be passed; callers must expect
// null.
YINST *otc_instance(int row) {
  return row >= 1 && row < static_cast<int>(otc_instsG.size()) ? otc_instsG[row] : nullptr;
}

int otc_pin_layer(const YMPIN *pin) { return pin && pin->ports ? pin->ports->layer : 0; }

YMPIN *otc_feedpin(int row, int layer) {
  YINST *inst = otc_instance(row);
  if (!inst) return nullptr;
  for (YMPIN *pin = inst->model->pins; pin; pin = pin->next)
    if (otc_pin_layer(pin) == layer) return pin;
  return nullptr;
}

// Only the pin lists are dropped, without freeing the pins; the model and the instances stay for
// the next use.
void otc_reinit() {
  for (YINST *inst : otc_instsG)
    if (inst) inst->pins = nullptr;
}

// A vertical row runs along y, other rows along x. A node without an instance, or with a row out
// of range, falls back to x.
int otc_along(const YGPIN *node) {
  const PGPIN *p = static_cast<const PGPIN *>(node);
  const int row = node->inst ? node->inst->row : 0;
  return row >= 1 && row <= numRowsG && row_vertical(barrayG[row]) ? p->y : p->x;
}
