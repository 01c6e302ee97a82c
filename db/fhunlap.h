// Row legalisation and its placement grids.  The site grid snaps the
// along-row coordinates that legalisation computes; the general grid snaps
// an instance's reference point (its centre, its boundary's lower-left
// corner, or that corner less the model's foreign origin) for the placement
// refinement and the pad ring.
#pragma once
#include "ystructure.h"
#include "ytrans.h"

// Reference kinds of the general grid.
enum {
  FHGRID_CENTER = 0,
  FHGRID_FOREIGN = 2,  // lower-left corner less the foreign origin
  // any other value: the lower-left corner of the boundary box
};

struct FHGENGRID {
  YGRID grid;
  int reference;
};

// Steps of 1.0 and 1.0 stand for the manufacturing grid (origins 0); with a
// manufacturing grid of 1.0 too the call changes nothing.
void FHunlap_grid_init(double xstep, double xorigin, double ystep, double yorigin);
// Snap an along-row coordinate up or down on the site grid's x axis (no
// change without a site grid).
void FHunlap_grid_up(double *value);
void FHunlap_grid_down(double *value);
// The site grid, null when none.
YGRID *FHunlap_grid_data();

void FHunlap_gengrid_init(double xstep, double xorigin, double ystep, double yorigin, int reference);
// The offsets that move the instance's reference point to the next grid point
// up (down); 0 and 0 without a general grid.
void FHunlap_gengrid_up(YINST *inst, double *dx, double *dy);
void FHunlap_gengrid_down(YINST *inst, double *dx, double *dy);
// For a proposed centre (*x, *y) of the instance's model in the orientation:
// moves the centre by the offsets that snap its reference point up (down).
// Answers y, or null without a general grid.
double *FHunlap_gengrid_proposed_up(YINST *inst, double *x, double *y, int orient);
double *FHunlap_gengrid_proposed_down(YINST *inst, double *x, double *y, int orient);
// The general grid, null when none.
FHGENGRID *FHunlap_gengrid_data();
// The reference point of a model placed with centre (x, y) in the
// orientation, for a reference kind.
void FHunlap_reference_point(const YMODEL *model, double x, double y, int orient, int reference, double *rx,
                             double *ry);
