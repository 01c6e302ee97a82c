// The router's subcommands of the database's row and via commands: row
// spacing and bus queries (icrow), and the via gridding and tracing switches
// (icvia, icvias).
#include <cstdlib>
#include <cstring>

#include "channel.h"
#include "driver.h"
#include "input.h"
#include "quaddle.h"
#include "ymessage.h"
#include "yrow.h"

namespace {

constexpr const char *kRow = "icrow";
constexpr const char *kVia = "icvia";
// The via command's code for a word that is not the extension's.
constexpr int kViaNotHandled = 4;

int row_help() {
  static const char *const kLines[] = {
      "%s atminspacing <row_index1|row_instName1> <row_index2|row_instName2> : returns true if adjacent rows are at "
      "minimum spacing.",
      "%s density - returns the track density if defined.",
      "%s ground <row_index|row_instName> - returns true if the ground bus is at the top of the row.",
      "   returns false if at the bottom and -1 otherwise.",
      "%s initspacing <spacing> - set the initial spacing (in microns) for between the rows.",
      "%s initspacing  <spacing>t - set the initial spacing (in tracks) for between the rows.",
      "   The %s initspacing command is only valid in region mode.",
      "%s power <row_index|row_instName> - returns true if the power bus is at the top of the row.",
      "   returns false if at the bottom and -1 otherwise."};
  Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, kRow, "\nAdditional Commands:\n");
  for (const char *line : kLines) Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, line, kRow);
  return TCL_ERROR;
}

int row_error(const char *format, const char *word = nullptr) {
  Ymessage_print2(YMSG_ERROR, kRow, format, word);
  return TCL_ERROR;
}

// A row word: a row instance's name, else a row number; null after the
// message.
YINST *row_instance(Tcl_Obj *word) {
  const char *text = Tcl_GetString(word);
  YINST *inst = ICrow_find_instance(text, 0);
  if (!inst) {
    row_error("Could not find row instance:%s\n", text);
    return nullptr;
  }
  for (int n = 1; n <= numRowsG; n++)
    if (!(barrayG[n]->flags & YBLK_BOUNDS_COMPUTED)) {
      ICrow_calc_bounds();
      break;
    }
  return inst;
}

// The pitch of the first horizontal routing layer that has one; 0 for none.
double first_horizontal_pitch() {
  RouterTech *t = router_tech();
  for (int l = 1; l <= t->nrouting; l++)
    if ((t->direction[l] & 0xf) == 1 && t->pitch[l] > 0) return t->pitch[l];
  return 0;
}

int initspacing(Tcl_Interp *interp, Tcl_Obj *word) {
  const char *text = Tcl_GetString(word);
  const size_t n = strlen(text);
  double spacing;
  if (n && text[n - 1] == 't') {
    const double pitch = first_horizontal_pitch();
    if (pitch <= 0) return row_error("No horizontal routing layers defined.\n");
    spacing = atof(text) * pitch;
  } else if (Tcl_GetCoordinateFromObj(interp, word, &spacing) != TCL_OK) {
    return TCL_ERROR;
  }
  if (spacing < 0) return row_error("spacing may not be negative.\n");
  check_prerouter_row_spacing(spacing, 1, 1);
  return TCL_OK;
}

// 1 when the bus is at the row's top, 0 at its bottom, -1 when the row does
// not tell.
int bus_at_top(YINST *row, bool power) {
  switch (determine_row_orient(row)) {
    case 1:
      return power ? 1 : 0;
    case 2:
      return power ? 0 : 1;
    default:
      return -1;
  }
}

int via_help() {
  Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, kVia, "\nAdditional Commands:\n");
  Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr,
                  "%s grid_if_possible [0|1] - returns/sets whether to grid vias if possible.\n", kVia);
  Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr,
                  "%s trace paranoid [0|1] - returns/sets whether a via is traced using the overhang of its adjacent "
                  "layers.\n",
                  kVia);
  Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr,
                  "  When off, only the cut region is used in its trace; when enabled, the overhang of the routing "
                  "layers of the via are used to search for connectivity.\n");
  return TCL_ERROR;
}

