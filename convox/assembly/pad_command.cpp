// The translator's pad commands: icpad, which lists, queries and
// constrains the pads of the chip and saves their constraints, and
// icpadgroup, which builds pad groups through the database builders.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "assembly.h"
#include "constraints.h"
#include "editing.h"
#include "icpad.h"
#include "legalise.h"
#include "netlist.h"
#include "pads.h"
#include "shell.h"
#include "structure.h"
#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yscale.h"
#include "ysystem.h"

namespace {

constexpr const char *kRoutine = "icpad";
// The sections the pad commands write: the chip outline and the pads.
constexpr unsigned kPadSections = CONS_PAD | CONS_CORE;
// A saved file keeps of the one it replaces every other kind.
constexpr unsigned kKeptSections = ~kPadSections;
// Any one of these bits makes a pad count as exactly placed, for the answer of exact as well as
// for info. Setting an exact position turns on 0x01 and 0x04 and turns off 0x08; going
// unconstrained or relative clears all three.
constexpr int EXACT_BITS = 0x01 | 0x04 | 0x08;

// Hands back what ICbase_error returns, so a command can report and leave in one statement; the
// callers use that value as their Tcl status.
template <class... A>
int fail(const char *format, A... args) {
  return ICbase_error(kRoutine, format, args...);
}

// Turns an internal coordinate into user units, the opposite direction of Yscale_in. The text is
// copied into the returned string before the local buffer goes away.
std::string length(double value, int flags = 0) {
  char buffer[100];
  return Yscale_out_string(buffer, value, flags);
}

// Replaces the whole result, whereas Tcl_AppendElement, used by get, info and align, adds one list
// element to what is there.
void set_result(Tcl_Interp *interp, const std::string &text) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), -1));
}

// The valid sides in the order all, L, T, R, B.
std::string valid_sides(const YPAD *pad) {
  std::string s;
  if (pad->any_side) s += "all";
  if (pad->left) s += "L";
  if (pad->top) s += "T";
  if (pad->right) s += "R";
  if (pad->bottom) s += "B";
  return s;
}

// Relies on each flag being 0 or 1. any_side counts as one side, so a pad marked only "all" gives
// 1, while left plus right gives 2 and fails the single-side checks of exact and relative.
int side_count(const YPAD *pad) { return pad->any_side + pad->left + pad->top + pad->right + pad->bottom; }

// Side codes run clockwise from the left: 1 L, 2 T, 3 R, 4 B. Code 0 means no particular side; the
// caller chooses the text for it and for a code outside 0 to 4.
const char *side_letter(int side, const char *none, const char *beyond) {
  static const char *const kLetters[] = {nullptr, "L", "T", "R", "B"};
  if (side == 0) return none;
  return side >= 1 && side <= 4 ? kLetters[side] : beyond;
}

void usage(const char *const lines[], int count) {
  for (int i = 0; i < count; ++i) Ymessage_print3(YMSG_ERROR, nullptr, "%s", lines[i]);
}

// ---- Subcommands without a pad ----

int align(Tcl_Interp *interp, int argc, const char **argv) {
  // Without a third word the command is a query. An unknown word prints a message, leaves the
  // setting as it was, and the command still answers with that setting.
  if (argc >= 3) {
    if (!strcmp(argv[2], "inside")) SApadalignG = 2;
    else if (!strcmp(argv[2], "center")) SApadalignG = 1;
    else if (!strcmp(argv[2], "outside")) SApadalignG = 0;
    else Ymessage_print2(YMSG_ERROR, kRoutine, "unknown pad alignment.\n");
  }
  Tcl_AppendElement(interp, SApadalignG == 1 ? "center" : SApadalignG == 2 ? "inside" : "outside");
  return TCL_OK;
}

// Masks the group and virtual bits out of the model type, so that a pad model carrying either of
// them still compares equal to YMODEL_PAD.
int base_type(const YINST *inst) { return inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL); }

