// The channel router: the channel's two rows with the cut line between
// them, the services the router database calls (net widths, re-blocking
// after a repaint, row spacing), and the graph prerouter of the channel:
// a constraint graph whose nodes are the subnets' trunks, the top and
// bottom of the channel and the obstacles that hang into it, with vertical
// and horizontal constraints, doglegs, snapshots and layer assignment.
//
// Vectors are 1-based.  Node weights are distances: a node's ancestor
// weight is its distance below the top node, its descendant weight its
// distance above the bottom node; the bottom node's ancestor weight is the
// channel height.
#pragma once
#include <algorithm>
#include <vector>

#include "records.h"

struct YINST;
struct YINTERVAL;
struct YRBTREE;
struct YDECK;
struct YSET;
struct TILEDATA;
struct ViaRectangle;

// The row instances above and below the channel, and the y of the cut line
// between them (router pins at or above it are on the top side).
extern YINST *top_row_instG, *bot_row_instG;
extern double cut_lineG;
// The ends of the channel region (left, right) and its bottom and top.
extern double regionLG, regionRG, regionBG, regionTG;
// The channel's bottom and top boundary per routing layer (1..nrouting),
// zero until a command sets them (the virtual channel's).
extern std::vector<double> virtual_botG, virtual_topG;
// A row instance's boundary; 0 (reported unless in switchbox mode) without
// the row.
int top_row_position(double *x1, double *y1, double *x2, double *y2);
int bot_row_position(double *x1, double *y1, double *x2, double *y2);
// The box of the row above (top) or below the channel; zero without the row.
YRECT channel_row_box(bool top);

// A net's wire width on a routing layer: its own width when it has one,
// else the layer's.
double net_width(int net, int layer);
// Always 0.0; a layer below 1 of a net above 0 is warned about and read as 1.
double design_rule(int net1, int layer1, int net2, int layer2);
// Re-creates the blocking tiles of the band that channel compaction is
// removing (set_active_track; null clears it) after a repaint.
void repaint_compaction();
void set_active_track(const YRECT *track);
// The band being removed, or null.
const YRECT *active_track();
// The margin taken off the channel's blocking and row spacings.
double shrink_margin();
// The row spacing of the channel: a spacing below 0 means the shrink
// margin (raised to the largest same-layer spacing without `shrink`).
// With `move` the upper row's cells move and the router database is
// rebuilt; else the channel is shrunk or expanded.  Without `shrink` a
// channel wider than needed is left as it is.
int check_prerouter_row_spacing(double spacing, int shrink, int move);

// What the graph prerouter needs of the areas above it, bound by the driver
// at start-up; a null slot is skipped.
struct ChannelSlots {
  void (*pin_contour)(ROUTERPIN *pin);
  void (*subnet_contour)(SUBNET *subnet);
  void (*add_pseudo_pins)();
  int (*virtual_channel)(int argc, const char *argv[]);  // icvirtual_channel's words
  void (*add_virtual_keepins)(int force);
  double (*max_top_row_height)();
  double (*max_bot_row_height)();
  double (*find_min_row_spacing)(int force, int verbose);
  int (*calc_density)(int recompute, double height);
  // What the channel's resizing and its routing stage need of the design
  // input, the pins and the virtual channel.
  void (*add_instances)();           // the instances and the routed nets' pins back into the real planes
  void (*add_inst_shapes)(YINST *);  // an instance's keepouts and unused model pins
  void (*add_diffnet_cut_layer_keepouts)();
  void (*remove_virtual_keepins)();
  void (*virtual_keepin_contours)();
  void (*restore_pin)(YGPIN *pin);
  void (*recompute_boundary)();
  void (*get_boundary)(int layer, YRECT *out, int top);
  double (*recalc_cut_line)();
  void (*rebuild_database)();
  YINTERVAL *(*find_illegal_spacing)();
};
extern ChannelSlots channel_slotsG;

// ---------------------------------------------------------------- the constraint graph

// A node set: members are node indices, kept sorted (the sets are
// transitive closures, which in a channel stay local: their size follows
// the members, not the node count).
struct NodeSet {
  std::vector<int> members;
  int count = 0;
  bool has(int i) const { return std::binary_search(members.begin(), members.end(), i); }
  bool add(int i);
  bool remove(int i);
  void clear();
  void merge(const NodeSet &other);
  template <class F>
  void each(F f) const {
    for (int m : members) f(m);
  }
};

