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
#include "ypinmst.h"
#include "ypinport.h"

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
// 1 when the routing layer is one of the vertical graph layers.
int vgraph_layer(int layer);
// 1 when some standard-cell pin of a net that is not global has no tile on
// a vertical graph layer (with -force, none crossing the cell's centre
// band): the pins need virtual pins.
int check_need_for_assignment(YINST *instance);
// With graphics, tells the window whether channel compaction is offered.
void compact_channel_switch(int on);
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

// ---------------------------------------------------------------- spanning trees over pins

// The shared spanning-tree object, over the router pins' locations
// (RouterGpin::x, y) when a net is too large for the distance matrix.
inline void router_mst_location(YGPIN *pin, double *x, double *y) { *x = rpin(pin)->x, *y = rpin(pin)->y; }
inline void mst_init(int capacity, MstTradeoff tradeoff) { mst_init(capacity, tradeoff, router_mst_location); }

// ---------------------------------------------------------------- subnets from spanning trees

// Pairs the pins of every net (of one net) again along a spanning tree of
// the net's pins, costed by the gap between their tiles and the layers
// between them; the nets keep their number of subnets.  Global nets are
// left alone.
void recreate_subnets();
void recreate_net_subnets(int net);
// The cost of the closest routing-layer tile pair of the two pins (2^51
// when either has none) and the pair's tile indices.
double subnet_edge_cost(YGPIN *a, YGPIN *b, int *tile_a, int *tile_b);
void extend_subnet_box(SUBNET *subnet, YGPIN *pin);
// Sets the pin's location (RouterGpin::x, y); 0 when it has no
// routing-layer tile with tile data (the location is then 0, 0).
int pin_location(YGPIN *pin);

// ---------------------------------------------------------------- trunks and unequivalent pins

// The rectangle of the pin's first tile, and its tile list; null and a
// zero rectangle when it has no tiles.
PinTile *pin_pos(YGPIN *pin, YRECT *rect);
// The rectilinear gap between two rectangles; 0 when they touch or overlap.
double pin_rect_gap(const YRECT &a, const YRECT &b);
// The box of the two pins' first tiles.
void trunk_bounding_box(YGPIN *a, YGPIN *b, YRECT *rect);
// The net's trunk: with both pins given, pin_a; with pin_a only, the pin
// farthest from it; with neither, the farthest pair of the pins on the
// box of the net's pins (of all pins when at most one is).  Sets *pin_b and
// answers pin_a, or null (and *pin_b null) when no pin lies apart.
YGPIN *trunk_route_pins(int net, YGPIN *pin_a, YGPIN **pin_b);
// Puts first, in each unequivalent pin of the net, the tile whose metal
// already reaches another pin of the net (in the real planes, or with
// full repaint; else the route planes).
void unequiv_preprocess(int net, int use_real_planes);
// Exchanges tiles 1 and i (their mark bits stay).
void swap_first_pin_tile(YGPIN *pin, int i);

// ---------------------------------------------------------------- pins made at run time

struct YGEOM_OBJ;
struct RouterVia;

// Made pins hang on one pseudo instance ("ICPSEUDOxxx1", a cover cell),
// made with the first of them.
extern YINST *pin_pseudoG;
extern int pin_pseudo_changedG;  // set whenever a pin is made, committed or deleted
// Counts the pin changes: whatever keeps pointers to pins rebuilds when it moved.
extern unsigned pin_generationG;
inline void note_pin_change() {
  pin_pseudo_changedG = 1;
  ++pin_generationG;
}
extern int pin_object_countG;    // numbers the pin and geometry objects alike
// The pseudo instance, or null before the first made pin.
YINST *pin_pseudo_inst();
YINST *pin_pseudo_instance_made();  // made when missing; null when it cannot be
// A zeroed pin on the pseudo instance with a zeroed model pin of that name
// (a copy), on no list, without net or tiles.
YGPIN *pin_new(const char *name);
YGPIN *pin_create_global(const char *name);  // pin_new, and the pseudo pins changed
// Frees a made pin: tiles, marks, routing record, its model pin and ports.
void pin_release(YGPIN *pin);
// "icpin<n>" with the next object number (the buffer holds 32 bytes).
char *pin_create_name(char *buffer);
// The k-th pin of that model pin name on the instance, or the first of
// that name whose model pin has the port; null when none.
YGPIN *pin_find_pin_port(const char *inst, const char *mpin, const char *port, int k);
// Takes the pin off its net and instance and out of the planes (keep:
// painted back as the net's routing), and frees it when it was made here;
// 0 when it is not on its net's pin list (nothing changes).
int pin_delete(YGPIN *pin, int keep);

