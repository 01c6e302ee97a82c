// The suite's heap: a boundary-tag allocator with sixteen segregated free
// lists over large regions taken from anonymous memory mappings.
//
// Sizes are those of a 64-bit build.  Each tag is one signed 8-byte word
// holding the whole block size (positive free, negative in use); payloads are
// 16-byte aligned, so block sizes are multiples of 16 and the smallest block
// is 32 bytes (two tags and the two free-list links).  The classic 32-bit
// layout had 4-byte tags, 4-byte granularity and 16-byte minimum blocks;
// every derived number is scaled with it: the size-class bounds double
// (class 0 below 64 bytes, class 15 from 1 MiB), a split needs a 32-byte
// remainder, the region guard block is 32 bytes and the empty-list sentinel
// has size -32.
#include "ymalloc.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#ifdef ZORVEX_SANITIZE
#include <sanitizer/allocator_interface.h>
#endif

#include "ymessage.h"
#include "yprogram.h"

namespace {

constexpr long TAG = 8;             // one tag word
constexpr long ALIGN = 16;          // payload alignment and size granularity
constexpr long MIN_BLOCK = 32;      // two tags and two links
constexpr long GUARD = 32;          // region guard block
constexpr long REGION_OVERHEAD = TAG + GUARD + TAG;
constexpr long MAX_REQUEST = LONG_MAX / 4;
constexpr int NCLASS = 16;
constexpr int MSG_INNER = 0x08;     // raised where a hook may be allocating

// The view of a free block; in-use blocks only have the tags.
struct Block {
  long tag;
  Block *next;
  Block *prev;
};

// Payload of a region's guard block: the region chain, newest first.
struct Guard {
  long tag;
  char *prev_region;
  char *region;
};

struct Heap {
  Block *head[NCLASS];
  unsigned nonempty;          // bit c set while list c is not the sentinel
  Block sentinel;
  long allocated;             // bytes taken from the system
  long in_use;                // bytes in blocks in use, tags included
  long peak;
  int regions;
  char *newest_region;        // start of the newest region
  char *region_end;           // one past its end word
  long first_region = 4193280;
  bool initialised;
  bool debug;
  int error;
  char status[96];
  bool status_pending;
  YMALLOC_INFO_FUNC info;
  // The growing mapping regions are cut from.
  char *map_base, *map_end, *map_brk;
  long page;
};

Heap heapG;

inline long &tag_at(char *p) { return *reinterpret_cast<long *>(p); }
inline long &trailer(Block *b, long size) { return tag_at(reinterpret_cast<char *>(b) + size - TAG); }
inline Block *at(char *p) { return reinterpret_cast<Block *>(p); }

inline int size_class(long s) {
  if (s < 64) return 0;
  int k = 63 - __builtin_clzl(static_cast<unsigned long>(s)) - 5;
  return k < NCLASS - 1 ? k : NCLASS - 1;
}

void raise_corrupt() {
  heapG.error = YMALLOC_ERR_CORRUPT;
  errno = YMALLOC_ERR_CORRUPT;
  raise(SIGUSR1);
}

void no_memory(long bytes, long need) {
  heapG.error = YMALLOC_ERR_NOMEM;
  char text[128];
  snprintf(text, sizeof text, "Last requested size:%ld bytes required size:%ld bytes\n", bytes, need);
  malloc_error(text);
}

#ifdef ZORVEX_SANITIZE
// The sanitizer build hands out blocks of the system allocator, so that the
// address sanitizer sees every overflow and every use after free; in use and
// peak count the payloads, allocated only grows.
void *heapNew(long bytes, bool &nomem) {
  Heap &h = heapG;
  void *p = bytes > MAX_REQUEST ? nullptr : malloc(bytes);
  if (!p) {
    no_memory(bytes, bytes);
    nomem = true;
    return nullptr;
  }
  long size = static_cast<long>(__sanitizer_get_allocated_size(p));
  h.in_use += size;
  h.allocated += size;
  if (h.in_use > h.peak) h.peak = h.in_use;
  return p;
}

void release(void *ptr, const char *routine, const char *nil_text) {
  if (!ptr) {
    Ymessage_print(YMSG_WARNING | MSG_INNER, routine, nil_text);
    return;
  }
  if (__sanitizer_get_ownership(ptr)) heapG.in_use -= static_cast<long>(__sanitizer_get_allocated_size(ptr));
  free(ptr);  // a pointer the allocator does not own is the sanitizer's report
}

long block_size(void *ptr) {
  return ptr && __sanitizer_get_ownership(ptr) ? static_cast<long>(__sanitizer_get_allocated_size(ptr)) : -1;
}
#else
constexpr long MIN_REGION = 261632;
constexpr long MAP_STEP = 33554432;        // smallest growth of the mapping
constexpr long MAP_POPULATE_MAX = 2097152;  // largest growth faulted in at once
constexpr long MB_THRESHOLD = 0xa00000;

inline Block *block_of(void *payload) { return reinterpret_cast<Block *>(static_cast<char *>(payload) - TAG); }
inline char *payload_of(Block *b) { return reinterpret_cast<char *>(b) + TAG; }

inline void set_tags(Block *b, long t) {
  b->tag = t;
  trailer(b, t < 0 ? -t : t) = t;
}

// Files a free block at the head of its class list.
void file_block(Block *b, long size) {
  set_tags(b, size);
  int c = size_class(size);
  Block *h = heapG.head[c];
  if (h == &heapG.sentinel) {
    b->next = b->prev = b;
    heapG.nonempty |= 1u << c;
  } else {
    b->next = h;
    b->prev = h->prev;
    h->prev->next = b;
    h->prev = b;
  }
  heapG.head[c] = b;
}

void unlink_block(Block *b) {
  int c = size_class(b->tag);
  if (b->next == b) {
    heapG.head[c] = &heapG.sentinel;
    heapG.nonempty &= ~(1u << c);
    return;
  }
  b->prev->next = b->next;
  b->next->prev = b->prev;
  if (heapG.head[c] == b) heapG.head[c] = b->next;
}

// A tag that can belong to an in-use block of this heap.
inline bool in_use_tags(Block *b) {
  long t = b->tag;
  return t < 0 && -t >= MIN_BLOCK && -t <= heapG.allocated && (-t & (ALIGN - 1)) == 0 && trailer(b, -t) == t;
}

void compose_status() {
  auto amount = [](long bytes, char &unit) {
    if (bytes >= MB_THRESHOLD) {
      unit = 'M';
      return bytes >> 20;
    }
    unit = 'K';
    return bytes >> 10;
  };
  char ua, uu;
  long a = amount(heapG.allocated, ua);
  long u = amount(heapG.in_use, uu);
  snprintf(heapG.status, sizeof heapG.status, "Memory status ->%2d region%s%4ld%cB allocated,%4ld%cB in use.\n",
           heapG.regions, heapG.regions > 1 ? "s," : ", ", a, ua, u, uu);
  heapG.status_pending = true;
}

// Hands out len bytes at the end of the mapped area, like a program break.
// The mapping grows in steps of MAP_STEP, so that it is seldom remapped.
// A step of the heap's growth is cut into blocks front to back and so is
// wholly touched soon: its pages are faulted in with one call rather than
// one trap per page.  The region of one large block is left to be faulted
// in as its owner touches it.  Failure (an older kernel) changes nothing.
//
// The heap asks for no large pages.  On a virtual machine that hands idle
// memory back to its host, small pages come first from the pieces of free
// memory freed lately, which the host still backs, while a large page needs
// a whole free run: on cold memory that is memory the host must supply
// again, or the kernel must compact.  Measured, large pages cost the cold
// reads of CIF and GDS and the router's grid build a third to a half more
// kernel time, and saved a little only right after another program freed
// its memory.  The system's own setting still applies.
char *system_grow(long len) {
  Heap &h = heapG;
  long step = len > MAP_STEP ? len : MAP_STEP;
  if (h.map_base && len > h.map_end - h.map_brk) {
    long want = h.map_brk - h.map_base + step;
    if (mremap(h.map_base, h.map_end - h.map_base, want, 0) != MAP_FAILED) h.map_end = h.map_base + want;
  }
  if (!h.map_base || len > h.map_end - h.map_brk) {
    void *m = mmap(nullptr, step, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) {
      Ymessage_syserr(0, "brk", "init error");
      return nullptr;
    }
    h.map_base = h.map_brk = static_cast<char *>(m);
    h.map_end = h.map_base + step;
  }
  char *mem = h.map_brk;
  h.map_brk += len;
  if (len <= MAP_POPULATE_MAX) madvise(mem, len, MADV_POPULATE_WRITE);
  return mem;
}

// Creates (or extends) a region able to hold a block of `need` bytes and
// returns its free block, already filed.
Block *new_region(long need) {
  Heap &h = heapG;
  long s = need + GUARD;
  if (s < MIN_REGION) s = MIN_REGION;
  long len = ((s + 2 * TAG) / h.page + 1) * h.page;
  if (h.debug) {
    fprintf(stderr, "Memory debug switch on\n");
    fprintf(stderr, "old starting memory address:%ld Page size = %ld\n", reinterpret_cast<long>(h.map_brk), h.page);
  }
  char *mem = system_grow(len);
  if (!mem) return nullptr;
  h.allocated += len;
  if (h.debug) {
    fprintf(stderr, "new starting memory address:%ld with allocation:%ld bytes\n", reinterpret_cast<long>(mem), len);
    if (h.initialised) {
      fprintf(stderr, "current memory request = %ld bytes approx. %ld pages\n", need, need / h.page);
      fprintf(stderr, "total user memory allocated = %ld bytes approx. %ld pages\n", h.in_use, h.in_use / h.page);
    }
    fprintf(stderr, "new memory space = %ld pages of %ld bytes\n", len / h.page, h.page);
    fprintf(stderr, "total current allocation = %ld\n\n", h.allocated);
    memset(mem, 0xff, len);
  }
  Block *fb;
  long fsize;
  if (mem == h.region_end) {
    // Contiguous with the newest region: grow it; the old end word becomes
    // the header of the new free space, which joins a free block before it.
    long rsize = -tag_at(h.newest_region) + len;
    tag_at(h.newest_region) = -rsize;
    h.region_end += len;
    tag_at(h.region_end - TAG) = -rsize;
    fb = at(mem - TAG);
    fsize = len;
    long before = tag_at(mem - 2 * TAG);
    if (before > 0) {
      Block *pb = at(mem - TAG - before);
      unlink_block(pb);
      fb = pb;
      fsize += before;
    }
  } else {
    ++h.regions;
    tag_at(mem) = -len;
    Guard *g = reinterpret_cast<Guard *>(mem + TAG);
    set_tags(reinterpret_cast<Block *>(g), -GUARD);
    g->prev_region = h.newest_region;
    g->region = mem;
    tag_at(mem + len - TAG) = -len;
    h.newest_region = mem;
    h.region_end = mem + len;
    fb = at(mem + TAG + GUARD);
    fsize = len - REGION_OVERHEAD;
  }
  file_block(fb, fsize);
  compose_status();
  return fb;
}

bool heap_init() {
  Heap &h = heapG;
  h.sentinel.tag = -MIN_BLOCK;
  h.sentinel.next = h.sentinel.prev = &h.sentinel;
  for (Block *&b : h.head) b = &h.sentinel;
  h.nonempty = 0;
  h.page = sysconf(_SC_PAGESIZE);
  if (h.first_region > 0 && !new_region(h.first_region)) {
    h.error = YMALLOC_ERR_NOMEM;
    return false;
  }
  h.initialised = true;
  return true;
}

// Finds a free block of at least `need` bytes: a bounded walk of its own
// class, then the head of the next non-empty higher class.
Block *find_block(long need, bool &corrupt) {
  Heap &h = heapG;
  int c = size_class(need);
  Block *b = h.head[c];
  if (b->tag < need && b != &h.sentinel) {
    Block *start = b;
    for (int i = 0; i < 8; ++i) {
      if (b->tag <= 0) {
        Ymessage_print(YMSG_ERROR | MSG_INNER, "heapNew", "Problems here\n");
        corrupt = true;
        return nullptr;
      }
      if (b->tag >= need || i == 7 || b->next == start) break;
      b = b->next;
    }
    h.head[c] = b;
  }
  if (b->tag >= need) return b;
  unsigned higher = h.nonempty & ~((2u << c) - 1);
  if (!higher) return nullptr;
  int k = __builtin_ctz(higher);
  b = h.head[k];
  if (k == NCLASS - 1 && b->tag < need) return nullptr;
  return b;
}

// The allocation behind Ymalloc_malloc and Ymalloc_calloc; null after
// reporting when the heap is corrupt or out of memory.
void *heapNew(long bytes, bool &nomem) {
  Heap &h = heapG;
  if (!h.initialised && !heap_init()) {
    nomem = true;
    return nullptr;
  }
  long need = bytes > MAX_REQUEST ? MAX_REQUEST : ((bytes < 16 ? 16 : bytes) + ALIGN - 1) / ALIGN * ALIGN + 2 * TAG;
  bool corrupt = false;
  Block *b = find_block(need, corrupt);
  if (!b && !corrupt) b = new_region(need);
  if (!b) {
    if (corrupt) {
      raise_corrupt();
    } else {
      no_memory(bytes, need);
      nomem = true;
    }
    return nullptr;
  }
  long size = b->tag;
  if (trailer(b, size) != size) {
    Ymessage_print(YMSG_ERROR | MSG_INNER, "heapNew", "Problems here\n");
    raise_corrupt();
    return nullptr;
  }
  unlink_block(b);
  if (size - need >= MIN_BLOCK) {
    file_block(at(reinterpret_cast<char *>(b) + need), size - need);
    size = need;
  }
  set_tags(b, -size);
  h.in_use += size;
  if (h.in_use > h.peak) h.peak = h.in_use;
  if (h.status_pending) {
    h.status_pending = false;
    if (h.info)
      h.info(h.allocated, h.in_use);
    else
      Ymessage_print(YMSG_IMMEDIATE | MSG_INNER, nullptr, h.status);
  }
  return payload_of(b);
}

void release(void *ptr, const char *routine, const char *nil_text) {
  Heap &h = heapG;
  if (!ptr) {
    Ymessage_print(YMSG_WARNING | MSG_INNER, routine, nil_text);
    return;
  }
  Block *b = block_of(ptr);
  if ((reinterpret_cast<uintptr_t>(ptr) & (ALIGN - 1)) != 0 || !in_use_tags(b)) {
    h.error = YMALLOC_ERR_CORRUPT;
    malloc_error(nullptr);
    raise_corrupt();
    return;
  }
  long size = -b->tag;
  if (h.debug) memset(ptr, 0xff, size - 2 * TAG);
  h.in_use -= size;
  // Mark this very header free, so that a second free of the pointer is
  // caught even when the block merges into the one before it.
  b->tag = size;
  char *end = reinterpret_cast<char *>(b) + size;
  long before = tag_at(reinterpret_cast<char *>(b) - TAG);
  if (before > 0) {
    b = at(reinterpret_cast<char *>(b) - before);
    unlink_block(b);
    size += before;
  }
  long after = tag_at(end);
  if (after > 0) {
    unlink_block(at(end));
    size += after;
  }
  file_block(b, size);
}

long block_size(void *ptr) {
  if (!ptr || (reinterpret_cast<uintptr_t>(ptr) & (ALIGN - 1)) != 0) return -1;
  Block *b = block_of(ptr);
  return in_use_tags(b) ? -b->tag - 2 * TAG : -1;
}
#endif

void *allocate(long bytes) {
  bool nomem = false;
  void *p = heapNew(bytes, nomem);
  if (nomem) {
    Ymessage_print(YMSG_ERROR | MSG_INNER, nullptr, "FATAL!  Must exit.\n");
    Yprogram_exit(1);
  }
  return p;
}

}  // namespace

