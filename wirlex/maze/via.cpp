// Via expansion of the maze search and the via rules: a via from a node's
// tile to the tiles of the layer above or below is placed in the temporary
// planes, where the net's region (the overlap of the two tiles) loses every
// via centre that the enclosures, cut rules and enclosure rules forbid; each
// region left becomes a node.  The same-net and different-net stacking
// checks and the length limits at a via trim such a region further.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <unordered_map>
#include <vector>

#include "maze.h"
#include "pins.h"
#include "ydeck.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yquad.h"

int stack_vias_okG;

namespace {

RouterTech *T() { return router_tech(); }

TILEDATA *data_of(YTILE *t) { return static_cast<TILEDATA *>(t->data); }

bool relaxed_search() { return (rmodeG & RMODE_RELAXED_SEARCH) != 0; }
bool proper(const YRECT &r) { return r.x1 < r.x2 && r.y1 < r.y2; }
double area_of(const YRECT &r) { return (r.x2 - r.x1) * (r.y2 - r.y1); }
YRECT intersect(const YRECT &a, const YRECT &b) {
  return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}
YRECT grown(const YRECT &r, double left, double bottom, double right, double top) {
  return {r.x1 - left, r.y1 - bottom, r.x2 + right, r.y2 + top};
}
// The rectangle with `add` added corner by corner (low to low, high to high).
YRECT added(const YRECT &r, const ViaRectangle &add) {
  return {r.x1 + add.x1, r.y1 + add.y1, r.x2 + add.x2, r.y2 + add.y2};
}
// The via centres at which the via rectangle `v` (relative to the centre)
// comes within (gx, gy) of `r`: each side grows by the opposite extent.
YRECT centres_near(const YRECT &r, const ViaRectangle &v, double gx, double gy) {
  return {r.x1 - v.x2 - gx, r.y1 - v.y2 - gy, r.x2 - v.x1 + gx, r.y2 - v.y1 + gy};
}
// What the rectangle `v` sweeps while its centre runs over `r`, grown by (gx, gy).
YRECT swept(const YRECT &r, const ViaRectangle &v, double gx, double gy) {
  return {r.x1 + v.x1 - gx, r.y1 + v.y1 - gy, r.x2 + v.x2 + gx, r.y2 + v.y2 + gy};
}

const ViaRectangle &enclosure_on(const RouterVia *via, int layer) {
  return layer == via->lower ? via->lower_rect : via->upper_rect;
}

SpacingRule *list_of(SpacingRule **lists, int layer) {
  return lists && layer >= 1 && layer <= T()->nlayers ? lists[layer] : nullptr;
}

YTILEPLANE *real_plane(int layer) { return tile_plane(PLANE_REAL, layer); }
// The plane that holds the net's own routing while it is being routed.
YTILEPLANE *route_plane(int layer) { return tile_plane(full_repaint() ? PLANE_REAL : PLANE_REALROUTE, layer); }

// The tiles with data of a plane over an area, with their rectangles.
template <class F>
void for_tiles(YTILEPLANE *plane, YRECT area, F visit) {
  if (!plane || !(area.x1 <= area.x2 && area.y1 <= area.y2)) return;
  YRECT r;
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t))
    if (t->data) {
      Ytile_rect_orient(plane, t, &r);
      visit(t, data_of(t), r);
    }
}

// ---------------------------------------------------------------- tiles walked once per search

// While a search runs the real planes stay as they are, and the windows
// that the blocking rules look at overlap from target to target, via to via
// and node to node.  So each plane is walked once per square cell of a grid
// the first time a window reaches that cell, and every window then takes
// its tiles from the cells it covers, in no set order: only rules whose
// blocking takes centres away, and so does not depend on the order, read
// tiles this way.
// The spacing the table gives a shape's rectangle, kept for the net it was
// looked up for, within one round of searches (SearchWalks::round).
struct SpacingMemo {
  long round = 0;
  int net = 0;
  double sides[4];
};

struct WalkedTile {
  YRECT rect;
  YTILE *tile;
  long i1, j1;  // the first cell the tile is filed in, each way
  mutable SpacingMemo spacing;
};

// Cells indexed directly over a box of them, which grows to take in each
// cell asked for (a search stays within its net's reach).  A window whose
// cells would make the box larger than this is walked on the plane instead:
// free space reaches the plane's limit, and a via tried in the middle of it
// lies far beyond the design.
constexpr double kMostGridCells = 1 << 20;

template <class T>
struct CellGrid {
  long i0 = 0, j0 = 0, ni = 0, nj = 0;
  std::vector<std::vector<T>> cells;
  std::vector<char> filled;

  // The cells (i1, j1) to (i2, j2), those within the box, to be filled
  // again when next asked for; their room goes meanwhile.
  void forget(long i1, long j1, long i2, long j2) {
    i1 = std::max(i1, i0), j1 = std::max(j1, j0), i2 = std::min(i2, i0 + ni - 1), j2 = std::min(j2, j0 + nj - 1);
    for (long j = j1; j <= j2; j++)
      for (long i = i1; i <= i2; i++) {
        const size_t k = static_cast<size_t>((j - j0) * ni + (i - i0));
        filled[k] = 0;
        std::vector<T>().swap(cells[k]);
      }
  }
  // The cell's list, and whether it is to be filled now.
  std::pair<std::vector<T> *, bool> at(long i, long j) {
    if (i < i0 || j < j0 || i >= i0 + ni || j >= j0 + nj) grow(i, j);
    const size_t k = static_cast<size_t>((j - j0) * ni + (i - i0));
    const bool fresh = !filled[k];
    filled[k] = 1;
    return {&cells[k], fresh};
  }
  // Whether the box, grown to take in the cells (i1, j1) to (i2, j2), stays
  // small enough to index directly.
  bool holds(long i1, long j1, long i2, long j2) const {
    const long a0 = ni ? std::min(i0, i1) : i1, a1 = ni ? std::max(i0 + ni, i2 + 1) : i2 + 1;
    const long b0 = nj ? std::min(j0, j1) : j1, b1 = nj ? std::max(j0 + nj, j2 + 1) : j2 + 1;
    return static_cast<double>(a1 - a0) * static_cast<double>(b1 - b0) <= kMostGridCells;
  }
  // Room for (i, j), and half as many cells again beyond the box (at least
  // eight) each way it grows, so that it grows seldom (and out of line, so
  // that `at` stays short).
  [[gnu::noinline]] void grow(long i, long j) {
    long a0 = ni ? std::min(i0, i) : i, b0 = nj ? std::min(j0, j) : j;
    long a1 = ni ? std::max(i0 + ni, i + 1) : i + 1, b1 = nj ? std::max(j0 + nj, j + 1) : j + 1;
    const long wi = std::max(a1 - a0, 16L), wj = std::max(b1 - b0, 16L);
    if (i < i0 || !ni) a0 -= wi / 2;
    if (i >= i0 + ni || !ni) a1 += wi / 2;
    if (j < j0 || !nj) b0 -= wj / 2;
    if (j >= j0 + nj || !nj) b1 += wj / 2;
    std::vector<std::vector<T>> moved(static_cast<size_t>((a1 - a0) * (b1 - b0)));
    std::vector<char> marks(moved.size(), 0);
    for (long y = 0; y < nj; y++)
      for (long x = 0; x < ni; x++) {
        const size_t from = static_cast<size_t>(y * ni + x);
        const size_t to = static_cast<size_t>((y + j0 - b0) * (a1 - a0) + (x + i0 - a0));
        moved[to] = std::move(cells[from]);
        marks[to] = filled[from];
      }
    cells.swap(moved);
    filled.swap(marks);
    i0 = a0, j0 = b0, ni = a1 - a0, nj = b1 - b0;
  }
};

struct PlaneCells {
  YTILEPLANE *plane;
  long stamp;    // the plane's when the cells were last brought up to date
  long journal;  // the number of the plane's next paint then
  double side;   // of a cell
  CellGrid<WalkedTile> cells;
};

// The wide-area store's entries of a layer, which change only with the
// real planes, filed the same way.
struct StoredArea {
  YRECT rect;
  FatEntry *entry;
  long i1, j1;
  mutable SpacingMemo spacing;
};
struct StoreCells {
  YQUADRECT *tree;
  double side;
  CellGrid<StoredArea> cells;
};

