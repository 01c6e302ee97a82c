// Choosing a cell in the window, by a click or by a point, moving it with
// the mouse, and the callback through which the cell editor moves, turns,
// fixes and frees the global router's cells.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "graphics.h"
#include "model.h"
#include "pictrel.h"
#include "quaddle.h"
#include "regions.h"
#include "ymessage.h"
#include "yscale.h"
#include "ystructure.h"
#include "ystructure_net.h"
#include "ysystem.h"

namespace {

// Finds the cells under a point and lets the user move, turn or fix them. pick_cell gathers the
// candidates with cells_at and has the user step through them, show_selected making each one shown
// the selected_inst. move_cell picks by mouse, drags the cell and raises DRAW_CELL_MOVED, leaving
// the snapping to rows to process_graphics. edit_inst_func answers the cell editor: "tell" turns a
// point into an instance index, and the later words act on the instance held in the editor's own
// record.
constexpr const char *kEdit = "iceditinst";

// The cell editor's record: the selection as its command keeps it.
struct EditRecord {
  // Serves for the message in fix_cell; the changes themselves go through inst.
  int index;
  YINST *inst;
};

// A linear search of the 1-based instance table. Null or an instance not in the table gives 0,
// which the "tell" command passes on as no cell.
int index_of(const YINST *inst) {
  for (int i = 1; inst && i <= numinstsG; i++)
    if (instarrayG[i] == inst) return i;
  return 0;
}

void redraw_now() {
  draw_the_data(nullptr);
  ICcheckExposure();
}

void show_selected(YINST *inst) {
  selected_inst = inst;
  draw_the_data(nullptr);
  // Drawn after the full pass so that the highlight lies on top of the cell's ordinary picture.
  draw_cell(inst, index_of(inst), true);
  ICflushFrame();
  ICmessage(("Selected instance:" + std::string(inst->name)).c_str());
}

// The placed cells whose boundary holds the point, borders included, in
// index order.
std::vector<YINST *> cells_at(double x, double y) {
  std::vector<YINST *> found;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model || (inst->flags & 3) == 2) continue;
    double l, b, r, t;
    Ystructure_inst_boundary(inst, &l, &b, &r, &t);
    // Since borders count, two abutting cells that share the edge x = 100 both match a point on
    // it, and the user has to choose between them.
    if (l <= x && x <= r && b <= y && y <= t) found.push_back(inst);
  }
  return found;
}

std::string user(double v) {
  char text[64];
  return Yscale_out_string(text, v, 0);
}

// Fixes the cell where it stands, in its orientation.
void fix_cell(int index, YINST *inst) {
  // One bit stands for each orientation: orientation 3 gives 1 << 3 = 8, which leaves that one
  // allowed. The mask keeps the shift within the eight bits of the field.
  inst->valid_orient = static_cast<unsigned char>(1u << (inst->orient & 7));
  inst->flags |= 0x20;
  double x1, y1, x2, y2;
  Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
  char text[1024];
  snprintf(text, sizeof text, "Fixing cell:%d - %s @ (%s,%s) (%s,%s)", index, inst->name, user(x1).c_str(),
           user(y1).c_str(), user(x2).c_str(), user(y2).c_str());
  ICmessage(text);
  // This call names the instance and the ones after it do not, so it has to come first.
  Ystructure_fix_init(inst);
  Ystructure_fix_type(4);
  Ystructure_fix_loc(x1, nullptr, y1, nullptr);
  Ystructure_fix_relative("L", "B");
  Ystructure_fix_orient(inst->orient);
}

// The editor moved or turned the cell: its position loses the rounding
// residue of its lower-left corner, and its pins on nets of more than one
// pin take their new points.
void cell_edited(YINST *inst) {
  double l, b, r, t;
  Ystructure_inst_boundary(inst, &l, &b, &r, &t);
  // The residue is measured at the corner but taken off the position, which shifts the whole cell:
  // if a corner at 99.9999999 cleans to 100, x grows by 0.0000001. The pins are recomputed
  // afterwards, from the corrected position.
  inst->x += Yscale_remove_epsilon(l) - l;
  inst->y += Yscale_remove_epsilon(b) - b;
  for (YGPIN *pin = inst->pins; pin; pin = pin->next)
    if (pin->net >= 1 && pin->net <= numnetsG && netarrayG[pin->net]->pins && netarrayG[pin->net]->pins->netnext)
      calc_pin_pos(pin);
}

}  // namespace

