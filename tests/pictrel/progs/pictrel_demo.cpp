// A program that opens the drawing window the way the engine programs do
// and draws two filled rectangles.  The environment steers it:
//   DEMO_SCRIPT      the GUI script name handed to ICinitGraphics (unset: none)
//   DEMO_BACKGROUND  the background colour name
//   DEMO_DRAW        "rects" (default): red (1,1)-(4,4) and blue (6,5)-(9,9);
//                    "psrect": one red rectangle (1,1)-(4,4) with border colour 0;
//                    "badcolor": lines in the colours 0 and one above the count;
//                    "shapes": a green triangle, a filled yellow circle, a magenta
//                    trapezoid and cyan text turned by DEMO_ORIENT (default 6);
//                    "stipple": a red rectangle (1,1)-(4,4) stippled with gray50;
//                    "mono": a red line (1,5)-(9,5) and a red rectangle (1,1)-(4,4)
//                    "mst": the spanning tree of (1,1) (9,1) (9,8) in DEMO_MST_COLOR (default 4)
//                    "cube": the box (1,1,0)-(4,4,3) in yellow under the current camera
//                    "boxes": thousands of boxes, most under a pixel or two, many on
//                    the same pixels, in runs of plain, stippled and XOR colours,
//                    filled and outlined, with and without a border colour, each
//                    also drawn by a plain fill and outline on a pixmap of its own;
//                    "box runs": the same boxes, each run of one colour drawn at once
//   DEMO_EVAL        a Tcl script run after start-up; its code and result are printed
//   DEMO_PARENT      an X window id (hex) the window is built inside
// It prints "init <result> open <window open>" and, with a window,
// "scale <pixels per world unit>".  Commands for the scripts:
//   demo_color_add name stipple attribute create
//   demo_colors                 colour count, capacity, border, default border
//   demo_color index            name, stipple and attribute of a colour
//   demo_stipple_path name
//   demo_redraws                how often the redraw ran
//   demo_close                  closes the window as a program's exit does and
//                               answers how often the redraw ran meanwhile
//   demo_setwindow x1 y1 x2 y2 user-scale precision
//   demo_view                   scale, offsets, current and full window, full view
//   demo_zoom x1 y1 x2 y2, demo_zoom_factor f, demo_fullview, demo_translate x y flags
//   demo_arb x y ...            builds a polygon and answers its stored point count
//   demo_getpt, demo_pickrect ax ay, demo_moverect x1 y1 x2 y2 rx ry
//                               a pick: its result and the point (or the box)
//   demo_getstring prompt       the typed line, or <null>
//   demo_abort                  aborts the pick that waits
//   demo_event_mask path        the events this program selects on a window
//   demo_transcript text        writes the text to the transcript
//   demo_interrupt              ICinterupt's answer
//   demo_xerror                 asks the X server for something that fails
//   demo_dialog [name]          runs the dialog .testdialog (entries dialog_name,
//                               first "first", and dialog_size) and answers its
//                               answer, the values, their changed flags and the
//                               entries the change callback saw
//   demo_status v, demo_pause k ICset_status and ICset_pause
//   demo_3d normal | camera az el d | perspective 0|1 | point x y z
//   demo_any_order border fill xor x1 y1 x2 y2
//                               whether the box in colour 4, with that border colour,
//                               rectangle fill and XOR, may be drawn in any order
//   demo_boxes                  after a "boxes" or "box runs" redraw: the pixels where
//                               the frame and the pixmap differ, and the frame's
//                               painted pixels
//                               the 3-D camera; "point" answers the projection
// An interrupt signal asks the exit question of the install root.
// With DEMO_LOG the commands are logged to that file.  With DEMO_KIBO the
// program starts through ICinitKiboGraphics (no drawing window) and runs
// DEMO_EVAL in the interpreter that answers, which also has
//   demo_wait_state             ICcheck_wait_state's answer
//   demo_console                installs the console reader
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xutil.h>

#include "pictrel.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"
#include "ymst.h"
#include "ytcllog.h"

