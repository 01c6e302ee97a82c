/*
 * Splits x into floor and fraction; a tie goes to whichever neighbour fmod shows even.
 */
#include "yrint.h"

#include <cmath>

double zorvex_rint(double x) {
  const double below = std::floor(x);
  const double fraction = x - below;  // exact for every finite double
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1.0;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}
