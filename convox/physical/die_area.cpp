// The rectangle the chip occupies when the design states none: the pad
// planner's die, else the box of the placed instances and the site rows.
#include <algorithm>
#include <cstring>

#include "pads.h"
#include "physical.h"
#include "rows.h"
#include "ytrans.h"

// Yields a rectangle through output pointers, with a nonzero result when it is usable. Without a
// given die, determine_die_area widens one box over the instances and then the sites, taking each
// site's far corner from find_site_span and ignoring its row (1), column (2) or neither (0) code.
int find_site_span(const YSITE *site, double *x, double *y, double *x_end, double *y_end) {
  *x = site->x;
  *y = site->y;
  *x_end = site->x + site->step_x * site->count_x;
  *y_end = site->y + site->step_y * site->count_y;
  if (site->count_x > 1 && site->count_y == 1) return 1;
  if (site->count_x == 1 && site->count_y > 1) return 2;
  return 0;
}

int determine_die_area(double *left, double *bottom, double *right, double *top) {
  if (SApad_modeG & SAPAD_DIE_GIVEN) {
    *left = SAdieG[0];
    *right = SAdieG[1];
    *bottom = SAdieG[2];
    *top = SAdieG[3];
    return 1;
  }
  // The box starts inside out, so the first shape sets all four limits; if nothing widens it, the
  // last test returns 0.
  double box[4] = {2147483647.0, 2147483647.0, -2147483648.0, -2147483648.0};
  auto widen = [&box](double x1, double y1, double x2, double y2) {
    box[0] = std::min(box[0], x1);
    box[1] = std::min(box[1], y1);
    box[2] = std::max(box[2], x2);
    box[3] = std::max(box[3], y2);
  };
  int count = std::min(numinstsG, instarray_countG);
  for (int i = 1; i <= count; ++i) {
    const YINST *inst = instarrayG[i];
    if (!inst || def_unplaced(inst) || (inst->name && !strncmp(inst->name, "FHEXCEPT", 8))) continue;
    double l, b, r, t;
    Ystructure_model_bound(inst->model, &l, &b, &r, &t);
    Ytranslatef2(&l, &b, &r, &t, inst->orient);
    double w = r - l, h = t - b;
    // The position counts as the centre: x 100 with w 10 spans 95 to 105.
    widen(inst->x - w / 2, inst->y - h / 2, inst->x + w / 2, inst->y + h / 2);
  }
  for (const YSITE *site = Ysite_listG; site; site = site->next) {
    double x, y, x_end, y_end;
    find_site_span(site, &x, &y, &x_end, &y_end);
    // A negative step puts the end below the start, hence the sorting.
    widen(std::min(x, x_end), std::min(y, y_end), std::max(x, x_end), std::max(y, y_end));
  }
  *left = box[0];
  *bottom = box[1];
  *right = box[2];
  *top = box[3];
  return box[0] <= box[2] && box[1] <= box[3];
}
