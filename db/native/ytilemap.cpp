// Tile maps: writing a plane's tiles as records, mapping them back, and the
// corner-stitch point search and area walk over the mapped records.
#include "ytilemap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

constexpr double kEdge = YTILE_MAX;

// Stitches are distances in records from the tile itself, not addresses, so the file works
// wherever it is mapped.
inline YTILEMAP_TILE *LB(YTILEMAP_TILE *t) { return t + t->below; }
inline YTILEMAP_TILE *BL(YTILEMAP_TILE *t) { return t + t->left; }
inline YTILEMAP_TILE *TR(YTILEMAP_TILE *t) { return t + t->right; }
inline YTILEMAP_TILE *RT(YTILEMAP_TILE *t) { return t + t->above; }
// A record holds only its lower left corner; its right and top edges are read from the neighbours
// there.
inline double RIGHT(YTILEMAP_TILE *t) { return TR(t)->x; }
inline double TOP(YTILEMAP_TILE *t) { return RT(t)->y; }
// The nearest double under v. Tiles own their left and bottom edges but not their right and top
// ones, so this gives the last point before an edge.
inline double below(double v) { return std::nextafter(v, -INFINITY); }

// A file whose stitches are in range can still lead a walk round for ever:
// every step of a walk over a map counts against a budget from its size.
struct WalkOverrun {};
long stepsS = LONG_MAX;
inline YTILEMAP_TILE *step(YTILEMAP_TILE *t) {
  if (--stepsS < 0) throw WalkOverrun{};
  return t;
}

// Runs a walk over the map within its budget; null after a report when the
// stitches went round.
template <class Walk>
YTILEMAP_TILE *bounded(TileMap *map, const char *routine, Walk walk) {
  // A map of 100 records gets 864 steps. The counter is shared by all walks, so each one must set
  // it anew.
  stepsS = 8 * map->count + 64;
  try {
    return walk();
  } catch (const WalkOverrun &) {
    Ymessage_print2(YMSG_ERROR, routine, "File %s is not a tile map: its stitches go round.\n", map->name);
    return nullptr;
  }
}
inline double above(double v) { return std::nextafter(v, INFINITY); }

bool fail_write(FILE *fp, const char *name) {
  std::fclose(fp);
  struct stat st;
  // Only a regular file is removed, so a name that leads to a device or the like is left in place.
  if (stat(name, &st) == 0 && S_ISREG(st.st_mode)) Yfile_delete(name);
  return false;
}

// Writes records; false (file closed and removed) when one cannot be written.
bool write_tiles(YTILEPLANE *plane, FILE *fp, const char *name) {
  // The four boundary tiles take records 0 to 3. Ytilemap_map, sound and Ytilemap_enum_all rely on
  // inner tiles starting at record 4.
  std::vector<YTILE *> order = {plane->left, plane->bottom, plane->right, plane->top};
  // Twice the plane's extent, so that the enumeration covers the whole plane.
  YRECT all = {-2 * kEdge, -2 * kEdge, 2 * kEdge, 2 * kEdge};
  for (YTILE *t = _Ytile_enumerate(plane, &all, nullptr); t; t = _Ytile_enumerate(plane, &all, t))
    order.push_back(t);
  std::unordered_map<const YTILE *, long> number;
  number.reserve(order.size() * 2);
  for (size_t i = 0; i < order.size(); i++) number.emplace(order[i], static_cast<long>(i) + 1);
  for (size_t i = 0; i < order.size(); i++) {
    YTILE *t = order[i];
    bool boundary = i < 4;
    long self = static_cast<long>(i) + 1;
    YTILEMAP_TILE rec;
    int32_t stitch[4];
    YTILE *next[4] = {t->lb, t->bl, t->tr, t->rt};
    for (int s = 0; s < 4; s++) {
      auto it = number.find(next[s]);
      if (it != number.end()) {
        // Tile number 5 with a neighbour number 9 stores 4, which leads from record 4 to record 8
        // when read back.
        stitch[s] = static_cast<int32_t>(it->second - self);
      } else if (boundary) {
        // A boundary tile may have neighbours outside the plane; 0 makes such a stitch lead to the
        // tile itself. An inner tile must have all four.
        stitch[s] = 0;
      } else {
        Ymessage_print2(YMSG_ERROR, "tilemap_load", "Couldn't lookup tile address.\n");
        return fail_write(fp, name);
      }
    }
    rec.below = stitch[0], rec.left = stitch[1], rec.right = stitch[2], rec.above = stitch[3];
    rec.x = t->x;
    rec.y = t->y;
    uintptr_t data = boundary ? 0 : reinterpret_cast<uintptr_t>(t->data);
    // The record has only 32 bits for the data word, so a larger value fails the write instead of
    // being cut.
    if (data > UINT32_MAX) {
      Ymessage_print2(YMSG_ERROR, "tilemap_load", "Tile data word does not fit in 32 bits.\n");
      return fail_write(fp, name);
    }
    rec.data = static_cast<uint32_t>(data);
    if (std::fwrite(&rec, sizeof rec, 1, fp) != 1) {
      Ymessage_print2(YMSG_ERROR, "tilemap_load", "Could not write tile map file:%s\n", name);
      return fail_write(fp, name);
    }
  }
  // Buffered records may reach the disk only here, so a failed close is a failed write. The stream
  // is already gone, which is why fail_write, which closes it, is not used.
  if (std::fclose(fp) != 0) {
    Ymessage_print2(YMSG_ERROR, "tilemap_load", "Could not write tile map file:%s\n", name);
    Yfile_delete(name);
    return false;
  }
  return true;
}

