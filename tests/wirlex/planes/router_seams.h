// Stand-ins for what the rest of the suite gives the router database: the
// maze router's heuristic and the drawing layer's colour command.  Each test
// program includes this once; they record their calls for the tests.
#pragma once
#include <string>

#include "planes.h"

namespace seams {
inline int hcost_inits = 0;
inline std::string background = "white";
inline int reverse = 0;
}  // namespace seams

// Weak: a test program that links the maze router's search costs gets theirs.
__attribute__((weak)) void hcost_init() { seams::hcost_inits++; }
const char *ICcolors_background(const char *name) {
  if (name) seams::background = name;
  return seams::background.c_str();
}
int ICcolors_reverse(int value) {
  if (value >= 0) seams::reverse = value;
  return seams::reverse;
}
