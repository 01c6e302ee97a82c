// The grid router's search for one connection: the route request with its
// source and target objects, the A* search over grid points from every
// source node at once to the first node that reaches a target (moves to the
// four planar neighbours and through a via up or down, each checked for
// legality against the grid's occupancy), its costs and estimate, the access
// nodes that join off-grid pin rectangles to nearby grid points, and the
// path that the search leaves, which is written into the grid, cloned, freed
// or turned into routing tiles.
//
// The files: search.cpp (requests, terminal sets, window, open set, main
// loop, release), moves.cpp (expanding, probing and creating nodes),
// costs.cpp (g, f and the estimate), access.cpp (access nodes and escape
// grids) and path.cpp (paths).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "grid.h"
#include "ykdtree.h"

// Object type words: what a routing object of a request is.
constexpr unsigned GR_OBJ_POINT = 0x10000000;
constexpr unsigned GR_OBJ_VIA = 0x20000000;
constexpr unsigned GR_OBJ_TILE = 0x8000000;       // added to a layer: a tile of a routing plane
constexpr unsigned GR_OBJ_REAL = 0x40000000;      // exists as a tile of the real planes
constexpr unsigned GR_OBJ_NO_ACCESS = 0x80000000; // its group has no grid point on a usable layer
constexpr unsigned GR_OBJ_MASK = 0x37ffffff;

// Node flag bits.
constexpr int ASN_CROSSES = 0x40;
constexpr int ASN_STALE = 0x80;
constexpr int ASN_DEAD = 0x100;
constexpr int ASN_MERGED = 0x400;
constexpr int ASN_DEFERRED = 0x2000;

constexpr double GR_HUGE = 2251799813685248.0;  // 2^51
constexpr double GR_UNREACHABLE = 8796093022208.0;  // 2^43

// A gridless piece: a wire rectangle, or a via placed at the rectangle's
// lower corner when `via` is set.
struct GridPiece {
  YRECT rect;
  RouterVia *via;
  GridPiece *next;
};

struct ROUTEREQ;

// One search node.  Location and parent come first: the legality checks
// read them.
struct ASTARNODE {
  UGRL loc{};
  ASTARNODE *parent{};
  int spare{};  // -1 when discarded
  int bends{};
  std::vector<double> *xlen{}, *ylen{};  // per-layer run lengths, with a run limit on
  ROUTEREQ *request{};
  int direction{};  // the move that reached it, GR_TERMINAL for a terminal node
  double g{}, h{}, conn{};
  RouterVia *via{};  // the via it arrived by
  void *object{};    // the terminal object it stands for or reaches
  unsigned legal{};  // the legality word of its move
  int flags{};
  GridPiece *pieces{};
  ASTARNODE *closest{};  // the nearest target node, set with h
  ASTARNODE *next_created{};
  ASTARNODE *next_at_point{};  // ring of the nodes at one grid point
};

// A set of terminal nodes: the sources or the targets.
struct ASTARSET {
  std::vector<ASTARNODE *> nodes;
  // The sources' point map, when there are more than ten of them (the
  // targets are found through the search state's point map).
  std::unordered_map<const RGRIDPOINT *, ASTARNODE *> points;
  bool indexed = false;  // the point map is filled
  bool boxed = false;
  double box[4] = {GR_HUGE, GR_HUGE, -GR_HUGE, -GR_HUGE};
  int lowest = 0x7fffffff, highest = static_cast<int>(0x80000000u);
  UGRL centroid{1, 1, 1};
  std::vector<YKDTREE *> trees;  // per layer, null where the set has no node
  std::vector<int> layer_counts;
};

// What the search knows of one grid point: the first node made there (the
// ring of its nodes), the target node there, and the estimate fixed by the
// first node costed there with its closest target.  Open addressing on the
// point's serial: a search touches each point it reaches several times.
struct GridPointSlot {
  int32_t serial;  // 0: the slot is empty
  int32_t has_h;
  double h;
  ASTARNODE *first, *target, *closest;
};
struct GridPointMap {
  std::vector<GridPointSlot> slots;
  size_t used = 0;
  GridPointSlot *find(int32_t serial);
  GridPointSlot &at(int32_t serial);  // made empty when missing
  void reserve(size_t points);
  void clear();
};

