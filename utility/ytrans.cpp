// Orientation transforms, projections, rounding and grid snapping.
#include "ytrans.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ybuster.h"

int Ytrans_xflagG = 0;
int Ytrans_yflagG = 0;
// With pitches of 0, snap returns its input, so Ygridx and Ygridy change nothing until a pitch is
// set.
YGRID Ygrid0G = {0, 0, 0, 0};

namespace {

// Each code as the matrix (a b; c d): (px, py) -> (a px + b py, c px + d py).
constexpr int kMatrix[8][4] = {
    {1, 0, 0, 1}, {1, 0, 0, -1}, {-1, 0, 0, 1}, {-1, 0, 0, -1},
    {0, -1, -1, 0}, {0, 1, 1, 0}, {0, -1, 1, 0}, {0, 1, -1, 0},
};

bool valid(YORIENT o) { return o >= 0 && o <= 7; }

// The match is exact. Transposes and products of table matrices are again in the table, so the
// final 0 is only a fallback.
YORIENT code_of(const int m[4]) {
  for (int o = 0; o < 8; o++)
    if (std::equal(m, m + 4, kMatrix[o])) return o;
  return 0;
}

}  // namespace

void Ytrans_point(double px, double py, YORIENT o, double *x, double *y) {
  if (!valid(o)) o = 0;
  const int *m = kMatrix[o];
  *x = m[0] * px + m[1] * py;
  *y = m[2] * px + m[3] * py;
}

void Ytranslatef2(double *x1, double *y1, double *x2, double *y2, YORIENT o) {
  // Unlike Ytrans_point, which treats a bad code as 0, this returns before the corners are put in
  // order.
  if (!valid(o)) return;
  double ax, ay, bx, by;
  // Both corners are turned before either is overwritten, then sorted again because a mirror swaps
  // them: code 3 takes (1, 2, 5, 7) to (-1, -2) and (-5, -7), stored as (-5, -7, -1, -2).
  Ytrans_point(*x1, *y1, o, &ax, &ay);
  Ytrans_point(*x2, *y2, o, &bx, &by);
  *x1 = std::min(ax, bx), *x2 = std::max(ax, bx);
  *y1 = std::min(ay, by), *y2 = std::max(ay, by);
}

void YtranslateT(int *x1, int *y1, int *x2, int *y2, YORIENT o) {
  // Matrix entries are 0, 1 or -1, so whole numbers stay whole and the casts back drop no
  // fraction.
  double a = *x1, b = *y1, c = *x2, d = *y2;
  Ytranslatef2(&a, &b, &c, &d, o);
  *x1 = static_cast<int>(a), *y1 = static_cast<int>(b), *x2 = static_cast<int>(c), *y2 = static_cast<int>(d);
}

void Ytrans_init(double, double, double, double, YORIENT o) {
  if (!valid(o)) o = 0;
  // The box is ignored. Each row has one non-zero entry, so its sum is that entry's sign; code 4
  // sets both flags.
  const int *m = kMatrix[o];
  // The transformed x is negated when it comes from -px or -py.
  Ytrans_xflagG = (m[0] + m[1]) < 0;
  Ytrans_yflagG = (m[2] + m[3]) < 0;
}

YORIENT Ytrans_inv_orient(YORIENT o) {
  if (!valid(o)) return 0;
  const int *m = kMatrix[o];
  // Only 6 and 7 change, into each other; the other codes are their own inverses.
  int t[4] = {m[0], m[2], m[1], m[3]};  // orthogonal: the inverse is the transpose
  return code_of(t);
}

YORIENT Ytrans_mult_orient(YORIENT a, YORIENT b) {
  if (!valid(a)) a = 0;
  if (!valid(b)) b = 0;
  const int *p = kMatrix[a], *q = kMatrix[b];
  // The product is q times p because a acts on the point first. Order matters: a = 1, b = 5 gives
  // 6, while a = 5, b = 1 gives 7.
  int m[4] = {q[0] * p[0] + q[1] * p[2], q[0] * p[1] + q[1] * p[3], q[2] * p[0] + q[3] * p[2],
              q[2] * p[1] + q[3] * p[3]};
  return code_of(m);
}

void Ytrans_hierarchy(double x, double y, YORIENT o, double sx, double sy, YORIENT so, double *rx,
                      double *ry, YORIENT *ro) {
  double dx, dy;
  // Only the sub-placement's origin is turned by o before the shift; its orientation is composed
  // as so first, then o.
  Ytrans_point(sx, sy, o, &dx, &dy);
  *rx = x + dx;
  *ry = y + dy;
  *ro = Ytrans_mult_orient(so, o);
}

namespace {
struct Boundary {
  std::vector<double> x{0}, y{0};  // 1-based: slot 0 unused
  size_t next = 1;
};
// The module holds a single list, so one boundary must be finished before the next is started.
Boundary bounG;
}  // namespace

// A fresh Boundary also restores the filler in slot 0 and rewinds the read position.
void Ytrans_boun_init() { bounG = Boundary(); }

void Ytrans_boun_add(double x, double y) {
  bounG.x.push_back(x);
  bounG.y.push_back(y);
}

