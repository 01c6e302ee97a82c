// Corner-stitched tile planes: stitching, point location, painting with
// merging into the maximal-horizontal-strip form, and the area walk.
#include "ytile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "ydeck.h"
#include "ymalloc.h"
#include "ytile_internal.h"

namespace {

constexpr double kEdge = YTILE_MAX;      // the plane proper ends here
constexpr double kFar = 2.0 * YTILE_MAX; // the boundary tiles reach out to here
char boundary_mark;  // data word of the boundary tiles: no caller holds its address

constexpr long kMaxBlock = 8192;  // tiles
constexpr std::align_val_t kLine{64};
static_assert(sizeof(YTILE) == 64, "a tile fills one cache line");
constexpr YRECT kNothing = {kEdge, kEdge, -kEdge, -kEdge};  // joins to the other side
constexpr unsigned kQueued = 1;  // waiting in the normalising queue
constexpr unsigned kDead = 2;    // merged away, recycled when the add ends

inline double RIGHT(const YTILE *t) { return t->tr->x; }
inline double TOP(const YTILE *t) { return t->rt->y; }
inline bool is_boundary(const YTILE *t) { return t->data == &boundary_mark; }
// The neighbouring doubles, stepped on the bits for finite non-zero values
// (the common case, inlined); the rest as std::nextafter has them.
inline double below(double v) {
  if (v > 0 && v < INFINITY) return std::bit_cast<double>(std::bit_cast<uint64_t>(v) - 1);
  if (v < 0 && v > -INFINITY) return std::bit_cast<double>(std::bit_cast<uint64_t>(v) + 1);
  return std::nextafter(v, -INFINITY);
}
inline double above(double v) { return -below(-v); }

}  // namespace

struct YTILEWORK {
  std::vector<YTILE *> queue;  // tiles that may break the canonical form
  std::vector<YTILE *> dead;   // merged away during the current add
  std::vector<YTILE *> area;   // scratch: the tiles under an add
  std::vector<YRECT> parts;    // scratch: the parts of an add's area lacking its word
  // Recycled tiles, linked through lb, reused newest first: their memory
  // is the likeliest to be in the cache.
  YTILE *free_head = nullptr;
  // Start tiles for point searches: a grid of buckets over the painted
  // extent, each holding the tile last found in it.  Tile memory stays with
  // the plane until it is freed, so an entry is always a tile record: a dead
  // one is skipped, a reused one is a live tile elsewhere, a correct (if
  // distant) start.
  std::vector<YTILE *> grid;
  // Tile memory, freed with the plane: blocks of (first tile, tiles), taken
  // in turn; the blocks from `next_block` on are not in use yet.
  std::vector<std::pair<YTILE *, long>> blocks;
  size_t next_block = 0;
  YTILE *fresh = nullptr;  // the next unused tile of the current block
  long block_left = 0;
  YRECT box = {0, 0, 0, 0};
  YRECT painted = kNothing;  // the areas painted with data, joined
  double sx = 0, sy = 0;  // bucket sizes
  int gn = 0, gm = 0;     // buckets across and up; 0: no grid
  long laid_tiles = 0;    // the plane's tiles when the grid was laid out
  bool tracking = false;  // paints are logged in `changes`
  std::vector<YRECT> changes;  // areas painted since tracking began (caller's coordinates)
  bool journaling = false;       // paints are kept in `journal` too
  long journal_first = 0;        // the number of journal[0]
  std::vector<YRECT> journal;    // the areas painted, numbered in turn (caller's coordinates)
  long stamp = 0;        // see Ytile_stamp
  long tiles_stamp = 0;  // see Ytile_tiles_stamp
};

// The last stamp given out: every change of any plane takes the next one.
static long last_stampS;

static void changed(YTILEPLANE *p) { p->work->stamp = p->work->tiles_stamp = ++last_stampS; }

// A journal this long drops its older half.
constexpr size_t kMostJournaled = 1 << 16;

// Logs a painted area (caller's coordinates) where the plane keeps logs.
static void log_paint(YTILEPLANE *p, const YRECT &a) {
  YTILEWORK *w = p->work;
  if (w->tracking) w->changes.push_back(a);
  if (!w->journaling) return;
  if (w->journal.size() == kMostJournaled) {
    w->journal.erase(w->journal.begin(), w->journal.begin() + kMostJournaled / 2);
    w->journal_first += kMostJournaled / 2;
  }
  w->journal.push_back(a);
}

// ---------------------------------------------------------------- tiles

// Tile memory comes in blocks aligned to the cache line, one tile a line;
// each block twice the size of the one before, up to a limit.
static YTILE *fresh_tile(YTILEPLANE *p) {
  YTILEWORK *w = p->work;
  if (w->block_left == 0) {
    if (w->next_block == w->blocks.size()) {
      long n = w->blocks.empty() ? std::max(p->pool, 16) : std::min(2 * w->blocks.back().second, kMaxBlock);
      w->blocks.push_back({static_cast<YTILE *>(::operator new(n * sizeof(YTILE), kLine)), n});
    }
    std::tie(w->fresh, w->block_left) = w->blocks[w->next_block++];
  }
  w->block_left--;
  return w->fresh++;
}

// Drops every tile but the four boundary tiles (the first of the first
// block), so that new tiles come in memory order again.
static void drop_tiles(YTILEPLANE *p) {
  YTILEWORK *w = p->work;
  w->free_head = nullptr;
  w->next_block = 1;
  w->fresh = w->blocks[0].first + 4;
  w->block_left = w->blocks[0].second - 4;
  p->tiles = 0;
}

static YTILE *new_tile(YTILEPLANE *p, double x, double y, void *data) {
  YTILEWORK *w = p->work;
  changed(p);
  YTILE *t = w->free_head;
  if (t) {
    // The next one is fetched now, as a long list (after a plane was
    // cleared) has long left the cache.
    if ((w->free_head = t->lb)) __builtin_prefetch(w->free_head, 1);
  } else
    t = fresh_tile(p);
  t->x = x;
  t->y = y;
  t->data = data;
  t->mark = 0;
  p->tiles++;
  return t;
}

