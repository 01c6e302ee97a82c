// The router's window: opening and closing, the display state, the entry
// points the engines call, the world window and the order of one drawing
// pass, and the wait loop.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics.h"
#include "iclayer_color.h"
#include "maze.h"
#include "pictrel.h"
#include "pins.h"
#include "quaddle.h"
#include "records.h"
#include "verify.h"
#include "ymessage.h"
#include "ymst.h"
#include "yprogram.h"
#include "yquad.h"
#include "yrules.h"
#include "yscale.h"
#include "ystructure.h"

// Runs the router's window, from opening through redrawing to closing. The engines reach it
// through the table of calls filled in at the end. open_window sets up the drawing layer and sizes
// the per-layer vectors, then enable_drawing sets GM_ENABLED, without which draw_the_data returns
// at once. A pass takes its instances from inst_quadtree, which add_inst and remove_inst keep in
// step with the design. graphicsG guards the entry points: once a failed opening or a close clears
// it, they do nothing with the window.
unsigned gmodeG, gmode2G;
int routing_draw_mode, plane_draw_mode, space_draw_mode;
unsigned drawn_celltypes = ~0u;
int instance_detail_color = 2;
YINST *selected_inst;
YQUADRECT *inst_quadtree;
std::vector<double> layer_width, layer_zbase, layer_ztop;

namespace {

// Stays -1 until get_max_pin first runs with nets present; the count is then kept and not made
// again.
int max_pin_count = -1;
Tcl_Interp *window_interpG;

void inst_box(YRECT *out, void *data, void *) {
  Ystructure_inst_boundary(static_cast<YINST *>(data), &out->x1, &out->y1, &out->x2, &out->y2);
}

}  // namespace

// Frees the old tree first, so a repeated call leaks nothing. Empty slots and instances without a
// model stay out of the tree, so area queries don't return them.
void graphics_rebuild_instances() {
  if (inst_quadtree) Yquadrect_free(inst_quadtree);
  inst_quadtree = Yquadrect_init(inst_box, nullptr);
  for (int i = 1; i <= numinstsG; i++)
    if (instarrayG[i] && instarrayG[i]->model) Yquadrect_add(inst_quadtree, instarrayG[i]);
}

namespace {

void transcript_hook(const char *text, int, void *) { Tk_transcript("%s", text); }

// The cleanup hook hands back closegraphics' answer, so 76 and 77 reach its caller; the exit hook
// has nobody to tell and drops it.
int cleanup_hook(int code) { return closegraphics(code); }
void exit_hook(int code) { closegraphics(code); }

// The window commands and the defaults of every opening.
void pre_init(Tcl_Interp *interp) {
  register_window_commands(interp);
  // The mode bits are or-ed in, so bits set before the opening survive, while the three draw modes
  // and the detail colour are overwritten by each opening.
  gmodeG |= GM_DEFAULTS;
  gmode2G |= GM2_INST_KEEPOUTS;
  routing_draw_mode = ROUTING_EXPAND;
  space_draw_mode = SPACE_OFF;
  plane_draw_mode = DRAW_PLANE_OFF;
  instance_detail_color = 2;
}

int layer_count() { return Yreadpar_numlayers(); }

void refresh_widths() {
  // The size test makes this harmless before open_window has sized the vector: with no elements
  // the loop doesn't run. Layers that are not routing layers keep the width they had, 0 after an
  // opening.
  for (int i = 1; i <= layer_count() && i < static_cast<int>(layer_width.size()); i++)
    if (Yreadpar_id2type(i) & YLAYER_ROUTING) layer_width[i] = Yreadpar_width(Yreadpar_id2layer(i));
}

// The design's extent when no instance gives one: the rows' and pads'
// box is not kept, so the die is taken from the routing planes' contents.
bool die_extent(double *x1, double *y1, double *x2, double *y2) {
  YTILEPLANE **planes = rtilesG;
  RouterTech *t = router_tech();
  if (!planes || !t) return false;
  *x1 = *y1 = YTILE_MAX;
  *x2 = *y2 = -YTILE_MAX;
  // The box starts inside out, so the first accepted tile sets all four sides. If none is
  // accepted, x1 is still above x2 and the last line returns false.
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
  for (int i = 1; i <= t->nlayers; i++)
    for (YTILE *tile = planes[i] ? Ytile_enumerate(planes[i], &all, nullptr) : nullptr; tile;
         tile = Ytile_enumerate(planes[i], &all, tile)) {
      if (!tile->data) continue;
      Ytile_rect_orient(planes[i], tile, &r);
      // The plane's edge stitches (flat tiles far out) are not the design's.
      const double far = YTILE_MAX / 4;
      if (r.x1 >= r.x2 || r.y1 >= r.y2 || r.x1 <= -far || r.y1 <= -far || r.x2 >= far || r.y2 >= far) continue;
      *x1 = std::min(*x1, r.x1), *y1 = std::min(*y1, r.y1);
      *x2 = std::max(*x2, r.x2), *y2 = std::max(*y2, r.y2);
    }
  return *x1 <= *x2;
}

void show_status(int busy) {
  ICset_status(busy ? 2 : 0);
  ICcheckMouse(0);
}

void check_events() {
  // A pending interrupt turns this check into a full wait, so the call may not return until the
  // wait loop has ended.
  if (ICinterupt())
    wait_for_user();
  else
    ICcheckMouse(0);
}

void add_inst(YINST *inst) {
  if (inst_quadtree && inst) Yquadrect_add(inst_quadtree, inst);
  // Done even when there is no tree or no instance, since the port index doesn't depend on the
  // tree.
  port_index_forget();
}

void remove_inst(YINST *inst) {
  if (inst_quadtree && inst) _Yquadrect_delete(inst_quadtree, inst);
}

}  // namespace

