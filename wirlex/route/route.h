// Routing in the router's planes: restoring routing from a routing file,
// laying centerline segments as wire and via tiles, routing snapshots,
// rip-up with the contour repaint, switchbox plane sets with symmetric
// routes, and the required pin areas.
#pragma once
#include <utility>
#include <vector>

#include "planes.h"
#include "records.h"

struct YHASH;
struct YRBTREE;
struct ClSegment;
struct YINTERVAL;
struct SASYMNET;

// ---------------------------------------------------------------- neighbours

// The pin tiles of one router pin as this area sees them: tile 1 is the one
// the pin is found by; tiles 2..searched are searched for the other pins;
// tiles 2..extra are the extra tiles of a net's first pin.
struct RoutePin {
  const PinTile *tiles;  // 1-based
  int ntiles;
  int searched;
  int extra;
};

// A node of the maze search's path, as the centerline pass reads it: the
// stretch of free space on one layer, or a via node between two layers.
constexpr int CLNODE_VIA = 0x1, CLNODE_STACK = 0x2, CLNODE_SECOND_VIA = 0x4;
struct ClPathNode {
  ClPathNode *next;
  YTILE *tile;  // the contour tile
  int layer;
  YRECT area;       // the search area
  YRECT via_area;   // a via node's area
  YRECT via_area2;  // its second via rectangle (CLNODE_SECOND_VIA)
  RouterVia *via;
  int search_value;
  int search_flags;  // NO_JOG 0x8000 / 0x8004, PIN 0x100
  double xlo, xhi, ylo, yhi;  // the node's own coordinate ranges
  unsigned char kind;         // CLNODE_*
};

// What the other areas of the router give this one, as replaceable slots.
// A null slot is skipped.  The defaults (route_neighbours_default) work on
// the instance pins of the design input; route_neighbours_program binds the
// program's router pins, keep-ins, contour bloat and area tracer; the
// engines still to come fill the rest.
struct RouteNeighbours {
  // Router pins and keep-ins.
  int (*net_pins)(int net, RoutePin *out, int max);  // pins of a net, at most max; the count
  YTILE *(*find_gpin_tile)(int kind, int net, int pin);  // the tile a pin (1..) is found by
  void (*restore_pin)(int net, int pin, int mode);
  void (*remove_keepins)();
  // A keep-in record (0 fence, 1 keep-out) of n points (0-based vectors).
  void (*add_keepin)(const double *xs, const double *ys, int n, int layer, int kind);
  void (*virtual_pin_assignment)();
  void (*pin_width_check)();
  void (*update_net_bbox)();
  int (*add_pins_to_array)(YINST *inst);  // non-zero: the pins cannot be assigned
  void (*clean_tmp_database)(int which);
  // The maze router.
  void (*tiledata_routing_init)(int a, int b);
  // The connected groups of a net's real-plane tiles reached from its pins:
  // `groups` receives a vector of hashes (tile -> tile) the caller frees
  // with Ymalloc_free and Yhash_free; answers the group count.
  int (*trace_net_routes)(int net, YHASH ***groups);
  // Narrows a net's traced tiles (tile -> tile) to those of the area.
  void (*trace_net_area)(YTILE *first, YTILE **targets, int net, YRECT *area, YHASH *traced, int flags);
  YTILEPLANE **(*illegal_planes)();  // per routing layer, or null
  YTILEPLANE *(*cost_areas)();
  // The maze search from source to target goals (trees of GOAL records),
  // answered as the path's centerline segments, or null.
  ClSegment *(*mz_search)(int net, YRBTREE *sources, YRBTREE *targets, int flags);
  // Narrows an area to the edge it shares with a path end node's tile.
  void (*find_common_edge)(const ClPathNode *node, YRECT *area);
  // The contours: a committed net bloated into the contour planes.
  void (*bloat_net)(int net, int a, int b);
  // Verification and the channel router.
  void (*verify_keepouts)();
  void (*drc_database_clean)();
  int (*contract_netlist)(int feeds);  // 0 done, 1 refused (nothing changed)
  int (*notch_check_dsn_rule)(int layer, YRECT *rect, int net);  // 1 clear, 0 violation
  // The pairs of nets to move apart once the notches are filled as the
  // routing file will have them: {net of wide metal, net too close to it},
  // {net, other net too close by the different-net rules}, {net, net} for
  // cuts of one net against its same-net via rules, {0, net with a
  // diagonal neck}, a pin counting as net 0; the fill is undone unless
  // `keep_fill`.
  std::vector<std::pair<int, int>> (*nets_to_reroute_once_filled)(int keep_fill);
  void (*repaint_compaction)();
  // The grid router (router modes other than 1).
  void (*gr_restore_init)();
  void (*gr_restore_free)(int all);
  void (*gr_restore_via)(RouterVia *via, double x, double y, int net);
  void (*gr_convert_geom)(YRECT *rect, int layer, int net, int mode);
  void (*gr_convert_to_grid)();
};
extern RouteNeighbours route_neighboursG;
// The design input's drawing of an instance into the planes (its pins,
// keepouts and unused pins), which the routing restore and the switchboxes
// redraw instances with; bound by the design input when it reads a design,
// null before.
extern void (*draw_instG)(int planes, YINST *inst, int existing, int derive);
extern void (*redraw_instG)(YINST *inst, double old_x, double old_y, int old_orient, int force, int clear);
// Every slot back to its default (the pin slots) or null.
void route_neighbours_default();
// Binds the slots of the router pins, keep-ins, contour bloat and area
// tracer to the program's own (called when the contour engine is bound).
void route_neighbours_program();

