// Taking routing out of the tile database: icdelete_net deletes the routing
// of one net or of all, icdelete_routing deletes or truncates the routing
// inside a rectangle, or deletes the routing that no pin reaches.
#include <algorithm>
#include <cstring>

#include "driver.h"
#include "repair.h"
#include "route.h"
#include "verify.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

constexpr const char *kDeleteNet = "icdelete_net";
constexpr const char *kDeleteRouting = "icdelete_routing";

int delete_net_help() {
  return print_help(
      kDeleteNet,
      {"Wrong # of args!\n", "icdelete_net [-thorough] [-all] <net>\n", " deletes routing associated with net.\n",
       " -thorough searches all of database for net.\n", " -all deletes all nets in the database.\n"});
}

int delete_routing_help() {
  static const char *const kLines[] = {
      "Wrong # of args!",
      "icdelete_routing [-noupdate] [-truncate] llx lly urx ury : deletes all routing within an area on all layers.",
      "icdelete_routing [-noupdate] [-truncate] llx lly urx ury layer : deletes all routing within an area on a given "
      "layer.  The optional -noupdate keyword omits a database update.  This is useful if many deletion commands are "
      "to be issued in a batch.  Afterwards, one needs to use `icrestore database` to update the database in one "
      "operation.  The -truncate option truncates the routing rather than deleting the entire geometry. Truncation "
      "will in generate create design rule violations but it useful for truncating IO signals.",
      "icdelete_routing -unconnected : deletes all routing which is not reachable from a pin.\n"};
  // The comparison is of pointers, not text: only the first entry of kLines is printed under the
  // routine's name, and the rest follow without it.
  for (const char *line : kLines) Ymessage_print3(YMSG_ERROR, line == kLines[0] ? kDeleteRouting : nullptr, "%s", line);
  return TCL_ERROR;
}

// Routing a deletion takes: tiles with data but no obstacles, insulators,
// pins or pure keepins.
bool deletable(const TILEDATA *d) { return !(d->flags & (TD_OBS | TD_PIN)) && d->flags != TD_KEEPIN; }

}  // namespace

// Options and the net may come in any order. A word that matches no option is taken as the net,
// and with several such words the last one counts.
int icdelete_net_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0) return delete_net_help();
  bool thorough = false, all = false, silent = false;
  int net = 0;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    // Four characters decide, the dash included, so "-tho" is enough and whatever follows it is
    // not looked at. "-ful" is a second spelling of the same option.
    if (strncmp(w, "-tho", 4) == 0 || strncmp(w, "-ful", 4) == 0)
      thorough = true;
    else if (strncmp(w, "-all", 4) == 0)
      all = true;
    else if (strncmp(w, "-silent", 4) == 0)
      silent = true;
    else if (strncmp(w, "-graphics", 4) == 0)
      silent = false;
    else if (!(net = net_index_word(interp, kDeleteNet, w, "Net:%d is out of bounds\n")))
      return TCL_ERROR;
  }
  // Gives the range check below a valid index when no net was named. The deletion itself receives
  // -1, which stands for all nets.
  if (all) net = 1;
  // Also catches a command without a net word, where net is still 0 and the message reads "Net:0
  // is out of bounds".
  if (net < 1 || net > numnetsG) {
    Ymessage_print2(YMSG_ERROR, kDeleteNet, "Net:%d is out of bounds\n", net);
    return TCL_ERROR;
  }
  // The status is raised here and lowered after the deletion, so any return added between the two
  // calls must lower it as well.
  if (!silent) tell_user_status(1);
  delete_net(all ? -1 : net, thorough);
  if (!silent) tell_user_status(0);
  return TCL_OK;
}

// Reads options up to the first other word, which starts the rectangle. It then clears the area
// layer by layer and rebuilds the contours at most once, at the end.
int icdelete_routing_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc > 1 && strcmp(argv[1], "-help") == 0) return delete_routing_help();
  bool update = true, unconnected = false, truncate = false, have_area = false;
  YRECT area{};
  int layer = 0;  // a layer index, 0 for all
  // The loop stops once the area is read, so options are seen only when they stand before the
  // coordinates.
  for (int i = 1; i < argc && !have_area; i++) {
    const char *w = argv[i];
    if (strncmp(w, "-noupdate", 4) == 0) {
      update = false;
      continue;
    }
    if (strncmp(w, "-unconnected", 4) == 0) {
      unconnected = true;
      continue;
    }
    if (strncmp(w, "-truncate", 4) == 0) {
      truncate = true;
      continue;
    }
    // argc - i counts the current word too, so exactly four words left are enough. A negative
    // coordinate such as -10 matches none of the option prefixes and arrives here as intended.
    if (argc - i < 4) {
      Ymessage_print(YMSG_ERROR, kDeleteRouting, "Missing coordinate arguments.\n");
      return TCL_ERROR;
    }
    double c[4];
    for (int k = 0; k < 4; k++)
      if (Tcl_GetDouble(interp, argv[i + k], &c[k]) != TCL_OK) return TCL_ERROR;
    for (double &v : c) v = Yscale_in(v);
    // Any two opposite corners will do: 10 5 2 8 becomes the rectangle from (2, 5) to (10, 8).
    area = {std::min(c[0], c[2]), std::min(c[1], c[3]), std::max(c[0], c[2]), std::max(c[1], c[3])};
    have_area = true;
    if (i + 4 < argc) {
      const int id = layer_word_id(argv[i + 4]);
      // The id must be checked before it indexes layer_index, because an unknown layer word gives
      // 0.
      if (id < 1 || id > router_tech()->nlayers) {
        Ymessage_print2(YMSG_ERROR, kDeleteRouting, "Layer [%s] is invalid or out of bounds\n", argv[i + 4]);
        return TCL_ERROR;
      }
      layer = router_tech()->layer_index[id];
    }
  }
  // This form covers the whole database, so an area, -truncate or -noupdate given with it has no
  // effect.
  if (unconnected) {
    clean_unconnected(0);
    return TCL_OK;
  }
  if (!have_area) {
    Ymessage_print(YMSG_ERROR, kDeleteRouting, "Boundary not given for deletion.\n");
    return TCL_ERROR;
  }
  const int first = layer ? layer : 1, last = layer ? layer : router_tech()->nlayers;
  bool changed = false;
  for (int l = first; l <= last; l++) {
    YTILEPLANE *plane = rtilesG[l];
    // A layer may have no tile plane. Skipping it here also skips the grid router's deletion for
    // that layer.
    if (!plane) continue;
    // The all-layer truncation works with the plane's own switch cleared.
    const unsigned char option = plane->flag;
    if (truncate && !layer) plane->flag = 0;
    // The call stands to the left of the || on purpose. With changed first, short-circuiting would
    // leave every layer after the first changed one uncleared.
    changed = tile_clear_area(plane, area, truncate, deletable) || changed;
    // The plane outlives this command, so its switch is put back before the next layer is handled.
    plane->flag = option;
    // In every mode but 1, the contour router, the grid's copy of the area is cleared too, whether
    // or not any tile changed.
    if (routerG != 1) grDeleteArea(0, &area, l);
  }
  // Rebuilding once after the loop serves all the layers. It is left out when nothing was removed,
  // or when -noupdate puts it off until a batch of deletions is done.
  if (changed && update && routerG == 1) convert_to_contours(nullptr);
  return TCL_OK;
}
