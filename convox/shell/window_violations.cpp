// Browsing design-rule violations in the translator's window: icdrc_error
// moves through the violation store, zooms to the current violation, sorts
// the store and takes violations a script adds; the current one is drawn
// at every redraw.  The translator has no checker of its own, so a run
// says so rather than report a clean design.
#include <algorithm>
#include <cstring>
#include <string>

#include "pictrel.h"
#include "shell.h"
#include "window.h"
#include "ydrc.h"
#include "yscale.h"

// Answers icdrc_error from one violation store, drcG, which is made when a violation is added and
// none exists, and freed by clear and run. drc_error_cmd() picks the subcommand; the moving ones
// shift the position kept in the store, and current() then looks up that entry for reports,
// zooming and the box drawn at a redraw. A null drcG means there is no store, so it is tested
// before the store is used.
drc_database *drcG;

namespace {

constexpr const char *kDrc = "icdrc_error";

// Returns TCL_ERROR even when help was asked for, so the caller can return its value directly.
int usage() {
  static const char *const kLines[] = {
      "icdrc_error run [-graphical] [-sort none xy yx net] : run DRC checking and creates database.  Optional "
      "graphically and sort options. The default sort option is none.",
      "icdrc_error clear [-graphical] : removes drcs error highlights.",
      "icdrc_error next [-graphical] : move to the next DRC error in database.",
      "icdrc_error prev [-graphical] : move to the prev DRC error in database.",
      "icdrc_error nrule [-graphical] : move to the next type of DRC error in database.",
      "icdrc_error prule [-graphical] : move to the prev type of DRC error in database.",
      "icdrc_error current [-graphical] : returns current DRC error.",
      "icdrc_error sort [none xy yx net] : returns/sets the current DRC sorting method.  By default, no sorting is "
      "performed.",
      "icdrc_error add {x1 y1 x2 y2} {drcId} {error string} : add a custom drc to drc database."};
  Ymessage_print3(YMSG_ERROR, kDrc, "Help:\n");
  for (const char *line : kLines) Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s", line);
  return TCL_ERROR;
}

// The position in the list is the sort code, and sort_name() turns 1, 2 and 3 back into words, so
// the two must be changed together. An unknown word gives -1.
int sort_code(const char *word) {
  static const char *const kSorts[] = {"none", "xy", "yx", "net"};
  for (int i = 0; i < 4; i++)
    if (!strcmp(word, kSorts[i])) return i;
  return -1;
}

// The sort order is kept in the store, so without a store the answer is "none".
const char *sort_name() {
  switch (drcG ? drcG->sort_kind : 0) {
    case 1: return "xy";
    case 2: return "yx";
    case 3: return "net";
    default: return "none";
  }
}

void free_store() {
  if (drcG) verify_drc_database_free(drcG);
  // Must be cleared after the free, because later commands and redraws test this pointer.
  drcG = nullptr;
}

drc_violation *current(int *index) {
  *index = 0;
  // The index is set to 0 first, so it is defined even when null is returned.
  return drcG && verify_drc_database(drcG) ? verify_drc_database_current(drcG, index) : nullptr;
}

void zoom_to_current() {
  int index;
  drc_violation *v = current(&index);
  const YRECT *r = v ? verify_drc_geom(v) : nullptr;
  if (!r || !graphics_opened()) return;
  // The rectangle's corners may be in either order, so the lower and upper ones are sorted out
  // here.
  _ICzoom(std::min(r->x1, r->x2), std::min(r->y1, r->y2), std::max(r->x1, r->x2), std::max(r->y1, r->y2));
  _ICzoom_factor(10.0);
}

// icdrc_text with the text as one word, so that brackets and braces in a
// violation's text show as they are.
void show_text(Tcl_Interp *interp, const char *text) {
  Tcl_Obj *words[2] = {Tcl_NewStringObj("icdrc_text", -1), Tcl_NewStringObj(text, -1)};
  // New Tcl objects start with no references. Holding one during the call keeps the script from
  // freeing them before they are released below.
  for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
  // A failing icdrc_text does not fail the command, and its error message is wiped from the
  // result.
  if (Tcl_EvalObjv(interp, 2, words, TCL_EVAL_GLOBAL) != TCL_OK) Tcl_ResetResult(interp);
  for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
}

// Needs a violation from current(), which also guarantees that drcG is set. The text goes to
// icdrc_text when graphical, and otherwise into the command's result.
void report(Tcl_Interp *interp, bool graphical, drc_violation *v, int index) {
  char head[80];
  // The heading reads "2 out of 5" for the second of five, after twelve spaces.
  snprintf(head, sizeof head, "            %d out of %d\n", index, verify_drc_database_size(drcG));
  std::string text = head;
  // The code is checked before the message is read. At most 1021 characters of the text are kept.
  if (v->code >= DRC_KIND_IMPORTED && v->message.text) text += std::string(v->message.text).substr(0, 1021);
  else text += "unimplemented\n";
  if (graphical) show_text(interp, text.c_str());
  else Tcl_AppendElement(interp, text.c_str());
}

int run(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // The old violations go first, so they are lost even if an option turns out to be wrong.
  free_store();
  for (int i = 2; i < objc; i++) {
    const char *w = Tcl_GetString(objv[i]);
    if (!strcmp(w, "-sort")) {
      if (i + 1 >= objc) return Ymessage_print2(YMSG_ERROR, kDrc, "Not enough arguments to the -sort option.\n"), TCL_ERROR;
      // Steps over the sort word so that the loop does not take it for an option. The word is
      // checked but not stored.
      if (sort_code(Tcl_GetString(objv[++i])) < 0)
        return Ymessage_print2(YMSG_ERROR, kDrc, "Unknown sort type:%s\n", Tcl_GetString(objv[i])), TCL_ERROR;
    } else if (strncmp(w, "-grap", 5)) {
      // Reached for words that do not begin with "-grap". It prints a message and the loop goes on
      // to the next word.
      Ymessage_print2(YMSG_ERROR, kDrc, "Unknown option:%s\n", w);
    }
  }
  // Without a checker nothing was looked at: "No errors" would be a lie.
  Ymessage_print2(YMSG_ERROR, kDrc, "No design-rule checker is available in the translator; nothing was checked.\n");
  return TCL_ERROR;
}

// Everything is parsed before the store is touched, so bad input leaves it unchanged and creates
// none.
int add(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 5) return Ymessage_print2(YMSG_ERROR, kDrc, "Wrong number of arguments to the add subcommand.\n"), TCL_ERROR;
  int count;
  Tcl_Obj **points;
  if (Tcl_ListObjGetElements(interp, objv[2], &count, &points) != TCL_OK)
    return Ymessage_print2(YMSG_ERROR, kDrc, "Incorrect format for error area.\n"), TCL_ERROR;
  if (count != 4)
    return Ymessage_print2(YMSG_ERROR, kDrc, "Incorrectly specified area.  Wrong number of points.\n"), TCL_ERROR;
  double v[4];
  for (int i = 0; i < 4; i++)
    if (Tcl_GetDoubleFromObj(interp, points[i], &v[i]) != TCL_OK) return TCL_ERROR;
  int kind;
  if (Tcl_GetIntFromObj(interp, objv[3], &kind) != TCL_OK) return TCL_ERROR;
  // Corners are put in order before scaling: {30 40 10 20} gives the area 10 20 30 40.
  YRECT area{Yscale_in(std::min(v[0], v[2])), Yscale_in(std::min(v[1], v[3])), Yscale_in(std::max(v[0], v[2])),
             Yscale_in(std::max(v[1], v[3]))};
  if (!drcG) drcG = verify_drc_database_init();
  verify_drc_database_import(drcG, &area, kind, Tcl_GetString(objv[4]));
  ICforceRedraw();
  return TCL_OK;
}

