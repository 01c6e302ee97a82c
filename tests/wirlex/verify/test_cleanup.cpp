// Netlist contraction and the clean-up of unconnected routing on hand-painted
// planes of the three-metal technology: pieces of a net merged into their
// mega net (and a contraction refused, unchanged, when a net has no mega
// net); routing its pins do not reach deleted alike from the connected sets
// in memory and in mapped files; and the mapped hash file itself.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "../planes/tech3_fixture.h"
#include "unlinked_stubs.h"
#include "driver.h"
#include "repair.h"
#include "route.h"
#include "ydset.h"
#include "yhash.h"
#include "ymalloc.h"

namespace test_cleanup {


namespace {

constexpr int M1 = 1;
const YRECT kAll{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};

void *word(int i) { return reinterpret_cast<void *>(static_cast<intptr_t>(i)); }

// Every M1 tile of the net reached from the tile at the net's first pin
// rectangle across shared sides, as one group.
int trace_by_sides(int net, YHASH ***groups);

// The M1 plane as text: each tile with data, its rectangle, net and flags.
std::string dump() {
  std::string out;
  YRECT all = kAll;
  for (YTILE *t = Ytile_enumerate(rtilesG[M1], &all, nullptr); t; t = Ytile_enumerate(rtilesG[M1], &all, t)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    if (!d) continue;
    YRECT r;
    Ytile_rect_orient(rtilesG[M1], t, &r);
    char line[160];
    snprintf(line, sizeof line, "%g %g %g %g net %d flags %x\n", r.x1, r.y1, r.x2, r.y2, d->net, d->flags);
    out += line;
  }
  return out;
}

class Cleanup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_tech3(); }
  void SetUp() override {
    saved_modes_ = {umodeG, vmodeG};
    saved_nets_ = netarrayG, saved_count_ = numnetsG, saved_trace_ = route_neighboursG.trace_net_routes;
    saved_hash_ = net_hash_tableG, net_hash_tableG = nullptr;
    saved_set_ = equiv_net_setG, saved_megas_ = mega_netarrayG, saved_nummega_ = nummegaG;
    const char *names[] = {"", "a:1", "a:2", "b"};
    for (int i = 1; i <= 3; i++) {
      nets_[i] = RouterNet{};
      nets_[i].index = i;
      nets_[i].name = const_cast<char *>(names[i]);
      nets_[i].rflags = NET_ROUTE;
      pins_[i][0] = RouterGpin{}, pins_[i][1] = RouterGpin{};
      pins_[i][0].netnext = &pins_[i][1];
      for (RouterGpin &p : pins_[i]) p.net = i;
      nets_[i].pins = &pins_[i][0];
      nets_[i].npins = 2;
      array_[i] = &nets_[i];
    }
    netarrayG = array_;
    numnetsG = 3;
    route_neighboursG.trace_net_routes = trace_by_sides;
  }
  void TearDown() override {
    for (int kind = 1; kind <= PLANE_SPARE; kind <<= 1)
      for (int l = 1; l <= router_tech()->nlayers; l++) Ytile_empty(tile_plane(kind, l));
    std::tie(umodeG, vmodeG) = saved_modes_;
    if (netarrayG != array_) Ymalloc_free(netarrayG);
    netarrayG = saved_nets_, numnetsG = saved_count_, route_neighboursG.trace_net_routes = saved_trace_;
    if (net_hash_tableG) Yhash_free(net_hash_tableG);
    net_hash_tableG = saved_hash_;
    if (equiv_net_setG && equiv_net_setG != saved_set_) Ydset_free(equiv_net_setG, nullptr);
    equiv_net_setG = saved_set_, mega_netarrayG = saved_megas_, nummegaG = saved_nummega_;
    orig_netarrayG = nullptr, orig_numnetsG = 0;
  }
  static void wire(YRECT r, int net, int flags = TD_METAL) { tile_create(PLANE_REAL, M1, &r, net, flags); }
  static int net_at(double x, double y) {
    YTILE *t = Ytile_find(rtilesG[M1], nm(x), nm(y));
    return t && t->data ? static_cast<TILEDATA *>(t->data)->net : 0;
  }
  // Pieces a:1 and a:2 of one net, with mega nets listed by `megas`.
  void pieces(std::vector<int> megas) {
    equiv_net_setG = Ydset_init([](const void *a, const void *b) { return a < b ? -1 : a > b; }, nullptr);
    for (int i = 1; i <= 3; i++) nets_[i].set_elem = _Ydset_find(equiv_net_setG, word(i));
    Ydset_union(equiv_net_setG, word(1), word(2));
    const int rep = static_cast<int>(reinterpret_cast<intptr_t>(Ydset_find(equiv_net_setG, word(1))));
    megas_.assign(1, 0);
    for (int m : megas) megas_.push_back(m == 1 ? rep : m);
    mega_netarrayG = megas_.data(), nummegaG = static_cast<int>(megas.size());
    for (int i = 1; i <= 3; i++) nets_[i].mega = 0;
    for (int m = 1; m <= nummegaG; m++)
      for (int i = 1; i <= 3; i++)
        if (Ydset_find(equiv_net_setG, word(i)) == word(megas_[m])) nets_[i].mega = m;
  }
  std::tuple<int, int> saved_modes_;
  RouterNet nets_[4];
  RouterGpin pins_[4][2];
  YNET *array_[4] = {};
  YNET **saved_nets_ = nullptr;
  int saved_count_ = 0;
  int (*saved_trace_)(int, YHASH ***) = nullptr;
  YHASH *saved_hash_ = nullptr;
  YDSET *saved_set_ = nullptr;
  int *saved_megas_ = nullptr;
  int saved_nummega_ = 0;
  std::vector<int> megas_;
};

