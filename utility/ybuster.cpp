// The polygon cutter: slabs between the distinct y values of the corners,
// each cut by the vertical edges crossing it, equal runs of slabs joined.
#include "ybuster.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "ymessage.h"

namespace {

struct Buster {
  std::vector<YPOINT> pts;
  std::vector<YBUSTBOX> boxes;
  size_t next = 0;
  bool cut = false;
};
Buster busterG;

bool same(const YPOINT &a, const YPOINT &b) { return a.x == b.x && a.y == b.y; }

// Drops repeats (the closing copy included) and points inside straight edges.
void simplify(std::vector<YPOINT> &p) {
  std::vector<YPOINT> q;
  for (const YPOINT &v : p)
    if (q.empty() || !same(q.back(), v)) q.push_back(v);
  while (q.size() > 1 && same(q.front(), q.back())) q.pop_back();
  bool changed = true;
  while (changed && q.size() > 2) {
    changed = false;
    for (size_t i = 0; i < q.size() && q.size() > 2; i++) {
      const YPOINT &a = q[(i + q.size() - 1) % q.size()], &b = q[i], &c = q[(i + 1) % q.size()];
      if ((a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y)) {
        q.erase(q.begin() + static_cast<long>(i));
        changed = true;
      }
    }
  }
  p.swap(q);
}

bool rectilinear(const std::vector<YPOINT> &p) {
  if (p.size() < 4 || p.size() % 2) return false;
  for (size_t i = 0; i < p.size(); i++) {
    const YPOINT &a = p[i], &b = p[(i + 1) % p.size()];
    if ((a.x == b.x) == (a.y == b.y)) return false;  // diagonal or zero length
    if (!std::isfinite(a.x) || !std::isfinite(a.y)) return false;
  }
  return true;
}

double signed_area(const std::vector<YPOINT> &p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const YPOINT &u = p[i], &v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

// Rotates and, for a counter-clockwise list, reverses into the standard order.
void standard_order(std::vector<YPOINT> &p) {
  if (p.empty()) return;
  if (signed_area(p) > 0) std::reverse(p.begin(), p.end());
  auto first = std::min_element(p.begin(), p.end(), [](const YPOINT &a, const YPOINT &b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  std::rotate(p.begin(), first, p.end());
}

void cut(Buster &b) {
  b.boxes.clear();
  b.next = 0;
  b.cut = true;
  const std::vector<YPOINT> &p = b.pts;
  std::vector<double> ys;
  for (const YPOINT &v : p) ys.push_back(v.y);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::map<std::pair<double, double>, double> open;  // x extent -> bottom
  auto close = [&](double x1, double x2, double y1, double y2) {
    YBUSTBOX box;
    box.pt[0] = {0, 0};
    box.pt[1] = {x1, y1}, box.pt[2] = {x1, y2}, box.pt[3] = {x2, y2}, box.pt[4] = {x2, y1};
    b.boxes.push_back(box);
  };
  for (size_t s = 0; s + 1 <= ys.size(); s++) {
    std::vector<std::pair<double, double>> runs;
    if (s + 1 < ys.size()) {
      double mid = (ys[s] + ys[s + 1]) / 2;
      std::vector<double> xs;
      for (size_t i = 0; i < p.size(); i++) {
        const YPOINT &u = p[i], &v = p[(i + 1) % p.size()];
        if (u.x == v.x && std::min(u.y, v.y) < mid && mid < std::max(u.y, v.y)) xs.push_back(u.x);
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2)
        if (xs[i] < xs[i + 1]) runs.push_back({xs[i], xs[i + 1]});
    }
    for (auto it = open.begin(); it != open.end();) {
      if (std::find(runs.begin(), runs.end(), it->first) == runs.end()) {
        close(it->first.first, it->first.second, it->second, ys[s]);
        it = open.erase(it);
      } else {
        ++it;
      }
    }
    for (auto &r : runs) open.try_emplace(r, ys[s]);
  }
}

}  // namespace

void Ybuster_init() {
  busterG.pts.clear();
  busterG.boxes.clear();
  busterG.cut = false;
}

void Ybuster_addpt(double x, double y) {
  busterG.pts.push_back({x, y});
  busterG.cut = false;
}

void Ybuster_reorder() {
  simplify(busterG.pts);
  standard_order(busterG.pts);
  busterG.cut = false;
}

int Ybuster_verify(const char *context) {
  std::vector<YPOINT> p = busterG.pts;
  simplify(p);
  if (rectilinear(p)) return 1;
  Ymessage_print2(YMSG_ERROR, "Ybuster_verify", "%s: the points do not form a rectilinear polygon.\n",
                  context ? context : "");
  return 0;
}

int Ybuster_verify_pts(double *x, double *y, int n, const char *context) {
  Ybuster_init();
  for (int i = 1; i <= n; i++) Ybuster_addpt(x[i], y[i]);
  return Ybuster_verify(context);
}

YBUSTBOX *Ybuster() {
  if (!busterG.cut) {
    std::vector<YPOINT> p = busterG.pts;
    simplify(p);
    if (!rectilinear(p)) return nullptr;
    Buster b;
    b.pts = p;
    cut(b);
    busterG.boxes.swap(b.boxes);
    busterG.next = 0;
    busterG.cut = true;
  }
  if (busterG.next >= busterG.boxes.size()) return nullptr;
  return &busterG.boxes[busterG.next++];
}

int Ybuster_pt(int i, double *x, double *y, int) {
  if (i < 1 || static_cast<size_t>(i) > busterG.pts.size()) return 0;
  *x = busterG.pts[i - 1].x;
  *y = busterG.pts[i - 1].y;
  return 1;
}

int Yvertices_reorder(double *x, double *y, int n) {
  if (!x || !y || n < 4) return 1;
  std::vector<YPOINT> p;
  for (int i = 1; i <= n; i++) p.push_back({x[i], y[i]});
  bool closed = same(p.front(), p.back());
  if (closed) p.pop_back();
  std::vector<YPOINT> check = p;
  simplify(check);
  if (!rectilinear(check)) return 1;
  standard_order(p);
  if (closed) p.push_back(p.front());
  for (int i = 1; i <= n; i++) x[i] = p[i - 1].x, y[i] = p[i - 1].y;
  return 0;
}

void Ypolygon_center_of_mass(YPOINT *centre, YPOLYGON *polygon) {
  *centre = {0, 0};
  if (!polygon || polygon->n <= 0) return;
  double a = 0, cx = 0, cy = 0, mx = 0, my = 0;
  int n = polygon->n;
  for (int i = 1; i <= n; i++) {
    const YPOINT &u = polygon->pt[i], &v = polygon->pt[i % n + 1];
    double c = u.x * v.y - v.x * u.y;
    a += c;
    cx += (u.x + v.x) * c;
    cy += (u.y + v.y) * c;
    mx += u.x, my += u.y;
  }
  if (a == 0)
    *centre = {mx / n, my / n};
  else
    *centre = {cx / (3 * a), cy / (3 * a)};
}
