// The planes of an illegal-area record, made on first use: kept apart from
// the rest of the record's handling so that the grid router's rip-up can
// fill a record without the contour services.
#include "maze.h"
#include "ymalloc.h"

void illegal_planes(ILLEGAL *record) {
  if (!record->planes) record->planes = YVECTOR_CALLOC(1, router_tech()->nrouting, YTILEPLANE *);
}

YTILEPLANE *illegal_plane(ILLEGAL *record, int layer) {
  illegal_planes(record);
  YTILEPLANE *&plane = record->planes[layer];
  if (!plane) plane = _Ytile_init(nullptr, 0, 0, 0);
  return plane;
}
