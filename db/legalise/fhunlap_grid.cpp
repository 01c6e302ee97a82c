// The site grid and the general placement grid.
#include <memory>
#include <utility>

#include "fhunlap.h"
#include "rules.h"

namespace {

// Both grids stay null until their init function accepts its steps. Until then the site rounding
// functions leave the value as it is. A later init replaces the grid and destroys the old one, so
// a pointer taken earlier from a data function goes stale.
std::unique_ptr<YGRID> site_gridG;
std::unique_ptr<FHGENGRID> gen_gridG;

// Steps of 1.0 in both axes ask for the manufacturing grid; false when
// that is 1.0 too and nothing is to change.
bool grid_values(double *xstep, double *xorigin, double *ystep, double *yorigin) {
  // Only 1.0 in both axes asks for the substitute: 1.0 with 2.0 is taken as given, origins
  // included.
  if (*xstep != 1.0 || *ystep != 1.0) return true;
  const double mgrid = Yscale_mgrid_value(0);
  if (mgrid == 1.0) return false;
  *xstep = *ystep = mgrid;
  *xorigin = *yorigin = 0;
  return true;
}

YGRID make_grid(double xstep, double xorigin, double ystep, double yorigin) {
  YGRID grid{};
  _Ygrid_setx(&grid, xstep, xorigin);
  _Ygrid_sety(&grid, ystep, yorigin);
  return grid;
}

// Gives signed offsets rather than snapped positions, because the snapped point may be a corner or
// foreign origin while the caller has to move the instance's own x and y.
void snap_offsets(YGRID *grid, double x, double y, bool up, double *dx, double *dy) {
  *dx = (up ? _Ygridx_up(grid, x) : _Ygridx_down(grid, x)) - x;
  *dy = (up ? _Ygridy_up(grid, y) : _Ygridy_down(grid, y)) - y;
}

void gengrid_offsets(YINST *inst, bool up, double *dx, double *dy) {
  *dx = *dy = 0;
  if (!gen_gridG || !inst) return;
  double rx, ry;
  FHunlap_reference_point(inst->model, inst->x, inst->y, inst->orient, gen_gridG->reference, &rx, &ry);
  snap_offsets(&gen_gridG->grid, rx, ry, up, dx, dy);
}

// Tests a place the cell does not hold yet: position and orientation come from the caller, the
// instance supplies only its model. The returned y serves as a success mark; nullptr means there
// is no grid and x and y are unchanged.
double *gengrid_proposed(YINST *inst, double *x, double *y, int orient, bool up) {
  if (!gen_gridG) return nullptr;
  double rx, ry, dx, dy;
  FHunlap_reference_point(inst ? inst->model : nullptr, *x, *y, orient, gen_gridG->reference, &rx, &ry);
  snap_offsets(&gen_gridG->grid, rx, ry, up, &dx, &dy);
  *x += dx;
  *y += dy;
  return y;
}

}  // namespace

void FHunlap_reference_point(const YMODEL *model, double x, double y, int orient, int reference, double *rx,
                             double *ry) {
  *rx = x, *ry = y;
  // Without a model there are no bounds to work from, so the point stays at the given position.
  if (reference == FHGRID_CENTER || !model) return;
  double l = 0, b = 0, r = 0, t = 0;
  Ystructure_model_bound(const_cast<YMODEL *>(model), &l, &b, &r, &t);
  Ytranslatef2(&l, &b, &r, &t, orient);
  *rx = x + l, *ry = y + b;
  // With x = 100, a turned left bound of -5 and a foreign x of 2, the corner is at 95 and the
  // foreign reference at 93.
  if (reference == FHGRID_FOREIGN) {
    double fx = model->foreign_x, fy = model->foreign_y;
    if (orient >= 4) std::swap(fx, fy);
    *rx -= fx, *ry -= fy;
  }
}

void FHunlap_grid_init(double xstep, double xorigin, double ystep, double yorigin) {
  // On false an existing grid stays in force.
  if (!grid_values(&xstep, &xorigin, &ystep, &yorigin)) return;
  site_gridG = std::make_unique<YGRID>(make_grid(xstep, xorigin, ystep, yorigin));
}

void FHunlap_grid_up(double *value) {
  if (site_gridG) *value = _Ygridx_up(site_gridG.get(), *value);
}

void FHunlap_grid_down(double *value) {
  if (site_gridG) *value = _Ygridx_down(site_gridG.get(), *value);
}

YGRID *FHunlap_grid_data() { return site_gridG.get(); }

void FHunlap_gengrid_init(double xstep, double xorigin, double ystep, double yorigin, int reference) {
  if (!grid_values(&xstep, &xorigin, &ystep, &yorigin)) return;
  gen_gridG = std::make_unique<FHGENGRID>(FHGENGRID{make_grid(xstep, xorigin, ystep, yorigin), reference});
}

void FHunlap_gengrid_up(YINST *inst, double *dx, double *dy) { gengrid_offsets(inst, true, dx, dy); }
void FHunlap_gengrid_down(YINST *inst, double *dx, double *dy) { gengrid_offsets(inst, false, dx, dy); }

double *FHunlap_gengrid_proposed_up(YINST *inst, double *x, double *y, int orient) {
  return gengrid_proposed(inst, x, y, orient, true);
}
double *FHunlap_gengrid_proposed_down(YINST *inst, double *x, double *y, int orient) {
  return gengrid_proposed(inst, x, y, orient, false);
}

FHGENGRID *FHunlap_gengrid_data() { return gen_gridG.get(); }
