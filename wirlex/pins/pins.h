// The router pins: the instance pins that a net's routing must connect,
// each with its routing record (access rectangle, centre, the subnets that
// end and start at it), the two-pin subnets of every net, the grouping of
// a pin's tiles into electrically distinct groups, pin and subnet contours,
// net boxes, and putting pins back into the planes and finding their tiles.
//
// Vectors are 1-based.  A pin's tile-mark bit of tile j is bit (j - 1) % 32
// of word (j - 1) / 32 of RouterGpin::cover_bits.
#pragma once
#include "planes.h"
#include "records.h"

struct YINTERVAL;
struct YRBTREE;
struct YSET;

// ---------------------------------------------------------------- router pins and subnets

// Builds garrayG, subnetsG and the nets' router fields, for the whole
// design (null) or for the nets of one instance; 1 (nothing built) when no
// net has two router pins, else 0.
int add_pins_to_array(YINST *instance);
// The pin-assignment driver: prepares the pins (a cell being prerouted, or
// null for the design), builds the router pins and subnets and sets the
// default net-box margin; the work is done once per process, again for
// every call while a cell is prerouted.
void virtual_pin_assignment(YINST *instance);
int vpins_assigned();  // 1 once the driver has completed
// Its steps from the pin-assignment services: the undersize-pin check, the
// barrier along a two-row channel's cut line, the real planes rebuilt.
void pin_width_check();
void add_cut_line_barrier();
void reset_real_planes();
// The order of garrayG: net, non-supply before supply pins of a global
// net, then by virtual-pin position.  Not a strict weak order.
int compare_router_pins(const void *a, const void *b);
// The bounding box of all the pin's tiles; the pin has one at least.
void find_gpin_boundary(YGPIN *pin, YRECT *rect);
void subnet_length(SUBNET *subnet);

// ---------------------------------------------------------------- tiles, contours, boxes

extern double bbox_pruneG;  // margin of the net boxes; negative: unset

// Non-zero when the pin's routing tiles form two groups or more; does
// nothing once RPIN_EQUIV_DONE is set.
int determine_equivalent_tiles(YGPIN *pin);
// Moves the tiles on non-routing layers behind the routing-layer tiles.
void rearrange_tiles(YGPIN *pin);
void swap_mask_bits(unsigned *marks, int a, int b);
void pin_contour(ROUTERPIN *pin);
void subnet_contour(SUBNET *subnet);
void _update_net_bbox(int net, int store);
// Every net of the set (null: every net).
void update_net_bbox(YSET *nets, int store);
// 16: empties the temporary planes of the routing layers; else the vtemp planes.
void clean_tmp_database(int plane);

// ---------------------------------------------------------------- restoring pins and goal tiles

extern YSET *tmp_layersG;  // layers whose temporary planes were written (mode 0x1000)

// Re-creates the pin's tiles: mode 0x2 real (or, with 0x10 and without 0x8
// outside full repaint, realroute) planes; 0x4 contours; 0x20 temporary
// planes; 0x800 grown contours and the layers into the set `planes`;
// 0x40, 0x100, 0x200 clear areas in the caller's planes (1-based by layer).
void restore_pin(YGPIN *pin, int mode, void *planes);
void restore_net_pins(int net, int mode, void *planes);
YTILE *find_gpin_tile(int plane, YGPIN *pin, int *layer);
YTILE *find_gpin_equiv_tile(int plane, YGPIN *pin, int *layer);
YTILE *find_tile(YGPIN *pin, int *layer);
// Goal trees (ordered by compare_goals) of the net's first pin and the pin
// after it; 1 when both were built.  The goals are Ymalloc records.
int find_source_target(int net, YRBTREE **sources, YRBTREE **targets);

// ---------------------------------------------------------------- neighbours

// The global-net preprocessing of the pin layer, run for each global net.
void preprocess_global_net(int net);

// ---------------------------------------------------------------- pseudo pins and assignment services

// RouterGpin::rflags2: the pin sits at a pseudo position on a channel row.
constexpr int RPIN_PSEUDO = 0x40;
// RouterGpin::rflags1: the pin reaches the side's centre line itself and
// needs no virtual pin.
constexpr int RPIN_NO_VPIN = 0x4;
// ROUTERPIN::end of a pseudo pin.
constexpr int RPIN_END_PSEUDO = 3;

// What these services need of the areas above the pins, bound by them at
// start-up (bind_router_engine); a null slot is skipped.
struct PinServiceSlots {
  void (*add_insts)(int planes, int existing, int derive);  // the design input's instances into the planes
  void (*bloat_net)(int net, int history_off, int finish);  // a net's routing back into the contours
  void (*ripup_pad_nets)(YRECT *region);  // the channel router: pad nets' routing outside the region
  void (*lazy_init)(int net);             // the maze router's lazy contour planes of a net
  void (*lazy_restore)();
};
extern PinServiceSlots pin_slotsG;

// A macro or pad instance: model type without GROUP and VIRTUAL above FPGA.
bool macro_instance(const YINST *inst);
// Moves every macro or pad pin to the nearer channel end on one of the two
// rows' lines, and back (from the rectangle of its assignment record).
void add_pseudo_pins();
void remove_pseudo_pins();
// The largest (smallest) x half-width of the vias reserved on a routing layer.
double via_half_width_max(int layer);
double via_half_width_min(int layer);
// Two router pins (YGPIN **) by the x of their assignment records, descending;
// pins without a record last.
int compare_assigned_positions(const void *a, const void *b);
// The net's wire sizes on a layer (x and y extent): its own with mode 0x10
// and own widths, the database widths while they are on, else the layer's.
void pin_net_widths(int net, int layer, int mode, double *w, double *wv);
void pin_net_half_widths(int net, int layer, int mode, double *h, double *hv);

// One side of the channel or the prerouted cell while its pins get virtual pins.
struct VPINSIDE {
  double ycenter;          // the line virtual pins sit on
  YINTERVAL **layer_free;  // by vertical-layer position: free x-spans, released once merged
  YINTERVAL *free;         // all layers' spans
  YGPIN **pins;            // 1..npins
  int npins;
  int nplaceable;
  double x1, y1, x2, y2;   // the row's box, or the cell's boundary
  YINST *inst;             // the prerouted cell, or null
  YRBTREE *positions;
  YSET *feeds;
};
// One message line per pin of the side whose virtual pin has a fixed x.
void list_prerouted_positions(VPINSIDE *side);

// Undersize pins: a pin is undersize on a layer when no wire of the net's
// size fits its merged shape there.  With the automatic fix on, the check
// marks such tiles UNDERSIZED and adds a wire-sized PIN|CORRECTED tile at
// the nearest free point.
void pin_width_net_check(int net);
// 0 when the pin is not undersize, else the routing layer to correct it on.
int pin_tile_check(YGPIN *pin);
// 1 when a correction tile was added.
int pin_tile_correct(YGPIN *pin, int layer);
int place_correction_tile(YTILEPLANE *plane, YGPIN *pin, YRECT *area, int layer, TILEDATA *data);
void add_corrected_pin_tile(YGPIN *pin, YRECT *rect, int layer);
