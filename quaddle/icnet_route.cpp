// The net command on the routing store: prerouting added to a net, and a
// net's stored routing as a list, optionally decomposed into rectangles.
#include <cmath>
#include <cstring>
#include <vector>

#include "def.h"
#include "icnet.h"
#include "netlist.h"
#include "rules.h"
#include "ymessage.h"

namespace {

// Adds vias and wires to a net's stored routing, and turns that routing back into nested Tcl
// lists. On the way in, ICnet_prerouting reads the region and the fixed mark, makes the area
// current, opens a group for the net and then has add_via or add_wire place the shape, so the
// order of these steps matters. On the way out, ICnet_routing_text walks areas, groups and
// objects, and object_elements hands each object to the writer for its shape. The writers share a
// TextState with the result list, the output options and the origin of the area being read.
constexpr const char *kRoutine = "net_add_prerouting";
constexpr double kSame = 0.00001;

const char *text(Tcl_Obj *obj) { return Tcl_GetString(obj); }

template <class... A>
int fail(const char *format, A... args) {
  return ICbase_error(kRoutine, format, args...);
}

// Four characters decide, dash included: -region matches "-reg" and -re does not. Names passed
// here must therefore differ within those four.
bool option(const char *word, const char *name) { return !strncmp(word, name, 4); }

int region_code(const char *word) {
  if (!strcmp(word, "entire")) return YROUTING_AREA_ENTIRE;
  if (!strcmp(word, "top")) return YROUTING_AREA_TOP;
  if (!strcmp(word, "pads")) return YROUTING_AREA_PADS;
  long n = ICbase_leading_number(word);
  return n ? static_cast<int>(n) : YROUTING_AREA_UNDETERMINED;
}

// Makes the first open area of the region the current one, creating it
// when there is none.
void select_area(int region) {
  // p points at the link leading to an area, so the head and later nodes are unlinked the same
  // way. With A, B, C and a match on B, the list becomes A, C and then B, A, C.
  for (RoutingArea **p = &YroutingG; *p; p = &(*p)->next) {
    RoutingArea *area = *p;
    if (area->mode != region || area->relative) continue;
    *p = area->next;
    area->next = YroutingG;
    YroutingG = area;
    return;
  }
  Yrouting_init("prerouting", region, 0);
}

int read_point_list(Tcl_Interp *interp, Tcl_Obj *list, std::vector<double> *values) {
  Tcl_Obj **words;
  int n;
  if (Tcl_ListObjGetElements(interp, list, &n, &words) != TCL_OK) return TCL_ERROR;
  for (int i = 0; i < n; i++) {
    double v;
    if (Tcl_GetCoordinateFromObj(interp, words[i], &v) != TCL_OK) return TCL_ERROR;
    values->push_back(v);
  }
  return TCL_OK;
}

int add_via(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  std::vector<double> point;
  if (read_point_list(interp, objv[5], &point) != TCL_OK) return TCL_ERROR;
  if (point.size() != 2) return fail("Wrong number of points to via in command %s prerouting.\n", kRoutine);
  int orient = 0, columns = 0, rows = 0;
  for (int i = 6; i < objc; i++) {
    const char *w = text(objv[i]);
    // ICnet_prerouting has already acted on the region and the fixed mark. They are stepped over
    // here, the region together with its value, so that the value is not taken for an option.
    if (option(w, "-reg")) {
      i++;
    } else if (option(w, "-fix") || option(w, "-kee") || option(w, "-fee")) {
    } else if (option(w, "-ori")) {
      if (i + 1 >= objc) return fail("Missing orientation to the -orient option in command %s prerouting.\n", kRoutine);
      if (Tcl_GetIntFromObj(interp, objv[++i], &orient) != TCL_OK) return TCL_ERROR;
    } else if (option(w, "-arr")) {
      if (i + 2 >= objc) return fail("Missing orientation to the -array option in command %s prerouting.\n", kRoutine);
      if (Tcl_GetIntFromObj(interp, objv[i + 1], &columns) != TCL_OK ||
          Tcl_GetIntFromObj(interp, objv[i + 2], &rows) != TCL_OK)
        return TCL_ERROR;
      i += 2;
    } else {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown option:%s\n", w);
    }
  }
  const char *name = text(objv[4]);
  // An array needs both counts at 1 or more; with either at 0 a single via is placed.
  if (columns >= 1 && rows >= 1) Yrouting_via_array(name, point[0], point[1], orient, columns, rows);
  else Yrouting_via(name, point[0], point[1], orient);
  return TCL_OK;
}

int add_wire(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  const char *layer = text(objv[4]);
  if (_Yreadpar_layer2id(layer, 1) <= 0) return TCL_ERROR;
  std::vector<double> points;
  if (read_point_list(interp, objv[5], &points) != TCL_OK) return TCL_ERROR;
  if (points.empty() || points.size() % 2)
    return fail("Wrong number of points to via in command %s prerouting.\n", kRoutine);
  // Option bits are gathered on top of the wire shape. The -plu and -flu options set and clear the
  // same bit, so the later of the two wins.
  int kind = YROUTING_WIRE;
  // -1.0 means that no width was given, and the width call below is then skipped. wire_width knows
  // the same mark and takes the layer's width from the rules instead.
  double width = -1.0;
  for (int i = 6; i < objc; i++) {
    const char *w = text(objv[i]);
    if (option(w, "-reg")) i++;
    else if (option(w, "-fix")) {
    } else if (option(w, "-wid")) {
      if (i + 1 >= objc) return fail("Missing width to the -width option in command %s prerouting.\n", kRoutine);
      if (Tcl_GetCoordinateFromObj(interp, objv[++i], &width) != TCL_OK) return TCL_ERROR;
    } else if (option(w, "-plu")) kind |= YROUTING_EXTENSION;
    else if (option(w, "-flu")) kind &= ~YROUTING_EXTENSION;
    else if (option(w, "-kee")) kind |= YROUTING_KEEPOUT;
    else if (option(w, "-fle")) kind |= YROUTING_FLEXIBLE;
    else if (option(w, "-fee")) kind |= YROUTING_FEED;
    else Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown option:%s\n", w);
  }
  // The wire has to be started first, since the width and point calls after it name no wire and
  // act on the current one.
  Yrouting_wire_init(layer, kind);
  if (width != -1.0) Yrouting_wire_width(nullptr, width);
  for (size_t i = 0; i < points.size(); i += 2) Yrouting_wire_pt(nullptr, points[i], points[i + 1], 3);
  return TCL_OK;
}

// ---- Routing text ----
struct TextState {
  Tcl_Obj *result;
  bool vialayers;
  bool magic;
  double dx, dy;  // the area's origin
};

void append(Tcl_Obj *list, Tcl_Obj *element) { Tcl_ListObjAppendElement(nullptr, list, element); }
void append(Tcl_Obj *list, const char *s) { append(list, Tcl_NewStringObj(s, -1)); }

Tcl_Obj *box(double x1, double y1, double x2, double y2) {
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  for (double v : {x1, y1, x2, y2}) append(list, Tcl_NewCoordinateObj(v));
  return list;
}

const char *layer_name(int id) {
  const char *name = Yreadpar_id2layer(id);
  return name ? name : "";
}

// {"RECT", layer, [attributes], box}
void rect_element(TextState &s, const char *layer, int flags, Tcl_Obj *rect) {
  Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
  append(item, "RECT");
  append(item, layer);
  char attributes[64];
  // The attribute word is present only when an attribute bit is set, so a RECT item has three or
  // four words.
  if (flags & YROUTING_ATTRIBUTES) append(item, Ynetlist_route_attributes(flags, attributes));
  append(item, rect);
  append(s.result, item);
}

double wire_width(const RoutingWire &w) {
  return w.width == -1.0 ? Yreadpar_width(layer_name(w.layer)) : w.width;
}

void wire_rects(TextState &s, const RoutingObject *o) {
  const RoutingWire &w = o->wire;
  const double h = wire_width(w) * 0.5;
  const bool extended = o->flags & YROUTING_EXTENSION;
  // Points are counted from 1, so the first segment, from point 1 to point 2, has i == 2, and a
  // wire of one point yields nothing.
  for (int i = 2; i <= w.count; i++) {
    double x1 = w.x[i - 1] + s.dx, y1 = w.y[i - 1] + s.dy, x2 = w.x[i] + s.dx, y2 = w.y[i] + s.dy;
    bool vertical = std::fabs(x1 - x2) < kSame, horizontal = std::fabs(y1 - y2) < kSame;
    if (!vertical && !horizontal) {
      Ymessage_print2(YMSG_WARNING, "dump_path", "Non-orthogonal path not supported.\n");
      continue;
    }
    double lx = std::fmin(x1, x2), ux = std::fmax(x1, x2), ly = std::fmin(y1, y2), uy = std::fmax(y1, y2);
    // Take points (0,0), (10,0), (10,10), width 2 and no extension, so h is 1. The first segment
    // gives 0 -1 11 1, reaching 1 past the joint, and the last gives 9 0 11 10: the corner is
    // filled while both outer ends stay flush. Inner segments of a longer wire grow by h on all
    // four sides.
    if (extended || (i != 2 && i != w.count)) {
      lx -= h, ux += h, ly -= h, uy += h;
    } else {
      // Across the segment only; the first segment reaches over the joint
      // at point 2 when another segment follows.
      bool lengthen = i == 2 && w.count > 2;
      if (vertical) {
        lx -= h, ux += h;
        // The end to lengthen is the one at point 2: the upper one when the segment runs upwards,
        // otherwise the lower one, where h is subtracted.
        if (lengthen) (y2 > y1 ? uy : ly) += (y2 > y1 ? h : -h);
      } else {
        ly -= h, uy += h;
        if (lengthen) (x2 > x1 ? ux : lx) += (x2 > x1 ? h : -h);
      }
    }
    rect_element(s, layer_name(w.layer), o->flags, box(lx, ly, ux, uy));
  }
}

void wire_element(TextState &s, const RoutingObject *o) {
  if (s.magic) return wire_rects(s, o);
  const RoutingWire &w = o->wire;
  Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
  append(item, (o->flags & YROUTING_EXTENSION) ? "PATH" : "FLUSHPATH");
  append(item, layer_name(w.layer));
  char attributes[64];
  if (o->flags & YROUTING_ATTRIBUTES) append(item, Ynetlist_route_attributes(o->flags, attributes));
  append(item, "WIDTH");
  append(item, Tcl_NewCoordinateObj(wire_width(w)));
  Tcl_Obj *points = Tcl_NewListObj(0, nullptr);
  for (int i = 1; i <= w.count; i++) {
    append(points, Tcl_NewCoordinateObj(w.x[i] + s.dx));
    append(points, Tcl_NewCoordinateObj(w.y[i] + s.dy));
  }
  append(item, points);
  append(s.result, item);
}

void rect_object(TextState &s, const RoutingObject *o) {
  const RoutingWire &w = o->wire;
  // The two points are opposite corners in either order: (5,1) and (2,4) come out as 2 1 5 4
  // before the origin is added.
  if (w.count != 2) {
    Ymessage_print2(YMSG_ERROR, "dump_wire_rect", "Unexpected number of points\n");
    return;
  }
  rect_element(s, layer_name(w.layer), o->flags,
               box(std::fmin(w.x[1], w.x[2]) + s.dx, std::fmin(w.y[1], w.y[2]) + s.dy,
                   std::fmax(w.x[1], w.x[2]) + s.dx, std::fmax(w.y[1], w.y[2]) + s.dy));
}

void via_element(TextState &s, const RoutingObject *o, bool array) {
  const RoutingVia &v = o->via;
  int lower, upper;
  if (!Yreadpar_vianame2layers(v.name, &lower, &upper)) {
    Ymessage_print2(YMSG_ERROR, "dump_via", "Problem with referencing via layers for via:%s\n", v.name);
    return;
  }
  const double x = v.x + s.dx, y = v.y + s.dy;
  if (s.magic || s.vialayers) {
    double x1, y1, x2, y2;
    // The last argument starts the walk over the via's shapes with 1 and continues it with 0, and
    // a null layer ends it. The boxes are relative to the via's position, so x and y are added to
    // each corner.
    for (const char *layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 1); layer;
         layer = Yreadpar_via_geometry(v.name, &x1, &y1, &x2, &y2, 0))
      rect_element(s, layer, 0, box(x1 + x, y1 + y, x2 + x, y2 + y));
    return;
  }
  Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
  append(item, "VIA");
  append(item, v.name);
  Tcl_Obj *point = Tcl_NewListObj(0, nullptr);
  append(point, Tcl_NewCoordinateObj(x));
  append(point, Tcl_NewCoordinateObj(y));
  append(item, point);
  if (array) {
    append(item, "ARRAY");
    append(item, Tcl_NewIntObj(v.columns));
    append(item, Tcl_NewIntObj(v.rows));
  }
  if (v.orient) {
    append(item, "ORIENT");
    append(item, Tcl_NewIntObj(v.orient));
  }
  append(s.result, item);
}

