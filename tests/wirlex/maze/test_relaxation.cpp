// The relaxed second try of a net reroute: via costs flattened to the
// logarithm of their share of the costliest via and put back, wrong-way
// runs forbidden on one-direction layers and the limits put back, and the
// relaxation state cycling over its three states.
#include <cmath>
#include <vector>

#include "driver.h"
#include "maze_nodes.h"

namespace test_relaxation {

namespace {

using maze_test::Fixture;

class Relaxation : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    RouterTech *t = router_tech();
    for (int v = 1; v <= t->nvias; v++) costs.push_back(t->vias[v]->cost), flags.push_back(t->vias[v]->flags);
  }
  void TearDown() override {
    RouterTech *t = router_tech();
    for (int v = 1; v <= t->nvias; v++) t->vias[v]->cost = costs[v - 1], t->vias[v]->flags = flags[v - 1];
    calc_via_costing();
    Fixture::TearDown();
  }
  std::vector<double> costs;
  std::vector<unsigned char> flags;
};

// The costliest unrestricted via ends at 1, one at a tenth of it at 0; a
// restricted via keeps its cost and does not count for the largest.
TEST_F(Relaxation, ViaCostsFlattenedAndRestored) {
  RouterTech *t = router_tech();
  ASSERT_GE(t->nvias, 2);
  struct Case {
    double first, second;
    bool second_restricted;
    double first_after, second_after, common_after;
  };
  const Case cases[] = {
      {40, 4, false, 1, 0, 1},
      {4, 40, false, 0, 1, 1},
      {20, 10, false, 1, std::log10(5.0), 1},
      {20, 90, true, 1, 90, 1},   // the restricted via is left alone
      {0, 0, false, 0, 0, 7},     // nothing above 0: everything stays
  };
  for (const Case &c : cases) {
    via_costG = 7;
    for (int v = 1; v <= t->nvias; v++) t->vias[v]->cost = 0, t->vias[v]->flags &= ~RVIA_NOT_DEFAULT;
    t->vias[1]->cost = c.first, t->vias[2]->cost = c.second;
    if (c.second_restricted) t->vias[2]->flags |= 0x10;
    std::vector<double> saved = relax_vias();
    EXPECT_NEAR(t->vias[1]->cost, c.first_after, 1e-12) << c.first << " " << c.second;
    EXPECT_NEAR(t->vias[2]->cost, c.second_after, 1e-12) << c.first << " " << c.second;
    EXPECT_EQ(via_costG, c.common_after);
    restore_vias(saved);
    EXPECT_EQ(t->vias[1]->cost, c.first);
    EXPECT_EQ(t->vias[2]->cost, c.second);
    EXPECT_EQ(via_costG, 7);
  }
}

// Vertical layers may not run horizontally; a layer of both directions
// keeps the limit it had; the limits before come back, and none when there
// were none.
TEST_F(Relaxation, WrongWayLimits) {
  RouterTech *t = router_tech();
  ASSERT_GE(t->nrouting, 3);
  t->direction[1] = YDIR_HORIZONTAL, t->direction[2] = YDIR_VERTICAL, t->direction[3] = YDIR_HORIZONTAL | YDIR_VERTICAL;
  t->design_x_limit = nullptr, t->x_limit = nullptr, t->x_limit_count = 0;
  double *previous = limit_wrongways(0);
  EXPECT_EQ(previous, nullptr);
  ASSERT_NE(t->x_limit, nullptr);
  EXPECT_EQ(t->x_limit, t->design_x_limit);
  EXPECT_EQ(t->x_limit[1], -1.0);
  EXPECT_EQ(t->x_limit[2], 0.0);
  EXPECT_EQ(t->x_limit[3], -1.0);
  EXPECT_EQ(t->x_limit_count, 1);
  restore_wrongways(previous, 0);
  EXPECT_EQ(t->design_x_limit, nullptr);
  EXPECT_EQ(t->x_limit, nullptr);
  EXPECT_EQ(t->x_limit_count, 0);

  double *own = YVECTOR_MALLOC(1, t->nrouting, double);
  for (int l = 1; l <= t->nrouting; l++) own[l] = 5.0 * l;
  t->design_y_limit = own;
  net_remove_ylimit_restrictions();
  previous = limit_wrongways(1);
  EXPECT_EQ(previous, own);
  EXPECT_EQ(t->y_limit[1], 0.0);  // horizontal: no vertical run
  EXPECT_EQ(t->y_limit[2], 10.0);
  EXPECT_EQ(t->y_limit[3], 15.0);
  restore_wrongways(previous, 1);
  EXPECT_EQ(t->design_y_limit, own);
  EXPECT_EQ(t->y_limit, own);
  EXPECT_EQ(t->y_limit_count, t->nrouting);
  YVECTOR_FREE(own, 1);
}

TEST_F(Relaxation, StatesCycle) {
  relax_stateG = 0;
  std::vector<int> states;
  for (int i = 0; i < 5; i++) states.push_back(next_relax_state());
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 1, 2}));
}

}  // namespace

}  // namespace test_relaxation
