// Rule repair of finished routing: notch filling (closing each net's metal
// so that gaps narrower than its spacing fill) with the patches that mend
// what the closing left, and the rule test the patches pass.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "planes.h"

// Fill flags.
constexpr int NOTCH_ROUTING_ONLY = 0x8;  // gaps between routing, not between two pins
constexpr int NOTCH_SINGLE_NETS = 0x10;  // each net by itself, not by mega net

// Fills the notches of a net (0: every net; a mega index while mega nets
// are taken whole) on a routing layer (0: every layer the nets use).  dx, dy
// are the amounts each shape grows by, negative for half the net's spacing;
// mode is 0.  A fill of every layer by the default amounts is followed by
// up to five repair passes.  Answers 1 when the last repair pass found the
// filled metal clean (no gap between shapes of one net, no metal narrower
// than the width, no neck between inner corners), else 0.
int notch_fill(int net, int layer, double dx, double dy, int mode, int flags);
// The shrink and write-back of one layer: the second temporary plane, eroded
// where the temporary plane has space, becomes metal of its nets in the
// real plane wherever that is free.  `plane` is the real plane kind;
// `flags` the fill's (NOTCH_ROUTING_ONLY leaves gaps between pins open).
void notch_undersize_process(int plane, int layer, double dx, double dy, int flags);
// 1 when the rectangle can be metal of `net` on the routing layer without
// coming closer than the net's spacing to another net's tile, else 0.
int notch_check_dsn_rule(int layer, YRECT *rect, int net);
// The repair passes' two patchers: each answers 1 when the verifier found a
// violation of its kind (patched or not).
int notch_repair_spacing(int net);
int notch_repair_widths(int net);
// The patches the patchers have laid where the planes had no metal,
// counted up (one over metal already there changes nothing): a fill need
// not run again over planes no patch changed.
extern long notch_patches_laidG;
// Where a net's metal on a routing layer narrows to less than the width
// between two of its inner corners set diagonally apart (a wire end that
// meets a via pad offset along both axes; less than the width along each
// axis, however long the diagonal), a neck the width check of the
// shrunk and regrown metal does not see: the two corners, each with the
// direction (sx, sy) of its empty quadrant.  Of every net, or of `net`.
struct CornerNeck {
  int net, layer;
  double corner[2][4];  // x, y, sx, sy
};
std::vector<CornerNeck> corner_necks(YTILEPLANE **planes, int net);

// ---------------------------------------------------------------- netlist contraction

// The net array as read, kept while the mega nets stand in for it.
extern YNET **orig_netarrayG;
extern int orig_numnetsG;
// Merges every set of net pieces into its mega net; feed pins stay pins
// with `retain_feeds`, else they become metal of the net and leave the
// netlist.  Every net's mega net is checked first: 1 (reported, nothing
// changed) when one has none, else 0.
int contract_netlist(int retain_feeds);
// Unlinks the pins that are keys of `removed` from an instance's or a
// net's pin list, the others kept in order.
void contract_rebuild_instlist(YINST *inst, YHASH *removed);
void contract_rebuild_net(YNET *net, YHASH *removed);
// The index of the mega net whose name cut at its last ':' is `name`, or 0.
int contract_find_mega_name(const char *name);
// An input net by its index: in the kept array once contracted.
inline YNET *input_net(int i) { return orig_netarrayG && (umodeG & UMODE_CONTRACTED) ? orig_netarrayG[i] : netarrayG[i]; }

// ---------------------------------------------------------------- antenna repair

struct RouterViolation;
// Repairs an antenna violation (its rectangle, routing layer rlayer1 and
// net rlayer2): on each driver-to-gate path of the net the last long wire
// before the layer's allowance is cut and the cut bridged through the
// net's highest layer.  A repair that finds no way leaves the planes as
// they were.
void antenna_route_violation(const RouterViolation *v);
// The cut G between the stubs A and B on `layer` bridged through `target`:
// true when done, else the planes are unchanged.
bool antenna_route_geom(int net, const YRECT &a, const YRECT &b, const YRECT &gap, int layer, int target);
// Builds the repair graph of a net and keeps it until the next call: its
// node count, 0 when it has none.
int antenna_keep_graph(int net);

// ---------------------------------------------------------------- clean-up of unconnected routing

// Deletes, for every net the routers route, the routing tiles that its
// pins do not reach (pins, obstacles and keep-ins stay; a net with nothing
// traced keeps all).  With `use_files` the connected sets are mapped hash
// files in a fresh scratch directory, at most a cache limit of them mapped
// at once; both modes delete the same tiles.  1 when the scratch directory
// cannot be made (nothing deleted), else 0.
int clean_unconnected(int use_files);
// The number of files kept mapped for an open-file limit: the limit less
// 10, at most 100, and 2 when that leaves 1 or less.
int clean_unconnected_cache_limit(long open_files);

// Whether a feed pin of the net is reached by its routing from fewer than
// two sides.
bool dangling_net(int net);
// Removes the net's dangling feed pins with the routing stubs that lead to
// them, from the planes and from the netlist.
void dangling_fix_net(int net);

// A read-only pointer-keyed hash table in a file of 64-bit words, mapped on
// demand; written once and private to the process that wrote it.
struct YHASHMAP {
  std::string path;
  int64_t count = 0;          // entries
  void *base = nullptr;       // the mapping, null while unmapped
  size_t bytes = 0;
  int64_t buckets = 0;
  const int64_t *entries = nullptr, *heads = nullptr;
};
// Writes the entries (key, data) to a new file (never over an existing one
// or a link); null when it cannot be written.
YHASHMAP *Yhashmap_init(const std::vector<std::pair<const void *, const void *>> &entries, const char *path);
int Yhashmap_map(YHASHMAP *map);  // 0 mapped, 1 refused or failed
void Yhashmap_unmap(YHASHMAP *map);
int Yhashmap_mapped(const YHASHMAP *map);
void Yhashmap_free(YHASHMAP *map);  // the file stays
// The data of the key in a mapped table, or null.
const void *Yhashmap_find(const YHASHMAP *map, const void *key);
