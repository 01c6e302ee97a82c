// icstrap: joins two routing layers of a net with the vias of the strap
// router inside a rectangle.
#include <cstring>
#include <utility>

#include "driver.h"
#include "quaddle.h"
#include "ymessage.h"
#include "yrules.h"

namespace {

// Parses the words of one Tcl command and hands the strap router an area, two routing layers, a
// net and its options. Control runs straight down icstrap_func: each helper turns one argument
// into a value and reports its own failure, so the caller only has to return TCL_ERROR. Layers
// travel as routing indexes, where 0 stands for failure.
constexpr const char *kStrap = "icstrap";

int strap_help() {
  Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, kStrap, "\nAdditional Commands:\n");
  Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s",
                  "icstrap area {area} layers <layer1> <layer2>   net <netName> [-via <viaName>] [-pins | -routing] : "
                  "simple router to connect two layers   together.   Optionally, a via may be specified.  The cut "
                  "layers are by   default added as routing.  If the -pins option is given, they will be add   as user "
                  "generated pins.\n");
  return TCL_ERROR;
}

int strap_error(const char *format, const char *word = nullptr) {
  Ymessage_print2(YMSG_ERROR, kStrap, format, word);
  return TCL_ERROR;
}

bool area_error(const char *message) {
  strap_error(message);
  return false;
}

// The area list {x1 y1 x2 y2}; false after the message.
bool strap_area(Tcl_Interp *interp, Tcl_Obj *list, YRECT *area) {
  int count = 0;
  Tcl_Obj **words = nullptr;
  if (Tcl_ListObjGetElements(interp, list, &count, &words) != TCL_OK) return false;
  if (count != 4) return area_error("wrong number of arguments in area list.\n");
  double c[4];
  for (int i = 0; i < 4; i++)
    if (Tcl_GetCoordinateFromObj(interp, words[i], &c[i]) != TCL_OK) return false;
  // The lower corner must come first, as the corners are not swapped. Equal values fail too: {5 0
  // 5 10} is refused for its zero width.
  if (c[0] >= c[2]) return area_error("invalid search area - x coordinates are invalid.\n");
  if (c[1] >= c[3]) return area_error("invalid search area - y coordinates are invalid.\n");
  *area = {c[0], c[1], c[2], c[3]};
  return true;
}

// A layer word as its routing index; 0 after the message.
int strap_layer(Tcl_Obj *word) {
  const char *text = Tcl_GetString(word);
  const int id = layer_word_id(text);
  // Both lookups below get an id already known to lie within 1 to nlayers.
  if (id < 1 || id > router_tech()->nlayers) {
    strap_error("layer:%s is not defined.\n", text);
    return 0;
  }
  const int index = layer_routing_index(id);
  if (!index) strap_error("Layer:%s is not a routing layer.\n", Yreadpar_id2layer(id));
  return index;
}

}  // namespace

int icstrap_func(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) return strap_help();
  static const char *const kWords[] = {"area", nullptr};
  int index;
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &index) != TCL_OK) return TCL_ERROR;
  if (objc < 8) return strap_error("Not enough arguments to icconnect area command.\n");
  // Words 3 and 6 name what follows them and are not read.
  YRECT area;
  if (!strap_area(interp, objv[2], &area)) return TCL_ERROR;
  int lower = strap_layer(objv[4]);
  // The second layer is read only if the first was good, so a bad pair gives one message and
  // testing upper alone covers both failures.
  int upper = lower ? strap_layer(objv[5]) : 0;
  if (!upper) return TCL_ERROR;
  const int net = ICnet_tcl_parse(interp, objv[7], 0);
  if (net < 1 || net > numnetsG) return strap_error("Could not find net:%s\n", Tcl_GetString(objv[7]));
  if (lower == upper) return strap_error("two layers are identical.  No routing needed.\n");
  // Equal layers have already returned, so lower < upper holds from here on: routing indexes 4 and
  // 2 reach the router as 2 and 4.
  if (lower > upper) std::swap(lower, upper);
  RouterVia *via = nullptr;
  int pins = 0;
  // Options follow the eight fixed words. The last of -pins and -routing wins, and via stays null
  // unless -via names one.
  for (int i = 8; i < objc; i++) {
    const char *w = Tcl_GetString(objv[i]);
    if (strcmp(w, "-via") == 0) {
      if (i + 1 >= objc) return strap_error("Missing via name for -via option\n");
      const char *name = Tcl_GetString(objv[++i]);
      if (!(via = router_via_named(name))) return strap_error("via:%s not found.\n", name);
    } else if (strcmp(w, "-pins") == 0) {
      pins = 1;
    } else if (strcmp(w, "-routing") == 0) {
      pins = 0;
    } else {
      strap_error("unknown option:%s\n", w);
    }
  }
  Tcl_ResetResult(interp);
  const int routed = strap_router(&area, lower, upper, net, via, pins);
  Tcl_Obj *answer = Tcl_NewBooleanObj(routed);
  // The answer is a list holding one boolean, and a 0 from the router still ends in TCL_OK.
  Tcl_SetObjResult(interp, Tcl_NewListObj(1, &answer));
  return TCL_OK;
}
