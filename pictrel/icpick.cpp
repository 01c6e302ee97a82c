// Picking points and boxes with the mouse or by typing, prompting for a
// line, the interrupt request, menu input, and handing the window over to a
// child program.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "icinternal.h"
#include "ictk.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

namespace {

// Runs the waits for user input in the graphics window. A pick routine fills a PickRecord,
// pick_wait gives the canvas to an event handler, and the loop turns until waiting_for_point drops
// or pick_result becomes non-zero. Handlers and loop share no locals except that record; the rest
// passes through the single ICgraphicsState. Handlers draw in window pixels and convert to world
// coordinates when the button is pressed. ICsaveState and ICrestoreState form a pair, called in
// that order around a child program's use of the window. NOT_PICKED marks coordinates that are
// still unset.
constexpr double NOT_PICKED = -2251799813685248.0;  // -2^51
// Event masks that menu_input passes to XSelectInput for the menu's child windows. They differ
// only in the low seven bits, which are what disabling the menus takes away.
constexpr long MENU_DISABLED = 0xE98000;
constexpr long MENU_ENABLED = 0xE9807F;

// One wait for a point; the box picks add their rubber band.
struct PickRecord {
  // Both start at the sentinel, so pick_wait can tell a click, which has overwritten them, from a
  // typed line, which has not.
  double x = NOT_PICKED, y = NOT_PICKED;
  char line[IC_LINE_SIZE] = "";
  int band_x = 0, band_y = 0, band_width = 0, band_height = 0;  // pixel offsets and sizes
  int anchor_x = 0, anchor_y = 0;                              // window pixels of the anchor
  GC gc = nullptr;
};

// Undoes ICworld_to_window apart from its rounding; scale must not be zero. Window y grows
// downward and world y upward, hence the flip: with scale 2, height 600 and zero offsets, pixel
// (100, 200) becomes x = 100 / 2 = 50 and y = (600 - 200) / 2 = 200.
void window_to_world(const ICgraphicsState *s, double *x, double *y) {
  *x = *x / s->scale - s->x_offset;
  *y = (s->height - *y) / s->scale - s->y_offset;
}

void copy(ICgraphicsState *s, Drawable from, Drawable to) {
  XCopyArea(s->display, from, to, s->color_gc[1], 0, 0, s->width, s->height, 0, 0);
}

// The pixel goes into the record first and is then converted in place. Clearing waiting_for_point
// is what ends the loop in pick_wait.
void store_point(PickRecord *pick, XEvent *event) {
  ICgraphicsState *s = ICgraphicsState_get();
  pick->x = event->xbutton.x;
  pick->y = event->xbutton.y;
  window_to_world(s, &pick->x, &pick->y);
  s->last_event_time = static_cast<int>(event->xbutton.time);
  s->waiting_for_point = 0;
}

void ICGetPt_event(ClientData data, XEvent *event) {
  if (event->type == ButtonPress) store_point(static_cast<PickRecord *>(data), event);
}

void ICmoveRect_event(ClientData data, XEvent *event) {
  auto *pick = static_cast<PickRecord *>(data);
  ICgraphicsState *s = ICgraphicsState_get();
  if (event->type == MotionNotify) {
    // Starting from the unmarked picture in frame erases the previous band, and building the new
    // one in overlay keeps the half-drawn state off the screen.
    copy(s, s->frame, s->overlay);
    int x = event->xmotion.x + pick->band_x, y = event->xmotion.y + pick->band_y;
    XDrawRectangle(s->display, s->overlay, s->color_gc[0], x, y, pick->band_width, pick->band_height);
    XFillRectangle(s->display, s->overlay, s->color_gc[0], x, y, pick->band_width, pick->band_height);
    copy(s, s->overlay, s->drawing_window);
  } else if (event->type == ButtonPress) {
    store_point(pick, event);
  }
}

void ICpickRect_event(ClientData data, XEvent *event) {
  auto *pick = static_cast<PickRecord *>(data);
  ICgraphicsState *s = ICgraphicsState_get();
  if (event->type == MotionNotify) {
    copy(s, s->frame, s->overlay);
    // Four lines instead of XDrawRectangle, because the pointer may be left of or above the anchor
    // and a rectangle's width and height cannot be negative.
    int x1 = pick->anchor_x, y1 = pick->anchor_y, x2 = event->xmotion.x, y2 = event->xmotion.y;
    XDrawLine(s->display, s->overlay, pick->gc, x1, y1, x2, y1);
    XDrawLine(s->display, s->overlay, pick->gc, x2, y1, x2, y2);
    XDrawLine(s->display, s->overlay, pick->gc, x2, y2, x1, y2);
    XDrawLine(s->display, s->overlay, pick->gc, x1, y2, x1, y1);
    copy(s, s->overlay, s->drawing_window);
  } else if (event->type == ButtonPress) {
    store_point(pick, event);
  }
}

// Stands in for the ickey command during a pick; data is the waiting record's line buffer. Longer
// input is cut to fit, and an empty entry is stored as "\r".
int ickey2_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2) return TCL_OK;
  snprintf(static_cast<char *>(data), IC_LINE_SIZE, "%s", *argv[1] ? argv[1] : "\r");
  ICclear_command_entry(interp, "ickey2_func");
  ICgraphicsState_get()->waiting_for_point = 0;
  return TCL_OK;
}

