// Appending to a net group after the store forgot or freed what it knew of
// the group's last object: the new object still ends the group's list.
#include <gtest/gtest.h>

#include <vector>

#include "test_yrouting_testkit.h"

namespace {

using routingtest::RoutingTest;

std::vector<double> via_xs(const RoutingGroup *group) {
  std::vector<double> xs;
  for (const RoutingObject *o = group->objects; o; o = o->next) xs.push_back(o->via.x);
  return xs;
}

TEST_F(RoutingTest, AppendingAfterTheLastObjectGoes) {
  Yrouting_init("chip", 0, 0);
  RoutingGroup *a = Yrouting_net_group("n1", 0, 0);
  Yrouting_via("via12", 1, 0, 0);
  RoutingObject *second = Yrouting_via("via12", 2, 0, 0);
  ASSERT_NE(second, nullptr);
  a->objects->next = nullptr;  // taken off its group, then freed
  Yrouting_free_obj(second);
  Yrouting_via("via12", 3, 0, 0);
  EXPECT_EQ(via_xs(a), (std::vector<double>{1, 3}));

  // The table restarted on another group, then emptied.
  RoutingGroup *b = Yrouting_net_group("n2", 0, 0);
  RoutingObject *first = Yrouting_via("via12", 10, 0, 0);
  Yrouting_group_init(b, first);
  Yrouting_via("via12", 11, 0, 0);
  Yrouting_group_cleanup();
  Yrouting_via("via12", 12, 0, 0);
  Yrouting_net_group("n1", 0, 0);
  Yrouting_via("via12", 4, 0, 0);
  EXPECT_EQ(via_xs(a), (std::vector<double>{1, 3, 4}));
  EXPECT_EQ(via_xs(b), (std::vector<double>{10, 11, 12}));
}

}  // namespace
