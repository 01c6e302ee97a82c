// Picking instances with the mouse, moving them, aligning one macro to
// another and fixing or unfixing a placement: icmove_inst and icmacro
// (also the callback of the edit-cell dialog).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics.h"
#include "pictrel.h"
#include "planes.h"
#include "records.h"
#include "route.h"
#include "ymessage.h"
#include "yscale.h"
#include "ystructure.h"
#include "ystructure_net.h"

namespace {

constexpr const char *kEdit = "iceditinst";

// The dialog's record: the selection as the edit-cell command keeps it.
struct EditRecord {
  // The instance's number, from 1. icmacro_func uses it to find the remembered placement, and a
  // number outside that list just counts as unknown.
  int index;
  YINST *inst;
};

void redraw() {
  draw_the_data(nullptr);
  ICflushFrame();
}

// Handed to ICchoose_in_turn by pick_at, so a candidate it offers is already the global selection,
// and drawn, before the user answers.
void select(YINST *inst) {
  selected_inst = inst;
  redraw();
  ICmessage(("Selected cell:" + std::string(inst->name)).c_str());
}

// The instances under a point, the box taken outward to whole units.
YINST *pick_at(double x, double y) {
  // Without a quadtree the pick ends silently and the old selection stands, unlike the empty pick
  // below, which clears it.
  if (!inst_quadtree) return nullptr;
  // For x = 10.4 the box runs from floor(9.4) = 9 to ceil(11.4) = 12, so a click slightly beside a
  // thin instance still finds it.
  const std::vector<YINST *> found =
      instances_in({std::floor(x - 1), std::floor(y - 1), std::ceil(x + 1), std::ceil(y + 1)});
  if (found.empty()) {
    ICmessage("No cell selected");
    selected_inst = nullptr;
    redraw();
    return nullptr;
  }
  // The answer indexes `found` directly, so it has to lie between 0 and size - 1.
  return found[static_cast<size_t>(ICchoose_in_turn(static_cast<int>(found.size()),
                                                    "More than one match.  Choose correct cell.",
                                                    "If correct, enter <CR>. Otherwise enter n<CR> for next cell:\n",
                                                    [&](int i) { select(found[static_cast<size_t>(i)]); }))];
}

YINST *pick_with_prompt() {
  ICmessage("Pick cell by clicking any mouse button at center of cell");
  double x, y;
  if (ICGetPt(&x, &y)) {
    ICmessage("User aborted selection");
    return nullptr;
  }
  return pick_at(x, y);
}

// The instance moved in the router's database and the contours rebuilt.
void moved(YINST *inst, double old_x, double old_y, int old_orient) {
  // The instance already holds its new place here, so the caller has to save the old one first and
  // pass it in. The hook may be null; the port index and the contours are renewed all the same.
  if (redraw_instG) redraw_instG(inst, old_x, old_y, old_orient, 0, 1);
  port_index_forget();
  convert_to_contours(nullptr);
}

// The instance's boundary point nearest the point (Manhattan), or its
// position when that is strictly nearer; marked with a small square.
void nearest_point(YINST *inst, double px, double py, double *rx, double *ry) {
  // A distance is never negative, so -1 marks that no boundary point has been seen yet. The
  // boundary's arrays count from 1.
  double best = -1;
  const YBOUN *b = inst->model->boundary;
  for (int k = 1; b && k <= b->count; k++) {
    double x, y;
    orient_point(inst->x, inst->y, inst->orient, b->x[k], b->y[k], &x, &y);
    x = std::trunc(x), y = std::trunc(y);
    const double d = std::fabs(x - px) + std::fabs(y - py);
    if (best < 0 || d < best) best = d, *rx = x, *ry = y;
  }
  // With a corner at (0,0) and the position at (10,10), a click at (4,4) gives 8 against 12 and
  // takes the corner. At (5,5) both are 10, and the tie stays with the corner. A model without a
  // boundary leaves best at -1 and always takes the position.
  if (best < 0 || std::fabs(inst->x - px) + std::fabs(inst->y - py) < best) *rx = inst->x, *ry = inst->y;
  double l, bo, r, t;
  Ystructure_inst_boundary(inst, &l, &bo, &r, &t);
  // Half the square's side is a tenth of the shorter side, but at least 1: a 200 by 50 instance
  // gives 5, an 8 by 6 one gives 1 instead of 0.6.
  const double half = std::max(1.0, 0.1 * std::min(r - l, t - bo));
  _ICdrawRect(*rx - half, *ry - half, *rx + half, *ry + half, 2, nullptr);
  ICflushFrame();
}

// One alignment step: the procedure's pick, the outline and the point.
YINST *align_pick(const char *script, const char *message, double *x, double *y) {
  int code = 0;
  const char *answer = ICexec_tcl(script, &code);
  const int index = answer ? atoi(answer) : 0;
  // A null, empty or non-numeric answer has become 0 by now, so this one range test also ends a
  // step in which nothing was picked.
  if (index < 1 || index > numinstsG) return nullptr;
  YINST *inst = instarrayG[index];
  draw_instance(inst, 8);
  ICflushFrame();
  ICmessage(message);
  double px, py;
  if (ICGetPt(&px, &py)) return nullptr;
  nearest_point(inst, px, py, x, y);
  return inst;
}

// Moves the second macro picked and leaves the reference where it is. A pick that is given up
// returns TCL_OK, as it is no error for the calling script.
int align(bool along_x) {
  double rx, ry, mx, my;
  if (!align_pick("::iceditinst::pick_inst {Select the reference macro by clicking any mouse button in cell center:}",
                  "Now pick the reference corner|center for alignment", &rx, &ry))
    return TCL_OK;
  YINST *inst = align_pick("::iceditinst::pick_inst {Select the macro to be aligned by clicking any mouse button in cell center}",
                           "Now pick the corner|center you wish to align", &mx, &my);
  if (!inst) return TCL_OK;
  // Points already level on the axis need no move, which spares rebuilding the contours.
  if (along_x ? rx != mx : ry != my) {
    tell_user_status(1);
    const double old_x = inst->x, old_y = inst->y;
    // The whole instance shifts by the distance between the two points: reference 120, picked
    // point 100 and position 130 give 150. The other axis is untouched.
    if (along_x)
      inst->x += rx - mx;
    else
      inst->y += ry - my;
    moved(inst, old_x, old_y, inst->orient);
    tell_user_status(0);
    ICmessage(" ");
    if (along_x) selected_inst = nullptr;
  }
  // Done even when nothing moved, because align_pick has drawn outlines and squares over the
  // picture.
  redraw();
  ICcheckExposure();
  return TCL_OK;
}

int fix(Tcl_Interp *interp, const EditRecord *record, const char *word) {
  int on;
  if (Tcl_GetBoolean(interp, word, &on) != TCL_OK) return TCL_ERROR;
  YINST *inst = record->inst;
  if (!on) {
    if (inst->fixcons) Ystructure_free_fixcons(inst);
    return TCL_OK;
  }
  // An existing constraint is kept and only reported; the caller still gets TCL_OK.
  if (inst->fixcons) {
    ICmessage("WARNING:Cell already has fixed constraint.");
    ICmessage("Use Edit Cell to delete current constraint first.");
    return TCL_OK;
  }
  // A mask with a single bit for the current orientation: orient 3 gives 8. The `& 7` keeps the
  // shift within 0 to 7, so the bit fits the byte.
  inst->valid_orient = static_cast<unsigned char>(1u << (inst->orient & 7));
  inst->flags |= 0x20;
  const std::string text = "Fixing cell:" + std::to_string(record->index) + " - " + inst->name + " @ (" +
                           user_text(inst->x) + "," + user_text(inst->y) + ")";
  ICmessage(text.c_str());
  // The instance is named only here; the type, location and orientation calls below take none, so
  // this one has to come first.
  Ystructure_fix_init(inst);
  Ystructure_fix_type(1);
  Ystructure_fix_loc(inst->x, "LEFT", inst->y, "BOTTOM");
  Ystructure_fix_orient(inst->orient);
  return TCL_OK;
}

// Where each instance stood when the window last saw it: the dialog moves
// the instance before it calls back, and its tiles are still at the old
// place.
std::vector<std::pair<double, double>> placed_atG;
// Runs parallel to placed_atG: both are indexed by instance number, with slot 0 unused, and must
// be resized and updated together.
std::vector<int> placed_orientG;

void remember_placements() {
  placed_atG.assign(static_cast<size_t>(numinstsG + 1), {0, 0});
  placed_orientG.assign(static_cast<size_t>(numinstsG + 1), 0);
  for (int i = 1; i <= numinstsG; i++)
    if (instarrayG[i]) placed_atG[static_cast<size_t>(i)] = {instarrayG[i]->x, instarrayG[i]->y},
                       placed_orientG[static_cast<size_t>(i)] = instarrayG[i]->orient;
}

}  // namespace

