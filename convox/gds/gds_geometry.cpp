// Geometry of GDS elements: bounding boxes and the exact test whether two
// boundaries, paths or texts share a point (touching counts).
#include <algorithm>
#include <cmath>
#include <vector>

#include "gds.h"
#include "ycpath.h"
#include "ytile.h"
#include "ymessage.h"

namespace {

// The same limit is compared with coordinate differences, squared lengths and cross products, so
// it is not one fixed distance. Changing it moves the parallel test and the point test together.
constexpr double kTolerance = 0.00001;

// A point list: points 1..n; its edges join consecutive points only.
struct Polygon {
  // Slot 0 is a filler: the arrays hold at least n + 1 values, and point i sits at index i.
  std::vector<double> x, y;
  int n = 0;
};

Polygon points_of(const gds_element *e) {
  gds_double_points p(e);
  // The count has to be taken before the vectors are moved out in the next statement. Without
  // points it is 0, which polygons_meet rejects and the edge loops skip.
  int n = p.x.empty() ? 0 : e->count;
  return {std::move(p.x), std::move(p.y), n};
}

// A path's outline, closed with its first point again (the outline routine
// lists each corner once), or the centre line when the path has no width.
Polygon outline_of(const gds_element *e) {
  gds_double_points centre(e);
  YCPATH *outline = centre.x.empty() ? nullptr
                                     : cpath_polygon(nullptr, centre.x.data(), centre.y.data(), e->count,
                                                     0.5 * e->width, e->flags & GDS_PATHTYPE_MASK);
  if (!outline) return points_of(e);
  // Slots 0 to n are copied, then the first corner is appended at index n + 1. A four-corner
  // outline thus becomes n = 5 with edges 1-2, 2-3, 3-4 and 4-5, the last one closing it.
  Polygon p{std::vector<double>(outline->x, outline->x + outline->n + 1),
            std::vector<double>(outline->y, outline->y + outline->n + 1), outline->n + 1};
  p.x.push_back(outline->x[1]);
  p.y.push_back(outline->y[1]);
  cpath_free(outline);
  return p;
}

// Winding number of the point; points on an edge may count either way.
bool point_in(double px, double py, const Polygon &p) {
  int winding = 0;
  for (int i = 1; i < p.n; ++i) {
    double x0 = p.x[i], y0 = p.y[i], x1 = p.x[i + 1], y1 = p.y[i + 1];
    double side = (x1 - x0) * (py - y0) - (px - x0) * (y1 - y0);
    if (y0 <= py) {
      if (y1 > py && side > 0) ++winding;
    } else if (y1 <= py && side < 0) {
      --winding;
    }
  }
  return winding != 0;
}

double perp(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

bool within(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// Solves p0 + s*u = q0 + t*v; the segments meet when both s and t lie in 0..1, ends included. For
// (0,0)-(10,0) and (5,-5)-(5,5), d is 100 and s and t are both 0.5. A d near zero means parallel
// segments or a segment of no length, which the rest handles.
bool segments_meet(double p0x, double p0y, double p1x, double p1y, double q0x, double q0y, double q1x, double q1y) {
  double ux = p1x - p0x, uy = p1y - p0y, vx = q1x - q0x, vy = q1y - q0y, wx = p0x - q0x, wy = p0y - q0y;
  double d = perp(ux, uy, vx, vy);
  if (std::fabs(d) >= kTolerance) {
    double s = perp(vx, vy, wx, wy) / d, t = perp(ux, uy, wx, wy) / d;
    return s >= 0 && s <= 1 && t >= 0 && t <= 1;
  }
  // Parallel segments on different lines cannot meet. A zero-length segment makes its own product
  // zero, so the other product decides whether the point is on the line.
  if (std::fabs(perp(ux, uy, wx, wy)) >= kTolerance || std::fabs(perp(vx, vy, wx, wy)) >= kTolerance) return false;
  bool u_point = ux * ux + uy * uy < kTolerance, v_point = vx * vx + vy * vy < kTolerance;
  if (u_point && v_point) return std::fabs(p0x - q0x) < kTolerance && std::fabs(p0y - q0y) < kTolerance;
  if (u_point || v_point) {
    // The point on the other segment.
    double px = u_point ? p0x : q0x, py = u_point ? p0y : q0y;
    double ax = u_point ? q0x : p0x, ay = u_point ? q0y : p0y, bx = u_point ? q1x : p1x, by = u_point ? q1y : p1y;
    // On a vertical segment x says nothing about the position along it, so y is compared.
    if (std::fabs(ax - bx) < kTolerance) return within(py, ay, by);
    return within(px, ax, bx);
  }
  // Both segments lie on one line: t0 and t1 are the ends of p as fractions of q. With q from 0 to
  // 10 and p from 10 to 20 they are 1 and 2, which still counts as touching.
  double w2x = p1x - q0x, w2y = p1y - q0y, t0, t1;
  if (std::fabs(vx) < kTolerance) t0 = wy / vy, t1 = w2y / vy;
  else t0 = wx / vx, t1 = w2x / vx;
  if (t0 > t1) std::swap(t0, t1);
  return !(t0 > 1 || t1 < 0);
}

// A point on one of the polygon's edges: the winding count leaves out those
// on the right and top edges, though they are shared with the shape.
bool on_outline(double px, double py, const Polygon &p) {
  for (int i = 1; i < p.n; ++i)
    if (segments_meet(px, py, px, py, p.x[i], p.y[i], p.x[i + 1], p.y[i + 1])) return true;
  return false;
}

// A point inside the polygon or on its outline.
bool point_meets(double px, double py, const Polygon &p) { return point_in(px, py, p) || on_outline(px, py, p); }

// If no edges meet, one polygon lies wholly inside or wholly outside the other, so testing one
// point of each is enough to find containment.
bool polygons_meet(const Polygon &a, const Polygon &b) {
  if (a.n < 1 || b.n < 1) return false;
  if (point_in(a.x[1], a.y[1], b) || point_in(b.x[1], b.y[1], a)) return true;
  for (int i = 1; i < a.n; ++i)
    for (int j = 1; j < b.n; ++j)
      if (segments_meet(a.x[i], a.y[i], a.x[i + 1], a.y[i + 1], b.x[j], b.y[j], b.x[j + 1], b.y[j + 1])) return true;
  return false;
}

bool closed_rectangle(const gds_element *e) {
  return e->count == 5 && (e->flags & GDS_CLOSED) && (e->flags & GDS_MANHATTAN);
}

}  // namespace

YRECT *gds_obj_bbox(const gds_element *e, YRECT *rect) {
  *rect = YRECT{0, 0, 0, 0};
  // A box keeps two opposite corners in either order, hence the min and max.
  if (e->box) {
    const int *c = e->corners;
    *rect = YRECT{double(std::min(c[0], c[2])), double(std::min(c[1], c[3])), double(std::max(c[0], c[2])),
                  double(std::max(c[1], c[3]))};
    return rect;
  }
  const int *x = e->points.x, *y = e->points.y;
  // An element without points leaves the zero rectangle set above.
  if (e->count < 1 || !x) return rect;
  int x1 = x[1], y1 = y[1], x2 = x1, y2 = y1;
  for (int i = 2; i <= e->count; ++i) {
    x1 = std::min(x1, x[i]);
    x2 = std::max(x2, x[i]);
    y1 = std::min(y1, y[i]);
    y2 = std::max(y2, y[i]);
  }
  *rect = YRECT{double(x1), double(y1), double(x2), double(y2)};
  return rect;
}

int gds_obj_intersect(const gds_element *a, const gds_element *b) {
  auto shape = [](int kind) { return kind == GDS_BOUNDARY || kind == GDS_PATH || kind == GDS_TEXT; };
  if (!shape(a->kind) || !shape(b->kind)) {
    Ymessage_print2(YMSG_ERROR, "gds_obj_intersect", "unknown object types %d %d\n", a->kind, b->kind);
    return 0;
  }
  if (a->kind == GDS_TEXT && b->kind == GDS_TEXT) return 0;
  if (a->kind == GDS_TEXT || b->kind == GDS_TEXT) {
    const gds_element *text = a->kind == GDS_TEXT ? a : b, *shape_element = a->kind == GDS_TEXT ? b : a;
    gds_points at(text);
    // A text stands for its first point only; its drawn size plays no part.
    if (text->count < 1 || !at.x) return 0;
    return point_meets(at.x[1], at.y[1],
                       shape_element->kind == GDS_PATH ? outline_of(shape_element) : points_of(shape_element));
  }
  if (a->kind == GDS_BOUNDARY && b->kind == GDS_BOUNDARY) {
    // Two rectangles need only their boxes compared. The comparisons include equality, so 0..10
    // and 10..20 touch.
    if (closed_rectangle(a) && closed_rectangle(b)) {
      YRECT p, q;
      gds_obj_bbox(a, &p);
      gds_obj_bbox(b, &q);
      return std::max(p.x1, q.x1) <= std::min(p.x2, q.x2) && std::max(p.y1, q.y1) <= std::min(p.y2, q.y2);
    }
    return polygons_meet(points_of(a), points_of(b));
  }
  if (a->kind == GDS_PATH && b->kind == GDS_PATH) {
    return polygons_meet(outline_of(a), outline_of(b));
  }
  const gds_element *path = a->kind == GDS_PATH ? a : b, *boundary = a->kind == GDS_PATH ? b : a;
  Polygon outline = outline_of(path);
  return a->kind == GDS_PATH ? polygons_meet(outline, points_of(boundary))
                             : polygons_meet(points_of(boundary), outline);
}
