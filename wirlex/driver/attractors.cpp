// The net command's attractors (areas that draw a net's route, given as
// rectangles or as the shapes of an instance pin) and a net's own router.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "driver.h"
#include "quaddle.h"
#include "records.h"
#include "rules.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ystring.h"
#include "ystructure.h"

namespace {

// Handles three subcommands about single nets, backed by two hash tables whose key is the net
// number cast to a pointer. The attractor commands parse their words, then add to, empty or list a
// net's records in attractor_htableG; the router command keeps a mode number per net in
// router_htableG. Both tables are created on the first insertion and freed when the last entry
// goes, so a null table means that no net has an entry, and the code tests for null before each
// use.
const void *key(int net) { return reinterpret_cast<const void *>(static_cast<intptr_t>(net)); }

// The attractor table keeps any number of records under one net.
void add_attractor(int net, const YRECT &rect, int layer) {
  if (!attractor_htableG) {
    attractor_htableG = Yhash_init_integer(std::max(numnetsG / 10, 10));
    // Clearing the unique flag lets a second area for the net sit beside the first.
    attractor_htableG->flags &= ~YHASH_UNIQUE;
  }
  auto *a = YCALLOC(1, MazeAttractor);
  a->rect = rect;
  a->data = tiledata(TD_PIN, layer, net);
  Yhash_insert(attractor_htableG, key(net), a);
}

void delete_attractors(int net) {
  // Each Yhash_delete call takes out one record, so the loop runs until the net has none left.
  // Only the record itself is freed; its data pointer came from tiledata() and is left alone.
  if (!attractor_htableG) return;
  while (auto *a = static_cast<MazeAttractor *>(Yhash_delete(attractor_htableG, key(net)))) Ymalloc_free(a);
  if (Yhash_get_size(attractor_htableG) == 0) {
    Yhash_free(attractor_htableG);
    attractor_htableG = nullptr;
  }
}

void report_attractors(Tcl_Interp *interp, int net) {
  if (!attractor_htableG) return;
  // Yhash_find starts the walk and Yhash_find_again carries it on, so the table must not change
  // inside the loop. Each record becomes one list element such as "{0 0 10 5} layer".
  for (auto *a = static_cast<MazeAttractor *>(Yhash_find(attractor_htableG, key(net))); a;
       a = static_cast<MazeAttractor *>(Yhash_find_again(attractor_htableG, key(net)))) {
    const double corners[] = {a->rect.x1, a->rect.y1, a->rect.x2, a->rect.y2};
    std::string text = "{";
    for (double c : corners) {
      char buffer[64];
      // The text holds just the opening brace before the first number, so a length above 1 means
      // that a separating space is due.
      if (text.size() > 1) text += ' ';
      text += Yscale_out_string(buffer, c, 0);
    }
    text += "} ";
    // Layer 0 marks an area that was given without a layer, and it is listed as "0".
    text += a->data->layer ? router_layer_name(a->data->layer) : "0";
    Tcl_AppendElement(interp, text.c_str());
  }
}

bool is_delete(Tcl_Obj *word) { return Ystricmp(Tcl_GetString(word), "delete") == 0; }

// Returns TCL_ERROR so that a handler can report and leave in one statement.
int fail(const char *message) {
  Ymessage_print2(YMSG_ERROR, "icnet", "%s", message);
  return TCL_ERROR;
}

}  // namespace

int net_attractor(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3 || objc > 5) return fail("Improper arguments to icnet attractor command.\n");
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  // Three words only list the areas, a fourth is either "delete" or an area, and a fifth names the
  // layer of that area. After a delete the report adds nothing, because the net's records are
  // gone.
  if (objc >= 4 && is_delete(objv[3])) {
    delete_attractors(net);
  } else if (objc >= 4) {
    int count;
    Tcl_Obj **words;
    if (Tcl_ListObjGetElements(interp, objv[3], &count, &words) != TCL_OK) return TCL_ERROR;
    if (count != 4) return fail("Improper attractor area specified.\n");
    double c[4];
    for (int i = 0; i < 4; i++)
      if (Tcl_GetCoordinateFromObj(interp, words[i], &c[i]) != TCL_OK) return TCL_ERROR;
    // Opposite corners may come in either order: {10 0 0 5} is stored as 0 0 10 5.
    YRECT rect{std::min(c[0], c[2]), std::min(c[1], c[3]), std::max(c[0], c[2]), std::max(c[1], c[3])};
    int layer = 0;
    if (objc == 5) {
      layer = net_layer_word(Tcl_GetString(objv[4]));
      if (layer < 0) return TCL_ERROR;
      if (layer == 0) return fail("attractor must be a routing layer.\n");
    }
    add_attractor(net, rect, layer);
  }
  report_attractors(interp, net);
  return TCL_OK;
}

