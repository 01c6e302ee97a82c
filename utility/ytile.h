// Corner-stitched tile planes.
//
// A plane is cut into rectangular tiles that cover it without gaps or
// overlaps; each tile carries one data word (null: space, uncovered area).
// Tiles are linked to their neighbours by four corner stitches, so point
// location, area walks and neighbour walks only follow pointers.
//
// Canonical form: after every Ytile_add (with merging) the plane is in the
// maximal-horizontal-strip form.  No two tiles that touch along a vertical
// edge have equal data, and no two tiles that touch along a horizontal edge
// with the same x extent have equal data.  So every tile is, on each
// horizontal line through it, the whole run of its data, and runs that repeat
// on consecutive lines are one tile.  A colouring of the plane has exactly one
// such cut; a plane made with the transposed flag stores x and y exchanged,
// which gives maximal vertical strips in the caller's coordinates.
//
// Coordinates are doubles; a tile holds the points from its lower-left corner
// (inclusive) up to its right and top edges (exclusive).  The plane spans
// [-2^43, 2^43) in both axes; areas beyond are clipped.
#pragma once

#include <vector>

struct YDECK;

struct YRECT {
  double x1, y1, x2, y2;
};

// Callers read the stitches, the corner and the data word directly.
struct YTILE {
  YTILE *lb;     // the tile below, at the left end of the bottom edge
  YTILE *bl;     // the tile to the left, at the bottom end of the left edge
  YTILE *tr;     // the tile to the right, at the top end of the right edge
  YTILE *rt;     // the tile above, at the right end of the top edge
  double x, y;   // lower-left corner; the upper-right one is (tr->x, rt->y)
  void *data;    // null for space
  unsigned mark; // the plane's own bookkeeping
};

// Returns 0 when two data words are the same and their tiles may merge.
typedef int (*YTILE_COMPARE)(void *a, void *b);

struct YTILEWORK;  // the plane's scratch space (defined in ytile.cpp)

struct YTILEPLANE {
  int layer;                  // the caller's: planes are often kept per layer
  unsigned char flag;         // a byte the callers own (set from _Ytile_init)
  unsigned char transposed;   // 1: tiles are stored with x and y exchanged
  unsigned char history_on;   // changes are recorded on `history` while set
  YDECK *history;             // change records, newest on top, or null
  YTILE *left, *bottom, *right, *top;  // the four boundary tiles, in this order
  YTILE *hint;                // start of the next point search
  YTILE_COMPARE compare;      // null: equal data words merge
  int pool;                   // tiles in the first block of tile memory
  long tiles;                 // tiles inside the plane (boundaries not counted)
  YTILEWORK *work;
};

// One change record of a plane's history: the tiles an add overwrote.
struct YTILE_SAVED {
  YRECT rect;   // in the plane's stored coordinates
  void *data;
};
struct YTILE_CHANGE {
  YTILE_SAVED *saved;  // 1-based vector of `count` entries
  void *data;          // the data word the change painted
  YTILEPLANE *plane;
  int count;
};

constexpr double YTILE_MAX = 8796093022208.0;  // 2^43: the plane's half extent

// The plane's boundary tiles lie outside it; compare functions never see them.
inline bool Ytile_in_plane(const YTILE *t) {
  return t->x >= -YTILE_MAX && t->x < YTILE_MAX && t->y >= -YTILE_MAX && t->y < YTILE_MAX;
}

YTILEPLANE *_Ytile_init(YTILE_COMPARE compare, int flag, int pool_size, int transposed);
void Ytile_free(YTILEPLANE *plane);
void Ytile_empty(YTILEPLANE *plane);
YTILEPLANE *Ytile_copy_plane(YTILEPLANE *plane);

