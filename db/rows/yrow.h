// The row database: placement rows (blocks) of a standard-cell design,
// masks that cut or reclassify them, super rows of side-by-side rows, site
// definitions, site rows and routing track sets.  One set per process, filled
// by the Yblk_* builders in file order: Yblk_rows, then each row with its
// options, then the masks, then Yblk_end.
#pragma once
#include <vector>

struct YBLKEXCEPT {  // an interval along a row where nothing may be placed
  double low, high;
  YBLKEXCEPT *next;
};

struct YBLKMASK {
  double x1, y1, x2, y2;
  int cls;
  int applied;
  YBLKMASK *next;
};

// Bits of YBLOCK::flags.
constexpr unsigned YBLK_ALIGN_MASK = 0xf;
constexpr unsigned YBLK_HALF_HEIGHT = 1u << 5;
constexpr unsigned YBLK_DOUBLE_HEIGHT = 1u << 6;
constexpr unsigned YBLK_LENGTH_FIXED = 1u << 8;
constexpr unsigned YBLK_IGNORE_LENGTH = 1u << 9;
constexpr unsigned YBLK_MIRROR_GIVEN = 1u << 10;
constexpr unsigned YBLK_PEDESTAL = 1u << 11;
constexpr int YBLK_LAYER_SHIFT = 12;  // bits 12-31: alignment layer id
// Bits of YBLOCK::orient.
constexpr short YBLK_MIRRORED = 1;
constexpr short YBLK_VERTICAL = 4;

enum {
  YBLK_ALIGN_NONE = 0,
  YBLK_ALIGN_CENTER = 1,
  YBLK_ALIGN_BOTTOM = 2,
  YBLK_ALIGN_TOP = 3,
  YBLK_ALIGN_OFFSET = 4,
  YBLK_ALIGN_SUPPLY_PINS = 5,
};

struct YBLOCK {
  double left, right, bottom, top;
  double length;        // along the row
  double height;        // across the row
  double cx, cy;
  double first_length;  // as defined or cut by a mask
  double cap_below;     // capacity type 1
  double cap_above;     // type 2
  double channel_below; // type 3, -1 when not given
  double channel_above; // type 4, -1 when not given
  double pedestal_offset;
  YBLKEXCEPT *except;
  char *supply;
  unsigned *altclass;   // (class limit / 32) + 1 words, or null
  int row;              // position in barrayG
  int user;             // position in ubarrayG
  int super;            // index in sarrayG
  short cls;
  short orient;
  unsigned flags;
  double reference;  // reference line of an offset or supply-pin row (row positions)
  double rail_gap;   // inner gap of the supply rails the reference was taken from
  int pseudo_inst;   // index in instarrayG of the row's pseudo instance, 0 for none
};

struct YSUPERROW {
  YBLOCK **rows;  // 0-based member list
  int count;
};

struct YSITEDEF {
  char *name;
  double height;
  double width;
  int type;            // 2 standard, 128 hard cell, 8192 pad
  char orient[8];      // allowed orientations
};

struct YSITE {
  YSITEDEF *def;
  double x, y;
  double step_x, step_y;
  YSITE *next;
  int count_x;  // DO
  int count_y;  // BY
  int orient;
};

struct YTRACK {
  double x1, y1, x2, y2;  // the first track
  double step;
  int *layers;            // 1-based, element 0 the count
  YTRACK *next;
  int count;
};

// Bit of YBLOCK::flags: the reference line of the row is computed.
constexpr unsigned YBLK_REFERENCE_VALID = 1u << 4;
// Bit of YBLOCK::flags: the extent is the box of the instances in the row.
constexpr unsigned YBLK_BOUNDS_COMPUTED = 1u << 7;

extern YBLOCK **barrayG;   // 1..numRowsG
// Row legalisation's per-row instance trees (1..numRowsG, in order along
// the row), null outside legalisation.
extern struct YRBTREE **row_treesG;
extern int numRowsG;
extern YBLOCK **ubarrayG;  // the rows as given (sorted, before masks)
extern int userRowsG;
extern YSUPERROW *sarrayG;  // 1..superRowsG
extern int superRowsG;
extern double total_row_lengthG;
extern YSITE *Ysite_listG;
extern YTRACK *Ytrack_listG;

// ---- Building rows ----
void Yblk_init();
void Yblk_rows(int n);
YBLOCK *Yblk_newrow(double x1, double y1, double x2, double y2, int vertical);
YBLOCK *Yblk_addrow(double x1, double y1, double x2, double y2, int vertical);
YBLOCK *Yblk_pedestal(double x1, double y1, double x2, double y2);
void Yblk_pedestal_offset(double offset);
int Yblk_pedestal_maintain(int v);
void Yblk_set_halfheight();
int Yblk_halfheight();
void Yblk_set_doubleheight();
void Yblk_mirror();
void Yblk_length_fixed(int v);
void Yblk_ignore_length(int v);
void Yblk_capacity(double value, int type);
void Yblk_align(int type);
void Yblk_align_layer(const char *name);
void Yblk_align_layerid(int id);
void Yblk_class(int n);
void Yblk_altclass(int n);
void Yblk_supply(const char *name);
int Yblk_cur_block(int p);
void Yblk_except(YBLOCK *row, double low, double high);
void Yblk_mask(int cls, double x1, double y1, double x2, double y2);
int Yblk_mask_exceptions(int v);
// Drops every mask (they outlive Yblk_free); for starting a new design.
void Yblk_mask_free();
void Yblk_end();
int Yblk_delete_row(int row);
// A copy of the row from the row pool that owns its own lists.
YBLOCK *Yblk_copy_row(const YBLOCK *row);
void Yblk_free();

// ---- Queries ----
int Yblk_update_barray();
double Yblk_calc_rowsep(int recompute);
void Yblk_buildsuper_mtype(int t);
int Yblk_match(const unsigned *a, const unsigned *b);
int Yblk_find_row(double x, double y, int exact);
const char *Yblk_align_type(int type);

// ---- Sites and tracks ----
YSITEDEF *Yblk_sitedef_init(const char *name);
void Yblk_sitedef_type(const char *word);
void Yblk_sitedef_boundary(double width, double height);
void Yblk_sitedef_orient(int code);
YSITEDEF *Yblk_sitedef_find(const char *name);
YSITEDEF *Yblk_sitedef_enum(int first);
void Yblk_site(const char *name, double x, double y, int orient, int count_x, int count_y, double step_x,
               double step_y);
YTRACK *Yblk_track_init();
// Releases the site rows and the track sets (Ysite_listG, Ytrack_listG).
void Yblk_sites_free();
void Yblk_track_layer(int id);

void Yblk_track_data(YTRACK *track, double x1, double y1, double x2, double y2, double count, double step);

// ---- Site spans: the rows of a gate array with sites ----
// One placed site.
struct SITECELL {
  double x, y;  // lower left corner
  int zero;
  YSITEDEF *def;
  int index;    // position (1-based) in its row's table, or in table 0
  int orient;
};
// Table m (1..numRowsG): the sites of row m in ascending x, entries
// 1..sites_countG[m] with a null entry after the last; table 0 the sites
// of the site rows that are not core site rows.
extern std::vector<std::vector<SITECELL *>> sitesG;
extern std::vector<int> sites_countG;
void Ysites_cspan(const YSITE *site, double *x, double *y, double *x_end, double *y_end);
void Ysites_bound(const SITECELL *site, double *x, double *y, double *x_end, double *y_end);
// Splits stacked core site rows, makes one row of each band of core site
// rows and fills the site tables; 1 (and nothing built) without a core
// site row.
int Ysites_build();
