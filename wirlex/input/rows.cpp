// Row orientation from the supply pins, the transposition of the rows and
// fixed-placement constraints for a vertical region, and the cover-pin
// output switch.
#include <algorithm>
#include <cmath>
#include <utility>

#include "input.h"
#include "rows.h"
#include "rules.h"
#include "structure.h"

namespace {

// Average chip y of the shapes of one supply pin; false without values.
bool pin_average_y(YINST *inst, YMPIN *pin, double *average) {
  // Each point counts once and each rectangle adds its two y edges, so a rectangle from 2 to 4 and
  // a point at 9 average to 5.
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
          // The rectangle is copied because the turn works in place and the shape belongs to the
          // model, which other instances may use.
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
  // Codes 2 and 4 trade places, as do 3 and 5, so applying the table twice restores the code. A
  // code outside the table passes unchanged.
  static const int partner[] = {0, 1, 4, 5, 2, 3, 6, 7};
  return code >= 0 && code < 8 ? partner[code] : code;
}
int swap_origin(int code) {
  // Here the pairs are 1 with 3 and 2 with 4.
  static const int partner[] = {0, 3, 4, 1, 2, 5, 6, 7};
  return code >= 0 && code < 8 ? partner[code] : code;
}
// Both nibbles (or three-bit fields) of a packed pair of codes.
unsigned char swap_pair(unsigned char v, int shift, int mask, int (*f)(int)) {
  // Each field is translated where it stands. With swap_origin, a shift of 4 and mask 0xf, 0x21
  // becomes 0x43.
  return static_cast<unsigned char>(f(v & mask) | (f((v >> shift) & mask) << shift));
}

}  // namespace