// Every pad instance gets exactly one record: the one it had, with its
// constraints, or a new one.  Groups stay; records of pads that left the
// netlist (or whose instances were deleted) leave their groups and are
// released.
int update() {
  // Keyed by instance so that the walk over the netlist can find the old record of each pad.
  // Whatever is still in this map after that walk belongs to no current pad.
  std::unordered_map<const YINST *, YPAD *> records;
  std::vector<YPAD *> groups;
  for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0)) {
    auto *pad = static_cast<YPAD *>(d);
    if (pad->kind == YPAD_GROUP) groups.push_back(pad);
    else records.emplace(pad->inst, pad);
  }
  // The tree is rebuilt from nothing; the map and the groups vector hold the records meanwhile.
  // Groups go back in only after their member lists have been cleaned.
  Yrbtree_empty(pad_treeG);
  numpadsG = 0;
  for (void *d = Yrbtree_enumerate(inst_treeG, 1); d; d = Yrbtree_enumerate(inst_treeG, 0)) {
    auto *inst = static_cast<YINST *>(d);
    if (base_type(inst) != YMODEL_PAD) continue;
    ++numpadsG;
    YPAD *pad;
    // Taking the matched record out of the map is what marks it as still in use. A record left
    // behind here would be treated as dropped and released below.
    if (auto it = records.find(inst); it != records.end()) {
      pad = it->second;
      records.erase(it);
    } else {
      pad = Ystructure_add_pad(YPAD_PAD);
      pad->inst = inst;
    }
    ICfixcons_rotations(inst);
    Yrbtree_insert(pad_treeG, pad);
  }
  // Keyed by record rather than by instance, because the group lists hold record pointers.
  std::unordered_map<const YPAD *, bool> dropped;
  for (auto &[inst, pad] : records) dropped[pad] = true;
  // Records whose instance was deleted already left the tree but stay in
  // their groups without an instance; they leave the groups here too.
  std::unordered_map<YPAD *, bool> orphans;
  // Compacts each 1-based member list in place. kept never passes i, so no unread slot is
  // overwritten: with four members and the second dropped, slots 1, 3 and 4 move to 1, 2 and 3 and
  // nummembers becomes 3. Null entries and nested groups are kept.
  for (YPAD *g : groups) {
    int kept = 0;
    for (int i = 1; i <= g->nummembers; ++i) {
      YPAD *m = g->members[i];
      if (dropped.count(m)) continue;
      if (m && m->kind == YPAD_PAD && !m->inst) {
        // A map rather than a list, so that a record found in two groups is still released only
        // once.
        orphans[m] = true;
        continue;
      }
      g->members[++kept] = m;
    }
    g->nummembers = kept;
    Yrbtree_insert(pad_treeG, g);
  }
  // Releasing has to wait until here, since the loop over the groups still reads the kind and inst
  // of member records and compares their addresses.
  for (auto &[inst, pad] : records) Ymalloc_free(pad);
  for (auto &[pad, yes] : orphans) Ymalloc_free(pad);
  if (!records.empty() || !orphans.empty()) Ystructure_pad_setup(nullptr);  // the builders' current pad may be gone
  return TCL_OK;
}

int exists(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 3) return fail("Wrong # of arguments to %s exists command.\n", kRoutine);
  Tcl_SetResult(interp, const_cast<char *>(ICpad_find(argv[2]) ? "1" : "0"), TCL_STATIC);
  return TCL_OK;
}

// A rectangle as four words "llx lly urx ury" or one word listing them, in
// user units; the numbers are compared before conversion.
int rectangle_words(Tcl_Interp *interp, const char *routine, int count, const char **words, const char *bad_count,
                    double v[4]) {
  std::vector<std::string> items;
  if (count == 1) {
    SplitList list(interp, words[0]);
    if (!list.ok) return TCL_ERROR;
    if (list.count != 4) return ICbase_error(routine, "%s", bad_count);
    items.assign(list.words, list.words + 4);
  } else {
    // Takes exactly four words without checking. Both callers let through only argument counts
    // that make this 1 or 4, and a new caller must do the same.
    items.assign(words, words + 4);
  }
  for (int i = 0; i < 4; ++i)
    if (Tcl_GetDouble(interp, items[i].c_str(), &v[i]) != TCL_OK) return TCL_ERROR;
  // Equal coordinates pass, so a rectangle of zero width or height is accepted; only a reversed
  // one is refused.
  if (v[0] > v[2] || v[1] > v[3]) {
    Ymessage_print2(YMSG_ERROR, routine, "Invalid coordinates.\n");
    Tcl_SetResult(interp, const_cast<char *>("Invalid coordinates."), TCL_STATIC);
    return TCL_ERROR;
  }
  return TCL_OK;
}

// A stored rectangle (left, right, bottom, top) as "llx lly urx ury".
std::string rectangle_text(const double r[4]) {
  // Picks the elements in the order 0, 2, 1, 3 to get from the stored order back to corner order.
  // No blanks are added here, unlike in exact, so the separators depend on the flag 4 given to the
  // first three calls.
  return length(r[0], 4) + length(r[2], 4) + length(r[1], 4) + length(r[3]);
}

// Reorders corners into left, right, bottom, top while converting to internal units: the words 0
// 10 200 300 are stored as the scaled values of 0, 200, 10, 300. rectangle_text undoes this order.
void store_rectangle(double r[4], const double v[4]) {
  r[0] = Yscale_in(v[0]), r[1] = Yscale_in(v[2]), r[2] = Yscale_in(v[1]), r[3] = Yscale_in(v[3]);
}