// While a pick waits it owns the canvas's pointer events and the ickey
// command, and the menus take no input; all three are given back on every
// way out of the wait.
class PickOwnership {
 public:
  // Tk and Tcl keep pointers to the record and to this object, so both must stay where they are
  // until the destructor has run.
  PickOwnership(Tk_Window canvas, unsigned long mask, Tk_EventProc *handler, PickRecord *pick)
      : canvas_(canvas), mask_(mask), handler_(handler), pick_(pick) {
    Tcl_Interp *interp = ICgraphicsState_get()->interp;
    Tk_CreateEventHandler(canvas, mask, handler, pick);
    Tk_CreateEventHandler(canvas, StructureNotifyMask, canvas_destroyed, this);
    Tcl_CreateCommand(interp, "ickey", ickey2_func, pick->line, nullptr);
    menu_input(0);
  }
  ~PickOwnership() {
    Tcl_Interp *interp = ICgraphicsState_get()->interp;
    // Null after canvas_destroyed: the window is gone, so there is nothing left to unregister
    // from.
    if (canvas_) {
      Tk_DeleteEventHandler(canvas_, mask_, handler_, pick_);
      Tk_DeleteEventHandler(canvas_, StructureNotifyMask, canvas_destroyed, this);
    }
    menu_input(1);
    Tcl_CreateCommand(interp, "ickey", ickey_func, nullptr, nullptr);
  }
  PickOwnership(const PickOwnership &) = delete;
  PickOwnership &operator=(const PickOwnership &) = delete;

 private:
  // A canvas destroyed while the pick waits aborts the pick; its handlers
  // go with it.
  static void canvas_destroyed(ClientData data, XEvent *event) {
    // StructureNotifyMask also reports moves, resizes and mapping, which must not end the pick.
    if (event->type != DestroyNotify) return;
    static_cast<PickOwnership *>(data)->canvas_ = nullptr;
    ICgraphicsState_get()->pick_result = 1;
  }

  Tk_Window canvas_;
  unsigned long mask_;
  Tk_EventProc *handler_;
  PickRecord *pick_;
};