YTILE *Ytile_new_tile(YTILEPLANE *plane, double x, double y, void *data) { return new_tile(plane, x, y, data); }

static void recycle(YTILEPLANE *p, YTILE *t) {
  YTILEWORK *w = p->work;
  t->mark = kDead;
  t->lb = w->free_head;
  w->free_head = t;
  p->tiles--;
}

// Stitches one space tile over the whole plane inside the boundary frame:
// left and right boundary tiles span the full height, bottom and top ones
// the plane's width.  Boundary stitches that point nowhere inside the frame
// point at another boundary tile so that every edge walk ends by coordinates.
static void stitch_empty(YTILEPLANE *p) {
  YTILE *L = p->left, *B = p->bottom, *R = p->right, *T = p->top;
  YTILE *c = new_tile(p, -kEdge, -kEdge, nullptr);
  L->x = -kFar, L->y = -kFar;
  B->x = -kEdge, B->y = -kFar;
  R->x = kEdge, R->y = -kFar;
  T->x = -kEdge, T->y = kEdge;
  L->lb = B, L->bl = B, L->tr = T, L->rt = T;
  B->lb = L, B->bl = L, B->tr = R, B->rt = c;
  R->lb = B, R->bl = B, R->tr = T, R->rt = T;
  T->lb = c, T->bl = L, T->tr = R, T->rt = R;
  c->lb = B, c->bl = L, c->tr = R, c->rt = T;
  p->hint = c;
}

static YTILE *locate(YTILEPLANE *p, double x, double y);

// The tile under t's bottom edge at x (t->x <= x < RIGHT(t)).  The walk
// along the edge from its left end is short but for a long strip (a rail
// along a row of cells): there the point search of the grid finds it,
// without one, the search from the right end, past the tiles under the
// strip right of x.
static YTILE *below_at(YTILEPLANE *p, YTILE *t, double x) {
  YTILE *d = t->lb;
  for (int steps = 0; RIGHT(d) <= x; steps++) {
    if (steps == 16 && t->y > -kEdge)
      return p->work->gn || is_boundary(t->tr) ? locate(p, x, below(t->y)) : Ytile_goto_point(t->tr, x, below(t->y));
    d = d->tr;
  }
  return d;
}

// Splits t at x: t keeps [t->x, x), the new tile (returned) takes [x, right).
static YTILE *split_x(YTILEPLANE *p, YTILE *t, double x) {
  // The tile under the bottom edge at x, when a few steps from the left end
  // reach it; else the edge is walked from its right end (a long strip cut
  // near that end), once, stitching the tiles on the way.
  YTILE *d = t->lb;
  for (int steps = 0; RIGHT(d) <= x && steps < 16; steps++) d = d->tr;
  bool from_right = RIGHT(d) <= x;
  if (from_right) {
    double r = below(RIGHT(t)), y = below(t->y);
    d = is_boundary(t->tr) ? locate(p, r, y) : Ytile_goto_point(t->tr, r, y);
  }
  YTILE *n = new_tile(p, x, t->y, t->data);
  n->bl = t;
  n->tr = t->tr;
  n->rt = t->rt;
  YTILE *tp;
  for (tp = t->tr; tp->bl == t; tp = tp->lb) tp->bl = n;
  t->tr = n;
  for (tp = t->rt; tp->x >= x; tp = tp->bl) tp->lb = n;
  t->rt = tp;
  if (!from_right) {
    n->lb = tp = d;
    for (; tp->rt == t; tp = tp->tr) tp->rt = n;
    return n;
  }
  // Right to left along the edge: the next tile holds the point left of
  // this one's left end, just under the edge.
  for (tp = d;;) {
    if (tp->rt == t) tp->rt = n;
    if (tp->x <= x) break;
    for (tp = tp->bl; TOP(tp) < t->y; tp = tp->rt) {
    }
  }
  n->lb = tp;
  return n;
}

static void enqueue(YTILEPLANE *p, YTILE *t);

// Splits t at x the other way round: the new tile (returned) takes
// [t->x, x), t keeps [x, right).  The stitches that change are those of the
// tiles along the new tile's edges, so near t's left end this is the
// cheaper cut of a long strip.
static YTILE *split_x_left(YTILEPLANE *p, YTILE *t, double x) {
  YTILE *tp;
  // q is the first tile of the left edge beyond t's top; up the tile over
  // t's top left corner, found before any stitch changes.
  for (tp = t->bl; tp->tr == t; tp = tp->rt) {
  }
  YTILE *q = tp, *up = q;  // q may reach over the corner
  if (RIGHT(q) <= t->x) {
    // Down q's right edge; a tall q (the plane's left side) has a strip
    // beside it per band of the plane, so after a few steps the corner
    // is searched for.
    up = q->tr;
    for (int steps = 0; up->y > TOP(t); steps++) {
      if (steps == 16 && TOP(t) < kEdge) {
        up = locate(p, t->x, TOP(t));
        break;
      }
      up = up->lb;
    }
  }
  YTILE *n = new_tile(p, t->x, t->y, t->data);
  // The left edge: its tiles now end at n.
  for (tp = t->bl; tp->tr == t; tp = tp->rt) tp->tr = n;
  // The top edge from its left end: the tiles starting over n.
  for (tp = up;; ) {
    if (tp->lb == t) tp->lb = n;
    n->rt = tp;
    if (RIGHT(tp) >= x) break;
    for (tp = tp->tr; tp->y > TOP(t); tp = tp->lb) {
    }
  }
  // The bottom edge from its left end: the tiles ending under n.
  n->lb = t->lb;
  for (tp = t->lb; RIGHT(tp) <= x; tp = tp->tr) tp->rt = n;
  t->lb = tp;
  n->bl = t->bl;
  n->tr = t;
  t->bl = n;
  t->x = x;
  return n;
}

// Cuts t at x, the new record on the side nearer the cut; both pieces are
// queued.
static void cut_x(YTILEPLANE *p, YTILE *t, double x, YTILE **left, YTILE **right) {
  enqueue(p, t);
  if (x - t->x < RIGHT(t) - x) {
    *right = t;
    *left = split_x_left(p, t, x);
  } else {
    *left = t;
    *right = split_x(p, t, x);
  }
  enqueue(p, t == *left ? *right : *left);
}

