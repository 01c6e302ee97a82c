// The pad command icpad: exact and side-relative positions, sides,
// orientations, side ranges and ordering of single pads; listings and
// descriptions; the constraints file with its backups.
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "constraints.h"
#include "icpad.h"
#include "legalise.h"
#include "netlist.h"
#include "pads.h"
#include "rules.h"
#include "structure.h"
#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"

namespace {

// Carries out the icpad command, which places and constrains pads and pad groups, describes them,
// rebuilds the pad tree and writes the constraints. ICpad_objfunc finds the subcommand in
// kSubCommands and calls a function on the whole tree or, once the named pad is found, one on that
// pad. Several pad functions store a value when given the extra arguments and then answer with the
// current state, so the short form is a query. They share the pad record, whose allowed sides,
// current side and flags have to agree. For this reason exact and relative check the sides before
// setting the flags.
constexpr const char *kRoutine = "icpad";
// The sections the pad commands write: the chip outline and the pads.
constexpr unsigned kPadSections = CONS_PAD | CONS_CORE;
// What a saved file keeps of the file it replaces: all but those sections.
constexpr unsigned kKeptSections = 0xfff7ffefu;

template <class... A>
int fail(const char *format, A... args) {
  return ICbase_error(kRoutine, format, args...);
}

const char *text(Tcl_Obj *obj) { return Tcl_GetString(obj); }

void append(Tcl_Obj *list, const std::string &word) {
  Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(word.c_str(), -1));
}

std::string length_text(double value) {
  char buffer[100];
  return Yscale_out_string(buffer, value, 0);
}

std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *pattern, ...) {
  char buffer[512];
  va_list args;
  va_start(args, pattern);
  vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  return buffer;
}

bool exact(const YPAD *pad) { return pad->flags & ICPAD_EXACT; }

// Each field is 0 or 1, and "all" counts as one choice, so a pad open to all sides gives 1 just
// like a pad held to a single side.
int side_count(const YPAD *pad) { return pad->any_side + pad->left + pad->top + pad->right + pad->bottom; }

// A pad held to one side stands on it, as the constraints reader has it.
void take_allowed_side(YPAD *pad) {
  // Codes 1 to 4 mean left, top, right and bottom here, in kSides and in find_side. With several
  // sides allowed the last test wins, so callers check for one side first. With any_side alone,
  // side keeps its old value.
  if (pad->left) pad->side = 1;
  if (pad->top) pad->side = 2;
  if (pad->right) pad->side = 3;
  if (pad->bottom) pad->side = 4;
}

// The letter of the last allowed side in the order all, L, T, R, B.
const char *last_side(const YPAD *pad) {
  const char *letter = "";
  if (pad->any_side) letter = "all";
  if (pad->left) letter = "L";
  if (pad->top) letter = "T";
  if (pad->right) letter = "R";
  if (pad->bottom) letter = "B";
  return letter;
}

// An orientation word; values outside low..7 are refused.
int orientation(Tcl_Interp *interp, Tcl_Obj *word, int low, const YPAD *pad, int *orient) {
  // *orient is written before the range check, so callers read into a local and store it only
  // after TCL_OK. With low at -1, the values -1 to 7 pass and 8 is refused.
  if (Tcl_GetIntFromObj(interp, word, orient) != TCL_OK) return TCL_ERROR;
  if (*orient < low || *orient > 7)
    return fail("Orientation out of bounds:%d for pad:%s\n", *orient, SApad_name(pad));
  return TCL_OK;
}

// The -orient and -side switch pairs of exact and relative from `first`.
int switches(Tcl_Interp *interp, int first, int objc, Tcl_Obj *const objv[], YPAD *pad, const char *sub,
             int low_orient) {
  for (int i = first; i < objc; i += 2) {
    const char *w = text(objv[i]);
    if (!strncmp(w, "-or", 3)) {
      if (i + 1 >= objc) return fail("Not enough arguments to the -orient switch for pad:%s.\n", SApad_name(pad));
      int o;
      if (orientation(interp, objv[i + 1], low_orient, pad, &o) != TCL_OK) return TCL_ERROR;
      pad->exact_orient = static_cast<short>(o);
    } else if (!strncmp(w, "-si", 3)) {
      if (i + 1 >= objc) return fail("Not enough arguments to the -side switch for pad:%s.\n", SApad_name(pad));
      ICpad_apply_sides(pad, text(objv[i + 1]), kRoutine);
    } else {
      return fail("Unknown argument to %s %s:%s for pad:%s\n", kRoutine, sub, w, SApad_name(pad));
    }
  }
  return TCL_OK;
}

