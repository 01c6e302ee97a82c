// The grid router's routing grid: one rectangular array of grid points per
// routing layer, laid on the layer's routing grid, kept in pages of 16 x 16
// points.  Each point records the obstacles and pins near it and the nets
// that use it (three nets with their directions in the point's own flag
// word, every net in the point's net list); gridless geometry hangs off a
// net's record as shared rectangles and via placements.  Every change of a
// net's occupancy made through grAddNet and grRemoveNet is journalled and
// can be undone back to a level mark.
//
// The files of this folder: grid.cpp (the planes, conversions, neighbours,
// down maps, enumeration and release), points.cpp (net lists and the bits
// of a point), vias.cpp (grid vias and the via distance tables),
// legality.cpp (whether a gridded step is legal for a net), viacheck.cpp
// (whether a via at a grid point is legal for a net), setup.cpp
// (building the grid from the design: obstacles, pin areas and ports) and
// journal.cpp (the journal and the occupancy changes), ripup.cpp (taking
// routing out of the grid) and restore.cpp (routing files into the grid and
// the grid's routing back into the real planes).
//
// Grid indices are 1-based (row 0 and column 0 exist in the page layout
// only); lengths are internal units.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "planes.h"

// ---------------------------------------------------------------- point bits

// Slot bits: three slots of seven bits, slot s (1..3) at bit 7 x (s - 1).
constexpr unsigned GRID_NORTH = 0x1;
constexpr unsigned GRID_SOUTH = 0x2;
constexpr unsigned GRID_EAST = 0x4;
constexpr unsigned GRID_WEST = 0x8;
constexpr unsigned GRID_DOWN = 0x10;
constexpr unsigned GRID_UP = 0x20;
constexpr unsigned GRID_GRIDLESS = 0x40;
constexpr unsigned GRID_WIRES = 0xf;
constexpr unsigned GRID_VIAS = 0x30;
constexpr unsigned GRID_SLOT = 0x7f;
// Bits of the whole point.
constexpr unsigned GRID_VIA_BLOCKED = 0x2000000;
constexpr unsigned GRID_OBSTACLE = 0x4000000;
constexpr unsigned GRID_PORT = 0x8000000;
constexpr unsigned GRID_PORT_VIA = 0x10000000;
constexpr unsigned GRID_PIN_AREA = 0x20000000;
constexpr unsigned GRID_PIN_CUT = 0x40000000;
constexpr unsigned GRID_RESTORED = 0x80000000;

// Directions: 0 row + 1, 1 row - 1, 2 column + 1, 3 column - 1, 4 up, 5 down.
enum { GR_NORTH = 0, GR_SOUTH = 1, GR_EAST = 2, GR_WEST = 3, GR_UP = 4, GR_DOWN = 5, GR_TERMINAL = 7 };

// Each wire or via bit of a slot with the direction it leads in and the bit
// the neighbour there holds for the same step back.
struct GridSide {
  unsigned bit;
  int direction;
  unsigned opposite;
};
inline constexpr GridSide kGridSides[] = {{GRID_NORTH, GR_NORTH, GRID_SOUTH}, {GRID_SOUTH, GR_SOUTH, GRID_NORTH},
                                         {GRID_EAST, GR_EAST, GRID_WEST},    {GRID_WEST, GR_WEST, GRID_EAST},
                                         {GRID_DOWN, GR_DOWN, GRID_UP},      {GRID_UP, GR_UP, GRID_DOWN}};

// ---------------------------------------------------------------- records

// One grid point: twelve bytes.  The net list is a pool index (0: none).
struct RGRIDPOINT {
  int32_t serial;  // 1-based over the whole grid, layer by layer
  uint32_t flags;
  uint32_t nets;
};
static_assert(sizeof(RGRIDPOINT) == 12, "a grid point is three 32-bit words");

constexpr int GRID_PAGE = 16;  // points per page side

// One routing layer's grid.
struct RGRID {
  RGRIDPOINT **pages;  // 0-based, page_rows x page_cols, row-major
  RGRIDPOINT *block;   // every page of the layer, in page order
  int page_rows, page_cols;
  int cols, rows;
  double count;  // cols x rows
};

// An integer grid location and a real one.
struct UGRL {
  int layer, row, col;
};
struct RGRL {
  int layer;
  double x, y;
};

// A gridless via placement.
struct GridVia {
  double x, y;
  RouterVia *via;
};

