// The global router's window: the display state, opening and closing, the
// drawing state the design input sets up, framing the placed cells, the
// wait loop between phases and the safe points of long passes.
#include <X11/Xlib.h>
#include <tk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "driver.h"
#include "graphics.h"
#include "groute.h"
#include "iclayer_color.h"
#include "pictrel.h"
#include "quaddle.h"
#include "regions.h"
#include "ymessage.h"
#include "ymst.h"
#include "yprogram.h"
#include "yrow.h"
#include "yrules.h"
#include "yscale.h"
#include "ystructure.h"
#include "ystructure_net.h"

// Holds the display state and runs the window from opening to closing. initgraphics opens it and
// hooks it to messages, cleanup and exit; init_draw then needs the layers, cells and nets loaded
// to frame the design and size the layer tables. Long passes call check_graphics, which goes to
// process_graphics on an interrupt; that blocks in Tcl's event loop until wait_loopG drops to
// zero, then legalises any moved cells. dographicsG and the DRAW_ABORTED bit together decide
// whether the drawing steps run.
unsigned draw_switches;
int draw_celltypes = -1;
int draw_routing_mode = ROUTING_ZERO;
int quick_draw;
YINST *selected_inst;
int draw_detail;
int pin_mark_size = 1;
int draw_numnets;
std::vector<double> layer_width, layer_z_low, layer_z_high;
// Empty until init_draw fills it, and layer_drawn answers false for every id until then.
std::vector<char> layer_drawnG;
Tcl_Interp *window_interpG;

namespace {

bool graphics_live() { return dographicsG && !(draw_switches & DRAW_ABORTED); }

// The text goes through "%s" so that a percent sign in a message is not taken for a format.
void transcript_hook(const char *text, int, void *) { Tk_transcript("%s", text); }
// The cleanup hook hands the closing answer back to its caller, while the exit hook has no way to
// return one.
int cleanup_hook(int code) { return closegraphics(code); }
void exit_hook(int code) { closegraphics(code); }

void command_hook(Tcl_Interp *interp) {
  window_interpG = interp;
  register_window_commands(interp);
  ICeditCell_func(edit_inst_func);
  draw_routing_mode = ROUTING_ZERO;
}

// Clearing dographicsG turns the later entry points into quick returns, so the router can run on
// without a window.
void abort_graphics() {
  draw_switches |= DRAW_ABORTED;
  dographicsG = 0;
}

}  // namespace

bool layer_drawn(int id) { return id >= 1 && id < static_cast<int>(layer_drawnG.size()) && layer_drawnG[id]; }
bool net_drawn(int net) { return net >= 1 && net <= numnetsG && (netarrayG[net]->display & 0x4); }
void set_net_drawn(int net, bool on) {
  if (net < 1 || net > numnetsG) return;
  unsigned char &d = netarrayG[net]->display;
  d = static_cast<unsigned char>(on ? d | 0x4 : d & ~0x4);
}

void initgraphics(int argc, char **argv, long parent_window, Tcl_Interp *interp) {
  if (!dographicsG) return;
  const char *display = getenv("DISPLAY");
  if (!display || !*display) {
    Ymessage_print(YMSG_WARNING, "initGraphics", "Can't get environment variable ");
    Ymessage_print(YMSG_PLAIN, nullptr, "for display.  Aborting graphics...\n\n");
    abort_graphics();
    return;
  }
  const Window parent = static_cast<Window>(parent_window);
  // A zero parent means no window was given to embed in, and the test is skipped.
  if (parent && !ICwindow_exists(parent)) {
    Ymessage_print2(YMSG_ERROR, "initGraphics", "Window id %ld is not a window of the display.\n", parent_window);
    Ymessage_print(YMSG_ERROR, "initGraphics", "Aborting graphics.\n");
    abort_graphics();
    return;
  }
  if (!ICinitGraphics(argc, argv, "plarrow.tcl", draw_the_data, interp, command_hook, parent, 1)) {
    Ymessage_print(YMSG_ERROR, "initGraphics", "Aborting graphics.\n");
    abort_graphics();
    return;
  }
  IClayer_color_update();
  Ycleanup_graphics(cleanup_hook);
  Yprogram_exitFunction(exit_hook);
  // Taking the hook off first keeps a repeated start from listing it twice.
  Ymessage_func_delete(transcript_hook);
  Ymessage_func(transcript_hook, YMSGHOOK_GRAPHICS, nullptr, 0);
  // A first frame to open with; setGraphicWindow replaces it once there are cells or rows to show.
  ICsetwindow(0, 0, 10, 10, 100, 2);
  // The canvas takes its size when it is mapped: framing before that
  // would fit the cells into a canvas of no size.
  Tcl_Eval(interp, "update");
}

int init_draw() {
  if (!graphics_live()) return numnetsG;
  setGraphicWindow();
  // About half the mean track pitch, in whole numbers: pitches of 10 and 14 give 24 / 4 - 1 = 5.
  // Small pitches such as 2 and 2 would give 0, so the mark is held at 1 or more.
  pin_mark_size = std::max(1, (horizontal_track_pitchG + vertical_track_pitchG) / 4 - 1);
  const int n = Yreadpar_numlayers();
  // Layer ids start at 1, so the tables have one slot more than there are layers and slot 0 goes
  // unused.
  layer_width.assign(static_cast<size_t>(n + 1), 0.0);
  layer_z_low.assign(static_cast<size_t>(n + 1), 0.0);
  layer_z_high.assign(static_cast<size_t>(n + 1), 0.0);
  layer_drawnG.assign(static_cast<size_t>(n + 1), 1);
  for (int id = 1; id <= n; id++) {
    if (Yreadpar_id2type(id) & YLAYER_ROUTING) layer_width[id] = Yreadpar_width(Yreadpar_id2layer(id));
    // Each layer is a flat sheet at the height of its id, so a higher id lies above a lower one.
    layer_z_low[id] = layer_z_high[id] = id;
  }
  draw_numnets = numnetsG;
  Ymst_init(std::max(1, get_max_pin(1)));
  // Raised last, when the tables and the tree storage are in place.
  draw_switches |= DRAW_READY;
  return numnetsG;
}