// ---- Subcommands on one pad ----

int base_orient(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], YPAD *pad) {
  if (objc == 4) {
    int o;
    if (orientation(interp, objv[3], -1, pad, &o) != TCL_OK) return TCL_ERROR;
    pad->base_orient = static_cast<short>(o);
  }
  Tcl_SetIntObj(ICbase_result(interp), pad->base_orient);
  return TCL_OK;
}

int orient(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], YPAD *pad) {
  // -1 is accepted and means no orientation constraint, which is how exact_sub reads a negative
  // exact_orient.
  if (objc == 4) {
    int o;
    if (orientation(interp, objv[3], -1, pad, &o) != TCL_OK) return TCL_ERROR;
    pad->exact_orient = static_cast<short>(o);
  }
  Tcl_SetIntObj(ICbase_result(interp), pad->exact_orient);
  return TCL_OK;
}

// Answers where the pad stands now, while side answers what is allowed. The side code is the index
// into the table, 0 being ALL, and a code outside 0 to 4 gives UNKNOWN.
int currentside(Tcl_Interp *interp, int, Tcl_Obj *const[], YPAD *pad) {
  static const char *const kSides[] = {"ALL", "L", "T", "R", "B"};
  Tcl_SetStringObj(ICbase_result(interp), pad->side >= 0 && pad->side <= 4 ? kSides[pad->side] : "UNKNOWN", -1);
  return TCL_OK;
}

int exact_sub(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], YPAD *pad) {
  // Releasing a pad clears the exact and relative marks together and leaves its position, sides
  // and orientation as they were.
  if (objc == 4 && (!strncmp(text(objv[3]), "-uncon", 6) || !strcmp(text(objv[3]), "-off"))) {
    pad->flags &= static_cast<unsigned char>(~(ICPAD_EXACT | ICPAD_RELATIVE));
    Tcl_SetBooleanObj(ICbase_result(interp), 0);
    return TCL_OK;
  }
  if (objc >= 5) {
    double x, y;
    if (Tcl_GetCoordinateFromObj(interp, objv[3], &x) != TCL_OK ||
        Tcl_GetCoordinateFromObj(interp, objv[4], &y) != TCL_OK)
      return TCL_ERROR;
    pad->x = x;
    pad->y = y;
    if (switches(interp, 5, objc, objv, pad, "exact", -1) != TCL_OK) return TCL_ERROR;
    // A pad open to all sides needs a fixed orientation: "-side all -orient 3" passes, while
    // "-side all" with the orientation at -1 is refused. side_count gives 1 for "all", so the next
    // test lets the first case through.
    if (pad->any_side && (pad->exact_orient < 0 || pad->exact_orient > 7))
      return fail("Either pad side must be set or orientation constraint must be supplied for exact constraint "
                  "for pad:%s.\n",
                  SApad_name(pad));
    if (side_count(pad) != 1) return fail("Only one pad side may be set for exact constraint for pad:%s.\n", SApad_name(pad));
    pad->flags = static_cast<unsigned char>((pad->flags | 0x01 | 0x04) & ~0x08);
    take_allowed_side(pad);
    // inst can be null, for instance when the instance was deleted while a group still holds the
    // pad, so it is tested before the position is passed on.
    if (pad->kind == YPAD_PAD && pad->inst) {
      pad->inst->x = pad->x;
      pad->inst->y = pad->y;
      ++Ystructure_inst_changesG;
    }
  }
  if (exact(pad))
    Tcl_SetStringObj(ICbase_result(interp), (length_text(pad->x) + " " + length_text(pad->y) + " 1").c_str(), -1);
  else
    Tcl_SetBooleanObj(ICbase_result(interp), 0);
  return TCL_OK;
}

