// The global router's data model of the design: what plarrow keeps for
// each model version, instance, pin and port beyond the shared records,
// the counts of the design, the feed and spacer models of the rows and the
// pin layers.
#pragma once
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "structure.h"

// One rectangle of a version's outline, relative to the version's centre.
struct CELLTILE {
  int left, right, bottom, top;
};

// What plarrow keeps for a model version.
struct PMODEL {
  int width, height;  // internal units, rounded half away from zero
  int box[4];         // left, right, bottom, top of the boundary, truncated
  int signal_pins;    // pins whose type word is below 5
  int pins;
  int used;
  std::vector<CELLTILE> tiles;
};

extern std::unordered_map<const YMODEL *, PMODEL> pmodelsG;
extern std::unordered_set<const YPORT *> ignored_portsG;  // ports not used for routing
constexpr int INST_INITIALISED = 0x10;  // of an instance's flag byte: init_instance has run
// The instance's position in instarrayG as instnum_update last filed it; 0 for none.
int inst_index(const YINST *inst);

extern int nummacrosG, numpinsG, num_signal_pinsG, implicit_feed_countG;
extern double total_cell_lengthG;
extern int fdWidthG;
extern int ports_on_pin_layersG;   // ports found on pin layers by the design input
extern std::vector<char> pin_layer_flagsG;     // per routing index
extern std::vector<char> usable_layer_flagsG;  // per routing index
extern std::vector<char> reserved_layer_flagsG;  // per layer id; empty when none is reserved

// The model type without the GROUP and VIRTUAL modifiers.
inline int base_type(const YMODEL *version) { return version->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL); }
PMODEL &pmodel(const YMODEL *version);

// Reads the library, the circuit and the constraints and prepares the
// design for the global router; ends the program when the input is unusable.
void readcells();
void initialize_parser();
void init_tile(YMODEL *version);
void init_instance(YINST *inst);
// Files every instance's position in instarrayG (inst_index).
void instnum_update();
int reserved_layer(int layer);

// Feed cells, spacers and pin layers: the equaliser spacers of each row
// (1..numRowsG, narrowest first) and the feed models with the spacer of
// their size.
extern std::vector<std::vector<YMODEL *>> equalizer_spacersG;
extern std::vector<std::pair<YMODEL *, YMODEL *>> fsequivG;
void process_reserved_layers();
void pinotc_init();
YMODEL *find_feed(int row);
void find_row_spacers();
void feed_spacer_equivalences();
// A usable port: not ignored.
bool port_usable(const YPORT *port);
// A port made with the conductor port kind (the library's CONDUCTOR).
inline bool port_kind6(const YPORT *port) { return port->conductor != 0; }
bool is_pin_layer(int layer);
bool is_routing_layer(int layer);
int routing_index(int layer);  // 0 for a layer that is not a routing layer

// Over-the-cell feed layers, in the order given.
struct OTCLAYER {
  std::string name;  // empty when none
  int layer;
  int disabled;      // no name, no layer or a reserved layer
  int free;          // neither the used cells nor the feed cells have geometry on it
};
extern std::vector<OTCLAYER> otc_feed_layersG;
OTCLAYER &add_otc_layer(const char *name, int layer);
// The feed layers (the vertical routing layers when none is given).
void otc_init();
// Which feed layers the cells leave free.
void otc_freedom();
// A feed layer's pitch, width, spacing and offset, whole internal units.
void otc_layer(int layer, double *pitch, double *width, double *spacing, double *offset);
// The cells of each row (by row number) in instance order, spacers left
// out: made once for a run of searches that moves no cell, so that each
// search need not scan every instance.
using OTCROWCELLS = std::vector<std::vector<YINST *>>;
OTCROWCELLS otc_row_cells();
// The free feed positions on a layer over the row of a row region (its
// cells taken from `cells`), each handed to the callback (none: only
// searched and reported).
typedef void (*OTCFEED_FUNC)(int x, int layer, int row, void *data);
void add_otc_feeds(int region, int layer, const OTCROWCELLS &cells, void *data, OTCFEED_FUNC callback);
// Gives a standard-cell version a feed pin "IC_OTC.F.<n>" at every free
// column of the feed layer, numbered on from count; returns the last number.
int add_model_otcs(YMODEL *version, int layer, double pitch, double width, double spacing, double offset, int count);
// Whether a model pin is one of the feed pins "IC_OTC.F..." the program
// gives the cells, rather than a pin of the library.
bool otc_model_pin(const YMPIN *pin);
// A rectangle port of the core's current pin, as its four corners.
void add_rect_port(const std::string &name, int layer, double x1, double y1, double x2, double y2);

