// The global router's parameters: defaults, the lines of the parameter file
// addressed to the global router, and the checks after the last line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "params.h"
#include "groute.h"
#include "fhunlap.h"
#include "graphics.h"
#include "model.h"
#include "native.h"
#include "rules.h"
#include "sapad.h"
#include "structure.h"
#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yposition.h"
#include "yprogram.h"
#include "yrandom.h"
#include "yrow.h"
#include "yscale.h"
#include "ystring.h"
#include "ytechno.h"
#include "ytrans.h"

// The router's parameters, reset by readpar_defaults and then overridden line by line. The three
// text pointers below are not reset there; they keep their value until replace_copy changes them.
int routing_loopG, user_chosen_iterationG, track_pitchG, horizontal_track_pitchG, vertical_track_pitchG;
double vertical_wire_weightG, horizontal_path_weightG;
int gr_place_improveG, input_formatG, otc_capacityG, feed_searchG, strategyG, modify_preroutingG;
int no_io_end_aroundG, reassign_feedsG, reassign_limitG, move_ios_to_channelG, optimize_side_padsG;
int add_steiner_pointsG, min_vertical_consG, vcons_feed_sepG, area_passesG, cport_algorithmG;
int do_not_even_rowsG, output_density_hlayersG;
double otc_thresholdG, default_xspaceG, default_yspaceG, equalize_toleranceG, output_density_pitchG;
double eco_constraint_xfactorG, drc_spacingG;
float except_threshG;
char *spacer_nameG, *drc_spacerG, *detail_do_fileG;
// Counted from 1: the ids are in slots 1 to num_pin_layersG and slot 0 is unused.
int *pin_layersG, num_pin_layersG;
ReadparRecord *parG;

