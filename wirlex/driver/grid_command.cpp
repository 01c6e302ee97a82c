// The router's icgrid command: creating the grid router's grid over the
// routing boundary, reading and setting each routing layer's grid, and
// moving every instance onto a grid.
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "yscale.h"
#include "ystructure.h"
#include "ystructure_net.h"

namespace {

// Runs the icgrid command: icgrid_objfunc matches the second word and hands over to one function
// per form. The layer, list and instances forms work on the grids that layer_grid returns, indexed
// by routing layer, while create builds the router's grid over the computed boundary. Users write
// a grid as {xpitch xoffset ypitch yoffset} in user units; read_grid turns it into internal units
// and grid_text turns it back. Layer words are checked and reported before a grid is changed.
constexpr const char *kRoutine = "icgrid";
// Start value for the search of minimum and maximum: create puts +kEmpty in the low sides and
// -kEmpty in the high ones, so real coordinates replace them.
constexpr double kEmpty = 8796093022208.0;


// The four lengths come in the order read_grid takes them, so a printed grid can be given back to
// the layer form.
std::string grid_text(int layer) {
  double xs, xo, ys, yo;
  _Ygrid_getx(layer_grid(layer), &xs, &xo);
  _Ygrid_gety(layer_grid(layer), &ys, &yo);
  return std::string(router_layer_name(layer)) + " " + user_lengths({xs, xo, ys, yo});
}

int create(Tcl_Interp *) {
  umodeG |= UMODE_GRID_IN_USE;
  // The old grid goes before the new boundary is known; when the checks below fail, no grid is
  // left.
  rgridFree();
  double rect[4] = {kEmpty, -kEmpty, kEmpty, -kEmpty};
  compute_boundary(1, 1, 0, rect);
  // The array holds low x, high x, low y, high y. A low side still above its high side means that
  // nothing widened the start values.
  if (rect[0] > rect[1] || rect[2] > rect[3]) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "The design has no routing boundary: no grid is built.\n");
    return TCL_ERROR;
  }
  // Reordered to corner form, x1 y1 x2 y2: {0, 50, 0, 30} becomes {0, 0, 50, 30}.
  return rgridInit({rect[0], rect[2], rect[1], rect[3]}) ? TCL_OK : TCL_ERROR;
}

// A layer word checked as the layer and offset forms check it; its routing
// index, 0 after the message.
int routing_layer_word(const char *word) {
  // Two numberings meet here: the word gives a layer id, checked against the layer count, and the
  // id then gives a routing index. A valid layer that carries no routing passes the first check
  // and fails the second.
  int id = layer_word_id(word), layers = router_tech()->nlayers;
  if (id < 1 || id > layers) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "layer [%s] is invalid or out of bounds #layers:%d\n", word, layers);
    return 0;
  }
  int index = layer_routing_index(id);
  if (!index) Ymessage_print2(YMSG_ERROR, kRoutine, "layer:%s is not a routing layer.\n", word);
  return index;
}

// A grid list {xpitch xoffset ypitch yoffset} in internal units.
int read_grid(Tcl_Interp *interp, Tcl_Obj *list, double v[4]) {
  Tcl_Obj **values;
  int n;
  if (Tcl_ListObjGetElements(interp, list, &n, &values) != TCL_OK) return TCL_ERROR;
  if (n != 4) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Improper grid specified.\n");
    return TCL_ERROR;
  }
  // A bad value stops the loop with the earlier ones already written to v, so callers must not use
  // v after an error.
  for (int i = 0; i < 4; i++) {
    if (Tcl_GetDoubleFromObj(interp, values[i], &v[i]) != TCL_OK) return TCL_ERROR;
    v[i] = Yscale_in(v[i]);
  }
  return TCL_OK;
}