struct CGRAPHEDGE {
  int from, to;
  int fixed;      // 1: a fixed node's or the row separation's edge, binding both ways
  int tree;       // 0 horizontal, 1 descendant (to a node below), 2 ancestor
  int committed;  // 0 while the edge belongs to a trial
  double weight;  // integral; below 0 a disabled edge of weight -weight - 1
};
// Edges of one tree, ordered by target index, equal targets in insertion order.
using EdgeTree = std::vector<CGRAPHEDGE *>;
void empty_edge_tree(EdgeTree &tree);  // frees its edges

// The shape of a fixed node: an obstacle or pin hanging into the channel.
struct CFIXEDNODE {
  double x1, y1, x2, y2;
  TILEDATA *data;
};

// Node kinds.
enum { NODE_FREE = -1, NODE_SUBNET = 0, NODE_FIX_TOP = 1, NODE_FIX_BOTTOM = 2, NODE_TOP = 4, NODE_BOTTOM = 8 };
// Flag byte A (flags[0]): bits 0-3 a fixed node's layer.
constexpr int NA_TENT_ANC = 0x10;
constexpr int NA_TENT_DEC = 0x20;
constexpr int NA_SETTLED = 0x40;
constexpr int NA_CYCLIC = 0x80;
// Flag byte B (flags[1]).
constexpr int NB_TRIAL_CYCLE = 0x01;
constexpr int NB_MAZE = 0x02;  // left to the maze router

struct CGRAPHNODE {
  double anc_w, dec_w;            // committed ancestor and descendant weights
  double t_anc_w, t_dec_w;        // tentative, valid with NA_TENT_ANC / NA_TENT_DEC
  double local_density;
  double low, high;               // the y range of the trunk; a fixed node's distance to its boundary
  double bot_edge_w, top_edge_w;  // weights of the edges to the bottom and top nodes
  double bot_edge_min, top_edge_min;
  SUBNET *subnet;
  EdgeTree edges[3];
  NodeSet anc, dec;  // every node transitively above, below
  CFIXEDNODE *fixed;
  int kind;
  int index;
  int anc_pred, dec_pred, t_anc_pred, t_dec_pred;
  int visit;
  int group;  // next node of a merged group's ring, 0 none
  unsigned char flags[2];
};
extern CGRAPHNODE **nodesG;  // 1..numnodesG
extern int numnodesG;
extern int top_nodeG, bottom_nodeG;
extern int n_fixTnodeG, n_fixBnodeG;
constexpr double kChannelFar = 8796093022208.0;  // 2^43
constexpr double kChannelEqual = 0.00001;

// Room for `count` nodes: when that is more than were ever made, the vector
// grows to it (made on the first call, with the top and bottom nodes 1 and
// 2) and `count` is returned; otherwise the lowest free slot from 3 up, or
// -1.  numnodesG is the callers'.
int node_allocate(int count);
void node_deallocate(int index);
int nodes_made();
// The set of nodes that trials touched.
YSET *nodes_to_update();
void reset_nodes_to_update();

CGRAPHEDGE *find_edge(CGRAPHNODE *node, int tree, int to);
// New weights are rounded up to whole units; `exact` puts back a weight
// the graph held before (undo, snapshots) as it was.
void add_graph_edge(CGRAPHNODE *node, int to, int tree, double weight, int committed, int mode, int fixed);
void add_graph_edge_exact(CGRAPHNODE *node, int to, int tree, double weight, int committed, int mode, int fixed);
// Both directions of a vertical constraint (`upper` above `lower`) or of a
// horizontal one (tree 0).
void add_vertical_pair(int upper, int lower, double weight, int committed, int mode, int fixed, bool exact = false);
void add_horizontal_pair(int a, int b, double weight, int committed, int mode, int fixed, bool exact = false);
int graph_del_edge(int from, int to, int tree, int which);
void save_edge(CGRAPHEDGE *edge);
void commit_graph_edges();
void undo_edges();
void forget_graph_edges();
YDECK *new_edge_log();
void push_trial_node(int node);
void clear_trial_nodes();
void discard_trial_nodes();
// Frees a node slot, taking a fixed node out of its layer's obstacles.
void forget_node(int index);
void disable_graph_edges(CGRAPHNODE *node, int to, int tree);
void break_vcg_cycle_edge(int a, int b);
// The weight an edge had before it was disabled (its own when enabled).
inline double enabled_weight(double w) { return w >= 0 ? w : -(w + 1); }

void print_ancestor_list(int index);
void update_ancestor_list(int start, int from, int node, const NodeSet *set);
void update_descendent_list(int start, int from, int node, const NodeSet *set);
void reconstruct_ancestor_list();
void reconstruct_descendent_list();