namespace {

int redrawsG = 0;
std::string boxesG = "none drawn";

// One box as the screen back end drew each with a fill and an outline.
void reference_box(const ICgraphicsState *s, Pixmap to, double x1, double y1, double x2, double y2, int color) {
  auto clamp16 = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), -32768.0, 32767.0)); };
  const double p1 = (x1 + s->x_offset) * s->scale, p2 = (x2 + s->x_offset) * s->scale;
  const double q1 = (y1 + s->y_offset) * s->scale, q2 = (y2 + s->y_offset) * s->scale;
  if (std::min(static_cast<double>(s->width), p2) - std::max(p1, 0.0) < 0) return;
  if (std::min(q2, static_cast<double>(s->height)) - std::max(q1, 0.0) < 0) return;
  const int left = clamp16(p1), right = clamp16(p2), bottom = clamp16(s->height - q1), top = clamp16(s->height - q2);
  const int width = right == left ? 1 : right - left, height = bottom == top ? 1 : bottom - top;
  GC gc = s->color_gc[color];
  GC line = s->rectangle_fill && s->border_color ? s->color_gc[s->border_color] : gc;
  if (s->rectangle_fill && width > 1 && height > 1) XFillRectangle(s->display, to, gc, left, top, width, height);
  XDrawRectangle(s->display, to, line, left, top, width, height);
}

