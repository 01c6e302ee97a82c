// Boundaries and paths reached in a walk become objects of a geometry
// store, one store layer per layer-map entry; slanted edges become
// staircases on the design grid unless the library keeps diagonals.
#include <algorithm>
#include <cmath>

#include "gds_query.h"
#include "ybuster.h"
#include "ygeometry.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yscale.h"

extern unsigned umodeG;
extern unsigned bmodeG;


namespace {

constexpr double kTolerance = 0.00001;
constexpr unsigned kUndefinedIgnored = 0x400;
constexpr unsigned kAdaptive = 0x1000;
constexpr unsigned kQuietConversion = 0x2000;

bool same(double a, double b) { return std::fabs(a - b) < kTolerance; }

// The growing output of manhattan_path, 1-based.
struct Points {
  double *x, *y;
  int n = 0, room;
  explicit Points(int room_) : room(std::max(room_, 4)) {
    x = static_cast<double *>(Ymalloc_malloc(static_cast<long>(sizeof(double)) * (room + 1)));
    y = static_cast<double *>(Ymalloc_malloc(static_cast<long>(sizeof(double)) * (room + 1)));
  }
  void add(double px, double py) {
    if (n == room) {
      room *= 2;
      x = static_cast<double *>(Ymalloc_realloc(x, static_cast<long>(sizeof(double)) * (room + 1)));
      y = static_cast<double *>(Ymalloc_realloc(y, static_cast<long>(sizeof(double)) * (room + 1)));
    }
    ++n;
    x[n] = px;
    y[n] = py;
  }
};

// The step of one segment whose rise (along the stairs) is `rise`.
double segment_step(double step, double rise, double grid) {
  if (!(umodeG & kAdaptive) || std::fabs(rise) >= 2 * step) return step;
  double s = std::max(grid, std::floor(std::fabs(rise) / 2));
  if (grid > 0 && std::fabs(s - grid * std::round(s / grid)) >= kTolerance) {
    s = Yscale_round_to_mgrid(s, 3);
    if (s < grid) s = grid;
  }
  return s;
}

struct Deleter {
  double *p;
  ~Deleter() { gds_free(p); }
};

}  // namespace

void manhattan_path(double **px, double **py, int *count, int closed) {
  double *x = *px, *y = *py;
  int n = *count;
  if (n < 1) return;
  if (same(x[1], x[n]) && same(y[1], y[n]) && n > 1) --n;
  else {
    x[n + 1] = closed ? x[1] : x[n];
    y[n + 1] = closed ? y[1] : y[n];
  }
  double step = stairstepG;
  if (step < 0) {
    step = 10 * Yscale_get();
    Ymessage_print2(YMSG_WARNING, "manhattan_path", "Stairstep size may be controlled through:\n");
    Ymessage_print2(YMSG_PLAIN, nullptr, "icgds_define STAIRSTEP <size>\n\n");
  }
  double grid = gds_manufacturing_grid();
  Points out(2 * n);
  for (int k = 1; k <= n; ++k) {
    double x1 = x[k], y1 = y[k], x2 = x[k + 1], y2 = y[k + 1];
    out.add(x1, y1);
    if (x1 == x2 || y1 == y2) continue;
    double dx = x2 - x1, dy = y2 - y1, slope = dy / dx;
    if (std::fabs(dx) > std::fabs(dy) || (std::fabs(dx) == std::fabs(dy) && slope < 0)) {
      double s = std::copysign(segment_step(step, dy, grid), dy);
      double xc = x1;
      for (double yc = y1 + s; s != 0 && (dy > 0 ? yc > y1 && yc < y2 : yc < y1 && yc > y2); yc += s) {
        out.add(xc, yc);
        double xn = x1 + std::floor((yc - y1) * dx / dy);
        out.add(xn, yc);
        xc = xn;
      }
      if (xc != x2) {
        if (slope > 0) out.add(x2, out.y[out.n]);
        else out.add(xc, y2);
      }
    } else {
      double s = std::copysign(segment_step(step, dx, grid), dx);
      double yc = y1, last_x = x1;
      for (double xc = x1 + s; s != 0 && (dx > 0 ? xc > x1 && xc < x2 : xc < x1 && xc > x2); xc += s) {
        out.add(xc, yc);
        double yn = y1 + std::trunc((xc - x1) * dy / dx);
        out.add(xc, yn);
        yc = yn;
        last_x = xc;
      }
      if (yc != y2) {
        if (slope > 0) out.add(x2, yc);
        else out.add(last_x, y2);
      }
    }
  }
  if (closed) out.add(x[1], y[1]);
  *px = out.x;
  *py = out.y;
  *count = out.n;
}

void gds_work_room(int n) {
  gds_library *lib = gds_init();
  if (lib->work_x && n < lib->work_capacity) return;
  int room = lib->work_capacity > 0 ? lib->work_capacity : 100;
  while (room <= n) room *= 2;
  gds_free(lib->work_x);
  gds_free(lib->work_y);
  lib->work_x = static_cast<double *>(Ymalloc_malloc(static_cast<long>(sizeof(double)) * (room + 2)));
  lib->work_y = static_cast<double *>(Ymalloc_malloc(static_cast<long>(sizeof(double)) * (room + 2)));
  lib->work_capacity = room;
}

