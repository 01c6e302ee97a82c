// The fixed-constraint command icfix_instance (also created as icfix_inst
// and icfixinst): reads, sets, tries out and deletes the fixed-placement
// constraint of an instance.
#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

#include "legalise.h"
#include "quaddle.h"
#include "structure.h"
#include "ymessage.h"

namespace {

// Edits the fixed-placement constraint that hangs on an instance. The command function looks up a
// subcommand in a table and runs it with the full word list. Setting goes through a series of
// Ystructure_fix_ calls that rely on a constraint under construction, so they must run in order:
// setup, init, type, locations, orientation, end. Reading turns the packed location records back
// into the words that set accepts. The trial subcommand combines both: it sets a temporary
// constraint, reads it back and then restores the old one.
constexpr const char *kRoutine = "icfix_instance";
// Optional follow-up to set, null until register_extension fills it.
Tcl_ObjCmdProc *extensionG = nullptr;

template <class... A>
int fail(const char *format, A... args) {
  return ICbase_error(kRoutine, format, args...);
}

// Fix-type words by code; 3 has none.
const char *const kTypeWords[] = {"NONE",          "FIXED",   "INITIALLY", nullptr,  "RIGIDLY", "NEIGHBORHOOD",
                                  "APPROXIMATELY", "NOCHECK", "HARDCELL",  "RIGID_NEIGHBORHOOD"};
// Must equal the number of entries in kTypeWords, as both lookups use it as their bound.
constexpr int kTypeCount = 10;

// Compares whole words without regard to case: "rigidly" gives 4. Anything unknown gives -1, which
// callers must tell apart from 0, the code of NONE.
int type_code(const char *word) {
  for (int i = 0; i < kTypeCount; i++)
    if (kTypeWords[i] && !strcasecmp(word, kTypeWords[i])) return i;
  return -1;
}

// Returns null for a code outside the table and for 3, which has no word, so callers must test the
// result.
const char *type_word(int code) { return code >= 0 && code < kTypeCount ? kTypeWords[code] : nullptr; }

// These two types are described by two corners, the others by one point, and that decides how
// locations are parsed, merged and printed.
bool neighborhood_type(int code) { return code == FHFIX_NEIGHBORHOOD || code == FHFIX_RIGID_NEIGHBORHOOD; }

const char *text(Tcl_Obj *obj) { return Tcl_GetString(obj); }

void append(Tcl_Obj *list, Tcl_Obj *element) { Tcl_ListObjAppendElement(nullptr, list, element); }
void append(Tcl_Obj *list, const char *word) { append(list, Tcl_NewStringObj(word, -1)); }

YINST *instance_arg(int objc, Tcl_Obj *const objv[]) { return ICinstance_find_objinst(objc, objv, 1); }

// ---- get ----

// One point of a location record: its x and y parts and its origin.
struct POINTDESC {
  double x, y;
  // The reference codes tell what each coordinate is measured from, and the origin codes tell
  // which point of the cell is meant.
  int xref, yref, xorigin, yorigin;
};

// Unpacks one corner, 0 or 1, from a record that holds both in shared fields. The adjusted form
// reads the cx, cy and _copy fields in place of the ones first given.
POINTDESC point_of(const YFIXLOC *loc, int corner, bool adjusted) {
  POINTDESC p{};
  // The first corner sits in the low four bits and the second in the next four: a reference field
  // of 0x21 gives 1 for corner 0 and 2 for corner 1.
  int shift = corner ? 4 : 0;
  if (adjusted) {
    p.x = corner ? loc->cx2 : loc->cx1;
    p.y = corner ? loc->cy2 : loc->cy1;
    p.xref = (loc->xref_copy >> shift) & 0xf;
    p.yref = (loc->yref_copy >> shift) & 0xf;
    p.xorigin = (loc->xorigin_copy >> shift) & 0xf;
    // This field is packed in threes, not fours: 0x11 gives 1 from the low three bits and 2 from
    // the next three.
    p.yorigin = (loc->yorigin_copy >> (corner ? 3 : 0)) & 0x7;
  } else {
    p.x = corner ? loc->x2 : loc->x1;
    p.y = corner ? loc->y2 : loc->y1;
    p.xref = (loc->xref >> shift) & 0xf;
    p.yref = (loc->yref >> shift) & 0xf;
    p.xorigin = (loc->xorigin >> shift) & 0xf;
    p.yorigin = (loc->yorigin >> shift) & 0xf;
  }
  return p;
}

// Writes one coordinate in the form that set reads: a bare number, a number with FROM and a side,
// or BLOCK and a row. The x and y axes share this code and differ only in the words and codes
// passed in. A kind that matches none adds nothing.
void append_side(Tcl_Obj *list, double value, int kind, int block_kind, const char *low_word,
                 int low_kind, const char *high_word, int high_kind) {
  if (kind == FHREF_ABSOLUTE) {
    append(list, Tcl_NewCoordinateObj(value));
  } else if (kind == low_kind || kind == high_kind) {
    append(list, Tcl_NewCoordinateObj(value));
    append(list, "FROM");
    append(list, kind == low_kind ? low_word : high_word);
  } else if (kind == block_kind) {
    append(list, "BLOCK");
    // Row numbers are held as doubles like the coordinates, so they are rounded back to an
    // integer.
    append(list, Tcl_NewLongObj(std::lround(value)));
  }
}

Tcl_Obj *point_obj(const POINTDESC &p) {
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  append_side(list, p.x, p.xref, FHREF_BLOCK, "LEFT", FHREF_LEFT, "RIGHT", FHREF_RIGHT);
  append_side(list, p.y, p.yref, FHREF_BLOCK, "BOTTOM", FHREF_BOTTOM, "TOP", FHREF_TOP);
  if (p.xorigin != FHORIGIN_CENTER) {
    static const char *const xletters[] = {"C", "L", "R"};
    append(list, "CELL_ORIGIN");
    // The test keeps a code beyond the last letter from reading past the table.
    if (p.xorigin <= FHORIGIN_RIGHT) append(list, xletters[p.xorigin]);
    if (p.yorigin == FHORIGIN_CENTER) append(list, "C");
    if (p.yorigin == FHORIGIN_BOTTOM) append(list, "B");
    if (p.yorigin == FHORIGIN_TOP) append(list, "T");
  }
  return list;
}

// The location records in the order they were given (the chain holds the
// newest first).
Tcl_Obj *locations_obj(const YFIXCONS *fix, bool adjusted) {
  // The chain can only be walked from newest to oldest, so the records are collected first and
  // then written out from the back.
  std::vector<const YFIXLOC *> given;
  for (const YFIXLOC *loc = fix->locs; loc; loc = loc->next) given.push_back(loc);
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  for (auto it = given.rbegin(); it != given.rend(); ++it) {
    const YFIXLOC *loc = *it;
    Tcl_Obj *record = Tcl_NewListObj(0, nullptr);
    append(record, point_obj(point_of(loc, 0, adjusted)));
    // A nonzero x reference in the upper four bits marks a record that has a second corner.
    // Without one, only the first point is listed.
    if (((adjusted ? loc->xref_copy : loc->xref) >> 4) & 0xf) append(record, point_obj(point_of(loc, 1, adjusted)));
    append(list, record);
  }
  return list;
}

int get(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // With no instance word the result is the list of names of instances that have a constraint. The
  // array is numbered from 1 and may have empty slots.
  if (objc == 2) {
    Tcl_Obj *names = ICbase_result(interp);
    for (int i = 1; i <= ICinstance_array_count(); i++)
      if (instarrayG[i] && instarrayG[i]->fixcons) append(names, instarrayG[i]->name);
    return TCL_OK;
  }
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
  bool adjusted = false, neighbor = false;
  for (int i = 3; i < objc; i++) {
    // Options are recognised by their first four characters, and other words are ignored.
    if (!strncmp(text(objv[i]), "-adj", 4)) adjusted = true;
    if (!strncmp(text(objv[i]), "-nei", 4)) neighbor = true;
  }
  // The list is built apart from the interpreter with a reference of its own, so the error path
  // below can free it with a single release.
  Tcl_IncrRefCount(result);
  append(result, inst->name);
  // The instance's own orientation is reported unless a constraint supplies one.
  int orient = inst->orient;
  if (inst->fixcons) {
    const char *word = type_word(inst->fixcons->type);
    if (!word) {
      Tcl_DecrRefCount(result);
      return fail("Invalid fixed type for instance:%s\n", text(objv[2]));
    }
    append(result, word);
    {
      // The inner braces end this object's life right after the one call that needs it.
      ICBUILDER_CALL call;
      FHfixcons_init(inst, inst->fixcons->locs);
    }
    // Resolving an improper neighbourhood drops the constraint.
    if (inst->fixcons) orient = inst->fixcons->orient;
  } else {
    append(result, "NONE");
  }
  // Read again instead of reusing an earlier pointer, since the call above may have removed the
  // constraint.
  const YFIXCONS *fix = inst->fixcons;
  // Point types report where the instance stands now, not the location that was given. -nei asks
  // for the location records instead, which the neighbourhood types show in any case.
  if (!fix || (!neighborhood_type(fix->type) && !neighbor)) {
    append(result, Tcl_NewCoordinateObj(inst->x));
    append(result, Tcl_NewCoordinateObj(inst->y));
    append(result, "ORIENT");
    append(result, Tcl_NewIntObj(orient));
    append(result, "CELL_ORIGIN");
    append(result, "C");
    append(result, "C");
  } else {
    append(result, locations_obj(fix, adjusted));
    append(result, "ORIENT");
    append(result, Tcl_NewIntObj(orient));
  }
  if (inst->flags & 0x20) {
    Tcl_Obj *valid = Tcl_NewListObj(0, nullptr);
    // One bit stands for each orientation: a mask of 0x05 lists 0 and 2.
    for (int o = 0; o < 8; o++)
      if (inst->valid_orient & (1 << o)) append(valid, Tcl_NewIntObj(o));
    append(result, "VALID_ORIENTS");
    append(result, valid);
  }
  Tcl_SetObjResult(interp, result);
  Tcl_DecrRefCount(result);
  return TCL_OK;
}

// ---- set ----

int orientation_word(Tcl_Interp *interp, Tcl_Obj *word, int *orient) {
  if (Tcl_GetIntFromObj(interp, word, orient) != TCL_OK) return TCL_ERROR;
  // -1 is let through because it stands for an unconstrained orientation.
  if (*orient < -1 || *orient > 7) return fail("invalid orientation : %d\n", *orient);
  return TCL_OK;
}

bool is_from(Tcl_Obj *word) { return !strcasecmp(text(word), "FROM"); }

// One neighbourhood corner, by its element count.
int neighborhood_corner(Tcl_Obj *word, int which) {
  int n;
  Tcl_Obj **e;
  if (Tcl_ListObjGetElements(nullptr, word, &n, &e) != TCL_OK)
    return fail("Incorrect format for location %d list.\n", which);
  // Defaults for the short form {x y}. The cases below move these positions as FROM and
  // CELL_ORIGIN words are added, and origin_at stays negative when no origin is given.
  int x_at = 0, y_at = 1, origin_at = -1;
  const char *xside = nullptr, *yside = nullptr;
  bool ok = true;
  switch (n) {
    case 2: break;
    case 4:
    case 7:
      // With four or seven elements only one coordinate has a side, and the place of FROM tells
      // which: {20 FROM LEFT 200} has it at 1, so y is element 3, while {20 200 FROM BOTTOM} has
      // it at 2.
      if (is_from(e[1])) {
        xside = text(e[2]);
        y_at = 3;
      } else if (is_from(e[2])) {
        yside = text(e[3]);
      } else {
        ok = false;
      }
      // The three CELL_ORIGIN words come last, so with seven elements the keyword is element 4 and
      // its letters are 5 and 6.
      if (n == 7) origin_at = 5;
      break;
    case 5: origin_at = 3; break;
    case 6:
    case 9:
      // Both coordinates have a side: {20 FROM LEFT 200 FROM BOTTOM} puts the sides at 2 and 5 and
      // y at 3.
      xside = text(e[2]);
      y_at = 3;
      yside = text(e[5]);
      if (n == 9) origin_at = 7;
      break;
    default: ok = false;
  }
  double x = 0, y = 0;
  // ok is tested first, so a list of unsupported length, even an empty one, is refused before its
  // elements are touched. Both numbers must convert before anything is passed on.
  if (!ok || Tcl_GetCoordinateFromObj(nullptr, e[x_at], &x) != TCL_OK ||
      Tcl_GetCoordinateFromObj(nullptr, e[y_at], &y) != TCL_OK)
    return fail("Incorrectly supplied location %d list.\n", which);
  // A null side stands for a plain coordinate. The origin letters are sent only after the location
  // they belong to.
  Ystructure_fix_loc(x, xside, y, yside);
  if (origin_at > 0) Ystructure_fix_relative(text(e[origin_at]), text(e[origin_at + 1]));
  return TCL_OK;
}

// Reads the trailing keywords in any order, matching their first four letters in any case. orient
// is changed only when ORIENT is present, so the caller sets its default.
int read_options(Tcl_Interp *interp, int first, int objc, Tcl_Obj *const objv[], int *orient) {
  // The loop has no step of its own. Each branch moves i past the words it used: three for
  // CELL_ORIGIN, two for the others.
  for (int i = first; i < objc;) {
    const char *w = text(objv[i]);
    if (!strncasecmp(w, "CELL", 4)) {
      if (i + 2 >= objc) return fail("Not enough arguments to CELL_ORIGIN.\n");
      Ystructure_fix_relative(text(objv[i + 1]), text(objv[i + 2]));
      i += 3;
    } else if (!strncasecmp(w, "ORIE", 4)) {
      if (i + 1 >= objc) return fail("Not enough arguments to ORIENT.\n");
      if (orientation_word(interp, objv[i + 1], orient) != TCL_OK) return TCL_ERROR;
      i += 2;
    } else if (!strncasecmp(w, "VALI", 4)) {
      if (i + 1 >= objc) return fail("Not enough arguments to VALID_ORIENTS.\n");
      int n;
      Tcl_Obj **e;
      if (Tcl_ListObjGetElements(nullptr, objv[i + 1], &n, &e) != TCL_OK)
        return fail("Incorrect format for valid orients list.\n");
      // An empty list skips the init call and so changes nothing. Otherwise it runs once, before
      // the first orientation is added.
      if (n) Ystructure_fix_orient_init();
      for (int k = 0; k < n; k++) {
        int o;
        if (orientation_word(interp, e[k], &o) != TCL_OK) return TCL_ERROR;
        Ystructure_fix_valid_orient(o);
      }
      i += 2;
    } else {
      return fail("Unknown option:%s\n", w);
    }
  }
  return TCL_OK;
}

// The location of the other types: x y, x BLOCK row, x FROM side BLOCK row
// or x FROM side y FROM side, as words from 4 on or as one list in word 4.
int point_location(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], YINST *inst, int *options) {
  int n;
  Tcl_Obj **e;
  // Any single word is also a Tcl list of one element, so the element count tells the two layouts
  // apart: "100" gives 1 and "{100 200}" gives 2.
  if (Tcl_ListObjGetElements(interp, objv[4], &n, &e) != TCL_OK) return TCL_ERROR;
  // The first four words are copied and the location follows from index 4, so the code below uses
  // the same positions for both layouts.
  std::vector<Tcl_Obj *> pos(objv, objv + 4);
  bool listed = n != 1;
  if (listed)
    pos.insert(pos.end(), e, e + n);
  else
    pos.insert(pos.end(), objv + 4, objv + objc);
  // Reads a missing word as an empty string, so a comparison past the end simply fails to match.
  auto at = [&](size_t i) { return i < pos.size() ? text(pos[i]) : ""; };
  if (pos.size() < 6) return fail("Wrong number of argument to the %s set command\n", kRoutine);
  double x, y;
  if (Tcl_GetCoordinateFromObj(interp, pos[4], &x) != TCL_OK) return TCL_ERROR;
  int row;
  *options = -1;
  if (!strcmp(at(5), "FROM")) {
    const char *side = at(6);
    if (strcmp(side, "RIGHT") && strcmp(side, "LEFT")) return fail("unknown relative position:%s\n", side);
    // For these models the vertical position is a row number, so the words are x FROM side BLOCK
    // row with the row at 8. Other models take a y coordinate and a side of its own.
    if (FHfixcons_standard_kind(inst->model)) {
      if (pos.size() < 9) return fail("Wrong number of argument to the %s set command\n", kRoutine);
      if (Tcl_GetIntFromObj(interp, pos[8], &row) != TCL_OK) return TCL_ERROR;
      Ystructure_fix_loc(x, side, row, "BLOCK");
      *options = 9;
    } else if (pos.size() >= 10) {
      if (Tcl_GetCoordinateFromObj(interp, pos[7], &y) != TCL_OK) return TCL_ERROR;
      if (strcmp(at(8), "FROM")) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "unexpected argument:%s\n", at(8));
        return TCL_OK;
      }
      const char *yside = at(9);
      if (strcmp(yside, "BOTTOM") && strcmp(yside, "TOP")) return fail("unknown relative position:%s\n", yside);
      Ystructure_fix_loc(x, side, y, yside);
      *options = 10;
    }
  } else if (!strcmp(at(5), "BLOCK")) {
    if (pos.size() < 7) return fail("Wrong number of argument to the %s set command\n", kRoutine);
    if (Tcl_GetIntFromObj(interp, pos[6], &row) != TCL_OK) return TCL_ERROR;
    Ystructure_fix_loc(x, nullptr, row, "BLOCK");
    *options = 7;
  } else {
    if (Tcl_GetCoordinateFromObj(interp, pos[5], &y) != TCL_OK) return TCL_ERROR;
    Ystructure_fix_loc(x, nullptr, y, nullptr);
    *options = 6;
  }
  // The counts above hold for separate words. As a list the whole location is the single word 4,
  // so the options start at word 5 whatever its length.
  if (listed && *options > 0) *options = 5;
  return TCL_OK;
}

