// The global router and its rows, feedthroughs and compaction: the records
// its parts share (net trees of segments, feed candidates and crossings,
// compaction problems and their answers, the overlap remover's state) and
// every routine one part calls in another.  Routines marked STAND-IN are
// neutral versions that later parts of the program replace.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model.h"
#include "regions.h"

struct YGRAPH;
struct YGRAPHNODE;
struct YGRAPHEDGE;
struct YRBTREE;
struct YDECK;

// ---------------------------------------------------------------- the driver's loop

// The iteration loop of icglobal_route: restores the initial placement and
// runs one routing pass per iteration, keeping the best.
int global_route_loop();
// The switchbox decomposition and the detail router's input files; the
// input files alone (groute/output: zorvex.lib, .ckt, .con, <design>.par
// and the router's script <design>.ddo).
void detail_route();
// Every plain segment whose two ports lie in one channel that is no virtual
// region (rows on one side only) made complex: one piece there, from port
// to port, which the switchbox cut then takes as any route.
void route_in_lone_channels();
void output_switchboxes();
// The decomposition's entries: one per net, region and routing layer the
// net's chosen routes hold pieces in, made again on each call.
void build_detail_structures();
// The side flags of the net's entries: a side is continued through when a
// neighbour there holds an entry of the net whose pieces meet the entry's.
void determine_passthrus(int net);
// A region's entries on a layer; null outside the regions and layers.
std::vector<RDETAIL> *region_details(int region, int layer);
// The 1-based place of the net's entry among the region's on the layer, or 0.
int find_net_in_region(int region, int layer, int net);
RDETAIL *find_detail_in_region(int region, int layer, int net);
// The piece joins its net's entry of its region and layer (made if none).
void add_detail_piece(int net, RSEG *piece);
// Both ends of every routed complex segment of the net (with `plain`, of
// every segment) that are pins of an instance, in segment order, each with
// its port (at least 1).
void for_each_pin_end(int net, const std::function<void(YGPIN *, int)> &f, bool plain = false);
// The region whose switchbox holds the pin's end at the port, with the
// point there: the port's region and position, but a row pin whose port
// lies on its row's edge beyond the row is a pin of its row's box at its
// shape.  A channel between abutting rows holds no wire and gets no cell: a
// pin whose port lies in the gap is a pin of the box that holds its shape,
// else of a box beside the gap spanning it, its own cell's row first (0
// when no box is found).  A channel with room for wires keeps the row's
// edge free inside its frame: the route crosses the edge to the shape.
int pin_box(YGPIN *pin, int port, int *x, int *y);
// The ends of the over-the-cell row feeds the nets' segments end at, as
// metal of their boxes: f(layer, square, net), the square a wire wide
// about the end's pin (pin_box) on the layer the cut runs the feed on.
// The crossings of other nets keep clear of them.
void each_feed_end(const std::function<void(int, const YRECT &, int)> &f);
// The layer the cut runs an over-the-cell feed's pin on: its port's layer
// unless the boxes the feed runs through hold no wire of it.
int feed_layer(const YGPIN *pin, int layer);
// Every channel between rows on both sides flagged REGION_VIRTUAL, the
// other channels cleared of it.
void mark_virtual_regions();
// Every region made a switchbox cell "SBOX:R<n>"
// with its instance "S<n>", its pins the fixed crossings on its sides and
// the ends of the routes in it, bound to the nets "<net>:<n>"; a channel
// flagged REGION_VIRTUAL a cell "VREGION:R<n>" with its instance "V<n>" and
// its crossings alone.  Freed again, with those nets, once the input files
// are written.
void build_switchboxes();
void free_switchboxes();
// The detail router's run in route/, where <design>.lib, .ckt, .con and
// .par are links to the files of groute/output.  Answers 0 when the router
// ended well; a router that asks to end everything (77) ends this program
// with that status.  A failure is remembered in detail_route_failedG, and
// the program then ends with status 1.
int exec_detail_route();
extern int detail_route_failedG;

// ---------------------------------------------------------------- trees of segments

struct SEGMENT;

// A cell of a node's adjacency list.
struct ADJ {
  ADJ *next;
  SEGMENT *seg;
};

// Segment flags.
constexpr unsigned char SEG_LADDER = 0x01;
constexpr unsigned char SEG_SWITCHABLE = 0x02;
constexpr unsigned char SEG_COMPLEX = 0x04;
constexpr unsigned char SEG_ONE_ROW = 0x08;
constexpr unsigned char SEG_ALONG_ROWS = 0x10;
constexpr unsigned char SEG_SOLID = 0x20;
constexpr unsigned char SEG_MARK = 0x40;
constexpr unsigned char SEG_MERGED = 0x80;
// Route bits of a segment that is not a ladder.
constexpr unsigned char ROUTE_ALT_PORTS = 0x01;
constexpr unsigned char ROUTE_ALT_IN_USE = 0x02;
constexpr unsigned char ROUTE_FIRST_REGION = 0x04;  // L: in node1's region; one-row: negative offset
constexpr unsigned char ROUTE_OFFSET = 0x18;

// A segment joins two nodes of a net's tree.
struct SEGMENT {
  YGPIN *node1, *node2;
  SEGMENT *next, *prev;  // the net's list, newest first
  CSEG *cseg;            // multi-layer route, or null
  unsigned char ports;   // node1's port in the low nibble, node2's in the high
  unsigned char flags;
  unsigned char alt_ports;
  unsigned char route_bits;
};
// The state word: ports, flags, alt_ports, route_bits from the low byte up.
inline uint32_t seg_state(const SEGMENT *s) {
  return s->ports | (uint32_t(s->flags) << 8) | (uint32_t(s->alt_ports) << 16) | (uint32_t(s->route_bits) << 24);
}
inline void set_seg_state(SEGMENT *s, uint32_t w) {
  s->ports = w & 0xff, s->flags = (w >> 8) & 0xff, s->alt_ports = (w >> 16) & 0xff, s->route_bits = w >> 24;
}
// A ladder's rung: alt_ports and route_bits as one 16-bit region number.
inline int seg_rung(const SEGMENT *s) { return s->alt_ports | (s->route_bits << 8); }
inline void set_seg_rung(SEGMENT *s, int region) {
  s->alt_ports = region & 0xff, s->route_bits = (region >> 8) & 0xff;
}

// A net's Steiner points (and feed pins kept after a cut), newest first.
struct STEINERCELL {
  YGPIN *node;
  STEINERCELL *next;
};

extern SEGMENT **netsegHeadG;       // 1..numnetsG
extern STEINERCELL **steinerHeadG;  // 1..numnetsG
extern int seg_poolG, adj_poolG, rseg_poolG;
extern YMPIN stptG, cstptG;         // the model pins of Steiner and complex Steiner points

