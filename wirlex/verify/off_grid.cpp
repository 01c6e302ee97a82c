// Grid tests of the verifier.
#include <cmath>

#include "verify.h"

int off_grid(double value, double grid) {
  if (grid == 0) return 0;
  double steps = value / grid;
  return std::fabs(steps - std::rint(steps)) > 1e-6 ? 1 : 0;
}

int router_planes(int) { return 1; }