// Replaces or extends the constraint of the instance. The type NONE removes it and returns at
// once, before any building starts.
int set(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 6 || objc > 14) return fail("Wrong number of argument to the %s set command\n", kRoutine);
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  const char *word = text(objv[3]);
  int type = type_code(word);
  if (type == FHFIX_NONE) {
    Ystructure_free_fixcons(inst);
    return TCL_OK;
  }
  if (type < 0) return fail("Unknown fixed type option:%s\n", word);
  ICBUILDER_CALL call;
  // When both the old and the new type are neighbourhoods, the init call is skipped and the new
  // corners go to the constraint already present. In every other case set starts afresh.
  bool merge = inst->fixcons && neighborhood_type(type) && neighborhood_type(inst->fixcons->type);
  Ystructure_sigbind_setup(inst, inst->model);
  if (!merge) _Ystructure_fix_init(inst);
  Ystructure_fix_type(type);
  // -1, unconstrained, is used when no orientation word is given.
  int orient = -1;
  if (neighborhood_type(type)) {
    // The corners are words 4 and 5 and must be parsed in this order, as each call hands its
    // location on at once.
    if (neighborhood_corner(objv[4], 1) != TCL_OK || neighborhood_corner(objv[5], 2) != TCL_OK) return TCL_ERROR;
    if (objc > 7) {
      if (strncasecmp(text(objv[6]), "ori", 3)) return fail("Expect ORIENT keyword.  Got:%s\n\n", text(objv[6]));
      if (Tcl_GetIntFromObj(interp, objv[7], &orient) != TCL_OK) return TCL_ERROR;
    }
  } else {
    int options;
    if (point_location(interp, objc, objv, inst, &options) != TCL_OK) return TCL_ERROR;
    if (options > 0 && read_options(interp, options, objc, objv, &orient) != TCL_OK) return TCL_ERROR;
  }
  // The orientation can be passed on only now, after the trailing options have been read, and the
  // end call must come last.
  Ystructure_fix_orient(orient);
  Ystructure_fix_end();
  // A registered extension runs on the finished constraint with the same words, and its return
  // code becomes that of set.
  return extensionG ? extensionG(clientData, interp, objc, objv) : TCL_OK;
}