// A placement's free via centres by what decides them besides the real
// planes: the net, the two layers, the search modes and the via (with its
// orientation), the area, and the obstacle set's areas near it on the two
// layers (hashed two ways).  Kept while the real planes are
// (via_walks_keep), as long as their tiles stay.
struct PlacementKey {
  int net, y, z, modes;
  const RouterVia *via;
  YRECT b;
  uint64_t obstacles[2];
  bool operator==(const PlacementKey &o) const;
};
uint64_t bits_of(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}
// The same rectangle to the bit: the memos' keys are areas computed the
// same way each time.
bool same_area(const YRECT &a, const YRECT &b) { return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2; }
bool PlacementKey::operator==(const PlacementKey &o) const {
  return net == o.net && y == o.y && z == o.z && modes == o.modes && via == o.via && same_area(b, o.b) &&
         obstacles[0] == o.obstacles[0] && obstacles[1] == o.obstacles[1];
}
// The hash `h` with the words mixed in, one after the other.
uint64_t mixed(uint64_t h, std::initializer_list<uint64_t> words) {
  for (uint64_t v : words) {
    h = (h ^ v) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  return h;
}
struct PlacementHash {
  size_t operator()(const PlacementKey &k) const {
    return static_cast<size_t>(
        mixed(k.obstacles[0], {uint64_t(k.net), uint64_t(k.y) << 8 | uint64_t(k.z) << 16 | uint64_t(k.modes) << 24,
                               uint64_t(reinterpret_cast<uintptr_t>(k.via)), bits_of(k.b.x1), bits_of(k.b.y1),
                               bits_of(k.b.x2), bits_of(k.b.y2)}));
  }
};
// Whether the via fits in the area, and its free regions there.
struct Placement {
  bool fits;
  std::vector<YRECT> regions;
};
using PlacementMemo = std::unordered_map<PlacementKey, Placement, PlacementHash>;
// A memo this large is started again.
constexpr size_t kMostPlacements = 1 << 16;
// Where few placements come again (simple rules, few layers) the memo costs
// more than it saves: over each stretch of this many lookups it is judged,
// and one that found less than half rests for eight stretches.
constexpr long kPlacementStretch = 1 << 16;
struct PlacementUse {
  long looked = 0, found = 0;  // within the stretch
  long resting = 0;            // placements left to make without the memo
};

// The placements of the search in hand, filed by their key's hash in a
// table of fixed size (a later placement takes the slot of another), their
// regions in one list: the nodes filed under one tile place the same vias
// over the same areas, and a lookup that allocates nothing costs less than
// the placements found again save.
struct SearchPlacement {
  PlacementKey key;
  long search = 0;  // the search it was found in
  bool fits;
  uint32_t first, count;  // its regions in the table's items
};

// A search's own table: entries filed in a fixed number of slots (a later
// entry takes the slot of another), their items in one list; the next
// search, or one whose items grow past `kMostItems`, starts it again.
template <class Slot, class Item, size_t kSlots, size_t kMostItems>
struct SearchTable {
  long search = 1;
  std::vector<Slot> slots;
  std::vector<Item> items;

  Slot &slot(uint64_t hash) {
    if (slots.empty()) slots.resize(kSlots);
    return slots[hash & (kSlots - 1)];
  }
  // Room for `count` more items, the table started again where they would
  // not fit.
  void make_room(size_t count) {
    if (items.size() + count > kMostItems) restart();
  }
  void restart() {
    search++;
    items.clear();
  }
};
using SearchPlacements = SearchTable<SearchPlacement, YRECT, 1 << 12, 1 << 16>;

struct SearchWalks {
  bool active = false;  // while a node's vias are placed in a search
  bool kept = false;    // the spacing memos and placements outlive a search (via_walks_keep)
  std::vector<PlaneCells> planes;
  size_t last_plane = 0;  // the one plane_cells found last
  std::vector<StoreCells> stores;
  PlacementMemo placements;
  PlacementUse use;
  SearchPlacements searched;  // while the real planes are not kept
  // The searched net's spacing by layer (NaN: not looked up yet).
  int spacing_net = 0;
  std::vector<double> spacings;
  std::vector<long> real_stamps;  // by layer, those of the real planes the placements were found in
  // By layer, within one search: the widest enclosure, each way, of the
  // vias with metal on the layer (x < 0: not looked up yet).
  std::vector<std::pair<double, double>> enclosure_reach;
  // The spacing memos of the round of searches in hand: each search's own,
  // unless the caller keeps the real planes (via_walks_keep).
  long round = 1;
};

SearchWalks search_walksG;

// The tiles of a contour plane over an area with their rectangles, in the
// plane's walk order.  The nodes filed under one tile look for vias over
// the same area, so the walks of a search are filed by plane, area and the
// plane's tile stamp in a table of fixed size (a later walk takes the slot
// of another), their tiles in one list.
struct ContourWalk {
  YTILEPLANE *plane;
  long stamp;
  YRECT area;
  long search = 0;  // the search it was made in
  uint32_t first, count;  // its tiles in the table's items
};
struct ContourTile {
  YRECT rect;
  YTILE *tile;
  bool reached;  // found in the search's visited table, where it stays till the search ends
};
struct ContourWalks {
  SearchTable<ContourWalk, ContourTile, 1 << 10, 1 << 16> filed;
  std::vector<ContourTile> loose;  // a walk made outside a search
};
ContourWalks contour_walksG;

// The net's spacing on a routing layer: within a search, where every
// placement asks it of the layers it touches, looked up once.
double net_spacing(int layer, int net) {
  SearchWalks &w = search_walksG;
  if (!w.active || !mz_searchG.visited || layer < 1 || layer > T()->nlayers) return common_spacing(layer, net, 0);
  if (w.spacings.empty() || w.spacing_net != net) {
    w.spacings.assign(static_cast<size_t>(T()->nlayers) + 1, std::nan(""));
    w.spacing_net = net;
  }
  double &v = w.spacings[static_cast<size_t>(layer)];
  if (std::isnan(v)) v = common_spacing(layer, net, 0);
  return v;
}

// A window this many cells across, or more, is walked on the plane itself.
constexpr long kMostCells = 16;

// The tiles a walk over `window` meets: those whose inside meets the
// window's, a side of zero length counting as one unit in the last place.
YRECT walked_window(YRECT window) {
  if (window.x1 == window.x2) window.x2 = std::nextafter(window.x1, MAZE_INF);
  if (window.y1 == window.y2) window.y2 = std::nextafter(window.y1, MAZE_INF);
  return window;
}

bool meets(const YRECT &t, const YRECT &w) { return t.x1 < w.x2 && t.x2 > w.x1 && t.y1 < w.y2 && t.y2 > w.y1; }

long cell_of(double v, double side) { return static_cast<long>(std::floor(v / side)); }

// The cells a tile is filed in, each way: those it comes within a unit of.
void filed_range(const YRECT &r, double s, long &i1, long &i2, long &j1, long &j2) {
  i1 = cell_of(r.x1 - 1, s), i2 = cell_of(r.x2 + 1, s), j1 = cell_of(r.y1 - 1, s), j2 = cell_of(r.y2 + 1, s);
}

// Files in `at` every tile that comes within a unit of cell (i, j).  Out of
// line: nearly every cell asked for is filed already, and the short way
// back then costs a few instructions, not this walk's frame.
[[gnu::noinline]] const std::vector<WalkedTile> &file_cell(PlaneCells &c, std::vector<WalkedTile> *at, long i, long j) {
  const double s = c.side;
  YRECT area = {i * s - 2, j * s - 2, (i + 1) * s + 2, (j + 1) * s + 2}, r;
  // Gathered apart and kept at their own size: the cells of every plane
  // are kept all run, and a list grown by doubling holds twice its room.
  static std::vector<WalkedTile> gathered;
  gathered.clear();
  for (YTILE *t = Ytile_enumerate(c.plane, &area, nullptr); t; t = Ytile_enumerate(c.plane, &area, t)) {
    if (!t->data) continue;
    Ytile_rect_orient(c.plane, t, &r);
    long i1, i2, j1, j2;
    filed_range(r, s, i1, i2, j1, j2);
    if (i < i1 || i > i2 || j < j1 || j > j2) continue;
    gathered.push_back({r, t, i1, j1, {}});
  }
  at->assign(gathered.begin(), gathered.end());
  return *at;
}

// The tiles filed in one cell: every tile that comes within a unit of it.
[[gnu::always_inline]] inline const std::vector<WalkedTile> &cell_tiles(PlaneCells &c, long i, long j) {
  auto [at, fresh] = c.cells.at(i, j);
  return fresh ? file_cell(c, at, i, j) : *at;
}

// A cell a few windows of a via's rules across.
double cell_side() { return std::max(1.0, 8 * T()->pitch[1]); }

// Brings the cells up to date with the plane's paints since they were.  A
// paint changes only the tiles that meet or touch its area and the tiles
// they join, and every tile so changed lies, after all the paints, within
// the area of one of them or within a tile that touches it: the cells of
// those are filed again.  Where the journal no longer holds the paints, all
// are.
void follow_paints(PlaneCells &c) {
  const long stamp = Ytile_tiles_stamp(c.plane);
  if (c.stamp == stamp) return;
  const YRECT *painted = nullptr;
  const long n = Ytile_journal_since(c.plane, c.journal, &painted);
  CellGrid<WalkedTile> &g = c.cells;
  bool whole = n < 0;
  long i1, i2, j1, j2;
  for (long k = 0; k < n && !whole; k++) {
    filed_range(painted[k], c.side, i1, i2, j1, j2);
    whole = i1 <= g.i0 && j1 <= g.j0 && i2 >= g.i0 + g.ni - 1 && j2 >= g.j0 + g.nj - 1;
    if (whole) break;
    g.forget(i1, j1, i2, j2);
    YRECT near = grown(painted[k], 1, 1, 1, 1), r;
    for (YTILE *t = Ytile_enumerate(c.plane, &near, nullptr); t; t = Ytile_enumerate(c.plane, &near, t))
      if (t->data) {
        Ytile_rect_orient(c.plane, t, &r);
        filed_range(r, c.side, i1, i2, j1, j2);
        g.forget(i1, j1, i2, j2);
      }
  }
  if (whole) c = {c.plane, stamp, 0, cell_side(), {}};
  c.stamp = stamp;
  c.journal = Ytile_journal_start(c.plane);
}

// The plane's cells, brought up to date with its paints.
PlaneCells &plane_cells(YTILEPLANE *plane) {
  std::vector<PlaneCells> &planes = search_walksG.planes;
  size_t &last = search_walksG.last_plane;
  if (last < planes.size() && planes[last].plane == plane) {
    follow_paints(planes[last]);
    return planes[last];
  }
  for (size_t k = 0; k < planes.size(); k++)
    if (planes[k].plane == plane) {
      last = k;
      follow_paints(planes[k]);
      return planes[k];
    }
  search_walksG.planes.push_back({plane, Ytile_tiles_stamp(plane), Ytile_journal_start(plane), cell_side(), {}});
  return search_walksG.planes.back();
}

// The window's cells, each way; false when the window is walked whole.
bool window_cells(const YRECT &w, double s, long &i1, long &i2, long &j1, long &j2) {
  const double far = kMostCells * s;
  if (!(w.x1 > -MAZE_INF && w.y1 > -MAZE_INF && w.x2 < MAZE_INF && w.y2 < MAZE_INF) || w.x2 - w.x1 >= far ||
      w.y2 - w.y1 >= far)
    return false;
  i1 = cell_of(w.x1, s), i2 = cell_of(w.x2, s), j1 = cell_of(w.y1, s), j2 = cell_of(w.y2, s);
  return true;
}

// The stored areas filed in one cell: every one that comes within a unit
// of it (the store's windows take their borders in).
const std::vector<StoredArea> &store_cell(StoreCells &c, long i, long j) {
  auto [at, fresh] = c.cells.at(i, j);
  if (!fresh) return *at;
  const double s = c.side;
  const YRECT area = {i * s - 2, j * s - 2, (i + 1) * s + 2, (j + 1) * s + 2};
  for (void *v = Yquadrect_enumerate(c.tree, &area, 1); v; v = Yquadrect_enumerate(c.tree, &area, 0)) {
    auto *e = static_cast<FatEntry *>(v);
    const YRECT &r = e->rect;
    long i1 = cell_of(r.x1 - 1, s), i2 = cell_of(r.x2 + 1, s), j1 = cell_of(r.y1 - 1, s), j2 = cell_of(r.y2 + 1, s);
    if (i < i1 || i > i2 || j < j1 || j > j2) continue;
    at->push_back({r, e, i1, j1, {}});
  }
  return *at;
}

// The entries of a wide-area store meeting `window` (borders included), in
// no set order, each with its spacing memo (null where none is kept).
template <class F>
void for_stored_any_order(YQUADRECT *tree, const YRECT &window, F visit) {
  const YRECT w = {std::min(window.x1, window.x2), std::min(window.y1, window.y2), std::max(window.x1, window.x2),
                   std::max(window.y1, window.y2)};
  auto walk_tree = [&] {
    for (void *v = Yquadrect_enumerate(tree, &w, 1); v; v = Yquadrect_enumerate(tree, &w, 0))
      visit(static_cast<FatEntry *>(v), nullptr);
  };
  long i1, i2, j1, j2;
  if (!search_walksG.active || !mz_searchG.visited || !window_cells(w, cell_side(), i1, i2, j1, j2)) return walk_tree();
  StoreCells *c = nullptr;
  for (StoreCells &k : search_walksG.stores)
    if (k.tree == tree) c = &k;
  if (!c) c = &search_walksG.stores.emplace_back(StoreCells{tree, cell_side(), {}});
  if (!c->cells.holds(i1, j1, i2, j2)) return walk_tree();
  for (long j = j1; j <= j2; j++)
    for (long i = i1; i <= i2; i++)
      for (const StoredArea &a : store_cell(*c, i, j)) {
        const YRECT &r = a.rect;
        // An area filed in several of the window's cells is met in the first.
        if (std::max(a.i1, i1) == i && std::max(a.j1, j1) == j && r.x1 <= w.x2 && r.x2 >= w.x1 && r.y1 <= w.y2 &&
            r.y2 >= w.y1)
          visit(a.entry, &a.spacing);
      }
}

// The tiles with data of a plane over `window`, in no set order, each with
// its spacing memo (null where none is kept).
template <class F>
void for_tiles_any_order(YTILEPLANE *plane, const YRECT &window, F visit) {
  if (!plane || !(window.x1 <= window.x2 && window.y1 <= window.y2)) return;
  auto unkept = [&](YTILE *t, TILEDATA *d, const YRECT &r) { visit(t, d, r, nullptr); };
  if (!search_walksG.active || !mz_searchG.visited) return for_tiles(plane, window, unkept);
  const YRECT w = walked_window(window);
  PlaneCells &c = plane_cells(plane);
  long i1, i2, j1, j2;
  if (!window_cells(w, c.side, i1, i2, j1, j2) || !c.cells.holds(i1, j1, i2, j2))
    return for_tiles(plane, window, unkept);
  for (long j = j1; j <= j2; j++)
    for (long i = i1; i <= i2; i++)
      for (const WalkedTile &t : cell_tiles(c, i, j))
        // A tile filed in several of the window's cells is met in the first.
        if (meets(t.rect, w) && std::max(t.i1, i1) == i && std::max(t.j1, j1) == j)
          visit(t.tile, data_of(t.tile), t.rect, &t.spacing);
}

// ---------------------------------------------------------------- windows walked once per search

// The vias of a layer pair are placed over the same overlaps, each looking
// at the tiles of a layer within a window that its enclosure sets.  The
// tiles (and wide areas) of the widest such window are gathered once per
// search, and each via's window takes those of them that it meets: the
// set its own walk would meet, in another order.
struct WindowWalk {
  const void *source;  // the plane or the wide-area store
  long stamp;
  YRECT window;
  long search = 0;
  uint32_t first, count;
};
struct WindowItem {
  YRECT rect;
  void *item;  // the tile or the wide area
  SpacingMemo *spacing;
};
using WindowWalks = SearchTable<WindowWalk, WindowItem, 1 << 12, 1 << 16>;
WindowWalks tile_windowsG, store_windowsG;

bool inside(const YRECT &a, const YRECT &b) { return a.x1 >= b.x1 && a.y1 >= b.y1 && a.x2 <= b.x2 && a.y2 <= b.y2; }

// The items gathered over `widest` from `source` (by `gather(push)`), filed
// for the search.
template <class G>
std::span<const WindowItem> window_items(WindowWalks &w, const void *source, long stamp, const YRECT &widest, G gather) {
  WindowWalk &slot = w.slot(mixed(reinterpret_cast<uintptr_t>(source), {uint64_t(stamp), bits_of(widest.x1),
                                                                           bits_of(widest.y1), bits_of(widest.x2),
                                                                           bits_of(widest.y2)}));
  if (!(slot.search == w.search && slot.source == source && slot.stamp == stamp && same_area(slot.window, widest))) {
    w.make_room(1);
    const size_t first = w.items.size();
    gather([&w](const WindowItem &i) { w.items.push_back(i); });
    slot = {source, stamp, widest, w.search, static_cast<uint32_t>(first), static_cast<uint32_t>(w.items.size() - first)};
  }
  return {w.items.data() + slot.first, slot.count};
}

bool walks_filed() { return search_walksG.active && mz_searchG.visited; }

// The tiles with data of a plane over `window`, in no set order, each with
// its spacing memo (null where none is kept): within a search, those of
// the tiles over `widest` (which holds the window) that meet it.
template <class F>
void for_tiles_within(YTILEPLANE *plane, const YRECT &widest, const YRECT &window, F visit) {
  if (!plane || !walks_filed() || !proper(window) || !inside(window, widest))
    return for_tiles_any_order(plane, window, visit);
  const auto items = window_items(tile_windowsG, plane, Ytile_tiles_stamp(plane), widest, [&](auto push) {
    for_tiles_any_order(plane, widest, [&](YTILE *t, TILEDATA *, const YRECT &r, SpacingMemo *memo) { push({r, t, memo}); });
  });
  for (const WindowItem &i : items)
    if (meets(i.rect, window)) {
      auto *t = static_cast<YTILE *>(i.item);
      visit(t, data_of(t), i.rect, i.spacing);
    }
}

// The same for the entries of a wide-area store (borders included).
template <class F>
void for_stored_within(YQUADRECT *tree, const YRECT &widest, const YRECT &window, F visit) {
  if (!walks_filed() || !proper(window) || !inside(window, widest)) return for_stored_any_order(tree, window, visit);
  const auto items = window_items(store_windowsG, tree, 0, widest, [&](auto push) {
    for_stored_any_order(tree, widest, [&](FatEntry *f, SpacingMemo *memo) { push({f->rect, f, memo}); });
  });
  for (const WindowItem &i : items) {
    const YRECT &r = i.rect;
    if (r.x1 <= window.x2 && r.x2 >= window.x1 && r.y1 <= window.y2 && r.y2 >= window.y1)
      visit(static_cast<FatEntry *>(i.item), i.spacing);
  }
}

// The widest enclosure, each way, of the vias with metal on a routing layer.
std::pair<double, double> enclosure_reach(int layer) {
  RouterTech *t = T();
  auto &reach = search_walksG.enclosure_reach;
  if (reach.size() != static_cast<size_t>(t->nlayers) + 1) reach.assign(static_cast<size_t>(t->nlayers) + 1, {-1, -1});
  auto &r = reach[static_cast<size_t>(layer)];
  if (r.first >= 0) return r;
  r = {0, 0};
  auto take = [&](RouterVia ***lists, int *counts) {
    if (!lists || !counts || counts[layer] < 1) return;
    for (int i = 1; i <= counts[layer]; i++)
      if (const RouterVia *v = lists[layer][i]) {
        const ViaRectangle &e = enclosure_on(v, layer);
        r = {std::max(r.first, e.x2 - e.x1), std::max(r.second, e.y2 - e.y1)};
      }
  };
  take(t->up_vias, t->up_via_count);
  take(t->down_vias, t->down_via_count);
  return r;
}

}  // namespace

