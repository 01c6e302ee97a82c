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

// Votes for the offset of a grid: intervals of positions reduced modulo the
// grid's pitch, weight 1 each.  The table is compacted into its elementary
// segments with their summed weights once more than 100 intervals have been
// added since the last compaction.
struct YSCANVOTES {
  YSCAN *scan = nullptr;  // null until a vote is taken
  int additions = 0;      // since the last compaction
};
// The interval [lo, hi] votes unless it is a pitch wide or more (or the
// pitch is not above 0); an interval that wraps past the pitch votes as
// [lo, pitch - unit] and [0, hi].
void Yscan_vote(YSCANVOTES *votes, double lo, double hi, double pitch, double unit);
// The start of the first elementary segment of the highest summed weight,
// 0 without votes.
double Yscan_vote_best(YSCANVOTES *votes);
void Yscan_vote_free(YSCANVOTES *votes);
