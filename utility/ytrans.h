// Orientation transforms, projections of extents, rounding and grid snapping.
#pragma once

// Orientation codes 0..7 as point transforms of (px, py) placed at (x, y):
// 0 (x+px, y+py)  1 (x+px, y-py)  2 (x-px, y+py)  3 (x-px, y-py)
// 4 (x-py, y-px)  5 (x+py, y+px)  6 (x-py, y+px)  7 (x+py, y-px)
typedef int YORIENT;

// Mirror flags of the transform module: 0 unless the library sets them.
// Ytrans_init sets them for the orientation it is given (x: the transform
// negates x, y: it negates y), and callers add 1 to such a coordinate.
extern int Ytrans_xflagG;
extern int Ytrans_yflagG;

// The point transform of the table above, about the origin.
void Ytrans_point(double px, double py, YORIENT orient, double *x, double *y);
// Turns a box about the origin, in place; the result is the box of the
// transformed corners (x1, y1 lower left).  Codes outside 0..7 change nothing.
void Ytranslatef2(double *x1, double *y1, double *x2, double *y2, YORIENT orient);
void YtranslateT(int *x1, int *y1, int *x2, int *y2, YORIENT orient);
// Sets the module transform (and the mirror flags) for a box and orientation.
void Ytrans_init(double x1, double y1, double x2, double y2, YORIENT orient);
YORIENT Ytrans_inv_orient(YORIENT orient);
YORIENT Ytrans_mult_orient(YORIENT a, YORIENT b);  // first a, then b
// A sub-placement (sx, sy, so) inside a model placed at (x, y, o): its
// placement in the enclosing coordinates.
void Ytrans_hierarchy(double x, double y, YORIENT o, double sx, double sy, YORIENT so, double *rx,
                      double *ry, YORIENT *ro);

// A boundary transformed point by point: Ytrans_boun_init starts an empty
// list, Ytrans_boun_add appends a point, Ytrans_boun turns every point by the
// orientation about the origin and moves it by (x, y); with `reorder`
// non-zero the result is put back in the standard vertex order (a mirror
// reverses the sense of a clockwise list) when it is a rectilinear outline.
// It answers the point count.  Ytrans_boun_pt then gives the points one per
// call (1), and 0 after the last one; Ytrans_boun_init starts over.
void Ytrans_boun_init();
void Ytrans_boun_add(double x, double y);
int Ytrans_boun(YORIENT orient, double x, double y, int reorder);
int Ytrans_boun_pt(double *x, double *y);

// Projections of extents [a1, a2] and [b1, b2] (either order), each test
// widened by its axis's projection space (see Yproject_space):
//   1  the extents overlap with a positive length, or one of them is a point
//      strictly inside the other;
//  -1  they only meet in one point (touching ends, a point on an end);
//   0  they are apart.
// So "> 0" asks for a real overlap and "non-zero" for any contact.
int YprojectX(double a1, double a2, double b1, double b2);
int YprojectY(double a1, double a2, double b1, double b2);
// The two-box form: boxes as x1, y1, x2, y2 (each side in either order).
int YprojectX(const double a[4], const double b[4]);
int YprojectY(const double a[4], const double b[4]);
// Sets the projection space of the x and y tests: extents closer than the
// space count as overlapping (a negative space asks for that much overlap).
// The space stays until it is set again; 0 at the start.
void Yproject_space(double xspace, double yspace);
double Yproject_overlap(double a1, double a2, double b1, double b2);  // the overlap's length

// The nearest integral value; halves go away from zero.
double zorvex_rint(double x);

// Grid records: lines at offset + k * pitch; a pitch of 0 or less is no grid.
struct YGRID {
  double xoffset, yoffset, xpitch, ypitch;
};
extern YGRID Ygrid0G;
void _Ygrid_setx(YGRID *grid, double pitch, double offset);
void _Ygrid_sety(YGRID *grid, double pitch, double offset);
void _Ygrid_getx(YGRID *grid, double *pitch, double *offset);
void _Ygrid_gety(YGRID *grid, double *pitch, double *offset);
double _Ygridx(YGRID *grid, double x);
double _Ygridy(YGRID *grid, double y);
double _Ygridx_up(YGRID *grid, double x);
double _Ygridy_up(YGRID *grid, double y);
double _Ygridx_down(YGRID *grid, double x);
double _Ygridy_down(YGRID *grid, double y);
double Ygridx(double x);  // on Ygrid0G
double Ygridy(double y);
void _Ygrid_force(YGRID *grid, double *x, double *y);
