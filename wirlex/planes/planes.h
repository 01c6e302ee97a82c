// The detail router's database: its technology record, the tile planes of
// every layer with their interned tile data, the via records and spacing
// rules derived from the design rules, and the router's parameters.
//
// Layer index: the routing layers 1..nrouting first, then the cut layers,
// then every other layer of the rules (up to nlayers).  Lengths are
// database units held in doubles; vectors are 1-based.
#pragma once
#include <functional>
#include <vector>
#include "legalise.h"
#include "pads.h"
#include "records.h"
#include "rules.h"
#include "verify.h"
#include "ytile.h"
#include "ytrans.h"

struct YHASH;
struct YINTERVAL;
struct YSET;
struct ViaRuleRec;

// ---------------------------------------------------------------- tile data

// The data word of every tile of the router's planes.  Records are interned:
// equal (net, flags, layer) triples are one record, so pointer equality is
// data equality and equal neighbours merge.
struct TILEDATA {
  int net;               // 0: no net (obstacles, keepouts, insulators)
  unsigned short flags;  // TD_* bits
  unsigned short layer;
};

// Flag word bits.
constexpr int TD_METAL = 0x10;
constexpr int TD_VIA = 0x20;  // low four bits: via ordinal or pattern position
constexpr int TD_OBS = 0x40;
constexpr int TD_INSULATOR = 0x50;
constexpr int TD_KEEPIN = 0x80;
constexpr int TD_PIN = 0x100;
constexpr int TD_FEED = 0x200;
constexpr int TD_RIPUP = 0x400;
constexpr int TD_CORRECTED = 0x800;
constexpr int TD_UNDERSIZED = 0x1000;
constexpr int TD_NONCORECELL = 0x2000;
constexpr int TD_FAT_WIRE = 0x4000;
constexpr int TD_NO_JOG = 0x8000;
constexpr int TD_ROUTING = 0x30;
constexpr int TD_BLOCKS_BEHIND = 0x1c0;
// A plain wire or via: what a parallel run's processes send each other of
// a route.
inline bool td_wire_or_via(int flags) { return flags == TD_METAL || (flags & ~0xf) == TD_VIA; }

// Plane kinds, selected by one bit.
enum {
  PLANE_REAL = 1,
  PLANE_REALROUTE = 2,
  PLANE_CONTOUR = 4,
  PLANE_LAZY = 8,
  PLANE_TEMP = 16,
  PLANE_TEMP2 = 32,
  PLANE_VTEMP = 64,
  PLANE_VTEMP2 = 128,
  PLANE_VERIFY = 256,
  PLANE_WIRES = 512,
  PLANE_SPARE = 1024,
};

// Plane vectors (1..nlayers; "contour" and "lazy" only 1..nrouting).
extern YTILEPLANE **rtilesG, **ntilesG, **ctilesG, **ltilesG, **tmp_tilesG, **tmp2_tilesG,
    **vtmp_tilesG, **vtmp2_tilesG, **verify_planesG, **wiresG, **otiles1G;
extern YTILEPLANE **gtilesG;     // 1..nrouting: conflict areas of the global detail router
extern YTILEPLANE **save_ctilesG;  // the shared contours while the lazy planes stand in for them
extern YTILEPLANE **lazy_bounG;  // 1..nlayers
extern unsigned *lazy_layersG;   // nlayers / 32 + 1 words

// A tile's rectangle and data word, kept by the batched deletions.
struct SavedTile {
  YRECT rect;
  TILEDATA *data;
};
extern SavedTile *save_tileG;  // 0-based, capacity save_tile_allocG
extern int save_tile_allocG;

