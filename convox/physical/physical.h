// The translator's physical formats: the LEF reader (statements, technology,
// sites and macros), its via builder that the DEF and router-file readers
// share, and the layer and pin alias table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "def.h"
#include "native.h"
#include "structure.h"

struct YINTERVAL;
struct YGEOMETRY;
struct YTILEPLANE;
struct YTRACK;
struct YSITE;
struct RoutingObject;

// ---------------------------------------------------------------- translator state
// Owned by the translator's start-up; the commands set the mode bits before
// every read.

extern unsigned int bmodeG;             // section and option bits of the current command
extern unsigned int umodeG;             // the user's lasting option bits
extern char *cktNameG;                  // the design name
extern YSTRUCTURE_FUNCS *init_functionG;  // the translator's hooks for Ystructure_init
// The user's instance filter: 0 leaves the instance out of what is written.
int eval_filter_func(YINST *inst);
// The database's unit scales and port rule before a reader builds into it.
void init_fh(int, int);

// bmodeG bits the LEF reader reads.
constexpr unsigned BMODE_TECHNOLOGY = 0x1;  // UNITS, LAYER, VIA, VIARULE, SPACING take effect
constexpr unsigned BMODE_SITES = 0x2;       // SITE takes effect
constexpr unsigned BMODE_MACROS = 0x4;      // MACRO takes effect
constexpr unsigned BMODE_QUIET = 0x2000;    // no per-macro progress message
constexpr unsigned BMODE_SWAP = 0x80000;    // x and y exchanged
// umodeG bits.
constexpr unsigned int UMODE_PAD_CONSTRAINTS = 1u << 24;  // the external router's pad constraints are obeyed
constexpr unsigned UMODE_NO_SCALING = 0x10;        // DATABASE MICRONS leaves the grid alone
constexpr unsigned UMODE_MERGE_LAYERS = 0x100000;  // a repeated LAYER updates the layer
// umodeG bits of the obstruction conversion at the end of a macro (icread_lef
// -model_obs keepout: neither bit; bloated: UMODE_OBS_MODEL; wire: both).
constexpr unsigned UMODE_OBS_MODEL = 0x20;
constexpr unsigned UMODE_OBS_WIRE = 0x40;
constexpr unsigned UMODE_OBS_MODES = UMODE_OBS_MODEL | UMODE_OBS_WIRE;
constexpr unsigned UMODE_REMOVE_PIN_OBS = 0x200000;           // holes around pins (-remove_pin_obs)
constexpr unsigned UMODE_WIRES_TOUCHING_PINS = 0x10000000;    // obstructions touching pins join them (-wires_touching_pins)

// ---------------------------------------------------------------- aliases

enum { ALIAS_LAYER = 1, ALIAS_PIN = 2 };

struct AliasEntry {
  int kind;
  char *alias;   // own copy
  char *target;  // own copy
};

void alias_add(int kind, const char *alias, const char *target);
const char *alias_find(int kind, const char *name);      // target or null
const char *alias_exists(int kind, const char *target);  // first alias of that target or null
// A layer name as the readers use it: its alias target, else the name itself.
const char *alias_layer(const char *name);

// ---------------------------------------------------------------- LEF reader state

struct LefSpacingEntry {  // a cut spacing to a second layer, or an enclosed area
  double value;           // spacing, or area
  double other;           // second layer id, or width (-1 when none)
  LefSpacingEntry *next;  // newest first
};

struct LefReaderState {
  LefDefLexer *tokenizer;
  int geometry_layer;       // layer of the last LAYER inside VIA, PORT or OBS
  int port_number;          // used in the port name of the current pin
  YRECT *via_landing;       // per layer id, made by the obstruction step
  YINTERVAL *ranges;        // SPACING ... RANGE rules of the current layer
  double resistance;        // per square
  double capacitance;       // per square
  double edge_capacitance;  // -1 unset
  double width, pitch;
  double offset;            // -1 unset
  double spacing;
  double thickness;         // -1 unset
  double wire_extension;
  double cap_scale;         // divisor of capacitance values (1e12)
  double res_scale;         // divisor of resistance values (1.0)
  double origin_x, origin_y;  // ORIGIN of the macro
  double via_resistance;    // -1 unset
  double path_width;
  double min_area;          // -1 unset
  double length_threshold, threshold_spacing;  // -1 unset
  double antenna_area_ratio, antenna_cumarea_ratio;
  LefSpacingEntry *enclosed_areas;
  LefSpacingEntry *cut_spacings;
  const char *direction;    // "horizontal", "vertical" or null
  const char *type;         // "ROUTING", "BASE", "VIRTUAL", "CUT" or null
  YTILEPLANE **via_shapes;  // 1-based by layer id
  int via_layers;
  int via_default, via_topofstackonly;
  int pin_name_type;        // 5 power, 6 ground, else the pin's type
  YMPIN *pin;
  double pin_resistance, pin_capacitance, antenna_size, antenna_gate_area, antenna_diff_area;
  YMODEL *version;          // the macro being read
  int via_landing_layers;   // layers of via_landing (0 until it is built)
};

