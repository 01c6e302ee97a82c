// Cutting rectilinear polygons into rectangles, vertex order and polygon
// centres.  The cutter holds one polygon at a time.
#pragma once

struct YPOINT {
  double x, y;
};

// One rectangle of a cut polygon: corners 1 lower left, 2 upper left,
// 3 upper right, 4 lower right (pt[0] is unused).
struct YBUSTBOX {
  YPOINT pt[5];
};

struct YPOLYGON {
  int n;        // point count
  YPOINT *pt;   // points 1..n
};

// The standard vertex order: the vertex with the smallest x (the lowest of
// those) first, then clockwise, so a rectangle runs lower left, upper left,
// upper right, lower right, as a YBUSTBOX does.
void Ybuster_init();
void Ybuster_addpt(double x, double y);
// Drops repeated points, the closing copy of the first point and points in
// the middle of a straight edge, then puts the rest in the standard order.
void Ybuster_reorder();
// Non-zero for a rectilinear polygon (at least 4 corners, edges alternately
// horizontal and vertical); otherwise an error naming `context` and 0.
int Ybuster_verify(const char *context);
int Ybuster_verify_pts(double *x, double *y, int n, const char *context);  // 1-based vectors
// The next rectangle of the polygon held, null when done.  The rectangles
// do not overlap and cover the polygon exactly (inside by the even-odd
// rule); vertically adjacent ones with the same x extent are one rectangle.
YBUSTBOX *Ybuster();
// The i-th vertex (from 1) of the polygon held; 0 past the last.
int Ybuster_pt(int i, double *x, double *y, int unused);

// Puts a rectilinear point list (1-based vectors) in the standard order in
// place; a closing copy of the first point stays last.  Non-zero when the
// points do not form a rectilinear polygon.
int Yvertices_reorder(double *x, double *y, int n);

// The centre of mass of a closed polygon; the mean of its points when its
// area is 0.
void Ypolygon_center_of_mass(YPOINT *centre, YPOLYGON *polygon);