int core(Tcl_Interp *interp, int argc, const char **argv) {
  // Six words carry four separate numbers, three words carry one list. There is no query form: a
  // core call that succeeds always stores a rectangle.
  if (argc != 6 && argc != 3) return fail("Wrong # of arguments to icpad core command.\n");
  double v[4];
  if (rectangle_words(interp, kRoutine, argc - 2, argv + 2, "wrong number of arguments to core command.\n", v) !=
      TCL_OK)
    return TCL_ERROR;
  store_rectangle(SAcoreG, v);
  SApad_modeG |= SAPAD_CORE_GIVEN;
  set_result(interp, rectangle_text(SAcoreG));
  return TCL_OK;
}

// Closes fp in every case, so callers must not touch the file afterwards. A nonzero result from
// the close is what they report as a failed write.
int write_pad_sections(FILE *fp) {
  Ynetlist_constraints(fp, kPadSections, 0);
  return Yfile_close(fp);
}

int dumpconstraints(int argc, const char **argv) {
  if (argc < 3) return fail("Missing filename to icpad dumpconstraints command.\n");
  FILE *fp = Yfile_open(argv[2], "w", YFILE_REPORT);
  if (!fp) return TCL_ERROR;
  return write_pad_sections(fp) ? fail("Could not write constraints file:%s\n", argv[2]) : TCL_OK;
}

// The name under which a file exists, plain or compressed; empty when none.
std::string existing(const std::string &file, std::string *suffix) {
  // The plain name wins over .gz, and .gz over .Z. The suffix is written only on a hit, so the
  // caller's string stays as it was when nothing is found.
  for (const char *s : {"", ".gz", ".Z"})
    if (YfileExists((file + s).c_str())) {
      *suffix = s;
      return file + s;
    }
  return "";
}

int saveconstraints(int argc, const char **argv) {
  const std::string design = cktNameG ? cktNameG : "";
  // Without a file argument the name comes from the design: design top saves to top.con.
  const std::string file = argc == 3 ? argv[2] : design + ".con";
  std::string suffix, old = existing(file, &suffix);
  if (!old.empty()) {
    // Looks for the first free number, so earlier backups are never overwritten: with top.con.1
    // and top.con.2 present the next one is top.con.3.
    int n = 1;
    while (Yfile_Z_exists((file + "." + std::to_string(n)).c_str())) ++n;
    const std::string backup = file + "." + std::to_string(n);
    Ymessage_print2(YMSG_IMMEDIATE, kRoutine, "saving original constraints to file:%s\n", backup.c_str());
    // The backup keeps the compression suffix behind its number, so top.con.gz becomes
    // top.con.1.gz and its name still tells how it is stored.
    const std::string moved = backup + suffix;
    // The move must come before the file is opened for writing, because the old contents are read
    // back from the backup. If it fails, nothing has been written yet.
    if (YmoveFile(old.c_str(), moved.c_str())) return fail("Could not move %s aside.\n", old.c_str());
    if (FILE *fp = Yfile_open(file.c_str(), "w", YFILE_REPORT)) {
      Ymessage_print2(YMSG_IMMEDIATE, kRoutine, "saving constraints to file:%s\n", file.c_str());
      // First carries the other kinds of constraints over from the backup into the new file, then
      // the pad sections are written from memory. The old pad and outline sections are masked out,
      // as they would otherwise appear twice.
      ICreadcons(moved.c_str(), 0, 0, fp, kKeptSections);
      if (write_pad_sections(fp)) Ymessage_print2(YMSG_ERROR, kRoutine, "Could not write constraints file:%s\n", file.c_str());
    }
  } else {
    FILE *fp = Yfile_open(file.c_str(), "w", YFILE_REPORT);
    if (!fp) return TCL_ERROR;
    Ymessage_print2(YMSG_IMMEDIATE, kRoutine, "saving constraints to file:%s\n", file.c_str());
    if (write_pad_sections(fp)) return fail("Could not write constraints file:%s\n", file.c_str());
  }
  // A second copy with the pad sections alone. It is named after the design even when the command
  // was given another file name.
  if (FILE *fp = Yfile_open((design + ".iocon").c_str(), "w", 0)) {
    const char *program = Yprogram_getName();
    fprintf(fp, "# Generated by %s %s on %s\n", program ? program : "", CONVOX_VERSION, YcurTime(nullptr));
    write_pad_sections(fp);
  }
  return TCL_OK;
}

int get(Tcl_Interp *interp) {
  for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0))
    Tcl_AppendElement(interp, SApad_name(static_cast<YPAD *>(d)));
  return TCL_OK;
}

// ---- Subcommands on one pad or group ----