// A gridless rectangle of one point, sharing its rectangle with the nodes of
// the other points it covers (linked in a ring).
struct RGRIDRECTNODE {
  YRECT *rect;
  RGRIDPOINT *point;
  RGRIDRECTNODE *next;
  RGRIDRECTNODE *ring;
};
struct RGRIDVIANODE {
  GridVia *placement;
  RGRIDPOINT *point;
  RGRIDVIANODE *next;
  RGRIDVIANODE *twin;
};

// A net's record at a point: its entry word, its gridless rectangles and vias.
struct RGRIDNET {
  uint32_t word;  // net x 16 + via position - 1
  RGRIDRECTNODE *rects;
  RGRIDVIANODE *vias;
};

// The net records, addressed by 32-bit indices; addresses stay put.
struct GridRecordPool {
  std::vector<RGRIDNET *> chunks;
  std::vector<uint32_t> free;
  uint32_t used = 0;  // indices handed out, 1..used
  RGRIDNET &operator[](uint32_t i) { return chunks[i >> 12][i & 4095]; }
  uint32_t take();
  void give(uint32_t i);
  void clear();
  long bytes() const;
};

// The net lists of the points, in one word array: a list at offset o has the
// header word o (count in bits 0..15, capacity as a power of two in bits
// 16..23, record bits in bits 24..31) and its entries at o + 1 .. o +
// capacity.  An entry is an inline word (net x 16 + via position - 1) or the
// index of a net record; entries beyond the third are always records.
struct GridNetLists {
  std::vector<uint32_t> words{0};
  std::vector<uint32_t> free[32];  // released lists by capacity class
  uint32_t take(int cap_log2);
  void give(uint32_t at);
  void clear();
  long bytes() const;
};

// The grid router's information record.
struct GRIDINFO {
  int pin_count;
  int first_vertical;
  int complex_needed, asymmetric, stacked_cut;
  std::vector<double> x_step, y_step, half_x, half_y;  // 1..nrouting
  std::vector<double> serial_base;  // 1..nrouting: point count of the layers below
  YRECT boundary;                   // the routing boundary the grid covers
  GridNetLists lists;
  GridRecordPool records;
  int rect_pool, via_pool, rect_node_pool, via_node_pool;  // block pools
  // Down maps: per layer (1..nrouting) the serial of the point below whose
  // move up lands on each point of the layer, indexed from 1 by the serial
  // less the layer's base; empty when the layer has no map.
  std::vector<std::vector<int32_t>> down_maps;
  std::vector<std::unordered_set<const RGRIDPOINT *>> illegal;  // per layer, empty vector when none
  // Via distance tables, keyed by the texts "%d|%d|%s" and "%d|%s".
  std::unordered_map<std::string, int> via_pair_steps, cut_pair_steps, via_step_max, wire_via_steps, wire_via_max,
      complex_pairs;
  // The largest cut distance of complex_pairs: the path's vias farther
  // than it from a complex via never conflict with it.
  double complex_reach = 0;
  bool has_cut_pair_table, has_via_step_table;
  // The wire-via tables by number, for the checks of every search step:
  // per layer the maxima in x and y, and per layer and via index the steps.
  std::vector<std::array<int, 2>> wire_via_max_n;
  std::vector<std::vector<std::array<int, 2>>> wire_via_steps_n;
  // The via step maxima by via index: lower layer x and y, upper x and y.
  std::vector<std::array<int, 4>> via_step_max_n;
  // The via-pair steps and the complex pairs' cut distances by number:
  // entry (a x (nvias + 1) + b) x 6 + side x 3 + axis (side 0 lower, 1
  // upper; axis 0 x, 1 y, 2 diagonal) of the via-pair steps, and (i x
  // (nvias + 1) + j) x 2 + axis of the complex pairs (i <= j); indices
  // outside 0..nvias have none.
  int via_index_count = 0;
  std::vector<int> via_pair_steps_n, complex_pairs_n;
};
extern GRIDINFO *ginfoG;
extern RGRID **rgridG;  // 1..nrouting, null without a grid

// ---------------------------------------------------------------- the grid

