// DSN images into models: the outline as boundary and foreign offset, pins
// and spins as model pins with ports, keepouts, conductors (joined to the
// ports they touch) and identical pins.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "dsn_state.h"
#include "gds.h"
#include "physical.h"
#include "rules.h"
#include "structure.h"
#include "ybuster.h"
#include "ygeometry.h"
#include "ymessage.h"
#include "yscale.h"
#include "ystring.h"
#include "ystructure_state.h"

namespace {

// Callbacks that build one model from a DSN image: cct_new_model opens it, the outline, pin, shape
// and keepout calls fill it, and cct_end_model closes it. They share the reader state behind R(),
// where adder says whether coordinates belong to the boundary, a port or a keepout, so a start
// call has to precede its shapes. Pin shapes collect in the geometry store until cct_process_spin
// makes ports of them, whereas keepouts are built as soon as their shape is complete. Conductors
// wait as keepouts until the model ends, when the pins they may join are known. pinsS finds pins
// by name and is valid for one image only.
cct_reader &R() { return *cct_readerG; }

// The pins of the image being read by name.
std::unordered_map<std::string, YMPIN *> pinsS;
bool in_shapeS = false;      // vertices belong to a polygon or path
bool pin_placeS = false;     // the pin header's position was given
double pin_xS = 0, pin_yS = 0;

const char *model_name() { return R().version && R().version->name ? R().version->name : "unknown"; }

// At least one, so that a store can be started even when the rules have no layers.
int store_layers() { return std::max(Yreadpar_numlayers(), 1); }

YGEOMETRY *image_store() {
  cct_reader &r = R();
  r.geometry = Ygeometry_start(r.geometry, store_layers(), 0);
  return r.geometry;
}

void boundary_square() {
  double d = 2 * Yscale_get();
  Ystructure_boundary_init();
  Ystructure_boundary_add(-d, -d);
  Ystructure_boundary_add(-d, d);
  Ystructure_boundary_add(d, d);
  Ystructure_boundary_add(d, -d);
}

// A keepout of the current kind from a point list (two points: a rectangle).
void build_keepout(int kind, int layer, const std::vector<double> &x, const std::vector<double> &y) {
  Ystructure_keepout_init(kind);
  for (size_t i = 0; i < x.size(); ++i) Ystructure_keepout_add(x[i], y[i]);
  Ystructure_keepout_end(layer);
}

// The buffered polygon of a port or keepout, on the manufacturing grid, made
// Manhattan and simplified; false when it cannot be built.
bool check_vertices(std::vector<double> &x, std::vector<double> &y) {
  int n = (int)x.size();
  if (n < 3) return false;
  if (Yscale_mgrid_value(0) > 0)
    for (int i = 0; i < n; ++i) {
      double rx = Yscale_round_to_mgrid(x[i], 3), ry = Yscale_round_to_mgrid(y[i], 3);
      // Only moves of 1e-5 or more are reported, but the rounded values are stored in any case.
      if (std::fabs(rx - x[i]) >= 1e-5 || std::fabs(ry - y[i]) >= 1e-5) {
        char a[64], b[64];
        Ymessage_print2(YMSG_WARNING, "cct_check_vertices", "point (%s %s) model:%s is not on manufacturing grid\n",
                        Yscale_out_string(a, x[i], 0), Yscale_out_string(b, y[i], 0), model_name());
        Ymessage_print2(YMSG_WARNING, nullptr, "moved to (%s %s)\n", Yscale_out_string(a, rx, 0),
                        Yscale_out_string(b, ry, 0));
      }
      x[i] = rx, y[i] = ry;
    }
  // Tested after the rounding, which can bring the two ends together.
  bool closed = std::fabs(x[0] - x[n - 1]) < 1e-5 && std::fabs(y[0] - y[n - 1]) < 1e-5;
  bool manhattan = true;
  for (int i = 1; i < n && manhattan; ++i)
    manhattan = std::fabs(x[i] - x[i - 1]) < 1e-5 || std::fabs(y[i] - y[i - 1]) < 1e-5;
  // 1-based working vectors with room for one more point.
  std::vector<double> wx(n + 2), wy(n + 2);
  // The vertex helpers count from 1, so index 0 stays unused.
  std::copy(x.begin(), x.end(), wx.begin() + 1);
  std::copy(y.begin(), y.end(), wy.begin() + 1);
  double *px = wx.data(), *py = wy.data();
  double *made_x = nullptr, *made_y = nullptr;
  if (!manhattan) {
    // The call gets the addresses of the pointers and the count. What the pointers hold afterwards
    // is released with gds_free below, so it is noted before anything else happens to them.
    manhattan_path(&px, &py, &n, closed ? 1 : 0);
    made_x = px, made_y = py;
    n = Yvertices_rmDegenerate(px, py, n);
    n = Yvertices_simplify(px, py, n);
    n = Yvertices_rmDegenerate(px, py, n);
  }
  if (n > 2 && closed) n = Yvertices_simplify(px, py, n);
  // A last point equal to the first is dropped: a square held as five points goes on as four, and
  // counts as closed from here.
  if (n > 1 && std::fabs(px[1] - px[n]) < 1e-5 && std::fabs(py[1] - py[n]) < 1e-5) --n, closed = true;
  bool ok = n >= 3;
  // A nonzero answer from the reordering rejects the polygon. Triangles and open outlines are not
  // put through it.
  if (ok && n > 3 && closed && Yvertices_reorder(px, py, n)) {
    Ymessage_print2(YMSG_ERROR, "cct_check_vertices", "Geometry ignored...\n");
    Ymessage_print2(YMSG_ERROR, nullptr, " model:%s layer %s\n", model_name(),
                    R().layer.empty() ? "unknown" : R().layer.c_str());
    ok = false;
  }
  if (ok) {
    // Copied back before the arrays are freed. When the check fails, the caller's vectors keep
    // their unsimplified points.
    x.assign(px + 1, px + n + 1);
    y.assign(py + 1, py + n + 1);
  }
  if (made_x) gds_free(made_x), gds_free(made_y);
  return ok;
}

// Ports of the current pin from the image store: routing layers first.
void ports_from_store() {
  YGEOMETRY *store = R().geometry;
  if (!store || !R().pin) return;
  bool built = false;
  // With no layers in the rules the store still has one, and this minimum then keeps the loop from
  // running.
  int layers = std::min(store->layers, Yreadpar_numlayers());
  for (int pass = 0; pass < 2; ++pass)
    for (int layer = 1; layer <= layers; ++layer) {
      if (((Yreadpar_id2type(layer) & YLAYER_ROUTING) != 0) != (pass == 0)) continue;
      for (YGEOM_OBJ *o = Ygeometry_objects(store, layer, 1); o; o = Ygeometry_objects(store, layer, 0)) {
        // The first object opens the port and later ones join it as secondary geometry, so the
        // whole store becomes one port, whatever number of layers it covers.
        if (built) {
          Ystructure_port_secondary();
        } else {
          Ystructure_port_setup(R().pin, nullptr, 1);
          if (YPORT *p = Ystructure_port_name(R().port_name.c_str())) p->flags &= ~YPORT_UNEQUIV;
          Ystructure_port_init(YPORTKIND_PORT);
          built = true;
        }
        // Shapes of more than 20 points are handed over as rectangles, with the flag set for the
        // first one only; smaller shapes keep their own points.
        if (o->n > 20) {
          int first = 1;
          for (YRECT *r = Ygeometry_enum_rects(store, layer, o, 1); r; r = Ygeometry_enum_rects(store, layer, o, 0)) {
            Ystructure_port_rect(first);
            first = 0;
            Ystructure_port_add_rect(r->x1, r->y1);
            Ystructure_port_add_rect(r->x2, r->y2);
          }
          Ystructure_port_rect_end();
        } else {
          for (int i = 1; i <= o->n; ++i) Ystructure_port_add(o->x[i], o->y[i]);
        }
        Ystructure_port_layer(layer);
        Ystructure_port_end();
      }
    }
  image_store();
}

// The comparison is strict, so boxes that only share an edge do not overlap: x ranges 0 to 2 and 2
// to 4 fail at 2 < 2.
struct Box {
  double x1, y1, x2, y2;
  bool overlaps(const Box &o) const { return x1 < o.x2 && o.x1 < x2 && y1 < o.y2 && o.y1 < y2; }
};

// Arrays count from 1, and n must be at least 1 because the first point is read unconditionally.
Box points_box(const double *x, const double *y, int n) {
  Box b{x[1], y[1], x[1], y[1]};
  for (int i = 2; i <= n; ++i)
    b = {std::min(b.x1, x[i]), std::min(b.y1, y[i]), std::max(b.x2, x[i]), std::max(b.y2, y[i])};
  return b;
}

// Conductors that touch a port become secondary geometry of that port.
void join_conductors(YMODEL *version) {
  YKEEPOUT *next = nullptr;
  for (YKEEPOUT *k = version->keepouts; k; k = next) {
    // The successor is taken now because the keepout may be freed at the end of this round.
    next = k->next;
    if (!(k->flags & YKEEPOUT_WIRE)) continue;
    Box shape = k->flags & YKEEPOUT_POLYGON ? points_box(k->poly->x, k->poly->y, k->poly->count)
                                            : Box{k->rect->x1, k->rect->y1, k->rect->x2, k->rect->y2};
    YMPIN *owner = nullptr;
    YPORT *port = nullptr;
    for (YMPIN *pin = version->pins; pin && !port; pin = pin->next)
      for (YPORT *p = pin->ports; p && !port; p = p->next)
        if (p->layer == k->layer && p->numpts >= 2 && points_box(p->x, p->y, p->numpts).overlaps(shape))
          owner = pin, port = p;
    // The first port on the same layer whose bounding box overlaps the conductor's is taken. A
    // conductor that meets none stays in the model as a keepout.
    if (!port) continue;
    Ystructure_port_setup(owner, port, 0);
    Ystructure_port_secondary();
    if (k->flags & YKEEPOUT_POLYGON) {
      for (int i = 1; i <= k->poly->count; ++i) Ystructure_port_add(k->poly->x[i], k->poly->y[i]);
    } else {
      Ystructure_port_rect(1);
      Ystructure_port_add_rect(shape.x1, shape.y1);
      Ystructure_port_add_rect(shape.x2, shape.y2);
      Ystructure_port_rect_end();
    }
    Ystructure_port_layer(k->layer);
    Ystructure_port_end();
    // The shape now belongs to the port, so the keepout is removed and does not describe the same
    // metal a second time.
    Ystructure_free_keepout(version, k);
  }
}

}  // namespace

