// The routing store's memory.  A routed read makes millions of objects of a
// few sizes that live until their area goes: handing them out of large
// chunks spares the heap's per-block work and tags and touches fewer pages.
// Point vectors come in power-of-two rooms, each with its own free list.  In
// the sanitizer build blocks not handed out are poisoned, so that uses of
// freed objects and points are still reported.
#include "yrouting_pool.h"

#include <sanitizer/asan_interface.h>

#include <cstring>
#include <utility>
#include <vector>

#include "ymalloc.h"
#include "yrouting.h"

namespace {

constexpr long kObjectsPerChunk = 4096;
constexpr long kPointChunkBytes = 1L << 20;
constexpr int kPooledRooms = 16;  // rooms 2 .. 2^16; larger ones are heap blocks of their own

struct FreeBlock {
  FreeBlock *next;
};

struct Pool {
  std::vector<std::pair<void *, long>> chunks;  // with their sizes
  RoutingObject *free_objects = nullptr;
  RoutingObject *objects_next = nullptr, *objects_end = nullptr;  // the newest object chunk's rest
  char *points_next = nullptr, *points_end = nullptr;             // the newest point chunk's rest
  FreeBlock *free_points[kPooledRooms] = {};                      // by log2(room) - 1
};

Pool poolS;

void *new_chunk(long bytes) {
  void *chunk = Ymalloc_malloc(bytes);
  ASAN_POISON_MEMORY_REGION(chunk, bytes);
  poolS.chunks.emplace_back(chunk, bytes);
  return chunk;
}

int room_class(int room) { return 30 - __builtin_clz(static_cast<unsigned>(room)); }

long room_bytes(int room) { return 2L * room * static_cast<long>(sizeof(double)); }

}  // namespace

RoutingObject *Yrouting_pool_object() {
  Pool &p = poolS;
  RoutingObject *object = p.free_objects;
  if (object) {
    ASAN_UNPOISON_MEMORY_REGION(object, sizeof *object);
    p.free_objects = object->next;
  } else {
    if (p.objects_next == p.objects_end) {
      p.objects_next = static_cast<RoutingObject *>(new_chunk(kObjectsPerChunk * sizeof(RoutingObject)));
      p.objects_end = p.objects_next + kObjectsPerChunk;
    }
    object = p.objects_next++;
    ASAN_UNPOISON_MEMORY_REGION(object, sizeof *object);
  }
  memset(static_cast<void *>(object), 0, sizeof *object);
  ++Yrouting_changesG;
  return object;
}

void Yrouting_pool_free_object(RoutingObject *object) {
  ++Yrouting_changesG;
  object->next = poolS.free_objects;
  poolS.free_objects = object;
  ASAN_POISON_MEMORY_REGION(object, sizeof *object);
}

double *Yrouting_pool_points(int room) {
  Pool &p = poolS;
  const int c = room_class(room);
  const long bytes = room_bytes(room);
  if (c >= kPooledRooms) return static_cast<double *>(Ymalloc_malloc(bytes));
  void *block = p.free_points[c];
  if (block) {
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
    p.free_points[c] = p.free_points[c]->next;
    return static_cast<double *>(block);
  }
  if (p.points_end - p.points_next < bytes) {
    const long size = bytes > kPointChunkBytes ? bytes : kPointChunkBytes;
    p.points_next = static_cast<char *>(new_chunk(size));
    p.points_end = p.points_next + size;
  }
  block = p.points_next;
  p.points_next += bytes;
  ASAN_UNPOISON_MEMORY_REGION(block, bytes);
  return static_cast<double *>(block);
}

void Yrouting_pool_free_points(double *points, int room) {
  const int c = room_class(room);
  if (c >= kPooledRooms) return Ymalloc_free(points);
  auto *block = reinterpret_cast<FreeBlock *>(points);
  block->next = poolS.free_points[c];
  poolS.free_points[c] = block;
  ASAN_POISON_MEMORY_REGION(points, room_bytes(room));
}

void Yrouting_pool_release() {
  for (auto [chunk, bytes] : poolS.chunks) {
    ASAN_UNPOISON_MEMORY_REGION(chunk, bytes);
    Ymalloc_free(chunk);
  }
  poolS = Pool{};
}
