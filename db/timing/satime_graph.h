// The timing graph of a design and what placement does with it: the graph of
// instance pins and delay arcs with its cycles broken, the critical paths
// derived from pin-pair constraints, the per-net wire data, the array of the
// most critical paths with their values and the timing cost, and the
// incremental evaluation of moves.
#pragma once
#include <vector>

#include "satime.h"
#include "ygraph.h"

struct YDSET;
struct YNET;

// ---- Per-net wire data ----
// Lengths and boxes in database units; placement sets the current and trial
// fields, the timing code reads them.
struct SANETTIME {
  double xlen, ylen;      // current horizontal and vertical wire length
  double xtrial, ytrial;  // trial lengths under a move
  double box[4];          // current bounding box: x low, x high, y low, y high
  double tbox[4];         // trial bounding box
  float xfactor, yfactor;  // horizontal and vertical capacitance factors (1.0)
  double gatecap;          // sum of the pins' port capacitances
  int stamp;               // net-set stamp
  std::vector<int> paths;  // numbers of the array's paths through the net
};
// The record of net n (1..numnetsG), made on first use; none for other n.
// Records move when the net count grows: keep no pointer across that.
SANETTIME *SAtime_net_time(int n);

// ---- Timing graph ----
// Node data: the pin is the first word, compared by the node compare.
struct SATIMENODE {
  YGPIN *pin;
};
// One group per distinct driver among the pin-pair constraints.
struct SAPAIRMEMBER;
struct SAPAIRGROUP {
  YGPIN *driver;
  int node;  // topological number of the driver's node, -1 when unusable
  int count;
  SAPAIRMEMBER **members;  // 1..count
};
struct SAPAIRMEMBER {
  YGPIN *load;
  SAPAIRGROUP *group;
  double upper;
  double longest;  // negated-weight distance of the longest path found
  int node;        // topological number of the load's node, -1 when not in the graph
  int paths;       // number of paths filed
  unsigned char attach;
  short limit;  // k
};

typedef int (*SATIME_NODECMP)(const void *a, const void *b);
typedef void *(*SATIME_NODEMAKER)(YGPIN *pin);
typedef void *(*SATIME_EDGEMAKER)();

// Node compare on the pin of the node data's first word.
int SAtime_node_compare(const void *a, const void *b);
YGRAPH *SAtime_graph(const char *design);
YGRAPH *SAtime_rebuild_graph(int net);
// The builder behind both: a full build when net is 0 (existing graph
// ignored), else the net's edges again into the existing graph.
YGRAPH *_SAtime_graph(const char *design, SATIME_NODECMP compare, SATIME_NODEMAKER node_maker,
                      SATIME_EDGEMAKER edge_maker, YGRAPHNODE ***order, YGRAPH *existing,
                      YDSET **io_groups, int net);
YGRAPH *SAtime_timing_graph();
// Frees the graph and its order (a new design starts without one).
void SAtime_free_graph();
YGRAPHNODE **SAtime_topological_order();  // null-terminated, or none
void SAtime_free_edge(void *data);
YGPIN *find_global_pin(YMPIN *mpin, YINST *inst);
void SAtime_gdump(const char *design);
int SAtime_cluster(int flag);
// The pin type of an instance pin (low four bits of the model pin's type).
int SAtime_pin_type(const YGPIN *pin);
bool SAtime_is_driver(const YGPIN *pin);  // output or bidirectional
bool SAtime_is_sink(const YGPIN *pin);    // input or bidirectional
// The graph node of a pin, or none.
YGRAPHNODE *SAtime_pin_node(YGRAPH *graph, YGPIN *pin);

// ---- Critical paths from pin pairs ----
void SAtime_clusterpp(YRBTREE *paths);
SAPAIRGROUP *SAtime_alloc_pp(int n);
int SAtime_pair_process(SAPAIRGROUP **groups, int count);
int SAtime_longest_costm(SAPAIRGROUP *group);
int SAtime_critical_path(SAPAIRMEMBER *member, int k);
int SAtime_critical_pathsm(SAPAIRGROUP *group, int sign);
void SAtime_update_critical(int force);
void SAtime_paths_from_pin_pairs();
// The groups of SAtime_initialize (1..count).
SAPAIRGROUP **SAtime_pair_groups(int *count);
void SAtime_init_structures(const char *design);
// With group > 0 the net named name among that group's nets, else as
// SAtime_net_index; a null name answers the current net.
int ICnet_index(const char *name, int group);
// Group number -> YNET of the group (duplicate keys), made by the router.
extern YHASH *net_group_tableG;

// ---- Path array, cost and incremental evaluation ----
extern SAPATH **SApatharrayG;  // 1..SAnumpathsG, null after the last
extern int SAnumpathsG;
extern float SAtimingcostG;
extern int SAnet_set_countG;
extern int SAtime_updateG;  // critical-path refresh period

void SAtime_initialize();
int SAtime_build_path_array();
void SAtime_free_path_array();
void SAtime_add_paths_to_cells();
void SAtime_init_overhead();
void SAtime_calc_overhead(SAPATH *path);
double SAtime_gate_cap(int net);
void SAtime_compute();
double SAtime_calc(int i);
// The paths of an instance (numbers into SApatharrayG), or none.
const std::vector<int> *SAtime_inst_paths(YINST *inst);

void SAtime_init_net_set();
void SAtime_reinit_netset();
void SAtime_set_add(int net);
int SAtime_member_net_set(int net);
void SAtime_init_path_set();
void SAtime_clear_path_set();

double SAtime_calc_incr(YINST *inst);
double SAtime_calc_incr2(YINST *a, YINST *b);
double SAtime_calc_incrm(YINST **first, int nfirst, YINST **second, int nsecond);
double SAtime_calc_net(int net);
void SAtime_update(YINST *inst);
void SAtime_update2();
void SAtime_net_update(int net);

int SAtime_dcalc_full(double cost);
int SAtime_dcalc_time(int i, double value);
int SAtime_dprint_error();
