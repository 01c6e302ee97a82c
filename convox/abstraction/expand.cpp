// Model stretching: feedthrough channels opened in a cell by cutting it at
// regular intervals.  At each cut the cell grows by one routing pitch of
// the cut layers: shapes right of the cut move over, shapes across it on
// the other layers stretch, and on the cut layers a channel one pitch wide
// centred on the cut is cleared, the shapes across it split in two.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "abstraction.h"
#include "rules.h"
#include "shapes.h"
#include "ymessage.h"
#include "ystructure.h"
#include "ystructure_state.h"

namespace {

// Ports made by the cut in progress, which it must not cut again.
constexpr unsigned char kMadeByCut = 0x40;

const char *text(const char *s) { return s ? s : ""; }

// The channel of one cut: left and right edges, the pitch the cell grows by.
struct Band {
  double x1, x2, pitch;
};

enum Class { kStays = 0, kMoves = 1, kCrosses = 2 };

// A shape's class by its x extent against the channel.
Class classify(double minx, double maxx, const Band &b) {
  if (std::min(maxx, b.x2) - std::max(minx, b.x1) >= 0)
    return minx < b.x1 || maxx > b.x2 ? kCrosses : kMoves;
  return minx > b.x2 ? kMoves : kStays;
}

// What is left of a rectangle on a cut layer, in the stretched cell: left
// of the channel it stays; across its left edge it keeps its part left of
// the channel and, reaching past the channel, a right part that ends where
// its right edge moved to; from inside the channel on it moves over.
std::vector<YRECT> cut_rect(const YRECT &r, const Band &b) {
  if (r.x2 < b.x1) return {r};
  if (r.x1 >= b.x1) return {{r.x1 + b.pitch, r.y1, r.x2 + b.pitch, r.y2}};
  std::vector<YRECT> out{{r.x1, r.y1, b.x1, r.y2}};
  if (r.x2 > b.x2) out.push_back({b.x2, r.y1, r.x2 + b.pitch, r.y2});
  return out;
}

// A shape's points in place, for a move or a stretch.
struct Points {
  double *x, *y;
  int n;
};

bool extent(const Points &s, YRECT &e) {
  if (s.n < 1) return false;
  e = {s.x[1], s.y[1], s.x[1], s.y[1]};
  for (int i = 2; i <= s.n; ++i) {
    e.x1 = std::min(e.x1, s.x[i]), e.y1 = std::min(e.y1, s.y[i]);
    e.x2 = std::max(e.x2, s.x[i]), e.y2 = std::max(e.y2, s.y[i]);
  }
  return true;
}

// Two corners, or four on the corners of their extent.
bool is_rect(const Points &s, const YRECT &e) {
  if (s.n == 2) return true;
  if (s.n != 4) return false;
  for (int i = 1; i <= 4; ++i)
    if ((s.x[i] != e.x1 && s.x[i] != e.x2) || (s.y[i] != e.y1 && s.y[i] != e.y2)) return false;
  return e.x1 < e.x2 && e.y1 < e.y2;
}

// Moves the shape over, or stretches it: every point from the channel's
// left edge on moves by the pitch.
void shift(const Points &s, const Band &b, bool whole) {
  for (int i = 1; i <= s.n; ++i)
    if (whole || s.x[i] >= b.x1) s.x[i] += b.pitch;
}

// Replaces 1-based point vectors with new points.
void set_points(double *&x, double *&y, int &count, int &capacity, const double *px, const double *py, int n) {
  count = 0;
  for (int i = 1; i <= n; ++i) {
    Ystructure_grow_points(&x, &y, count, &capacity);
    ++count;
    x[count] = px[i];
    y[count] = py[i];
  }
}
void set_rect(double *&x, double *&y, int &count, int &capacity, const YRECT &r) {
  const double px[] = {0, r.x1, r.x1, r.x2, r.x2}, py[] = {0, r.y1, r.y2, r.y2, r.y1};
  set_points(x, y, count, capacity, px, py, 4);
}

// The areas of a polygon on a cut layer after the cut; false when the
// cutter refuses the polygon (it has said why).
bool cut_polygon(const Points &s, const Band &b, const std::string &context, std::vector<YRECT> &merged_rects,
                 std::vector<std::vector<std::pair<double, double>>> &areas) {
  std::vector<YRECT> rects, pieces;
  if (!polygon_rects(s.x, s.y, s.n, context, rects)) return false;
  for (const YRECT &r : rects)
    for (const YRECT &p : cut_rect(r, b)) pieces.push_back(p);
  merged_rects = pieces;
  merged_areas(pieces, [&](YGEOM_OBJ *o) {
    std::vector<std::pair<double, double>> pts;
    for (int i = 1; i <= o->n; ++i) pts.emplace_back(o->x[i], o->y[i]);
    areas.push_back(std::move(pts));
  });
  return true;
}

void set_area(double *&x, double *&y, int &count, int &capacity, const std::vector<std::pair<double, double>> &pts) {
  std::vector<double> px{0}, py{0};
  for (auto [a, c] : pts) px.push_back(a), py.push_back(c);
  set_points(x, y, count, capacity, px.data(), py.data(), static_cast<int>(pts.size()));
}

struct Cut {
  YMODEL *model;
  const std::vector<int> &selected;
  Band band;