// Splits t at y: t keeps [t->y, y), the new tile (returned) takes [y, top).
static YTILE *split_y(YTILEPLANE *p, YTILE *t, double y) {
  YTILE *n = new_tile(p, t->x, y, t->data);
  n->lb = t;
  n->rt = t->rt;
  n->tr = t->tr;
  YTILE *tp;
  for (tp = t->rt; tp->lb == t; tp = tp->bl) tp->lb = n;
  t->rt = n;
  for (tp = t->tr; tp->y >= y; tp = tp->lb) tp->bl = n;
  t->tr = tp;
  for (tp = t->bl; TOP(tp) <= y; tp = tp->rt) {
  }
  n->bl = tp;
  for (; tp->tr == t; tp = tp->rt) tp->tr = n;
  return n;
}

// b was joined into a: b's bl forwards point searches that start at b.
static void retire(YTILEPLANE *p, YTILE *b, YTILE *a) {
  b->mark |= kDead;
  b->bl = a;
  p->work->dead.push_back(b);
}

// Joins a and b, the right neighbour of a with the same vertical extent;
// answers the tile that stays.  The wider one stays, so that only the
// stitches along the narrower one's edges change (a short piece joining a
// long strip).
static YTILE *join_x(YTILEPLANE *p, YTILE *a, YTILE *b) {
  YTILE *tp;
  if (RIGHT(b) - b->x > RIGHT(a) - a->x) {
    for (tp = a->rt; tp->lb == a; tp = tp->bl) tp->lb = b;
    for (tp = a->lb; tp->rt == a; tp = tp->tr) tp->rt = b;
    for (tp = a->bl; tp->tr == a; tp = tp->rt) tp->tr = b;
    b->x = a->x;
    b->bl = a->bl;
    b->lb = a->lb;
    b->data = a->data;  // the left word, as when a stays (a compare may join unequal words)
    retire(p, a, b);
    return b;
  }
  for (tp = b->rt; tp->lb == b; tp = tp->bl) tp->lb = a;
  for (tp = b->lb; tp->rt == b; tp = tp->tr) tp->rt = a;
  for (tp = b->tr; tp->bl == b; tp = tp->lb) tp->bl = a;
  a->tr = b->tr;
  a->rt = b->rt;
  retire(p, b, a);
  return a;
}

// Joins b, the tile above a with the same horizontal extent, into a.
static void join_y(YTILEPLANE *p, YTILE *a, YTILE *b) {
  YTILE *tp;
  for (tp = b->rt; tp->lb == b; tp = tp->bl) tp->lb = a;
  for (tp = b->tr; tp->bl == b; tp = tp->lb) tp->bl = a;
  for (tp = b->bl; tp->tr == b; tp = tp->rt) tp->tr = a;
  a->rt = b->rt;
  a->tr = b->tr;
  retire(p, b, a);
}

// ---------------------------------------------------------------- merging

static bool same(YTILEPLANE *p, const YTILE *n, void *data) {
  if (is_boundary(n)) return false;
  if (!n->data || !data) return n->data == data;
  return p->compare ? p->compare(n->data, data) == 0 : n->data == data;
}

static void enqueue(YTILEPLANE *p, YTILE *t) {
  if (!(t->mark & kQueued)) {
    t->mark |= kQueued;
    p->work->queue.push_back(t);
  }
}

// a and b (b to the right of a) carry equal data: cut both to their common
// vertical extent, queue the cut-off pieces and join the rest.
static YTILE *hmerge(YTILEPLANE *p, YTILE *a, YTILE *b) {
  double lo = std::max(a->y, b->y), hi = std::min(TOP(a), TOP(b));
  if (b->y < lo) {
    enqueue(p, b);
    b = split_y(p, b, lo);
  }
  if (TOP(b) > hi) enqueue(p, split_y(p, b, hi));
  if (a->y < lo) {
    enqueue(p, a);
    a = split_y(p, a, lo);
  }
  if (TOP(a) > hi) enqueue(p, split_y(p, a, hi));
  return join_x(p, a, b);
}

// Merges t with its neighbours until no neighbour breaks the canonical form.
// The neighbours along t's sides that did not match are not read again after
// a vertical join: only the joined tile's sides are new, and the first match
// found is the one a walk along the whole side would find.  A tile joined
// from many pieces would otherwise read its sides once per piece.
static YTILE *normalize(YTILEPLANE *p, YTILE *t) {
  YTILE *left = t->bl, *right = t->tr;         // where the side walks begin
  double left_end = TOP(t), right_end = t->y;  // and end
  for (;;) {
    void *d = t->data;
    YTILE *n, *merged = nullptr;
    for (n = left; n->y < left_end; n = n->rt)
      if (same(p, n, d)) {
        merged = hmerge(p, n, t);
        break;
      }
    if (!merged)
      for (n = right;; n = n->lb) {
        if (same(p, n, d)) {
          merged = hmerge(p, t, n);
          break;
        }
        if (n->y <= right_end) break;
      }
    if (merged) {
      t = merged;
      left = t->bl, right = t->tr, left_end = TOP(t), right_end = t->y;
      continue;
    }
    n = t->rt;
    if (n->x == t->x && RIGHT(n) == RIGHT(t) && same(p, n, d)) {
      right_end = TOP(t);
      left = n->bl, right = n->tr;
      join_y(p, t, n);
      left_end = TOP(t);
      continue;
    }
    n = t->lb;
    if (n->x == t->x && RIGHT(n) == RIGHT(t) && same(p, n, d)) {
      // Joined from below, only t's part of the sides is new: a tall tile
      // below is not walked again for every piece laid on it.
      right_end = t->y;
      left = t->bl;
      join_y(p, n, t);
      t = n;
      right = t->tr, left_end = TOP(t);
      continue;
    }
    return t;
  }
}

// ---------------------------------------------------------------- location

