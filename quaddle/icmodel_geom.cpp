// The model command over the geometry of a model version: bounding box,
// boundary and shared boundary, keepouts, the layers of the pins, and the
// composite array that builds a model from copies of another.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "icmodel.h"
#include "rules.h"
#include "ybuster.h"
#include "ygeometry.h"
#include "ymessage.h"

namespace {

// Largest gap at which two coordinates still count as equal, and the width or height below which a
// merged rectangle is dropped as a sliver. The tests are strict, so a difference of exactly this
// size is already a mismatch.
constexpr double kEps = 0.00001;

const char *text(Tcl_Obj *obj) { return Tcl_GetString(obj); }

// "-for..." and "-noo..." among the words from objv[3] on.
struct OffsetFlags {
  bool foreign = false, nooffset = false;
};

// Turns the flags into the offset that is added to coordinates read in and subtracted from those
// reported. The foreign origin wins when both flags are set. With a model offset of (5, 5) and a
// foreign origin of (2, 1) the result is (3, 4), so a given point 10 10 is stored as 13 14 and
// reported as 10 10 again.
ICOFFSET flagged_offset(YMODEL *model, OffsetFlags flags) {
  ICOFFSET offset = ICmodel_offset(model);
  if (flags.foreign) {
    offset.x -= model->foreign_x;
    offset.y -= model->foreign_y;
  } else if (flags.nooffset) {
    offset = {0.0, 0.0};
  }
  return offset;
}

// A boundary as a result: a rectangle as two corners, else every point.
void set_polygon_result(Tcl_Interp *interp, const YBOUN *b, ICOFFSET offset) {
  // A missing or empty outline leaves the result empty and is not an error, so callers may pass a
  // null pointer.
  if (b && b->count > 0) ICmodel_append_polygon(ICbase_result(interp), b->x, b->y, b->count, offset, false);
}

// Reads a boundary point list; TCL_ERROR after its message.
int boundary_points(Tcl_Interp *interp, Tcl_Obj *list, ICOFFSET offset, ICPOINTS *points) {
  int n;
  Tcl_Obj **words;
  // The null interpreter keeps Tcl's own message out, since the command reports its own.
  if (Tcl_ListObjGetElements(nullptr, list, &n, &words) != TCL_OK)
    return ICmodel_fail("Incorrect format for boundary vertice list.\n");
  // Four numbers are two points, the least that describes a rectangle: "0 0 10 5" passes and is
  // widened to four corners by ICmodel_read_points.
  if (n < 4) return ICmodel_fail("Insufficent number of points given.  Must be at least 4.\n");
  if (n % 2) return ICmodel_fail("Number of points specified must be even.\n");
  return ICmodel_read_points(interp, n, words, offset, points);
}

// Replaces the whole outline. Setting the count to zero makes the appends start over, and the loop
// begins at 1 because index 0 of the point vectors is only a placeholder. Callers parse the list
// first, so a rejected list never gets as far as clearing an existing outline.
void store_points(YBOUN *b, const ICPOINTS &points) {
  b->count = 0;
  for (int i = 1; i <= points.count(); i++) Ystructure_boun_addpt(b, points.x[i], points.y[i]);
}

// Builds one nested list per keepout, with the points as a single element. A rectangle 2 3 12 8 on
// layer M1 with offset (2, 3) gives "KEEPOUT BOUNDARY {0 0 10 5} LAYER M1".
Tcl_Obj *keepout_description(const YKEEPOUT *k, ICOFFSET offset) {
  Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
  ICmodel_append(item, k->flags & YKEEPOUT_WIRE ? "WIRE" : "KEEPOUT");
  ICmodel_append(item, "BOUNDARY");
  Tcl_Obj *points = Tcl_NewListObj(0, nullptr);
  if (k->flags & YKEEPOUT_POLYGON) {
    ICmodel_append_polygon(points, k->poly->x, k->poly->y, k->poly->count, offset, true);
  } else {
    for (double v : {k->rect->x1 - offset.x, k->rect->y1 - offset.y, k->rect->x2 - offset.x,
                     k->rect->y2 - offset.y})
      ICmodel_append(points, Tcl_NewCoordinateObj(v));
  }
  ICmodel_append(item, points);
  ICmodel_append(item, "LAYER");
  ICmodel_append(item, ICmodel_layer_obj(k->layer));
  return item;
}

// The keepout named by objv[3..5]: model, layer and the points moved by the
// model offset.
struct KeepoutQuery {
  YMODEL *model;
  int layer;
  ICPOINTS points;
};

// Fills the query that the delete and keepout subcommands compare against. It adds the same model
// offset that keepout_description subtracts, so points copied from a listing made with the default
// offset find their keepout again. The query is only complete when TCL_OK is returned.
int read_keepout_query(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], KeepoutQuery *q) {
  q->model = ICmodel_find_objmodel(objc, objv, 3, 1);
  if (!q->model) return TCL_ERROR;
  if (ICmodel_layer_arg(interp, objv[4], &q->layer) != TCL_OK) return TCL_ERROR;
  int n;
  Tcl_Obj **words;
  if (Tcl_ListObjGetElements(nullptr, objv[5], &n, &words) != TCL_OK)
    return ICmodel_fail("trouble splitting list of points.\n");
  // Stricter than an even count: the number of points itself must be even. Four numbers (a
  // rectangle) and twelve (six points) pass, while ten (five points) are refused.
  if (n % 4) return ICmodel_fail("keepout has wrong or odd number of points.\n");
  return ICmodel_read_points(interp, n, words, ICmodel_offset(q->model), &q->points);
}