// Turns a point of the model into a point of the design: orientations 0 to 3 only flip signs, 4 to
// 7 also swap the axes. With the instance at (100, 50) and the model point (3, 1), orientation 6
// gives (100 - 1, 50 + 3) = (99, 53), a quarter turn counterclockwise. An unlisted value is
// handled as 0.
void orient_point(double x, double y, int orient, double bx, double by, double *px, double *py) {
  switch (orient) {
    case 1: *px = x + bx, *py = y - by; break;
    case 2: *px = x - bx, *py = y + by; break;
    case 3: *px = x - bx, *py = y - by; break;
    case 4: *px = x - by, *py = y - bx; break;
    case 5: *px = x + by, *py = y + bx; break;
    case 6: *px = x - by, *py = y + bx; break;
    case 7: *px = x + by, *py = y - bx; break;
    default: *px = x + bx, *py = y + by; break;
  }
}

// Searches the array in order, so the cost grows with the design. Slots count from 1, which leaves
// 0 free to mean a null or unlisted instance.
int inst_index(const YINST *inst) {
  for (int i = 1; inst && i <= numinstsG; i++)
    if (instarrayG[i] == inst) return i;
  return 0;
}

std::vector<YINST *> instances_in(const YRECT &area) {
  std::vector<YINST *> found;
  if (!inst_quadtree) return found;
  // The last argument is 1 to start a search and 0 to go on with it. Collecting the hits first
  // lets draw_the_data add the pseudo instance and walk the same list once per layer.
  for (void *d = Yquadrect_enumerate(inst_quadtree, &area, 1); d; d = Yquadrect_enumerate(inst_quadtree, &area, 0))
    found.push_back(static_cast<YINST *>(d));
  return found;
}

// Switches only bit 0x4 and keeps the other display bits; a net number outside 1 to numnetsG is
// ignored.
void set_net_displayed(int net, bool on) {
  if (net < 1 || net > numnetsG) return;
  netarrayG[net]->display = static_cast<unsigned char>(on ? netarrayG[net]->display | 0x4 : netarrayG[net]->display & ~0x4);
}

// wait_for_user clears VMODE_SCRIPT_PLANES around its event loop, so a redraw asked for there gets
// the verification database unless an event sets the bit again.
YTILEPLANE **drawn_planes() { return (vmodeG & VMODE_SCRIPT_PLANES) ? rtilesG : verification_database(routerG); }