  bool is_selected(int layer) const {
    return layer >= 1 && layer < static_cast<int>(selected.size()) && selected[layer];
  }

  // The class of a shape, or kStays after reporting a one-point shape.
  Class shape_class(const Points &s, YRECT &e) const {
    if (!extent(s, e)) return kStays;
    if (s.n == 1) {
      Ymessage_print2(YMSG_ERROR, "geometry_overlap", "Need to implement.\n");
      return kStays;
    }
    return classify(e.x1, e.x2, band);
  }

  YPORT *add_port(YMPIN *pin, YPORT *old, const char *name, int layer, const std::vector<std::pair<double, double>> &pts) {
    Ystructure_model_setup(model, model, pin, nullptr);
    Ystructure_port_setup(pin, nullptr, 1);
    YPORT *p = new_port(old, name, YPORTKIND_PORT, layer, pts);
    if (p) p->flags |= kMadeByCut;
    return p;
  }

  // One shape of a port (its primary shape or a secondary polygon); new
  // ports for what the cut splits off.  `pieces` counts the "_<n>s" ports.
  void port_shape(YMPIN *pin, YPORT *port, double *&x, double *&y, int &count, int &capacity, int layer,
                  int &pieces) {
    Points s{x, y, count};
    YRECT e;
    Class c = shape_class(s, e);
    if (c == kStays) return;
    if (c == kMoves || !is_selected(layer)) {
      shift(s, band, c == kMoves);
      return;
    }
    char name[1100];
    if (is_rect(s, e)) {
      std::vector<YRECT> parts = cut_rect(e, band);
      set_rect(x, y, count, capacity, parts[0]);
      if (parts.size() > 1) {
        snprintf(name, sizeof name, "%sr", text(port->name));
        add_port(pin, port, name, layer, corners(parts[1]));
      }
      return;
    }
    std::string context = std::string(" (pin:") + text(pin->name) + " port:" + text(port->name) + ") ";
    std::vector<YRECT> rects;
    std::vector<std::vector<std::pair<double, double>>> areas;
    if (!cut_polygon(s, band, context, rects, areas) || areas.empty()) return;
    set_area(x, y, count, capacity, areas[0]);
    for (size_t i = 1; i < areas.size(); ++i) {
      snprintf(name, sizeof name, "%s_%ds", text(port->name), ++pieces + 1);
      add_port(pin, port, name, layer, areas[i]);
    }
  }