// A net's "pin": its first tile left of x = 0 (the tests put one there).
int trace_by_sides(int net, YHASH ***groups) {
  YHASH *group = Yhash_init_pointer(16);
  std::vector<YTILE *> todo;
  YRECT all = kAll;
  for (YTILE *t = Ytile_enumerate(rtilesG[M1], &all, nullptr); t; t = Ytile_enumerate(rtilesG[M1], &all, t)) {
    auto *d = static_cast<TILEDATA *>(t->data);
    YRECT r;
    Ytile_rect_orient(rtilesG[M1], t, &r);
    if (d && d->net == net && r.x1 < 0 && todo.empty()) todo.push_back(t);
  }
  while (!todo.empty()) {
    YTILE *t = todo.back();
    todo.pop_back();
    if (Yhash_find(group, t)) continue;
    Yhash_insert(group, t, t);
    YRECT r;
    Ytile_rect_orient(rtilesG[M1], t, &r);
    YRECT around{r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1};
    for (YTILE *n = Ytile_enumerate(rtilesG[M1], &around, nullptr); n; n = Ytile_enumerate(rtilesG[M1], &around, n)) {
      auto *d = static_cast<TILEDATA *>(n->data);
      YRECT nr;
      Ytile_rect_orient(rtilesG[M1], n, &nr);
      const bool side = (nr.x1 < r.x2 && nr.x2 > r.x1) || (nr.y1 < r.y2 && nr.y2 > r.y1);
      if (d && d->net == net && side) todo.push_back(n);
    }
  }
  if (!Yhash_get_size(group)) {
    Yhash_free(group);
    *groups = nullptr;
    return 0;
  }
  *groups = static_cast<YHASH **>(Ymalloc_calloc(1, sizeof(YHASH *)));
  (*groups)[0] = group;
  return 1;
}

