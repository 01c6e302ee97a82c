// Grid snapping.
#include "ygrid.h"

#include <cmath>

YGRID Ygrid0G = {0.0, 0.0, 0.0, 0.0};

namespace {

constexpr double ON_LINE = 1e-9;  // in pitches

enum class Snap { nearest, up, down };

double snap(double value, double pitch, double offset, Snap how) {
  if (!(pitch > 0.0)) return value;
  const double lines = (value - offset) / pitch;
  const double nearest = std::floor(lines + 0.5);
  if (std::fabs(lines - nearest) <= ON_LINE) return value;
  double k = nearest;
  if (how == Snap::up) k = std::ceil(lines);
  else if (how == Snap::down) k = std::floor(lines);
  return offset + k * pitch;
}

}  // namespace

void _Ygrid_setx(YGRID *grid, double pitch, double offset) {
  grid->xpitch = pitch;
  grid->xoffset = offset;
}

void _Ygrid_sety(YGRID *grid, double pitch, double offset) {
  grid->ypitch = pitch;
  grid->yoffset = offset;
}

void _Ygrid_getx(const YGRID *grid, double *pitch, double *offset) {
  if (pitch) *pitch = grid->xpitch;
  if (offset) *offset = grid->xoffset;
}

void _Ygrid_gety(const YGRID *grid, double *pitch, double *offset) {
  if (pitch) *pitch = grid->ypitch;
  if (offset) *offset = grid->yoffset;
}

double _Ygridx(const YGRID *grid, double x) { return snap(x, grid->xpitch, grid->xoffset, Snap::nearest); }
double _Ygridy(const YGRID *grid, double y) { return snap(y, grid->ypitch, grid->yoffset, Snap::nearest); }
double _Ygridx_up(const YGRID *grid, double x) { return snap(x, grid->xpitch, grid->xoffset, Snap::up); }
double _Ygridy_up(const YGRID *grid, double y) { return snap(y, grid->ypitch, grid->yoffset, Snap::up); }
double _Ygridx_down(const YGRID *grid, double x) { return snap(x, grid->xpitch, grid->xoffset, Snap::down); }
double _Ygridy_down(const YGRID *grid, double y) { return snap(y, grid->ypitch, grid->yoffset, Snap::down); }

void _Ygrid_force(const YGRID *grid, double *x, double *y) {
  *x = _Ygridx(grid, *x);
  *y = _Ygridy(grid, *y);
}
