// Scan lines of weighted closed intervals [lo, hi] of doubles.
//
// After Yscan_build the scan's positions are the distinct interval ends in
// ascending order; the weights present at a position are those of the
// intervals that contain it (ends included), in the order they were added.
#pragma once

struct YSCANPOS {
  double pos;     // the position (the low end of its elementary segment)
  int *weights;   // the weights present here, in the order their intervals were added
  int nweights;
};
struct YSCANIV;
struct YSCAN {
  int count;  // intervals added
  int capacity;
  YSCANIV *intervals;
  int npos;
  YSCANPOS *positions;  // 0..npos-1 once built
  int *weights;
  int built;
};

YSCAN *Yscan_init();
void Yscan_add(YSCAN *scan, double lo, double hi, int weight);  // a new addition unbuilds the scan
void Yscan_build(YSCAN *scan, int flag);
// Enumerations with a caller cursor: set it to null before the first call.
YSCANPOS *Yscan_enumerate(YSCAN *scan, void **cursor);  // next position, null at the end
int Yscan_data_enum(YSCANPOS *position, void **cursor);  // next non-zero weight there, 0 at the end
void Yscan_free(YSCAN *scan, void *unused);
