// Temporary drawing objects: figures that scripts lay over the layout
// drawing (rectangles, boxes, lines, polygons, paths and vias), kept in a
// process-wide list of their own apart from the design, listed back as
// text, cleared, and drawn at the end of every redraw.
#include <cstring>
#include <string>
#include <vector>

#include "pictrel.h"
#include "quaddle.h"
#include "rules.h"
#include "ycpath.h"
#include "ymessage.h"

namespace {

// Keeps a linked list of figures, newest first, in one state block that also holds the drawing
// colour and the current line width. The command function picks a subcommand by name, and each
// adding routine parses all its words before it allocates an object and hands it to add_object.
// Listing, clearing and drawing walk the same list. The state block is made on first need and
// freed when a clear leaves the list empty, so code that reads it must first allow for a null
// pointer.
enum Kind { RECT = 1, VIA = 2, BOX = 3, LINE = 4, ARB = 5, PATH = 6, PATHFLUSH = 7 };

// Colour index of the drawing layer in which path outlines are drawn.
constexpr int kOutlineColor = 13;

// One record serves every kind, and kind tells which fields count. A via uses x1, y1 and its name
// and leaves layer at 0, because its layers come from the via geometry at draw time.
struct EditObject {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // rect, box, line; x1, y1 the point of a via
  // Index 0 is a placeholder, so that point i sits at index i, the numbering the loops and the
  // cpath calls rely on.
  std::vector<double> x{0.0}, y{0.0};     // arb and paths: points 1..n
  double width = 0;                        // paths: the full width
  std::string via;                         // the via's name
  int id = 0;
  int layer = 0;
  int line_width = 0;
  int kind = 0;
  EditObject *next = nullptr;
  // Leaves out the placeholder: three stored points make vectors of size 4 and a count of 3, and a
  // figure without points gives 0.
  int count() const { return static_cast<int>(x.size()) - 1; }
};

// Settings and figures share one lifetime, so dropping this block also forgets the colour and the
// line width.
struct EditState {
  int color = 0;  // 0: each object in its layer's colour
  int line_width = 0;
  EditObject *objects = nullptr;  // newest first
};

// Null means no figures and no settings. Callers that only read test it rather than create it.
EditState *ICedit_stateG = nullptr;

// The line width argument counts only when this call creates the block. A later call returns the
// existing block and leaves its width alone.
EditState *edit_state(int line_width) {
  if (!ICedit_stateG) {
    ICedit_stateG = new EditState;
    ICedit_stateG->line_width = line_width;
  }
  return ICedit_stateG;
}

template <class... A>
int fail(const char *format, A... args) {
  return ICbase_error("iceditobj", format, args...);
}

const char *text(Tcl_Obj *obj) { return Tcl_GetString(obj); }

// The options after the fixed words.
struct Options {
  // 0 is the default, and clear treats 0 as "every object", so figures added without -id cannot be
  // cleared as a group of their own.
  int id = 0;
  bool gds = false;
  bool flush = false;
};

// Scans from word `first` to the end. Words that match no option are skipped without an error, and
// of several -flu and -plu words the last one decides.
int read_options(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int first, Options *o) {
  for (int i = first; i < objc; i++) {
    const char *w = text(objv[i]);
    // -id must match exactly and consumes the next word, while the other options need only their
    // first four characters to match.
    if (!strcmp(w, "-id")) {
      if (i + 1 >= objc) return fail("Not enough arguments to -id option\n");
      if (Tcl_GetIntFromObj(interp, objv[++i], &o->id) != TCL_OK) return TCL_ERROR;
    } else if (!strncmp(w, "-gds", 4)) {
      o->gds = true;
    } else if (!strncmp(w, "-flu", 4)) {
      o->flush = true;
    } else if (!strncmp(w, "-plu", 4)) {
      o->flush = false;
    }
  }
  return TCL_OK;
}

// Accepts a layer name or a number and stores the layer only when it lies between 1 and the number
// of layers.
int read_layer(Tcl_Obj *word, bool gds, int *layer) {
  const char *w = text(word);
  // With -gds the name lookup is bypassed, so the word is read as a number straight away.
  int id = gds ? -1 : _Yreadpar_layer2id(w, 0);
  // The number is read as leading decimal digits: "12abc" gives 12, and a word without digits
  // gives 0, which the range check below rejects.
  if (id == -1) id = static_cast<int>(ICbase_leading_number(w));
  if (id < 1 || id > Yreadpar_numlayers())
    return fail("layer id is out of bounds:%d #layers:%d\n", id, Yreadpar_numlayers());
  *layer = id;
  return TCL_OK;
}

// Appends the list's numbers to values. A wanted count of 0 or more must match exactly, while a
// negative one accepts a point list of any length. After a failure values may hold the first few
// numbers, so callers must drop it.
int read_coordinates(Tcl_Interp *interp, Tcl_Obj *list, int wanted, const char *count_message,
                     std::vector<double> *values) {
  Tcl_Obj **e;
  int n;
  // Tcl gets no interpreter here, so it leaves no message of its own and the one below is reported
  // instead.
  if (Tcl_ListObjGetElements(nullptr, list, &n, &e) != TCL_OK)
    return fail("Incorrect format for boundary vertice list.\n");
  // The message goes through "%s" so that a percent sign in it could not be taken as a format.
  if (wanted >= 0 && n != wanted) return fail("%s", count_message);
  // An unpaired last coordinate of a point list is left out.
  if (wanted < 0) n -= n % 2;
  for (int i = 0; i < n; i++) {
    double v;
    if (Tcl_GetCoordinateFromObj(interp, e[i], &v) != TCL_OK) return TCL_ERROR;
    values->push_back(v);
  }
  return TCL_OK;
}

// Takes over ownership of the object and puts it at the head of the list. From here on only clear
// deletes it.
void add_object(EditObject *o, const Options &opt) {
  EditState *s = edit_state(1);
  o->id = opt.id;
  // The width is copied when the figure is added, so a later width command changes only figures
  // added after it.
  o->line_width = s->line_width;
  o->next = s->objects;
  s->objects = o;
}

// Serves rect, box and line, which share the same four numbers and differ only in how they are
// drawn and listed.
int add_box_kind(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int kind) {
  if (objc < 4) return fail("wrong number of arguments to %s command.\n", text(objv[1]));
  Options opt;
  int layer;
  std::vector<double> v;
  // The options come first because -gds decides how the layer word is read. Nothing is allocated
  // until all three steps succeed, so the error return has nothing to free.
  if (read_options(interp, objc, objv, 4, &opt) != TCL_OK || read_layer(objv[2], opt.gds, &layer) != TCL_OK ||
      read_coordinates(interp, objv[3], 4, "Improper geometry specified.\n", &v) != TCL_OK)
    return TCL_ERROR;
  auto *o = new EditObject;
  o->kind = kind;
  o->layer = layer;
  o->x1 = v[0], o->y1 = v[1], o->x2 = v[2], o->y2 = v[3];
  add_object(o, opt);
  return TCL_OK;
}

// Splits x y x y into the two vectors behind their placeholders: {0 0 10 5} puts 0, 10 at x[1],
// x[2] and 0, 5 at y[1], y[2].
void set_points(EditObject *o, const std::vector<double> &v) {
  for (size_t i = 0; i + 1 < v.size(); i += 2) {
    o->x.push_back(v[i]);
    o->y.push_back(v[i + 1]);
  }
}

// arb and path (a width above 0): the options from word `first`, the layer
// word, then the point list just before the options.
int add_points(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int first, double width) {
  Options opt;
  int layer;
  std::vector<double> v;
  if (read_options(interp, objc, objv, first, &opt) != TCL_OK || read_layer(objv[2], opt.gds, &layer) != TCL_OK ||
      read_coordinates(interp, objv[first - 1], -1, nullptr, &v) != TCL_OK)
    return TCL_ERROR;
  auto *o = new EditObject;
  // The width doubles as the switch between the two commands: arb passes 0, and path has already
  // refused anything that is not positive. The flush option therefore has no effect on an arb.
  o->kind = width > 0 ? (opt.flush ? PATHFLUSH : PATH) : ARB;
  o->layer = layer;
  o->width = width;
  set_points(o, v);
  add_object(o, opt);
  return TCL_OK;
}

int add_arb(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 4) return fail("wrong number of arguments to arb command.\n");
  // Options start at word 4, so add_points takes the point list from word 3.
  return add_points(interp, objc, objv, 4, 0);
}