// ---------------------------------------------------------------- images

void cct_new_model(const char *name) {
  cct_reader &r = R();
  // When images are not wanted nothing is opened, and with r.version null the later callbacks for
  // the image return early.
  if (!r.images) return;
  Ystructure_add_model(name, YMODEL_STANDARD, 0);
  r.version = Ystructure_version_init("1");
  image_store();
  pinsS.clear();
  r.pin = nullptr;
  r.adder = CCT_ADD_NONE;
  cct_controlG->flags |= CCT_IMAGE_READ;
}

void cct_outline_start() {
  if (!R().version) return;
  Ystructure_boundary_init();
  R().adder = CCT_ADD_BOUNDARY;
}

void cct_boundary_end() {
  cct_reader &r = R();
  if (!r.version || r.adder != CCT_ADD_BOUNDARY) return;
  r.adder = CCT_ADD_NONE;
  YBOUN *b = r.version->boundary;
  // An outline without points stays empty here, and cct_end_model then puts a square in its place.
  if (!b || b->count < 1) return;
  // Removes the repeated closing point: a rectangle given as five points keeps four.
  if (b->count > 1 && b->count % 2 && b->x[1] == b->x[b->count] && b->y[1] == b->y[b->count]) --b->count;
  Box box = points_box(b->x, b->y, b->count);
  // An outline that is not rectilinear (a drawn silhouette) stands as its box.
  bool manhattan = b->count == 2 || b->count % 2 == 0;
  // The index wraps, so with four points the fourth is compared with the first and the closing
  // edge is tested too. Two points are the corners of a rectangle and need no test; other odd
  // counts have already failed.
  for (int i = 1; i <= b->count && manhattan && b->count > 2; ++i) {
    int j = i % b->count + 1;
    manhattan = b->x[i] == b->x[j] || b->y[i] == b->y[j];
  }
  if (!manhattan) {
    // Starting the count again lets the two box corners replace the outline; the box was measured
    // beforehand.
    b->count = 0;
    Ystructure_boundary_add(box.x1, box.y1);
    Ystructure_boundary_add(box.x2, box.y2);
  }
  Ystructure_boundary_end();
  Ystructure_version_extent();
  // The extents are whole internal units: an outline beyond them is cut to the largest.
  auto whole = [](double v) {
    // The cast drops the fraction, so 12.7 becomes 12.
    if (v < INT_MAX) return (int)v;
    Ymessage_print2(YMSG_ERROR, "cct_boundary_end", "Outline of model:%s is too large.\n", model_name());
    return INT_MAX;
  };
  r.version->extent[0] = whole(box.x2 - box.x1);
  r.version->extent[1] = whole(box.y2 - box.y1);
  // For an outline from -2 -1 to 8 3 the foreign point is 3 1 with the centre flag, and -2 -1
  // without it.
  bool centre = bmodeG & BMODE_FOREIGN_CENTRE;
  Ystructure_foreign(r.version->name, centre ? (box.x1 + box.x2) / 2 : box.x1,
                     centre ? (box.y1 + box.y2) / 2 : box.y1, 0);
}

