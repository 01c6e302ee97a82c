// Cost regions: icregion adds a rectangle inside which the maze router
// takes layer settings of its own, and names the region under a point;
// each region's own command icregion<N> edits or deletes it.
#include <cstring>
#include <string>

#include "driver.h"
#include "quaddle.h"
#include "yrules.h"

namespace {

// Keeps rectangles with their own routing costs as tiles of the plane cost_areasG, where each
// region's tiles point at its record. Adding a region copies the technology's layer settings into
// a new record, lays it into the plane and creates a Tcl command that carries the record as its
// client data. That command then edits the copy, so the technology's own tables stay as they are.
// Deletion has to clear the tiles first and remove the command second, since removing the command
// frees the record.
constexpr const char *kRoutine = "icregion";

// A region: the settings the maze router swaps in first, then its number
// and rectangle.
struct COSTREGION : COSTAREA {
  // Forms the command's name, and is how icregion find gets from a tile back to that name.
  int number;
  double x1, y1, x2, y2;
};

int region_countG;  // regions made in this run; numbers are never reused

template <typename T>
T *copy_vector(const T *from, int n) {
  // One slot more than n, as the vectors count from 1. The parentheses zero them, so slot 0 is 0,
  // and a missing source gives a vector of zeros.
  T *to = new T[n + 1]();
  if (from)
    for (int i = 1; i <= n; i++) to[i] = from[i];
  return to;
}

std::string region_name(int number) { return "icregion" + std::to_string(number); }

// A list of `count` coordinates, in internal units; TCL_ERROR after the
// message (the splitting message, or the count message with %d).
int read_points(Tcl_Interp *interp, Tcl_Obj *list, int count, const char *split_message, const char *count_message,
                double *out) {
  // The items belong to the list object, so unlike the block of a split string they are not freed
  // here.
  Tcl_Obj **items;
  int n;
  if (Tcl_ListObjGetElements(interp, list, &n, &items) != TCL_OK) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "%s", split_message);
    return TCL_ERROR;
  }
  if (n != count) {
    Ymessage_print2(YMSG_ERROR, kRoutine, count_message, n);
    return TCL_ERROR;
  }
  for (int i = 0; i < n; i++)
    if (Tcl_GetCoordinateFromObj(interp, items[i], &out[i]) != TCL_OK) return TCL_ERROR;
  return TCL_OK;
}

// The layer word of a region's subcommand: its layer id, 0 after the
// message.
int region_layer(int objc, Tcl_Obj *const objv[], const char *subcommand) {
  // The layer is the third word, after the command and its subcommand.
  if (objc < 3) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "wrong number of arguments to the %s subcommand.\n", subcommand);
    return 0;
  }
  const char *word = Tcl_GetString(objv[2]);
  int id = layer_word_id(word), layers = router_tech()->nlayers;
  if (id < 1 || id > layers) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "layer [%s] is invalid or out of bounds #layers:%d\n", word, layers);
    return 0;
  }
  return id;
}

void answer_directions(Tcl_Interp *interp, int bits) {
  // The first character of the text is left out of the answer. Tcl copies the rest, so the local
  // string may go away afterwards.
  std::string text = direction_text(bits);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str() + 1, -1));
}