void init_steiner_model();
SEGMENT *make_seg(YGPIN *u, YGPIN *v, int link);
SEGMENT *make_segment(YGPIN *u, int pu, YGPIN *v, int pv);
SEGMENT *make_temp_seg(YGPIN *u, int pu, YGPIN *v, int pv);
SEGMENT *find_equal_segment(YGPIN *u, int pu, YGPIN *v, int pv);
// A segment made outside the net's lists joins the list and both ends'
// adjacency.
void link_segment(SEGMENT *seg);
void delete_seg(SEGMENT *seg, int unlink);
void order_segment_ends(SEGMENT *seg);
void add_adj(YGPIN *node, SEGMENT *seg);
void delete_adj(YGPIN *node, SEGMENT *seg);
void add_to_steiner(int net, YGPIN *node);
void remove_from_steiner(int net, YGPIN *node);
YGPIN *make_new_stpin(int x, int y, int net);
YGPIN *make_new_cstpin(int x, int y, int net, int add);
// The two port numbers a segment uses; answers the second.
int segment_ports(const SEGMENT *seg, int *p1, int *p2);
// Piece by piece (first non-zero starts): the region, span and layer of a
// segment as the densities see it; 0 ends.
int find_segment_region(SEGMENT *seg, int *lo, int *hi, int *layer, int first);
// Piece by piece: the region, end points and layer of a segment; 0 ends.
int segment_pos(SEGMENT *seg, int *x1, int *y1, int *x2, int *y2, int *layer, int first);
// The first horizontal and vertical routing layers (routing indices).
int first_hlayer();
int first_vlayer();

// Steiner tree construction.
extern int area_optimizeG;
void steiner();
double calc_cost(YGPIN *u, YGPIN *v, int *pu, int *pv);
void find_closest_ports(SEGMENT *seg);
int add_steiner_pts(int net, int mode);
void mergeseg(YGPIN *node, int mode);
// The merge step's four direction vectors, made once.
void init_merge_vectors();
YGPIN *make_merge_stpin(int net, int x, int y);
double pin_radius_func(YGPIN **pins, int count);
void mst_edge_to_segment(YGPIN *u, YGPIN *v, void *client);
void row_chain_tree(int net);
void initial_wire_length(const char *title);
void find_wire_length(SEGMENT *seg, double *dx, double *dy);
void steiner_wire_length(int net, double *x, double *y);
double find_closest_freeway(YGPIN *node, int port, int x, int y, int *px, int *py);
void freeway_calc_dist(YGPIN *node, int port, int x, int y, double *dx, double *dy);
void global_port_pos(YINST *inst, YPORT *port, YRECT *rect);
bool freeway_pin(const YGPIN *node);
void free_steiner_trees();
// The per-net segment and Steiner lists for `nets` nets and the segment,
// adjacency and route-piece pools, `blocks` records to a pool block.
void make_steiner_store(int nets, long blocks);
void free_steiner_tree(int net, int all);
// Frees a node's adjacency cells.
void free_adjacency(YGPIN *node);
// The adjacency lists of every net marked changed made again from its
// segments.
void reset_adjacency_lists();
// Reports every segment of a routed net that has a zero port.
void remove_overlapped_segments();
void free_steiner_pins_for_net(int net, int all);
void free_steiner_pins();
void assign_row_to_pin();
void project_io_pins();
// "Steiner wirelength:%16.0s" printed its total as blanks; set, the report
// keeps that form.
extern int literal_wirelength_formatG;

