// Arenas of small records: the records of one owner (a graph, a set of
// constraints) cut in turn from blocks that double in size up to 64 KiB, so
// that a large structure's records lie together in the order they were made
// and building and freeing it files a few blocks in the heap instead of one
// per record.  A record given back waits, by size, for the owner's next
// request of that size; the arena frees its blocks when it goes.  Requests
// over 4 KiB go to the heap, each its own block, and the arena frees those
// still out when it goes, so an owner freed whole need not visit its
// records.  The sanitizer build gives every record its own heap block, so
// that a record used after it was given back is still reported, and the
// owner then frees each one (kRecordsApart).
#pragma once
#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "yarray.h"
#include "ymalloc.h"

class Yarena {
 public:
  Yarena() = default;
  Yarena(const Yarena &) = delete;
  Yarena &operator=(const Yarena &) = delete;
#ifdef ZORVEX_SANITIZE
  static constexpr bool kRecordsApart = true;
  void *take(std::size_t bytes) { return Ymalloc_malloc(static_cast<long>(rounded(bytes))); }
  void give(void *p, std::size_t) { Ymalloc_free(p); }
  void drop(void *p, std::size_t) { Ymalloc_free(p); }
#else
  static constexpr bool kRecordsApart = false;
  ~Yarena() {
    for (void *b : blocks_) Ymalloc_free(b);
    while (large_.next != &large_) {
      Large *l = large_.next;
      unlink(l);
      Ymalloc_free(l);
    }
  }
  void *take(std::size_t bytes) {
    const std::size_t size = rounded(bytes);
    if (size > kLargest) {
      auto *l = static_cast<Large *>(Ymalloc_malloc(static_cast<long>(sizeof(Large) + size)));
      l->prev = &large_, l->next = large_.next;
      large_.next->prev = l, large_.next = l;
      return l + 1;
    }
    Spare *&spare = spare_[size / kGrain];
    if (spare) {
      void *r = spare;
      spare = spare->next;
      return r;
    }
    if (left_ < size) {
      block_ = std::min(std::max(block_ * 2, std::size_t{1024}), kBlock);
      blocks_.push_back(Ymalloc_malloc(static_cast<long>(block_)));
      next_ = static_cast<char *>(blocks_.back()), left_ = block_;
    }
    void *r = next_;
    next_ += size, left_ -= size;
    return r;
  }
  void give(void *p, std::size_t bytes) {
    const std::size_t size = rounded(bytes);
    if (size > kLargest) {
      Large *l = static_cast<Large *>(p) - 1;
      unlink(l);
      return Ymalloc_free(l);
    }
    auto *s = static_cast<Spare *>(p);
    s->next = spare_[size / kGrain], spare_[size / kGrain] = s;
  }
  // A record of an owner being freed whole: the arena frees it when it goes.
  void drop(void *, std::size_t) {}
#endif
  // A value-initialised (zeroed) record.
  template <class T>
  T *fresh() {
    return new (take(sizeof(T))) T{};
  }

 private:
  static constexpr std::size_t kGrain = 16;
  static std::size_t rounded(std::size_t bytes) { return (std::max(bytes, kGrain) + kGrain - 1) / kGrain * kGrain; }
#ifndef ZORVEX_SANITIZE
  struct Spare {
    Spare *next;
  };
  // The header of a request over kLargest: the ones out, in a ring.
  struct alignas(16) Large {
    Large *prev, *next;
  };
  static void unlink(Large *l) { l->prev->next = l->next, l->next->prev = l->prev; }
  Large large_{&large_, &large_};
  static constexpr std::size_t kLargest = 4096, kBlock = 65536;
  std::vector<void *, Yallocator<void *>> blocks_;
  Spare *spare_[kLargest / kGrain + 1] = {};
  char *next_ = nullptr;
  std::size_t left_ = 0, block_ = 0;
#endif
};

// Lets a standard node container (map, set, list) take its records from an arena.
template <class T>
struct Yarena_allocator {
  using value_type = T;
  Yarena *arena;
  explicit Yarena_allocator(Yarena *a) noexcept : arena(a) {}
  template <class U>
  Yarena_allocator(const Yarena_allocator<U> &o) noexcept : arena(o.arena) {}
  T *allocate(std::size_t n) { return static_cast<T *>(arena->take(n * sizeof(T))); }
  void deallocate(T *p, std::size_t n) noexcept { arena->give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Yarena_allocator<U> &o) const noexcept {
    return arena == o.arena;
  }
};