// With a list of directions it sets them, without one it only asks; both ways end in the direction
// now in force. The words are all decoded before the region is touched, so an unknown one changes
// nothing.
int direction(COSTREGION *region, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  int id = region_layer(objc, objv, "direction");
  if (!id) return TCL_ERROR;
  int index = layer_routing_index(id);
  if (objc >= 4) {
    if (!index) {
      // Refused, and said so to the script as well.
      Ymessage_print2(YMSG_ERROR, "iclayers", "cannot change direction of non-routing layer.\n");
      return TCL_ERROR;
    }
    Tcl_Obj **words;
    int count, bits = 0;
    if (Tcl_ListObjGetElements(interp, objv[3], &count, &words) != TCL_OK) return TCL_ERROR;
    for (int i = 0; i < count; i++) {
      int b = direction_bits(Tcl_GetString(words[i]));
      if (b < 0) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "unknown direction:%s\n", Tcl_GetString(words[i]));
        return TCL_ERROR;
      }
      bits += b;
    }
    // Read before it is overwritten, because the contour update needs the former orientation as
    // well as the new one.
    int old = region->direction[index];
    region->direction[index] = bits;
    // The low four bits hold the orientations. If none is set, as with an empty list, the layer is
    // closed inside the region.
    region->disabled[index] = (bits & 0xf) == 0;
    if (bits & YDIR_MINIMAL) region->wrongway_cost[index] = 100.0;
    update_contour_direction(index, old & 0xf, bits);
  }
  // A layer without a routing index has no slot in the region, so its direction is read from the
  // rules instead.
  answer_directions(interp, index ? region->direction[index] : Yreadpar_layer_direction(router_layer_name(id)));
  return TCL_OK;
}

int layer(COSTREGION *region, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  int id = region_layer(objc, objv, "layer");
  if (!id) return TCL_ERROR;
  int index = layer_routing_index(id);
  // A non-routing layer has no cost in the region; the command succeeds with no answer and does
  // not look at a multiplier.
  if (!index) return TCL_OK;
  if (objc >= 4) {
    double multiplier;
    if (Tcl_GetDoubleFromObj(interp, objv[3], &multiplier) != TCL_OK) return TCL_ERROR;
    // Zero is allowed, only values below it are refused. The check comes before the store, so a
    // refused value leaves the old cost.
    if (multiplier < 0) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "costMultiplier may not be negative:%s\n", Tcl_GetString(objv[3]));
      return TCL_ERROR;
    }
    region->layer_cost[index] = multiplier;
  }
  Tcl_SetObjResult(interp, Tcl_NewDoubleObj(region->layer_cost[index]));
  return TCL_OK;
}

// Turns the region's tiles back into space, looking again after each
// change since a deletion reshapes the tiles round it; the plane goes with
// its last region.
void remove_region(COSTREGION *region) {
  YRECT area = {region->x1, region->y1, region->x2, region->y2};
  for (bool changed = true; changed;) {
    changed = false;
    for (YTILE *t = Ytile_enumerate(cost_areasG, &area, nullptr); t; t = Ytile_enumerate(cost_areasG, &area, t))
      if (t->data == region) {
        Ytile_delete(cost_areasG, t);
        changed = true;
        break;
      }
  }
  // Looks over the whole plane this time: a single tile that still belongs to a region keeps it
  // alive.
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (YTILE *t = Ytile_enumerate(cost_areasG, &all, nullptr); t; t = Ytile_enumerate(cost_areasG, &all, t))
    if (t->data) return;
  Ytile_free(cost_areasG);
  // The null is what makes find report that no area is defined, and what makes the next add start
  // a new plane.
  cost_areasG = nullptr;
}

// Serves the commands of all regions; the client data tells which region is meant.
int region_objfunc(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "\nAdditional Commands:\n");
    return print_named_help(nullptr, kRoutine,
                              {"%s# delete - delete a cost area.",
                               "%s# direction <LAYER> [direction] where direction is the layer routing orientation "
                               "specified in the iclayers command."});
  }
  auto *region = static_cast<COSTREGION *>(data);
  if (!region) {
    Ymessage_print2(YMSG_ERROR, nullptr, "region data is NULL.\n");
    return TCL_ERROR;
  }
  // The tests on which go by position in this list. Tcl accepts unique abbreviations, so "l" means
  // layer, while "d" fits both delete and direction and is an error. The table is static because
  // Tcl remembers its address in the word object.
  static const char *const kWords[] = {"delete", "direction", "layer", nullptr};
  int which;
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &which) != TCL_OK) return TCL_ERROR;
  if (which == 1) return direction(region, interp, objc, objv);
  if (which == 2) return layer(region, interp, objc, objv);
  remove_region(region);
  // The record goes with the command (free_region).
  Tcl_DeleteCommand(interp, region_name(region->number).c_str());
  return TCL_OK;
}

