// The router's boundary rectangles: the boundary computed from the cells,
// pins and routing, and the icboundary / iccompute_boundary command that
// reads and sets the core, pad ring, die and channel region.
#include <algorithm>
#include <cstring>

#include "channel.h"
#include "driver.h"
#include "input.h"
#include "pads.h"
#include "rules.h"
#include "yrow.h"
#include "ymessage.h"

namespace {

// Measures the extent of the design and lets a command read, set or recompute the core, pad ring,
// die and channel rectangles. The command first deals with its single-word queries and the set
// form, then reads option words and passes them to compute_boundary, whose result goes into the
// selected rectangle. Rectangles held as four doubles are ordered left, right, bottom, top, while
// the command's text and YRECT use left, bottom, right, top, so each crossing between the two has
// to swap the middle values.
constexpr double kPlane = 8796093022208.0;      // 2^43
constexpr double kEmptyBox = 2251799813685248.0;  // 2^51
constexpr const char *kRoutine = "iccompute_boundary";

void set_rect_result(Tcl_Interp *interp, const double rect[4]) {
  // The middle two values change places here to give the llx lly urx ury order. The text is a
  // local string, so TCL_VOLATILE is needed to make Tcl take its own copy.
  std::string text = user_lengths({rect[0], rect[2], rect[1], rect[3]});
  Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE);
}

// The bounding box of the rows; false when there are none.
bool rows_box(double rect[4]) {
  if (numRowsG < 1 || !barrayG) return false;
  empty_box(rect);
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *b = barrayG[i];
    if (b) extend_box(rect, YRECT{b->left, b->bottom, b->right, b->top});
  }
  return true;
}

// Each entry is used as a format with the routine name as its argument; entries without %s simply
// ignore it.
const char *const kHelp[] = {
    "Wrong # of args!",
    "%s [-recompute] [-core] [-norouting] [-help]",
    "This routine returns the routing region.",
    "The output format is:",
    "llx lly urx ury.",
    "If the -recompute flag is supplied, the routine will calculate the boundary.  Normally, all objects are used to "
    "calculate the boundary.  However, if the -norouting flag is supplied, only the cell instances will be used in the "
    "computation.",
    "If the -core flag is supplied, the routine will calculate the size of the core region.",
    "%s core",
    "  Returns the core boundary from pad placement routines",
    "%s corestate",
    "  Returns true if core is fixed",
    "%s die",
    "  Returns the die boundary if defined; other returns 0 0 0 0",
    "%s stdcell",
    "  Returns the boundary box of the standard cell rows if they exist; other returns empty string.",
    "%s pad",
    "  Returns the pad ring boundary",
    "%s set core {llx lly urx ury}",
    "  Sets the core boundary",
    "%s set die {llx lly urx ury}",
    "  Sets the die boundary",
    "%s set pad {llx lly urx ury}",
    "  Sets the pad ring boundary",
};

// The rectangle a name selects; null for another word.
double *named_rect(const char *word) {
  // The pointer leads to the global itself, so a caller that writes through it changes the stored
  // rectangle.
  if (strcmp(word, "core") == 0) return SAcoreG;
  if (strcmp(word, "pad") == 0) return SApadringG;
  if (strcmp(word, "die") == 0) return SAdieG;
  return nullptr;
}