// The "boxes" drawing: every box goes to the frame through the drawing
// layer (one at a time, or in runs of one colour) and to a pixmap as a fill
// and an outline; then the two are compared.
void draw_boxes(bool in_runs) {
  ICgraphicsState *s = ICgraphicsState_get();
  const int stippled = ICcolor_add("green", "gray50", 0, 1), xor_colour = ICcolor_add("magenta", nullptr, 0, 1);
  const int colours[] = {4, 5, stippled, xor_colour};
  Pixmap reference = XCreatePixmap(s->display, s->drawing_window, s->width, s->height,
                                   DefaultDepth(s->display, s->screen));
  XFillRectangle(s->display, reference, s->background_gc, 0, 0, s->width, s->height);
  const int border = ICget_border_color(), fill = ICget_rect_fill();
  unsigned seed = 12345;
  auto next = [&seed](double span) {
    seed = seed * 1103515245u + 12345u;
    return span * ((seed >> 8) & 0xffff) / 65536.0;
  };
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::vector<double> run;
  for (int phase = 0; phase < 4; phase++) {
    ICborder_color(phase & 1 ? 0 : border);
    ICrect_fill(phase < 2);
    for (int i = 0; i < 3000; i++) {
      const int colour = colours[(i / 40) % 4];
      ICcolorXOR(xor_colour, 1);
      if (i % 5 != 4) {  // every fifth box is the last one again
        x1 = next(11) - 0.5, y1 = next(11) - 0.5;
        const double tall = i % 3 == 0 ? next(2) : next(0.05), wide = i % 7 == 0 ? next(3) : next(0.08);
        x2 = x1 + wide, y2 = y1 + tall;
      }
      if (in_runs) {
        run.insert(run.end(), {x1, y1, x2, y2});
        if (i % 40 == 39) ICdrawRects(run.data(), static_cast<int>(run.size() / 4), colour), run.clear();
      } else {
        _ICdrawRect(x1, y1, x2, y2, colour, nullptr);
      }
      reference_box(s, reference, x1, y1, x2, y2, colour);
    }
  }
  ICcolorXOR(xor_colour, 0);
  ICborder_color(border);
  ICrect_fill(fill);
  XImage *ours = XGetImage(s->display, s->frame, 0, 0, s->width, s->height, AllPlanes, ZPixmap);
  XImage *theirs = XGetImage(s->display, reference, 0, 0, s->width, s->height, AllPlanes, ZPixmap);
  int differ = 0, painted = 0;
  for (int y = 0; y < s->height; y++)
    for (int x = 0; x < s->width; x++) {
      const unsigned long pixel = XGetPixel(ours, x, y);
      differ += pixel != XGetPixel(theirs, x, y);
      painted += pixel != s->background_pixel;
    }
  XDestroyImage(ours);
  XDestroyImage(theirs);
  XFreePixmap(s->display, reference);
  boxesG = std::to_string(differ) + " " + std::to_string(painted);
}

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
  } else if (draw && strcmp(draw, "shapes") == 0) {
    ICarb_init();
    ICarb_addpt(1, 6);
    ICarb_addpt(4, 6);
    ICarb_addpt(2.5, 9);
    _ICdrawArb(7, nullptr);
    ICdrawCircle(7.5, 2.5, 1.5, 6, 1);
    double trapezoid[6] = {0.5, 0.25, 3.5, 0.75, 1.5, 4.5};
    ICdrawTrap(trapezoid, 8, 0, nullptr);
    const char *orient = getenv("DEMO_ORIENT");
    _ICdrawStringOrient(8, 8, orient ? atoi(orient) : 6, 9, "ZORVEX");
  } else if (draw && strcmp(draw, "stipple") == 0) {
    _ICdrawRect(1, 1, 4, 4, ICcolor_add("red", "gray50", 0, 1), nullptr);
  } else if (draw && strcmp(draw, "mono") == 0) {
    _ICdrawLine(1, 5, 9, 5, 4, nullptr);
    _ICdrawRect(1, 1, 4, 4, 4, nullptr);
  } else if (draw && strcmp(draw, "mst") == 0) {
    Ymst_init(2);
    for (auto [x, y] : {std::pair{1.0, 1.0}, std::pair{9.0, 1.0}, std::pair{9.0, 8.0}}) Ymst_addpt(x, y);
    if (const char *c = getenv("DEMO_MST_COLOR")) Ymst_color(atoi(c));
    Ymst_draw();
    Ymst_free();
  } else if (draw && (strcmp(draw, "boxes") == 0 || strcmp(draw, "box runs") == 0)) {
    draw_boxes(strcmp(draw, "box runs") == 0);
  } else if (draw && strcmp(draw, "cube") == 0) {
    IC3DdrawCube(1, 1, 0, 4, 4, 3, 6, "box");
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

int boxes(ClientData, Tcl_Interp *interp, int, const char **) {
  Tcl_SetResult(interp, const_cast<char *>(boxesG.c_str()), TCL_VOLATILE);
  return TCL_OK;
}

int any_order(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 8) return TCL_ERROR;
  const int border = ICget_border_color(), fill = ICget_rect_fill();
  ICborder_color(atoi(argv[1]));
  ICrect_fill(atoi(argv[2]));
  ICcolorXOR(4, atoi(argv[3]));
  const double box[4] = {atof(argv[4]), atof(argv[5]), atof(argv[6]), atof(argv[7])};
  const bool any = ICrects_any_order(box, 1, 4);
  ICcolorXOR(4, 0);
  ICborder_color(border);
  ICrect_fill(fill);
  Tcl_SetObjResult(interp, Tcl_NewIntObj(any));
  return TCL_OK;
}

int redraws(ClientData, Tcl_Interp *interp, int, const char **) {
  Tcl_SetObjResult(interp, Tcl_NewIntObj(redrawsG));
  return TCL_OK;
}

int close_window(ClientData, Tcl_Interp *interp, int, const char **) {
  const int before = redrawsG;
  ICabort_graphics(0);
  Tcl_SetObjResult(interp, Tcl_NewIntObj(redrawsG - before));
  return TCL_OK;
}

int setwindow(ClientData, Tcl_Interp *, int argc, const char **argv) {
  if (argc != 7) return TCL_ERROR;
  ICsetwindow(atof(argv[1]), atof(argv[2]), atof(argv[3]), atof(argv[4]), atof(argv[5]), atoi(argv[6]));
  return TCL_OK;
}

int view(ClientData, Tcl_Interp *interp, int, const char **) {
  ICgraphicsState *s = ICgraphicsState_get();
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("%g %g %g {%g %g %g %g} {%g %g %g %g} %d", s->scale, s->x_offset,
                                         s->y_offset, s->current[0], s->current[1], s->current[2], s->current[3],
                                         s->full[0], s->full[1], s->full[2], s->full[3], s->full_view));
  return TCL_OK;
}