// The open and deferred sets: heaps ordered by their key (the open set's f,
// the deferred set's estimate), then by the node order (cost with the
// connection, bends without bend costs, estimate), whose figures each entry
// carries so that ordering never reads a node.
struct GridHeapEntry {
  double key, k, h;
  int bends;
  ASTARNODE *node;
};
struct GridHeap {
  std::vector<GridHeapEntry> entries;
  size_t count() const { return entries.size(); }
  void push(double key, ASTARNODE *node);
  ASTARNODE *pop();
  ASTARNODE *peek() const { return entries.empty() ? nullptr : entries.front().node; }
  void clear() { entries.clear(); }
};

// The nodes of a search, taken from chunks and released with the search.
struct GridNodePool {
  std::vector<ASTARNODE *> chunks;
  size_t used_in_last = 0;
  ASTARNODE *free = nullptr;  // discarded nodes, linked through next_created
  ASTARNODE *take();
  void give(ASTARNODE *node);
  void clear();
};

// The tiles of no net in the obstacle areas of grid points, by point:
// open addressing on the point's serial into one list of tiles.
struct GridKeptTiles {
  struct Slot {
    int32_t serial;  // 0: the slot is empty
    uint32_t first, count;
  };
  struct Tile {
    YTILE *tile;
    TILEDATA *data;
    YRECT rect;
  };
  std::vector<Slot> slots;
  size_t used = 0;
  std::vector<Tile> tiles;
  // The point's slot, null when it has none yet.
  const Slot *find(int32_t serial) const;
  const Slot &add(int32_t serial, uint32_t first, uint32_t count);
};

// What the legality checks of a search share while the grid and the planes
// stay as they are (kept by the searches of subnetRoute): the flags of the
// points around each side's point of the vias tried at one place, the vias
// of the search path near that place, and the obstacle tiles around each
// point met.
struct GridCheckShare {
  bool on = false;
  GridKeptTiles obstacles;
  struct Around {
    int32_t serial;  // 0: nothing kept
    int x_steps, y_steps;
    unsigned flags;
  } around[2]{};  // the lower side, the upper side
  const ASTARNODE *path = nullptr;  // whose vias near (x, y) are listed
  double x = 0, y = 0;
  std::vector<std::pair<const RouterVia *, RGRL>> near;
};

// The search state of one request.
struct ASTAR {
  int net{};
  int ripup{};  // other nets may be crossed (their conflicts are collected)
  int skip{};   // other-net, wire-via and via checks skipped (escape grids)
  unsigned *banned{};
  ASTARNODE *best{};
  void *illegal{};
  int expansions{}, backtracks{};
  int deferred_check{};
  double flood{};  // -1.0 off
  std::unordered_map<const void *, unsigned> *objects{};  // routing object -> type word
  GridPointMap points{};  // the visited map, the target point map and the h cache
  GridHeap open{}, deferred{};
  GridNodePool pool{};
  ASTARSET sources{}, targets{};
  std::vector<UGRL> lower{}, upper{};  // the window, per layer
  std::vector<UGRL> *escape{};       // collected points of grEscapeGrids, or null
  bool escape_found{};
  ASTARNODE *nodes{};  // every node created
  GridCheckShare shared{};
};

// One connection to search: built by the caller, answered by subnetRoute.
struct RPATH;
struct ROUTEREQ {
  int net = 0;
  RPATH *path = nullptr;
  int status = 0;  // 1 open set empty, 2 expansion limit passed, 3 target reached, 0 otherwise
  std::vector<void *> sources, targets;
  ASTAR state{};
  std::unordered_map<const void *, unsigned> objects;  // the object map
  std::unordered_map<const void *, unsigned> access;   // objects given access nodes
};

// Whether the search runs gridded: in the gridded mode, and in the
// automatic mode, which searches every net as the gridded mode does (the
// semi-gridless behaviour needs pieces only its own legality checks make).
inline bool grid_search_gridded() { return routerG == 2 || routerG == 4; }

// Direction names of the messages.
const char *grid_direction_name(int direction);

// ---------------------------------------------------------------- search (search.cpp)

RPATH *subnetRoute(ROUTEREQ *request, int ripup, int level, unsigned *banned, void *illegal, void *special);
ASTAR *newAstar(ROUTEREQ *request, int ripup);
void astarFree(ASTAR *state);
ASTARNODE *astarGetBestNode(ASTAR *state);
UGRL *asnGetPosition(ASTARNODE *node);
ROUTEREQ *asnGetSubnet(ASTARNODE *node);
ASTARNODE *asnGetParent(ASTARNODE *node);
int asnDepth(const ASTARNODE *node);
// A new node of the state at the location (stale, in its own ring).
ASTARNODE *astar_node(ASTAR *state, ROUTEREQ *request, const UGRL &loc);
// Puts the node into the open set (not when its f is negative).
void astar_open(ASTAR *state, ASTARNODE *node);
bool astar_in_window(const ASTAR *state, const UGRL &loc);
// The target node at the location, or null.
ASTARNODE *astar_target_at(ASTAR *state, const UGRL &loc);