int Ytrans_boun(YORIENT orient, double x, double y, int reorder) {
  int n = static_cast<int>(bounG.x.size()) - 1;
  for (int i = 1; i <= n; i++) {
    double tx, ty;
    // Points are replaced in place, so a second call without Ytrans_boun_init transforms the
    // already transformed points.
    Ytrans_point(bounG.x[i], bounG.y[i], orient, &tx, &ty);
    bounG.x[i] = tx + x, bounG.y[i] = ty + y;
  }
  if (reorder && n >= 4) Yvertices_reorder(bounG.x.data(), bounG.y.data(), n);  // unchanged when not rectilinear
  // Reading restarts at the first point, even if some were already taken.
  bounG.next = 1;
  return n;
}

int Ytrans_boun_pt(double *x, double *y) {
  // Past the end, x and y are left as they were.
  if (bounG.next >= bounG.x.size()) return 0;
  *x = bounG.x[bounG.next], *y = bounG.y[bounG.next];
  bounG.next++;
  return 1;
}

static double xspaceG = 0, yspaceG = 0;

void Yproject_space(double xspace, double yspace) {
  xspaceG = xspace;
  yspaceG = yspace;
}

static int project(double a1, double a2, double b1, double b2, double space) {
  if (a1 > a2) std::swap(a1, a2);
  if (b1 > b2) std::swap(b1, b2);
  // Signed overlap plus the space: [0, 4] and [6, 9] give -2 with space 0 (apart), 0 with space 2
  // (touching) and 1 with space 3 (overlapping).
  double d = std::min(a2, b2) - std::max(a1, b1) + space;
  if (d > 0) return 1;
  // NaN fails both comparisons with 0 and would otherwise be reported as a touch.
  if (d < 0 || std::isnan(d)) return 0;
  // One shared point: a point interval strictly inside the other overlaps it.
  auto within = [space](double p, double lo, double hi) { return lo - space < p && p < hi + space; };
  // With space 0, the point [3, 3] against [0, 5] gives 1, but [5, 5] gives -1 because the bounds
  // are strict.
  if ((a1 == a2 && within(a1, b1, b2)) || (b1 == b2 && within(b1, a1, a2))) return 1;
  return -1;
}
int YprojectX(double a1, double a2, double b1, double b2) { return project(a1, a2, b1, b2, xspaceG); }
int YprojectY(double a1, double a2, double b1, double b2) { return project(a1, a2, b1, b2, yspaceG); }
int YprojectX(const double a[4], const double b[4]) { return project(a[0], a[2], b[0], b[2], xspaceG); }
int YprojectY(const double a[4], const double b[4]) { return project(a[1], a[3], b[1], b[3], yspaceG); }

double Yproject_overlap(double a1, double a2, double b1, double b2) {
  if (a1 > a2) std::swap(a1, a2);
  if (b1 > b2) std::swap(b1, b2);
  // The projection space plays no part here; extents apart or touching give 0.
  return std::max(0.0, std::min(a2, b2) - std::max(a1, b1));
}

double zorvex_rint(double x) { return std::round(x); }

void _Ygrid_setx(YGRID *g, double pitch, double offset) { g->xpitch = pitch, g->xoffset = offset; }
void _Ygrid_sety(YGRID *g, double pitch, double offset) { g->ypitch = pitch, g->yoffset = offset; }
void _Ygrid_getx(YGRID *g, double *pitch, double *offset) { *pitch = g->xpitch, *offset = g->xoffset; }
void _Ygrid_gety(YGRID *g, double *pitch, double *offset) { *pitch = g->ypitch, *offset = g->yoffset; }

// Snaps v to offset + k * pitch with k chosen by `pick` (round, ceil, floor).
static double snap(double v, double pitch, double offset, double (*pick)(double)) {
  if (!(pitch > 0)) return v;
  // A value a hair off a line (from decimal input) counts as on it.
  double k = (v - offset) / pitch, near = std::round(k);
  // The tolerance is in pitches, not coordinate units. In doubles 0.3 / 0.1 falls just below 3,
  // and without this step down would give 0.2 instead of 0.3.
  if (std::fabs(k - near) < 1e-9) k = near;
  // With pitch 5 and offset 2, v = 9 has k = 1.4: nearest and down give 7, up gives 12.
  return offset + pick(k) * pitch;
}
// Halves go away from zero in k, so with pitch 10 and offset 0, 15 snaps to 20 and -15 to -20.
static double nearest(double k) { return std::round(k); }
static double up(double k) { return std::ceil(k); }
static double down(double k) { return std::floor(k); }

double _Ygridx(YGRID *g, double x) { return snap(x, g->xpitch, g->xoffset, nearest); }
double _Ygridy(YGRID *g, double y) { return snap(y, g->ypitch, g->yoffset, nearest); }
double _Ygridx_up(YGRID *g, double x) { return snap(x, g->xpitch, g->xoffset, up); }
double _Ygridy_up(YGRID *g, double y) { return snap(y, g->ypitch, g->yoffset, up); }
double _Ygridx_down(YGRID *g, double x) { return snap(x, g->xpitch, g->xoffset, down); }
double _Ygridy_down(YGRID *g, double y) { return snap(y, g->ypitch, g->yoffset, down); }
double Ygridx(double x) { return _Ygridx(&Ygrid0G, x); }
double Ygridy(double y) { return _Ygridy(&Ygrid0G, y); }
void _Ygrid_force(YGRID *g, double *x, double *y) {
  *x = _Ygridx(g, *x);
  *y = _Ygridy(g, *y);
}
