// The density display's colour of a value: ten levels between the smallest
// and the largest density shown.
#include <cmath>

#include "graphics.h"
#include "ytrans.h"

int density_color(double value, double min, double max) {
  static const int kColors[] = {4, 10, 13, 6, 14, 12, 9, 5, 17, 11, 11};
  // Equal values have no level (the quotient is no number): every tile
  // takes colour 1, and no NaN is ever turned into an integer.
  if (!(max > min)) return 1;
  const double level = std::trunc(zorvex_rint((value - min) * 10 / (max - min)));
  if (!(level >= 0 && level <= 10)) return 1;
  return kColors[static_cast<int>(level)];
}
