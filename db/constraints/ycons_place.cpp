// Constraints file: the pad, floorplan, placement and grouping statements,
// applied to the pad, fixed-placement, group and FPGA builders and the pad
// placement settings, and echoed in the grammar's own forms.
#include "ycons_place.h"

#include <cstdio>
#include <cstring>

#include "pads.h"
#include "rules.h"
#include "structure.h"
#include "ycons_grammar.h"
#include "ymessage.h"

namespace {

// The apply decision of the FIXED statement being read: its kind applied
// and its instance accepted by slot 3 (when that slot is set).
bool fixed_applyS = false;

// Orientation codes run 0..7; a code beyond them would index past the
// orientation tables of placement, so it is refused here.
bool orient_ok(int orient, int none_allowed) {
  // With none_allowed set, -1 also passes: cons_fixed_orient uses it for a statement that gives no
  // orientation. A code such as 8 is reported and returns false, and the callers then skip their
  // builder call.
  if ((orient >= 0 && orient <= 7) || (none_allowed && orient == -1)) return true;
  Ymessage_print2(YMSG_ERROR, "readcons", "orientation %d on line %d is not one of 0 to 7: ignored\n", orient,
                  ICreadcons_line());
  return false;
}

// A keyword as written, after a format's text.
void put_kw(FILE *out, const char *before, const char *keyword) {
  fputs(before, out);
  fputs(kw(keyword), out);
}

// Besides the echo of the kind, this asks for output_state, which cons_fixed_begin sets from the
// slot's answer. A refused instance therefore leaves no trace of its later parts in the echo.
FILE *fixed_echo() {
  FILE *out = cons_echo(CONS_FIXED);
  return out && ICreadcons_state()->output_state ? out : nullptr;
}

// The group builder's two words carry the strength: the strength was
// passed as one double over two 32-bit argument words; on a 64-bit build
// its eight bytes are split over the record's two ints.
static_assert(sizeof(double) == 2 * sizeof(int), "a double fills two ints");

// The bytes are copied, not converted, so the two ints have no numeric meaning of their own. On a
// little-endian machine 1.0 becomes the words 0 and 0x3FF00000. cons_group_strength puts them back
// together in the same order, so the two functions must change together.
void start_group(const char *name, int kind, double strength) {
  int words[2];
  memcpy(words, &strength, sizeof words);
  Ystructure_group_init(name, kind, words[0], words[1]);
}

}  // namespace

// ---- Pads and pad groups ----

void cons_pad_begin(const char *name) {
  // The calls that follow for this pad carry no pad name, so this one must come first to open the
  // pad; cons_pad_end closes it.
  if (cons_applies(CONS_PAD)) Ystructure_io(name);
  if (FILE *out = cons_echo(CONS_PAD)) fprintf(out, "%s %s\n", kw("PAD"), name);
}

void cons_pad_restrict(const char *sides) {
  if (cons_applies(CONS_PAD)) Ystructure_io_restrict(sides);
  if (FILE *out = cons_echo(CONS_PAD)) {
    put_kw(out, "\t", "RESTRICT");
    put_kw(out, " ", "SIDE");
    fprintf(out, " %s\n", sides);
  }
}

void cons_pad_sidespace(double low, double high, int two_values) {
  // A single value stands for both ends of the range: 5 is applied as 5 to 5. The echo tests
  // two_values again, so it still writes one number.
  if (!two_values) high = low;
  if (cons_applies(CONS_PAD)) Ystructure_io_sidespace(low, high);
  if (FILE *out = cons_echo(CONS_PAD)) {
    put_kw(out, "\t", "SIDESPACE");
    if (two_values)
      fprintf(out, " %4.3e %4.3e\n", low, high);
    else
      fprintf(out, " %4.3e\n", low);
  }
}

void cons_pad_exact(int rect, double x1, double y1, double x2, double y2) {
  // Without a rectangle the second corner has no meaning, so zeros are passed whatever the caller
  // left in x2 and y2.
  if (cons_applies(CONS_PAD)) Ystructure_exact(rect, x1, y1, rect ? x2 : 0.0, rect ? y2 : 0.0);
  if (FILE *out = cons_echo(CONS_PAD)) {
    // The number of values tells the two forms apart: two for a point, four for a rectangle. The
    // line end goes with the last value written, y1 or y2.
    fprintf(out, "\t%s ", kw("EXACT"));
    Yscale_out_fp(out, x1, YSCALE_BLANK_AFTER);
    if (rect) {
      Yscale_out_fp(out, y1, YSCALE_BLANK_AFTER);
      Yscale_out_fp(out, x2, YSCALE_BLANK_AFTER);
      Yscale_out_fp(out, y2, YSCALE_NEWLINE);
    } else {
      Yscale_out_fp(out, y1, YSCALE_NEWLINE);
    }
  }
}

