// PostScript output: the "zorvex" canvas item runs the program's redraw
// through the PostScript primitives when the canvas prints.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "icinternal.h"
#include "ictk.h"
#include "ybuster.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// Prints the drawing through an invisible canvas item. The install command creates the item; when
// the canvas generates PostScript, Tk calls ICitemPostscript, which stores the print's context in
// the shared PSinfo and runs the redraw in PostScript mode. The PSdraw functions read that context
// and append text to the interpreter's result through emit. A print area, if set, temporarily
// replaces the scale and offsets of the graphics state, and the deinstall command removes the item
// again.
PSinfo *psinfoG = nullptr;
int installed_itemG = 0;  // id of the installed item, 0 when none

// Makes the box cover the visible part of the canvas, because Tk skips items outside the printed
// area. Scrolled right by 100, canvas x 0 lies at wx = -100, so x1 = 100 and x2 = 100 plus the
// window width.
void set_item_box(Tk_Canvas canvas, Tk_Item *item) {
  short wx, wy;
  Tk_CanvasWindowCoords(canvas, 0, 0, &wx, &wy);
  Tk_Window tkwin = Tk_CanvasTkwin(canvas);
  item->x1 = -wx;
  item->y1 = -wy;
  item->x2 = -wx + Tk_Width(tkwin);
  item->y2 = -wy + Tk_Height(tkwin);
}

int item_create(Tcl_Interp *, Tk_Canvas canvas, Tk_Item *item, int, Tcl_Obj *const[]) {
  set_item_box(canvas, item);
  return TCL_OK;
}

int item_configure(Tcl_Interp *, Tk_Canvas, Tk_Item *, int, Tcl_Obj *const[], int) { return TCL_OK; }
int item_coords(Tcl_Interp *, Tk_Canvas, Tk_Item *, int, Tcl_Obj *const[]) { return TCL_OK; }
void ICitemDelete(Tk_Canvas, Tk_Item *, Display *) {}
// The picture is on the screen already: the item only prints.
void item_display(Tk_Canvas, Tk_Item *, Display *, Drawable, int, int, int, int) {}
// Reports a huge distance, so the item does not win a search for the closest one.
double item_point(Tk_Canvas, Tk_Item *, double *) { return 1.0e30; }
// -1 tells Tk that the item lies entirely outside the area.
int item_area(Tk_Canvas, Tk_Item *, double *) { return -1; }
void item_scale(Tk_Canvas, Tk_Item *, double, double, double, double) {}
void item_translate(Tk_Canvas, Tk_Item *, double, double) {}

// The stipple bitmap of every colour, for one print.
Pixmap *PS_stipple(ICgraphicsState *s) {
  // Colours count from 1, so the array has one spare entry at 0; a zero entry means no stipple.
  auto *stipples = YCALLOC(s->color_count + 1, Pixmap);
  for (int i = 1; i <= s->color_count; i++) {
    const char *name = s->color_stipple[i];
    if (name && strcmp(name, "none") != 0) stipples[i] = ICfind_stipple(name, false);
  }
  return stipples;
}

void free_stipples(ICgraphicsState *s, Pixmap *stipples) {
  for (int i = 1; i <= s->color_count; i++)
    if (stipples[i]) Tk_FreeBitmap(s->display, stipples[i]);
  YFREE(stipples);
}

// Tk calls this once as a prepass and once for the real output; the PSdraw functions write nothing
// in the prepass. The stipples last for this call, and the pointer is cleared because the PSinfo
// outlives them.
int ICitemPostscript(Tcl_Interp *interp, Tk_Canvas canvas, Tk_Item *, int prepass) {
  ICgraphicsState *s = ICgraphicsState_get();
  PSinfo *info = PSinfo_get();
  info->interp = interp;
  info->canvas = canvas;
  info->prepass = prepass;
  info->stipple = PS_stipple(s);
  zorvex_redraw_postscript(info);
  free_stipples(s, info->stipple);
  info->stipple = nullptr;
  return TCL_OK;
}