int relative(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], YPAD *pad) {
  // The switches follow the position but are applied first, so a -side in this command can satisfy
  // the one-side rule below.
  if (objc >= 5 && switches(interp, 4, objc, objv, pad, "relative", -0x7fff) != TCL_OK) return TCL_ERROR;
  if (objc >= 4) {
    // This case needs its own test because side_count gives 1 for "all" too, and without a
    // definite side it is open which coordinate the value sets.
    if (pad->any_side) return fail("Pad side must be set for relative constraint for pad:%s.\n", SApad_name(pad));
    if (side_count(pad) != 1) return fail("Only one pad side may be set for relative constraint. Pad:%s\n", SApad_name(pad));
    double v;
    if (Tcl_GetCoordinateFromObj(interp, objv[3], &v) != TCL_OK) return TCL_ERROR;
    take_allowed_side(pad);
    // A pad on the left or right side moves along y, one on the top or bottom along x. Only that
    // coordinate is written.
    bool along_y = pad->left || pad->right;
    (along_y ? pad->y : pad->x) = v;
    // The position is a constraint of its own, of the pad's centre, as the
    // constraints file gives it; the pad instance goes there, as it does
    // for an exact constraint.
    pad->flags = static_cast<unsigned char>((pad->flags | ICPAD_RELATIVE) & ~0x30);
    if (pad->kind == YPAD_PAD && pad->inst) (along_y ? pad->inst->y : pad->inst->x) = v;
  }
  std::string result = length_text(pad->x) + " " + length_text(pad->y) + ((pad->flags & 0x01) ? " 1" : " 0");
  Tcl_SetStringObj(ICbase_result(interp), result.c_str(), -1);
  return TCL_OK;
}

int find_side(Tcl_Interp *, int, Tcl_Obj *const[], YPAD *pad) {
  const char *name = SApad_name(pad);
  if (!Ystructure_inst_find(name)) return fail("Could not find instance:%s\n", name);
  const double left = SApadringG[0], right = SApadringG[1], bottom = SApadringG[2], top = SApadringG[3];
  const double x = pad->x, y = pad->y;
  int side = 0;
  // Take a ring from 0 to 100 both ways. (-5,50) gives side 1 and (50,-5) gives 4. The corner
  // (0,0) fails the left test, whose y limits are open, and gives 4 through the bottom test, whose
  // x limits are closed. (-5,-5) and (50,50) match nothing, which leaves the pad unchanged and
  // still succeeds.
  if (x <= left && bottom < y && y < top)
    side = 1;
  else if (x >= right && bottom < y && y < top)
    side = 3;
  else if (y <= bottom && left <= x && x <= right)
    side = 4;
  else if (y >= top && left <= x && x <= right)
    side = 2;
  if (!side) return TCL_OK;
  pad->side = side;
  // The side found becomes the only one allowed, so the flags agree with pad->side. The null at
  // index 0 below just lets the codes 1 to 4 serve as indices.
  pad->any_side = pad->left = pad->top = pad->right = pad->bottom = 0;
  int *flags[] = {nullptr, &pad->left, &pad->top, &pad->right, &pad->bottom};
  *flags[side] = 1;
  return TCL_OK;
}

// Searches the groups one after another, members counted from 1, and gives null when none holds
// the pad. The enumeration keeps its place between calls, so the loop body must not start another
// walk of the same tree.
const YPAD *group_of(const YPAD *pad) {
  for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0)) {
    const YPAD *g = static_cast<const YPAD *>(d);
    if (g->kind != YPAD_GROUP) continue;
    for (int i = 1; i <= g->nummembers; i++)
      if (g->members[i] == pad) return g;
  }
  return nullptr;
}