void via_walks_reset() {
  // The planes' cells outlive the search, brought up to date with the
  // paints when next used; those of a plane no longer in use go.
  if (!search_walksG.kept) search_walksG.round++;
  search_walksG.searched.restart();
  contour_walksG.filed.restart();
  tile_windowsG.restart();
  store_windowsG.restart();
  search_walksG.enclosure_reach.clear();
  search_walksG.spacings.clear();
  std::erase_if(search_walksG.planes, [](const PlaneCells &c) {
    for (int l = 1; l <= T()->nlayers; l++)
      if (real_plane(l) == c.plane) return false;
    return true;
  });
  search_walksG.stores.clear();
  // The placements go with any change of the real planes.
  std::vector<long> stamps(static_cast<size_t>(T()->nlayers) + 1, 0);
  for (int l = 1; l <= T()->nlayers; l++)
    if (YTILEPLANE *p = real_plane(l)) stamps[static_cast<size_t>(l)] = Ytile_tiles_stamp(p);
  if (stamps != search_walksG.real_stamps) search_walksG.placements.clear();
  search_walksG.real_stamps = std::move(stamps);
}

void via_walks_keep(int on) {
  search_walksG.kept = on != 0;
  search_walksG.round++;
  if (!on) search_walksG.planes.clear();
  search_walksG.placements.clear();
  search_walksG.use = {};
  search_walksG.real_stamps.clear();
}

long via_walks_cells() {
  long n = 0;
  for (const PlaneCells &c : search_walksG.planes) n += c.cells.ni * c.cells.nj;
  for (const StoreCells &c : search_walksG.stores) n += c.cells.ni * c.cells.nj;
  return n;
}

namespace {

// ---------------------------------------------------------------- the temporary planes

std::vector<int> tmp_usedG;  // layers whose temporary planes hold something

void mark_used(int layer) {
  if (std::find(tmp_usedG.begin(), tmp_usedG.end(), layer) == tmp_usedG.end()) tmp_usedG.push_back(layer);
}

void clear_temp_planes() {
  for (int layer : tmp_usedG)
    if (YTILEPLANE *p = tile_plane(PLANE_TEMP, layer)) Ytile_empty(p);
  tmp_usedG.clear();
}

// ---------------------------------------------------------------- free via centres

// The via centres still free for the net on one layer: disjoint rectangles.
// Blocking only ever takes centres away, but for the stacking rules' give
// backs, so a set of rectangles does what painting a plane would, without
// the cost of splitting its tiles.
struct FreeCentres {
  std::vector<YRECT> pieces;

  void remove(const YRECT &cut) {
    if (!proper(cut)) return;
    // Pieces split by the cut leave their parts at the end, past the ones
    // still to be looked at.
    size_t n = pieces.size();
    for (size_t i = 0; i < n;) {
      YRECT r = pieces[i];
      if (!(cut.x1 < r.x2 && r.x1 < cut.x2 && cut.y1 < r.y2 && r.y1 < cut.y2)) {
        i++;
        continue;
      }
      pieces[i] = pieces[n - 1];
      pieces[n - 1] = pieces.back();
      pieces.pop_back();
      n--;
      double y1 = std::max(r.y1, cut.y1), y2 = std::min(r.y2, cut.y2);
      if (r.y1 < cut.y1) pieces.push_back({r.x1, r.y1, r.x2, cut.y1});
      if (cut.y2 < r.y2) pieces.push_back({r.x1, cut.y2, r.x2, r.y2});
      if (r.x1 < cut.x1) pieces.push_back({r.x1, y1, cut.x1, y2});
      if (cut.x2 < r.x2) pieces.push_back({cut.x2, y1, r.x2, y2});
    }
  }
  void add(const YRECT &r) {
    if (!proper(r)) return;
    remove(r);
    pieces.push_back(r);
  }
  // Whether every point of r is free.
  bool holds(const YRECT &r) const {
    FreeCentres rest;
    rest.pieces.push_back(r);
    for (const YRECT &p : pieces) {
      rest.remove(p);
      if (rest.pieces.empty()) return true;
    }
    return rest.pieces.empty();
  }
};

// The centres free on the two layers of a via placement; a blocked area of
// any other layer changes neither.
struct ViaCentres {
  int y, z;
  FreeCentres on_y, on_z;
  std::vector<YRECT> z_blocks;  // blocked on z before the centres reach it

