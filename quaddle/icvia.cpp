// The via command: the via definitions of the technology, their geometry,
// flags and resistance, the vias between two routing layers and the
// defaults, and the turning of a via's elongated metal into the wire
// extension of its layers.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "quaddle.h"
#include "rules.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// Reads and changes vias in two places: the rule store, reached through the Yreadpar and Yrules
// calls, and the technology summary techG, whose records carry routing layer indices and the
// active state. New vias are made by passing their shapes and then the via itself to the rule
// store. Queries by layer pair, the default choices and the state work on the summary; geometry,
// flags and resistance come from the store. Deleting a via first gives its summary record a name
// of its own. The entry point offers each command to a registered extension before running its own
// handler.
Tcl_ObjCmdProc *extensionG = nullptr;

// An extension's answer for a word it does not handle.
constexpr int kNotHandled = 4;

// The state field of a via record (0 active in detail routing, 1 inactive)
// and its inactive bit, excluded when a default via is chosen.
constexpr int kStateShift = 4;
// Two bits, 4 and 5, hold the state: flags of 0x10 give state 1 after the shift.
constexpr int kStateMask = 0x30;
constexpr unsigned char kInactive = TECHVIA2_NOT_DEFAULT;

const char *text(Tcl_Obj *obj) { return Tcl_GetString(obj); }

template <class... A>
int fail(const char *format, A... args) {
  return ICbase_error("icvia", format, args...);
}

void append(Tcl_Obj *list, Tcl_Obj *element) { Tcl_ListObjAppendElement(nullptr, list, element); }
void append(Tcl_Obj *list, const char *s) { append(list, Tcl_NewStringObj(s, -1)); }

// Serves as the test that a via exists; the layer ids it fetches are dropped.
bool has_layers(const char *via) {
  int lower, upper;
  return _Yreadpar_vianame2layers(via, &lower, &upper, 0) != 0;
}

bool inactive(const TechVia *v) { return v->flags2 & kInactive; }
int state_of(const TechVia *v) { return (v->flags & kStateMask) >> kStateShift; }

// A layer word: a name or a leading number 1..layer count; with routing set
// also a routing layer.  Answers the layer id (and the routing index).
int layer_arg(Tcl_Obj *word, bool routing, int *id, int *index = nullptr) {
  const char *w = text(word);
  int n = _Yreadpar_layer2id(w, 0);
  // The number is tried only when no layer has that name, so a layer named with digits is found by
  // its name first.
  if (n <= 0) n = static_cast<int>(ICbase_leading_number(w));
  if (n < 1 || n > Yreadpar_numlayers()) return fail("layer:%s is not defined.\n", w);
  if (routing) {
    if (!techG) return fail("No technology found.\n");
    // The table is indexed by layer id and gives the position among the routing layers. Anything
    // outside 1..num_routing, as for a cut layer, is refused.
    int r = techG->index_of_layer[n];
    if (r < 1 || r > techG->num_routing) return fail("Layer:%s is not a routing layer.\n", Yreadpar_id2layer(n));
    if (index) *index = r;
  }
  *id = n;
  return TCL_OK;
}

// The routing indices of two different routing layers, lower first.
int layer_pair(Tcl_Obj *const objv[], int *lower, int *upper) {
  int id1, id2;
  // Both words must be routing layers, which also proves that techG exists; callers read techG
  // afterwards without a test of their own.
  if (layer_arg(objv[2], true, &id1, lower) != TCL_OK || layer_arg(objv[3], true, &id2, upper) != TCL_OK)
    return TCL_ERROR;
  if (*lower == *upper) return fail("Vias are defined between layers. Single layer given:%s\n", text(objv[2]));
  // Via records are compared lower index first, so the order of the words does not matter: indices
  // 3 and 2 become 2 and 3.
  if (*lower > *upper) std::swap(*lower, *upper);
  return TCL_OK;
}

// One layer list {layer x1 y1 x2 y2}.
struct LayerRect {
  std::string layer;
  double x1, y1, x2, y2;
};