void open_window(int argc, char **argv, long window_id, Tcl_Interp *interp) {
  if (!graphicsG) return;
  // An empty DISPLAY counts as a missing one. This and the later failures clear graphicsG, so the
  // router carries on without a window.
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    Ymessage_print(YMSG_WARNING, "initGraphics", "Can't get DISPLAY environment variable for display.  Aborting graphics...\n\n");
    graphicsG = 0;
    return;
  }
  Tcl_DeleteCommand(interp, "bgexec");
  const Window parent = static_cast<Window>(window_id);
  if (parent && !ICwindow_exists(parent)) {
    Ymessage_print2(YMSG_ERROR, "initGraphics", "Window id %ld is not a window of the display.\n", window_id);
    Ymessage_print(YMSG_ERROR, "initGraphics", "Aborting graphics.\n");
    graphicsG = 0;
    return;
  }
  if (!ICinitGraphics(argc, argv, "wirlex.tcl", draw_the_data, interp, pre_init, parent, 1)) {
    Ymessage_print(YMSG_ERROR, "initGraphics", "Aborting graphics.\n");
    graphicsG = 0;
    return;
  }
  window_interpG = interp;
  // The drawing layer loads its packages again: the background command
  // stays out of the router's interpreter all the same.
  Tcl_DeleteCommand(interp, "bgexec");
  IClayer_color_update();
  Ycleanup_graphics(cleanup_hook);
  Yprogram_exitFunction(exit_hook);
  // Removing the hook before adding it keeps a second opening from printing each message twice.
  Ymessage_func_delete(transcript_hook);
  Ymessage_func(transcript_hook, YMSGHOOK_GRAPHICS, nullptr, 0);
  // Only a provisional view; set_window replaces it with the design's extent once enable_drawing
  // runs.
  ICsetwindow(0, 0, 10, 10, Yscale_in(1), Yscale_power());
  // The menu stays off until the commands and the per-layer vectors below exist.
  ICmenuDisable();
  // The command receives the address of wait_loopG, the flag on which wait_for_user loops.
  Tcl_CreateCommand(interp, "icmenu", ICmenu_continue_cmd, &wait_loopG, nullptr);
  ICeditCell_func(reinterpret_cast<Tcl_CmdProc *>(icmacro_func));
  Tcl_CreateCommand(interp, "icmacro", icmacro_func, nullptr, nullptr);
  // Layers count from 1, so each vector gets n + 1 elements and slot 0 goes unused.
  const int n = layer_count();
  layer_width.assign(static_cast<size_t>(n + 1), 0.0);
  layer_zbase.assign(static_cast<size_t>(n + 1), 0.0);
  layer_ztop.assign(static_cast<size_t>(n + 1), 0.0);
  layer_visibleG.assign(static_cast<size_t>(n + 1), 1);
  refresh_widths();
  for (int i = 0; i <= n; i++) layer_zbase[static_cast<size_t>(i)] = layer_ztop[static_cast<size_t>(i)] = i;
  ICmenuEnable();
}

void close_window(Tcl_Interp *interp) {
  if (!graphicsG) return;
  ICgraphics_close_temporarily(interp);
  graphicsG = 0;
  // If the close came from an event inside wait_for_user, this ends its loop, and with graphicsG
  // already 0 the closing messages there are skipped.
  wait_loopG = 0;
}

int graphics_opened() { return graphicsG ? 1 : 0; }

int get_max_pin() {
  if (max_pin_count < 0 && numnetsG > 0) {
    max_pin_count = 0;
    for (int i = 1; i <= numnetsG; i++) {
      int count = 0;
      for (YGPIN *p = netarrayG[i]->pins; p; p = p->netnext) count++;
      max_pin_count = std::max(max_pin_count, count);
    }
  }
  return max_pin_count;
}

