// Window entry points of the drawing layer, the X error handler, the exit
// hook and the icredraw command.
#include <cstdio>
#include <cstring>

#include "icinternal.h"
#include "ymessage.h"
#include "yprogram.h"

// The order of the tests matters: recording needs no window, so it drops the previous frame's
// primitives and leaves before the window check. PostScript mode passes that check but skips
// ICframe_begin, which is for the screen.
int ICstartFrame() {
  ICgraphicsState *s = ICgraphicsState_get();
  if (s->mode == IC_MODE_RECORD) {
    ICrecordedG.clear();
    return s->mode;
  }
  if (!s->window_open) {
    fputs("ERROR[startNewFrame]:initialization was not", stderr);
    fputs("performed\n  before calling startNewFrame\n", stderr);
    Yprogram_exit(2);
  }
  if (s->mode == IC_MODE_POSTSCRIPT) return s->mode;
  ICframe_begin();
  return s->mode;
}

// Goes through Tcl's own "exit" command, so exit handlers registered with Tcl get their turn;
// without an interpreter it answers TCL_ERROR.
int Tk_end() {
  Tcl_Interp *interp = ICgraphicsState_get()->interp;
  return interp ? Tcl_EvalEx(interp, "exit", -1, 0) : TCL_ERROR;
}

Tcl_Interp *ICinterpreter() { return ICgraphicsState_get()->interp; }

void ICsetInterpreter(Tcl_Interp *interp) { ICgraphicsState_get()->interp = interp; }

// A negative value just asks for the flag.
int ICready_func(int value) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (value >= 0) s->ready = value;
  return s->ready;
}

int ICisFullView(double *window) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (window) memcpy(window, s->full_view ? s->full : s->current, 4 * sizeof(double));
  return s->full_view;
}

// Returning lets the program carry on, whereas Xlib's default handler would end it.
int ICx_error_handler(Display *display, XErrorEvent *error) {
  const char *program = Yprogram_getName();
  if (program && *program)
    fprintf(stderr, "Detected an X Error in program %s:\n", program);
  else
    fputs("Detected an X Error:\n", stderr);
  char text[1024];
  XGetErrorText(display, error->error_code, text, sizeof text);
  fprintf(stderr, "  resource:%ld request:%d %s\n", static_cast<long>(error->resourceid), error->request_code, text);
  return 0;
}

void ICexit_hook(ClientData) {
  // Pending events are served while the drawing state still exists; it is freed last.
  ICserviceEvents(TCL_DONT_WAIT);
  Ymessage_func_delete_type(YMSGHOOK_GRAPHICS);
  // Debian's Tix has no exit clean-up of its own to run here.
  ICgraphicsState_free();
}

bool ICis_help(int argc, const char **argv) { return argc == 2 && strcmp(argv[1], "-help") == 0; }

// Unlike the argv form, which wants "-help" as the sole argument, this one finds it at any
// position and also takes "--help".
bool ICis_help(int objc, Tcl_Obj *const objv[]) {
  for (int i = 1; i < objc; i++) {
    const char *word = Tcl_GetString(objv[i]);
    if (strcmp(word, "-help") == 0 || strcmp(word, "--help") == 0) return true;
  }
  return false;
}

int icredraw(ClientData data, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (ICis_help(objc, objv)) {
    Ymessage_print(YMSG_ERROR, "icredraw", "Redraws the graphics window.\n");
    Ymessage_print(YMSG_ERROR, "icredraw -force", "Forces redraw of the graphics window.\n");
    Ymessage_print(YMSG_ERROR, "icredraw -delay", "Delay redraw.\n");
    return TCL_ERROR;
  }
  for (int i = 1; i < objc; i++) {
    const char *word = Tcl_GetString(objv[i]);
    if (strcmp(word, "-force") == 0) s->scripted_redraw = 0;
    if (strcmp(word, "-delay") == 0) s->scripted_redraw = 1;
  }
  auto redraw = reinterpret_cast<ICREDRAWFUNC>(data);
  // data carries the redraw function given at registration. It may be null, and it must not run
  // while the display is being handed back.
  if (redraw && !s->releasing) redraw(s->full_view ? s->full : s->current);
  return TCL_OK;
}

// Asks over a connection of its own, since a bad id raises an X error that would normally end the
// program.
bool ICwindow_exists(Window window) {
  Display *display = XOpenDisplay(nullptr);
  if (!display) return false;
  // Static because a handler without captures cannot reach locals; it is cleared again on every
  // call.
  static bool failed;
  failed = false;
  auto handler = XSetErrorHandler([](Display *, XErrorEvent *) {
    failed = true;
    return 0;
  });
  XWindowAttributes attributes;
  Status ok = XGetWindowAttributes(display, window, &attributes);
  // Brings in outstanding errors before the process-wide handler is put back.
  XSync(display, False);
  XSetErrorHandler(handler);
  XCloseDisplay(display);
  return ok && !failed;
}
