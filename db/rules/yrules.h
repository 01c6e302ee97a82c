// The design-rule store: the process-wide technology database.
//
// Layers live in a table indexed by layer id (1..n in the order of
// definition, plus the pseudo layers ROW -3 and DOUBLEBACKROW -2).  Every
// rule lives in one red-black tree of RuleEntry records ordered by strcmp of
// their key: "name:k" for a layer, via, via rule or (a single blank) the whole
// technology, "a/b:k" for a pair of names in strcmp order, k being the
// one-letter rule kind.  The overhang key "via/layer:O" keeps its given order.
// Vias, via rules, overhangs and forbidden zones live in the same tree.
//
// Builders do nothing while the stop-build flag is set; they report undefined
// names and duplicate keys (with the line from the line function) and go on.
// Getters answer the value; 0 (0.0, null) with "No rules found in parameter
// file" when there is no store; -1 (-1.0, null) for a missing rule, with the
// rule's message when messages are on.  Getters without a leading underscore
// take the message flag of Yreadpar_verbose; the underscore forms take it as
// their last argument.  All lengths are in internal units.
#pragma once

// Layer types: exactly one of these, or -1 for an unknown type word.
// METAL and POLY carry the ROUTING bit.
constexpr int YLAYER_PDIFF = 0x8;
constexpr int YLAYER_NDIFF = 0x10;
constexpr int YLAYER_CUT = 0x20;
constexpr int YLAYER_ROUTING = 0x40;
constexpr int YLAYER_METAL = 0x42;
constexpr int YLAYER_POLY = 0x44;
constexpr int YLAYER_BASE = 0x80;
constexpr int YLAYER_NWELL = 0x100;
constexpr int YLAYER_PWELL = 0x200;
constexpr int YLAYER_NIMPLANT = 0x400;
constexpr int YLAYER_PIMPLANT = 0x800;
constexpr int YLAYER_BOUNDARY = 0x1000;
constexpr int YLAYER_VIRTUAL = 0x2000;
constexpr int YLAYER_SKIPPED = 0x4000;  // left out by the RULES writer

// Layer direction bits; -1 when not given or not recognised.
constexpr int YDIR_HORIZONTAL = 0x1;
constexpr int YDIR_VERTICAL = 0x2;
constexpr int YDIR_ORTHOGONAL = 0x3;
constexpr int YDIR_DIAGONAL_INCREASING = 0x4;
constexpr int YDIR_DIAGONAL_DECREASING = 0x8;
constexpr int YDIR_MINIMAL = 0x10;
constexpr int YDIR_PINS_ONLY = 0x20;
constexpr int YDIR_NEVER = 0x40;

// Pseudo layers, present from Yrules_init on.
constexpr int YLAYER_ROW_ID = -3;
constexpr int YLAYER_DOUBLEBACKROW_ID = -2;

struct LayerRec {
  char *name;        // own copy
  char *gds2;        // stream-file layer number text, or null
  char *color;       // null: the default colour
  char *stipple;     // null: none
  long gc;           // drawing colour index, set by Yrules_layer_gc
  int type;          // YLAYER_* or -1
  int direction;     // YDIR_* bits or -1
  double resistance; // scaled by Yscale_resG when that is positive
  double capacitance;// scaled by Yscale_capG when that is positive
};

// One entry of the rule tree.  The value comes first, so a getter's entry
// result can be read as the double (or integer) it holds.
struct RuleEntry {
  union {
    double value;   // lengths, areas, ratios, resistances
    long integer;   // layer ids, switches, stack flags, presence
    void *record;   // rule records and lists
    char *text;     // "v": the name of a via joining the pair
  };
  char *key;        // own copy
};

// "M": the minimum enclosed areas of a layer, in statement order.
struct EnclosedAreaEntry {
  double area;
  double width;  // -1.0 when not given
  EnclosedAreaEntry *next;
};

// Upper width bound of a SPACING ... RANGE with only a lower bound (2^51).
constexpr double YRULES_RANGE_UNBOUNDED = 2251799813685248.0;

struct SpacingRange {  // "R"
  double spacing;
  double lower;
  double upper;
  double run_length;  // the rule holds where wires run side by side at least this far; 0 at any run
};

struct SpacingThreshold {  // "L"
  double spacing;
  double second;     // equal to spacing when only one was given
  double threshold;  // length
};

// "n": the two layers of a via as its statement names them.  The names let
// the via's pair entry be found again after layers are renumbered.
struct ViaLayers {
  int layer1;
  int layer2;
  char *name1;
  char *name2;
};

struct ViaRect {
  double x1, y1, x2, y2;  // relative to the via's origin
  char *layer;            // own copy
};

struct ViaGeometry {  // "g"
  int count;
  ViaRect *rects;     // count rectangles, in the order given
};