void gds_tile(void *context, gds_structure *structure, gds_element *e, double *px, double *py, int count,
              int depth) {
  auto *store = static_cast<YGEOMETRY *>(context);
  gds_library *lib = gds_init();
  if ((lib->depth_limit > 0 && depth > lib->depth_limit) || e->kind == GDS_TEXT) return;
  gds_layer_entry *entry = gds_index2gds(e->entry);
  if (!entry || (!entry->output && !entry->keepout_source)) return;
  bool boundary_role = entry->boundary_role || entry->shared_boundary_role;
  if ((umodeG & kUndefinedIgnored) && entry->design_layer <= 0 && !boundary_role) return;
  if (boundary_role && lib->boundary_depth >= 0 && depth > lib->boundary_depth) return;
  if (entry->skip_mark || count < 1) return;
  Ygeometry_layer(store, entry->index);
  if (count == 1) {
    Ygeometry_rect(store, px[1] - 1, py[1] - 1, px[1] + 1, py[1] + 1);
    return;
  }
  if (e->kind != GDS_BOUNDARY && e->kind != GDS_PATH) {
    Ymessage_print2(YMSG_ERROR, "gds_tile", "Did not expect this type:%d\n", e->kind);
    return;
  }
  gds_work_room(count);
  double *x = lib->work_x, *y = lib->work_y;
  for (int i = 1; i <= count; ++i) {
    x[i] = px[i];
    y[i] = py[i];
    if (gds_off_grid(x[i]) || gds_off_grid(y[i]))
      Ymessage_print2(YMSG_WARNING, "gds_tile", "Figure on GDS2 layer %d:%d is off manufacturing grid in cell:%s\n",
                      entry->layer, entry->datatype, structure->name);
  }
  int n = count;
  bool closed = same(x[1], x[n]) && same(y[1], y[n]);
  bool manhattan = true;
  for (int i = 1; i < n; ++i)
    if (x[i] != x[i + 1] && y[i] != y[i + 1]) manhattan = false;
  Deleter stairs{nullptr}, stairs_y{nullptr};
  if (!manhattan && !lib->diagonals_allowed) {
    if (!(bmodeG & kQuietConversion))
      Ymessage_print2(YMSG_WARNING, "gds_tile", "Converting non-Manhattan figure on GDS2 layer %d:%d to stairstep geometry\n",
                      entry->layer, entry->datatype);
    manhattan_path(&x, &y, &n, closed);
    stairs.p = x;
    stairs_y.p = y;
    if (e->kind == GDS_BOUNDARY) {
      n = Yvertices_rmDegenerate(x, y, n);
      n = Yvertices_simplify(x, y, n);
      n = Yvertices_rmDegenerate(x, y, n);
    }
  }
  if (e->kind == GDS_BOUNDARY && n > 2 && closed) n = Yvertices_simplify(x, y, n);
  if (n > 1 && same(x[1], x[n]) && same(y[1], y[n])) --n, closed = true;
  auto dump_points = [&]() {
    char bx[64], by[64];
    gds_points p(e);
    for (int i = 1; i < e->count; ++i) {
      Ymessage_print2(YMSG_ERROR, nullptr, "  x_pts[%d] = %s ;  ", i, Yscale_out_string(bx, p.x[i], 0));
      Ymessage_print2(YMSG_PLAIN, nullptr, "y_pts[%d] = %s ;\n", i, Yscale_out_string(by, p.y[i], 0));
    }
  };
  if (e->kind == GDS_BOUNDARY && closed && n > 3) {
    if (Yvertices_reorder(x, y, n, 0)) {
      Ymessage_print2(YMSG_ERROR, "gds_tile", "Geometry ignored...\n");
      Ymessage_print2(YMSG_ERROR, nullptr, " structure:%s gds layer %d:%d\n", structure->name, entry->layer,
                      entry->datatype);
      dump_points();
      return;
    }
    Ybuster_verify_pts(x, y, n, "gds_tile");
  }
  if (e->kind == GDS_BOUNDARY) {
    Ygeometry_new_obj(store, YGEOM_POLYGON);
  } else {
    Ygeometry_new_obj(store, YGEOM_PATH);
    Ygeometry_width(store, e->width);
    int type = e->flags & GDS_PATHTYPE_MASK;
    int style = (type == 1 || type == 2) ? 2 : type == 4 ? 4 : 0;
    Ygeometry_pathstyle(store, style);
    if (style == 4) {
      if (e->flags & GDS_BEGIN_EXTENSION) Ygeometry_start_extension(store, e->points.x[0]);
      if (e->flags & GDS_END_EXTENSION) Ygeometry_end_extension(store, e->points.y[0]);
    }
  }
  Ygeometry_layer(store, entry->index);
  for (int i = 1; i <= n; ++i) Ygeometry_add_pt(store, x[i], y[i]);
  if (Ygeometry_obj_end(store, 1)) {
    Ymessage_print2(YMSG_ERROR, nullptr, " structure:%s gds layer %d:%d\n points:\n", structure->name, entry->layer,
                    entry->datatype);
    dump_points();
  }
}
