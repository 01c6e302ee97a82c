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

// Projections of extents [a1, a2] and [b1, b2] (either order): positive when
// they overlap or touch, so a degenerate extent inside the other passes.
int YprojectX(double a1, double a2, double b1, double b2);
int YprojectY(double a1, double a2, double b1, double b2);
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