extern LefReaderState *lefG;
// The divisor of capacitance values of a file without UNITS CAPACITANCE:
// values in picofarads are kept in farads.
constexpr double LEF_CAPACITANCE_SCALE = 1e12;
extern int found_min_featureG;  // MANUFACTURINGGRID or MINFEATURE set the grid in this read
extern YGEOMETRY *geomG;        // PORT and OBS shapes of the macro being read

// ---------------------------------------------------------------- reading

// 0 when the end of the file was reached, 1 when the parse was abandoned or
// shapes named undefined layers, -1 when the file cannot be opened.
int read_lef(const char *filename);
// A layer that the technology does not define: reported once in a read,
// which then fails.
void lef_undefined_layer(const char *name);
// Prepares the rule store and the design database before a read.
void Start_Scale();
// Starts the design database under the design name when it holds no nets
// yet, so that routing read into the store finds (or creates) its nets.
void cct_routing_init();
LefReaderState *lef_init();
void lef_end();
void lef_free();
int lef_line();
void lef_set_line_func(int (*func)());

// The generated parser and its companions.
int LEF_yyparse(LefDefLexer *lexer);
void LEF_yyerror(LefDefLexer *lexer, const char *text);
int LEF_yywrap();
// A lexer on an open LEF file, with the LEF keywords and token codes.
LefDefLexer *Ylef_lexer_create(const char *filename, FILE *file);
int LEF_yylex(LefDefLexer *lexer);
// The name of a LEF token in syntax messages (the keyword, STRING, NUMBER,
// QSTRING, "';'", ...), null for a code outside the grammar.
const char *lef_token_name(int token);

// ---------------------------------------------------------------- technology actions

void lef_add_cap_scale(double value);
void lef_add_res_scale(double value);
void Add_Delay_To_Scale(double value);
void lef_scale_distance(double value);
void lef_min_feature(double a, double b);
double lef_scale_data(double value);
double lef_scale_area_data(double value);

void start_layer(const char *name);
void lef_layer_pitch(double value);
void lef_layer_width(double value);
void lef_layer_offset(double value);
void lef_layer_thickness(double value);
void lef_wire_extension(double value);
void lef_layer_min_area(double value);
void lef_layer_resistance(double value);
void lef_layer_capacitance(double value);
void lef_edge_capacitance(double value);
void lef_antenna_area_ratio(double value);
void lef_antenna_cumarea_ratio(double value);
void layer_type(const char *text);
void lef_layer_direction(const char *text);
void lef_layer_spacing(double spacing, double low, double high);  // low < 0: a plain SPACING
void lef_layer_spacing_threshold(double spacing, double length);
void lef_cut_spacing(const char *second, double spacing);
void lef_layer_enclosedarea(double area, double width);
// A layer statement of a later dialect, word by word up to its end: a
// SPACINGTABLE's first spacing (at width and run length 0) is the layer's
// minimum spacing, and the rows of a run-length table whose spacings do
// not change with the run length are width ranges.
void lef_layer_statement(const char *word);
void lef_layer_word(const char *word, double number, int is_number);
void lef_layer_statement_end();
void end_layer(char *name);
// TYPE followed by a word that is no keyword: IMPLANT is an implant layer.
void lef_layer_type_word(const char *word);
// A statement of the layer being read that the rule store has no rule for,
// as read: filed with the layer at its END.
void lef_layer_text(const char *text);
// A statement of the technology kept as read (MANUFACTURINGGRID, a VIARULE
// block, a later dialect's statement).
void lef_technology_text(const char *text);

// The via builder, also used by the DEF and router-file readers.
void lef_start_via();
void lef_via_default();
void lef_via_topofstackonly();
void lef_via_resistance(double value);
void lef_via_layer(const char *name);
void lef_via_rect(double x1, double y1, double x2, double y2);
void lef_end_via(const char *name);

void lef_start_viarule_generate(const char *name);
void lef_viarule_layername(const char *name);
void lef_viarule_direction(int direction);  // 1 horizontal, 2 vertical
void lef_viarule_range(double min, double max);
void lef_viarule_overhang(double value);
void lef_viarule_metal_overhang(double value);
void lef_viarule_cut_rect(double x1, double y1, double x2, double y2);
void lef_viarule_cut_spacing(double x, double y);
void lef_viarule_end(const char *name);

