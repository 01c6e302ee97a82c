// The cell-grid command: the default placement grid, and the snapping of
// cells, rows and routing areas onto it.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "def.h"
#include "quaddle.h"
#include "rows.h"
#include "structure.h"
#include "ymessage.h"
#include "ystring.h"
#include "ytrans.h"

namespace {

// Filled by the register_extension subcommand. Once set, it receives the words that kSubCommands
// does not match, and it is called with objc 0 after the help text is printed.
Tcl_ObjCmdProc *extensionG = nullptr;

template <class... A>
int fail(const char *format, A... args) {
  return ICbase_error("icgrid", format, args...);
}

// Snapping of one axis by mode: closest, up, down.
typedef double (*SNAP)(YGRID *grid, double value);
struct Mode {
  SNAP x, y;
};
// mode_arg picks entries by position and ICgrid_objfunc starts from entry 0, so the order closest,
// up, down must stay.
constexpr Mode kModes[] = {
    {_Ygridx, _Ygridy},
    {_Ygridx_up, _Ygridy_up},
    {_Ygridx_down, _Ygridy_down},
};

// The large limit makes "up" and "down" match as whole words, while four characters are enough for
// the third, so "closest" and "closer" both select it. On an unknown word *mode is left as it was.
int mode_arg(Tcl_Obj *word, const Mode **mode) {
  const char *w = Tcl_GetString(word);
  if (!Ystrnicmp(w, "up", 1 << 20)) *mode = &kModes[1];
  else if (!Ystrnicmp(w, "down", 1 << 20)) *mode = &kModes[2];
  else if (!Ystrnicmp(w, "clos", 4)) *mode = &kModes[0];
  else return fail("unknown rounding option: %s\n", w);
  return TCL_OK;
}

// The lower left corner of the boundary goes onto the grid, not inst->x itself, so the origin
// moves by the same shift as the corner. With x 10, left 12 and a snapped left of 15, x becomes
// 13.
void snap_cells(const Mode &m) {
  for (int i = 1, n = ICinstance_array_count(); i <= n; i++) {
    YINST *inst = instarrayG[i];
    if (!inst) continue;
    double left, bottom, right, top;
    Ystructure_inst_boundary(inst, &left, &bottom, &right, &top);
    inst->x += m.x(&Ygrid0G, left) - left;
    inst->y += m.y(&Ygrid0G, bottom) - bottom;
    ++Ystructure_inst_changesG;
  }
}

// Width and height are taken before the edges move, so a row keeps its size and only its lower
// left corner is snapped. The centre is rounded down: left 3 and right 8 give cx 5.
void snap_rows(const Mode &m) {
  for (int i = 1; i <= numRowsG && barrayG; i++) {
    YBLOCK *row = barrayG[i];
    double width = row->right - row->left, height = row->top - row->bottom;
    row->left = m.x(&Ygrid0G, row->left);
    row->bottom = m.y(&Ygrid0G, row->bottom);
    row->right = row->left + width;
    row->top = row->bottom + height;
    row->cx = std::floor((row->left + row->right) / 2);
    row->cy = std::floor((row->bottom + row->top) / 2);
  }
}

void snap_routing(const Mode &m) {
  for (RoutingArea *area = YroutingG; area; area = area->next) {
    area->origin_x = m.x(&Ygrid0G, area->origin_x);
    area->origin_y = m.y(&Ygrid0G, area->origin_y);
  }
}

// Sets the grid when a list is given, then in either case reads it back as the result.
int define(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc > 2) {
    Tcl_Obj **e;
    int n;
    if (Tcl_ListObjGetElements(nullptr, objv[2], &n, &e) != TCL_OK) return fail("Incorrect format for a grid definition\n");
    if (n != 4) return fail("Wrong number of values supplied to a grid definition.\n");
    double v[4];
    // All four values are parsed and checked before the grid is touched, so a bad list leaves the
    // old grid in force.
    for (int i = 0; i < 4; i++)
      if (Tcl_GetCoordinateFromObj(interp, e[i], &v[i]) != TCL_OK) return TCL_ERROR;
    // Only the two steps are checked; offsets may be negative.
    if (v[0] < 0 || v[2] < 0) return fail("Grids must be non-negative.\n");
    _Ygrid_setx(&Ygrid0G, v[0], v[1]);
    _Ygrid_sety(&Ygrid0G, v[2], v[3]);
  }
  double xstep, xoffset, ystep, yoffset;
  _Ygrid_getx(&Ygrid0G, &xstep, &xoffset);
  _Ygrid_gety(&Ygrid0G, &ystep, &yoffset);
  // The result stays empty only when both steps are practically zero. With {0 0 5 1} all four
  // values come back.
  if (std::fabs(xstep) < 0.00001 && std::fabs(ystep) < 0.00001) return TCL_OK;
  Tcl_Obj *result = ICbase_result(interp);
  for (double value : {xstep, xoffset, ystep, yoffset})
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewCoordinateObj(value));
  return TCL_OK;
}

