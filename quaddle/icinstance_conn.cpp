// The instance command's connections and placed geometry: binding and
// unbinding pins, bindings, nets and pins, pin geometry and centres in chip
// coordinates, the instance box, the placement line and the position.
#include <algorithm>
#include <cstring>
#include <vector>

#include "icinstance.h"
#include "netlist.h"
#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "yarray.h"
#include "ybuster.h"
#include "ymessage.h"
#include "ytrans.h"

namespace {

const char *text(Tcl_Obj *obj) { return Tcl_GetString(obj); }

// The null interpreter means a failed append leaves no message. The list takes over the element,
// so callers build it in place and don't release it.
void append(Tcl_Obj *list, Tcl_Obj *element) { Tcl_ListObjAppendElement(nullptr, list, element); }
void append(Tcl_Obj *list, const char *word) { append(list, Tcl_NewStringObj(word, -1)); }

// Null means the instance was not found; the subcommands then answer TCL_ERROR at once and print
// nothing more themselves.
YINST *instance_arg(int objc, Tcl_Obj *const objv[]) { return ICinstance_find_objinst(objc, objv, 1); }

// Both marks of a global net: global, and global supply.
constexpr int kGlobalNet = SANET_GLOBAL | 0x800;

// Net indices are 1-based, so 0, the value of an unconnected pin, gives null just like an index
// past numnetsG or a missing array. Callers need no range test of their own.
YNET *net_at(int index) {
  return netarrayG && index >= 1 && index <= numnetsG ? netarrayG[index] : nullptr;
}

// One of the two marks is enough. An index without a net counts as not global, so unconnected pins
// survive the filter that drops global nets.
bool global_net(int index) {
  const YNET *net = net_at(index);
  return net && (net->flags & kGlobalNet);
}

// A model point of the instance in chip coordinates (with the mirror flags).
void chip_point(const YINST *inst, double px, double py, double *X, double *Y) {
  // An orientation above 7 is handled as 0. Codes 4 to 7 swap the axes: with the instance at (10,
  // 20) and orientation 5, the model point (2, 3) lands on (10+3, 20+2) = (13, 22).
  double ix = inst->x, iy = inst->y;
  switch (inst->orient > 7 ? 0 : inst->orient) {
    case 0: *X = ix + px; *Y = iy + py; break;
    case 1: *X = ix + px; *Y = iy - py; break;
    case 2: *X = ix - px; *Y = iy + py; break;
    case 3: *X = ix - px; *Y = iy - py; break;
    case 4: *X = ix - py; *Y = iy - px; break;
    case 5: *X = ix + py; *Y = iy + px; break;
    case 6: *X = ix - py; *Y = iy + px; break;
    default: *X = ix + py; *Y = iy - px; break;
  }
  // The mirror flags each shift their axis by one unit after the turn, so the shift does not
  // depend on the orientation.
  if (Ytrans_xflagG) *X += 1;
  if (Ytrans_yflagG) *Y += 1;
}

// 1-based point vectors of one call.
struct POINTS {
  // Slot 0 is filler, which is why reset allocates n + 1 entries; points live in 1..n, like the
  // port and geometry arrays they are filled from.
  std::vector<double> x, y;
  void reset(int n) {
    x.assign(n + 1, 0.0);
    y.assign(n + 1, 0.0);
  }
};

// Appends {layer X1 Y1 ... Xn Yn} with the points in the standard order.
void out_polygon(Tcl_Obj *result, POINTS &p, int n, int layer) {
  // A boundary that cannot be ordered is reported but still written to the result, so the caller
  // gets one item per polygon either way.
  if (Yvertices_reorder(p.x.data(), p.y.data(), n))
    Ymessage_print2(YMSG_ERROR, "instance_out_pins", "Problems with port boundary.\n");
  // Layer 0 and layers without a name are given by number, so the first element of the item may be
  // a word or an integer.
  const char *name = layer ? _Yreadpar_id2layer(layer, 0) : nullptr;
  Tcl_Obj *item = name ? Tcl_NewStringObj(name, -1) : Tcl_NewIntObj(layer);
  Tcl_Obj *list = Tcl_NewListObj(1, &item);
  for (int i = 1; i <= n; i++) {
    append(list, Tcl_NewCoordinateObj(p.x[i]));
    append(list, Tcl_NewCoordinateObj(p.y[i]));
  }
  append(result, list);
}

// The reset must come first, because chip_point writes through the addresses of existing elements.
void out_transformed(Tcl_Obj *result, POINTS &p, const YINST *inst, const double *x, const double *y, int n,
                     int layer) {
  p.reset(n);
  for (int i = 1; i <= n; i++) chip_point(inst, x[i], y[i], &p.x[i], &p.y[i]);
  out_polygon(result, p, n, layer);
}

// Calls f for each instance pin whose model pin has this name; several may match. The next link is
// read after f returns, so f must not free the pin it is given. Unbinding therefore walks the list
// itself.
template <class F>
void each_matching_pin(YINST *inst, const char *name, F f) {
  for (YGPIN *g = inst->pins; g; g = g->next)
    if (g->mpin && !strcmp(g->mpin->name, name)) f(g);
}

// Searches the model's pin tree with a key that has only its name filled in. The cast drops const
// just to fit the field; the key lives no longer than the search. Null means no tree or no such
// pin.
YMPIN *model_pin(YINST *inst, const char *name) {
  if (!inst->model->pintree) return nullptr;
  YMPIN key{};
  key.name = const_cast<char *>(name);
  return static_cast<YMPIN *>(Yrbtree_search(inst->model->pintree, &key));
}

// Reads the options of xpos and ypos: the lower-left form and a new value.
int position(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], bool vertical) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  bool lower_left = false, given = false;
  double value = 0;
  for (int i = 3; i < objc; i++) {
    // Five characters decide, so longer spellings of the option are accepted too.
    if (!strncmp(text(objv[i]), "-boun", 5)) {
      lower_left = true;
      continue;
    }
    // A word that is not the option must be a coordinate, and the last one given wins. A bad word
    // returns here, before the position is touched.
    if (Tcl_GetCoordinateFromObj(interp, objv[i], &value) != TCL_OK) return TCL_ERROR;
    given = true;
  }
  // Distance from the instance origin to the edge that is reported. It stays 0 when the caller
  // works with the origin itself.
  double edge = 0;
  if (lower_left) {
    double l, b, r, t;
    // The model's box is turned to the instance's orientation before its lower or left edge is
    // taken, since another side may end up lowest or leftmost after the turn.
    Ystructure_model_bound(inst->model, &l, &b, &r, &t);
    Ytranslatef2(&l, &b, &r, &t, inst->orient);
    edge = vertical ? b : l;
  }
  double &field = vertical ? inst->y : inst->x;
  // With an edge of -5, asking for 100 stores 105, and the line below answers 105 - 5 = 100. The
  // change counter moves only when a value was given, so a plain query does not count as a change.
  if (given) field = value - edge, ++Ystructure_inst_changesG;
  Tcl_SetCoordinateObj(ICbase_result(interp), field + edge);
  return TCL_OK;
}

}  // namespace

