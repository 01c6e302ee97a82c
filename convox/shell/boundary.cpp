// icboundary: the core, pad-ring and die rectangles, answered, set, or
// recomputed from the placed instances (compute_boundary, which the design
// abstraction also calls).
#include <algorithm>
#include <cstring>
#include <string>

#include "quaddle.h"
#include "rows.h"
#include "pads.h"
#include "rules.h"
#include "shell.h"
#include "structure.h"

namespace {

using Argv = const char **;
constexpr const char *kRoutine = "iccompute_boundary";
// Larger than the coordinates expected here, so a box started at +kFar for its minima and -kFar
// for its maxima is inverted until the first rectangle is merged into it.
constexpr double kFar = 8796093022208.0;  // 2^43

// Returns TCL_ERROR even when the user asked for -help, so a script calling it sees a failed
// command. Each line gets "icboundary" as its argument; those without %s ignore it.
int help() {
  const char *const lines[] = {"Wrong # of args!\n",
                               "%s [-recompute] [-core] [-norouting] [-help]\n",
                               "This routine returns the routing region.\n",
                               "The output format is:\n",
                               "llx lly urx ury.\n",
                               "If the -recompute flag is supplied, the routine will\n",
                               "calculate the boundary.  Normally, all objects are\n",
                               "used to calculate the boundary.  However, if the -norouting\n",
                               "flag is supplied, only the cell instances will be used in\n",
                               "the computation.\n",
                               "If the -core flag is supplied, the routine will\n",
                               "calculate the size of the core region.\n",
                               "%s core\n",
                               "  Returns the core boundary from pad placement routines\n",
                               "%s corestate\n",
                               "  Returns true if core is fixed\n",
                               "%s die\n",
                               "  Returns the die boundary if defined; other returns 0 0 0 0\n",
                               "%s pad\n",
                               "  Returns the pad ring boundary\n",
                               "%s set core {llx lly urx ury}\n",
                               "  Sets the core boundary\n",
                               "%s set die {llx lly urx ury}\n",
                               "  Sets the die boundary\n",
                               "%s set pad {llx lly urx ury}\n",
                               "  Sets the pad ring boundary\n"};
  bool first = true;
  for (const char *line : lines) {
    Ymessage_print2(YMSG_ERROR, first ? kRoutine : nullptr, line, "icboundary");
    first = false;
  }
  return TCL_ERROR;
}

// Hands out the live global array, so a caller writing through the pointer changes the stored
// rectangle. A selection that is neither core nor die yields the pad ring.
double *rectangle(int selection) {
  switch (selection) {
    case BOUNDARY_CORE: return SAcoreG;
    case BOUNDARY_DIE: return SAdieG;
    default: return SApadringG;
  }
}

// Zero means that the word names no rectangle; callers test for it, so the BOUNDARY_ constants
// must stay nonzero.
int selection_of(const char *word) {
  if (strcmp(word, "core") == 0) return BOUNDARY_CORE;
  if (strcmp(word, "pad") == 0) return BOUNDARY_PAD_RING;
  if (strcmp(word, "die") == 0) return BOUNDARY_DIE;
  return 0;
}

// "llx lly urx ury" of a rectangle stored {left, right, bottom, top}.
void answer(Tcl_Interp *interp, const double *r) {
  // One buffer per number, because all four converted strings are used within a single expression.
  char t[4][64];
  std::string text = std::string(Yscale_out_string(t[0], r[0], 0)) + " " + Yscale_out_string(t[1], r[2], 0) + " " +
                     Yscale_out_string(t[2], r[1], 0) + " " + Yscale_out_string(t[3], r[3], 0);
  // TCL_VOLATILE makes Tcl take its own copy, which is needed because text is destroyed on return.
  Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE);
}

// Everything is checked before the global is written, so a rejected list leaves the old rectangle
// in place.
int set_rectangle(Tcl_Interp *interp, int selection, const char *list) {
  int count;
  const char **words;
  if (Tcl_SplitList(interp, list, &count, &words) != TCL_OK) return TCL_ERROR;
  double v[4];
  bool ok = count == 4;
  for (int k = 0; ok && k < 4; k++) ok = Tcl_GetDouble(interp, words[k], &v[k]) == TCL_OK;
  // The split words share this one allocation, so it is released after the last Tcl_GetDouble and
  // before the error return, covering both outcomes.
  Tcl_Free(reinterpret_cast<char *>(words));
  if (!ok) {
    Ymessage_print(YMSG_ERROR, kRoutine, "Improper area specified.\n");
    return TCL_ERROR;
  }
  for (double &x : v) x = Yscale_in(x);
  // Equal coordinates pass, so a rectangle of zero width or height is accepted.
  if (v[0] > v[2]) {
    Ymessage_print(YMSG_ERROR, kRoutine, "Improperly specified x coordinates.\n");
    return TCL_ERROR;
  }
  if (v[1] > v[3]) {
    Ymessage_print(YMSG_ERROR, kRoutine, "Improperly specified y coordinates.\n");
    return TCL_ERROR;
  }
  double *r = rectangle(selection);
  // The list order changes to the storage order here: ignoring scaling, {10 20 110 220} is stored
  // as 10, 110, 20, 220.
  r[0] = v[0], r[1] = v[2], r[2] = v[1], r[3] = v[3];
  // Only a core set by the user raises this bit, which corestate reports.
  if (selection == BOUNDARY_CORE) SApad_modeG |= SAPAD_CORE_GIVEN;
  answer(interp, r);
  return TCL_OK;
}

