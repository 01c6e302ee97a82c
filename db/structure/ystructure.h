// The design database: records, the process-wide stores that hold them, the
// block pools, the hook table and the builders of models, versions, pins,
// ports and delay arcs.
//
// Readers never fill records themselves: they call the builders, which act on
// hidden current objects (the current model version, pin, port, keepout,
// polygon, delay arc, ...) and report through the message channel.
//
// Records and per-program fields.  Each record below holds the fields common
// to every program, in their documented order.  A program that needs fields of
// its own derives from the record (struct MyModel : YMODEL { ... };) and, before
// the first Ystructure_init, registers sizeof of its derived records with
// Ystructure_record_sizes.  The pools then hand out blocks of that size, zeroed,
// and the contiguous version arrays of a model step by the registered model
// size (Ystructure_version), so the database code never needs to know the
// program's layout.  Sizes are always taken from sizeof: nothing here assumes
// 32-bit pointers.
//
// Vectors are 1-based vectors of Yvector_alloc; coordinates are doubles in
// internal units.
#pragma once
#include <cstdio>

#include "yhash.h"
#include "yrbtree.h"
#include "ytile.h"  // YRECT: x1, y1, x2, y2

struct YDSET;
struct YFIXCONS;
struct YPAD;
struct YFPGAINFO;
struct YSCANPATH;
struct YDELAYTABLE;
struct YDELAY;
struct YMODEL;
struct YMPIN;
struct YMNET;
struct YPORT;
struct YMINST;
struct YGPIN;

// ---- Model-type bits: exactly one base bit; GROUP and VIRTUAL modify ----
constexpr int YMODEL_STANDARD = 0x2;
constexpr int YMODEL_FEED = 0x4;
constexpr int YMODEL_SPACER = 0x10;
constexpr int YMODEL_ANTENNA = 0x20;
constexpr int YMODEL_FPGA = 0x40;
constexpr int YMODEL_HARDCELL = 0x80;
constexpr int YMODEL_SOFTCELL = 0x100;
constexpr int YMODEL_NMOS = 0x200;
constexpr int YMODEL_PMOS = 0x400;
constexpr int YMODEL_SUPERCELL = 0x800;
constexpr int YMODEL_COREMACRO = 0x1000;
constexpr int YMODEL_PAD = 0x2000;
constexpr int YMODEL_PORT = 0x4000;
constexpr int YMODEL_COVERCELL = 0x10000;
constexpr int YMODEL_SOFTCOVERCELL = 0x20000;
constexpr int YMODEL_SWITCHBOX = 0x40000;
constexpr int YMODEL_VIRTUALREGION = 0x80000;
constexpr int YMODEL_GROUP = 0x100000;
constexpr int YMODEL_VIRTUAL = 0x200000;

// ---- Pin type codes (low four bits of a pin's type word) and attributes ----
enum {
  YPIN_NONE = 0,
  YPIN_UNSPECIFIED = 1,
  YPIN_INPUT = 2,
  YPIN_OUTPUT = 3,
  YPIN_BIDIRECTIONAL = 4,
  YPIN_POWER = 5,
  YPIN_GROUND = 6,
  YPIN_SPECIAL = 7,
  YPIN_FEED = 8,
  YPIN_SHIELD = 9,
};
constexpr int YPIN_HIGHWAY = 0x10;
constexpr int YPIN_FREEWAY = 0x20;
constexpr int YPIN_ALTERNATIVE = 0x40;
constexpr int YPIN_MODULE_IO = 0x180;
constexpr int YPIN_MODULE_NET = 0x200;
constexpr int YPIN_LOGICALPINONLY = 0x400;
constexpr int YPIN_ABUT = 0x800;
// Flag byte of a model pin.
constexpr int YMPIN_NOT_BINDABLE = 0x01;
constexpr int YMPIN_IO = 0x04;
constexpr int YMPIN_PLACEHOLDER = 0x20;

// Flag byte of a port.
constexpr int YPORT_GENERATE = 0x01;
constexpr int YPORT_INSULATOR = 0x02;
constexpr int YPORT_UNEQUIV = 0x04;
constexpr int YPORT_KEEPOUT = 0x10;
constexpr int YPORT_NO_CHANGE = 0x20;
constexpr int YPORT_OPTIONAL = 0x80;

// Keepout flags.
constexpr int YKEEPOUT_POLYGON = 0x1;
constexpr int YKEEPOUT_WIRE = 0x2;
constexpr int YKEEPOUT_SQUAREFLUSH = 0x4;

