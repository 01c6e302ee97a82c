// Multi-layer routes of segments and the centre lines of regions.
#include "regions.h"

void free_complex_routes(CSEG *cseg) { delete cseg; }

CSEG *clone_cseg(const CSEG *from) { return from ? new CSEG(*from) : nullptr; }

int region_center(int region, int along_rows) {
  if (region < 1 || region > num_regsG) return 0;
  const RREGION *r = regionsG[region];
  return static_cast<int>(along_rows ? (r->y1 + r->y2) / 2 : (r->x1 + r->x2) / 2);
}