const char *const kHelp[] = {
    "%s cells closest : moves all cells to the closest grid point (lower left corner)",
    "%s cells up : moves all cells to closest grid >= the current position (lower left corner)",
    "%s cells down : moves all cells to closest grid <= the current position (lower left corner)",
    "%s define : returns the current cell grid as {xgrid xoffset ygrid yoffset}.  It returns the "
    "empty string if no grid has been defined.",
    "%s define {xgrid xoffset ygrid yoffset} : defines a cell placement grid.  The xgrid and ygrid "
    "fields must be non-negative.  If the xgrid or ygrid is 0.0, no gridding will take place in "
    "that dimension.\n",
};

// Tcl_GetIndexFromObj returns a position in kSubCommands that is used directly as a Sub, so both
// lists must keep the same order.
enum Sub { CELLS, DEFINE, REGISTER_EXTENSION, ROUTING, ROWS };
const char *const kSubCommands[] = {"cells", "define", "register_extension", "routing", "rows", nullptr};

}  // namespace

int ICgrid_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (ICbase_help(objc, objv)) {
    Ymessage_print2(YMSG_ERROR, "icgrid", "Help!\n");
    for (const char *line : kHelp) Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, line, "icgrid");
    if (extensionG) extensionG(clientData, interp, 0, objv);
    return TCL_ERROR;
  }
  if (objc < 2) return fail("Not enough arguments to the icgrid command.\n");
  int sub;
  // With an extension present a null interp keeps Tcl from leaving an error message for a word the
  // extension may accept. Flags of 0 allow unique abbreviations: "d" means define, but "ro" fits
  // both routing and rows and counts as no match.
  if (Tcl_GetIndexFromObj(extensionG ? nullptr : interp, objv[1], kSubCommands, "option", 0, &sub) != TCL_OK)
    return extensionG ? extensionG(clientData, interp, objc, objv) : TCL_ERROR;
  const Mode *mode = &kModes[0];
  switch (sub) {
    case REGISTER_EXTENSION:
      return ICbase_register_slot(clientData, &extensionG);
    case DEFINE:
      return define(interp, objc, objv);
    case ROUTING:
    case ROWS:
      // Without a mode word nothing is snapped: a failure.
      if (objc < 3) return fail("unknown option: %s\n", Tcl_GetString(objv[1]));
      [[fallthrough]];
    case CELLS:
      // The cells subcommand may omit the mode word and then uses the closest grid point.
      if (objc > 2 && mode_arg(objv[2], &mode) != TCL_OK) return TCL_ERROR;
      if (sub == CELLS) snap_cells(*mode);
      else if (sub == ROWS) snap_rows(*mode);
      else snap_routing(*mode);
      return TCL_OK;
  }
  return TCL_ERROR;
}