// Prerouted wiring: one pin per fixed net group of the routing store on
// the prerouting pseudo instance (none before the first such pin).
struct YGEOMETRY;
void add_prerouting_pins();
void create_prerouting_pins(int net, YGEOMETRY *geometry);
YINST *ICprerouting_inst();
// Calls f with each metal rectangle of the prerouted vias and via arrays
// (which make no pins): its routing index, its box and the via's net.
void each_prerouted_via_metal(const std::function<void(int, const YRECT &, int)> &f);

// Model pins and ports.
void process_primary_ports(YMODEL *version);
// Makes a secondary geometry of the port its primary shape; the port's
// own shape becomes secondary geometry.
void swap_primary_ports(YPORT *port, YPGEOM *geometry);
// Reduces a freeway pin to ports on the long stretches of its shapes.
void freeway_optimize_port(YMODEL *version, YMPIN *pin);
void process_model_pins(YMODEL *version, int flags);
// Gives each (with flags 1 signal) pin of a standard cell or pad ports on
// the cell's top and bottom edges where a free column leads there.
void assign_pin_access(YMODEL *version, int flags);
// Widens (expand 1) or narrows back (expand 0) a version whose pins need
// access from the left or right (feed_flags 4, 8) by row 1's feed cell;
// 0 when neither side is marked or there is no feed cell.
int fix_side_pin_access(YMODEL *version, int expand);
// Signal ports of a standard cell off its top and bottom edges give way to
// copies on the nearer edge.
void correct_port_boundary(YMODEL *version);
extern int single_point_warningsG, boundary_warningsG;  // warnings given, for the limits
// Ports made on the cell edges (access ports and edge copies), each with
// the shape it stands for.
extern std::unordered_map<const YPORT *, const YPORT *> edge_portsG;
// The first routing layer in layer-id order, 0 when none.
int first_routing_layer();
// Gives the port a new four-point rectangle of its own: (x1, y1), (x1, y2),
// (x2, y2), (x2, y1), as the library reader stores a rectangle.
void set_port_rect(YPORT *port, const YRECT &r);
// Where ports of the (with flags 1 signal) pins share x columns, one port
// per pin and column is kept.
void select_port_columns(YMODEL *version, int flags);
// The gap of neighbouring port columns up to which they are staggered.
double find_critical_stagger_distance();
extern long multi_pin_combinationsG;  // port combinations the column selection scored

// Scan chains: reordered after the placement (not part of this version).
void update_scan_chains();
// The feed model of every row into fd_modelsG.
void find_row_feeds();

// ---------------------------------------------------------------- pins, nets and ports of the global router

struct ADJ;

// One port of a pin as the routing regions see it.
struct PINPORT {
  int region;             // 0 none found, -1 outside the rows of an FPGA core
  unsigned short layer;   // routing index
  short access;           // side the port is entered from, 0 any, -1 any (Steiner ports)
  int x, y;
};

// Tree states of a node.
enum { NODE_ALONE = 1, NODE_JOINED = 2, NODE_STEINER_KEPT = 3, NODE_STEINER_RETIRED = 4, NODE_STEINER_NEW = 5,
       NODE_STEINER_DROP = 6 };

