// Grid records: per axis the lines offset + k * pitch.  A pitch of 0 (or
// below) means no grid in that axis, and snapping leaves the value as it is.
#pragma once

struct YGRID {
  double xoffset, yoffset;
  double xpitch, ypitch;
};

// The default grid (no grid in either axis until set).
extern YGRID Ygrid0G;

void _Ygrid_setx(YGRID *grid, double pitch, double offset);
void _Ygrid_sety(YGRID *grid, double pitch, double offset);
void _Ygrid_getx(const YGRID *grid, double *pitch, double *offset);
void _Ygrid_gety(const YGRID *grid, double *pitch, double *offset);

// The nearest grid line (halfway goes up), the nearest line at or above and
// the nearest line at or below.  A value within a billionth of a pitch of a
// line counts as on it and comes back unchanged, so that values made by
// adding pitches do not move to the next line through rounding.
double _Ygridx(const YGRID *grid, double x);
double _Ygridy(const YGRID *grid, double y);
double _Ygridx_up(const YGRID *grid, double x);
double _Ygridy_up(const YGRID *grid, double y);
double _Ygridx_down(const YGRID *grid, double x);
double _Ygridy_down(const YGRID *grid, double y);
inline double Ygridx(const YGRID *grid, double x) { return _Ygridx(grid, x); }
inline double Ygridy(const YGRID *grid, double y) { return _Ygridy(grid, y); }
inline double Ygridx(double x) { return _Ygridx(&Ygrid0G, x); }
inline double Ygridy(double y) { return _Ygridy(&Ygrid0G, y); }

// Moves the point to the nearest grid point.
void _Ygrid_force(const YGRID *grid, double *x, double *y);
