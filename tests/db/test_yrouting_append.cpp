// Appending to a net group after the store forgot or freed what it knew of
// the group's last object: the new object still ends the group's list.
#include <gtest/gtest.h>

#include <string>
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

// Many groups appended to in turn, some losing their last object between
// the rounds: each list keeps every object it was given, in order.
TEST_F(RoutingTest, ManyGroupsLosingTheirLastObjects) {
  Yrouting_defer_routing(1);
  Yrouting_init("chip", 0, 0);
  constexpr int kGroups = 500;
  std::vector<RoutingGroup *> groups(kGroups);
  std::vector<std::vector<double>> expected(kGroups);
  auto add = [&](int n, double x) {
    groups[n] = Yrouting_net_group(("deferred" + std::to_string(n)).c_str(), 0, 0);
    ASSERT_NE(groups[n], nullptr);
    Yrouting_via("via12", x, 0, 0);
    expected[n].push_back(x);
  };
  for (int round = 0; round < 24; ++round) {
    for (int n = 0; n < kGroups; ++n) add(n, 1000 * n + round);
    // Every group of this round's stride loses its last object: taken off
    // its list, then freed.
    for (int n = round % 3; n < kGroups; n += 2 + round % 3) {
      RoutingObject **link = &groups[n]->objects;
      while ((*link)->next) link = &(*link)->next;
      RoutingObject *last = *link;
      *link = nullptr;
      Yrouting_free_obj(last);
      expected[n].pop_back();
    }
  }
  for (int n = 0; n < kGroups; ++n) EXPECT_EQ(via_xs(groups[n]), expected[n]) << "group " << n;
}

}  // namespace