int layer(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3 && objc != 4) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "wrong number of arguments to %s layer command.\n", kRoutine);
    return TCL_ERROR;
  }
  int index = routing_layer_word(Tcl_GetString(objv[2]));
  if (!index) return TCL_ERROR;
  // Three words read the grid and four set it first. The reply is read back from the layer, so it
  // shows what was stored.
  if (objc == 4) {
    double v[4];
    if (read_grid(interp, objv[3], v) != TCL_OK) return TCL_ERROR;
    _Ygrid_setx(layer_grid(index), v[0], v[1]);
    _Ygrid_sety(layer_grid(index), v[2], v[3]);
  }
  Tcl_ResetResult(interp);
  // Tcl_AppendElement adds the whole text as one list element, so a text with spaces comes back in
  // braces.
  Tcl_AppendElement(interp, grid_text(index).c_str());
  return TCL_OK;
}

int list(Tcl_Interp *interp, int objc) {
  Tcl_ResetResult(interp);
  for (int l = 1; l <= router_tech()->nrouting; l++) {
    // A third word, whatever it says, prints the lines at once and leaves the Tcl result empty;
    // without it they are returned as a list.
    if (objc > 2)
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, "%s\n", grid_text(l).c_str());
    else
      Tcl_AppendElement(interp, grid_text(l).c_str());
  }
  return TCL_OK;
}

// The grid router's services that this version does not hold.
int grid_router_missing(const char *service) {
  not_available(kRoutine, service);
  return TCL_ERROR;
}

// The offsets from the pins, keeping each layer's step: the first
// non-horizontal layer first and alone sampled, every layer with
// -all_layers, or the one named.
int offset(int objc, Tcl_Obj *const objv[]) {
  RouterTech *t = router_tech();
  // vertical_layers is read from 1, so its first entry is the default; with no such layer, routing
  // layer 1 is used.
  int layer = t->nvertical >= 1 ? t->vertical_layers[1] : 1;
  for (int i = 2; i < objc; i++) {
    const char *word = Tcl_GetString(objv[i]);
    if (word_prefix(word, "-all_layers", 4)) {
      // Layer 0 asks grid_extraction for all layers. The last option wins: "-all_layers -layer M2"
      // samples M2 alone, and other words are passed over.
      layer = 0;
      continue;
    }
    if (!word_prefix(word, "-layer", 4)) continue;
    if (++i >= objc) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Missing layer to the icgrid offset -layer command.\n");
      return TCL_ERROR;
    }
    if (!(layer = routing_layer_word(Tcl_GetString(objv[i])))) return TCL_ERROR;
  }
  grid_extraction(1, layer);
  return TCL_OK;
}

int punchout(int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "wrong number of arguments to %s punchout_keepouts command.\n", kRoutine);
    return TCL_ERROR;
  }
  const char *word = Tcl_GetString(objv[2]);
  YINST *inst = Ystructure_inst_find(word);
  char *end = nullptr;
  // A name match comes first; otherwise the word has to be a whole number from 1 to numinstsG.
  // "12a" is refused because *end is then 'a'.
  long n = inst ? 0 : strtol(word, &end, 10);
  if (!inst && (end == word || *end || n < 1 || n > numinstsG)) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Could not find instance:%s\n", word);
    return TCL_ERROR;
  }
  return grid_router_missing("grid router's punch-out");
}

// Every instance's lower-left corner moved up onto the grid.
void grid_all_instances(YGRID *grid) {
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    double left, bottom, right, top;
    Ystructure_inst_boundary(inst, &left, &bottom, &right, &top);
    // The origin moves by the distance the corner has to go, as the two need not coincide. With
    // pitch 5, offset 0 and a left side at 12, the corner goes to 15 and x grows by 3.
    inst->x += _Ygridx_up(grid, left) - left;
    inst->y += _Ygridy_up(grid, bottom) - bottom;
  }
}

