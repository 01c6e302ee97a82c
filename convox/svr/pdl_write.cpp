// Writing the models as a PDL physical library in thousandths of a micron,
// every point relative to the lower-left corner of its model's box: the
// outline, each pin's one-point ports as targets and its other ports as
// segments of the layer's width, the keepouts as obstructions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "physical.h"
#include "svr_pdl.h"
#include "ybuster.h"
#include "yfile.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yrules.h"
#include "ystructure.h"

const SvrKeyword *pdl_keywords(int *count);

namespace {

struct Box {
  double x1, y1, x2, y2;
};

// The rectangles of a polygon of n points (1-based vectors): the box of its
// corners when it has two or four, else the pieces the cutter makes.
std::vector<Box> rectangles(const double *x, const double *y, int n) {
  std::vector<Box> out;
  if (n == 2 || n == 4) {
    out.push_back({*std::min_element(x + 1, x + n + 1), *std::min_element(y + 1, y + n + 1),
                   *std::max_element(x + 1, x + n + 1), *std::max_element(y + 1, y + n + 1)});
    return out;
  }
  Ybuster_init();
  for (int i = 1; i <= n; ++i) Ybuster_addpt(x[i], y[i]);
  if (!Ybuster_verify("write_pdl")) return out;
  while (YBUSTBOX *b = Ybuster()) out.push_back({b->pt[1].x, b->pt[1].y, b->pt[3].x, b->pt[3].y});
  return out;
}

struct Shape {
  int layer;
  Box box;
};

// A port's rectangles: its own polygon's, then those of its further shapes.
std::vector<Shape> port_shapes(const YPORT *p) {
  std::vector<Shape> out;
  for (const Box &b : rectangles(p->x, p->y, p->numpts)) out.push_back({p->layer, b});
  for (const YPGEOM *g = p->pgeom; g; g = g->next) {
    if (g->kind == 1) {
      for (int i = 1; i <= g->count; ++i)
        out.push_back({g->layer, {g->rect[i].x1, g->rect[i].y1, g->rect[i].x2, g->rect[i].y2}});
    } else {
      for (const Box &b : rectangles(g->x, g->y, g->count)) out.push_back({g->layer, b});
    }
  }
  return out;
}

const char *layer_name(int id) {
  const char *name = Yreadpar_id2layer(id < 1 ? 1 : id);
  return name ? name : "";
}

struct ModelWriter {
  FILE *fp;
  double left, bottom;
  long X(double x) const { return svr_out(x - left); }
  long Y(double y) const { return svr_out(y - bottom); }

  // A square of the layer's width would be a segment of no length, which
  // reads back as nothing: it is the target at its centre.
  static double half_width(int layer) { return Yreadpar_width(layer_name(layer)) / 2; }
  static bool square(const Box &r, double h) { return r.x2 - r.x1 == 2 * h && r.y2 - r.y1 == 2 * h; }

  void targets(const YPORT *p) const {
    if (p->numpts == 1) {
      fprintf(fp, "TARGET        : %s @ %ld.%ld;\n", layer_name(p->layer), X(p->x[1]), Y(p->y[1]));
      return;
    }
    for (const Shape &s : port_shapes(p)) {
      double h = half_width(s.layer);
      if (square(s.box, h))
        fprintf(fp, "TARGET        : %s @ %ld.%ld;\n", layer_name(s.layer), X(s.box.x1 + h), Y(s.box.y1 + h));
    }
  }

  // A segment has the layer's width, so a rectangle thicker than that is
  // written as side-by-side segments, the last one moved back to the far
  // edge, so that what reads back covers the whole rectangle.  Without a
  // width, or past kMostStrips, it is the one segment along its edge.
  static constexpr double kMostStrips = 10000;
  static std::vector<double> strip_starts(double from, double to, double width) {
    std::vector<double> starts{from};
    if (!(width > 0) || !((to - from) / width <= kMostStrips)) return starts;
    for (double at = from + width; at < to - width; at += width) starts.push_back(at);
    if (to - width > from) starts.push_back(to - width);
    return starts;
  }

  void segments(const YPORT *p) const {
    if (p->numpts == 1) return;
    for (const Shape &s : port_shapes(p)) {
      const char *layer = layer_name(s.layer);
      const Box &r = s.box;
      double h = half_width(s.layer);
      if (square(r, h)) continue;
      if (r.x2 - r.x1 < r.y2 - r.y1) {
        for (double x : strip_starts(r.x1, r.x2, 2 * h))
          fprintf(fp, "SEG       : %s*1 @ %ld.%ld-%ld.%ld;\n", layer, X(x + h), Y(r.y1 + h), X(x + h), Y(r.y2 - h));
      } else {
        for (double y : strip_starts(r.y1, r.y2, 2 * h))
          fprintf(fp, "SEG           : %s*1 @ %ld.%ld-%ld.%ld;\n", layer, X(r.x1 + h), Y(y + h), X(r.x2 - h), Y(y + h));
      }
    }
  }