TEST_F(Cleanup, ContractionMergesPiecesIntoTheMegaNet) {
  pieces({1, 3});
  wire(N(0, 0, 1000, 200), 1);
  wire(N(1000, 0, 2000, 200), 2);  // the piece a:2 meets a:1 end to end
  wire(N(0, 1000, 1000, 1200), 3);
  ASSERT_EQ(contract_netlist(1), 0);
  EXPECT_EQ(numnetsG, 2);
  EXPECT_EQ(nummegaG, -3);
  EXPECT_TRUE(umodeG & UMODE_CONTRACTED);
  EXPECT_TRUE(umodeG & UMODE_FEEDS_RETAINED);
  EXPECT_EQ(orig_numnetsG, 3);
  // The two pieces' metal is one tile of the mega net; b is renumbered.
  EXPECT_EQ(net_at(500, 100), 1);
  EXPECT_EQ(net_at(1500, 100), 1);
  EXPECT_EQ(net_at(500, 1100), 2);
  EXPECT_EQ(count_of(dump(), "net 1 "), 1) << dump();
  // Both pieces' pins are the mega net's, all on its index.
  int pins = 0;
  for (YGPIN *p = netarrayG[1]->pins; p; p = p->netnext, pins++) EXPECT_EQ(p->net, 1);
  EXPECT_EQ(pins, 4);
  EXPECT_EQ(rnet(1)->npins, 4);
  EXPECT_EQ(netarrayG[2]->pins->net, 2);
  // The names table holds the mega nets, found by their own names.
  EXPECT_EQ(Yhash_find(net_hash_tableG, const_cast<char *>(netarrayG[1]->name)), word(1));
  EXPECT_EQ(contract_find_mega_name("a"), 1);
  EXPECT_EQ(contract_find_mega_name("b"), 2);
  EXPECT_EQ(contract_find_mega_name("c"), 0);
  // A second contraction is refused.
  EXPECT_EQ(contract_netlist(1), 1);
}

// A net whose set has no mega net: nothing changes, rather than its
// routing becoming obstacles (net 0).
TEST_F(Cleanup, ContractionWithoutAMegaNetChangesNothing) {
  pieces({1});  // b's own set has no mega net
  wire(N(0, 0, 1000, 200), 2);
  wire(N(0, 1000, 1000, 1200), 3);
  const std::string before = dump();
  std::string said = ztest::captured([] { EXPECT_EQ(contract_netlist(0), 1); });
  EXPECT_NE(said.find("could not reference parent."), std::string::npos) << said;
  EXPECT_NE(said.find("The netlist was not contracted."), std::string::npos) << said;
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(numnetsG, 3);
  EXPECT_EQ(netarrayG, array_);
  EXPECT_FALSE(umodeG & UMODE_CONTRACTED);
  EXPECT_EQ(nets_[1].pins, &pins_[1][0]);
  EXPECT_EQ(pins_[1][1].netnext, nullptr);
}

// The pieces of a net that its pins reach stay; the rest goes, the same in
// memory and in files.  A net the routers do not route keeps everything;
// a net index beyond the net count is deleted.
TEST_F(Cleanup, SameDeletionInMemoryAndInFiles) {
  auto paint = [] {
    wire(N(-100, 0, 1000, 200), 1);
    wire(N(1000, 0, 1200, 800), 1);   // joined: stays
    wire(N(3000, 0, 3500, 200), 1);   // floating: goes
    wire(N(-100, 1000, 500, 1200), 2);
    wire(N(2000, 1000, 2500, 1200), 2);  // floating, but net 2 is not routed
    wire(N(-100, 3000, 500, 3200), 3, TD_METAL | TD_PIN);
    wire(N(2000, 3000, 2200, 3200), 3, TD_METAL | TD_PIN);  // pins stay
    wire(N(5000, 5000, 5200, 5200), 7);  // beyond the nets: goes
    YRECT above = N(3000, 0, 3500, 200);  // floating on the next layer: goes
    tile_create(PLANE_REAL, M1 + 1, &above, 1, TD_METAL);
  };
  nets_[2].rflags = 0;
  std::string result[2];
  for (int files = 0; files < 2; files++) {
    SCOPED_TRACE(files ? "files" : "memory");
    paint();
    ASSERT_EQ(clean_unconnected(files), 0);
    result[files] = dump();
    EXPECT_EQ(net_at(1100, 500), 1);
    EXPECT_EQ(net_at(3200, 100), 0);
    EXPECT_EQ(net_at(2200, 1100), 2);
    EXPECT_EQ(net_at(2100, 3100), 3);
    EXPECT_EQ(net_at(5100, 5100), 0);
    EXPECT_EQ(Ytile_find(rtilesG[M1 + 1], nm(3200), nm(100))->data, nullptr);
    Ytile_empty(rtilesG[M1]);
  }
  EXPECT_EQ(result[0], result[1]);
  // The scratch directory is gone again.
  DIR *d = opendir(".");
  ASSERT_NE(d, nullptr);
  for (dirent *e = readdir(d); e; e = readdir(d)) EXPECT_NE(strncmp(e->d_name, "cleanmap.", 9), 0) << e->d_name;
  closedir(d);
}