Tk_ItemType zorvexType = {
    "zorvex", sizeof(Tk_Item), item_create, nullptr, item_configure, item_coords, ICitemDelete, item_display,
    TK_CONFIG_OBJS, item_point, item_area, ICitemPostscript, item_scale, item_translate, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr};

// Appends to the PostScript collected in the interpreter's result.
void emit(const char *format, ...) __attribute__((format(printf, 1, 2)));
void emit(const char *format, ...) {
  Tcl_Interp *interp = PSinfo_get()->interp;
  Tcl_Obj *result = Tcl_GetObjResult(interp);
  // Tcl forbids appending to a shared object, so the result is duplicated and put back first.
  if (Tcl_IsShared(result)) {
    result = Tcl_DuplicateObj(result);
    Tcl_SetObjResult(interp, result);
  }
  va_list args;
  va_start(args, format);
  // A %.15g number takes at most 22 characters, so six need 132 and leave ample room for the
  // operators.
  char buffer[512];  // one statement with at most six numbers
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Tcl_AppendToObj(result, buffer, -1);
}

// No flip as in ICworld_to_window, because PostScript y grows upward like world y.
double ps_x(const ICgraphicsState *s, double x) { return (x + s->x_offset) * s->scale; }
double ps_y(const ICgraphicsState *s, double y) { return (y + s->y_offset) * s->scale; }

bool emit_color(const ICgraphicsState *s, int color) {
  PSinfo *info = PSinfo_get();
  return Tk_CanvasPsColor(info->interp, info->canvas, s->color_value[color]) == TCL_OK;
}

// The format must take exactly one int, the line width of 1.
void emit_line_style(const char *format) { emit(format, 1); }

// A shape's colour after the checks shared by rectangles and polygons: 0
// when nothing is drawn.
int shape_color(const ICgraphicsState *s, int color) {
  if (color < 1 || color > s->color_count || !s->color_enabled[color]) return 0;
  // On a monochrome display in reverse, every shape that passes the check is printed in colour 2.
  return !s->color_display && s->reverse ? 2 : color;
}

// Fills the current path in the colour (stippled or with `fill`), then
// outlines `path` in the border colour; answers false when Tk's output
// failed.
bool emit_filled(const ICgraphicsState *s, int color, const char *fill, void (*path)(), const char *outline) {
  PSinfo *info = PSinfo_get();
  if (!emit_color(s, color)) return false;
  if (Pixmap stipple = info->stipple ? info->stipple[color] : 0) {
    // The current path becomes the clip region, which confines the stipple pattern to the shape.
    emit("clip ");
    if (Tk_CanvasPsStipple(info->interp, info->canvas, stipple) != TCL_OK) return false;
    // Lifts the clip, which would otherwise cut off the outer half of the border line; the new
    // gsave keeps saves and restores balanced.
    if (s->border_color) emit("grestore gsave\n");
  } else {
    emit("%s", fill);
  }
  if (s->border_color) {
    // Filling or clipping has used up the path, so it must be written again for the outline.
    path();
    emit_line_style(outline);
    if (!emit_color(s, s->border_color)) return false;
    emit("stroke\n");
  }
  return true;
}

// Path functions are passed around as plain pointers without arguments, so the rectangle reaches
// rect_path through this array, which must be filled first.
double rectG[4];  // the rectangle being printed, in PostScript coordinates

// Draws by relative steps: (10, 20)-(40, 60) becomes 10 20 moveto, then 30 across, 40 up, -30
// across and closepath.
void rect_path() {
  emit("%.15g %.15g moveto %.15g 0 rlineto 0 %.15g rlineto %.15g 0 rlineto closepath\n", rectG[0], rectG[1],
       rectG[2] - rectG[0], rectG[3] - rectG[1], rectG[0] - rectG[2]);
}

// Points are numbered from 1 and end when Ybuster_pt returns zero. The path is left open here;
// POLYGON_STYLE closes it before stroking.
void PSarb_path() {
  const ICgraphicsState *s = ICgraphicsState_get();
  double x, y;
  for (int i = 1; Ybuster_pt(i, &x, &y, 0); i++)
    emit(i == 1 ? "%.15g %.15g moveto\n" : "%.15g %.15g lineto\n", ps_x(s, x), ps_y(s, y));
}