// Distance between a keepout on the query's layer and the query's points,
// summed over the compared coordinates; negative when they cannot be compared.
double keepout_distance(const YKEEPOUT *k, const KeepoutQuery &q) {
  if (k->layer != q.layer) return -1.0;
  const ICPOINTS &p = q.points;
  if (k->flags & YKEEPOUT_POLYGON) {
    // Points are compared index by index, so polygons with different point counts have no
    // meaningful distance.
    if (k->poly->count != p.count()) return -1.0;
    double d = 0;
    for (int i = 1; i <= p.count(); i++)
      d += std::fabs(k->poly->x[i] - p.x[i]) + std::fabs(k->poly->y[i] - p.y[i]);
    return d;
  }
  // A rectangle is compared through its opposite corners, points 1 and 3 of the ordered query. For
  // a keepout 0 0 10 5 and a query 0 0 10 6 the distance is 1.
  if (p.count() < 3) return -1.0;
  return std::fabs(k->rect->x1 - p.x[1]) + std::fabs(k->rect->y1 - p.y[1]) +
         std::fabs(k->rect->x2 - p.x[3]) + std::fabs(k->rect->y2 - p.y[3]);
}

// The exact test: each coordinate must be within kEps by itself, whereas keepout_distance adds the
// differences up. A stored polygon matches only if its points are in the same order as the
// query's, which ICmodel_read_points has put in the standard order.
bool keepout_matches(const YKEEPOUT *k, const KeepoutQuery &q) {
  if (k->layer != q.layer) return false;
  const ICPOINTS &p = q.points;
  auto near = [](double a, double b) { return std::fabs(a - b) < kEps; };
  if (k->flags & YKEEPOUT_POLYGON) {
    if (k->poly->count != p.count()) return false;
    for (int i = 1; i <= p.count(); i++)
      if (!near(k->poly->x[i], p.x[i]) || !near(k->poly->y[i], p.y[i])) return false;
    return true;
  }
  return p.count() >= 3 && near(k->rect->x1, p.x[1]) && near(k->rect->y1, p.y[1]) &&
         near(k->rect->x2, p.x[3]) && near(k->rect->y2, p.y[3]);
}

// Adds one keepout of the source, moved by (dx, dy), to the store.
void add_moved_keepout(YGEOMETRY *store, const YKEEPOUT *k, double dx, double dy,
                       const std::string &context) {
  // A rectangle needs no splitting and goes straight into the store, on the layer the caller
  // selected with Ygeometry_layer.
  if (!(k->flags & YKEEPOUT_POLYGON)) {
    Ygeometry_rect(store, k->rect->x1 + dx, k->rect->y1 + dy, k->rect->x2 + dx, k->rect->y2 + dy);
    return;
  }
  // The polygon is cut into boxes. The Ybuster calls take no handle and so share one working
  // state: init has to come before the points, and the boxes must be drained before another
  // polygon is started.
  Ybuster_init();
  for (int i = 1; i <= k->poly->count; i++) Ybuster_addpt(k->poly->x[i] + dx, k->poly->y[i] + dy);
  Ybuster_reorder();
  // A polygon that fails verification adds nothing to the store for this copy; the other copies
  // and keepouts still go on.
  if (!Ybuster_verify(context.c_str())) return;
  while (YBUSTBOX *box = Ybuster()) {
    const YPOINT &lo = box->pt[1], &hi = box->pt[3];
    // Boxes without a positive width and height cover no area and are left out.
    if (hi.x - lo.x > 0 && hi.y - lo.y > 0) Ygeometry_rect(store, lo.x, lo.y, hi.x, hi.y);
  }
}

}  // namespace