int drc_error_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || (objc == 2 && (!strcmp(Tcl_GetString(objv[1]), "-help") || !strcmp(Tcl_GetString(objv[1]), "help"))))
    return usage();
  // The order must match the enum below, and the null ends the table. Tcl also accepts unique
  // abbreviations: "cu" means current, but "n" is refused because next and nrule both fit.
  static const char *const kWords[] = {"add", "clear", "current", "first", "next", "nrule", "prev", "prule", "run", "sort", nullptr};
  enum { ADD, CLEAR, CURRENT, FIRST, NEXT, NRULE, PREV, PRULE, RUN, SORT };
  int which;
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &which) != TCL_OK) return TCL_ERROR;
  // Starts from an empty result, because report() appends to whatever is there.
  Tcl_ResetResult(interp);
  switch (which) {
    case ADD: return add(interp, objc, objv);
    case CLEAR:
      // A third word of any kind counts as -graphical, here and in the other subcommands that test
      // the count alone.
      if (objc >= 3) show_text(interp, "");
      free_store();
      ICforceRedraw();
      return TCL_OK;
    case CURRENT: {
      int index;
      // Without a current violation the result is empty and the command still succeeds.
      if (drc_violation *v = current(&index)) report(interp, objc >= 3, v, index);
      return TCL_OK;
    }
    case RUN: return run(interp, objc, objv);
    case SORT:
      if (objc >= 3) {
        const int code = sort_code(Tcl_GetString(objv[2]));
        if (code < 0) return Ymessage_print2(YMSG_ERROR, kDrc, "Unknown sort type:%s\n", Tcl_GetString(objv[2])), TCL_ERROR;
        if (drcG) verify_drc_database_sort(drcG, code);
      }
      Tcl_SetResult(interp, const_cast<char *>(sort_name()), TCL_STATIC);
      return TCL_OK;
    default: {
      // Indexed by the enum: first gives 0, next 1, nrule 2, prev -1 and prule -2. The leading
      // zeros for add, clear and current only keep the positions aligned, as those have their own
      // cases above.
      static const int kMoves[] = {0, 0, 0, 0, 1, 2, -1, -2};
      if (!drcG || !verify_drc_database(drcG)) return TCL_OK;
      verify_drc_database_position(drcG, kMoves[which]);
      // Must follow the move, since it zooms to whatever entry is current by then.
      if (objc >= 3) zoom_to_current();
      ICforceRedraw();
      return TCL_OK;
    }
  }
}

}  // namespace

// Draws nothing when there is no store or no current entry, so it can be called at a redraw
// without a check.
void draw_current_violation() {
  int index;
  drc_violation *v = current(&index);
  if (!v) return;
  // An added violation is drawn at its area, a checker's at its first rectangle.
  const YRECT r = v->code >= DRC_KIND_IMPORTED ? *verify_drc_geom(v) : YRECT{v->x1, v->y1, v->x2, v->y2};
  _ICdrawRect(r.x1, r.y1, r.x2, r.y2, 6, nullptr);
}

void register_violation_commands(Tcl_Interp *interp) {
  // Registered as an object command because the handler takes Tcl_Obj arguments, not strings.
  Tcl_CreateObjCommand(interp, "icdrc_error", drc_error_cmd, nullptr, nullptr);
}