int info(Tcl_Interp *interp, int, Tcl_Obj *const[], YPAD *pad) {
  Tcl_Obj *result = ICbase_result(interp);
  // Each entry is one list element holding a switch and its value, such as {-orient 3}, not two
  // elements.
  append(result, "-name " + ICpad_element(SApad_name(pad)));
  Tcl_Obj *children = Tcl_NewListObj(0, nullptr);
  // The reference keeps the list alive while its string form is in use, since that text belongs to
  // the object and goes with the release below.
  Tcl_IncrRefCount(children);
  for (int i = 1; pad->kind == YPAD_GROUP && i <= pad->nummembers; i++) append(children, SApad_name(pad->members[i]));
  append(result, "-children " + ICpad_element(Tcl_GetString(children)));
  Tcl_DecrRefCount(children);
  append(result, exact(pad) ? "-exact 1 " + length_text(pad->x) + " " + length_text(pad->y) : "-exact 0");
  const YPAD *group = (pad->flags & ICPAD_MEMBER) ? group_of(pad) : nullptr;
  append(result, group ? "-groupmember " + std::string(SApad_name(group)) : "-groupmember 0");
  append(result, format("-orient %d", pad->exact_orient));
  append(result, format("-base_orient %d", pad->base_orient));
  // The relative value is the coordinate along the side. When no current side is set, the allowed
  // sides decide which one that is.
  bool along_y = pad->side == 1 || pad->side == 3 || (!pad->side && (pad->left || pad->right));
  append(result, (pad->flags & ICPAD_RELATIVE) ? "-relative 1 " + length_text(along_y ? pad->y : pad->x) : "-relative 0");
  static const char *const kSides[] = {"ALL", "L", "T", "R", "B"};
  append(result, std::string("-side ") + (pad->side >= 0 && pad->side <= 4 ? kSides[pad->side] : ""));
  append(result, pad->space_given ? format("-sidespace %f %f", pad->low, pad->high) : "-sidespace 0.0 1.0 unconstrained");
  append(result, pad->kind == YPAD_GROUP ? "-type group" : "-type pad");
  std::string valid = "-valid_side ";
  if (pad->any_side) valid += "all";
  if (pad->left) valid += "L";
  if (pad->top) valid += "T";
  if (pad->right) valid += "R";
  if (pad->bottom) valid += "B";
  append(result, valid);
  return TCL_OK;
}

int order(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], YPAD *pad) {
  // Words starting with nonf, in either case, give NONFIXED; any other word fixes the order.
  if (objc == 4) pad->order = strncasecmp(text(objv[3]), "nonf", 4) ? 1 : 0;
  Tcl_SetStringObj(ICbase_result(interp), pad->order ? "FIXED" : "NONFIXED", -1);
  return TCL_OK;
}

int type(Tcl_Interp *interp, int, Tcl_Obj *const[], YPAD *pad) {
  Tcl_SetStringObj(ICbase_result(interp), pad->kind == YPAD_GROUP ? "group" : "pad", -1);
  return TCL_OK;
}

int side(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], YPAD *pad) {
  // Several sides may be allowed at once, yet one letter is answered: after LR it is R.
  if (objc == 4) ICpad_apply_sides(pad, text(objv[3]), kRoutine);
  Tcl_SetStringObj(ICbase_result(interp), last_side(pad), -1);
  return TCL_OK;
}

int sidespace(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], YPAD *pad) {
  if (objc == 5) {
    double low, high;
    if (Tcl_GetDoubleFromObj(interp, objv[3], &low) != TCL_OK || Tcl_GetDoubleFromObj(interp, objv[4], &high) != TCL_OK)
      return TCL_ERROR;
    ICBUILDER_CALL call;
    // The builder calls act on a current pad and signal failure through the flag, so the flag is
    // cleared first, the pad set next, and the flag read once the range has been given.
    Ystructure_abortG = 0;
    Ystructure_pad_setup(pad);
    Ystructure_io_sidespace(low, high);
    // The range is stored as given; a refused one is a failure.
    if (Ystructure_abortG) return TCL_ERROR;
  }
  // Fractions of the side, not lengths.
  if (pad->space_given) Tcl_SetStringObj(ICbase_result(interp), format("%g %g", pad->low, pad->high).c_str(), -1);
  return TCL_OK;
}

// ---- Subcommands on the whole pad tree ----

int get(Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  Tcl_Obj *result = ICbase_result(interp);
  for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0))
    append(result, SApad_name(static_cast<YPAD *>(d)));
  return TCL_OK;
}

