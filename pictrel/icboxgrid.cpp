// The grid of cells over a list of boxes (icboxgrid.h).
#include "icboxgrid.h"

#include <algorithm>

double ICbox_grid_share(const double *window, const YRECT &extent) {
  if (!window) return 1;
  const YRECT &r = extent;
  const double w = std::min(window[2], r.x2) - std::max(window[0], r.x1);
  const double h = std::min(window[3], r.y2) - std::max(window[1], r.y1);
  const double all = (r.x2 - r.x1) * (r.y2 - r.y1);
  if (w < 0 || h < 0) return 0;
  return all > 0 ? w * h / all : 1;
}
