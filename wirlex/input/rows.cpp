// Row orientation from the supply pins, the transposition of the rows and
// fixed-placement constraints for a vertical region, and the cover-pin
// output switch.
#include <utility>

#include "input.h"
#include "yrow.h"

namespace {

// Average chip y of the shapes of one supply pin; false without values.
bool pin_average_y(YINST *inst, YMPIN *pin, double *average) {
  double sum = 0;
  int n = 0;
  auto add = [&](double px, double py) {
    double x, y;
    inst_point(inst, px, py, &x, &y);
    sum += y;
    n++;
  };
  for (YPORT *port = pin->ports; port; port = port->next) {
    if (port->flags & YPORT_KEEPOUT) continue;
    for (int i = 1; i <= port->numpts; i++) add(port->x[i], port->y[i]);
    for (YPGEOM *g = port->pgeom; g; g = g->next) {
      if (g->kind == 0) {
        for (int i = 1; i <= g->count; i++) add(g->x[i], g->y[i]);
      } else {
        for (int i = 1; i <= g->count; i++) {
          YRECT r = g->rect[i];
          Ytranslatef2(&r.x1, &r.y1, &r.x2, &r.y2, inst->orient);
          sum += inst->y + r.y1 + inst->y + r.y2;
          n += 2;
        }
      }
    }
  }
  if (!n) return false;
  *average = n > 1 ? sum / n : sum;
  return true;
}

// Reference and origin codes of one axis in the other's terms.
int swap_reference(int code) {
  static const int partner[] = {0, 1, 4, 5, 2, 3, 6, 7};
  return code >= 0 && code < 8 ? partner[code] : code;
}
int swap_origin(int code) {
  static const int partner[] = {0, 3, 4, 1, 2, 5, 6, 7};
  return code >= 0 && code < 8 ? partner[code] : code;
}
// Both nibbles (or three-bit fields) of a packed pair of codes.
unsigned char swap_pair(unsigned char v, int shift, int mask, int (*f)(int)) {
  return static_cast<unsigned char>(f(v & mask) | (f((v >> shift) & mask) << shift));
}

}  // namespace

int swap_orient(int o) {
  static const int partner[] = {5, 6, 7, 4, 3, 0, 1, 2};
  return o >= 0 && o < 8 ? partner[o] : 0;
}

int determine_row_orient(YINST *inst) {
  if (!inst || !inst->model) return 0;
  double power = 0, ground = 0;
  bool has_power = false, has_ground = false;
  for (YMPIN *pin = inst->model->pins; pin; pin = pin->next) {
    int type = pin->type & 0xf;
    double v;
    if (type == YPIN_POWER && pin_average_y(inst, pin, &v)) power = v, has_power = true;
    if (type == YPIN_GROUND && pin_average_y(inst, pin, &v)) ground = v, has_ground = true;
  }
  if (!has_power || !has_ground) return 0;
  return power < ground ? 2 : 1;
}

void transpose_fixed_and_rows() {
  for (int i = 1; i <= numinstsG; i++) {
    YFIXCONS *f = instarrayG[i] ? instarrayG[i]->fixcons : nullptr;
    if (!f) continue;
    f->orient = swap_orient(f->orient);
    for (YFIXLOC *l = f->locs; l; l = l->next) {
      std::swap(l->x1, l->y1);
      std::swap(l->x2, l->y2);
      unsigned char x = l->xref, y = l->yref;
      l->xref = swap_pair(y, 4, 0xf, swap_reference), l->yref = swap_pair(x, 4, 0xf, swap_reference);
      x = l->xref_copy, y = l->yref_copy;
      l->xref_copy = swap_pair(y, 4, 0xf, swap_reference), l->yref_copy = swap_pair(x, 4, 0xf, swap_reference);
      x = l->xorigin, y = l->yorigin;
      l->xorigin = swap_pair(y, 4, 0xf, swap_origin), l->yorigin = swap_pair(x, 4, 0xf, swap_origin);
      x = l->xorigin_copy, y = l->yorigin_copy;
      l->xorigin_copy = swap_pair(y, 3, 0x7, swap_origin), l->yorigin_copy = swap_pair(x, 3, 0x7, swap_origin);
    }
  }
  for (int r = 1; r <= numRowsG; r++) {
    YBLOCK *b = barrayG[r];
    std::swap(b->left, b->bottom);
    std::swap(b->right, b->top);
    std::swap(b->length, b->height);
    std::swap(b->cx, b->cy);
    b->orient = static_cast<short>(swap_orient(b->orient));
  }
}

int output_cover_pins(int value) {
  if (value >= 1) vmodeG |= 0x40;
  if (value == 0) vmodeG &= ~0x40;
  return vmodeG & 0x40;
}
