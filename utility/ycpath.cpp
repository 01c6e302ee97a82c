// Centre-line paths as pieces and outlines.
#include "ycpath.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ymalloc.h"

namespace {

// Turns a centre line with a half width into four-cornered pieces or one mitred outline. Both
// entry points first pass the input through `points`, which drops consecutive repeats, then build
// corners from unit directions and left normals. `standard_order` fixes the winding and first
// vertex of the corners, and `load` copies them into a 1-based record. Callers that give no work
// record share one static record, so each piece overwrites the one before.
struct Vec {
  double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
Vec unit(Vec a) {
  double l = std::hypot(a.x, a.y);
  return {a.x / l, a.y / l};
}
Vec left_normal(Vec u) { return {-u.y, u.x}; }

YCPATH ownG = {0, nullptr, nullptr, 0};

// The old vectors are freed without copying, since `p` holds all the new points. At least 4 places
// are reserved, so a record grown here takes every later four-point piece without another
// allocation.
void load(YCPATH *r, const std::vector<Vec> &p) {
  int n = static_cast<int>(p.size());
  if (r->room < n) {
    if (r->room > 0) YVECTOR_FREE(r->x, 1), YVECTOR_FREE(r->y, 1);
    r->room = std::max(n, 4);
    r->x = YVECTOR_MALLOC(1, r->room, double);
    r->y = YVECTOR_MALLOC(1, r->room, double);
  }
  r->n = n;
  for (int i = 0; i < n; i++) r->x[i + 1] = p[i].x, r->y[i + 1] = p[i].y;
}

// Clockwise, starting at the point with the smallest x (the lowest of those).
void standard_order(std::vector<Vec> &p) {
  double a = 0;
  // The sum is twice the signed area, positive for counter-clockwise order with y upwards, hence
  // the reversal below.
  for (size_t i = 0; i < p.size(); i++) a += cross(p[i], p[(i + 1) % p.size()]);
  if (a > 0) std::reverse(p.begin(), p.end());
  auto first = std::min_element(p.begin(), p.end(), [](Vec a, Vec b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::rotate(p.begin(), first, p.end());
}

// Null vectors give an empty list. Dropping consecutive repeats also keeps `unit` from dividing by
// a zero length.
std::vector<Vec> points(const double *x, const double *y, int n) {
  std::vector<Vec> p;
  for (int i = 1; x && y && i <= n; i++)
    if (p.empty() || p.back().x != x[i] || p.back().y != y[i]) p.push_back({x[i], y[i]});
  return p;
}

std::vector<Vec> square(Vec c, double h) { return {{c.x - h, c.y - h}, {c.x - h, c.y + h}, {c.x + h, c.y + h}, {c.x + h, c.y - h}}; }

}  // namespace

int cpath_decompose(YCPATH *work, double *x, double *y, int n, double h, int style, YCPATH_PIECE_FUNC piece,
                    void *data) {
  std::vector<Vec> p = points(x, y, n);
  if (p.empty() || !piece) return 0;
  YCPATH *r = work ? work : &ownG;
  double end = style == 2 ? h : 0;
  if (p.size() == 1) {
    load(r, square(p[0], h));
    piece(r, data);
    return 1;
  }
  int count = 0;
  for (size_t i = 0; i + 1 < p.size(); i++) {
    Vec u = unit(p[i + 1] - p[i]), nrm = left_normal(u) * h;
    // With h 1 and style 0, the path (0,0), (10,0), (10,5) gives a first piece with x 0 to 11 and
    // y -1 to 1.
    Vec a = p[i] - u * (i == 0 ? end : h), b = p[i + 1] + u * (i + 2 == p.size() ? end : h);
    std::vector<Vec> q = {a + nrm, b + nrm, b - nrm, a - nrm};
    standard_order(q);
    load(r, q);
    piece(r, data);
    count++;
  }
  return count;
}

YCPATH *cpath_polygon(void *, double *x, double *y, int n, double h, int style) {
  std::vector<Vec> p = points(x, y, n);
  if (p.empty() || !(h > 0)) return nullptr;
  std::vector<Vec> outline;
  if (p.size() == 1) {
    outline = square(p[0], h);
  } else {
    // Joint points on a straight run add nothing; a turn straight back has
    // no outline.
    std::vector<Vec> q = {p[0]};
    // The middle of (0,0), (5,0), (10,0) has cross 0 and dot 25, so it is dropped.
    for (size_t i = 1; i + 1 < p.size(); i++) {
      Vec u = p[i] - q.back(), v = p[i + 1] - p[i];
      if (cross(u, v) != 0) q.push_back(p[i]);
      else if (dot(u, v) < 0) return nullptr;
    }
    q.push_back(p.back());
    size_t k = q.size();
    std::vector<Vec> dir(k - 1);
    for (size_t i = 0; i + 1 < k; i++) dir[i] = unit(q[i + 1] - q[i]);
    double end = style == 2 ? h : 0;
    std::vector<Vec> left(k), right(k);
    for (size_t i = 0; i < k; i++) {
      Vec off;
      Vec c = q[i];
      if (i == 0) {
        off = left_normal(dir[0]) * h;
        c = c - dir[0] * end;
      } else if (i + 1 == k) {
        off = left_normal(dir[i - 1]) * h;
        c = c + dir[i - 1] * end;
      } else {  // the mitre: where the two offset edges meet
        // Unit steps (1,0) then (0,1) with h 1 give the offset (-1,1). The divisor reaches 0 only
        // for an exact reversal, which the loop above turns away.
        off = (left_normal(dir[i - 1]) + left_normal(dir[i])) * (h / (1 + dot(dir[i - 1], dir[i])));
      }
      left[i] = c + off, right[i] = c - off;
    }
    outline = left;
    // The right side is appended backwards so that the ring runs out along one side and back along
    // the other.
    outline.insert(outline.end(), right.rbegin(), right.rend());
  }
  standard_order(outline);
  // `load` relies on the new record's room being 0, or it would free vectors that do not exist.
  auto *r = YCALLOC(1, YCPATH);
  load(r, outline);
  return r;
}

void cpath_free(YCPATH *polygon) {
  if (!polygon) return;
  if (polygon->room > 0) YVECTOR_FREE(polygon->x, 1), YVECTOR_FREE(polygon->y, 1);
  Ymalloc_free(polygon);
}
