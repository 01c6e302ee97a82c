// Constraints file, pad, floorplan, placement and grouping constraints: what the grammar actions call.
//
// Each call applies its part when the statement's kind is applied and echoes
// it when the kind is echoed; lengths arrive in internal units.
#pragma once
#include "pads.h"
#include "ycons.h"

struct YGROUP_RECORD;

// ---- Pads and pad groups (kind "pad") ----
void cons_pad_begin(const char *name);
void cons_pad_restrict(const char *sides);
void cons_pad_sidespace(double low, double high, int two_values);
void cons_pad_exact(int rect, double x1, double y1, double x2, double y2);
// RELATIVE: count is 1 or 2 positions; origin is the CELL_ORIGIN word or null.
void cons_pad_relative(int count, double first, double second, const char *origin);
void cons_pad_orient(int orient);
void cons_pad_base_orient(int orient);
void cons_pad_endpad();  // the ENDPAD keyword
void cons_pad_end();     // the end of every PAD statement
void cons_padgroup_begin(const char *name, int permute);
void cons_padgroup_member(const char *name, int fixed);
void cons_padgroup_end();

// ---- Chip outline and pad-placement settings (kind "core") ----
// which: SAPAD_CORE, SAPAD_RING or SAPAD_DIE.
void cons_outline(int which, double x1, double y1, double x2, double y2);
void cons_aspect(double ratio);
// align: 0 OUTSIDE, 1 CENTER, 2 INSIDE.
void cons_pad_align(int align);
void cons_padspacing(const char *method);
void cons_min_padspace(double spacing);

// ---- Fixed placement (kind "fixed") ----
// One coordinate of a location: num its value (a length, or a count after
// BLOCK), integer its form and text the reference word after FROM.
enum { CONS_COORD_PLAIN = 0, CONS_COORD_FROM = 1, CONS_COORD_BLOCK = 2 };
void cons_fixed_begin(const char *inst);
void cons_fixed_type(int type, const char *keyword);  // keyword null: type absent
void cons_fixed_loc(const ConsValue &x, const ConsValue &y);
void cons_fixed_origin(const char *xorigin, const char *yorigin);
void cons_fixed_orient(int orient, int given);
void cons_fixed_valid_begin();
void cons_fixed_valid(int orient);
void cons_fixed_valid_end();
void cons_fixed_end();

// ---- Placement groups (kind "group") ----
void cons_group_begin(const char *name);  // GROUP: only ENDGROUP stays a keyword
// direction 1 GROUPX, 2 GROUPY, 3 neither.
void cons_softgroup_begin(const char *name, int direction, double strength);
void cons_group_member(const char *inst);
void cons_group_end(int endgroup);
// The strength a placement group was started with (its record's two words).
double cons_group_strength(const YGROUP_RECORD *record);

// ---- FPGA, scan chains, spare cells, ECO marks, versions ----
void cons_freeway(int x1, int y1, int x2, int y2);
void cons_fpga_extent(const char *pin_type, int first, int second);
void cons_scan_start(const char *start_inst, const char *start_pin, const char *end_inst,
                     const char *end_pin);
void cons_scan_object(const char *in_inst, const char *in_pin, const char *out_inst,
                      const char *out_pin);
// The options of a SPARECELL statement gather in the reader state
// (spare_bits: 4 FEED, 0x10 SPACER; spare_distance; spare_tolerance).
void cons_spare_begin();
void cons_spare_end(const char *model);
// which: 1 added, 2 changed, 3 deleted.
void cons_eco(int which, const char *inst);
void cons_version(const char *inst, const char *version);
void cons_required_model(const char *model);