  // The rectangles of a secondary rectangle vector: each moves, stretches
  // or, on a cut layer, keeps its left part and gives its right part to a
  // new port "<port>r".
  void port_rects(YMPIN *pin, YPORT *port, YPGEOM *g) {
    for (int i = 1; i <= g->count; ++i) {
      YRECT &r = g->rect[i];
      Class c = classify(r.x1, r.x2, band);
      if (c == kStays) continue;
      if (c == kMoves) {
        r.x1 += band.pitch, r.x2 += band.pitch;
      } else if (!is_selected(g->layer)) {
        r.x2 += band.pitch;
      } else {
        std::vector<YRECT> parts = cut_rect(r, band);
        r = parts[0];
        if (parts.size() > 1) {
          char name[1100];
          snprintf(name, sizeof name, "%sr", text(port->name));
          add_port(pin, port, name, g->layer, corners(parts[1]));
        }
      }
    }
  }

  void keepout(YKEEPOUT *k) {
    if (!(k->flags & YKEEPOUT_POLYGON)) {
      YRECT &r = *k->rect;
      Class c = classify(r.x1, r.x2, band);
      if (c == kMoves) r.x1 += band.pitch, r.x2 += band.pitch;
      if (c != kCrosses) return;
      if (!is_selected(k->layer)) {
        r.x2 += band.pitch;
        return;
      }
      std::vector<YRECT> parts = cut_rect(r, band);
      r = parts[0];
      if (parts.size() > 1) add_keepout(k, {{parts[1].x1, parts[1].y1}, {parts[1].x2, parts[1].y2}});
      return;
    }
    YBOUN *poly = k->poly;
    Points s{poly->x, poly->y, poly->count};
    YRECT e;
    Class c = shape_class(s, e);
    if (c == kStays) return;
    if (c == kMoves || !is_selected(k->layer)) {
      shift(s, band, c == kMoves);
      return;
    }
    std::vector<YRECT> rects;
    std::vector<std::vector<std::pair<double, double>>> areas;
    if (is_rect(s, e)) {
      for (const YRECT &r : cut_rect(e, band)) areas.push_back(corners(r));
    } else if (!cut_polygon(s, band, " (keepout) ", rects, areas) || areas.empty()) {
      return;
    }
    set_area(poly->x, poly->y, poly->count, poly->capacity, areas[0]);
    for (size_t i = 1; i < areas.size(); ++i) add_keepout(k, areas[i]);
  }

  void add_keepout(const YKEEPOUT *like, const std::vector<std::pair<double, double>> &pts) {
    Ystructure_model_setup(model, model, nullptr, nullptr);
    Ystructure_keepout_init(like->flags | YKEEPOUT_POLYGON);
    for (auto [x, y] : pts) Ystructure_keepout_add(x, y);
    Ystructure_keepout_end(like->layer);
  }

  void run() {
    for (YMPIN *pin = model->pins; pin; pin = pin->next)
      for (YPORT *port = pin->ports; port; port = port->next) {
        if (port->flags & kMadeByCut) continue;
        int pieces = 0;
        port_shape(pin, port, port->x, port->y, port->numpts, port->capacity, port->layer, pieces);
        for (YPGEOM *g = port->pgeom; g; g = g->next) {
          if (g->kind == 1) port_rects(pin, port, g);
          else port_shape(pin, port, g->x, g->y, g->count, g->capacity, g->layer, pieces);
        }
      }
    for (YMPIN *pin = model->pins; pin; pin = pin->next)
      for (YPORT *port = pin->ports; port; port = port->next) port->flags &= static_cast<unsigned char>(~kMadeByCut);
    // New keepouts go to the head of the list: only those there before are cut.
    std::vector<YKEEPOUT *> keepouts;
    for (YKEEPOUT *k = model->keepouts; k; k = k->next) keepouts.push_back(k);
    for (YKEEPOUT *k : keepouts) keepout(k);
  }
};

// The widest pitch of the cut layers: per layer its wire width, or the
// widest x size a via has on it, plus twice its spacing.  Layers without a
// width or a spacing rule are passed over.
double cut_pitch(const std::vector<int> &selected) {
  double pitch = 0;
  for (int l = 1; l < static_cast<int>(selected.size()); ++l) {
    const char *name = selected[l] ? Yreadpar_id2layer(l) : nullptr;
    if (!name) continue;
    double width = _Yreadpar_width(name, 0), spacing = _Yreadpar_spacing(name, name, 0);
    if (width < 0 || spacing < 0) continue;
    for (int v = 1; v <= Yreadpar_numvias(); ++v) {
      const char *via = Yreadpar_viaId2name(v);
      int l1 = 0, l2 = 0;
      if (!via || !Yreadpar_vianame2layers(via, &l1, &l2) || (l1 != l && l2 != l)) continue;
      double x1, y1, x2, y2;
      for (const char *layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 1); layer;
           layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 0))
        if (_Yreadpar_layer2id(layer, 0) == l) width = std::max(width, std::fabs(x2 - x1));
    }
    pitch = std::max(pitch, width + 2 * spacing);
  }
  return pitch;
}

