// The net and path constraint store: what a design's constraints say about
// nets beyond the netlist (routing and placement attributes, electrical
// limits, matched groups, crosstalk and shielding classes, symmetrical pairs,
// matched-length sets), timing path constraints, false edges, external
// drivers and loads, clocks and the hierarchy divider.
//
// Most setters act on a current net selected by the previous call, and the
// path calls build one current path at a time, so that each statement of the
// constraints file and each net command is a single call.  An unknown net
// makes the current net 0 and the setters that follow do nothing.
#pragma once
#include "yarray.h"
#include "yhash.h"
#include "yrbtree.h"

struct YGPIN;
struct YINST;
struct YMPIN;
struct SAPAIRGROUP;

// ---- Net flags ----
// Attribute word (YNET::flags): three single flags, then the property field
// from bit 3.  The writers read these bits; they never change them.
constexpr int SANET_MATCHED = 0x1;        // member of a matched-length set
constexpr int SANET_WIDTH = 0x2;          // non-default (per-net) widths
constexpr int SANET_SPACING = 0x4;        // per-net spacings
constexpr int SANET_IGNORE_PLACE = 0x8;   // do not place
constexpr int SANET_NO_ROUTE = 0x10;      // do not route globally
constexpr int SANET_NO_DETAIL = 0x20;     // do not route in detail
constexpr int SANET_IGNORE_TIME = 0x100;  // ignore for timing
constexpr int SANET_SAME_REGION = 0x200;  // keep in one region
constexpr int SANET_GLOBAL = 0x400;       // global net
constexpr int SANET_GLOBAL_CAPABLE = 0x800;  // may be made global (icglobal)
// Second flag word of a net (SAtime_net_flag_word).
constexpr int SANET2_NORIP = 0x4;
constexpr int SANET2_REROUTE = 0x8;
constexpr int SANET2_SKEW_SHIFT = 5;  // skew field: 0 none, 1 monitor, 3 minimise
constexpr int SANET2_SKEW_MASK = 0x3 << SANET2_SKEW_SHIFT;
constexpr int SANET2_SHIELD_SHIFT = 7;  // shield conductors 0..4
constexpr int SANET2_SHIELD_MASK = 0x7 << SANET2_SHIELD_SHIFT;
constexpr int SANET2_SYMMETRIC = 0x8000;

// Second flag byte of an instance: the pseudo instances "FH_SOURCE" and
// "FH_LOAD", which the engines ignore.
constexpr int SAINST_PSEUDO = 0x80;

// ---- Records ----
// One element of a path: a net, or a driver and a load pin.
struct SAPATHNODE {
  YGPIN *driver;  // instance pin, or timing pin for graph-derived paths
  YGPIN *load;
  SAPATHNODE *next;
  float weight;  // 1.0 at creation
  int net;
};

// A pin pair kept by names; the names are the caller's strings, not copies.
struct SAPPNAMES {
  const char *drv_inst;
  const char *drv_pin;
  const char *load_inst;
  const char *load_pin;
  SAPPNAMES *next;
};

// Path kinds.
enum {
  SAPATH_LENGTH = 0,    // sum of the nets' extents
  SAPATH_RISE = 1,      // wire delay, rise transitions
  SAPATH_FALL = 2,      // wire delay, fall transitions
  SAPATH_WORST = 3,     // the worse of rise and fall
  SAPATH_KEPT4 = 4,
  SAPATH_KEPT5 = 5,
  SAPATH_CRITICAL = 6,  // derived from a pin-pair constraint through the timing graph
  SAPATH_CROSSTALK = 7,
  SAPATH_PINPAIR = 8,   // pin pairs not yet resolved to nets
  SAPATH_PINPAIR9 = 9,
};
// Flag byte of a path.
constexpr int SAPATH_BYNAMES = 0x0f;   // holds pin pairs by names
constexpr int SAPATH_BUDGET = 0x30;    // length constraint made by the budgeting
constexpr int SAPATH_PINTIMES = 0xc0;  // ends turned into pin times for output

struct SAPATH {
  SAPATHNODE *nodes;  // the most recently added first: the head is the path's end
  union {
    SAPPNAMES *pinpairs;  // in order of addition (paths given by names)
    SAPAIRGROUP *group;   // kind 6: the pin-pair group it was derived from
  };
  double overhead;
  double upper;
  double lower;
  int kind;
  int value;
  int trial;
  short limit;           // number of critical paths to derive (k)
  unsigned char attach;  // non-zero: moves re-evaluate the path
  unsigned char flags;
};

