// Centre-line paths (a point list with a half width) as polygons: cut into
// one four-point piece per step, or as one outline.
#pragma once

// A polygon record: points 1..n in x and y.
struct YCPATH {
  int n;
  double *x, *y;
  int room;  // points the library's vectors hold; 0: not the library's
};

typedef void (*YCPATH_PIECE_FUNC)(YCPATH *piece, void *data);

// End styles: 0 flush with the end points, 2 extended by the half width;
// any other style ends flush.  Inner joints always reach half the width past
// the joint point, so that the pieces of a right-angled path meet exactly.
//
// Calls `piece` with each piece (a point alone: the square around it), in
// path order, in `work` (or the library's own record when work is null).
// A work record whose room is too small gets new vectors of its own (room
// set; those of a room of 0 are the caller's and are not freed).  Repeated
// points are skipped.  Answers the number of pieces.
int cpath_decompose(YCPATH *work, double *x, double *y, int n, double half_width, int style,
                    YCPATH_PIECE_FUNC piece, void *data);
// The outline of the whole path, clockwise (corners of joints mitred), in
// the standard vertex order; null for no points, a half width of 0 or less,
// or a path that turns straight back on itself.  A path that crosses or
// touches itself gives an outline that does too (the even-odd inside then
// differs from the swept area).  Free it with cpath_free.
YCPATH *cpath_polygon(void *unused, double *x, double *y, int n, double half_width, int style);
void cpath_free(YCPATH *polygon);