int zoom(ClientData, Tcl_Interp *, int argc, const char **argv) {
  if (argc != 5) return TCL_ERROR;
  _ICzoom(atof(argv[1]), atof(argv[2]), atof(argv[3]), atof(argv[4]));
  return TCL_OK;
}

int zoom_factor(ClientData, Tcl_Interp *, int argc, const char **argv) {
  if (argc != 2) return TCL_ERROR;
  _ICzoom_factor(atof(argv[1]));
  return TCL_OK;
}

int fullview(ClientData, Tcl_Interp *, int, const char **) {
  ICfullView();
  return TCL_OK;
}

int translate(ClientData, Tcl_Interp *, int argc, const char **argv) {
  if (argc != 4) return TCL_ERROR;
  ICtranslate(nullptr, atof(argv[1]), atof(argv[2]), atoi(argv[3]));
  return TCL_OK;
}

int arb(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  ICarb_init();
  for (int i = 1; i + 1 < argc; i += 2) ICarb_addpt(atof(argv[i]), atof(argv[i + 1]));
  Tcl_SetObjResult(interp, Tcl_NewIntObj(ICgraphicsState_get()->point_count));
  return TCL_OK;
}

int getpt(ClientData, Tcl_Interp *interp, int, const char **) {
  double x, y;
  int code = ICGetPt(&x, &y);
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %g %g", code, x, y));
  return TCL_OK;
}

int pickrect(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 3) return TCL_ERROR;
  double x, y;
  int code = ICpickRect(0, atof(argv[1]), atof(argv[2]), &x, &y);
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %g %g", code, x, y));
  return TCL_OK;
}

int moverect(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 7) return TCL_ERROR;
  double x1 = atof(argv[1]), y1 = atof(argv[2]), x2 = atof(argv[3]), y2 = atof(argv[4]);
  int code = ICmoveRect(&x1, &y1, &x2, &y2, atof(argv[5]), atof(argv[6]));
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %g %g %g %g", code, x1, y1, x2, y2));
  return TCL_OK;
}

int getstring(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 2) return TCL_ERROR;
  const char *line = ICgetString(argv[1]);
  Tcl_SetResult(interp, const_cast<char *>(line ? line : "<null>"), TCL_VOLATILE);
  return TCL_OK;
}

int abort_pick(ClientData, Tcl_Interp *, int, const char **) {
  ICgraphicsState_get()->pick_result = 1;
  return TCL_OK;
}

int event_mask(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 2) return TCL_ERROR;
  Tk_Window window = Tk_NameToWindow(interp, argv[1], Tk_MainWindow(interp));
  if (!window) return TCL_ERROR;
  XWindowAttributes attributes;
  XGetWindowAttributes(Tk_Display(window), Tk_WindowId(window), &attributes);
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("0x%lX", attributes.your_event_mask));
  return TCL_OK;
}

int transcript(ClientData, Tcl_Interp *, int argc, const char **argv) {
  if (argc != 2) return TCL_ERROR;
  Tk_transcript("%s", argv[1]);
  return TCL_OK;
}

int interrupt(ClientData, Tcl_Interp *interp, int, const char **) {
  Tcl_SetObjResult(interp, Tcl_NewIntObj(ICinterupt()));
  return TCL_OK;
}

int xerror(ClientData, Tcl_Interp *interp, int, const char **) {
  Display *display = Tk_Display(Tk_MainWindow(interp));
  XFreePixmap(display, 0x3fffff);
  XSync(display, False);
  return TCL_OK;
}

std::string changesG;

int changed(ICdialogRecord *, int entry) {
  changesG += std::to_string(entry);
  return 1;
}

int dialog(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  static char name[8] = "first", size[16] = "";
  static ICdialogEntry entries[] = {{"dialog_name", name, sizeof name, 0}, {"dialog_size", size, sizeof size, 0},
                                    {nullptr, nullptr, 0, 0}};
  static ICdialogRecord record = {nullptr, nullptr, 0, entries};
  ICdialogRecord *answer = FHdialog(&record, argc > 1 ? argv[1] : ".testdialog", changed);
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %s %d {%s} %d {%s} %s", answer ? 1 : 0, name, entries[0].changed, size,
                                         entries[1].changed, changesG.c_str(), record.answer == -1 ? "cancelled" : "-"));
  return TCL_OK;
}