TileMap *new_handle(const char *name) {
  auto *m = YCALLOC(1, TileMap);
  m->name = Ystrclone(name);
  return m;
}

// Every stitch of every record must lead to a record of the file.
bool sound(YTILEMAP_TILE *base, long count) {
  // The four boundary records and at least one tile, since the map's start is set to record 4.
  if (count < 5) return false;
  for (long k = 0; k < count; k++) {
    int32_t d[4] = {base[k].below, base[k].left, base[k].right, base[k].above};
    // With 10 records, record 7 may hold distances from -7 to 2; 3 would lead to record 10, past
    // the end. This keeps walks inside the file but does not rule out circles, which bounded
    // stops.
    for (int32_t s : d)
      if (k + s < 0 || k + s >= count || (k >= 4 && s == 0)) return false;
  }
  return true;
}

}  // namespace

TileMap *Ytilemap_init(YTILEPLANE *plane, const char *name) {
  if (!plane || !name) return nullptr;
  // A file written again is made anew: a link planted under its name is
  // removed, never followed.
  unlink(name);
  int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
  FILE *fp = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!fp) {
    // Without a stream nothing else owns the descriptor, so it is closed by hand.
    if (fd >= 0) close(fd);
    Ymessage_print2(YMSG_ERROR, "Ytilemap_init", "Could not open tile map file:%s\n", name);
    return nullptr;
  }
  if (!write_tiles(plane, fp, name)) return nullptr;
  return new_handle(name);
}

// The file is neither opened nor checked until Ytilemap_map.
TileMap *Ytilemap_setup(const char *name) { return name ? new_handle(name) : nullptr; }

int Ytilemap_map(TileMap *map, const char *mode, int flags) {
  if (!map) {
    Ymessage_print2(YMSG_ERROR, "Ytilemap_map", "Null tile plane.\n");
    return 1;
  }
  if (map->map) {
    Ymessage_print2(YMSG_ERROR, "Ytilemap_map", "Plane already mapped.\n");
    return 1;
  }
  YMMAP *mm = Ymmap_open(map->name, mode, flags);
  if (!mm) return 1;
  auto *base = reinterpret_cast<YTILEMAP_TILE *>(mm->addr);
  long count = mm->length / static_cast<long>(sizeof(YTILEMAP_TILE));
  // An empty file passes the remainder test but is refused by sound for its count, before any
  // record is read.
  if (mm->length % static_cast<long>(sizeof(YTILEMAP_TILE)) || !sound(base, count)) {
    Ymessage_print2(YMSG_ERROR, "Ytilemap_map", "File %s is not a tile map.\n", map->name);
    Ymmap_close(mm);
    return 1;
  }
  map->map = mm;
  map->base = base;
  map->start = base + 4;
  map->count = count;
  return 0;
}

// Tile pointers handed out earlier lead nowhere after this. The cleared fields let the handle be
// mapped again.
int Ytilemap_unmap(TileMap *map) {
  if (!map || !map->map) return 0;
  Ymmap_close(map->map);
  map->map = nullptr;
  map->base = map->start = nullptr;
  map->count = 0;
  return 0;
}

void Ytilemap_free(TileMap *map) {
  if (!map) return;
  Ytilemap_unmap(map);
  Ymalloc_free(map->name);
  Ymalloc_free(map);
}

void Ytilemap_rect(YTILEMAP_TILE *t, YRECT *rect) { *rect = {t->x, t->y, RIGHT(t), TOP(t)}; }

namespace {

YTILEMAP_TILE *goto_point(YTILEMAP_TILE *t, YPOINT *point) {
  double x = point->x, y = point->y;
  // Written as a negation so that a NaN coordinate is refused too. The upper edge itself lies
  // outside the plane.
  if (!t || !(x >= -kEdge && x < kEdge && y >= -kEdge && y < kEdge)) return nullptr;
  if (y < t->y) {
    do t = step(LB(t));
    while (y < t->y);
  } else {
    while (y >= TOP(t)) t = step(RT(t));
  }
  // Moving sideways can leave the tile's y range and correcting y can leave its x range, so both
  // are repeated until the point fits in both.
  if (x < t->x) {
    do {
      do t = step(BL(t));
      while (x < t->x);
      if (y < TOP(t)) break;
      do t = step(RT(t));
      while (y >= TOP(t));
    } while (x < t->x);
  } else {
    while (x >= RIGHT(t)) {
      do t = step(TR(t));
      while (x >= RIGHT(t));
      if (y >= t->y) break;
      do t = step(LB(t));
      while (y < t->y);
    }
  }
  return t;
}

}  // namespace

