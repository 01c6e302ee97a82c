// Stand-ins for what the rest of the router gives the routing area, beside
// those of the design input and the plane services; and a recorder of the
// keep-in records a restore files.  A test program includes this once.
#pragma once
#include <string>
#include <vector>

#include "../input/input_seams.h"
#include "route.h"

namespace seams {
struct Keepin {
  std::vector<double> xs, ys;
  int layer, kind;
};
inline std::vector<Keepin> keepins_filed;
inline void file_keepin(const double *xs, const double *ys, int n, int layer, int kind) {
  keepins_filed.push_back({std::vector<double>(xs, xs + n), std::vector<double>(ys, ys + n), layer, kind});
}
}  // namespace seams
