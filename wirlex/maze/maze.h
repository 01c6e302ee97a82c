// The contour maze router: a best-first search over the free-space tiles of
// the contour planes.  A net's routed groups become source and target goals;
// the search steps from tile to neighbouring tile on one layer or through a
// via to the layer above or below, costs every step, estimates the rest from
// the closest goal, and the path found is committed into the real planes.
//
// The files of this folder: goals.cpp (goals and the net's groups),
// net_route.cpp (routing one net pass by pass), search.cpp (the search and
// its open set), route.cpp (one pass with its tries), cost.cpp and
// candidates.cpp (step costs and the tests of neighbour tiles), hcost.cpp
// (the closest-goal estimate), via.cpp (via expansion and the via rules).
#pragma once
#include <map>
#include <utility>
#include <vector>

#include "planes.h"
#include "records.h"
#include "route.h"

struct YHASH;
struct YRBTREE;
struct YHEAPSIMPD;
struct YDECK;
struct YGPIN;
struct YNET;
struct VPINSIDE;

constexpr double MAZE_INF = 8796093022208.0;  // 2^43: unreachable, missing, the planes' outer limit
constexpr double MAZE_EPS = 0.00001;          // closer values are equal

// ---------------------------------------------------------------- settings

// The search's settings (the router's start-up and cost command set them;
// costs are kept multiplied by the cost unit, the technology's max_pitch).
extern double stack_costG;         // per stacked via closer than two pitches
extern int ripup_cost_functionG;   // 0..3
extern int multi_ripup_in_progressG;
extern int route_timerG;           // milliseconds, with UMODE_ROUTE_TIMER
// Flooding: the threshold is -1.0 when off, 0.0 when on, raised by the
// tolerance up to the backtrack limit.
extern int flood_max_backtrackG, flood_auto_startG;
extern double flood_thresholdG, flood_toleranceG;
constexpr int kFloodMaxBacktrackDefault = 1000000;  // the backtrack limit as the router starts
extern void *global_routeG;        // the running global detail router, or null
extern YTILEPLANE *cost_areasG;    // areas with their own costs, or null

// ---------------------------------------------------------------- records

// Areas a net must keep out of on its next try, per routing layer (tiles
// with data word 1); the record in force is painted into the contours of
// the net being routed.
struct ILLEGAL {
  YTILEPLANE **planes;  // 1..nrouting, null entries until used; may be null
  // The areas keep the routed net's metal out (its wires' edges and its
  // vias' enclosures), not only its centre lines.
  int metal;
};
extern ILLEGAL *illegalG;

// The context of one pass of a net.
constexpr unsigned ROUTE_GLOBAL = 0x1;         // groute instead of route
constexpr unsigned ROUTE_BLOAT_FLAG = 0x2;     // handed to the final bloat of the net
constexpr unsigned ROUTE_TRUNK = 0x10;         // route from the source pin to the trunk target
constexpr unsigned ROUTE_TRUNK_ONCE = 0x20;    // trunk routing ends after one connection
constexpr unsigned ROUTE_NO_ACCESS = 0x1000;   // no pin-access checks, no bounded pre-search
constexpr unsigned ROUTE_CROSSINGS = 0x2000;   // other nets' routes may be crossed
struct MAZECTX {
  double flood_threshold;
  YRBTREE *sources, *targets;  // GOAL trees, unique, ordered by compare_goals
  YHEAPSIMPD *open;
  YHEAPSIMPD *deferred;        // nodes held back by flooding; null until needed
  unsigned *banned;            // bit set of nets not to rip up (word n / 32, bit n % 32); may be null
  ILLEGAL *illegal;
  unsigned route_flags;
  int net;
  RouteList *undo;             // when set: the routing state is recorded before a rip-up
  int backtracks;              // flood-threshold raises in the current search
};

// Directions of a node's entry.
constexpr int DIR_NORTH = 0, DIR_SOUTH = 1;  // across a horizontal edge
constexpr int DIR_EAST = 2, DIR_WEST = 3;    // across a vertical edge
constexpr int DIR_VIA_UP = 4, DIR_VIA_DOWN = 5, DIR_START = 7;

// EXPAND::flags.
constexpr int EXP_CLASS = 0xf;            // crossing class of the tile
constexpr int EXP_CLASS_RIPUP = 8;        // another net's tile, to be ripped up
constexpr int EXP_UNEXPANDED = 0x10;
constexpr int EXP_PIN = 0x20;
constexpr int EXP_VIA_MOVED = 0x40;       // via_offsets valid
constexpr int EXP_SPLIT = 0x80;           // a part of a neighbour split by clearance rules
constexpr int EXP_ARRIVAL = 0x300;        // 0 same layer, 0x100 through a via
constexpr int EXP_BY_VIA = 0x100;
constexpr int EXP_GOAL_SIDE = 0x800;      // goal-side layer-change mark
constexpr int EXP_MINAREA = 0x1000;       // minimum-area shortfall at a start tile
constexpr int EXP_STACK_OK = 0x4000;      // stacked via legal
constexpr int EXP_HOP = 0x8000;           // entered by hopping over a rip-up tile

