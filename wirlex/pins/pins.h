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