YTILE *Ytile_goto_point(YTILE *t, double x, double y) {
  if (y < t->y) {
    do t = t->lb;
    while (y < t->y);
  } else {
    while (y >= TOP(t)) t = t->rt;
  }
  if (x < t->x) {
    do {
      do t = t->bl;
      while (x < t->x);
      if (y < TOP(t)) break;
      do t = t->rt;
      while (y >= TOP(t));
    } while (x < t->x);
  } else {
    while (x >= RIGHT(t)) {
      do t = t->tr;
      while (x >= RIGHT(t));
      if (y >= t->y) break;
      do t = t->lb;
      while (y < t->y);
    }
  }
  return t;
}

static YTILE *enum_next(YTILEPLANE *p, const YRECT &a, YTILE *t);

// From a tile holding (x, y') with y' >= y, the tile holding (x, y): down
// the line at x one tile boundary at a time, so that the walk never strays
// far to the left as a search through wide strips of space would.
static YTILE *down_line(YTILEPLANE *p, YTILE *t, double x, double y) {
  while (y < t->y) t = below_at(p, t, x);
  return t;
}

// The bucket of a point, or -1 outside the grid.
static long bucket(const YTILEWORK *w, double x, double y) {
  if (!w->gn || x < w->box.x1 || y < w->box.y1) return -1;
  long i = static_cast<long>((x - w->box.x1) / w->sx), j = static_cast<long>((y - w->box.y1) / w->sy);
  return i < w->gn && j < w->gm ? j * w->gn + i : -1;
}

// A live tile from a bucket entry, following the forwards of dead tiles.
static YTILE *live(YTILE *t) {
  for (int hops = 0; t && (t->mark & kDead) && hops < 64; hops++) t = t->bl;
  return t && !(t->mark & kDead) ? t : nullptr;
}

// A rough cost of walking from t to (x, y): the distance outside t, plus the
// run to the end of t where a vertical step leaves it (lb at the left end,
// rt at the right end), which dominates for wide strips; that run is
// counted inside the grid's box only, as beyond it the plane holds few
// tiles.  In bucket sides, since the buckets have the shape of the mean
// tile.
static double walk_cost(const YTILEWORK *w, YTILE *t, double x, double y) {
  double dx = std::max({0.0, t->x - x, x - RIGHT(t)}), dy = std::max({0.0, t->y - y, y - TOP(t)});
  if (y < t->y) dx += std::max(0.0, x - std::max(t->x, w->box.x1));
  if (y >= TOP(t)) dx += std::max(0.0, std::min(RIGHT(t), w->box.x2) - x);
  return dx / w->sx + dy / w->sy;
}

// Point search in stored coordinates; the point lies inside the plane.
// The start is the hint when it holds the point, else the cheaper of the
// hint and the entry of the point's bucket (a bucket crowded with small
// tiles makes even a short way from the hint a long walk), and when neither
// lies within a bucket of the point, the cheapest of these and the entries
// of the four neighbouring buckets (each cost reads three tiles); outside
// the grid, of the hint and the plane's top left and bottom right tiles
// (where the walks over the whole plane begin and end).
static YTILE *locate(YTILEPLANE *p, double x, double y) {
  YTILEWORK *w = p->work;
  YTILE *start = p->hint;
  double best;
  long b = bucket(w, x, y);
  if (w->gn && (best = walk_cost(w, start, x, y)) > 0) {
    auto consider = [&](YTILE *t) {
      double cost = t ? walk_cost(w, t, x, y) : best;
      if (cost < best) best = cost, start = t;
    };
    if (b >= 0) consider(live(w->grid[b]));
    if (best >= 1 && b < 0) {
      consider(p->top->lb);
      consider(p->bottom->rt);
    } else if (best >= 1) {
      long n = w->gn, size = static_cast<long>(w->grid.size());
      for (long c : {b - 1, b + 1, b - n, b + n})
        if (c >= 0 && c < size) consider(live(w->grid[c]));
    }
  }
  p->hint = Ytile_goto_point(start, x, y);
  if (b >= 0) w->grid[b] = p->hint;
  return p->hint;
}

// The mean numbers of tiles across and up the box (its sides over the mean
// width and height of the tiles in it), from the tiles that `lines` lines
// across it, evenly spaced, meet, instead of a walk over every tile: a line
// meets a tile of height h (within the box) with the chance h / H, so each
// tile met stands for H / (lines h) tiles.
static void tiles_per_line(YTILEPLANE *p, const YRECT &box, int lines, double *across, double *up) {
  double met = 0, tiles = 0, widths = 0, W = box.x2 - box.x1, H = box.y2 - box.y1;
  YTILE *first = p->hint;
  for (int k = 0; k < lines; k++) {
    double y = std::min(box.y1 + (k + 0.5) / lines * H, below(kEdge));
    YTILE *t = first = Ytile_goto_point(first, box.x1, y);
    for (;;) {
      double w = std::min(RIGHT(t), box.x2) - std::max(t->x, box.x1);
      double h = std::min(TOP(t), box.y2) - std::max(t->y, box.y1);
      met++;
      tiles += 1 / h;
      widths += w / h;
      if (RIGHT(t) >= box.x2) break;
      for (t = t->tr; t->y > y; t = t->lb) {
      }
    }
  }
  *across = W * tiles / widths;
  *up = H * tiles / met;
}

// Lays the bucket grid out afresh over `box`, about `per` tiles per bucket,
// every bucket starting at the tile that holds its centre.  Strips are far
// wider than high, so the buckets take the shape of the mean tile in the
// box, as lines across it meet the tiles.
static void layout_grid(YTILEPLANE *p, const YRECT &box, double per) {
  YTILEWORK *w = p->work;
  double across, up;
  tiles_per_line(p, box, 32, &across, &up);
  double want = std::max(p->tiles / per, 256.0), scale = std::sqrt(want / (across * up));
  w->box = box;
  w->laid_tiles = p->tiles;
  w->gn = static_cast<int>(std::clamp(across * scale, 1.0, 8192.0));
  w->gm = static_cast<int>(std::clamp(up * scale, 1.0, 8192.0));
  w->sx = (box.x2 - box.x1) / w->gn;
  w->sy = (box.y2 - box.y1) / w->gm;
  w->grid.resize(static_cast<size_t>(w->gn) * w->gm);
  // Each line of buckets starts from the first bucket of the line below
  // (one step up), not from the far end of that line (a walk across it).
  YTILE *t = p->hint;
  for (int j = 0; j < w->gm; j++)
    for (int i = 0; i < w->gn; i++) {
      double x = std::min(box.x1 + (i + 0.5) * w->sx, below(kEdge));
      double y = std::min(box.y1 + (j + 0.5) * w->sy, below(kEdge));
      if (i == 0 && j > 0) t = w->grid[static_cast<size_t>(j - 1) * w->gn];
      w->grid[static_cast<size_t>(j) * w->gn + i] = t = Ytile_goto_point(t, x, y);
    }
}

