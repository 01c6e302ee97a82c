// The router's icgrid command: creating the grid router's grid over the
// routing boundary, and reading and setting each routing layer's grid.
#include <cstring>
#include <string>

#include "driver.h"
#include "yscale.h"

namespace {

constexpr const char *kRoutine = "icgrid";
constexpr double kEmpty = 8796093022208.0;

const char *const kHelp[] = {
    "%s create",
    "   create the grid structure",
    "%s layer <layerName> [{xgrid xoffset ygrid yoffset}]",
    "    returns/sets a layers gridding information.",
    "%s list",
    "   list the grid definitions.",
    "%s list format",
    "   list the grid definitions and format output.",
};

std::string grid_text(int layer) {
  double xs, xo, ys, yo;
  _Ygrid_getx(layer_grid(layer), &xs, &xo);
  _Ygrid_gety(layer_grid(layer), &ys, &yo);
  return std::string(router_layer_name(layer)) + " " + user_lengths({xs, xo, ys, yo});
}

int create(Tcl_Interp *) {
  umodeG |= UMODE_GRID_IN_USE;
  rgridFree();
  double rect[4] = {kEmpty, -kEmpty, kEmpty, -kEmpty};
  compute_boundary(1, 1, 0, rect);
  if (rect[0] > rect[1] || rect[2] > rect[3]) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "The design has no routing boundary: no grid is built.\n");
    return TCL_ERROR;
  }
  return rgridInit({rect[0], rect[2], rect[1], rect[3]}) ? TCL_OK : TCL_ERROR;
}

int layer(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3 && objc != 4) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "wrong number of arguments to %s layer command.\n", kRoutine);
    return TCL_ERROR;
  }
  const char *word = Tcl_GetString(objv[2]);
  int id = layer_word_id(word), layers = router_tech()->nlayers;
  if (id < 1 || id > layers) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "layer [%s] is invalid or out of bounds #layers:%d\n", word, layers);
    return TCL_ERROR;
  }
  int index = layer_routing_index(id);
  if (!index) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "layer:%s is not a routing layer.\n", word);
    return TCL_ERROR;
  }
  if (objc == 4) {
    Tcl_Obj **values;
    int n;
    if (Tcl_ListObjGetElements(interp, objv[3], &n, &values) != TCL_OK) return TCL_ERROR;
    if (n != 4) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Improper grid specified.\n");
      return TCL_ERROR;
    }
    double v[4];
    for (int i = 0; i < 4; i++)
      if (Tcl_GetDoubleFromObj(interp, values[i], &v[i]) != TCL_OK) return TCL_ERROR;
    _Ygrid_setx(layer_grid(index), Yscale_in(v[0]), Yscale_in(v[1]));
    _Ygrid_sety(layer_grid(index), Yscale_in(v[2]), Yscale_in(v[3]));
  }
  Tcl_ResetResult(interp);
  Tcl_AppendElement(interp, grid_text(index).c_str());
  return TCL_OK;
}

int list(Tcl_Interp *interp, int objc) {
  Tcl_ResetResult(interp);
  for (int l = 1; l <= router_tech()->nrouting; l++) {
    if (objc > 2)
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, "%s\n", grid_text(l).c_str());
    else
      Tcl_AppendElement(interp, grid_text(l).c_str());
  }
  return TCL_OK;
}

}  // namespace

int icgrid_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc <= 1 || strcmp(Tcl_GetString(objv[1]), "-help") == 0) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Help!\n");
    for (const char *line : kHelp) Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, line, kRoutine);
    return TCL_ERROR;
  }
  const char *word = Tcl_GetString(objv[1]);
  if (strcmp(word, "create") == 0) return create(interp);
  if (strcmp(word, "layer") == 0) return layer(interp, objc, objv);
  if (strcmp(word, "list") == 0) return list(interp, objc);
  Ymessage_print2(YMSG_ERROR, kRoutine, "unknown option to %s command:%s\n", kRoutine, word);
  return TCL_ERROR;
}