int boundary_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc >= 2 && strcmp(argv[1], "-help") == 0) return help();
  if (argc == 2) {
    if (int s = selection_of(argv[1])) {
      answer(interp, rectangle(s));
      return TCL_OK;
    }
    if (strcmp(argv[1], "corestate") == 0) {
      Tcl_SetResult(interp, const_cast<char *>((SApad_modeG & SAPAD_CORE_GIVEN) ? "1" : "0"), TCL_STATIC);
      return TCL_OK;
    }
  }
  if (argc >= 2 && strcmp(argv[1], "set") == 0) {
    // The four coordinates must arrive as one braced list; given as separate words they make argc
    // 7 and end in the help text.
    int s = argc == 4 ? selection_of(argv[2]) : 0;
    if (!s) return help();
    return set_rectangle(interp, s, argv[3]);
  }
  bool recompute = false, routing = true;
  int selection = BOUNDARY_PAD_RING;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    // Options match by prefix, so "-recom" and "-recompute" are the same. Unmatched words are
    // skipped, and the last word that selects a rectangle wins.
    if (strncmp(w, "-recom", 6) == 0) recompute = true;
    else if (strncmp(w, "-nor", 4) == 0) routing = false;
    else if (strncmp(w, "-cor", 4) == 0) selection = BOUNDARY_CORE, routing = false;
    else if (int s = selection_of(w)) selection = s;
  }
  if (recompute) {
    double box[4];
    if (compute_boundary(1, routing, selection, box) && box[0] <= box[2]) {
      // Without an instance counted the box stays empty: the rectangle keeps its value.
      double *r = rectangle(selection);
      r[0] = box[0], r[1] = box[2], r[2] = box[1], r[3] = box[3];
    }
  } else if (!routing && selection != BOUNDARY_CORE) {
    // -core clears routing by itself, which is why the core selection is kept out of this warning.
    Ymessage_print(YMSG_WARNING, kRoutine, "The option -norouting has no meaning without -recompute flag.  Ignored...\n");
  }
  answer(interp, rectangle(selection));
  return TCL_OK;
}

// The core of the translator's pad placement is the extent of the rows;
// it gives no pad ring of its own.
int rows_area(int kind, double *left, double *bottom, double *right, double *top, int) {
  // On a zero return the four outputs are left untouched.
  if (kind != 0 || numRowsG < 1) return 0;
  *left = *bottom = kFar;
  *right = *top = -kFar;
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *b = barrayG[i];
    *left = std::min(*left, b->left), *bottom = std::min(*bottom, b->bottom);
    *right = std::max(*right, b->right), *top = std::max(*top, b->top);
  }
  return 1;
}

}  // namespace

// Fills and returns the caller's box as llx, lly, urx, ury; without recompute it returns null and
// leaves the box alone.
double *compute_boundary(int recompute, int, int selection, double box[4]) {
  if (!recompute) return nullptr;
  int core_given = SApad_modeG & SAPAD_CORE_GIVEN;
  // The bit is hidden while the pad areas are determined, then merged back with OR so that other
  // mode bits changed by the call survive.
  SApad_modeG &= ~SAPAD_CORE_GIVEN;
  SApad_determine_areas(0);
  SApad_modeG |= core_given;
  box[0] = box[1] = kFar;
  box[2] = box[3] = -kFar;
  for (int i = 1; i <= ICinstance_array_count(); i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model || (inst->flags2 & 0x80)) continue;
    int type = inst->model->type;
    if (type & YMODEL_SWITCHBOX) continue;
    // The group and virtual bits are masked off before comparing: a remaining type of 64 still
    // counts towards the core, 128 does not.
    if (selection == BOUNDARY_CORE && (type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) > 64) continue;
    double l, b, r, t;
    Ystructure_inst_boundary(inst, &l, &b, &r, &t);
    box[0] = std::min(box[0], l), box[1] = std::min(box[1], b);
    box[2] = std::max(box[2], r), box[3] = std::max(box[3], t);
  }
  // The box is still inverted if no instance was counted, so callers must check box[0] <= box[2]
  // before using it.
  return box;
}

void register_boundary_command(Tcl_Interp *interp) {
  // rows_area is handed over before the command is created, so it is in place for the first
  // recompute.
  SApad_init(rows_area, SApad_pin_hook());
  create_cmd(interp, "icboundary", boundary_cmd, nullptr, nullptr);
}
