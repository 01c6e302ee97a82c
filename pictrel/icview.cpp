// The view window (world to window transform, zoom, pan), the back-end
// pointers and frames.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>

#include "icinternal.h"
#include "ictk.h"
#include "ymessage.h"
#include "yprogram.h"

// Holds the mapping from world to window coordinates, the drawing function pointers of the active
// back end and the life of a frame. Offsets are the negated world corner and scale is pixels per
// world unit; full and current hold x1, y1, x2, y2 of the whole and the visible window. Zooming
// saves the full view's transform, sets the new window through ICsetwindow and requests a redraw.
// ICframe_begin clears the off-screen frame and starts a one-second alarm; ICflushFrame copies the
// frame to the window and ends the busy state.
ICLINEFUNC _ICdrawLine = nullptr;
ICLINEFUNC _ICdrawRect = nullptr;
ICARBFUNC _ICdrawArb = nullptr;
ICSTRINGFUNC _ICdrawString = nullptr;
ICSTRINGORIENTFUNC _ICdrawStringOrient = nullptr;

namespace {

// Spans below this count as zero, since the scale divides by them.
constexpr double MIN_SPAN = 0.00001;
int frame_in_progressG = 0;

// Before the view leaves the full view, remember the full view's transform.
void save_full_view(ICgraphicsState *s) {
  // When already zoomed, the saved transform has to survive further zooms, or ICfullView could not
  // return to it.
  if (!s->full_view) return;
  s->saved_x_offset = s->x_offset;
  s->saved_y_offset = s->y_offset;
  s->saved_scale = s->scale;
  s->full_view = 0;
}

void update_scrollbars(ICgraphicsState *s) {
  if (!s->canvas) return;
  // The flag is picked up by the display item at the redisplay requested next, which then
  // schedules the scroll hook.
  s->canvas->flags |= ICCANVAS_UPDATE_SCROLLBARS;
  Tk_CanvasDispUpdate(s->canvas);
}

void zoom_to(ICgraphicsState *s, double x1, double y1, double x2, double y2) {
  ICsetwindow(x1, y1, x2, y2, s->user_scale, s->precision);
  // ICsetwindow ends by setting full_view; left at 1, it would make ICfullView return at once.
  s->full_view = 0;
  ICmessage(" ");
  ICforceRedraw();
}

void copy_frame(ICgraphicsState *s) {
  XCopyArea(s->display, s->frame, s->drawing_window, s->color_gc[1], 0, 0, s->width, s->height, 0, 0);
}

}  // namespace

// The pointers start out null, so a mode must be set before drawing. A mode not listed here is
// stored but leaves the pointers as they were.
void ICsetMode(int mode) {
  ICgraphicsState *s = ICgraphicsState_get();
  s->mode = mode;
  if (mode == IC_MODE_SCREEN) {
    _ICdrawLine = drawDLine;
    _ICdrawRect = drawDRect;
    _ICdrawArb = drawDArb;
    _ICdrawString = drawDString;
    _ICdrawStringOrient = drawDStringOrient;
  } else if (mode == IC_MODE_POSTSCRIPT) {
    _ICdrawLine = PSdrawLine;
    _ICdrawRect = PSdrawRect;
    _ICdrawArb = PSdrawArb;
    _ICdrawString = PSdrawString;
  } else if (mode == IC_MODE_RECORD) {
    _ICdrawLine = RECdrawLine;
    _ICdrawRect = RECdrawRect;
    _ICdrawArb = RECdrawArb;
    _ICdrawString = RECdrawString;
    _ICdrawStringOrient = RECdrawStringOrient;
    ICinit_recorded_colors();
  }
}