// ---------------------------------------------------------------- moves (moves.cpp)

// Actions of an expansion.
enum { GR_EXPAND_CREATE = 0, GR_EXPAND_CHECK = 1, GR_EXPAND_COLLECT = 2 };
struct GRIDPROBE {
  UGRL loc;
  int direction;
  double conn;
  RouterVia *via;
};
void astar_expand(ASTAR *state, ASTARNODE *node, int directions, int action);
unsigned tokenProbe(GRIDPROBE *probe, UGRL *loc, ASTAR *state);
// The second legality check of a deferred node; true when allowed.
bool astar_recheck(ASTAR *state, ASTARNODE *node);
ASTARNODE *astar_merge(ASTARNODE *node, ASTARNODE *target, double *cost);
// The points from which a target can be reached, walked back from the
// targets over legal moves judged without the path behind them (which only
// refuses more): their count when they are at most `budget`, none of them a
// source, so that the search could only run dry; else 0.
int astar_targets_closed(ASTAR *state, int budget);

// ---------------------------------------------------------------- costs (costs.cpp)

double asnGetG(ASTARNODE *node);
double asnGetF(ASTARNODE *node);
// The f of a node of cost g >= 0, its point's slot found by the caller.
double asn_f(ASTAR *state, ASTARNODE *node, double g, GridPointSlot &slot);
double asn_estimate(const ASTARNODE *a, const ASTARNODE *b);
double asn_h(ASTAR *state, ASTARNODE *node, GridPointSlot &slot);
int grid_step_direction(const UGRL &s, const UGRL &t);

// ---------------------------------------------------------------- access (access.cpp)

int astar_access_nodes(ROUTEREQ *request, const std::vector<void *> &objects, std::vector<ASTARNODE *> *nodes);
ASTARNODE *route_obj_to_grid(ROUTEREQ *request, void *object, const YRECT &rect, int layer, const UGRL &g, int mode);

// ---------------------------------------------------------------- paths (path.cpp)

struct RPATHNODE {
  RGRIDPOINT *point;
  YRECT rect, rect0;
  UGRL loc;
  uint32_t illegal;
  unsigned char merged, corner;
  GridPiece *piece;
  RouterVia *via;
  void *terminal;
  RPATHNODE *next, *previous;
};
struct RPATH {
  int32_t size;
  int32_t used_illegal;
  RPATHNODE *first, *last;
  std::unordered_map<const void *, unsigned> *objects;  // shared by clones
  bool owns_objects;  // the built path (not a clone): it frees the hash and the pieces
};
RPATH *pathNew(ASTARNODE *best, ROUTEREQ *request);
void pathFree(RPATH *path, int keep);
int pathGetSize(const RPATH *path);
int pathValid(const RPATH *path, const char *routine);
void pathSetBits(RPATH *path, ROUTEREQ *request);
// `pathSetBits` for a route: 1 when the path went into the grid.  In the
// semi-gridless mode only a path's gridless pieces are written, so a path
// without any would be a connection reported made that is not there: 0,
// with a warning under `routine`, and nothing written.
int path_write_route(RPATH *path, ROUTEREQ *request, const char *routine);
std::vector<RPATH *> pathsClone(const std::vector<RPATH *> &paths);
YRECT *object_rect(const void *object, const ROUTEREQ *request, int *layer, unsigned *type, YRECT *buffer);

// ---------------------------------------------------------------- the grid's routing as tiles (restore.cpp)

// The wires a net's slot bits name at a point of the layer at (x, y): from
// the point halfway to each neighbour, the layer's wire width wide.
std::vector<YRECT> grid_slot_wires(int layer, double x, double y, unsigned bits);
// Every net's grid routing as routing tiles of the real planes: the wires
// and vias its grid points name and its gridless rectangles and vias.
void grPathConvertRouting();
// The grid's routing written into the real planes around what they hold,
// the obstacle marks taken again from them and their lookups rebuilt.
void grWriteGridToPlanes();
// The routing tiles of one entry of a point; shared gridless copies already
// in `done` are not made again.
void grid_entry_to_tiles(RGRIDPOINT *p, int entry, std::unordered_set<const void *> *done);