// Builds the planes over the grid's boundary, with the layer grids moved
// onto it, the via tables and the down maps; no obstacles or ports yet.  A grid larger than the memory
// available is refused before anything is allocated or moved: answers 0
// with the error, 1 when the grid was built.
int rgridBuildPlanes(const YRECT &boundary);
// The bytes the points and page tables of a grid over the boundary would
// take, and the layer, rows and columns of the largest layer.
double rgridPlannedBytes(const YRECT &boundary, int *layer, int *rows, int *cols);
void rgridFree();
int rgridMaxCols(int layer);
int rgridMaxRows(int layer);
int grGridBoundary(int layer, int *col1, int *row1, int *col2, int *row2);
// The point of a location inside the grid.
inline RGRIDPOINT *rgridGetGrid(const UGRL *u) {
  RGRID *g = rgridG[u->layer];
  return g->pages[(u->row >> 4) * g->page_cols + (u->col >> 4)] + ((u->row & 15) << 4) + (u->col & 15);
}
// The point of a location, or null outside the grid.
inline RGRIDPOINT *rgridExists(const UGRL *u) {
  if (!rgridG || u->layer < 1 || u->layer > router_tech()->nrouting) return nullptr;
  RGRID *g = rgridG[u->layer];
  if (u->row < 1 || u->row > g->rows || u->col < 1 || u->col > g->cols) return nullptr;
  return rgridGetGrid(u);
}
int rgridLegal(const UGRL *g, int verbose);
inline RGRL ugrl2rgrl(const UGRL *u) {
  const YGRID *g = &router_tech()->layer_grids[u->layer];
  return {u->layer, g->xoffset + u->col * g->xpitch, g->yoffset + u->row * g->ypitch};
}
UGRL rgrl2ugrl(RGRL r);
UGRL rgrl2ugrl_op(RGRL r, int rounding);  // 1 up, 2 down, else nearest
// Calls visit(point) for every grid point of the layer whose
// location lies in the rectangle (edges included), columns outer and rows
// inner.
template <class Visit>
void rgrid_points_in(int layer, const YRECT &r, Visit visit) {
  UGRL lo = rgrl2ugrl_op({layer, r.x1, r.y1}, 2), hi = rgrl2ugrl_op({layer, r.x2, r.y2}, 1);
  for (int col = lo.col; col <= hi.col; col++)
    for (int row = lo.row; row <= hi.row; row++) {
      UGRL u{layer, row, col};
      RGRIDPOINT *p = rgridExists(&u);
      if (!p) continue;
      RGRL at = ugrl2rgrl(&u);
      if (at.x >= r.x1 && at.x <= r.x2 && at.y >= r.y1 && at.y <= r.y2) visit(p);
    }
}
UGRL rgrid2ugrl(const RGRIDPOINT *p);
UGRL serial2ugrl(long serial);
int rgrid2layer(const RGRIDPOINT *p);
UGRL *rgridLayerUp(UGRL *g);
UGRL *rgridLayerDown(UGRL *g);
UGRL *rgridAdjUgrl(const UGRL *source, UGRL *dest, int direction);
RGRIDPOINT *rgrid_rect_find_grid(const YRECT *rect, int layer);
typedef void (*RGRID_ENUM_FUNC)(RGRIDPOINT *p, long serial, const UGRL *g, void *data);
void rgridEnumerate(RGRID_ENUM_FUNC func, void *data);
RGRIDPOINT *rgrid_enumerate(int layer, RGRIDPOINT *previous);
long rgridCountMarks(const int *net);
// The grid half width of the technology (internal units): the half size of
// a grid point's square and the tolerance of placements on the grid.
inline double grid_half_width() { return 1.0; }
// The layer grid of a routing layer (1..nrouting) in the technology record.
YGRID *layer_grid(int layer);
// Bytes the grid holds: points, page tables, net lists, records and down maps.
double rgridBytes();

// Grid extraction: mode 0 gives every layer its technology pitch and the
// offset on which most pin positions fall; mode 1 keeps the layers' steps
// and sets their offsets, `layer` (0: all) first and alone sampled.
void grid_extraction(int mode, int layer);
// A coordinate's column or row on a layer's grid, after snapping it up (1),
// down (2), to the nearest line (3) or not at all.
int x2grid(double x, int layer, int rounding);
int y2grid(double y, int layer, int rounding);

// ---------------------------------------------------------------- occupancy

