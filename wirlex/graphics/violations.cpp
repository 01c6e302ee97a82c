// Browsing the violations the window shows: icdrc_error runs the verifier
// into the shown store, moves through it, zooms to the current violation,
// sorts it and takes violations a script adds.
#include <algorithm>
#include <cstring>
#include <string>

#include "graphics.h"
#include "pictrel.h"
#include "quaddle.h"
#include "verify.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

constexpr const char *kDrc = "icdrc_error";

// Its TCL_ERROR return lets a caller end with `return usage()`; the help goes out as messages and
// the interpreter's result is not set here.
int usage() {
  static const char *const kLines[] = {
      "icdrc_error run [-graphical] [-sort none xy yx net] : run DRC checking and creates database.  Optional "
      "graphically and sort options. The default sort option is none.\n",
      "icdrc_error clear [-graphical] : removes drcs error highlights.\n",
      "icdrc_error next [-graphical] : move to the next DRC error in database.\n",
      "icdrc_error prev [-graphical] : move to the prev DRC error in database.\n",
      "icdrc_error nrule [-graphical] : move to the next type of DRC error in database.\n",
      "icdrc_error prule [-graphical] : move to the prev type of DRC error in database.\n",
      "icdrc_error current [-graphical] : returns current DRC error.\n",
      "icdrc_error sort [none xy yx net] : returns/sets the current DRC sorting method.  By default, no sorting is "
      "performed.\n",
      "icdrc_error add {x1 y1 x2 y2} {drcId} {error string} : add a custom drc to drc database.\n"};
  Ymessage_print(YMSG_ERROR, kDrc, "Help:\n");
  for (const char *line : kLines) Ymessage_print(YMSG_ERROR, nullptr, line);
  return TCL_ERROR;
}

// The index in kSorts is the code handed to verify_drc_database_sort, and sort_name maps the same
// numbers back to words, so the two must change together: "yx" gives 2, and 2 gives "yx". Matching
// is exact, and -1 marks an unknown word.
int sort_code(const char *word) {
  static const char *const kSorts[] = {"none", "xy", "yx", "net"};
  for (int i = 0; i < 4; i++)
    if (strcmp(word, kSorts[i]) == 0) return i;
  return -1;
}

const char *sort_name() {
  if (!drcG) return "none";
  switch (drcG->sort_kind) {
    case 1: return "xy";
    case 2: return "yx";
    case 3: return "net";
    default: return "none";
  }
}

// The window centred on the current violation's error area, zoomed to it.
void zoom_to_current() {
  int index = 0;
  drc_violation *v = drcG ? verify_drc_database_current(drcG, &index) : nullptr;
  const YRECT *r = v ? verify_drc_geom(v) : nullptr;
  if (!r || !graphicsG) return;
  // The window keeps its lower-left corner and widens the area's shorter
  // side to the canvas's shape; an area of that shape stays centred.
  double x1 = std::min(r->x1, r->x2), y1 = std::min(r->y1, r->y2), x2 = std::max(r->x1, r->x2),
         y2 = std::max(r->y1, r->y2);
  const ICgraphicsState *s = ICgraphicsState_get();
  // A zero-width or zero-height area would divide by zero below, so it goes to _ICzoom unwidened.
  if (s->width > 0 && s->height > 0 && x2 > x1 && y2 > y1) {
    // The smaller ratio keeps the whole area visible. An 800 by 400 canvas and a 10 by 10 area
    // give min(80, 40) = 40, so hw is 10 and hh is 5: a 20 by 10 window around the same centre.
    double scale = std::min(s->width / (x2 - x1), s->height / (y2 - y1));
    double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, hw = s->width / scale / 2, hh = s->height / scale / 2;
    x1 = cx - hw, x2 = cx + hw, y1 = cy - hh, y2 = cy + hh;
  }
  _ICzoom(x1, y1, x2, y2);
  _ICzoom_factor(1.2);
}

// icdrc_text with the text as one word: names with brackets or braces
// show as they are.
void show_text(const char *text) {
  Tcl_Interp *interp = router_interpG;
  if (!interp) return;
  Tcl_Obj *words[2] = {Tcl_NewStringObj("icdrc_text", -1), Tcl_NewStringObj(text, -1)};
  // Tcl_EvalObjv needs its words referenced by the caller; the matching decrement afterwards frees
  // them if nothing else kept them.
  for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
  Tcl_EvalObjv(interp, 2, words, TCL_EVAL_GLOBAL);
  for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
}