// ---------------------------------------------------------------- rip-up (ripup.cpp)

// A net ripped up for a path, with the points it was taken off (one per
// removal, repeats kept); the set is ordered by net.
struct GRIDRIPUP {
  int net = 0;
  int count = 0;
  std::vector<RGRIDPOINT *> points;
};
using GridRipupSet = std::map<int, GRIDRIPUP>;
GridRipupSet *grRipupInit();
// The path when it went through illegal points, else null.
RPATH *grUsedIllegalGrids(RPATH *path);
// Rips up what blocks the path at its illegal points and enters each net
// in the set: other nets on the points, every net on the neighbours the
// illegal words blame, and the gridless geometry of any net near the
// path's own illegal pieces.  1 (with a warning) when the path holds no
// illegal information.
int grRipupNets(ROUTEREQ *request, RPATH *path, GridRipupSet *set);
struct ILLEGAL;
// Records the path's illegal points for the net's next search: every point
// in mode 1; in mode 0 the illegal ones (only those where `failed` was
// ripped up, when the set names it and any is), gridless pieces as areas of
// the record's planes.
void grIllegalUpdate(RPATH *path, ILLEGAL *record, int mode, GridRipupSet *set, int failed);


// ---------------------------------------------------------------- tracing (trace.cpp)

// Routing object -> object type word.
using GridObjects = std::unordered_map<const void *, unsigned>;
// The objects of the traced net a trace reached, in the order reached.
struct GridTraced {
  std::vector<const void *> order;
  std::unordered_set<const void *> seen;
};
// Follows everything of the net that touches the start object (of the
// type given): grid points with their stubs and vias, gridless rectangles
// and vias, pin tiles of the real planes and pin vias of the cut layers.
// Every object found is entered in `types`; shorts with other nets met on
// the way are reported (not with VMODE_QUIET_GRID_SHORTS).
GridTraced grTraceNet(const void *start, unsigned type, GridObjects *types, int net);

// ---------------------------------------------------------------- net routing (net_route.cpp)

// The connected groups of a net's routing objects: disjoint sets over the
// object map, each group listed by its objects in the order they joined.
struct GridGroups {
  GridObjects objects;  // the object map
  std::unordered_map<const void *, const void *> parent;
  std::unordered_map<const void *, size_t> position;  // in `order`
  std::vector<const void *> order;  // every grouped object, first grouped first
  const void *find(const void *o);
  bool grouped(const void *o) const { return parent.count(o) != 0; }
  void add(const void *o);  // a group of its own when new
  void join(const void *a, const void *b);
  std::vector<std::vector<const void *>> sets();
};
// The net's pins with the routing that joins them, as connected groups;
// null without a grid or for a net of fewer than two pins.
std::unique_ptr<GridGroups> grFindConnectedRoutes(int net);
// Routes one connection with tries per rip-up level: the search, the
// rip-up of the nets its path crosses and their reroute one level lower,
// net first or victims first.  1 on success; the path stays in the request.
int grRoute(ROUTEREQ *request, int level, RouteList *undo, unsigned *banned, ILLEGAL *illegal, unsigned flags);

// ---------------------------------------------------------------- global detail routing (negotiation.cpp)

// The state of one run of the global detail router (grid_negotiationG
// while it runs).
struct GridNegotiation {
  std::vector<int> nets;  // the nets handled, then each iteration's nets to reroute
  std::unordered_set<const RGRIDPOINT *> shared;           // the shared points after the last write
  std::unordered_map<const RGRIDPOINT *, int> history;     // point -> iterations it was shared in
  double history_base = 0, history_step = 0, weight = 0, weight_step = 0.1;
  std::vector<std::vector<RPATH *>> new_paths, old_paths;  // per net
};
extern GridNegotiation *grid_negotiationG;
// The other nets on a point.
int rgridPointCalcCongestion(const RGRIDPOINT *p, int net);
// A step cost weighted by a point's sharing and its history.
double grGrouteWeight(const GridNegotiation *s, const RGRIDPOINT *p, double step, int congestion);
// One connection of the global detail router: searched with other nets'
// points allowed, the path written into the grid and left in the request.
int grGroute(ROUTEREQ *request, unsigned *banned, ILLEGAL *illegal);
// The request's path kept as one of its net's new paths.
void grGrouteSavePath(ROUTEREQ *request);