int layer_list(Tcl_Interp *interp, Tcl_Obj *list, const char *which, LayerRect *r) {
  Tcl_Obj **e;
  int n;
  // No interpreter is passed, so a malformed list is reported by the message here; a bad
  // coordinate below leaves Tcl's own message in the result.
  if (Tcl_ListObjGetElements(nullptr, list, &n, &e) != TCL_OK) return fail("Incorrect format for layer %s list.\n", which);
  if (n != 5) return fail("Not enough arguments for layer %s list.\n", which);
  r->layer = text(e[0]);
  // The four targets in list order let one loop fill them from elements 1 to 4, after the layer
  // name in element 0.
  double *v[] = {&r->x1, &r->y1, &r->x2, &r->y2};
  for (int i = 0; i < 4; i++)
    if (Tcl_GetCoordinateFromObj(interp, e[i + 1], v[i]) != TCL_OK) return TCL_ERROR;
  return TCL_OK;
}

int make_via(const char *name, const char *layer1, const char *layer2, const std::vector<LayerRect> &rects) {
  // The shapes carry no via name, so they must be passed just before the via they belong to. The
  // answer of Yrules_via tells callers whether they may go on to set flags on it.
  for (const LayerRect &r : rects) Yrules_via_geometry(r.layer.c_str(), r.x1, r.y1, r.x2, r.y2);
  return Yrules_via(name, layer1, layer2, 0, 0, -1.0);
}

// The technology summary keeps the rule store's copy of a via's name; a via
// leaving the store leaves its record in the summary with a name of its own.
void keep_summary_name(const char *name) {
  if (!techG) return;
  // Each matching record gets its own copy, made while the old name is still readable; this must
  // therefore run before the via is deleted from the store.
  for (int i = 1; i <= techG->num_vias; i++)
    if (techG->vias[i] && techG->vias[i]->name && !strcmp(techG->vias[i]->name, name))
      techG->vias[i]->name = Ystrclone(name);
}

int add(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 8) return fail("wrong number of arguments to add command.\n");
  std::vector<LayerRect> rects(3);
  const char *which[] = {"1", "cut", "2"};
  // All three lists are parsed before the rule store is touched, so an error in the last one
  // leaves no shapes behind.
  for (int i = 0; i < 3; i++)
    if (layer_list(interp, objv[5 + i], which[i], &rects[i]) != TCL_OK) return TCL_ERROR;
  make_via(text(objv[2]), text(objv[3]), text(objv[4]), rects);
  return TCL_OK;
}

int add_no_geom(int objc, Tcl_Obj *const objv[]) {
  if (objc < 5) return fail("wrong number of arguments to add_no_geom command.\n");
  std::vector<LayerRect> rects;
  // Every word from the third on is a layer and gets a zero rectangle. With METAL1 CUT12 METAL2
  // there are three, and the first and last words are the via's two layers.
  for (int i = 3; i < objc; i++) rects.push_back({text(objv[i]), 0, 0, 0, 0});
  const char *name = text(objv[2]);
  if (make_via(name, text(objv[3]), text(objv[objc - 1]), rects)) Yreadpar_via_pseudo(name, 1);
  return TCL_OK;
}

int add_pattern(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 8) return fail("insufficient number of arguments to add_pattern command.\n");
  // The shape lists start at word 5, and the count test above guarantees at least three of them.
  std::vector<LayerRect> rects(objc - 5);
  for (int i = 5; i < objc; i++)
    if (layer_list(interp, objv[i], "1", &rects[i - 5]) != TCL_OK) return TCL_ERROR;
  const char *name = text(objv[2]);
  if (make_via(name, text(objv[3]), text(objv[4]), rects)) Yreadpar_via_pattern(name, 1);
  return TCL_OK;
}

int available(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 4) return fail("Not enough arguments to icvias available command.\n");
  int lower, upper;
  if (layer_pair(objv, &lower, &upper) != TCL_OK) return TCL_ERROR;
  Tcl_Obj *result = ICbase_result(interp);
  for (int i = 1; i <= techG->num_vias; i++) {
    const TechVia *v = techG->vias[i];
    // Both ends must match, so a via that spans more layers than the pair is not listed.
    if (v && v->lower_index == lower && v->upper_index == upper) append(result, v->name);
  }
  return TCL_OK;
}