// Keeps the grid over the extent painted with data and near two tiles per
// bucket (once the plane has a few dozen tiles): an area outside the grid
// lays it out again over twice that extent (in each direction, so that the
// box never grows on its own margins), and the grid gets finer each time
// the tile count has quadrupled.  A grid held to its limit of buckets
// along one side (a long row of tiles) has more tiles per bucket, and is
// laid out again only once the count has quadrupled since: each layout
// walks every tile.  A paint reaching out near the plane's edge (a fence
// round everything) leaves the extent as it is: the grid stretched over
// that would hold the whole design in a bucket or two, and every point
// search would walk across it.
static void track_grid(YTILEPLANE *p, const YRECT &a) {
  constexpr double kFar = kEdge / 64;
  if (a.x1 < -kFar || a.y1 < -kFar || a.x2 > kFar || a.y2 > kFar) return;
  YTILEWORK *w = p->work;
  YRECT &u = w->painted;
  u = {std::min(a.x1, u.x1), std::min(a.y1, u.y1), std::max(a.x2, u.x2), std::max(a.y2, u.y2)};
  if (!w->gn && p->tiles < 64) return;  // the hint alone serves a small plane
  bool outside = !w->gn || a.x1 < w->box.x1 || a.y1 < w->box.y1 || a.x2 > w->box.x2 || a.y2 > w->box.y2;
  if (outside) {
    double hx = std::max(u.x2 - u.x1, 1.0), hy = std::max(u.y2 - u.y1, 1.0);
    YRECT box = {std::max(u.x1 - hx / 2, -kEdge), std::max(u.y1 - hy / 2, -kEdge), std::min(u.x2 + hx / 2, kEdge),
                 std::min(u.y2 + hy / 2, kEdge)};
    layout_grid(p, box, 2.0);
  } else if (p->tiles > 8.0 * w->gn * w->gm && p->tiles > 4 * w->laid_tiles && w->grid.size() < (1u << 24)) {
    layout_grid(p, w->box, 2.0);
  }
}

static bool inside(double x, double y) {
  return x >= -kEdge && x < kEdge && y >= -kEdge && y < kEdge;
}

YTILE *Ytile_find(YTILEPLANE *plane, double x, double y) {
  if (!plane) return nullptr;
  if (plane->transposed) std::swap(x, y);
  if (!inside(x, y)) return nullptr;
  return locate(plane, x, y);
}

// Lays the grid over the extent painted with data (that of the non-space
// tiles when the plane knows of no painting), about four tiles per bucket.
void Ytile_build_lookup(YTILEPLANE *plane) {
  if (!plane) return;
  const YRECT &painted = plane->work->painted;
  if (painted.x1 < painted.x2 && painted.y1 < painted.y2) {
    layout_grid(plane, painted, 4.0);
    return;
  }
  YRECT all = {-kEdge, -kEdge, kEdge, kEdge}, box = kNothing, r;
  for (YTILE *t = _Ytile_enumerate(plane, &all, nullptr); t; t = _Ytile_enumerate(plane, &all, t)) {
    if (!t->data) continue;
    Ytile_rect(t, &r);
    box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
  }
  if (box.x1 >= box.x2) return;
  plane->work->painted = box;
  layout_grid(plane, box, 4.0);
}

void Ytile_expect_area(YTILEPLANE *plane, const YRECT *area) {
  if (!plane || !area) return;
  YRECT a = *area;
  if (plane->transposed) a = {area->y1, area->x1, area->y2, area->x2};
  if (!(a.x1 < a.x2 && a.y1 < a.y2)) return;  // also NaN
  a = {std::max(a.x1, -kEdge), std::max(a.y1, -kEdge), std::min(a.x2, kEdge), std::min(a.y2, kEdge)};
  YTILEWORK *w = plane->work;
  YRECT &u = w->painted;
  u = {std::min(a.x1, u.x1), std::min(a.y1, u.y1), std::max(a.x2, u.x2), std::max(a.y2, u.y2)};
  // A grid that does not cover the area is laid out again at the next paint.
  if (w->gn && (u.x1 < w->box.x1 || u.y1 < w->box.y1 || u.x2 > w->box.x2 || u.y2 > w->box.y2)) w->gn = 0;
}

// ---------------------------------------------------------------- area walk

// Clips an area to the plane; a side of zero length grows to one unit in
// the last place so that the area's tiles are those it lies in.
// Most areas lie inside the plane with sides of some length, and an area
// walk clips its area again at every step: such an area is its own clip.
static inline bool plain_area(const YTILEPLANE *p, const YRECT *in) {
  return !p->transposed && in->x1 > -kEdge && in->y1 > -kEdge && in->x2 < kEdge && in->y2 < kEdge && in->x1 < in->x2 &&
         in->y1 < in->y2;
}

static bool clip_area(const YTILEPLANE *p, const YRECT *in, YRECT *a) {
  if (plain_area(p, in)) {
    *a = *in;
    return true;
  }
  *a = *in;
  if (p->transposed) a->x1 = in->y1, a->y1 = in->x1, a->x2 = in->y2, a->y2 = in->x2;
  a->x1 = std::max(a->x1, -kEdge), a->y1 = std::max(a->y1, -kEdge);
  a->x2 = std::min(a->x2, kEdge), a->y2 = std::min(a->y2, kEdge);
  if (!(a->x1 <= a->x2 && a->y1 <= a->y2)) return false;  // also NaN
  if (a->x1 == a->x2) a->x2 = above(a->x1);
  if (a->y1 == a->y2) a->y2 = above(a->y1);
  return a->x1 < kEdge && a->y1 < kEdge;
}

