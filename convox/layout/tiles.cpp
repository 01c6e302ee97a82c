// The tile database's records and planes: interned tile descriptions,
// tiles on the grid, freeing, and the kind names.
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "layout.h"
#include "physical.h"
#include "rules.h"
#include "ymalloc.h"
#include "ymessage.h"

// Puts rectangles as tiles on the planes of the current database. A rectangle passes through
// epstile_create, which snaps it to the grid, or goes straight to tile_create, which picks the
// plane and attaches the shared record from tiledata. A database must be installed in tilesG
// first, or the tiles are silently dropped. The records belong to the intern table, not to a
// database, so they outlast the planes that point to them.
tile_database *tilesG = nullptr;
TileMessageCounter offgrid_messages = {0, 0};

namespace {

// The intern table and the pool of its records: made by the first build,
// kept for the rest of the run.
struct TileKey {
  void *owner;
  int kind, layer;
  bool operator==(const TileKey &) const = default;
};
struct TileKeyHash {
  size_t operator()(const TileKey &k) const {
    return std::hash<void *>()(k.owner) ^ (static_cast<size_t>(k.kind) * 0x9e3779b97f4a7c15u) ^
           (static_cast<size_t>(k.layer) << 20);
  }
};
std::unordered_map<TileKey, tile_data *, TileKeyHash> *internS = nullptr;
int poolS = 0;

constexpr double kSnapped = 0.00001;  // coordinates this close are the same

}  // namespace

// Equal triples get the same pointer, so data words can be compared by address. The records sit in
// a pool outside the map, so growth of the table does not move them.
tile_data *tiledata(int kind, int layer, void *owner) {
  if (!internS) {
    internS = new std::unordered_map<TileKey, tile_data *, TileKeyHash>;
    poolS = Ymalloc_blk_init(0, sizeof(tile_data));
  }
  // A new key gets a null entry here, which marks the record as still to be made.
  tile_data *&record = (*internS)[{owner, kind, layer}];
  if (!record) {
    record = static_cast<tile_data *>(Ymalloc_blk(poolS, sizeof(tile_data)));
    record->owner = owner;
    record->kind = kind;
    record->layer = (short)layer;
  }
  return record;
}

// A layer without a plane, such as 0 or one above the count, is ignored. In transposed mode (0, 0,
// 10, 2) is stored as (0, 0, 2, 10).
void tile_create(int layer, YRECT *rect, void *owner, int kind) {
  if (!tilesG || layer < 1 || layer > tilesG->layers || !tilesG->planes[layer]) return;
  YRECT r = *rect;
  if (bmodeG & BMODE_TILE_TRANSPOSED) r = {rect->y1, rect->x1, rect->y2, rect->x2};
  Ytile_add(tilesG->planes[layer], &r, kind ? tiledata(kind, layer, owner) : nullptr);
}

// If x1 = 10 and x2 = 11 both snap to 10, the width is zero and nothing is added. A null counter
// silences the report but not the snapping, and the caller's rectangle stays unchanged.
void epstile_create(int layer, YRECT *rect, void *owner, int kind, TileMessageCounter *counter) {
  YRECT s = {Yscale_remove_epsilon(rect->x1), Yscale_remove_epsilon(rect->y1), Yscale_remove_epsilon(rect->x2),
             Yscale_remove_epsilon(rect->y2)};
  bool collapsed = std::fabs(s.x1 - s.x2) < kSnapped || std::fabs(s.y1 - s.y2) < kSnapped;
  bool moved = std::fabs(s.x1 - rect->x1) >= kSnapped || std::fabs(s.y1 - rect->y1) >= kSnapped ||
               std::fabs(s.x2 - rect->x2) >= kSnapped || std::fabs(s.y2 - rect->y2) >= kSnapped;
  if ((collapsed || moved) && counter && ++counter->count <= counter->limit) {
    // One buffer per coordinate, because a single call prints all four.
    char x1[64], y1[64], x2[64], y2[64];
    Ymessage_print2(YMSG_ERROR, "tile_create", "Tile @ (%s,%s) (%s,%s) on layer %d is off grid.  %s\n",
                    Yscale_out_string(x1, rect->x1, 0), Yscale_out_string(y1, rect->y1, 0),
                    Yscale_out_string(x2, rect->x2, 0), Yscale_out_string(y2, rect->y2, 0), layer,
                    collapsed ? "Ignored." : "Adjusted.");
  }
  if (!collapsed) tile_create(layer, &s, owner, kind);
}

// Leaves tilesG alone, so a caller that frees the current database must also clear it, as
// free_tile_database does.
void tile_database_free(tile_database *database) {
  if (!database) return;
  for (int layer = 1; layer <= database->layers; ++layer)
    if (database->planes[layer]) Ytile_free(database->planes[layer]);
  YFREE(database->planes);
  YFREE(database);
}

// The planes are freed by the count the database was built with: layers
// added to the technology since then have no plane.
void free_tile_database() {
  tile_database_free(tilesG);
  tilesG = nullptr;
}

const char *tile_kind_name(int kind) {
  switch (kind) {
    case TILE_SPACE: return "SPACE";
    case TILE_METAL: return "METAL";
    case TILE_KEEPOUT: return "KEEPOUT";
    case TILE_PORT: return "PORT";
    case TILE_CONDUCTOR: return "CONDUCTOR";
    default: {
      static char unknown[64];
      snprintf(unknown, sizeof unknown, "ERROR:UNKNOWN TYPE:%d", kind);
      return unknown;
    }
  }
}

// One extra slot lets layer ids index directly: 3 layers take 4 slots, with planes in 1 to 3. The
// caller decides whether the result becomes tilesG.
tile_database *tile_database_new(int layers, int plane_arg) {
  auto *database = YCALLOC(1, tile_database);
  database->layers = layers;
  database->planes = YCALLOC(layers + 1, YTILEPLANE *);
  for (int layer = 1; layer <= layers; ++layer) {
    database->planes[layer] = _Ytile_init(nullptr, 0, 20, plane_arg);
    database->planes[layer]->layer = layer;
  }
  return database;
}