void ICsetwindow(double x1, double y1, double x2, double y2, double user_scale, int precision) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (s->mode == IC_MODE_POSTSCRIPT) return;
  s->user_scale = user_scale;
  s->precision = precision;
  // Only a call made in full view redefines the full window. During a zoom save_full_view has
  // cleared the flag, so full keeps its extent.
  if (s->full_view) {
    s->current[0] = s->full[0] = x1;
    s->current[1] = s->full[1] = y1;
    s->current[2] = s->full[2] = x2;
    s->current[3] = s->full[3] = y2;
  }
  const char *span = fabs(x2 - x1) < MIN_SPAN ? "xspan" : fabs(y2 - y1) < MIN_SPAN ? "yspan" : nullptr;
  if (span) {
    if (s->window_open) {
      char text[64];
      snprintf(text, sizeof text, "ERROR: %s is zero. Aborting zoom...", span);
      ICmessage(text);
    } else {
      Ymessage_print2(YMSG_ERROR, "ICsetwindow", "%s is zero", span);
    }
    return;
  }
  // The smaller ratio makes the whole area fit: 400 by 200 units in an 800 by 600 window give
  // min(2, 3) = 2.
  s->scale = std::min(s->width / fabs(x2 - x1), s->height / fabs(y2 - y1));
  s->x_offset = -x1;
  s->y_offset = -y1;
  s->x_first = s->y_first = 0;
  s->x_last = s->y_last = 1;
  if (!s->full_view) {
    // The window may show more than was asked for along one axis. With 400 by 200 units in 800 by
    // 600 pixels at scale 2, current becomes 300 units high.
    ICwindow_from_origin(x1, y1, s->scale);
    ICscroll_fractions(s);
  }
  update_scrollbars(s);
  s->full_view = 1;
}

void ICscroll_fractions(ICgraphicsState *s) {
  double w = s->full[2] - s->full[0], h = s->full[3] - s->full[1];
  if (w > 0) {
    // Fractions of the full window: a full range of 0 to 1000 with 250 to 750 visible gives 0.25
    // and 0.75.
    s->x_first = std::max(0.0, (s->current[0] - s->full[0]) / w);
    s->x_last = std::min(1.0, (s->current[2] - s->full[0]) / w);
  }
  if (h > 0) {
    // Vertical fractions count from the top, where world y is largest: 600 to 900 visible out of 0
    // to 1000 gives 0.1 and 0.4.
    s->y_first = std::max(0.0, (s->full[3] - s->current[3]) / h);
    s->y_last = std::min(1.0, (s->full[3] - s->current[1]) / h);
  }
}