int net_star(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 4) return fail("Improper arguments to icnet star command.\n");
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  if (is_delete(objv[3])) {
    delete_attractors(net);
    return TCL_OK;
  }
  int count;
  Tcl_Obj **words;
  if (Tcl_ListObjGetElements(interp, objv[3], &count, &words) != TCL_OK) return TCL_ERROR;
  if (count != 2) return fail("Improper star pin specified.\n");
  const char *inst_name = Tcl_GetString(words[0]), *pin_name = Tcl_GetString(words[1]);
  YINST *inst = Ystructure_inst_find(inst_name);
  if (!inst) {
    Ymessage_print2(YMSG_ERROR, "icnet", "Could not find instance specified:%s\n", inst_name);
    return TCL_ERROR;
  }
  YGPIN *pin = find_inst_pin(inst, pin_name);
  if (!pin) {
    Ymessage_print2(YMSG_ERROR, "icnet", "Could not find instance pin:%s\n", pin_name);
    return TCL_ERROR;
  }
  auto *rpin = static_cast<RouterGpin *>(pin);
  for (int i = 1; i <= rpin->ntiles; i++) {
    const PinTile &tile = rpin->tiles[i];
    // The tiles are numbered from 1. Those without data or on a layer above the routing layers are
    // passed over, and the rest become separate attractors on their own layers.
    if (tile.data && tile.data->layer <= router_tech()->nrouting) add_attractor(net, tile.rect, tile.data->layer);
  }
  return TCL_OK;
}

int net_userouter(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3 || objc > 4) return fail("Improper arguments to icnet userouter command.\n");
  int net = net_word(interp, objv[2]);
  if (!net) return TCL_ERROR;
  if (objc == 4) {
    static const std::pair<const char *, int> kModes[] = {
        {"auto", 4}, {"contour", 1}, {"semigridless", 3}, {"gridded", 2}};
    const char *word = Tcl_GetString(objv[3]);
    int mode = 0;
    // Three letters are enough to select a mode, so "grid" gives 2, and the first match wins.
    for (const auto &[name, m] : kModes)
      if (!mode && Ystrnicmp(word, name, 3) == 0) mode = m;
    if (!mode) {
      Ymessage_print2(YMSG_ERROR, "icnet", "Unknown router:%s\n", word);
      return TCL_ERROR;
    }
    // The old entry goes first, so the net never has two, and "auto" needs nothing more than this
    // removal.
    if (router_htableG) {
      Yhash_delete(router_htableG, key(net));
      if (Yhash_get_size(router_htableG) == 0) {
        Yhash_free(router_htableG);
        router_htableG = nullptr;
      }
    }
    // A mode equal to the global one is not stored, so such a net follows routerG if that changes
    // later.
    if (mode != 4 && mode != routerG) {
      if (!router_htableG) router_htableG = Yhash_init_integer(4);
      Yhash_insert(router_htableG, key(net), reinterpret_cast<void *>(static_cast<intptr_t>(mode)));
    }
  }
  // The mode number is itself the stored pointer value, so nothing has to be freed. No entry reads
  // as 0, which falls back to routerG.
  int mode = router_htableG ? static_cast<int>(reinterpret_cast<intptr_t>(Yhash_find(router_htableG, key(net)))) : 0;
  Tcl_AppendResult(interp, router_mode_name(mode ? mode : routerG), nullptr);
  return TCL_OK;
}