double update_anc_weight_in_vcg_node(int from, int node, double w, int mode);
double update_dec_weight_in_vcg_node(int from, int node, double w, int mode);
// How many tentative weights the two updates above have raised, and fixed
// constraints they found violated, so far.
long weight_update_changes();
int update_weight_in_vcg_node();
void update_vcg(SUBNET *subnet);
int rm_cycled_node(int node);

// Weights of the whole graph (committed, tentative), from a set of changed
// nodes, and the two-way constraints of fixed nodes.
void graph_cost();
int graph_cost_tentative();
int graph_update_incremental(YSET *set, int force);
int adjust_fixed_node_weights(YSET *set);
// A walk's stamp: the last one plus 3; after 0 or past 0x7ffffffb the
// stamps restart at 1 with every node's visit stamp 1.
int new_visit_stamp();
int visit_stamp();
void set_visit_stamp(int stamp);

// ---------------------------------------------------------------- building the graph

constexpr unsigned char PINC_LAYER_FIXED = 0x02;
constexpr unsigned char PINC_LAYER_CHOSEN = 0x04;

extern YINTERVAL **obstaclesG;  // per routing layer: fixed nodes by x extent
extern YRBTREE *dogleg_pin_treeG;
extern ROUTERPIN **vconspinsG;  // 1..numvpinsG: pins in vertical constraints, in x order
// Per horizontal layer index: the current maximum density.
extern std::vector<double> horz_max_densityG;

int cgraph_init(int argc, const char *argv[]);
// The nodes of a switchbox's constraint graph: the top and bottom nodes and
// one node per subnet, every one left to the maze router.
void swgraph_init();
void form_irreg_boun_fixnodes();
void trunk_y_range(SUBNET *subnet);
void simplify_fixed_nodes(int layer);
void clip_to_channel_row(YRECT *rect);
void fix_trunk_obstacles(int layer);
void fix_pin_column_obstacles(int layer);
void find_pin_UL_vbounds(ROUTERPIN *pin);
void add_fixed_node(int layer, const YRECT &rect, TILEDATA *data);
CGRAPHNODE *find_fixed_node(double x1, double x2, int layer, int net, int kind, int first);
CGRAPHNODE *create_fixed_node(const CFIXEDNODE &geometry, int layer, int kind, int committed);
int is_a_jog(SUBNET *subnet, int set_layers);
void assign_jogs();
void add_row_sep_cons();
const char **copy_word_list(int count, const char *words[], int clone, int size);
// The pins of a subnet in x order.
ROUTERPIN *left_pin(const SUBNET *s);
ROUTERPIN *right_pin(const SUBNET *s);
int pin_net(const ROUTERPIN *pin);
int pin_on_top(const ROUTERPIN *pin);
// Per vertical layer index v: the horizontal indices below and above (-1 none).
extern std::vector<int> v_belowG, v_aboveG;
// Per horizontal layer index h: the vertical indices below and above (-1 none).
extern std::vector<int> h_belowG, h_aboveG;
// A routing layer the graph prerouter may use: marked by icreserve_layer
// (every layer when none is marked) and not above graph_max_layerG (the
// -max_layer of icgraph_route; 0 none).
bool graph_layer(int layer);
extern int graph_max_layerG;
int ruvedir_mode();
void recompute_contours(SUBNET *subnet);

// ---------------------------------------------------------------- subnet constraints

void insert_subnet_constraints(SUBNET *subnet, int committed);
void pin_constraints(ROUTERPIN *pin, int committed);
int is_vc(int i, int j);
int is_pinstack_vc(int i, int j);
void assign_obs_vc_to_pin(ROUTERPIN *pin, int committed);
void vc_edges(int i, int j, int direction, int committed);
void pinstack_constraint(int i, int j, int direction, int committed);
void fixed_node_edges(CGRAPHNODE *fixed, ROUTERPIN *pin, int direction, int committed);
void pin_side_constraint(int first, int second, ROUTERPIN *first_pin, ROUTERPIN *second_pin, double w,
                         int direction, int committed);
double stack_via_half_width(int layer, int low, int high, SUBNET *subnet);
double max_via_rule(ROUTERPIN *pin);
// The oversize-via warnings printed so far (never reset).
int vc_warnings();

// ---------------------------------------------------------------- horizontal constraints and density