void _ICzoom(double x1, double y1, double x2, double y2) {
  ICgraphicsState *s = ICgraphicsState_get();
  save_full_view(s);
  // Both axes must be reversed or empty, so picking the same point twice also zooms out. A single
  // reversed axis is just sorted below.
  if (x2 <= x1 && y2 <= y1) {
    // Corners given backwards: zoom out to twice the full window.
    double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    double w = s->full[2] - s->full[0], h = s->full[3] - s->full[1];
    // Set directly because ICsetwindow leaves full alone during a zoom. A full range of 0 to 100
    // centred on 50 becomes -50 to 150.
    s->full[0] = cx - w;
    s->full[1] = cy - h;
    s->full[2] = cx + w;
    s->full[3] = cy + h;
    zoom_to(s, s->full[0], s->full[1], s->full[2], s->full[3]);
    // The full view is the new full window from now on.
    s->saved_x_offset = s->x_offset;
    s->saved_y_offset = s->y_offset;
    s->saved_scale = s->scale;
    return;
  }
  zoom_to(s, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

void _ICzoom_factor(double factor) {
  ICgraphicsState *s = ICgraphicsState_get();
  save_full_view(s);
  double w = s->current[2] - s->current[0], h = s->current[3] - s->current[1];
  double cx = (s->current[0] + s->current[2]) / 2, cy = (s->current[1] + s->current[3]) / 2;
  // The centre stays put: factor 0.5 turns a visible range of 0 to 100 into 25 to 75, and factors
  // above 1 zoom out.
  zoom_to(s, cx - factor * w / 2, cy - factor * h / 2, cx + factor * w / 2, cy + factor * h / 2);
}

namespace {

void show_point(const ICgraphicsState *s, double x, double y) {
  char text[128];
  snprintf(text, sizeof text, "(%.0f %.0f)", x / s->user_scale, y / s->user_scale);
  ICmessage(text);
}

}  // namespace

void ICzoom() {
  ICgraphicsState *s = ICgraphicsState_get();
  ICmessage("[zoom]:Pick or enter first point of bounding box.");
  ICmessage("Use the escape key to abort the zoom:");
  double x1, y1, x2, y2;
  // A nonzero answer means the user gave up; nothing of the view has changed yet.
  if (ICGetPt(&x1, &y1)) {
    ICmessage("[zoom]:aborting zoom");
    return;
  }
  show_point(s, x1, y1);
  if (ICpickRect(0, x1, y1, &x2, &y2)) {
    ICmessage("[zoom]:aborting zoom");
    return;
  }
  show_point(s, x2, y2);
  _ICzoom(x1, y1, x2, y2);
}

void ICfullView() {
  ICgraphicsState *s = ICgraphicsState_get();
  if (s->full_view) return;
  ICmessage("[fullview]: Returning to original size");
  s->x_offset = s->saved_x_offset;
  s->y_offset = s->saved_y_offset;
  s->scale = s->saved_scale;
  s->full_view = 1;
  // The visible window has to match the restored transform, as later zooms and scroll fractions
  // start from it.
  std::copy(s->full, s->full + 4, s->current);
  if (s->canvas) {
    s->x_first = s->y_first = 0;
    s->x_last = s->y_last = 1;
    update_scrollbars(s);
  }
  ICforceRedraw();
}

void ICtranslate(const char *prompt, double x, double y, int flags) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (s->full_view) {
    // Leaving the full view this way lets ICfullView undo the pan later.
    save_full_view(s);
    ICwindow_from_origin(s->full[0], s->full[1], s->scale);
  }
  double old_x = s->x_offset, old_y = s->y_offset;
  bool set_x = flags & IC_TRANSLATE_SET_X, set_y = flags & IC_TRANSLATE_SET_Y;
  if (prompt) {
    ICmessage(prompt);
    if (ICGetPt(&x, &y)) {
      ICmessage("[TRANSLATE]:aborting translate");
      return;
    }
    char text[128];
    snprintf(text, sizeof text, "new center is (%.*f %.*f)", s->precision, x / s->user_scale, s->precision,
             y / s->user_scale);
    ICmessage(text);
    set_x = set_y = true;
  }
  if (set_x) s->x_offset = -x;
  // Relative moves: subtracting from the x offset moves the visible window right, and adding to
  // the y offset moves it towards smaller y.
  if (flags & IC_TRANSLATE_SUB_X) s->x_offset -= x;
  if (set_y) s->y_offset = -y;
  if (flags & IC_TRANSLATE_ADD_Y) s->y_offset += y;
  int mode = flags & 3;
  if (mode == IC_TRANSLATE_CENTRE || mode == IC_TRANSLATE_EDGE) {
    double part = mode == IC_TRANSLATE_CENTRE ? 0.5 : 1.0;
    // The point was placed at the window's origin and is now shifted inwards. For x = 500, width
    // 800 and scale 2, centring gives an offset of -300, so 300 to 700 is visible; the edge mode
    // gives -100, so 100 to 500 is.
    if (set_x) s->x_offset += trunc(s->width / s->scale * part);
    if (set_y) s->y_offset += trunc(s->height / s->scale * part);
  }
  ICforceRedraw();
  double dx = s->x_offset - old_x, dy = s->y_offset - old_y;
  // The visible window moves against the offset: from -100 to -300, dx is -200 and both x limits
  // grow by 200.
  s->current[0] -= dx;
  s->current[2] -= dx;
  s->current[1] -= dy;
  s->current[3] -= dy;
}

int ICframe_in_progress() { return frame_in_progressG; }

void ICwindow_from_origin(double x1, double y1, double scale) {
  ICgraphicsState *s = ICgraphicsState_get();
  s->current[0] = x1;
  s->current[1] = y1;
  s->current[2] = x1 + floor(s->width / scale);
  s->current[3] = y1 + floor(s->height / scale);
}

// Half a pixel in world units; 0 while no pixel size is known (a
// recording has none), so that nothing is left out as too small.
double ICmin_feature() {
  const double scale = ICgraphicsState_get()->scale;
  // Scale 0.1 gives 5 world units; any scale above 0.5 rounds down to 0.
  return scale > 0 ? floor(0.5 / scale) : 0;
}

void ICframe_alarm(int) {
  // Only sets a flag, because Xlib calls are not allowed in a signal handler; ordinary code does
  // the copying. The alarm fires once, so it is set again each time.
  ICgraphicsState_get()->frame_refresh_due = 1;
  alarm(1);
}

void ICframe_begin() {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!s->frame) return;  // no drawing window
  frame_in_progressG = 1;
  Tk_XBusy(1);
  s->saved_status = ICset_status(-1);
  ICset_status(5);
  ICserviceEvents(TCL_DONT_WAIT);
  XDefineCursor(s->display, s->drawing_window, s->busy_cursor);
  // The handler has to be in place before the alarm starts, as an unhandled SIGALRM ends the
  // process.
  Ysignal(SIGALRM, ICframe_alarm);
  alarm(1);
  s->frame_refresh_due = 0;
  XFillRectangle(s->display, s->frame, s->background_gc, 0, 0, s->width, s->height);
  XFlush(s->display);
}

