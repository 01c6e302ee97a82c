// Stand-ins for the areas of the router that are still to come: the grid
// router, the lazy router, rip-up, the rest of the
// verifier, core processing and the router's
// window.  The routing engines
// report that they are not there; the services the design input and the
// routing-file writer call leave the planes as they are.
// Each goes when its area lands.
#include <cstring>
#include <vector>

#include "driver.h"
#include "input.h"
#include "yhash.h"
#include "ymessage.h"

namespace {

constexpr const char *kGrid = "grid router";

}  // namespace

// ---- The grid router ----
int grNetRoute(int, int, RouteList *, unsigned *, ILLEGAL *, int, unsigned, YGPIN *, YGPIN *) {
  return not_available("grNetRoute", kGrid);
}
int grNetUnconnectedPins(int, int) { return not_available("grNetUnconnectedPins", kGrid); }
YHASH *grTraceNetRoutes(YNET *, int, int *, int) {
  not_available("grTraceNetRoutes", kGrid);
  return nullptr;
}
int grGlobalDetailRouter(int, int) { return not_available("grGlobalDetailRouter", kGrid); }
int grRipupNet(int, int, int, int, int, void *) { return not_available("grRipupNet", kGrid); }
void grBuildVerifyDatabase(int) { not_available("grBuildVerifyDatabase", kGrid); }
// Without the grid router there is no grid to free.
void grDeleteArea(int, const YRECT *, int) {}
void grRestoreGriddedNet(int) {}

// ---- Verification and the router's window ----
void graphics_remove_inst(YINST *) {}
// There is no window to show the busy and idle status in.
void tell_user_status(int) {}
void graphics_add_inst(YINST *) {}
// Without a window the drawing state of each layer is only remembered
// (every layer starts drawn).
namespace {
std::vector<char> layer_hiddenG;
}  // namespace
void graphics_layer_control(int layer, int on) {
  if (layer < 0) return;
  if (static_cast<size_t>(layer) >= layer_hiddenG.size()) layer_hiddenG.resize(static_cast<size_t>(layer) + 1, 0);
  layer_hiddenG[static_cast<size_t>(layer)] = !on;
}
int graphics_layer_state(int layer) {
  return layer < 0 || static_cast<size_t>(layer) >= layer_hiddenG.size() || !layer_hiddenG[static_cast<size_t>(layer)];
}

int wide_wire_keepouts(Tcl_Interp *, YTILEPLANE **, int, int) {
  not_available("wide_wire_keepouts", "wide-wire keepout extraction");
  return TCL_ERROR;
}