// Answers what a set would give without keeping it: takes the same words as set, returns what get
// reports for the result, and leaves the old constraint in place on success and on failure.
int placed(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  YFIXCONS *old = inst->fixcons;
  // Detached so that set finds no constraint: it can then neither free the old one nor merge new
  // corners into it.
  inst->fixcons = nullptr;
  // Frees the trial constraint before the old pointer goes back. The instance class is worked out
  // again because it depends on the constraint.
  auto restore = [&] {
    Ystructure_fixcons_free(inst->fixcons);
    inst->fixcons = old;
    inst->cls = static_cast<short>(Ystructure_inst_class(inst));
  };
  int code = ICbase_call_as(set, "set", clientData, interp, objc, objv);
  if (code != TCL_OK) {
    restore();
    return code;
  }
  // Drops whatever set or its extension left as a result, so that only the answer of get is
  // returned.
  Tcl_ResetResult(interp);
  Tcl_Obj *words[3] = {objv[0], Tcl_NewStringObj("get", -1), Tcl_NewStringObj(inst->name, -1)};
  // New Tcl objects start without a reference, so these are held for the length of the call and
  // released after it.
  Tcl_IncrRefCount(words[1]);
  Tcl_IncrRefCount(words[2]);
  code = get(clientData, interp, 3, words);
  Tcl_DecrRefCount(words[1]);
  Tcl_DecrRefCount(words[2]);
  // Must wait until get has run, as get reads the trial constraint from the instance.
  restore();
  return code;
}

