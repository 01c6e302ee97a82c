// Tile maps: a tile plane saved as a file of fixed records and walked again,
// read-only, through a memory mapping.
//
// File: one 36-byte record per tile, native byte order, no header.  Records
// 1-4 are the plane's boundary tiles (left, bottom, right, top), records 5 on
// the plane's tiles in its area-walk order.  The four stitches are record
// offsets (neighbour = this record + offset).  The data word has 32 bits:
// planes that are saved must hold data words that fit (ids, not pointers, on
// this 64-bit build); Ytilemap_init refuses others.
#pragma once
#include <cstdint>

#include "ybuster.h"  // YPOINT
#include "ytile.h"

struct YMMAP;

struct __attribute__((packed)) YTILEMAP_TILE {
  int32_t below;  // the stitches, as in YTILE: lb, bl, tr, rt
  int32_t left;
  int32_t right;
  int32_t above;
  double x, y;    // lower-left corner
  uint32_t data;  // 0 for space
};
static_assert(sizeof(YTILEMAP_TILE) == 36, "tile map records are 36 bytes");

struct TileMap {
  char *name;             // own copy
  YMMAP *map;             // null while unmapped
  YTILEMAP_TILE *start;   // search start while mapped
  YTILEMAP_TILE *base;    // record 1 while mapped
  long count;             // records while mapped
};

// Writes the plane; null when the file cannot be opened or a tile cannot be
// written (the partial file is removed then).
TileMap *Ytilemap_init(YTILEPLANE *plane, const char *name);
TileMap *Ytilemap_setup(const char *name);
// 0 when mapped; 1 for no handle, a mapped handle, a failed mapping or a file
// that is no tile map.
int Ytilemap_map(TileMap *map, const char *mode, int flags);
int Ytilemap_unmap(TileMap *map);
void Ytilemap_free(TileMap *map);
void Ytilemap_rect(YTILEMAP_TILE *tile, YRECT *rect);
YTILEMAP_TILE *Ytilemap_find(TileMap *map, double x, double y);
YTILEMAP_TILE *Ytilemap_gotoPoint(YTILEMAP_TILE *tile, YPOINT *point);
// The same walk and order as _Ytile_enumerate on the plane that was saved.
YTILEMAP_TILE *Ytilemap_enumerate(TileMap *map, YRECT *area, YTILEMAP_TILE *previous);
YTILEMAP_TILE *Ytilemap_enum_all(TileMap *map, YTILEMAP_TILE *previous);