// A polygon.  capacity (the room of both vectors) is ours: it lets any
// builder append to any polygon, also one made current by a setup call.
struct YBOUN {
  double *x;
  double *y;
  int count;
  int capacity;
};

struct YASPECT {
  double r2;  // the second ratio given comes first
  double r1;
};

struct YKEEPOUT {
  union {
    YBOUN *poly;  // when the polygon flag is set
    YRECT *rect;
  };
  YKEEPOUT *next;
  short layer;
  unsigned short flags;
};

// Secondary geometry of a port.
struct YPGEOM {
  YPGEOM *next;
  union {
    double *x;    // kind 0: polygon points
    YRECT *rect;  // kind 1: a vector of rectangles
  };
  double *y;
  int count;
  unsigned char kind;
  short layer;
  int capacity;  // room of the vectors (ours, see YBOUN)
};

// Soft-pin record of a soft-cell port (or port-group head).
struct YSOFTPIN {
  int *sides;       // sides[0] is the count, then the side codes
  float low, high;  // side space, 0 and 1.0 by default
  int kind;         // the port kind given to Ystructure_port_init
  int role;         // 1 port in a group, 2 group in a group, 3 group head
  YPORT **members;  // group heads: 1-based member vector
  int nummembers;
  unsigned char permute;
  unsigned char fixed;
  unsigned char space_given;
  unsigned char addequiv;  // low nibble
};

struct YPORT {
  double *x;
  double *y;
  char *name;
  YSOFTPIN *softpin;
  YPGEOM *pgeom;
  YPORT *next;
  float current;
  float res_lh;  // resistance low to high
  float res_hl;  // resistance high to low
  float cap;
  float diff_area;
  float gate_area;
  int numpts;
  int layer;
  unsigned char conductor;
  unsigned char cover;
  unsigned char flags;
  int capacity;  // room of the point vectors (ours, see YBOUN)
};

struct YMPIN {
  char *name;
  unsigned short type;
  unsigned char flags;
  unsigned char version;
  YPORT *ports;
  YDELAY *delays;  // arcs from this pin, newest first
  YMPIN *next;
  YMPIN *equiv;  // circular list of logically equivalent pins
  char *function;
  // Stored arc lists of the slow and the fast corner; the current list
  // above is the one every user reads.
  YDELAY *slow_delays;
  YDELAY *fast_delays;
};

// A module net or module I/O pin: laid out like YMPIN and filed in the same
// pin tree; where a pin holds its delay arcs it holds the next module net.
struct YMNET {
  char *name;
  unsigned short type;
  unsigned char flags;
  unsigned char version;
  YPORT *ports;
  YMNET *next_mnet;
  YMPIN *next;
  YMPIN *equiv;
  char *function;
};

// Macro-site alternative of a version.
struct YMSITE {
  char **names;   // 1-based
  int *positive;  // 1-based; 0 when the site was negated
  int count;
  int restricted;  // orientations restricted
  int orient;      // bit n allows orientation n
  YMSITE *next;
};

// A set of class numbers 0..maximum class.
struct YCLASSSET {
  unsigned *bits;  // maximum class / 32 + 1 words
  int words;
};

struct YMBIND {
  YMNET *mnet;
  YMPIN *mpin;
  YMBIND *next;
  char *pin_name;  // pin of a model not yet defined, resolved at the end of the library
};

struct YMINST {
  double x, y;
  char *name;
  union {
    YMODEL *model;
    char *model_name;  // while unresolved
  };
  YMBIND *bindings;
  YMINST *next;
  YFIXCONS *fixcons;
  unsigned char unresolved;
  unsigned char library;
  unsigned char netlist;
  unsigned char orient;  // orientation code 0..7 inside the model
};