void cct_end_model() {
  cct_reader &r = R();
  YMODEL *version = r.version;
  if (!version) return;
  if (!version->boundary || version->boundary->count == 0) {
    boundary_square();
    // cct_boundary_end returns at once unless the adder says boundary, so it is set by hand. This
    // must happen while r.version is still in place.
    r.adder = CCT_ADD_BOUNDARY;
    cct_boundary_end();
  }
  r.version = nullptr;
  r.pin = nullptr;
  r.adder = CCT_ADD_NONE;
  Ystructure_add_pt = nullptr;
  Ystructure_version_end();
  Ystructure_end_model();
  // Works on the saved pointer, since r.version is already null, and comes last so that conductors
  // read before their pin are joined as well.
  join_conductors(version);
  pinsS.clear();
}

// ---------------------------------------------------------------- pins and spins

void cct_start_pin(const char *name, const char *padstack) {
  cct_reader &r = R();
  if (!r.version) return;
  int n = 1;
  auto found = pinsS.find(name);
  // A name seen before adds another port to the same pin, and the number keeps port names apart:
  // if A already has two ports, the next with padstack P is named "P:A:3".
  if (found != pinsS.end()) {
    r.pin = found->second;
    for (YPORT *p = r.pin->ports; p; p = p->next) ++n;
    Ystructure_port_setup(r.pin, nullptr, 1);
  } else {
    r.pin = Ystructure_pin_name(name, 0);
    if (!r.pin) return;
    pinsS[name] = r.pin;
  }
  int type = cadence_pin_type(name, 0);
  // The low four bits hold the type and the others are kept: 0x25 with type 3 becomes 0x23. An
  // unspecified answer leaves the pin as it was.
  if (type > YPIN_UNSPECIFIED) r.pin->type = (unsigned short)((r.pin->type & ~0xf) | type);
  char text[4096];
  if (padstack)
    snprintf(text, sizeof text, "%s:%s:%d", padstack, name, n);
  else
    snprintf(text, sizeof text, "%s:%d", name, n);
  r.port_name = text;
  r.adder = CCT_ADD_PORT;
  pin_placeS = false;
  image_store();
}

