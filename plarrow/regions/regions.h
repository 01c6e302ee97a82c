// Routing regions: the chip inside the pad ring cut into numbered
// rectangles of rows, channels, macros, pads and io space, each with its
// neighbours, track capacities and region grid; the row alignment and
// overlap removal that precede the cutting.
#pragma once
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "ytile.h"

struct YBLOCK;
struct YINST;
struct YGRAPHNODE;
struct ROUTEAREAS;

// Region type codes.
constexpr int REGION_ROW = 'R';
constexpr int REGION_HCHANNEL = 'H';
constexpr int REGION_VCHANNEL = 'V';
constexpr int REGION_MACRO = 'M';
constexpr int REGION_PAD = 'P';
constexpr int REGION_IO = 'I';
constexpr int REGION_BLOCKED = 'B';  // never built here; skipped where regions are walked
constexpr int REGION_KEEPOUT = 'K';

// The tag a tile of the build planes carries: one per add.
struct RDESC {
  int type;
  void *object;  // the row (YBLOCK) of 'R', the instance of 'M' and 'P', else null
};

// The state of one region build, from ICregion_build to build_regions.
struct REGIONBUILD {
  YTILEPLANE *plane;       // the regions being cut
  YTILEPLANE *transposed;  // every region but 'I', stored with x and y exchanged
  std::vector<std::unique_ptr<RDESC>> tags;
  double probe_x, probe_y;  // where the current row's tile was looked up
  YRECT chip;               // written by build_io
  YBLOCK *row;              // the row the channel steps work on
  int io_mode;              // the pads are the four pad-ring strips
  int quiet;                // no macro overlap messages
};
extern REGIONBUILD *ic_region_infoG;

// What plarrow keeps for every row beyond the shared row record.
struct PROW {
  double far_end;               // right (top) end of the row as the placement was read
  int left, bottom, right, top; // the integer box
  int region;                   // the number of the row's region
};
extern std::vector<PROW> prowsG;  // 1..numRowsG
PROW &prow(int row);
// Sizes prowsG to the rows and sets every far end to the row's right end
// (top end for a vertical row).
void init_row_far_ends();
bool row_vertical(const YBLOCK *row);
bool row_fixed(const YBLOCK *row);
// The row's integer box from its double box, rounded inward when the scale
// is above 1.
void row_integer_box(YBLOCK *row);

struct RSEG;
// Where a net's route crosses one side of a region into one neighbour.
struct RCROSSING {
  int side;      // 1 low, 2 high; 0 placed on another layer or none
  int region;    // the neighbour
  int partner;   // the 0-based place of the neighbour's crossing in its entry
  int entry;     // the 1-based place of the net's entry among the neighbour's
  int middle;    // the middle of the part the two routes share there
  int pos;       // the crossing coordinate, once placed
  bool placed;
  // Across the side, the ends of every part the two routes share there
  // (a net may run through one side in more than one place).
  std::vector<std::pair<int, int>> shared;
};
// A net's share of one region on one routing layer in the switchbox
// decomposition: its route pieces there, its side flags and its crossings
// of the two sides along the layer's direction (low and high give the
// first placed crossing of each side).
struct RDETAIL {
  std::vector<RSEG *> pieces;
  int net;
  unsigned char flags;  // DETAIL_*
  int low, high;
  std::vector<RCROSSING> crossings;
};
constexpr unsigned char DETAIL_LOW = 0x01;    // continues through the low side
constexpr unsigned char DETAIL_HIGH = 0x02;   // continues through the high side
constexpr unsigned char DETAIL_FIXED = 0x40;  // every crossing is placed

// A channel between rows on both sides, written as a virtual region.
constexpr int REGION_VIRTUAL = 0x40;

// One routing region.
struct RREGION {
  int type;
  int index;
  double x1, y1, x2, y2;
  unsigned row_flag : 1;
  unsigned row : 31;  // the row number of an 'R' region, else 0
  YTILE *tile;        // its one tile in region_planeG
  void *object;       // the instance of 'M' and 'P' (the pad-ring strip's pseudo instance)
  std::vector<int> grid_count;   // per routing layer, 1-based
  int right, left, top, bottom;  // the one region on that side, 0 for none or several
  std::vector<double> capacity;  // per routing layer, 1-based; -1.0 not given
  std::vector<int> layer_flags;  // per routing layer, 1-based
  // The global router's counts: per routing layer (1-based) the largest
  // density and width sum of the layer's grid, and the largest of the
  // horizontal and of the vertical layers.
  std::vector<int> tracks;
  std::vector<double> max_width;
  int hdensity, vdensity;
  double hwidth, vwidth;
  double gx1, gy1, gx2, gy2;     // the box as the region graph took it
  int flags;                     // bit 0: a row or a channel next to a row; REGION_VIRTUAL
  // Compaction: the region's nodes of the current fixed graphs, its
  // routing areas and its required channel extents.
  YGRAPHNODE *xnode, *ynode;
  ROUTEAREAS *areas;
  double chan_width, chan_height;
  std::vector<std::vector<RDETAIL>> details;  // per routing layer, 1-based
};
extern RREGION **regionsG;  // 1..num_regsG
extern int num_regsG;
extern YTILEPLANE *region_planeG;  // tiles carry the RREGION records
extern int pinports_validG;        // the pin-port tables are valid

