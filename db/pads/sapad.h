// Pad placement around the core: the core, pad-ring and die rectangles, the
// pad mode word and the settings that the constraints file and the pad
// commands give before placement.
#pragma once
#include <utility>
#include <vector>

// Rectangles are four doubles in the order left, right, bottom, top
// (database units).
extern double SAcoreG[4];
extern double SApadringG[4];
extern double SAdieG[4];
extern double SAchipaspectG;       // chip aspect ratio
extern double SAmin_pad_spacingG;  // minimum gap between pads; negative: derive it
extern int SApad_modeG;
extern int SApadalignG;    // 0 none, 1 centre, 2 inside
extern int SApadspacingG;  // spacing method, SAPAD_SPACING_*

// Pad mode bits.
constexpr int SAPAD_CORE_GIVEN = 0x1;
constexpr int SAPAD_RING_GIVEN = 0x2;
constexpr int SAPAD_DIE_GIVEN = 0x4;
constexpr int SAPAD_CONTIGUOUS_GROUPS = 0x8;
constexpr int SAPAD_RETAIN_SIDES = 0x10;
constexpr int SAPAD_ALLOW_OVERLAP = 0x20;
constexpr int SAPAD_NO_CORNERS = 0x40;
constexpr int SAPAD_ORDER_BY_POSITION = 0x80;
constexpr int SAPAD_OPTIMAL_SLOTS = 0x800;

// Rectangle kinds of SApad_core.
enum { SAPAD_CORE = 0, SAPAD_RING = 1, SAPAD_DIE = 2 };

// Pad spacing methods.
enum {
  SAPAD_SPACING_NONE = 0,
  SAPAD_SPACING_UNIFORM = 1,
  SAPAD_SPACING_VARIABLE = 2,
  SAPAD_SPACING_ABUT = 3,
  SAPAD_SPACING_EXACT = 4,
  SAPAD_SPACING_RELATIVE = 5,
  SAPAD_SPACING_ADJUST_SIDE = 6,
};

void SApad_core(double left, double bottom, double right, double top, int which);
void SApad_aspect(double ratio);
double SApad_min_padspace(double spacing);
void SApad_init_cons();
// 0 when the word names a method, else 1 (the method becomes uniform).
int SApad_method(const char *word);

// ---- Placement of the pad ring ----
struct YPAD;
struct YGPIN;
struct YGRID;

// Bits of a pad's flag byte as placement reads them: a placed pad (an exact
// position), one ordered as a unit, an exact pad (a position relative to its
// side) and one that needs the dynamic programme (a group member).
constexpr int SAPAD_PLACED = 0x01;
constexpr int SAPAD_UNIT = 0x02;
constexpr int SAPAD_FIXED = 0x04;
constexpr int SAPAD_EXACT = 0x40;
constexpr int SAPAD_DP = 0x80;
// Grouping kinds (YPAD::membership).
enum { SAPAD_FREE = 0, SAPAD_MEMBER = 1, SAPAD_SUBGROUP = 2, SAPAD_TOPGROUP = 3 };
// Sides.
enum { SAPAD_NOSIDE = 0, SAPAD_LEFT = 1, SAPAD_TOP = 2, SAPAD_RIGHT = 3, SAPAD_BOTTOM = 4 };

// The area hook: kind 0 asks for the core, 1 for the pad ring; it fills
// left, bottom, right, top and answers non-zero when it gave an area.
typedef int (*SAPAD_AREAFUNC)(int kind, double *left, double *bottom, double *right, double *top, int mode);
// The pin hook: the position of an instance pin; with move set the pin is
// moved along with its pad instance.
typedef void (*SAPAD_PINFUNC)(YGPIN *pin, double *x, double *y, int move, int mode);

extern double SAcore_to_padspaceG[4];  // left, right, bottom, top
extern double SAperdimG[2];            // usable length of the horizontal and of the vertical sides
extern int SApad_pruneG;               // partial solutions kept per pad (1000 when 0)
extern YPAD **SApadarrayG;             // 1-based: every pad and pad group
extern YPAD **SAsortarrayG;
extern int SAtotalpadsG;
extern YPAD **SAplacearrayG;           // 1-based: the pads, numpadsG of them, in placement order

void SApad_init(SAPAD_AREAFUNC area, SAPAD_PINFUNC pin);
// Places every pad; 1 when the core or the ring is degenerate and nothing
// was moved, else 0.
int SApad_place(int mode);
void SApad_determine_areas(int mode);
void SApad_determine_padside(int all);
void SApad_calc_die();
void SApad_keepout_region(int side, double from, double to);
void SApad_keepouts_clear();
void SApad_retain_side(int on);
void SApad_sort();
void SApad_align(SAPAD_PINFUNC pin, int mode);
void SApad_constraints(YPAD *pad, int side, double *from, double *to, int *has_range, double *start, double *end);
void SApad_orient();
void SApad_dimension(SAPAD_PINFUNC pin, int mode);
void SApad_dim_pad(YPAD *pad, double x, double y);
void SApad_grid_init(double xstep, double xorigin, double ystep, double yorigin);
int SApad_grid_values(double *xstep, double *xorigin, double *ystep, double *yorigin);
void SApad_grid_closest(YPAD *pad, double *x, double *y, int side);

// ---- Shared by the placement units ----
// The side's orientation code.
int SApad_side_orient(int side);
// 1 for the horizontal sides (top, bottom), whose positions are x.
int SApad_horizontal(int side);
// The usable extent along the side: the core's with mode bit 0x40, else the ring's.
void SApad_side_extent(int side, double *low, double *high);
// 1 when the pad may go to the side.
int SApad_allowed(const YPAD *pad, int side);
// A placed or exact pad keeps its position.
int SApad_fixed_place(const YPAD *pad);
// Snaps a position along the pad's side on the pad grid (up, down or to the
// nearest line), through the reference point of the general grid.
double SApad_snap(const YPAD *pad, int side, double pos, int how);
enum { SAPAD_SNAP_UP = 1, SAPAD_SNAP_DOWN = 2, SAPAD_SNAP_NEAREST = 3 };
// The pad grid, null when none.
YGRID *SApad_grid();
// The grid step along the side's axis, 0 without a pad grid.
double SApad_grid_step(int side);
// The pad's cost at a position along its side: for each net, the nearest
// pin that is not on a pad, in Manhattan distance from the pad's point on
// the ring line; -1 where the pad may not sit.
double SApad_cost_at(YPAD *pad, int side, double pos, int mode);
// The pin hook given to SApad_init.
SAPAD_PINFUNC SApad_pin_hook();
// The keepout intervals of a side, sorted and merged.
const std::vector<std::pair<double, double>> &SApad_side_keepouts(int side);
// Optimal slots for the pads placearray[first..last] of a side; 0 when set.
int SApad_slot_assignment(int side, int first, int last, int mode);
// Name of a pad or group.
const char *SApad_name(const YPAD *pad);