// Painting.  `rect` is in the caller's coordinates; data null makes space.
// 0 on success, non-zero for no plane or a rectangle with NaN sides.
int Ytile_add(YTILEPLANE *plane, YRECT *rect, void *data);
int _Ytile_add(YTILEPLANE *plane, YRECT *rect, void *data);
int Ytile_add_no_merge(YTILEPLANE *plane, YRECT *rect, void *data);
// Paints `count` rectangles with one data word, as Ytile_add one by one
// would, in an order that keeps the searches short (far faster for large
// unordered sets).  0, or the first failure's status.
int Ytile_add_many(YTILEPLANE *plane, const YRECT *rects, long count, void *data);
// The same with a data word for each rectangle, datas[i] for rects[i];
// rectangles of different words must not overlap (the order of painting
// would then matter).
int Ytile_add_many_each(YTILEPLANE *plane, const YRECT *rects, void *const *datas, long count);
// Replaces the plane's tiles by those of one data word wherever a `paint`
// rectangle lies and no `clear` one does, space elsewhere: the plane that
// Ytile_empty, Ytile_add_many of `paint` with `data` and then of `clear`
// with null would leave, built in one sweep up the plane (far faster for
// large sets).  Rectangles with NaN sides are passed over.  The point-search
// grid is laid out at the next paint (or by Ytile_build_lookup).  0; 1 with
// no plane or data word, missing rectangles, or a NaN rectangle met.
int Ytile_build(YTILEPLANE *plane, const YRECT *paint, long npaint, const YRECT *clear, long nclear, void *data);
// The same, the data word wherever the number of rectangles over a point
// lies between least (at least 1) and most: over the tiles of two planes,
// 2 and 2 is where both hold data, 1 and 1 where one does.  Also 1 for
// 2^29 rectangles or more.
int Ytile_build_covered(YTILEPLANE *plane, const YRECT *rects, long count, int least, int most, void *data);
int Ytile_delete_area(YTILEPLANE *plane, YRECT *rect);
// The solid tiles that an empty plain plane painted with the rectangles
// (one data word, each clipped to `area`) would hold, into `out` in the
// order the area walk over `area` meets them; found without a plane, so
// that for a few rectangles it costs far less than painting and walking.
void Ytile_walked_strips(const YRECT *rects, long count, const YRECT *area, std::vector<YRECT> &out);
// Turns the tile into space; answers the tile now holding its lower-left corner.
YTILE *Ytile_delete(YTILEPLANE *plane, YTILE *tile);

// Point location (caller's coordinates); null without a plane or outside it.
YTILE *Ytile_find(YTILEPLANE *plane, double x, double y);
// From `start`, the tile holding the stored-coordinate point (x, y).
YTILE *Ytile_goto_point(YTILE *start, double x, double y);
void Ytile_build_lookup(YTILEPLANE *plane);
// The area (caller's coordinates) about to be painted piece by piece: the
// point-search grid covers it from the first paint on instead of being laid
// out again each time the painted extent grows.  Answers nothing; the tiles
// stay as they are.
void Ytile_expect_area(YTILEPLANE *plane, const YRECT *area);

// Area enumeration, space tiles included; previous null starts, null ends.
// Every tile that overlaps the area (with a positive overlap; for an area of
// zero width or height, the tiles it lies in) comes exactly once, in this
// order: the tiles holding the area's left edge from top to bottom, each
// followed by the tiles it leads to on its right, recursively.  A tile leads
// to the tile on its right that holds the point just left of that tile's
// lower-left corner, clipped to the area's bottom; a tile's right tiles come
// from top to bottom.  The walk keeps no state: the plane must not change
// between calls.  `state` is not used (the walk needs none).
YTILE *_Ytile_enumerate(YTILEPLANE *plane, YRECT *area, YTILE *previous);
YTILE *Ytile_enumerate(YTILEPLANE *plane, YRECT *area, YTILE *previous, void *state = nullptr);
// The same tiles in the order they lie in the plane's memory, for a pass
// over most of a large plane: memory is read in sequence, where the
// enumeration above jumps from tile to tile.  With `solid_only` space
// tiles are passed over unread beyond their data word.  The plane must
// not change during the walk.
void Ytile_each_in_memory(YTILEPLANE *plane, const YRECT *area, int solid_only, void (*visit)(YTILE *, void *),
                          void *user);

// Rectangles.
void Ytile_rect(YTILE *tile, YRECT *rect);                        // stored coordinates
void Ytile_rect_orient(YTILEPLANE *plane, YTILE *tile, YRECT *rect);  // caller's coordinates
void Ytile_rect_truncate_max(YRECT *rect);
int Ytilerect_overlaps(YRECT *a, YRECT *b);
int Ytile_check_int(double value, int unused);

// Walks along a vertical line at x (stored coordinates): the tile below
// `tile` on the line's right (x itself) or left side; null when the tile
// reaches down to y or to the bottom of the plane.
YTILE *Ytile_walk_down_on_right_of_vert_line(YTILE *tile, double x, double y);
YTILE *Ytile_walk_down_on_left_of_vert_line(YTILE *tile, double x, double y);