YTILEMAP_TILE *Ytilemap_gotoPoint(YTILEMAP_TILE *t, YPOINT *point) {
  // No map is given, so there is no size for a budget. The reset also keeps a nearly spent counter
  // of an earlier walk from throwing out of this function.
  stepsS = LONG_MAX;
  return goto_point(t, point);
}

YTILEMAP_TILE *Ytilemap_find(TileMap *map, double x, double y) {
  if (!map || !map->map) return nullptr;
  YPOINT p = {x, y};
  YTILEMAP_TILE *t = bounded(map, "Ytilemap_find", [&] { return goto_point(map->start, &p); });
  // The next search starts from this tile, which keeps searches for nearby points short. A failed
  // one leaves the start as it was.
  if (t) map->start = t;
  return t;
}

YTILEMAP_TILE *Ytilemap_enumerate(TileMap *map, YRECT *area, YTILEMAP_TILE *t) {
  if (!map || !map->map) {
    Ymessage_print2(YMSG_ERROR, "Ytilemap_enumerate", "Plane is not mapped.\n");
    return nullptr;
  }
  if (!area) return nullptr;
  // Clipped to the plane as the plane's own walk clips.
  YRECT a = {std::max(area->x1, -kEdge), std::max(area->y1, -kEdge), std::min(area->x2, kEdge),
             std::min(area->y2, kEdge)};
  if (!(a.x1 <= a.x2 && a.y1 <= a.y2)) return nullptr;
  // An area without width or height is widened to the next double, so that a line or a point still
  // meets the tiles under it.
  if (a.x1 == a.x2) a.x2 = above(a.x1);
  if (a.y1 == a.y2) a.y2 = above(a.y1);
  if (a.x1 >= kEdge || a.y1 >= kEdge) return nullptr;
  YTILEMAP_TILE *next = bounded(map, "Ytilemap_enumerate", [&]() -> YTILEMAP_TILE * {
    YTILEMAP_TILE *found = nullptr;
    if (!t) {
      // The walk begins at the tile holding the upper left corner, just under the area's open top
      // edge.
      YPOINT p = {a.x1, below(a.y2)};
      t = goto_point(map->start, &p);
      if (!t) return nullptr;
      found = TOP(t) > a.y1 ? t : nullptr;
    } else {
      // Later calls need the same area and the last tile. Let A span (0,5)-(10,10), B (0,0)-(4,5)
      // and C (4,0)-(10,5) in the area 0 to 10: A has no right neighbour inside, so B below it
      // follows; B leads right to C; C stands on the bottom and ends the walk.
      YTILEMAP_TILE *r = TR(t);
      if (r->x < a.x2) {
        while (r->y >= a.y2) r = step(LB(r));
        // The right neighbour is taken from t only if its lower left corner lies beside t, or t
        // reaches the area's bottom. Otherwise a lower tile leads to it, so no visited marks are
        // needed.
        if (r->y >= t->y || t->y <= a.y1) found = r;
      }
      if (!found) {
        bool over = false;
        // Nothing lies to the right, so the walk backs up leftwards until a tile below can be
        // taken by the same corner rule. Reaching the area's bottom on the way means that all is
        // done.
        while (!found && !over && t->x > a.x1) {
          if (t->y <= a.y1) {
            over = true;
            break;
          }
          YTILEMAP_TILE *d = LB(t), *l = BL(t);
          if (d->y >= l->y || l->y <= a.y1)
            found = d;
          else
            t = step(l);
        }
        // At the area's left edge the walk goes down to the tile that covers a.x1, unless that one
        // lies wholly below the area.
        if (!found && !over) {
          YTILEMAP_TILE *d = LB(t);
          while (RIGHT(d) <= a.x1) d = step(TR(d));
          if (TOP(d) > a.y1) found = d;
        }
      }
    }
    return found;
  });
  if (next) map->start = next;
  return next;
}

YTILEMAP_TILE *Ytilemap_enum_all(TileMap *map, YTILEMAP_TILE *previous) {
  if (!map || !map->map) {
    Ymessage_print2(YMSG_ERROR, "Ytilemap_enum_all", "Plane is not mapped.\n");
    return nullptr;
  }
  // Goes by record order and follows no stitches, so it needs no budget. The previous tile must
  // come from this mapping.
  YTILEMAP_TILE *next = previous ? previous + 1 : map->base + 4;
  return next < map->base + map->count ? next : nullptr;
}