// One expansion node: a path that has entered a contour tile through a box.
struct EXPAND {
  double g;         // path cost from the start
  double crossing;  // cost of crossing the tile towards the closest goal
  double h;         // estimate of the rest, weighted
  double f;         // g + crossing + h
  double *acc_x, *acc_y;  // 1..nrouting: lengths run per layer, only while limits are in force
  EXPAND *parent;         // null for a start node
  EXPAND *ring;           // next node made on the same tile
  YTILE *tile;            // the contour tile
  YRECT entry;            // where the path enters the tile
  YRECT closest;          // the part of the tile facing the closest goal
  YRECT via_box;          // where the via into this node may be centred
  double via_offsets[4];  // narrowing of the parent's via box
  int created;            // the search's expansion count at creation
  int direction;          // DIR_*
  YRECT rect;             // the tile's rectangle in true coordinates
  RouterVia *via;         // the via entered through, or null
  int type;               // kind bits of the tile's data
  int bends;
  int layer;
  int goal_layer;
  int heap_slot;
  unsigned short flags;   // EXP_*
  unsigned char blocks[2];  // per via layer: high nibble no moves across horizontal edges, low across vertical
};

// The state of the search in progress, shared by its parts.
struct MazeSearch {
  MAZECTX *ctx;
  YHASH *visited;   // contour tile -> first node of its ring (owns the nodes)
  YHASH *targets;   // contour tile -> target GOAL
  int expansions;
  int accumulator_pool;  // block pool of the per-layer accumulators, <= 0 none
};
extern MazeSearch mz_searchG;
// Ends the search's via placement walks: the real-plane tiles it filed
// serve the searches that follow, each plane's refiled where it was
// painted since.
void via_walks_reset();
// While on, the spacing looked up for each tile and the placements found
// serve the searches that follow too, as long as the plane is not changed
// (its stamp); a caller that routes many nets over planes that hold only
// pins and obstacles turns it on for that time, and off again, which
// forgets them all, and the tiles filed too.
void via_walks_keep(int on);
// The cells over which it files them now, every plane's and store's.
long via_walks_cells();

// ---------------------------------------------------------------- goals and nets (goals.cpp, net_route.cpp)

GOAL *new_goal(YTILE *tile);
void free_goal(GOAL *goal);
// A unique goal tree in goal order, and its release with its goals.
YRBTREE *new_goal_tree();
void free_goal_tree(YRBTREE *tree);
YTILE *find_source_tile(YRBTREE *goals);
// The routing a net has committed already (an earlier reroute's, or what a
// rip-up left of it) stands in the real planes alone: drawn into the planes
// its passes trace, so that a net routed without being ripped up first
// routes only its missing connections.
void keep_committed_routing(int net);
int net_route(int net, int ripup_level, RouteList *undo, unsigned *banned, ILLEGAL *illegal, int commit,
              unsigned route_flags, YGPIN *source, YGPIN *trunk_target);
YHASH *trace_net_routes(YNET *net, int index, int *missing, int trace_flags);
int net_unconnected_pins(int net, int trace_flags);
// A routed tile of a net as the current router traces it: its rectangle in
// the real plane of its layer.
struct RoutedTile {
  YRECT rect;
  int layer;
};
std::vector<RoutedTile> net_routed_tiles(int net);
// add_max_keepins (goals.cpp) is declared with the keepins (keepin.h).
int sort_by_span(const void *a, const void *b, void *options);
// The search of one pass of net_route: groute with ROUTE_GLOBAL, else route.
extern int (*net_route_searchG)(MAZECTX *ctx, int ripup_level, int commit, int *ripped);
// Via costing: sets UMODE_VIA_COSTS_DIFFER when some via's cost differs from
// via_costG, and fills the technology's pair_via_cost (via_costing.cpp).
void calc_via_costing();

// ---------------------------------------------------------------- the search (search.cpp, route.cpp)