// Reports the box relative to its own lower left corner unless a word other than "-pins" asks for
// absolute coordinates. A boundary of 2 3 12 8 gives 0 0 10 5, or 2 3 12 8 when absolute.
int ICmodel_bbox(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3 || objc > 5) return ICmodel_fail("Improper arguments for the bbox option.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  YRECT box{0, 0, 0, 0};
  if (model->boundary && model->boundary->count > 0)
    Ystructure_model_bound(model, &box.x1, &box.y1, &box.x2, &box.y2);
  bool absolute = false;
  for (int i = 3; i < objc; i++) {
    YRECT pins;
    if (strcmp(text(objv[i]), "-pins") != 0)
      absolute = true;
    else if (ICmodel_get_pin_bbox(model, &pins))
      box = {std::fmin(box.x1, pins.x1), std::fmin(box.y1, pins.y1), std::fmax(box.x2, pins.x2),
             std::fmax(box.y2, pins.y2)};
  }
  // The origin is taken after the loop, once the pins have widened the box. With a boundary 0 0 10
  // 5 and a pin reaching x = -1, the result is 0 0 11 5.
  double ox = absolute ? 0.0 : box.x1, oy = absolute ? 0.0 : box.y1;
  Tcl_Obj *result = ICbase_result(interp);
  for (double v : {box.x1 - ox, box.y1 - oy, box.x2 - ox, box.y2 - oy})
    ICmodel_append(result, Tcl_NewCoordinateObj(v));
  return TCL_OK;
}

int ICmodel_boundary(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3 || objc > 5) return ICmodel_fail("Improper arguments for the boundary option.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  // Options are gathered before any list is read, so an option applies to a point list wherever it
  // stands among the words.
  OffsetFlags flags;
  std::vector<Tcl_Obj *> lists;
  for (int i = 3; i < objc; i++) {
    const char *w = text(objv[i]);
    if (!strncmp(w, "-for", 4)) flags.foreign = true;
    else if (!strncmp(w, "-noo", 4)) flags.nooffset = true;
    else lists.push_back(objv[i]);
  }
  for (Tcl_Obj *list : lists) {
    ICOFFSET offset = flagged_offset(model, flags);
    // store_points writes through model->boundary, so the structure has to exist before the points
    // are stored. The setup call comes first because the init call takes no model argument.
    if (!model->boundary) {
      Ystructure_model_setup(model, model, nullptr, nullptr);
      Ystructure_boundary_init();
    }
    ICPOINTS points;
    if (boundary_points(interp, list, offset, &points) != TCL_OK) return TCL_ERROR;
    store_points(model->boundary, points);
    ICmodel_call_extend(clientData, interp, objc, objv);
  }
  // The offset is worked out afresh instead of being kept from the loop, so that changes made to
  // the model by the new points or the extend function count. Without a list this line alone
  // answers the query.
  set_polygon_result(interp, model->boundary, flagged_offset(model, flags));
  return TCL_OK;
}

int ICmodel_sboundary(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3 || objc > 5) return ICmodel_fail("Improper arguments for the sboundary option.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  if (!model->boundary)
    return ICmodel_fail("Non-shared model boundary does not exist for model:%s\n", model->name);
  OffsetFlags flags;
  for (int i = 3; i < objc; i++) {
    // The flag is used only after the loop, for the result, so its position among the words does
    // not matter.
    if (!strncmp(text(objv[i]), "-for", 4)) {
      flags.foreign = true;
      continue;
    }
    if (!model->shared) {
      Ystructure_model_setup(model, model, nullptr, nullptr);
      Ystructure_shared_boundary_init();
    }
    ICPOINTS points;
    if (boundary_points(interp, objv[i], {0.0, 0.0}, &points) != TCL_OK) return TCL_ERROR;
    store_points(model->shared, points);
  }
  set_polygon_result(interp, model->shared, flagged_offset(model, flags));
  return TCL_OK;
}