void *Ymalloc_malloc(long bytes) {
  if (bytes <= 0) {
    Ymessage_print(YMSG_ERROR | MSG_INNER, "Ymalloc_malloc", "malloc request <= 0\n");
    return nullptr;
  }
  return allocate(bytes);
}

void *Ymalloc_calloc(long count, long size) {
  long bytes;
  if (count <= 0 || size <= 0) {
    Ymessage_print(YMSG_ERROR | MSG_INNER, "Ymalloc_calloc", "calloc request <= 0\n");
    return nullptr;
  }
  if (__builtin_mul_overflow(count, size, &bytes)) bytes = LONG_MAX;
  void *p = allocate(bytes);
  if (p) memset(p, 0, bytes);
  return p;
}

void *Ymalloc_realloc(void *ptr, long bytes) {
  void *fresh = Ymalloc_malloc(bytes);
  if (!ptr || !fresh) return fresh;
  long keep = block_size(ptr);
  if (keep < 0) {
    release(fresh, "malloc_free", nullptr);
    raise_corrupt();
    return nullptr;
  }
  memcpy(fresh, ptr, keep < bytes ? keep : bytes);
  release(ptr, "malloc_free", nullptr);
  return fresh;
}

void Ymalloc_free(void *ptr) { release(ptr, "malloc_free", "pointer = nil.  Ignoring malloc_free.\n"); }