// The state kept across the tiles of one pin being made.
struct PINTILECTX {
  int port_count;   // port pieces made on the model pin so far
  int layer_rects;  // port rectangles since the current layer began (the caller resets it)
  int capacity;     // of the tile vector in compact mode
  int compact;      // every tile is also a port rectangle at once; the vector grows by doubling
  int via_given;    // via_or_object is the RouterVia of cut tiles
  void *via_or_object;
  // Without a given via: the via an object recorded over a cut rectangle.
  const RouterVia *(*find_via)(void *object, const YRECT *rect, int layer);
};
// Appends a pin tile: PIN on routing layers, PIN|VIA above them, with the
// via's ordinal on a cut layer under a via.
void pin_create_add_tile(YGPIN *pin, YRECT *rect, int layer, int net, PINTILECTX *ctx);
// The other pins of the net that the pin's tiles touch on a routing layer
// are no connection points any more.
void pin_mark_primary(YGPIN *pin);
// The spacing violations of a rectangle on a routing layer against other
// nets' shapes; obstacle and unused-pin overlaps are counted apart.  quiet
// 0 prints all, 1 the conflicts only, 2 nothing; conflicts only for the
// first `limit` violations (none for a negative limit).
int check_pin_design_rule(int layer, YRECT *rect, int net, int quiet, int *unconnected, int *obstacles,
                          int global_pins, int limit);

// ---------------------------------------------------------------- neighbours

// The global-net preprocessing of the pin layer, run for each global net.
void preprocess_global_net(int net);

// ---------------------------------------------------------------- free space, slots and virtual pins

#include <functional>
#include <utility>
#include <vector>

struct YINTERVAL;

// A free x-span of a side on one vertical graph layer (pin null), or a
// straight escape through a pin's own tile (pin set).
struct FREESPAN {
  double lo, hi;
  YGPIN *pin;
  int layer;
};

// The slot-assignment and placement state of a pin of a side.  The
// candidates are copies: they outlive the side's free tree.
struct VPINPLACE {
  int order;       // index in its layer group
  int current;     // current candidate
  int ncand;
  int saved_cand;
  double saved_x, aligned_x, preferred_x;
  double lower, upper;
  double span_lo, span_hi;  // the current candidate's range
  int placed;
  FREESPAN *cand;  // 1..ncand
};

// One side of the channel (or the prerouted cell) while its pins are assigned.
struct VPINSIDE {
  double ycenter;            // the line virtual pins sit on
  YINTERVAL **layer_free;    // by vertical-layer position: free x-spans (data: FREESPAN *)
  YINTERVAL *free;           // all layers' spans, FREESPAN data
  YGPIN **pins;              // 1..npins
  int npins;
  int nplaceable;
  double x1, y1, x2, y2;     // row box, or the cell's boundary
  YINST *inst;               // the prerouted cell, or null
  YRBTREE *positions;
  YSET *feeds;
};

// A slot of a side: a position one slot pitch from the next in a free span.
struct PINSLOT {
  double x, y;
  FREESPAN *span;  // the merged-tree span holding it
};

