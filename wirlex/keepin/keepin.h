// Keepins and keepouts: the one list of regions that constrain routing.
// Fences (keepins) become walls that routes may not cross; keepouts block
// their area, or with the inverse option everything of the die outside it.
// The list is shared by the keep-area commands, the virtual channel, the
// routing-file reader and writer.
#pragma once
#include <vector>

#include "planes.h"

// A region's outline: 1-based coordinate vectors of n points.
struct KeepinOutline {
  double *x;
  double *y;
  int n;
};

// KEEPIN::options bits.
constexpr int KEEPIN_MADE = 0x1;     // set on every entry of keepin_add
constexpr int KEEPIN_INVERSE = 0x8;  // keepouts: the area outside is blocked
constexpr int KEEPIN_ADJUST_PINS = 0x10;
// KEEPIN::shape.
constexpr int KEEPIN_FENCE = 0;
constexpr int KEEPIN_KEEPOUT = 1;
constexpr int KEEPIN_BOTH = 2;  // add_keepins_op: either shape
// Operations on the planes.
enum { KEEPIN_OP_REMOVE = 0, KEEPIN_OP_ADD = 1, KEEPIN_OP_CONTOURS = 2 };

struct KEEPIN {
  KeepinOutline *outline;
  KEEPIN *next;
  short layer;    // routing index; 0: every routing layer
  short options;  // KEEPIN_* bits
  int shape;      // KEEPIN_FENCE or KEEPIN_KEEPOUT
  int is_virtual; // 1: a keepin of the virtual channel
};

extern KEEPIN *keepinsG;  // newest first

// x and y are 1-based; two points are opposite corners of a rectangle.
// Null when the outline checker rejects an edge (reported under `context`).
KEEPIN *keepin_add(double *x, double *y, int n, int layer, int shape, const char *context = "keepin_add");
double keepin_dist(double x, double y, KEEPIN *keepin);
// words[0] a layer ("all", a name or a number), words[1..n-1] coordinates
// in user units; mode 4 matches the points in order, any other mode takes
// the entry nearest the first point.
KEEPIN *keepin_find(int n, const char *const *words, int shape, int mode);
// The given non-virtual entry, or every non-virtual one for null.
void remove_keepins(KEEPIN *keepin);
void add_keepins_op(int op, KEEPIN *keepin, int shape);
void add_keepins();
// The maze router's area keepins.
void add_max_keepins();
void virtual_keepin_database(KEEPIN *keepin, int op);
// Unlinks and releases every virtual entry, the planes untouched.
void free_virtual_keepins();
// Sets the keepins-added flag when value >= 0; answers it.
int keepins_added(int value);

// The rectangles of an entry's outline; empty (after the cutter's report)
// when the outline is no rectilinear polygon.
std::vector<YRECT> keepin_area_rects(const KEEPIN *k);
// The walls of a fence's edges (edges the checker rejects give none).
std::vector<YRECT> keepin_fence_walls(const KEEPIN *k);
void keepin_tile_op(int op, int layer, YRECT *rect, int net, int flags);
// The wall of the fence edge a-b with the outline checker's direction code;
// 0 for a code it does not know.
int keepin_edge_wall(YRECT *wall, const double a[2], const double b[2], int code, int four_points);
void pin_bloat_margins(int layer, YRECT *margins);
void epstile_create_back_all(int mode, int layer, YRECT *rect, int net, int flags);
