// The fast router: every subnet of the design routed at once by negotiation
// over candidate routes.  Each subnet collects candidates made by the
// contour search; candidates of different nets closer than the spacing
// rules are joined in an overlap graph; a local search chooses one
// candidate per subnet with as few overlaps as possible, and conflicting
// subnets get new candidates around their neighbours' routes.
//
// Files: fast_graph.cpp (graph and route store), fast_heap.cpp (the
// solver's heap), fast_route.cpp (candidates and the overlap graph),
// fast_solver.cpp (route selection), fast_driver.cpp (the run),
// fast_reroute.cpp (obstacle sets and rerouting strategies),
// fast_exchange.cpp (route records taken from other processes).
// Included at the end of maze.h.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

struct YARRAY;
struct YQUAD;
struct YSET;

constexpr int FAST_DEFAULT_ITERATIONS = 300;  // when the caller gives none
constexpr int FAST_PRUNE_AFTER = 3000;        // iterations before settled subnets are pruned
constexpr int FAST_PROGRESS_REROUTE = 200;    // subnets between the reroute progress lines
constexpr int FAST_PROGRESS_GRAPH = 100;      // subnets between the overlap-graph progress lines
constexpr int FAST_STALL_LIMIT = 31;          // solver passes without a better cost
constexpr int FAST_RELAX_STEPS = 10;

// ---------------------------------------------------------------- graph, route store, heap (fast_graph.cpp, fast_heap.cpp)

// One undirected edge, linked into the lists of both ends.
struct FASTEDGE {
  int a, b;
  double weight;
  FASTEDGE *next_a, *next_b;
};
struct FASTVERT {
  int value;   // the candidate's subnet
  int value2;  // its route number within the subnet
  FASTEDGE *edges;
};
// Vertex numbers are dense: vertex i is element i of `verts`.
struct FASTGRAPH {
  int edge_pool, vert_pool;
  YARRAY *verts;
  long changes;  // vertices and edges made or deleted, edges reweighted: readers that keep a copy compare it
};

// A rectangle of a candidate route; its data's net field holds the
// candidate's vertex number.
struct FASTRECT {
  YRECT rect;
  TILEDATA *data;
};
struct FASTROUTEDATA {
  int tried;   // 1 once chosen at the end of an iteration
  int vertex;  // in the overlap and route history graphs
  FASTRECT **rects;  // 1-based; the length is the route's count cell
};
struct FASTR {
  int route_pool, count_pool;
  YARRAY **routes;  // 1..n: FASTROUTEDATA per route number
  YARRAY **counts;  // 1..n: int cells, the rectangle counts
  int n;
};
// An indexed binary min-heap with double keys (vectors 1..size).
struct FAST_HEAP {
  int size;
  int *position;  // item -> slot
  int *item;      // slot -> item
  double *key;    // slot -> key
};

FASTGRAPH *fastgraph_init();
void fastgraph_free(FASTGRAPH *graph);
int fastgraph_addvert(FASTGRAPH *graph, int value, int value2);
FASTVERT *fastgraph_vertex(FASTGRAPH *graph, int v);
int fastgraph_vertex_count(FASTGRAPH *graph);
FASTEDGE *fastgraph_addedge_undirected(FASTGRAPH *graph, int a, int b, double weight);
FASTEDGE *fastgraph_findedge(FASTGRAPH *graph, int a, int b);
void fastgraph_incedge_undirected(FASTGRAPH *graph, int a, int b, double amount);
// One cursor shared by every graph: one enumeration at a time.
FASTEDGE *fastgraph_enumerate_edges(FASTGRAPH *graph, int vertex, int start);
// The edge after `e` in the list of vertex x, and e's other end.
inline FASTEDGE *fastedge_next(const FASTEDGE *e, int x) { return e->a == x ? e->next_a : e->next_b; }
inline int fastedge_other(const FASTEDGE *e, int x) { return e->a == x ? e->b : e->a; }
void fastgraph_deledge_undirected(FASTGRAPH *graph, int a, int b);
// Deletes v; the last vertex takes its number (its edges, its route
// record and, with a tree, its tree item follow).
void fastgraph_deletevertex(FASTGRAPH *graph, FASTR *store, YQUAD *tree, int v);
int fastgraph_sizeof(FASTGRAPH *graph);

FASTR *fastr_init(int n);
void fastr_free(FASTR *store);
int fastr_addroute(FASTR *store, FASTGRAPH *overlap, int r, FASTRECT **rects, int count, int s);
FASTROUTEDATA *fastr_route(FASTR *store, int s, int r);
int *fastr_count_cell(FASTR *store, int s, int r);
void fastr_delroute(FASTR *store, FASTGRAPH *overlap, FASTGRAPH *history, YQUAD *tree, int *chosen,
                    int *route_count, int rect_pool, int s, int k);