// icboundary set core|pad|die {llx lly urx ury}.
int set_rect(Tcl_Interp *interp, const char *which, double *rect, const char *list) {
  int count;
  const char **values;
  if (Tcl_SplitList(interp, list, &count, &values) != TCL_OK) return TCL_ERROR;
  double v[4];
  int code = TCL_OK;
  // The count is checked before any conversion, since v has room for just four numbers.
  if (count != 4) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Improper area specified.\n");
    code = TCL_ERROR;
  }
  for (int i = 0; i < count && code == TCL_OK; i++) code = Tcl_GetDouble(interp, values[i], &v[i]);
  // Tcl_SplitList returns the array and its strings as one block, so a single free is enough. It
  // comes before the return so that the error paths release it too.
  Tcl_Free(reinterpret_cast<char *>(values));
  if (code != TCL_OK) return code;
  // Only reversed corners are refused; equal ones pass, so 0 0 0 0 can be set.
  if (v[0] > v[2]) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Improperly specified x coordinates.\n");
    return TCL_ERROR;
  }
  if (v[1] > v[3]) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Improperly specified y coordinates.\n");
    return TCL_ERROR;
  }
  // The global is written only after all checks have passed. A list {0 10 100 50} is stored as 0,
  // 100, 10, 50, each value scaled.
  rect[0] = Yscale_in(v[0]), rect[1] = Yscale_in(v[2]), rect[2] = Yscale_in(v[1]), rect[3] = Yscale_in(v[3]);
  // The flag records that the core came from the user, which makes compute_boundary preserve it.
  if (strcmp(which, "core") == 0) SApad_modeG |= SAPAD_CORE_GIVEN;
  set_rect_result(interp, rect);
  return TCL_OK;
}

}  // namespace

void empty_box(double rect[4]) {
  // The low sides start far up and the high sides far down, so the first ordinary rectangle given
  // to extend_box replaces all four.
  rect[0] = rect[2] = kEmptyBox;
  rect[1] = rect[3] = -kEmptyBox;
}

void extend_box(double rect[4], const YRECT &r) {
  rect[0] = std::min(rect[0], r.x1), rect[1] = std::max(rect[1], r.x2);
  rect[2] = std::min(rect[2], r.y1), rect[3] = std::max(rect[3], r.y2);
}

int compute_boundary(int recompute, int with_routing, int all_objects, double rect[4]) {
  // Without recompute the output rectangle is left untouched, so the caller must test the return
  // value before using it.
  if (!recompute) return 0;
  // The areas are worked out as if no core were given; a core the user
  // fixed is his and stays.
  const int mode = SApad_modeG;
  double fixed_core[4];
  std::copy(SAcoreG, SAcoreG + 4, fixed_core);
  SApad_modeG &= ~SAPAD_CORE_GIVEN;
  SApad_determine_areas(0);
  // The core area is the starting box that everything below extends; there is no call to empty_box
  // here. The arguments are passed as left, bottom, right, top.
  pad_area_hook(SAPAD_CORE, &rect[0], &rect[2], &rect[1], &rect[3], 0);
  if (all_objects)
    for (int i = 1; instarrayG && i <= numinstsG; i++) {
      YINST *inst = instarrayG[i];
      if (!inst || !inst->model || !real_instance(inst) || base_model_type(inst->model) == YMODEL_SWITCHBOX) continue;
      YRECT r;
      Ystructure_inst_boundary(inst, &r.x1, &r.y1, &r.x2, &r.y2);
      extend_box(rect, r);
    }
  // With all_objects off, pins count only when they sit on an instance whose base model type is no
  // higher than YMODEL_FPGA, which keeps the others from stretching the channel box.
  for (int n = 1; netarrayG && n <= numnetsG; n++) {
    if (!netarrayG[n]) continue;
    for (YGPIN *pin = netarrayG[n]->pins; pin; pin = pin->netnext) {
      if (!all_objects && !(pin->inst && pin->inst->model && base_model_type(pin->inst->model) <= YMODEL_FPGA))
        continue;
      const RouterGpin *p = rpin(pin);
      for (int t = 1; t <= p->ntiles; t++) extend_box(rect, p->tiles[t].rect);
    }
  }
  if (with_routing) {
    YRECT all{-kPlane, -kPlane, kPlane, kPlane};
    for (int l = 1; l <= router_tech()->nlayers; l++) {
      YTILEPLANE *plane = rtilesG[l];
      if (!plane) continue;
      // Each call takes the previous tile to find the next one, so the plane must stay unchanged
      // during the walk.
      for (YTILE *tile = Ytile_enumerate(plane, &all, nullptr); tile; tile = Ytile_enumerate(plane, &all, tile)) {
        const auto *d = static_cast<const TILEDATA *>(tile->data);
        // Empty space and pure keepin tiles are not routing and would inflate the box.
        if (!d || d->flags == TD_KEEPIN) continue;
        YRECT r;
        Ytile_rect_orient(plane, tile, &r);
        extend_box(rect, r);
      }
    }
  }
  // The mode is put back whole. The saved core is copied back only if it had been given; otherwise
  // the values left by the area calculation stay in SAcoreG.
  SApad_modeG = mode;
  if (mode & SAPAD_CORE_GIVEN) std::copy(fixed_core, fixed_core + 4, SAcoreG);
  return 1;
}

