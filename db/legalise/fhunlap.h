// Row legalisation and its placement grids.  The site grid snaps the
// along-row coordinates that legalisation computes; the general grid snaps
// an instance's reference point (its centre, its boundary's lower-left
// corner, or that corner less the model's foreign origin) for the placement
// refinement and the pad ring.
#pragma once
#include <utility>
#include <vector>

#include "structure.h"
#include "yrbtree.h"
#include "ytrans.h"

// Reference kinds of the general grid.
enum {
  FHGRID_CENTER = 0,
  FHGRID_FOREIGN = 2,  // lower-left corner less the foreign origin
  // any other value: the lower-left corner of the boundary box
};

struct FHGENGRID {
  YGRID grid;
  int reference;
};

// Steps of 1.0 and 1.0 stand for the manufacturing grid (origins 0); with a
// manufacturing grid of 1.0 too the call changes nothing.
void FHunlap_grid_init(double xstep, double xorigin, double ystep, double yorigin);
// Snap an along-row coordinate up or down on the site grid's x axis (no
// change without a site grid).
void FHunlap_grid_up(double *value);
void FHunlap_grid_down(double *value);
// The site grid, null when none.
YGRID *FHunlap_grid_data();

void FHunlap_gengrid_init(double xstep, double xorigin, double ystep, double yorigin, int reference);
// The offsets that move the instance's reference point to the next grid point
// up (down); 0 and 0 without a general grid.
void FHunlap_gengrid_up(YINST *inst, double *dx, double *dy);
void FHunlap_gengrid_down(YINST *inst, double *dx, double *dy);
// For a proposed centre (*x, *y) of the instance's model in the orientation:
// moves the centre by the offsets that snap its reference point up (down).
// Answers y, or null without a general grid.
double *FHunlap_gengrid_proposed_up(YINST *inst, double *x, double *y, int orient);
double *FHunlap_gengrid_proposed_down(YINST *inst, double *x, double *y, int orient);
// The general grid, null when none.
FHGENGRID *FHunlap_gengrid_data();
// The reference point of a model placed with centre (x, y) in the
// orientation, for a reference kind.
void FHunlap_reference_point(const YMODEL *model, double x, double y, int orient, int reference, double *rx,
                             double *ry);

// ---- Row legalisation ----
struct YRBTREE;
struct YINTERVAL;
struct YTILEPLANE;
struct YTILE;
struct YHASH;
struct YBLOCK;
struct TechZone;

// Overlap mode word: exactly one of 1 off, 2 left_justify, 4 compact,
// 8 allow_space, and the option bits below.
constexpr int FHUNLAP_OFF = 0x1;
constexpr int FHUNLAP_LEFT_JUSTIFY = 0x2;
constexpr int FHUNLAP_COMPACT = 0x4;
constexpr int FHUNLAP_ALLOW_SPACE = 0x8;
constexpr int FHUNLAP_MODES = 0xf;
constexpr int FHUNLAP_SITE_ROWS = 0x10;      // stop after the row trees
constexpr int FHUNLAP_RERESOLVE_RIGID = 0x20;
constexpr int FHUNLAP_NOTHING = 0x40;        // with off: a row is not even looked at
constexpr int FHUNLAP_SHARED = 0x80;         // shared-boundary optimisation
constexpr int FHUNLAP_CHANGED = 0x100;       // a snapshotted row changed (sticky)
constexpr int FHUNLAP_ORDERED = 0x200;       // ordered free-span fitting

// Kinds of an instance (YINST::cls) as legalisation reads them.
enum {
  FHKIND_CLASS = 1,
  FHKIND_FREE = 0,
  FHKIND_APPROXIMATELY = -1,
  FHKIND_NEIGHBORHOOD = -2,
  FHKIND_FIXED = -3,
  FHKIND_RIGIDLY = -5,
  FHKIND_HARDCELL = -8,
  FHKIND_NOCHECK = -9,
};

// Bits of YINST::flags2 used here.
constexpr int FHINST_RERESOLVE = 0x01;
constexpr int FHINST_SPACER = 0x04;        // created by legalisation
constexpr int FHINST_KEEP_SPACER = 0x08;
constexpr int FHINST_SHARED_LOW = 0x10;    // this cell's shared edge overlaps its left neighbour
constexpr int FHINST_SHARED_HIGH = 0x20;   // its right neighbour overlaps it
constexpr int FHINST_SKIP = 0x80;
// Bits of YINST::flags: not placed by legalisation (low two bits 2), and a
// double-height cell.
constexpr int FHINST_DOUBLE_HEIGHT = 0x80;
// Row flag: the row holds a cell with a shared boundary.
constexpr unsigned FHROW_SHARED = 0x80;

extern int FHunlap_modeG;
extern double FHunlap_row_blockageG;
extern int *num_in_rowG;  // 1..numRowsG
extern int numstdG;       // the leading standard-cell instances of instarrayG
// The program's mode word; the legaliser tests its gate-array bit.
extern int rmodeG;
constexpr int RMODE_GATE_ARRAY = 0x8;  // gate-array design style: rows are bounded
// Explicit feedthroughs (instances) and the spacer model of each row
// (1..numRowsG), kept by the programs that insert feeds; null when none.
extern YRBTREE *explicit_fd_treeG;
extern YMODEL **fd_modelsG;
// Calls fn on each explicit feedthrough, in the tree's order.
template <class F>
void each_explicit_feed(F fn) {
  if (!explicit_fd_treeG) return;
  for (void *f = Yrbtree_enumerate(explicit_fd_treeG, 1); f; f = Yrbtree_enumerate(explicit_fd_treeG, 0))
    fn(static_cast<YINST *>(f));
}