// A pin is a port of one point at its place: the end of the library gives
// it the shape of its padstack.
void cct_pin_end() {
  cct_reader &r = R();
  // Without a position from the pin header no port is made here. The mark is cleared below, so a
  // second call adds nothing.
  if (!r.version || !r.pin || !pin_placeS) return;
  Ystructure_port_setup(r.pin, nullptr, 1);
  Ystructure_port_name(r.port_name.c_str());
  Ystructure_port_init(YPORTKIND_PORT);
  Ystructure_port_add(pin_xS, pin_yS);
  Ystructure_port_end();
  pin_placeS = false;
}

void cct_process_spin() {
  if (!R().version || !R().pin) return;
  // When ports are retained the collected shapes are dropped; the store is started afresh either
  // way.
  if (!Ystructure_retain_ports()) ports_from_store();
  image_store();
}

// ---------------------------------------------------------------- shapes

void cct_start_keepout(int kind) {
  cct_reader &r = R();
  r.keepout_kind = kind;
  if (kind == 0) {
    // Wire, bend and place keepouts build nothing, and their shapes never
    // reach the pin or keepout read before them.
    r.adder = CCT_ADD_NONE;
    Ystructure_add_pt = nullptr;
    return;
  }
  r.adder = CCT_ADD_KEEPOUT;
}