int determine_row_orient(YINST *inst) {
  if (!inst || !inst->model) return 0;
  double power = 0, ground = 0;
  bool has_power = false, has_ground = false;
  for (YMPIN *pin = inst->model->pins; pin; pin = pin->next) {
    int type = pin->type & 0xf;
    double v;
    // When several power pins have shapes, the last one in the list decides; ground works the same
    // way.
    if (type == YPIN_POWER && pin_average_y(inst, pin, &v)) power = v, has_power = true;
    if (type == YPIN_GROUND && pin_average_y(inst, pin, &v)) ground = v, has_ground = true;
  }
  if (!has_power || !has_ground) return 0;
  // The heights are those of the placed cell, so its orientation counts: 2 means power lies below
  // ground and 1 the reverse or equal heights. The 0 above means unknown, and find_min_row_spacing
  // tests for it.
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
      // Both codes are saved first, because each axis receives the translated code of the other.
      unsigned char x = l->xref, y = l->yref;
      l->xref = swap_pair(y, 4, 0xf, swap_reference), l->yref = swap_pair(x, 4, 0xf, swap_reference);
      x = l->xref_copy, y = l->yref_copy;
      l->xref_copy = swap_pair(y, 4, 0xf, swap_reference), l->yref_copy = swap_pair(x, 4, 0xf, swap_reference);
      x = l->xorigin, y = l->yorigin;
      l->xorigin = swap_pair(y, 4, 0xf, swap_origin), l->yorigin = swap_pair(x, 4, 0xf, swap_origin);
      x = l->xorigin_copy, y = l->yorigin_copy;
      // This pair is packed in three-bit fields, unlike the nibbles above: octal 21 becomes octal
      // 43.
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

namespace {

// The box of an instance's boundary, pin shapes and keepouts at its place.
YRECT cell_extent(YINST *inst) {
  // The box starts as the cell boundary and only grows, so pins or keepouts that reach outside the
  // boundary are covered too.
  YRECT e;
  Ystructure_inst_boundary(inst, &e.x1, &e.y1, &e.x2, &e.y2);
  auto grow = [&e](const YRECT &r) {
    e = {std::min(e.x1, r.x1), std::min(e.y1, r.y1), std::max(e.x2, r.x2), std::max(e.y2, r.y2)};
  };
  bool cover = output_cover_pins(-1) != 0;
  for (YMPIN *pin = inst->model->pins; pin; pin = pin->next)
    for (YPORT *port = pin->ports; port; port = port->next) {
      // Cover ports count only while their output is switched on.
      if ((port->flags & YPORT_KEEPOUT) || (port->cover && !cover)) continue;
      for (int i = 1; i <= port->numpts; i++) {
        double x, y;
        inst_point(inst, port->x[i], port->y[i], &x, &y);
        grow({x, y, x, y});
      }
      for (YPGEOM *g = port->pgeom; g; g = g->next)
        for (int i = 1; i <= g->count; i++) {
          if (g->kind == 0) {
            double x, y;
            inst_point(inst, g->x[i], g->y[i], &x, &y);
            grow({x, y, x, y});
          } else {
            YRECT r = g->rect[i];
            Ytranslatef2(&r.x1, &r.y1, &r.x2, &r.y2, inst->orient);
            grow({r.x1 + inst->x, r.y1 + inst->y, r.x2 + inst->x, r.y2 + inst->y});
          }
        }
    }
  for (YKEEPOUT *k = inst->model->keepouts; k; k = k->next) {
    if (k->flags & YKEEPOUT_POLYGON) {
      for (int i = 1; k->poly && i <= k->poly->count; i++) {
        double x, y;
        inst_point(inst, k->poly->x[i], k->poly->y[i], &x, &y);
        grow({x, y, x, y});
      }
    } else if (k->rect) {
      YRECT r = *k->rect;
      Ytranslatef2(&r.x1, &r.y1, &r.x2, &r.y2, inst->orient);
      grow({r.x1 + inst->x, r.y1 + inst->y, r.x2 + inst->x, r.y2 + inst->y});
    }
  }
  return e;
}

// Paints space over the area without recording it for undo.
void clear_unrecorded(YTILEPLANE *plane, YRECT *area) {
  // The former setting is put back rather than simply turned on, since recording may already have
  // been off.
  unsigned char on = plane->history_on;
  plane->history_on = 0;
  Ytile_add(plane, area, nullptr);
  plane->history_on = on;
}

}  // namespace

void update_cell_info(YINST *inst, double old_x, double old_y, int old_orient, int force, int clear) {
  constexpr double kTol = 0.00001;
  // The instance already holds its new place on entry, and the caller passes the old one. Without
  // force, an unmoved cell costs nothing.
  if (!force && std::fabs(inst->x - old_x) < kTol && std::fabs(inst->y - old_y) < kTol && inst->orient == old_orient)
    return;
  double x1, y1, x2, y2;
  Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
  // The correction that snaps the lower left corner is applied to the position: a corner at 10.003
  // that snaps to 10 moves the cell by -0.003.
  double x = inst->x + (Yscale_remove_epsilon(x1) - x1), y = inst->y + (Yscale_remove_epsilon(y1) - y1);
  int orient = inst->orient;
  // The old place is put back for a moment because cell_extent reads position and orientation from
  // the instance.
  inst->x = old_x, inst->y = old_y;
  inst->orient = static_cast<unsigned char>(old_orient);
  YRECT old = cell_extent(inst);
  graphics_remove_inst(inst);
  if (clear && base_model_type(inst->model) != YMODEL_COVERCELL)
    for (int i = 1; i <= router_tech()->nlayers; i++) {
      YRECT r = old;
      // A transposed plane stores x and y exchanged. The box is taken afresh from the old extent
      // for each layer, so one layer's exchange does not carry into the next.
      if (tile_plane(PLANE_REAL, i)->transposed) r = {old.y1, old.x1, old.y2, old.x2};
      clear_unrecorded(rtilesG[i], &r);
      clear_unrecorded(wiresG[i], &r);
    }
  // The new place must be back in the record before the cell is painted, drawn or entered in the
  // grid.
  inst->x = x, inst->y = y;
  inst->orient = static_cast<unsigned char>(orient);
  add_inst_to_database(PLANE_REAL, inst, 0, 0);
  graphics_add_inst(inst);
  if (routerG != 1) grAddInstToGrid(inst);
  vmodeG |= VMODE_PIN_FAT_STALE;
}