// The first via in record order that is not inactive and that the test takes.
template <class Test>
int first_via(Tcl_Interp *interp, Test take) {
  for (int i = 1; i <= techG->num_vias; i++) {
    const TechVia *v = techG->vias[i];
    if (v && !inactive(v) && take(v)) {
      Tcl_SetStringObj(ICbase_result(interp), v->name, -1);
      break;
    }
  }
  return TCL_OK;
}

int default_updown(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], bool up) {
  if (objc != 3) return fail(up ? "Not enough arguments to default_up command.\n" : "Not enough arguments to default_down command.\n");
  int id, r;
  if (layer_arg(objv[2], true, &id, &r) != TCL_OK) return TCL_ERROR;
  // An up via has the layer as its lower end, a down via as its upper end: for routing index 2, up
  // takes a via from 2 to 3 and down one from 1 to 2.
  return first_via(interp, [&](const TechVia *v) { return (up ? v->lower_index : v->upper_index) == r; });
}

int default_via(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 4) return fail("Not enough arguments to default_via command.\n");
  int lower, upper;
  if (layer_pair(objv, &lower, &upper) != TCL_OK) return TCL_ERROR;
  return first_via(interp, [&](const TechVia *v) { return v->lower_index == lower && v->upper_index == upper; });
}

// default, pattern and topofstackonly: a flag of the rule store read, or
// set from the boolean in objv[3] first.
int via_flag(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int (*flag)(const char *, int)) {
  const char *name = text(objv[2]);
  // The value -1 asks the flag function for the current setting without changing it; 0 or 1 from
  // the command line is stored.
  int on = -1;
  if (objc > 3 && Tcl_GetBooleanFromObj(interp, objv[3], &on) != TCL_OK) return TCL_ERROR;
  if (!has_layers(name)) {
    // The default flag puts its not-found text straight into the interpreter's result, while the
    // other flags report through fail.
    if (flag != Yreadpar_via_default) return fail("via %s not found\n", name);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("ERROR[icvia]:via not found:%s\n", name));
    return TCL_ERROR;
  }
  Tcl_SetBooleanObj(ICbase_result(interp), flag(name, on) > 0);
  return TCL_OK;
}

int geometry(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail("not enough argument to the geometry command.\n");
  const char *name = text(objv[2]);
  if (!has_layers(name)) return fail("via not found:%s\n", name);
  bool cuts = false;
  // Layer ids start at 1, so 0 means no layer filter.
  int only = 0;
  for (int i = 3; i < objc; i++) {
    const char *w = text(objv[i]);
    if (!strcmp(w, "-cut")) {
      cuts = true;
    } else if (!strcmp(w, "-layer")) {
      if (i + 1 >= objc) return fail("missing to argument to -layer option.\n");
      // The layer word is consumed here, so the loop does not read it as an option.
      if (layer_arg(objv[++i], false, &only) != TCL_OK) return TCL_ERROR;
    }
  }
  Tcl_Obj *result = ICbase_result(interp);
  double x1, y1, x2, y2;
  // The last argument 1 starts the walk over the shapes and 0 continues it; a null layer name ends
  // it.
  for (const char *layer = Yreadpar_via_geometry(name, &x1, &y1, &x2, &y2, 1); layer;
       layer = Yreadpar_via_geometry(name, &x1, &y1, &x2, &y2, 0)) {
    int id = _Yreadpar_layer2id(layer, 0);
    // The two filters work together: with both -cut and -layer a shape must pass each of them.
    if (cuts && !(Yreadpar_id2type(id) & YLAYER_CUT)) continue;
    if (only && id != only) continue;
    Tcl_Obj *item = Tcl_NewListObj(0, nullptr);
    append(item, layer);
    for (double v : {x1, y1, x2, y2}) append(item, Tcl_NewCoordinateObj(v));
    append(result, item);
  }
  return TCL_OK;
}