// The drawing canvas named by icsymbolicNameG(iccanvas), or null.
Tk_Window pick_canvas(ICgraphicsState *s) {
  if (!s->interp || !s->main_window) return nullptr;
  const char *name = Tcl_GetVar2(s->interp, "icsymbolicNameG", "iccanvas", TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  Tk_Window canvas = name ? Tk_NameToWindow(s->interp, name, s->main_window) : nullptr;
  Tcl_ResetResult(s->interp);
  return canvas;
}

// Waits until a point is picked or typed (0) or the wait is aborted (the
// non-zero pick result); 1 without a drawing canvas.
int pick_wait(PickRecord *pick, unsigned long mask, Tk_EventProc *handler) {
  ICgraphicsState *s = ICgraphicsState_get();
  Tk_Window canvas = pick_canvas(s);
  if (!canvas) return 1;
  {
    PickOwnership owner(canvas, mask, handler, pick);
    for (;;) {
      // Reset before each wait, so an abort flag left over from earlier does not count and a
      // rejected line is not parsed twice.
      s->waiting_for_point = 1;
      s->pick_result = 0;
      pick->line[0] = '\0';
      while (s->waiting_for_point && !s->pick_result) ICcheckMouse(1);
      if (s->pick_result || pick->x != NOT_PICKED) break;
      char *words[4];
      int n = 0;
      Ystrparser2(pick->line, ", \t\n", words, &n, 4);
      if (n == 2) {
        // Typed numbers are in user units: with a user_scale of 1000, "10, 20" becomes (10000,
        // 20000).
        pick->x = atof(words[0]) * s->user_scale;
        pick->y = atof(words[1]) * s->user_scale;
        break;
      }
      ICmessage("Invalid input - please enter again! eg. 10, 20<cr>");
    }
  }
  ICmessage(" ");
  return s->pick_result;
}

}  // namespace

void ICwindow_to_world(double *x, double *y) { window_to_world(ICgraphicsState_get(), x, y); }

// Truncates toward zero and narrows to short, so the pixel must fit that type. With scale 2,
// height 600 and zero offsets, (50, 200) gives wx = 100 and wy = 600 - 400 = 200.
void ICworld_to_window(double x, double y, short *wx, short *wy) {
  const ICgraphicsState *s = ICgraphicsState_get();
  *wx = static_cast<short>(trunc(s->scale * (x + s->x_offset)));
  *wy = static_cast<short>(trunc(s->height - s->scale * (y + s->y_offset)));
}

// The outputs are written even after an abort and then hold NOT_PICKED, so callers must test the
// result first.
int ICGetPt(double *x, double *y) {
  PickRecord pick;
  int result = pick_wait(&pick, ButtonPressMask, ICGetPt_event);
  *x = pick.x;
  *y = pick.y;
  return result;
}

// (rx, ry) is the spot by which the pointer holds the rectangle; sizes and offsets are cut to
// whole world units. For (10, 10)-(30, 20) held at (15, 12), w = 20, h = 10, dx = -5 and dy = 12 -
// 20 = -8. A pick at (100, 100) then gives x1 = 95, x2 = 115, y2 = 108 and y1 = 98.
int ICmoveRect(double *x1, double *y1, double *x2, double *y2, double rx, double ry) {
  ICgraphicsState *s = ICgraphicsState_get();
  double w = trunc(*x2 - *x1), h = trunc(*y2 - *y1), dx = trunc(*x1 - rx), dy = trunc(ry - *y2);
  PickRecord pick;
  pick.band_width = static_cast<int>(w * s->scale);
  pick.band_height = static_cast<int>(h * s->scale);
  pick.band_x = static_cast<int>(dx * s->scale);
  pick.band_y = static_cast<int>(dy * s->scale);
  if (s->frame) {
    short px, py;
    ICworld_to_window(rx, ry, &px, &py);
    copy(s, s->frame, s->overlay);
    XDrawRectangle(s->display, s->overlay, s->color_gc[0], px + pick.band_x, py + pick.band_y, pick.band_width,
                   pick.band_height);
    copy(s, s->overlay, s->drawing_window);
  }
  int result = pick_wait(&pick, ButtonPressMask | PointerMotionMask, ICmoveRect_event);
  *x1 = pick.x + dx;
  *x2 = *x1 + w;
  *y2 = pick.y - dy;
  *y1 = *y2 - h;
  return result;
}