void malloc_cfree(void *ptr) { release(ptr, "malloc_cfree", "pointer = nil.  Ignoring malloc_cfree.\n"); }

void Ymalloc_init(long bytes) { heapG.first_region = bytes; }

long Ymalloc_use() { return heapG.in_use; }

long Ymalloc_maxUse() { return heapG.peak; }

int Ymalloc_last_error() { return heapG.error; }

void Ymalloc_debug(int bits) { heapG.debug = (bits & 1) != 0; }

void Ymalloc_dump() {}

void Ymalloc_info_func(YMALLOC_INFO_FUNC func) { heapG.info = func; }

static void quiet_info(long, long) {}

int Ymalloc_quiet(int n) {
  if (n == 1) heapG.info = quiet_info;
  if (n == 0) heapG.info = nullptr;
  return heapG.info == quiet_info;
}

int Ymalloc_info_state(int n) {
  if (n >= 0) heapG.status_pending = n != 0;
  return heapG.status_pending;
}

void malloc_error(const char *text) {
  constexpr int flags = YMSG_ERROR | MSG_INNER;
  switch (heapG.error) {
    case 0:
      Ymessage_print(flags, "malloc_error", "Memory ok - Problem in memory management logic.\n");
      break;
    case YMALLOC_ERR_CORRUPT:
      Ymessage_print(flags, "malloc_error", "Memory block was found to be corrupted.\n");
      break;
    case YMALLOC_ERR_NOMEM:
      Ymessage_print2(flags, "malloc_error", "No memory available to allocate, %lu bytes in use.\n",
                      static_cast<unsigned long>(heapG.in_use));
      break;
    default:
      Ymessage_print2(flags, "malloc_error", "Error = %0x Unrecognized error code.\n", errno);
      break;
  }
  if (text) Ymessage_print(flags, "malloc_error", text);
}