TEST(CleanupCache, LimitFollowsTheOpenFiles) {
  EXPECT_EQ(clean_unconnected_cache_limit(11), 2);
  EXPECT_EQ(clean_unconnected_cache_limit(5), 2);
  EXPECT_EQ(clean_unconnected_cache_limit(12), 2);
  EXPECT_EQ(clean_unconnected_cache_limit(13), 3);
  EXPECT_EQ(clean_unconnected_cache_limit(200), 100);
  EXPECT_EQ(clean_unconnected_cache_limit(1024), 100);
}

// The file: 64-bit words, B and N, N entries {key, data, next}, B heads;
// looked up once mapped; never written over a file or through a link.
TEST(Hashmap, WordsLookupsAndSafeCreation) {
  ztest::TempDir dir;
  std::vector<int> objects(40);
  std::vector<std::pair<const void *, const void *>> entries;
  for (int i = 0; i < 40; i++) entries.push_back({&objects[i], word(i + 1)});
  const std::string path = dir.file("1");
  YHASHMAP *map = Yhashmap_init(entries, path.c_str());
  ASSERT_NE(map, nullptr);
  const std::string bytes = ztest::read_file(path);
  ASSERT_EQ(bytes.size(), (2 + 3 * 40 + 64) * 8u);
  int64_t head[2];
  memcpy(head, bytes.data(), sizeof head);
  EXPECT_EQ(head[0], 64);
  EXPECT_EQ(head[1], 40);
  int64_t first[3];
  memcpy(first, bytes.data() + 16, sizeof first);
  EXPECT_EQ(first[0], static_cast<int64_t>(reinterpret_cast<intptr_t>(&objects[0])));
  EXPECT_EQ(first[1], 1);
  EXPECT_EQ(Yhashmap_mapped(map), 0);
  ASSERT_EQ(Yhashmap_map(map), 0);
  std::string said = ztest::captured([&] { EXPECT_EQ(Yhashmap_map(map), 1); });
  EXPECT_NE(said.find("Hash table already mapped."), std::string::npos);
  for (int i = 0; i < 40; i++) EXPECT_EQ(Yhashmap_find(map, &objects[i]), word(i + 1));
  int other;
  EXPECT_EQ(Yhashmap_find(map, &other), nullptr);
  Yhashmap_unmap(map);
  EXPECT_EQ(Yhashmap_mapped(map), 0);
  Yhashmap_free(map);
  // An existing file and a link are refused, and the link's target is untouched.
  EXPECT_EQ(Yhashmap_init(entries, path.c_str()), nullptr);
  const std::string target = dir.file("target"), link = dir.file("link");
  ztest::write_file(target, "keep");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(Yhashmap_init(entries, link.c_str()), nullptr);
  EXPECT_EQ(ztest::read_file(target), "keep");
  // An empty table maps and finds nothing.
  YHASHMAP *empty = Yhashmap_init({}, dir.file("2").c_str());
  ASSERT_NE(empty, nullptr);
  ASSERT_EQ(Yhashmap_map(empty), 0);
  EXPECT_EQ(Yhashmap_find(empty, &other), nullptr);
  Yhashmap_free(empty);
}

}  // namespace

}  // namespace test_cleanup