// One routing layer of a via-generation rule.
struct ViaRuleLayer {
  double overhang;
  double metal_overhang;
  double width_low;
  double width_high;
  int direction;  // 1 horizontal, 2 vertical, 0 none
  int layer;      // layer id
};

// Presence bits of ViaRuleRec::present.
constexpr int YVIARULE_OVERHANG1 = 0x1;
constexpr int YVIARULE_METALOVERHANG1 = 0x2;
constexpr int YVIARULE_RANGE1 = 0x4;
constexpr int YVIARULE_OVERHANG2 = 0x8;
constexpr int YVIARULE_METALOVERHANG2 = 0x10;
constexpr int YVIARULE_RANGE2 = 0x20;
constexpr int YVIARULE_LAYER1 = 0x40;
constexpr int YVIARULE_LAYER2 = 0x80;

struct ViaRuleRec {  // "G": VIARULE ... GENERATE
  ViaRuleLayer first;
  ViaRuleLayer second;
  int cut_layer;  // 0 when none
  double cut_spacing_x, cut_spacing_y;
  double cut_x1, cut_y1, cut_x2, cut_y2;
  double resistance;  // -1.0 when none
  char *name;         // own copy
  int present;        // YVIARULE_* bits
};

struct ViaRuleSpacing {  // "A": VIARULE ... SPACING
  double x;
  double y;
  char *name;
};

struct ZoneSpan {  // "z": one forbidden zone of a layer pair
  double value;    // -1.0
  double lower;
  double upper;
  ZoneSpan *next;
};

struct ZoneRule {  // the FORBIDDEN_ZONES statement being read
  char *layer1;
  char *layer2;
  ZoneSpan *last;
};

typedef int (*YRULES_LINEFUNC)();
typedef int (*YRULES_USERFUNC)();

// Electrical path weights derived at the end of the rules (capacitance per
// unit length), read by the timing code.
extern double SAhorizontal_path_weightG;
extern double SAvertical_path_weightG;

// ---- Life cycle and settings ----
void Yrules_init();
// Completes the rules; compute derives the path weights.  Answers the user
// function's result, 1 without one, 0 while the stop-build flag is set.
int Yrules_end(int compute);
void Yrules_free();
int Yrules_exist();
// Each answers its flag, after setting it when value is 0 or more.
int Yrules_stop_build(int value);
int Yrules_delayed(int value);
int Yreadpar_verbose(int value);
int Yreadpar_exit_on_error(int value);
// Install a function; each answers the one it replaced.
YRULES_LINEFUNC Yreadpar_line_func(YRULES_LINEFUNC func);
YRULES_USERFUNC Yreadpar_install_user_func(YRULES_USERFUNC func);
// The line the installed line function gives (0 without one), for builder messages.
int Yrules_current_line();

// ---- Layers ----
// Answers the new layer id, 0 when nothing was defined.
int Yrules_layer(const char *name, const char *gds2, const char *color, const char *stipple,
                 double resistance, double capacitance, const char *direction, const char *type);
int Yreadpar_numlayers();
int Yreadpar_layer2id(const char *name);
int _Yreadpar_layer2id(const char *name, int flag);
const char *Yreadpar_id2layer(int id);
const char *_Yreadpar_id2layer(int id, int flag);
int Yreadpar_id2type(int id);
// Names of the layers of exactly this type, one per call; first 1 restarts.
const char *Yreadpar_ltype(int type, int first);
double Yreadpar_idlayer_res(int id);
double Yreadpar_idlayer_cap(int id);
int Yreadpar_idlayer_direction(int id);
const char *Yreadpar_idlayer_gds2(int id);
const char *Yreadpar_layer_color(int id);
const char *Yreadpar_layer_stipple(int id);
long Yreadpar_layer_gc(int id);
double Yreadpar_layer_res(const char *name);
double Yreadpar_layer_cap(const char *name);
int Yreadpar_layer_direction(const char *name);
const char *Yreadpar_layer_gds2(const char *name);
int Yrules_layer_gc(int id, long gc);
// Null starts a new order; a name appends its layer id.
int Yrules_layer_order(const char *name);
// The order, or null: a 1-based vector of n slots (the ids given, 0 in slots
// not filled) followed by a 0.
int *Yreadpar_layer_order();
// permutation[k], k = 1..count, is the old id that becomes id k.  1 when done.
int Yreadpar_layer_reorder(const int *permutation, int count);
// Answers the id, -1 when it is not 1..n.
int Yrules_layer_delete(int id);
// Codes of Yrules_modify_idlayer.
enum {
  YLAYER_MOD_TYPE = 0,
  YLAYER_MOD_DIRECTION = 2,
  YLAYER_MOD_CAPACITANCE = 4,
  YLAYER_MOD_RESISTANCE = 8,
  YLAYER_MOD_COLOR = 16,
  YLAYER_MOD_STIPPLE = 32,
  YLAYER_MOD_GDS2 = 64,
  YLAYER_MOD_SPACING = 128,
  YLAYER_MOD_WIDTH = 256,
  YLAYER_MOD_OFFSET = 512,
  YLAYER_MOD_PITCH = 1024,
  YLAYER_MOD_MINJOG = 2048,
  YLAYER_MOD_MINAREA = 4096,
  YLAYER_MOD_THICKNESS = 8192,
  YLAYER_MOD_MINENCLOSEDAREA = 0x4000,
  YLAYER_MOD_ANTENNA_AREA = 0x8000,
  YLAYER_MOD_ANTENNA_CUMAREA = 0x10000,
};
// value: the integer for type and direction, a text for colour, stipple and
// GDS2, a pointer to a double (two for the enclosed area) otherwise.
// 1 when changed.
int Yrules_modify_idlayer(int id, int code, const void *value);
int Yrules_modify_idlayer(int id, int code, int value);
int Yrules_modify_layer(const char *name, int code, const void *value);
int Yrules_modify_layer(const char *name, int code, int value);