int ICinstance_pin(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  Tcl_Obj *result = ICbase_result(interp);
  // One scratch buffer serves all polygons of the call; it is resized for each.
  POINTS p;
  each_matching_pin(inst, text(objv[3]), [&](YGPIN *g) {
    for (const YPORT *port = g->mpin->ports; port; port = port->next) {
      out_transformed(result, p, inst, port->x, port->y, port->numpts, port->layer);
      for (const YPGEOM *geom = port->pgeom; geom; geom = geom->next) {
        // Kind 1 holds an array of rectangles, 1-based like the points; other kinds carry a point
        // list and go through the same path as the port boundary.
        if (geom->kind != 1) {
          out_transformed(result, p, inst, geom->x, geom->y, geom->count, geom->layer);
          continue;
        }
        for (int i = 1; i <= geom->count; i++) {
          YRECT r;
          // This call already applies the instance's position and orientation, so the corners go
          // straight to out_polygon and must not pass through chip_point again.
          ICbase_global_port_rect(&geom->rect[i], inst->x, inst->y, inst->orient, &r);
          p.x = {0, r.x1, r.x1, r.x2, r.x2};
          p.y = {0, r.y1, r.y2, r.y2, r.y1};
          out_polygon(result, p, 4, geom->layer);
        }
      }
    }
  });
  return TCL_OK;
}

int ICinstance_pincenter(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  Tcl_Obj *result = ICbase_result(interp);
  each_matching_pin(inst, text(objv[3]), [&](YGPIN *g) {
    // The centre is the mean of the port boundary vertices, not an area centroid, and extra port
    // geometry is not counted. Vertices (0,0), (0,4), (4,4), (4,0) sum to 8 and 8 over 4 points,
    // giving (2,2).
    double sx = 0, sy = 0;
    int n = 0;
    for (const YPORT *port = g->mpin->ports; port; port = port->next)
      for (int i = 1; i <= port->numpts; i++, n++) {
        sx += port->x[i];
        sy += port->y[i];
      }
    // Without points the sums stay 0, so the model origin is transformed and reported instead of
    // dividing by zero.
    if (n) {
      sx /= n;
      sy /= n;
    }
    double X, Y;
    chip_point(inst, sx, sy, &X, &Y);
    append(result, Tcl_NewCoordinateObj(X));
    append(result, Tcl_NewCoordinateObj(Y));
  });
  return TCL_OK;
}