int route(MAZECTX *ctx, int ripup_level, int commit, int *ripped);
int groute(MAZECTX *ctx, int commit);
ClSegment *mz_search(MAZECTX *ctx, YHEAPSIMPD *open, int ripup_level);
YHEAPSIMPD *new_open_set();
void free_open_set(YHEAPSIMPD *open);
EXPAND *new_expand(YTILE *tile, EXPAND *parent, int layer, int direction);
// Frees a node that was never filed (with its accumulators when they are not pooled).
void free_expand(EXPAND *node);
void free_path(ClSegment *path);
int *prioritize_subnets(YRBTREE *ripups, int *count);
int compare_prioritize(const void *a, const void *b);
int compare_subnets(void *a, void *b);
// An entry of the rip-up set: the part of a net's routing to rip up, the
// tile data through which the net was found (its net is the key) and how
// many of its connections were missing before the rip-up (-1 until ripped).
struct RIPUPAREA {
  YRECT area;
  TILEDATA *data;
  int open_before = -1;
};
// Files a costed node under its tile: 0 (the node freed) when the tile holds
// a node of the same arrival kind whose f is not above the node's, else 1
// with the node linked into the tile's ring.
int mz_file_node(EXPAND *node);
// True when `tile` already holds a node whose f is not above `f`.
bool mz_tile_dominates(YTILE *tile, double f);
void mz_open_insert(MAZECTX *ctx, EXPAND *node);
// The next node of the search, or null: nodes whose estimate lies above a
// positive flood threshold are held back in the deferred set, which takes
// the open set's place when that runs dry.
EXPAND *mz_pop_node(MAZECTX *ctx);
// The moves of a node to the tiles that share an edge with its tile on its
// layer, costed and filed; direction codes are in true coordinates also in
// planes stored with x and y exchanged.
void neighbor_expander(MAZECTX *ctx, EXPAND *node);
// What the last search made: its nodes, and the heap bytes it held when its
// expansion ended (visited table with the rings, open sets, target table,
// goal index), for the benchmarks.
struct MazeStatistics {
  long nodes;
  long bytes;
};
extern MazeStatistics mz_statisticsG;

// ---------------------------------------------------------------- costs and candidates (cost.cpp, candidates.cpp)

double calc_layer_cost(int layer, double dx, double dy);
int find_tile_type(YTILE *tile);
int find_expandtile_type(EXPAND *node);
void find_common_edge(EXPAND *node, YRECT *box);
int expand_mcr(double x1, double y1, double x2, double y2);
// The crossing class of a tile's data for the net of the search.
int tile_crossing_class(MAZECTX *ctx, TILEDATA *data);
// Costs a made node: g (0 when a limit refuses it), then h, the crossing
// cost and f, inside the cost area of its tile.  0 when refused.
int expand_cost_node(MAZECTX *ctx, EXPAND *node);
// The in-layer test of neighbour `tile` of node `parent`: the plain node, or
// null; split parts go into `deck` when one is given.
EXPAND *expand_candidate(MAZECTX *ctx, EXPAND *parent, YTILE *tile, int layer, int direction, YDECK *deck);
// The hop over a rip-up tile; its nodes go into the deck.
void process_ripup_tile(MAZECTX *ctx, EXPAND *parent, YTILE *ripup, int direction, YDECK *deck);

// Crossing classes with bit 0x1 refuse the move.
constexpr int CROSS_RIPUP_OFF = 3, CROSS_NOT_ALLOWED = 9, CROSS_BANNED = 13;

// The data word of a cost-area tile: while a node whose tile centre lies in
// the area is costed, these arrays stand in for the technology's disabled
// layers, layer costs, wrong-way costs (1..nrouting) and directions
// (1..nlayers, as the technology's).
struct COSTAREA {
  int *disabled;
  double *layer_cost;
  double *wrongway_cost;
  int *direction;
  int active;  // swapped in
};
// The cost area of the node's tile centre made current (null: none); and
// the technology's arrays back.
COSTAREA *cost_area_enter(EXPAND *node);
void cost_area_leave(COSTAREA *area);

// A node entered through a via (any arrival kind but the same layer).
inline bool mz_by_via(const EXPAND *n) { return (n->flags & EXP_ARRIVAL) != 0; }
// True while path, x or y limits are in force (some layer has one).
inline bool mz_limits_in_force() {
  RouterTech *t = router_tech();
  return (t->path_limit && t->path_limit_count > 0) || (t->x_limit && t->x_limit_count > 0) ||
         (t->y_limit && t->y_limit_count > 0);
}
// The path cost g of a made node into *g; 0 when a limit refuses the node.
int mz_path_cost(MAZECTX *ctx, EXPAND *node, double *g);
// 0 when a jumper limit of the node's layer or its neighbours is exceeded.
int mz_jumper_limits_pass(EXPAND *node);
// The cost of ripping up a tile of `area` for the net being routed.
double mz_ripup_cost(const RouterNet *routed, double area);
// The crossing cost of a node whose estimate and closest-point box are known.
double mz_crossing_cost(EXPAND *node);

// ---------------------------------------------------------------- closest-goal estimate (hcost.cpp)

// The goal index of the search in progress, per layer 1..layers (every
// layer of the technology): the layers holding goals, a plane of the goals'
// rectangles (each tile's data word its goal) and a 2-d tree of sample
// points carrying their goals (null where a layer has none).  Rebuilt by
// hcost_init_targets for 11 goals or more.
struct YKDTREE;
struct HCOST_TARGETS {
  YSET *goal_layers;
  YTILEPLANE **goal_planes;
  YKDTREE **sample_trees;
  YRBTREE *goals;  // the goal tree of the search in progress
  int layers;
};
extern HCOST_TARGETS *hcost_targetsG;