void Ytile_each_in_memory(YTILEPLANE *plane, const YRECT *area, int solid_only, void (*visit)(YTILE *, void *),
                          void *user) {
  constexpr long kAhead = 16;
  if (!plane || !area) return;
  YRECT a;
  if (!clip_area(plane, area, &a)) return;
  YTILEWORK *w = plane->work;
  // Every tile inside the plane meets an area that covers it all, and its
  // neighbours need not be read to tell.
  const bool whole = a.x1 <= -kEdge && a.y1 <= -kEdge && a.x2 >= kEdge && a.y2 >= kEdge;
  for (size_t b = 0; b < w->next_block; b++) {
    YTILE *t = w->blocks[b].first;
    // The block in use ends at the next fresh tile; the first block
    // begins with the four boundary tiles.
    YTILE *end = b + 1 == w->next_block ? w->fresh : t + w->blocks[b].second;
    for (; t < end; t++) {
      // The neighbours and the data of a tile further on are fetched
      // while this one is read: they lie anywhere in memory.
      if (YTILE *ahead = t + kAhead; ahead < end && !(ahead->mark & kDead) && (ahead->data || !solid_only)) {
        __builtin_prefetch(ahead->tr);
        __builtin_prefetch(ahead->rt);
        __builtin_prefetch(ahead->data);
      }
      if (t->mark & kDead || is_boundary(t) || (solid_only && !t->data)) continue;
      if (whole || (t->x < a.x2 && t->y < a.y2 && RIGHT(t) > a.x1 && TOP(t) > a.y1)) visit(t, user);
    }
  }
}


static YTILE *enum_next(YTILEPLANE *p, const YRECT &a, YTILE *t) {
  if (!t) {
    t = locate(p, a.x1, below(a.y2));
    return TOP(t) > a.y1 ? t : nullptr;
  }
  // The next tile that t leads to on its right.
  YTILE *r = t->tr;
  if (r->x < a.x2) {
    while (r->y >= a.y2) r = r->lb;
    if (r->y >= t->y || t->y <= a.y1) return r;
  }
  // Back towards the left edge: the next tile below a tile on the way.
  while (t->x > a.x1) {
    if (t->y <= a.y1) return nullptr;
    YTILE *d = t->lb, *l = t->bl;
    if (d->y >= l->y || l->y <= a.y1) return d;
    t = l;
  }
  // The next tile down the area's left edge, if t does not reach below the
  // area (under a long strip the search for it is not short).
  if (t->y <= a.y1) return nullptr;
  YTILE *d = below_at(p, t, a.x1);
  return TOP(d) > a.y1 ? d : nullptr;
}

YTILE *_Ytile_enumerate(YTILEPLANE *plane, YRECT *area, YTILE *previous) {
  if (!plane || !area) return nullptr;
  if (plain_area(plane, area)) return enum_next(plane, *area, previous);
  YRECT a;
  if (!clip_area(plane, area, &a)) return nullptr;
  return enum_next(plane, a, previous);
}

YTILE *Ytile_enumerate(YTILEPLANE *plane, YRECT *area, YTILE *previous, void *) {
  return _Ytile_enumerate(plane, area, previous);
}

// Every tile inside the plane, in walk order.
static void all_tiles(YTILEPLANE *p, std::vector<YTILE *> &out) {
  YRECT all = {-kEdge, -kEdge, kEdge, kEdge};
  out.clear();
  for (YTILE *t = enum_next(p, all, nullptr); t; t = enum_next(p, all, t)) out.push_back(t);
}

// ---------------------------------------------------------------- painting

static void record_history(YTILEPLANE *p, const YRECT &a, void *data) {
  std::vector<YTILE *> &under = p->work->area;
  under.clear();
  for (YTILE *t = enum_next(p, a, nullptr); t; t = enum_next(p, a, t)) under.push_back(t);
  auto *c = YCALLOC(1, YTILE_CHANGE);
  c->saved = YVECTOR_CALLOC(1, static_cast<long>(under.size()), YTILE_SAVED);
  c->data = data;
  c->plane = p;
  c->count = static_cast<int>(under.size());
  for (int i = 0; i < c->count; i++) {
    YTILE *t = under[i];
    c->saved[i + 1].rect = {std::max(t->x, a.x1), std::max(t->y, a.y1), std::min(RIGHT(t), a.x2),
                            std::min(TOP(t), a.y2)};
    c->saved[i + 1].data = t->data;
  }
  Ydeck_push(p->history, c);
}

// Drops every tile inside the plane and stitches one space tile over it.
static void restitch(YTILEPLANE *p) {
  drop_tiles(p);
  stitch_empty(p);
}

// How much of an area still lacks a data word, from a walk over the tiles
// under it, which stops at the kSurveyed-th tile lacking it.
enum class Lack { kNothing, kParts, kWhole };
constexpr int kSurveyed = 16;

// kNothing when every tile under the area holds the word.  kParts, with the
// parts lacking it in `parts`, when a tile holding it reaches out of the
// area: painting the parts alone spares cutting that tile, and the cuts
// and joins would walk its edges (a pin stub reaching into a rail along a
// row of cells: the rail has a neighbour for every cell).  kWhole when the
// area is best painted as it is.  Most often one tile holds the whole area;
// the walk on from it would go along its bottom edge.
static Lack survey(YTILEPLANE *p, const YRECT &a, void *data, std::vector<YRECT> &parts) {
  YTILE *first = enum_next(p, a, nullptr);
  if (first && first->data == data && first->x <= a.x1 && first->y <= a.y1 && RIGHT(first) >= a.x2 &&
      TOP(first) >= a.y2)
    return Lack::kNothing;
  parts.clear();
  bool reaching_out = false;
  int lacking = 0;
  for (YTILE *t = first; t; t = enum_next(p, a, t)) {
    if (t->data != data && ++lacking >= kSurveyed) return Lack::kWhole;
    if (t->data == data) {
      reaching_out = reaching_out || t->x < a.x1 || t->y < a.y1 || RIGHT(t) > a.x2 || TOP(t) > a.y2;
      continue;
    }
    // A part right under the last one, as wide, joins it (the walk goes
    // down the tiles of a column in turn).
    YRECT part = {std::max(t->x, a.x1), std::max(t->y, a.y1), std::min(RIGHT(t), a.x2), std::min(TOP(t), a.y2)};
    if (!parts.empty() && parts.back().x1 == part.x1 && parts.back().x2 == part.x2 && parts.back().y1 == part.y2)
      parts.back().y1 = part.y1;
    else
      parts.push_back(part);
  }
  if (parts.empty()) return Lack::kNothing;
  return reaching_out ? Lack::kParts : Lack::kWhole;
}