int ICinstance_bbox(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc > 5) return ICinstance_fail("Improper arguments for the bbox option.\n");
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  YRECT box;
  Ystructure_inst_boundary(inst, &box.x1, &box.y1, &box.x2, &box.y2);
  // Coordinates are relative to the box's lower-left corner unless a word other than -pins is
  // given. A box from (100,200) to (140,260) prints 0 0 40 60, or its chip coordinates with such a
  // word.
  double ox = box.x1, oy = box.y1;
  bool pins = false;
  for (int i = 3; i < objc; i++) {
    if (!strcmp(text(objv[i]), "-pins"))
      pins = true;
    else
      ox = oy = 0;
  }
  YRECT r;
  // The origin was fixed before this widening, so a pin reaching 5 units left of the box gives a
  // first coordinate of -5 in the relative form.
  if (pins && ICmodel_get_pin_bbox(inst->model, &r)) {
    Ytranslatef2(&r.x1, &r.y1, &r.x2, &r.y2, inst->orient);
    r.x1 += inst->x;
    r.x2 += inst->x;
    r.y1 += inst->y;
    r.y2 += inst->y;
    box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
  }
  Tcl_Obj *result = ICbase_result(interp);
  append(result, Tcl_NewCoordinateObj(box.x1 - ox));
  append(result, Tcl_NewCoordinateObj(box.y1 - oy));
  append(result, Tcl_NewCoordinateObj(box.x2 - ox));
  append(result, Tcl_NewCoordinateObj(box.y2 - oy));
  return TCL_OK;
}

int ICinstance_binding(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  // One function serves two commands: word 1 tells a new binding from a query.
  if (!strcmp(text(objv[1]), "bind")) {
    const char *pin = text(objv[3]);
    if (!model_pin(inst, pin)) return ICinstance_fail("Could not find model pin:%s\n", pin);
    ICBUILDER_CALL call;
    Ystructure_sigbind_setup(inst, inst->model);
    // The search switch is on just for this one bind and is turned off again before the result is
    // looked at.
    Ystructure_inst_lpin_search(1);
    YGPIN *made = Ystructure_signal_bind(text(objv[4]), pin);
    Ystructure_inst_lpin_search(0);
    // No pin made still answers TCL_OK, with nothing appended. If the new pin's index leads to no
    // net, the name the caller passed is returned instead.
    if (made) {
      Tcl_Obj *result = ICbase_result(interp);
      append(result, inst->name);
      const YNET *net = net_at(made->net);
      append(result, net ? net->name : text(objv[4]));
    }
    return TCL_OK;
  }
  bool inst_order = false, no_feeds = false, with_model = false, with_type = false, with_attr = false;
  // Global nets are listed by default; of several global and no-global words the last one wins.
  bool globals = true;
  for (int i = 3; i < objc; i++) {
    const char *w = text(objv[i]);
    if (!strncmp(w, "-ins", 4)) inst_order = true;
    if (!strncmp(w, "-igno", 5)) no_feeds = true;
    if (!strcmp(w, "-model")) with_model = true;
    if (!strcmp(w, "-pintype")) with_type = true;
    if (!strcmp(w, "-pinattr")) with_attr = true;
    if (!strncmp(w, "-glo", 4)) globals = true;
    if (!strncmp(w, "-nog", 4)) globals = false;
  }
  Tcl_Obj *result = ICbase_result(interp);
  auto net_name = [](int index) {
    const YNET *net = net_at(index);
    return net ? net->name : "ICNC";
  };
  // The default form walks the model's pins and writes a flat list of net and pin names. Model
  // pins that the instance has no record for appear too.
  if (!inst_order) {
    for (YMPIN *mpin = inst->model->pins; mpin; mpin = mpin->next) {
      int net = 0;
      for (YGPIN *g = inst->pins; g; g = g->next)
        if (g->mpin == mpin) {
          net = g->net;
          break;
        }
      // A pin with no record, or with net 0, may still be tied implicitly. If that gives no net
      // either, the name becomes ICNC.
      if (!net) net = SAtime_implicit_net(inst, mpin);
      if (!globals && global_net(net)) continue;
      append(result, net_name(net));
      append(result, mpin->name);
    }
    return TCL_OK;
  }
  // Type and attribute texts share this buffer. That works because append copies each text into a
  // Tcl object before the next call overwrites it.
  char buffer[512];
  for (YGPIN *g = inst->pins; g; g = g->next) {
    if (no_feeds && (g->mpin->type & 0xf) == YPIN_FEED) continue;
    Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
    append(item, net_name(g->net));
    if (with_model) append(item, inst->model->name);
    append(item, g->mpin->name);
    if (with_type) append(item, Ynetlist_mpin_type(g->mpin, buffer));
    if (with_attr)
      if (const char *attributes = Ynetlist_mpin_attributes(g->mpin, buffer)) append(item, attributes);
    append(result, item);
  }
  return TCL_OK;
}

