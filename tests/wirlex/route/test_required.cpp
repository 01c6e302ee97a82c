// Required pin areas on the small three-metal design, with a stand-in maze
// search that answers a short wire from the first source goal: which pins
// are searched, which layers get bands and targets, and what is kept.
#include <gtest/gtest.h>

#include <set>

#include "route_seams.h"
#include "rules.h"
#include "small_design.h"
#include "timing.h"
#include "yquad.h"
#include "yrbtree.h"

namespace test_required {

namespace {

double U(double microns) { return Yscale_in(microns); }

struct Search {
  int net;
  long sources, targets;
  std::set<int> target_layers;
  int flags, modes;
};
std::vector<Search> searchesS;
bool answerS = true;

// Stands in for the maze search: it notes what it was asked and then answers a horizontal wire of
// 0.5 microns that starts at the centre of the first source goal.
ClSegment *search(int net, YRBTREE *sources, YRBTREE *targets, int flags) {
  // The last field packs the two search modes as bits, 1 from umodeG and 2 from vmodeG, so 3 means
  // that both were on during the call.
  Search s{net, Yrbtree_size(sources), Yrbtree_size(targets), {}, flags,
           ((umodeG & UMODE_REQUIRED_SEARCH) ? 1 : 0) | ((vmodeG & VMODE_REQUIRED_SEARCH) ? 2 : 0)};
  for (void *g = Yrbtree_enumerate(targets, 1); g; g = Yrbtree_enumerate(targets, 0)) s.target_layers.insert(static_cast<GOAL *>(g)->layer);
  searchesS.push_back(s);
  auto *first = static_cast<GOAL *>(Yrbtree_enumerate(sources, 1));
  // The call is recorded before this return, so a search that finds no path still shows up in
  // searchesS.
  if (!answerS || !first) return nullptr;
  ClSegment *c = clseg_new();
  c->layer = first->layer;
  c->x1 = (first->rect.x1 + first->rect.x2) / 2, c->y1 = c->y2 = (first->rect.y1 + first->rect.y2) / 2;
  c->x2 = c->x1 + U(0.5);
  c->shape = 3;
  return c;
}

class Required : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_small_design(); }
  void SetUp() override {
    route_neighbours_default();
    route_neighboursG.mz_search = search;
    searchesS.clear();
    answerS = true;
  }
  // Counts the areas filed for one layer, 0 when there is no tree for it. The checks inside are
  // EXPECTs, so a wrong entry is reported and the count still goes on.
  static long entries(int layer) {
    if (!pin_requiredG || !pin_requiredG[layer]) return 0;
    long n = 0;
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    for (YQUADITEM *i = Yquad_enumerate(pin_requiredG[layer], &all, nullptr); i; i = Yquad_enumerate(pin_requiredG[layer], &all, i)) {
      auto *d = static_cast<TILEDATA *>(i->data);
      EXPECT_EQ(d->flags, 8);
      EXPECT_EQ(d->layer, layer);
      n++;
    }
    return n;
  }
};

TEST_F(Required, EveryPinOfARoutedNetIsSearchedInItsBands) {
  vmodeG |= VMODE_REQUIRED_AREAS | VMODE_REQUIRED_PENDING;
  ztest::captured([] { find_required_pin_areas(); });
  EXPECT_FALSE(vmodeG & VMODE_REQUIRED_PENDING);
  ASSERT_NE(pin_requiredG, nullptr);
  std::set<int> nets;
  long targets = 0;
  for (const Search &s : searchesS) {
    nets.insert(s.net);
    targets += s.targets;
    EXPECT_EQ(s.flags, 0x1000);
    EXPECT_EQ(s.modes, 3);  // both search modes on during the search
    EXPECT_GT(s.sources, 0);
    for (int layer : s.target_layers) EXPECT_NE(layer, 2) << "M2 is vertical: no band";
  }
  EXPECT_GT(targets, 0);
  EXPECT_FALSE(umodeG & UMODE_REQUIRED_SEARCH);
  EXPECT_FALSE(vmodeG & VMODE_REQUIRED_SEARCH);
  // The nets of more than one pin; d and e have one each.
  EXPECT_TRUE(nets.count(SAtime_net_index("b")));
  EXPECT_TRUE(nets.count(SAtime_net_index("c")));
  EXPECT_FALSE(nets.count(SAtime_net_index("d")));
  EXPECT_FALSE(nets.count(SAtime_net_index("e")));
  // Summed over the three layers, because the test does not fix which of them receives the areas.
  EXPECT_GT(entries(1) + entries(2) + entries(3), 0);
}

TEST_F(Required, APinWithoutAPathAddsNothingAndDisablingFreesTheTrees) {
  vmodeG |= VMODE_REQUIRED_AREAS;
  // Every search now answers null; the next SetUp turns the answers on again.
  answerS = false;
  ztest::captured([] { find_required_pin_areas(); });
  EXPECT_FALSE(searchesS.empty());
  EXPECT_EQ(entries(1) + entries(2) + entries(3), 0);
  // With the mode off, a second call drops the trees that the first one left, and the global
  // pointer is null again.
  vmodeG &= ~VMODE_REQUIRED_AREAS;
  find_required_pin_areas();
  EXPECT_EQ(pin_requiredG, nullptr);
}

}  // namespace

}  // namespace test_required