void *rgridPointSetBits(RGRIDPOINT *p, unsigned bits, int net, void *object);
int rgridPointClrBits(RGRIDPOINT *p, unsigned bits, int net, void *object, int propagate);
void rgridPointRestoreBits(RGRIDPOINT *p, int net);
int rgridPointCount(const RGRIDPOINT *p);     // net-list entries in use
int rgridPointCapacity(const RGRIDPOINT *p);  // entries the list holds, 0 without a list
int rgridPointGetNet(const RGRIDPOINT *p, int entry);
unsigned rgridPointGetNetBits(const RGRIDPOINT *p, int entry);
RGRIDNET *rgridPointGetGridless(const RGRIDPOINT *p, int entry);
unsigned rgridPointContainsNet(const RGRIDPOINT *p, int net, RGRIDNET **record);
int rgridPointContainsNetIndex(const RGRIDPOINT *p, int net);
int rgridDirection(const RGRIDPOINT *p, const RGRIDPOINT *q);
void rgridPointFree(RGRIDPOINT *p, int flag);
// A gridless rectangle or via placement from the grid's pools.
YRECT *grid_rect_copy(const YRECT &r);
GridVia *grid_via_copy(const GridVia &v);

// ---------------------------------------------------------------- vias

void rgridPointSetVia(RGRIDPOINT *p, int entry, RouterVia *via);
int rgridViaIndex(const RGRIDPOINT *p, int entry);
RouterVia *rgridGetVia(RGRIDPOINT *p, const UGRL *g, int side, int *net);
void grLayerBloat(int layer, double *x, double *y, int spacing);
void rgridViaTablesInit();
// A via's pad on one of its two layers; null on any other.
const ViaRectangle *via_pad_on(const RouterVia *v, int layer);
// A value of a via distance table; 0 when the key is absent.
int grid_table(const std::unordered_map<std::string, int> &table, const std::string &key);

// ---------------------------------------------------------------- legality

// The search state and its nodes (search.h): the legality checks read the
// net, the rip-up and skip flags, the banned nets and the node being
// expanded.
struct ASTAR;
struct ASTARNODE;
constexpr unsigned GRID_LEGAL = 0x80000000;
constexpr unsigned GRID_HARD = 0x3f800000;
// A layer change is judged for `via`, or the first via up from the lower
// layer when it is null.
unsigned rgridPointLegal(ASTAR *state, const UGRL *source, const UGRL *target, RouterVia *via = nullptr);
unsigned rgridOtherNetsCheck(ASTAR *state, const RGRIDPOINT *p);
// Whether a net is another than the route's (nor equivalent to it in the
// equivalent-net mode), and whether the route must not disturb it.
bool grid_other_net(const ASTAR *state, int net);
bool grid_banned(const ASTAR *state, int net);
// A tile of no net: an obstacle, a keepin or a pin of net 0.
bool grid_no_net(const TILEDATA *d);
unsigned rgridWireViaCheck(ASTAR *state, const UGRL *g);
// The wire piece of a planar step, grown by the half wire width less the
// epsilon (not past an end on a port), and whether it meets a tile of no
// net within a step of the target or comes within spacing of another net's
// pin (the pins-only layers also need a pin of the route's net).
YRECT gridProposeRoute(const UGRL *s, const UGRL *t, int direction);
// Raises the layer's largest pin spacing by what a pin's port asks on its
// four sides; a port asking more than the layer's plain spacing switches on
// the wide-pin checks (VMODE_WIDE_PINS).
void grRecordPinSpacing(int layer, const YRECT &port, int net);
// Records the pin spacing of the ports of an instance's model pins that no
// net uses, which the grid keeps as obstacles; set by the driver, which
// reads the design (none: those ports are not recorded).
extern void (*grid_unused_portsG)(YINST *inst);
int rgridObstacleCheck(const YRECT &piece, const UGRL *t, ASTAR *state = nullptr);
int rgridPinAreaCheck(ASTAR *state, const YRECT &piece, const UGRL *t);

// The grid locations of the conflicts the via checks found, for rip-up,
// with their codes: 1 and 2 shapes above and below, 4 and 8 right and left,
// 2048, 4096, 8192 and 0x4000 vias too close above, below, right and left.
// Both arrays are 1-based; the first 19 entries live in the record.
struct GRIDERROR {
  UGRL *locations;
  int *codes;
  int count, capacity;
  UGRL inline_locations[20];
  int inline_codes[20];
  std::vector<UGRL> heap_locations;
  std::vector<int> heap_codes;
};
void init_grid_error(GRIDERROR *err);
void free_grid_error(GRIDERROR *err);
void grid_error_add(GRIDERROR *err, const UGRL &u, int code);
// The result word of via v at the real location `at` seen from grid
// location g on its upper (side GRID_UP) or lower (GRID_DOWN) layer;
// conflicts at other points are recorded in `err` when it is given.
unsigned rgridViaCheck(ASTAR *state, RouterVia *v, RGRL at, const UGRL *g, int side, GRIDERROR *err);