struct UNLAPINFO {
  int rows;
  int num_zones;
  int direction;     // allow_space starts from the upper end
  int neighborhood;  // some instance has a RIGID_NEIGHBORHOOD constraint
  YRBTREE **trees;
  YINTERVAL **blocked;  // 1..rows, null until used
  YTILEPLANE *plane;    // the rows
  TechZone **zones;     // 0..num_zones-1
  YHASH *nei_table;     // RIGID_NEIGHBORHOOD instances outside their rectangles
  // Per zone rule and row: the keepout spans recorded on the rule's upper layer.
  std::vector<std::vector<std::vector<std::pair<double, double>>>> zone_spans;
};

int FHunlap(int flags);
UNLAPINFO *FHunlap_build_row_trees(int flags);
int FHunlap_a_row(UNLAPINFO *info, int row, int flags);
UNLAPINFO *FHunlap_build_info();
YTILEPLANE *FHunlap_build_row_plane(UNLAPINFO *info, YTILEPLANE *plane);
// Cursor of FHunlap_inst_rows: start it zeroed.
struct FHROWCURSOR {
  YTILE *previous;
  YRECT box;
  int started;
};
int FHunlap_inst_rows(YINST *inst, YTILEPLANE *plane, FHROWCURSOR *cursor);
void FHunlap_inst_pos(YINST *inst, int row, double *lo, double *hi);
void FHunlap_free_row_trees();
void FHunlap_free_info(UNLAPINFO *info);
const char *FHunlap_mode();
double FHunlap_inst_lo(YINST *inst, int along);
double FHunlap_inst_hi(YINST *inst, int along);
double TILE_REL_L(YINST *inst);
double TILE_REL_R(YINST *inst);
void preload_for_fixed_cells();

// ---- Shared by the legalisation units ----
int FHunlap_vertical(const YBLOCK *row);
// The row's ends along it.
double FHunlap_row_lo(const YBLOCK *row);
double FHunlap_row_hi(const YBLOCK *row);
// The instance's lower and upper edge along the row, relative to its centre.
double FHunlap_rel_lo(YINST *inst, const YBLOCK *row);
double FHunlap_rel_hi(YINST *inst, const YBLOCK *row);
// The instance's centre along the row; setting it moves the instance.
double FHunlap_along(const YINST *inst, const YBLOCK *row);
void FHunlap_set_along(YINST *inst, const YBLOCK *row, double centre);
// The row's blocked spans, made on first use.
YINTERVAL *FHunlap_blocked(UNLAPINFO *info, int row);
// Adds a span to the blocked spans of a row that exists.
void FHunlap_block(UNLAPINFO *info, int row, double lo, double hi);
// The data word of the spans legalisation records (interval sets need one).
void *FHunlap_span_mark();
// The spans of a set, in order.
std::vector<std::pair<double, double>> FHunlap_spans(YINTERVAL *set);
int FHunlap_double_height(const YINST *inst);
// The instances of a row tree, in order.
std::vector<YINST *> FHunlap_row_cells(YRBTREE *tree);
// A value snapped up or down on the site grid.
double FHunlap_snap_up(double value);
double FHunlap_snap_down(double value);
// Gate-array design: rows are bounded (RMODE_GATE_ARRAY set).
int FHunlap_gate_array();
// Box edges widened to whole units.
double FHunlap_whole_lo(double value);
double FHunlap_whole_hi(double value);
// The instance's oriented shared box along the row, relative to its
// centre; 0 without a shared boundary.
int FHunlap_shared_span(YINST *inst, const YBLOCK *row, double *lo, double *hi);
int unlap_is_spacer(const YINST *inst);
void FHunlap_resort_row(UNLAPINFO *info, int row);

// Fixed cells, spacers and neighbourhoods.
int FHunlap_restore_fix_placement(UNLAPINFO *info, int row, int flags, double start, double limit, double *out);
void FHunlap_add_rigid_spacers(int flags);
void FHunlap_add_rigid_row_spacers(int row);
YINST *FHunlap_add_spacer(YRBTREE *tree, YMODEL *model, int row, int *count, double left, int fix_type);
int FHunlap_valid_double_height_row(YINST *inst, int row);
void fix_cells_outside_blocks(UNLAPINFO *info);
void unlap_check_neighbourhoods(UNLAPINFO *info, int row);
void unlap_replace_neighbourhoods(UNLAPINFO *info);
void unlap_release_neighbourhoods(UNLAPINFO *info);
// Whether a cell sticks out of its row's ends (gate-array repair).
int unlap_cells_outside(UNLAPINFO *info, int row);

// ---- The icunlap command ----
struct Tcl_Interp;
typedef void *ClientData;
int unlap_func(ClientData client, Tcl_Interp *interp, int argc, const char *argv[]);
// Creates "icunlap" in the interpreter; 0 when done.
int FHunlap_create_command(Tcl_Interp *interp);
