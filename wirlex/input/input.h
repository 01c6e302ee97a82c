// The detail router's design input: reading a placed design (library,
// circuit, placement and constraints files) into the database, merging
// cover models, finishing the records for routing and drawing every
// instance, its pins and keepouts and the prerouting into the real planes;
// the channel geometry (layer extents, row heights, cut line) kept on the
// way.
#pragma once
#include <tcl.h>

#include <set>
#include <vector>

#include "planes.h"
#include "records.h"
#include "structure.h"
#include "ybuster.h"

struct YBOUN;
struct YPOLYGON;
struct YRBTREE;

// ---------------------------------------------------------------- reading

extern double SAcoreG[4];  // left, right, bottom, top
extern char *filter_boun_stringG;
extern YPOLYGON *boundary_filterG;

char *read_input(const char *design, Tcl_Interp *interp);
void rebuild_database();
void read_placement(const char *file);
void group_net_names();
int same_net_group(int a, int b);
// net_group_tableG made again from the nets as they are.
void fill_net_group_table();
// Frees the nets with their pins and renumbers the rest; a name text that
// pieces of one net share stays with the pieces left.
void free_nets(const std::set<int> &nets);
void build_boundary_filter();
void filter_to_boundary();
// The database hooks of the library and circuit readers.
YSTRUCTURE_FUNCS *router_build_hooks();

// ---------------------------------------------------------------- cover models

void Ystructure_merge_cover_models();
int Ystructure_merge_cover_model(YMODEL *model, int i);
void Ystructure_merge_cover_version(YMODEL *version, YMODEL *cover);

// ---------------------------------------------------------------- rows and cells

int determine_row_orient(YINST *inst);
void transpose_fixed_and_rows();
// Redraws an instance that has been given a new position or orientation.
void update_cell_info(YINST *inst, double old_x, double old_y, int old_orient, int force, int clear);
// A model point of an instance in chip coordinates.
void inst_point(const YINST *inst, double px, double py, double *x, double *y);
// Cuts a model polygon (1-based points) placed on the instance into
// rectangles, each(rectangle) for every one of some width and height;
// false (the buster names the context) when it is not rectilinear.
template <class F>
bool bust_placed(const YINST *inst, const double *x, const double *y, int n, const char *context, F each) {
  Ybuster_init();
  for (int i = 1; i <= n; i++) {
    double px, py;
    inst_point(inst, x[i], y[i], &px, &py);
    Ybuster_addpt(px, py);
  }
  Ybuster_reorder();
  if (!Ybuster_verify(context)) return false;
  while (YBUSTBOX *b = Ybuster()) {
    YRECT r{b->pt[1].x, b->pt[1].y, b->pt[4].x, b->pt[2].y};
    if (r.x2 - r.x1 >= 0.00001 && r.y2 - r.y1 >= 0.00001) each(r);
  }
  return true;
}

// ---------------------------------------------------------------- instances

extern int dsn_violationsG;  // input spacing violations reported so far

void add_insts_to_database(int planes, int existing, int derive);
void add_inst_to_database(int planes, YINST *inst, int existing, int derive);
void create_pin_tiles(int planes, YINST *inst, YGPIN *pin, YRBTREE *tree, int derive);
void add_rect_to_db(YINST *inst, YGPIN *pin, YPORT *port, YRECT *rect, int layer_id, int planes,
                    YRBTREE *tree, int top, int derive);
PinTile *add_pin_tile(YGPIN *pin, YPORT *port, YRECT *rect, int index);
// A pin's cut shapes that one of several vias of their cut fits, with metal
// under both its layers, are marked as that via.
void match_cut_vias(YGPIN *pin);
int check_dsn_rule(YRBTREE *tree, YRECT *rect, int index, int net);
YRBTREE *dsn_report_tree();
void free_dsn_report_tree(YRBTREE *tree);
int add_keepouts(int planes, YINST *inst, int draw, int derive);
void create_diffnet_bloat(int planes, int layer, YRECT *rect, int net);
int add_to_save_tiles(YRECT *rect, TILEDATA *data, int count);
typedef void (*UNUSED_PIN_FUNC)(YGPIN *pin, YRECT *rect, int layer, YINST *inst, YMPIN *mpin, YPORT *port);
void add_unused_mpins(int planes, YINST *inst, int draw, int derive, UNUSED_PIN_FUNC callback, YGPIN *pin);
void add_unused_pin_tiles(int planes, YINST *inst, YMPIN *mpin, int draw, int derive, UNUSED_PIN_FUNC callback,
                          YGPIN *pin);
