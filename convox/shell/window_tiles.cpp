// The window's questions about the tile database of edit mode: every tile
// under a point, and the solid ones.
#include <cstring>
#include <string>

#include "layout.h"
#include "pictrel.h"
#include "shell.h"
#include "window.h"
#include "yscale.h"

namespace {

// Returns a string with its own storage, so several results can be joined in one expression after
// the local buffer is gone.
std::string user(double v) {
  char text[64];
  return Yscale_out_string(text, v, 0);
}

// Expects the coordinates in argv[1] and argv[2]. Both are parsed before either is scaled, and on
// failure Tcl's message stays in the interpreter for the caller to return.
bool read_point(Tcl_Interp *interp, const char **argv, double *x, double *y) {
  if (Tcl_GetDouble(interp, argv[1], x) != TCL_OK || Tcl_GetDouble(interp, argv[2], y) != TCL_OK) return false;
  *x = Yscale_in(*x), *y = Yscale_in(*y);
  return true;
}

// Lists one tile for each visible layer, empty ones included, whereas pick_tile_cmd() skips those.
// For a point in empty space the answer looks like "{LOC {5 7}" followed by " {LAYER 2 {0 0 10 10}
// SPACE}" and a closing brace.
int tell_tile_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 3) {
    Ymessage_print2(YMSG_ERROR, "ictell_tile", "Wrong # of args!\n");
    Ymessage_print2(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "ictell_tile xpos ypos - returns all tiles under the given point.\n");
    return TCL_ERROR;
  }
  if (!tilesG) {
    Ymessage_print2(YMSG_ERROR, "ictell_tile", "Must be in edit mode.\n");
    Tcl_SetResult(interp, const_cast<char *>("Must be in edit mode.\n"), TCL_STATIC);
    return TCL_ERROR;
  }
  double x, y;
  if (!read_point(interp, argv, &x, &y)) return TCL_ERROR;
  std::string text = "{LOC {" + user(x) + " " + user(y) + "}\n";
  // Layers count from 1, and planes is indexed by the layer number itself. A routing_draw_mode of
  // 0 leaves just the LOC part.
  for (int layer = 1; routing_draw_mode != 0 && layer <= tilesG->layers; layer++) {
    if (!graphics_layer_state(layer)) continue;
    YTILE *tile = Ytile_find(tilesG->planes[layer], x, y);
    if (!tile) continue;
    YRECT r;
    Ytile_rect_orient(tilesG->planes[layer], tile, &r);
    // A tile without data is free space, so its kind can be read only after this test.
    text += " {LAYER " + std::to_string(layer) + " {" + user(r.x1) + " " + user(r.y1) + " " + user(r.x2) + " " + user(r.y2) +
            "} " + (tile->data ? tile_kind_name(static_cast<tile_data *>(tile->data)->kind) : "SPACE") + "} \n";
  }
  text += "}\n\n";
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), -1));
  return TCL_OK;
}

int pick_tile_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 3) {
    Ymessage_print2(YMSG_ERROR, "icpick_tile", "Wrong # of args!\n");
    Ymessage_print2(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "icpick_tile xpos ypos [layer] - returns the solid tile under the given point.\n");
    Ymessage_print2(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "If the optional layer argument is given it returns only the given layer.\n");
    return TCL_ERROR;
  }
  // Zero stands for all layers, which works because a requested layer must be at least 1.
  int only = 0;
  if (argc == 4) {
    if (Tcl_GetInt(interp, argv[3], &only) != TCL_OK) return TCL_ERROR;
    // Without a tile database the layer count is 0, so a requested layer is refused as out of
    // bounds before the edit mode test below is reached.
    const int layers = tilesG ? tilesG->layers : 0;
    if (only < 1 || only > layers) {
      Ymessage_print2(YMSG_ERROR, "icpick_tile", "Layer:%d out of bounds.\n", only);
      return TCL_ERROR;
    }
  }
  if (!tilesG) {
    Ymessage_print2(YMSG_ERROR, "icpick_tile", "Not in the Edit mode.  Please enter Edit Mode.\n");
    return TCL_ERROR;
  }
  double x, y;
  if (!read_point(interp, argv, &x, &y)) return TCL_ERROR;
  std::string text;
  // One loop serves both cases: layer 3 alone runs from 3 to 3, and no layer with four present
  // runs from 1 to 4. A hidden layer is skipped even when it was asked for by number.
  for (int layer = only ? only : 1; layer <= (only ? only : tilesG->layers); layer++) {
    if (!graphics_layer_state(layer)) continue;
    YTILE *tile = Ytile_find(tilesG->planes[layer], x, y);
    if (!tile || !tile->data) continue;
    YRECT r;
    Ytile_rect_orient(tilesG->planes[layer], tile, &r);
    // Entries after the first get a leading space, so the answer reads as a Tcl list. If nothing
    // solid lies under the point it is empty, still with TCL_OK.
    text += text.empty() ? "{" : " {";
    text += user(r.x1) + " " + user(r.y1) + " " + user(r.x2) + " " + user(r.y2) + " " +
            tile_kind_name(static_cast<tile_data *>(tile->data)->kind) + " layer " + std::to_string(layer) + "}";
  }
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), -1));
  return TCL_OK;
}

}  // namespace

// Without an argument this only reports the mode, as "1" or "0".
int draw_editmode_option(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc >= 3) {
    int on;
    if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
    gmodeG = on ? gmodeG | GMODE_EDIT : gmodeG & ~GMODE_EDIT;
    // The old tiles go whichever way the mode is switched, and before new ones are made. Setting
    // the mode on again therefore rebuilds them from the current design.
    free_tile_database();
    // On the ports' own coordinates: on the default epsilon grid, pins
    // narrower than it would vanish and the others grow.
    if (on && gc_object_init()->context == GC_DESIGN && numinstsG > 0) convert_to_exact_tiledata(nullptr, 0, 1);
    ICforceRedraw();
  }
  // The answer comes from the mode flag, not from whether tiles were built: edit mode with no
  // instances still gives "1".
  Tcl_SetResult(interp, const_cast<char *>((gmodeG & GMODE_EDIT) ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

void register_tile_commands(Tcl_Interp *interp) {
  create_cmd(interp, "ictell_tile", tell_tile_cmd, nullptr, nullptr);
  create_cmd(interp, "icpick_tile", pick_tile_cmd, nullptr, nullptr);
}