int ICinstance_nets(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  bool indices = false, globals = true;
  for (int i = 3; i < objc; i++) {
    const char *w = text(objv[i]);
    if (!strncmp(w, "-ind", 4)) indices = true;
    if (!strncmp(w, "-glo", 4)) globals = true;
    if (!strncmp(w, "-nog", 4)) globals = false;
  }
  Tcl_Obj *result = ICbase_result(interp);
  // Without nets there is no valid range 1..numnetsG to build the set over.
  if (numnetsG < 1) return TCL_OK;
  YSET *set = Yset_init(1, numnetsG);
  // The set lists a net once however many pins share it. Testing net_at first keeps out index 0
  // and empty slots, so the loop below can use the name directly.
  for (YGPIN *g = inst->pins; g; g = g->next)
    if (net_at(g->net) && (globals || !global_net(g->net))) Yset_add(set, g->net);
  // Index 0 marks the end of the enumeration, which works because members start at 1.
  for (int n = Yset_enumerate(set, 1); n; n = Yset_enumerate(set, 0))
    append(result, indices ? Tcl_NewIntObj(n) : Tcl_NewStringObj(netarrayG[n]->name, -1));
  Yset_free(set);
  return TCL_OK;
}

int ICinstance_pinnames(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  Tcl_Obj *result = ICbase_result(interp);
  for (YGPIN *g = inst->pins; g; g = g->next) append(result, g->mpin->name);
  return TCL_OK;
}

int ICinstance_pin_netid(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  // When several pins match, the last one in the list decides. Without a match nothing is written
  // to the result.
  const YGPIN *last = nullptr;
  each_matching_pin(inst, text(objv[3]), [&](YGPIN *g) { last = g; });
  if (last) Tcl_SetIntObj(ICbase_result(interp), last->net);
  return TCL_OK;
}

int ICinstance_pins(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  Tcl_Obj *result = ICbase_result(interp);
  for (YGPIN *g = inst->pins; g; g = g->next)
    if (const YNET *net = net_at(g->net)) {
      Tcl_Obj *pair = Tcl_NewListObj(0, nullptr);
      append(pair, g->mpin->name);
      append(pair, net->name);
      append(result, pair);
    }
  return TCL_OK;
}

int ICinstance_placed(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  double x1, y1, x2, y2;
  Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
  int row = inst->row;
  // The group and virtual bits are masked off so that a pad carrying them is still seen as a pad.
  if ((inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) == YMODEL_PAD) {
    // A pad reports a negative code for its side in place of a row: sides 1 to 4 give -1, -4, -2
    // and -3. A missing pad record or a side outside that range gives 0.
    static const int kSideRows[5] = {0, -1, -4, -2, -3};
    const YPAD *pad = _Ystructure_io(inst->name);
    row = pad && pad->side >= 1 && pad->side <= 4 ? kSideRows[pad->side] : 0;
  }
  Tcl_Obj *result = ICbase_result(interp);
  append(result, inst->name);
  append(result, inst->model->name);
  append(result, inst->model->version_name ? inst->model->version_name : "");
  for (double v : {x1, y1, x2, y2}) append(result, Tcl_NewCoordinateObj(v));
  append(result, Tcl_NewIntObj(inst->orient));
  append(result, Tcl_NewIntObj(row));
  return TCL_OK;
}

int ICinstance_unbind(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  const char *pin = text(objv[3]);
  if (!model_pin(inst, pin)) return ICinstance_fail("Could not find model pin:%s\n", pin);
  // Walking the address of each link removes the head and inner pins the same way. After a removal
  // the link stays put, so neighbouring matches go too.
  for (YGPIN **link = &inst->pins; *link;) {
    YGPIN *g = *link;
    if (strcmp(g->mpin->name, pin)) {
      link = &g->next;
      continue;
    }
    *link = g->next;
    // The pin is already out of the list here, so nothing on the instance still points at it when
    // it is released.
    Ystructure_free_gpin(g);
  }
  return TCL_OK;
}

int ICinstance_xpos(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return position(interp, objc, objv, false);
}

int ICinstance_ypos(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  return position(interp, objc, objv, true);
}