// The number of routing layers the regions keep values for.
int region_layers();

// Cuts the current placement into regions; returns the compaction graphs'
// result.
int setup_routing_regions();
YTILEPLANE *ICregion_build(int io_mode, int quiet);
void ICregion_build_free();
int core_region(int index);
// 1 for one of the four strips that stand for the pads around the chip.
int pad_ring_strip(const RREGION *region);
void free_region(RREGION *region);
void free_regions();
// The build steps after the planes exist, and the numbering.
void build_regions();
void build_rboxes();

// Row alignment and overlap removal.
void ICregion_align_rows(double *left, double *right);
void ICregion_remove_row_overlap();
int ICregion_needs_compaction(int io_mode);

// Io splitting and slivers (the last steps of the build).
void split_io_regions(REGIONBUILD *build, const YRECT &chip);
void remove_sliver_regions(REGIONBUILD *build, const YRECT &chip);

// Building blocks the build steps share.
int compare_words(void *a, void *b);
RDESC *tile_tag(YTILEPLANE *plane, YTILE *tile);  // null for space and the plane's frame
int add_region(REGIONBUILD *build, const YRECT &rect, int type, void *object, bool both_planes = true);
void add_channel(REGIONBUILD *build, const YRECT &rect, int type);
bool region_overlaps(YTILEPLANE *plane, const YRECT &rect);
// The rectangles of an instance's boundary, placed and oriented.
std::vector<YRECT> instance_rects(YINST *inst);
[[noreturn]] void region_fatal(const char *routine);
YRECT tile_box(YTILE *tile);              // stored coordinates
YRECT swap_xy(const YRECT &r);
double largest_pitch();
// The tiles along one side of a tile, in the plane's walk order: bottom
// left to right, top right to left, left bottom to top, right top to bottom.
enum TileSide { SIDE_BOTTOM, SIDE_TOP, SIDE_LEFT, SIDE_RIGHT };
std::vector<YTILE *> side_tiles(YTILEPLANE *plane, YTILE *tile, TileSide side);
// The first tile along the side, in that order, for which `f` answers true;
// null when there is none.  (A region beside every row has as many tiles
// along that side as there are rows.)
template <class F>
YTILE *find_side_tile(YTILEPLANE *plane, YTILE *tile, TileSide side, F f) {
  auto inside = [plane](YTILE *t) {
    return t && t != plane->left && t != plane->right && t != plane->bottom && t != plane->top;
  };
  const double left = tile->x, bottom = tile->y, right = tile->tr->x, top = tile->rt->y;
  switch (side) {
    case SIDE_BOTTOM:
      for (YTILE *t = tile->lb; inside(t) && t->x < right; t = t->tr)
        if (f(t)) return t;
      break;
    case SIDE_TOP:
      for (YTILE *t = tile->rt; inside(t) && t->tr->x > left; t = t->bl)
        if (f(t)) return t;
      break;
    case SIDE_LEFT:
      for (YTILE *t = tile->bl; inside(t) && t->y < top; t = t->rt)
        if (f(t)) return t;
      break;
    case SIDE_RIGHT:
      for (YTILE *t = tile->tr; inside(t) && t->rt->y > bottom; t = t->lb)
        if (f(t)) return t;
      break;
  }
  return nullptr;
}

// Region capacities: the rows' values and the table icregion_capacity fills.
void set_region_capacities();
void set_capacity_entry(int region, int capacity);
const int *capacity_entry(int region);  // null when none is set

