// The drawing canvas's callbacks: redisplay, scrollbars and size changes.
#include <algorithm>
#include <cstdio>

#include "icinternal.h"
#include "ictk.h"

namespace {

// Redraws run outside the canvas's own redisplay.
void redraw_when_idle(ClientData) {
  ICgraphicsState *s = ICgraphicsState_get();
  // An idle call queued earlier can still arrive during release, and must not draw then.
  if (s->releasing) return;
  // The script takes precedence over the redraw callback, and the flag is not cleared here.
  if (s->scripted_redraw)
    ICexec_tcl("icqueue_redraw", nullptr);
  else if (s->redraw)
    s->redraw(s->full_view ? s->full : s->current);
}

void run_scroll_command(ICgraphicsState *s, const char *option, double first, double last) {
  Tcl_Interp *interp = s->interp;
  if (ICeval_words(interp, {Tk_PathName(s->canvas_window), "cget", option}) != TCL_OK) {
    Tcl_ResetResult(interp);
    return;
  }
  // A private copy, because the words are appended to it and because evaluating it replaces the
  // interpreter's result.
  Tcl_Obj *command = Tcl_DuplicateObj(Tcl_GetObjResult(interp));
  Tcl_IncrRefCount(command);
  // An empty option means that no scrollbar is attached.
  if (Tcl_GetCharLength(command) > 0) {
    Tcl_AppendPrintfToObj(command, " %g %g", first, last);
    if (Tcl_EvalObjEx(interp, command, TCL_EVAL_GLOBAL) != TCL_OK) Tcl_BackgroundError(interp);
  }
  Tcl_DecrRefCount(command);
  Tcl_ResetResult(interp);
}

// Expects the new width and height in the state already. Both must be above zero, as X refuses an
// empty pixmap.
void recreate_pixmaps(ICgraphicsState *s) {
  Display *display = s->display;
  XFreePixmap(display, s->frame);
  XFreePixmap(display, s->overlay);
  int depth = DefaultDepth(display, s->screen);
  s->frame = XCreatePixmap(display, s->drawing_window, s->width, s->height, depth);
  s->overlay = XCreatePixmap(display, s->drawing_window, s->width, s->height, depth);
  XFillRectangle(display, s->frame, s->background_gc, 0, 0, s->width, s->height);
}

}  // namespace

void ICcanvas_display_proc(ICCANVAS *, Drawable drawable, int x, int y) {
  ICgraphicsState *s = ICgraphicsState_get();
  // A frame being drawn shows when it ends.
  if (!ICframe_in_progress() &&
      (s->width != s->flushed_width || s->height != s->flushed_height || s->redraw_needed)) {
    s->redraw_needed = 0;
    // Cancelling first leaves one redraw pending however many exposures come in before the idle
    // call.
    Tcl_CancelIdleCall(redraw_when_idle, nullptr);
    Tcl_DoWhenIdle(redraw_when_idle, nullptr);
  }
  // Show the last frame meanwhile.
  if (s->frame && s->color_gc)
    XCopyArea(s->display, s->frame, drawable, s->color_gc[1], 0, 0, s->width, s->height, x, y);
}

void ICcanvas_scroll_proc(ICCANVAS *) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!s->interp || !s->canvas_window) return;
  // A scroll command may delete the interpreter; this keeps its memory until the release below.
  Tcl_Preserve(s->interp);
  run_scroll_command(s, "-xscrollcommand", s->x_first, s->x_last);
  run_scroll_command(s, "-yscrollcommand", s->y_first, s->y_last);
  Tcl_Release(s->interp);
}

void ICcanvas_configure_event(ClientData, XEvent *event) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (event->type != ConfigureNotify || event->xconfigure.window != s->drawing_window ||
      event->xconfigure.override_redirect)
    return;
  // A mere move reports the same size and needs no new pixmaps.
  if (event->xconfigure.width == s->width && event->xconfigure.height == s->height) return;
  // Stored before recreate_pixmaps, which reads the size from the state.
  s->width = event->xconfigure.width;
  s->height = event->xconfigure.height;
  recreate_pixmaps(s);
  XSync(s->display, False);
  // Both flags are set before ICsetwindow, so that a redraw it leads to shows the full extent and
  // goes through the script.
  s->full_view = 1;
  s->scripted_redraw = 1;
  ICsetwindow(s->full[0], s->full[1], s->full[2], s->full[3], s->user_scale, s->precision);
}

void ICparasite_event(ClientData, XEvent *event) {
  ICgraphicsState *s = ICgraphicsState_get();
  // Only events sent by another client pass, not those the X server generates itself.
  if (event->type != ConfigureNotify || !event->xconfigure.send_event) return;
  Tk_ParasiteRestore(s->main_window);
  TkWmParasiteConfigNotify(s->main_window);
  Tk_update(s->interp);
  s->scripted_redraw = 1;
}