void cons_pad_relative(int count, double first, double second, const char *origin) {
  // One and two positions go to two different builder functions; origin is handed on in both cases
  // and may be null.
  if (cons_applies(CONS_PAD)) {
    if (count == 1)
      Ystructure_relative(first, origin);
    else
      _Ystructure_relative(first, second, origin);
  }
  if (FILE *out = cons_echo(CONS_PAD)) {
    fprintf(out, "\t%s ", kw("RELATIVE"));
    // The last number ends the line when no CELL_ORIGIN follows. With an origin the line stays
    // open here, and the newline comes after the origin word.
    const int last = origin ? 0 : YSCALE_NEWLINE;
    if (count == 1) {
      Yscale_out_fp(out, first, last);
    } else {
      Yscale_out_fp(out, first, YSCALE_BLANK_AFTER);
      Yscale_out_fp(out, second, last);
    }
    if (origin) {
      put_kw(out, " ", "CELL_ORIGIN");
      fprintf(out, " %s\n", origin);
    }
  }
}

void cons_pad_orient(int orient) {
  // The range check runs only when the kind is applied, because of the order of the test. An echo
  // without apply writes the number as read and reports nothing.
  if (cons_applies(CONS_PAD) && orient_ok(orient, 0)) Ystructure_exact_orient(orient);
  if (FILE *out = cons_echo(CONS_PAD)) fprintf(out, "\t%s %d\n", kw("ORIENT"), orient);
}

void cons_pad_base_orient(int orient) {
  if (cons_applies(CONS_PAD) && orient_ok(orient, 0)) Ystructure_base_orient(orient);
  if (FILE *out = cons_echo(CONS_PAD)) fprintf(out, "\t%s %d\n", kw("BASE_ORIENT"), orient);
}

// The keyword affects just the echo. Closing the pad in the builder is left to cons_pad_end, so a
// statement that ends without ENDPAD is closed the same way.
void cons_pad_endpad() {
  if (FILE *out = cons_echo(CONS_PAD)) fprintf(out, "%s\n", kw("ENDPAD"));
}

// Presence is recorded even when the kind is not applied, so ICreadcons_present tells what the
// file held and not what was taken from it.
void cons_pad_end() {
  if (cons_applies(CONS_PAD)) Ystructure_endpad();
  ICreadcons_present(CONS_PAD, 1);
}

// Pad groups have no kind of their own: they follow the apply and echo masks of PAD and set its
// presence bit. Members are added without naming the group, so this call must precede them.
void cons_padgroup_begin(const char *name, int permute) {
  if (cons_applies(CONS_PAD)) Ystructure_pg_init(name, permute);
  if (FILE *out = cons_echo(CONS_PAD)) {
    fprintf(out, "%s %s ", kw("PADGROUP"), name);
    fprintf(out, "%s\n", kw(permute ? "PERMUTE" : "NOPERMUTE"));
  }
}

void cons_padgroup_member(const char *name, int fixed) {
  if (cons_applies(CONS_PAD)) Ystructure_pg_add(name, fixed);
  if (FILE *out = cons_echo(CONS_PAD)) fprintf(out, "\t%s %s\n", name, kw(fixed ? "FIXED" : "NONFIXED"));
}

void cons_padgroup_end() { ICreadcons_present(CONS_PAD, 1); }

// ---- Chip outline and pad-placement settings ----

void cons_outline(int which, double x1, double y1, double x2, double y2) {
  // Indexed by which, so the order must match the values 0, 1 and 2 that the grammar passes; the
  // same number goes to SApad_core as its last argument.
  static const char *const keywords[] = {"CORE", "PADRING", "DIEAREA"};
  if (cons_applies(CONS_CORE)) SApad_core(x1, y1, x2, y2, which);
  if (FILE *out = cons_echo(CONS_CORE)) {
    fprintf(out, "%s ", kw(keywords[which]));
    Yscale_out_fp(out, x1, YSCALE_BLANK_AFTER);
    Yscale_out_fp(out, y1, YSCALE_BLANK_AFTER);
    Yscale_out_fp(out, x2, YSCALE_BLANK_AFTER);
    Yscale_out_fp(out, y2, YSCALE_NEWLINE);
  }
}