// One version of a model.  The versions of a model lie contiguously (step
// Ystructure_version); the first is filed in model_treeG.
struct YMODEL {
  char *name;  // shared by every version record
  char *version_name;
  int numversions;
  int version;  // index, 0-based
  int extent[2];
  int numportgroups;
  int orient[9];
  int type;
  unsigned char height;  // 1: half height (low two bits); 0x10: double height
  unsigned char foreign_orient;
  unsigned char align;  // low nibble alignment; 0x10 synthesised; 0x80 partition given
  YBOUN *boundary;
  YBOUN *shared;
  YASPECT *aspect;
  YKEEPOUT *keepouts;  // newest first
  YMPIN *pins;         // reading order
  YPORT **portgroups;  // 1-based, numportgroups heads
  YRBTREE *pintree;    // pins (and module nets) by name
  YCLASSSET *legal;
  YMSITE *msites;
  YMINST *minsts;
  YMNET *mnets;
  double partition;
  double foreign_x, foreign_y;
  char *foreign;
  // Row-position fields used by the row-alignment code.
  int row_height;
  int offset_given;
  double offset;
  int feed_flags;  // 4: extend the left edge, 8: pull the right edge in
};

// Alignment codes (low nibble of YMODEL::align) and its flags.
constexpr int YALIGN_CENTER = 1;
constexpr int YALIGN_BOTTOM = 2;
constexpr int YALIGN_TOP = 3;
constexpr int YALIGN_OFFSET = 4;
constexpr int YALIGN_SUPPLY = 5;
constexpr int YMODEL_SYNTHESISED = 0x10;
constexpr int YMODEL_PARTITION = 0x80;

struct YINST {
  double x, y;
  char *name;
  short cls;
  unsigned char orient;
  unsigned char valid_orient;
  unsigned char flags;   // low nibble ECO state; 0x20 valid orientations given
  unsigned char flags2;  // 0x04 synthesised
  YGPIN *pins;
  YMODEL *model;
  YFIXCONS *fixcons;
  YCLASSSET *classes;
  // Row-position fields.
  int row;
  unsigned char double_height;
  unsigned char edge_flags;  // 0x10 low edge, 0x20 high edge shared
};

struct YGPIN {
  YMPIN *mpin;
  YINST *inst;
  YGPIN *next;     // next pin of the same instance
  YGPIN *netnext;  // next pin of the same net
  int net;
  YPORT *port;
};

struct YNET {
  char *name;
  YGPIN *pins;  // newest first
  int index;
  int flags;            // 0x2 own widths, 0x4 own spacings, further bits of the constraint store
  unsigned short flags2;  // the constraint store's second flag word (SANET2_*)
  unsigned char norip;  // set by the constraint store
  unsigned char by_constraint;  // created by a constraint
  unsigned char display;  // 0x4 draw the net, 0x8 the net may be created
  int group;              // group number of a net routed in pieces, 0 for none
};

// One location of a fixed-placement constraint, with a second copy of its
// coordinates and codes that later stages change independently.
struct YFIXLOC {
  double x1, y1, x2, y2;
  double cx1, cy1, cx2, cy2;
  YFIXLOC *next;
  unsigned char xref, yref;  // low nibble corner 1, high nibble corner 2
  unsigned char xref_copy, yref_copy;
  unsigned char xorigin, yorigin;  // low nibble corner 1, high nibble corner 2
  unsigned char xorigin_copy;
  unsigned char yorigin_copy;  // three bits per corner
};
constexpr int YFIX_ORIGIN_FIXED = 5;  // origin code "F": the coordinate is absolute

// Fixed-placement constraint of an instance or model instance.
struct YFIXCONS {
  YFIXLOC *locs;  // newest first
  int type;
  int orient;
  unsigned char flags;  // 0x40 valid orientations given
  unsigned char valid_orient;
};

// A pad (kind 1) or pad group (kind 2), filed in pad_treeG.
struct YPAD {
  double x, y;
  double pos;  // along the pad's side
  union {
    YINST *inst;  // a pad
    char *name;   // a group
  };
  YPAD **members;      // groups: 1-based
  short exact_orient;  // -1 none
  short base_orient;
  int nummembers;
  int side;  // 0 none, 1 left, 2 top, 3 right, 4 bottom
  int kind;
  int membership;  // 0 free, 1 pad in a group, 2 group in a group, 3 new group
  unsigned char order, group_value, space_given, flags;
  int any_side;  // 1 by default
  int left, top, right, bottom;
  float low, high;  // side space, 0 and 1.0 by default
  // Pad placement's working values.
  double width;               // along the side
  double range_lo, range_hi;  // the side space as positions along the side
  int ipos;                   // integer position along the side
};
constexpr int YPAD_PAD = 1;
constexpr int YPAD_GROUP = 2;

// ---- Delay arcs and lookup tables ----
struct YLUTEMPLATE {
  float *index1;  // 1-based
  float *index2;
  char *name;
  int var1;
  int var2;
  int count1;
  int count2;
};