void object_elements(TextState &s, const RoutingObject *o) {
  const int kind = o->flags & YROUTING_SHAPE_MASK;
  // The array test looks at three bits and must stay ahead of the switch, which masks the third
  // bit away and would sort an array by its low two bits alone.
  if ((kind & 7) == YROUTING_VIA_ARRAY) return via_element(s, o, true);
  switch (kind & 3) {
    case YROUTING_VIA:
      return via_element(s, o, false);
    case YROUTING_WIRE:
      return wire_element(s, o);
    case YROUTING_RECT:
      return rect_object(s, o);
  }
  // Feed and keepout rectangles carry their attribute bit alone.
  if ((kind & 7) == 0 && (kind & YROUTING_ATTRIBUTES)) return rect_object(s, o);
  Ymessage_print2(YMSG_ERROR, "dump_net_group", "Unknown object type:%d\n", kind);
}

}  // namespace

int ICnet_prerouting(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  int n = ICnet_tcl_parse(interp, objv[2], 1);
  if (!n) return TCL_ERROR;
  const char *object = text(objv[3]);
  bool via = !strcmp(object, "via");
  bool wire = !strcmp(object, "clf") || !strcmp(object, "path") || !strcmp(object, "wire");
  if (!via && !wire) {
    if (strcmp(object, "rect")) return fail("Unknown prerouting object:%s\n", object);
    return ICnet_call_extend(clientData, interp, objc, objv);
  }
  int region = YROUTING_AREA_ENTIRE, fixed = 0;
  // Region and fixed mark are read in a pass of their own, because the area and the group must be
  // current before the shape is added.
  for (int i = 5; i < objc; i++) {
    const char *w = text(objv[i]);
    if (option(w, "-reg")) {
      if (i + 1 >= objc)
        return fail("Missing region type  for -region switch in command %s prerouting.\n", kRoutine);
      region = region_code(text(objv[++i]));
    } else if (option(w, "-fix")) {
      fixed = 1;
    }
  }
  select_area(region);
  Yrouting_net_group(netarrayG[n]->name, 0, fixed);
  int code = via ? add_via(interp, objc, objv) : add_wire(interp, objc, objv);
  if (code != TCL_OK) return code;
  return ICnet_call_extend(clientData, interp, objc, objv);
}