int ICmodel_delete_keepout(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 6 && objc != 7) return ICmodel_fail("Improper arguments for the delete keepout option.\n");
  KeepoutQuery q;
  if (read_keepout_query(interp, objc, objv, &q) != TCL_OK) return TCL_ERROR;
  // Any other seventh word is ignored and the exact match is used.
  bool closest = objc == 7 && !strncmp(text(objv[6]), "-clos", 5);
  YKEEPOUT *chosen = nullptr;
  double best = 0;
  for (YKEEPOUT *k = q.model->keepouts; k; k = k->next) {
    if (!closest) {
      if (keepout_matches(k, q)) {
        chosen = k;
        break;
      }
      continue;
    }
    double d = keepout_distance(k, q);
    // The first comparable keepout is taken whatever its distance; later ones must be strictly
    // nearer, so the earliest wins a tie. There is no upper limit, so a distant keepout can be
    // chosen when nothing nearer is comparable.
    if (d >= 0 && (!chosen || d < best)) {
      chosen = k;
      best = d;
    }
  }
  // Freed only after the walk, because the loop still reads the next pointer of the current
  // keepout. At most one keepout goes per call, even if several match.
  if (chosen) Ystructure_free_keepout(q.model, chosen);
  Tcl_SetBooleanObj(ICbase_result(interp), chosen != nullptr);
  return TCL_OK;
}

int ICmodel_keepout(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 6 && objc != 7) return ICmodel_fail("Improper arguments for the keepout type option.\n");
  KeepoutQuery q;
  if (read_keepout_query(interp, objc, objv, &q) != TCL_OK) return TCL_ERROR;
  ICOFFSET offset = ICmodel_offset(q.model);
  Tcl_Obj *result = ICbase_result(interp);
  for (YKEEPOUT *k = q.model->keepouts; k; k = k->next) {
    if (!keepout_matches(k, q)) continue;
    // The seventh word changes the kind of every matching keepout: exactly "WIRE" sets the bit and
    // any other word clears it. This happens before the description is built, so the result shows
    // the new kind.
    if (objc == 7) {
      if (!strcmp(text(objv[6]), "WIRE")) k->flags |= YKEEPOUT_WIRE;
      else k->flags &= static_cast<unsigned short>(~YKEEPOUT_WIRE);
    }
    ICmodel_append(result, keepout_description(k, offset));
  }
  return TCL_OK;
}