// Whether the net's tree joins its pins: 0 connected, 1 a cycle (`where`
// the segment that closed it), 2 lost (`where` the first pin not reached);
// reported at `level` when it is not 0.
int check_net_connectivity(int net, void **where, int level);
// Every net checked, cycles removed; the number of nets still failing.
int check_connectivity();
// Deletes repeated segments (at depth 0) and one segment per cycle, the
// one that runs most horizontally, until no cycle is left.
void remove_cycles(int net, int depth);
// Feed pins whose segments all use one port (they no longer cross their
// row) leave the trees, their neighbours joined directly.
void remove_dangling_feedthrus();
// 0 when every segment at the Steiner point uses one port there, else the
// port of its first segment (reported when asked).
int steiner_disconnect(YGPIN *node, int report);
// Every disconnected Steiner point reported.
void verify_steiner_pts();
// 1 when a port of the pin's model pin is not electrically equivalent to
// the others.
int unequiv_pin(YGPIN *node);
// Each such pin of a routed net uses, for all its segments, the port
// nearest their other ends.
void unequiv_pin_pre_processing();
// With rmodeG 0x80: such pins whose segments use more than one port there
// are reported.
void check_unequivs();
// A ladder or L segment with a complex route (an end-around route) made a
// plain L segment again: outside area optimisation only when it runs
// through the core and its port box meets no macro.  Its vertical leg goes
// at the end whose vertical line crosses fewer rows; it stays switchable
// only when both cross the same non-zero number.
void max_core_overlap(SEGMENT *seg);
void remove_end_arounds();
// Every disconnected Steiner point of a net that fails its check split in
// two, joined by a solid segment.
void add_steiner_feeds();
// The pieces of a net's tree: its pins and Steiner points joined through
// the segments that no rebuild marked.
struct PIECES {
  std::unordered_map<const YGPIN *, int> index;
  std::vector<int> parent, size;
  int add(const YGPIN *n) {
    auto [at, made] = index.emplace(n, static_cast<int>(parent.size()));
    if (made) parent.push_back(at->second), size.push_back(1);
    return at->second;
  }
  int find(int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  int find(const YGPIN *n) { return find(add(n)); }
  bool join(const YGPIN *a, const YGPIN *b) {
    int x = find(a), y = find(b);
    if (x == y) return false;
    if (size[x] < size[y]) std::swap(x, y);
    parent[y] = x, size[x] += size[y];
    return true;
  }
  int members(const YGPIN *n) { return size[find(n)]; }
};
PIECES net_components(int net);
// Joins the pieces of a net's tree again: a spanning tree over its pins
// and the Steiner points still joined to something (or new), priced like
// the first trees; each edge between two pieces becomes a segment.
void elim_rebuild(int net);
// Reports each repeater net (algorithm code 5) that has no driver among its
// tree's ends; no buffer is inserted.
void buffer_nets();

// Segment kinds: a ladder (its cross part in the rung region), a one-row
// segment (both ends pins of one row), and the L segments (neither).
inline bool seg_is_ladder(const SEGMENT *s) { return s->flags & SEG_LADDER; }
inline bool seg_is_one_row(const SEGMENT *s) { return (s->flags & (SEG_ONE_ROW | SEG_LADDER)) == SEG_ONE_ROW; }

// ---------------------------------------------------------------- segment kinds and region density

extern int tracksG;  // the summed track counts of all regions
// Set before the density lists are sorted: moves walk the lists entry by
// entry (the reference the density runs are checked and timed against).
extern int literal_density_listG;
double net_pitch(int net, int layer);
// Classifies every segment, routes the complex ones and counts them all
// into the densities.
void initialize_gr_cost();
void initialize_segments();
void initialize_switch(SEGMENT *seg);
void determine_staple_value(SEGMENT *seg);
int determine_complex_seg(SEGMENT *seg);
int find_port_in_region(YGPIN *node, int region);

// ---------------------------------------------------------------- complex routes

// A tentative routing: the segments and complex Steiner points it made,
// kept out of the nets' lists and adjacency.
struct CROUTECONTEXT {
  std::vector<SEGMENT *> segments;
  std::vector<YGPIN *> nodes;
};
// A node's pin and port number.
struct PORTPAIR {
  YGPIN *pin;
  int port;
};
// A new, empty route: one alternative (n < 2) or n; the segment becomes complex.
void init_cseg(SEGMENT *seg, int alternatives);
// Adds a piece to alternative `alt` (0 the first), merged into the last
// piece when collinear in its region and layer and overlapping or touching.
RSEG *cseg_add_piece(SEGMENT *seg, int alt, int region, int layer, int x1, int y1, int x2, int y2);
void clone_cseg(SEGMENT *from, SEGMENT *to);
// A plain segment inside one channel made complex on the channel's first
// layer of its direction.
void convert_segment_to_complex(SEGMENT *seg, int region, int x1, int y1, int x2, int y2);
// Every net's complex segments routed over the region graph, net by net.
void route_complex_segments();
// One net's: segments between two row nodes singly, a net with others all
// at once; answers 0 when a search found no route, else 1.  With a context
// the net keeps its route: the new segments (copies of the single ones)
// and complex Steiner points go to the context.
int route_complex_net(int net, CROUTECONTEXT *context);
int rebuild_complex(SEGMENT *seg);
// The current net's pin on a node that is not split.
PORTPAIR *find_node_portpair(RNODE *node, PORTPAIR *pair);
// Cuts a complex segment at the new node of `pair`, inside `piece`.
void split_segment(SEGMENT *seg, RSEG *piece, PORTPAIR *pair, CROUTECONTEXT *context);
// The ports the costs run over (a Steiner point's own point counts once).
int node_port_count(YGPIN *node);
// The port each pin with unequivalent ports was given.
extern std::unordered_map<const YGPIN *, int> unequiv_hashG;
// 1 when some row meets the vertical lines through both x ends within y1..y2.
int overlaps_rows(int x1, int y1, int x2, int y2, int ignored);
// Modes of process_cross_segments.
enum { CROSS_ADD = 1, CROSS_CLEAR = 2, CROSS_BLOCK = 3, CROSS_REMOVE = 4 };
void process_cross_segments(SEGMENT *seg, int mode);
void process_net_crossings(int net, int mode);  // every segment of the net
void count_all_crossings();                     // add, then clear, net by net
int calc_region_density(int region);
// A region's track count from its layers' counts as they stand: a channel
// counts the layers that run along it, any other region its busiest layer.
int region_tracks(const RREGION *r);
int calc_density(int report);
void sort_density_lists();
// Recounts every density from the segments and sorts the lists again.
void routing_cost(int report);
// The density of the list's first entry (0 for none).
int max_list_density(int region, int layer);
// The grid range [from, to) a span lo..hi covers (both 0 when none).
void density_range(int region, int layer, int lo, int hi, int *from, int *to);
int outside_max_density(int region, int layer, int lo, int hi);
int inside_max_density(int region, int layer, int lo, int hi);
int seg_inside_max_density(int region, int layer, int lo, int hi);
int max_local_density(int region, int layer, int from, int to);
void subtract_segment(int region, int layer, int from, int to);
void add_segment(int region, int layer, int from, int to);

// ---------------------------------------------------------------- switch moves

// What judges a switch: whether it raises the target's maximum (up) and
// lowers the source's (down), the two track counts, the largest local
// densities of the old (E) and new (G) span, the capacities (negative for
// none) and the feed-cost change.
struct SWITCHCASE {
  int up, down, t0, t1, E, G;
  double k0, k1, F;
};
// 1 accept, 0 reject; capacity_rule 0 judges by the track counts.
int switch_decision(const SWITCHCASE *k, int capacity_rule);
int urcost(SEGMENT *seg, int region, int lo, int hi, int c);
int cap_cost(SEGMENT *seg, int region, int lo, int hi, int c);
// The accepted branch of urcost without a test and without feed upkeep.
void force_segment_flip(SEGMENT *seg, int region, int lo, int hi);
uint32_t new_segment_state(SEGMENT *seg, int c);
uint32_t region_switch_move(SEGMENT *seg, int region);
// The feed penalty's change when the segment goes from one state to the
// other (0 outside the area optimisation); adding it to the stored penalty.
double calc_feed_cost(SEGMENT *seg, uint32_t old_state, uint32_t new_state, int row_a, int row_b);
double update_feed_cost(double change);
// Moves the segment's row crossings from the old state's to the new one's.
void feed_switch(SEGMENT *seg, uint32_t old_state, uint32_t new_state);

// ---------------------------------------------------------------- switchable-segment optimisation

void switchable_segment_opt();
void set_last_gasp(int value);
int is_switchable(SEGMENT *seg);
// The net's tree rebuilt around the dense regions of the set: the
// segments crossing them cut out, the pieces joined again by a spanning
// tree priced by the mode's edge cost (1 plain, 2 row, 3 dense; 0x08 the
// Steiner points join in); kept (1) only when the chip area estimate does
// not grow, else everything is put back (0).
int rebuild_steiner(int net, std::vector<int> *dense, int mode, SEGMENT *seg);
void set_steiner_func(int mode);
// Whether two ends through the core lie in matching rows.
int adj_rows(YGPIN *u, YGPIN *v, int xu, int yu, int xv, int yv);
// The regions where a piece of the net runs inside the maximum-density
// interval of its layer; their number.
int num_dense_crossings(int net);
// Those regions, with the intervals of their maximum-density runs; null
// when there are none.
std::vector<int> *find_density_regions(int net);
// The pairs of a region of the set (the last one found for null) and a
// layer whose dense intervals meet the span: y1..y2 on a vertical layer,
// x1..x2 on the others.
int detect_dense_cross(int x1, int y1, int x2, int y2, std::vector<int> *set);
// A segment's pieces out of / back into the densities, nothing else.
void remove_new_seg(SEGMENT *seg);
void add_old_seg(SEGMENT *seg);

// ---------------------------------------------------------------- maze search over the region graph

struct ASTARNODE;
// The per-layer costs of a step (k the wrong-way factor, m the extra
// factor, limits negative for none) and whether the layer's preferred
// direction is enforced.
struct MAZELAYERCOST {
  double k, m, path_limit, x_limit, y_limit;
  int dir_flag;
};
struct MAZELIMITS {
  int path, x, y;  // which limits are enabled
};
extern std::vector<MAZELAYERCOST> maze_costsG;  // 1-based, set to the defaults on the first maze route
extern MAZELIMITS maze_limitsG;
// Set: the targets are found through the per-layer trees whatever their
// number (the linear scan serves up to 10).
extern int maze_force_target_treesG;
// Joins the required-node groups of the graph (set up by the caller) into
// one; 1 when they form one group, 0 when a search fails or the iteration
// guard stops it.
int maze_steiner_route(YGRAPH *graph, int net, SEGMENT *segment, void *trial);
// The expansions the last search counted.
long maze_last_expansions();
// The key of the goal the last search reached, its path's cost (the gaps
// run, vias and layer costs, and the gap left to the target's box); -1
// when it found none.
double maze_last_cost();
void maze_add_rseg(RNODE *node, SEGMENT *seg, RSEG *piece);
RSEG *find_closest_rsegment(RNODE *node, SEGMENT **seg);
double seg_distance(const RSEG *piece, const YRECT *box);
double layer_run_cost(int layer, double dx, double dy);
// 1 when a move between the two nodes enters or leaves a macro or pad
// region other than through the access side of the current call's pin.
int invalid_graph_edge(const RNODE *from, const RNODE *to);
// 1 when the search may not step from one node to the other in another
// region: against a pin's access side on a layer that enforces its
// direction (invalid_graph_edge), or, on any layer, into or out of a pad
// ring strip that holds none of the current call's pins.
int barred_step(const RNODE *from, const RNODE *to);
void portbox_global_pos(const PINPORT *entry, int *x, int *y);
double best_pin_loc(ASTARNODE *node, int net, int axis);
void narrow_over_macros(RNODE *node, double cursor, double *lo, double *hi, int axis);
double choose_exit(RNODE *node, int layer, int net, ASTARNODE *start, double lo, double hi, double cursor, int free,
                   int axis);
// A found path (from its head along `next`) made the pieces of a route:
// of `segment`, or of a new segment between its end nodes' pins, complex
// Steiner points made where it ends on another route of the net.
void complex_route_from_path(int net, RNODE *path, SEGMENT *segment, void *trial);
// The piece's segment record moved to another segment.
void maze_move_rseg(RSEG *piece, SEGMENT *seg);

// Over-the-cell feed pins and io pins moved to their channel.
int otc_pin(YGPIN *node);
int otc_fixed_pin(YGPIN *node);
int move_io_pin_to_channel(int y);

// ---------------------------------------------------------------- placement input

extern double total_row_heightG;  // the summed heights of the rows
extern int print_pinG;            // the pin-print switch
extern double mean_widthG;
extern int average_pin_sepG, average_feed_sepG;
extern int orig_rowsG;
extern int longest_rowG;
extern double longest_row_lengthG;

// Reads and checks the placement and sets up the rows and costs.
void findcost();
// One line of a placement file, its words viewed in the line.
struct PLACELINE {
  std::string_view name, model, version;
  double left, bottom, right, top;  // user units
  int orient, row;
  int words;
};
enum { PLACE_LINE, PLACE_EMPTY, PLACE_SYNTAX };
// The words of a line (at most `room` kept); answers how many there are.
int split_words(std::string_view line, std::string_view *words, int room);
// A line of input format 1 (7 words) or 2 (8 or 9 words).
int parse_placement_line(std::string_view line, int format, PLACELINE *out);
// What reading the lines found.
struct PLACEREAD {
  int line;                // lines read
  int fatal;               // a fatal fault was reported
  int max_row;             // the largest row value of the file
  int max_row_line;        // the line that gave it
  const char *file;        // the file's name, for the messages
  int created;             // instances the placement added
  int width_warnings, orient_corrections;
};
// One line of the pin-increment file.
struct PINLINE {
  std::string_view net, inst, model, pin;
  bool has_model;  // an instance's model word (not a junction's)
  int seq;
  double x, y;     // user units
};
int parse_pin_line(std::string_view line, PINLINE *out);
// Whether a coordinate in internal units can be kept as an int.
inline bool internal_coordinate(double v) { return v > -2147483648.0 && v < 2147483647.0; }
// Reads every line of an open placement file and places its instances.
void read_placement_lines(FILE *in, PLACEREAD *state);
// The placement file findcost reads (the table of its modes).
std::string placement_file_name();
void read_pin_file();
int find_core(int *left, int *bottom, int *right, int *top, int mode);
void global_pin_pos(YGPIN *pin, int ignored, int *x, int *y, int recompute, int side, int ignored2);
void set_print_pin(int n);
int get_max_pin(int count_ports);
void install_super_rows();
// Sets the super rows up after the placement is read (none in a design
// mixing horizontal and vertical rows).
void update_for_super_rows();
void install_split_rows();
// Pin positions from the instances and the nets' boxes; the total wire cost.
double recompute_wirecost();
double recompute_net_array();

// Rows: legalised with their pin points (flag words of the legaliser),
// measured, evened and equalised with spacers.
int findunlap(int unused, int flags);
void findunlap2();
void calc_block_lengths(int report);
void even_the_rows(int unused);
void equalize_rows(int unused);
void re_equalize_rows(int *counts);
struct YMODEL *find_equalizer_model(int row, int width);
// A spacer of the model with its left edge at `left` along the row, named
// "SP<row>:<n>" from the row's counter (advanced past names in use); the
// caller files it in the trees.
YINST *drc_add_spacer(YMODEL *model, int row, int *counter, double left);
// With the drc_adjust_placement parameter: pulls apart neighbouring cells
// whose signal pin shapes break a layer's spacing; 1 when a cell moved.
int drc_adjust_placement();
// Over-the-cell feeds (rmodeG 0x200): the model "IC_OTC" with a pin per
// usable feed layer and its instance "IC_OTC.R<row>" of each row, kept
// apart from the rows' cells.  Made once, when the placement is read.
void init_otc();
bool otc_layer_usable(const OTCLAYER &layer);  // enabled and free over the cells
YINST *otc_instance(int row);
YMPIN *otc_feedpin(int row, int layer);  // the pin whose first port is on the layer
int otc_pin_layer(const YMPIN *pin);     // layer id of its first port, 0 for none
void otc_reinit();                       // empties the instances' pin lists
int otc_along(const YGPIN *node);        // an over-the-cell feed pin's own place along its row
// Checks the placement for rows through macros and overlapping macros:
// repairs row conflicts in place (again 0), hands the rest to the outside
// macro compactor when compaction is allowed; answers 0 none, 1 a row over
// a macro, 2 two macros overlapping.
int compact(int again);
// A hard macro (the modifier bits of its model type aside).
bool is_macro(const YINST *inst);
// Reads the outside compactor's result: the macros' new positions and the
// core cell's offset from its centre (cx, cy) as written.  A count other
// than macros + 1, a line of no known form, or a cell number that is neither
// a macro nor the core fails the reading (0); nothing is moved here.
struct MACRO_MOVE {
  int inst;
  double x, y;
};
int read_compaction_result(std::istream &in, int cx, int cy, int macros, std::vector<MACRO_MOVE> *moves, double *dx,
                           double *dy);
// The overlap remover: pushes the instances a test accepts apart until no
// two of their tiles come closer than the spacings, inside the core.  Its
// state lives from the first call until compactor_free.
typedef int (*COMPACT_MOVABLE)(YINST *inst);
struct CCELL {
  double x1, x2, y1, y2;      // absolute box
  double rx1, rx2, ry1, ry2;  // the box relative to the instance position
  int inst;
  int kind;  // 0 movable, 2 fixed
  int first_tile;
};
struct CTILE {
  int cell, tile;
  double x1, y1, x2, y2;      // absolute
  double rx1, ry1, rx2, ry2;  // relative to the instance position
  int moved;
  int kind;
  int next;  // next tile of the same cell, 0 at the end
};
struct YQUAD;
struct CINFO {
  COMPACT_MOVABLE movable;
  std::vector<CTILE> tiles;  // 1-based
  std::vector<CCELL> cells;  // 1-based
  int num_cells, num_tiles;
  int stall, relax, relax_limit, stall_limit;
  int movable_violations;
  int mode;  // 1 diffusion down and left, 2 diffusion up and right, 3 bin packing
  int enforce_right, enforce_top;
  int other_direction;
  double xspace, yspace;
  double core_l, core_b, core_r, core_t;
  YQUAD *quad;
};
extern CINFO *cinfoG;
// What the last call did: the iterations it ran and how often it gave up.
struct COMPACT_STATS {
  int iterations, gave_up;
};
extern COMPACT_STATS compactor_statsG;
void compactor_remove_overlap(double scale, COMPACT_MOVABLE movable, double xspace, double yspace);
void compactor_free();
// The instance is fixed for the remover: a fix constraint of type 1 or 4.
bool compactor_fixed(const YINST *inst);
// Every non-space tile of a plane.
std::vector<YRECT> solid_tiles(YTILEPLANE *plane);
// Port compaction: the port instances pushed off the obstacles of the
// compact-ports layers and off each other.
struct COMPACT_PORTS {
  std::string inst;          // an instance whose obstacles count too, or empty
  std::vector<char> layers;  // by layer id + 3 (id -3 is the rows)
  double xspace, yspace;
};
extern COMPACT_PORTS *cportsG;
void instance_compact();
// The obstacle plane of the selection (index 0: the settings', n > 0: layer
// id n alone), or null; adds the port instances' rectangles to *port_tiles.
YTILEPLANE *compact_build_planes(int *port_tiles, int layer_index);
// 1 when a tile of the instance meets an exception interval of a row.
int check_for_except(YINST *inst);
// Row exceptions: those at least except_threshold long (a tenth of the
// longest row by default) cut their rows, the others are filled by fixed
// "FHEXCEPT:%d" instances of a model of their width.
struct YBLKEXCEPT;
void add_exceptions();
void ICexcept_add_except(int row, const YBLKEXCEPT *exception);
// Version v1 of the named model made, or (no name) of the exception model of
// that width, made when there is none; with half_height a version v2 half
// as high and twice as wide follows; classes become its legal classes.
YMODEL *ICexcept_add_model(const char *name, double width, double height, int type, int half_height,
                           const std::vector<int> *classes);

// Placement and density output in groute/output.
int output(int snapshot, const char *file);
void outdens();
// Every net's segment ends grouped as the segments join them, the groups
// numbered over all nets 1..net_count; each end whose port lies in a channel
// with a switchbox becomes a pin of that channel's "V<n>" cell.
void output_virtual_regions(int net_count);
// The pin "<inst>:<port>:<group>" of cell "V<region>": a square of the
// layer's half width about the port, relative to the region's virtual area,
// bound to the net "<net>:<group>".
void add_real_pin_port(YGPIN *pin, int port, int region, int group);
double remove_epsilon(double v);
void check_segments();
// STAND-IN: adaptive rows are not moved by this version.
int adapt_rows();

// ---------------------------------------------------------------- feedthroughs

// A row crossing of a net (the net is that of the segment's node1).
struct FEEDCROSS {
  int pos;  // along the row
  SEGMENT *seg;
};
// A candidate feed of a row region.
struct FEEDCAND {
  YINST *inst;   // null for an explicit candidate (its cell is not made yet)
  YMODEL *model;
  YMPIN *mpin;
  int group;     // 0 implicit or over-the-cell; 1, 2, ... the explicit cells of a region
  int pos;       // along the row
};

// One row region as the assignment works on it.
struct FEEDREGION {
  int region, row;
  bool vertical;
  double lo, hi;    // the region along the row
  double clo, chi;  // and across it
  std::vector<YINST *> cells;  // the row's cells in order
  int groups = 0;
  int priority = 0;
  // The nets whose routes span the region across, in index order; null
  // for every net.
  const std::vector<int> *nets = nullptr;
};
// The prices of the assignment.
struct FEEDWEIGHTS {
  double density, explicit_penalty, pitch, layer, group_step;
};

extern int actual_feed_thru_cells_addedG;
extern int feed_priority_classG;  // the priority class being assigned
// Set: every slice's cost matrix and least total are appended to
// feed_dump_fileG (for checks against another solver).
extern int feed_dump_matricesG;
extern const char *feed_dump_fileG;
void feedthru_assign();
int core_route(YGPIN *a, YGPIN *b, int io);
void reset_segment_flag();
int find_net_crossings(FEEDREGION &w, int mode, std::vector<FEEDCROSS> *out, std::vector<FEEDCAND> *cands, size_t limit);
int count_row_feeds(FEEDREGION &w, const OTCROWCELLS &otc_cells, int mode, std::vector<FEEDCAND> *out);
// The cell edge of the row nearest a position (the row's end when empty),
// where the feed cell of an explicit candidate goes.
int find_closest_cell(const FEEDREGION &w, int pos);
int relax_need(std::vector<FEEDCROSS> *crossings, int feeds);
int check_cross_overlap(const FEEDREGION &w, std::vector<FEEDCROSS> *crossings);
void sort_candidates(std::vector<FEEDCAND> *cands);
int select_feed_candidates(FEEDREGION &w, const std::vector<FEEDCROSS> &x, std::vector<FEEDCAND> *cands);
int prune_feed_candidates(const std::vector<FEEDCROSS> &x, std::vector<FEEDCAND> *cands);
FEEDWEIGHTS set_feed_cost_weights(const FEEDREGION &w);
int feed_subdivisions(int candidates);
// The first routing layer's pitch when it exceeds 1000, else -1; a cost
// divided by it (rounded up) when there is one.
int reduce_pitch();
double reduce_scale(double value);
// A divide-and-conquer linear assignment: rows and columns by position,
// cut into slices of rows, each with the columns from about its first
// row's position to its last's.  Costs are asked row by row, column by
// column (restart at a row's first column); with a filler price every
// slice's matrix is square and the missing rows cost it.
struct SLICEDASSIGN {
  std::vector<int> rows, cols;  // positions, in order
  int slices = 1;
  double filler = -1;
  bool dots = true;             // "." before building, after building and after solving
  const char *routine = "", *unit = "";
  int line = 0;
  std::function<double(int row, int col, bool restart)> cost;
  std::function<void(int row, int col)> take;
};
// The rows assigned (all of them, or the first row of the slice that had
// too few columns, reported as "GR fails in file").
int sliced_assignment(const SLICEDASSIGN &a);
double feed_cost(const FEEDWEIGHTS &k, int region, int cross, const FEEDCAND &c, int *stack, int *last_pos,
                 int *last_group);
void assign_feeds(FEEDREGION &w, std::vector<FEEDCROSS> &x, std::vector<FEEDCAND> &c);
void dump_feed_slice(double **m, int rows, int cols, double total);
void used_feed_pin(const YINST *inst, const YMPIN *mpin, int along);
// The rows' feed metal an assigned feed must keep clear of: the feed
// cells' feed pins, held by a net or not, and every feed pin a net holds
// (each assignment adds its own); feedthru_assign takes it at its start
// and frees it at its end.
void hold_feed_metal();
void free_feed_metal();
// The price of a feed whose metal would meet another net's feed metal (or
// a feed pin no net holds): far above any distance, so that it is taken
// only when no other feed is left.
constexpr double kShortingFeed = 1e9;
// An over-the-cell feed as the hand-off wires it: a column on its layer
// from its lower to its upper port.  The ports stand where the pin's own
// would, and may reach past the row's edges over an abutting row.
struct OTCCOLUMN {
  int net, row, layer, along, lo, hi;
};
using OTCCOLUMNS = std::multimap<int, OTCCOLUMN>;  // by place along the row
// The column of a pin of a row's over-the-cell instance at `along`; none
// for a pin of another instance.
std::optional<OTCCOLUMN> otc_column(YINST *inst, YMPIN *mpin, int along, int net);
// The columns of the over-the-cell feed pins the nets hold.
OTCCOLUMNS held_otc_columns();
// The nets of the held columns nearer to the column than a wire and its
// spacing on its layer, in rows both reach, where its row is too shallow
// along the layer for the detail router to take one of the two wires
// round the other (less than a wire and a spacing on either hand beside
// it); elsewhere none.
std::vector<int> otc_column_nets(const OTCCOLUMNS &held, const OTCCOLUMN &c);

// Feed pins and feedthrough cells.
YRBTREE *init_feed_tree();
YINST *add_extra_feed(const char *name, YMODEL *model, int row, int pos);
std::string feed_cell_name(const char *model, int group, int region, int priority);
int find_feed_port(YGPIN *node, int side);
YGPIN *feed_assign(const FEEDCAND &c, const FEEDCROSS &x, int region);
void reset_segment_value(SEGMENT *seg, int pa, int pb);
void assign_feed_to_crossing(FEEDCROSS *x, FEEDCAND *c, int region);
void free_feedthrus(int all);

// A feed pin whose port no feed obstacle blocks (an over-the-cell pin of
// the rows' own instance always).
bool usable_feed_pin(YGPIN *pin);
// The row's instances, its over-the-cell instance included.
std::vector<YINST *> row_feed_instances(int row);
// Detour feeds: a feed pin whose far ends above and below all lie to one
// side of it (desired x: the nearest of them), or a blocked feed pin.
struct DETOURFEED {
  YGPIN *pin;
  int x, desired;
};
// With `comb` a feed pin with one segment above and one below is also a
// detour feed when the stacked feeds it joins wander out of the span
// between the chain's two ends.  A blocked feed pin that is no detour feed
// wants to stay where it is.
enum { FEED_IN_LINE = 0, FEED_DETOUR = 1, FEED_BLOCKED = 2 };
int detour_feed(YGPIN *pin, double *desired, int comb = 0);
// A row's detour feeds by desired x, their cost added to *old_cost (when
// given): the distance to the desired place, 100 pitches for a blocked one.
std::vector<DETOURFEED> row_detour_feeds(int row, int comb, double *old_cost);
// The free feed pins of a row's instances (not taken by a pin of the
// instance, not blocked), by x.
struct FREEFEED {
  YINST *inst;
  YMPIN *mpin;
  int x;
};
std::vector<FREEFEED> find_used_row_feeds(int row);
// Moves the detour feeds of every row onto better free feed pins of their
// row (by a linear assignment), the feed obstacles built for the run.
void feed_comb();
// What a run of feed combing keeps from row to row: the rows' cells (no
// cell moves) and the columns the nets' over-the-cell feeds hold, kept up
// as the combing moves pins.
struct COMBRUN {
  OTCROWCELLS cells;
  OTCCOLUMNS held;
};
COMBRUN comb_run();
// Combs one row of the run.
void comb_a_row(int row, COMBRUN &run);
// How far the box of a net's pins reaches beyond the box of its pins that
// are no feeds.
double feed_box_excess(int net);
// Writes groute/<design>.vreport.
void vertical_resource_report();

// Feed obstacles.
// The rectangles of a polygon (1-based vectors) placed with the instance;
// false when it fails the decomposer's check (reported under `context`).
bool placed_polygon(YINST *inst, const double *x, const double *y, int n, const std::string &context,
                    std::vector<YRECT> *out);
// Each placed shape of a usable port on a routing layer `want` takes (its
// routing index and rectangle): its own outline, or the square of the
// layer's half width around its point, and its further geometry, and for
// a port on a row edge standing for the pin's shape that shape as well;
// after trans_init(inst).
void each_port_shape(YINST *inst, const YMPIN *pin, const YPORT *port, const std::function<bool(int)> &want,
                     const std::function<void(int, const YRECT &)> &f);
void build_feed_obstacles();
void free_feed_obstacles();
int feed_obstacles_exist();
int check_feed_obstacle(double x, double y, int layer);
int check_feed_port(YINST *inst, YMPIN *pin, YPORT *port);
// Whether an obstacle meets the port's shapes (each as wide as a wire of
// its layer); the first rectangle met and its layer when so.
int verify_fdport_obstacles(YINST *inst, YMPIN *pin, YPORT *port, YRECT *where, int *layer);
// The shapes of a feed pin's usable ports on its cell, each as wide as a
// wire of its layer and grown by half its spacing: two feeds' shapes meet
// when their metal would be closer than the spacing.
std::vector<YRECT> feed_pin_shapes(YINST *inst, YMPIN *pin);
void verify_fd_obstacles();
// After the rows are legalised (and after cell swaps): a feed cell whose
// feed pin of a net lies on prerouted metal (within its spacing) changes
// places with the nearest of its neighbours (a few at most, none fixed)
// that frees it and puts no other feed there; the row stays legal.
void move_feed_cells_off_prerouting();

// Feed estimation: bins, need and supply per row, the feed penalty.
void feedest_init();
void free_feedest_mem();
void free_density_memory();
void feed_bin_geometry(double longest, int *shift, int *bins);
int feed_bin(int row, int pos);
int feed_penalty_change(int have_o, int need_o, int have_w, int need_w, bool old_bin, bool new_bin);
int netPriority(int net);
int row_supply(int row);
int row_need(int row);
void set_row_need(int row, int need);
// Every row's need and supply back to none, as before a pass.
void clear_row_feed_counts();
void cross_region(int row, int pos, int net, int flags);
void process_feed_cross(SEGMENT *seg, int flags);
void process_net_feed_cross(int net, int flags);
void update_steiner_crossing(YGPIN *node, int flags);
int find_feed_penalty();
void set_feed_penalty(int p);
int stored_feed_penalty();
void check_feed_penalty();
double add_feed_length(int row);
double calc_rowlen(int row);
int calc_longest_row(int resort);
void final_feed_print();
void add_extra_feeds();

// The global-routing pass.
int globe();
void free_globe_mem(int unused);
void rebuild_nextpin();
extern double xareaG, yareaG;
// Replaces the trees of the nets marked for rebuilding (all of them with
// `all`; `clear` takes the marks off) by spanning trees over their pins,
// one per group of ports the old segments joined.
void rebuild_steiner_trees(int all, int clear);
// Freeways: a feed pin of a macro whose lowest and highest ports lie in
// different routing regions, its two ends and its node in the trees.
struct FREEWAY {
  int x1, y1, x2, y2;  // the lower end, the upper end
  int layer1, layer2;  // their routing layers
  YGPIN *node;
  int used;
};
// A vertical route piece spanning a group of freeways: its x (the middle
// of the piece), its y span and the segments it carries.
struct FWCROSS {
  int x, lo, hi;
  std::vector<SEGMENT *> segs;
};
extern int freeways_usedG;
// Gives the vertical pieces spanning each group of freeways, from the
// bottom of the chip up, a freeway each and threads their segments
// through it.
void freeway_assign();
std::vector<FREEWAY> collect_freeways();
// Moves the next group (the unused freeways overlapping the lowest one
// above the previous group, the shorter one on ties) to the front, its
// size in *k; -1 when none is left.
int next_freeway_group(std::vector<FREEWAY> &f, int *k, const FREEWAY *previous);
std::vector<FWCROSS> collect_freeway_crosses(const FREEWAY &group);
// Orders the crossings by how well the group's freeways fit them; answers
// how many are assigned.
int relax_crosses(const std::vector<FREEWAY> &f, std::vector<FWCROSS> *crosses, int k);
double freeway_cost(const FREEWAY &f, const FWCROSS &c);
void assign_freeways(std::vector<FREEWAY> &f, std::vector<FWCROSS> &c, int k, int count);
void assign_freeway_pin(FWCROSS &c, FREEWAY &f);
// Routes again, in area mode, the complex nets crossing the regions of the
// core's critical paths; a new route is kept when the chip area estimate
// falls (a longer one is queued and tried after the paths).
void area_minimization();
// STAND-IN: the ideal feed position file is not written by this version.
void output_ideal_positions();
// Clock-tree nets (algorithm code 7): without buffer models a warning, else
// their sinks' mean location on standard output; no tree is built.
void process_clocktrees();
void free_rebuild_mem();
void dump_dnets();
void uport_optimize();
void congestion_minimization();
// Writes the timing constraint report of the placement and trees as they
// are; answers the file's close (EOF when it could not be written).
int FHpaths_print(const char *file);
// Time paths whose elements are explained in detail; a negative n asks.
int FHpaths_detail_limit(int n);
// Builds no vertical-constraint graph: warns "fixme" once a pass.
void vertical_constraint_min();
// Whether the path constraints ask for a timing graph of the library's
// delay tables (more than half the models in use have them); says which.
int need_timing_graph();
// Builds the timing graph when needed, starts the engine and has it price
// the nets at the spans the router keeps.
void init_timing_engine();
void check_graphics(int mode);
void process_graphics();

// ---------------------------------------------------------------- cell swap and rotation

// The rows' cells in row order (1-based per row, 1..numRowsG), between
// convert_tree_to_array, which empties the row trees, and
// convert_array_to_tree, which files the cells back.
extern std::vector<std::vector<YINST *>> pair_arrayG;
void convert_tree_to_array();
void convert_array_to_tree();
void findunlap_shared_rows();
// Swaps and mirrors cells over many passes while the wire or the timing
// gains; the passes end after a number of weak ones.
void cell_swap_optimize();
// 1 when (timing gain when non-zero, else wire gain) + extra is not negative.
int accept_greedy(long wire, long timing, long extra);
// Weak passes allowed for a number of standard cells.
int weak_pass_allowance(int standard_cells);
// Whether the swap passes end after this one: after more than 20 passes in
// quick mode, or when a weak pass (gain not below the limit) used up the
// allowance.
int swap_passes_end(int passes, double gain, double limit, int *allowance);
// Every net's horizontal wire summed (its wire fields reset, the timing
// recomputed); the vertical wire is kept per net only.
double total_wire_length();
// The cells of priority nets get class -5 and lose their mirror
// permission for the swaps; thawing gives both back (a cell with a
// fixed-placement constraint stays frozen).
void freeze_priority_cells();
void thaw_priority_cells();
// The moves measured so far and the segments they measured.
extern long swap_moves_evaluatedG, swap_segments_evaluatedG;

// ---------------------------------------------------------------- the constraint-graph compactor

// Direction codes of the compaction code.
constexpr int DIR_X = 1, DIR_Y = 2;

// A node key of an area graph: index 0 the region, 1..h its horizontal
// routing areas, h+1..h+v its vertical ones; region 0 the terminals.
struct AREAKEY {
  int region;
  int index;
};

// A constraint outside the graph: V[to] >= V[from] + weight, weight <= 0.
struct LEFTEDGE {
  void *data;
  YGRAPHNODE *from, *to;
  double weight;
};

// A direction's left edges by the number of their from node, in the order
// they were added among equal numbers.  They are kept in one array in the
// order they come, and ordered when next read: a tree of them put every
// edge in a record of its own, a cache miss at each step of a walk over a
// large graph's set.  A pointer to an edge holds until the next add.
struct LEDGESET {
  using value_type = std::pair<int, LEFTEDGE>;
  using iterator = std::vector<value_type>::iterator;
  void add(int from, const LEFTEDGE &e) {
    if (!items_.empty() && from < items_.back().first) ordered_ = false;
    items_.emplace_back(from, e);
  }
  size_t size() const { return items_.size(); }
  iterator begin() { return order(), items_.begin(); }
  iterator end() { return items_.end(); }
  std::pair<iterator, iterator> equal_range(int from);