// Switches of the cell prerouting read here: one free span per layer
// (-max_area), the given centre line (-ycenter), the user grid (-grid).
constexpr int VMODE_MAX_AREA = 0x2000;
constexpr int VMODE_YCENTER = 0x8000;
constexpr int RMODE_USER_GRID = 0x40000000;
extern double preroute_ycenterG;
extern int preroute_align_layerG;  // -pin_align: routing layer, 0 none
extern YGPIN **preroute_pin_orderG;  // -pin_order: 1-based, null-terminated, or null
constexpr int RMODE_FEEDS = 0x8000000;  // -feeds: feedthroughs at open grid positions
// Set while the pins' positions are fixed by -exact_pin_order: the driver
// then assigns none of its own.
extern int preroute_exact_orderG;
// Numbers the feedthrough pins "ICFD<n>" for the life of the process.
extern int feedthrough_countG;

// The user's pin order: the first pin of each name, nets in order; 1 when
// a name has no pin (the order found so far stays).
int preroute_pin_order(const char *const *names, int n);
// Fixes the first pin of the name at x (and y when has_y) on the routing
// layer; a name starting "ICFD" that no pin has makes a feedthrough pin of
// net 1's first instance.  1 when no pin could be fixed.
int preroute_exact_order(const char *name, double x, double y, int layer, int has_y);
// A model pin "F" of the instance's model with ports FB and FT meeting at
// the model's y 0 (nothing when the model has the pin).
void add_feedthrough_model_pin(const char *name, double x, int layer, YINST *inst);
// The pin's two tiles across y (y_ref, else the instance's centre line),
// painted into the real planes as its net's metal.
void add_feedthrough_pin_tiles(const double *y_ref, YGPIN *pin, double x, int layer);
// The pin's routing record, made with its back pointer when missing.
ROUTERPIN *routing_record(YGPIN *p);
// Its assignment record (zero-filled when made) and the router pin with it.
VIRTUALPIN *assignment_record(YGPIN *pin);
// A feedthrough pin "ICFD<n>" (the next number) on the instance of net 1's
// first pin, at x on the routing layer, bound to a new net of its name;
// null when there is no such instance or the bind fails.
YGPIN *make_feed_pin(double x, int layer);

// Via half-widths of a layer: largest and smallest x half-width.
double via_half_width_max(int layer);
double via_half_width_min(int layer);
// FREESPAN order: lo, layer, pin, hi; 0.00001 apart compare equal.
int compare_free_intervals(const void *a, const void *b);
void free_interval_item(void *data);

// The vtemp planes of the vertical graph layers: every obstacle and pin
// tile grown by its spacing and stretched over its side's row (KEEPIN-only
// tiles stay as they are), the examined pin's (may be null) own tiles
// entered plain.  `instance` is the prerouted cell or null.
void bloat_temp_tiles(YGPIN *pin, YINST *instance);
YGPIN **collect_side_pins(VPINSIDE *side, int top);
void fixed_virtual_pin(YGPIN *pin);
void find_free_area(VPINSIDE *top_side, VPINSIDE *bottom_side);
YINTERVAL *free_intervals(int layer, YRECT *box);
// Merges the layer trees, gives each side pin its slot candidates (none:
// a warning and no placement state) and sets the centre line and box.
void init_free_space(VPINSIDE *side, int top);
int find_pin_slots(YGPIN *pin, YINTERVAL *merged, YRECT *box, YRBTREE *candidates, int steps, int top);
void grow_pin_rect(int net, int layer, int steps, YRECT *rect);
int compare_pin_left(const void *a, const void *b);

// The pins x slots assignment problem of a side.  Each cost is at least the
// distance from the slot's x to the pin's x-range, plus the slot's penalty
// unless the slot lies in one of the pin's candidate ranges; the solver
// leans on that to split a side into blocks of neighbouring pins and to
// prove the blocks' joint solution optimal (it joins blocks until it is).
struct SlotProblem {
  int npins = 0, nslots = 0;
  std::vector<double> slot_x, penalty;  // 1..nslots
  std::vector<double> pin_lo, pin_hi;   // 1..npins
  // 1..npins: slot index ranges, ends included, each in ascending x; a
  // pin's ranges are disjoint and sorted.
  std::vector<std::vector<std::pair<int, int>>> cand;
  std::function<double(int pin, int slot)> cost;
};
// The slot of each pin (1-based Yvector of npins), all distinct, at least
// total cost, stored in `total`; null (after the solver's message) when the
// problem cannot be solved.
int *assign_pin_slots(const SlotProblem &problem, double *total);