int add_path(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 5) return fail("wrong number of arguments to path command.\n");
  double width;
  if (Tcl_GetCoordinateFromObj(interp, objv[3], &width) != TCL_OK) return TCL_ERROR;
  // Written as a negated test so that a NaN is refused as well as zero and negative widths.
  if (!(width > 0)) return fail("width must be positive: %s\n", text(objv[3]));
  // The width word pushes everything along by one: the points are word 4 and the options start at
  // word 5.
  return add_points(interp, objc, objv, 5, width);
}

int add_via(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 4) return fail("wrong number of arguments to %s command.\n", text(objv[1]));
  const char *name = text(objv[2]);
  const TechVia *via = nullptr;
  // The via table is numbered from 1 and may have empty slots. Without a technology the loop does
  // not run and the command ends in the "Could not find" error.
  for (int i = 1; techG && i <= techG->num_vias && !via; i++)
    if (techG->vias[i] && techG->vias[i]->name && !strcmp(techG->vias[i]->name, name)) via = techG->vias[i];
  if (!via) return fail("Could not find via:%s\n", name);
  Options opt;
  std::vector<double> v;
  if (read_options(interp, objc, objv, 4, &opt) != TCL_OK ||
      read_coordinates(interp, objv[3], 2, "Improper point specified.\n", &v) != TCL_OK)
    return TCL_ERROR;
  auto *o = new EditObject;
  o->kind = VIA;
  // Only the name is kept, not the TechVia pointer, and the geometry is looked up by this name at
  // every redraw.
  o->via = name;
  o->x1 = v[0], o->y1 = v[1];
  add_object(o, opt);
  return TCL_OK;
}

