// The window's view of a GDS structure: the world window that frames what
// the structure draws through its hierarchy, and the drawing of its
// elements, walked level by level.
#include <algorithm>
#include <cstring>
#include <string>

#include "gds.h"
#include "pictrel.h"
#include "window.h"
#include "ycpath.h"
#include "ymessage.h"

namespace {

// A running bounding box. It starts inverted, so the first point seen sets all four sides, and x1
// > x2 afterwards means that no point was seen.
struct Extent {
  double x1, y1, x2, y2;
};

// Traversal callback that widens the Extent passed as context. Coordinates are counted from 1, so
// x[0] and y[0] are never read, and a count of 0 changes nothing.
void extend(void *context, gds_structure *, gds_element *e, double *x, double *y, int count, int) {
  if (e->kind != GDS_BOUNDARY && e->kind != GDS_PATH && e->kind != GDS_TEXT) return;
  auto &w = *static_cast<Extent *>(context);
  for (int i = 1; i <= count; i++)
    w.x1 = std::min(w.x1, x[i]), w.y1 = std::min(w.y1, y[i]), w.x2 = std::max(w.x2, x[i]), w.y2 = std::max(w.y2, y[i]);
}

// Both ends of the range are included, which suits the arrays counted from 1 that the callers
// pass.
void fill_polygon(const double *x, const double *y, int from, int to, int colour) {
  ICarb_init();
  for (int i = from; i <= to; i++) ICarb_addpt(x[i], y[i]);
  _ICdrawArb(colour, nullptr);
}

// The colour comes through the untyped context as a pointer to int, so that int must stay alive
// until the decomposition returns.
void fill_piece(YCPATH *piece, void *colour) { fill_polygon(piece->x, piece->y, 1, piece->n, *static_cast<int *>(colour)); }

// Each step between neighbouring points may move in x or in y but not in both, with moves under
// 0.00001 taken as none: (0,0) to (10,0) passes, (0,0) to (10,5) fails.
bool axis_parallel(const double *x, const double *y, int count) {
  for (int i = 1; i < count; i++)
    if (std::abs(x[i + 1] - x[i]) >= 0.00001 && std::abs(y[i + 1] - y[i]) >= 0.00001) return false;
  return true;
}

// The entry callback of the drawing walk: inside a placement carrying the
// chosen instance's name the elements are drawn, elsewhere not.
void instance_switch(void *, gds_structure *, gds_element *reference, int, int entering) {
  if (draw_instG.empty() || !reference || (reference->kind != GDS_SREF && reference->kind != GDS_AREF)) return;
  const char *name = reference->reference->instance;
  // Relies on gds_draw having set the flag to 1 before the walk; entering clears it and leaving
  // sets it again.
  if (name && draw_instG == name) gdS->one_instance_hidden = entering ? 0 : 1;
}

}  // namespace

void calc_gds_window(gds_structure *structure) {
  constexpr double kFar = 8796093022208.0;  // 2^43
  Extent w{kFar, kFar, -kFar, -kFar};
  if (structure) gds_traverse_struct(structure, &w, extend, nullptr, 0);
  // With no structure or no drawable points the box is still inverted (2^43 against -2^43) and the
  // window stays as it was. A single point passes, since equal sides are allowed.
  if (w.x1 <= w.x2 && w.y1 <= w.y2) frame_world_window(w.x1, w.y1, w.x2, w.y2);
}

void gds_draw_func(void *, gds_structure *structure, gds_element *e, double *x, double *y, int count, int depth) {
  const gds_library *lib = gdS;
  if (!lib) return;
  // A negative view_depth means no limit and also makes single_level moot. With view_depth 2,
  // depths up to 2 are drawn, or depth 2 alone when single_level is set.
  if (lib->view_depth >= 0 && (lib->view_depth < depth || (lib->single_level && depth != lib->view_depth))) return;
  if (!draw_modelG.empty() && draw_modelG != gds_struct_name(structure)) return;
  if (!draw_instG.empty() && lib->one_instance_hidden) return;
  // Layer entries are counted from 1; this check must come before the entries array is indexed.
  if (e->entry < 1 || e->entry > lib->entry_count) return;
  const gds_layer_entry *entry = lib->entries[e->entry];
  if (!entry->visible) return;
  const int colour = entry->colour_slot;
  if (colour <= 0) {
    Ymessage_print2(YMSG_ERROR, "gds_draw_func", "Color out of bounds.\n");
    return;
  }
  // Text is handled before the single-point case below, which would otherwise turn a label into a
  // small box.
  if (e->kind == GDS_TEXT) {
    if (!draw_labelG || count < 1) return;
    const bool attributed = e->flags & GDS_HAS_TEXT_ATTRIBUTES;
    const int orient = attributed ? gds_orient_code(e->attributes->strans, e->attributes->angle) : 0;
    const char *text = attributed ? e->attributes->string : e->text;
    _ICdrawStringOrient(x[1], y[1], orient, colour, text ? text : "");
    return;
  }
  // A lone point of another kind is shown as a box 2 units wide: (5,5) gives (4,4) to (6,6).
  // Coming first, this also spares a one-point boundary the error below.
  if (count == 1) {
    _ICdrawRect(x[1] - 1, y[1] - 1, x[1] + 1, y[1] + 1, colour, nullptr);
    return;
  }
  if (e->kind == GDS_BOUNDARY) {
    if (count < 3) {
      Ymessage_print2(YMSG_ERROR, "gds_draw_func", "BOUNDARY must have at least 3 points.\n");
      return;
    }
    // Points 1 and 3 are taken as opposite corners, and min and max make the starting corner and
    // direction irrelevant: (0,0), (10,0), (10,5), (0,5) gives the rectangle (0,0) to (10,5).
    if ((count == 4 || (count == 5 && (e->flags & GDS_CLOSED))) && axis_parallel(x, y, count))
      _ICdrawRect(std::min(x[1], x[3]), std::min(y[1], y[3]), std::max(x[1], x[3]), std::max(y[1], y[3]), colour,
                  nullptr);
    else
      fill_polygon(x, y, 1, count, colour);
    return;
  }
  if (e->kind != GDS_PATH) return;
  const double h = static_cast<double>(e->width / 2);
  const int type = e->flags & GDS_PATHTYPE_MASK;
  if (lib->path_outlines) {
    // The outline belongs to this function once returned and must be freed after filling; a null
    // result draws nothing.
    if (YCPATH *outline = cpath_polygon(nullptr, x, y, count, h, type)) {
      fill_polygon(outline->x, outline->y, 1, outline->n, colour);
      cpath_free(outline);
    }
    return;
  }
  // A non-const copy, because the callback context is a plain void pointer; fill_piece reads it
  // for each piece.
  int c = colour;
  cpath_decompose(nullptr, x, y, count, h, type, fill_piece, &c);
}