int exists(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 3) return fail("Wrong # of arguments to %s exists command.\n", kRoutine);
  Tcl_SetBooleanObj(ICbase_result(interp), ICpad_find(text(objv[2])) != nullptr);
  return TCL_OK;
}

int write_constraints(FILE *fp, const char *file) {
  // Takes over fp and closes it whether or not the writing worked. A failed close counts as a
  // failed write, since buffered text can be lost there.
  Ynetlist_constraints(fp, kPadSections, 0);
  if (Yfile_close(fp)) return fail("Could not write constraints file:%s\n", file);
  return TCL_OK;
}

int dumpconstraints(Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail("Missing filename to icpad dumpconstraints command.\n");
  FILE *fp = Yfile_open(text(objv[2]), "w", YFILE_REPORT);
  if (!fp) return TCL_ERROR;
  return write_constraints(fp, text(objv[2]));
}

// The name under which a file exists: plain or compressed; empty when none.
std::string existing(const std::string &file, std::string *suffix) {
  // The plain name wins over .gz, and .gz over .Z. With only a.cons.gz present, the answer is
  // a.cons.gz and the suffix .gz; without a match, suffix is left alone.
  for (const char *s : {"", ".gz", ".Z"})
    if (YfileExists((file + s).c_str())) {
      *suffix = s;
      return file + s;
    }
  return "";
}

// The new file is written beside the old one first; only when it is
// complete does the old file move to its backup name and the new one take
// its place, so a failed write leaves the old file where it was.
int save_over(const std::string &file, const std::string &old, const std::string &suffix) {
  // With file:1 and file:2 taken, n ends at 3 and a compressed original moves to file:3.gz. The
  // suffix stays last, so the backup's name still shows its format.
  int n = 1;
  while (Yfile_Z_exists((file + ":" + std::to_string(n)).c_str())) n++;
  std::string backup = file + ":" + std::to_string(n) + suffix;
  // mkstemp needs the six X's at the end and replaces them in place, so temp holds the real name
  // afterwards.
  std::string temp = file + ".XXXXXX";
  int fd = mkstemp(temp.data());
  FILE *fp = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!fp) {
    if (fd >= 0) close(fd);
    return fail("Could not write constraints file:%s\n", file.c_str());
  }
  // Copies the sections to keep out of the old file; the current pad sections follow, so other
  // constraints survive the save. This must happen while the old file still has its own name.
  ICreadcons(old.c_str(), 0, 0, fp, kKeptSections);
  Ynetlist_constraints(fp, kPadSections, 0);
  // The error mark is read before fclose, because fp is gone afterwards. fclose can fail as well,
  // when it flushes the last text.
  bool written = !ferror(fp);
  if (fclose(fp)) written = false;
  if (written) {
    Ymessage_print2(YMSG_IMMEDIATE, kRoutine, "saving original constraints to file:%s\n", backup.c_str());
    Ymessage_print2(YMSG_IMMEDIATE, kRoutine, "saving constraints to file:%s\n", file.c_str());
  }
  // After a failed write the test stops before the move, so the old file is not touched.
  if (!written || YmoveFile(old.c_str(), backup.c_str())) {
    unlink(temp.c_str());
    return fail("Could not write constraints file:%s\n", file.c_str());
  }
  // The new file takes the plain name even when the old one was compressed. If this last step
  // fails, the old file gets its name back from the backup.
  if (YmoveFile(temp.c_str(), file.c_str())) {
    YmoveFile(backup.c_str(), old.c_str());
    unlink(temp.c_str());
    return fail("Could not write constraints file:%s\n", file.c_str());
  }
  return TCL_OK;
}