// An orientation word in low..7, else a message naming the pad.
bool orientation(const char *word, int low, const YPAD *pad, int *value) {
  *value = static_cast<int>(strtol(word, nullptr, 10));
  // The callers pass a low of -1 for the exact orientation, where -1 stands for none given, and 0
  // for base_orient and relative, which need a real one.
  if (*value >= low && *value <= 7) return true;
  fail("Orientation out of bounds:%d for pad:%s\n", *value, SApad_name(pad));
  return false;
}

// The -orient and -side options of exact and relative from word `first`.
int position_options(int first, int argc, const char **argv, YPAD *pad, const char *sub, int low_orient) {
  // Options come in pairs of switch and value and are matched by their first three characters.
  // Each is applied to the pad as it is read, so an error in a later pair leaves the earlier ones
  // in force. With no words from first onward the loop does nothing.
  for (int i = first; i < argc; i += 2) {
    const char *w = argv[i];
    if (!strncmp(w, "-or", 3)) {
      if (i + 1 >= argc) return fail("Not enough arguments to the -orient switch for pad:%s.\n", SApad_name(pad));
      int o;
      if (!orientation(argv[i + 1], low_orient, pad, &o)) return TCL_ERROR;
      pad->exact_orient = static_cast<short>(o);
    } else if (!strncmp(w, "-si", 3)) {
      if (i + 1 >= argc) return fail("Not enough arguments to the -side switch for pad:%s.\n", SApad_name(pad));
      ICpad_apply_sides(pad, argv[i + 1], kRoutine);
    } else {
      return fail("Unknown argument to %s %s:%s for pad:%s\n", kRoutine, sub, w, SApad_name(pad));
    }
  }
  return TCL_OK;
}

int exact(Tcl_Interp *interp, int argc, const char **argv, YPAD *pad) {
  // Four words ending in -unconstrained or -off release the pad, five or more set a position, and
  // anything shorter only reports.
  if (argc == 4 && (!strncmp(argv[3], "-uncon", 6) || !strcmp(argv[3], "-off"))) {
    // Releases a relative constraint along with an exact one. The cast is needed because the bit
    // arithmetic is done in int.
    pad->flags &= static_cast<unsigned char>(~(EXACT_BITS | ICPAD_RELATIVE));
    Tcl_SetResult(interp, const_cast<char *>("0"), TCL_STATIC);
    return TCL_OK;
  }
  if (argc >= 5) {
    pad->x = Yscale_in(atof(argv[3]));
    pad->y = Yscale_in(atof(argv[4]));
    // The options are applied before the checks, so that a -side or -orient in the same command
    // can satisfy them.
    if (position_options(5, argc, argv, pad, "exact", -1) != TCL_OK) return TCL_ERROR;
    // A pad allowed on any side passes the side count below with a count of 1, so this is the
    // check that makes it name an orientation from 0 to 7.
    if (pad->any_side && (pad->exact_orient < 0 || pad->exact_orient > 7))
      return fail("Either pad side must be set or orientation constraint must be supplied for exact constraint "
                  "for pad:%s.\n", SApad_name(pad));
    if (side_count(pad) != 1)
      return fail("Only one pad side may be set for exact constraint for pad:%s.\n", SApad_name(pad));
    pad->flags = static_cast<unsigned char>((pad->flags | 0x01 | 0x04) & ~0x08);
    // Keeps the instance in step with its record. A group has no instance of its own to move, so
    // only its record gets the position.
    if (pad->kind == YPAD_PAD && pad->inst) pad->inst->x = pad->x, pad->inst->y = pad->y;
    ++Ystructure_inst_changesG;
  }
  set_result(interp, (pad->flags & EXACT_BITS) ? length(pad->x) + " " + length(pad->y) + " 1" : "0");
  return TCL_OK;
}

int relative(Tcl_Interp *interp, int argc, const char **argv, YPAD *pad) {
  // Runs before the coordinate is read, because a -side in the same command decides whether that
  // number is an x or a y.
  if (position_options(4, argc, argv, pad, "relative", 0) != TCL_OK) return TCL_ERROR;
  if (argc >= 4) {
    if (pad->any_side) return fail("Pad side must be set for relative constraint for pad:%s.\n", SApad_name(pad));
    const double v = Yscale_in(atof(argv[3]));
    // On the left or right side the pad can only slide vertically, so the number is a y; on top or
    // bottom it is an x. For example, "relative p 120 -side L" sets y to the scaled 120 and leaves
    // x alone.
    if (pad->left || pad->right) pad->y = v;
    if (pad->top || pad->bottom) pad->x = v;
    if (side_count(pad) != 1)
      return fail("Only one pad side may be set for relative constraint. Pad:%s\n", SApad_name(pad));
    // A pad made relative stops being exact, so all the exact bits go as the relative bit comes
    // on.
    pad->flags = static_cast<unsigned char>((pad->flags & ~EXACT_BITS) | ICPAD_RELATIVE);
  }
  // The last word is the 0x01 bit. It is 0 right after setting a relative position, but a query on
  // an exactly placed pad answers 1.
  set_result(interp, length(pad->x) + " " + length(pad->y) + " " + std::to_string(pad->flags & 0x01));
  return TCL_OK;
}

