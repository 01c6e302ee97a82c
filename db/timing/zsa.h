// The zero-slack timing engine: static timing over the timing graph (arrival
// times forward, required times backward, rise and fall, slews and table
// delays, three corners), per-net wire delays, loads and delay budgets, the
// zero-slack budgeting that turns slack into net length constraints, the
// timing reports and queries, and the per-cell pieces of an SDF file.
#pragma once
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "satime_graph.h"

struct YDELAY;
struct YDSET;
struct YHEAPSIMP;
struct YHEAPSIMPD;
struct Tcl_Interp;

// Times of a node at one corner; unset arrivals are -ZSA_UNSET, unset
// required times +ZSA_UNSET.
constexpr double ZSA_UNSET = 3.4028234663852886e38;
struct ZSATIMES {
  double rise_slew;
  double req_rise;
  double arr_rise;
  double fall_slew;
  double req_fall;
  double arr_fall;
};

// Node marks.
constexpr int ZSA_CLOCK = 0x01;
constexpr int ZSA_SEQUENTIAL = 0x10;  // the data pin of a timing check

struct ZSANODE {
  YGPIN *pin;
  ZSATIMES *times;  // of the current corner
  ZSATIMES tmin;    // corners -1 and 0
  ZSATIMES tmax;    // corner 1
  double rise_slack;
  double fall_slack;
  int heap;  // position in the slack heap
  unsigned char iomember;
  unsigned char excluded;  // a non-representative I/O-group member
  unsigned char heapflag;  // in the slack heap and not yet handled
  unsigned char marks;
};

struct ZSAEDGE {
  double rise;
  double fall;
  short hints[8];
  int timed;
};

// The values of one timing-check arc at a constrained pin, per group (hold
// rise, hold fall, setup rise, setup fall) and corner (-1, 0, 1).
struct ZSACHECK {
  YGPIN *ref;
  double value[4][3];
  unsigned char kinds[4];  // 5/6 hold rise, 7/8 hold fall, 9/10 setup rise, 11/12 setup fall
  ZSACHECK *next;
};

struct ZSASTATE {
  std::vector<double> wire_delay;  // 1..nets
  std::vector<double> load;
  std::vector<double> budget;
  const double *extra;  // caller-owned, 1..nets, or none
  double max_res;
  int nets;
  std::vector<int> feasible;  // stays 0
  std::vector<int> length_budget;
  std::vector<int> forward_rank;   // by graph node number
  std::vector<int> backward_rank;
  int table_mode;
  int min_done, max_done;
  int corner;
  int arrival_rule;
  std::unordered_map<YGPIN *, double> user_required, user_arrival;
  std::unordered_map<YGPIN *, ZSACHECK *> checks;
  std::unordered_map<YGPIN *, double> user_rise_slew, user_fall_slew;
  YGRAPH *graph;
  YGRAPHNODE **order;  // topological, null-terminated
  std::vector<char> set1, set2;  // scratch sets over node numbers
  YDSET *io_groups;
  YHEAPSIMP *rank_heap;
  YHEAPSIMPD *slack_heap;
  std::vector<YGPIN *> driver;  // per net: its last output or bidirectional pin
  int initialised;  // times were initialised once: misplaced user times are reported before
};
extern ZSASTATE *zsa_stateG;

// ---- The engine ----
void zsa_general_init();
void zsa_enable();
int zsa_process_pin_times(const char *inst, const char *pin, double a, double b, int flags);
void zsa_process_pin(ZSASTATE *state, YGPIN *pin, double value, int kind, int convert);
int zsa_user_slew(YGPIN *pin, double *rise, double *fall);
void zsa_timing_analysis(const double *extra, int zero_length, int corner);
void zsa_rebuild_timing_graph(const std::vector<int> &nets);
void zsa_delete_timing_edges(int net);
void zsa_rebuild_graph(int net);
YGRAPH *zsa_timing_graph();
double zsa_net_cap(int net);
void zsa_large_net_init();
// Frees the state (the graph included).
void zsa_free_state();

