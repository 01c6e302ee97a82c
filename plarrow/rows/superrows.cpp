// Super rows (side-by-side rows routed as one) and the member rows they
// replace, and the two hooks the pad placement calls back: the core area
// and a pin's position on its pad's side.
#include <algorithm>
#include <cmath>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "sapad.h"
#include "structure.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yrow.h"
#include "ytrans.h"

namespace {

// The array not in use: the member rows while the super rows are
// installed, and the super rows while the member rows are.
std::vector<YBLOCK *> saved_rowsG;  // 1-based
std::vector<YBLOCK> super_recordsG;
bool supers_installedG;

bool standard(const YINST *inst) { return base_type(inst->model) <= 64; }

void swap_rows(int count) {
  std::vector<YBLOCK *> current(barrayG, barrayG + numRowsG + 1);
  std::copy(saved_rowsG.begin(), saved_rowsG.end(), barrayG);
  saved_rowsG = current;
  numRowsG = count;
}

// The member rows of super row s.
const YSUPERROW &members(int s) { return sarrayG[s]; }

}  // namespace

void update_for_super_rows() {
  if (superRowsG <= 0) return;
  bool horizontal = false, vertical = false;
  for (int r = 1; r <= numRowsG; r++) (barrayG[r]->orient & YBLK_VERTICAL ? vertical : horizontal) = true;
  if (horizontal && vertical) {
    superRowsG = 0;
    return;
  }
  Ymessage_print2(YMSG_PLAIN, "update_for_super_rows", "%d super rows.\n", superRowsG);
  orig_rowsG = numRowsG;
  super_recordsG.assign(superRowsG + 1, YBLOCK{});
  saved_rowsG.assign(std::max(numRowsG, superRowsG) + 1, nullptr);
  for (int s = 1; s <= superRowsG; s++) {
    YBLOCK &b = super_recordsG[s];
    const YSUPERROW &m = members(s);
    for (int k = 0; k < m.count; k++) {
      const YBLOCK *row = m.rows[k];
      if (!k) b.left = row->left, b.right = row->right, b.bottom = row->bottom, b.top = row->top;
      b.left = std::min(b.left, row->left), b.right = std::max(b.right, row->right);
      b.bottom = std::min(b.bottom, row->bottom), b.top = std::max(b.top, row->top);
      b.orient = row->orient;
    }
    b.cx = (b.left + b.right) / 2, b.cy = (b.bottom + b.top) / 2;
    b.length = b.first_length = b.right - b.left;
    b.height = b.top - b.bottom;
    b.row = b.user = s;
    b.except = nullptr;
    saved_rowsG[s] = &b;
  }
  // The super rows become current for the standard cells' rows.
  std::vector<YBLOCK *> members_of(barrayG, barrayG + numRowsG + 1);
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (standard(inst) && inst->row >= 1 && inst->row <= numRowsG && members_of[inst->row]->super)
      inst->row = members_of[inst->row]->super;
  }
  swap_rows(superRowsG);
  supers_installedG = true;
}

void install_super_rows() {
  if (superRowsG <= 0 || supers_installedG) return;
  std::vector<YBLOCK *> rows(barrayG, barrayG + numRowsG + 1);
  swap_rows(superRowsG);
  supers_installedG = true;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (standard(inst) && inst->row >= 1 && inst->row < static_cast<int>(rows.size()) && rows[inst->row]->super)
      inst->row = rows[inst->row]->super;
  }
}

void install_split_rows() {
  if (superRowsG <= 0 || !supers_installedG) return;
  swap_rows(orig_rowsG);
  supers_installedG = false;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!standard(inst) || inst->row < 1 || inst->row > superRowsG) continue;
    const YSUPERROW &m = members(inst->row);
    int best = 0;
    double best_d = 0;
    for (int k = 0; k < m.count; k++) {
      const YBLOCK *row = m.rows[k];
      if (row->left <= inst->x && inst->x <= row->right) {
        best = row->row;
        break;
      }
      double d = std::min(std::fabs(inst->x - row->left), std::fabs(inst->x - row->right));
      if (!best || d < best_d) best = row->row, best_d = d;
    }
    if (best) inst->row = best;
  }
}