// Regions by position (space and blocked regions are never answered).
// The regions whose tile meets the 2-unit box around the point, one per
// call: start 1 begins, 0 continues the one cursor; 0 at the end.
int enum_regions(double x, double y, int start);
// The region at a point, preferring one of row number `row` (for 0: one
// without object); 0 when there is none.
int find_region(double x, double y, int row);
// The first region along a side (1 left, 2 below, 3 right, 4 above) of a
// region holding the coordinate (mode 1) or the point (mode 2); 0 for none.
int find_adj_region(int region, int x, int y, int side, int mode);
// The regions along one side of a region (the direction codes: 1 above,
// 2 below, 3 right, 4 left), blocked ones left out.
std::vector<int> side_regions(int region, int side);
// A region no wire fits into: a channel between abutting rows.
bool flat_region(int region);
// A channel's virtual area: its box grown over the rows just across it;
// 1 when there are rows on both sides, else 0 (the area is filled either way).
int find_virtual_area(int region, YRECT *area);
// The row of a point: a row region there, a row holding it, or the
// nearest row; 0 without rows.
int find_closest_row(double x, double y);

// The region grid: per region and routing layer the sorted crossing
// coordinates, entries 0..n+1 (0 and n+1 the region's low and high edge).
struct GRIDENTRY {
  int coord;
  int width;               // the summed pitches of the nets crossing here
  unsigned short mark;     // pieces of the net being worked on covering the entry
  unsigned short density;  // the nets crossing here
  int prev, next;          // the density list: 0 its head, n + 1 its tail
};
extern std::vector<std::vector<std::vector<GRIDENTRY>>> routing_gridG;  // [region][layer][0..n+1]
void add_grid_line(int region, int x, int y, int layer);
// The grid of the regions' corners alone.
void setup_region_grid();
// The grid's lines are gathered between these two calls.
void start_region_grid();
void finish_region_grid();
// Lines at each region's low corner and lower-right corner.
void add_region_corners();
int find_grid_min(int region, int layer, int a);
int find_grid_max(int region, int layer, int a, int lo);
int grid_to_posl(int region, int layer, int col, int a);
int grid_to_posh(int region, int layer, int col, int a);
void free_changrid();

// ---------------------------------------------------------------- the region graph

struct YGRAPH;
struct YGRAPHNODE;
struct YGPIN;
struct PINPORT;

// One node: a region on one routing layer, or a multi node standing for
// one pin port of the net being searched.
struct RNODE {
  double work;                     // the maze router's
  double entry_x, entry_y;         // where the path found enters the node
  double exit_x, exit_y;           // and leaves it
  RNODE *predecessor;              // set through the graph's predecessor callback
  RNODE *next;                     // link of a traced path, toward its start end
  RNODE *path_prev;                // and toward its goal end
  YGPIN *pin;                      // the current net's pin on the node
  double box[4];                   // that pin's access box
  int region;
  int sequence;                    // 0 for a region node, else the multi-node slot
  unsigned short layer;
  unsigned short search_stamp;     // current: the node is a target of the search
  unsigned short pin_stamp;        // current: a pin of the net sits on the node
  unsigned char flags;             // low 4 bits the pin's port, 0x10 split
  unsigned char via;               // on a traced path: the layer changes here
  YGRAPHNODE *gnode;               // the node in the graph, null when not in it
  // The maze search's: the first search node standing here, the target
  // node filed here and the node whose heuristic the others here copy,
  // valid while astar_id is the search's number.
  void *astar_ring, *astar_target, *astar_cache;
  unsigned astar_id;
};
constexpr unsigned char RNODE_PORT = 0x0f;
constexpr unsigned char RNODE_SPLIT = 0x10;

struct RGRAPH {
  YGRAPH *graph;
  std::vector<RNODE> nodes;  // 1-based: layer l of region r at l + layers x (r - 1)
  int count;
};
extern RGRAPH *rgraphG;

// Edge codes (the second node seen from the first).
enum { EDGE_ABOVE = 0, EDGE_BELOW = 1, EDGE_RIGHT = 2, EDGE_LEFT = 3, EDGE_LAYER = 4, EDGE_MULTI = 8 };
// Direction codes of node_direction and of a port's access side.
enum { DIR_ABOVE = 1, DIR_BELOW = 2, DIR_RIGHT = 3, DIR_LEFT = 4, DIR_UP_LAYER = 5, DIR_DOWN_LAYER = 6 };

// A graph edit of the current net's search, undone by rgraph_restore.
struct RESTORE {
  YGRAPHNODE *first, *second;
  unsigned short code;
  unsigned short operation;  // 0 delete the edge, 1 put it back
};