  void obstruction(const char *layer, double x1, double y1, double w, double h) const {
    fprintf(fp, " OBST: %s * %ld.%ld @ %ld.%ld;\n", layer, svr_out(w), svr_out(h), X(x1), Y(y1));
  }

  void keepout(const YKEEPOUT *k) const {
    const char *layer = layer_name(k->layer);
    if (!(k->flags & YKEEPOUT_POLYGON)) {
      const YRECT *r = k->rect;
      obstruction(layer, r->x1, r->y1, r->x2 - r->x1, r->y2 - r->y1);
      return;
    }
    const YBOUN *p = k->poly;
    if (p->count == 4) {
      obstruction(layer, p->x[1], p->y[1], p->x[3] - p->x[1], p->y[3] - p->y[1]);
    } else if (p->count == 2) {
      obstruction(layer, p->x[1], p->y[1], p->x[2] - p->x[1], p->y[2] - p->y[1]);
    } else if (p->count > 4) {
      for (const Box &r : rectangles(p->x, p->y, p->count)) obstruction(layer, r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1);
    } else if (p->count > 0) {
      double w = Yreadpar_width(layer);
      obstruction(layer, p->x[1] - w / 2, p->y[1] - w / 2, w, w);
    }
  }

  void model(YMODEL *m) {
    double right = 0, top = 0;
    model_bbox(m, &left, &bottom, &right, &top, 0);
    fprintf(fp, "PHYSICALNAME  : %s;\n", m->name);
    if (m->msites && m->msites->count > 0) fprintf(fp, "CELL          : %s;\n", m->msites->names[1]);
    long w = svr_out(right - left), h = svr_out(top - bottom);
    fprintf(fp, "OUTLINE       : 0.0,0.%ld,%ld.%ld,%ld.0,0.0;\n", h, w, h, w);
    int pins = 0;
    for (YMPIN *p = m->pins; p; p = p->next) ++pins;
    fprintf(fp, "NPINS         : %d;\n", pins);
    for (YMPIN *p = m->pins; p; p = p->next) {
      fprintf(fp, "TARGETNET     : %s;\n", p->name);
      for (YPORT *q = p->ports; q; q = q->next) targets(q);
      for (YPORT *q = p->ports; q; q = q->next) segments(q);
      fputs("ENDNET;\n", fp);
    }
    // Oldest first: the order a read builds them in.
    std::vector<const YKEEPOUT *> keepouts;
    for (const YKEEPOUT *k = m->keepouts; k; k = k->next) keepouts.push_back(k);
    for (auto k = keepouts.rbegin(); k != keepouts.rend(); ++k) keepout(*k);
    fputs("ENDPHYSICAL;\n\n", fp);
  }
};

std::vector<YMODEL *> written_models() {
  std::vector<YMODEL *> out;
  if (model_treeG)
    for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
         m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0)))
      // The design's own entry is written apart (and reads back as a model of its name).
      if (m->type != YMODEL_GROUP && !(cktNameG && !strcmp(m->name, cktNameG))) out.push_back(m);
  return out;
}

}  // namespace

int write_pdl(const char *path) {
  std::vector<YMODEL *> models = written_models();
  std::vector<const char *> names;
  names.push_back(cktNameG ? cktNameG : "DESIGN");
  for (YMODEL *m : models) {
    names.push_back(m->name);
    // "TARGETNET : PAD" is the pin PAD.
    for (YMPIN *p = m->pins; p; p = p->next)
      if (strcmp(p->name, "PAD")) names.push_back(p->name);
  }
  for (int id = 1; id <= Yreadpar_numlayers(); ++id) names.push_back(Yreadpar_id2layer(id));
  int count = 0;
  const SvrKeyword *table = pdl_keywords(&count);
  if (!svr_names_fit("icwrite_pdl", names.data(), int(names.size()), table, count)) {
    Ymessage_print2(YMSG_ERROR, "icwrite_pdl", "Nothing written to %s.\n", path);
    return 1;
  }
  FILE *fp = Yfile_open(path, "w", YFILE_REPORT);
  if (!fp) return 1;
  fputs("PHYSICALLIB  : PBUILD;\nUNITS        : MICRON = 1000;\n\n", fp);
  if (!models.empty()) {
    for (YMODEL *m : models) fprintf(fp, "%s = %s;\n", m->name, m->name);
    fputs("END;\n\n", fp);
    fprintf(fp, "PHYSICALNAME  : %s;\nNPINS         : 0;\nENDPHYSICAL;\n\n", cktNameG ? cktNameG : "DESIGN");
    ModelWriter w{fp, 0, 0};
    for (YMODEL *m : models) w.model(m);
  }
  fputs("END_OF_FILE;\n", fp);
  Yfile_close(fp);
  return 0;
}