 private:
  void order();
  std::vector<value_type> items_;
  bool ordered_ = true;
};
LEFTEDGE *find_left_edge(LEDGESET *set, YGRAPHNODE *from, YGRAPHNODE *to);

// A row or macro box of an area graph as the graph's walks read it: the
// box planes' tiles hold these, in painting order, and not the regions,
// whose large records lie apart.
struct AREABOX {
  double x1, y1, x2, y2;
  double extent[3];      // [DIR_X], [DIR_Y]: the width and height its areas' ties use
  const void *object;    // the region's instance (null for rows)
  const YRECT *areas;    // its routing areas, horizontal then vertical; null for none
  int region;            // the region's number
  int node;              // its own node's number, its areas' following; 0: found by key
  int nh, nv;
};

struct ICCOMPACT {
  YGRAPH *graph[3];          // [DIR_X], [DIR_Y]
  YTILEPLANE *plane, *tplane;  // area graphs: the region boxes and their transpose
  AREABOX *boxes;            // area graphs: what the planes' tiles hold
  YRECT *box_areas;          // the boxes' areas
  AREAKEY *keys;             // area graphs: 1-based
  int kind;                  // 0 fixed, 1 area
  int nkeys;
  int capacity;              // nodes + 4
  int *scratch;
  int *pred[3], *succ[3];    // longest-path predecessor and successor per node
  double origin[3];
  double space[3];
  double *V[3], *B[3];       // earliest position; longest path to the sink
  LEDGESET *ledges[3];
  YGRAPHNODE *source[3], *sink[3];
};
constexpr int COMPACT_FIXED = 0, COMPACT_AREA = 1;

// An edge or left edge the compactor makes carries its end nodes' numbers
// in its data word, the from node's in the high half: the solver then reads
// an edge's ends without visiting their nodes' records.
inline void *compact_edge_word(int from, int to) {
  return reinterpret_cast<void *>(uintptr_t{static_cast<uint32_t>(from)} << 32 | static_cast<uint32_t>(to));
}
inline int compact_edge_from(const void *word) { return static_cast<int>(reinterpret_cast<uintptr_t>(word) >> 32); }
inline int compact_edge_to(const void *word) { return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(word))); }