int state(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3 && objc != 4) return fail("Not enough arguments to icvias state command.\n");
  if (!techG) return fail("No technology found.\n");
  const char *name = text(objv[2]);
  TechVia *via = nullptr;
  // Stops at the first record with the name; the state lives in the summary, not in the rule
  // store.
  for (int i = 1; techG->vias && i <= techG->num_vias && !via; i++)
    if (techG->vias[i] && !strcmp(techG->vias[i]->name, name)) via = techG->vias[i];
  if (!via) return fail("Could not find via:%s\n", name);
  if (objc == 4) {
    int on;
    if (Tcl_GetBooleanFromObj(interp, objv[3], &on) != TCL_OK) return TCL_ERROR;
    // The whole field is cleared before the new value goes in, so turning a via off leaves exactly
    // state 1, or 0x10, and the other flag bits as they were.
    via->flags = (via->flags & ~kStateMask) | ((on ? 0 : 1) << kStateShift);
    // Kept in step with the state field, because first_via looks only at this bit when it chooses
    // a default.
    via->flags2 = static_cast<unsigned char>(on ? (via->flags2 & ~kInactive) : (via->flags2 | kInactive));
  }
  // Reports the state after any change. Only state 0 counts as active; every other value of the
  // field answers false.
  Tcl_SetBooleanObj(ICbase_result(interp), state_of(via) == 0);
  return TCL_OK;
}

int resistance(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3 && objc != 4) return fail("Wrong number of arguments to the resistance command.\n");
  const char *name = text(objv[2]);
  if (objc == 4) {
    double value;
    if (Tcl_GetDoubleFromObj(interp, objv[3], &value) != TCL_OK) return TCL_ERROR;
    // The change is made before the value is read back, so the answer is what the rule store now
    // holds.
    Yrules_modify_via(name, 'y', &value);
  }
  double r = Yreadpar_via_resistance(name);
  // Values of -1 and below are answered as 0, so a caller never sees them as a resistance.
  Tcl_SetDoubleObj(ICbase_result(interp), r <= -1 ? 0.0 : r);
  return TCL_OK;
}

int routing_layers(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail("Not enough arguments to the %s routing_layers command.\n", "icvia");
  int lower, upper;
  if (!_Yreadpar_vianame2layers(text(objv[2]), &lower, &upper, 0)) return fail("via not found:%s\n", text(objv[2]));
  Tcl_Obj *result = ICbase_result(interp);
  append(result, Yreadpar_id2layer(lower));
  append(result, Yreadpar_id2layer(upper));
  return TCL_OK;
}