int instances(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // The fields are xoffset, yoffset, xpitch, ypitch; the pitch of -1 marks that no grid has been
  // chosen yet.
  YGRID grid = {0, 0, -1.0, -1.0};
  RouterTech *t = router_tech();
  for (int i = 2; i < objc; i++) {
    const char *word = Tcl_GetString(objv[i]);
    // Compared in full and ahead of -gridto, of which this word is itself a prefix.
    if (strcmp(word, "-grid") == 0) {
      if (++i >= objc) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "Missing grid info to -grid option.\n");
        return TCL_ERROR;
      }
      double v[4];
      if (read_grid(interp, objv[i], v) != TCL_OK) return TCL_ERROR;
      // Moves the user's order into the struct's: {10 0 20 5} becomes xoffset 0, yoffset 5, xpitch
      // 10, ypitch 20.
      grid = {v[1], v[3], v[0], v[2]};
    } else if (word_prefix(word, "-gridto", 6)) {
      if (++i >= objc) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "Missing layer argument to -gridto option.\n");
        return TCL_ERROR;
      }
      const char *name = Tcl_GetString(objv[i]);
      // The id is range-checked first, so layer_routing_index is not asked about an id outside the
      // layer table.
      int id = layer_word_id(name), index = id >= 1 && id <= t->nlayers ? layer_routing_index(id) : 0;
      if (index < 1 || index > t->nrouting) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "layer [%s] is invalid or out of bounds #layers:%d\n", name,
                        t->nrouting);
        return TCL_ERROR;
      }
      grid = *layer_grid(index);
    }
  }
  // Falls back to layer 1 while the x pitch is negative. An explicit pitch of 0 is not replaced
  // and is refused by the next test.
  if (grid.xpitch < 0 && t->nrouting >= 1 && layer_grid(1)->xpitch > 0) grid = *layer_grid(1);
  if (grid.xpitch <= 0 || grid.ypitch <= 0) {
    // Snapping to no grid would move the instances nowhere sensible.
    Ymessage_print2(YMSG_ERROR, kRoutine, "No grid defined.\n");
    return TCL_ERROR;
  }
  grid_all_instances(&grid);
  return TCL_OK;
}

}  // namespace

int icgrid_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc <= 1 || strcmp(Tcl_GetString(objv[1]), "-help") == 0) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Help!\n");
    return print_named_help(
        nullptr, kRoutine,
        {"%s -help", "%s create", "   create the grid structure", "%s extract", "    extract the grid from the data.",
         "%s instances [-grid {x xoffset y offset}] [-gridto {layer}]",
         "   grid the instances of the design to the designated grid or designated layer.  By default, the first "
         "layer grid is used.",
         "%s layer <layerName> [{xgrid xoffset ygrid yoffset}]", "    returns/sets a layers gridding information.",
         "%s offset [-all_layers] [-layer <layerName>]",
         "    extract the grid offset from the data using the first pin layer.  The option -all_layers finds the "
         "offset for each layer whereas the option -layer allows you to specify the layer to be used for the "
         "offset.",
         "%s list", "   list the grid definitions.", "%s list format",
         "   list the grid definitions and format output.", "%s punchout_keepouts <instance>",
         "   all grid lines intersecting an instance port will be available for routing for the given instance"});
  }
  // Short words have to match in full, while instances and punchout_keepouts go through
  // word_prefix. The order of the tests decides which form gets a word.
  const char *word = Tcl_GetString(objv[1]);
  if (strcmp(word, "create") == 0) return create(interp);
  if (strcmp(word, "convert") == 0) {
    rgrid_convert_to_tiles();
    return TCL_OK;
  }
  if (strcmp(word, "extract") == 0) {
    grid_extraction(0, 0);
    return TCL_OK;
  }
  if (strcmp(word, "offset") == 0) return offset(objc, objv);
  if (strcmp(word, "layer") == 0) return layer(interp, objc, objv);
  if (strcmp(word, "list") == 0) return list(interp, objc);
  if (word_prefix(word, "instances", 4)) return instances(interp, objc, objv);
  if (word_prefix(word, "punchout_keepouts", 5)) return punchout(objc, objv);
  Ymessage_print2(YMSG_ERROR, kRoutine, "unknown option to %s command:%s\n", kRoutine, word);
  return TCL_ERROR;
}