int find_side(Tcl_Interp *interp, int argc, const char **argv, YPAD *pad) {
  const char *name = SApad_name(pad);
  if (!Ystructure_inst_find(name)) return fail("Could not find instance:%s\n", name);
  bool obey = false, verbose = false;
  for (int i = 3; i < argc; ++i) {
    if (!strcmp(argv[i], "-obey_cons")) obey = true;
    if (!strcmp(argv[i], "-verbose")) verbose = true;
  }
  // The ring is stored as left, right, bottom, top, the order store_rectangle writes.
  const double left = SApadringG[0], right = SApadringG[1], bottom = SApadringG[2], top = SApadringG[3];
  // The position tested is the one in the pad record, not the instance's. loadpos copies the
  // instance position into the record.
  const double x = pad->x, y = pad->y;
  // With -obey_cons only the sides already valid for the pad are tried; a pad marked for any side
  // may still take all four.
  auto allowed = [&](int flag) { return !obey || pad->any_side || flag; };
  int side = 0;
  // The left and right tests exclude the ring's corner heights while the bottom and top tests
  // include the corner x values, so a corner goes to bottom or top. With a ring from 0 to 100 both
  // ways, a pad at (0,0) gets side 4. A pad outside both ranges, such as (-5,-5), gets none.
  if (allowed(pad->left) && x <= left && bottom < y && y < top) side = 1;
  else if (allowed(pad->right) && x >= right && bottom < y && y < top) side = 3;
  else if (allowed(pad->bottom) && y <= bottom && left <= x && x <= right) side = 4;
  else if (allowed(pad->top) && y >= top && left <= x && x <= right) side = 2;
  // Not finding a side is no error: the result stays empty and the pad keeps its side flags.
  if (!side) {
    if (verbose) Ymessage_print2(YMSG_WARNING, kRoutine, "pad:%s side was not determined.\n", name);
    return TCL_OK;
  }
  // The found side becomes the only valid one. This must follow the tests above, since they read
  // the old flags through allowed.
  pad->any_side = pad->left = pad->top = pad->right = pad->bottom = 0;
  int *flags[] = {nullptr, &pad->left, &pad->top, &pad->right, &pad->bottom};
  *flags[side] = 1;
  pad->side = side;
  Tcl_AppendElement(interp, side_letter(side, "", ""));
  return TCL_OK;
}

// Walks the whole tree and returns the first group that lists the pad. Yrbtree_enumerate takes no
// cursor from its caller, so do not call this from inside another walk over pad_treeG.
const YPAD *pad_group_of(const YPAD *pad) {
  for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0)) {
    const auto *g = static_cast<const YPAD *>(d);
    if (g->kind != YPAD_GROUP) continue;
    for (int i = 1; i <= g->nummembers; ++i)
      if (g->members[i] == pad) return g;
  }
  return nullptr;
}

int info(Tcl_Interp *interp, YPAD *pad) {
  auto add = [&](const std::string &item) { Tcl_AppendElement(interp, item.c_str()); };
  char buffer[200];
  add("-name " + ICpad_element(SApad_name(pad)));
  std::string children;
  for (int i = 1; pad->kind == YPAD_GROUP && i <= pad->nummembers; ++i)
    children += (i > 1 ? " " : "") + ICpad_element(SApad_name(pad->members[i]));
  add("-children " + ICpad_element(children));
  add((pad->flags & EXACT_BITS) ? "-exact 1 " + length(pad->x) + " " + length(pad->y) : "-exact 0");
  // The member bit spares the search through all groups for pads that are in none.
  const YPAD *group = (pad->flags & ICPAD_MEMBER) ? pad_group_of(pad) : nullptr;
  add(group ? "-groupmember " + ICpad_element(SApad_name(group)) : "-groupmember 0");
  add("-orient " + std::to_string(pad->exact_orient));
  add("-base_orient " + std::to_string(pad->base_orient));
  // Reports the one coordinate that matters for the pad's current side. A relative pad whose side
  // is still 0 is listed as "-relative 0".
  std::string rel = "-relative 0";
  if ((pad->flags & ICPAD_RELATIVE) && (pad->side == 1 || pad->side == 3)) rel = "-relative 1 " + length(pad->y);
  if ((pad->flags & ICPAD_RELATIVE) && (pad->side == 2 || pad->side == 4)) rel = "-relative 1 " + length(pad->x);
  add(rel);
  add(std::string("-side ") + side_letter(pad->side, "ALL", ""));
  snprintf(buffer, sizeof buffer, "-sidespace %f %f", pad->low, pad->high);
  add(pad->space_given ? buffer : "-sidespace 0.0 1.0 unconstrained");
  add(pad->kind == YPAD_GROUP ? "-type group" : "-type pad");
  add("-valid_side " + valid_sides(pad));
  return TCL_OK;
}

