// The router pins: the instance pins that a net's routing must connect,
// each with its routing record (access rectangle, centre, the subnets that
// end and start at it), the two-pin subnets of every net, the grouping of
// a pin's tiles into electrically distinct groups, pin and subnet contours,
// net boxes, and putting pins back into the planes and finding their tiles.
//
// Vectors are 1-based.  A pin's tile-mark bit of tile j is bit (j - 1) % 32
// of word (j - 1) / 32 of RouterGpin::cover_bits.
#pragma once
#include "input.h"

struct YRBTREE;
struct YSET;
struct VPINPLACE;  // the slot-assignment state of a pin

// ---------------------------------------------------------------- records

// The assigned access position of a router pin (zero-filled when made).
struct VIRTUALPIN {
  double x, y;     // the access point
  YGPIN *pin;
  PinTile *tile;   // the access tile; a record without one is not used
  double x1, y1, x2, y2;  // copy of the access tile's rectangle
  int layer;
  unsigned char assigned;     // the pin is reached at this position
  unsigned char needs_route;  // a path from the pin to the position is to be routed
  unsigned char x_fixed, y_fixed;
};

// The routing record of a router pin (zero-filled when made).
struct ROUTERPIN {
  double left, right, top, bottom;  // the access rectangle
  double in_left, out_left, in_right, out_right;  // x-contours of the pin's vertical connections
  double x;      // centre x of the access point
  YGPIN *pin;    // back pointer
  int in_subnet;   // subnet in which the pin is pin B, 0 for the first pin of its net
  int out_subnet;  // subnet in which the pin is pin A, 0 for the last pin
  int position;    // index in garrayG
  int vpin_number;
  int layer;       // routing layer of the access point
  short no_vpin;   // 1 without a VIRTUALPIN
  short aligned;
  int end;         // -1 first pin of its net, 1 last, 0 between, 3 pseudo pin
  VIRTUALPIN *vpin;
  VPINPLACE *place;
};

// One two-pin connection of a net.
struct SUBNET {
  ROUTERPIN *a, *b;  // b null: a connection to a global net's structure
  int index, net;
  int node;         // channel-graph node
  int trunk_layer;  // 1 when built
  double xmin, xmax, ymin, ymax;
  double trunk_width;
  double length;    // in tracks
  unsigned char state[2];  // channel state; the first: layer assigned
  unsigned char a_right_of_b;
  unsigned char overlap;   // the x-extents of the access rectangles overlap
  int channel;
};

// Flags byte (RouterGpin::rflags1) of a router pin.
constexpr int RPIN_TOP = 0x1;       // on the top side of the cut line
constexpr int RPIN_PLACED = 0x2;    // in garrayG
constexpr int RPIN_SUPPLY = 0x8;    // supply pin of a global net: opens no subnet
// Second flags byte (RouterGpin::rflags2).
constexpr int RPIN_EQUIV_DONE = 0x10;  // equivalent tiles determined

// Net flag word bits read here.
constexpr int NETF_OWN_WIDTH = 0x02;
constexpr int NETF_INACTIVE = 0x20;
constexpr int NETF_GLOBAL = 0x400;

inline ROUTERPIN *router_pin(YGPIN *p) { return rpin(p)->router; }
inline bool net_global(int net) { return (netarrayG[net]->flags & NETF_GLOBAL) != 0; }
// Power, ground and special pins (model pin types 5 to 7).
inline bool supply_pin(const YGPIN *p) {
  int type = p->mpin->type & 0xf;
  return type >= 5 && type <= 7;
}

// ---------------------------------------------------------------- router pins and subnets

extern YGPIN **garrayG;    // 1..numpinsG, in the order of compare_router_pins
extern int numpinsG;
extern int numvpinsG;      // virtual pins, set by the spanning-tree and channel code
// 1..numsubnetsG.  The first min_subnetsG records are one block starting at
// subnetsG[1]; records above it are single Ymalloc allocations.
extern SUBNET **subnetsG;
extern int numsubnetsG, min_subnetsG;

// Builds garrayG, subnetsG and the nets' router fields, for the whole
// design (null) or for the nets of one instance; 1 (nothing built) when no
// net has two router pins, else 0.
int add_pins_to_array(YINST *instance);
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

// A net's name for messages, "obstacle" outside 1..numnetsG.
const char *full_netname(int net);

// ---------------------------------------------------------------- neighbours

// The global-net preprocessing of the pin layer, run for each global net.
void preprocess_global_net(int net);