struct YDELAYMATRIX {
  int rows;
  int cols;
  float **v;  // 1-based rows of 1-based values
};

struct YDELAYTABLE {
  YDELAYMATRIX *matrix;
  YLUTEMPLATE *templ;
  float *index1;  // own values, or the template's when the table gave none
  float *index2;
  int count1;
  int count2;
};

struct YDELAY {
  YMPIN *to;
  YDELAY *next;
  float rise, fall, risevar, fallvar;  // -1.0 when unset
  YDELAYTABLE *table[4];
  short unate;           // 1 POS, 2 NEG, 3 NOT, 4 UKN
  unsigned char kind12;  // table kinds: slot 1 low nibble, slot 2 high nibble
  unsigned char kind34;
};

// ---- Statistics ----
struct YSTAT {
  char *design;
  int eco_mode, pin_pairs, gate_array;
  int stdcells, macros, instances, pads, nets, pins, implicit_feeds, equivs, unequivs, ports,
      classes, models;
  int scale, clusterable_stdcells, clusterable_macros;
  double macro_area, stdcell_area, total_area, stdcell_length;
  // Vectors indexed 0..maximum class.
  double *class_lb, *class_ub, *class_bottom, *class_top, *class_height, *class_double;
};

// ---- Hook table ----
typedef int (*YSTRUCTURE_FUNC)(void *a, void *b);
enum {
  YHOOK_MODEL_END = 0,
  YHOOK_VERSION_END = 1,
  YHOOK_BOUNDARY_END = 2,
  YHOOK_ASPECT = 3,
  YHOOK_KEEPOUT_END = 4,
  YHOOK_PIN_END = 5,
  YHOOK_INST_END = 6,
  YHOOK_CLASS_END = 7,
  YHOOK_NET_CREATED = 8,
  YHOOK_FREEWAY = 9,
  YHOOK_FIX_END = 10,
  YHOOK_PORT_ANTENNA = 11,
  YHOOK_READPAR = 12,
  YHOOK_MODEL_CREATED = 13,
  YHOOK_INSTANCE_END = 14,
  YHOOK_MODEL_FIX_END = 15,
  YHOOK_COUNT = 16,
};
// Sixteen optional slots; an empty slot is skipped.
struct YSTRUCTURE_FUNCS {
  YSTRUCTURE_FUNC func[YHOOK_COUNT];
};
// Argument of the port-antenna hook.
struct YPORT_ANTENNA {
  YPORT *port;
  double value;
};

typedef int (*YSTRUCTURE_LINEFUNC)();
typedef void (*YSTRUCTURE_ADDPT)(double x, double y);
typedef void (*YSTRUCTURE_CENTER_FUNC)(YMODEL *version, double x, double y);

// Record sizes of the calling program (0 keeps the common size).
struct YSTRUCTURE_SIZES {
  long model, mpin, mnet, port, pgeom, keepout, boun, inst, net, gpin, minst, delay;
};

// ---- Globals ----
extern YRBTREE *model_treeG;
extern YRBTREE *inst_treeG;
extern YRBTREE *pad_treeG;
extern int numpadsG;
extern YINST **instarrayG;
extern int numinstsG;
// Entries of instarrayG as it was last built: numinstsG runs ahead of it
// while instances are added without a rebuild.
extern int instarray_countG;
// Rises with every instance made, freed, placed, moved, turned or given
// another model, and every rebuild of instarrayG: what was built over the
// instances holds while it stays.  Code that moves instances itself raises it.
extern unsigned long Ystructure_inst_changesG;
extern YNET **netarrayG;
extern int numnetsG;
extern YHASH *net_hash_tableG;
extern int Ystructure_abortG;
extern YSTRUCTURE_ADDPT Ystructure_add_pt;
extern YFPGAINFO *fpga_infoG;
extern YRBTREE *eco_treeG;
extern YHASH *ICmodel_requiredG;
extern YDSET *ICassign_setG;
extern YHASH *net_sizesG;
extern YSCANPATH *scan_pathG;

// ---- Records, pools, start-up ----
// Before the first Ystructure_init; 1 when taken.
int Ystructure_record_sizes(const YSTRUCTURE_SIZES *sizes);
const YSTRUCTURE_SIZES *Ystructure_get_record_sizes();
// Version `index` of the model that `version` (any of its records) belongs to.
YMODEL *Ystructure_version(YMODEL *version, int index);
void Ystructure_init(const char *file, YSTRUCTURE_FUNCS *hooks);

