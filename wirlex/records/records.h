// The router's records: its fields on the database's instance, net, pin and
// port records, the pin-tile records of the instance pins, the routing
// records of the router pins with their access positions and the two-pin
// subnets, and the tables that hold them.  The design input fills them;
// every other area of the router reads them.
//
// Vectors are 1-based.
#pragma once
#include "legalise.h"
#include "structure.h"

struct TILEDATA;
struct YDSET;
struct YRBTREE;
struct ROUTERPIN;
struct VPINPLACE;  // the slot-assignment state of a pin

// ---------------------------------------------------------------- database records

// A pin-tile record: a rectangle of a pin and the data of the tile it was
// drawn as.
struct PinTile {
  YRECT rect;
  TILEDATA *data;
};

// The router's instance pin.
struct RouterGpin : YGPIN {
  PinTile *tiles;  // 1-based, ntiles entries
  int ntiles;
  int ntiles2;  // raised with ntiles; walked by match_cut_vias
  unsigned *cover_bits;  // bit i of word i / 32: tile i comes from a cover port
  unsigned char rflags1;  // 0x8 made for a global pin, 0x10 unequivalent pin
  unsigned char rflags2;  // 0x10 equivalence mark, 0x80 never drawn
  // Router pin fields (wirlex/pins).
  int ngroups;            // electrically distinct tile groups, 0 when fewer than two
  ROUTERPIN *router;      // the routing record, null until the pin is a router pin
  unsigned char base_layer;  // routing layer of the access tile
  unsigned char vertical;    // position of the first vertical graph layer at or above it
  unsigned short antenna_layer;  // highest layer on its path from a driver, 0 none
  // Where the spanning tree of a large net places the pin: the centre of
  // its first routing-layer tile with tile data (pin_location).
  double x, y;
};

// The router's instance.
struct RouterInst : YINST {
  int index;          // in instarrayG
  unsigned char rflags;  // INST_ENTERED
  YRBTREE *unused_pins;  // model pins without an instance pin
};
constexpr int INST_ENTERED = 0x10;
constexpr int INST_PSEUDO = 0x80;  // in YINST::flags2: the router's pseudo instances

// The router's net.
struct RouterNet : YNET {
  int group;              // piece of a net routed in several groups; 0 none
  int mega;               // index of its mega net
  int npins;
  void *set_elem;         // its element of equiv_net_setG
  unsigned char rflags;   // NET_ROUTE, NET_SHARED_NAME
  unsigned char rflags2;  // NET_UNEQUIV_PIN
  unsigned char kind;     // low nibble 1: touches a non-standard cell; high nibble 1: insulator pins
  unsigned short contour_state;  // 0 before routing, 1 route segments added, 2 contours built
  // Router pin fields (wirlex/pins); npins is the router pin count after a build.
  double xmin, xmax, ymin, ymax;  // the box of the net's pins
  double xspan;
  int nsubnets;
  int *subnets;  // 1..nsubnets: subnet indices
  // The maze router's record of the net.
  double length;            // span, for the routing order and the rip-up costs
  int successes, failures;  // reroutes after a rip-up
  double priority;          // rerouting order after a rip-up
  unsigned char rerouted;   // rerouted after a rip-up
  struct RouteSegment *segments;  // routed piece by piece when present
};
// A piece of a net routed with its own width and via costs.
struct RouteSegment {
  double width;     // 0 or less: the default width
  double via_cost;  // multiplier; 0 or less: the default via costs
  YGPIN *source, *target;
  RouteSegment *next;
};
constexpr int NET_ROUTE = 0x1;
constexpr int NET_SHARED_NAME = 0x10;
constexpr int NET_UNEQUIV_PIN = 0x20;
constexpr int NET_UNEQUIV_PREPARED = 0x40;  // its unequivalent pins were prepared for routing

// The router's port.
struct RouterPort : YPORT {
  double antenna;  // antenna size (area), from the library's ANTENNASIZE
  double antenna_constraint;  // area, set by icantenna constraint
};

inline RouterGpin *rpin(YGPIN *p) { return static_cast<RouterGpin *>(p); }
inline RouterPort *rport(YPORT *p) { return static_cast<RouterPort *>(p); }
inline RouterInst *rinst(YINST *i) { return static_cast<RouterInst *>(i); }
inline RouterNet *rnet(YNET *n) { return static_cast<RouterNet *>(n); }
inline RouterNet *rnet(int i) { return static_cast<RouterNet *>(netarrayG[i]); }
// A net with fewer than two pins is never routed: its shapes in the real
// planes are fixed routing (a supply net's rails and via stacks).
inline bool net_fixed(int net) { return net >= 1 && net <= numnetsG && rnet(net)->npins < 2; }