int clear(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  int id = 0;
  // Without an id word, id stays 0 and the whole list goes.
  if (objc > 2 && Tcl_GetIntFromObj(interp, objv[2], &id) != TCL_OK) return TCL_ERROR;
  if (!ICedit_stateG) return TCL_OK;
  // p points at the link that leads to the current object, so the head and a middle entry are
  // unlinked in the same way. After a removal p stays put, because its link already leads to the
  // next object.
  for (EditObject **p = &ICedit_stateG->objects; *p;) {
    EditObject *o = *p;
    if (id == 0 || o->id == id) {
      *p = o->next;
      delete o;
    } else {
      p = &o->next;
    }
  }
  // Freeing the block resets colour and width too, so the next figure starts again from the
  // defaults that edit_state is given.
  if (!ICedit_stateG->objects) {
    delete ICedit_stateG;
    ICedit_stateG = nullptr;
  }
  return TCL_OK;
}

// Sets the colour when one is named and in both cases returns the current index. Asking alone does
// not create the state, and 0 is returned when there is none.
int color(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc > 2) {
    int index = ICcolor_add(text(objv[2]), objc > 3 ? text(objv[3]) : nullptr, -2, 1);
    edit_state(0)->color = index;
  }
  Tcl_SetIntObj(ICbase_result(interp), ICedit_stateG ? ICedit_stateG->color : 0);
  return TCL_OK;
}

int width(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc > 2) {
    int n;
    if (Tcl_GetIntFromObj(interp, objv[2], &n) != TCL_OK) return TCL_ERROR;
    // Zero and negative values are ignored without an error, and the result then shows the width
    // still in force.
    if (n > 0) edit_state(0)->line_width = n;
  }
  // With no state there is no width to report, and the result stays empty.
  if (ICedit_stateG) Tcl_SetIntObj(ICbase_result(interp), ICedit_stateG->line_width);
  return TCL_OK;
}

std::string user(double v) {
  char buffer[64];
  // The returned string copies the text before the local buffer goes out of scope.
  return Yscale_out_string(buffer, v, 0);
}

// Builds a real Tcl list first, so that separators and quoting follow Tcl's rules, then wraps its
// text in braces with a leading space.
std::string points_text(const EditObject *o) {
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  for (int i = 1; i <= o->count(); i++) {
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(user(o->x[i]).c_str(), -1));
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(user(o->y[i]).c_str(), -1));
  }
  std::string s = " {" + std::string(Tcl_GetString(list)) + "}";
  // The list was never given a reference, so this call frees it, which is why its text is copied
  // out before.
  Tcl_DecrRefCount(list);
  return s;
}