void ICdraw_frame_update() {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!s->frame) return;
  // Shows the frame as far as it has been drawn.
  copy_frame(s);
  XFlush(s->display);
  s->frame_refresh_due = 0;
}

void ICflushFrame() {
  ICgraphicsState *s = ICgraphicsState_get();
  if (s->mode == IC_MODE_RECORD) return;
  if (s->mode == IC_MODE_POSTSCRIPT || !s->window_open || !s->frame) {
    // There is no frame to show here, but the busy indicator still has to go off.
    Tk_XBusy(0);
    return;
  }
  if (s->print_area_set) {
    // Outlines the print area in the frame itself, so it must come before the copy.
    const double *a = s->print_area;
    _ICdrawLine(a[0], a[1], a[2], a[1], 5, nullptr);
    _ICdrawLine(a[2], a[1], a[2], a[3], 5, nullptr);
    _ICdrawLine(a[2], a[3], a[0], a[3], 5, nullptr);
    _ICdrawLine(a[0], a[3], a[0], a[1], 5, nullptr);
  }
  copy_frame(s);
  Tk_CanvasDispUpdate(s->canvas);
  XDefineCursor(s->display, s->drawing_window, s->normal_cursor);
  ICserviceEvents(TCL_DONT_WAIT);
  Ysignal(SIGALRM, nullptr);
  alarm(0);
  s->flushed_width = s->width;
  s->flushed_height = s->height;
  s->frame_refresh_due = 0;
  frame_in_progressG = 0;
  Tk_XBusy(0);
  ICset_status(s->saved_status);
  ICserviceEvents(TCL_DONT_WAIT);
}

void ICforceRedraw() {
  ICgraphicsState *s = ICgraphicsState_get();
  if (s->frame_refresh_due) ICdraw_frame_update();
  if (s->display && s->drawing_window) {
    // Sends the window an Expose event covering its area, so the redraw comes through the event
    // loop and not inside this call.
    XEvent event = {};
    event.xexpose.type = Expose;
    event.xexpose.display = s->display;
    event.xexpose.window = s->drawing_window;
    event.xexpose.width = s->width - 1;
    event.xexpose.height = s->height - 1;
    XSendEvent(s->display, s->drawing_window, True, ExposureMask, &event);
  }
  s->redraw_needed = 1;
}

void ICsync() {
  ICgraphicsState *s = ICgraphicsState_get();
  if (s->mode != IC_MODE_SCREEN || !s->display) return;
  XFlush(s->display);
  // Waits until the server has processed all requests; False keeps events already queued.
  XSync(s->display, False);
}

// These setters answer the value just stored, so a caller that wants to restore the old one has to
// ask for it first.
int ICborder_color(int index) { return ICgraphicsState_get()->border_color = index; }
int ICget_border_color() { return ICgraphicsState_get()->border_color; }
int ICdefault_border_color() { return ICgraphicsState_get()->default_border_color; }
int ICarb_fill(int flag) { return ICgraphicsState_get()->polygon_fill = flag; }
int ICget_arb_fill() { return ICgraphicsState_get()->polygon_fill; }
int ICrect_fill(int flag) { return ICgraphicsState_get()->rectangle_fill = flag; }
int ICget_rect_fill() { return ICgraphicsState_get()->rectangle_fill; }