int delete_sub(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("No enough arguments to the %s delete command\n", kRoutine);
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  Ystructure_free_fixcons(inst);
  return TCL_OK;
}

int fix_orient(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("No enough arguments to the %s fix_orient command\n", kRoutine);
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  // Leaves the current orientation as the only valid one: orientation 3 gives the mask 8. The & 7
  // keeps the shift within the eight bits of the field.
  inst->valid_orient = static_cast<unsigned char>(1 << (inst->orient & 7));
  return TCL_OK;
}

// Returns the type word and, given a new type, changes it first. Without a constraint a new type
// is ignored and the answer is NONE.
int type_sub(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail("No enough arguments to the %s type command\n", kRoutine);
  YINST *inst = instance_arg(objc, objv);
  if (!inst) return TCL_ERROR;
  YFIXCONS *fix = inst->fixcons;
  if (fix && objc > 3) {
    if (fix->type == FHFIX_NONE || fix->type == FHFIX_HARDCELL) return fail("Original fix type may not be modified.\n");
    const char *word = text(objv[3]);
    int type = type_code(word);
    if (type == FHFIX_NONE) return TCL_ERROR;
    if (type < 0) return fail("Unknown fixed type option:%s\n", word);
    // A constraint given as a point has no pair of corners, so it cannot become a neighbourhood.
    // The opposite change is allowed.
    if (neighborhood_type(type) && !neighborhood_type(fix->type)) return TCL_ERROR;
    fix->type = type;
    // The class follows from the constraint type, so it must be renewed whenever the type changes.
    inst->cls = static_cast<short>(Ystructure_inst_class(inst));
  }
  // A type without a word is reported as NONE, the same as no constraint.
  const char *word = fix ? type_word(fix->type) : nullptr;
  Tcl_SetObjResult(interp, Tcl_NewStringObj(word ? word : "NONE", -1));
  return TCL_OK;
}

