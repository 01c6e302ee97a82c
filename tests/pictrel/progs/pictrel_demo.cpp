// A program that opens the drawing window the way the engine programs do
// and draws two filled rectangles.  The environment steers it:
//   DEMO_SCRIPT      the GUI script name handed to ICinitGraphics (unset: none)
//   DEMO_BACKGROUND  the background colour name
//   DEMO_DRAW        "rects" (default): red (1,1)-(4,4) and blue (6,5)-(9,9);
//                    "psrect": one red rectangle (1,1)-(4,4) with border colour 0;
//                    "badcolor": lines in the colours 0 and one above the count
//   DEMO_EVAL        a Tcl script run after start-up; its code and result are printed
// It prints "init <result> open <window open>" and, with a window,
// "scale <pixels per world unit>".  Commands for the scripts:
//   demo_color_add name stipple attribute create
//   demo_colors                 colour count, capacity, border, default border
//   demo_color index            name, stipple and attribute of a colour
//   demo_stipple_path name
//   demo_redraws                how often the redraw ran
//   demo_setwindow x1 y1 x2 y2 user-scale precision
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pictrel.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

namespace {

int redrawsG = 0;

void redraw(double *) {
  redrawsG++;
  ICstartFrame();
  const char *draw = getenv("DEMO_DRAW");
  if (draw && strcmp(draw, "psrect") == 0) {
    int border = ICget_border_color();
    ICborder_color(0);
    _ICdrawRect(1, 1, 4, 4, 4, nullptr);
    ICborder_color(border);
  } else if (draw && strcmp(draw, "badcolor") == 0) {
    _ICdrawLine(1, 1, 4, 4, 0, nullptr);
    _ICdrawLine(1, 1, 4, 4, ICcolor_number() + 1, nullptr);
  } else {
    _ICdrawRect(1, 1, 4, 4, 4, nullptr);
    _ICdrawRect(6, 5, 9, 9, 5, nullptr);
  }
  ICflushFrame();
}

int color_add(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 5) return TCL_ERROR;
  const char *stipple = *argv[2] ? argv[2] : nullptr;
  Tcl_SetObjResult(interp, Tcl_NewIntObj(ICcolor_add(argv[1], stipple, atoi(argv[3]), atoi(argv[4]))));
  return TCL_OK;
}

int colors(ClientData, Tcl_Interp *interp, int, const char **) {
  ICgraphicsState *s = ICgraphicsState_get();
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d %d %d", s->color_count, s->color_capacity, s->border_color,
                                         s->default_border_color));
  return TCL_OK;
}

int color(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 2) return TCL_ERROR;
  int index = atoi(argv[1]);
  const char *name = ICcolor_name(index), *stipple = ICcolor_stipple(index);
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s %s %d", name ? name : "-", stipple ? stipple : "-",
                                         ICcolor_unique(index)));
  return TCL_OK;
}

int stipple_path(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 2) return TCL_ERROR;
  char buffer[4096];
  Tcl_SetResult(interp, ICstipple_path(argv[1], buffer), TCL_VOLATILE);
  return TCL_OK;
}

int redraws(ClientData, Tcl_Interp *interp, int, const char **) {
  Tcl_SetObjResult(interp, Tcl_NewIntObj(redrawsG));
  return TCL_OK;
}

int setwindow(ClientData, Tcl_Interp *, int argc, const char **argv) {
  if (argc != 7) return TCL_ERROR;
  ICsetwindow(atof(argv[1]), atof(argv[2]), atof(argv[3]), atof(argv[4]), atof(argv[5]), atoi(argv[6]));
  return TCL_OK;
}

void hook(Tcl_Interp *interp) {
  if (const char *background = getenv("DEMO_BACKGROUND"))
    ICgraphicsState_get()->background_name = Ystrclone(background);
  Tcl_CreateCommand(interp, "demo_color_add", color_add, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_colors", colors, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_color", color, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_stipple_path", stipple_path, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_redraws", redraws, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_setwindow", setwindow, nullptr, nullptr);
}

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  Yprogram_init("pictrel_demo", "1", "", 0);
  Ymessage_func(Ymessage_stdout_msg, YMSGHOOK_TERMINAL, nullptr, 0);
  Tcl_Interp *interp = Tcl_CreateInterp();
  int ok = ICinitGraphics(argc, argv, getenv("DEMO_SCRIPT"), redraw, interp, hook, 0, 0);
  ICgraphicsState *s = ICgraphicsState_get();
  printf("init %d open %d\n", ok, s->window_open);
  if (ok && s->frame) {
    ICsetwindow(0, 0, 10, 10, 1, 0);
    printf("scale %g\n", s->scale);
    ICforceRedraw();
    for (int i = 0; i < 10; i++) {
      ICserviceEvents(TCL_DONT_WAIT);
      usleep(20000);
    }
  }
  if (const char *script = getenv("DEMO_EVAL")) {
    int code = Tcl_EvalEx(interp, script, -1, TCL_EVAL_GLOBAL);
    printf("eval %d %s\n", code, Tcl_GetStringResult(interp));
  }
  fflush(stdout);
  Yprogram_exit(0);
}