void hcost_init();
void hcost_init_targets(YRBTREE *goals);
// Lets go of a goal tree about to be freed: when the index holds it, the
// index is emptied and holds no goals.
void hcost_release_targets(YRBTREE *goals);
double calc_route_hcost(EXPAND *node, YHASH *visited, bool reuse);
GOAL *find_closest_goal(EXPAND *node, YRECT *box, YRECT *second, double *distance);
// The goal's rectangle: its contour tile's once the search has set it.
YRECT goal_rect(const GOAL *goal);
double closest_goal_distance(YKDTREE *samples, YRECT *box);
double goal_gap_distance(GOAL *goal, YRECT *box);

// ---------------------------------------------------------------- vias (via.cpp)

// Whether the search is the relaxed one that may commit a path breaking
// the rules (the design-error search): the via rules it keeps are fewer.
inline bool design_error_search() { return (rmodeG & RMODE_RELAXED_SEARCH) && (umodeG & UMODE_ALLOW_ERRORS); }
// Expands node `parent` through the vias to layer `to_layer`.
void via_expander(MAZECTX *ctx, EXPAND *parent, int to_layer);
int check_oversize_via(EXPAND *node, YRECT *overlap, int net, int target_layer, RouterVia *via, double *offsets,
                       YDECK *deck, int crossing_class, YTILE *target, int mode);
int via_length_limits(YRECT *entry, YRECT *region, double run_x, double run_y, int layer);
bool samenet_expansion_check(int net, EXPAND *node, int cut, YRECT *region, double *offsets, int target_layer,
                             YRECT *target_box, RouterVia *via, int stack);
struct SpacingRule;
bool diffnet_stack_check(SpacingRule *rule, YRECT *region, double *offsets, RouterVia *via);
void check_illegal_via(ClSegment *piece, int net);
// Set by the same-net check when a stacking rule lets the via stand on the
// one below it.
extern int stack_vias_okG;
// The via candidates of node `parent` towards layer `to_layer`, placed but
// not costed, pushed onto `deck` in the order made (the orientation passes'
// nodes carry their direction blocks); answers how many.
int via_place_candidates(MAZECTX *ctx, EXPAND *parent, int to_layer, YDECK *deck);
// The region a same-net rule check carves: its plane (one scratch plane
// for every region, not the caller's to free) is set on the first carve
// and then holds `region` less what the rules took.
struct ViaRegion {
  YTILEPLANE *plane;
  YRECT region;
};
// One same-net rule list against one shape of the path (`add` is added to
// the shape corner by corner; with `candidate` and cut mode on, so is the
// candidate).  1 on a hard failure, else 0; may narrow `offsets`.
int samenet_check_rules(ViaRegion *carve, RouterVia *via, EXPAND *ancestor, EXPAND *node, const YRECT *shape,
                        const YRECT *region, const ViaRectangle *add, const ViaRectangle *candidate, double *offsets,
                        int cut_mode, int filter, SpacingRule *rules, int stack);

// ---------------------------------------------------------------- per-net restrictions and the route timer (restrict.cpp)

// Per-net tables keyed by net index, each null until a net gets an entry.
// Vectors are 1-based: restrict (1 disables the layer), path, x and y limits
// and jumper limits (negative: none) by routing layer; via exclusion words
// (low two bits) by via number; directions 1..nlayers, coded as the
// technology's.  The attractor table keeps several MazeAttractor records
// under one key.
extern YHASH *restrict_htableG, *pathlimit_htableG, *xlimit_htableG, *ylimit_htableG, *jumper_htableG,
    *via_htableG, *direction_htableG, *attractor_htableG;
// An area that pulls a net's route; the data word's layer says where it
// applies (0: every layer).
struct MazeAttractor {
  YRECT rect;
  TILEDATA *data;
  MazeAttractor *next;
};
// The attractors of the net being routed, or null.
extern MazeAttractor *net_attractorsG;

// Each install puts a net's own values into the technology record for one
// search; its remove puts the design's back.
void net_install_layer_restrictions(const int *disabled);
void net_remove_layer_restrictions();
void net_install_pathlimit_restrictions(double *limits);
void net_remove_pathlimit_restrictions();
void net_install_xlimit_restrictions(double *limits);
void net_remove_xlimit_restrictions();
void net_install_ylimit_restrictions(double *limits);
void net_remove_ylimit_restrictions();
void net_install_jumperlimit_restrictions(int *limits);
void net_remove_jumperlimit_restrictions();
void net_install_via_restrictions(const int *exclusions);
void net_remove_via_restrictions();
void net_install_direction(int *directions);
void net_remove_direction();
void net_install_attractors(int net);
void net_remove_attractors();
// Every restriction the net has, installed (layers, path, x, y, jumper,
// vias, attractors, direction) and removed (layers, jumper, path, x, y,
// vias, attractors, direction).
void net_install_restrictions(int net);
void net_remove_restrictions(int net);