int saveconstraints(Tcl_Interp *, int objc, Tcl_Obj *const objv[]) {
  if (objc < 3) return fail("Not enough argument to saveconstraints command.\n");
  std::string file = text(objv[2]), suffix;
  std::string old = existing(file, &suffix);
  if (!old.empty()) {
    if (save_over(file, old, suffix) != TCL_OK) return TCL_ERROR;
  } else {
    FILE *fp = Yfile_open(file.c_str(), "w", YFILE_REPORT);
    if (!fp) return TCL_ERROR;
    Ymessage_print2(YMSG_IMMEDIATE, kRoutine, "saving constraints to file:%s\n", file.c_str());
    if (write_constraints(fp, file.c_str()) != TCL_OK) return TCL_ERROR;
  }
  // The optional second file is written once the first is in place. It holds a heading and the pad
  // sections alone, with nothing kept from an earlier file of that name.
  if (objc > 3) {
    FILE *fp = Yfile_open(text(objv[3]), "w", YFILE_REPORT);
    if (!fp) return TCL_ERROR;
    const char *program = Yprogram_getName();
    fprintf(fp, "# Generated by %s %s on %s\n", program ? program : "", ICversion_textG, YcurTime(nullptr));
    return write_constraints(fp, text(objv[3]));
  }
  return TCL_OK;
}

// The group and virtual bits are dropped, so a pad model carrying either still counts as a pad.
int base_kind(const YINST *inst) { return inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL); }

// Brings the pad tree in line with the instances: the records are collected, the tree is emptied
// and then refilled from the instance tree. Pads keep their constraints, groups are dissolved, and
// records whose instance is no longer a pad are freed.
int update(Tcl_Interp *, int, Tcl_Obj *const[]) {
  // Pad records stay with their instances; the groups go.
  std::unordered_map<const YINST *, YPAD *> records;
  std::vector<YPAD *> groups;
  for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0)) {
    YPAD *pad = static_cast<YPAD *>(d);
    if (pad->kind == YPAD_GROUP)
      groups.push_back(pad);
    else
      records.emplace(pad->inst, pad);
  }
  // The pads themselves must outlive this call, since groups and records still point at them and
  // are used below.
  Yrbtree_empty(pad_treeG);
  for (YPAD *g : groups) {
    // A member whose instance was deleted is held by its group alone.
    for (int i = 1; i <= g->nummembers; i++)
      if (g->members[i]->kind == YPAD_PAD && !g->members[i]->inst) Ymalloc_free(g->members[i]);
    YVECTOR_FREE(g->members, 1);
    Ymalloc_free(g->name);
    Ymalloc_free(g);
  }
  numpadsG = 0;
  for (void *d = Yrbtree_enumerate(inst_treeG, 1); d; d = Yrbtree_enumerate(inst_treeG, 0)) {
    YINST *inst = static_cast<YINST *>(d);
    if (base_kind(inst) != YMODEL_PAD) continue;
    numpadsG++;
    YPAD *pad;
    // A known instance gets its old record back, constraints included. It has to be erased from
    // the map, because whatever remains there at the end is freed.
    if (auto it = records.find(inst); it != records.end()) {
      pad = it->second;
      records.erase(it);
    } else {
      pad = Ystructure_add_pad(YPAD_PAD);
      pad->inst = inst;
    }
    pad->membership = 0;
    pad->flags &= static_cast<unsigned char>(~ICPAD_MEMBER);
    ICfixcons_rotations(inst);
    Yrbtree_insert(pad_treeG, pad);
  }
  for (auto &[inst, pad] : records) Ymalloc_free(pad);
  Ystructure_pad_setup(nullptr);  // the builders' current pad may be gone
  return TCL_OK;
}

typedef int (*PAD_SUB)(Tcl_Interp *, int, Tcl_Obj *const[], YPAD *);
typedef int (*TREE_SUB)(Tcl_Interp *, int, Tcl_Obj *const[]);
struct SubCommand {
  const char *name;
  PAD_SUB on_pad;  // or
  TREE_SUB on_tree;
};
// ICbase_dispatch is given the size of a row but not the number of rows, so the row of nulls has
// to stay last. Each command row sets one of the two functions, and ICpad_objfunc tests on_tree to
// choose.
const SubCommand kSubCommands[] = {
    {"base_orient", base_orient, nullptr},
    {"currentside", currentside, nullptr},
    {"dumpconstraints", nullptr, dumpconstraints},
    {"exact", exact_sub, nullptr},
    {"exists", nullptr, exists},
    {"find_side", find_side, nullptr},
    {"get", nullptr, get},
    {"info", info, nullptr},
    {"order", order, nullptr},
    {"orient", orient, nullptr},
    {"relative", relative, nullptr},
    {"type", type, nullptr},
    {"saveconstraints", nullptr, saveconstraints},
    {"side", side, nullptr},
    {"sidespace", sidespace, nullptr},
    {"update", nullptr, update},
    {nullptr, nullptr, nullptr},
};