static void paint_cut(YTILEPLANE *p, const YRECT &a, void *data, bool merge);

// Paints [x1, x2) x [y1, y2) (stored coordinates, inside the plane, not empty).
static void paint(YTILEPLANE *p, const YRECT &a, void *data, bool merge) {
  const long tiles_stamp = p->work->tiles_stamp;
  changed(p);
  if (data) track_grid(p, a);
  log_paint(p, p->transposed ? YRECT{a.y1, a.x1, a.y2, a.x2} : a);
  bool history = p->history_on && p->history;
  // A merged plane has one cut per colouring: painting an area with the data
  // word it holds all over leaves the plane as it is, and painting the parts
  // that lack it gives the same plane as painting all of it.  A plane that
  // compares its words may join unequal ones, so there the parts are not
  // painted alone.
  if (merge && !history) {
    std::vector<YRECT> &parts = p->work->parts;
    Lack lack = survey(p, a, data, parts);
    if (lack == Lack::kNothing) {
      p->work->tiles_stamp = tiles_stamp;  // not a tile changed
      return;
    }
    if (lack == Lack::kParts && !p->compare) {
      for (const YRECT &part : parts) paint_cut(p, part, data, merge);
      return;
    }
  }
  if (history) record_history(p, a, data);
  if (merge && a.x1 <= -kEdge && a.y1 <= -kEdge && a.x2 >= kEdge && a.y2 >= kEdge) {
    // The whole plane: one tile, without merging every tile into it.
    restitch(p);
    p->hint->data = data;
    std::fill(p->work->grid.begin(), p->work->grid.end(), p->hint);
    return;
  }
  paint_cut(p, a, data, merge);
}

// Paints the area by cutting the tiles across its sides, then merging.
static void paint_cut(YTILEPLANE *p, const YRECT &a, void *data, bool merge) {
  YTILE *t, *n;
  // The first search finds the tile at the area's top left corner; the
  // later ones start from it, since the cuts only split tiles.
  YTILE *corner = locate(p, a.x1, below(a.y2));
  // Cut the tiles crossing the area's top and bottom lines...
  if (a.y2 < kEdge)
    for (t = corner;; t = t->tr) {
      if (t->y < a.y2 && TOP(t) > a.y2) {
        enqueue(p, t);
        enqueue(p, split_y(p, t, a.y2));
      }
      if (RIGHT(t) >= a.x2) break;
    }
  if (a.y1 > -kEdge)
    for (t = down_line(p, corner, a.x1, a.y1);;) {
      if (t->y < a.y1) {
        enqueue(p, t);
        t = split_y(p, t, a.y1);
        enqueue(p, t);
      }
      if (RIGHT(t) >= a.x2) break;
      for (n = t->tr; n->y > a.y1; n = n->lb) {
      }
      t = n;
    }
  // ...then those crossing its left and right sides.
  if (a.x1 > -kEdge)
    for (t = Ytile_goto_point(corner, a.x1, below(a.y2));; t = t->lb) {
      if (t->x < a.x1) {
        YTILE *left;
        cut_x(p, t, a.x1, &left, &t);
      }
      if (t->y <= a.y1) break;
    }
  if (a.x2 < kEdge)
    for (t = Ytile_goto_point(corner, below(a.x2), below(a.y2));;) {
      if (RIGHT(t) > a.x2) {
        YTILE *right;
        cut_x(p, t, a.x2, &t, &right);
      }
      if (t->y <= a.y1) break;
      for (n = t->lb; RIGHT(n) < a.x2; n = n->tr) {
      }
      t = n;
    }
  // Every tile under the area now lies inside it.
  std::vector<YTILE *> &under = p->work->area;
  under.clear();
  for (t = Ytile_goto_point(corner, a.x1, below(a.y2)); t; t = enum_next(p, a, t)) under.push_back(t);
  for (YTILE *u : under) {
    u->data = data;
    enqueue(p, u);
  }
  std::vector<YTILE *> &queue = p->work->queue;
  while (!queue.empty()) {
    t = queue.back();
    queue.pop_back();
    t->mark &= ~kQueued;
    if (merge && !(t->mark & kDead)) p->hint = normalize(p, t);
  }
  if (!merge) p->hint = under.front();
  for (YTILE *d : p->work->dead) recycle(p, d);
  p->work->dead.clear();
}

static int add(YTILEPLANE *plane, YRECT *rect, void *data, bool merge) {
  if (!plane || !rect) return 1;
  YRECT a = *rect;
  if (plane->transposed) a = {rect->y1, rect->x1, rect->y2, rect->x2};
  if (std::isnan(a.x1) || std::isnan(a.y1) || std::isnan(a.x2) || std::isnan(a.y2)) return 1;
  if (a.x1 > a.x2) std::swap(a.x1, a.x2);
  if (a.y1 > a.y2) std::swap(a.y1, a.y2);
  a.x1 = std::max(a.x1, -kEdge), a.y1 = std::max(a.y1, -kEdge);
  a.x2 = std::min(a.x2, kEdge), a.y2 = std::min(a.y2, kEdge);
  if (a.x1 < a.x2 && a.y1 < a.y2) paint(plane, a, data, merge);
  return 0;
}

int Ytile_add(YTILEPLANE *plane, YRECT *rect, void *data) { return add(plane, rect, data, true); }
int _Ytile_add(YTILEPLANE *plane, YRECT *rect, void *data) { return add(plane, rect, data, true); }
int Ytile_add_no_merge(YTILEPLANE *plane, YRECT *rect, void *data) {
  return add(plane, rect, data, false);
}
int Ytile_delete_area(YTILEPLANE *plane, YRECT *rect) { return add(plane, rect, nullptr, true); }