// Turns the elongation of a via's metal into the wire extension of its
// layers and makes the metal square across the elongation.
int extract_wire_extension(int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("Wrong number of arguments to the %s delete command.\n", "icvia");
  const char *name = text(objv[2]);
  int lower, upper;
  if (!_Yreadpar_vianame2layers(name, &lower, &upper, 0)) return fail("via %s not found.\n", name);
  LayerRect rects[3];  // lower, cut, upper
  bool found[3] = {};
  double x1, y1, x2, y2;
  for (const char *layer = Yreadpar_via_geometry(name, &x1, &y1, &x2, &y2, 1); layer;
       layer = Yreadpar_via_geometry(name, &x1, &y1, &x2, &y2, 0)) {
    int id = _Yreadpar_layer2id(layer, 0);
    // Any layer that is neither the lower nor the upper one goes to the cut slot.
    int k = id == lower ? 0 : id == upper ? 2 : 1;
    rects[k] = {layer, x1, y1, x2, y2};
    found[k] = true;
  }
  // The comparisons below need the metal on both sides and the cut, so a via lacking any of them
  // is refused before anything is changed.
  if (!found[0] || !found[1] || !found[2]) return fail("ill specified via:%s\n", name);
  const LayerRect &cut = rects[1];
  const double cx = (cut.x1 + cut.x2) / 2, cy = (cut.y1 + cut.y2) / 2;
  bool changed = false;
  for (LayerRect *r : {&rects[0], &rects[2]}) {
    // How far the metal reaches past the cut at its right and top edges; the larger of the two is
    // the direction of elongation.
    double horizontal = r->x2 - cut.x2, vertical = r->y2 - cut.y2;
    // Equal overhangs, within a small tolerance for rounding, mean there is no elongation to move
    // into the wires.
    if (std::fabs(horizontal - vertical) < 0.00001) continue;
    const char *layer = r->layer.c_str();
    if (vertical < horizontal) {
      // The extension runs from the cut's centre to the metal's edge, and is set only where the
      // layer answers -1, so an existing one is kept. With a cut of ±0.18 and metal of ±0.27 by
      // ±0.20, the overhangs are 0.09 and 0.02, the extension is 0.27 and the metal becomes ±0.20
      // both ways.
      if (_Yreadpar_wire_extension(layer, 0) == -1) Yrules_wire_extension(layer, r->x2 - cx);
      r->x1 = r->y1, r->x2 = r->y2;
    } else {
      // The same step for metal that is longer in y: the extension is taken upward and the x range
      // replaces the y range.
      if (_Yreadpar_wire_extension(layer, 0) == -1) Yrules_wire_extension(layer, r->y2 - cy);
      r->y1 = r->x1, r->y2 = r->x2;
    }
    changed = true;
  }
  // A via with nothing to change is not deleted and rebuilt.
  if (!changed) return TCL_OK;
  const std::string via = name, lower_name = rects[0].layer, upper_name = rects[2].layer;
  // The order matters: the summary record takes its own name, the old via leaves the store, and
  // then the via is made again under the same name with the new metal and the unchanged cut.
  keep_summary_name(via.c_str());
  Yreadpar_delete_via(via.c_str());
  make_via(via.c_str(), lower_name.c_str(), upper_name.c_str(), {rects[0], rects[1], rects[2]});
  return TCL_OK;
}

int delete_via(int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("Wrong number of arguments to the %s delete command.\n", "icvia");
  const char *name = text(objv[2]);
  if (!has_layers(name)) return fail("via:%s not found.\n", name);
  // Must come before the deletion, because the summary shares the store's copy of the name.
  keep_summary_name(name);
  Yreadpar_delete_via(name);
  return TCL_OK;
}

// The values are positions in kSubCommands, so both lists must keep the same order; a new word
// goes into the same place in each.
enum Sub {
  ADD, ADD_NO_GEOM, ADD_PATTERN, AVAILABLE, DEFAULT, DEFAULT_DOWN, DEFAULT_UP, DEFAULT_VIA, DELETE,
  EXTRACT_WIRE_EXTENSION, GEOMETRY, GET, NUMBER, PATTERN, REGISTER_EXTENSION, RESISTANCE,
  ROUTING_LAYERS, STATE, TOPOFSTACKONLY,
};
const char *const kSubCommands[] = {
    "add", "add_no_geom", "add_pattern", "available", "default", "default_down", "default_up",
    "default_via", "delete", "extract_wire_extension", "geometry", "get", "number", "pattern",
    "register_extension", "resistance", "routing_layers", "state", "topofstackonly", nullptr,
};