// Pool identifiers, in the order the pools are created.
enum {
  YPOOL_INST,
  YPOOL_NET,
  YPOOL_GPIN,
  YPOOL_PORT,
  YPOOL_MPIN,
  YPOOL_KEEPOUT,
  YPOOL_RECT,
  YPOOL_PGEOM,
  YPOOL_BOUN,
  YPOOL_MNET,
  YPOOL_MINST,
  YPOOL_COUNT,
};
// A zeroed record of the program's size from the pool of a kind.
void *Ystructure_alloc(int pool_kind);
int Ystructure_inst_pool();
int Ystructure_net_pool();
int Ystructure_gpin_pool();
int Ystructure_port_pool();
int Ystructure_mpin_pool();
int Ystructure_keepout_pool();
int Ystructure_rect_pool();
int Ystructure_pgeom_pool();
int Ystructure_boun_pool();
int Ystructure_mnet_pool();
int Ystructure_minst_pool();
void Ystructure_add_library(const char *name, int which);
void Ystructure_delete_library(const char *name, int which);
int Ystructure_library_model();
// 0 on success, 1 when a library or the circuit failed.
int Ystructure_build(const char *library, const char *circuit, YSTRUCTURE_FUNCS *hooks);
// The native readers Ystructure_build drives (defined with the readers):
// 0 when the file was read without a syntax error.
int Zaze_read(const char *file, YSTRUCTURE_FUNCS *hooks);
int Yckt_read(const char *file);
const char *Ystructure_circuit_name(const char *name);
void Ystructure_set_hintfile(const char *extension);
void Ystructure_realloc_nets(int n);
YSTRUCTURE_FUNCS *Ystructure_user_function();
int Ystructure_readpar_user_func();
void Ystructure_lib_func(YSTRUCTURE_LINEFUNC func);
// The line of the installed line function, 0 without one.
int Ystructure_line();
YMODEL *Ystructure_current_model();
YINST *Ystructure_current_inst();
YMODEL *Ystructure_model_find(const char *name);
YINST *Ystructure_inst_find(const char *name);
int Ystructure_check_pin_type(const char *word);
int Ystructure_net_global_pin(YMPIN *pin);
void Ystructure_model_setup(YMODEL *model, YMODEL *version, YMPIN *pin, YMINST *minst);
// The timing store's graph switch, fed with the pin_pairs hint.
void Ystructure_pin_pairs_func(void (*func)(int flag));

// ---- Releasing records ----
void Ystructure_free_bound(YBOUN *polygon);
void Ystructure_free_rect(YRECT *rect);
void Ystructure_free_aspect(YASPECT *record);
// 1 when the keepout was on the version's list and is released, else 0.
int Ystructure_free_keepout(YMODEL *version, YKEEPOUT *keepout);
void Ystructure_free_keepouts(YKEEPOUT *list);
void Ystructure_free_ports(YPORT *list);
void Ystructure_free_delay_table(YDELAYTABLE *table);
// Releases the current delay arcs of a pin (records and tables) and empties its list.
void Ystructure_free_delays(YMPIN *pin);
// Releases the arc's tables that have a template; the arc record stays.
void Ystructure_free_delay(YDELAY *arc);
void Ystructure_free_mpins(YMPIN *list);
void Ystructure_free_model_net(YMNET *record);
void Ystructure_free_model_nets(YMNET *list);
void Ystructure_free_msites(YMSITE *list);
void Ystructure_free_legal(YCLASSSET *set);
// Every version of the model (any version may be given), with its pins'
// delay arcs; shared boundaries and model instances are kept.
void Ystructure_free_model(YMODEL *version);
// Unlinks the pin from its net's list and releases it (a pin not on that
// list is left alone).
void Ystructure_free_gpin(YGPIN *pin);
// The caller rebuilds instarrayG (Ystructure_instance_end or Ystructure_group_fin).
void Ystructure_free_instance(YINST *inst, int with_pins);
// The caller compacts netarrayG (Ystructure_index_nets(old count, 1)).
void Ystructure_free_net(int index, int with_pins);
// Releases model_treeG and inst_treeG (not their records) and forgets them.
void Ystructure_trees_free();
// Releases every model with its versions, and the table templates, and
// forgets both trees (a new design starts with the next Ystructure_init).
void Ystructure_free_models();
// Releases every net, instance with its pins, and pad record, the instance
// array and tree and the net table (icfree_ckt; routing is the caller's).
void Ystructure_free_circuit();
void Ystructure_net_pool_free();
void Ystructure_inst_pool_free();
void Ystructure_gpin_pool_free();
void Ystructure_port_pool_free();
void Ystructure_mpin_pool_free();
void Ystructure_boun_pool_free();
void Ystructure_keepout_pool_free();
void Ystructure_rect_pool_free();
void Ystructure_mnet_pool_free();

