// The polygon cutter: slabs between the distinct y values of the corners,
// each cut by the vertical edges crossing it, equal runs of slabs joined.
#include "ybuster.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ymalloc.h"
#include "ymessage.h"
#include "ytile.h"

namespace {

struct Buster {
  std::vector<YPOINT> pts;
  std::vector<YBUSTBOX> boxes;
  size_t next = 0;
  bool cut = false;
};
Buster busterG;

bool same(const YPOINT &a, const YPOINT &b) { return a.x == b.x && a.y == b.y; }

// Removes p[i] where `drop(before, at, after)` holds, wrapping round on a
// closed list, until no point qualifies.  One pass with a stack: a point
// stays while it does not qualify between the last point kept and the next
// one; then the points at the seam of a closed list are looked at again.
template <class Drop>
void drop_points(std::vector<YPOINT> &p, bool closed, Drop drop) {
  static std::vector<YPOINT> kept;  // kept between calls for its memory
  kept.clear();
  for (const YPOINT &v : p) {
    while (kept.size() >= 2 && drop(kept[kept.size() - 2], kept.back(), v)) kept.pop_back();
    kept.push_back(v);
  }
  size_t first = 0;  // kept[first..] is the list
  while (closed && kept.size() - first > 2) {
    size_t m = kept.size();
    if (drop(kept[m - 2], kept[m - 1], kept[first]))
      kept.pop_back();
    else if (drop(kept[m - 1], kept[first], kept[first + 1]))
      first++;
    else
      break;
  }
  p.assign(kept.begin() + static_cast<long>(first), kept.end());
}

// Drops repeats (the closing copy included) and points inside straight edges.
void simplify(std::vector<YPOINT> &p) {
  static std::vector<YPOINT> q;  // swapped with p: the two keep their memory
  q.clear();
  for (const YPOINT &v : p)
    if (q.empty() || !same(q.back(), v)) q.push_back(v);
  while (q.size() > 1 && same(q.front(), q.back())) q.pop_back();
  drop_points(q, true, [](const YPOINT &a, const YPOINT &b, const YPOINT &c) {
    return (a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y);
  });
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
  // Scratch lists kept between calls for their memory.
  static std::vector<double> ys, xs;
  static std::vector<std::pair<double, double>> runs;
  ys.clear();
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
  // The vertical edges by their lower and by their upper end: a band
  // between two neighbouring ys holds the edges that begin at or below its
  // bottom and end above it (every end is one of the ys).
  static std::vector<std::pair<double, double>> by_low, by_high;  // (y, x)
  by_low.clear();
  by_high.clear();
  for (size_t i = 0; i < p.size(); i++) {
    const YPOINT &u = p[i], &v = p[(i + 1) % p.size()];
    if (u.x != v.x || u.y == v.y) continue;
    by_low.push_back({std::min(u.y, v.y), u.x});
    by_high.push_back({std::max(u.y, v.y), u.x});
  }
  std::sort(by_low.begin(), by_low.end());
  std::sort(by_high.begin(), by_high.end());
  std::multiset<double> active;
  size_t next_low = 0, next_high = 0;
  for (size_t s = 0; s + 1 <= ys.size(); s++) {
    runs.clear();
    for (; next_high < by_high.size() && by_high[next_high].first <= ys[s]; ++next_high)
      active.erase(active.find(by_high[next_high].second));
    for (; next_low < by_low.size() && by_low[next_low].first <= ys[s]; ++next_low)
      active.insert(by_low[next_low].second);
    if (s + 1 < ys.size()) {
      xs.assign(active.begin(), active.end());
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
  static std::vector<YPOINT> p;  // kept between calls for its memory
  p = busterG.pts;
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
    static Buster b;  // kept between calls for its memory
    b.pts = busterG.pts;
    simplify(b.pts);
    if (!rectilinear(b.pts)) return nullptr;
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

// ---------------------------------------------------------------- point lists

// Runs `clean` over a 1-based point list, keeping a closing copy of the
// first point last; answers the new count.
static int rewrite(double *x, double *y, int n, void (*clean)(std::vector<YPOINT> &, bool)) {
  if (!x || !y || n < 1) return 0;
  std::vector<YPOINT> p;
  for (int i = 1; i <= n; i++) p.push_back({x[i], y[i]});
  bool closed = p.size() > 1 && same(p.front(), p.back());
  if (closed) p.pop_back();
  clean(p, closed);
  if (closed && !p.empty()) p.push_back(p.front());
  for (size_t i = 0; i < p.size(); i++) x[i + 1] = p[i].x, y[i + 1] = p[i].y;
  return static_cast<int>(p.size());
}

static void remove_degenerate(std::vector<YPOINT> &p, bool closed) {
  std::vector<YPOINT> q;
  for (const YPOINT &v : p)
    if (q.empty() || !same(q.back(), v)) q.push_back(v);
  while (closed && q.size() > 1 && same(q.front(), q.back())) q.pop_back();
  p.swap(q);
  drop_points(p, closed, [](const YPOINT &a, const YPOINT &b, const YPOINT &c) {
    if (same(a, b) || same(b, c)) return true;
    double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    double dot = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
    return cross == 0 && dot < 0;  // the outline turns straight back at b
  });
}

static void remove_collinear(std::vector<YPOINT> &p, bool closed) {
  drop_points(p, closed, [](const YPOINT &a, const YPOINT &b, const YPOINT &c) {
    double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    double dot = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
    return cross == 0 && dot > 0;  // b lies between a and c
  });
}

int Yvertices_rmDegenerate(double *x, double *y, int n) { return rewrite(x, y, n, remove_degenerate); }
int Yvertices_simplify(double *x, double *y, int n) { return rewrite(x, y, n, remove_collinear); }

int Yvertices_reorder(double *x, double *y, int n, int closed) {
  if (closed || !x || !y || n < 1 || !(x[1] == x[n] && y[1] == y[n])) return Yvertices_reorder(x, y, n);
  // An open list whose last point happens to repeat the first: reorder the
  // corners without it and put the repeat back.
  int rc = Yvertices_reorder(x, y, n - 1);
  if (!rc) x[n] = x[1], y[n] = y[1];
  return rc;
}

// ---------------------------------------------------------------- edge checks

namespace {
struct EdgeCheck {
  std::string context;
  int state = 0;      // of the last edge checked
  int previous = 0;   // of the last edge with a length
};
EdgeCheck edgecheckG;
}  // namespace

void Ybuster_check_rect_init(const char *context) {
  edgecheckG.context = context ? context : "";
  edgecheckG.state = edgecheckG.previous = 0;
}

int Ybuster_check_rect(double x1, double y1, double x2, double y2) {
  EdgeCheck &c = edgecheckG;
  c.state = 0;
  const char *fault = nullptr;
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
    fault = "is not a finite edge";
  else if (x1 == x2 && y1 != y2)
    c.state = y2 > y1 ? 1 : 4;
  else if (y1 == y2 && x1 != x2)
    c.state = x2 < x1 ? 2 : 3;
  else if (x1 != x2)
    fault = "is neither horizontal nor vertical";
  if (!fault && c.state && c.previous && c.state + c.previous == 5) fault = "runs back along the previous edge";
  if (fault) {
    c.state = 0;
    Ymessage_print2(YMSG_ERROR, "Ybuster_check_rect", "%s: the edge (%g, %g) to (%g, %g) %s.\n",
                    c.context.c_str(), x1, y1, x2, y2, fault);
    return 1;
  }
  if (c.state) c.previous = c.state;
  return 0;
}

int Ybuster_check_rect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  edgecheckG.previous = 0;
  if (Ybuster_check_rect(x1, y1, x2, y2)) return 1;
  if (x3 != x2 || y3 != y2) {
    edgecheckG.state = 0;
    Ymessage_print2(YMSG_ERROR, "Ybuster_check_rect", "%s: the edge from (%g, %g) does not continue the edge to (%g, %g).\n",
                    edgecheckG.context.c_str(), x3, y3, x2, y2);
    return 1;
  }
  return Ybuster_check_rect(x3, y3, x4, y4);
}

int Ybuster_get_rect_state() { return edgecheckG.state; }

// ---------------------------------------------------------------- polygons

static long room_for(long n) {
  long r = 1;
  while (r < n) r *= 2;
  return r;
}

YPOLYGON *Ypolygon_init(int n) {
  auto *p = YCALLOC(1, YPOLYGON);
  p->pt = YVECTOR_MALLOC(1, room_for(std::max(n, 1)), YPOINT);
  return p;
}

void Ypolygon_addpt(YPOLYGON *polygon, double x, double y) {
  if (!polygon) return;
  long n = polygon->n;
  if (n + 1 > room_for(std::max(n, 1L))) polygon->pt = YVECTOR_REALLOC(polygon->pt, 1, room_for(n + 1), YPOINT);
  polygon->pt[++polygon->n] = {x, y};
}

void Ypolygon_load_rect(YPOLYGON *polygon, YRECT *r) {
  if (!polygon || !r) return;
  if (room_for(std::max(polygon->n, 1)) < 4) polygon->pt = YVECTOR_REALLOC(polygon->pt, 1, 4, YPOINT);
  double x1 = std::min(r->x1, r->x2), x2 = std::max(r->x1, r->x2);
  double y1 = std::min(r->y1, r->y2), y2 = std::max(r->y1, r->y2);
  polygon->n = 4;
  polygon->pt[1] = {x1, y1}, polygon->pt[2] = {x1, y2}, polygon->pt[3] = {x2, y2}, polygon->pt[4] = {x2, y1};
}

YPOLYGON *Ypolygon_rect(YRECT *rect) {
  YPOLYGON *p = Ypolygon_init(4);
  if (rect) Ypolygon_load_rect(p, rect);
  return p;
}

void Ypolygon_free(YPOLYGON *polygon) {
  if (!polygon) return;
  YVECTOR_FREE(polygon->pt, 1);
  Ymalloc_free(polygon);
}

// The x values where the polygon's edges cross the line at y, sorted: by the
// even-odd rule the inside runs between entries 0-1, 2-3, ...
static std::vector<double> crossings(const YPOLYGON *p, double y) {
  std::vector<double> xs;
  for (int i = 1; i <= p->n; i++) {
    const YPOINT &u = p->pt[i], &v = p->pt[i % p->n + 1];
    if ((u.y < y) != (v.y < y)) xs.push_back(u.x + (y - u.y) * (v.x - u.x) / (v.y - u.y));
  }
  std::sort(xs.begin(), xs.end());
  return xs;
}

// Slabs between the y values of all vertices and edge crossings: inside a
// slab no edges cross, so the insides overlap there if they do on its middle line.
int Ypolygon_intersects(YPOLYGON *a, YPOLYGON *b, int) {
  if (!a || !b || a->n < 3 || b->n < 3) return 0;
  std::vector<double> ys;
  for (const YPOLYGON *p : {a, b})
    for (int i = 1; i <= p->n; i++) ys.push_back(p->pt[i].y);
  for (int i = 1; i <= a->n; i++) {
    const YPOINT &p1 = a->pt[i], &p2 = a->pt[i % a->n + 1];
    for (int j = 1; j <= b->n; j++) {
      const YPOINT &q1 = b->pt[j], &q2 = b->pt[j % b->n + 1];
      double dx = p2.x - p1.x, dy = p2.y - p1.y, ex = q2.x - q1.x, ey = q2.y - q1.y;
      double den = dx * ey - dy * ex;
      if (den == 0) continue;
      double t = ((q1.x - p1.x) * ey - (q1.y - p1.y) * ex) / den;
      double s = ((q1.x - p1.x) * dy - (q1.y - p1.y) * dx) / den;
      if (t > 0 && t < 1 && s > 0 && s < 1) ys.push_back(p1.y + t * dy);
    }
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  for (size_t k = 0; k + 1 < ys.size(); k++) {
    double mid = (ys[k] + ys[k + 1]) / 2;
    std::vector<double> xa = crossings(a, mid), xb = crossings(b, mid);
    for (size_t i = 0; i + 1 < xa.size(); i += 2)
      for (size_t j = 0; j + 1 < xb.size(); j += 2)
        if (std::min(xa[i + 1], xb[j + 1]) > std::max(xa[i], xb[j])) return 1;
  }
  return 0;
}