const char *const kHelp[] = {
    "icvias add <viaName> <layer1> <layer2> {layer1_list} {layerc_list} {layer2_list} - add a new "
    "via where a layer list is defined as: {layername x1 y1 x2 y2}.",
    "For example:",
    " icvias add via12 METAL1 METAL2 {METAL1 -0.270 -0.200 0.270 0.200} {CUT12 -0.180 -0.180 0.180 "
    "0.180} {METAL2 -0.270 -0.200 0.270 0.200}",
    "icvias add_no_geom <viaName> <layer1> <layer2> [<layer3> ...] - add a new via without geometry.",
    "icvias add_pattern <viaName> <layer1> <layer2> {layer1_list} {layer2_list}... {layern_list} - "
    "add a new via where each layer list is defined as: {layername x1 y1 x2 y2}.  Any number of "
    "geometries may be supplied.",
    "icvias available <layer1> <layer2> - returns all vias for the two layers specified.",
    "icvias default <viaName> [true|false] - sets/resets the default flag for a via.",
    "icvias default_via <layer1> <layer2> - returns the default via for a pair of routing layers.",
    "icvias default_up <layer> - returns the default up via for a routing layer.",
    "icvias default_down <layer> - returns the default down via for a routing layer.",
    "icvias delete <viaName> - deletes a via.",
    "icvias extract_wire_extension <viaName> - extracts wire extension from a via.",
    "icvias geometry <viaName> - returns via geometry.",
    "icvias geometry <viaName> [-cut | -layer <layerName>] - returns the cuts or matching layers of "
    "via geomety.",
    "icvias get - returns the names of all the layers.",
    "icvias number - returns number of layers.",
    "icvias pattern <viaName> [false|true]- returns/sets whether a via is a pattern via.",
    "icvias resistance <viaName> - returns via resistance",
    "icvias resistance <viaName> <resistanceValue> - set the via resistance",
    "icvias routing_layers <viaName> - returns just the extreme routing layers associated with via.",
    "icvias state <viaName> [0|1] - returns/sets whether a via is active or not in detail routing.",
    "icvias topofstackonly <viaName> [true|false] - sets/resets the topofstackonly flag for a via.",
    "",
};

int run(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int sub) {
  switch (sub) {
    case ADD:
      return add(interp, objc, objv);
    case ADD_NO_GEOM:
      return add_no_geom(objc, objv);
    case ADD_PATTERN:
      return add_pattern(interp, objc, objv);
    case AVAILABLE:
      return available(interp, objc, objv);
    case DEFAULT:
      // via_flag reads word 2 without a check, so the count is tested in each case that calls it.
      if (objc < 3) return fail("not enough argument to the default command.\n");
      return via_flag(interp, objc, objv, Yreadpar_via_default);
    case DEFAULT_DOWN:
    case DEFAULT_UP:
      return default_updown(interp, objc, objv, sub == DEFAULT_UP);
    case DEFAULT_VIA:
      return default_via(interp, objc, objv);
    case DELETE:
      return delete_via(objc, objv);
    case EXTRACT_WIRE_EXTENSION:
      return extract_wire_extension(objc, objv);
    case GEOMETRY:
      return geometry(interp, objc, objv);
    case GET: {
      Tcl_Obj *result = ICbase_result(interp);
      // Vias are numbered from 1 in the rule store, and the names come out in that order.
      for (int i = 1; i <= Yreadpar_numvias(); i++) append(result, Yreadpar_viaId2name(i));
      return TCL_OK;
    }
    case NUMBER:
      Tcl_SetIntObj(ICbase_result(interp), Yreadpar_numvias());
      return TCL_OK;
    case PATTERN:
      if (objc < 3) return fail("Not enough arguments to the %s pattern command.\n", "icvia");
      return via_flag(interp, objc, objv, Yreadpar_via_pattern);
    case RESISTANCE:
      return resistance(interp, objc, objv);
    case ROUTING_LAYERS:
      return routing_layers(interp, objc, objv);
    case STATE:
      return state(interp, objc, objv);
    case TOPOFSTACKONLY:
      if (objc < 3) return fail("Not enough arguments to the %s topofstackonly command.\n", "icvia");
      return via_flag(interp, objc, objv, Yreadpar_via_topofstackonly);
  }
  // Reached only for a value without a case, such as REGISTER_EXTENSION, which the entry point
  // handles before calling run.
  return TCL_ERROR;
}

}  // namespace

int ICvia_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const ICCOMMAND command = {"icvia", kHelp, std::size(kHelp), kSubCommands, sizeof(kSubCommands[0]), &extensionG};
  int sub;
  // kNotHandled is the answer by which an extension passes a word back. A code of 0 or more ends
  // the command here; otherwise sub holds the position in kSubCommands.
  int code = ICbase_dispatch_extension_first(command, kNotHandled, clientData, interp, objc, objv, &sub);
  if (code >= 0) return code;
  // Handled here rather than in run, because registering needs clientData, which run does not
  // receive.
  if (sub == REGISTER_EXTENSION) return ICbase_register_slot(clientData, &extensionG);
  return run(interp, objc, objv, sub);
}
