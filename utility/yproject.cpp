/*
 * Reduces two extents to one signed overlap length, which the projection tests shift by their
 * axis's spacing and class by sign; that spacing is shared by all callers until set again.
 */
#include "yproject.h"

#include <algorithm>

#include "ytile.h"  // YRECT

namespace {

double xspaceG = 0.0;
double yspaceG = 0.0;

// The signed overlap length of two extents whose ends may come in either order.
double overlap(double a1, double a2, double b1, double b2) {
  if (a1 > a2) std::swap(a1, a2);
  if (b1 > b2) std::swap(b1, b2);
  // A gap comes out negative: [0, 4] and [9, 6] give 4 - 6 = -2.
  return std::min(a2, b2) - std::max(a1, b1);
}

int project(double a1, double a2, double b1, double b2, double space) {
  const double d = overlap(a1, a2, b1, b2) + space;
  // The comparison with zero is exact, so rounding can turn a touch into 1 or 0.
  return d > 0.0 ? 1 : d == 0.0 ? -1 : 0;
}

}  // namespace

void Yproject_space(double xspace, double yspace) {
  xspaceG = xspace;
  yspaceG = yspace;
}

int YprojectX(double a1, double a2, double b1, double b2) { return project(a1, a2, b1, b2, xspaceG); }
int YprojectY(double a1, double a2, double b1, double b2) { return project(a1, a2, b1, b2, yspaceG); }
int YprojectX(const YRECT *a, const YRECT *b) { return YprojectX(a->x1, a->x2, b->x1, b->x2); }
int YprojectY(const YRECT *a, const YRECT *b) { return YprojectY(a->y1, a->y2, b->y1, b->y2); }

double Yproject_overlap(double a1, double a2, double b1, double b2) {
  // The axis spacing plays no part here.
  return std::max(0.0, overlap(a1, a2, b1, b2));
}
