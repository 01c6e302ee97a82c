// Fixed-placement constraints: turning a constraint (YFIXCONS with its chain
// of YFIXLOC locations) into a position and orientation, and the orientation
// questions of legalisation.  Positions are cell centres; an origin code
// says which point of the cell a given coordinate names.
#pragma once
#include "structure.h"

// Fix types (YFIXCONS::type).
enum {
  FHFIX_NONE = 0,
  FHFIX_FIXED = 1,
  FHFIX_INITIALLY = 2,
  FHFIX_VALID_ORIENTS = 3,
  FHFIX_RIGIDLY = 4,
  FHFIX_NEIGHBORHOOD = 5,
  FHFIX_APPROXIMATELY = 6,
  FHFIX_NOCHECK = 7,
  FHFIX_HARDCELL = 8,
  FHFIX_RIGID_NEIGHBORHOOD = 9,
};
// Reference codes (YFIXLOC::xref / yref: low nibble first point, high second).
enum {
  FHREF_ABSOLUTE = 1,
  FHREF_LEFT = 2,
  FHREF_RIGHT = 3,
  FHREF_BOTTOM = 4,
  FHREF_TOP = 5,
  FHREF_BLOCK = 6,
};
// Origin codes (YFIXLOC::xorigin / yorigin nibbles).
enum {
  FHORIGIN_CENTER = 0,
  FHORIGIN_LEFT = 1,
  FHORIGIN_RIGHT = 2,
  FHORIGIN_BOTTOM = 3,
  FHORIGIN_TOP = 4,
  FHORIGIN_FOREIGN = 5,
};
// Second flag byte of an instance: its allowed set holds a mirror pair.
constexpr int FHINST_MIRROR_PAIR = 0x40;
// Bits of YFIXCONS::flags kept here: the neighbourhood is set up (its
// locations hold x and row ranges), and its row ranges count super rows.
constexpr int FHFIXCONS_NEI_SET = 0x01;
constexpr int FHFIXCONS_SUPER_ROWS = 0x02;

// Resolves one location of the instance's constraint: the fixed
// orientation and the position, against the core for pads and macros and
// against the rows for standard cells.  Errors set Ystructure_abortG.
void FHfixcons_init(YINST *inst, YFIXLOC *loc);
// Gives the instance an allowed orientation fit for the row (row <= 0: any
// allowed one).
void FHfixcons_orient(YINST *inst, int row);
// 1 when the instance may take the orientation in the row.
int FHfixcons_check_orient(YINST *inst, int orient, int row);
// 1 when no neighbourhood rectangle of the instance covers the row with the
// position inside its along-row range; *row (in: a row of barrayG) comes
// back as the number compared: the super row when super rows exist.
int FHfixcons_nei_area_invalid(YINST *inst, double position, int *row);
// After the rows changed: moves every BLOCK-referenced location of a
// standard cell onto the current row that carries its initial row number.
void FHfixcons_update_fixed();
// The step of it for one instance; rows holds every row of barrayG ordered
// by initial row number (YBLOCK::user), then by left end.
void FHfixcons_update_fixed_inst(YINST *inst, YRBTREE *rows);
double FHfixcons_adjust(YFIXLOC *loc, YINST *inst, double value, int origin, int horizontal);
double FHfixcons_model_inst_adjust(YMINST *minst, double value, int origin, int horizontal);
// The neighbourhood rectangle of a pad or macro location; 1 on error.
int FHfixcons_neighborhood(YINST *inst, YFIXLOC *loc, YRECT *rect);
void FHfixcons_fix_model_init(YMODEL *model, YMINST *minst);
int FHfixcons_right_side(YINST *inst, YFIXLOC *loc);
int FHfixcons_valid_orient(YINST *inst);
int ICfixcons_rotations(YINST *inst);
int FHfixcons_check_constraints(int mode);
// The checking mode in force.
int FHfixcons_checking();
// 1 for the models that sit in rows (standard cells and the like).
int FHfixcons_standard_kind(const YMODEL *model);