RNODE *region_node(int region, int layer);
// The order of the graph's nodes: by region, layer, then multi-node slot.
int compare_nlayer_nodes(const void *a, const void *b);
void build_rgraph();
void free_rgraph();
int route_init(int mode);
void route_finish();
double graph_cost(const RNODE *from, const RNODE *to, double dx, double dy);
bool mcr_valid(const RNODE *node);
int node_direction(const RNODE *a, const RNODE *b);
void rgraph_create_edge(RGRAPH *graph, int region, int first, int second, int kind, int code);
// The multi-node pool: grown to at least `capacity` slots between searches.
void rgraph_grow_pool(int capacity);
RNODE *rgraph_create_multi_node(RGRAPH *graph, int region, int layer, YGPIN *pin, int port);
void rgraph_create_multi_edge(RGRAPH *graph, YGRAPHNODE *first, YGRAPHNODE *second, std::vector<RESTORE> *deck);
void rgraph_link_port_side(RGRAPH *graph, RNODE *node, int side, RNODE *multi);
void rgraph_link_adjacent_layers(RGRAPH *graph, RNODE *multi, std::vector<RESTORE> *deck);
void rgraph_detach_edges(RGRAPH *graph, std::vector<struct YGRAPHEDGE *> *edges, std::vector<RESTORE> *deck);
void rgraph_new_search();
// Undoes the current net's graph edits.
void rgraph_restore();
std::vector<RESTORE> &restore_deck();
unsigned short search_stamp();
unsigned short pin_stamp();

// ---------------------------------------------------------------- multi-layer routes of segments

// One piece of a route: the region (low 24 bits) and routing layer (high
// 8 bits) in one word, and the piece's rectangle.
struct RSEG {
  unsigned word;
  int x1, y1, x2, y2;
};
inline int rseg_region(const RSEG &s) { return static_cast<int>(s.word & 0xffffff); }
inline int rseg_layer(const RSEG &s) { return static_cast<int>(s.word >> 24); }
// The route of a complex segment: one or several alternatives, each a
// vector of pieces from the piece pool, and the one selected.  With fewer
// than two alternatives the first is the route.
struct CSEG {
  std::vector<std::vector<RSEG *>> routes;
  int selected;  // 0-based
};
// The route a reader takes (null without one).
inline const std::vector<RSEG *> *cseg_route(const CSEG *cseg) {
  if (!cseg || cseg->routes.empty()) return nullptr;
  return &cseg->routes[std::clamp(cseg->selected, 0, static_cast<int>(cseg->routes.size()) - 1)];
}
inline std::vector<RSEG *> *cseg_route(CSEG *cseg) {
  return const_cast<std::vector<RSEG *> *>(cseg_route(static_cast<const CSEG *>(cseg)));
}
// Every piece back to the pool and the route kept for the next one; a
// missing route is reported.
void free_complex_routes(CSEG *cseg);
// The centre line of a region: the middle of bottom and top (along the
// rows) or of left and right, truncated.
int region_center(int region, int along_rows);

// The first hard-cell instance (instarrayG index) other than `skip` whose
// rectangles overlap the box; 0 when none.
int overlap_macro(int x1, int x2, int y1, int y2, int skip);
// The box of an instance's rectangles.
YRECT instance_box(YINST *inst);

// 1 when the point lies above the last row or below the first.
int fpga_outside_core(int x, int y);

// The pin-port tables (valid while pinports_validG is set): each usable
// port of a routed pin moved onto its row's edge, in the region it is
// entered from; built, refreshed after cells move, and freed.
void setup_port_info();
int calc_pin_ports(YGPIN *pin, int grid);
// Port k of a placed pin (its cell's transform set up), moved onto its
// row's nearer edge.
void channel_port_pos(YGPIN *pin, int k, int *x, int *y);
void recalc_pin_ports();
void free_routing_ports(int all);
// The coordinate a standard cell's port moves to on its row's nearer edge
// (is_x: the coordinate is an x); other pins keep x.
int move_port_to_channel(YGPIN *pin, int x, int y, int *is_x, int row_box);
// The side a port of the instance is entered from (DIR_*), -1 for none.
int find_port_access(YINST *inst, int x, int y);
// The region grid from the ports, the nets' boxes and the regions' corners.
void setup_detail_gr();

// STAND-IN: Steiner points get no port tables in this version; each keeps
// its own point as its one port.
int init_steiner_pt(int net);
void add_steiner_ports(YGPIN *node);
// A new Steiner point's table: one port at its own point, in `region` or,
// below 1, in find_region(x, y, 1); layer 1, entered from any side.
PINPORT *add_single_steiner_port(YGPIN *node, int region);
// Frees a pin's or Steiner point's port table.
void free_port_table(YGPIN *node);
