// The window's entry points that the driver and the engines call.  They do nothing while
// the window is closed, and they reach the drawing layer only through the
// calls the window installs when it opens, so that programs built without
// the window (the engines' own tests) link them alone.
#include "graphics.h"

WindowCalls window_callsG;
std::vector<char> layer_visibleG;

bool layer_visible(int id) {
  return id >= 0 && id < static_cast<int>(layer_visibleG.size()) && layer_visibleG[static_cast<size_t>(id)];
}

void init_graphics(int argc, char **argv, long window_id, Tcl_Interp *interp) {
  if (!graphicsG) return;
  if (window_callsG.open)
    window_callsG.open(argc, argv, window_id, interp);
  else
    graphicsG = 0;
}

void graphics_end(Tcl_Interp *interp) {
  if (graphicsG && window_callsG.close) window_callsG.close(interp);
}

void init_draw() {
  if (graphicsG && window_callsG.enable_drawing) window_callsG.enable_drawing();
}

void draw_current_state() {
  if (graphicsG && window_callsG.draw_state) window_callsG.draw_state();
}

void process_graphics() {
  if (window_callsG.wait) window_callsG.wait();
}

void tell_user_status(int busy) {
  if (graphicsG && window_callsG.status) window_callsG.status(busy);
}

void check_graphics() {
  if (graphicsG && window_callsG.events) window_callsG.events();
}

void graphics_add_inst(YINST *inst) {
  if (window_callsG.add_inst) window_callsG.add_inst(inst);
}

void graphics_remove_inst(YINST *inst) {
  if (window_callsG.remove_inst) window_callsG.remove_inst(inst);
}

void graphics_layer_control(int layer, int on) {
  if (graphicsG && layer >= 0 && layer < static_cast<int>(layer_visibleG.size()))
    layer_visibleG[static_cast<size_t>(layer)] = static_cast<char>(on ? 1 : 0);
}

int graphics_layer_state(int layer) { return graphicsG && layer_visible(layer) ? 1 : 0; }