// Change log: while tracking, every paint (and emptying) of the plane logs
// the area it painted, so that whatever is derived from the plane can be
// brought up to date where it changed.  Turning tracking on or off clears
// the log.  Ytile_changes answers the areas logged (caller's coordinates,
// valid until the plane is painted again) and their count; a caller that
// has read them turns tracking on again to start a new log.
void Ytile_track_changes(YTILEPLANE *plane, int on);
int Ytile_tracking_changes(YTILEPLANE *plane);
long Ytile_changes(YTILEPLANE *plane, YRECT **rects);

// Journal: once started, every later paint (and emptying) of the plane is
// kept, numbered in turn, for any number of readers apart from the change
// log.  Ytile_journal_start answers the number the next paint takes;
// Ytile_journal_since the count of the areas painted from number `from` on
// (caller's coordinates, valid until the plane is painted again), or -1
// where the journal does not hold them all: it keeps the latest 65536, and
// none on a plane where it was not started.
long Ytile_journal_start(YTILEPLANE *plane);
long Ytile_journal_since(const YTILEPLANE *plane, long from, const YRECT **rects);

// A number that changes whenever the plane's tiles may have (any paint,
// even one that leaves the plane as it was, an emptying, a new tile), and
// that no other plane, present or later, ever shows: what was derived from
// a plane under one stamp still holds while the plane shows it.
long Ytile_stamp(const YTILEPLANE *plane);
// The same, but kept by a paint that leaves every tile as it was (its area
// holds the painted data all over already): what was derived from the
// tiles themselves, where they are and what they hold, still holds while
// the plane shows it.
long Ytile_tiles_stamp(const YTILEPLANE *plane);

// History: while enabled, every Ytile_add pushes one YTILE_CHANGE record.
void Ytile_history_enable(YTILEPLANE *plane, YDECK *deck);
void Ytile_history_disable(YTILEPLANE *plane);
int Ytile_history_pop(YTILEPLANE *plane, int unused);
void Ytile_history_free(YTILE_CHANGE *change);

// Largest uniform areas.  From a start tile, the maximal rectangles that
// contain the tile and lie inside the tiles `compare` accepts as uniform
// with it (compare(start data, other data) == 1; the start tile's own data
// always is).  "Maximal": no side can move out without leaving the uniform
// tiles.  One rectangle per call, written to `out` (stored coordinates) and
// returned; bottom side lowest first, then top side lowest first; null at
// the end.  `previous` null starts the walk, otherwise it goes on; the
// caller keeps `state` (zeroed before first use) and the plane unchanged
// between calls; the state's memory is released at the end of a walk.
// The overlapping form yields only the rectangles with a positive overlap
// with `area`.  `argument` is not used.
struct YTILE_LUASTATE {
  void *work;  // the library's
};
typedef int (*YTILE_UNIFORM)(void *a, void *b);
YRECT *Ytile_LUA_enum(YTILE *tile, YRECT *out, YRECT *previous, YTILE_LUASTATE *state, void *argument,
                      YTILE_UNIFORM compare);
YRECT *Ytile_LUA_enum_overlapping(YTILE *tile, YRECT *out, YRECT *previous, YTILE_LUASTATE *state, YRECT *area,
                                  YTILE_UNIFORM compare);

// Jog areas: where a wire's outline steps at one end of one side of a tile.
// The neighbour is the tile across that side nearest that end (topright:
// above the top side, nearest its right end; righttop: right of the right
// side, nearest its top end; and so on) among those inside the plane and
// uniform with the tile by `compare` (as above).  When the neighbour reaches past the tile's end,
// the jog area is the neighbour's part beyond it; when the tile reaches
// past the neighbour's end, the tile's part beyond it.  Non-zero with the
// area in `rect` (stored coordinates); 0 when the ends line up or there is
// no such neighbour.
int Ytile_jogarea_topright(YTILE *tile, YRECT *rect, YTILE_UNIFORM compare);
int Ytile_jogarea_topleft(YTILE *tile, YRECT *rect, YTILE_UNIFORM compare);
int Ytile_jogarea_bottomright(YTILE *tile, YRECT *rect, YTILE_UNIFORM compare);
int Ytile_jogarea_bottomleft(YTILE *tile, YRECT *rect, YTILE_UNIFORM compare);
int Ytile_jogarea_righttop(YTILE *tile, YRECT *rect, YTILE_UNIFORM compare);
int Ytile_jogarea_rightbottom(YTILE *tile, YRECT *rect, YTILE_UNIFORM compare);
int Ytile_jogarea_lefttop(YTILE *tile, YRECT *rect, YTILE_UNIFORM compare);
int Ytile_jogarea_leftbottom(YTILE *tile, YRECT *rect, YTILE_UNIFORM compare);