// ---- Layer and pair rules (builders answer 1 when the rule was stored) ----
int Yrules_width(const char *layer, double value);
int Yrules_width_vert(const char *layer, double value);
int Yrules_pitch(const char *layer, double value);
int Yrules_offset(const char *layer, double value);
int Yrules_thickness(const char *layer, double value);
int Yrules_minarea(const char *layer, double value);
int Yrules_minjog(const char *layer, double value);
int Yrules_wire_extension(const char *layer, double value);
int Yrules_edge_capacitance(const char *layer, double value);
int Yrules_antenna_area_ratio(const char *layer, double value);
int Yrules_antenna_cumarea_ratio(const char *layer, double value);
int Yrules_minenclosedarea(const char *layer, double area, double width);
int Yrules_spacing(const char *a, const char *b, double value);
int Yrules_spacing_vert(const char *a, const char *b, double value);
int Yrules_spacing_stack(const char *a, const char *b, double value);
int Yrules_edge(const char *a, const char *b, double value);
int Yrules_spacing_samenet(const char *a, const char *b, double value, int stack);
int Yrules_spacing_range(const char *a, const char *b, double spacing, double lower,
                         double upper);
// A width range whose spacing holds only along a parallel run of at least
// `run_length`: one entry of a run-length spacing table.
int Yrules_spacing_range_run(const char *a, const char *b, double spacing, double lower,
                             double upper, double run_length);
int Yrules_spacing_threshold(const char *a, const char *b, double spacing, double second,
                             double threshold);
int Yrules_allow_diagonals(int value);
int Yrules_allow_any_angle(int value);

// ---- Rule getters ----
double Yreadpar_width(const char *layer);
double _Yreadpar_width(const char *layer, int flag);
double _Yreadpar_width_vert(const char *layer, int flag);
double Yreadpar_spacing(const char *a, const char *b);
double _Yreadpar_spacing(const char *a, const char *b, int flag);
double _Yreadpar_spacing_vert(const char *a, const char *b, int flag);
double Yreadpar_spacing_samenet(const char *a, const char *b);
double _Yreadpar_spacing_samenet(const char *a, const char *b, int flag);
int Yreadpar_stack_samenet(const char *a, const char *b);
int _Yreadpar_stack_samenet(const char *a, const char *b, int flag);
double Yreadpar_spacing_stack(const char *a, const char *b);
double _Yreadpar_spacing_stack(const char *a, const char *b, int flag);
// 1 with a stack rule, else 0 with a plain spacing, else -1.
int Yreadpar_stack(const char *a, const char *b);
int _Yreadpar_stack(const char *a, const char *b, int flag);
SpacingThreshold *Yreadpar_spacing_threshold(const char *a, const char *b);
SpacingThreshold *_Yreadpar_spacing_threshold(const char *a, const char *b, int flag);
double Yreadpar_edge(const char *a, const char *b);
double _Yreadpar_edge(const char *a, const char *b, int flag);
double Yreadpar_minarea(const char *layer);
double _Yreadpar_minarea(const char *layer, int flag);
double Yreadpar_antenna_area_ratio(const char *layer);
double _Yreadpar_antenna_area_ratio(const char *layer, int flag);
double Yreadpar_antenna_cumarea_ratio(const char *layer);
double _Yreadpar_antenna_cumarea_ratio(const char *layer, int flag);
EnclosedAreaEntry *Yreadpar_minenclosedarea(const char *layer);
EnclosedAreaEntry *_Yreadpar_minenclosedarea(const char *layer, int flag);
double Yreadpar_minjog(const char *layer);
double _Yreadpar_minjog(const char *layer, int flag);
double Yreadpar_wire_extension(const char *layer);
double _Yreadpar_wire_extension(const char *layer, int flag);
double Yreadpar_edge_capacitance(const char *layer);
double _Yreadpar_edge_capacitance(const char *layer, int flag);
double Yreadpar_offset(const char *layer);
double _Yreadpar_offset(const char *layer, int flag);
double Yreadpar_thickness(const char *layer);
double _Yreadpar_thickness(const char *layer, int flag);
// The stated pitch, else one computed from width, spacing and the vias; -1.0
// when it cannot be computed.
double Yreadpar_pitch(const char *layer);
int Yreadpar_allow_diagonals();
int Yreadpar_allow_all_angles();