// A common point of a net: pins that must meet in one point, with the pins
// whose capacitances and resistances must match.
struct SAPINLIST {
  int count;
  int capacity;  // grows in steps of 20
  YGPIN **pins;  // 1..count
};
struct SACOMMONPT {
  int numpins;
  YGPIN **pins;  // 1..numpins
  SAPINLIST cap_match;
  SAPINLIST res_match;
};

// Electrical constraints of one net (in analog_consG by net index).
struct SAANALOG {
  int numcommon;
  float max_vdrop;  // -1e6: none
  float cap_upper;  // -1: none
  float res_upper;  // -1: none
  int net_class;    // 0: none
  SACOMMONPT **common;  // 1..numcommon
};

// A crosstalk limit (shield 0) or a shielding requirement between two classes.
struct SAPAIR {
  int lower;
  int higher;
  int shield;
  int value;
  int kind;
};

struct SAGLOBALNET {
  int net;  // 0 when the net is not in the netlist
  char *netname;
  char *pin;
  char *inst;  // none: design-wide
};

struct SAFALSEEDGE {
  const char *from_inst;
  const char *from_pin;
  const char *to_inst;
  const char *to_pin;
  SAFALSEEDGE *next;
};

// Two nets symmetrical about the axis through (x1, y1) and (x2, y2), y2 >= y1.
struct SASYMNET {
  int lower;
  int higher;
  double x1, y1, x2, y2;
  int spare1, spare2;
  SASYMNET *next_lower;   // next record of the lower net
  SASYMNET *next_higher;  // next record of the higher net
};

struct YMATCHOBJ {
  int kind;  // 1 net, 0 pin
  union {
    int net;
    YGPIN *pin;
  };
};
struct SAMATCHSET {
  double tolerance;
  YARRAY *members;  // of YMATCHOBJ, element type "YMATCHOBJPTR"
};

struct SACLOCK {
  float period;
  float pulse_width;
  float offset;
  YGPIN *pin;
};

// ---- Globals ----
extern YHASH *analog_consG;        // net index -> SAANALOG
extern YHASH *ICpin_ignoredG;      // ignored instance pins; none when empty
extern YHASH *ICnet_priorityG;     // net name -> priority (long)
extern YRBTREE *SAtime_global_netsG;
extern YRBTREE *SAtime_buffer_netsG;  // buffered-net records by net index
// 0..number of nets: *[0] is the number of groups (kept behind entry 0's
// pointer on 64-bit), entry g the list {count, net 1, net 2, ...}.
extern int **SAnet_cap_matchG;
extern int **SAnet_res_matchG;
extern SAFALSEEDGE *SAfalse_edgesG;  // newest first
extern YHASH *SAshieldsG;            // net name -> shield net name
extern SASYMNET **SAsymnetsG;        // 1..number of nets
extern SAMATCHSET **SAmatchnetsG;    // 1..number of nets
extern YRBTREE *SAtime_sourcesG;     // pins of "FH_SOURCE" by pin name
extern YRBTREE *SAtime_loadsG;       // pins of "FH_LOAD" by pin name
extern YHASH *SAclocksG;             // net name -> SACLOCK
extern double SAtime_arrival_minG;
extern double SAtime_required_maxG;

// ---- Hooks ----
typedef int (*SATIME_BADNET_FUNC)(const char *name);
typedef double (*SATIME_CAP_FUNC)(int net, double value);
typedef int (*SATIME_ZSA_FUNC)(const char *inst, const char *pin, double a, double b, int flags);
SATIME_BADNET_FUNC SAtime_bad_net_func(SATIME_BADNET_FUNC fn);
SATIME_CAP_FUNC SAtime_cap_function(SATIME_CAP_FUNC fn);
SATIME_ZSA_FUNC SAtime_zsa_func(SATIME_ZSA_FUNC fn);

// ---- Current net ----
int SAtime_net_index(const char *name);
int SAtime_set_netname(const char *name);
void SAtime_set_netidx(int n);
// The current net's name (kept even when the name is unknown), or none.
const char *SAtime_current_netname();
// The second flag word of net n (1..number of nets); none for other n.
unsigned short *SAtime_net_flag_word(int n);

// ---- Attributes of the current net ----
void SAtime_ignore_net();
void SAtime_ignore_route();
void SAtime_ignore_detail_route();
void SAtime_ignore_time();
void SAtime_same_region();
void SAtime_reroute();
void SAtime_priority(long priority, int noripup);
void SAtime_sort_priority();
void SAtime_min_skew(int flag);
void SAtime_set_cap_upper_bound(double c);
void SAtime_set_res_upper_bound(double r);
void SAtime_set_max_voltage_drop(double v);
void SAtime_net_class(int k);
double SAtime_cap_factor(double x);
// The net's electrical record, or none.
SAANALOG *SAtime_analog(int net);
// Gives net every routing layer the width (raising the technology summary's
// largest net width), or goes back to the layer defaults.
void SAtime_set_net_width(int net, double width);
void SAtime_restore_default_net_width(int net);

