// The technology summary: one compact record derived from the rule store
// once the rules are complete, so that the routing-geometry code indexes
// arrays by routing index instead of searching the store.
//
// Routing index: the routing layers 1..r in layer-id order, then the cut
// layers, then every other layer, so that all n layers have an index 1..n.
// Every vector below is 1-based (Yvector); lengths are internal units.
#pragma once
#include <cstddef>

struct YINTERVAL;

// Flag bits of TechVia::flags.
constexpr int TECHVIA_PSEUDO = 0x4;
constexpr int TECHVIA_NOT_DEFAULT = 0x10;
constexpr int TECHVIA_DEFAULT_CLEARED = 0x20;  // cleared together with setting 0x10
constexpr int TECHVIA_TOP_OF_STACK_ONLY = 0x40;
// Bit of TechVia::flags2.
constexpr int TECHVIA2_NOT_DEFAULT = 0x1;

struct TechRect {
  double x1, y1, x2, y2;
};

// One via whose two layers are known; rectangles relative to its origin.
struct TechVia {
  TechRect lower;
  TechRect cut;
  TechRect upper;
  TechRect lower_enclosure;  // lower rectangle minus the cut, coordinate by coordinate
  TechRect upper_enclosure;
  int lower_index;  // routing index of the via layer with the smaller layer id
  int upper_index;
  int cut_index;    // 0 when the via has no cut rectangle
  int id;           // record id, 1.. in via order
  int flags;        // TECHVIA_*
  unsigned char flags2;
  const char *name;  // the rule store's copy
};

// The forbidden zones of one pair of routing layers.
struct TechZone {
  int upper_index;
  int lower_index;
  double max_upper;     // the largest upper bound of the zones
  YINTERVAL *zones;     // [lower, upper] of each zone, data = the lower index
  TechZone *next;
};

struct TechSummary {
  int num_routing;     // r
  int num_vertical;    // entries of the vertical list
  int num_horizontal;  // entries of the horizontal list
  int num_layers;      // n
  int num_vias;
  int top_of_stack_only;  // 1 when some via is top-of-stack-only
  double probe_step;      // one internal unit
  double mgrid;           // manufacturing grid in internal units, 0 without a grid
  int *direction;         // 1..r: 1 horizontal, 2 vertical, 3 both, 0 none
  int *marks;             // 1..r, cleared: kept by the programs
  int *index_of_layer;    // layer id -> routing index, 1..n
  int *layer_of_index;    // routing index -> layer id, 1..n
  int *type;              // layer id -> layer type, 1..n
  int *cut_via_count;     // cut index -> number of vias, 1..n
  int **pair_cut;         // [i][j], 1..r each: cut index of the via joining i and j
  double *width;
  double *width2;
  double *half_width;
  double *spacing;
  double *spacing2;
  double *half_spacing;
  double *pitch;
  double *min_area;       // null when no routing layer has a minimum area
  double *down_via;       // size of the via to the lower neighbour
  double *up_via;         // size of the via to the higher neighbour
  double *half_down_via;
  double *half_up_via;
  TechZone **zones;       // 1..n by upper routing index, null until a zone exists
  TechVia ***cut_vias;    // cut index -> 1-based vector of cut_via_count[k] vias
  TechVia **vias;         // record id -> via, 1..num_vias
  int *hori_list;         // routing indices of horizontal and both-way layers
  int *vert_pos;          // routing index -> position in the vertical list (0: none)
  int *vert_list;         // vertical, both-way and every other direction
  int *hori_pos;          // routing index -> position in the horizontal list (0: none)
};

extern TechSummary *techG;

// Builds techG from the rule store.  record_size is the size of the caller's
// record (a struct that begins with TechSummary); a smaller size is taken as
// sizeof(TechSummary), since the record sizes of a 64-bit build are larger
// than the 32-bit figures.  With fatal set, configuration errors end the
// program with status 1; otherwise they are warned about.  An earlier
// summary is freed first.  Answers techG.
TechSummary *ICtechno_init(size_t record_size, int fatal);
// Releases techG (null afterwards).
void ICtechno_free();
// The half via size on routing layer index towards layer other.
double ICtechno_via_w2(int index, int other);
// The larger half via size of the layer; with with_width at least its half width.
double ICtechno_max_via_w2(int index, int with_width);