void add_derived_keepouts(YRECT *rect, int index, YINST *inst, int draw);
int build_unused_pin_tree(YINST *inst, int pool);
void gpin_init(YGPIN *pin);
int global_pin_net(YINST *inst, YMPIN *mpin);

// ---------------------------------------------------------------- plane filling

extern YRECT *layer_extent_topG, *layer_extent_botG;  // 1..nlayers
extern double *row_height_topG, *row_height_botG;     // 1..nrouting
extern int narrowest_layerG;

void build_routing_database(Tcl_Interp *interp);
void fill_routing_planes(Tcl_Interp *interp);
void update_layer_extent(YRECT *rect, int layer, int top);
void get_boundary(int layer, YRECT *out, int top);
double recalc_cut_line();
void compact_channel_insts(YINST *a, YINST *b);
void set_compact_insts(int top, int bottom);
int channel_less_solution();
double find_inst_spacing(YINST *a, YINST *b);
double calc_track_width();
int calc_density(int recompute, double height);
double max_top_row_height();
double max_bot_row_height();
void mark_cut_layer_keepouts();
// The extents again from the two row instances, after a row has moved.
void recompute_boundary();
double find_min_row_spacing(int force, int verbose);  // 0 when no rule exists
struct YINTERVAL;
YINTERVAL *find_illegal_spacing();  // open intervals of forbidden row spacings

// ---------------------------------------------------------------- finishing

struct GrState;
void cleanup_build(GrState *state);
int add_new_instances(void *, void *);
void alloc_target_arrays();
int unequiv_pin(YGPIN *pin);
// A net's own widths (spacings), read by layer id, by routing index from now
// on; the technology's largest widths (spacings) follow.
void remap_net_widths(int net);
void remap_net_spacings(int net);

// ---------------------------------------------------------------- prerouting and guides

// The state of the global-routing guide hooks while the constraints are read.
struct GrState {
  char *net_name;
  int spare;
  int net;
  int row;
  int group;
  int layer;
  int position_given;
  int layer_given;
  double position[4];
  YGPIN *otc_pin;
  YRBTREE *ports;
  YHASH *pins;    // pin -> group
  YHASH *groups;  // group numbers of the current net
  YHASH *group_nets;  // group -> net record
};

void install_guide_hooks(GrState *state);
int add_prerouting_to_database(Tcl_Interp *interp);

// ---------------------------------------------------------------- virtual regions and simplification

// Replaces the row cells of a virtual region by the row instances "ICrow_T"
// and "ICrow_B" (null for a row without cells), whose models carry all the
// cells' pins and keepouts, binds the nets of the region's pins to the row
// pins under them and frees the cells, the region and the cells' nets.
void preprocess_virtual_region(YINST *region, YINST **top, YINST **bottom);
// Every pin of every macro instance becomes a pad on the left or right side.
void virtual_simplify();
// The smallest multiple of twice the manufacturing grid not below v.
double grid_even_ceiling(double v);
// The report of the region pins no row pin was found for.
void extraction_errors(const std::vector<YGPIN *> &pins);

// ---------------------------------------------------------------- neighbours

// The pin subsystem (the router pins' own functions are in pins.h).
YGPIN *pin_create_global(const char *name);
YINST *pin_pseudo_inst();
void create_prerouting_pins(int net, YHASH *tiles, Tcl_Interp *interp);
// The router's window and the grid router.
void graphics_remove_inst(YINST *inst);
void graphics_add_inst(YINST *inst);
void grAddInstToGrid(YINST *inst);
// The row command's row pseudo instances.
YINST *ICrow_find_instance(const char *text, int report);
