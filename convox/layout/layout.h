// The translator's layout area.  For now its tile database: the flat
// per-layer picture of physical geometry, one corner-stitched plane per
// technology layer whose solid tiles say which port, keepout or piece of
// routing covers each point.  It is built from the ports and keepouts of one
// model version (placed at a position and orientation) or of every placed
// instance, or from the routing store.
#pragma once

#include "structure.h"
#include "ytile.h"

// Tile kinds.
enum {
  TILE_SPACE = 0,          // space tiles have a null data word
  TILE_METAL = 4,          // routing, and keepouts declared as wire
  TILE_KEEPOUT = 8,        // other keepouts
  TILE_PORT = 0x20,        // ports
  TILE_CONDUCTOR = 0x40,   // conductor ports, or every port when the caller asks
};

// The shared description of a solid tile.  Records are unique per (kind,
// layer, owner), so the rectangles of one owner on one layer merge into
// larger tiles while the shapes of two owners never do.  They live until the
// program ends.
struct tile_data {
  void *owner;  // the YPORT or YKEEPOUT the tile was made from; null for routing
  int kind;     // TILE_*
  short layer;  // layer id of the plane the record was made for
};

// One plane per layer id 1..layers (planes[0] is unused); the data word of a
// solid tile is its tile_data.
struct tile_database {
  int layers;
  YTILEPLANE **planes;
};

// The current database, or null.  Every function that adds tiles adds them
// to the planes of tilesG.
extern tile_database *tilesG;

// Off-grid messages: printed while count does not exceed limit (10 once the
// window is open, 0 before); counting goes on beyond the limit.
struct TileMessageCounter {
  int count;
  int limit;
};
extern TileMessageCounter offgrid_messages;

// bmodeG bit of the transposed tile mode: rectangles are stored with x and y
// exchanged.
constexpr unsigned BMODE_TILE_TRANSPOSED = 0x20000000;

// The interned record of the triple.
tile_data *tiledata(int kind, int layer, void *owner);
// Adds the rectangle (internal units) to plane `layer` of tilesG, with the
// interned record as data word (space for kind 0).
void tile_create(int layer, YRECT *rect, void *owner, int kind);
// The same after snapping the rectangle to the epsilon grid: a rectangle that
// collapses is ignored, one that moves is adjusted; both are reported within
// the counter's limit.
void epstile_create(int layer, YRECT *rect, void *owner, int kind, TileMessageCounter *counter);
// A new database into tilesG (the caller frees the previous one first).
// model null: the ports of every placed instance; otherwise the model's
// ports placed at (x, y) with orientation code orient and, with keepouts
// non-zero, its keepouts.  conductor non-zero makes every port tile
// TILE_CONDUCTOR.  Nothing happens when the technology has no layer.
void convert_to_tiledata(YMODEL *model, int conductor, double x, double y, int orient, int keepouts);
// The same at the origin, with the tiles on the coordinates of the shapes:
// the epsilon grid the tiles snap to is one internal unit meanwhile.
void convert_to_exact_tiledata(YMODEL *model, int conductor, int keepouts);
// A new database of the whole routing store, returned (tilesG is unchanged);
// null without routing or layers.  plane_arg is the planes' transposed flag.
tile_database *convert_routing_to_tiles(int plane_arg);
// An empty database of one plane per layer id 1..layers (plane_arg: the
// planes' transposed flag).
tile_database *tile_database_new(int layers, int plane_arg);
// Frees a database and its planes (the records stay interned).
void tile_database_free(tile_database *database);
// Frees tilesG and sets it to null; nothing without one.
void free_tile_database();
// "SPACE", "METAL", "KEEPOUT", "PORT" or "CONDUCTOR"; any other code gives
// "ERROR:UNKNOWN TYPE:%d" in a static buffer that the next such call overwrites.
const char *tile_kind_name(int kind);

// ---- Geometry objects: tile pictures held in GDS query records ----
// Each answers a new record (released with gds_free_qtree), or null when the
// source has no tile planes.  strips is the new planes' transposed flag:
// 1 keeps maximal vertical strips, 0 horizontal ones.
struct gds_qtree;
// The model version placed at (x, y) with orient, ports and keepouts; the
// window's tile database (tilesG) stays as it was.
gds_qtree *gds_build_model(YMODEL *model, double x, double y, int orient);
gds_qtree *gds_build_routing(int strips);
int geometry_num_layers(const gds_qtree *record);
// flags[i] = 1 (1-based, cleared by the caller) for each layer i <= count
// whose plane holds a solid tile; null without tile planes.
gds_qtree *gds_layers_present(gds_qtree *record, int *flags, int count);
// Every tile of layer i grown by x_bloat[i], y_bloat[i] (1-based by layer).
gds_qtree *gds_bloat_tiles(const gds_qtree *record, const double *x_bloat, const double *y_bloat, int strips);
// The tiles of the layers i with selected[i] set, on one plane.
gds_qtree *gds_merge_tiles(const gds_qtree *record, const int *selected, int strips);
