// The pad grid, the pads' orientations and their final positions against
// the ring line.
#include <cmath>
#include <memory>
#include <utility>

#include "legalise.h"
#include "rules.h"
#include "sapad.h"
#include "structure.h"
#include "ymessage.h"
#include "ytrans.h"

namespace {

// Null means no pad grid: snapping then returns positions unchanged and the grid step is 0.
std::unique_ptr<YGRID> pad_gridG;

double snap_axis(YGRID *g, bool horizontal, double v, int how) {
  switch (how) {
    case SAPAD_SNAP_UP: return horizontal ? _Ygridx_up(g, v) : _Ygridy_up(g, v);
    case SAPAD_SNAP_DOWN: return horizontal ? _Ygridx_down(g, v) : _Ygridy_down(g, v);
    default: return horizontal ? _Ygridx(g, v) : _Ygridy(g, v);
  }
}

// The offset from the pad's centre to its reference point on the side,
// along (horizontal: x) or across the side.
double reference_offset(const YPAD *pad, int side, bool x_axis) {
  const FHGENGRID *gen = FHunlap_gengrid_data();
  if (!gen || !pad->inst || !pad->inst->model) return 0;
  // Uses the orientation the pad gets on this side rather than the instance's current one. A
  // negative base orientation counts as 0.
  const int orient = Ytrans_mult_orient(std::max<int>(0, pad->base_orient), SApad_side_orient(side));
  double rx, ry;
  // With the model placed at 0, 0 the reference point is itself the offset.
  FHunlap_reference_point(pad->inst->model, 0, 0, orient, gen->reference, &rx, &ry);
  return x_axis ? rx : ry;
}

double snap_coordinate(const YPAD *pad, int side, bool x_axis, double v, int how) {
  if (!pad_gridG) return v;
  const double off = reference_offset(pad, side, x_axis);
  // The reference point, not the centre, lands on the grid line. With offset 3, pitch 10 and
  // origin 0, snapping 100 up takes 103 to 110 and returns 107.
  return snap_axis(pad_gridG.get(), x_axis, v + off, how) - off;
}

}  // namespace

YGRID *SApad_grid() { return pad_gridG.get(); }

double SApad_grid_step(int side) {
  if (!pad_gridG) return 0;
  return SApad_horizontal(side) ? pad_gridG->xpitch : pad_gridG->ypitch;
}

double SApad_snap(const YPAD *pad, int side, double pos, int how) {
  return snap_coordinate(pad, side, SApad_horizontal(side), pos, how);
}

void SApad_grid_init(double xstep, double xorigin, double ystep, double yorigin) {
  if (xstep == 0 && ystep == 0) {
    pad_gridG.reset();
    return;
  }
  // Steps of exactly 1 ask for the value of Yscale_mgrid_value() instead. If that is 1 too, the
  // present grid state is kept.
  if (xstep == 1.0 && ystep == 1.0) {
    const double mgrid = Yscale_mgrid_value(0);
    if (mgrid == 1.0) return;
    xstep = ystep = mgrid;
    xorigin = yorigin = 0;
  }
  pad_gridG = std::make_unique<YGRID>();
  _Ygrid_setx(pad_gridG.get(), xstep, xorigin);
  _Ygrid_sety(pad_gridG.get(), ystep, yorigin);
}

int SApad_grid_values(double *xstep, double *xorigin, double *ystep, double *yorigin) {
  // Without a grid the outputs are left untouched.
  if (!pad_gridG) return 0;
  _Ygrid_getx(pad_gridG.get(), xstep, xorigin);
  _Ygrid_gety(pad_gridG.get(), ystep, yorigin);
  return 1;
}

void SApad_grid_closest(YPAD *pad, double *x, double *y, int side) {
  if (SApad_horizontal(side))
    *x = SApad_snap(pad, side, *x, SAPAD_SNAP_NEAREST);
  else
    *y = SApad_snap(pad, side, *y, SAPAD_SNAP_NEAREST);
}

void SApad_orient() {
  for (int i = 1; i <= numpadsG && SAplacearrayG; ++i) {
    YPAD *p = SAplacearrayG[i];
    if (!p->inst) continue;
    // An exact orientation from 0 to 7 wins over the side; other values fall through to the base
    // orientation combined with the side's.
    if (p->exact_orient >= 0 && p->exact_orient <= 7) {
      p->inst->orient = static_cast<unsigned char>(p->exact_orient);
      ++Ystructure_inst_changesG;
      continue;
    }
    if (p->side < 1 || p->side > 4) {
      Ymessage_print2(YMSG_ERROR, "SApad_orient", "pad w/o side not rotated\n");
      continue;
    }
    const int side = SApad_side_orient(p->side);
    p->inst->orient = static_cast<unsigned char>(p->base_orient > 0 ? Ytrans_mult_orient(p->base_orient, side) : side);
    ++Ystructure_inst_changesG;
  }
}