constexpr const char *LINE_STYLE = "%d setlinewidth 0 setlinejoin 0 setlinecap\n";
constexpr const char *POLYGON_STYLE = "closepath\n%d setlinewidth 0 setlinecap\n0 setlinejoin\n";

}  // namespace

// Created zeroed on first use and kept from then on; the scale of 1 leaves prints at normal size
// until -scale changes it.
PSinfo *PSinfo_get() {
  if (!psinfoG) {
    psinfoG = YCALLOC(1, PSinfo);
    psinfoG->scale = 1.0;
  }
  return psinfoG;
}

// The list holds four numbers in user units, and null switches the area off. Nothing is stored
// until the count has been checked, so a malformed list leaves the previous area in force.
int zorvex_postscript_set_print_area(Tcl_Interp *interp, const char *list) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!list) {
    s->print_area_set = 0;
    return TCL_OK;
  }
  int n;
  const char **words;
  if (Tcl_SplitList(interp, list, &n, &words) != TCL_OK) return TCL_ERROR;
  if (n != 4) {
    Tcl_Free(reinterpret_cast<char *>(words));
    Ymessage_print(YMSG_ERROR, "icpostscript", "Improperly specified print rectangle.\n");
    return TCL_ERROR;
  }
  for (int i = 0; i < 4; i++) s->print_area[i] = strtod(words[i], nullptr) * s->user_scale;
  Tcl_Free(reinterpret_cast<char *>(words));
  s->print_area_set = 1;
  s->redraw_needed = 1;
  return TCL_OK;
}

// Appends the flag and the area in user units. After switching off, the flag is 0 but the old
// numbers still appear.
void zorvex_postscript_print_area(Tcl_Interp *interp) {
  const ICgraphicsState *s = ICgraphicsState_get();
  const double *a = s->print_area;
  double u = s->user_scale;
  Tcl_AppendPrintfToObj(Tcl_GetObjResult(interp), "%d {%f %f %f %f}", s->print_area_set, a[0] / u, a[1] / u,
                        a[2] / u, a[3] / u);
}

void zorvex_redraw_postscript(PSinfo *info) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!s->redraw) return;
  double scale = s->scale;
  s->scale *= info->scale;
  ICsetMode(IC_MODE_POSTSCRIPT);
  if (s->print_area_set) {
    double *a = s->print_area;
    // The x span is a divisor below, so an area without extent is reported instead of printed.
    const char *span = fabs(a[2] - a[0]) < 0.00001 ? "xspan" : fabs(a[3] - a[1]) < 0.00001 ? "yspan" : nullptr;
    if (span) {
      char text[64];
      snprintf(text, sizeof text, "ERROR: print area %s is zero. Aborting print...", span);
      ICmessage(text);
    } else {
      double x_offset = s->x_offset, y_offset = s->y_offset;
      // Fits the area's width to the window's: a width of 800 over 400 world units gives 2, and a
      // print scale of 1.5 makes it 3. The offsets then put the area's first corner at the origin.
      s->scale = s->width / fabs(a[2] - a[0]) * info->scale;
      s->x_offset = -a[0];
      s->y_offset = -a[1];
      s->redraw(a);
      s->x_offset = x_offset;
      s->y_offset = y_offset;
    }
  } else {
    s->redraw(s->full_view ? s->full : s->current);
  }
  // Reached after an error message too, so the screen gets its scale and mode back in either case.
  s->scale = scale;
  ICsetMode(IC_MODE_SCREEN);
}

void PSdrawLine(double x1, double y1, double x2, double y2, int color, const char *) {
  const ICgraphicsState *s = ICgraphicsState_get();
  if (PSinfo_get()->prepass || !ICcolor_check(color, "PSdrawLine") || !s->color_enabled[color]) return;
  // Lines use colour 2 on a monochrome display whether or not it is reversed, unlike shapes.
  if (!s->color_display) color = 2;
  emit("%.15g %.15g moveto\n%.15g %.15g lineto\n", ps_x(s, x1), ps_y(s, y1), ps_x(s, x2), ps_y(s, y2));
  if (!emit_color(s, color)) return;
  emit_line_style(LINE_STYLE);
  emit("stroke\n");
}