// The route timer: a deadline of route_timerG milliseconds on a monotonic
// clock, armed by install while UMODE_ROUTE_TIMER is set; update reports
// its expiry once and sets UMODE_TIMER_EXPIRED, which stays set until
// uninstall.
void route_timer_install();
void route_timer_uninstall();
void route_timer_update();
// The cost command's time value: a count of milliseconds, or of seconds,
// minutes, hours or days with the suffix s, m, h or d, up to the int
// range; a word beginning "inf" turns the timer off.  0 when taken, 1 when refused (with a message).
int route_timer_set(const char *value);
// The global detail router's cost term: on with its record, off with null.
void gcost_global_cost_enable(void *record);

// ---------------------------------------------------------------- illegal contours and rip-up sets (illegal.cpp, ripup.cpp)

ILLEGAL *illegal_init();
// Restores the contours under the record's areas, frees it, and clears
// illegalG when it was the record in force.
void illegal_free(ILLEGAL *record);
// Frees a record whose areas were never painted into the contours.
void illegal_discard(ILLEGAL *record);
// The record's vector of planes (one per routing layer), made when missing,
// and its plane of a routing layer, made on first use (illegal_planes.cpp).
void illegal_planes(ILLEGAL *record);
YTILEPLANE *illegal_plane(ILLEGAL *record, int layer);
void illegal_union(ILLEGAL *target, ILLEGAL *source);
ILLEGAL *illegal_copy(ILLEGAL *source);
// Adds the areas of `source` that meet `window` to `target`, each with
// `tracks` of its layer's pitch round it within the window.
void illegal_add_meeting(ILLEGAL *target, ILLEGAL *source, const YRECT &window, int tracks);
// Adds the metal of every piece of a route to the record, sparing nothing.
void illegal_add_path(ILLEGAL *record, ClSegment *path);
// Adds the areas of `bare` that meet `window` to `walls`, then reopens round
// each pin of `net` (the pin grown by its spacing) on the pin's own layer
// only: the net can still reach its pins there and land a via on them, but
// its run over or under a pin on another layer stays a wall.
void illegal_add_walls(ILLEGAL *walls, ILLEGAL *bare, const YRECT &window, int net);
// Reopens round every goal of `goals` (the goal grown by the spacing of
// `net` on its layer) on the goal's own layer: a goal that is a piece of the
// net's routing, not one of its pins, is otherwise left under the areas and
// the net's next try has nothing to start from or reach there.
void illegal_spare_goals(ILLEGAL *record, YRBTREE *goals, int net);
// Whether some area of the record lies on some goal of `goals`.
bool illegal_touches_goals(ILLEGAL *record, YRBTREE *goals);
// Adds a found route's areas: every piece (whole path) or only the parts of
// the crossing pieces that lie in the crossed tiles; then reopens the areas
// around the pins of routing_netG.  The tree is not read.
void illegal_update(ClSegment *path, YRBTREE *tree, ILLEGAL *record, int whole_path);
// Whether try `attempt` (from 0) of `tries` per level enters its whole
// path into the record instead of its crossings only.
bool illegal_whole_path(int attempt, int tries);
// Rebuilds the contours of routing_netG under the record's areas.
void illegal_remove_obstacles(ILLEGAL *record);
// Paints the record's areas as obstacles into the contour planes; areas
// that keep the metal out are grown by the half-widths of routing_netG
// (the rebuild of illegal_remove_obstacles reaches over the growth).
void illegal_paint_obstacles(ILLEGAL *record);
// The path when it crosses other nets (and so must rip them up), else null;
// in the full-search retry the illegal vias are marked first and the path
// always answered.
ClSegment *used_illegal_contours(ClSegment *path, int net, int full_search, int level);
int check_illegal_size(ClSegment *path);  // the crossing pieces
// Nets whose contours may not be crossed: bit n % 32 of word n / 32.
unsigned *alloc_banned_nets(const unsigned *source);
void free_banned_nets(unsigned *set);
inline void ban_net(unsigned *set, int net) { set[net / 32] |= 1u << (net % 32); }
inline bool net_banned(const unsigned *set, int net) { return set && (set[net / 32] >> (net % 32) & 1u); }
// A piece's flag (ClSegment::state, beside CL_OVER_NET): its via breaks the
// via rules against other nets.
constexpr int CL_ILLEGAL_VIA = 0x20;
// The rip-up set: RIPUPAREA entries ordered by net.
YRBTREE *ripup_init();
void ripup_free(YRBTREE *set);  // the set with its entries
// Collects the nets the path runs over into the set and rips their areas up;
// answers 0.  The tree is not read; `attempt` is the try of the pass.  Nets
// of `banned` are left out of the set.
int ripup_nets(ClSegment *path, int net, YRBTREE *set, YRBTREE *tree, int full_search, int attempt,
               const unsigned *banned = nullptr);

// ---------------------------------------------------------------- lazy vias (lazy.cpp)