// Without a frame, or with a color outside 0 to color_count, pick.gc stays null and the pick goes
// on through ICGetPt_event with no rubber band.
int ICpickRect(int color, double ax, double ay, double *x, double *y) {
  ICgraphicsState *s = ICgraphicsState_get();
  PickRecord pick;
  if (s->frame && color >= 0 && color <= s->color_count) {  // 0: the highlight
    short px, py;
    ICworld_to_window(ax, ay, &px, &py);
    pick.anchor_x = px;
    pick.anchor_y = py;
    pick.gc = s->color_gc[color];
    // Takes what is on the screen now as the picture that motion events redraw from.
    if (!s->canvas) copy(s, s->drawing_window, s->frame);
    copy(s, s->frame, s->overlay);
    XDrawRectangle(s->display, s->overlay, pick.gc, px, py, 1, 1);
    copy(s, s->overlay, s->drawing_window);
  }
  int result = pick_wait(&pick, ButtonPressMask | PointerMotionMask, pick.gc ? ICpickRect_event : ICGetPt_event);
  *x = pick.x;
  *y = pick.y;
  return result;
}

// The result points to a static buffer that the next call overwrites. Null means either an empty
// entry or that the focus could not be set; ICgetString_failed tells the two apart.
char *ICgetString(const char *prompt) {
  static char line[IC_LINE_SIZE];
  ICgraphicsState *s = ICgraphicsState_get();
  Tk_transcript("# %s", prompt);
  // The first character doubles as the wait flag below, so it must be cleared before input_buffer
  // points here.
  line[0] = '\0';
  s->prompt_failed = 0;
  s->input_buffer = line;
  menu_input(0);
  if (!set_edit_focus()) {
    Ymessage_print(YMSG_ERROR, "ICgetString", "Must abort command.\n");
    s->prompt_failed = 1;
    s->input_buffer = nullptr;
    menu_input(1);
    return nullptr;
  }
  // ickey fills the buffer with the typed line ("\r" for an empty one).
  while (!line[0]) Tcl_DoOneEvent(TCL_ALL_EVENTS);
  ICclear_command_entry(s->interp, "ICgetString");
  menu_input(1);
  s->input_buffer = nullptr;
  if (line[0] == '\r') return nullptr;
  Tk_transcript("%s\n%% ", line);
  return line;
}

int ICgetString_failed() { return ICgraphicsState_get()->prompt_failed; }

// Cycles through the candidates until an empty line accepts the one on display; a typed line moves
// on, so with three the index runs 0, 1, 2, 0. A failed prompt also gives null and so accepts the
// current one. The count must be at least 1.
int ICchoose_in_turn(int count, const char *several, const char *prompt, const std::function<void(int)> &show) {
  if (count == 1) {
    show(0);
    return 0;
  }
  ICmessage(several);
  for (int i = 0;; i = (i + 1) % count) {
    show(i);
    const char *answer = ICgetString(prompt);
    if (!answer || !*answer) return i;
  }
}

// Reading the request clears it, so one interrupt is reported to one caller.
int ICinterupt() {
  ICgraphicsState *s = ICgraphicsState_get();
  int interrupt = s->interrupt;
  s->interrupt = 0;
  if (interrupt) ICset_status(2);
  return interrupt;
}

void ICcheckMouse(int flag) { ICserviceEvents(flag ? TCL_ALL_EVENTS : TCL_DONT_WAIT); }

void menu_input(int flag) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!s->interp) return;
  const char *name = Tcl_GetVar2(s->interp, "icsymbolicNameG", "icmenu", TCL_GLOBAL_ONLY);
  if (!name) {
    if (!s->no_script) Ymessage_print(YMSG_ERROR, "menu_input", "Could not get icmenu symbolic name\n");
    return;
  }
  if (ICsymbolic_none(name) || !s->main_window) return;
  Tk_Window menu = Tk_NameToWindow(s->interp, name, s->main_window);
  Tcl_ResetResult(s->interp);
  if (!menu) return;
  // XSelectInput replaces this client's whole mask on a window. Children that have no X window yet
  // are passed over.
  for (Tk_Window child : Tk_WindowChildren(s->interp, menu))
    if (Tk_WindowId(child)) XSelectInput(Tk_Display(child), Tk_WindowId(child), flag ? MENU_ENABLED : MENU_DISABLED);
}

