// Verification, rule repair and the router's window: what the other areas
// of the router call.
#pragma once

// 1 when the value is not a whole multiple of the grid, else 0.
int off_grid(double value, double grid);
// The plane kind that holds the real routing planes (always the real kind).
int router_planes(int engine);

struct YTILEPLANE;
// Erodes the shapes of `to` by dx in x and dy in y wherever `from` has
// space (or tiles without a net): that space, grown, is painted into `to`.
void width_process_shrink(YTILEPLANE *from, YTILEPLANE *to, double dx, double dy);

// The planes the checks run on for a router mode (the real planes); in the
// grid modes they are first rebuilt from the grid when it has changed.
YTILEPLANE **verification_database(int mode);
// The grid router's rebuild of the real planes (with the instances or
// not), bound while a grid mode is selected; null otherwise.
extern void (*grid_planes_rebuildG)(int with_instances);
// Fills the short jogs of every routing layer with a minimum-jog rule and
// rebuilds the contours when anything was filled.
int jog_fill(int flags);
// The window's busy (1) and idle (0) status.
void tell_user_status(int busy);

// ---------------------------------------------------------------- the verifier

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ydrc.h"
#include "ytile.h"

struct TILEDATA;
struct YTILE;
struct Tcl_Interp;

// Check switches of emodeG.
constexpr int EMODE_PIN_ERRORS = 0x1;
constexpr int EMODE_WIDTH = 0x2;
constexpr int EMODE_SPACING = 0x4;
constexpr int EMODE_SAMENET = 0x8;
constexpr int EMODE_CUTSIZE = 0x10;
constexpr int EMODE_KEEPOUT = 0x40;
constexpr int EMODE_BLOAT = 0x80;
constexpr int EMODE_UNUSED = 0x100;
constexpr int EMODE_INTRASPACE = 0x200;
constexpr int EMODE_INTERLAYER = 0x400;
constexpr int EMODE_OFFGRID = 0x800;
constexpr int EMODE_EDGE = 0x1000;
constexpr int EMODE_WIDE = 0x2000;
constexpr int EMODE_REDUCTION = 0x4000;
constexpr int EMODE_EUCLIDEAN_CHECK = 0x8000;
constexpr int EMODE_MINAREA = 0x10000;
constexpr int EMODE_VIA = 0x20000;
constexpr int EMODE_SHORTS = 0x40000;
constexpr int EMODE_GLOBAL = 0x80000;
constexpr int EMODE_ANTENNA = 0x100000;
constexpr int EMODE_DIFFNET = 0x200000;
constexpr int EMODE_MINENCLOSED = 0x400000;
constexpr int EMODE_FORBIDDEN = 0x800000;
constexpr int EMODE_WSAMENET = 0x2000000;
constexpr int EMODE_MINJOG = 0x4000000;

// Violation kinds.
enum {
  VIO_WIDTH = 1,
  VIO_SPACING = 2,
  VIO_SAMENET = 3,
  VIO_CUTSIZE = 4,
  VIO_EXTENSION = 5,
  VIO_KEEPOUT = 6,
  VIO_BLOAT = 7,
  VIO_UNUSED_PIN = 8,
  VIO_INTRASPACE = 9,
  VIO_OFFGRID = 10,
  VIO_EDGE = 11,
  VIO_WIDE = 12,
  VIO_INTERLAYER = 13,
  VIO_MINAREA = 14,
  VIO_VIA_COVER = 15,
  VIO_VIA_SHORT = 16,
  VIO_PIN_SHORT = 17,
  VIO_DIFFNET = 18,
  VIO_FORBIDDEN = 19,
  VIO_MINENCLOSED = 20,
  VIO_ANTENNA = 21,
  VIO_UNIMPLEMENTED = 22,
  VIO_MINJOG = 23,
};

// The router's violation record: the store's record (shape1 in x1..y2, the
// kind in `code`, the layer ids in layer1/layer2) and the checks' own fields.
// The reference words are pointer-sized: they hold tiles, rules and vias.
struct RouterViolation : drc_violation {
  YRECT shape2;
  void *data1, *data2;  // TILEDATA, or the instance pins of a pin short
  void *ref, *ref2, *ref3;
  double value;
  int rlayer1, rlayer2;  // layer indices of the router's technology
  // The antenna figures (kind 21): metal and gate area, required ratio.
  float metal_area, gate_area, required;
};

// The names of an unused pin that a short touches: one block, freed with the
// violation (its text word).
struct UnusedPinNames {
  const char *instance, *pin, *port;
};

using NetSet = std::set<int>;

extern drc_database *drcG;  // the store the window shows, or null
extern int report_netG;     // 0: every net (kept with the tracer)

