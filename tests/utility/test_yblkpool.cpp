// Block pools.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "yhash.h"
#include "ymalloc.h"

using ::testing::HasSubstr;

namespace {

// Gives each test a freshly enabled pool table. Disabling first matters because several tests
// count on identifiers that start again at 1, whatever an earlier test left behind. Tests that
// need pools off use the plain TEST form instead.
class Pool : public testing::Test {
 protected:
  void SetUp() override {
    Ymalloc_blk_disable();
    Ymalloc_blk_enable(1);
  }
  void TearDown() override { Ymalloc_blk_disable(); }
};

// Allocates n blocks and returns the lengths of the runs of blocks that lie
// at a stride of the block size: the chunks they came from.
std::vector<long> runs(int id, long size, long n, std::vector<void *> *all = nullptr) {
  // A block extends the current run only when it lies exactly size bytes past the one before it,
  // so the lengths add up to n. Reused blocks from the free list would break up the runs, which is
  // why callers measure on pools without freed blocks.
  std::vector<long> lengths;
  char *prev = nullptr;
  for (long i = 0; i < n; ++i) {
    char *b = static_cast<char *>(Ymalloc_blk(id, size));
    if (all) all->push_back(b);
    if (prev && b == prev + size)
      ++lengths.back();
    else
      lengths.push_back(1);
    prev = b;
  }
  return lengths;
}

// With pools off, the identifier passed to the block calls plays no part: -1 and 0 both reach the
// heap, and z is freed under another identifier than it was allocated with. Init and reset answer
// -1, and equal use before and after shows that both blocks went back.
TEST(PoolOff, EverythingFallsBackToTheHeap) {
  Ymalloc_blk_disable();
  EXPECT_EQ(Ymalloc_blk_install(), 0);
  EXPECT_EQ(Ymalloc_blk_init(100, 24), -1);
  long before = Ymalloc_use();
  void *b = Ymalloc_blk(-1, 24);
  EXPECT_GE(Ymalloc_block_size(b), 24);
  auto *z = static_cast<unsigned char *>(Ycalloc_blk(-1, 40));
  EXPECT_EQ(std::count(z, z + 40, 0), 40);
  Yfree_blk(-1, b);
  Yfree_blk(0, z);
  EXPECT_EQ(Ymalloc_use(), before);
  EXPECT_EQ(Yfree_blk_fin(-1), 0);
  EXPECT_EQ(Ymalloc_blk_reset(0, 1), -1);
  Ymalloc_blk_incr(-1, 5);
  Ymalloc_blk_count(-1, 5);
  EXPECT_EQ(Ymalloc_blk_enumerate(-1, nullptr), nullptr);
}

TEST_F(Pool, InitRefusesBadSizes) {
  EXPECT_EQ(Ymalloc_blk_install(), 1);
  EXPECT_EQ(Ymalloc_blk_init(10, 0), -1);
  EXPECT_EQ(Ymalloc_blk_init(10, -4), -1);
  // 1L << 31 is one more than the largest 32-bit signed integer.
  EXPECT_EQ(Ymalloc_blk_init(10, 1L << 31), -1);
}

// The block count asked for at init, the block size, and the number of blocks the first chunk must
// then hold.
struct ChunkCase {
  long count, size, capacity;
};

class PoolChunk : public Pool, public testing::WithParamInterface<ChunkCase> {};

// Chunks fill whole 512-byte units with the heap tags: size
// floor((max(n, 8) * s + 32 + 16 + 511) / 512) * 512 - 16, and hold
// (size - 32) / s blocks.
TEST_P(PoolChunk, CapacityOfFirstChunk) {
  // Worked for count 8 and size 64: 8 * 64 + 32 + 16 + 511 = 1071, which is two units of 512, so
  // the chunk has 1024 - 16 = 1008 bytes and holds (1008 - 32) / 64 = 15 blocks. Counts below 8,
  // such as 0 and -5, are raised to 8.
  const auto [count, size, capacity] = GetParam();
  int id = Ymalloc_blk_init(count, size);
  ASSERT_GT(id, 0);
  long before = Ymalloc_use();
  std::vector<void *> blocks;
  // One block more than the capacity forces a second chunk, so the first run shows where the first
  // chunk really ended and not just where the allocations stopped.
  EXPECT_EQ(runs(id, size, capacity + 1, &blocks), (std::vector<long>{capacity, 1}));
  long chunk_bytes = (std::max(count, 8L) * size + 32 + 16 + 511) / 512 * 512 - 16;
  // The first block sits 32 bytes into its chunk, so stepping back that far gives the address the
  // heap knows. The heap may report 16 bytes more than computed, hence the two accepted payloads.
  long payload = Ymalloc_block_size(static_cast<char *>(blocks[0]) - 32);
  EXPECT_TRUE(payload == chunk_bytes || payload == chunk_bytes + 16) << payload;
  EXPECT_GE(Ymalloc_use() - before, chunk_bytes + 16);
  // The 32 bytes ahead of the first block keep 16-byte alignment, and only sizes that are
  // multiples of 16 carry it on to the following blocks.
  if (size % 16 == 0) {
    for (void *b : blocks) EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
  }
  Yfree_blk_fin(id);
  EXPECT_EQ(Ymalloc_use(), before);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PoolChunk,
                         testing::Values(ChunkCase{0, 20, 23}, ChunkCase{-5, 20, 23}, ChunkCase{8, 64, 15},
                                         ChunkCase{1, 1000, 8}, ChunkCase{2000, 48, 2004},
                                         ChunkCase{0, 16, 29}));

// The setup step runs after init but before the first allocation, so it can change the count that
// sizes the first chunk as well as the later ones.
struct NextChunkCase {
  const char *name;
  void (*setup)(int id);
  std::vector<long> chunks;  // blocks per chunk for 150 blocks of 20 bytes
};

class PoolNextChunk : public Pool, public testing::WithParamInterface<NextChunkCase> {};

// Init asks for 100 blocks of 20 bytes, which fit the first chunk exactly. By default the count
// then drops to the minimum, giving chunks of 23. With reset off the second chunk would again hold
// 100, of which 50 are used. A count of 50 gives 1000 + 559 = 1559, three units, so (1520 - 32) /
// 20 = 74 blocks.
TEST_P(PoolNextChunk, SizedByCount) {
  int id = Ymalloc_blk_init(100, 20);
  GetParam().setup(id);
  EXPECT_EQ(runs(id, 20, 150), GetParam().chunks);
  Yfree_blk_fin(id);
}

// Passing 7 to the reset call changes nothing and returns the current setting, 1, so that row
// expects the same chunks as the default.
INSTANTIATE_TEST_SUITE_P(
    Counts, PoolNextChunk,
    testing::Values(
        NextChunkCase{"reset_to_minimum", [](int) {}, {100, 23, 23, 4}},
        NextChunkCase{"reset_off_keeps_count", [](int id) { EXPECT_EQ(Ymalloc_blk_reset(id, 0), 0); }, {100, 50}},
        NextChunkCase{"query_keeps_reset", [](int id) { EXPECT_EQ(Ymalloc_blk_reset(id, 7), 1); }, {100, 23, 23, 4}},
        NextChunkCase{"count_replaces", [](int id) { Ymalloc_blk_count(id, 50); }, {74, 23, 23, 23, 7}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Pool, IncrementSizesTheNextChunk) {
  int id = Ymalloc_blk_init(100, 20);
  // Using up the first chunk exactly makes the next allocation open a new one, with the count
  // already back at its minimum.
  EXPECT_EQ(runs(id, 20, 100), std::vector<long>{100});
  Ymalloc_blk_incr(id, 30);
  Ymalloc_blk_incr(id, 20);
  // The two increments must add up: 50 blocks give a chunk of 74, while 30 alone would give 48 and
  // 20 alone 23. Were they added to the original 100, the chunk would hold 151. The chunk after it
  // is back at 23.
  EXPECT_EQ(runs(id, 20, 100), (std::vector<long>{74, 23, 3}));
  Yfree_blk_fin(id);
}

TEST_F(Pool, LastFreedIsFirstReused) {
  int id = Ymalloc_blk_init(0, 32);
  void *a = Ymalloc_blk(id, 32), *b = Ymalloc_blk(id, 32), *c = Ymalloc_blk(id, 32);
  // Block b stays in use between the two freed ones, so the order of reuse can come only from the
  // order of the frees and not from the addresses.
  Yfree_blk(id, a);
  Yfree_blk(id, c);
  EXPECT_EQ(Ymalloc_blk(id, 32), c);
  EXPECT_EQ(Ymalloc_blk(id, 32), a);
  EXPECT_EQ(Ymalloc_blk(id, 32), static_cast<char *>(c) + 32) << "then the chunk goes on";
  // Many frees need more cards than one card chunk holds.
  std::vector<void *> blocks;
  for (int i = 0; i < 100; ++i) blocks.push_back(Ymalloc_blk(id, 32));
  for (void *x : blocks) Yfree_blk(id, x);
  // Walking the list backwards checks strict last-in, first-out order over all 100 blocks, across
  // the borders of card chunks.
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) ASSERT_EQ(Ymalloc_blk(id, 32), *it);
  (void)b;
  Yfree_blk_fin(id);
}

TEST_F(Pool, CallocClearsTheWholeBlock) {
  int id = Ymalloc_blk_init(0, 56);
  auto *b = static_cast<unsigned char *>(Ymalloc_blk(id, 56));
  // The block is dirtied and freed so that the next request gets it back with old contents. The
  // request is for 8 bytes, yet all 56 must be zero: clearing goes by the block size of the pool,
  // not by the size passed in.
  memset(b, 0xee, 56);
  Yfree_blk(id, b);
  auto *z = static_cast<unsigned char *>(Ycalloc_blk(id, 8));
  ASSERT_EQ(z, b);
  EXPECT_EQ(std::count(z, z + 56, 0), 56);
  Yfree_blk_fin(id);
}

TEST_F(Pool, FinReturnsMemoryAndTheIdentifier) {
  // This pool is created first so that memory for the table is already counted in before. It never
  // allocates a block, and the use comes out equal after it is finished too, so init alone takes
  // no chunk.
  int keep = Ymalloc_blk_init(0, 24);
  long before = Ymalloc_use();  // the table exists now
  int id = Ymalloc_blk_init(10, 40);
  ASSERT_EQ(id, keep + 1);
  // Freeing a third of the blocks gives the pool a free list besides its chunks, and fin has to
  // return both.
  for (int i = 0; i < 300; ++i) {
    void *b = Ymalloc_blk(id, 40);
    if (i % 3 == 0) Yfree_blk(id, b);
  }
  EXPECT_EQ(Yfree_blk_fin(id), 0);
  EXPECT_EQ(Ymalloc_blk_init(0, 16), id);
  EXPECT_EQ(Ymalloc_blk_init(0, 16), id + 1);
  // The order matters: keep is finished last, and the last identifier given back is the first one
  // handed out again, as the next init shows.
  for (int i : {id, id + 1, keep}) Yfree_blk_fin(i);
  EXPECT_EQ(Ymalloc_use(), before);
  EXPECT_EQ(Ymalloc_blk_init(0, 16), keep);
  EXPECT_EQ(Ymalloc_check(), 1);
}

TEST_F(Pool, UnknownIdentifiersAreReported) {
  int id = Ymalloc_blk_init(0, 24);
  Yfree_blk_fin(id);
  testing::internal::CaptureStderr();
  // Finishing a pool that is already gone still returns 0; the message on standard error is the
  // only sign. The table is fresh, so id is 1 and id + 50 is 51 in the expected texts.
  EXPECT_EQ(Yfree_blk_fin(id), 0);
  void *b = Ymalloc_blk(id + 50, 24);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("ERROR[Yfree_blk_fin]:Block pool 1 does not exist.\n"));
  EXPECT_THAT(err, HasSubstr("ERROR[Ymalloc_blk]:Block pool 51 does not exist.\n"));
  EXPECT_GE(Ymalloc_block_size(b), 24) << "the heap serves an unknown pool";
  Ymalloc_free(b);
  // A second fin did not chain the identifier twice.
  int a = Ymalloc_blk_init(0, 8), c = Ymalloc_blk_init(0, 8);
  EXPECT_NE(a, c);
  Yfree_blk_fin(a);
  Yfree_blk_fin(c);
}

TEST_F(Pool, TableGrowsPast4000) {
  std::vector<int> ids;
  int first = Ymalloc_blk_init(0, 16);
  // Takes a block before the table grows, so that the pool has a half-used chunk whose position
  // must survive the move.
  char *b1 = static_cast<char *>(Ymalloc_blk(first, 16));
  ids.push_back(first);
  for (int i = 2; i <= 4001; ++i) ids.push_back(Ymalloc_blk_init(0, 16));
  for (int i = 0; i < 4001; ++i) ASSERT_EQ(ids[i], i + 1);
  // Pool 1 lives on after the table moved.
  EXPECT_EQ(Ymalloc_blk(first, 16), b1 + 16);
  EXPECT_EQ(Ymalloc_blk_init(0, 16), 4002);
  Yfree_blk_fin(4002);
  // Finishing in reverse order returns identifier 1 last, which makes it the one the next init
  // must give.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) Yfree_blk_fin(*it);
  EXPECT_EQ(Ymalloc_blk_init(0, 16), 1);
  Yfree_blk_fin(1);
}

TEST_F(Pool, EnumerateNewestChunkFirstFreedIncluded) {
  int id = Ymalloc_blk_init(0, 100);  // 9 blocks a chunk
  std::vector<void *> got, expect;
  // Twenty blocks at nine a chunk fill two chunks and put two blocks in a third, so the expected
  // order is 18 and 19, then 9 to 17, then 0 to 8.
  for (int i = 0; i < 20; ++i) got.push_back(Ymalloc_blk(id, 100));
  // One freed block lies in the oldest chunk and one is the very last handed out. Both still
  // appear in the walk, so a caller can't take enumerated blocks to be live.
  Yfree_blk(id, got[3]);
  Yfree_blk(id, got[19]);
  for (int i : {18, 19}) expect.push_back(got[i]);
  for (int i = 9; i < 18; ++i) expect.push_back(got[i]);
  for (int i = 0; i < 9; ++i) expect.push_back(got[i]);
  std::vector<void *> seen;
  YBLKCURSOR cursor;
  while (void *b = Ymalloc_blk_enumerate(id, &cursor)) seen.push_back(b);
  EXPECT_EQ(seen, expect);
  EXPECT_EQ(Ymalloc_blk_enumerate(id, &cursor), nullptr) << "stays at the end";
  YBLKCURSOR empty_pool;
  int other = Ymalloc_blk_init(0, 8);
  EXPECT_EQ(Ymalloc_blk_enumerate(other, &empty_pool), nullptr);
  Yfree_blk_fin(other);
  Yfree_blk_fin(id);
}

TEST_F(Pool, RandomChurnNeverHandsOutALiveBlockTwice) {
  std::mt19937 rng(7);
  const long sizes[] = {8, 24, 40, 100};
  int ids[4];
  for (int k = 0; k < 4; ++k) ids[k] = Ymalloc_blk_init(rng() % 50, sizes[k]);
  // Remembers the index of the pool with each block, since freeing needs the identifier and the
  // content check needs the size.
  struct Live {
    unsigned char *p;
    int k;
  };
  std::vector<Live> live;
  std::set<unsigned char *> addresses;
  for (int op = 0; op < 20000; ++op) {
    // Two draws in three allocate, so the number of live blocks keeps growing while frees still
    // mix the free lists.
    if (live.empty() || rng() % 3) {
      int k = rng() % 4;
      auto *p = static_cast<unsigned char *>(Ymalloc_blk(ids[k], sizes[k]));
      ASSERT_TRUE(addresses.insert(p).second) << "block handed out twice, op " << op;
      // Fills the whole block with one byte value. A write by the allocator or by an overlapping
      // block would leave mixed bytes, which the count before the free detects.
      memset(p, op & 0xff, sizes[k]);
      live.push_back({p, k});
    } else {
      size_t i = rng() % live.size();
      unsigned char v = live[i].p[0];
      ASSERT_EQ(std::count(live[i].p, live[i].p + sizes[live[i].k], v), sizes[live[i].k]) << "op " << op;
      Yfree_blk(ids[live[i].k], live[i].p);
      addresses.erase(live[i].p);
      // Moves the last entry into the gap, so removal takes constant time; the order of the list
      // has no meaning.
      live[i] = live.back();
      live.pop_back();
    }
  }
  EXPECT_EQ(Ymalloc_check(), 1);
  for (int id : ids) Yfree_blk_fin(id);
}

// ---------------------------------------------------------------------------
// Compaction.

// A pool of 40-byte blocks (11 a chunk); block i holds the number i.
class PoolCompact : public Pool {
 protected:
  static constexpr long kSize = 40;
  void SetUp() override {
    // The base class must enable the pools before init can return a usable identifier. TearDown
    // goes the other way round and finishes the pool before pools are switched off.
    Pool::SetUp();
    id_ = Ymalloc_blk_init(0, kSize);
  }
  void TearDown() override {
    Yfree_blk_fin(id_);
    Pool::TearDown();
  }
  void make(long n) {
    for (long i = 0; i < n; ++i) {
      auto *b = static_cast<long *>(Ymalloc_blk(id_, kSize));
      *b = i;
      blocks_.push_back(b);
    }
  }
  // The cleared entry marks the block as freed, and the content checks skip it.
  void release(long i) {
    Yfree_blk(id_, blocks_[i]);
    blocks_[i] = nullptr;
  }
  // Counts slots that were handed out, freed ones included, so the result equals the number of
  // live blocks only when no free slot remains among them.
  long enumerated() {
    long n = 0;
    YBLKCURSOR cursor;
    while (Ymalloc_blk_enumerate(id_, &cursor)) ++n;
    return n;
  }
  int id_ = -1;
  std::vector<long *> blocks_;
};

TEST_F(PoolCompact, WithoutMoveFreesWhollyFreeChunks) {
  make(33);  // three full chunks
  // Keeps the addresses, since release clears the entries and the order of reuse is checked
  // against them later.
  std::vector<long *> addr = blocks_;
  for (long i = 11; i < 22; ++i) release(i);  // the whole middle chunk
  for (long i : {2, 5, 30}) release(i);
  long before = Ymalloc_use();
  EXPECT_EQ(Ymalloc_blk_compact(id_, 0), nullptr);
  EXPECT_LE(Ymalloc_use(), before - 496);
  // Only the 11 slots of the middle chunk are gone. Blocks 2, 5 and 30 are free too, but their
  // chunks hold live blocks and stay.
  EXPECT_EQ(enumerated(), 22);
  EXPECT_EQ(Ymalloc_check(), 1);
  // The free list keeps the other free blocks, last freed first.
  for (long i : {30, 5, 2}) EXPECT_EQ(Ymalloc_blk(id_, kSize), addr[i]);
  EXPECT_EQ(runs(id_, kSize, 11), std::vector<long>{11}) << "then a fresh chunk, nothing left on the free list";
  for (long i = 0; i < 33; ++i) {
    if (blocks_[i]) {
      EXPECT_EQ(*blocks_[i], i);
    }
  }
}

// Five blocks leave a chunk of 11 only partly handed out. Without moving it is kept even though
// all five are free, so neither the use nor the slot count changes.
TEST_F(PoolCompact, WithoutMoveKeepsTheUnfinishedChunk) {
  make(5);
  for (long i = 0; i < 5; ++i) release(i);
  long before = Ymalloc_use();
  EXPECT_EQ(Ymalloc_blk_compact(id_, 0), nullptr);
  EXPECT_EQ(Ymalloc_use(), before);
  EXPECT_EQ(enumerated(), 5);
}

TEST_F(PoolCompact, NothingToDoWithoutFreeBlocks) {
  make(15);
  long before = Ymalloc_use();
  EXPECT_EQ(Ymalloc_blk_compact(id_, 1), nullptr);
  EXPECT_EQ(Ymalloc_blk_compact(id_, 0), nullptr);
  EXPECT_EQ(Ymalloc_use(), before);
  EXPECT_EQ(Ymalloc_blk_compact(-1, 1), nullptr);
}

struct MoveCase {
  unsigned seed;
  long blocks;
  int free_percent;
};

class PoolCompactMove : public PoolCompact, public testing::WithParamInterface<MoveCase> {};

TEST_P(PoolCompactMove, PacksLiveBlocksAndReportsMoves) {
  const auto [seed, n, percent] = GetParam();
  std::mt19937 rng(seed);
  make(n);
  long live = n;
  // At 100 percent nothing stays live, which covers a compaction that has no block to keep.
  for (long i = 0; i < n; ++i)
    if (long(rng() % 100) < percent) {
      release(i);
      --live;
    }
  long before = Ymalloc_use();
  // The table maps the old address of a moved block to its new one. It may be null when nothing
  // moved, and the caller frees it.
  YHASH *moves = Ymalloc_blk_compact(id_, 1);
  long moved = 0;
  std::set<long *> now;
  for (long i = 0; i < n; ++i) {
    if (!blocks_[i]) continue;
    auto *to = moves ? static_cast<long *>(Yhash_find(moves, blocks_[i])) : nullptr;
    if (to) {
      blocks_[i] = to;
      ++moved;
    }
    ASSERT_EQ(*blocks_[i], i) << "block " << i << " lost its contents";
    ASSERT_TRUE(now.insert(blocks_[i]).second) << "two blocks share " << blocks_[i];
  }
  // An entry for a freed block would make the table larger than the number of live blocks found in
  // it.
  EXPECT_EQ(moves ? Yhash_get_size(moves) : 0, moved) << "every move concerns a live block";
  // Must come before the use is measured, or the memory of the table itself would count against
  // the compaction.
  if (moves) Yhash_free(moves);
  EXPECT_EQ(enumerated(), live) << "no free slot is left among the handed-out ones";
  // Both divisions round up to whole chunks of 11. With 37 blocks and none live, four chunks are
  // held and none is needed, so the use has to fall by at least 4 * 496 = 1984 bytes.
  long chunks_needed = (live + 10) / 11, chunks_before = (n + 10) / 11;
  EXPECT_LE(Ymalloc_use(), before - (chunks_before - chunks_needed) * 496);
  EXPECT_EQ(Ymalloc_check(), 1);
  // The pool goes on: new blocks never collide with live ones.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(now.insert(static_cast<long *>(Ymalloc_blk(id_, kSize))).second);
}

INSTANTIATE_TEST_SUITE_P(Fill, PoolCompactMove,
                         testing::Values(MoveCase{1, 100, 50}, MoveCase{2, 100, 95}, MoveCase{3, 500, 10},
                                         MoveCase{4, 37, 100}, MoveCase{5, 11, 30}, MoveCase{6, 1000, 70}));

}  // namespace