int set_edit_focus() {
  ICgraphicsState *s = ICgraphicsState_get();
  char *name = ICsymbolic_name("iccommand", nullptr);
  if (!name) {
    Ymessage_print(YMSG_ERROR, "set_edit_focus", "Could not get iccommand symbolic name\n");
    if (s->interp && *Tcl_GetStringResult(s->interp))
      Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", Tcl_GetStringResult(s->interp));
    return 0;
  }
  int code = ICeval_words(s->interp, {"focus", "-force", name});
  ICrelease(name);
  if (code == TCL_OK) return 1;
  const char *info = Tcl_GetVar(s->interp, "errorInfo", TCL_GLOBAL_ONLY);
  Ymessage_print2(YMSG_ERROR | YMSG_WORD, nullptr, "%s\n", info ? info : "");
  return 0;
}

namespace {

long all_event_masks(Display *display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 0;
  return attributes.all_event_masks;
}

Window parent_of(Display *display, Window window) {
  Window root, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &n) && children) XFree(children);
  return parent;
}

}  // namespace

// Returns the window's id, or 0 when there is none to hand over. Masks are read before they are
// cleared, since afterwards this client's share would be missing from them.
Window ICsaveState() {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!s->display || !s->main_window) return 0;
  if (!s->handed_window) s->handed_window = Tk_WindowId(s->main_window);
  if (!s->handed_window) return 0;
  s->saved_window_mask = all_event_masks(s->display, s->handed_window);
  XSelectInput(s->display, s->handed_window, 0);
  for (Tk_Window child : Tk_WindowChildren(s->interp, s->main_window)) Tk_UnmapParasite(child);
  s->handed_parent = parent_of(s->display, s->handed_window);
  if (s->handed_parent) {
    s->saved_parent_mask = all_event_masks(s->display, s->handed_parent);
    XSelectInput(s->display, s->handed_parent, 0);
  }
  // True discards the events still queued, so input from before the hand-over is not acted on
  // afterwards.
  XSync(s->display, True);
  s->state_saved = 1;
  return s->handed_window;
}

void ICrestoreState() {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!s->display || !s->handed_window) return;
  XSelectInput(s->display, s->handed_window, s->saved_window_mask);
  // The saved mask combines the selections of all clients, and X lets just one client select
  // ResizeRedirectMask on a window, so that bit must not be requested here.
  if (s->handed_parent) XSelectInput(s->display, s->handed_parent, s->saved_parent_mask & ~ResizeRedirectMask);
  Tk_update(s->interp);
  Tk_ParasiteRestore(s->main_window);
  std::vector<Tk_Window> children = Tk_WindowChildren(s->interp, s->main_window);
  for (auto child = children.rbegin(); child != children.rend(); ++child) Tk_MapWindow(*child);
  TkWmParasiteConfigNotify(s->main_window);
  const char *program = Yprogram_getName();
  ICeval_words(s->interp, {"wm", "title", ".", program ? program : ""});
  Tk_update(s->interp);
  s->state_saved = 0;
  char *name = ICsymbolic_name("iccanvas", nullptr);
  if (!name || ICsymbolic_none(name)) {
    ICrelease(name);
    return;
  }
  int counter = 0, remaining = s->timeout;
  // The first ten tries follow at once, later ones a second apart. With a timeout of 30, tries 11
  // to 29 sleep, 19 seconds in total, and the 30th gives up.
  for (;;) {
    ICserviceEvents(TCL_DONT_WAIT);
    XSync(s->display, False);
    Tk_Window canvas = Tk_NameToWindow(s->interp, name, s->main_window);
    Tcl_ResetResult(s->interp);
    if (canvas && Tk_WindowId(canvas) && Tk_IsMapped(canvas)) break;
    if (++counter >= s->timeout) {
      Ymessage_print2(YMSG_ERROR, "ICrestoreState", "Cannot find drawing window:%s\n", name);
      Tk_XBusy(0);
      ICrelease(name);
      return;
    }
    if (counter > 10) {
      Ymessage_print2(YMSG_IMMEDIATE | YMSG_GRAPHICS, "ICrestoreState",
                      "waiting for graphics until timeout=%d seconds...\n", remaining--);
      sleep(1);
    }
  }
  ICrelease(name);
  ICforceRedraw();
}
