// Routing store: a via array as the rectangles of its cuts and metal.
#include <algorithm>
#include <vector>

#include "rules.h"
#include "yrouting.h"
#include "ytrans.h"

namespace {

int layer_type(const char *layer, int *id) {
  *id = layer ? _Yreadpar_layer2id(layer, 0) : -1;
  return *id >= 1 && *id <= Yreadpar_numlayers() ? Yreadpar_id2type(*id) : 0;
}

// The cut pitches: the via rule's spacing, else from the via's cut
// rectangles (the last one decides).
void pitches(const char *via, double *px, double *py) {
  *px = *py = 0.0;
  if (ViaRuleSpacing *rule = _Yreadpar_viarule_spacing(via, 0)) {
    *px = rule->x;
    *py = rule->y;
    return;
  }
  double x1, y1, x2, y2;
  int id;
  for (const char *layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 1); layer;
       layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 0)) {
    if (!(layer_type(layer, &id) & YLAYER_CUT)) continue;
    double w = x2 - x1, h = y2 - y1;
    double s = _Yreadpar_spacing(layer, layer, 0);
    if (s == -1.0) {
      *px = 2 * w;
      *py = 2 * h;
    } else {
      double v = _Yreadpar_spacing_vert(layer, layer, 0);
      *px = w + s;
      *py = h + (v == -1.0 ? s : v);
    }
  }
}

std::vector<double> steps(double centre, double pitch, int count) {
  std::vector<double> at;
  double start = centre - pitch * (count - 1) / 2;
  for (int i = 0; i < count; ++i) at.push_back(start + i * pitch);
  return at;
}

}  // namespace

void Yrouting_decompose_via_array(RoutingObject *object, double dx, double dy,
                                  YROUTING_RECT_FUNC callback, void *data) {
  if (!object || !callback || (object->flags & 7) != YROUTING_VIA_ARRAY) return;
  const RoutingVia &via = object->via;
  if (via.columns < 1 || via.rows < 1) return;
  double px, py;
  pitches(via.name, &px, &py);
  // Columns step along x in the via's own frame; a turn by 90 degrees
  // (orientations 4 to 7) makes them step along y.
  bool turned = via.orient >= 4 && via.orient <= 7;
  std::vector<double> xs = turned ? steps(via.x, py, via.rows) : steps(via.x, px, via.columns);
  std::vector<double> ys = turned ? steps(via.y, px, via.columns) : steps(via.y, py, via.rows);

  // The via's rectangles are read first: the callback may walk vias itself.
  struct ViaPiece {
    double x1, y1, x2, y2;
    int id, type;
  };
  std::vector<ViaPiece> pieces;
  ViaPiece p;
  for (const char *layer = Yreadpar_via_geometry(via.name, &p.x1, &p.y1, &p.x2, &p.y2, 1); layer;
       layer = Yreadpar_via_geometry(via.name, &p.x1, &p.y1, &p.x2, &p.y2, 0)) {
    p.type = layer_type(layer, &p.id);
    Ytranslatef2(&p.x1, &p.y1, &p.x2, &p.y2, via.orient);
    pieces.push_back(p);
  }
  for (double cx : xs)
    for (double cy : ys)
      for (const ViaPiece &q : pieces) {
        if (!(q.type & YLAYER_CUT) || (q.type & YLAYER_ROUTING)) continue;
        const double rect[4] = {q.x1 + cx + dx, q.y1 + cy + dy, q.x2 + cx + dx, q.y2 + cy + dy};
        callback(rect, q.id, data);
      }
  auto [xlo, xhi] = std::minmax_element(xs.begin(), xs.end());
  auto [ylo, yhi] = std::minmax_element(ys.begin(), ys.end());
  for (const ViaPiece &q : pieces) {
    if (!(q.type & YLAYER_ROUTING) || (q.type & YLAYER_CUT)) continue;
    const double rect[4] = {q.x1 + *xlo + dx, q.y1 + *ylo + dy, q.x2 + *xhi + dx, q.y2 + *yhi + dy};
    callback(rect, q.id, data);
  }
}