// Registers the router's record sizes with the database (before it starts).
void router_record_sizes();
// Real instances are those without the pseudo bit.
inline bool real_instance(const YINST *i) { return !(i->flags2 & INST_PSEUDO); }
// Model type without the GROUP and VIRTUAL modifiers.
inline int base_model_type(const YMODEL *m) { return m->type & ~0x300000; }
inline bool is_switchbox(const YINST *inst) {
  return inst && inst->model && base_model_type(inst->model) == YMODEL_SWITCHBOX;
}
// The orientation that stands for `o` in the transposed (vertical-region) design.
int swap_orient(int o);

// A net's name for messages, "obstacle" outside 1..numnetsG.
const char *full_netname(int net);

// ---------------------------------------------------------------- net tables

extern YDSET *equiv_net_setG;
extern int *mega_netarrayG;  // 1-based net indices, nummegaG entries
extern int nummegaG;

// ---------------------------------------------------------------- router pins and subnets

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
  // The channel router's fields.
  unsigned char cflags;     // 0x02 layer fixed, 0x04 layer chosen
  unsigned char kind;       // 2 a dogleg pin
  unsigned char short_pin;  // its via is wider than the span of its subnet
  int vcons;                // position in vconspinsG, 0 none
  int seq;                  // a dogleg pin's creation number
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
  unsigned char short_flag;  // its pins share a layer and their via is wider than its span
  unsigned char jog;         // 1 a perfect jog, 2 a horizontal jog
};

// Flags byte (RouterGpin::rflags1) of a router pin.
constexpr int RPIN_TOP = 0x1;       // on the top side of the cut line
constexpr int RPIN_PLACED = 0x2;    // in garrayG
constexpr int RPIN_SUPPLY = 0x8;    // supply pin of a global net: opens no subnet
constexpr int RPIN_UNEQUIV = 0x10;  // its tiles are not all one conductor
constexpr int RPIN_REORDERED = 0x20;  // with RPIN_UNEQUIV: only tile 1 is the pin's own
constexpr int RPIN_NOT_CONNECTION = 0x40;  // not a connection point
constexpr int RPIN_FEED = 0x80;     // feedthrough pin
// Second flags byte (RouterGpin::rflags2).
constexpr int RPIN_CREATED = 0x01;     // made by the pin commands
constexpr int RPIN_TAKEN_OUT = 0x04;   // taken out of the net's routing (contraction, dangling pins)
constexpr int RPIN_EQUIV_DONE = 0x10;  // equivalent tiles determined
constexpr int RPIN_PORT_INITIAL = 0x80;  // virtual port placed initially: never restored

// Net flag word bits the router reads.
constexpr int NETF_OWN_WIDTH = 0x02;
constexpr int NETF_INACTIVE = 0x20;
constexpr int NETF_GLOBAL = 0x400;

inline ROUTERPIN *router_pin(YGPIN *p) { return rpin(p)->router; }
// A net the routers route (icnet active).
inline bool net_active(const RouterNet *n) { return (n->rflags & NET_ROUTE) != 0; }
inline bool net_global(int net) { return (netarrayG[net]->flags & NETF_GLOBAL) != 0; }
// Power, ground and special pins (model pin types 5 to 7).
inline bool supply_pin(const YGPIN *p) {
  int type = p->mpin->type & 0xf;
  return type >= 5 && type <= 7;
}

// Where the global router put each over-the-cell pin (model pin flag
// 0x40): pin -> position, filled by the design input's global routes.
struct OtcPosition {
  double x, y;
  int row;
};
extern YHASH *otc_posG;

extern YGPIN **garrayG;    // 1..numpinsG, in the order of compare_router_pins
extern int numpinsG;
extern int numvpinsG;      // virtual pins, set by the spanning-tree and channel code
// 1..numsubnetsG.  The first min_subnetsG records are one block starting at
// subnetsG[1]; records above it are single Ymalloc allocations.
extern SUBNET **subnetsG;
extern int numsubnetsG, min_subnetsG;

// ---------------------------------------------------------------- mode words

// The router's switches, one bit each; the start-up values set the bits the
// router starts with (the other bits belong to the commands that set them).
extern int rmodeG, umodeG, vmodeG, emodeG;

