// The heap and the vectors built on it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "testsupport.h"
#include "ymalloc.h"

using ::testing::HasSubstr;

namespace {

// Runs heap operations in a fresh process (see progs/heap_script.cpp).
ztest::RunResult script(const std::vector<std::string> &ops) {
  std::vector<std::string> argv{ztest::prog("heap_script")};
  argv.insert(argv.end(), ops.begin(), ops.end());
  return ztest::run(argv);
}

// Returns what body writes to stderr. Google Test allows one stderr capture at a time, so body
// must not start its own.
std::string captured_stderr(const std::function<void()> &body) {
  testing::internal::CaptureStderr();
  body();
  return testing::internal::GetCapturedStderr();
}

// ---------------------------------------------------------------------------
// Block layout in a fresh heap: sizes, splitting, merging.

struct LayoutCase {
  const char *name;
  std::vector<std::string> ops;
  const char *expected;
};

class HeapLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(HeapLayout, FreshHeap) {
  const LayoutCase &c = GetParam();
  // The leading q keeps the heap's status line, which HeapStatus expects on stdout, out of the
  // output; the exact comparison below would fail with it.
  std::vector<std::string> ops{"q"};
  ops.insert(ops.end(), c.ops.begin(), c.ops.end());
  auto r = script(ops);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, c.expected);
}

// Payload sizes are request rounded up to 16 (at least 16); blocks add two
// 8-byte tags.  A merged run of three 64-byte blocks serves one 192-byte
// block at the first one's place whatever the order they were freed in.
#define MERGE_CASE(name, a, b, c)                                                         \
  LayoutCase {                                                                            \
    name, {"a0:16", "a1:48", "a2:48", "a3:48", "a4:16", "f" a, "f" b, "f" c, "a5:176", "c"}, \
        "0 @0 16\n1 @32 48\n2 @96 48\n3 @160 48\n4 @224 16\n5 @32 176\ncheck 1\n"         \
  }