// ---- Statistics ----
YSTAT *Ystructure_get_stat();
void Ystructure_output_stat(FILE *fp, YSTAT *stat);

// ---- Replacement policy ----
int Ystructure_model_retain_flags(const int *values);
// The policy word of one part ("retain", "merge", "replace" or "error"; for
// instances "unique", "retain" or "replace").
const char *Ystructure_policy_word(int part);
// Policy predicates, true only in duplicate mode.
bool Ystructure_retain_boundary();
bool Ystructure_retain_shared();
bool Ystructure_retain_aspect();
bool Ystructure_retain_keepouts();
bool Ystructure_replace_keepouts();
bool Ystructure_retain_pins();
bool Ystructure_merge_pins();
bool Ystructure_retain_ports();
bool Ystructure_merge_ports();
bool Ystructure_ports_ignore_details();  // both port bits: merge, details ignored
bool Ystructure_retain_delay();
bool Ystructure_replace_delay();
enum {
  YPOLICY_ASPECT,
  YPOLICY_BOUNDARY,
  YPOLICY_DELAY,
  YPOLICY_FOREIGN,
  YPOLICY_KEEPOUTS,
  YPOLICY_PINS,
  YPOLICY_PORTS,
  YPOLICY_INSTANCE,
};

// ---- Models and versions ----
YMODEL *Ystructure_add_model(const char *name, int type, int synthesised);
int Ystructure_invalid_model_type(int type);
YMODEL *Ystructure_version_init(const char *name);
void Ystructure_version_end();
// The current version's extents become the width and height of its bounding box.
void Ystructure_version_extent();
void Ystructure_end_model();
void Ystructure_half_height();
void Ystructure_double_height();
void Ystructure_model_alignment(int code);
void Ystructure_model_routing_partition(double value);
YMODEL *Ystructure_orient_init(int o);
YMODEL *Ystructure_orient(int o);
void Ystructure_foreign(const char *name, double x, double y, int orientation);
void Ystructure_aspect(double r1, double r2);
void Ystructure_msite_simple(int first, const char *name, int positive);
void Ystructure_msite_orient(int o);
void Ystructure_msite_complex();
void Ystructure_legal_init();
void Ystructure_legal(int n);
void Ystructure_legal_end();
int Ystructure_max_class(int n);
YCLASSSET *Ystructure_classset_new();
void Ystructure_classset_add(YCLASSSET *set, int n);
int Ystructure_classset_has(const YCLASSSET *set, int n);

// ---- Boundaries and keepouts ----
void Ystructure_boundary_init();
void Ystructure_boundary_add(double x, double y);
void Ystructure_boundary_end();
void Ystructure_shared_boundary_init();
void Ystructure_shared_boundary_add(double x, double y);
void Ystructure_shared_boundary_end();
YKEEPOUT *Ystructure_keepout_init(int flags);
void Ystructure_keepout_add(double x, double y);
void Ystructure_keepout_end(int layer);
YKEEPOUT *Ystructure_keepout_copy(YMODEL *version, YKEEPOUT *keepout);
int Ystructure_keepout_ignore(int n);
int Ystructure_point_alloc(int n);
int Ystructure_layer_id(const char *name);
void Ystructure_model_bound(YMODEL *version, double *left, double *bottom, double *right,
                            double *top);
void Ystructure_model_shared(YMODEL *version, double *left, double *bottom, double *right,
                             double *top);
void Ystructure_center_version(YMODEL *version, YSTRUCTURE_CENTER_FUNC callback);
void Ystructure_center_models(YSTRUCTURE_CENTER_FUNC callback);
// Appends a point to a polygon, growing its vectors.
void Ystructure_boun_addpt(YBOUN *poly, double x, double y);