int Ymalloc_check() {
  Heap &h = heapG;
  if (!h.initialised) return 1;
  std::string problem;
  auto fail = [&problem](const char *format, auto... args) {
    if (!problem.empty()) return;
    char text[160];
    snprintf(text, sizeof text, format, args...);
    problem = text;
  };
  long used = 0, total = 0, free_blocks = 0;
  for (char *r = h.newest_region; r; r = reinterpret_cast<Guard *>(r + TAG)->prev_region) {
    long rsize = -tag_at(r);
    Guard *guard = reinterpret_cast<Guard *>(r + TAG);
    if (rsize <= REGION_OVERHEAD || tag_at(r + rsize - TAG) != -rsize || guard->tag != -GUARD ||
        trailer(reinterpret_cast<Block *>(guard), GUARD) != -GUARD || guard->region != r) {
      fail("region at %p has damaged end words\n", static_cast<void *>(r));
      break;
    }
    total += rsize;
    char *p = r + TAG + GUARD, *end = r + rsize - TAG;
    bool prev_free = false;
    while (p < end) {
      Block *b = at(p);
      long t = b->tag, s = t < 0 ? -t : t;
      if (s < MIN_BLOCK || (s & (ALIGN - 1)) || s > end - p) {
        fail("block at %p has a bad size %ld\n", static_cast<void *>(p), t);
        break;
      }
      if (trailer(b, s) != t) fail("block at %p: header %ld, trailer %ld\n", static_cast<void *>(p), t, trailer(b, s));
      if (t > 0) {
        if (prev_free) {
          Ymessage_print(YMSG_ERROR | MSG_INNER, "Ymalloc_check", "mergable mem block exists\n");
          fail("adjacent free blocks at %p\n", static_cast<void *>(p));
        }
        ++free_blocks;
      } else {
        used += s;
      }
      prev_free = t > 0;
      p += s;
    }
    if (p != end) fail("blocks overrun the region end at %p\n", static_cast<void *>(end));
  }
  long listed = 0, limit = h.allocated / MIN_BLOCK;
  for (int c = 0; c < NCLASS; ++c) {
    Block *head = h.head[c];
    if (head == &h.sentinel) continue;
    Block *b = head;
    do {
      if (++listed > limit) {
        fail("free list %d does not close\n", c);
        break;
      }
      if (b->tag < 0) {
        Ymessage_print(YMSG_ERROR | MSG_INNER, "Ymalloc_check", "Free block size is negative\n");
        fail("free block at %p has size %ld\n", static_cast<void *>(b), b->tag);
        break;
      }
      if (size_class(b->tag) != c || b->next->prev != b) {
        fail("free list %d is damaged at %p\n", c, static_cast<void *>(b));
        break;
      }
      b = b->next;
    } while (b != head);
  }
  if (problem.empty() && listed != free_blocks)
    fail("%ld free blocks listed, %ld in the heap\n", listed, free_blocks);
  if (used != h.in_use) fail("blocks in use sum to %ld bytes, in use is %ld\n", used, h.in_use);
  if (total != h.allocated) fail("regions sum to %ld bytes, allocated is %ld\n", total, h.allocated);
  if (problem.empty()) return 1;
  h.error = YMALLOC_ERR_CORRUPT;
  malloc_error(problem.c_str());
  return 0;
}