// Most subcommands here both set and query: with the extra word they store it first, then they
// answer with the value now in the record.
int on_pad(Tcl_Interp *interp, int argc, const char **argv, YPAD *pad) {
  const char *sub = argv[1];
  if (!strcmp(sub, "side")) {
    if (argc == 4) ICpad_apply_sides(pad, argv[3], kRoutine);
    set_result(interp, valid_sides(pad));
  } else if (!strcmp(sub, "orient") || !strcmp(sub, "base_orient")) {
    // Only "orient" and "base_orient" reach this point, so the first letter is enough to tell them
    // apart.
    const bool base = sub[0] == 'b';
    if (argc == 4) {
      int o;
      if (!orientation(argv[3], base ? 0 : -1, pad, &o)) return TCL_ERROR;
      (base ? pad->base_orient : pad->exact_orient) = static_cast<short>(o);
    }
    set_result(interp, std::to_string(base ? pad->base_orient : pad->exact_orient));
  } else if (!strcmp(sub, "order")) {
    // Any word that does not begin with "nonf", in either case, counts as fixed.
    if (argc == 4) pad->order = strncasecmp(argv[3], "nonf", 4) ? 1 : 0;
    set_result(interp, pad->order ? "FIXED" : "NONFIXED");
  } else if (!strcmp(sub, "currentside")) {
    set_result(interp, side_letter(pad->side, "ALL", "UNKNOWN"));
  } else if (!strcmp(sub, "exact")) {
    return exact(interp, argc, argv, pad);
  } else if (!strcmp(sub, "relative")) {
    return relative(interp, argc, argv, pad);
  } else if (!strcmp(sub, "sidespace")) {
    // The bounds go through the structure builder, which works on the current pad. So the pad is
    // made current and the abort flag cleared first, as build does for groups.
    if (argc == 5) {
      ICBUILDER_CALL call;
      Ystructure_abortG = 0;
      Ystructure_pad_setup(pad);
      Ystructure_io_sidespace(atof(argv[3]), atof(argv[4]));
    }
    char buffer[100];
    snprintf(buffer, sizeof buffer, "%f %f", pad->low, pad->high);
    // The result stays empty until a side space has been given, which lets a script tell that from
    // real bounds.
    if (pad->space_given) Tcl_AppendElement(interp, buffer);
  } else if (!strcmp(sub, "find_side")) {
    return find_side(interp, argc, argv, pad);
  } else if (!strcmp(sub, "info")) {
    return info(interp, pad);
  } else if (!strcmp(sub, "loadpos")) {
    YINST *inst = Ystructure_inst_find(argv[2]);
    if (!inst) return fail("Could not find instance:%s\n", argv[2]);
    // Given coordinates are in user units and need scaling; the instance position is copied as it
    // stands. The instance has to exist in both forms.
    if (argc == 5) pad->x = Yscale_in(atof(argv[3])), pad->y = Yscale_in(atof(argv[4]));
    else pad->x = inst->x, pad->y = inst->y;
  } else if (!strcmp(sub, "type")) {
    set_result(interp, pad->kind == YPAD_GROUP ? "group" : "pad");
  } else {
    return fail("Unknown option to %s command:%s\n", kRoutine, sub);
  }
  return TCL_OK;
}

const char *const kPadUsage[] = {
    "icpad align [inside | outside | center]",
    "icpad base_orient <padname> [0|1|2|3|4|5|6|7]",
    "icpad core [{ <padname>",
    "icpad currentside <padname>",
    "icpad dumpconstraints <filename>",
    "icpad exact <padname> [<xcenter> <ycenter>] [-side {L|R|B|T|LR|BT|all}] [-orient {0|1|2|3|4|5|6|7}]",
    "icpad exact <padname> -unconstrained",
    "icpad exists <padname> : returns 1 if pad/padgroup exists",
    "icpad find_side <padname> [-obey_cons]",
    "icpad get - list all of the pads",
    "icpad info <padname>",
    "icpad loadpos <padname> : load current position into pad data structure",
    "icpad order <padname> [fixed | nonfixed]",
    "icpad orient <padname> [0|1|2|3|4|5|6|7]",
    "icpad relative <padname> [<xcenter>|<ycenter>] [-side {L|R|B|T|LR|BT} [-orient {0|1|2|3|4|5|6|7}]",
    "icpad relative <padname> -unconstrained",
    "icpad type <padname>",
    "icpad saveconstraints <filename>",
    "icpad side <padname> [L|R|B|T|LR|BT|all]",
    "icpad sidespace <padname> [lowerBound upperBound]",
    "icpad updaten",
};