// An output line gives the block's number, its payload offset and its payload size. In
// request_sizes the payloads add up to 16 + 16 + 32 + 32 + 48 + 112 = 256, and six pairs of tags
// add 96, hence use 352. The smallest block is 32 bytes, 16 of payload and 16 of tags. That is why
// an 80-byte block is split for a need of 48, while a 64-byte one is not: its remainder of 16
// could not form a block.
INSTANTIATE_TEST_SUITE_P(
    Rules, HeapLayout,
    testing::Values(
        LayoutCase{"request_sizes",
                   {"a0:1", "a1:16", "a2:17", "a3:32", "a4:33", "a5:100", "u"},
                   "0 @0 16\n1 @32 16\n2 @64 32\n3 @112 32\n4 @160 48\n5 @224 112\nuse 352\n"},
        // An 80-byte free block serving a 48-byte need: 48 in use, 32 free.
        LayoutCase{"split_80_for_48",
                   {"a0:64", "a1:16", "f0", "a2:32", "a3:16", "u", "c"},
                   "0 @0 64\n1 @80 16\n2 @0 32\n3 @48 16\nuse 112\ncheck 1\n"},
        // A 64-byte free block serving a 48-byte need is handed out whole.
        LayoutCase{"whole_64_for_48",
                   {"a0:48", "a1:16", "f0", "a2:32", "a3:16", "u", "c"},
                   "0 @0 48\n1 @64 16\n2 @0 48\n3 @96 16\nuse 128\ncheck 1\n"},
        // Freed blocks are reused before the big remainder, newest first.
        LayoutCase{"reuse_newest_free",
                   {"a0:16", "a1:16", "a2:16", "a3:16", "f0", "f2", "a4:16", "a5:16", "a6:16"},
                   "0 @0 16\n1 @32 16\n2 @64 16\n3 @96 16\n4 @64 16\n5 @0 16\n6 @128 16\n"},
        LayoutCase{"realloc_moves_and_frees",
                   {"a0:16", "r0:100", "a1:16", "u", "c"}, "0 @0 16\n0 @32 112\n1 @0 16\nuse 160\ncheck 1\n"},
        MERGE_CASE("merge_123", "1", "2", "3"), MERGE_CASE("merge_132", "1", "3", "2"),
        MERGE_CASE("merge_213", "2", "1", "3"), MERGE_CASE("merge_231", "2", "3", "1"),
        MERGE_CASE("merge_312", "3", "1", "2"), MERGE_CASE("merge_321", "3", "2", "1"),
        // The heap grows in place: the new space joins the free end of the
        // region, so the big block starts right after the first one.
        LayoutCase{"region_extension_joins_free_end",
                   {"i0", "a0:1", "a1:300000", "c"}, "0 @0 16\n1 @32 300000\ncheck 1\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// An allocation looks at no more than 8 blocks of its own class: a fitting
// block behind seven (or eight) too small ones is (or is not) found.
TEST(HeapLayoutWalk, BoundedToEightBlocks) {
  for (int small : {7, 8}) {
    std::vector<std::string> ops{"q", "a0:32", "a1:16"};
    for (int j = 0; j < small; ++j) {
      ops.push_back("a" + std::to_string(2 + 2 * j) + ":16");
      // The odd-numbered blocks stay in use as separators; without them the freed even-numbered
      // neighbours would merge into larger blocks and the count of small ones would be wrong.
      ops.push_back("a" + std::to_string(3 + 2 * j) + ":16");
    }
    // Block 0, the one that fits, is freed first and so ends up last in a list that is searched
    // newest first: eighth behind seven small blocks, ninth behind eight.
    ops.push_back("f0");
    for (int j = 0; j < small; ++j) ops.push_back("f" + std::to_string(2 + 2 * j));
    ops.push_back("a50:32");
    ops.push_back("c");
    auto r = script(ops);
    // Offset 0 means that block 0's place was reused; any other offset means that the walk gave up
    // before reaching it.
    bool found = r.out.find("50 @0 32\n") != std::string::npos;
    EXPECT_EQ(found, small == 7) << small << " small blocks:\n" << r.out;
    EXPECT_THAT(r.out, HasSubstr("check 1\n"));
  }
}

// ---------------------------------------------------------------------------
// Corruption and exhaustion end the process.

struct FatalCase {
  const char *name;
  std::vector<std::string> ops;
  int signal;   // expected terminating signal, or 0
  int status;   // expected exit status when no signal
  std::vector<std::string> err_texts;
};

class HeapFatal : public testing::TestWithParam<FatalCase> {};

TEST_P(HeapFatal, ReportsAndEnds) {
  const FatalCase &c = GetParam();
  std::vector<std::string> ops{"q"};
  ops.insert(ops.end(), c.ops.begin(), c.ops.end());
  auto r = script(ops);
  // An expected signal of 0 also demands that no signal ended the process, and only then does the
  // exit status below count.
  EXPECT_EQ(r.signal, c.signal) << r.err;
  if (!c.signal) {
    EXPECT_EQ(r.status, c.status) << r.err;
  }
  for (const auto &t : c.err_texts) EXPECT_THAT(r.err, HasSubstr(t));
}

// HeapCheck looks for this text too, but there the process goes on after the message.
const std::string kCorrupt = "ERROR[malloc_error]:Memory block was found to be corrupted.\n";

// In the x operations the second number is an offset from the payload: 16 lands on the tag right
// behind a 16-byte payload, -8 on the tag in front of it. The out_of_memory request is 2^60 bytes,
// already a multiple of 16, so the required size is just 16 more for the tags. The realloc case
// lists no texts, so only its signal is checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeapFatal,
    testing::Values(
        FatalCase{"double_free", {"a0:16", "a1:16", "f0", "f0"}, SIGUSR1, 0, {kCorrupt}},
        // The second free of a block that merged into its neighbours.
        FatalCase{"double_free_after_merge",
                  {"a0:16", "a1:16", "a2:16", "a3:16", "f0", "f2", "f1", "f1"}, SIGUSR1, 0, {kCorrupt}},
        FatalCase{"damaged_trailer", {"a0:16", "a1:16", "x0:16:7", "f0"}, SIGUSR1, 0, {kCorrupt}},
        FatalCase{"damaged_header_on_realloc", {"a0:16", "a1:16", "x0:-8:64", "r0:40"}, SIGUSR1, 0, {}},
        FatalCase{"out_of_memory",
                  {"a0:1152921504606846976"}, 0, 1,
                  {"No memory available to allocate, 0 bytes in use.\n",
                   "Last requested size:1152921504606846976 bytes required size:1152921504606846992 bytes\n",
                   "FATAL!  Must exit.\n"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HeapFatal, FreeListCorruptionRaisesOnAllocation) {
  // Free 0 and 2 (class 0 holds 2 then 0); turn block 0's tag negative by
  // writing through block 1's neighbour, then ask for a block that walks
  // past the head: the walk meets a negative size.
  auto r = script({"q", "a0:16", "a1:16", "a2:16", "a3:16", "f0", "f2", "x1:-40:-32", "a4:32"});
  // Block 1's payload lies at offset 32, so -40 reaches -8, the front tag of block 0. The request
  // for 32 bytes needs a 48-byte block; block 2, freed last and looked at first, has only 32, so
  // the walk moves on to the damaged one.
  EXPECT_EQ(r.signal, SIGUSR1) << r.out << r.err;
  EXPECT_THAT(r.err, HasSubstr("ERROR[heapNew]:Problems here\n"));
}

TEST(HeapCheck, ReportsDamageAndReturnsZero) {
  auto r = script({"q", "a0:16", "a1:16", "x0:16:7", "c"});
  // The damage is the same as in damaged_trailer, where freeing the block raises a signal. A check
  // only reports it and lets the process end normally.
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("check 0\n"));
  EXPECT_THAT(r.err, HasSubstr(kCorrupt));
}

// ---------------------------------------------------------------------------
// The status line composed when the heap grows.

struct StatusCase {
  const char *first_region;
  const char *line;
};

class HeapStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(HeapStatus, LineOnFirstRegion) {
  // No q here: the status line has to appear on stdout, ahead of the line for the allocation.
  auto r = script({std::string("i") + GetParam().first_region, "a0:1"});
  EXPECT_EQ(r.out, std::string(GetParam().line) + "0 @0 16\n");
}

// The second and third cases sit on either side of the change of unit. 10477520 gives 10236KB,
// still shown in KB; 4096 bytes more, 10481616, gives 10240KB, shown as 10MB.
INSTANTIATE_TEST_SUITE_P(
    KiloToMega, HeapStatus,
    testing::Values(StatusCase{"4193280", "Memory status -> 1 region, 4096KB allocated,   0KB in use.\n"},
                    StatusCase{"10477520", "Memory status -> 1 region, 10236KB allocated,   0KB in use.\n"},
                    StatusCase{"10481616", "Memory status -> 1 region,   10MB allocated,   0KB in use.\n"},
                    StatusCase{"0", "Memory status -> 1 region,  256KB allocated,   0KB in use.\n"}));

TEST(HeapStatus, DebugReportsRegions) {
  auto r = script({"d", "q", "a0:1"});
  EXPECT_THAT(r.err, HasSubstr("Memory debug switch on\n"));
  EXPECT_THAT(r.err, HasSubstr("total current allocation = 4194304\n\n"));
}

// ---------------------------------------------------------------------------
// The heap in this process: random work keeps it sound.

struct RandomCase {
  unsigned seed;
  long max_small;   // most requests are 1..max_small bytes
  long max_large;   // one in 50 is up to max_large bytes
  int ops;
};

class HeapRandom : public testing::TestWithParam<RandomCase> {};

// Mixes allocations, frees and reallocs while a list remembers what is live. Each live block is
// filled with one byte value, so a block handed out twice or a tag written in the wrong place
// shows up as a changed byte.
TEST_P(HeapRandom, CheckStaysClean) {
  const RandomCase &c = GetParam();
  std::mt19937 rng(c.seed);
  struct Live {
    unsigned char *p;
    long n;
    unsigned char fill;
  };
  std::vector<Live> live;
  // Use is compared with this starting level and not with 0, since other code in the process may
  // already hold blocks.
  long base = Ymalloc_use();
  auto size = [&] {
    // The 1 + keeps a request from being 0, which the heap refuses with null.
    return rng() % 50 == 0 ? 1 + long(rng() % c.max_large) : 1 + long(rng() % c.max_small);
  };
  auto intact = [](const Live &l) {
    for (long i = 0; i < l.n; ++i)
      if (l.p[i] != l.fill) return false;
    return true;
  };
  for (int op = 0; op < c.ops; ++op) {
    unsigned what = rng() % 10;
    // Values 0 to 4 allocate, 0 by calloc; 5 to 7 free, and 8 and 9 realloc. With fewer than 8
    // live blocks it allocates whatever was drawn, so the modulo by live.size() below never
    // divides by 0.
    if (what < 5 || live.size() < 8) {
      Live l{nullptr, size(), static_cast<unsigned char>(rng())};
      l.p = static_cast<unsigned char *>(what == 0 ? Ymalloc_calloc(1, l.n) : Ymalloc_malloc(l.n));
      ASSERT_NE(l.p, nullptr);
      ASSERT_EQ(reinterpret_cast<uintptr_t>(l.p) % 16, 0u);
      ASSERT_GE(Ymalloc_block_size(l.p), l.n);
      if (what == 0) {
        // Reused memory may still hold the fill bytes of an earlier block, so this fails if calloc
        // skips the clearing.
        ASSERT_EQ(std::count(l.p, l.p + l.n, 0), l.n) << "calloc left a byte set";
      }
      memset(l.p, l.fill, l.n);
      live.push_back(l);
    } else {
      size_t k = rng() % live.size();
      ASSERT_TRUE(intact(live[k])) << "a block was overwritten, op " << op;
      if (what < 8) {
        Ymalloc_free(live[k].p);
        // The last entry takes the freed one's place, which avoids shifting the vector; the order
        // of live does not matter.
        live[k] = live.back();
        live.pop_back();
      } else {
        long n = size();
        live[k].p = static_cast<unsigned char *>(Ymalloc_realloc(live[k].p, n));
        long kept = std::min(n, live[k].n);
        // Only the smaller of the old and new sizes has known contents, so n is set to that before
        // intact runs. Growing from 100 to 300 checks 100 bytes, then fills the other 200; when
        // shrinking, the memset length is 0.
        live[k].n = kept;
        ASSERT_TRUE(intact(live[k])) << "realloc lost contents, op " << op;
        memset(live[k].p + kept, live[k].fill, n - kept);
        live[k].n = n;
      }
    }
    if (op % 500 == 0) {
      ASSERT_EQ(Ymalloc_check(), 1) << "op " << op;
    }
  }
  for (auto &l : live) {
    ASSERT_TRUE(intact(l));
    Ymalloc_free(l.p);
  }
  EXPECT_EQ(Ymalloc_check(), 1);
  // With the test's own blocks freed, use must be back at the start level; a difference means that
  // some operation counted a block wrongly.
  EXPECT_EQ(Ymalloc_use(), base);
  EXPECT_GE(Ymalloc_maxUse(), base);
}

INSTANTIATE_TEST_SUITE_P(Seeds, HeapRandom,
                         testing::Values(RandomCase{1, 64, 4096, 20000}, RandomCase{2, 600, 70000, 20000},
                                         RandomCase{3, 40, 3000000, 3000}, RandomCase{4, 5000, 600000, 10000}));

// ---------------------------------------------------------------------------
// Interfaces of the heap.

TEST(Heap, BadRequestsReturnNullWithMessage) {
  // The pair (-2, -8) has the positive product 16, so a check of the product alone would let it
  // through; the factors have to be tested separately.
  struct Case {
    std::function<void *()> call;
    const char *text;
  } cases[] = {
      {[] { return Ymalloc_malloc(0); }, "ERROR[Ymalloc_malloc]:malloc request <= 0\n"},
      {[] { return Ymalloc_malloc(-8); }, "ERROR[Ymalloc_malloc]:malloc request <= 0\n"},
      {[] { return Ymalloc_calloc(0, 8); }, "ERROR[Ymalloc_calloc]:calloc request <= 0\n"},
      {[] { return Ymalloc_calloc(-2, -8); }, "ERROR[Ymalloc_calloc]:calloc request <= 0\n"},
      {[] { Ymalloc_free(nullptr); return nullptr; }, "WARNING[malloc_free]:pointer = nil.  Ignoring malloc_free.\n"},
      {[] { malloc_cfree(nullptr); return nullptr; }, "WARNING[malloc_cfree]:pointer = nil.  Ignoring malloc_cfree.\n"},
  };
  for (const auto &c : cases) {
    // Starts as a non-null value, so a null afterwards comes from the call. The two free cases
    // return null by themselves, and there only the message proves anything.
    void *p = reinterpret_cast<void *>(1);
    std::string err = captured_stderr([&] { p = c.call(); });
    EXPECT_EQ(p, nullptr) << c.text;
    EXPECT_THAT(err, HasSubstr(c.text));
  }
}

TEST(Heap, ReallocKeepsContents) {
  char *p = static_cast<char *>(Ymalloc_realloc(nullptr, 10));
  ASSERT_NE(p, nullptr);
  memcpy(p, "0123456789", 10);
  p = static_cast<char *>(Ymalloc_realloc(p, 5000));
  EXPECT_EQ(std::string(p, 10), "0123456789");
  p = static_cast<char *>(Ymalloc_realloc(p, 4));
  EXPECT_EQ(std::string(p, 4), "0123");
  // A request of 0 bytes is refused and leaves the block as it was.
  std::string err = captured_stderr([&] { EXPECT_EQ(Ymalloc_realloc(p, 0), nullptr); });
  EXPECT_THAT(err, HasSubstr("malloc request <= 0"));
  // The refused call's null was not assigned to p, which is still the one pointer to a block in
  // use and must be freed below.
  EXPECT_EQ(std::string(p, 4), "0123");
  Ymalloc_free(p);
  EXPECT_EQ(Ymalloc_check(), 1);
}

TEST(Heap, BlockSizeOfInUseFreedAndForeignPointers) {
  void *p = Ymalloc_malloc(40);
  long size = Ymalloc_block_size(p);
  // 40 rounds up to 48. The result is 64 if the heap found a free block 16 bytes larger than
  // needed, too little to split off.
  EXPECT_TRUE(size == 48 || size == 64) << size;
  EXPECT_EQ(Ymalloc_check_object(p), size);
  Ymalloc_free(p);
  EXPECT_EQ(Ymalloc_block_size(p), -1);
  // Aligned to 16, so &foreign[2] is aligned like a real payload, and the 8 bytes in front of it,
  // where a tag would be, still lie inside the array.
  alignas(16) long foreign[8] = {};
  EXPECT_EQ(Ymalloc_block_size(&foreign[2]), -1);
  EXPECT_EQ(Ymalloc_block_size(nullptr), -1);
  std::string err = captured_stderr([&] { EXPECT_EQ(Ymalloc_check_object(&foreign[2]), 0); });
  EXPECT_EQ(err, "Memory has been damaged\n");
}

TEST(Heap, UseCountsWholeBlocks) {
  long before = Ymalloc_use();
  void *p = Ymalloc_malloc(100);
  EXPECT_EQ(Ymalloc_use() - before, Ymalloc_block_size(p) + 16);
  EXPECT_GE(Ymalloc_maxUse(), Ymalloc_use());
  Ymalloc_free(p);
  EXPECT_EQ(Ymalloc_use(), before);
}

TEST(Heap, DebugFillsFreedPayload) {
  Ymalloc_debug(1);
  auto *p = static_cast<unsigned char *>(Ymalloc_malloc(64));
  memset(p, 0, 64);
  Ymalloc_free(p);
  // The switch takes no block or owner, so it is turned off again before other tests use the heap.
  Ymalloc_debug(0);
  // The first 16 bytes may hold free-list links; the rest stays filled.
  for (int i = 16; i < 64; ++i) EXPECT_EQ(p[i], 0xff) << i;
}

namespace callback {
// The callback receives two numbers and no context pointer, so what it was told is kept in globals
// for the test to read.
long allocatedG, in_useG;
int callsG;
void record(long allocated, long in_use) {
  allocatedG = allocated;
  in_useG = in_use;
  ++callsG;
}
}  // namespace callback

// An argument of -1 asks for a setting without changing it. Setting the info state to 1 makes the
// next allocation report, and that report clears the state. Under quiet the same steps must leave
// callsG at 1.
TEST(Heap, StatusCallbackAndQuiet) {
  Ymalloc_info_func(callback::record);
  EXPECT_EQ(Ymalloc_quiet(-1), 0);
  EXPECT_EQ(Ymalloc_info_state(1), 1);
  void *p = Ymalloc_malloc(8);
  EXPECT_EQ(callback::callsG, 1);
  EXPECT_EQ(callback::in_useG, Ymalloc_use());
  EXPECT_GT(callback::allocatedG, callback::in_useG);
  EXPECT_EQ(Ymalloc_info_state(-1), 0) << "delivering clears the pending flag";
  Ymalloc_free(p);
  EXPECT_EQ(Ymalloc_quiet(1), 1);
  EXPECT_EQ(Ymalloc_quiet(-1), 1);
  Ymalloc_info_state(1);
  p = Ymalloc_malloc(8);
  EXPECT_EQ(callback::callsG, 1) << "quiet replaces the callback";
  EXPECT_EQ(Ymalloc_quiet(0), 0);
  Ymalloc_free(p);
}

TEST(Heap, MallocErrorTextFollowsCode) {
  // The first line of the text depends on the last error code, so the expected wording holds only
  // for 0. The corruption cases above run in a separate process and do not set the code here.
  ASSERT_EQ(Ymalloc_last_error(), 0);
  std::string err = captured_stderr([] { malloc_error("memory manager\n"); });
  EXPECT_EQ(err,
            "ERROR[malloc_error]:Memory ok - Problem in memory management logic.\n"
            "ERROR[malloc_error]:memory manager\n");
}

struct Record {
  long value;
  Record *next;
};

TEST(Heap, ListSizeSumsBlocksAndDetectsLoops) {
  Record *a = YMALLOC(1, Record), *b = YMALLOC(1, Record), *c = YMALLOC(1, Record);
  a->next = b;
  b->next = c;
  c->next = nullptr;
  long expect = 3 * (Ymalloc_block_size(a) + 16);
  // The walk gets only the first record and the address of its link, so the link must sit at the
  // same offset in each record.
  EXPECT_EQ(getListSize(a, &a->next), expect);
  c->next = a;
  std::string err = captured_stderr([&] { EXPECT_EQ(getListSize(a, &a->next), -1); });
  EXPECT_EQ(err, "Detected a circular linked list\n");
  alignas(16) static long foreign[4];
  c->next = reinterpret_cast<Record *>(&foreign[2]);
  EXPECT_EQ(getListSize(a, &a->next), -1);
  EXPECT_EQ(getListSize(nullptr, nullptr), 0);
  // Frees through the three saved pointers and not along the links, because c->next now points to
  // memory that is not from this heap.
  for (Record *r : {a, b, c}) YFREE(r);
}

TEST(Heap, MemswapExchanges) {
  char a[] = "first", b[] = "other";
  // Five bytes are swapped and the terminators stay in place, which works out because both words
  // have five letters.
  Ymemswap(a, b, 5);
  EXPECT_STREQ(a, "other");
  EXPECT_STREQ(b, "first");
}

// ---------------------------------------------------------------------------
// Vectors.

struct VectorCase {
  long lo, hi, elsize;
};

class Vector : public testing::TestWithParam<VectorCase> {};

TEST_P(Vector, EveryIndexUsableAcrossRealloc) {
  // Plain names, not a structured binding: the lambdas below capture them.
  const long lo = GetParam().lo, hi = GetParam().hi, elsize = GetParam().elsize;
  long before = Ymalloc_use();
  // The result is addressed by index, with element i at v + i * elsize for lo <= i <= hi. With lo
  // above or below 0, v need not be the start of the payload, so freeing and reallocating need lo
  // as well.
  auto *v = static_cast<char *>(Yvector_alloc(lo, hi, elsize));
  ASSERT_NE(v, nullptr);
  auto fill = [&](long from, long to) {
    // Masking with 0x7f keeps the pattern between 0 and 127, also for negative indices (-3 gives
    // 125), so the comparison with char holds whether char is signed or not.
    for (long i = from; i <= to; ++i) memset(v + i * elsize, int(i & 0x7f), elsize);
  };
  auto intact = [&](long from, long to) {
    for (long i = from; i <= to; ++i)
      for (long j = 0; j < elsize; ++j)
        if (v[i * elsize + j] != char(i & 0x7f)) return false;
    return true;
  };
  fill(lo, hi);
  EXPECT_GE(Yvector_block_size(v, lo, elsize), (hi - lo + 1) * elsize);
  EXPECT_EQ(Ymalloc_check(), 1);
  v = static_cast<char *>(Yvector_realloc(v, lo, hi + 40, elsize));
  EXPECT_TRUE(intact(lo, hi)) << "growing lost contents";
  fill(hi + 1, hi + 40);
  EXPECT_GE(Yvector_block_size(v, lo, elsize), (hi + 40 - lo + 1) * elsize);
  // Shrinks to the single element lo, the smallest range that is not refused.
  v = static_cast<char *>(Yvector_realloc(v, lo, lo, elsize));
  EXPECT_TRUE(intact(lo, lo)) << "shrinking lost the first element";
  Yvector_free(v, lo, elsize);
  EXPECT_EQ(Ymalloc_check(), 1);
  EXPECT_EQ(Ymalloc_use(), before);
}

// {-5, -2} and {7, 9} do not contain index 0, so a mistake in shifting by lo would show there.
INSTANTIATE_TEST_SUITE_P(Ranges, Vector,
                         testing::Values(VectorCase{1, 10, 8}, VectorCase{0, 0, 4}, VectorCase{1, 1, 1},
                                         VectorCase{-3, 5, 8}, VectorCase{-5, -2, 16}, VectorCase{7, 9, 24},
                                         VectorCase{0, 100000, 4}));

TEST(VectorEdges, OneToTenOfEightLiesInOneBlock) {
  auto *v = YVECTOR_MALLOC(1, 10, double);
  ASSERT_NE(v, nullptr);
  EXPECT_GE(Yvector_block_size(v, 1, sizeof(double)), 80);
  // Slots 0 to 10 are 11 doubles, 88 bytes. With a low bound of 1, v is itself the payload
  // pointer, so the block size can be asked for directly.
  EXPECT_GE(Ymalloc_block_size(v), 88) << "slot 0 belongs to the block";
  YVECTOR_FREE(v, 1);
}

TEST(VectorEdges, HiBelowLoIsRefused) {
  std::string err = captured_stderr([] {
    EXPECT_EQ(Yvector_alloc(5, 4, 8), nullptr);
    EXPECT_EQ(Yvector_calloc(5, 4, 8), nullptr);
  });
  EXPECT_EQ(err, "ERROR[Yvector_alloc]:hi < lo\nERROR[Yvector_calloc]:hi < lo\n");
  auto *v = YVECTOR_CALLOC(1, 3, int);
  v[3] = 7;
  err = captured_stderr([&] { EXPECT_EQ(Yvector_realloc(v, 1, 0, sizeof(int)), nullptr); });
  EXPECT_EQ(err, "ERROR[Yvector_realloc]:hi < lo\n");
  EXPECT_EQ(v[3], 7) << "a refused realloc keeps the vector";
  YVECTOR_FREE(v, 1);
}

TEST(VectorEdges, CallocZeroesReusedMemoryAndNullIsAllocated) {
  // Leaves freed memory full of 0xab behind, so that the vector below may be served from it and
  // any byte left uncleared becomes visible.
  auto *junk = static_cast<unsigned char *>(Ymalloc_malloc(800));
  memset(junk, 0xab, 800);
  Ymalloc_free(junk);
  auto *v = YVECTOR_CALLOC(1, 100, long);
  for (long i = 1; i <= 100; ++i) ASSERT_EQ(v[i], 0) << i;
  YVECTOR_FREE(v, 1);
  auto *w = YVECTOR_REALLOC(static_cast<long *>(nullptr), 1, 4, long);
  ASSERT_NE(w, nullptr);
  w[4] = 1;
  YVECTOR_FREE(w, 1);
  // Unlike Ymalloc_free, which warns about null, freeing a null vector prints nothing.
  std::string err = captured_stderr([] { Yvector_free(nullptr, 1, 8); });
  EXPECT_EQ(err, "");
}

}  // namespace