  void block(int layer, const YRECT &r) {
    if (layer == y)
      on_y.remove(r);
    else if (layer == z && proper(r))
      z_blocks.push_back(r);
  }
};

// The canonical pieces of a set of rectangles within `b` (the maximal strips a
// merged tile plane holds), in the plane's walk order.
void merged_within(const std::vector<YRECT> &pieces, const YRECT &b, std::vector<YRECT> &out) {
  // One rectangle is a single strip.
  if (pieces.size() == 1) {
    out.clear();
    if (YRECT r = intersect(pieces[0], b); proper(r)) out.push_back(r);
    return;
  }
  Ytile_walked_strips(pieces.data(), static_cast<long>(pieces.size()), &b, out);
}

// The largest piece (by area, the first on a tie) of what a carve left.
YRECT largest_piece(YTILEPLANE *plane, YRECT area) {
  YRECT best = {0, 0, 0, 0}, r;
  double most = 0;
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    if (!t->data) continue;
    Ytile_rect(t, &r);
    if (area_of(r) > most) most = area_of(r), best = r;
  }
  return best;
}

// The plane every carve paints, emptied for each region: a fresh plane
// costs more than the carve.
YTILEPLANE *carve_plane() {
  static YTILEPLANE *plane = _Ytile_init(nullptr, 0, 20, 0);
  Ytile_empty(plane);
  return plane;
}

void carve(ViaRegion *c, YRECT f) {
  if (!c->plane) {
    c->plane = carve_plane();
    Ytile_add(c->plane, &c->region, reinterpret_cast<void *>(1));
  }
  Ytile_add(c->plane, &f, nullptr);
}

// ---------------------------------------------------------------- blocking

// The rectangle with x and y exchanged.
YRECT across(const YRECT &r) { return {r.y1, r.x1, r.y2, r.x2}; }

// Where a via's enclosure lies beside a thin shape of the net, the two join
// into metal wider than either, and the spacing table may ask more of that
// metal than of the enclosure or the shape.  The rule of one way of joining
// (side by side along x; the other way is the same with x and y exchanged):
// the least width `w` at which the joined metal asks more than the layer's
// ordinary spacing, and the `spacing` it asks there at most; none where the
// enclosure is too narrow across for any such width.
struct JoinedRule {
  double w = 0, spacing = 0;
  bool any = false;
};

JoinedRule joined_rule(int layer, int net, double ex, double ey) {
  RouterTech *t = T();
  JoinedRule rule;
  const LayerSpacing *s = t->spacing_rec ? t->spacing_rec[layer] : nullptr;
  if (!s || !s->table || s->rows < 2 || !s->row_width || (t->fixed_spacing_on && t->fixed_spacing_on[layer]) ||
      (net >= 1 && net <= numnetsG && netarrayG[net] && (netarrayG[net]->flags & 0x4)))
    return rule;
  const double base = net_spacing(layer, net), eps = t->eps;
  for (int k = 2; k <= s->rows; k++) {
    const double w = s->row_width[k];
    if (w > ey + eps) break;
    // Joined to a shape narrower than w, the metal runs at most the
    // enclosure and w along x, and the enclosure's height along y.
    const double run = std::max(ex + w, ey);
    const double asked = std::max(spacing_table_lookup(layer, w, run), spacing_table_lookup(layer, ey, run));
    if (asked > base + eps) return {w, asked, true};
  }
  return rule;
}

// The via centres at which the enclosure `e`, joined side by side along x
// with the net's thin shape `o`, makes metal at least rule.w wide both ways
// that comes within rule.spacing of another net's shape `r`.  The joined
// metal is the span of the two along x over their common height; of it only
// the part within rule.w of the enclosure is new, the rest lies in `o`.
void block_joined_along_x(const ViaRectangle &e, const YRECT &o, const YRECT &r, const JoinedRule &rule, double eps,
                          bool exchanged, FreeCentres &free) {
  const double w = rule.w, s = rule.spacing;
  const double ex = e.x2 - e.x1, ey = e.y2 - e.y1, ox = o.x2 - o.x1, oy = o.y2 - o.y1;
  if (ey < w - eps || oy < w - eps || ox >= w - eps) return;
  if (o.y2 <= r.y1 - s || o.y1 >= r.y2 + s) return;
  // Heights: the common height at least w, within the spacing of r.
  const double y1 = std::max(o.y1 + w - e.y2 - eps, r.y1 - s - e.y2 + eps);
  const double y2 = std::min(o.y2 - w - e.y1 + eps, r.y2 + s - e.y1 - eps);
  if (!(y1 < y2)) return;
  // Along x: within the spacing of r, the joined metal reaching w further
  // where o runs on towards r; touching o; and spanning at least w.
  const double near1 = (o.x2 > r.x1 - s ? r.x1 - s - e.x2 - w : r.x1 - s - e.x2) + eps;
  const double near2 = (o.x1 < r.x2 + s ? r.x2 + s - e.x1 + w : r.x2 + s - e.x1) - eps;
  double x1 = std::max(near1, o.x1 - e.x2), x2 = std::min(near2, o.x2 - e.x1);
  if (!(x1 < x2)) return;
  auto take = [&](double a1, double a2) {
    if (!(a1 < a2)) return;
    const YRECT cut = {a1, y1, a2, y2};
    free.remove(exchanged ? across(cut) : cut);
  };
  if (ex >= w - eps) return take(x1, x2);
  // Over o the two span less than w.
  const double narrow1 = o.x2 - e.x1 - w + eps, narrow2 = o.x1 + w - e.x2 - eps;
  if (!(narrow1 < narrow2)) return take(x1, x2);
  take(x1, std::min(x2, narrow1));
  take(std::max(x1, narrow2), x2);
}

// The net's metal over o's width along x: o run on along y through the
// net's shapes that span that width (a tile plane cuts one shape into
// strips wherever its width changes).
YRECT run_on_along_y(YRECT o, const std::vector<YRECT> &own, double eps) {
  for (bool grew = true; grew;) {
    grew = false;
    for (const YRECT &p : own)
      if (p.x1 <= o.x1 + eps && p.x2 >= o.x2 - eps && p.y1 <= o.y2 + eps && p.y2 >= o.y1 - eps &&
          (p.y1 < o.y1 || p.y2 > o.y2)) {
        o.y1 = std::min(o.y1, p.y1), o.y2 = std::max(o.y2, p.y2);
        grew = true;
      }
  }
  return o;
}

// The via centres at which the enclosure `e` on `layer`, joined with the
// net's own thin shapes `own`, makes metal too close to another net's
// shapes for the width the two take together.
void block_joined_metal(int layer, const YRECT &b, int net, const ViaRectangle &e, const JoinedRule &along_x,
                        const JoinedRule &along_y, const std::vector<YRECT> &own, FreeCentres &free) {
  const double eps = T()->eps;
  const double reach = std::max(along_x.any ? along_x.w + along_x.spacing : 0, along_y.any ? along_y.w + along_y.spacing : 0);
  const YRECT area = grown(b, reach - e.x1, reach - e.y1, reach + e.x2, reach + e.y2);
  const ViaRectangle turned = {e.y1, e.x1, e.y2, e.x2};
  // Each shape of the net as a column (joined along x) and as a row
  // (joined along y, turned).
  static std::vector<YRECT> columns, rows, turned_own;
  columns.clear(), rows.clear(), turned_own.clear();
  for (const YRECT &o : own) turned_own.push_back(across(o));
  for (size_t i = 0; i < own.size(); i++) {
    if (along_x.any) columns.push_back(run_on_along_y(own[i], own, eps));
    if (along_y.any) rows.push_back(run_on_along_y(turned_own[i], turned_own, eps));
  }
  const bool errors = design_error_search();
  for_tiles_any_order(real_plane(layer), area, [&](YTILE *, TILEDATA *d, const YRECT &r, SpacingMemo *) {
    if (free.pieces.empty() || same_or_equivalent_net(d->net, net) || (d->flags & (TD_OBS | TD_KEEPIN)) ||
        d->flags == TD_RIPUP || (errors && d->flags <= 0x3f && !net_fixed(d->net)))
      return;
    for (const YRECT &o : columns) block_joined_along_x(e, o, r, along_x, eps, false, free);
    for (const YRECT &o : rows) block_joined_along_x(turned, o, across(r), along_y, eps, true, free);
  });
}

