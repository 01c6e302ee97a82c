// The channel constraint graph's store and weights on small hand-made
// graphs: edge rounding, disabled edges, the incremental update on a cycle,
// visit stamps, node allocation, the trial log, a node that no orientation
// fits and the orders that compare truncated differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../output/program_fixture.h"
#include "channel.h"
#include "testsupport.h"
#include "yarray.h"

namespace test_graph_traps {

namespace {

// A graph of `n` nodes: 1 the top, 2 the bottom, the rest subnet nodes
// without subnets; every slot ever made is emptied first.
void fresh(int n) {
  if (n > nodes_made()) node_allocate(n);
  for (int i = 1; i <= nodes_made(); i++) {
    numnodesG = nodes_made();
    node_deallocate(i);
    nodesG[i]->flags[0] = 0;
    nodesG[i]->kind = i <= n ? NODE_SUBNET : NODE_FREE;
  }
  forget_graph_edges();
  reset_nodes_to_update();
  n_fixTnodeG = n_fixBnodeG = 1;
  numnodesG = n;
  nodesG[top_nodeG]->kind = NODE_TOP;
  nodesG[bottom_nodeG]->kind = NODE_BOTTOM;
}

double stored(int from, int tree, int to) {
  CGRAPHEDGE *e = find_edge(nodesG[from], tree, to);
  return e ? e->weight : -999;
}

TEST(ChannelGraphTraps, EdgeWeightsAreRoundedWithTheUtilitysTieRule) {
  // w >= 0 stores rint(w + 0.5), w < 0 stores -rint(0.5 - w); the rint
  // rounds halves away from zero, so whole weights go up by one.
  const struct {
    double given, kept;
  } cases[] = {{2.0, 3}, {2.4, 3}, {1.5, 2}, {0.0, 1}, {3.7, 4}, {-2.0, -3}, {-0.4, -1}};
  for (const auto &c : cases) {
    fresh(4);
    add_graph_edge(nodesG[3], 4, 1, c.given, 1, 1, 0);
    EXPECT_EQ(stored(3, 1, 4), c.kept) << c.given;
  }
  // Mode 2 keeps the larger weight, mode 1 sets it; neither adds an edge.
  fresh(4);
  add_graph_edge_exact(nodesG[3], 4, 1, 5, 1, 2, 0);
  add_graph_edge_exact(nodesG[3], 4, 1, 3, 1, 2, 0);
  EXPECT_EQ(stored(3, 1, 4), 5);
  add_graph_edge_exact(nodesG[3], 4, 1, 3, 1, 1, 0);
  EXPECT_EQ(stored(3, 1, 4), 3);
  EXPECT_EQ(nodesG[3]->edges[1].size(), 1u);
}

TEST(ChannelGraphTraps, ATrialIsUndoneToTheWeightsItFound) {
  fresh(4);
  add_vertical_pair(3, 4, 4.0, 1, 1, 0, true);
  // An uncommitted raise, a new trial edge and a trial fixed node.
  add_graph_edge_exact(nodesG[3], 4, 1, 9, 0, 2, 0);
  add_vertical_pair(top_nodeG, 3, 2.0, 0, 2, 0, true);
  undo_edges();
  EXPECT_EQ(stored(3, 1, 4), 4);
  EXPECT_EQ(find_edge(nodesG[3], 1, 4)->committed, 1);
  EXPECT_EQ(find_edge(nodesG[top_nodeG], 1, 3), nullptr);
  EXPECT_EQ(find_edge(nodesG[3], 2, top_nodeG), nullptr);
  // Committed, the trial stays.
  add_vertical_pair(top_nodeG, 3, 2.0, 0, 2, 0, true);
  commit_graph_edges();
  undo_edges();
  EXPECT_EQ(stored(top_nodeG, 1, 3), 2);
  EXPECT_EQ(find_edge(nodesG[top_nodeG], 1, 3)->committed, 1);
  // graph_del_edge by committed flag.
  add_graph_edge_exact(nodesG[3], 5 - 1, 0, 1, 0, 2, 0);
  EXPECT_EQ(graph_del_edge(3, 4, 0, 1), 0);
  EXPECT_EQ(graph_del_edge(3, 4, 0, 0), 1);
  forget_graph_edges();
}

TEST(ChannelGraphTraps, DisabledEdgesAreSkippedByEveryWalk) {
  // top -> 3 -> 4 -> bottom, with 3 -> 4 disabled (10 stored as -11).
  fresh(4);
  add_vertical_pair(top_nodeG, 3, 1, 1, 1, 0, true);
  add_vertical_pair(3, 4, 10, 1, 1, 0, true);
  add_vertical_pair(4, bottom_nodeG, 2, 1, 1, 0, true);
  add_vertical_pair(top_nodeG, 4, 1, 1, 1, 0, true);
  disable_graph_edges(nodesG[3], 4, 1);
  disable_graph_edges(nodesG[4], 3, 2);
  EXPECT_EQ(stored(3, 1, 4), -11);
  EXPECT_EQ(enabled_weight(stored(3, 1, 4)), 10);
  graph_cost();
  EXPECT_EQ(nodesG[4]->anc_w, 1);  // not 1 + 10 through the disabled edge
  EXPECT_EQ(nodesG[bottom_nodeG]->anc_w, 3);
  EXPECT_EQ(nodesG[3]->dec_w, 0);
  // The incremental update does not pass it either.
  nodesG[4]->flags[0] = nodesG[bottom_nodeG]->flags[0] = 0;
  EXPECT_EQ(update_anc_weight_in_vcg_node(0, 3, 50, 1), 0);
  EXPECT_FALSE(nodesG[4]->flags[0] & NA_TENT_ANC);
  // Disabling leaves a disabled edge as it is.
  disable_graph_edges(nodesG[3], 4, 1);
  EXPECT_EQ(stored(3, 1, 4), -11);
}

TEST(ChannelGraphTraps, TheIncrementalUpdateAnswersMinusTwoToThe43OnACycle) {
  fresh(5);
  add_vertical_pair(top_nodeG, 3, 1, 1, 1, 0, true);
  add_vertical_pair(3, 4, 1, 1, 1, 0, true);
  add_vertical_pair(4, 5, 1, 1, 1, 0, true);
  add_vertical_pair(5, 3, 1, 1, 1, 0, true);
  add_vertical_pair(5, bottom_nodeG, 1, 1, 1, 0, true);
  std::string said = ztest::captured([] { EXPECT_EQ(update_anc_weight_in_vcg_node(0, 3, 1, 1), -kChannelFar); });
  EXPECT_NE(said.find("Cycle occurs at node:"), std::string::npos) << said;
  // The mirror likewise.
  said = ztest::captured([] { EXPECT_EQ(update_dec_weight_in_vcg_node(0, 5, 1, 1), -kChannelFar); });
  EXPECT_NE(said.find("Cycle occurs at node:"), std::string::npos) << said;
  // A node that closes a cycle hands its separations over and is left to
  // the maze router; with its trees empty it is left alone.
  nodesG[4]->flags[0] |= NA_CYCLIC;
  said = ztest::captured([] { EXPECT_EQ(rm_cycled_node(4), 1); });
  EXPECT_NE(said.find("Subnet:4 of net:0 causes a cycle i VCG on layer:0\n"), std::string::npos) << said;
  EXPECT_TRUE(nodesG[4]->flags[1] & NB_MAZE);
  EXPECT_TRUE(nodesG[4]->edges[1].empty() && nodesG[4]->edges[2].empty());
  EXPECT_EQ(find_edge(nodesG[3], 1, 4), nullptr);
  EXPECT_EQ(rm_cycled_node(4), 0);
}

// A walk that reaches a fixed node: a weight that does not raise it ends
// there and marks nothing; one that does is taken only from the boundary
// node, and from any other node reported as a violated constraint.
TEST(ChannelGraphTraps, AWalkReachingAFixedNodeRaisesItOnlyFromTheBoundary) {
  const struct {
    bool up;
    int from;
    double held;
    bool raised;
    const char *said;
  } cases[] = {
      {true, 3, 10, false, ""},
      {true, 3, 1, false, "TOP fixed constraint is violated.\n"},
      {true, 1, 1, true, ""},
      {false, 3, 10, false, ""},
      {false, 3, 1, false, "BOTTOM fixed constraint is violated.\n"},
      {false, 2, 1, true, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.up) + " from " + std::to_string(c.from) + " held " + std::to_string(c.held));
    fresh(4);
    nodesG[4]->kind = c.up ? NODE_FIX_TOP : NODE_FIX_BOTTOM;
    // The walk goes down from its start for ancestor weights, up for
    // descendant weights; 2 separates it from the fixed node.
    if (c.up)
      add_vertical_pair(c.from, 4, 2, 1, 1, 0, true);
    else
      add_vertical_pair(4, c.from, 2, 1, 1, 0, true);
    (c.up ? nodesG[4]->anc_w : nodesG[4]->dec_w) = c.held;
    double result = 0;
    const std::string said = ztest::captured([&] {
      result = c.up ? update_anc_weight_in_vcg_node(0, c.from, 5, 1) : update_dec_weight_in_vcg_node(0, c.from, 5, 1);
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ((nodesG[4]->flags[0] & (c.up ? NA_TENT_ANC : NA_TENT_DEC)) != 0, c.raised);
    if (c.raised) {
      EXPECT_EQ(c.up ? nodesG[4]->t_anc_w : nodesG[4]->t_dec_w, 7);
    }
    if (*c.said)
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    else
      EXPECT_EQ(said.find("constraint is violated"), std::string::npos) << said;
  }
}

TEST(ChannelGraphTraps, IncrementalUpdatesNeedTwoChangedNodesUnlessForced) {
  fresh(4);
  add_vertical_pair(top_nodeG, 3, 1, 1, 1, 0, true);
  add_vertical_pair(3, bottom_nodeG, 1, 1, 1, 0, true);
  graph_cost();
  add_vertical_pair(top_nodeG, 3, 7, 1, 1, 0, true);  // also puts 1 and 3 in the set
  reset_nodes_to_update();
  Yset_add(nodes_to_update(), 3);
  nodesG[3]->flags[0] |= NA_TENT_ANC;
  nodesG[3]->t_anc_w = 7;
  EXPECT_EQ(graph_update_incremental(nodes_to_update(), 0), 0);
  EXPECT_FALSE(nodesG[bottom_nodeG]->flags[0] & NA_TENT_ANC);
  EXPECT_EQ(graph_update_incremental(nodes_to_update(), 1), 0);
  EXPECT_TRUE(nodesG[bottom_nodeG]->flags[0] & NA_TENT_ANC);
  EXPECT_EQ(nodesG[bottom_nodeG]->t_anc_w, 8);
}

TEST(ChannelGraphTraps, VisitStampsRestartAtOneForEveryNode) {
  fresh(4);
  set_visit_stamp(0x7ffffffb - 4);
  EXPECT_EQ(new_visit_stamp(), 0x7ffffffb - 1);
  for (int i = 1; i <= nodes_made(); i++) nodesG[i]->visit = 0x7ffffff0;
  EXPECT_EQ(new_visit_stamp(), 1);
  for (int i = 1; i <= nodes_made(); i++) EXPECT_EQ(nodesG[i]->visit, 1);
  EXPECT_EQ(new_visit_stamp(), 4);
  // The walks work across the restart.
  add_vertical_pair(top_nodeG, 3, 2, 1, 1, 0, true);
  add_vertical_pair(3, bottom_nodeG, 2, 1, 1, 0, true);
  set_visit_stamp(0x7ffffffa);
  graph_cost();
  EXPECT_EQ(nodesG[bottom_nodeG]->anc_w, 4);
  EXPECT_EQ(nodesG[top_nodeG]->dec_w, 4);
}

TEST(ChannelGraphTraps, NodeAllocationAnswers) {
  fresh(6);
  int made = nodes_made();
  // Not more than made: the lowest free slot from 3 up, else -1.
  for (int i = 3; i <= made; i++) nodesG[i]->kind = NODE_SUBNET;
  EXPECT_EQ(node_allocate(made), -1);
  nodesG[5]->kind = NODE_FREE;
  nodesG[4]->kind = NODE_FREE;
  EXPECT_EQ(node_allocate(3), 4);
  // More: the vector grows and the count comes back; numnodesG stays.
  numnodesG = 6;
  EXPECT_EQ(node_allocate(made + 2), made + 2);
  EXPECT_EQ(numnodesG, 6);
  EXPECT_EQ(nodesG[made + 2]->index, made + 2);
  // Freeing the highest node lowers the count, any other leaves it.
  node_deallocate(5);
  EXPECT_EQ(numnodesG, 6);
  node_deallocate(6);
  EXPECT_EQ(numnodesG, 5);
}

TEST(ChannelGraphTraps, ANodeThatNoOrientationFitsIsLeftToTheMazeRouter) {
  // A top fixed node F (3) hangs 2 below the top; subnets A (4) and B (5)
  // must both pass above it with 1 between, so whichever of them goes above
  // the other pushes the lower one into F, and flipping the edge only moves
  // the fault.  C (6) and D (7) overlap too, with nothing to keep them.
  fresh(7);
  const int F = 3, A = 4, B = 5, C = 6, D = 7;
  nodesG[F]->kind = NODE_FIX_TOP;
  std::vector<SUBNET> subnets(4);
  for (int i = 0; i < 4; i++) {
    subnets[i].node = A + i;
    subnets[i].net = 11 + i;
    subnets[i].index = i + 1;
    subnets[i].xmin = 2.0 * i;
    subnets[i].xmax = 10.0;
    nodesG[A + i]->subnet = &subnets[i];
  }
  add_vertical_pair(top_nodeG, F, 2, 1, 1, 1, true);
  add_vertical_pair(F, bottom_nodeG, 1, 1, 1, 1, true);
  for (int n : {A, B, C, D}) add_vertical_pair(top_nodeG, n, 1, 1, 1, 0, true);
  for (int n : {A, B}) add_vertical_pair(n, F, 1, 1, 1, 0, true);
  for (int n : {C, D}) add_vertical_pair(n, bottom_nodeG, 1, 1, 1, 0, true);
  add_horizontal_pair(A, B, 1, 1, 1, 0, true);
  add_horizontal_pair(C, D, 1, 1, 1, 0, true);
  graph_cost();
  reconstruct_ancestor_list();
  reconstruct_descendent_list();
  reset_nodes_to_update();
  ASSERT_EQ(nodesG[F]->anc_w, 2);

  std::vector<int> left;
  std::string said = ztest::captured([&] {
    for (int round = 0; round < 10; round++) {
      left.push_back(process_nodes());
      if (!left.back()) break;
    }
  });
  // The first round places C, which orients D's edge too (4 open, 1
  // placed); the second finds A and B open and reports them.
  EXPECT_EQ(left, (std::vector<int>{3, 0})) << said;
  // The warning goes to the error stream, its lines to the output.
  EXPECT_NE(said.find("WARNING[process_nodes]:Unable to place nodes:\n"), std::string::npos) << said;
  EXPECT_NE(said.find("4 (net 11) (1 edges)\n5 (net 12) (1 edges)\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("(net 13)"), std::string::npos) << said;
  EXPECT_EQ(said.find("(net 14)"), std::string::npos) << said;
  EXPECT_NE(said.find("FC is violated to a non-flippable fixed node.\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Fail to find a good node.\n"), std::string::npos) << said;
  // A and B keep their undirected edge and go to the maze router; C and D
  // are one above the other, and nothing reaches into F.
  for (int n : {A, B}) {
    EXPECT_TRUE(nodesG[n]->flags[1] & NB_MAZE) << n;
    EXPECT_EQ(nodesG[n]->edges[0].size(), 1u) << n;
  }
  EXPECT_EQ(find_edge(nodesG[A], 1, B), nullptr);
  EXPECT_EQ(find_edge(nodesG[B], 1, A), nullptr);
  for (int n : {C, D}) {
    EXPECT_FALSE(nodesG[n]->flags[1] & NB_MAZE) << n;
    EXPECT_TRUE(nodesG[n]->edges[0].empty()) << n;
  }
  EXPECT_TRUE(find_edge(nodesG[C], 1, D) || find_edge(nodesG[D], 1, C));
  EXPECT_EQ(nodesG[F]->anc_w, 2);
  EXPECT_EQ(nodesG[bottom_nodeG]->anc_w, 3);
  for (int i = A; i <= D; i++) nodesG[i]->subnet = nullptr;
  forget_graph_edges();
}

TEST(ChannelGraphTraps, TruncatingOrdersSortWithoutFault) {
  // Lengths less than one apart compare equal, so the order is no strict
  // weak order; the tolerant sort takes it, many times over, and gives
  // ties by index.
  std::vector<SUBNET> subnets(400);
  std::vector<SUBNET *> list;
  for (size_t i = 0; i < subnets.size(); i++) {
    subnets[i].index = static_cast<int>(i) + 1;
    subnets[i].length = 10.0 + 0.37 * static_cast<double>((i * 7919) % 29);
    subnets[i].xmin = subnets[i].xmax = static_cast<double>((i * 31) % 17) * 0.5;
    list.push_back(&subnets[i]);
  }
  for (auto order : {compare_subnet_length_desc, compare_subnet_length_asc, compare_left_edge, compare_right_edge})
    Yquicksort(list.data(), static_cast<long>(list.size()), sizeof(SUBNET *), order);
  SUBNET a{}, b{};
  a.index = 1, b.index = 2, a.length = 10.0, b.length = 10.5;
  SUBNET *pa = &a, *pb = &b;
  EXPECT_EQ(compare_subnet_length_desc(&pa, &pb), 0);
  b.length = 10.0;
  EXPECT_LT(compare_subnet_length_desc(&pa, &pb), 0);  // equal lengths: by index
  EXPECT_GT(compare_subnet_length_desc(&pb, &pa), 0);
  std::vector<DensityEvent> events;
  for (int i = 0; i < 300; i++) events.push_back({static_cast<double>((i * 37) % 50) * 0.3, 1.0, i});
  Yquicksort(events.data(), static_cast<long>(events.size()), sizeof(DensityEvent), compare_event_x);
  for (size_t i = 1; i < events.size(); i++) EXPECT_LT(events[i - 1].x, events[i].x + 1.0);
}

// A switchbox's graph: the top and bottom nodes, then node i + 2 for
// subnet i, tied both ways and left to the maze router.
TEST(ChannelGraphTraps, ASwitchboxGraphHasANodePerSubnet) {
  fresh(5);
  for (int i = 1; i <= 5; i++) nodesG[i]->flags[1] = 0;
  std::vector<SUBNET> subnets(3);
  std::vector<SUBNET *> table = {nullptr, &subnets[0], &subnets[1], &subnets[2]};
  SUBNET **saved = subnetsG;
  const int count = numsubnetsG;
  subnetsG = table.data();
  numsubnetsG = 3;
  swgraph_init();
  EXPECT_GE(numnodesG, 5);
  EXPECT_EQ(nodesG[top_nodeG]->kind, NODE_TOP);
  EXPECT_EQ(nodesG[bottom_nodeG]->kind, NODE_BOTTOM);
  for (int i = 1; i <= 3; i++) {
    EXPECT_EQ(subnets[static_cast<size_t>(i) - 1].node, i + 2);
    EXPECT_EQ(nodesG[i + 2]->kind, NODE_SUBNET);
    EXPECT_EQ(nodesG[i + 2]->subnet, &subnets[static_cast<size_t>(i) - 1]);
    EXPECT_TRUE(nodesG[i + 2]->flags[1] & NB_MAZE);
  }
  subnetsG = saved;
  numsubnetsG = count;
}

}  // namespace

}  // namespace test_graph_traps