// The repaint type a net was last ripped up with (set by rip-up and by the
// centerline writer).
int net_repaint_type(int net);
void set_net_repaint_type(int net, int type);

// A net not to be ripped up: the one mark the net commands and the
// constraint store set (icnet priority ... noripup, NORIPUP).
inline bool net_ripup_off(const RouterNet *n) { return n->norip != 0; }

// ---------------------------------------------------------------- committing routes

// Commits the net's route from the realroute planes (the real ones in full
// repaint mode) into the real and contour planes; `history_off` suspends
// undo recording meanwhile, `finish` empties the realroute planes touched.
void bloat_net(int net, int history_off, int finish);
// The tiles of the net's committed metal in the real planes that its pins
// reach (keys of the answer, to be freed; null when no pin has a tile).
YHASH *trace_committed_net(int net);

// ---------------------------------------------------------------- restoring routing

// Reads placement, routing and keep-out regions of a DEF-syntax routing
// file into the planes; the DEF reader's result.
int restore_routing(const char *file, int ignore_keepouts);
void restore_routing_pin(int net);
// The grid router's planes of a net painted back into the real planes.
void grRestoreGriddedNet(int net);
// The other routing layer of a via given one of its layers; 0 (reported) when
// neither is `layer`.
int via_other_layer(const char *via, int layer);
int layer_index_of(const char *name);  // 0 when the rules lack the layer

// ---------------------------------------------------------------- centerline segments

constexpr int CL_VIA = 0x80;      // state: the layer changes here
constexpr int CL_NO_JOG = 0x40;   // state
constexpr int CL_OVER_NET = 0x10; // state: runs over another net's tile
constexpr int CL_COPY = 0x01;     // state2: inserted copy
constexpr int CL_STACK = 0x02;    // state2: via-stack member
constexpr int CL_STACK_X = 0x04, CL_STACK_Y = 0x08;  // state2: the stack's valid area taken
constexpr int CL_FIXED_X = 0x10, CL_FIXED_Y = 0x20;  // state2: the via centre is fixed

// One segment of a centerline path.
struct ClSegment {
  double x1, x2, y1, y2;  // start x, end x, start y, end y
  double via_x, via_y;    // via centre
  ClSegment *next, *prev;
  RouterVia *via;
  YRECT area;      // where the centre line may lie
  YRECT via_area;  // the via node's own area
  YTILE *tile;
  int layer;
  int run;
  unsigned char shape, touch, state, state2, prefer;
  int search_value;
  int search_flags;
  void *node;
  YINTERVAL *xtree, *ytree;
};