// The lazy contour planes of a net with its own widths or spacings: drawn
// from the real planes and put in place of the shared contours until
// lazy_restore (which also drops the wide-area insulator table).
void lazy_init(int net);
void lazy_restore();
void lazy_redraw(YRECT *area, int layer, int net);
bool lazy_planes_in_use();
// A via position from node's layer to `target_layer` inside `area`, chosen
// from the via's verdict plane and checked by the via rules; with a deck
// every legal position becomes a node there, else `area` becomes the one
// nearest the node's entry.  `jog` is the via box narrowing (4 values),
// `flags` the crossing class (bit EXP_CLASS_RIPUP: other nets' routing may
// be overlapped), `visited` (may be null) refuses positions meeting a via
// box already made on `tile`.  0 when none.
int lazy_check_oversize_via(EXPAND *node, YRECT *area, int net, int target_layer, RouterVia *via, double *jog,
                            YDECK *deck, int flags, YTILE *tile, YHASH *visited);
// The via rules for one candidate `position` (may be narrowed); makes the
// node when a deck and tile are given.
int lazy_via_test_rules(EXPAND *node, YRECT *area, int net, int target_layer, RouterVia *via, double *jog, YDECK *deck,
                        int flags, YTILE *tile, YHASH *visited, YRECT *position);
// 1 when the node was entered through a via whose box meets `rect` (a
// zero-width meeting counts): a via there stands on that via.
int are_stack_vias_possible(EXPAND *node, YRECT *rect);
int check_via_stack(EXPAND *made, EXPAND *node);

// ---------------------------------------------------------------- the maze router passes (passes.cpp)

// The driver's engine slots (engine.cpp), through which the passes route,
// rip up, trace and count unconnected pins with the router in force; and
// the driver's selection of a net's own router and of the default one back.
extern int (*net_routeG)(int net, int ripup_level, RouteList *undo, unsigned *banned, ILLEGAL *illegal, int commit,
                         unsigned route_flags, YGPIN *source, YGPIN *trunk_target);
extern int (*net_unconnected_pinsG)(int net, int use_equivalents);
extern YHASH *(*trace_net_routesG)(YNET *net, int index, int *missing, int trace_flags);
extern int (*ripup_netG)(int net, int other, int mode, int one, int flags, void *none);
extern int (*install_routerG)(int net);
extern void (*install_default_routerG)();

// Density planes 1..nlayers made by density_route; each tile's data word
// counts the traced net pieces covering it.
extern YTILEPLANE **dtilesG;

// The options of beautify (and the route flags it routes with).
constexpr int BEAUTIFY_TRUNK = 0x20;
constexpr int BEAUTIFY_STAR = 0x40;
constexpr int BEAUTIFY_ASCENDING = 0x80;
constexpr int BEAUTIFY_SORTX = 0x100;
constexpr int BEAUTIFY_SORTY = 0x200;
constexpr int BEAUTIFY_CRITICAL_ONLY = 0x400;

// The pass over all nets: the clean-up after the channel prerouter and the
// beautification when asked for, then rerouting levels over the nets with
// unconnected pins (up to max_unc_levelG; none when it is negative), then
// channel compaction when asked for and nothing is left unconnected.
void maze_router();
// The switchbox pass: the same levels up to max_RR_levelG over the nets
// the router routes, on freshly prepared planes.
void switchmaze_router();
// Prepares the planes once (again when forced, or when keepins are asked
// for and not yet added): keepins, every router pin, all contours.
void tiledata_routing_init(int force, int with_keepins);
// The same, the contours left as they were (`contours` false) for a caller
// that rebuilds them all before it reads them.
void prepare_planes(int force, int with_keepins, bool contours);
// The box a maze pass keeps its searches within: the extent of the
// planes' contents grown by ten pitches of layer 1 while the pass runs,
// the planes' limits otherwise.  Without it a pass that sets no net boxes
// could route through the free space out to the closing keepins.
extern YRECT maze_boundaryG;
// The box of every tile with data in the real planes, the closing keepins
// left out, grown by `margin`; +-2^20 when the planes hold nothing.
YRECT routing_extent(double margin);
// Reroutes the nets one by one in the order the options choose, critical
// nets (ICnet_priorityG) first; answers how many routed on the first pass.
int beautify(int depth, int options);
// Reroutes one net at a rip-up level: net_routeG's result, 0 for a net not
// to be ripped up.  Flags 0x8 rip the net up first; 0x4 at level 0 put the
// old contours back on failure.
int reroute_net(int net, int level, unsigned flags, YGPIN *source, YGPIN *trunk_target);
// The router database's path from a search's reached node back to its
// start; a via placed on the via below it keeps that via in the box the
// search narrowed it to.
ClSegment *centerline_path(EXPAND *reached, int net);
// The final check of an engine's routing.  Filling a net's notches can
// make its metal wide, and a neighbour laid beside the narrow metal before
// may then be closer than the wide metal's spacing: with the notches
// filled, such neighbours are rerouted clear of it (and the wide metal's
// net too where the neighbour is a pin or a round did not part them), as
// are nets too close by the different-net rules and nets whose filled metal
// narrows diagonally below the width; each keeps its old routing where
// that fails, for at most three rounds.  Where nothing is found the planes
// are left unfilled.  Answers the nets still found.  With only given, the
// nets it marks are the only ones moved (a switchbox's own: the rest of
// its planes stand for routing it does not own).
std::vector<int> reroute_violations(const std::vector<char> *only = nullptr);
// The routed metal of a net over the layers' wire widths (its pins' metal
// included), and the cuts of its vias.
double net_metal_length(int net, int *cuts);
// The routes the negotiation bent around crowding that has gone since (the
// negotiating router's last step before the check of the filled notches):
// each net of the list, routed and connected, whose metal runs well beyond
// its pins' box is routed once more at level 0, longest detour first, and
// keeps the new route only where it is shorter.  Answers the nets shortened.
int shorten_detours(const std::vector<int> &nets);
// 1 when the net cannot be routed, else 0; the planes are left as they were.
int non_routeable(int net, YGPIN *source);
// Routes the net when needed, adds its traced routing to the density
// planes (all on layer 1 with `one_layer`), then undoes the routing.
int density_route(int net, int routed, int one_layer);
// Deletes a net's routing (every net's for net < 0); with `every_piece`
// every tile of the net in the real planes.
void delete_net(int net, int every_piece);
// The area of a special net; none yet: 0, nothing written.
int calc_special_area(int net, YRECT *area);
// Channel compaction after a complete routing.
int compact_using_ripup(int levels, double threshold, int mode);