constexpr int RMODE_DEBUG = 0x1;
constexpr int RMODE_VERBOSE = 0x2;
constexpr int RMODE_GRAPHICS = 0x4;
// RMODE_GATE_ARRAY (0x8) stands with the legaliser, which tests it.
constexpr int RMODE_PREROUTE_CLEANUP = 0x10;  // the maze pass cleans up after the channel prerouter
constexpr int RMODE_BEAUTIFY_AFTER_PREROUTE = 0x20;
constexpr int RMODE_MAZE_ROUTE = 0x40;
constexpr int RMODE_ADD_DOGLEGS = 0x80;
constexpr int RMODE_NO_VERTICAL_JOGS = 0x100;
constexpr int RMODE_COMPACT_CHANNELS = 0x200;  // channel compaction after the maze pass
constexpr int RMODE_WAIT_AT_END = 0x400;
constexpr int RMODE_SWITCHBOX = 0x800;  // the design holds switchboxes
constexpr int RMODE_SWITCHBOX_PREROUTE = 0x1000;
constexpr int RMODE_SWITCHBOX_MAZE = 0x2000;
constexpr int RMODE_VIRTUAL_CHANNEL = 0x4000;  // the routing region is a virtual channel
constexpr int RMODE_MODEL_PREROUTE = 0x8000;   // prerouting one library cell
constexpr int RMODE_FIX_UNDERSIZE_PINS = 0x10000;
constexpr int RMODE_VIRTUAL_REGION = 0x20000;  // the design holds a virtual region
constexpr int RMODE_VERTICAL_REGION = 0x40000;
constexpr int RMODE_NO_NETS_OUT = 0x80000;  // no nets in the routing file
constexpr int RMODE_ROUTE_UNDERSIZE_PINS = 0x100000;
constexpr int RMODE_GLOBAL_DETAIL = 0x200000;  // a global detail routing pass is in progress
// The global detail routers' restore and re-route: wires and vias go
// straight into the contour planes, the contours are not maintained.
constexpr int RMODE_DIRECT_CONTOURS = 0x400000;
constexpr int RMODE_RELAXED_SEARCH = 0x800000;  // otherwise forbidden shapes are tolerated
constexpr int RMODE_MASTER = 0x1000000;
constexpr int RMODE_SLAVE = 0x2000000;
constexpr int RMODE_BALANCING = 0x4000000;
constexpr int RMODE_ASSIGNMENT_OFF = 0x20000000;  // virtual-pin assignment off
// Exhaustive search of pin positions in cell prerouting; deleting a net
// then keeps the virtual pins the search chose.
constexpr unsigned RMODE_ENUMERATE_PINS = 0x80000000u;
constexpr int RMODE_START = 0x20002270;

constexpr int UMODE_FAST = 0x1;
constexpr int UMODE_EXIT_ON_FAIL = 0x2;  // cell prerouting -exit_on_fail: a failed cell ends the run
constexpr int UMODE_CORE_PROCESSING = 0x8;
constexpr int UMODE_ALLOW_ERRORS = 0x10;  // for one command: the search may overlap other nets
constexpr int UMODE_FORCE_CENTRE = 0x40;  // cell prerouting -force: a pin must cross the cell's centre line
constexpr int UMODE_VIA_ORIENTATION = 0x20;  // via orientation passes for this try
constexpr int UMODE_AGGRESSIVE_EXTENSION = 0x80;  // aggressive wire-extension rules
constexpr int UMODE_FULL_REPAINT = 0x100;  // routes go straight into the real planes
constexpr int UMODE_VIA_TRACE = 0x200;     // a via's trace widens by its upper enclosure
constexpr int UMODE_CONTRACT_FEEDS = 0x400;
constexpr int UMODE_EQUIVALENT_NETS = 0x800;  // nets of one equivalence set count as one
constexpr int UMODE_TRACE_NETLESS_PINS = 0x1000;  // the trace goes through pins without a net
constexpr int UMODE_QUIET_PASSES = 0x2000;  // skip illegal grid points, no pass-limit errors
constexpr int UMODE_VIA_COSTS_DIFFER = 0x4000;
constexpr int UMODE_CONTRACTED = 0x8000;   // the netlist is contracted
constexpr int UMODE_PARANOID = 0x10000;    // paranoid same-net rules
constexpr int UMODE_PAD_PLACEMENT = 0x20000;
constexpr int UMODE_ROUTE_TIMER = 0x40000;
constexpr int UMODE_TIMER_EXPIRED = 0x80000;
constexpr int UMODE_CONTOURS_BUILT = 0x100000;  // set by every full contour rebuild
constexpr int UMODE_CHANGED = 0x200000;  // routing changed since it was last written
constexpr int UMODE_AUTOSAVE = 0x400000;  // the window's end offers to save changed routing
constexpr int UMODE_REQUIRED_SEARCH = 0x800000;  // with VMODE_REQUIRED_SEARCH: the search for required pin areas
constexpr int UMODE_ONE_CONNECTION = 0x1000000;  // one connection per net route
constexpr int UMODE_MULTIPIN_SMALLEST = 0x2000000;  // the source group with fewest tiles
constexpr int UMODE_TRUNK_BY_PITCH = 0x4000000;  // subnet trunk width from the pitch
constexpr int UMODE_VERBOSE_ROUTING = 0x8000000;
constexpr int UMODE_GRID_IN_USE = 0x10000000;
constexpr int UMODE_FEEDS_RETAINED = 0x20000000;  // contraction retained feedthroughs
constexpr int UMODE_GRID_VIAS = 0x40000000;  // vias are put on their grid when possible
constexpr unsigned UMODE_TARGET_PINS = 0x80000000u;  // the cost command's targetpins switch
constexpr int UMODE_START = 0x8400000;

