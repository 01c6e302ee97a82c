// The recording back end: each primitive the program draws is kept as it
// was asked for, in world coordinates, with its colour and the colour's
// stipple.  It needs no window or display, so what a redraw would draw can
// be read without one.
#include <algorithm>

#include "icinternal.h"
#include "ybuster.h"

std::vector<ICprimitive> ICrecordedG;

namespace {

ICprimitive &record(int kind, double x1, double y1, double x2, double y2, int color, const char *text) {
  ICprimitive p{kind, x1, y1, x2, y2, color, 0, {}, text ? text : "", {}};
  // The colour table exists only once a window made it.
  if (const char *stipple = ICcolor_stipple(color)) p.stipple = stipple;
  return ICrecordedG.emplace_back(std::move(p));
}

}  // namespace

void RECdrawLine(double x1, double y1, double x2, double y2, int color, const char *label) {
  record(IC_PRIM_LINE, x1, y1, x2, y2, color, label);
}

void RECdrawRect(double x1, double y1, double x2, double y2, int color, const char *label) {
  record(IC_PRIM_RECT, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), color, label);
}

// The polygon's corners as they were added since ICarb_init.
void RECdrawArb(int color, const char *label) {
  ICprimitive &p = record(IC_PRIM_ARB, 0, 0, 0, 0, color, label);
  double x, y;
  for (int i = 1; Ybuster_pt(i, &x, &y, 0); i++) {
    if (i == 1) p.x1 = p.x2 = x, p.y1 = p.y2 = y;
    p.x1 = std::min(p.x1, x), p.y1 = std::min(p.y1, y), p.x2 = std::max(p.x2, x), p.y2 = std::max(p.y2, y);
    p.points.push_back(x);
    p.points.push_back(y);
  }
}

void RECdrawString(double x, double y, int color, const char *text) {
  record(IC_PRIM_STRING, x, y, x, y, color, text);
}

void RECdrawStringOrient(double x, double y, int orientation, int color, const char *text) {
  record(IC_PRIM_STRING, x, y, x, y, color, text).orientation = orientation;
}