// The routing areas of a row or macro region: rectangles relative to the
// centre of the region's box, with the neighbour behind each and whether
// it is half of a shared channel.
struct ROUTEAREAS {
  YRECT *h, *v;      // 1-based
  int *hnb, *vnb;    // neighbouring region numbers
  unsigned *hshared, *vshared;  // bit sets
  unsigned short nh, nv;
};
inline bool area_shared(const unsigned *bits, int j) { return bits[j / 32] >> (j % 32) & 1; }

typedef void (*COMPACT_NODE_FUNC)(YGRAPHNODE *node, YTILE *tile, int dir);
typedef double (*COMPACT_WEIGHT_FUNC)(YTILE *from, YTILE *to, int dir, int *ledge);
typedef int (*COMPACT_SKIP_FUNC)(YTILE *tile);

ICCOMPACT *ICcompact_build_fixed(YTILEPLANE *plane, COMPACT_NODE_FUNC node_fn, COMPACT_WEIGHT_FUNC weight_fn,
                                 COMPACT_SKIP_FUNC skip_fn, double xorigin, double yorigin);
ICCOMPACT *ICcompact_area(YTILEPLANE *plane, COMPACT_NODE_FUNC node_fn, double xorigin, double yorigin,
                          double xspace, double yspace);
double ICcompact_x(ICCOMPACT *c, int distribute);
double ICcompact_y(ICCOMPACT *c, int distribute);
void ICcompact_update(ICCOMPACT *c, RREGION **regions, int dir);
void ICcompact_free(ICCOMPACT *c);
YGRAPHNODE *ICcompact_node(ICCOMPACT *c, void *key, int dir);
double ICcompact_ValueByNode(ICCOMPACT *c, YGRAPHNODE *node, int dir);
double ICcompact_BValueByNode(ICCOMPACT *c, YGRAPHNODE *node, int dir);
double ICcompact_xValue(ICCOMPACT *c, void *key);
double ICcompact_yValue(ICCOMPACT *c, void *key);
double ICcompact_edgeWeight(ICCOMPACT *c, YGRAPHNODE *from, YGRAPHNODE *to, int dir, double weight, int set);
double ICcompact_edgeWeightByTiles(ICCOMPACT *c, void *from, void *to, int dir, double weight, int set);
void ICcompact_nodeWeight(YGRAPHNODE *node, double weight);
double ICcompact_nodeConstraint(YGRAPHNODE *node);
double ICcompact_nodeExtent(ICCOMPACT *c, YGRAPHNODE *node, int dir);
void ICcompact_addLeftEdge(ICCOMPACT *c, YGRAPHNODE *from, YGRAPHNODE *to, int dir, double weight);
void ICcompact_addLeftEdgeByTiles(ICCOMPACT *c, void *from, void *to, int dir, double weight);
YGRAPHEDGE *ICcompact_add_area_edge(YGRAPH *graph, int r1, int i1, int r2, int i2, double weight);
YGRAPHEDGE *ICcompact_find_area_edge(YGRAPH *graph, int r1, int i1, int r2, int i2);
LEFTEDGE *ICcompact_find_area_ledge(YGRAPH *graph, LEDGESET *ledges, int r1, int i1, int r2, int i2);
int ICcompact_ledge_count(ICCOMPACT *c, int dir);