// Returns one string per figure, newest first, worded like the subcommand that adds it. The third
// word is not examined: its mere presence turns the attributes on.
int list(Tcl_Interp *interp, int objc) {
  if (!ICedit_stateG) return TCL_OK;
  Tcl_Obj *result = ICbase_result(interp);
  for (const EditObject *o = ICedit_stateG->objects; o; o = o->next) {
    std::string attributes =
        objc > 2 ? " id " + std::to_string(o->id) + " line_width " + std::to_string(o->line_width) : "";
    // Vias keep layer 0, so the name lookup is skipped for them and the via case prints the via's
    // name instead.
    const char *layer = o->layer > 0 ? _Yreadpar_id2layer(o->layer, 0) : nullptr;
    std::string name = layer ? layer : "";
    std::string box = " {" + user(o->x1) + " " + user(o->y1) + " " + user(o->x2) + " " + user(o->y2) + "}";
    std::string line;
    switch (o->kind) {
      case RECT: line = "rect " + name + box + attributes; break;
      case BOX: line = "box " + name + box + attributes; break;
      case LINE: line = "line " + name + box + attributes; break;
      case VIA: line = "via " + o->via + " {" + user(o->x1) + " " + user(o->y1) + "}" + attributes; break;
      case ARB: line = "arb " + name + points_text(o); break;
      // Only PATH and PATHFLUSH reach this case.
      default:
        line = (o->kind == PATH ? "path " : "pathflush ") + name + " " + user(o->width) + points_text(o) + attributes;
    }
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(line.c_str(), -1));
  }
  return TCL_OK;
}

// ---- Drawing ----
// The colour of a figure on a layer: the drawing colour when one is set,
// else the layer's; 0 (not drawn) for a layer flagged invisible.
int figure_color(int layer, const int *visible) {
  // A set drawing colour wins before visibility is looked at, so figures on invisible layers are
  // then drawn too. The state is read without a test, so this may be called only while it exists.
  if (ICedit_stateG->color) return ICedit_stateG->color;
  if (visible && !visible[layer]) return 0;
  return static_cast<int>(Yreadpar_layer_gc(layer));
}

// Draws one polygon of a path, as the callback of cpath_decompose or called directly for the
// outline. data must point to an int holding the colour index, and the piece's points are numbered
// from 1.
void draw_piece(YCPATH *piece, void *data) {
  ICarb_init();
  for (int i = 1; i <= piece->n; i++) ICarb_addpt(piece->x[i], piece->y[i]);
  _ICdrawArb(*static_cast<int *>(data), nullptr);
}

void draw_lines(const EditObject *o, int c) {
  // The line width belongs to the colour, which other drawing shares, so the old value is read
  // here and put back at the end.
  int previous = ICcolor_line_width(c, -1);
  ICcolor_line_width(c, o->line_width);
  // A box is four separate edges, drawn round from x1, y1 back to the same corner.
  if (o->kind == BOX) {
    _ICdrawLine(o->x1, o->y1, o->x2, o->y1, c, nullptr);
    _ICdrawLine(o->x2, o->y1, o->x2, o->y2, c, nullptr);
    _ICdrawLine(o->x2, o->y2, o->x1, o->y2, c, nullptr);
    _ICdrawLine(o->x1, o->y2, o->x1, o->y1, c, nullptr);
  } else {
    _ICdrawLine(o->x1, o->y1, o->x2, o->y2, c, nullptr);
  }
  ICcolor_line_width(c, previous);
}

void draw_via(const EditObject *o, const int *visible) {
  double x1, y1, x2, y2;
  const char *name = o->via.c_str();
  // The last argument is 1 to start with the via's first shape and 0 to step to the next one,
  // until no layer is returned. Each shape is shifted by the via's point and takes the colour of
  // its own layer.
  for (const char *layer = Yreadpar_via_geometry(name, &x1, &y1, &x2, &y2, 1); layer;
       layer = Yreadpar_via_geometry(name, &x1, &y1, &x2, &y2, 0))
    if (int c = figure_color(_Yreadpar_layer2id(layer, 0), visible))
      _ICdrawRect(x1 + o->x1, y1 + o->y1, x2 + o->x1, y2 + o->y1, c, nullptr);
}