// ---- Pins ----
YMPIN *Ystructure_pin_name(const char *name, int soft);
// The first pin of that name in the version's pin tree, or null.
YMPIN *Ystructure_find_pin(YMODEL *version, const char *name);
void Ystructure_pin_type(const char *word);
void Ystructure_pin_attribute(int bits);
void Ystructure_pin_function(const char *text);
void Ystructure_pin_lequiv(const char *name, int first);
void Ystructure_pin_capacitance(double v);
void Ystructure_pin_end();
YMPIN *Ystructure_current_pin();

// ---- Ports ----
// Port kinds of Ystructure_port_init.
enum {
  YPORTKIND_GROUP = 1,
  YPORTKIND_PORT = 2,
  YPORTKIND_SOFT = 3,
  YPORTKIND_CONDUCTOR = 6,
  YPORTKIND_KEEPOUT = 7,
};
YPORT *Ystructure_port_name(const char *name);
void Ystructure_port_init(int kind);
void Ystructure_port_end();
void Ystructure_port_add(double x, double y);
void Ystructure_port_add_rect(double x, double y);
YPGEOM *Ystructure_port_secondary();
void Ystructure_port_rect(int first);
void Ystructure_port_rect_end();
void Ystructure_port_layer(int id);
void Ystructure_port_current(double v);
void Ystructure_port_unequiv(int b);
void Ystructure_port_optional(int b);
void Ystructure_port_insulator(int b);
void Ystructure_port_generate(int b);
void Ystructure_port_no_change();
void Ystructure_port_cover();
void Ystructure_port_gate_area(double v);
void Ystructure_port_diffusion_area(double v);
void Ystructure_port_capacitance(double v);
void Ystructure_port_resistance(double v, const char *word);
void Ystructure_port_antenna(double v);
YPORT *Ystructure_port_copy(YMPIN *pin, YPORT *port, int with_secondaries);
YPORT *Ystructure_port_find(YMPIN *pin, const char *name);
void Ystructure_port_setup(YMPIN *pin, YPORT *port, int last);
YPORT *Ystructure_current_port();
int Ystructure_port_1port(int n);
int Ystructure_check_ports(int n);

// ---- Soft cells ----
void Ystructure_portspace(double low, double high);
void Ystructure_addequiv();
int Ystructure_side_index(const char *word);
void Ystructure_side_restrict(int side);
void Ystructure_set_softpin(YSOFTPIN *record);
int Ystructure_port_group_setup(YMODEL *model, YMODEL *versions);
YPORT *Ystructure_port_group(const char *name, int permute);
void Ystructure_portg_add(const char *member, int fixed);
// Makes a port group made earlier (by Ystructure_port_group) the current one
// again, with its model: a caller that builds several groups in turns adds
// each member to its own group.  Non-zero when the model is no soft cell.
int Ystructure_port_group_resume(YMODEL *model, YPORT *group);

// ---- Delay arcs and lookup tables ----
// Table kinds.
enum {
  YTABLE_RISETIME = 1,
  YTABLE_FALLTIME = 2,
  YTABLE_RISE_TRANSITION = 3,
  YTABLE_FALL_TRANSITION = 4,
  YTABLE_TEMPLATE = 15,
};
int Ystructure_delay_unate_type(const char *word);
YDELAY *Ystructure_delay_init(const char *pin1, const char *pin2, int code);
void Ystructure_delay_unate(const char *word);
void _Ystructure_delay_unate(int code);
void Ystructure_delay_risetime(double v);
void Ystructure_delay_falltime(double v);
void Ystructure_delay_risevar(double v);
void Ystructure_delay_fallvar(double v);
void Ystructure_delay_time(double v, int kind);
void Ystructure_delay_end();
// Kind of table slot 1..4 of an arc.
int Ystructure_delay_slot_kind(const YDELAY *arc, int slot);
void Ystructure_lu_init(const char *name);
void Ystructure_lu_variable(int which, const char *word);
void _Ystructure_lu_variable(int which, int kind);
YHASH *Ystructure_lu_table();
// Releases every template; no table may use one any more.
void Ystructure_free_templates();
// The variable word of a kind (null when unknown); its inverse.
const char *Ystructure_lu_variable_name(int kind);
int Ystructure_lu_variable_kind(const char *word);
double Ystructure_index_scale(int kind);
double Ystructure_value_scale(int kind);
void Ystructure_table_type(const char *template_name, int kind);
void Ystructure_table_index(int selector);
void Ystructure_table_add(double v);
void Ystructure_table_valuelist_init();
void Ystructure_table_value(double v);
void Ystructure_table_end();
