// The router pins of a real placed design: gcd on the Nangate45 cells in
// native form.  Every net with two pins or more gets its chain of subnets,
// and the tiles of its first two pins are found as source and target goals;
// the spanning trees over each net's pin centres are as short as scipy's.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <map>
#include <string>

#include "../input/design_fixture.h"
#include "../input/design_seams.h"
#include "pins.h"
#include "yrbtree.h"
#include "ymalloc.h"
#include "testsupport.h"

namespace test_gcd_pins {


namespace {

class GcdPins : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fixture::dir) return;
    fixture::load_gcd();
    rmodeG |= RMODE_ASSIGNMENT_OFF;  // no pin assignment, as the router starts
    fixture::heard.clear();
    Ymessage_func(fixture::hear, YMSGHOOK_OTHER, nullptr, 0);
    built = add_pins_to_array(nullptr);
    Ymessage_func_delete(fixture::hear);
  }
  static inline int built = -1;
};

TEST_F(GcdPins, EveryNetGetsItsChainOfSubnets) {
  ASSERT_EQ(built, 0) << fixture::heard;
  EXPECT_EQ(fixture::count("subnet problems"), 0);
  EXPECT_EQ(fixture::count("No tiles for pin"), 0);
  int chained = 0, pins = 0;
  for (int n = 1; n <= numnetsG; n++) {
    RouterNet *net = rnet(n);
    SCOPED_TRACE(net->name);
    ASSERT_FALSE(net_global(n));
    if (net->npins < 2) {
      EXPECT_EQ(net->nsubnets, 0);
      continue;
    }
    chained++;
    pins += net->npins;
    ASSERT_EQ(net->nsubnets, net->npins - 1);
    for (int i = 1; i <= net->nsubnets; i++) {
      SUBNET *s = subnetsG[net->subnets[i]];
      ASSERT_NE(s->a, nullptr);
      ASSERT_NE(s->b, nullptr);
      EXPECT_EQ(s->net, n);
      EXPECT_EQ(s->a->pin->net, n);
      EXPECT_EQ(s->b->pin->net, n);
      EXPECT_EQ(s->a->out_subnet, s->index);
      EXPECT_EQ(s->b->in_subnet, s->index);
      EXPECT_EQ(s->b->position, s->a->position + 1);
      EXPECT_GE(s->length, 0);
    }
    EXPECT_EQ(subnetsG[net->subnets[1]]->a->end, -1);
    EXPECT_EQ(subnetsG[net->subnets[net->nsubnets]]->b->end, 1);
    EXPECT_LE(net->xmin, net->xmax);
  }
  EXPECT_EQ(numpinsG, pins);
  EXPECT_GT(chained, 300);
  for (int i = 1; i <= numpinsG; i++) {
    RouterGpin *g = rpin(garrayG[i]);
    ASSERT_TRUE(g->rflags1 & RPIN_PLACED);
    ASSERT_TRUE(g->rflags2 & RPIN_EQUIV_DONE);
    ASSERT_GT(g->ntiles, 0);
    EXPECT_LE(g->tiles[1].data->layer, router_tech()->nrouting);
    if (i > 1) {
      ASSERT_LE(garrayG[i - 1]->net, garrayG[i]->net);
    }
  }
}

TEST_F(GcdPins, SourceAndTargetTilesOfEveryNet) {
  ASSERT_EQ(built, 0);
  int found = 0;
  for (int n = 1; n <= numnetsG; n++) {
    if (rnet(n)->npins < 2) continue;
    YRBTREE *sources = nullptr, *targets = nullptr;
    ASSERT_EQ(find_source_target(n, &sources, &targets), 1) << netarrayG[n]->name;
    for (YRBTREE *tree : {sources, targets}) {
      auto *goal = static_cast<GOAL *>(Yrbtree_min(tree));
      ASSERT_NE(goal, nullptr);
      EXPECT_EQ(static_cast<TILEDATA *>(goal->tile->data)->net, n);
      EXPECT_TRUE(goal->data->flags & TD_PIN);
      Yrbtree_free(tree, Ymalloc_free);
    }
    found++;
  }
  EXPECT_GT(found, 300);
}

}  // namespace

namespace {

double centre_distance(YGPIN *a, YGPIN *b, int *, int *, void *) {
  return std::fabs(rpin(a)->x - rpin(b)->x) + std::fabs(rpin(a)->y - rpin(b)->y);
}
void add_edge_length(YGPIN *a, YGPIN *b, void *client) {
  *static_cast<double *>(client) += centre_distance(a, b, nullptr, nullptr, nullptr);
}

// The spanning tree over every net's pin centres has the length of scipy's
// minimum spanning tree over the same points (tests/tools/mst_cases.py).
TEST_F(GcdPins, SpanningTreesOverPinCentresMatchScipy) {
  ztest::TempDir dir;
  std::string points = dir.file("points.txt"), totals = dir.file("totals.txt");
  std::map<int, double> ours;
  {
    std::ofstream out(points);
    mst_init(4, nullptr);
    for (int n = 1; n <= numnetsG; n++) {
      if (!netarrayG[n]->pins || !netarrayG[n]->pins->netnext) continue;
      mst_clear();
      for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
        pin_location(p);
        mst_add_pin(p);
        out << n << " " << std::setprecision(17) << rpin(p)->x << " " << rpin(p)->y << "\n";
      }
      double total = 0;
      mst_create(centre_distance, add_edge_length, &total);
      ours[n] = total;
    }
    mst_free();
  }
  ztest::RunResult r = ztest::run(
      {"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/mst_cases.py", "--points", points, totals});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(totals);
  int n, nets = 0;
  double expected;
  while (in >> n >> expected) {
    ASSERT_TRUE(ours.count(n)) << n;
    EXPECT_NEAR(ours[n], expected, 1e-6 * std::max(1.0, expected)) << netarrayG[n]->name;
    nets++;
  }
  EXPECT_EQ(nets, static_cast<int>(ours.size()));
  EXPECT_GT(nets, 100);
}

}  // namespace

}  // namespace test_gcd_pins