ClSegment *clseg_new();
void free_clpath(ClSegment *path);
// 1 (one rectangle) or 2 (an L: the vertical leg, then the horizontal one).
int clf_tile_dimensions(const ClSegment *segment, YRECT *first, YRECT *second);
// Lays the wires and vias of a path into the planes of `kind` and frees it;
// 1 for a null path.
int add_centerline_segments(int kind, ClSegment *path, int net, int single);
void calc_via_placement(ClSegment *segment, double *x, double *y, int axes);
// The segment's via area fitted to its via on `layer` (axes bit 1 x, bit 2 y).
void fit_via_area(const ClSegment *segment, int net, int layer, YRECT *area, int axes);
void adjust_via_area(const ClSegment *segment, int net, int layer, YRECT *area);
// The allowed via-centre positions on one axis (0 x, 1 y).
YINTERVAL *allowed_position_tree(const ClSegment *segment, int net, int layer, int axis);
// A net's wire widths and half widths on a layer (x, y): its own, the
// alternate ones while they are on, else the layer's.
void net_wire_widths(int net, int layer, double *w, double *wv);
void net_half_widths(int net, int layer, double *hw, double *hv);
double net_half_width(int net, int layer);
// The via-array switch of the technology, set after the routing layers'
// alt_width_on change: 1 when every routing layer has the same non-zero
// value, else 0.  Answers the switch.
int update_via_array_switch();
// The columns (axis 0) or rows (axis 1) of a wide net's via array around c.
int via_array_positions(const RouterVia *via, int net, double c, int axis, double hm, double *out, int max);

// The centerline path of a maze path (its first segment), or null.
ClSegment *determine_centerline_path(const ClPathNode *path, int net);
// Workers of the passes: the shape of a segment from its coordinates and its
// neighbours on the layer; the via centre on one axis (0 x, 1 y) from the
// neighbours n1 and n2 (or null) that leave the via area, with the via's
// metal rectangle m on n1's layer and the net's half width h there.
void clf_shape(ClSegment *segment);
double via_centre_on_axis(const ClSegment *n1, const ClSegment *n2, const YRECT &area, const ViaRectangle &m, double h,
                          int axis);

// ---------------------------------------------------------------- snapshots

YTILEPLANE **routing_save();
void routing_restore(YTILEPLANE **snapshot);
void routing_discard(YTILEPLANE **snapshot);

// ---------------------------------------------------------------- rip-up and repaint

// area: a YRECT, or null (the engine slot ripup_netG of the driver binds it).
int ripup_net(int net, int routing_net, int rip_mode, int repaint_type, int flags, void *area);
void repaint_net(int net, int mode, YRECT *area);
// Prerouted source and target goals (trees of GOAL records) made routable:
// copied into the temporary planes and their surroundings repainted.
void preroute_process_tiles(YRBTREE *sources, YRBTREE *targets, int net);
void ripup_brute_force(int net);
// Outside full repaint mode: the realroute planes emptied, their routing
// kept as contours, and the pins of the net (with its own widths or
// spacings) drawn again.
void realroute_clean(int net);

// ---------------------------------------------------------------- switchboxes and symmetric routes

void switchbox_init();
int switchbox_prep(YINST *inst);
void switchbox_save(YINST *inst);
YINST *switchbox_inst();
void switchbox_restore(int single);
SASYMNET *symmetry_net(int net, int *partner);
ClSegment *clone_path(const ClSegment *path);
ClSegment *symmetrically_mirror_path(ClSegment *path, const SASYMNET *record);
ClSegment *construct_symmetric_route(ClSegment *path, int net, ClSegment **conflict);
int add_symmetrical_segments(ClSegment *path, int net);

// ---------------------------------------------------------------- required pin areas

void find_required_pin_areas();
void free_required_database();