int iccompute_boundary_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc >= 2 && strcmp(argv[1], "-help") == 0) {
    for (const char *line : kHelp)
      Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, line == kHelp[0] ? kRoutine : nullptr, line, kRoutine);
    return TCL_ERROR;
  }
  // A lone word that matches nothing here falls through to the option loop below.
  if (argc == 2) {
    const char *w = argv[1];
    if (double *rect = named_rect(w)) {
      set_rect_result(interp, rect);
      return TCL_OK;
    }
    if (strcmp(w, "corestate") == 0) {
      Tcl_SetResult(interp, const_cast<char *>((SApad_modeG & SAPAD_CORE_GIVEN) ? "1" : "0"), TCL_STATIC);
      return TCL_OK;
    }
    if (strcmp(w, "stdcell") == 0) {
      double rect[4];
      // Without rows the command still succeeds, with an empty result.
      if (rows_box(rect)) set_rect_result(interp, rect);
      return TCL_OK;
    }
  }
  if (argc == 4 && strcmp(argv[1], "set") == 0)
    if (double *rect = named_rect(argv[2])) return set_rect(interp, argv[2], rect, argv[3]);
  // The option words: which rectangle, and how it is computed.
  int recompute = 0, with_routing = 1;
  // The pad ring is the target when no word selects another rectangle.
  enum { kChannel, kRing, kDie } selection = kRing;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    // Options match on a prefix, so "-recom" is enough here, and "-nor" or "-cor" below. Unknown
    // words are skipped without a message.
    if (strncmp(w, "-recompute", 6) == 0) {
      recompute = 1;
    } else if (strncmp(w, "-norouting", 4) == 0) {
      with_routing = 0;
    } else if (strncmp(w, "-core", 4) == 0) {
      selection = kChannel;
      // The option also leaves out the routing, while the plain word "core" selects the same
      // region and keeps it.
      with_routing = 0;
    } else if (strcmp(w, "core") == 0) {
      selection = kChannel;
    } else if (strcmp(w, "pad") == 0) {
      selection = kRing;
    } else if (strcmp(w, "die") == 0) {
      selection = kDie;
    }
  }
  // The region lives in four separate globals, so it is gathered into an array in the common order
  // and written back after the calculation.
  double channel[4] = {regionLG, regionRG, regionBG, regionTG};
  double *target = selection == kChannel ? channel : selection == kRing ? SApadringG : SAdieG;
  if (!recompute && !with_routing) {
    Ymessage_print2(YMSG_WARNING, kRoutine, "The option -norouting has no meaning without -recompute flag.  Ignored...\n");
  } else {
    double work[4];
    // The calculation fills a scratch array, and the target changes only when something was
    // computed. A call without -recompute therefore reports the current values.
    if (compute_boundary(recompute, with_routing, selection != kChannel, work)) std::copy(work, work + 4, target);
  }
  if (selection == kChannel) regionLG = channel[0], regionRG = channel[1], regionBG = channel[2], regionTG = channel[3];
  set_rect_result(interp, target);
  return TCL_OK;
}