void lef_same_net_rules(const char *layer1, const char *layer2, double spacing, int stack);

// ---------------------------------------------------------------- site and macro actions

void lef_start_site(char *name);
void lef_site_class(const char *type);
void lef_site_size(double width, double height);
void lef_site_symmetry(int symmetry);  // bits 1 X, 2 Y, 4 R90

void start_new_model(char *name);
void lef_model_type(int bits);  // 0: unchanged
void lef_model_orient(int symmetry);  // bits 1 X, 2 Y, 4 R90
void lef_origin(double x, double y);
void lef_foreign(const char *name, double x, double y, int orientation);
void Add_Boundary_To_Model_Version(double width, double height);
void add_model_site(char *name);
void add_model_ssite(char *name, double x, double y, double x_count, double y_count, double x_step,
                     double y_step);
void lef_add_model();

void lef_start_pin(const char *name);
int cadence_pin_type(const char *name, int set);
void lef_pin_type(const char *text);
void lef_pin_capacitance(double value);
void lef_pin_resistance(double value);
void lef_antenna(double value);
void lef_antenna_gate_area(double value);
void lef_antenna_diffusion_area(double value);
void lef_foreign_pin(const char *name);
void lef_process_pin();
// Statements of the macro or of the pin being read that the database has
// no field for (antenna areas, later dialects' statements), kept as read.
void lef_macro_text(const char *text);
void lef_pin_text(const char *text);
// The statements kept of a macro (pin null) or of one of its pins, oldest
// first; null when none.
const std::vector<std::string> *lef_kept_texts(const char *model, const char *pin);

void lef_geom_layer(const char *name);
void lef_geom_width(double width);
void lef_geom_start(int kind);  // YGEOM_PATH, YGEOM_RECT or YGEOM_POLYGON
void lef_geom_point(double x, double y);
void lef_geom_end();
void lef_start_obs();
void lef_free_shapes();  // both shape stores, at the end of a read
void lef_via_port(YGEOMETRY *store, double x, double y, const char *via);
int lef_check_points(YGEOMETRY *store);

// ---------------------------------------------------------------- obstructions
// At the END of a macro the obstruction shapes of geomG become keepouts of
// the model version, by the mode of umodeG: keepout mode gives flag 1
// (YKEEPOUT_POLYGON: routing may touch), wire mode flag 3 (also
// YKEEPOUT_WIRE: the router keeps its spacing), bloated mode keepouts of
// routing layers grown by the layer's spacing with holes over narrow pins.
// Every keepout is shifted by the macro origin truncated to whole units.
void lef_process_keepouts();
// Obstruction areas connected to a pin shape move into that pin's port.
void lef_detect_wire_pins(double ox, double oy);
// Obstruction parts within width + spacing of a pin shape that they touch are cut away.
void lef_blast_holes_in_keepouts();
// Snaps a rectangle off the whole-unit grid to the epsilon grid (in place); 1 when it is empty.
int lef_rect_empty(YRECT *rect);
// The landing rectangle of a layer over the DEFAULT vias (over all vias when
// none is DEFAULT), relative to the via origin; (0, 0, 0, 0) when no via touches it.
YRECT lef_layer_via_pad(int layer);

void lef_start_timing();
void Save_Delay_Pin_Pair(const char *name, int to);
void Save_Delay_Type(int rise);
void Save_Max_Delay_Time(double intrinsic, double variable);
void Save_Delay_Unate(const char *text);
void Build_Delay();

// ---------------------------------------------------------------- writers

// bmodeG bits the writers read.
constexpr unsigned BMODE_LEF_POLYGONS = 0x800;       // LEF ports of more than three points as POLYGON
constexpr unsigned BMODE_ROUTING = 0x400;            // DEF: every net in SPECIALNETS with its wiring
constexpr unsigned BMODE_ALL_FIXED = 0x4000;         // DEF: every component FIXED
constexpr unsigned BMODE_GATE_ARRAY = 0x8000;        // LEF ARRAY of the site rows; DEF ROW lines only
constexpr unsigned BMODE_FOREIGN_CENTRE = 0x10000000;  // LEF FOREIGN points at the model's centre
constexpr unsigned BMODE_SUBCHIP = 0x80000000;       // DEF: pad instances become PINS

// DEF section bits of write_def.
enum {
  DEF_SITES = 1, DEF_GCELL = 2, DEF_TRACKS = 4, DEF_VIAS = 8, DEF_COMPONENTS = 16, DEF_PINS = 32,
  DEF_NETS = 64, DEF_ALL_SECTIONS = 127,
};