// Tcl calls this when the region's command is deleted. The four vectors come from copy_vector,
// hence delete[].
void free_region(ClientData data) {
  auto *region = static_cast<COSTREGION *>(data);
  delete[] region->disabled;
  delete[] region->layer_cost;
  delete[] region->wrongway_cost;
  delete[] region->direction;
  delete region;
}

int add(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "wrong number of arguments to the add subcommand.\n");
    return TCL_ERROR;
  }
  double c[4];
  if (read_points(interp, objv[2], 4, "trouble splitting points.\n",
                  "number of coordinates specified:%d does not equal 4.\n", c) != TCL_OK)
    return TCL_ERROR;
  // Wants x1 < x2 and y1 < y2, so {0 0 10 5} passes, while {10 0 0 5} and areas without width or
  // height are refused. Being written as a negated "less than", it turns away NaN too.
  if (!(c[0] < c[2]) || !(c[1] < c[3])) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Improperly specified area.\n");
    return TCL_ERROR;
  }
  RouterTech *t = router_tech();
  // The plane is made with the first region, after all checks, so a refused add never leaves an
  // empty one behind.
  if (!cost_areasG) cost_areasG = _Ytile_init(nullptr, 0, 0, 0);
  auto *region = new COSTREGION{};
  region->disabled = copy_vector(t->layer_disabled, t->nrouting);
  region->layer_cost = copy_vector(t->layer_cost, t->nrouting);
  region->wrongway_cost = copy_vector(t->wrongway_cost, t->nrouting);
  // Directions are kept for all layers, the three vectors above only for the routing layers. Being
  // copies, they do not follow later changes to the technology.
  region->direction = copy_vector(t->direction, t->nlayers);
  region->number = ++region_countG;
  region->x1 = c[0], region->y1 = c[1], region->x2 = c[2], region->y2 = c[3];
  YRECT r = {c[0], c[1], c[2], c[3]};
  Ytile_add(cost_areasG, &r, region);
  const std::string name = region_name(region->number);
  // From here on the record belongs to the command, which hands it to free_region when it is
  // deleted.
  Tcl_CreateObjCommand(interp, name.c_str(), region_objfunc, region, free_region);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(name.c_str(), -1));
  return TCL_OK;
}

int find(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "wrong number of arguments to the find subcommand.\n");
    return TCL_ERROR;
  }
  // Having no plane at all is an error, whereas a point outside the regions succeeds with an empty
  // answer.
  if (!cost_areasG) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "No cost area defined.  All costs are universally defined.\n");
    return TCL_ERROR;
  }
  double p[2];
  if (read_points(interp, objv[2], 2, "trouble splitting point.\n",
                  "number of coordinates specified:%d does not equal two.\n", p) != TCL_OK)
    return TCL_ERROR;
  YTILE *tile = Ytile_find(cost_areasG, p[0], p[1]);
  auto *region = static_cast<COSTREGION *>(tile ? tile->data : nullptr);
  // The answer is the name of the region's own command, so a script can call it directly to edit
  // what lies below the point.
  Tcl_SetObjResult(interp, Tcl_NewStringObj(region ? region_name(region->number).c_str() : "", -1));
  return TCL_OK;
}

}  // namespace

int icregion_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "\nAdditional Commands:\n");
    return print_named_help(nullptr, kRoutine,
                              {"%s add {x1 y1 x2 y2} - add a cost region to design.",
                               "%s find {x y} - cost object below point."});
  }
  static const char *const kWords[] = {"add", "find", nullptr};
  int which;
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &which) != TCL_OK) return TCL_ERROR;
  // Only two words are in the list, so any index other than 0 is find.
  return which == 0 ? add(interp, objc, objv) : find(interp, objc, objv);
}