// The via centres at which the via's enclosure `e` on `layer` comes too close
// to another net's shapes are no longer free.
void block_enclosure(int layer, const YRECT &b, int net, const ViaRectangle &e, FreeCentres &free) {
  RouterTech *t = T();
  double s = net_spacing(layer, net), eps = t->eps;
  double ex = e.x2 - e.x1, ey = e.y2 - e.y1;
  YRECT area = grown(b, 2 * s + ex, 2 * s + ey, 2 * s + ex, 2 * s + ey);
  // The window of the widest via on the layer, which the other vias' lie in.
  YRECT widest = area;
  if (layer >= 1 && layer <= t->nrouting) {
    const auto [wx, wy] = enclosure_reach(layer);
    widest = grown(b, 2 * s + wx, 2 * s + wy, 2 * s + wx, 2 * s + wy);
  }
  bool relaxed = relaxed_search(), errors = design_error_search();
  // Within a search the planes stay as they are: a shape's spacing is
  // looked up once for the net.
  auto spaced = [&](const YRECT &r, SpacingMemo *memo) {
    double own[4], *sp = memo ? memo->sides : own;
    if (!memo || memo->round != search_walksG.round || memo->net != net) {
      YRECT measured = r;
      spacing_table_rect(&measured, layer, net, sp, 0);
      if (memo) memo->round = search_walksG.round, memo->net = net;
    }
    free.remove(grown(r, sp[0] + e.x2 - eps, sp[1] + e.y2 - eps, sp[2] - e.x1 - eps, sp[3] - e.y1 - eps));
  };
  // The net's own metal the enclosure may join, where the joined metal may
  // ask more than the ordinary spacing; kept with its room from placement
  // to placement.
  // The rules are looked up at the first such shape met.
  JoinedRule along_x, along_y;
  int joins = -1;
  static std::vector<YRECT> own;
  own.clear();
  // Once no centre is left, the shapes still to come can take none away.
  for_tiles_within(real_plane(layer), widest, area, [&](YTILE *, TILEDATA *d, const YRECT &r, SpacingMemo *memo) {
    if (free.pieces.empty()) return;
    if (same_or_equivalent_net(d->net, net)) {
      if (joins < 0) {
        along_x = joined_rule(layer, net, ex, ey), along_y = joined_rule(layer, net, ey, ex);
        joins = along_x.any || along_y.any;
      }
      if (joins && (d->flags & 0xff) < TD_OBS) own.push_back(r);
      return;
    }
    // Other nets' metal may be crossed where the crossing can be resolved,
    // but fixed routing never moves.
    if (errors && d->flags <= 0x3f && !net_fixed(d->net)) return;
    if (d->flags & (TD_OBS | TD_KEEPIN))
      free.remove(grown(r, e.x2 - eps, e.y2 - eps, -e.x1 - eps, -e.y1 - eps));
    else if (d->flags == TD_RIPUP)
      free.remove(grown(r, (s + e.x2) / 2 - eps, (s + e.y2) / 2 - eps, (s - e.x1) / 2 - eps, (s - e.y1) / 2 - eps));
    else
      spaced(r, memo);
    if (relaxed && d->flags <= 0x3f) free.remove(r);
  });
  if (free.pieces.empty()) return;
  // The areas of an obstacle set that keeps the metal out block as obstacles.
  if (illegalG && illegalG->metal && illegalG->planes && layer <= t->nrouting && illegalG->planes[layer]) {
    YTILEPLANE *p = illegalG->planes[layer];
    for (YTILE *tile = Ytile_enumerate(p, &area, nullptr); tile; tile = Ytile_enumerate(p, &area, tile))
      if (tile->data) {
        YRECT r;
        Ytile_rect(tile, &r);
        free.remove(grown(r, e.x2 - eps, e.y2 - eps, -e.x1 - eps, -e.y1 - eps));
      }
  }
  if (fatG && fatG->wires && layer <= t->nrouting && fatG->wires[layer])
    for_stored_within(fatG->wires[layer], widest, area, [&](FatEntry *f, SpacingMemo *memo) {
      if (!f->data || same_or_equivalent_net(f->data->net, net) || (errors && f->data->flags <= 0x3f && !net_fixed(f->data->net)))
        return;
      spaced(f->rect, memo);
    });
  if (!own.empty() && !free.pieces.empty()) block_joined_metal(layer, b, net, e, along_x, along_y, own, free);
}

// A square of half side `eps` at the centre of `r`.
YRECT centre_of(const YRECT &r, double eps) {
  double cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
  return {cx - eps, cy - eps, cx + eps, cy + eps};
}

// Same-net via rules of the via's cut: the cuts of the rule's other layer
// keep the via away; a stacking rule gives the centre of each such cut back
// where it was free before these rules.
void block_via_rules(const YRECT &b, const RouterVia *via, ViaCentres &c) {
  RouterTech *t = T();
  const ViaRectangle &cr = via->cut_rect;
  double eps = t->eps;
  SpacingRule *rules = list_of(t->samenet_rules, via->cut);
  struct Cut {
    YRECT rect;
    SpacingRule *rule;
    bool give_back;
  };
  // Every rule's cuts, rule by rule; kept with its room from placement to placement.
  static std::vector<Cut> cuts;
  cuts.clear();
  for (SpacingRule *r = rules; r; r = r->next) {
    if (r->top_of_stack_only || r->other < 1 || r->other > t->nlayers) continue;
    const bool stacking = r->stack && r->other != via->cut;
    const size_t from = cuts.size();
    for_tiles(route_plane(r->other), swept(b, cr, r->values[0], r->values[1]),
              [&](YTILE *, TILEDATA *, const YRECT &tr) { cuts.push_back({tr, r, stacking}); });
    for (size_t k = from; k < cuts.size(); k++)
      if (cuts[k].give_back) cuts[k].give_back = c.on_y.holds(centre_of(cuts[k].rect, eps));
  }
  for (const Cut &cut : cuts) {
    c.block(c.y, centres_near(cut.rect, cr, cut.rule->values[0] - eps, cut.rule->values[1] - eps));
    if (cut.give_back) c.on_y.add(centre_of(cut.rect, eps));
  }
}

// Obstacles of a cut layer that keeps them out: the via's cut may not overlap them.
void block_cut_keepouts(const YRECT &b, const RouterVia *via, ViaCentres &c) {
  RouterTech *t = T();
  if (!t->cut_has_keepouts || !t->cut_has_keepouts[via->cut]) return;
  const ViaRectangle &e = enclosure_on(via, c.y);
  double eps = t->eps;
  YRECT area = {b.x1 + e.x1 + eps, b.y1 + e.y1 + eps, b.x2 + e.x2 - eps, b.y2 + e.y2 - eps};
  for_tiles(real_plane(via->cut), area, [&](YTILE *, TILEDATA *d, const YRECT &r) {
    if (d->flags & TD_OBS) c.block(c.y, centres_near(r, via->cut_rect, 0, 0));
  });
}

// The cut spacing rules of the via's cut: to other layers' shapes (pins
// spared where the rule's layer is one the via joins) and to other cuts of
// its own layer.
void block_cut_spacing(const YRECT &b, int net, const RouterVia *via, ViaCentres &c) {
  RouterTech *t = T();
  const ViaRectangle &cr = via->cut_rect;
  double eps = t->eps;
  double reach = std::max(net_spacing(c.y, net), net_spacing(c.z, net)) + std::max(t->width[c.y], t->width[c.z]);
  auto apply = [&](SpacingRule *r) {
    int l = r->other;
    if (l < 1 || l > t->nlayers) return;
    bool pins_spared = r->flags & SRULE_PINS_ONLY, metal = l <= t->nrouting;
    double sx = r->values[0], sy = r->values[1], d = reach + sx;
    const YRECT window = swept(b, cr, d, d);
    for_tiles_within(real_plane(l), window, window, [&](YTILE *, TILEDATA *td, const YRECT &tr, SpacingMemo *) {
      if (c.on_y.pieces.empty() || (pins_spared && (td->flags & TD_PIN))) return;
      if (metal && same_or_equivalent_net(td->net, net)) return;  // the via lands on its own net's metal
      c.block(c.y, centres_near(tr, cr, sx - eps, sy - eps));
    });
  };
  for (SpacingRule *r = list_of(t->interlayer_rules, via->cut); r; r = r->next) apply(r);
  for (SpacingRule *r = list_of(t->diffnet_rules, via->cut); r; r = r->next) apply(r);
}

// Enclosure rules of the via's cut: the shapes of the rule's layer, grown by
// the rule, are merged into maximal strips both ways; a strip that still has
// an inside when shrunk by twice the growth is wide metal and drops out; the
// rest keeps the via's centres away on that layer.
void block_enclosure_rules(const YRECT &b, const RouterVia *via, ViaCentres &c) {
  RouterTech *t = T();
  const ViaRectangle &cr = via->cut_rect;
  double eps = t->eps;
  for (SpacingRule *r = list_of(t->edge_rules, via->cut); r; r = r->next) {
    int l = r->other;
    YTILEPLANE *strips = tile_plane(PLANE_TEMP2, l), *vstrips = tile_plane(PLANE_VTEMP2, l);
    if (!strips || !vstrips) continue;
    double sx = r->values[0] - eps, sy = r->values[1] - eps;
    double gx = 2 * (sx + cr.x2) + 2 * (sx - cr.x1), gy = 2 * (sy + cr.y2) + 2 * (sy - cr.y1);
    std::vector<YRECT> shapes;
    for_tiles(real_plane(l), swept(b, cr, r->values[0], r->values[1]),
              [&](YTILE *, TILEDATA *, const YRECT &tr) { shapes.push_back(centres_near(tr, cr, sx, sy)); });
    if (shapes.empty()) continue;
    YRECT all = shapes[0];
    for (YRECT &s : shapes) {
      if (!proper(s)) continue;
      tile_create(PLANE_TEMP2, l, &s, 0, TD_OBS);
      tile_create(PLANE_VTEMP2, l, &s, 0, TD_OBS);
      all = {std::min(all.x1, s.x1), std::min(all.y1, s.y1), std::max(all.x2, s.x2), std::max(all.y2, s.y2)};
    }
    std::vector<YRECT> wide;
    YRECT tr;
    for (YTILE *k = Ytile_enumerate(strips, &all, nullptr); k; k = Ytile_enumerate(strips, &all, k))
      if (k->data && (Ytile_rect(k, &tr), tr.x2 - tr.x1 - gx > 0 && tr.y2 - tr.y1 - gy > 0)) wide.push_back(tr);
    YRECT vall = {all.y1, all.x1, all.y2, all.x2};
    for (YTILE *k = Ytile_enumerate(vstrips, &vall, nullptr); k; k = Ytile_enumerate(vstrips, &vall, k)) {
      if (!k->data) continue;
      Ytile_rect(k, &tr);
      YRECT v = {tr.y1, tr.x1, tr.y2, tr.x2};
      if (v.x2 - v.x1 - gx > 0 && v.y2 - v.y1 - gy > 0) wide.push_back(v);
    }
    for (YRECT &w : wide) Ytile_add(strips, &w, nullptr);
    std::vector<YRECT> rest;
    for (YTILE *k = Ytile_enumerate(strips, &all, nullptr); k; k = Ytile_enumerate(strips, &all, k))
      if (k->data) rest.push_back((Ytile_rect(k, &tr), tr));
    Ytile_empty(strips);
    Ytile_empty(vstrips);
    for (const YRECT &s : rest) c.block(l, s);
  }
}

bool limits_in_force(int layer) {
  RouterTech *t = T();
  return (t->path_limit && t->path_limit[layer] >= 0) || (t->x_limit && t->x_limit[layer] >= 0) ||
         (t->y_limit && t->y_limit[layer] >= 0);
}

bool valid_via(const RouterVia *v, int y, int z) {
  RouterTech *t = T();
  return v->cut >= 1 && v->cut <= t->nlayers && (t->layer_type[v->cut] & YLAYER_CUT) &&
         std::min(v->lower, v->upper) == std::min(y, z) && std::max(v->lower, v->upper) == std::max(y, z);
}

double gap(double a1, double a2, double b1, double b2) { return std::max(0.0, std::max(a1, b1) - std::min(a2, b2)); }