// DEF database units per micron that the writer and the reader take; the
// writer also refuses a design whose coordinates leave 32-bit integers.
constexpr int DEF_UNITS_MIN = 1, DEF_UNITS_MAX = 100000;
inline bool def_units_valid(double units) {
  return units >= DEF_UNITS_MIN && units <= DEF_UNITS_MAX && units == static_cast<int>(units);
}
// The x of a component the DEF reader created and no placement has reached.
constexpr double DEF_UNPLACED_X = -2147483648.0;
inline bool def_unplaced(const YINST *inst) { return inst->x == DEF_UNPLACED_X; }

struct RoutingGroup;
// 0 when written, 1 on failure (nothing is left at the path then); a name
// ending in ".gz" is written compressed.
int write_def(const char *filename, double units, int sections);
// The net's pin shapes and the group's vias and rectangles, on tile planes
// per layer: each rectangle object is stretched over the metal that already
// covers the stretched area, and rectangles that repeat one or lie inside
// another on their layer leave the group.  (ox, oy) is the area's origin.
void def_prepare_rects(RoutingGroup *group, int net, double ox, double oy);
// Every net group's paths and rectangles on routing layers become extended
// paths of the layer's width along the middle of the material they
// covered; vias and shapes on other layers stay.  Needs techG.
void convert_to_centerline_paths();
// A net's own width on routing index r when it has one, else the layer's.
double special_net_width(int net, int r);
// 0 when written, 1 on failure.  used_only restricts the macros to the used
// models; models (may be null) is a pointer-keyed table of the models to write.
int write_lef(const char *filename, int used_only, YHASH *models);

// ---------------------------------------------------------------- cross-references

struct Tcl_Interp;
// 0, or 1 when the file cannot be opened.
int read_crossref(const char *filename);
void crossref_add_string(const char *name, const char *xref);
int crossref_delete_string(const char *name);
// The cross-reference of a name: the table's, the filter procedure's or the
// name itself (found 0).  The filter's answer lives in the interpreter's
// result: copy it before the next Tcl call.
const char *crossref_string(const char *name, int *found);
int crossref_tcl_proc(Tcl_Interp *interp, const char *procedure);
int crossref_tcl_substitute(int index, int count, const char **words);
int crossref_dump(Tcl_Interp *interp);

// ---------------------------------------------------------------- DEF reader

// bmodeG and umodeG bits the DEF reader reads.
constexpr unsigned BMODE_MULTIPLE = 0x40000;          // more DEF files follow: no end processing
constexpr unsigned UMODE_ROUTED_FIXED = 0x400000;     // ROUTED wiring is fixed
constexpr unsigned UMODE_NO_PAD_EXTRACT = 0x8000;     // pads lose their DEF constraints, no sides
constexpr unsigned UMODE_EXACT_PADS = 0x10000;        // pads keep their exact DEF positions

// Names the DEF wiring looks up once a read (layers, vias) with what was
// found.  A read names few of them, mostly the same ones in turn: the last
// few found are compared before the table is asked.
template <class V>
struct DefNameCache {
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, V, Hash, std::equal_to<>> names;
  std::pair<const std::string, V> *recent[4] = {};

  const V *find(const char *name) {
    for (auto *entry : recent)
      if (entry && !strcmp(entry->first.c_str(), name)) return &entry->second;
    auto found = names.find(std::string_view(name));
    if (found == names.end()) return nullptr;
    remember(&*found);
    return &found->second;
  }
  void add(const char *name, V value) { remember(&*names.emplace(name, value).first); }
  void clear() { *this = DefNameCache{}; }
  void remember(std::pair<const std::string, V> *entry) {
    std::copy_backward(recent, recent + 3, recent + 4);
    recent[0] = entry;
  }
};

