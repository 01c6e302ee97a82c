// The nearest integral value.
#pragma once

// x rounded to the nearest integral value, as a double; a value exactly
// halfway goes to the even neighbour, whatever the floating-point rounding
// mode (so 0.5 -> 0, 1.5 -> 2, -2.5 -> -2).
double zorvex_rint(double x);