// ---- icpadgroup ----

constexpr const char *kGroupRoutine = "icpadgroup";
// The group being built between start and end (null after a refused start).
bool group_in_progressG = false;
YPAD *building_groupG = nullptr;

template <class... A>
int group_fail(const char *format, A... args) {
  return ICbase_error(kGroupRoutine, format, args...);
}

// "permute"/"fixed" (1) or "nopermute"/"nonfixed" (0) in any case, else -1.
int mode_word(const char *word, const char *one, const char *zero) {
  if (!strcasecmp(word, one)) return 1;
  if (!strcasecmp(word, zero)) return 0;
  return -1;
}

// A builder refusal prints its message; it does not stop the builders
// that later commands call.
template <class F>
void build(F f) {
  // The group is made current again for every call, because another command run between start and
  // end, such as icpad sidespace, may have given the builders a different pad.
  ICBUILDER_CALL call;
  Ystructure_abortG = 0;
  Ystructure_pad_setup(building_groupG);
  f();
}

const char *const kGroupUsage[] = {
    "icpadgroup start <padgroupName> {permute|nopermute}",
    "icpadgroup add <padname> {fixed|nonfixed}",
    "icpadgroup end [-restrict {L|R|B|T|LR|BT}]",
    "icpadgroup get - returns list of pad groups",
    "icpadgroup list <padgroupName> - returns constituents of a pad groups",
    "icpadgroup exists <padgroupName> - returns true if pad group exists",
    "icpadgroup delete <padgroupName> - delete a pad group",
};

}  // namespace

// Dispatches in three stages: align, which needs no pads; the commands on the whole chip, which
// check their own word counts; and the commands on one pad, whose name must be the third word.
int pad_func(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  Tcl_ResetResult(interp);
  if (argc < 2 || !strcmp(argv[1], "-help")) {
    usage(kPadUsage, static_cast<int>(std::size(kPadUsage)));
    return TCL_ERROR;
  }
  const char *sub = argv[1];
  if (!strcmp(sub, "align")) return align(interp, argc, argv);
  if (!pad_treeG) return fail("No pads found in design.\n");
  if (!strcmp(sub, "update")) return update();
  if (!strncmp(sub, "exist", 5)) return exists(interp, argc, argv);
  if (!strcmp(sub, "core")) return core(interp, argc, argv);
  if (!strncmp(sub, "dumpc", 5)) return dumpconstraints(argc, argv);
  if (!strncmp(sub, "save", 4)) return saveconstraints(argc, argv);
  if (!strcmp(sub, "get")) return get(interp);
  // Everything left needs a pad name, so a lone word here is not a command. This also protects the
  // reads of argv[2] below.
  if (argc == 2) return fail("Unknown option:%s to icpad command.\n", sub);
  YPAD *pad = ICpad_find(argv[2]);
  const size_t n = strlen(argv[2]);
  // A name that arrives still wrapped in braces is tried as it stands first and then in adjusted
  // form. bare lends the adjusting call a writable buffer and must outlive the lookup.
  if (!pad && n >= 2 && argv[2][0] == '{' && argv[2][n - 1] == '}') {
    std::string bare(n, '\0');
    pad = ICpad_find(ICbase_adjust_tcl_name(argv[2], bare.data()));
  }
  if (!pad) return fail("Could not find pad:%s.\n", argv[2]);
  return on_pad(interp, argc, argv, pad);
}