void cct_image_rect(int, double x1, double y1, double x2, double y2) {
  cct_reader &r = R();
  if (!r.version) return;
  switch (r.adder) {
    case CCT_ADD_PORT: {
      int id = Yreadpar_layer2id(r.layer.c_str());
      // Shapes on a layer that the rules or the store lack are skipped without a message.
      if (id > 0 && r.geometry && id <= r.geometry->layers) {
        Ygeometry_layer(r.geometry, id);
        Ygeometry_rect(r.geometry, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
      }
      break;
    }
    case CCT_ADD_KEEPOUT: {
      int id = Yreadpar_layer2id(r.layer.c_str());
      // The two opposite corners are passed as a list of two points, which stands for a rectangle.
      if (id > 0) build_keepout(r.keepout_kind, id, {x1, x2}, {y1, y2});
      break;
    }
    case CCT_ADD_BOUNDARY:
      Ystructure_boundary_add(x1, y1);
      Ystructure_boundary_add(x1, y2);
      Ystructure_boundary_add(x2, y2);
      Ystructure_boundary_add(x2, y1);
      break;
    default:
      break;
  }
}

void cct_add_pt(double x, double y) {
  cct_reader &r = R();
  // Wiring comes first, because its points go to the preroute whatever the adder still says.
  if (cct_controlG->mode == CCT_MODE_WIRE) {
    cct_add_preroute_pt(x, y);
    return;
  }
  switch (r.adder) {
    case CCT_ADD_BOUNDARY:
      if (r.version) Ystructure_boundary_add(x, y);
      return;
    case CCT_ADD_PORT:
    case CCT_ADD_KEEPOUT:
      // Inside a shape points are buffered until it ends. Outside one, a point after a pin header
      // is the pin's place, and one after a keepout header is ignored.
      if (in_shapeS) {
        r.px.push_back(x);
        r.py.push_back(y);
      } else if (r.adder == CCT_ADD_PORT) {
        pin_xS = x, pin_yS = y, pin_placeS = true;
      }
      return;
    default:
      if (cct_controlG->mode == CCT_MODE_PADSTACK) cct_add_padstack_pt(x, y);
      return;
  }
}

void cct_start_polygon() {
  if (cct_controlG->mode == CCT_MODE_WIRE) cct_wire_shape_start();
  in_shapeS = true;
  R().px.clear();
  R().py.clear();
}

void cct_end_polygon() {
  cct_reader &r = R();
  in_shapeS = false;
  // Boundary points went straight to the model in cct_add_pt, so an outline has nothing left to do
  // here.
  if (!r.version || (r.adder != CCT_ADD_PORT && r.adder != CCT_ADD_KEEPOUT)) return;
  int id = Yreadpar_layer2id(r.layer.c_str());
  if (id < 1 || !check_vertices(r.px, r.py)) return;
  if (r.adder == CCT_ADD_PORT) {
    if (!r.geometry || id > r.geometry->layers) return;
    Ygeometry_layer(r.geometry, id);
    Ygeometry_new_obj(r.geometry, YGEOM_POLYGON);
    for (size_t i = 0; i < r.px.size(); ++i) Ygeometry_add_pt(r.geometry, r.px[i], r.py[i]);
    if (Ygeometry_obj_end(r.geometry, 1))
      Ymessage_print2(YMSG_ERROR, "cct_check_vertices", " model:%s layer %s\n points:\n", model_name(),
                      r.layer.c_str());
    return;
  }
  if (r.section != 2) return;
  // Up to ten points, counted after simplification, the keepout stays one polygon.
  if (r.px.size() <= 10) {
    build_keepout(r.keepout_kind, id, r.px, r.py);
    return;
  }
  // A large polygon keepout as rectangles.
  YGEOMETRY *cut = Ygeometry_start(nullptr, 1, 0);
  // The scratch store has a single layer, numbered 1 whatever the real layer is; the real id is
  // used only when each rectangle is built.
  Ygeometry_layer(cut, 1);
  Ygeometry_new_obj(cut, YGEOM_POLYGON);
  for (size_t i = 0; i < r.px.size(); ++i) Ygeometry_add_pt(cut, r.px[i], r.py[i]);
  if (!Ygeometry_obj_end(cut, 1))
    for (YGEOM_OBJ *o = Ygeometry_objects(cut, 1, 1); o; o = Ygeometry_objects(cut, 1, 0))
      for (YRECT *rect = Ygeometry_enum_rects(cut, 1, o, 1); rect; rect = Ygeometry_enum_rects(cut, 1, o, 0))
        build_keepout(r.keepout_kind & ~1, id, {rect->x1, rect->x2}, {rect->y1, rect->y2});
  Ygeometry_free(cut);
}

void cct_init_path() {
  if (cct_controlG->mode == CCT_MODE_WIRE) cct_wire_shape_start();
  in_shapeS = true;
  R().px.clear();
  R().py.clear();
  R().path_width = -1;
}

void cct_path_width(double width) { R().path_width = width; }

// A path in a pin, spin or keepout builds nothing; an outline path gave its
// points to the boundary.
void cct_shape_end() {
  in_shapeS = false;
  R().px.clear();
  R().py.clear();
}

// ---------------------------------------------------------------- identical pins

void cct_init_identical_pins() { R().identical.clear(); }

void cct_add_identical_pin(const char *name) { R().identical.emplace_back(name); }

void cct_process_identical_pins(const char *type) {
  cct_reader &r = R();
  std::vector<std::string> deck;
  // The swap empties the reader's list even if this call returns early, so names never carry over
  // to the next group.
  deck.swap(r.identical);
  YMODEL *version = r.version;
  if (!version || deck.empty()) return;
  enum { MUST_JOIN, WEAK, STRONG } kind;
  if (!Ystricmp(type, "must_join")) kind = MUST_JOIN;
  else if (!Ystricmp(type, "weak")) kind = WEAK;
  else if (!Ystricmp(type, "strong")) kind = STRONG;
  else {
    Ymessage_print2(YMSG_WARNING, "cct_process_identical_pins", "Unknown/unsupported identical type:%s\n", type);
    return;
  }
  const std::string &first = deck[0];
  auto found = pinsS.find(first);
  YMPIN *head = found == pinsS.end() ? nullptr : found->second;
  // Joining by must_join needs only the first name, so that pin may be unknown; the other kinds
  // change its ports and need the pin itself.
  if (kind != MUST_JOIN && !head) {
    Ymessage_print2(YMSG_ERROR, "cct_process_identical_pins", "Can't find model pin:%s in model:%s\n",
                    first.c_str(), model_name());
    return;
  }
  // Done before the count is checked: a weak group of one pin is valid and marks that pin's own
  // ports.
  if (kind == WEAK)
    for (YPORT *p = head->ports; p; p = p->next) p->flags |= YPORT_UNEQUIV;
  if (deck.size() < 2) {
    if (kind != WEAK)
      Ymessage_print2(YMSG_ERROR, "cct_process_identical_pins", "Not enough pins for an identical pin assignment:%d\n",
                      1);
    return;
  }
  for (size_t i = 1; i < deck.size(); ++i) {
    if (deck[i] == first) continue;
    auto other = pinsS.find(deck[i]);
    if (other == pinsS.end()) continue;
    YMPIN *pin = other->second;
    // A name listed twice is not found the second time, so its pin is handled once.
    pinsS.erase(other);
    // Taken out before the name changes, because a pin renamed inside the tree could no longer be
    // found by its order.
    Yrbtree_deleteItem(version->pintree, pin, nullptr);
    if (kind == MUST_JOIN) {
      // The pins stay separate and only share the first pin's name, each keeping its own ports.
      pin->name = Ystructure_strdup(first.c_str());
      Yrbtree_insert(version->pintree, pin);
      continue;
    }
    // The pin's ports go to the front of the first pin's, and the pin goes.
    YPORT *last = pin->ports;
    if (last) {
      while (true) {
        if (kind == WEAK) last->flags |= YPORT_UNEQUIV;
        if (!last->next) break;
        last = last->next;
      }
      // If the first pin has ports A, B and this one C, D, the result is C, D, A, B.
      last->next = head->ports;
      head->ports = pin->ports;
      // The ports now belong to the first pin and must not be freed along with this one.
      pin->ports = nullptr;
    }
    for (YMPIN **link = &version->pins; *link; link = &(*link)->next)
      if (*link == pin) {
        *link = pin->next;
        break;
      }
    // Cut off from the list, so that freeing this pin cannot run on into the pins that followed
    // it.
    pin->next = nullptr;
    Ystructure_free_mpins(pin);
  }
}