// Works on the slot alone and needs no design, which is why the command function exempts it from
// the instance check.
int register_extension(ClientData clientData, Tcl_Interp *, int, Tcl_Obj *const[]) {
  return ICbase_register_slot(clientData, &extensionG);
}

// The table is passed on with the size of this struct as its stride, so the name should stay the
// first field.
struct SubCommand {
  const char *name;
  Tcl_ObjCmdProc *run;
};
// Not in alphabetical order: "fi" is ambiguous, "fix" is fix.
const SubCommand kSubCommands[] = {
    {"delete", delete_sub}, {"fix_orient", fix_orient}, {"get", get},
    {"set", set},           {"fix", set},               {"placed", placed},
    {"register_extension", register_extension},         {"type", type_sub},
    {nullptr, nullptr},
};

const char *const kHelp[] = {
    "icfix_instance delete <inst_name>",
    "icfix_instance get",
    "icfix_instance get <inst_name> [-adjusted] [-neighborform]",
    "icfix_inst fix_orient <inst_name>",
    "icfix_inst set <inst_name> <type> <fix_location> <orient> [CELL_ORIGIN {L|C|B} {B|C|T}] [VALID_ORIENTS "
    "{orient1 orient2...}]",
    "   <type> := FIXED | INITIALLY | RIGIDLY | APPROXIMATELY | NOCHECK | HARDCELL | NONE",
    "   <fix_location> := <x> <y>",
    "                  | <x> BLOCK <integer>",
    "                  | <x> FROM [LEFT|RIGHT] BLOCK <integer>",
    "   where x and y are the coordinates of the cell origin, integer is a row number",
    "   and orient is the orientation 0 to 7.  Use -1 if unconstrained.",
    "icfix_inst set <inst_name> {NEIGHBORHOOD | RIGID_NEIGHBORHOOD} {loc1} {loc2} <orient>",
    "   where loc1 and loc2 are the corners of the neighborhood, each",
    "   <x> <y> [CELL_ORIGIN {L|C|R} {B|C|T}] or <x> FROM [LEFT|RIGHT] <y> FROM [BOTTOM|TOP] ...",
    "  such {100 200 CELL_ORIGIN L B}",
    "       {20 FROM LEFT 200 FROM BOTTOM CELL_ORIGIN L B}",
    "icfix_inst type <inst_name> [<type> ]",
    "   Returns the fixed type of the instance, or changes it to the given type.",
};

}  // namespace

// Dispatch either settles the call itself, returning a code of 0 or more, or returns a negative
// code and leaves the index of the subcommand to run.
int ICinstfix_objfunc(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const ICCOMMAND kCommand = {kRoutine, kHelp, std::size(kHelp), kSubCommands, sizeof(SubCommand), &extensionG};
  int index;
  if (int code = ICbase_dispatch(kCommand, clientData, interp, objc, objv, &index); code >= 0) return code;
  const SubCommand &sub = kSubCommands[index];
  // The other subcommands look at instances, so they are refused while there is no instance array.
  if (sub.run != register_extension && !instarrayG) return fail("No instance information available.\n");
  return sub.run(clientData, interp, objc, objv);
}