// Walks the store in key order (first 1 restarts).  Answers the entry, or
// the record for the record kinds, with its kind letter and the ids of its
// names; kind 0 and null at the end.
void *Yreadpar_design_rules(int *id1, int *id2, char *kind, int first);
// The key of the entry the walk returned last, null when none.
const char *Yreadpar_current_rule_key();
// Deletes the entry the walk returned last.  1 when one was deleted.
int Yreadpar_delete_current_rule();

// ---- Vias ----
int Yrules_via_geometry(const char *layer, double x1, double y1, double x2, double y2);
// Answers the new via id, 0 when the via was dropped.
int Yrules_via(const char *name, const char *layer1, const char *layer2, int is_default,
               int top_of_stack_only, double resistance);
// Code 'y' with a pointer to the new resistance.
int Yrules_modify_via(const char *name, int code, const void *value);
int Yrules_via_obs_are_wires(int value);
int Yrules_overhang(const char *via, const char *layer, double value);
int Yreadpar_numvias();
const char *Yreadpar_viaId2name(int id);
int Yreadpar_vianame2id(const char *name);
const char *Yreadpar_vianame(const char *layer1, const char *layer2, int first);
int Yreadpar_vianame2layers(const char *via, int *layer1, int *layer2);
int _Yreadpar_vianame2layers(const char *via, int *layer1, int *layer2, int flag);
// The next rectangle of a via and its layer name (first 1 restarts), null at the end.
const char *Yreadpar_via_geometry(const char *via, double *x1, double *y1, double *x2,
                                  double *y2, int first);
// Flag getters: a value of 0 or more sets (positive) or clears (0) the flag first.
int Yreadpar_via_default(const char *via, int value);
int Yreadpar_via_topofstackonly(const char *via, int value);
int Yreadpar_via_pseudo(const char *via, int value);
int Yreadpar_via_pattern(const char *via, int value);
double Yreadpar_via_resistance(const char *via);
int Yreadpar_via_obs_are_wires();
double Yreadpar_overhang(const char *via, const char *layer);
double _Yreadpar_overhang(const char *via, const char *layer, int flag);
int Yreadpar_delete_via(const char *name);
// Every via's rectangles with x and y exchanged (the design mirrored about x = y).
void Yrules_transpose_vias();

// ---- Via-generation rules and via-array spacings ----
int Yrules_viarule_init(const char *name);
int Yrules_viarule_layer(const char *layer);
int Yrules_viarule_direction(int direction);
int Yrules_viarule_range(double low, double high);
int Yrules_viarule_overhang(double value);
int Yrules_viarule_metal_overhang(double value);
int Yrules_viarule_cut_rect(double x1, double y1, double x2, double y2);
int Yrules_viarule_cut_spacing(double x, double y);
int Yrules_viarule_resistance(double value);
// Stores the pending rule when it names two routing layers and a cut layer.
int Yrules_viarule_end(const char *name);
int Yrules_viarule_spacing(const char *name, double x, double y);
ViaRuleSpacing *Yreadpar_viarule_spacing(const char *name);
ViaRuleSpacing *_Yreadpar_viarule_spacing(const char *name, int flag);

// ---- Statements kept as read ----
// Statements of a technology file that the store has no rule for (a layer's
// SPACINGTABLE, ENCLOSURE or antenna rules, a VIARULE block, ...), kept as
// their text so that a file written again carries them.  The owner is a
// layer name, or null for the whole technology; the texts stay in the order
// given.
struct KeptText {  // "T"
  char *text;      // own copy
  KeptText *next;
};
int Yrules_kept_text(const char *owner, const char *text);
// The owner's texts, oldest first; null when none.
const KeptText *Yreadpar_kept_texts(const char *owner);

// ---- Forbidden zones ----
int Yrules_forbidden_zone(const char *layer1, const char *layer2);
int Yrules_add_zone(double low, double high);
ZoneSpan *Yreadpar_forbidden_zones(const char *layer1, const char *layer2);