void enable_drawing() {
  if (!graphicsG) return;
  gmodeG |= GM_ENABLED;
  set_window();
  for (int i = 1; i <= numnetsG; i++) set_net_displayed(i, true);
  Tcl_SetVar(window_interpG, "icnumnets", std::to_string(numnetsG).c_str(), TCL_GLOBAL_ONLY);
  // get_max_pin returns -1 while there are no nets, hence the floor of 1.
  Ymst_init(std::max(1, get_max_pin()));
  graphics_rebuild_instances();
  // Up to 10000 nets the layers are drawn in the full view too; from 10001 on draw_the_data leaves
  // them out there and shows them only when zoomed in.
  gmodeG = numnetsG <= 10000 ? gmodeG | GM_FULL_VIEW : gmodeG & ~GM_FULL_VIEW;
}

void set_window() {
  double x1 = 2251799813685248.0, y1 = x1, x2 = -x1, y2 = -x1;
  bool found = false;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    // Cover cells don't count towards the extent. The masked bits are stripped first, so a cover
    // cell that carries them is still recognised.
    if (!inst || !inst->model || (inst->model->type & ~MT_MASKED) == MT_COVERCELL) continue;
    const YBOUN *b = inst->model->boundary;
    const double x = std::trunc(inst->x), y = std::trunc(inst->y);
    for (int k = 1; b && k <= b->count; k++) {
      double px, py;
      orient_point(x, y, inst->orient, b->x[k], b->y[k], &px, &py);
      x1 = std::min(x1, px), y1 = std::min(y1, py), x2 = std::max(x2, px), y2 = std::max(y2, py);
      found = true;
    }
  }
  // A design without instances opens on its die, else on (0,0)-(10,10).
  // (0,0)-(10,10) in user units: ten database units would put a screen
  // pixel at a millionth of a micron and overflow the screen positions.
  if (!found && !die_extent(&x1, &y1, &x2, &y2)) x1 = 0, y1 = 0, x2 = 10.0 * Yscale_get(), y2 = x2;
  // The longer side sets one margin for all four sides. A design from (0, 0) to (1000, 400) gets a
  // margin of 100 and a window from (-100, -100) to (1100, 500).
  const double extent = std::trunc(std::max(x2 - x1, y2 - y1));
  const double margin = std::trunc(extent * 0.1);
  ICsetwindow(x1 - margin, y1 - margin, x2 + margin, y2 + margin, Yscale_get(), Yscale_power());
  refresh_widths();
  // The layers are stacked one margin apart, so the spacing follows the design's size: with a
  // margin of 100, layer 3 lies at 300. Base and top are equal here.
  for (size_t i = 1; i < layer_zbase.size(); i++) layer_zbase[i] = layer_ztop[i] = static_cast<double>(i) * margin;
}