void setGraphicWindow() {
  if (!graphics_live()) return;
  // The box starts inside out, so the first cell replaces all four sides, and x1 > x2 afterwards
  // still means that nothing was found.
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model || (inst->flags & 3) == 2) continue;
    if ((inst->model->type & ~CELL_TYPE_GROUP_BITS) == 0x40000 || std::rint(inst->y) == -1000001) continue;
    double l, b, r, t;
    Ystructure_inst_boundary(inst, &l, &b, &r, &t);
    x1 = std::min(x1, l), y1 = std::min(y1, b), x2 = std::max(x2, r), y2 = std::max(y2, t);
  }
  // With no placed cell the window frames the rows, or stays as it is.
  for (int i = 1; x1 > x2 && i <= numRowsG; i++) {
    const YBLOCK *row = barrayG[i];
    x1 = std::min(x1, row->left), y1 = std::min(y1, row->bottom);
    x2 = std::max(x2, row->right), y2 = std::max(y2, row->top);
  }
  if (x1 > x2) return;
  // A tenth of the longer side is added all round: a design of 1000 by 400 gets 100 on each of the
  // four sides.
  const double margin = std::rint(0.1 * std::max(x2 - x1, y2 - y1));
  ICsetwindow(x1 - margin, y1 - margin, x2 + margin, y2 + margin, Yscale_get(), Yscale_power());
}

void idle_msg() {
  ICset_status(0);
  ICset_pause(1);
  ICflushFrame();
}

void busy_msg() {
  ICset_status(2);
  ICset_pause(0);
  ICflushFrame();
}

void set_update(int on) { draw_switches = on ? draw_switches | DRAW_UPDATE : draw_switches & ~DRAW_UPDATE; }

void check_graphics(int flag) {
  if (!graphics_live()) return;
  // An interrupt goes first, since process_graphics frames and draws the cells itself. Otherwise a
  // redraw needs both the caller's flag and the DRAW_UPDATE switch.
  if (ICinterupt()) {
    process_graphics();
  } else if (flag && (draw_switches & DRAW_UPDATE)) {
    setGraphicWindow();
    draw_the_data(nullptr);
  }
}

void snap_cells_to_rows() {
  for (int i = 1; i <= numstdG && i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || (inst->flags & 3) == 2 || inst->cls == -8 || inst->cls == -9) continue;
    // Guards the index into barrayG; a cell without a valid row stays where it is.
    if (inst->row < 1 || inst->row > numRowsG) continue;
    const YBLOCK *row = barrayG[inst->row];
    // Just the coordinate across the row changes: in a horizontal row from 100 to 140 the cell
    // gets y = 120 and keeps its x. Overlaps along the row are left to findunlap.
    if (row_vertical(row))
      inst->x = 0.5 * (row->left + row->right);
    else
      inst->y = 0.5 * (row->bottom + row->top);
  }
}

void process_graphics() {
  const bool live = graphics_live();
  if (live) {
    setGraphicWindow();
    draw_the_data(nullptr);
    ICcheckExposure();
    ICmenuEnable();
    idle_msg();
    ICmessage("plarrow is waiting for your response...");
  }
  // Cleared before the wait, so the test after it sees moves made during this wait and no older
  // ones.
  draw_switches &= ~DRAW_CELL_MOVED;
  Tcl_Interp *interp = ICinterpreter();
  // The wait hangs on the interpreter and its wait state, not on the window being live. The loop
  // ends when something run by an event sets wait_loopG to zero.
  if (interp && (wait_loopG = ICcheck_wait_state(interp))) {
    while (wait_loopG) Tcl_DoOneEvent(TCL_ALL_EVENTS & ~TCL_IDLE_EVENTS);
  }
  wait_loopG = 1;
  // Tested afresh, because closegraphics may have run while events were being served.
  if (!dographicsG) return;
  ICmessage("Continuing - To interupt program click on the Continue/Pause button");
  ICinterupt();
  ICset_status(2);
  ICset_pause(0);
  if (draw_switches & DRAW_CELL_MOVED) {
    // Snapping comes before findunlap, so that overlaps are removed with the cells already on
    // their row centres.
    snap_cells_to_rows();
    findunlap(0, 8);
    draw_switches &= ~DRAW_CELL_MOVED;
  }
  ICinterupt();
  ICset_status(2);
  ICset_pause(0);
  ICflushFrame();
}

int closegraphics(int code) {
  // A second call returns here at once, so the cleanup and exit hooks may both run.
  if (!dographicsG) return 0;
  const int answer = ICabort_graphics(code);
  // This answer calls the closing off: the window and dographicsG stay as they were. After any
  // other answer the window goes, and 77 is passed on while the rest become 0.
  if (answer == 76) return 76;
  dographicsG = 0;
  // The drawing layer lets go of the display; the window itself goes too.
  if (window_interpG && Tk_MainWindow(window_interpG)) Tcl_Eval(window_interpG, "destroy .");
  return answer == 77 ? 77 : 0;
}