void cons_aspect(double ratio) {
  if (cons_applies(CONS_CORE)) SApad_aspect(ratio);
  // The echo keeps three significant digits while the setting gets the full value: 1.23456 is
  // applied as it is and written as 1.23.
  if (FILE *out = cons_echo(CONS_CORE)) fprintf(out, "%s %.3g\n", kw("ASPECT"), ratio);
}

void cons_pad_align(int align) {
  // The position in this table is the code stored in SApadalignG, so 1 writes CENTER. The index is
  // not checked here; align must be 0 to 2.
  static const char *const words[] = {"OUTSIDE", "CENTER", "INSIDE"};
  if (cons_applies(CONS_CORE)) SApadalignG = align;
  if (FILE *out = cons_echo(CONS_CORE)) {
    fprintf(out, "%s ", kw("PAD_ALIGN"));
    fprintf(out, "%s\n", kw(words[align]));
  }
}

void cons_padspacing(const char *method) {
  if (cons_applies(CONS_CORE)) SApad_method(method);
  if (FILE *out = cons_echo(CONS_CORE)) fprintf(out, "%s %s\n", kw("PADSPACING"), method);
}

void cons_min_padspace(double spacing) {
  if (cons_applies(CONS_CORE)) SApad_min_padspace(spacing);
  if (FILE *out = cons_echo(CONS_CORE)) {
    fprintf(out, "%s ", kw("MINIMUM_PAD_SPACE"));
    Yscale_out_fp(out, spacing, YSCALE_NEWLINE);
  }
}

// ---- Fixed placement ----

void cons_fixed_begin(const char *inst) {
  ConsReaderState *st = ICreadcons_state();
  FILE *out = cons_echo(CONS_FIXED);
  const bool apply = cons_applies(CONS_FIXED);
  // Without a slot the instance counts as accepted. With one, the slot is asked even if the kind
  // is just echoed, because its answer also decides whether the statement is written.
  int accepted = 1;
  if (st->callbacks.fixed_instance) {
    // The slot stands in for the fix builder; an instance it refuses gets
    // none of the builder calls that follow, which would otherwise land on
    // the instance of an earlier statement.
    if (apply || out) accepted = st->callbacks.fixed_instance(st->user[CONS_SLOT_FIXED_INSTANCE], inst);
  } else if (apply) {
    Ystructure_fix_init(inst);
  }
  // Set anew for each statement, also to false, so that the later parts follow this instance's
  // decision and not the previous one's.
  fixed_applyS = apply && accepted;
  if (out) {
    st->output_state = accepted != 0;
    // No newline yet: the parts of a FIXED statement are added to this line, each with its own
    // leading blank.
    if (st->output_state) fprintf(out, "%s %s", kw("FIXED"), inst);
  }
}

void cons_fixed_type(int type, const char *keyword) {
  // The type reaches the builder even when the keyword is absent from the statement; the null
  // keyword merely keeps it out of the echo.
  if (fixed_applyS) Ystructure_fix_type(type);
  if (FILE *out = fixed_echo(); out && keyword) put_kw(out, " ", keyword);
}

namespace {
// The builder tells the forms apart by the reference word: null for a plain length, the word after
// FROM, or "BLOCK" itself. BLOCK 3 is thus passed as the value 3.0 with the reference "BLOCK".
const char *coord_ref(const ConsValue &c) {
  if (c.integer == CONS_COORD_BLOCK) return "BLOCK";
  return c.integer == CONS_COORD_FROM ? c.text : nullptr;
}

void echo_coord(FILE *out, const ConsValue &c) {
  if (c.integer == CONS_COORD_BLOCK) {
    // A block count is not a length, so it is written as an integer and not through the unit
    // scaling: 3.0 gives BLOCK 3.
    fprintf(out, "%s %d", kw("BLOCK"), static_cast<int>(c.num));
    return;
  }
  Yscale_out_fp(out, c.num, 0);
  if (c.integer == CONS_COORD_FROM) {
    put_kw(out, " ", "FROM");
    fprintf(out, " %s", c.text);
  }
}
}  // namespace

void cons_fixed_loc(const ConsValue &x, const ConsValue &y) {
  if (fixed_applyS) Ystructure_fix_loc(x.num, coord_ref(x), y.num, coord_ref(y));
  if (FILE *out = fixed_echo()) {
    fputs(" (", out);
    echo_coord(out, x);
    fputs(" ", out);
    echo_coord(out, y);
    fputs(")", out);
  }
}