int status(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 2) return TCL_ERROR;
  Tcl_SetObjResult(interp, Tcl_NewIntObj(ICset_status(atoi(argv[1]))));
  return TCL_OK;
}

int pause_button(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 2) return TCL_ERROR;
  Tcl_SetObjResult(interp, Tcl_NewIntObj(ICset_pause(atoi(argv[1]))));
  return TCL_OK;
}

int wait_state(ClientData, Tcl_Interp *interp, int, const char **) {
  Tcl_SetObjResult(interp, Tcl_NewIntObj(ICcheck_wait_state(interp)));
  return TCL_OK;
}

int camera(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc >= 2 && strcmp(argv[1], "normal") == 0) {
    IC3Dnormal_view();
  } else if (argc == 5 && strcmp(argv[1], "camera") == 0) {
    IC3Dcamera(atof(argv[2]), atof(argv[3]), atof(argv[4]));
  } else if (argc == 3 && strcmp(argv[1], "perspective") == 0) {
    atoi(argv[2]) ? IC3DperspectiveOn() : IC3DperspectiveOff();
  } else if (argc == 5 && strcmp(argv[1], "point") == 0) {
    double u, v;
    IC3Dperspective(atof(argv[2]), atof(argv[3]), atof(argv[4]), &u, &v);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%.6g %.6g", u, v));
  } else {
    return TCL_ERROR;
  }
  return TCL_OK;
}

int console(ClientData, Tcl_Interp *interp, int, const char **) {
  ICtcl_stdin(interp, nullptr, 0);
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
  Tcl_CreateCommand(interp, "demo_close", close_window, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_boxes", boxes, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_any_order", any_order, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_setwindow", setwindow, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_view", view, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_zoom", zoom, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_zoom_factor", zoom_factor, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_fullview", fullview, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_translate", translate, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_arb", arb, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_getpt", getpt, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_pickrect", pickrect, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_moverect", moverect, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_getstring", getstring, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_abort", abort_pick, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_event_mask", event_mask, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_transcript", transcript, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_interrupt", interrupt, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_xerror", xerror, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_dialog", dialog, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_status", status, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_pause", pause_button, nullptr, nullptr);
  Tcl_CreateCommand(interp, "demo_3d", camera, nullptr, nullptr);
}

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  Yprogram_init("pictrel_demo", "1", "", 0);
  // Messages to standard output, as the programs have them.
  Ymessage_func(Ymessage_stdout_msg, YMSGHOOK_STREAM, nullptr, 0);
  if (const char *log = getenv("DEMO_LOG")) Ytcllog_init(log, 0, 0);
  if (getenv("DEMO_KIBO")) {
    Tcl_Interp *kibo = ICinitKiboGraphics(XOpenDisplay(nullptr), 0, argc, argv);
    printf("kibo %d\n", kibo != nullptr);
    if (kibo && getenv("DEMO_EVAL")) {
      Tcl_CreateCommand(kibo, "demo_wait_state", wait_state, nullptr, nullptr);
      Tcl_CreateCommand(kibo, "demo_console", console, nullptr, nullptr);
      int code = Tcl_EvalEx(kibo, getenv("DEMO_EVAL"), -1, TCL_EVAL_GLOBAL);
      printf("eval %d %s\n", code, Tcl_GetStringResult(kibo));
    }
    Yprogram_exit(0);
  }
  Tcl_Interp *interp = Tcl_CreateInterp();
  const char *parent = getenv("DEMO_PARENT");
  int ok = ICinitGraphics(argc, argv, getenv("DEMO_SCRIPT"), redraw, interp, hook,
                          parent ? strtoul(parent, nullptr, 16) : 0, 0);
  ICgraphicsState *s = ICgraphicsState_get();
  printf("init %d open %d\n", ok, s->window_open);
  ICinterrupt_watch();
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