void gds_draw(gds_structure *structure, int outlines) {
  if (!structure || !gdS) return;
  // Both fields must be set before the walk, as gds_draw_func reads them for the elements it is
  // handed. With an instance chosen, drawing starts hidden until instance_switch meets that name.
  gdS->one_instance_hidden = draw_instG.empty() ? 0 : 1;
  gdS->path_outlines = outlines;
  gds_traverse_struct_enter(structure, nullptr, gds_draw_func, instance_switch, nullptr, 0);
}

void draw_gds_view(const GraphicsContext &gc) {
  gds_structure *structure = gds_find_struct(gc.structure.c_str());
  if (!structure) return;
  gds_set_layer_colors();
  gds_draw(structure, gc.polygon_paths);
}

namespace {

const char *const kViewUsage[] = {
    "%s number - returns number of gds library elements\n",
    "%s get - returns the names of the gds library elements\n",
    "%s depth [integer] - sets / gets the current hierarchy depth\n",
    "%s stipple [on | off] - turns on/off layer stipple\n",
    "%s single_level [on | off] - draws only a single level of hierarchy\n",
};

// A setting of the view: with one word after the subcommand it is set
// (a boolean, or for the depth a number of 0 or more) and the window drawn
// again; the setting is the answer.
int view_setting(Tcl_Interp *interp, int argc, const char **argv, int &setting, bool boolean) {
  // Any other word count skips the change and just reports the current value.
  if (argc == 3) {
    int value;
    if ((boolean ? Tcl_GetBoolean(interp, argv[2], &value) : Tcl_GetInt(interp, argv[2], &value)) != TCL_OK)
      return TCL_ERROR;
    // A negative depth is ignored without an error: with the depth at 3, asking for -1 answers 3
    // and causes no redraw.
    if (boolean || value >= 0) {
      setting = boolean ? value != 0 : value;
      ICforceRedraw();
    }
  }
  Tcl_SetObjResult(interp, Tcl_NewIntObj(setting));
  return TCL_OK;
}

}  // namespace

int gds_view_func(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  Tcl_ResetResult(interp);
  if (argc < 2 || !strcmp(argv[1], "-help")) {
    Ymessage_print2(YMSG_ERROR, "icgds_view", "Wrong # of args!\n");
    for (const char *line : kViewUsage) Ymessage_print3(YMSG_ERROR, nullptr, line, argv[0]);
    return TCL_ERROR;
  }
  gds_library *lib = gds_init();
  const char *sub = argv[1];
  // Apart from get, subcommands are matched on their first three letters, so "dep" works like
  // "depth". An extra word after get makes it an unknown option.
  if (!strncmp(sub, "num", 3)) {
    gds_number_structs(interp);
  } else if (!strcmp(sub, "get") && argc == 2) {
    gds_list_structs(interp);
  } else if (!strncmp(sub, "dep", 3)) {
    // The field is passed by reference, so view_setting writes straight into the library.
    return view_setting(interp, argc, argv, lib->view_depth, false);
  } else if (!strncmp(sub, "sti", 3)) {
    return view_setting(interp, argc, argv, lib->stipple, true);
  } else if (!strncmp(sub, "sin", 3)) {
    return view_setting(interp, argc, argv, lib->single_level, true);
  } else {
    Ymessage_print2(YMSG_ERROR, "icgds_view", "Unknown option:%s\n", sub);
    return TCL_ERROR;
  }
  return TCL_OK;
}