// ---------------------------------------------------------------- region compaction

// The critical paths of the core area, kept for the area reduction.
struct COREPATHS {
  double xextent, yextent;
  YDECK **xpaths, **ypaths;  // 1-based decks of nodes, source to sink
  int nx, ncritx, ny, ncrity;
};
// Criticality bits of a region's per-layer flag word.
constexpr int CRIT_X_NEAR = 0x01, CRIT_X = 0x04, CRIT_Y_NEAR = 0x08, CRIT_Y = 0x20;

extern ICCOMPACT *compactionG;  // the current compaction
extern int xtracksG, ytracksG;  // the track counts along the critical x and y paths
// Whether a routing layer runs across direction DIR_X (vertical layers) or
// DIR_Y (horizontal ones), and a region's tracks on those layers (0 for a
// row: its tracks run over the cells and do not make it taller).
bool crosses(int layer, int dir);
int region_track_count(const RREGION *r, int dir);

int build_compact_graphs(int mode);
void compact_fixed_area();
void calc_core_area(COREPATHS *paths);
int chip_area_reduction(COREPATHS *paths);
void compact_variable_area();
void compact_init();
[[noreturn]] void compact_end();
RREGION *ynode_to_region(YGRAPHNODE *node);
void output_routing_tiles();
void output_routing_areas(FILE *out);
void xdraw_graph();
void ydraw_graph();
double set_region_cons(int region, int dir);
// Frees every region's routing areas; one record's.
void free_route_areas();
void free_routing_areas(ROUTEAREAS *areas);
// Frees the path decks a core-area record keeps.
void free_core_paths(COREPATHS *paths);
// The node and edge drawing functions handed to the graph library.
void draw_rnode(YGRAPHNODE *node, void *data);
void draw_redge(YGRAPHEDGE *edge, void *data);