// The cost of reaching the closest goal through a via centred in `r`.
double goal_cost(EXPAND *node, YTILE *target, int z, const YRECT &r, bool *found) {
  double c = calc_layer_cost(node->layer, gap(node->entry.x1, node->entry.x2, r.x1, r.x2),
                             gap(node->entry.y1, node->entry.y2, r.y1, r.y2));
  EXPAND probe = {};
  probe.tile = target;
  probe.layer = z;
  probe.rect = probe.entry = probe.via_box = r;
  probe.parent = node;
  probe.flags = EXP_BY_VIA;
  // The goal is the one closest to the via, and the run on z ends on its rectangle.
  YRECT box = r;
  double distance = 0;
  GOAL *goal = find_closest_goal(&probe, &box, nullptr, &distance);
  *found = goal != nullptr;
  if (!goal) return MAZE_INF;
  box = goal_rect(goal);
  return c + calc_layer_cost(z, gap(r.x1, r.x2, box.x1, box.x2), gap(r.y1, r.y2, box.y1, box.y2));
}

// The crossing class of target tile `u` (with its rectangle `r`) on layer
// `z` for a via from node `p`, or -1 when the via may not go there.
int via_target_class(MAZECTX *ctx, EXPAND *p, YTILE *u, const YRECT &r, int z) {
  if (r.x1 >= MAZE_INF || r.x2 <= -MAZE_INF || r.y1 >= MAZE_INF || r.y2 <= -MAZE_INF) return -1;
  TILEDATA *d = data_of(u);
  int kind = d ? d->flags : 0;
  if (kind & (TD_UNDERSIZED | TD_FAT_WIRE)) return -1;
  if ((kind & TD_NO_JOG) && !((vmodeG & VMODE_RELAXED_RETRY) && (ctx->route_flags & ROUTE_CROSSINGS))) return -1;
  if (kind & TD_PIN) {
    if (d->net != ctx->net || !mz_searchG.targets || !Yhash_find(mz_searchG.targets, u)) return -1;
  } else if ((kind & (TD_OBS | TD_KEEPIN | TD_RIPUP)) || (T()->direction[z] & 0x20)) {
    return -1;
  }
  if (kind < 0x10 && (rmodeG & RMODE_DIRECT_CONTOURS)) return -1;
  if (p->parent && p->parent->tile == u) return -1;
  int c = d ? tile_crossing_class(ctx, d) : 0;
  return c & 0x1 ? -1 : c;
}

bool excluded(const RouterVia *v) { return (v->flags & 0x30) != 0; }

bool within(const ViaRectangle &a, const ViaRectangle &b) {
  return a.x1 >= b.x1 && a.y1 >= b.y1 && a.x2 <= b.x2 && a.y2 <= b.y2;
}

// Whether a via of the pair need not be tried because another one in use
// does all it does: the same cut at the same cost, with metal on both
// layers inside its own.  Wherever the larger via fits the smaller one
// fits, at no more cost, so the larger can only repeat the smaller's
// nodes.  Where the larger metal may be needed (minimum areas of the two
// layers, enclosure rules of the cut) every via is tried.  Of two equal
// vias the first is tried.
bool dominated(RouterVia **vias, int count, int i) {
  RouterTech *t = T();
  const RouterVia *v = vias[i];
  auto positive = [](const double *values, int layer) { return values && values[layer] > 0; };
  if (positive(t->min_area, v->lower) || positive(t->min_area, v->upper) || list_of(t->edge_rules, v->cut)) return false;
  for (int j = 1; j <= count; j++) {
    const RouterVia *w = vias[j];
    if (j == i || excluded(w) || w->cut != v->cut || w->cost != v->cost ||
        (w->flags & RVIA_TOP_OF_STACK) != (v->flags & RVIA_TOP_OF_STACK))
      continue;
    if (!within(w->cut_rect, v->cut_rect) || !within(v->cut_rect, w->cut_rect)) continue;
    if (!within(w->lower_rect, v->lower_rect) || !within(w->upper_rect, v->upper_rect)) continue;
    const bool equal = within(v->lower_rect, w->lower_rect) && within(v->upper_rect, w->upper_rect);
    if (!equal || j < i) return true;
  }
  return false;
}

// A tile of the layer the via goes to: its crossing class, its overlap with
// the node's tile and whether the search has reached it already.
struct ViaTarget {
  YTILE *tile;
  int crossing;
  YRECT overlap;
  bool reached;
};

// The walk of `plane` over `area`: within a search, the one filed for them
// while the plane's tiles are as they were.
std::span<ContourTile> contour_walk(YTILEPLANE *plane, YRECT area) {
  auto &w = contour_walksG.filed;
  const bool filed = mz_searchG.visited != nullptr;
  const long stamp = Ytile_tiles_stamp(plane);
  ContourWalk *slot = nullptr;
  if (filed) {
    slot = &w.slot(mixed(reinterpret_cast<uintptr_t>(plane),
                         {uint64_t(stamp), bits_of(area.x1), bits_of(area.y1), bits_of(area.x2), bits_of(area.y2)}));
    if (slot->search == w.search && slot->plane == plane && slot->stamp == stamp && same_area(slot->area, area))
      return {w.items.data() + slot->first, slot->count};
  }
  std::vector<ContourTile> &out = filed ? w.items : contour_walksG.loose;
  if (!filed) out.clear();
  if (filed) w.make_room(1);
  const size_t first = out.size();
  YRECT r;
  for (YTILE *u = Ytile_enumerate(plane, &area, nullptr); u; u = Ytile_enumerate(plane, &area, u)) {
    Ytile_rect_orient(plane, u, &r);
    out.push_back({r, u, false});
  }
  if (filed)
    *slot = {plane, stamp, area, w.search, static_cast<uint32_t>(first), static_cast<uint32_t>(out.size() - first)};
  return {out.data() + first, out.size() - first};
}

// The tiles of z over the area that a via from the node may go to (into
// `out`), each with its overlap with the node's tile within the routing
// boundary; with `unreached_only`, those the search has not reached yet
// (the prefilter's choice, looked at first since most tiles under a node
// are reached).
void via_targets(MAZECTX *ctx, EXPAND *p, int z, const YRECT &area, bool unreached_only, std::vector<ViaTarget> &out) {
  out.clear();
  YTILEPLANE *plane = tile_plane(PLANE_CONTOUR, z);
  if (!plane) return;
  const bool prefilter = (vmodeG & VMODE_PREFILTER) && mz_searchG.visited;
  const YRECT node = intersect(p->rect, maze_boundaryG);
  for (ContourTile &t : contour_walk(plane, area)) {
    YTILE *u = t.tile;
    const bool reached = prefilter && (t.reached || (t.reached = Yhash_find(mz_searchG.visited, u) != nullptr));
    if (reached && unreached_only) continue;
    int c = via_target_class(ctx, p, u, t.rect, z);
    if (c < 0) continue;
    out.push_back({u, c, intersect(node, t.rect), reached});
  }
}

// One via over the target tiles (with the prefilter, not those reached
// already).
void place_over(MAZECTX *ctx, EXPAND *p, int z, const std::vector<ViaTarget> &targets, RouterVia *via, bool prefilter,
                YDECK *deck) {
  // A net on the lazy planes in lazy via mode places its vias from the verdict planes.
  const bool lazy = (umodeG & UMODE_FAST) && lazy_planes_in_use();
  for (const ViaTarget &g : targets) {
    if (prefilter && g.reached) continue;
    YRECT b = g.overlap;
    double offsets[4] = {0, 0, 0, 0};
    if (lazy)
      lazy_check_oversize_via(p, &b, ctx->net, z, via, offsets, deck, g.crossing, g.tile, nullptr);
    else
      check_oversize_via(p, &b, ctx->net, z, via, offsets, deck, g.crossing, g.tile, 1);
  }
}

// The open set's order of two nodes.
bool open_before(const EXPAND *a, const EXPAND *b) {
  if (std::fabs(a->f - b->f) >= MAZE_EPS) return a->f < b->f;
  if (bend_costG == 0 && a->bends != b->bends) return a->bends < b->bends;
  return std::fabs(a->h - b->h) >= MAZE_EPS && a->h < b->h;
}

}  // namespace

// ---------------------------------------------------------------- the expansion

int via_place_candidates(MAZECTX *ctx, EXPAND *p, int z, YDECK *deck) {
  RouterTech *t = T();
  int y = p->layer, lower = std::min(y, z);
  if (z < 1 || z > t->nrouting || lower < 1 || std::abs(z - y) != 1) return 0;
  bool relaxed_retry = (vmodeG & VMODE_RELAXED_RETRY) && (ctx->route_flags & ROUTE_CROSSINGS);
  if ((p->type & (TD_NO_JOG | TD_UNDERSIZED)) && !relaxed_retry) return 0;
  int count = t->up_via_count[lower];
  if (count < 1) return 0;
  RouterVia **vias = t->up_vias[lower];
  YRECT area = intersect(p->rect, maze_boundaryG);
  if (area.x1 > area.x2 || area.y1 > area.y2) return 0;
  if (bbox_pruneG >= 0 && ctx->net >= 1 && ctx->net <= numnetsG) {
    RouterNet *n = rnet(ctx->net);
    area = intersect(area, {n->xmin, n->ymin, n->xmax, n->ymax});
    if (area.x1 > area.x2 || area.y1 > area.y2) return 0;
  }
  int before = Ydeck_size(deck);
  RouterVia *via = vias[1];
  // The orientation passes place the via over the reached tiles too.
  const bool oriented = count == 1 && !excluded(via) && t->via_orientation && (umodeG & UMODE_VIA_ORIENTATION);
  static std::vector<ViaTarget> targets;  // kept with its room from node to node
  via_targets(ctx, p, z, area, !oriented, targets);
  if (targets.empty()) return 0;
  search_walksG.active = true;
  struct EndWalks {
    ~EndWalks() { search_walksG.active = false; }
  } end_walks;
  for (int i = 1; i <= count; i++)
    if (!excluded(vias[i]) && !dominated(vias, count, i)) place_over(ctx, p, z, targets, vias[i], true, deck);
  if (oriented) {
    // Each orientation of the via, with the moves its shape allows on its two layers.
    struct Pass {
      unsigned char bits, first, second;
    };
    constexpr unsigned char kNoVertical = 0x10, kNoHorizontal = 0x01;
    const Pass passes[] = {{0x44, kNoVertical, kNoVertical},
                           {0x02, kNoHorizontal, kNoVertical},
                           {0x10, kNoHorizontal, kNoHorizontal},
                           {0x04, kNoVertical, kNoHorizontal}};
    YDECK *made = Ydeck_init();
    for (const Pass &pass : passes) {
      via->flags2 |= pass.bits;
      place_over(ctx, p, z, targets, via, false, made);
      via->flags2 &= static_cast<unsigned char>(~pass.bits);
      while (auto *node = static_cast<EXPAND *>(Ydeck_dequeue(made))) {
        node->blocks[0] = pass.first;
        node->blocks[1] = pass.second;
        Ydeck_push(deck, node);
      }
    }
    Ydeck_free(made);
  }
  return Ydeck_size(deck) - before;
}

