// Stand-ins for the router pins and the plane services that the design
// input calls, beside those of design_seams.h.  Each test program includes
// this once.
#pragma once
#include "../planes/service_seams.h"
#include "design_seams.h"

namespace seams {
inline int rearranged = 0;
}  // namespace seams

void rearrange_tiles(YGPIN *) { seams::rearranged++; }
int determine_equivalent_tiles(YGPIN *) { return 0; }