constexpr int VMODE_ALLOW_ERRORS = 0x1;       // a failed search is retried relaxed
constexpr int VMODE_CROSS_OBSTACLES = 0x3;    // both bits: the relaxed search crosses obstacles
constexpr int VMODE_REQUIRED_AREAS = 0x8;     // required pin areas are computed
constexpr int VMODE_REQUIRED_PENDING = 0x10;  // required pin areas to be recomputed
constexpr int VMODE_REQUIRED_SEARCH = 0x20;   // with UMODE_REQUIRED_SEARCH
constexpr int VMODE_COVER_PINS_OUT = 0x40;
constexpr int VMODE_VERTICAL_CONTOURS = 0x80;  // vertical layers' contour and lazy planes transposed
constexpr int VMODE_DEFERRED_CHECK = 0x200;    // occupancy of moves away from the target checked when popped
constexpr int VMODE_QUIET_GRID_SHORTS = 0x400;  // shorts at grid points are not reported (rip-up, tracing)
constexpr int VMODE_IGNORE_NONROUTING = 0x800;
constexpr int VMODE_FAST_EXPAND = 0x1000;
constexpr int VMODE_EQUIV_PIN_TILES = 0x4000;  // tracing takes equivalent pin tiles
constexpr int VMODE_WIDE_PINS = 0x20000;  // some pin asks a spacing-table spacing wider than its layer's
constexpr int VMODE_VIA_OBS_WIRES = 0x40000;  // obstacles on via cut layers are wires
constexpr int VMODE_SCRIPT_RUNNING = 0x80000;
constexpr int VMODE_PREFILTER = 0x200000;    // via targets already reached are skipped
constexpr int VMODE_RELAX = 0x400000;        // a failed net is retried with relaxed costs
constexpr int VMODE_RELAXED_RETRY = 0x800000;  // no-jog and undersized tiles usable while crossing
constexpr int VMODE_SIMPLIFIED = 0x1000000;
constexpr int VMODE_UNDERSIZED_VIA_FIX = 0x4000000;
constexpr int VMODE_FAT_WIRE = 0x8000000;
constexpr int VMODE_SAMENET_VIAS = 0x10000000;  // a via placed near the net's own metal must sit on it
constexpr int VMODE_MIN_JOG = 0x20000000;  // minimum-jog handling
constexpr int VMODE_PIN_FAT_STALE = 0x40000000;  // the pin wide areas are to be rebuilt
constexpr unsigned VMODE_RELAX_MINJOG = 0x80000000u;  // the relaxed retry drops the minimum-jog rules
constexpr int VMODE_START = 0x42600000;

constexpr int EMODE_REPORT_PIN_ERRORS = 0x1;
constexpr int EMODE_EUCLIDEAN = 0x8000;  // spacing checks measure euclidean, else manhattan
constexpr int EMODE_FAT_INSULATORS = 0x8000000;  // another net's insulator joins a wide area
constexpr unsigned EMODE_START = 0xfaeff5fe;

// Full repaint mode: routes go straight into the real planes.
inline bool full_repaint() { return (umodeG & UMODE_FULL_REPAINT) != 0; }