struct DensityEvent {
  double x, delta;
  int node;
};
void construct_hcg(YSET *set);
double hcg_weight(SUBNET *s, SUBNET *t);
void hcg_add_edge(SUBNET *s, SUBNET *t, double w);
void hcg_pin_stacks();
void HC_fixnode();
void initialize_boundary_intervals();
void calc_horz_effective_density(int layer);
// Events in x order (compare_event_x: truncated difference), duplicates kept.
std::vector<DensityEvent> density_events(double x1, double x2, int layer);
double horizontal_density(double x1, double x2, int layer);
double net_maxd(SUBNET *subnet, int layer);
double calc_maxd(int verbose);
int compare_event_x(const void *a, const void *b);

// ---------------------------------------------------------------- snapshots

struct GRAPHSTATE;
GRAPHSTATE *graph_state_save();
void graph_state_restore(GRAPHSTATE *state);
void graph_state_free(GRAPHSTATE *state, int unused);

// ---------------------------------------------------------------- doglegs

struct DoglegRecord {
  int first, second;
  double x;
};
int dogleg_add(SUBNET *subnet, int mode, int record, double x);
double dogleg_position(double xlow, double xhigh, SUBNET *subnet, int mode);
void dogleg_delete(SUBNET *subnet, SUBNET *second);
void dogleg_delete_subnet_edges(SUBNET *subnet, YDECK *deck, YSET *set);
int dogleg_determine_cycle(SUBNET *subnet);
void remove_excess_doglegs();
YDECK *dogleg_undo();
void dogleg_reconstruct(SUBNET *ignored, YDECK *deck, YSET *set);
void dogleg_free(YDECK *deck);
ROUTERPIN *dogleg_new_pin(int net);
int dogleg_split_subnet(SUBNET *subnet, ROUTERPIN *pin, double x);
void dogleg_new_node(SUBNET *subnet);
// Dogleg pins are ordered by their creation number.
int compare_dogleg_pins(const void *a, const void *b);
// The pin's ending and starting subnets' length in tracks and swap byte.
void subnet_track_length(SUBNET *s);

// ---------------------------------------------------------------- layer assignment

void subnet_assignment();
void layer_assignment(SUBNET *subnet, int flags);
double try_layer_triple(SUBNET *subnet, int v, int h, int w, int flags, YDECK **deck);
double check_horz_density(SUBNET *subnet, int flags);
double weight_in_vcg(SUBNET *subnet, int flags);
void improve_layer_assignment();
int try_dogleg_on_subnet(SUBNET *subnet);
int merge_subnets(SUBNET *keep, SUBNET *other);
void partition_report();
int compare_subnet_length_desc(const void *a, const void *b);
int compare_subnet_length_asc(const void *a, const void *b);
int compare_left_edge(const void *a, const void *b);
int compare_right_edge(const void *a, const void *b);

// ---------------------------------------------------------------- density zones

// The four cost factors of the file zone_factors in the working directory
// (1.0 each without one); a factor that is no finite number within +-1e6
// is refused with a warning naming the line, and all four stay 1.0.
void read_zone_factors();
double zone_factor(int i);  // 1..4
double zone_init(int build);
int zone_count(int horizontal_index);
double zone_node_cost(int node);
// The nodes of the set on the costliest chain of zones, sorted.
std::vector<int> zone_nodes(const std::vector<int> &set);
void zone_cleanup();
void zone_set_max_density();

// ---------------------------------------------------------------- height, routing, resizing

void minimize_graph_route();
// One round of placing whole nodes from the top or the bottom level: the
// count of open nodes left; 0 when none is left or none can be placed (those
// are reported and left to the maze router).
int process_nodes();
double node_position(int node);
ViaRectangle via_geometry(int layer_a, int layer_b, int net, int layer);
void ccg2tile();
// One subnet's trunk, jog and vias as ccg2tile draws them.
void ccg2tile_subnet(SUBNET *subnet);
void fit_channel_height();
void shrink_channel(const YRECT &band);
void expand_channel(const YRECT &band, double height);
// The diagnostic split of the least crowded trunk on the longest path.
int analyze_graph(GRAPHSTATE *state);

// ---------------------------------------------------------------- core processing

// Takes the pads, I/O cells and routing outside the rows out of the real
// planes (kept aside) and puts them back around the rows afterwards.  An
// update without a saved periphery warns and changes nothing; an init
// while one is saved keeps it.
void core_processing_init();
void core_processing_update();
bool core_processing_saved();

// The first part of the channel pipeline of icgraph_route, after the words
// were read: 0 done, 1 failed ("Prerouting failure." printed).  The graph is
// built once per run; a second call is refused.
int graph_prerouter(int argc, const char *argv[]);
// 1 (said) when the pipeline cannot run: it ran already, or there are not
// two rows.
int graph_prerouter_refused();
int graph_built();