namespace {

// The rest of a rectangle or polygon once its path is written: filled
// (with `fill` or the stipple) and outlined, or only stroked.
void emit_shape(const ICgraphicsState *s, int color, int filled, const char *fill, void (*path)(),
                const char *style) {
  if (filled) {
    emit_filled(s, color, fill, path, style);
    return;
  }
  emit_line_style(style);
  if (emit_color(s, color)) emit("stroke\n");
}

}  // namespace

void PSdrawRect(double x1, double y1, double x2, double y2, int color, const char *) {
  const ICgraphicsState *s = ICgraphicsState_get();
  if (PSinfo_get()->prepass || !(color = shape_color(s, color))) return;
  rectG[0] = ps_x(s, x1);
  rectG[1] = ps_y(s, y1);
  rectG[2] = ps_x(s, x2);
  rectG[3] = ps_y(s, y2);
  rect_path();
  emit_shape(s, color, s->rectangle_fill, "fill\n", rect_path, LINE_STYLE);
}

// Takes its points from the Ybuster store, which must still hold them for the second pass that
// draws a border. eofill applies the even-odd rule, so doubly enclosed parts stay empty.
void PSdrawArb(int color, const char *) {
  const ICgraphicsState *s = ICgraphicsState_get();
  if (PSinfo_get()->prepass || !(color = shape_color(s, color))) return;
  PSarb_path();
  emit_shape(s, color, s->polygon_fill, "eofill\n", PSarb_path, POLYGON_STYLE);
}

void PSdrawString(double, double, int, const char *) {}

int icpostscript(ClientData data, Tcl_Interp *interp, int argc, const char **argv) {
  auto *canvas = static_cast<ICCANVAS *>(data);
  if (ICis_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "icpostscript", "Internal command to support Postscript printing.\n");
    return TCL_ERROR;
  }
  if (argc < 2) return TCL_OK;
  std::string_view command = argv[1];
  if (command == "install") {
    // One item at a time: a second install succeeds without doing anything.
    if (installed_itemG || !canvas) return TCL_OK;
    // Tk keeps item types for the whole process, so one registration serves later installs.
    static bool registered = false;
    if (!registered) {
      Tk_CreateItemType(&zorvexType);
      registered = true;
    }
    if (ICeval_words(interp, {Tk_PathName(canvas->tkwin), "create", "zorvex", "0", "0"}) != TCL_OK) return TCL_ERROR;
    // The canvas create command returns the new item's id, which deinstall needs.
    Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &installed_itemG);
    for (int i = 2; i < argc; i++) {
      if (strcmp(argv[i], "-scale") != 0) continue;
      if (i + 1 >= argc) {
        Ymessage_print(YMSG_ERROR, "icpostscript", "Not enough arguments to the -scale option.\n");
        return TCL_ERROR;
      }
      // The value stays in PSinfo, so a later install without -scale prints with it again.
      PSinfo_get()->scale = strtod(argv[++i], nullptr);
    }
    return TCL_OK;
  }
  if (command == "deinstall") {
    if (!installed_itemG || !canvas) return TCL_OK;
    std::string id = std::to_string(installed_itemG);
    // The first word merely fills the place of the widget name; the id string must live until the
    // call returns.
    const char *words[] = {"canvas", "delete", id.c_str()};
    installed_itemG = 0;
    return Tk_CanvasWidgetCmd(canvas, 3, words);
  }
  if (command == "printarea") {
    if (argc > 2 && zorvex_postscript_set_print_area(interp, argv[2]) != TCL_OK) return TCL_ERROR;
    zorvex_postscript_print_area(interp);
    return TCL_OK;
  }
  // With a further argument this sets the area instead of switching it off, and unlike printarea
  // it does not report it.
  if (command == "clear") return zorvex_postscript_set_print_area(interp, argc > 2 ? argv[2] : nullptr);
  return TCL_OK;
}
