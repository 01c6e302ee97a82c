// Stand-ins for what the rest of the suite gives the router database: the
// maze router's heuristic, the drawing layer's colours, the placement and
// pad grids and the pad settings.  Each test program includes this once.
// They record their calls so that the tests can check them.
#pragma once
#include <string>

#include "planes.h"

namespace seams {
inline int hcost_inits = 0;
inline std::string background = "white";
inline int reverse = 0;
inline bool gengrid = false;
inline double gengrid_args[5];
inline double padgrid_args[4];
}  // namespace seams

void hcost_init() { seams::hcost_inits++; }
const char *ICcolors_background(const char *name) {
  if (name) seams::background = name;
  return seams::background.c_str();
}
int ICcolors_reverse(int value) {
  if (value >= 0) seams::reverse = value;
  return seams::reverse;
}
void FHunlap_gengrid_init(double xs, double xo, double ys, double yo, int reference) {
  seams::gengrid = true;
  double *a = seams::gengrid_args;
  a[0] = xs, a[1] = xo, a[2] = ys, a[3] = yo, a[4] = reference;
}
void *FHunlap_gengrid_data() { return seams::gengrid ? seams::gengrid_args : nullptr; }
void SApad_grid_init(double xs, double xo, double ys, double yo) {
  double *a = seams::padgrid_args;
  a[0] = xs, a[1] = xo, a[2] = ys, a[3] = yo;
}
double SAcore_to_padspaceG[4];
int SApad_pruneG;