int fastr_sizeof(FASTR *store, const int *route_counts);

FAST_HEAP *fast_heap_createsized(int n);
void fast_heap_swap(FAST_HEAP *heap, int i, int j);
void fast_heap_siftdown(FAST_HEAP *heap, int slot);
void fast_heap_percolate(FAST_HEAP *heap, int slot);
void fast_heap_heapify(FAST_HEAP *heap);
void fast_heap_modify(FAST_HEAP *heap, int item, double key);
void fast_heap_free(FAST_HEAP *heap);

// ---------------------------------------------------------------- the run's state (fast_driver.cpp)

// What the solver keeps from one pass to the next (fast_solver.cpp): the
// subnet history's weights by pair, the prices of the last pass with the
// selection, unit and graphs (change counts, vertex count) they are for,
// and its heaps.
struct FASTSOLVERKEPT {
  std::unordered_map<uint64_t, double> history;
  long history_read = -1;
  std::vector<double> q;
  std::vector<int> r;
  double unit = 0;
  std::array<long, 4> graphs = {-1, -1, -1, -1};
  std::vector<FAST_HEAP *> heaps;  // by subnet; the one after the last is the top heap
};

// A search of a subnet under an obstacle set, by the set's fingerprint: while
// the router runs, the planes hold pins and obstacles only, so a search
// under the same set finds the same path again.
struct FASTSEARCHED {
  uint64_t set[2];  // two independent hashes of the set's areas by layer
  int result;       // what fast_add_candidate returned
};

struct FASTSTATE {
  int rect_pool;
  int rect_capacity;  // slots of the rectangle vector of the route being built
  int max_iterations;
  int progress_step;
  int keep_conflicts;  // kept, not read
  // 1..numsubnetsG.
  int *route_count;    // -1: excluded
  int *chosen;         // 0: none
  int *conflict_free;
  int *settled;
  YHASH **neighbours;  // conflict-neighbour tables: subnet -> subnet
  FASTGRAPH *overlap, *route_history, *subnet_history;
  FASTR *routes;
  YQUAD *tree;         // candidate bounding boxes, data = vertex
  YRECT boundary;      // the routing boundary grown by the largest spacing
  YRECT box;           // bounding-box scratch
  int tree_subnet;     // the subnet of the last rectangle tree made
  std::vector<YRECT> tree_extent;  // by layer, the extent of that tree's items (empty boxes where none)
  YSET *vertex_set;
  std::deque<int> pending;  // candidates of this iteration without overlap edges
  FASTSOLVERKEPT solver;
  // 1..numsubnetsG: the obstacle sets a subnet's searches ran under, each
  // with what the search gave (see fast_add_candidate).
  std::vector<std::vector<FASTSEARCHED>> searched;
  // 1..nrouting: the contour planes as the first search found them, which
  // every search leaves them as again (see begin_search in fast_route.cpp).
  std::vector<YTILEPLANE *> contours;
  // Whether a search may first ask whether its targets are walled in (see
  // fast_targets_enclosed): not where the planes hold rip-up strips, over
  // which the search hops to tiles beyond.
  bool pocket_checks;
};

FASTSTATE *fast_init(int max_iterations, int keep_conflicts);
void fast_free(FASTSTATE *state);
void fast_detail_router(int max_iterations, int keep_conflicts, int maze_flag);
int fast_adopt_routing(FASTSTATE *state, int subnet);
int fast_all_tried(FASTSTATE *state, int subnet);
void fast_mark_tried(FASTSTATE *state);
int fast_count_completed(FASTSTATE *state);
int fast_route_is_free(FASTSTATE *state, int subnet);
void fast_prune_routes(FASTSTATE *state);
void fast_write_routes(FASTSTATE *state);
// True when two nets count as one (equal, or equivalent in that mode).
bool fast_same_net(int net_a, int net_b);
inline int fast_subnet_net(int subnet) { return subnetsG[subnet]->net; }
// The routing boundary of the design grown by the largest spacing.
YRECT fast_routing_boundary();

// ---------------------------------------------------------------- candidates and the overlap graph (fast_route.cpp)