// Lists the keepouts of the model, optionally limited to some layers. Words that are neither
// option are skipped, and repeated "-lay..." options add their layers to one set.
int ICmodel_keepouts(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return ICmodel_fail("Incorrect number of arguments to the keepouts subcommnad.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  ICOFFSET offset = ICmodel_offset(model);
  bool filtered = false;
  std::set<int> layers;
  for (int i = 3; i < objc; i++) {
    const char *w = text(objv[i]);
    if (!strncmp(w, "-noo", 4)) {
      offset = {0.0, 0.0};
      continue;
    }
    if (strncmp(w, "-lay", 4) != 0) continue;
    if (i + 1 >= objc)
      return ICmodel_fail("Missing layer list  for -layers switch in command %s model_keepouts.\n",
                          "icmodel");
    int n;
    Tcl_Obj **words;
    if (Tcl_ListObjGetElements(nullptr, objv[++i], &n, &words) != TCL_OK)
      return ICmodel_fail("trouble splitting list of layers.\n");
    // Set even for an empty layer list, which therefore selects no keepouts instead of all of
    // them.
    filtered = true;
    for (int k = 0; k < n; k++) {
      int layer;
      if (ICmodel_layer_arg(interp, words[k], &layer, "Unknown layer:%s\n") != TCL_OK) return TCL_ERROR;
      layers.insert(layer);
    }
  }
  int count = Yreadpar_numlayers();
  Tcl_Obj *result = ICbase_result(interp);
  for (YKEEPOUT *k = model->keepouts; k; k = k->next) {
    // Without a filter, keepouts on layer numbers outside 1..count are listed too; with one they
    // are left out.
    if (filtered && (k->layer < 1 || k->layer > count || !layers.count(k->layer))) continue;
    ICmodel_append(result, keepout_description(k, offset));
  }
  return TCL_OK;
}

int ICmodel_layers(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return ICmodel_fail("Incorrect number of arguments to the layers subcommnad.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  int count = Yreadpar_numlayers();
  // The ordered set removes duplicates and yields ascending layer numbers: a port on layer 3 with
  // geometry on layers 1 and 3 gives 1, then 3. Numbers outside the layer range are collected here
  // and dropped when the result is built.
  std::set<int> used;
  for (YMPIN *pin = model->pins; pin; pin = pin->next)
    for (YPORT *port = pin->ports; port; port = port->next) {
      used.insert(port->layer);
      for (YPGEOM *g = port->pgeom; g; g = g->next) used.insert(g->layer);
    }
  Tcl_Obj *result = ICbase_result(interp);
  for (int layer : used)
    if (layer >= 1 && layer <= count) ICmodel_append(result, ICmodel_layer_obj(layer));
  return TCL_OK;
}

// Creates a new model whose outline and keepouts are those of the source repeated xnum times
// across and ynum times up. The pitch is the size of the source boundary, so copies abut: a source
// 0 0 10 5 with 3 by 2 copies gives the outline 0 0 30 10, with copies at x steps 0, 10, 20 and y
// steps 0, 5. All argument checks come before the model is created, so a refused call leaves
// nothing behind.
int ICmodel_composite_array(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 6) return ICmodel_fail("Not enough arguments to the composite_array subcommand.\n");
  YMODEL *model = ICmodel_find_objmodel(objc, objv, 2, 1);
  if (!model) return TCL_ERROR;
  int xnum, ynum;
  if (Tcl_GetIntFromObj(interp, objv[3], &xnum) != TCL_OK ||
      Tcl_GetIntFromObj(interp, objv[4], &ynum) != TCL_OK)
    return TCL_ERROR;
  if (xnum < 1) return ICmodel_fail("xnum:%d. Xnum must be greater or equal to 1.\n", xnum);
  if (ynum < 1) return ICmodel_fail("ynum:%d. Ynum must be greater or equal to 1.\n", ynum);
  const char *name = text(objv[5]);
  if (Ystructure_model_find(name)) return ICmodel_fail("model:%s already exists.\n", name);

  // The source's records are read after the new model exists: keep what is
  // needed of them first.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Without boundary points the width and height stay 0, and all copies fall on the same place.
  if (model->boundary && model->boundary->count > 0) Ystructure_model_bound(model, &x1, &y1, &x2, &y2);
  double w = x2 - x1, h = y2 - y1;
  std::string source = model->name, version = model->version_name ? model->version_name : "";
  YKEEPOUT *keepouts = model->keepouts;
  int type = model->type;

  // The Ystructure calls from here on name no model or version, so they depend on this order:
  // model, version, boundary, keepouts, then the closing version call.
  Ystructure_add_model(name, type, 1);
  Ystructure_version_init(version.c_str());
  Ystructure_boundary_init();
  Ystructure_boundary_add(x1, y1);
  Ystructure_boundary_add(x2 + w * (xnum - 1), y2 + h * (ynum - 1));
  Ystructure_boundary_end();

  int layers = Yreadpar_numlayers();
  YGEOMETRY *store = nullptr;
  for (const YKEEPOUT *k = keepouts; k; k = k->next) {
    if (k->layer < 0 || k->layer > layers) continue;
    // Store layers are 1-based: keepout layer n is store layer n + 1.
    store = Ygeometry_start(store, layers + 1, 0);
    Ygeometry_layer(store, k->layer + 1);
    const char *layer_name = _Yreadpar_id2layer(k->layer, 0);
    std::string context = " (model:" + source + " version:" + version + " keepout on layer:" +
                          (layer_name ? layer_name : std::to_string(k->layer)) + ") ";
    for (int i = 0; i < xnum; i++)
      for (int j = 0; j < ynum; j++) add_moved_keepout(store, k, w * i, h * j, context);
    // The other flags, including the wire bit, carry over from the source keepout.
    int flags = k->flags | YKEEPOUT_POLYGON;
    // All copies of this keepout are in the store by now, so the rectangles are read from their
    // combined geometry. In both enumerations a last argument of 1 starts the walk and 0 continues
    // it.
    for (YGEOM_OBJ *o = Ygeometry_objects(store, k->layer + 1, 1); o;
         o = Ygeometry_objects(store, k->layer + 1, 0))
      for (YRECT *r = Ygeometry_enum_rects(store, k->layer + 1, o, 1); r;
           r = Ygeometry_enum_rects(store, k->layer + 1, o, 0)) {
        if (r->x2 - r->x1 < kEps || r->y2 - r->y1 < kEps) continue;
        Ystructure_keepout_init(flags);
        Ystructure_keepout_add(r->x1, r->y1);
        Ystructure_keepout_add(r->x2, r->y2);
        Ystructure_keepout_end(k->layer);
      }
  }
  if (store) Ygeometry_free(store);
  Ystructure_version_end();
  return TCL_OK;
}