// ---------------------------------------------------------------- straps and via prerouting (strap.cpp)

// A via centre of a strap.
struct StrapPoint {
  double x, y;
};
// The centres of the vias filling `area` between `layer` and `other_layer`
// (the via defaults to the first one up from the lower layer), every one
// at the cut pitch from the others and from the net's vias already there,
// each via's metal inside the area; *found is 1 when the rules left any
// place.  Nothing is built.
std::vector<StrapPoint> strap_via_points(const YRECT *area, int layer, int other_layer, int net, RouterVia *via,
                                         int *found);
// Builds those vias into the real planes; 1 when any place was left.
// Collecting them into a new pin of the net (`as_pin`) is refused.
int strap_router(const YRECT *area, int layer, int other_layer, int net, RouterVia *via, int as_pin);
// The via from a pin's tile to `layer` (the one above) nearest the goals
// of the search in progress, inside `box` and nearest (x, y): built, and
// the upper layer's real tile there answered (null when none).
YTILE *preroute_vpin(YTILE *tile, const YRECT *box, double x, double y, int layer);
// The same place without building: (x, y) moved there, the via answered.
RouterVia *fastroute_pin(YTILE *tile, const YRECT *box, double *x, double *y, int layer);

// ---------------------------------------------------------------- the global detail router (global_route.cpp, global_conflicts.cpp)

// The contour engine's negotiating prerouter: every net is routed once with
// overlaps allowed, then, iteration after iteration, the nets in conflict
// are ripped up where they conflict and routed again under a cost that
// grows with the history and the crowding of each contested area.

// Rerouting flags of reroute_net.
constexpr unsigned REROUTE_BLOAT_ON_FAILURE = 0x4;  // level 0: the old routing back on failure
constexpr unsigned REROUTE_RIPUP_FIRST = 0x8;
// With BLOAT_ON_FAILURE and RIPUP_FIRST: a new route that is not shorter
// than the old one counts as a failure, and the old routing comes back.
// (Not a route flag: it is not handed on to the route.)
constexpr unsigned REROUTE_KEEP_SHORTER = 0x100000;

// One piece of a net's route: a real tile's rectangle and data.
struct GTILE {
  YRECT rect;
  TILEDATA *data;
};
// A parallel run's shared pass, set by the driver while one runs (null:
// none): the nets are dealt over the processes, this process routes its
// share with `route` (which answers the net's pieces), then the nets
// `alone` that it routes by itself, and sends all their routes; the answer
// is the pieces of the nets that the others routed, by net.
extern std::vector<std::pair<int, std::vector<GTILE>>> (*global_parallel_passG)(
    const std::vector<int> &nets, const std::vector<int> &alone, std::vector<GTILE> (*route)(int net, void *data),
    void *data);