// The global router's pin: an instance pin, or a Steiner point (no instance,
// one of the two pseudo model pins).
struct PGPIN : YGPIN {
  int x, y;          // position, whole internal units
  int mark;          // visit mark
  int numports;      // entries of the port table
  PINPORT *ports;    // 1-based, or null
  ADJ *adj;          // segments ending here, newest first
  int row;           // the instance's row; 0 for none, pads and new Steiner points
  int state;         // NODE_*
};
inline PGPIN *pgpin(YGPIN *pin) { return static_cast<PGPIN *>(pin); }

// Bits of the net flag word (the constraint flags shifted by three) that the
// global router reads.
constexpr int NET_NO_ROUTE = 0x10;       // ignored for global routing
constexpr int NET_REROUTE = 0x40;
constexpr int NET_SAME_REGION = 0x200;
constexpr int NET_FIXED_ROUTING = 0x4000;
constexpr int NET_GRAPH = 0x8000;        // wired-or, may hold cycles
constexpr int NET2_ROW_CHAIN = 0x40;     // of the second flag byte

// The global router's net.
struct PNET : YNET {
  unsigned short numpins;  // pins counted by get_max_pin / recompute_net_array
  unsigned char flags2b;   // NET2_*
  double left, right, bottom, top;  // box of the pins (of the ports while trees are built)
  float radius;            // radius factor; -1 when the net has no driver
  double hwire, vwire;     // committed horizontal and vertical wire
  double cur_hwire, cur_vwire;
  double route_length;
  double width[2], height[2];  // the box's extents, twice
  unsigned short crossings;
  unsigned char tried, complex, changed;
  double pin_cap, load;
  double xspan, yspan;
  float hweight, vweight;
};
inline PNET *pnet(int net) { return static_cast<PNET *>(netarrayG[net]); }

// Registers the records above with the database (before the design is read).
void plarrow_record_sizes();

// Usable ports of a model pin, in port order (ports numbered from 1).
const std::vector<YPORT *> &usable_ports(const YMPIN *pin);
int mpin_num_ports(const YMPIN *pin);
YPORT *Ypin_to_port(YGPIN *pin, int i);
// The routing index of port i's layer: -1 without such a port, 1 for layer 0.
int port_layer(const YMPIN *pin, int i);
// The port's reference point: its one point, or the mean of its points.
void port_offset(const YPORT *port, int *dx, int *dy);
// The port's reference point placed at (x, y) in the orientation, with the
// mirror corrections of the last Ytrans_init.
void port_global_pos(const YPORT *port, int x, int y, int orient, int *px, int *py);
// The mirror corrections of an instance: Ytrans_init on its first tile, placed.
void trans_init(const YINST *inst);
// The point of an offset from (x, y) in an orientation, mirror corrections included.
void orient_offset(int x, int y, int dx, int dy, int orient, int *px, int *py);
// An over-the-cell feed pin's instance stands at its row's centre: the
// pin's own place along the row replaces the coordinate along it.
void keep_otc_place(YGPIN *node, int *x, int *y);
// The pin's own point from its instance and its model pin's first usable port.
void calc_pin_pos(YGPIN *pin);
// The position of port i of a node (the port table's entry when the tables
// are valid, a Steiner point's own point, else the port placed with its
// instance) and the region holding it (0 without one).
int find_port_pos(YGPIN *node, int i, int *x, int *y);
// The same position without the region (for the lengths).
void find_port_point(YGPIN *node, int i, int *x, int *y);
int find_real_port_pos(YGPIN *node, int i, double *x, double *y);
// The shape a usable port stands for: the one an access port or an edge
// copy was made from, else the port itself.
const YPORT *real_port(const YPORT *port);
// Non-zero for a Steiner point (model pin type 10).
inline bool is_steiner(const YGPIN *node) { return node->mpin && (node->mpin->type & 0xf) == 10; }
// Orders every standard cell's pins by net.
void sortpin();
// The pseudo instance carrying the design's global, io and prerouting
// pseudo pins; null when the design has none.
YINST *pin_pseudo_inst();