// Steps of an analysis, for the budgeting and the reports.
ZSASTATE *zsa_create_state();
void zsa_time_init(int corner, int warn, int reset_slews);
// The per-net load step the engine runs (zsa_net_loads unless a program
// installs its own, such as zsa_set_net_loads).
typedef void (*ZSA_LOADS)(int reset, int extras);
extern ZSA_LOADS zsa_load_stepG;
void zsa_loads(int reset, int extras);
// Loads from the gate capacitance and the extra capacitance.
void zsa_net_loads(int reset, int extras);
// The global router's step: the wire capacitance of the net's current
// lengths joins the load; nets without tables get resistance times
// capacitance as their wire delay.
void zsa_set_net_loads(int reset, int extras);
// One net's load: its gate capacitance and, unless without_wire, its wire
// capacitance; a plain load (the net's arcs have tables, or table mode is
// on) as it is, else times the net's largest port resistance (the design's
// largest when that is not positive), a delay.
double zsa_net_load(const ZSASTATE *s, int net, int without_wire, int *plain);
void zsa_forward();
void zsa_backward();
// The path of equal slack through a node: successors and predecessors whose
// slack equals the node's (flagged: only nodes still in the slack heap).
std::vector<YGRAPHNODE *> zsa_slack_path(YGRAPHNODE *node, int flagged);
// Slacks of every node; fills the slack heap with every non-excluded node
// (all: also those above 1e100) and answers the least slack's node.
YGRAPHNODE *zsa_slack_heap(int all);
// Slacks within 0.001 of 0 count as 0 (see zsa_node_tolerance).
double zsa_node_slack(const ZSANODE *n);
// A tolerance meant for times of 1 and more, shrunk in proportion for times
// of smaller size: times held in seconds, as the library and SDF readers
// leave them, compare at the same relative precision as times in units.
double zsa_tolerance(double tolerance, double size);
// The tolerance at the size of the node's arrival and required times.
double zsa_node_tolerance(const ZSANODE *n, double tolerance);
ZSANODE *zsa_node(const YGRAPHNODE *v);
YGRAPHNODE *zsa_pin_node(YGPIN *pin);
bool zsa_real_driver(const YGPIN *pin);  // output or bidirectional on a real instance
double zsa_net_delay(int net);           // wire delay plus budget
bool zsa_delay_arc(const YDELAY *arc);
bool zsa_check_arc(const YDELAY *arc);
// The check values of the arc's groups at the current corner, into rec.
void zsa_check_groups(const YDELAY *arc, const ZSANODE *ref, const ZSANODE *con, ZSACHECK *rec);
const char *zsa_design();

// ---- Budgets ----
void zsa_execute(int mode);

// ---- Reports and queries ----
void zsa_report();
void zsa_timing_dump(int flag);
// Writes the report: final form to <design>.zsa, initial form to <design>.zs0.
void zsa_write_report(int initial, int infeasible);
// Appends the path of least slack through the node to <design>.<extension>
// (stream none) or writes it to the stream.
void zsa_path_trace(YGRAPHNODE *start, int infeasible, const char *extension, FILE *stream);
// The pairs {{pin's instance, pin}, {end point's instance, pin}} of the
// sequential end points the pin reaches, as one list appended to the result.
void zsa_mark_sequential_endpoints(Tcl_Interp *interp, YGRAPH *graph, YGPIN *pin);
// One list {instance, pin [, net]} per graph input (or output that is no
// sequential end point) appended to the result; answers the engine's graph.
YGRAPH *zsa_dump_ios(Tcl_Interp *interp, int inputs, int with_net);
YGRAPH_MLONGEST *zsa_trace_timing_path(YGRAPH *graph, YGPIN *from, YGPIN *to, int k);
void zsa_timing_trace(YGPIN *from, YGPIN *to, FILE *stream);
int zsa_node_info(YGRAPH *graph, YGPIN *pin, double *arr_rise, double *rise_slew, double *arr_fall,
                  double *fall_slew);
void zsa_node_slew(YGRAPH *graph, YGPIN *from, YGPIN *pin, double *in_rise, double *in_fall, double *out_rise,
                   double *out_fall);
YGPIN *zsa_node_pin(YGRAPHNODE *node);
double zsa_edge_time(YGPIN *pin);
void zsa_calc_path_time(const std::vector<YGRAPHNODE *> &path, ZSATIMES *out);

// ---- SDF pieces ----
typedef const char *(*ZSA_NAME_MAPPER)(void *client_data, const char *name, const char *kind);
typedef std::vector<YGPIN *> ZSA_WRITTEN;  // tail pins written for one cell
int zsa_build_sdf_timing_graphs(int corner, int all);
ZSA_WRITTEN *zsa_output_sdf_delay_data(FILE *stream, YGPIN *output, double scale, ZSA_WRITTEN *written,
                                       ZSA_NAME_MAPPER mapper, void *client_data);
int zsa_output_sdf_flop_data(FILE *stream, YGPIN *pin, double scale, int with_header, int checks_open,
                             ZSA_NAME_MAPPER mapper, void *client_data);
ZSACHECK *zsa_setup_hold_node(YGPIN *pin);
int zsa_setup_hold_time(YGRAPHNODE *node, double load, int kind, ZSACHECK *record, double *out_rise_slew,
                        double *out_fall_slew);