void cons_fixed_origin(const char *xorigin, const char *yorigin) {
  if (fixed_applyS) Ystructure_fix_relative(xorigin, yorigin);
  if (FILE *out = fixed_echo()) {
    put_kw(out, " ", "CELL_ORIGIN");
    fprintf(out, " %s %s\n", xorigin, yorigin);
  }
}

void cons_fixed_orient(int orient, int given) {
  // An absent orientation is passed to the builder as -1, which orient_ok lets through here
  // because none_allowed is 1. The echo then just ends the line.
  if (!given) orient = -1;
  if (fixed_applyS && orient_ok(orient, 1)) Ystructure_fix_orient(orient);
  if (FILE *out = fixed_echo()) {
    if (given)
      fprintf(out, " %s %d\n", kw("ORIENT"), orient);
    else
      fputs(" \n", out);
  }
}

void cons_fixed_valid_begin() {
  // Opens the list in the builder before cons_fixed_valid adds its entries one at a time.
  if (fixed_applyS) Ystructure_fix_orient_init();
  if (FILE *out = fixed_echo()) put_kw(out, " ", "VALID_ORIENTS");
}

void cons_fixed_valid(int orient) {
  if (fixed_applyS) Ystructure_fix_valid_orient(orient);
  if (FILE *out = fixed_echo()) fprintf(out, " %d", orient);
}

// The list ends its line in both forms, so that the next statement does
// not run on into the last number.
void cons_fixed_valid_end() {
  if (FILE *out = fixed_echo()) fputs("\n", out);
}

void cons_fixed_end() {
  if (fixed_applyS) Ystructure_fix_end();
  // The decision ends with the statement; until the next cons_fixed_begin no part can reach the
  // builder. Presence is recorded even for a refused instance.
  fixed_applyS = false;
  ICreadcons_present(CONS_FIXED, 1);
}

// ---- Placement groups ----

void cons_group_begin(const char *name) {
  // Instance names may be spelled like reserved words, so the others are switched off for the
  // member list: an instance called NET is then read as a name. cons_group_end switches them on
  // again.
  cons_only_keywords({"ENDGROUP"});
  // A plain group is kind 0 with strength 1.0. Soft groups pass their direction, 1 to 3, in the
  // same argument, which keeps the two sorts apart in the record.
  if (cons_applies(CONS_GROUP)) start_group(name, 0, 1.0);
  if (FILE *out = cons_echo(CONS_GROUP)) fprintf(out, "%s %s\n", kw("GROUP"), name);
}

void cons_softgroup_begin(const char *name, int direction, double strength) {
  if (cons_applies(CONS_GROUP)) start_group(name, direction, strength);
  if (FILE *out = cons_echo(CONS_GROUP)) {
    fprintf(out, "%s %s", kw("SOFTGROUP"), name);
    // Direction 3 means neither axis and is echoed by leaving the word out.
    if (direction == 1 || direction == 2) put_kw(out, " ", direction == 1 ? "GROUPX" : "GROUPY");
    // 1.0 is the strength of a plain group and is not written. Other values are rounded to two
    // decimals in the echo, 0.256 to 0.26, while the builder gets the full value.
    if (strength != 1.0)
      fprintf(out, " %s %.2f\n", kw("STRENGTH"), strength);
    else
      fputs("\n", out);
  }
}

void cons_group_member(const char *inst) {
  if (cons_applies(CONS_GROUP)) Ystructure_group_add(inst);
  if (FILE *out = cons_echo(CONS_GROUP)) fprintf(out, "\t%s\n", inst);
}

void cons_group_end(int endgroup) {
  if (cons_applies(CONS_GROUP)) Ystructure_group_end();
  // Without the ENDGROUP keyword there is nothing to echo and the reserved words are left as they
  // are.
  if (!endgroup) return;
  // Undoes the narrowing made by cons_group_begin. If it were left out, the keywords of the next
  // statements would be read as plain names.
  ICreadcons_keywords(1);
  if (FILE *out = cons_echo(CONS_GROUP)) fprintf(out, "%s\n", kw("ENDGROUP"));
}

double cons_group_strength(const YGROUP_RECORD *record) {
  const int words[2] = {record->w1, record->w2};
  double strength;
  memcpy(&strength, words, sizeof strength);
  return strength;
}