drc_database *verify_store_init();
// A zeroed record of the store for a finding of `kind`.
RouterViolation *verify_new_violation(drc_database *store, int kind);
void verify_store_add(drc_database *store, const YRECT *area, RouterViolation *v);
void drc_database_clean();
// x1, y1 the larger, x2, y2 the smaller of the two; thinner than 1e-5 is
// widened to one epsilon, an inverted side is put in order.
void calc_error_area(const YRECT *a, const YRECT *b, YRECT *out);
// Adds a net in 1..numnetsG.
void verify_add_net(NetSet *nets, int net);
// "           position:(x1,y1) (x2 y2)" and the "  conflict position" form.
void verify_print_position(const YRECT &r, bool conflict);
// The user-unit text of a length (a 64-byte buffer per call of the line).
std::string verify_length(double x);

int off_grid(double value, double grid);
bool verify_global_net(int net);  // flag bits 0x400 or 0x800

// The checks; each answers non-zero when it found anything.
int verify_bloat(YTILEPLANE **planes, drc_database *store, int net);
// The offending nets for the routers; the last check's count.
int verify_routes(YTILEPLANE **planes, NetSet *nets, int net);
YTILE *verify_spacing(YTILEPLANE **planes, drc_database *store, YTILE *tile, int print, NetSet *nets);
// verify_spacing on every tile of the routing layers (of the net, or all).
int verify_spacings(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
int verify_intraspace(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
// Same-net and stack rules, then the cut sizes of the cut layers with a
// same-net rule of their own.
int verify_samenets(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
int verify_edge_rules(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
int verify_diffnet_rules(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
int verify_interlayer_spacing(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
// Forbidden distances between two layers, whatever the nets (no filter).
int verify_forbidden(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
// The contour planes hold the halo of a tile: 1 when they do not.
int verify_bloat_tile(drc_database *store, YTILEPLANE *plane, YTILE *tile);
int verify_grid(YTILEPLANE **planes, drc_database *store, int ignored, int net);
int verify_vias(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
int verify_extension_layers(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
int verify_widths(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
int verify_wide_wires(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
// With check 1 routing inside the instances' keepouts (their pins cut out
// of them); with check 0 the keepouts are painted into the real planes.
int verify_keepouts(YTILEPLANE **planes, drc_database *store, int check, NetSet *nets);
// Routing over the model pins that no net uses.
int verify_unused_pins(YTILEPLANE **planes, drc_database *store, NetSet *nets, int ignore_feeds);
int verify_pin_shorts(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
int verify_antenna(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
// The spacing findings of a store that a closer one of the same kind at one
// of its tiles makes redundant; the store keeps them all.
int reduce_errors(drc_database *store);
// Pieces of metal below the layer's minimum area (kind 14) and holes in the
// metal below its minimum enclosed area (kind 20, over the whole layer: the
// net is not used); the number of layers, or of layers and rules, with one.
int verify_minarea(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
int verify_minenclosedarea(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);
// Tiles with a step shorter than the layer's minimum jog (kind 23); the
// number of layers with one.
int verify_minjog(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net);

// The text of one violation as the window shows it; index of the store's size.
std::string verify_violation_text(const RouterViolation *v, int index, int total);
// Appends the text as one list word to the result, or without an
// interpreter hands it to the window's "icdrc_text" as its one argument.
void verify_drc_database_info(Tcl_Interp *interp, const RouterViolation *v, int index);

// The routing graph of a set of nets: one node per traced tile, edges to
// the member tiles beside it (weighted by the distance of the centres) and
// to the cuts above and below that overlap it (weight 1).
struct AntennaGraph {
  std::vector<YTILE *> tiles;
  std::vector<YRECT> rects;
  std::unordered_map<YTILE *, int> node;
  std::vector<std::vector<std::pair<int, double>>> edges;
};
// false when the nets have no traced tile.
bool antenna_build_graph(const std::vector<int> &nets, AntennaGraph &g);

struct YGPIN;
struct YMPIN;
struct YPORT;
// Antenna roles of a pin: a driver (output or bidirectional) brings its
// diffusion area, any other pin its gate area; a design port's pin drives
// nothing on its path.  The first port that is no cover and not excluded
// holds the figures.
bool antenna_driver_pin(const YGPIN *p);
bool antenna_design_port_pin(const YGPIN *p);
YPORT *antenna_eligible_port(const YMPIN *m);
// The nets that make up net `index` (the members of a contracted net).
std::vector<int> antenna_build_net_set(int index, int *first);
// The highest routing layer on any driver-to-gate path of the nets; every
// gate pin keeps the lowest such layer over the drivers.
int antenna_max_layer(const std::vector<int> &nets, int net);

// The defaults given to pins without antenna figures (area units).
extern double antenna_default_gate_areaG, antenna_default_diffusion_areaG;
struct Tcl_Obj;
int antenna_objfunc(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

int verify_func(void *, Tcl_Interp *interp, int argc, const char *argv[]);
int icreport_errors_func(void *, Tcl_Interp *interp, int argc, const char *argv[]);