int icmove_inst_func(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  if (argc != 1) return print_help("icmove_inst", {"Wrong # of args!\n", "icmove_inst\n"});
  (void)argv;
  YINST *inst = pick_with_prompt();
  if (!inst) return TCL_OK;
  // Saved before the move overwrites them, since moved() needs the old place to redraw it.
  const double old_x = inst->x, old_y = inst->y;
  const int old_orient = inst->orient;
  ICmessage("Pick or enter a reference point relative to cell center");
  ICmessage("Use the escape key to abort the move:");
  double rx, ry;
  bool aborted = ICGetPt(&rx, &ry) != 0;
  if (!aborted) {
    ICmessage("Pick new position with mouse");
    double x1, y1, x2, y2;
    Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
    // The corners are passed by address and come back as the box at its new place.
    aborted = ICmoveRect(&x1, &y1, &x2, &y2, rx, ry) != 0;
    if (!aborted) {
      // The position is the centre of the boundary box: a box from 10 to 30 puts x at 20.
      inst->x = (x1 + x2) / 2;
      inst->y = (y1 + y2) / 2;
      moved(inst, old_x, old_y, old_orient);
    }
  }
  if (aborted) ICmessage("User aborted the move.");
  selected_inst = nullptr;
  redraw();
  // Keeps the remembered placements in step with this move; otherwise the next dialog callback
  // would give moved() an outdated old place.
  remember_placements();
  return TCL_OK;
}