int padgroup_func(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  Tcl_ResetResult(interp);
  if (argc < 2 || !strcmp(argv[1], "-help")) {
    usage(kGroupUsage, static_cast<int>(std::size(kGroupUsage)));
    return TCL_ERROR;
  }
  if (!pad_treeG) return group_fail("No pads found in design.\n");
  const char *sub = argv[1];
  if (!strcmp(sub, "start")) {
    if (argc != 4) return group_fail("Wrong # of arguments to %s start command.\n", kGroupRoutine);
    if (group_in_progressG) return group_fail("A padgroup is already in progress.\n");
    int permute = mode_word(argv[3], "permute", "nopermute");
    if (permute < 0) return group_fail("Unknown option to %s padgroup command:%s\n", kGroupRoutine, argv[3]);
    // Cleared first so that the builders do not start from an older group, and so that it stays
    // null if no group comes back.
    building_groupG = nullptr;
    build([&] { building_groupG = Ystructure_pg_init(argv[2], permute); });
    // Set even when the builder refused the group, so the add and end commands that follow in a
    // script are still accepted and the next start is not blocked once end has run.
    group_in_progressG = true;
  } else if (!strcmp(sub, "add")) {
    if (argc != 4) return group_fail("Wrong # of arguments to %s add command.\n", kGroupRoutine);
    if (!group_in_progressG) return group_fail("A padgroup must be started first.\n");
    int fixed = mode_word(argv[3], "fixed", "nonfixed");
    if (fixed < 0) return group_fail("Unknown option to %s padgroup command:%s\n", kGroupRoutine, argv[3]);
    build([&] { Ystructure_pg_add(argv[2], fixed); });
  } else if (!strcmp(sub, "end")) {
    if (!group_in_progressG) return group_fail("A padgroup must be started first.\n");
    // An argument error returns before the group is closed, so end can be given again;
    // restrictions already applied stay.
    for (int i = 2; i < argc; i += 2) {
      if (strncmp(argv[i], "-re", 3)) return group_fail("Unknown argument to %s end:%s\n", kGroupRoutine, argv[i]);
      if (i + 1 >= argc) return group_fail("Not enough arguments to the -restrict switch.\n");
      build([&] { Ystructure_io_restrict(argv[i + 1]); });
    }
    group_in_progressG = false;
    building_groupG = nullptr;
  } else if (!strcmp(sub, "exists")) {
    if (argc != 3) return group_fail("Wrong # of arguments to %s exists command.\n", kGroupRoutine);
    Tcl_SetResult(interp, const_cast<char *>(_Ystructure_io_pg(argv[2]) ? "1" : "0"), TCL_STATIC);
  } else if (!strcmp(sub, "delete")) {
    if (argc != 3) return group_fail("Wrong # of arguments to %s delete command.\n", kGroupRoutine);
    // Looked up before the deletion because the name finds nothing afterwards. The pointer is then
    // only compared, never followed.
    YPAD *group = _Ystructure_io_pg(argv[2]);
    // The builder answers 1 when it deleted the group, 0 when there was none.
    if (!Ystructure_pg_delete(argv[2])) return TCL_ERROR;
    // Deleting the group under construction also ends the construction, since later builder calls
    // would otherwise be handed a released record.
    if (group == building_groupG) building_groupG = nullptr, group_in_progressG = false;
  } else if (!strcmp(sub, "get")) {
    for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0))
      if (static_cast<YPAD *>(d)->kind == YPAD_GROUP) Tcl_AppendElement(interp, SApad_name(static_cast<YPAD *>(d)));
  } else if (!strcmp(sub, "list")) {
    if (argc != 3) return group_fail("Wrong # of arguments to %s list command.\n", kGroupRoutine);
    const YPAD *group = _Ystructure_io_pg(argv[2]);
    // An unknown group name gives an empty list, not an error.
    for (int i = 1; group && i <= group->nummembers; ++i) Tcl_AppendElement(interp, SApad_name(group->members[i]));
  } else {
    return group_fail("Unknown option to %s command:%s\n", kGroupRoutine, sub);
  }
  return TCL_OK;
}

int padring_func(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  constexpr const char *kRing = "icpad_ring";
  Tcl_ResetResult(interp);
  // Five words carry four numbers, two carry one list, and the bare command only reports. The ring
  // stored here is the one find_side measures pads against.
  if (argc == 5 || argc == 2) {
    double v[4];
    if (rectangle_words(interp, kRing, argc - 1, argv + 1, "wrong number of arguments to padring command.\n", v) !=
        TCL_OK)
      return TCL_ERROR;
    store_rectangle(SApadringG, v);
    SApad_modeG |= SAPAD_RING_GIVEN;
  } else if (argc != 1) {
    Ymessage_print2(YMSG_ERROR, kRing, "Wrong # of args!\n");
    for (const char *line : {"icpad_ring [llx lly urx ury]\n", "icpad_ring [{llx lly urx ury}]\n",
                             "Set the routing origin.  You can supply a list or individual elements\n",
                             "Without any arguments returns current setting.\n"})
      Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
    return TCL_ERROR;
  }
  // Only the bare command can fail here, as the setting forms have just turned the bit on. They go
  // on to answer with the stored ring in user units.
  if (!(SApad_modeG & SAPAD_RING_GIVEN)) {
    Tcl_SetResult(interp, const_cast<char *>("Pad ring not set.\n"), TCL_STATIC);
    return TCL_ERROR;
  }
  set_result(interp, rectangle_text(SApadringG));
  return TCL_OK;
}