void via_expander(MAZECTX *ctx, EXPAND *parent, int to_layer) {
  YDECK *deck = Ydeck_init();
  via_place_candidates(ctx, parent, to_layer, deck);
  std::vector<EXPAND *> kept;
  while (auto *node = static_cast<EXPAND *>(Ydeck_dequeue(deck))) {
    if (mz_tile_dominates(node->tile, parent->f) || !expand_cost_node(ctx, node)) {
      free_expand(node);
      continue;
    }
    if (!mz_file_node(node)) continue;  // dominated on its tile, freed there
    if (via_expand_limitG > 0)
      kept.push_back(node);
    else
      mz_open_insert(ctx, node);
  }
  Ydeck_free(deck);
  if (kept.empty()) return;
  // The others stay filed under their tiles, where they still dominate.
  std::stable_sort(kept.begin(), kept.end(), open_before);
  size_t n = std::min(kept.size(), static_cast<size_t>(via_expand_limitG));
  for (size_t i = 0; i < n; i++) mz_open_insert(ctx, kept[i]);
}

// ---------------------------------------------------------------- the placement

namespace {

// The free via centres of `via` from the node's layer to `z` within `b`:
// b, less what the enclosure and the cut rules block on the node's layer,
// less what the enclosure blocks on z; false when none is left.
bool via_free_regions(EXPAND *node, const YRECT &b, int net, int z, RouterVia *via, ViaCentres &c) {
  c.y = node->layer;
  c.z = z;
  c.on_y.pieces.assign(1, b);
  c.z_blocks.clear();
  block_enclosure(c.y, b, net, enclosure_on(via, c.y), c.on_y);
  // The rules only take centres away (a stacking rule gives back only what
  // was free before it): once none is left, the rest are passed over.
  auto left = [&c] { return !c.on_y.pieces.empty(); };
  if (left() && !design_error_search()) {
    block_via_rules(b, via, c);
    if (left()) block_cut_keepouts(b, via, c);
    if (left()) block_cut_spacing(b, net, via, c);
    if (left()) block_enclosure_rules(b, via, c);
  }
  if (c.on_y.pieces.empty()) return false;
  c.on_z.pieces = c.on_y.pieces;
  for (const YRECT &r : c.z_blocks) c.on_z.remove(r);
  block_enclosure(z, b, net, enclosure_on(via, z), c.on_z);
  return true;
}

// The obstacle set's areas on a layer that block_enclosure reads for a
// placement over `b` with enclosure `e`, into the key's hashes.
void key_obstacles(PlacementKey &key, int layer, const YRECT &b, int net, const ViaRectangle &e) {
  if (!illegalG || !illegalG->metal || !illegalG->planes || layer > T()->nrouting || !illegalG->planes[layer]) return;
  const double s = common_spacing(layer, net, 0), ex = e.x2 - e.x1, ey = e.y2 - e.y1;
  YRECT area = grown(b, 2 * s + ex, 2 * s + ey, 2 * s + ex, 2 * s + ey), r;
  uint64_t &a = key.obstacles[0], &c = key.obstacles[1];
  auto take = [&](uint64_t v) {
    a = (a ^ v) * 0xBF58476D1CE4E5B9ull;
    a ^= a >> 31;
    c = (c + v) * 0x94D049BB133111EBull;
    c ^= c >> 29;
  };
  take(static_cast<uint64_t>(layer));
  YTILEPLANE *p = illegalG->planes[layer];
  for (YTILE *tile = Ytile_enumerate(p, &area, nullptr); tile; tile = Ytile_enumerate(p, &area, tile))
    if (tile->data) {
      Ytile_rect(tile, &r);
      for (double v : {r.x1, r.y1, r.x2, r.y2}) take(bits_of(v));
    }
}

// The free via centres of a placement as the canonical pieces within `b`;
// false when none is left.  Within a search the real planes and the
// obstacle set stay as they are, so a placement made again (by another node
// of the same tile) frees the same centres; while the real planes are kept
// from search to search, the same placement under the same obstacles near
// it does too: they are found once.
bool free_regions(EXPAND *node, const YRECT &b, int net, int z, RouterVia *via, std::vector<YRECT> *regions) {
  auto find = [&] {
    // Kept from placement to placement, with the room their vectors took.
    static ViaCentres c;
    if (!via_free_regions(node, b, net, z, via, c)) return false;
    merged_within(c.on_z.pieces, b, *regions);
    return true;
  };
  PlacementUse &use = search_walksG.use;
  const int y = node->layer;
  const int modes = (design_error_search() ? 1 : 0) | (relaxed_search() ? 2 : 0) | via->flags2 << 2;
  PlacementKey key{net, y, z, modes, via, b,
                   {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full}};
  if (!search_walksG.kept) {
    if (!search_walksG.active || !mz_searchG.visited) return find();
    SearchPlacements &table = search_walksG.searched;
    SearchPlacement &slot = table.slot(PlacementHash{}(key));
    if (slot.search == table.search && slot.key == key) {
      regions->assign(table.items.begin() + slot.first, table.items.begin() + slot.first + slot.count);
      return slot.fits;
    }
    const bool fits = find();
    const size_t count = fits ? regions->size() : 0;
    table.make_room(count);
    slot = {key, table.search, fits, static_cast<uint32_t>(table.items.size()), static_cast<uint32_t>(count)};
    table.items.insert(table.items.end(), regions->begin(), regions->begin() + static_cast<long>(count));
    return fits;
  }
  if (use.resting > 0) {
    use.resting--;
    return find();
  }
  if (use.looked == kPlacementStretch) {
    if (2 * use.found < use.looked) use.resting = 8 * kPlacementStretch;
    use.looked = use.found = 0;
    if (use.resting) return find();
  }
  use.looked++;
  key_obstacles(key, y, b, net, enclosure_on(via, y));
  key_obstacles(key, z, b, net, enclosure_on(via, z));
  PlacementMemo &memo = search_walksG.placements;
  if (auto it = memo.find(key); it != memo.end()) {
    use.found++;
    *regions = it->second.regions;
    return it->second.fits;
  }
  const bool fits = find();
  if (memo.size() >= kMostPlacements) memo.clear();
  memo.emplace(key, Placement{fits, fits ? *regions : std::vector<YRECT>{}});
  return fits;
}

// Each free region becomes a node on the target tile (with a deck), or the
// cheapest one towards the closest goal becomes the overlap (mode 1 without
// a deck), once the length limits and the same-net rules have had their say.
int place_regions(EXPAND *node, std::vector<YRECT> &regions, int net, int z, RouterVia *via, double *offsets,
                  YDECK *deck, int crossing_class, YTILE *target, YRECT *overlap, int mode) {
  RouterTech *t = T();
  int y = node->layer;
  SpacingRule *cut_rules = list_of(t->samenet_rules, via->cut), *z_rules = list_of(t->samenet_rules, z);
  YRECT target_rect;
  if (target) Ytile_rect_orient(tile_plane(PLANE_CONTOUR, z), target, &target_rect);
  int found = 0;
  double best = MAZE_INF;
  const double given[4] = {offsets[0], offsets[1], offsets[2], offsets[3]};
  for (YRECT r : regions) {
    std::copy(given, given + 4, offsets);  // a failed region's narrowing does not carry over
    if (node->acc_x && node->acc_y && limits_in_force(y) &&
        via_length_limits(&node->entry, &r, node->acc_x[y], node->acc_y[y], y))
      continue;
    // Only the lazy placement offers a via standing on the via below: here
    // such stacks let the gcd design's vias come within the spacing of
    // other nets' metal.
    stack_vias_okG = 0;
    const int stack = 0;
    if (cut_rules || z_rules) {
      YRECT *s = z_rules && target ? &target_rect : nullptr;
      if (!samenet_expansion_check(net, node, via->cut, &r, offsets, z, s, via, stack)) continue;
      for (SpacingRule *c = list_of(t->interlayer_rules, via->cut); c; c = c->next)
        if (!(c->flags & SRULE_PINS_ONLY)) samenet_expansion_check(net, node, via->cut, &r, offsets, z, nullptr, via, stack);
      for (SpacingRule *c = list_of(t->interlayer_rules, z); c; c = c->next)
        if (!(c->flags & SRULE_PINS_ONLY) && c->other >= 1 && (t->layer_type[c->other] & YLAYER_CUT))
          samenet_expansion_check(net, node, via->cut, &r, offsets, z, target ? &target_rect : nullptr, via, stack);
    }
    if (deck) {
      EXPAND *made = new_expand(target, node, z, z > y ? DIR_VIA_UP : DIR_VIA_DOWN);
      made->via = via;
      made->flags |= static_cast<unsigned short>(crossing_class & EXP_CLASS);
      made->via_box = r;
      if (find_tile_type(target) & TD_PIN) made->flags |= EXP_PIN;
      bool moved = offsets[0] != 0 || offsets[1] != 0 || offsets[2] != 0 || offsets[3] != 0;
      if (moved) {
        made->flags |= EXP_VIA_MOVED;
        std::copy(offsets, offsets + 4, made->via_offsets);
        std::fill(offsets, offsets + 4, 0.0);
      }
      Ydeck_push(deck, made);
    } else if (mode == 1) {
      bool goal = false;
      double cost = goal_cost(node, target, z, r, &goal);
      if (!goal)
        Ymessage_print2(YMSG_ERROR, "check_oversize_via", "Why no goal?\n");
      else if (cost < best)
        best = cost, *overlap = r;
    }
    found = 1;
  }
  return found;
}

}  // namespace

int check_oversize_via(EXPAND *node, YRECT *overlap, int net, int target_layer, RouterVia *via, double *offsets,
                       YDECK *deck, int crossing_class, YTILE *target, int mode) {
  RouterTech *t = T();
  int y = node->layer, z = target_layer;
  clear_temp_planes();
  if (y < 1 || y > t->nrouting || z < 1 || z > t->nrouting || y == z) return 0;
  if (!via) {
    bool up = z > y;
    int count = up ? t->up_via_count[y] : t->down_via_count[y];
    via = count >= 1 ? (up ? t->up_vias[y][1] : t->down_vias[y][1]) : nullptr;
    if (!via) {
      Ymessage_print2(YMSG_ERROR, "check_oversize_via", "No valid via information for layer:%d -> %d\n",
                      t->layer_id[y], t->layer_id[z]);
      return 0;
    }
  }
  if (!valid_via(via, y, z)) return 0;
  YRECT b = *overlap;
  static std::vector<YRECT> regions;  // kept with its room from placement to placement
  if (!free_regions(node, b, net, z, via, &regions)) return 0;
  // Other modes leave the free centres in z's temporary plane, where the
  // strap router places its vias.
  if (mode != 1) {
    mark_used(z);
    for (YRECT &r : regions) tile_create(PLANE_TEMP, z, &r, net, TD_METAL);
  }
  return place_regions(node, regions, net, z, via, offsets, deck, crossing_class, target, overlap, mode);
}