// A side's slots (1..nslots) and its pins with a placement state
// (1..npins) costed against them, the pins without one apart.  The
// problem's costs read the record: it stays where it is while they are used.
struct SideSlots {
  std::vector<PINSLOT> slots;
  std::vector<YGPIN *> pins, left_out;
  std::vector<std::vector<const PinTile *>> tiles;  // the tiles each pin's distances are taken over
  SlotProblem problem;
};
// 1 with the problem made; 0 when there is none (no pin, or too few slots: reported).
int side_slots(VPINSIDE *side, SideSlots *out);
// Cuts the side's free spans into slots, costs every pin with a placement
// state against every slot, and puts the pins in the order of their
// cheapest one-to-one slots, each preferring its slot's x.
void determine_pin_order(VPINSIDE *side);
// Creates the virtual pins of both sides (bottom may be null) and places
// them layer by layer; then save_vpin_state.
void place_vpins(VPINSIDE *top_side, VPINSIDE *bottom_side);
void save_vpin_state(VPINSIDE *top_side, VPINSIDE *bottom_side);
// Every placed pin's virtual pin to its aligned (1) or saved (0) x.
void set_vpin_positions(VPINSIDE *side, int aligned);
// The exhaustive search of a prerouted cell's pin positions (wide: every
// grid position between the ends of the tiles' ranges); 1 when a best
// combination was found and routed.
int preroute_enum_states(VPINSIDE *side, int wide);

// Places a layer group (1-based, left to right; every pin with a placement
// state and a virtual pin) on `layer`; answers 0.
int compact_vpins(VPINSIDE *side, YGPIN **group, int size, int layer);
// Push the bounds of the pin at `index` on to its right and left
// neighbours up to the first placed pin; answer the failures.
int push_vpins_right(YGPIN **group, int size, int index, int layer);
int push_vpins_left(YGPIN **group, int size, int index, int layer);
void equal_slack_run(YGPIN **group, int size, YGPIN *pin, double slack, int *first, int *last);
void clip_range(double x1, double x2, double lower, double upper, double *lo, double *hi);
// Virtual pins at the pins' own tiles on both sides, when no pin needs a slot.
void simple_assignment();
void tile_slot_range(FREESPAN *candidate, const PinTile *tile);
void order_layer_pins(YGPIN **group, int size, int layer, VPINSIDE *side);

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
  void (*routing_init)(int force, int with_keepins);  // the routing planes prepared
  int (*route_pins)(VPINSIDE *side);  // a side's pins to their virtual pins; 1 on a failure
  void (*delete_net)(int net, int every_piece);  // rip-up: -1 every net
  double (*routed_area)(int net);  // the area of the net's routed tiles
  void (*add_virtual_keepins)(int force);  // the virtual channel's keepins into the planes
  void (*channel_pins_assigned)();  // the virtual channel formed again with the pins known
  const char *(*eval)(const char *script, int *code);  // the window's interpreter
};
extern PinServiceSlots pin_slotsG;

// A macro or pad instance: model type without GROUP and VIRTUAL above FPGA.
bool macro_instance(const YINST *inst);
// Moves every macro or pad pin to the nearer channel end on one of the two
// rows' lines, and back (from the rectangle of its assignment record).
void add_pseudo_pins();
void remove_pseudo_pins();
// Two router pins (YGPIN **) by the x of their assignment records, descending;
// pins without a record last.
int compare_assigned_positions(const void *a, const void *b);
// The net's wire sizes on a layer (x and y extent): its own with mode 0x10
// and own widths, the database widths while they are on, else the layer's.
void pin_net_widths(int net, int layer, int mode, double *w, double *wv);
void pin_net_half_widths(int net, int layer, int mode, double *h, double *hv);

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