// The vertical routing layers, else the orthogonal ones; empty when none.
std::vector<int> default_layers() {
  int layers = Yreadpar_numlayers();
  for (int direction : {YDIR_VERTICAL, YDIR_ORTHOGONAL}) {
    std::vector<int> selected(layers + 1, 0);
    bool any = false;
    for (int l = 1; l <= layers; ++l) {
      int type = Yreadpar_id2type(l);
      if (type > 0 && (type & YLAYER_ROUTING) && (type & YLAYER_POLY) != YLAYER_POLY &&
          Yreadpar_idlayer_direction(l) == direction)
        selected[l] = any = true;
    }
    if (any) return selected;
  }
  return {};
}

// Widens a four-point boundary by the total the cuts added: its corners at
// the right edge move.
void widen_boundary(YMODEL *model, double right, double total) {
  YBOUN *b = model->boundary;
  if (!b || b->count != 4) {
    Ymessage_print2(YMSG_ERROR, "slice_boundary", "not implemented.\n");
    return;
  }
  for (int i = 1; i <= 4; ++i)
    if (b->x[i] == right) b->x[i] += total;
}

}  // namespace

int abstract_expand_model(YMODEL *model, int *selected_layers, double interval) {
  constexpr const char *kRoutine = "abstract_expand_model";
  if (!model) return 1;
  // Cuts at x1 + interval, x1 + 2 * interval, ...: an interval of 0 (no
  // -stretch) would never reach the right edge, one below a database unit
  // hardly sooner.
  if (!(interval >= 1)) {
    Ymessage_print2(YMSG_ERROR, kRoutine,
                    "No stretch interval: give -stretch a spacing of at least one database unit; model:%s is left "
                    "as it was.\n",
                    text(model->name));
    return 1;
  }
  if (interval >= model->extent[0]) return 0;
  int layers = Yreadpar_numlayers();
  std::vector<int> selected;
  if (selected_layers) selected.assign(selected_layers, selected_layers + layers + 1);
  else selected = default_layers();
  if (selected.empty()) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "No vertical/orthogonal layers found.\n");
    return 1;
  }
  double x1, y1, x2, y2;
  Ystructure_model_bound(model, &x1, &y1, &x2, &y2);
  double total = 0;
  for (double x = x1 + interval; x < x2; x += interval) {
    double pitch = cut_pitch(selected);
    if (pitch <= 0) {
      Ymessage_print2(YMSG_ERROR, "stretch_model", "Unexpected maximum pitch == 0.0\n");
      continue;
    }
    // The cuts lie at regular intervals in the stretched cell.
    Cut{model, selected, {x - pitch / 2, x + pitch / 2, pitch}}.run();
    total += pitch;
  }
  if (total > 0) {
    widen_boundary(model, x2, total);
    model->extent[0] += static_cast<int>(std::lround(total));
  }
  return 0;
}
