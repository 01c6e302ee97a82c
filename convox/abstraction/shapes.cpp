/*
 * Moves shapes between the polygon cutter, the geometry store and the port builder. Cutter and
 * builder are called without a handle, so a sequence of their calls must finish before another
 * begins. Point arrays count from 1.
 */
#include "shapes.h"

#include "ybuster.h"
#include "ytile.h"

bool polygon_rects(const double *x, const double *y, int n, const std::string &context, std::vector<YRECT> &out) {
  Ybuster_init();
  for (int i = 1; i <= n; ++i) Ybuster_addpt(x[i], y[i]);
  Ybuster_reorder();
  if (!Ybuster_verify(context.c_str())) return false;
  while (YBUSTBOX *box = Ybuster()) {
    YRECT r{box->pt[1].x, box->pt[1].y, box->pt[4].x, box->pt[2].y};
    // Boxes without width or height are dropped. Results are appended, so a caller that reuses the
    // vector clears it first.
    if (r.x1 != r.x2 && r.y1 != r.y2) out.push_back(r);
  }
  return true;
}

void merged_areas(const std::vector<YRECT> &rects, const std::function<void(YGEOM_OBJ *)> &f) {
  if (rects.empty()) return;
  YGEOMETRY *store = Ygeometry_start(nullptr, 1, 0);
  Ygeometry_layer(store, 1);
  for (const YRECT &r : rects) Ygeometry_rect(store, r.x1, r.y1, r.x2, r.y2);
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  std::vector<YGEOM_OBJ *> areas;
  for (YGEOM_OBJ *o = Ygeometry_enum_area(store, 1, &all, 1); o; o = Ygeometry_enum_area(store, 1, &all, 0))
    areas.push_back(o);
  // Runs once the enumeration has ended. The areas go with the store below, so f must copy what it
  // keeps.
  for (YGEOM_OBJ *o : areas) f(o);
  Ygeometry_free(store);
}

std::vector<std::pair<double, double>> corners(const YRECT &r) {
  return {{r.x1, r.y1}, {r.x1, r.y2}, {r.x2, r.y2}, {r.x2, r.y1}};
}

YPORT *new_port(YPORT *old, const char *name, int kind, int layer, const std::vector<std::pair<double, double>> &pts) {
  YPORT *p = Ystructure_port_name(name);
  Ystructure_port_init(kind);
  for (auto [x, y] : pts) Ystructure_port_add(x, y);
  Ystructure_port_layer(layer);
  Ystructure_port_end();
  // The builder sequence is completed even without a port; only the copying needs one.
  if (!p) return nullptr;
  p->current = old->current;
  p->res_lh = old->res_lh;
  p->res_hl = old->res_hl;
  p->cap = old->cap;
  p->diff_area = old->diff_area;
  p->gate_area = old->gate_area;
  p->flags |= old->flags & YPORT_UNEQUIV;
  return p;
}