// The verifier runs before the options are read, so a bad -sort value returns an error after the
// check has already been done.
int run(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  drc_database_clean();
  const char *verify_words[] = {"icverify", "-display", nullptr};
  if (verify_func(nullptr, interp, 2, verify_words) != TCL_OK) return TCL_ERROR;
  // Drops whatever result the verifier left, so a successful run does not pass it on to the
  // script.
  Tcl_ResetResult(interp);
  bool graphical = false;
  int sort = -1;
  for (int i = 2; i < objc; i++) {
    const char *w = Tcl_GetString(objv[i]);
    if (strcmp(w, "-sort") == 0) {
      if (i + 1 >= objc) {
        Ymessage_print(YMSG_ERROR, kDrc, "Not enough arguments to the -sort option.\n");
        return TCL_ERROR;
      }
      // Stepping i here consumes the sort word, which the loop would otherwise report as an
      // unknown option.
      sort = sort_code(Tcl_GetString(objv[++i]));
      if (sort < 0) {
        Ymessage_print2(YMSG_ERROR, kDrc, "Unknown sort type:%s\n", Tcl_GetString(objv[i]));
        return TCL_ERROR;
      }
    } else if (strncmp(w, "-grap", 5) == 0) {
      graphical = true;
    } else {
      Ymessage_print2(YMSG_ERROR, kDrc, "Unknown option:%s\n", w);
    }
  }
  if (drcG && verify_drc_database(drcG)) {
    // Sorting comes before positioning so that the move to the first violation applies to the
    // sorted order. Without -sort, sort stays -1 and the store's order is not touched.
    if (sort >= 0) verify_drc_database_sort(drcG, sort);
    verify_drc_database_position(drcG, 0);
    if (graphical) zoom_to_current();
  } else if (graphical) {
    show_text("No errors");
  }
  return TCL_OK;
}

int add(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 5) {
    Ymessage_print(YMSG_ERROR, kDrc, "Wrong number of arguments to the add subcommand.\n");
    return TCL_ERROR;
  }
  int count;
  Tcl_Obj **points;
  if (Tcl_ListObjGetElements(interp, objv[2], &count, &points) != TCL_OK) {
    Ymessage_print(YMSG_ERROR, kDrc, "Incorrect format for error area.\n");
    return TCL_ERROR;
  }
  if (count != 4) {
    Ymessage_print(YMSG_ERROR, kDrc, "Incorrectly specified area.  Wrong number of points.\n");
    return TCL_ERROR;
  }
  double v[4];
  for (int i = 0; i < 4; i++)
    if (Tcl_GetDoubleFromObj(interp, points[i], &v[i]) != TCL_OK) return TCL_ERROR;
  int kind;
  if (Tcl_GetIntFromObj(interp, objv[3], &kind) != TCL_OK) return TCL_ERROR;
  // The corners may come in either order: {10 0 0 5} becomes 0, 0, 10, 5 before Yscale_in converts
  // each value.
  YRECT area{Yscale_in(std::min(v[0], v[2])), Yscale_in(std::min(v[1], v[3])), Yscale_in(std::max(v[0], v[2])),
             Yscale_in(std::max(v[1], v[3]))};
  // Creating the store on demand lets a script add violations without a run first.
  if (!drcG) drcG = verify_store_init();
  verify_drc_database_import(drcG, &area, kind, Tcl_GetString(objv[4]));
  return TCL_OK;
}

}  // namespace

int icdrc_error_func(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) return usage();
  static const char *const kWords[] = {"add", "clear", "current", "first", "next", "nrule", "prev", "prule", "run", "sort", nullptr};
  // These values are indexes into kWords and, up to PRULE, into kMoves, so all three must keep the
  // same order.
  enum { ADD, CLEAR, CURRENT, FIRST, NEXT, NRULE, PREV, PRULE, RUN, SORT };
  int which;
  // With flags 0 Tcl accepts unique abbreviations: "ne" means next, while "n" also fits nrule and
  // fails with Tcl's message in the result.
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "subcommand", 0, &which) != TCL_OK) return TCL_ERROR;
  Tcl_ResetResult(interp);
  switch (which) {
    case ADD:
      return add(interp, objc, objv);
    case CLEAR:
      // A third word of whatever spelling counts as -graphical here, as it does for current and
      // the moves.
      if (objc == 3) show_text("");
      drc_database_clean();
      return TCL_OK;
    case CURRENT: {
      int index = 0;
      auto *v = drcG && verify_drc_database(drcG)
                    ? static_cast<RouterViolation *>(verify_drc_database_current(drcG, &index))
                    : nullptr;
      if (v) verify_drc_database_info(objc == 3 ? nullptr : interp, v, index);
      return TCL_OK;
    }
    case RUN:
      return run(interp, objc, objv);
    case SORT:
      if (objc >= 3) {
        const int code = sort_code(Tcl_GetString(objv[2]));
        if (code < 0) {
          Ymessage_print2(YMSG_ERROR, kDrc, "Unknown sort type:%s\n", Tcl_GetString(objv[2]));
          return TCL_ERROR;
        }
        if (drcG) verify_drc_database_sort(drcG, code);
      }
      // The answer is read back from the store, so without one it is "none" even after a valid
      // sort word.
      Tcl_AppendElement(interp, sort_name());
      return TCL_OK;
    default: {
      // Indexed by subcommand: first gives 0, next 1, nrule 2, prev -1 and prule -2. The three
      // leading zeros are fillers for add, clear and current, which have their own cases, as do
      // run and sort beyond the table's end.
      static const int kMoves[] = {0, 0, 0, 0, 1, 2, -1, -2};
      // Moving with no store or no violations is not an error; the command just returns an empty
      // result.
      if (!drcG || !verify_drc_database(drcG)) return TCL_OK;
      verify_drc_database_position(drcG, kMoves[which]);
      if (objc == 3) zoom_to_current();
      return TCL_OK;
    }
  }
}