int via_length_limits(YRECT *entry, YRECT *region, double run_x, double run_y, int layer) {
  RouterTech *t = T();
  const YRECT &e = *entry;
  YRECT &r = *region;
  double gx = std::max(e.x1, r.x1) - std::min(e.x2, r.x2), gy = std::max(e.y1, r.y1) - std::min(e.y2, r.y2);
  if (gx <= 0 && gy <= 0) return 0;
  double bx = MAZE_INF, by = MAZE_INF;
  if (t->path_limit && t->path_limit[layer] >= 0) {
    double remaining = t->path_limit[layer] - run_x - run_y;
    if (gx > 0 && gy > 0)
      bx = by = std::rint(0.7 * remaining);
    else if (gx > 0)
      bx = remaining;
    else
      by = remaining;
  }
  if (t->x_limit && t->x_limit[layer] >= 0) bx = std::min(bx, t->x_limit[layer] - run_x);
  if (t->y_limit && t->y_limit[layer] >= 0) by = std::min(by, t->y_limit[layer] - run_y);
  // Cuts one axis of the region to the entry's range grown by `budget`.
  auto cut = [](double &lo, double &hi, double e1, double e2, double budget) {
    lo = std::max(lo, e1 - budget);
    hi = std::min(hi, e2 + budget);
    return lo <= hi;
  };
  if (gx > 0) {
    if (!cut(r.x1, r.x2, e.x1, e.x2, bx)) return 1;
    if (gy <= 0) cut(r.y1, r.y2, e.y1, e.y2, std::max(bx - gx, 0.0));
  }
  if (gy > 0) {
    if (!cut(r.y1, r.y2, e.y1, e.y2, by)) return 1;
    if (gx <= 0) cut(r.x1, r.x2, e.x1, e.x2, std::max(by - gy, 0.0));
  }
  return 0;
}

// ---------------------------------------------------------------- same-net rules

int samenet_check_rules(ViaRegion *carve_into, RouterVia *via, EXPAND *ancestor, EXPAND *node, const YRECT *shape,
                        const YRECT *region, const ViaRectangle *add, const ViaRectangle *candidate, double *offsets,
                        int cut_mode, int filter, SpacingRule *rules, int stack) {
  RouterTech *t = T();
  bool down = false;
  if (!via || !node)
    Ymessage_print2(YMSG_ERROR, "samenet_check_rules", "Logic error.  Please report.\n");
  else
    down = via->lower <= node->layer && via->upper <= node->layer;
  bool movable[4] = {true, true, true, true};  // low x, low y, high x, high y
  for (int i = 0; i < 4; i++)
    if (offsets[i] != 0) {
      for (int j = 0; j < 4; j++) movable[j] = j == i;
      break;
    }
  const YRECT &r = *region;
  YRECT base = add ? added(*shape, *add) : *shape;
  auto routing = [t](int l) { return l >= 1 && l <= t->nlayers && (t->layer_type[l] & YLAYER_ROUTING); };
  // The design-error search overlooks the same-net rules but those that keep
  // a via off the one below for the metal's minimum area: the path it finds
  // is committed with the net's own vias where it put them, and no later
  // pass gives a pad the area it lacks.
  const bool errors = design_error_search();
  for (SpacingRule *rule = rules; rule; rule = rule->next) {
    if (errors && !rule->top_of_stack_only) continue;
    if (filter && rule->layer != filter && rule->other != filter) continue;
    if (routing(rule->layer) && routing(rule->other)) continue;
    if (rule->top_of_stack_only) {
      bool own_top = node && node->via && (node->via->flags & RVIA_TOP_OF_STACK);
      bool via_top = via && (via->flags & RVIA_TOP_OF_STACK);
      if ((down && own_top) || (!down && via_top)) continue;
    }
    double sx = rule->values[0], sy = rule->values[1];
    YRECT f = base;
    if (candidate && cut_mode)
      f = added(f, *candidate);
    else if (sx < 0)
      continue;
    f = grown(f, sx - t->eps, sy - t->eps, sx - t->eps, sy - t->eps);
    YRECT o = intersect(f, r);
    if (!proper(o)) continue;
    if (rule->stack && stack && ancestor == node) {
      stack_vias_okG = 1;
      continue;
    }
    bool covers = std::fabs(o.x1 - r.x1) < MAZE_EPS && std::fabs(o.y1 - r.y1) < MAZE_EPS &&
                  std::fabs(o.x2 - r.x2) < MAZE_EPS && std::fabs(o.y2 - r.y2) < MAZE_EPS;
    if (covers) {
      if (ancestor != node || !node) return 1;
      // Move one side of the node's via box so that its rule box clears the region.
      YRECT v = node->via_box;
      v = {v.x1 + offsets[0], v.y1 + offsets[1], v.x2 + offsets[2], v.y2 + offsets[3]};
      struct Move {
        int side;
        double amount;
      };
      const Move moves[] = {{0, r.x2 - f.x1}, {2, f.x2 - r.x1}, {3, f.y2 - r.y1}, {1, r.y2 - f.y1}};
      const Move *taken = nullptr;
      for (const Move &m : moves) {
        bool keeps = m.side == 0 ? v.x1 + m.amount <= v.x2
                     : m.side == 2 ? v.x2 - m.amount >= v.x1
                     : m.side == 3 ? v.y2 - m.amount >= v.y1
                                   : v.y1 + m.amount <= v.y2;
        if (movable[m.side] && keeps) taken = &m;
      }
      if (!taken) return 1;
      switch (taken->side) {
        case 0: offsets[0] = std::max(offsets[0], taken->amount), f.x1 = r.x2; break;
        case 1: offsets[1] = std::max(offsets[1], taken->amount), f.y1 = r.y2; break;
        case 2: offsets[2] = std::min(offsets[2], -taken->amount), f.x2 = r.x1; break;
        default: offsets[3] = std::min(offsets[3], -taken->amount), f.y2 = r.y1; break;
      }
    }
    carve(carve_into, f);
  }
  return 0;
}

bool samenet_expansion_check(int net, EXPAND *node, int cut, YRECT *region, double *offsets, int target_layer,
                             YRECT *target_box, RouterVia *via, int stack) {
  RouterTech *t = T();
  ViaRegion carved = {nullptr, *region};
  const ViaRectangle *cut_rect = via ? &via->cut_rect : nullptr;
  auto rules_of = [t](int layer) { return list_of(t->samenet_rules, layer); };
  auto wire_check = [&](EXPAND *a) {
    double hw, hv;
    net_half_widths(net, a->layer, &hw, &hv);
    YRECT shape = grown(a->rect, hw, hv, hw, hv);
    return samenet_check_rules(&carved, via, a, node, &shape, region, cut_rect, nullptr, offsets, 0, cut,
                               rules_of(a->layer), stack);
  };
  bool hard = false;
  for (EXPAND *a = node; a && !hard; a = a->parent) {
    if (!((a->flags & EXP_ARRIVAL) && a->parent)) {
      hard = rules_of(a->layer) && wire_check(a);
      continue;
    }
    RouterVia *own = a->via;
    int from = a->parent->layer;
    if (!own && from >= 1 && from <= t->nrouting) {
      bool up = from < a->layer;
      int count = up ? t->up_via_count[from] : t->down_via_count[from];
      if (count >= 1) own = up ? t->up_vias[from][1] : t->down_vias[from][1];
    }
    if (!own) {
      Ymessage_print2(YMSG_ERROR, "samenet_expansion_check", "No valid via information for layer:%d -> %d\n",
                      t->layer_id[from], t->layer_id[a->layer]);
      *region = carved.region;
      return false;
    }
    hard = samenet_check_rules(&carved, via, a, node, &a->via_box, region, &own->cut_rect, cut_rect, offsets, 1, cut,
                               rules_of(own->cut), stack);
    if (hard) break;
    wire_check(a);
    if (target_box)
      hard = samenet_check_rules(&carved, via, a, node, target_box, target_box, nullptr, cut_rect, offsets, 1, 0,
                                 rules_of(target_layer), stack);
  }
  if (!carved.plane) return !hard;
  YRECT piece = largest_piece(carved.plane, carved.region);
  if (hard) {
    *region = carved.region;
    return false;
  }
  *region = piece;
  return area_of(piece) > 0;
}

bool diffnet_stack_check(SpacingRule *rule, YRECT *region, double *, RouterVia *via) {
  RouterTech *t = T();
  if (!rule || !via || rule->other < 1 || rule->other > t->nlayers) return true;
  double gx = rule->values[0] - t->eps, gy = rule->values[1] - t->eps;
  ViaRegion carved = {nullptr, *region};
  std::vector<YRECT> cuts;
  for_tiles(real_plane(rule->other), swept(*region, via->cut_rect, gx, gy), [&](YTILE *, TILEDATA *, const YRECT &r) {
    YRECT c = centres_near(r, via->cut_rect, gx, gy);
    if (proper(intersect(c, *region))) cuts.push_back(c);
  });
  if (cuts.empty()) return true;
  for (const YRECT &c : cuts) carve(&carved, c);
  *region = largest_piece(carved.plane, carved.region);
  return area_of(*region) > 0;
}

void check_illegal_via(ClSegment *piece, int net) {
  ClSegment *before = nullptr;
  for (ClSegment *p = piece; p; before = p, p = p->next) {
    if ((p->state & 0x180) != CL_VIA || !before || !before->tile || !p->tile) continue;
    int y = before->layer, z = p->layer;
    YTILEPLANE *from = tile_plane(PLANE_CONTOUR, y), *to = tile_plane(PLANE_CONTOUR, z);
    if (!from || !to || std::abs(y - z) != 1) continue;
    EXPAND probe = {};
    probe.tile = before->tile;
    probe.layer = y;
    probe.direction = DIR_START;
    probe.ring = &probe;
    Ytile_rect_orient(from, before->tile, &probe.rect);
    probe.entry = before->area;
    probe.type = find_tile_type(before->tile);
    YRECT ur;
    Ytile_rect_orient(to, p->tile, &ur);
    YRECT b = intersect(probe.rect, ur);
    double offsets[4] = {0, 0, 0, 0};
    if (!check_oversize_via(&probe, &b, net, z, p->via, offsets, nullptr, 0, p->tile, 1)) p->state |= 0x30;
  }
}