// The processes of that run (the master's count; 0 alone).
extern int global_parallel_processesG;
// A pair in conflict; either member may itself be a conflict index (above
// the net count), whose nets the pair's nets then take in.
struct GCONFLICT {
  int low, high;
  int index;              // net count + k
  std::vector<int> nets;  // the plain nets involved
};
// The state of one run (global_routeG while the iterations run).
struct GLOBALROUTE {
  int last_conflict;     // starts at the net count
  std::vector<int> order;  // net numbers by span
  std::vector<int> keep;   // 1..nets: how often the net kept its route
  int capacity;            // of the conflict vector, doubled when exceeded
  int max_iterations, keep_conflicts;
  double history_weight, presence_weight;
  std::vector<std::vector<GTILE>> routes;    // 1..nets: the current route
  std::vector<std::vector<GTILE>> previous;  // 1..nets: the route replaced this iteration
  std::vector<char> has_previous, done;
  std::vector<char> routed;                 // 1..nets: pieces in play
  std::vector<char> ripup_off_in_conflict;  // 1..nets
  std::vector<YTILEPLANE *> conflict_planes;  // 1..nrouting, empty until the first detection
  std::vector<YTILEPLANE *> contour_planes;   // 1..nlayers: the corridor reroute's contours
  YSET *layer_set;                            // layers the corridor reroute touched
  bool tree_made;
  std::map<std::pair<int, int>, GCONFLICT *> tree;  // by (low, high)
  std::vector<GCONFLICT *> by_index;                // index - net count, 1..
  std::vector<std::vector<unsigned>> bits;          // 1..nets: bit i, piece i (from 0) in conflict
};

// The negotiation cost of a search node (added while global_routeG is set).
double groute_weight(void *state, EXPAND *node);
// Whether a tile of net (or conflict index) a conflicts with net b while a
// run is in progress.
int global_router_conflict(int a, int b);

// The workers of a run, for its tests.
GLOBALROUTE *global_state_new(int max_iterations, int keep_conflicts);
void global_state_free(GLOBALROUTE *state);
// The conflict tile data of (a, b) on a layer, the pair filed when new.
TILEDATA *global_conflict_data(GLOBALROUTE *state, int layer, int a, int b);
// Conflicts found over the routed set, written into the real planes, their
// areas moved into the history planes gtilesG.
void global_detect_conflicts(GLOBALROUTE *state);
// Empties the conflict tree for the next detection.
void global_reset_conflicts(GLOBALROUTE *state);
// The route record of a net from its traced routing: 1 when one component
// (or merged for a global net), else reported; its conflict bits zeroed.
int global_record_route(GLOBALROUTE *state, int net, const char *routine);
// Deletes pieces from the real planes: the net's tiles and conflict tiles.
void global_delete_pieces(const std::vector<GTILE> &pieces);
// Lays pieces into the real planes where they find space, over no tile;
// with `over_other_nets` as the router commits its own route, over other
// nets' metal but not over the net's own tiles or obstacles (a route
// another process made: laid behind, a net no one rerouted would keep
// metal here that the process routing over it had covered, and the
// processes would find different conflicts).
void global_refill_pieces(const std::vector<GTILE> &pieces, bool over_other_nets);
// The nets of a pass shared by a parallel run's processes in waves (each in
// net order) whose boxes (a net's route, or its pins before it has one),
// grown by a margin, lie apart, so that a wave routed by several processes
// at once routes as it would one net after another; a wave too small to
// give every process a net gives its nets to `alone` (in the order given), for
// one process to route one after another.
std::vector<std::vector<int>> global_pass_waves(const GLOBALROUTE *state, const std::vector<int> &nets,
                                                size_t processes, std::vector<int> *alone);
// The last reroutes, without overlaps, of the nets `left` in conflict (in
// net order) and of every net left unconnected, then the detours of the
// nets `routed` shortened and the nets the final check finds too close to
// other metal rerouted.  A net left in conflict whose reroute fails keeps
// its old routing and gets back, where the space is free, the areas the
// nets it met were laid over; a net left in conflict is parted from
// another net's metal that its routing still touches at the end.
void global_reroute_left(GLOBALROUTE *state, const std::vector<int> &left, const std::vector<int> &routed);
// The net of an iteration's set (in net order) that keeps its route: the
// first with the lowest keep count, which grows; 0 for fewer than two nets.
int global_keeper(GLOBALROUTE *state, const std::vector<int> &set);
// The weights after an iteration: history by a tenth of layer 1's pitch,
// presence by the pitch.
void global_raise_weights(GLOBALROUTE *state);
// A piece's conflict bit.
inline bool piece_in_conflict(const GLOBALROUTE *s, int net, size_t i) {
  return (s->bits[static_cast<size_t>(net)][i / 32] >> (i % 32)) & 1u;
}
// Adds one to the count (a tile's data word) of every part of `rect` in a
// counting plane; parts not counted before get 1.
void plane_count_area(YTILEPLANE *plane, const YRECT &rect);

// ---------------------------------------------------------------- pins to their virtual pins (route_pins.cpp)

// Routes every pin of the side whose virtual pin has a fixed x and is not
// reached by the pin's own tile to a pin patch at the virtual pin; 1 when
// some route failed (a blocked pin does not count).
int route_pins(VPINSIDE *side);
// A prerouted cell: keepin strips around it on every routing layer.
void add_cell_keepins(VPINSIDE *side);
// Enters (on 1) or removes the column of the pin's virtual pin across the
// side's box, or of every assigned virtual pin of the side for a null pin.
void reserve_vpin_columns(VPINSIDE *side, YGPIN *pin, int on);

// ---------------------------------------------------------------- the fast router (fast_*.cpp)

#include "fast.h"