namespace {

// ---------------------------------------------------------------- switch keys

enum SwitchAction { SET_BIT, CLEAR_BIT, SET_WORD, CLEAR_WORD, SET_WHEN_ON, CLEAR_WHEN_OFF };

// Ties an on/off key to the global it changes. The bit matters only to SET_BIT and CLEAR_BIT; the
// other actions write 0 or 1 to the whole word.
struct SwitchKey {
  const char *name;
  // Otherwise the number of leading characters that must agree: 11 for "feed_spacer" also accepts
  // "feed_spacers", while 7 for "distribute_feeds" needs only "distrib".
  int prefix;  // 0: the whole word
  SwitchAction action;
  int *word;
  int bit;
};

// Private to this file; other code reads it through global_route_requested().
int global_route_requestG;

// readpar_line takes the first entry that matches and tries apply_valued only when none does. A
// new key that begins like a prefix entry, such as "cells_", must therefore stand before that
// entry, and a name listed here hides the same name in apply_valued.
const SwitchKey kSwitches[] = {
    {"allow_row_overlap", 0, SET_BIT, &vmodeG, 0x8},
    {"maze_route", 0, SET_BIT, &rmodeG, RMODE_MAZE_ROUTE},
    {"fixed_width", 0, SET_BIT, &rmodeG, RMODE_FIXED_WIDTH},
    {"fix_side_pin_access", 0, SET_BIT, &umodeG, static_cast<int>(0x80000000u)},
    {"allow_long_rows", 0, SET_BIT, &rmodeG, static_cast<int>(0x80000000u)},
    {"allow_wired_or_cycles", 0, SET_BIT, &umodeG, 0x40000000},
    {"incremental_routing", 0, SET_WHEN_ON, &incrementalG, 0},
    {"one_pad_connect", 0, SET_BIT, &rmodeG, 0x10000},
    {"cover_cell_transparent", 0, SET_BIT, &umodeG, 0x8000},
    {"feed_spacer", 11, SET_BIT, &umodeG, UMODE_FEED_SPACER},
    {"otc_max_blockage", 11, SET_BIT, &vmodeG, 0x10},
    {"exit_on_fail", 12, SET_BIT, &umodeG, 0x1000},
    {"end_around", 0, CLEAR_BIT, &rmodeG, 0x400000},
    {"eco_placement", 0, SET_BIT, &vmodeG, 0x1},
    {"io_end_around", 0, CLEAR_WORD, &no_io_end_aroundG, 0},
    {"move_io_to_channel", 0, SET_WORD, &move_ios_to_channelG, 0},
    {"ignore_feeds", 0, SET_BIT, &rmodeG, RMODE_IGNORE_FEEDS},
    {"remove_ports", 0, SET_BIT, &umodeG, 0x400},
    {"overlapping_cells", 0, SET_BIT, &umodeG, 0x80000},
    {"modify_prerouting", 0, SET_WORD, &modify_preroutingG, 0},
    {"reassign_feeds", 0, SET_WORD, &reassign_feedsG, 0},
    {"check_pin_access", 0, SET_BIT, &rmodeG, 0x800000},
    {"process_model_pins", 0, SET_BIT, &rmodeG, RMODE_PROCESS_MODEL_PINS},
    {"adjust_macros", 0, SET_BIT, &rmodeG, 0x80000},
    {"output_regions", 0, SET_BIT, &rmodeG, 0x10000000},
    {"otc_river_route", 0, SET_BIT, &rmodeG, 0x100000},
    {"read_prerout", 12, SET_BIT, &umodeG, 0x40000},
    {"steiner_points", 0, CLEAR_WHEN_OFF, &add_steiner_pointsG, 0},
    {"optimize_side_pads", 0, SET_WORD, &optimize_side_padsG, 0},
    {"literal_wirelength", 0, SET_WORD, &literal_wirelength_formatG, 0},
    {"pads_from_placement", 0, SET_BIT, &umodeG, 0x2},
    {"minimize_memory", 0, SET_BIT, &umodeG, 0x200},
    {"fast", 0, SET_BIT, &rmodeG, 0x100},
    {"distribute_feeds", 7, CLEAR_BIT, &umodeG, 0x20000},
    {"generate_switchboxes", 10, SET_BIT, &umodeG, UMODE_GENERATE_SWITCHBOXES},
    {"exec_detail_router", 11, SET_BIT, &umodeG, 0x8},
    {"call_row_evener", 0, SET_BIT, &rmodeG, 0x2000},
    {"allow_pad_overlap", 0, SET_BIT, &SApad_modeG, 0x20},
    {"corner_pads", 0, CLEAR_BIT, &SApad_modeG, 0x40},
    {"shared_boundary_opt", 6, SET_BIT, &FHunlap_modeG, 0x80},
    {"modify_placement", 0, SET_BIT, &rmodeG, 0x20000},
    {"autodetect_script", 5, SET_BIT, &umodeG, UMODE_AUTODETECT_SCRIPT},
    {"require_vias", 0, SET_BIT, &umodeG, 0x1000000},
    {"over_the_cell", 0, SET_BIT, &rmodeG, RMODE_OVER_THE_CELL},
    {"add_rigid_spacers", 0, SET_BIT, &rmodeG, 0x10},
    {"otc_vertical_constraints", 8, SET_BIT, &rmodeG, 0x400},
    {"otc_feed", 8, SET_BIT, &rmodeG, RMODE_OTC_FEED},
    {"otc_grid_feeds", 8, SET_BIT, &umodeG, 0x2000},
    {"gr_placement_improve", 0, SET_WORD, &gr_place_improveG, 0},
    {"do_not_even_rows", 0, SET_WORD, &do_not_even_rowsG, 0},
    {"compaction", 0, SET_BIT, &rmodeG, 0x40000},
    {"do_global_route", 0, SET_WORD, &global_route_requestG, 0},
    {"do.global.route", 0, SET_WORD, &global_route_requestG, 0},
    {"strip_feeds", 0, SET_BIT, &rmodeG, 0x2000000},
    {"output_pinfile", 0, SET_BIT, &rmodeG, 0x4000000},
    {"debug_otc_feeds", 0, SET_BIT, &umodeG, 0x20},
    {"otc_block_adjacent", 5, SET_BIT, &umodeG, 0x2000000},
    {"correct_placement", 0, SET_BIT, &umodeG, 0x100000},
    {"output_at_density", 0, SET_BIT, &rmodeG, 0x8000000},
    {"output.at.density", 0, SET_BIT, &rmodeG, 0x8000000},
    {"graphics", 0, SET_WORD, &dographicsG, 0},
    {"cells_may_abut", 6, SET_BIT, &umodeG, 0x10000000},
    {"compact_graphics", 0, SET_BIT, &rmodeG, 0x4000},
    {"graphics_wait", 0, SET_BIT, &rmodeG, RMODE_GRAPHICS_WAIT},
    {"port_warnings", 0, SET_BIT, &rmodeG, 0x20000000},
    {"minimize_vertical_cons", 0, SET_WORD, &min_vertical_consG, 0},
    {"contiguous_pad_groups", 0, SET_BIT, &SApad_modeG, 0x8},
};

bool key_is(const char *key, const char *name, int prefix = 0) {
  // A key shorter than the prefix does not match, since the comparison meets its terminator first.
  // Case matters in both forms.
  return prefix ? std::strncmp(key, name, prefix) == 0 : std::strcmp(key, name) == 0;
}

void apply_switch(const SwitchKey &k, int on) {
  int &w = *k.word;
  switch (k.action) {
    case SET_BIT: w = on ? (w | k.bit) : (w & ~k.bit); break;
    // For keys whose bit means the opposite of the name: "end_around" on clears 0x400000, off sets
    // it.
    case CLEAR_BIT: w = on ? (w & ~k.bit) : (w | k.bit); break;
    case SET_WORD: w = on ? 1 : 0; break;
    case CLEAR_WORD: w = on ? 0 : 1; break;
    // Off changes nothing, so "incremental_routing" off does not undo a value that was set before
    // the file was read.
    case SET_WHEN_ON: if (on) w = 1; break;
    // The reverse case: "steiner_points" on leaves the default of 1 alone, and only off changes
    // it.
    case CLEAR_WHEN_OFF: if (!on) w = 0; break;
  }
}

// ---------------------------------------------------------------- numbers

// A whole word that is an integer.
bool read_int(const char *word, int *value) {
  char *end = nullptr;
  long v = std::strtol(word, &end, 10);
  // Refuses a word with no digits and one with anything after them, so "12" passes while "", "12a"
  // and "5.0" fail. On failure the caller's value is left as it was.
  if (end == word || *end) return false;
  *value = static_cast<int>(v);
  return true;
}

// A whole word that is a decimal number, with a trailing 't' (a count of
// track pitches) when `pitches` is given.
bool read_double(const char *word, double *value, int *pitches = nullptr) {
  char *end = nullptr;
  double v = std::strtod(word, &end);
  if (end == word) return false;
  // Cleared before the suffix test, so a plain number also cancels a "t" from an earlier line.
  // With `pitches` given, "2t" yields 2 and 1, and "2tt" is refused; without it "2t" is refused
  // too.
  if (pitches) *pitches = 0;
  if (pitches && *end == 't' && !end[1]) {
    *pitches = 1;
  } else if (*end) {
    return false;
  }
  *value = v;
  return true;
}

void unknown_value(const char *format, const char *word, const char *routine = "readpar") {
  // Reports only. Unlike par_value_error it does not set parG->error, so an unknown option is
  // printed and the old setting stays.
  Ymessage_print2(YMSG_ERROR, routine, format, word);
}

void replace_copy(char **slot, const char *text) {
  // The slot owns its text. The old copy is freed before the new one is made, so `text` must not
  // point into it.
  if (*slot) Ymalloc_free(*slot);
  *slot = Ystrclone(text);
}

// A keyword of a list, compared on `n` characters (0: whole) and in any
// case when `any_case`; its index or -1.
int word_index(const char *word, std::initializer_list<const char *> names, int n = 0, bool any_case = false) {
  // Callers store the index or compute from it, so the order of a list is part of its meaning and
  // the first match wins.
  int i = 0;
  for (const char *name : names) {
    bool same = n ? (any_case ? !Ystrnicmp(word, name, n) : !std::strncmp(word, name, n))
                  : (any_case ? !Ystricmp(word, name) : !std::strcmp(word, name));
    if (same) return i;
    i++;
  }
  return -1;
}

// The grid keys "xgrid"/"ygrid": v [offset].
void read_grid(char **w, int count, int line, int axis, const char *name) {
  ReadparRecord &p = *parG;
  double v = 0;
  // One or two numbers must follow the key. The grid itself may be 0 but not negative; the offset
  // may have either sign.
  if (count < 2 || count > 3 || !read_double(w[1], &v) || v < 0) return par_value_error(name, line);
  p.grid[axis] = v;
  // The flag records that a value was given, which the number cannot show: 0 is accepted here and
  // is also what a fresh record holds.
  p.given |= axis ? PAR_YGRID : PAR_XGRID;
  if (count == 3) {
    if (!read_double(w[2], &p.offset[axis])) return par_value_error(name, line);
    p.given |= axis ? PAR_YOFFSET : PAR_XOFFSET;
  }
}

// Applies a valued key; false when the key is none of them.
bool apply_valued(char **w, int count, int line, int on) {
  ReadparRecord &p = *parG;
  const char *key = w[0];
  // A key standing alone gets an empty text, so no branch reads past the words; read_int and
  // read_double refuse it.
  const char *value = count >= 2 ? w[1] : "";
  // A key of exactly one value; the value is checked by `ok`.
  auto one = [&](const char *name, bool ok) {
    // The check passed as `ok` is evaluated before this runs, so the caller's local n or v may
    // already be filled. The setting itself changes only when this returns true.
    if (count == 2 && ok) return true;
    par_value_error(name, line);
    return false;
  };
  int n = 0;
  double v = 0;
  if (key_is(key, "library")) {
    // The empty first entry shifts "pre" to 1 and "post" to 2. Without a third word the kind is 1,
    // the same as "pre"; an unknown word gives -1 and is refused.
    int kind = count == 2 ? 1 : count == 3 ? word_index(w[2], {"", "pre", "post"}) : -1;
    // True means the key was recognised, not that its value was good. Returning false after an
    // error would make readpar report an unexpected keyword as well.
    if (kind < 1) return par_value_error(key, line), true;
    Ystructure_add_library(value, kind);
  } else if (key_is(key, "alignm", 6)) {
    if (count >= 2 && !read_double(value, &p.alignment_tolerance, &p.alignment_in_pitches))
      par_value_error("alignment_tolerance", line);
  } else if (key_is(key, "vertical_wire_weight")) {
    if (one(key, read_double(value, &v))) vertical_wire_weightG = v;
  } else if (key_is(key, "horizontal_path_weight")) {
    if (one(key, read_double(value, &v))) horizontal_path_weightG = v;
  } else if (key_is(key, "vertical_path_weight") || key_is(key, "output_format") ||
             key_is(key, "absolute_minimum_feeds") || key_is(key, "metal2_pitch") || key_is(key, "VELM") ||
             key_is(key, "vertical.pitch")) {
    // accepted and ignored
  } else if (key_is(key, "otc_threshold")) {
    if (one(key, read_double(value, &v))) otc_thresholdG = v;
  } else if (key_is(key, "input_format")) {
    int i = word_index(value, {"version6", "version7", "version1"});
    // "version6" is stored as 1, and both "version7" and "version1" as 2, the default.
    if (one(key, i >= 0)) input_formatG = i == 0 ? 1 : 2;
  } else if (key_is(key, "compact_port_alg", 16)) {
    if (one("compact_port_algorithm", read_int(value, &n) && n >= 0 && n <= 4)) cport_algorithmG = n;
  } else if (key_is(key, "eco_constraint_xfactor")) {
    if (count < 2 || !read_double(value, &v)) return par_value_error(key, line), true;
    eco_constraint_xfactorG = v;
    if (count >= 3 && !Ystricmp(w[2], "absolute")) vmodeG |= 0x2;
  } else if (key_is(key, "reassign_iterations")) {
    if (one(key, read_int(value, &n) && n >= 0 && n <= 100)) reassign_limitG = n;
  } else if (key_is(key, "except_threshold")) {
    if (one(key, read_double(value, &v))) except_threshG = static_cast<float>(v);
  } else if (key_is(key, "chosen_iteration")) {
    // A word that is no number is an error, not iteration 0.
    int i = word_index(value, {"min_peak", "min_area"});
    // "min_peak" becomes -1, "min_area" 0, and a number stays itself, which are the three cases
    // is_best tells apart. A typed 0 therefore means the same as "min_area".
    if (one("user_chosen_iteration", i >= 0 || (read_int(value, &n) && n >= 0)))
      user_chosen_iterationG = i == 0 ? -1 : i == 1 ? 0 : n;
  } else if (key_is(key, "equalize_tolerance")) {
    if (one(key, read_double(value, &v))) equalize_toleranceG = v;
  } else if (key_is(key, "equal", 5)) {
    // This prefix would also match "equalize_tolerance", so that key has to be tested first. The
    // word "class" sets both bits whatever `on` says; otherwise on selects the plain form and off
    // clears only 0x100.
    if (count >= 2 && !std::strcmp(value, "class"))
      umodeG |= 0x100 | 0x10000;
    else if (on)
      umodeG = (umodeG | 0x100) & ~0x10000;
    else
      umodeG &= ~0x100;
  } else if (key_is(key, "pre_e", 5)) {
    if (!on)
      umodeG &= ~0x4000000;
    else if (count >= 2 && !std::strcmp(value, "left"))
      umodeG |= 0x4000000 | 0x8000000;
    else
      umodeG = (umodeG | 0x4000000) & ~0x8000000;
    // Marked for off as well, so an explicit refusal can be told from a key that was not given.
    p.given |= PAR_PRE_EQUALIZE;
  } else if (key_is(key, "feed_search")) {
    if (one(key, read_int(value, &n) && n >= 0 && n <= 100)) feed_searchG = n;
  } else if (key_is(key, "default_block_xspace")) {
    if (one(key, read_double(value, &v))) default_xspaceG = Yscale_in(v);
  } else if (key_is(key, "default_block_yspace")) {
    if (one(key, read_double(value, &v))) default_yspaceG = Yscale_in(v);
  } else if (key_is(key, "row_de", 6)) {
    // A word starting with "adap" sets the bit; any other single word clears it.
    if (one("row_definitions", true))
      umodeG = !std::strncmp(value, "adap", 4) ? (umodeG | 0x20000000) : (umodeG & ~0x20000000);
  } else if (key_is(key, "row_block", 9)) {
    // Given in percent and kept as a fraction: 50 becomes 0.5, which is also the default.
    if (one(key, read_double(value, &v))) FHunlap_row_blockageG = v / 100;
  } else if (key_is(key, "instance_keepout_layer")) {
    if (one(key, true)) p.keepout_layer = value;
  } else if (key_is(key, "design_style")) {
    if (!one(key, true)) return true;
    int i = word_index(value, {"gate_array", "gate_array_with_sites", "stdcell"}, 0, true);
    if (i == 0) rmodeG |= RMODE_GATE_ARRAY;
    // The 0x10 set here also makes later overlap_mode lines ineffective.
    if (i == 1) rmodeG |= RMODE_GATE_ARRAY, FHunlap_modeG |= 0x10;
    if (i == 2) rmodeG &= ~RMODE_GATE_ARRAY;
    if (i < 0) unknown_value("Unknown option to design_style:%s\n", value);
  } else if (key_is(key, "overlap_mode")) {
    // Once 0x10 is set the line is accepted without effect. An overlap_mode line placed before
    // "gate_array_with_sites" has already been applied and stands, so the order in the file
    // matters.
    if (!one(key, true) || (FHunlap_modeG & 0x10)) return true;
    int i = word_index(value, {"off", "left_justify", "compact", "allow_space"}, 0, true);
    if (i < 0) return unknown_value("Unknown option to overlap_mode:%s\n", value), true;
    // Exactly one of the low four bits is kept: off is 1, left_justify 2, compact 4 and
    // allow_space 8. The default 130 is 0x82, thus left_justify, and "compact" turns it into 0x84.
    FHunlap_modeG = (FHunlap_modeG & ~0xf) | (1 << i);
  } else if (key_is(key, "overlap_alg", 11)) {
    if (!one(key, true)) return true;
    // Only four characters are compared, so "best" and "orde" are enough.
    int i = word_index(value, {"best_fit", "ordered"}, 4);
    if (i < 0) return unknown_value("Unknown option to overlap_algorithm:%s\n", value), true;
    FHunlap_modeG = i ? (FHunlap_modeG | 0x200) : (FHunlap_modeG & ~0x200);
    p.given |= PAR_OVERLAP_ALGORITHM;
  } else if (key_is(key, "strategy")) {
    if (!one(key, true)) return true;
    int i = word_index(value, {"min_peak", "min_total"}, 0, true);
    if (i < 0) return unknown_value("Unknown option to strategy:%s\n", value), true;
    strategyG = i;
  } else if (key_is(key, "script") || key_is(key, "modify_do_file")) {
    if (one(key, true)) replace_copy(&script_fileG, value);
  } else if (key_is(key, "spacer")) {
    if (one(key, true)) replace_copy(&spacer_nameG, value);
  } else if (key_is(key, "check_ports")) {
    if (count < 2 || std::strcmp(value, "off")) Ystructure_check_ports(0);
  } else if (key_is(key, "x_cellgrid")) {
    // The offset is installed with the grid, as the cell-grid advice says.
    if (count < 2 || !read_double(value, &v)) return par_value_error(key, line), true;
    p.grid[0] = v;
    p.given |= PAR_XGRID;
    // An offset that is not a number is passed over without an error here, while read_grid reports
    // it.
    if (count >= 3 && read_double(w[2], &p.offset[0])) p.given |= PAR_XOFFSET;
  } else if (key_is(key, "xgrid") || key_is(key, "gridX")) {
    read_grid(w, count, line, 0, "xgrid");
  } else if (key_is(key, "ygrid") || key_is(key, "gridY")) {
    read_grid(w, count, line, 1, "ygrid");
  } else if (key_is(key, "grid")) {
    // The order is x grid, x offset, y grid, y offset. The numbers are gathered locally so that a
    // bad one leaves the record untouched.
    double g[4];
    for (int i = 0; i < 4; i++)
      if (count != 5 || !read_double(w[i + 1], &g[i])) return par_value_error(key, line), true;
    if (g[0] < 0 || g[2] < 0) return par_value_error(key, line), true;
    p.grid[0] = g[0], p.offset[0] = g[1], p.grid[1] = g[2], p.offset[1] = g[3];
    p.given |= PAR_XGRID | PAR_XOFFSET | PAR_YGRID | PAR_YOFFSET;
  } else if (key_is(key, "gridto")) {
    if (count < 2) return par_value_error("grid", line), true;
    int i = word_index(value, {"center", "lowerleft", "foreign_origin"}, 3);
    if (i < 0) return unknown_value("Unknown gridto alignment:%s\n", value, "readparam"), true;
    p.alignment = i;
    p.given |= PAR_GRIDTO;
  } else if (key_is(key, "radius_factor")) {
    read_radius_factor(w, count, line);
  } else if (key_is(key, "drc_adjust_placement")) {
    if (!one(key, true)) return true;
    // Only a number above 0 is a spacing. Anything else, even "0", is taken as the spacer's name,
    // and the spacing becomes -1.
    if (read_double(value, &v) && v > 0) {
      drc_spacingG = v;
    } else {
      drc_spacingG = -1;
      replace_copy(&drc_spacerG, value);
    }
  } else if (key_is(key, "over_the_cell_feed_layer") || key_is(key, "over_the_cell.feed_layer")) {
    if (count < 2) return par_value_error(key, line), true;
    for (int i = 1; i < count; i++) {
      // While the rules are still to come a name cannot be looked up, so it is filed with id -1;
      // otherwise it is resolved now and stored under the layer's own name.
      if (Yrules_delayed(-1)) {
        add_otc_layer(w[i], -1);
      } else if (int id = layer_of_word(w[i])) {
        add_otc_layer(Yreadpar_id2layer(id), id);
      } else {
        unknown_value("over_the_cell_feed_layer is unknown or out of bounds: %s\n", w[i], "readparam");
      }
    }
  } else if (key_is(key, "pin_", 4)) {
    if (count < 2) return par_value_error("pin_layers", line), true;
    for (int i = 1; i < count; i++) {
      if (Yrules_delayed(-1)) {
        // Kept as text copies in the record until the layer names can be resolved.
        p.pin_layer_words.push_back(w[i]);
      } else if (int id = layer_of_word(w[i])) {
        add_pin_layer(id);
      } else {
        unknown_value("pin layer is unknown or out of bounds: %s\n", w[i], "readparam");
      }
    }
  } else if (key_is(key, "over_the_cell_capacity") || key_is(key, "over_the_cell.capacity")) {
    if (one(key, read_int(value, &n))) otc_capacityG = n;
  } else if (key_is(key, "area_opt_passes")) {
    if (one(key, read_int(value, &n) && n >= 0)) area_passesG = n;
  } else if (key_is(key, "iterations")) {
    // Any integer is taken. With 0 or less, global_route_loop makes no pass and returns 1.
    if (one(key, read_int(value, &n))) routing_loopG = n;
  } else if (key_is(key, "print_pins")) {
    if (one(key, read_int(value, &n))) set_print_pin(n);
  } else if (key_is(key, "total_row_length")) {
    if (one(key, read_int(value, &n))) total_row_lengthG = n;
  } else if (key_is(key, "detail_route_script")) {
    if (one(key, true)) replace_copy(&detail_do_fileG, value);
  } else if (key_is(key, "random_seed") || key_is(key, "random.seed")) {
    if (one(key, read_int(value, &n))) p.seed = static_cast<unsigned>(n);
  } else if (key_is(key, "output_at_density_pitch")) {
    if (count < 2 || !read_double(value, &v) || v < 0) return par_value_error("output_density_pitch", line), true;
    // Held in the record with its flag; output_density_pitchG itself is not changed here.
    p.density_pitch = v;
    p.given |= PAR_DENSITY_PITCH;
  } else if (key_is(key, "output_horizontal_layers")) {
    if (count < 2 || !read_int(value, &n)) return par_value_error(key, line), true;
    output_density_hlayersG = n;
  } else if (key_is(key, "background")) {
    // Another word, or the key alone, leaves the colours as they are.
    if (count >= 2 && !std::strcmp(value, "black")) p.black_background = 1;
    if (count >= 2 && !std::strcmp(value, "white")) p.black_background = 0;
  } else if (key_is(key, "route_only")) {
    if (on) {
      // These values replace those of earlier lines, and a later line such as "iterations" can
      // change them again. Turning the key off clears 0x400000 alone and brings none of the others
      // back.
      routing_loopG = 1, area_passesG = 0, gr_place_improveG = 0;
      rmodeG &= ~0x40000;
      umodeG |= 0x400000 | 0x80000;
    } else {
      umodeG &= ~0x400000;
    }
  } else if (key_is(key, "vertical_cons_feed_sep")) {
    if (one(key, read_int(value, &n) && n >= 1 && n <= 1000)) vcons_feed_sepG = n;
  } else if (key_is(key, "minimum_pad_space")) {
    if (one("minimum space between pads", read_double(value, &v))) SAmin_pad_spacingG = v;
  } else if (key_is(key, "core_to_padspace")) {
    double c[4];
    // One number serves all four sides, two are horizontal then vertical, four name each side;
    // three are refused.
    bool ok = count == 2 || count == 3 || count == 5;
    for (int i = 1; ok && i < count; i++) ok = read_double(w[i], &c[i - 1]);
    if (!ok) return par_value_error("minimum space between core and pads", line), true;
    // Stored left, right, bottom, top; given left, bottom, right, top.
    double *s = SAcore_to_padspaceG;
    if (count == 2) s[0] = s[1] = s[2] = s[3] = c[0];
    if (count == 3) s[0] = s[1] = c[0], s[2] = s[3] = c[1];
    // The middle two change places: "1 2 3 4" is stored as 1, 3, 2, 4.
    if (count == 5) s[0] = c[0], s[2] = c[1], s[1] = c[2], s[3] = c[3];
    p.given |= PAR_CORE_TO_PAD;
  } else if (key_is(key, "padspacing")) {
    if (!one(key, true)) return true;
    // The index is the stored mode, so the default of 1 is "uniform". Unlike most keyword lists
    // here, an unknown word also sets the error flag.
    int i = word_index(value, {"none", "uniform", "variable", "abut", "exact"});
    if (i < 0) {
      Ymessage_print(YMSG_ERROR, "readpar", "Unexpected padspacing keyword in the .par file\n");
      p.error = 1;
      return true;
    }
    SApadspacingG = i;
  } else if (key_is(key, "detail_route")) {
    // A request on the command line wins: the bit is set even when the file says off, and the user
    // is warned.
    if (doDetailRouteG) {
      umodeG |= UMODE_DETAIL_ROUTE;
      if (!on) Ymessage_print(YMSG_WARNING, "readparam", "detail_route requested on command line.  Ignored.\n");
    } else {
      umodeG = on ? (umodeG | UMODE_DETAIL_ROUTE) : (umodeG & ~UMODE_DETAIL_ROUTE);
    }
  } else if (key_is(key, "compact_ports")) {
    read_compact_ports(w, count, line);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void add_pin_layer(int id) {
  // The count is raised first, so the block has room for slots 0 to the count: the first layer
  // allocates two ints and goes into slot 1.
  num_pin_layersG++;
  pin_layersG = static_cast<int *>(Ymalloc_realloc(pin_layersG, (num_pin_layersG + 1) * sizeof(int)));
  pin_layersG[num_pin_layersG] = id;
}

int layer_of_word(const char *word) {
  int n = Yreadpar_numlayers();
  // Names are tried before numbers, so a layer actually named "2" wins over layer number 2. Layers
  // without a name are skipped, and a number outside 1 to n gives 0.
  for (int id = 1; id <= n; id++)
    if (const char *name = Yreadpar_id2layer(id); name && !Ystricmp(name, word)) return id;
  int v = 0;
  if (read_int(word, &v) && v >= 1 && v <= n) return v;
  return 0;
}

void par_value_error(const char *key, int line) {
  Ymessage_print2(YMSG_ERROR, "readpar", "The value for %s was", key);
  Ymessage_print2(YMSG_ERROR, nullptr, " not properly entered on line:%d in the .par file\n", line);
  // Needs the record, so readpar_defaults must have run before any line is read.
  parG->error = 1;
}

void readpar_defaults() {
  delete parG;
  // The braces zero the numbers and flags and empty the lists, so nothing from an earlier read
  // remains; only the seed needs a starting value of its own.
  parG = new ReadparRecord{};
  parG->seed = Yrandom_seed();
  global_route_requestG = 1;
  // With five passes, the rule in global_route_loop evens the rows only in the last one unless the
  // mode bit asks for it earlier.
  routing_loopG = 5;
  user_chosen_iterationG = -1;
  track_pitchG = -1;
  vertical_wire_weightG = -1;
  horizontal_path_weightG = 1.0;
  horizontal_track_pitchG = vertical_track_pitchG = 0;
  SAmin_pad_spacingG = -1;
  gr_place_improveG = 1;
  input_formatG = 2;
  otc_capacityG = 0;
  feed_searchG = 5;
  strategyG = 0;
  modify_preroutingG = 0;
  no_io_end_aroundG = 1;
  reassign_feedsG = 1;
  reassign_limitG = 5;
  move_ios_to_channelG = optimize_side_padsG = 0;
  add_steiner_pointsG = 1;
  min_vertical_consG = 1;
  vcons_feed_sepG = 5;
  area_passesG = -1;
  drc_spacingG = 0;
  except_threshG = -1;
  // Only the count is reset; add_pin_layer goes on using and resizing the old block.
  num_pin_layersG = 0;
  otc_feed_layersG.clear();
  for (double &s : SAcore_to_padspaceG) s = -1;
  SApadspacingG = 1;
  otc_thresholdG = -1;
  cport_algorithmG = 3;
  default_xspaceG = default_yspaceG = -1;
  equalize_toleranceG = -1;
  eco_constraint_xfactorG = 0;
  SAchipaspectG = 1.0;
  FHunlap_row_blockageG = 0.5;
  output_density_pitchG = -1;
  output_density_hlayersG = -1;
  FHunlap_modeG = 130;
  SApad_modeG |= 0x40 | 0x8;
  // Bits in the keep mask retain the value they had before reading, bits in the set mask are
  // turned on, and the rest are cleared. A mode bit added to the program must be placed in one of
  // the masks or it is lost here.
  constexpr unsigned kRKeep = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x800 | 0x2000 | 0x8000 | 0x1000000;
  constexpr unsigned kRSet = 0x200 | 0x400 | 0x40000 | 0x200000 | 0x800000 | 0x4000000 | 0x8000000 | 0x10000000 |
                             0x20000000 | 0x40000000;
  constexpr unsigned kUKeep = 0x1 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x200 | 0x8000 | 0x10000 | 0x20000 |
                              0x200000 | 0x20000000;
  constexpr unsigned kUSet = 0x2 | 0x4 | 0x100 | 0x800 | 0x2000 | 0x4000 | 0x40000 | 0x800000 | 0x1000000 |
                             0x8000000 | 0x40000000;
  // For example, an incoming 0x83 keeps 0x3 and loses 0x80. The bit 0x400000 is in neither mask,
  // so "end_around" starts out on.
  rmodeG = static_cast<int>((static_cast<unsigned>(rmodeG) & kRKeep) | kRSet);
  umodeG = static_cast<int>((static_cast<unsigned>(umodeG) & kUKeep) | kUSet);
  vmodeG = (vmodeG & ~0x1) | 0x10;
}

// Returns 1 for a recognised key, even with a bad value, and 0 for an unknown one. The caller must
// supply at least one word, since w[0] is read unchecked.
int readpar_line(char **w, int count, int line, int on) {
  parG->lines_read = 1;
  // On, the window redraws at the safe points of each phase.
  if (key_is(w[0], "graphics_update")) {
    set_update(on);
    return 1;
  }
  for (const SwitchKey &k : kSwitches)
    if (key_is(w[0], k.name, k.prefix)) {
      apply_switch(k, on);
      return 1;
    }
  return apply_valued(w, count, line, on) ? 1 : 0;
}

int global_route_requested() { return global_route_requestG; }

void readpar() {
  // First, because the lines override these defaults and the handlers write into the record
  // created here.
  readpar_defaults();
  std::string gpar = std::string(cktNameG) + ".gpar";
  // The .gpar file is read only when detail routing was requested and the file exists; otherwise
  // the reader is opened on the circuit name.
  YLEX *handle = doDetailRouteG && YfileExists(gpar.c_str())
                     ? Yreadpar_init(gpar.c_str(), kGlobalRouterProgram, YREADPAR_WHOLE_NAME)
                     : Yreadpar_init(cktNameG, kGlobalRouterProgram, 0);
  char *text = nullptr;
  int number = 0, count = 0, on = 0, all = 0;
  // Without a handle no line is read and the defaults go on to the final checks.
  while (handle) {
    char **w = Yreadpar_next(handle, &text, &number, &count, &on, &all);
    if (!w) break;
    parG->lines_read = 1;
    // The count is tested before readpar_line touches the first word. `all` is tested after it, so
    // known keys on such a line still take effect and only the complaint about unknown ones is
    // dropped.
    if (count < 1 || readpar_line(w, count, number, on) || all) continue;
    Ymessage_print2(YMSG_ERROR, "readpar", "unexpected keyword in the %s.par file at line:%d\n\t%s\n", cktNameG,
                    number, text ? text : "");
    parG->error = 1;
  }
  // While the rules are outstanding, the final checks are handed over as a callback instead of
  // being run now. parG and the pin layer words filed in it must stay alive until then.
  if (Yrules_delayed(-1))
    Yreadpar_install_user_func(process_readpar);
  else
    process_readpar();
}