long Ymalloc_block_size(void *ptr) { return block_size(ptr); }

long Ymalloc_check_object(void *ptr) {
  long size = Ymalloc_block_size(ptr);
  if (size >= 0) return size;
  fprintf(stderr, "Memory has been damaged\n");
  return 0;
}

long getListSize(void *first, void *next_field) {
  if (!first) return 0;
  long offset = static_cast<char *>(next_field) - static_cast<char *>(first);
  long first_size = Ymalloc_block_size(first);
  long limit = first_size > 0 ? heapG.allocated / (first_size + 2 * TAG) : 0;
  long sum = 0, count = 0;
  for (char *r = static_cast<char *>(first); r; r = *reinterpret_cast<char **>(r + offset)) {
    long size = Ymalloc_block_size(r);
    if (size < 0) {
      if (heapG.debug) fprintf(stderr, "ERROR[getListSize]:record has corrupted data\n");
      return -1;
    }
    if (++count > limit) {
      fprintf(stderr, "Detected a circular linked list\n");
      return -1;
    }
    sum += size + 2 * TAG;
  }
  return sum;
}

void Ymemswap(void *a, void *b, long bytes) {
  if (bytes <= 0 || a == b) return;
  void *tmp = Ymalloc_malloc(bytes);
  memcpy(tmp, a, bytes);
  memcpy(a, b, bytes);
  memcpy(b, tmp, bytes);
  Ymalloc_free(tmp);
}