void draw_path(const EditObject *o, int c) {
  if (o->count() < 1) return;
  // The cpath calls take the half width: a path 4 wide passes 2.
  double h = o->width * 0.5;
  int style = o->kind == PATHFLUSH ? 0 : 2;
  auto *x = const_cast<double *>(o->x.data()), *y = const_cast<double *>(o->y.data());
  // Fills the path piece by piece in the figure's colour. The outline below uses the same points,
  // half width and style, so it fits the filled shape.
  cpath_decompose(nullptr, x, y, o->count(), h, style, draw_piece, &c);
  if (YCPATH *outline = cpath_polygon(nullptr, x, y, o->count(), h, style)) {
    int outline_color = kOutlineColor;
    draw_piece(outline, &outline_color);
    cpath_free(outline);
  }
}

const char *const kHelp[] = {
    "iceditobj clear : clear temporary drawing objects.",
    "iceditobj clear <id> : clear only temporary drawing objects with given id.",
    "iceditobj color [<color>] [<stipplename>]: set the color of the temp object.  If not given, color "
    "is set to the layer color.",
    "iceditobj list [-attributes]: list the current edit objects.  The optional -attributes argument "
    "will display -id and line width attributes.",
    "iceditobj via {vianame} {xc yc} [-id id#] : add via object at (xc,yc)",
    "iceditobj rect {layer} {x1 y1 x2 y2} [-id id#] : add rect object",
    "iceditobj box {layer} {x1 y1 x2 y2} [-id id#] : add box (non-filled) rect",
    "iceditobj line {layer} {x1 y1 x2 y2} [-id id#] : add line object",
    "iceditobj arb {layer} {x1 y1 x2 y2... xn yn} [-id id#] : add arbitray figure object",
    "iceditobj path {layer} {width} {x1 y1 x2 y2... xn yn} [-id id#] : add arbitray figure object",
    "iceditobj width [value] : set/returns the current line width in pixels",
};

// The order must match kSubCommands entry for entry, because the index found there is switched on
// as one of these values.
enum Sub { ARB_SUB, BOX_SUB, CLEAR, COLOR, LINE_SUB, LIST, PATH_SUB, RECT_SUB, VIA_SUB, WIDTH };
// Must stay static and end in a null pointer, since Tcl keeps a pointer to the table inside the
// word it looked up. Unique abbreviations work, so "re" is rect, but "li" fits both line and list
// and is an error.
const char *const kSubCommands[] = {"arb", "box", "clear", "color", "line", "list", "path", "rect", "via", "width", nullptr};

}  // namespace

// Called for each redraw. A null visible array means that no layer is hidden. Figures are drawn in
// list order, so the oldest is drawn last.
void ICedit_obj_draw(int *visible) {
  if (!ICedit_stateG) return;
  for (const EditObject *o = ICedit_stateG->objects; o; o = o->next) {
    // Vias are handled before the colour test because they have no layer of their own, and
    // draw_via tests each of their layers separately.
    if (o->kind == VIA) {
      draw_via(o, visible);
      continue;
    }
    int c = figure_color(o->layer, visible);
    if (!c) continue;
    switch (o->kind) {
      case RECT: _ICdrawRect(o->x1, o->y1, o->x2, o->y2, c, nullptr); break;
      case BOX:
      case LINE: draw_lines(o, c); break;
      case ARB:
        ICarb_init();
        for (int i = 1; i <= o->count(); i++) ICarb_addpt(o->x[i], o->y[i]);
        _ICdrawArb(c, nullptr);
        break;
      default: draw_path(o, c);
    }
  }
}

// Without a subcommand, or when help is asked for, the help lines are printed and the command
// still succeeds.
int ICeditobj_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) {
    for (const char *line : kHelp) Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s", line);
    return TCL_OK;
  }
  // Clears any earlier result, since list and width may add nothing of their own.
  Tcl_ResetResult(interp);
  int sub;
  if (Tcl_GetIndexFromObj(interp, objv[1], kSubCommands, "option", 0, &sub) != TCL_OK) return TCL_ERROR;
  switch (sub) {
    case ARB_SUB: return add_arb(interp, objc, objv);
    case BOX_SUB: return add_box_kind(interp, objc, objv, BOX);
    case CLEAR: return clear(interp, objc, objv);
    case COLOR: return color(interp, objc, objv);
    case LINE_SUB: return add_box_kind(interp, objc, objv, LINE);
    case LIST: return list(interp, objc);
    case PATH_SUB: return add_path(interp, objc, objv);
    case RECT_SUB: return add_box_kind(interp, objc, objv, RECT);
    case VIA_SUB: return add_via(interp, objc, objv);
    case WIDTH: return width(interp, objc, objv);
  }
  return TCL_ERROR;
}