YTILE *Ytile_delete(YTILEPLANE *plane, YTILE *tile) {
  if (!plane || !tile) return nullptr;
  YRECT r;
  Ytile_rect(tile, &r);
  paint(plane, r, nullptr, true);
  return locate(plane, r.x1, r.y1);
}

// ---------------------------------------------------------------- planes

YTILEPLANE *_Ytile_init(YTILE_COMPARE compare, int flag, int pool_size, int transposed) {
  auto *p = YCALLOC(1, YTILEPLANE);
  p->flag = static_cast<unsigned char>(flag);
  p->transposed = transposed ? 1 : 0;
  p->compare = compare;
  p->pool = pool_size;
  p->work = new YTILEWORK;
  YTILE **frame[4] = {&p->left, &p->bottom, &p->right, &p->top};
  for (YTILE **b : frame) {
    *b = new_tile(p, 0, 0, &boundary_mark);
    p->tiles--;  // boundary tiles are not counted
  }
  stitch_empty(p);
  return p;
}

void Ytile_empty(YTILEPLANE *plane) {
  if (!plane) return;
  log_paint(plane, {-kEdge, -kEdge, kEdge, kEdge});
  restitch(plane);
  plane->work->gn = 0;
  plane->work->grid.clear();
  plane->work->painted = kNothing;
}

void Ytile_free(YTILEPLANE *plane) {
  if (!plane) return;
  for (auto [b, n] : plane->work->blocks) ::operator delete(b, kLine);
  delete plane->work;
  Ymalloc_free(plane);
}

YTILEPLANE *Ytile_copy_plane(YTILEPLANE *plane) {
  if (!plane) return nullptr;
  YTILEPLANE *copy = _Ytile_init(plane->compare, plane->flag, 1024, plane->transposed);
  copy->layer = plane->layer;
  std::vector<YTILE *> tiles;
  all_tiles(plane, tiles);
  YRECT r;
  for (YTILE *t : tiles)
    if (t->data) {
      Ytile_rect(t, &r);
      paint(copy, r, t->data, true);
    }
  return copy;
}

// ---------------------------------------------------------------- rectangles

void Ytile_rect(YTILE *tile, YRECT *rect) {
  *rect = {tile->x, tile->y, RIGHT(tile), TOP(tile)};
}

void Ytile_rect_orient(YTILEPLANE *plane, YTILE *tile, YRECT *rect) {
  Ytile_rect(tile, rect);
  if (plane && plane->transposed) *rect = {rect->y1, rect->x1, rect->y2, rect->x2};
}

void Ytile_rect_truncate_max(YRECT *rect) {
  rect->x1 = std::clamp(rect->x1, -kEdge, kEdge);
  rect->y1 = std::clamp(rect->y1, -kEdge, kEdge);
  rect->x2 = std::clamp(rect->x2, -kEdge, kEdge);
  rect->y2 = std::clamp(rect->y2, -kEdge, kEdge);
}

int Ytilerect_overlaps(YRECT *a, YRECT *b) {
  return a->x1 < b->x2 && b->x1 < a->x2 && a->y1 < b->y2 && b->y1 < a->y2;
}

// Off-grid test of the routers: whole numbers within a millionth pass.
int Ytile_check_int(double value, int) { return std::fabs(value - std::rint(value)) > 1e-6; }

YTILE *Ytile_walk_down_on_right_of_vert_line(YTILE *tile, double x, double y) {
  if (!tile || tile->y <= y || tile->y <= -kEdge) return nullptr;
  return Ytile_goto_point(tile, x, below(tile->y));
}

YTILE *Ytile_walk_down_on_left_of_vert_line(YTILE *tile, double x, double y) {
  if (!tile || tile->y <= y || tile->y <= -kEdge) return nullptr;
  return Ytile_goto_point(tile, below(x), below(tile->y));
}

// ---------------------------------------------------------------- change log

void Ytile_track_changes(YTILEPLANE *plane, int on) {
  if (!plane) return;
  plane->work->tracking = on != 0;
  plane->work->changes.clear();
}

int Ytile_tracking_changes(YTILEPLANE *plane) { return plane && plane->work->tracking; }

long Ytile_journal_start(YTILEPLANE *plane) {
  if (!plane) return 0;
  YTILEWORK *w = plane->work;
  w->journaling = true;
  return w->journal_first + static_cast<long>(w->journal.size());
}

long Ytile_journal_since(const YTILEPLANE *plane, long from, const YRECT **rects) {
  if (!plane || !plane->work->journaling || from < plane->work->journal_first) return -1;
  const std::vector<YRECT> &j = plane->work->journal;
  const long n = plane->work->journal_first + static_cast<long>(j.size()) - from;
  if (n < 0) return -1;
  if (rects) *rects = j.data() + (from - plane->work->journal_first);
  return n;
}

long Ytile_stamp(const YTILEPLANE *plane) { return plane ? plane->work->stamp : 0; }
long Ytile_tiles_stamp(const YTILEPLANE *plane) { return plane ? plane->work->tiles_stamp : 0; }

long Ytile_changes(YTILEPLANE *plane, YRECT **rects) {
  if (!plane) return 0;
  std::vector<YRECT> &c = plane->work->changes;
  if (rects) *rects = c.data();
  return static_cast<long>(c.size());
}

// ---------------------------------------------------------------- history

void Ytile_history_enable(YTILEPLANE *plane, YDECK *deck) {
  if (!plane) return;
  plane->history = deck;
  plane->history_on = 1;
}

void Ytile_history_disable(YTILEPLANE *plane) {
  if (plane) plane->history_on = 0;
}

void Ytile_history_free(YTILE_CHANGE *change) {
  if (!change) return;
  YVECTOR_FREE(change->saved, 1);
  Ymalloc_free(change);
}

int Ytile_history_pop(YTILEPLANE *plane, int) {
  if (!plane || !plane->history) return 0;
  Ytile_history_free(static_cast<YTILE_CHANGE *>(Ydeck_pop(plane->history)));
  return plane->history->size;
}