YINST *pick_cell(bool mouse, double x, double y) {
  if (mouse) {
    ICmessage("Pick cell by clicking any mouse button at center of cell");
    // The click overwrites the x and y passed in. An abort returns before selected_inst is
    // touched, while a click on empty ground clears it.
    if (ICGetPt(&x, &y)) {
      ICmessage("User aborted pick.");
      return nullptr;
    }
  }
  const std::vector<YINST *> found = cells_at(x, y);
  if (found.empty()) {
    ICmessage("No cell selected");
    // The redraw takes the highlight off the former selection, so it is skipped when there was
    // none.
    if (selected_inst) {
      selected_inst = nullptr;
      redraw_now();
    }
    return nullptr;
  }
  return found[static_cast<size_t>(ICchoose_in_turn(static_cast<int>(found.size()),
                                                    "More than one match.  Choose correct cell",
                                                    "If correct, enter <cr>. Otherwise enter n<cr> for next cell:",
                                                    [&](int i) { show_selected(found[static_cast<size_t>(i)]); }))];
}

int move_cell() {
  YINST *inst = pick_cell(true, 0, 0);
  if (!inst) return TCL_OK;
  // A negative class bars the cell from being moved. The refusal is told in the window and TCL_OK
  // returned, so the calling script does not fail.
  if (inst->cls < 0) {
    ICmessage("ERROR:cannot move fixed cell");
    Ysleep(2);
    ICmessage("Use EDIT_CELL to free cell");
    Ysleep(2);
    return TCL_OK;
  }
  ICmessage("Pick or enter a reference point relative to cell center:");
  ICmessage("Use the escape key to abort the move:");
  double rx, ry;
  bool aborted = ICGetPt(&rx, &ry) != 0;
  if (!aborted) {
    ICmessage("Pick new position with mouse");
    double x1, y1, x2, y2;
    Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
    // The corners are passed by address and come back at the new place, from which the centre
    // becomes the cell's position: corners (10, 20) and (30, 60) give (20, 40).
    aborted = ICmoveRect(&x1, &y1, &x2, &y2, rx, ry) != 0;
    if (!aborted) {
      inst->x = (x1 + x2) * 0.5;
      inst->y = (y1 + y2) * 0.5;
      inst->row = find_closest_row(std::rint(inst->x), std::rint(inst->y));
      // process_graphics clears this bit before it waits and tests it afterwards, so a move made
      // during the wait gets its snapping and overlap removal there.
      draw_switches |= DRAW_CELL_MOVED;
    }
  }
  if (aborted) ICmessage("User aborted the move.");
  selected_inst = nullptr;
  redraw_now();
  return TCL_OK;
}

int edit_inst_func(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]) {
  const auto *record = static_cast<const EditRecord *>(data);
  if (argc < 2) return TCL_OK;
  const char *w = argv[1];
  if (!strcmp(w, "-help")) {
    Ymessage_print2(YMSG_ERROR, kEdit, "Wrong # of args!\n");
    Ymessage_print(YMSG_ERROR, nullptr, "icedit_inst tell x y\n");
    return TCL_ERROR;
  }
  if (!strcmp(w, "tell")) {
    if (argc != 4) {
      Ymessage_print2(YMSG_ERROR, kEdit, "Wrong number of argument to %s tell command.\n", argv[0]);
      return TCL_ERROR;
    }
    double x, y;
    if (Tcl_GetDouble(interp, argv[2], &x) != TCL_OK || Tcl_GetDouble(interp, argv[3], &y) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(index_of(pick_cell(false, Yscale_in(x), Yscale_in(y)))));
    return TCL_OK;
  }
  for (const char *word : {"macro-x", "macro-y", "orient", "delta-x", "delta-y", "fixed"}) {
    // A known word with the wrong number of arguments is passed over and ends in TCL_OK, as an
    // unknown word does.
    if (strcmp(w, word) != 0 || argc != 3) continue;
    if (!record || !record->inst) {
      Ymessage_print(YMSG_ERROR, kEdit, "Instance not chosen.\n");
      return TCL_ERROR;
    }
    YINST *inst = record->inst;
    if (strcmp(w, "fixed") != 0) {
      // The value in argv[2] is not read here; cell_edited works from the position the instance
      // already holds.
      cell_edited(inst);
      return TCL_OK;
    }
    int on;
    if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
    if (!on) {
      if (inst->fixcons) Ystructure_free_fixcons(inst);
    } else if (inst->fixcons) {
      ICmessage("WARNING:Cell already has fixed constraint.");
      ICmessage("Use Edit Cell to delete current constraint first.");
    } else {
      fix_cell(record->index, inst);
    }
    return TCL_OK;
  }
  if (!strcmp(w, "unselect")) {
    selected_inst = nullptr;
    draw_the_data(nullptr);
  }
  return TCL_OK;
}