ClSegment *fast_search_subnet(int subnet);
// 1 when no move of the search can lead from the context's targets to its
// sources: the flood from the targets over every tile a move may enter
// ends within a hundred tiles without meeting a source.  0 when it
// cannot tell (fast_pocket.cpp).
int fast_targets_enclosed(MAZECTX *ctx);
// 1 when some real or contour plane of a routing layer holds a rip-up strip.
int fast_planes_hold_hop_strips(const std::vector<YTILEPLANE *> &contours);
int fast_path_to_route(FASTSTATE *state, ClSegment *path, int subnet);
int fast_new_route(FASTSTATE *state, int subnet, int n);
void fast_add_route_rect(FASTSTATE *state, const YRECT *rect, int layer, int vertex, int subnet, int flags);
void fast_normalize_route(FASTSTATE *state, int subnet, int route);
YQUAD *fast_route_tree(FASTSTATE *state, int subnet, int route);
// The bounding box of a candidate by the rule of fast_route_tree, with its
// rectangle tree when `tree` is given (items: FASTRECT or PinTile data) and
// then the items' extent by layer into `extent` when given.
YRECT fast_route_box(FASTR *store, int subnet, int route, YQUAD *tree, std::vector<YRECT> *extent = nullptr);
void fast_index_route(FASTSTATE *state, int subnet, int route);
void fast_initial_route(int subnet, FASTSTATE *state);
int fast_add_candidate(int subnet, FASTSTATE *state);
int fast_same_route(FASTSTATE *state, int subnet, int a, int b);
int compare_rect_flags(const void *a, const void *b);
int compare_route_rects(const void *a, const void *b);
int determine_edge_type(FASTSTATE *state, int subnet, int route, YQUAD *tree, double *depth);
void build_overlap_graph(FASTSTATE *state);
void fast_add_vertex_edges(FASTSTATE *state, int v);
YSET *fast_neighbours(FASTSTATE *state, int v, YSET *set);
// Frees a route's rectangles to the pool and its vector.
void fast_free_rects(int rect_pool, FASTRECT **rects, int count);
// The subnet's pin tiles (a and, when present, b).
const PinTile *fast_pin_tiles(YGPIN *pin, int *count);

// ---------------------------------------------------------------- route selection (fast_solver.cpp)

double setsolverfast(FASTSTATE *state, double unit);
double fast_route_cost(FASTSTATE *state, int subnet, int route);

// ---------------------------------------------------------------- rerouting strategies (fast_reroute.cpp)

int fast_reroute_neighbours(FASTSTATE *state, int s, int clear_pins, int by_layer);
int fast_reroute_overlaps(FASTSTATE *state, int s, int clear_pins, int by_layer);
int fast_reroute_conflicts(FASTSTATE *state, int s, int whole, int others, int clear_pins);
int fast_reroute_relaxed(FASTSTATE *state, int s, int n);
void illegal_add_route(ILLEGAL *set, FASTSTATE *state, int subnet, int route);
void illegal_add_rect(ILLEGAL *set, const YRECT *rect, int layer, int spacing, int half_widths);
void illegal_clear_rect(ILLEGAL *set, const YRECT *rect, int layer, int spacing, int half_widths);
ILLEGAL *illegal_grow(ILLEGAL *set);
ILLEGAL *illegal_relax(ILLEGAL *set, int i, int n);
struct FASTPIECE {
  YRECT rect;
  int found;
};
void conflict_piece(FASTPIECE *out, const FASTRECT *a, const FASTRECT *b, int grow, int whole);
void illegal_add_conflict_pieces(ILLEGAL *set, FASTSTATE *state, int k, int u, int whole);
void fast_clear_keepouts(ILLEGAL *set, int layer);
void fast_clear_keepins(ILLEGAL *set, int layer);

// ---------------------------------------------------------------- route records of other processes (fast_exchange.cpp)

// One received route record: a rectangle of a net's routing with its
// tile flags, as the exchange carries it.
struct FASTRECORD {
  int net;
  int layer;
  int flags;
  double x1, y1, x2, y2;
};
// A received message: a record count, then that many records.
struct FASTMESSAGE {
  const unsigned char *bytes;
  long length;
};
constexpr int FAST_MAX_RECORDS = 1 << 20;
// Checks every record of a message; 0 and the records when all are sound,
// else 1 with the reason in *error and nothing taken.
int fast_check_records(const FASTMESSAGE *message, std::vector<FASTRECORD> *records, std::string *error);
// Takes a received message into the real planes: 0 when taken, 1 (with an
// error message, planes untouched) when a record fails the checks.
int fast_take_records(const FASTMESSAGE *message);
// The exchange of one process: nothing arrives.
extern int (*fast_exchangeG)(FASTMESSAGE *received);