// ---- Global nets ----
void SAtime_global_net(const char *pin, const char *inst);
SAGLOBALNET *SAtime_is_global_net(const char *net, const char *pin, const char *inst);
int SAtime_implicit_net(YINST *inst, YMPIN *mpin);

// ---- Pins, shields, symmetry ----
void SAtime_ignore_pin(const char *inst, const char *pin, const char *port);
void SAtime_remove_ignore_pin(const char *inst, const char *pin, const char *port);
void _SAtime_ignore_pin(YGPIN *pin);
void _SAtime_remove_ignore_pin(YGPIN *pin);
void SAtime_shield_net(int net, int conductors, const char *shield);
void SAtime_symmetrical_nets(int a, int b, double x1, double y1, double x2, double y2);

// ---- Common points and matched groups ----
void SAtime_add_common_pt();
void SAtime_add2common(const char *inst, const char *pin);
void SAtime_common_cap(const char *inst, const char *pin);
void SAtime_common_res(const char *inst, const char *pin);
void SAtime_start_net_capmatch(const char *name);
void SAtime_start_net_resmatch(const char *name);
void SAtime_add_net_capmatch(const char *name);
void SAtime_add_net_resmatch(const char *name);
void SAtime_match_nets_init();
void SAtime_match_nets(const char *net);
void SAtime_match_pins(const char *inst, const char *pin);
SAMATCHSET *SAtime_match_nets_tolerance(double tolerance);

// ---- Net classes ----
void SAtime_crosstalk(int class1, int class2, int value, int kind);
void SAtime_crosstalk_shield(int class1, int class2, int shield);
// The store's pair tree (SAPAIR), or none.
YRBTREE *SAtime_pair_tree();

// ---- Paths ----
void SAtime_start_path();
void SAtime_add_net_to_path(const char *name);
void SAtime_defer_path(int flag);
void SAtime_add_pp_to_path(const char *drv_inst, const char *drv_pin, const char *load_inst,
                           const char *load_pin);
void SAtime_pinpair_add(YGPIN *driver, YGPIN *load);
SAPATH *SAtime_end_path(double lower, double upper, int attach, int kind, int limit);
SAPATH *SAtime_copy_path(double lower, double upper, int attach, int kind, int limit);
// The path under construction, or none.
SAPATH *SAtime_current_path();
YGPIN *SAtime_ppp_to_pin(const char *inst, const char *pin, const char *port);
YGPIN *_SAtime_ppp_to_pin(const char *inst, const char *pin, const char *port, int report);
YGPIN *SAtime_pp_to_pin(const char *inst, const char *pin);
YGPIN *_SAtime_pp_to_pin(const char *inst, const char *pin, int report);
YGPIN *FHfind_tpin(const char *inst, const char *pin);
int SAtime_pp_exist();
void SAtime_false_edge(const char *from_inst, const char *from_pin, const char *to_inst,
                       const char *to_pin);
double SAtime_drv_res(YGPIN *from, YGPIN *driver, int transition);
YRBTREE *SAtime_path_tree();
void SAtime_free_pathinfo(SAPATH *path);
void SAtime_free_marked();

// ---- External drivers, loads and clocks ----
YINST *SAtime_add_source(const char *net, double resistance, double capacitance);
YINST *SAtime_add_load(const char *net, double resistance, double capacitance);
void SAtiming_add_clock(YGPIN *pin, double period, double pulse_width, double offset);
void SAtime_slewin_default(double s);
// The constraints reader passes (value, required): required 1 for a required
// time, 0 for an arrival time.
void SAtime_zsa_times(const char *inst, const char *pin, double a, double b, int flags = 0);
int SAtime_zsa_exist();

// ---- Names and units ----
const char *SAtime_divider(const char *chars);
char *SAtime_sdf(char *name);
char *SAtime_tunits(char *buffer, double t);
// Writes "(<v as %.2f><unit>)" into a buffer of at least 64 characters and
// answers the buffer: reports print millions of these.
char *SAtime_units_text(char *buffer, double v, const char *unit);
char *SAtime_cunits(char *buffer, double c);

// ---- Set-up and switches ----
void SAtime_init_nets();
void SAtime_build_graph(int flag);
int SAtime_build_graph_set();
void SAtime_prune(int n);
int SAtime_prune_budget();
int SAtime_compact_paths(int flag);
int SAtime_quiet_paths(int flag);