void draw_the_data(double *) {
  if (!graphicsG || !(gmodeG & GM_ENABLED)) return;
  ICstartFrame();
  double view[4];
  const bool full = ICisFullView(view);
  YRECT area{view[0], view[1], view[2], view[3]};
  // A partial view is rounded outwards to whole units, so shapes on its edge are still found.
  if (!full) area = {std::floor(area.x1), std::floor(area.y1), std::ceil(area.x2), std::ceil(area.y2)};
  Ytile_rect_truncate_max(&area);
  std::vector<YINST *> insts = instances_in(area);
  if (gmodeG & GM_OUTLINES)
    for (YINST *inst : insts) draw_instance(inst, inst == selected_inst ? 8 : 0);
  // The made pins (over-the-cell pins among them) belong to the pseudo
  // instance, whose own box is a token: its pins are looked at wherever
  // the view is.
  if (YINST *pseudo = pin_pseudo_inst(); pseudo && pseudo->pins && std::find(insts.begin(), insts.end(), pseudo) == insts.end())
    insts.push_back(pseudo);
  if (gmodeG & GM_COST_AREAS) draw_cost_areas();
  if (!(gmodeG & GM_QUICK) && (!full || (gmodeG & GM_FULL_VIEW))) {
    const int n = layer_count();
    // The order table counts from 1 and may be null, in which case layers are drawn by number. A
    // bad entry costs only its own layer and a message.
    const int *order = Yreadpar_layer_order();
    for (int i = 1; i <= n; i++) {
      const int id = order ? order[i] : i;
      if (id < 1 || id > n) {
        Ymessage_print(YMSG_ERROR, "draw_the_data", "Invalid layer order in .par file.\n");
        continue;
      }
      if (!layer_visible(id)) continue;
      draw_layer_tiles(id, area, full);
      if (gmodeG & (GM_PINS | GM_UNCONNECTED | GM_KEEPOUTS))
        for (YINST *inst : insts) draw_instance_layer(inst, id);
    }
  }
  // The overlays from here on come after the layers, so that the layer shapes don't cover them.
  if (routing_draw_mode == ROUTING_MST) draw_mst();
  if (gmodeG & GM_LONGEST_PATH) draw_longest_path();
  if (gmodeG & GM_MAX_DENSITY) draw_max_density();
  if (routing_draw_mode == ROUTING_3D) _IC3DdrawAxis(1);
  if (gmodeG & GM_DRC) draw_current_violation();
  if (gmodeG & GM_DENSITY) draw_density();
  if ((gmodeG & GM_GRID) && !(gmodeG & GM_QUICK)) draw_grid_lines(area);
  if (gmode2G & GM2_AXES) {
    const double far = 17592186044416.0;
    _ICdrawLine(-far, 0, far, 0, 1, nullptr);
    _ICdrawLine(0, -far, 0, far, 1, nullptr);
  }
  std::vector<int> flags(layer_visibleG.begin(), layer_visibleG.end());
  ICedit_obj_draw(flags.empty() ? nullptr : flags.data());
  ICflushFrame();
}

void draw_state() {
  if (!graphicsG) return;
  set_window();
  draw_the_data(nullptr);
}

void wait_for_user() {
  Tcl_Interp *interp = router_interpG;
  if (graphicsG) {
    set_window();
    draw_the_data(nullptr);
    ICcheckExposure();
    ICmenuEnable();
    idle_msg();
    ICmessage("Wirlex is waiting for your response...");
  }
  if (interp) {
    // The bit is saved and cleared for the loop only. Or-ing it back afterwards restores it if it
    // was set and otherwise changes nothing.
    const int script_bit = vmodeG & VMODE_SCRIPT_PLANES;
    vmodeG &= ~VMODE_SCRIPT_PLANES;
    // If this comes back zero the loop is skipped and the router goes straight on.
    wait_loopG = ICcheck_wait_state(interp);
    while (wait_loopG) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    wait_loopG = 1;
    vmodeG |= script_bit;
  }
  if (graphicsG) {
    ICmessage("Continuing - To interupt program click on the Continue/Pause button");
    ICinterupt();
    busy_msg();
  }
}

void idle_msg() {
  ICset_pause(1);
  ICset_status(0);
  ICflushFrame();
}

void busy_msg() {
  ICset_status(2);
  ICset_pause(0);
  ICflushFrame();
}

int closegraphics(int code) {
  if (!graphicsG) return 0;
  // The query runs only when autosave is on and something has changed; its Tcl result then
  // replaces the caller's code.
  if ((umodeG & UMODE_AUTOSAVE) && (umodeG & UMODE_CHANGED) && window_interpG)
    code = Tcl_Eval(window_interpG, "icautosave_query");
  const int answer = ICabort_graphics(code);
  // On 76 graphicsG stays set and the window remains in use. Any other answer clears it, so a
  // second call, say from the exit hook after the cleanup hook, returns 0 at once. Of those
  // answers only 77 is passed on.
  if (answer == 76) return 76;
  graphicsG = 0;
  return answer == 77 ? 77 : 0;
}

// The window's calls, installed for the entry points of entry.cpp.
namespace {
// The comma expression fills the table during static initialisation, and the bool exists only to
// make that happen. The entries are matched by position, so their order must follow the members of
// window_callsG.
const bool installedS = (window_callsG = {open_window, close_window, enable_drawing, draw_state, wait_for_user,
                                          show_status, check_events, add_inst, remove_inst},
                         true);
}  // namespace