// ---------------------------------------------------------------- set-up

// Builds the whole grid over the routing boundary grown by ten pitches of
// routing layer 1: planes, via tables, down maps, obstacles and pin areas,
// the ports of the instances, and the journal.  0 when it was refused.
int rgridInit(const YRECT &boundary);
void rgridMapObstacles();
void grAddInstToGrid(YINST *inst);
void grCreateGoalPorts(YINST *inst, YGPIN *pin);

// ---------------------------------------------------------------- journal

struct GRIDJOURNAL;
GRIDJOURNAL *grBackTraceInit();
void grBackTraceFree();
void grBackTraceEnable();
void grBackTraceDisable();
int grBackTraceSet();
void grBackTraceRestore(int level);
void grBackTraceFlush(int level);
// Empties the journal: its entries name points of a grid about to go.
void grBackTraceForget();
int grBackTracePosition();
int grBackTraceLevel();
int grBackTraceCapacity();
void *grAddNet(RGRIDPOINT *p, unsigned bits, int net, void *gridless, RouterVia *via);
int grRemoveNet(RGRIDPOINT *p, unsigned bits, int net, void *gridless, RouterVia *via);
int grRemoveEntireGrid(RGRIDPOINT *p, unsigned bits, int net);
void grAddGridlessGrids(RGRIDPOINT *p, unsigned bits, int net, const YRECT *rect);
void grRestoreGridlessVia(RGRIDPOINT *p, RouterVia *via, int net, double x, double y);
int utilTouching(const YRECT *a, const YRECT *b);

// ---------------------------------------------------------------- rip-up (ripup.cpp)

// Takes a net's routing out of the grid: all of it when `area` is null or
// the whole-plane box, else what lies on the grid lines inside it.  1
// without a grid, else 0.
int grRipupNet(int net, int other, int mode, int one, int flags, void *area);
// Takes a net (0: every net) off the grid lines inside the area on one
// routing layer.
void grDeleteArea(int net, const YRECT *area, int layer);

// ---------------------------------------------------------------- the engine interface (net_route.cpp, negotiation.cpp)

struct ILLEGAL;
struct YGPIN;
struct YHASH;
struct YNET;
// A net routed whole (1 when all its pins are connected), its unconnected
// groups less one, its groups as real-plane tiles, and every net routed by
// negotiation: the grid modes' routing slots.
int grNetRoute(int net, int ripup_level, RouteList *undo, unsigned *banned, ILLEGAL *illegal, int commit,
               unsigned route_flags, YGPIN *source, YGPIN *trunk_target);
int grNetUnconnectedPins(int net, int use_equivalents);
YHASH *grTraceNetRoutes(YNET *net, int index, int *missing, int trace_flags);
int grGlobalDetailRouter(int max_attempts, int keep_conflicts);

// ---------------------------------------------------------------- restore (restore.cpp)

// A routing file's routing into the grid: the grid freed when the file
// starts and built again (only when one existed) before its routing
// arrives; each rectangle marks the points it covers as restored for its
// net (with `fallback`, the nearest point when it covers none and the net
// covers that point's square); each via becomes bits at the point within
// the grid half width, else a gridless via; then the points are joined,
// the metal they explain is cut out of the real planes and the rest is
// attached as gridless rectangles.
// The routing of the real planes (the prerouting) into the grid, as a
// routing file's, the grid first built again with `rebuild`.
void convert_to_grid(int rebuild);
void grRestoreFree(int all);
// Every net's grid routing made routing tiles and vias, the grid freed and
// the contours rebuilt.
void rgrid_convert_to_tiles();
void grRestoreInit();
void grConvertGeom(YRECT *rect, int layer, int net, int fallback);
void grRestoreVia(RouterVia *via, double x, double y, int net);
void grConvertToGrid();
// The same, with what it cut out of the real planes drawn again from the
// grid, so that the commands reading the planes see the whole routing.
void grConvertToGridKeepingPlanes();