int ICnet_routing_text(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  TextState s{nullptr, false, false, 0, 0};
  int net = 0;
  // A word that is neither option is taken as the net, and the last one wins. Without one, net
  // stays 0 and the range check below refuses it.
  for (int i = 2; i < objc; i++) {
    const char *w = text(objv[i]);
    if (!strncmp(w, "-vial", 5)) s.vialayers = true;
    else if (!strncmp(w, "-mag", 4)) s.magic = true;
    else net = ICnet_tcl_parse(interp, objv[i], 0);
  }
  if (net < 1 || net > numnetsG)
    return ICbase_error("icnet", "Net index is out of bounds or not specified:%d\n", net);
  s.result = ICbase_result(interp);
  for (const RoutingArea *area = YroutingG; area; area = area->next) {
    int size = area->num_nets < numnetsG ? area->num_nets : numnetsG;
    // An area may hold fewer nets than the design. With num_nets at 3, net 5 is skipped here,
    // because nets[5] would lie past the last entry.
    if (size < net || !area->nets) continue;
    // Stored coordinates are relative to their area's origin, so the offset is set anew for each
    // area before its objects are written.
    s.dx = area->origin_x;
    s.dy = area->origin_y;
    for (const RoutingGroup *g = area->nets[net]; g; g = g->next)
      for (const RoutingObject *o = g->objects; o; o = o->next) object_elements(s, o);
  }
  return TCL_OK;
}