// Answers a switch of umodeG, after setting it from the boolean word when
// there is one.
int via_switch(Tcl_Interp *interp, int bit, Tcl_Obj *value) {
  if (value) {
    int on = 0;
    if (Tcl_GetBooleanFromObj(interp, value, &on) != TCL_OK) return TCL_ERROR;
    umodeG = on ? umodeG | bit : umodeG & ~bit;
  }
  Tcl_SetObjResult(interp, Tcl_NewBooleanObj((umodeG & bit) != 0));
  return TCL_OK;
}

// icvias state <via> [0|1]: whether the router may use a via, after
// setting it: an inactive via is one the design excludes from routing by
// default, which a net's own via restrictions may still allow.
int via_state(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3 && objc != 4) {
    Ymessage_print(YMSG_ERROR, kVia, "Not enough arguments to icvias state command.\n");
    return TCL_ERROR;
  }
  const char *name = Tcl_GetString(objv[2]);
  RouterVia *via = router_via_named(name);
  if (!via) {
    Ymessage_print2(YMSG_ERROR, kVia, "Could not find via:%s\n", name);
    return TCL_ERROR;
  }
  if (objc == 4) {
    int on = 0;
    if (Tcl_GetBooleanFromObj(interp, objv[3], &on) != TCL_OK) return TCL_ERROR;
    via->flags2 = static_cast<unsigned char>(on ? via->flags2 & ~0x1 : via->flags2 | 0x1);
    via->flags = static_cast<unsigned char>((via->flags & ~RVIA_NOT_DEFAULT) | (on ? 0 : 0x10));
    sync_summary_via(via);
  }
  Tcl_SetObjResult(interp, Tcl_NewBooleanObj(!(via->flags2 & 0x1)));
  return TCL_OK;
}
}  // namespace

int ICrow_router_extension(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) return row_help();
  static const char *const kWords[] = {"atminspacing", "density", "ground", "initspacing", "power", nullptr};
  static const int kCounts[] = {4, 2, 3, 3, 3};
  Tcl_ResetResult(interp);
  int index;
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &index) != TCL_OK) return TCL_ERROR;
  if (objc != kCounts[index]) {
    Ymessage_print2(YMSG_ERROR, kRow, "wrong number of arguments to the %s subcommand.\n", kWords[index]);
    return TCL_ERROR;
  }
  switch (index) {
    case 0: {
      YINST *a = row_instance(objv[2]);
      YINST *b = a ? row_instance(objv[3]) : nullptr;
      if (!b) return TCL_ERROR;
      compact_channel_insts(a, b);
      const double minimum = find_min_row_spacing(1, 0), gap = find_inst_spacing(a, b);
      Tcl_SetObjResult(interp, Tcl_NewBooleanObj(gap >= 0 && gap <= minimum));
      return TCL_OK;
    }
    case 1:
      Tcl_SetObjResult(interp, Tcl_NewIntObj(densityG));
      return TCL_OK;
    case 3:
      return initspacing(interp, objv[2]);
    default: {
      YINST *row = row_instance(objv[2]);
      if (!row) return TCL_ERROR;
      Tcl_SetObjResult(interp, Tcl_NewIntObj(bus_at_top(row, index == 4)));
      return TCL_OK;
    }
  }
}

int ICvia_router_extension(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) return via_help();
  static const char *const kWords[] = {"grid_if_possible", "trace", "state", nullptr};
  int index;
  if (Tcl_GetIndexFromObj(nullptr, objv[1], kWords, "option", 0, &index) != TCL_OK) return kViaNotHandled;
  if (index == 2) return via_state(interp, objc, objv);
  if (index == 0) {
    if (objc > 3) {
      Ymessage_print(YMSG_ERROR, kVia, "Not enough arguments to icvias grid_if_possible command.\n");
      return TCL_ERROR;
    }
    return via_switch(interp, UMODE_GRID_VIAS, objc == 3 ? objv[2] : nullptr);
  }
  // The word after trace is not read.
  if (objc < 3 || objc > 4) {
    Ymessage_print(YMSG_ERROR, kVia, "Not enough arguments to icvias trace command.\n");
    return TCL_ERROR;
  }
  return via_switch(interp, UMODE_VIA_TRACE, objc == 4 ? objv[3] : nullptr);
}
