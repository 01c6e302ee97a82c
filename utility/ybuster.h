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

struct YRECT;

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
// The same for a list that the caller marks closed (its last point repeats
// the first) or open (every point is a corner).
int Yvertices_reorder(double *x, double *y, int n, int closed);
// Point-list clean-ups in place (1-based vectors); each returns the new
// count.  A closing copy of the first point stays last.
// Drops repeated points and the points where the outline turns straight
// back (the tips of spikes and overshoots), until none is left.
int Yvertices_rmDegenerate(double *x, double *y, int n);
// Drops points in the middle of a straight edge (any direction).
int Yvertices_simplify(double *x, double *y, int n);

// Edge-by-edge outline checks.  Ybuster_check_rect_init names the context
// for the messages and forgets the previous edge; Ybuster_check_rect takes
// the edge from (x1, y1) to (x2, y2) and answers non-zero (after an error
// naming the context) for an edge that is not horizontal or vertical or
// that runs straight back along the previous edge.  A zero-length edge is
// accepted and has state 0.
void Ybuster_check_rect_init(const char *context);
int Ybuster_check_rect(double x1, double y1, double x2, double y2);
// One edge against the next: the edges (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4)
// checked as above, the second also rejected when it does not start where
// the first ends; the state is the second edge's.
int Ybuster_check_rect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
// The direction of the last edge checked: 1 up, 2 left, 3 right, 4 down
// (0 for none).  In the standard (clockwise) order the outside of an edge
// is to its left: left of an upward edge, below a leftward one.
int Ybuster_get_rect_state();

// Polygons with growable point vectors: the vector of a polygon made here
// has room for the power of two at or above its count, so it needs no
// field of its own; Ypolygon_addpt takes only such polygons.
YPOLYGON *Ypolygon_init(int n);  // empty, room for n points
void Ypolygon_addpt(YPOLYGON *polygon, double x, double y);
// A new polygon of the rectangle's four corners in the standard order.
YPOLYGON *Ypolygon_rect(YRECT *rect);
// Replaces the polygon's points by the rectangle's corners.
void Ypolygon_load_rect(YPOLYGON *polygon, YRECT *rect);
// Non-zero when the insides (by the even-odd rule) of the two polygons
// overlap with a positive area; touching edges or corners do not count.
int Ypolygon_intersects(YPOLYGON *a, YPOLYGON *b, int unused);
void Ypolygon_free(YPOLYGON *polygon);

// The centre of mass of a closed polygon; the mean of its points when its
// area is 0.
void Ypolygon_center_of_mass(YPOINT *centre, YPOLYGON *polygon);