void initialize_tile_database();
TILEDATA *tiledata(int flags, int layer, int net);
YHASH *tiledata_table();  // the interning table, for statistics
int tile_create(int kind, int layer, YRECT *rect, int net, int flags);
int tile_fast_create(int kind, int layer, YRECT *rect, int net, int flags);
// Bulk loading with merging: the same tiles as tile_create of each rectangle.
int tile_create_many(int kind, int layer, const YRECT *rects, long count, int net, int flags);
YTILE *tile_create_get(int kind, int layer, YRECT *rect, int net, int flags);
// Mode bits of tile_create_back: 0x1 every tile blocks, 0x2 tiles of
// equivalent nets block too, and with TILE_BACK_OWN_NET only the net's own
// tiles block (obstacles, keepins and other nets' pins are covered).
constexpr int TILE_BACK_OWN_NET = 0x4;
int tile_create_back(int mode, int kind, int layer, YRECT *rect, int net, int flags, int ignore);
// A batch holds back the paints of tile_create and tile_create_back (and of
// the epsilon and via forms made of them), which then answer 0, until it is
// closed: each plane then gets its paints in their order.  While it is open
// nothing else may read or change the planes it paints.  One opened to drop
// overpaints leaves out every paint over a rectangle that a later paint of
// the batch (not one behind others) covers again, as it changes nothing the
// plane ends with.  1 when this call opened the batch, 0 when one was open.
int tile_batch_open(int drop_overpaints = 0);
void tile_batch_close();
void tile_send_back(YTILEPLANE *plane, int ignored, YRECT *rect, int ignored2, int marker);
YTILE *tile_get(int kind, int layer, YRECT *rect, TILEDATA *data);
YTILE *tile_get_equiv(int kind, int layer, YRECT *rect, int net);
YTILE *tile_get_best(int kind, int layer, YRECT *rect, TILEDATA *data);
void tile_delete_area(int kind, int layer, YRECT *rect, int net, int flags, int mode);
int tile_delete_area_bounds(int kind, int layer, YRECT *rect, int net, int flags, YTILEPLANE **planes);
void tile_delete_routing(YTILEPLANE *plane, YRECT *rect, int mask, int net);
// The same tiles cut back to the rectangle: only their parts inside it go.
void tile_clip_routing(YTILEPLANE *plane, const YRECT &rect, int mask, int net);
// Clears the tiles `take` accepts that overlap the area: whole, or with
// `truncate` only their parts inside it.  The tiles are collected in one
// walk and cleared together; when they are most of the plane (and it keeps
// no history) the plane is painted again from what stays.  Answers whether
// anything changed.
bool tile_clear_area(YTILEPLANE *plane, const YRECT &area, bool truncate, const std::function<bool(const TILEDATA *)> &take);
struct RouterVia;
void create_via(int kind, int layer_a, int layer_b, double x, double y, int net);
void _create_via(int kind, RouterVia *via, double x, double y, int net, int behind);
int epstile_create(int kind, int layer, YRECT *rect, int net, int flags);
// The rectangle snapped to the scale epsilon; 1 when it is then degenerate.
int remove_rect_epsilon(YRECT *rect);
int epstile_create_back(int kind, int layer, YRECT *rect, int net, int flags, int ignore);
int equivalent_net(int net_a, int net_b);
// The same net, or nets of one equivalence set in equivalent-net mode:
// metal of the two may touch.
inline bool same_or_equivalent_net(int a, int b) {
  return a == b || ((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(a, b));
}

// Wire uniformity test of the wide-wire areas: 1 when both data words are
// clear (space, obstacles, keepins, rip-up and no-jog tiles) or both wire.
int fat_tile_cmp(void *a, void *b);
extern int routing_netG;  // the net being routed, 0 when none

// ---------------------------------------------------------------- technology

// A rectangle relative to a via's origin.
struct ViaRectangle {
  double x1, y1, x2, y2;
};

// RouterVia::flags bits.
constexpr int RVIA_X_CENTRED = 0x1;
constexpr int RVIA_Y_CENTRED = 0x2;
constexpr int RVIA_PARANOID = 0x08;
constexpr int RVIA_NOT_DEFAULT = 0x30;  // the two-bit field: 1 = not default
constexpr int RVIA_TOP_OF_STACK = 0x40;
constexpr int RVIA_PATTERN = 0x80;

struct RouterVia {
  ViaRectangle lower_rect, cut_rect, upper_rect;
  ViaRectangle lower_encl, upper_encl;  // metal minus cut, side by side
  int lower, upper;  // routing indices
  int cut;           // cut layer index
  int index;         // 1..nvias
  int up_pos;        // position in the lower layer's up list
  short ordinal;     // up-list position from 0, or the pattern position from 1
  unsigned char flags2;  // 0x1: not the default via
  unsigned char flags;   // RVIA_*
  char *name;
  double cost;
  double x_grid_offset, y_grid_offset;
  double x_shift, y_shift;
  YTILEPLANE *planes[3];  // lazy placement: examined areas, verdicts, scratch
};

// A via of the rules that is not a default via.
inline bool via_not_default(const RouterVia *v) { return (v->flags & RVIA_NOT_DEFAULT) != 0; }
// The technology summary's via records, which the database's via commands
// read, made from the router's vias; and one kept in step with its via's
// flags after they change.
struct RouterTech;
void summary_vias(RouterTech *t);
void sync_summary_via(const RouterVia *v);
// The router's via of that name, or null.
RouterVia *router_via_named(const char *name);

// The spacing table of one routing layer.
struct LayerSpacing {
  int layer;
  int rows;     // below 2: one row
  int columns;  // below 2: one column
  double spacing;
  double vertical_spacing;
  double *row_high;     // 1..rows
  double *row_width;    // 1..rows, ascending
  double *run_lengths;  // 1..columns, ascending
  double **table;       // [row][column]; null without a width table
};

// One filed spacing rule.
enum { RULE_SAMENET = 0, RULE_CUT = 1, RULE_EDGE = 2, RULE_INTERLAYER = 3 };
constexpr int SRULE_PINS_ONLY = 0x2;

struct SpacingRule {
  int other;
  int layer;
  int kind;
  unsigned char stack;
  unsigned char samenet;
  unsigned char top_of_stack_only;
  unsigned char flags;
  double values[4];
  YHASH *paranoid;
  SpacingRule *next;
  SpacingRule *next_cut;
};

// A wide-wire range of a routing layer.
struct WideRule {
  double spacing;
  double low;
  double high;  // 2^51 or more: no upper bound
  WideRule *next;
  double run_length;  // held only along parallel runs at least this long; 0 at any run
};

// The forbidden zones of a pair of layers.
struct ZoneSet {
  int higher;
  int lower;
  double largest;
  YINTERVAL *zones;  // [low, high], data = the lower layer index
  ZoneSet *next;
};

// The router's technology record.  It begins with the database's summary,
// which the design-database code reads through techG (the router's record is
// the one techG points at); width[], width2[], half_width[], spacing[],
// spacing2[], pitch[], direction[] (here by layer index), cut_via_count[] and
// mgrid are the summary's fields.
struct RouterTech : TechSummary {
  int nrouting;
  int nvertical, nhorizontal;
  int nlayers;
  int nvias;
  int top_of_stack_vias;
  double eps;  // 1.0, subtracted from bloats
  double pin_margin;  // 4 via half-widths of layer 1, set with the router pins
  int *layer_index;   // rule id -> index
  int *layer_id;      // index -> rule id
  int *layer_type;    // by index
  int **cut_between;  // [routing][routing] -> cut index
  RouterVia ***cut_vias;  // per cut index, 1..cut_via_count
  int *horizontal_layers, *vertical_pos, *vertical_layers, *horizontal_pos;
  double *alt_width, *alt_width_vert, *alt_half_width, *alt_half_width_vert;
  double *fixed_spacing, *fixed_spacing_vert;
  double *width_vert, *half_width_vert;
  LayerSpacing **spacing_rec;
  int *half_width_off_grid, *no_direction;
  int *forbidden;  // icpreroute_lib -forbidden_layers: no routing on the layer
  int *alt_width_on, *fixed_spacing_on;
  int restricted_horizontal_count, restricted_vertical_count;
  int *up_via_count, *down_via_count;
  int cut_keepouts_known;
  int *cut_has_keepouts;
  RouterVia ***up_vias, ***down_vias;
  SpacingRule **interlayer_rules;
  YSET *layer_set;
  YGRID via_grid;
  YGRID *layer_grids;  // 1..nrouting: each layer's routing grid (a pitch of 0: none)
  void **scratch;  // per routing layer, zeroed; used by other engines
  // Filled from the design rules.
  int *assignable;
  int *hori_only_layers, *hori_only_pos, hori_only_count;
  int *other_layers, *other_pos, other_count;
  double max_pitch, big_cost, neg_max_pitch;  // max_pitch is the cost unit
  // The search's per-layer costs and limits (1..nrouting): multipliers of
  // wrong-way runs (100 on minimal layers) and of every run (0); the active
  // path, x and y limit vectors (null until set; negative: none) and jumper
  // limits, with the counts of layers that have one; disabled layers.
  double *wrongway_cost, *layer_cost;
  double *path_limit, *x_limit, *y_limit;
  int path_limit_count, x_limit_count, y_limit_count;
  int *jumper_limit;
  int jumper_limit_count;
  int *layer_disabled;
  double required_cost;          // crossing another net's pin-level tile
  double pin_wrongway_distance;  // negative: none
  int tries;                     // tries per rip-up level, 5
  int via_orientation;           // the via orientation passes are in force
  int lazy;                      // the lazy via switch
  double *pair_via_cost;         // 1..nrouting-1: cheapest via joining layer i and i+1; 2^43 none
  // Clearances a wire of a layer keeps from the shapes of another layer.
  struct Clearance {
    int layer;
    double cx, cy;
    Clearance *next;
  } **clearances;  // 1..nrouting, null lists
  double *min_jog, *min_area, *wire_extension;
  double *max_pin_spacing;  // 1..nrouting: the widest spacing a pin's port asks (raised by the grid)
  void **min_enclosed_area;
  int has_wire_extension;
  double *antenna_area_ratio, *antenna_cumarea_ratio;
  RouterVia **vias;  // 1..nvias
  ViaRectangle **smallest_cut;  // per cut index
  int pattern_via_count;
  RouterVia **pattern_vias;
  int poly_cut;
  int via_array;  // 1 when every routing layer has the same non-zero alt_width_on
  // Spacing rules.
  SpacingRule **samenet_rules, **samenet_self, **diffnet_rules, **edge_rules, **cut_rules;
  WideRule **wide_rules;
  ZoneSet **forbidden_zones;
  ViaRuleRec **via_rules;
  int has_stack_rules;
  double *wide_samenet_spacing, *wide_width_gap;
  // The design's limit tables, current whenever no net's are installed;
  // the direction table saved while a net's is current (else null).
  double *design_path_limit, *design_x_limit, *design_y_limit;
  int *design_jumper_limit;
  int *saved_direction;
};

// The router's view of techG.
inline RouterTech *router_tech() { return static_cast<RouterTech *>(techG); }

// A plane vector's plane of a layer (null where there is none); inline, as
// the searches ask for planes at every step.
inline YTILEPLANE *tile_plane(int kind, int layer) {
  YTILEPLANE **v;
  switch (kind) {
    case PLANE_REAL: v = rtilesG; break;
    case PLANE_REALROUTE: v = ntilesG; break;
    case PLANE_CONTOUR: v = ctilesG; break;
    case PLANE_LAZY: v = ltilesG; break;
    case PLANE_TEMP: v = tmp_tilesG; break;
    case PLANE_TEMP2: v = tmp2_tilesG; break;
    case PLANE_VTEMP: v = vtmp_tilesG; break;
    case PLANE_VTEMP2: v = vtmp2_tilesG; break;
    case PLANE_VERIFY: v = verify_planesG; break;
    case PLANE_WIRES: v = wiresG; break;
    case PLANE_SPARE: v = otiles1G; break;
    default: return nullptr;
  }
  RouterTech *t = router_tech();
  if (!v || !t || layer < 1 || layer > t->nlayers) return nullptr;
  return v[layer];
}
// The reservation mark of a routing layer (icreserve_layer), which the
// channel router's layer assignment reads.
inline int &reserved_layer_mark(int index) { return router_tech()->marks[index]; }

RouterTech *init_routing_layers(int nrouting, int nlayers);
// The rules' name of a layer index; "" outside 1..nlayers.
const char *router_layer_name(int index);
double special_net_width(int net, int layer);
double special_net_width_vert(int net, int layer);
double special_net_spacing(int net, int layer);
double special_net_spacing_vert(int net, int layer);
double common_spacing(int layer, int net, int flags);
double *spacing_table_rect(YRECT *rect, int layer, int net, double *out, int flags);
void spacing_table_tp(YTILEPLANE *plane, YTILE *tile, YRECT *rect_out, int layer, int net, double *out,
                      int flags);
// True when no rectangle whose narrower side is at most `width` gets a
// spacing above the layer's ordinary one from spacing_table_rect.
bool spacing_ordinary_up_to(int layer, int net, double width);
double spacing_table_lookup(int layer, double width, double length);
double spacing_table_raw_lookup(int layer, int row, int column);
double spacing_table_raw_width_index(int layer, int row);
double spacing_table_max_width_index(int layer);
void spacing_max_rect(double *out, double x, double y);
int binary_search(const double *values, int n, double x);
double via_w2(int layer_a, int layer_b, int ignored, int flags);
double multi_via_w2(int layer_a, int layer_b, int ignored, int flags);
double max_via_w2(int layer, int with_width, int flags);
ViaRectangle *max_via_cut2(int cut, ViaRectangle *out);
int via_layer_below(int layer);
int via_keepouts_exist(int layer_a, int layer_b);
int via_oversized(int layer_a, int layer_b);
int set_restricted(int layer, int direction);

// Via queries.
RouterVia *via_type(int layer, int flags, int fallback);
void *paranoid_via_rule(RouterVia *via1, RouterVia *via2);

// Steps of the technology build (run by process_readpar).
void build_routing_layers();   // layers and validated vias
void build_via_lists();        // costs, up and down lists, default vias
void build_spacing_rules();    // rule walk, spacing tables and the rule listings
void finish_routing_layers();  // half widths and the values after the rules
void check_via_layers();       // ends the program when a via names a layer the rules lack
// Spacing-rule workers.
void add_wide_rule(int layer, int other, void *entries);
void add_edge_rule(int cut, int other, double value);
void build_spacing_table(int layer);
int minarea_rules();
SpacingRule *find_pair_rule(int layer, int other, int kind);

// ---------------------------------------------------------------- parameters

// Whether pin tiles from cover ports are drawn and written: switched on for
// value >= 1, off for 0; answers the setting.
int output_cover_pins(int value);

struct ReadparState {
  double xgrid, ygrid, xoffset, yoffset;
  int alignment;  // 0 center, 1 lowerleft, 2 foreign_origin
  int error;
  int found;
  unsigned int seed;
  unsigned char given;  // 1 xgrid, 2 xoffset, 4 ygrid, 8 yoffset, 0x10 alignment
};
extern ReadparState *readparG;

extern char *cktNameG;  // the design name
extern double bend_costG, via_costG, search_cost_factorG, hcost_factorG, attractor_costG;
extern double row_sepG, dominator_thresholdG;
extern float simplify_obstacle_factorG;
extern int traditionalG, max_RR_levelG, max_unc_levelG, target_densityG, expansion_limitG;
extern int via_expand_limitG, processor_limitG, compact_dirG, densityG, layer_assignment_sortG;
extern int graphicsG, verify_tilesG;
extern char *script_fileG, *wait_markerG;

void readpar();
void init_parameters();
void read_scale();
void readparam(int program);
void par_value_error(const char *key, int line);
int process_readpar();
const char *compact_dir_name();

// ---------------------------------------------------------------- plane services

// The wide-wire store: per routing layer the uniform pin and wire areas that
// need more than the layer's ordinary spacing.
struct FatEntry {
  YRECT rect;  // caller coordinates
  TILEDATA *data;
};
struct YQUADRECT;
struct FatStore {
  YQUADRECT **pins;   // 1..nrouting, null entries until used
  YQUADRECT **wires;  // 1..nrouting
  int pin_pool, wire_pool;
};
extern FatStore *fatG;           // null while empty
extern YHASH *fat_insulatorsG;   // wide-area entries the contour bloat skips
// The caller's state of fat_tile_enum2: mode 0x1 overlapping form (with
// `area`), 0x2 pin test, else 0x4 metal test, else the wire test.
struct FatEnumContext {
  YTILE_LUASTATE state;
  YRECT area;
  int mode;
  int whole;  // the tile itself was answered; the next call ends
};
int fat_pin_cmp(void *a, void *b);
int fat_metal_cmp(void *a, void *b);
void fat_pin_lua();
YHASH *fat_tile_process(YTILE *tile, YHASH *collection, int collect);
FatEntry *fatwire_tile_add(YRECT *rect, TILEDATA *data);
void free_fat_data(int pins, int wires);
// Brings a layer's wire areas up to date after its real plane changed in
// `changes` (caller coordinates), as the whole rebuild would find them;
// what went and what came, an area found again in neither.  False (the
// store partly renewed) where only the whole rebuild finds them.
bool fat_wires_update(int layer, const std::vector<YRECT> &changes, std::vector<FatEntry> &gone,
                      std::vector<FatEntry> &came);
// Removes the wire areas of `net` on `layer` with exactly this rectangle.
int fat_single_tile_delete(int net, int layer, YRECT *rect);
// Drops every wide-wire record meeting the area, on every routing layer.
void fat_wires_delete_area(const YRECT &area);
// Areas in the tile's plane coordinates (stored, as the library gives them).
YRECT *fat_tile_enum2(YTILE *tile, YRECT *out, YRECT *previous, FatEnumContext *context);

// Undo levels of the contour router and the route save list.
extern int routerG;  // 1: the contour router
extern int (*backtrace_setG)();
extern void (*backtrace_restoreG)(int);
extern void (*backtrace_flushG)(int);
extern void (*backtrace_disableG)();
extern void (*backtrace_enableG)();
int backtrace_set();
void backtrace_restore(int level);
void backtrace_flush(int level);
void backtrace_disable();
void backtrace_enable();
void backtrace(int level, int apply);
int backtrace_level();  // -1 while no level is open
void fat_add_history(YRECT *rect, int layer, int net, int deleted);
struct RouteList {
  int capacity;
  int count;
  SavedTile *entries;  // 1..count
};
RouteList *realroute_set(RouteList *list);
void realroute_restore(RouteList *list);
void realroute_flush(RouteList *list);
void realroute_free(RouteList *list);

// Contours.
struct YQUAD;
extern YQUAD **pin_requiredG;  // 1..nrouting: required pin areas (box, TILEDATA *)
int net_contour_state(int net);  // 2: the net's contours are built
void set_net_contour_state(int net, int state);
void convert_to_contours(YRECT *area);
// While the global detail router runs: the contours made what a whole
// rebuild would make of the planes now, by repainting only where the real
// planes, the contours or the conflict areas changed since the last
// rebuild; a whole rebuild where that cannot be told.
void refresh_contours();
// The contours inside the area painted as the whole rebuild paints them
// there; 0 when only the whole rebuild may (wide areas in reach, required
// pins, conflict areas, undo history), and then nothing is painted.
int convert_contours_in(const YRECT &area);
// How far a shape's contour reaches beyond it on the layer, at most.
double contour_margin(int layer);
void convert_single_contour(YRECT *rect, int layer, int net);
// The contours of the shapes no reroute moves (pins, obstacles, fixed
// routing) of nets other than `net` near `area` (a contour) painted again
// over it: another net's contour never hides them.
void restore_fixed_contours(int layer, const YRECT &area, int net);
// The same over many areas, as if over each in turn.
struct LayerArea {
  int layer;
  YRECT area;
};
void restore_fixed_contours(const std::vector<LayerArea> &areas, int net);
// convert_single_contour over each area in turn, the paints held back and
// made together, each contour only where it is painted last.
void convert_contours_of(const std::vector<LayerArea> &areas, int net);
// The net's wire areas on `layer` overlapping `rect` removed whole, each
// logged as deleted for the level's restore, and appended to `taken`: an
// area is one rectangle over the several tiles the plane cuts the metal
// into, so a tile's own rectangle rarely names it.
void fat_wires_take(int net, int layer, const YRECT &rect, std::vector<LayerArea> *taken);
// The net's metal still under a taken area lays its wide areas again.
void fat_wires_retake(int net, const LayerArea &taken);
// A shape no reroute moves: a pin, an obstacle or fixed routing.
inline bool shape_immovable(const TILEDATA *d) { return (d->flags & (TD_PIN | TD_OBS | TD_KEEPIN)) || net_fixed(d->net); }
void interlayer_bloat(SpacingRule *rule, int source, int target, YRECT *area);
void _tile_bloat(YTILE *tile, TILEDATA *data, YRECT *rect);
void tile_bloat(YTILE *tile, YRECT *rect);
// The real tiles of one net on a layer, in the whole plane's walk order.
std::vector<YTILE *> tiles_of_net(int layer, int net);
void bloat_net_bf(int net);
// The wide-area bloat of one entry of the wide-area store into the contour
// plane: `net` (0 none) selects own widths, `behind` fills only free space,
// `kind` 2 for pin areas, 8 for wire areas.
void fat_area_bloat(FatEntry *entry, int net, int behind, int kind);
void clean_real_route();

// Tile access, flag names and goal order.
struct GOAL {  // a goal of the maze search
  unsigned short layer;
  YTILE *contour;  // its contour tile, null until the search starts
  YTILE *tile;     // the real tile it was made from
  YRECT rect;
  TILEDATA *data;
  bool copied;  // made for a further contour tile of another goal
};
struct ContourGoal {
  unsigned short layer;
  YTILE *tile;
};
// 1 when some position of `area` on the via grid takes the via.
int point_via_check(void *node, YRECT *area, int net, int layer, RouterVia *via, int w1, int w2, int w3, int w4,
                    int w5);

// Epsilon tiles of the net about to be routed, from its tiles in the
// temporary planes; `keep` leaves them in the second temporary planes.
void create_epsilon_src_targets(int net, int second, int keep);

int check_tile_access(YTILE *tile);
// Obstruction squares (2 eps wide) in the contour planes just right of the
// keepins left of each of the net's pin tiles.
void prevent_degenerate_routing(int net);
const char *tell_tile_type(unsigned flags);
int compare_goals(void *a, void *b);
int compare_cntr_goals(void *a, void *b);

// Provided by the lazy router (the router pins' functions are in pins.h).
// The lazy router's vias: dropped before a net's epsilon tiles are made, and
// offered each piece the tiles are made from.
void lazy_via_cleanup(int all);
void lazy_process_vias(YRECT *piece, TILEDATA *data, double *spacing, int net);
// The layer of a search node of the lazy router, and its own via rules at
// the point `box`.
int lazy_node_layer(void *node);
int lazy_via_test_rules(void *node, YRECT *area, int net, int layer, RouterVia *via, int w1, int w2, int w3, int w4,
                        int w5, YRECT *box);

// ---------------------------------------------------------------- neighbours

// Provided by the other parts of the program: the maze router's heuristic
// and the drawing layer's colour command.  The placement and pad grids and
// the pad settings come from the core (fhunlap.h, sapad.h).
void hcost_init();
const char *ICcolors_background(const char *name);
int ICcolors_reverse(int value);