// The components of one DEF read by name, for its net pins.  Open
// addressing over a power-of-two table at most half full; each name and its
// instance are copied one after another into one block of records, so that
// a look-up touches the table and one record and not the instances.
struct DefComponents {
  struct Slot {
    uint32_t hash;          // low bits of the name's hash
    uint32_t record : 31;   // 1 + index of the record's first word in records; 0: a free slot
    uint32_t named : 1;     // named by this read (else an instance of the design taken in)
  };
  std::vector<Slot> slots;
  // Records of 8-byte words: the instance, then the name and a NUL, padded.
  std::vector<uint64_t> records;
  size_t count = 0;
  bool complete = true;  // false once a component could not be filed
  long design_searches = 0;  // searches of the instance tree for names the table lacked
  YROWBANDS rows;        // the rows, for the placed components of a COMPONENTS section
  // The instances as this read's last end of instance input left them.
  struct {
    long size = -1;  // of the instance tree
    const YTREEBOX *last = nullptr;
    int count = 0;  // numinstsG
    YINST **array = nullptr;
  } settled;
  DefNameCache<YMODEL *> models;  // the models the components named
};
// The component of that name: the table's, else the design's while the
// table does not hold every instance; null when none.
YINST *def_component_find(DefComponents &table, const char *name);
// The instance of a COMPONENTS entry, filed under its name (the first of a
// name stays): with reuse an instance of the design of that name (existed
// set), else a new one of the model as Ystructure_inst_init makes it.
YINST *def_component_instance(DefComponents &table, const char *name, const char *model_name, bool reuse,
                              bool *existed);
// Room for that many components without growing.
void def_components_reserve(DefComponents &table, size_t count);
// The end of instance input after a section of the read: the instance array
// is rebuilt unless no instance came since the read last ended it.
void def_instances_end(DefComponents &table);

// The state shared by the actions of one read_def call.
struct DefReadState {
  char *net_name;          // current NETS or SPECIALNETS entry (the parser's string)
  std::string design_name;
  std::string via_name;    // the current VIAS entry, empty outside one
  int layer_id;            // layer of the current wire
  RoutingObject *wire;     // the wire the path's next points go to, null when none
  bool special_wire;       // the wire is special wiring (points without an extension end flush)
  // The wiring's layer names (as written, before their aliases) and via
  // names, each looked up once a read: the layer's id, the via's two layers.
  DefNameCache<int> wire_layers;
  DefNameCache<std::pair<int, int>> wire_vias;
  int placed_pads;         // pad instances placed by COMPONENTS
  int special_nets;        // set by the SPECIALNETS header
  double scale;            // internal units per DEF database unit
  double delay[4];         // RISEMIN, FALLMIN, RISEMAX, FALLMAX of the current rule
  int delay_given[4];
  YTRACK *track;           // the track set being read
  unsigned char sections;  // 0x10: instances were created in this COMPONENTS section
  YINST *instance;         // the component being read
  DefComponents components;  // this read's components by name
  // The PINS entry being read.
  std::string pin_name, pin_net;
  int pin_orient, pin_status, pin_layer, pin_direction;
  double pin_x, pin_y, pin_rect[4];
  int pin_placed, direction_given, layer_given;
  int pin_line;            // the line of the pin's LAYER
};

extern int comp_net_flagG;  // COMPONENTS gave positional net lists (until the next DESIGN)

// 0 when read, non-zero after a parse failure or before any LEF (no layers
// and no models), -1 when the file cannot be opened.
int read_def(const char *filename, int squareplus);
// The model's boundary box in that orientation; stored as the current boundary box.
void model_bbox(YMODEL *model, double *left, double *bottom, double *right, double *top, int orient);
void set_boundary(double left, double bottom, double right, double top);
void read_def_end(DefReadState *state);
// A pad model of one version "v1" whose boundary is the rectangle given
// (x1, y1, x2, y2), with one pin of one rectangular port on the layer.
void make_pad_model(const char *name, const double boundary[4], const char *pin, const char *type,
                    const char *port, const double rect[4], int layer);
// The end of the design after END DESIGN: cover cells, then the pads' sides.
void def_cover_cells();
void def_pad_sides(const DefReadState *state);
// Covered obstruction layers: the keepouts of cover cells on them mask the rows.
void cover_obs_add(int layer);
int cover_obs_member(int layer);
// The PINS slots of the callback record.
void def_pin_callbacks(DefReaderCallbacks *callbacks, DefReadState *state);
// The wiring slots of the callback record.
void def_routing_callbacks(DefReaderCallbacks *callbacks, DefReadState *state);

// ---------------------------------------------------------------- die area

struct YSITE;
// The die the writers state when the design gives none: the pad planner's
// die when it holds one, else the box of every placed instance (names
// beginning "FHEXCEPT" left out) and every site row, in internal units.
// Answers 1, or 0 for the empty box (left = bottom = 2147483647,
// right = top = -2147483648), which no writer should write as a die.
int determine_die_area(double *left, double *bottom, double *right, double *top);
// A site row's origin and far corner (origin + step x DO, origin + step x BY);
// answers its kind: 1 a horizontal row (DO > 1, BY 1), 2 a vertical column
// (DO 1, BY > 1), 0 anything else.
int find_site_span(const YSITE *site, double *x, double *y, double *x_end, double *y_end);