int find_core(int *left, int *bottom, int *right, int *top, int mode) {
  bool any = false;
  auto extend = [&](double x1, double y1, double x2, double y2) {
    int l = static_cast<int>(x1), b = static_cast<int>(y1), r = static_cast<int>(x2), t = static_cast<int>(y2);
    if (!any) *left = l, *bottom = b, *right = r, *top = t, any = true;
    *left = std::min(*left, l), *bottom = std::min(*bottom, b);
    *right = std::max(*right, r), *top = std::max(*top, t);
  };
  constexpr int kCore = YMODEL_HARDCELL | YMODEL_SOFTCELL | YMODEL_NMOS | YMODEL_PMOS | YMODEL_COREMACRO;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    // A row's cells too: where the packing left gaps they reach past the
    // row's summed length, and the region build stretches the row to them.
    const bool row_cell = standard(inst) && inst->row >= 1 && inst->row <= numRowsG;
    if (!(base_type(inst->model) & kCore) && !row_cell) continue;
    const YRECT box = instance_box(inst);
    extend(box.x1, box.y1, box.x2, box.y2);
  }
  // The feedthrough cells and equaliser spacers the routing pass added
  // live in the explicit feed tree only; they and the rows they lengthen
  // widen the core, so that the pad ring is placed around the grown rows.
  for (int r = 1; numinstsG && r <= numRowsG; r++)
    extend(barrayG[r]->left, barrayG[r]->bottom, barrayG[r]->right, barrayG[r]->top);
  each_explicit_feed([&](YINST *f) {
    const YRECT box = instance_box(f);
    extend(box.x1, box.y1, box.x2, box.y2);
  });
  if (YINST *pseudo = pin_pseudo_inst())
    for (YGPIN *p = pseudo->pins; p; p = p->next)
      for (YPORT *port = p->mpin ? p->mpin->ports : nullptr; port; port = port->next) {
        int x, y;
        Ytrans_init(0, 0, 0, 0, pseudo->orient);
        port_global_pos(port, static_cast<int>(pseudo->x), static_cast<int>(pseudo->y), pseudo->orient, &x, &y);
        extend(x, y, x, y);
      }
  if (!any) return 0;
  if (mode == 1 && !(SApad_modeG & SAPAD_RING_GIVEN)) {
    *left -= static_cast<int>(SAcore_to_padspaceG[0]), *right += static_cast<int>(SAcore_to_padspaceG[1]);
    *bottom -= static_cast<int>(SAcore_to_padspaceG[2]), *top += static_cast<int>(SAcore_to_padspaceG[3]);
  }
  return 1;
}

void global_pin_pos(YGPIN *pin, int, int *x, int *y, int recompute, int side, int) {
  PGPIN *g = pgpin(pin);
  if (recompute && pin->inst) {
    int dx = 0, dy = 0;
    if (YPORT *port = Ypin_to_port(pin, 1)) port_offset(port, &dx, &dy);
    Ytrans_init(0, 0, 0, 0, pin->inst->orient);
    orient_offset(static_cast<int>(pin->inst->x), static_cast<int>(pin->inst->y), dx, dy, pin->inst->orient, &g->x,
                  &g->y);
  }
  if (!pin->mpin || !pin->inst) {
    *x = g->x, *y = g->y;
    return;
  }
  if (!pin->mpin->ports) {
    *x = *y = 0;
    return;
  }
  const double *core = SAcoreG;  // left, right, bottom, top
  double best = -1;
  for (YPORT *port = pin->mpin->ports; port; port = port->next) {
    YRECT r;
    global_port_pos(pin->inst, port, &r);
    double edge, lo, hi;
    switch (side) {
      case SAPAD_LEFT: edge = core[0], lo = r.x1, hi = r.x2; break;
      case SAPAD_TOP: edge = core[3], lo = r.y1, hi = r.y2; break;
      case SAPAD_RIGHT: edge = core[1], lo = r.x1, hi = r.x2; break;
      default: edge = core[2], lo = r.y1, hi = r.y2; break;
    }
    double d = edge < lo ? lo - edge : edge > hi ? edge - hi : 0;
    if (best >= 0 && d >= best) continue;
    best = d;
    double px, py;
    switch (side) {
      case SAPAD_LEFT: px = d == 0 ? core[0] : r.x1, py = (r.y1 + r.y2) / 2; break;
      case SAPAD_RIGHT: px = d == 0 ? core[1] : r.x2, py = (r.y1 + r.y2) / 2; break;
      case SAPAD_TOP: py = d == 0 ? core[3] : r.y2, px = (r.x1 + r.x2) / 2; break;
      default: py = d == 0 ? core[2] : r.y1, px = (r.x1 + r.x2) / 2; break;
    }
    *x = static_cast<int>(zorvex_rint(px)), *y = static_cast<int>(zorvex_rint(py));
  }
}
