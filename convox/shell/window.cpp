// The translator's window: opening it on the drawing layer, the state every
// window function shares (mode bits, the graphics context record, the layer
// display table) and the services the rest of the translator calls whether
// or not a window is open; the redraw that dispatches on the context.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "iclayer_color.h"
#include "pictrel.h"
#include "quaddle.h"
#include "sdf.h"
#include "shell.h"
#include "yprogram.h"
#include "yrules.h"
#include "yrules_store.h"
#include "window.h"

unsigned gmodeG, gmode2G;
int draw_labelG;
int routing_draw_mode = 2;

namespace {

GraphicsContext *contextS;
std::vector<int> layer_visibleS;  // by layer id, 1-based
double draw_areaS[4] = {-1000, -1000, 1000, 1000};

void transcript_hook(const char *text, int, void *) {
  if (gmodeG & GMODE_OPEN) Tk_transcript("%s", text);
}

}  // namespace

// The window closes unless the user chose to go on.  The context record is
// emptied in place, never freed: the window's commands hold it, and after
// "continue" they go on using it.
int graphics_abort(int code) {
  if (!(gmodeG & GMODE_OPEN)) return 0;
  if (contextS) {
    if (contextS->context == GC_TILEMAP) free_tilemap(static_cast<TileMap *>(contextS->object));
    *contextS = GraphicsContext{};
  }
  const int answer = ICabort_graphics(code);
  if (answer == 76) return 76;
  gmodeG &= ~GMODE_OPEN;
  graphics_startedG = 0;
  return answer == 77 ? 77 : 0;
}
namespace {

void exit_window(int code) { graphics_abort(code); }

int display_mode(unsigned shown) {
  if (!(gmodeG & shown)) return PARA_DRAW_OFF;
  if (!(gmodeG & (shown << 1))) return PARA_DRAW_OUTLINE;
  return (gmodeG & (shown << 2)) ? PARA_DRAW_BORDER : PARA_DRAW_SOLID;
}

}  // namespace

GraphicsContext *gc_object_init() {
  if (!contextS) contextS = new GraphicsContext;
  return contextS;
}

int graphics_opened() { return (gmodeG & GMODE_OPEN) ? 1 : 0; }

namespace {
// Layers read after the table was made are shown.
bool layer_in_table(int layer) {
  if (!graphics_opened() || layer < 1) return false;
  if (layer >= static_cast<int>(layer_visibleS.size()) && Yrules_treeG && layer <= Yreadpar_numlayers())
    layer_visibleS.resize(static_cast<size_t>(layer) + 1, 1);
  return layer < static_cast<int>(layer_visibleS.size());
}
}  // namespace

int graphics_layer_state(int layer) { return layer_in_table(layer) ? layer_visibleS[static_cast<size_t>(layer)] : 0; }

void graphics_layer_control(int layer, int state) {
  if (!layer_in_table(layer)) return;
  layer_visibleS[static_cast<size_t>(layer)] = state;
  ICforceRedraw();
}

double *graphics_draw_area() { return draw_areaS; }

// Before any technology is read there are no layers (and nothing to colour).
void graphics_layer_table_reset() {
  layer_visibleS.assign(static_cast<size_t>(Yrules_treeG ? std::max(Yreadpar_numlayers(), 0) : 0) + 1, 1);
  if (graphics_opened() && Yrules_treeG) IClayer_color_update();
}

void tell_user_status(int busy) {
  if (!graphics_opened()) return;
  ICset_status(busy ? 2 : 0);
  ICcheckMouse(0);
}

void draw_the_data(double *) {
  if (!graphics_opened()) return;
  ICstartFrame();
  double view[4];
  const bool full = ICisFullView(view);
  const int context = gc_object_init()->context;
  if (context == GC_DESIGN) draw_design(full ? nullptr : view);
  if (context == GC_TILEMAP) draw_tilemap(static_cast<TileMap *>(gc_object_init()->object), tilemap_swapped);
  if (context == GC_SIZER) sizer_draw(routing_draw_mode);
  if (context == GC_GDS2) draw_gds_view(*gc_object_init());
  if (context == GC_PARASITICS) {
    ParaDrawSettings settings{gmode2G, display_mode(GMODE_ROUTING), display_mode(GMODE_KEEPOUTS),
                              display_mode(GMODE_PORTS), graphics_layer_state};
    draw_parasitics(settings, full ? nullptr : view);
  }
  draw_current_violation();
  ICflushFrame();
}

void redraw_now() {
  draw_the_data(nullptr);
  ICflushFrame();
  ICcheckExposure();
}

int dialogue_cannot_ask(Tcl_Interp *interp) {
  Tcl_SetResult(interp, const_cast<char *>("Must abort command."), TCL_STATIC);
  return TCL_ERROR;
}

void graphics_default_modes() {
  gmodeG |= GMODE_FAST | GMODE_BOUNDARY;
  gmodeG &= ~(GMODE_PORTS | (GMODE_PORTS << 1) | GMODE_KEEPOUTS | (GMODE_KEEPOUTS << 1) | GMODE_EDIT | GMODE_SBOUNDARY);
  draw_labelG = 0;
  routing_draw_mode = 2;
}

void graphics_open_modes() { gmodeG |= GMODE_OPEN | GMODE_SINGLE_NET | GMODE_GDS_LAYERS; }

int open_graphics(Tcl_Interp *interp, int argc, char **argv) {
  if (graphics_opened()) return 0;
  // Without a display the session goes on headless.
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    Ymessage_print(YMSG_WARNING, "initgraphics", "Can't get DISPLAY environment variable for display.  Aborting graphics...\n");
    return 1;
  }
  const char *script = kiboeditG ? "kiboedit.tcl" : "translate.tcl";
  gc_object_init();
  graphics_default_modes();
  register_window_commands(interp);
  Tcl_DeleteCommand(interp, "bgexec");
  // With the window the console is not the session's only input: the end
  // of a closed console (met as soon as the window's events are served)
  // closes the console alone, and the do file still runs.
  ICtcl_stdinExitAtEnd(0);
  if (!ICinitGraphics(argc, argv, script, draw_the_data, interp, nullptr, 0, 1)) {
    Ymessage_print(YMSG_ERROR, "initgraphics", "Aborting graphics.");
    Yprogram_exit(1);
  }
  Tcl_DeleteCommand(interp, "bgexec");
  graphics_open_modes();
  graphics_startedG = 1;
  Ymessage_func(transcript_hook, YMSGHOOK_GRAPHICS, nullptr, 0);
  Ycleanup_graphics(graphics_abort);
  Yprogram_exitFunction(exit_window);
  ICsetMode(IC_MODE_SCREEN);
  ICset_status(0);
  ICset_pause(1);
  ICcheckExposure();
  ICmenuEnable();
  ICsetwindow(0, 0, 10, 10, 1.0, 0);
  ICflushFrame();
  draw_areaS[0] = draw_areaS[1] = -1000;
  draw_areaS[2] = draw_areaS[3] = 1000;
  Tcl_DeleteCommand(interp, "icmenu");
  create_cmd(interp, "icmenu", ICmenu_continue_cmd, &wait_loopG, nullptr);
  graphics_layer_table_reset();
  offgrid_messages.limit = 10;
  draw_the_data(nullptr);
  return 0;
}