// ---- FPGA, scan chains, spare cells, ECO marks, versions ----

void cons_freeway(int x1, int y1, int x2, int y2) {
  // Freeway coordinates are plain integers: they are passed and echoed without the unit scaling
  // that lengths get.
  if (cons_applies(CONS_FREEWAY)) Ystructure_add_freeway(x1, y1, x2, y2);
  if (FILE *out = cons_echo(CONS_FREEWAY)) fprintf(out, "%s (%d %d) (%d %d)\n", kw("FREEWAY"), x1, y1, x2, y2);
}

void cons_fpga_extent(const char *pin_type, int first, int second) {
  // This statement follows the masks of the NET kind, not those of FREEWAY.
  if (cons_applies(CONS_NET)) Ystructure_fpga_extent(pin_type, first, second);
  if (FILE *out = cons_echo(CONS_NET))
    fprintf(out, "%s %s %d %d\n", kw("FPGA_PIN_EXTENSION"), pin_type, first, second);
}

void cons_scan_start(const char *start_inst, const char *start_pin, const char *end_inst, const char *end_pin) {
  if (cons_applies(CONS_SCANPATH)) SAscan_start(start_inst, start_pin, end_inst, end_pin);
  if (FILE *out = cons_echo(CONS_SCANPATH))
    fprintf(out, "%s %s %s %s %s\n", kw("SCANPATH"), start_inst, start_pin, end_inst, end_pin);
}

void cons_scan_object(const char *in_inst, const char *in_pin, const char *out_inst, const char *out_pin) {
  // The call names no chain, so cons_scan_start must have opened one before it.
  if (cons_applies(CONS_SCANPATH)) SAscan_object(in_inst, in_pin, out_inst, out_pin);
  if (FILE *out = cons_echo(CONS_SCANPATH)) fprintf(out, " (%s %s %s %s)\n", in_inst, in_pin, out_inst, out_pin);
}

void cons_spare_begin() {
  ConsReaderState *st = ICreadcons_state();
  // The reader state outlives a statement, so the options are reset here; otherwise those of one
  // SPARECELL would carry over to the next. A distance of -1.0 means that none was given.
  st->spare_bits = 0;
  st->spare_distance = -1.0;
  st->spare_tolerance = 1.0;
}

void cons_spare_end(const char *model) {
  ConsReaderState *st = ICreadcons_state();
  CONS_SLOT(sparecell, model, st->spare_bits, st->spare_distance, st->spare_tolerance);
  // SPARECELL has no kind of its own and is echoed with VERSION. Options still at their starting
  // values are left out; a distance of 0 counts as given.
  if (FILE *out = cons_echo(CONS_VERSION)) {
    fprintf(out, "%s %s", kw("SPARECELL"), model);
    if (st->spare_bits & 0x4) put_kw(out, " ", "FEED");
    if (st->spare_bits & 0x10) put_kw(out, " ", "SPACER");
    if (st->spare_distance >= 0) {
      fputs(" UNIFORMLY ", out);
      Yscale_out_fp(out, st->spare_distance, 0);
    }
    if (st->spare_tolerance != 1.0) fprintf(out, " TOLERANCE %4.2g", st->spare_tolerance);
    fputs("\n", out);
  }
}

void cons_eco(int which, const char *inst) {
  static const char *const keywords[] = {"ECO_ADDED_CELL", "ECO_CHANGED_CELL", "ECO_DELETED_CELL"};
  if (cons_applies(CONS_ECO)) {
    if (which == 1) Ystructure_add_eco(inst);
    else if (which == 2) Ystructure_change_eco(inst);
    else Ystructure_delete_eco(inst);
  }
  // which counts from 1, so 3 picks ECO_DELETED_CELL at index 2. A value outside 1 to 3 would
  // index outside the table.
  if (FILE *out = cons_echo(CONS_ECO)) fprintf(out, "%s %s\n", kw(keywords[which - 1]), inst);
}

void cons_version(const char *inst, const char *version) {
  if (cons_applies(CONS_VERSION)) Ystructure_version_cons(inst, version);
  if (FILE *out = cons_echo(CONS_VERSION)) fprintf(out, "%s %s %s\n", kw("VERSION"), inst, version);
}

void cons_required_model(const char *model) {
  if (cons_applies(CONS_VERSION)) Ystructure_model_required(model, 1);
  if (FILE *out = cons_echo(CONS_VERSION)) fprintf(out, "%s %s\n", kw("REQUIRED_MODEL"), model);
}