const char *const kHelp[] = {
    "icpad base_orient <padname> [0|1|2|3|4|5|6|7]",
    "icpad currentside <padname>",
    "icpad dumpconstraints <filename>",
    "icpad exact <padname> [<xcenter> <ycenter>] [-side {L|R|B|T|LR|BT|all}] [-orient {0|1|2|3|4|5|6|7}]",
    "icpad exact <padname> -unconstrained",
    "icpad exists <padname> : returns 1 if pad/padgroup exists",
    "icpad find_side <padname>",
    "icpad get - list all of the pads",
    "icpad info <padname>",
    "icpad order <padname> [fixed | nonfixed]",
    "icpad orient <padname> [0|1|2|3|4|5|6|7]",
    "icpad relative <padname> [<xcenter>|<ycenter>] [-side {L|R|B|T|LR|BT} [-orient {0|1|2|3|4|5|6|7}]",
    "icpad relative <padname> -unconstrained",
    "icpad type <padname>",
    "icpad saveconstraints <filename> [-iocon]",
    "icpad side <padname> [L|R|B|T|LR|BT|all]",
    "icpad sidespace <padname> [lowerBound upperBound]",
    "icpad update",
};

}  // namespace

YPAD *ICpad_find(const char *name) {
  // Pads are looked up before groups, so a pad hides a group of the same name.
  YPAD *pad = _Ystructure_io(name);
  return pad ? pad : _Ystructure_io_pg(name);
}

// Lets Tcl do the quoting by taking the text of a list with one element: a plain name comes back
// unchanged, and "a b" becomes {a b}. The list owns the item, so one release frees both.
std::string ICpad_element(const std::string &text) {
  Tcl_Obj *item = Tcl_NewStringObj(text.c_str(), -1);
  Tcl_Obj *list = Tcl_NewListObj(1, &item);
  Tcl_IncrRefCount(list);
  std::string element = Tcl_GetString(list);
  Tcl_DecrRefCount(list);
  return element;
}

void ICpad_apply_sides(YPAD *pad, const char *word, const char *routine) {
  // The word replaces all earlier sides, and LR allows both left and right. "all" is matched in
  // any case, but single letters must be capitals. An unknown letter is reported and skipped, so
  // LX still allows the left side.
  pad->any_side = pad->left = pad->top = pad->right = pad->bottom = 0;
  if (!strcasecmp(word, "all")) {
    pad->any_side = 1;
    return;
  }
  for (const char *c = word; *c; c++) {
    switch (*c) {
      case 'B': pad->bottom = 1; break;
      case 'L': pad->left = 1; break;
      case 'R': pad->right = 1; break;
      case 'T': pad->top = 1; break;
      default: Ymessage_print2(YMSG_ERROR, routine, "Unknown pad side:%c for pad:%s\n", *c, SApad_name(pad));
    }
  }
}

int ICpad_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const ICCOMMAND kCommand = {nullptr, kHelp, std::size(kHelp), kSubCommands, sizeof(SubCommand), nullptr};
  int index;
  // An answer of 0 or more is a finished Tcl code, while a negative one means that index holds the
  // row to run.
  if (int code = ICbase_dispatch(kCommand, nullptr, interp, objc, objv, &index); code >= 0) return code;
  // This comes before the choice of function, so exists, get and update also fail on a design
  // without pads.
  if (!pad_treeG || Yrbtree_size(pad_treeG) == 0) return fail("No pads found in design.\n");
  const SubCommand &sub = kSubCommands[index];
  if (sub.on_tree) return sub.on_tree(interp, objc, objv);
  // Only pad functions get this far, and they need objv[2], which is read next.
  if (objc == 2) return fail("Unknown option:%s to icpad command.\n", text(objv[1]));
  YPAD *pad = ICpad_find(text(objv[2]));
  if (!pad) return fail("Could not find pad:%s.\n", text(objv[2]));
  return sub.on_pad(interp, objc, objv, pad);
}