// Takes a point on the ring line, shifts it across the side by the alignment, and stores the
// result in the instance. Groups have no instance and are skipped.
void SApad_dim_pad(YPAD *pad, double x, double y) {
  YINST *inst = pad->inst;
  if (!inst || !inst->model) return;
  double l = 0, b = 0, r = 0, t = 0;
  Ystructure_model_bound(inst->model, &l, &b, &r, &t);
  // The pad's depth across its side, taken from the unrotated model; base orientations from 4 up
  // exchange width and height.
  const double d = pad->base_orient >= 4 ? r - l : t - b;
  const int side = pad->side;
  if (SApadalignG == 0) {
    // The larger half in whole units: a depth of 101 gives 101 - 50 = 51. The pad moves outward by
    // this much, while alignment 2 moves it inward by half its depth and alignment 1 leaves it
    // centred on the line.
    const double h = static_cast<long>(d) - static_cast<long>(d) / 2;
    switch (side) {
      case SAPAD_LEFT: x -= h; break;
      case SAPAD_TOP: y += h; break;
      case SAPAD_RIGHT: x += h; break;
      case SAPAD_BOTTOM: y -= h; break;
    }
  } else if (SApadalignG == 2) {
    switch (side) {
      case SAPAD_LEFT: x += d / 2; break;
      case SAPAD_TOP: y -= d / 2; break;
      case SAPAD_RIGHT: x -= d / 2; break;
      case SAPAD_BOTTOM: y += d / 2; break;
    }
  }
  const bool across_x = !SApad_horizontal(side);  // the cross coordinate of left and right pads is x
  double &cross = across_x ? x : y;
  if (!(pad->flags & SAPAD_PLACED)) {
    // Outward onto the pad grid.
    const bool up = side == SAPAD_TOP || side == SAPAD_RIGHT;
    // Outward is up for top and right pads, down for left and bottom pads.
    cross = snap_coordinate(pad, side, across_x, cross, up ? SAPAD_SNAP_UP : SAPAD_SNAP_DOWN);
  } else {
    const double given = across_x ? pad->x : pad->y;
    const bool outer_low = side == SAPAD_LEFT || side == SAPAD_BOTTOM;
    // A placed pad keeps both of its own coordinates, unless sides are retained; then the outer of
    // the given and computed cross coordinates counts. On the left side with 100 computed, a given
    // 80 stays 80 but 120 becomes 100.
    if (!(SApad_modeG & SAPAD_RETAIN_SIDES))
      cross = given;
    else
      cross = outer_low ? std::min(given, cross) : std::max(given, cross);
    (across_x ? y : x) = across_x ? pad->y : pad->x;
  }
  inst->x = std::floor(x);
  inst->y = std::floor(y);
  ++Ystructure_inst_changesG;
}

void SApad_dimension(SAPAD_PINFUNC pin, int mode) {
  for (int i = 1; i <= numpadsG && SAplacearrayG; ++i) {
    YPAD *p = SAplacearrayG[i];
    // Spacing may have overwritten pos, so these pads take their own coordinate along the side
    // again.
    if ((p->flags & (SAPAD_PLACED | SAPAD_EXACT)) || SApadspacingG == SAPAD_SPACING_RELATIVE)
      p->pos = SApad_horizontal(p->side) ? p->x : p->y;
    switch (p->side) {
      case SAPAD_LEFT: SApad_dim_pad(p, SApadringG[0], p->pos); break;
      case SAPAD_TOP: SApad_dim_pad(p, p->pos, SApadringG[3]); break;
      case SAPAD_RIGHT: SApad_dim_pad(p, SApadringG[1], p->pos); break;
      case SAPAD_BOTTOM: SApad_dim_pad(p, p->pos, SApadringG[2]); break;
      default:
        Ymessage_print2(YMSG_ERROR, "SApad_dimension", "pad w/o side not rotated\n");
        // This continues the loop over the pads, so a pad without a side also skips the pin hook.
        continue;
    }
    if (pin && p->inst)
      for (YGPIN *g = p->inst->pins; g; g = g->next) {
        // The hook runs after the instance has moved and starts from its new origin. It gets
        // copies, so what it writes to x and y does not reach the instance.
        double x = p->inst->x, y = p->inst->y;
        pin(g, &x, &y, 1, mode);
      }
  }
}