// `data` is the dialog's record and may be null: only the words that act on the chosen instance
// need it, and they check for it. An unknown word does nothing and returns TCL_OK.
int icmacro_func(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]) {
  const auto *record = static_cast<const EditRecord *>(data);
  if (argc < 2) return TCL_OK;
  const char *w = argv[1];
  if (strcmp(w, "-help") == 0) return print_help(kEdit, {"Wrong # of args!\n", "icedit_inst tell x y\n"});
  if (strcmp(w, "tell") == 0) {
    if (argc != 4) {
      Ymessage_print2(YMSG_ERROR, kEdit, "Wrong number of argument to %s tell command.\n", argv[0]);
      return TCL_ERROR;
    }
    double x, y;
    if (Tcl_GetDouble(interp, argv[2], &x) != TCL_OK || Tcl_GetDouble(interp, argv[3], &y) != TCL_OK) return TCL_ERROR;
    YINST *inst = pick_at(Yscale_in(x), Yscale_in(y));
    Tcl_SetObjResult(interp, Tcl_NewIntObj(inst_index(inst)));
    return TCL_OK;
  }
  // These words need a chosen instance and one argument, but only "fixed" reads its value: for the
  // others the dialog has already changed the instance.
  for (const char *word : {"macro-x", "macro-y", "orient", "delta-x", "delta-y", "fixed"}) {
    if (strcmp(w, word) != 0) continue;
    if (argc != 3 || !record || !record->inst) {
      Ymessage_print(YMSG_ERROR, kEdit, "Instance not chosen.\n");
      return TCL_ERROR;
    }
    if (strcmp(w, "fixed") == 0) return fix(interp, record, argv[2]);
    // Lists of another length belong to another number of instances, or were never made, so they
    // are taken anew before being indexed.
    if (placed_atG.size() != static_cast<size_t>(numinstsG + 1)) remember_placements();
    const size_t i = static_cast<size_t>(record->index);
    // A negative index turns into a huge size_t above and fails the upper test, so it counts as
    // unknown too.
    const bool known = i >= 1 && i < placed_atG.size();
    tell_user_status(1);
    moved(record->inst, known ? placed_atG[i].first : record->inst->x, known ? placed_atG[i].second : record->inst->y,
          known ? placed_orientG[i] : record->inst->orient);
    // Only after moved() has used the old values; the next callback then starts from this place.
    if (known) placed_atG[i] = {record->inst->x, record->inst->y}, placed_orientG[i] = record->inst->orient;
    tell_user_status(0);
    return TCL_OK;
  }
  if (strcmp(w, "align-x") == 0 || strcmp(w, "align-y") == 0) {
    align(w[6] == 'x');
    remember_placements();
    return TCL_OK;
  }
  if (strcmp(w, "unselect") == 0) {
    tell_user_status(1);
    selected_inst = nullptr;
    redraw();
    tell_user_status(0);
  }
  return TCL_OK;
}
