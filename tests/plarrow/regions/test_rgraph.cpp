// The region graph of small placements: layer edges, region edges by the
// layers' directions, blocked regions, stamps and one net's graph edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "region_fixture.h"
#include "ygraph.h"

namespace {

// Every edge as "region.layer-region.layer:code", sorted.
std::vector<std::string> edges() {
  std::vector<std::string> out;
  YGRAPH *g = rgraphG->graph;
  // Edges are stored from index 1, so the loop runs up to and including num_edges.
  for (int i = 1; i <= g->num_edges; i++) {
    YGRAPHEDGE *e = g->edges[i];
    auto *a = static_cast<RNODE *>(e->node1->data), *b = static_cast<RNODE *>(e->node2->data);
    // The edge's data pointer holds a small integer code, not an address, so it is cast back
    // through intptr_t. Layer 1 of region 1 joined to region 2 above it reads 1.1-2.1:0.
    out.push_back(std::to_string(a->region) + "." + std::to_string(a->layer) + "-" + std::to_string(b->region) + "." +
                  std::to_string(b->layer) + ":" + std::to_string(int(intptr_t(e->data))));
  }
  // Sorting makes the list independent of the order in which the edges were added.
  std::sort(out.begin(), out.end());
  return out;
}

// Matches the whole string, end order and code included: an edge stored from its other end is not
// found.
bool has(const std::vector<std::string> &list, const std::string &e) {
  return std::find(list.begin(), list.end(), e) != list.end();
}

// The tests below rely on the numbering this placement gives, with the row as region 2. The setup
// also builds the region graph; its messages are captured to keep them out of the test output.
void one_row(RegionFixture &f) {
  f.row(10, 10, 150, 20);
  f.macro(170, 10, 190, 60);
  ztest::captured([] { setup_routing_regions(); });
}

TEST(RegionGraph, OneLayerHasNoLayerEdgesAndJoinsOnlyAlongItsDirection) {
  RegionFixture f;
  f.set_layers({2});
  one_row(f);
  // With a single layer there is one node per region.
  ASSERT_EQ(rgraphG->count, num_regsG);
  const std::vector<std::string> list = edges();
  for (const std::string &e : list) {
    // Code 4 marks an edge between two layers of one region.
    EXPECT_EQ(e.find(":4"), std::string::npos) << e;
    EXPECT_TRUE(e.back() == '0' || e.back() == '1') << e;  // above or below only
  }
  // The row (2) with the channels below (1) and above (3), seen from the
  // lower index.
  EXPECT_TRUE(has(list, "1.1-2.1:0"));
  EXPECT_TRUE(has(list, "2.1-3.1:0"));
}

TEST(RegionGraph, DirectionsDecideWhichNeighboursAreJoined) {
  struct Case {
    int direction;
    bool vertical, horizontal;
  };
  // Bit 1 of the direction joins sideways and bit 2 joins up and down, so 3 does both and 0
  // neither.
  for (const Case &c : {Case{1, false, true}, Case{2, true, false}, Case{3, true, true}, Case{0, false, false}}) {
    RegionFixture f;
    f.set_layers({c.direction});
    one_row(f);
    const std::vector<std::string> list = edges();
    EXPECT_EQ(has(list, "1.1-2.1:0"), c.vertical) << c.direction;
    // The row and the io region to its right.
    bool right = false;
    // rfind from position 0 is a prefix test, so region 12 cannot pass for region 2; a final 2 is
    // the code for right.
    for (const std::string &e : list) right |= e.rfind("2.1-", 0) == 0 && e.back() == '2';
    EXPECT_EQ(right, c.horizontal) << c.direction;
  }
}

TEST(RegionGraph, AdjacentLayersOfARegionAreJoinedOnce) {
  RegionFixture f;
  f.set_layers({1, 2, 1});
  one_row(f);
  const std::vector<std::string> list = edges();
  EXPECT_TRUE(has(list, "2.1-2.2:4"));
  EXPECT_TRUE(has(list, "2.2-2.3:4"));
  EXPECT_FALSE(has(list, "2.1-2.3:4"));
  // Counting catches a duplicate edge, which has() would let pass.
  EXPECT_EQ(std::count(list.begin(), list.end(), "1.2-2.2:0"), 1);
  EXPECT_EQ(region_node(2, 3)->region, 2);
  EXPECT_EQ(region_node(2, 3)->layer, 3);
}

TEST(RegionGraph, BlockedRegionsHaveNoNodesAndNoEdges) {
  RegionFixture f;
  one_row(f);
  // The setup has already built a graph containing region 2, so the new type shows only after the
  // rebuild.
  regionsG[2]->type = REGION_BLOCKED;
  build_rgraph();
  // The RNODE itself can still be reached; only its graph node is null.
  EXPECT_EQ(region_node(2, 1)->gnode, nullptr);
  YGRAPH *g = rgraphG->graph;
  for (int i = 1; i <= g->num_edges; i++) {
    EXPECT_NE(static_cast<RNODE *>(g->edges[i]->node1->data)->region, 2);
    EXPECT_NE(static_cast<RNODE *>(g->edges[i]->node2->data)->region, 2);
  }
  // Regions 1 and 3 lie on either side of the row and do not touch, which gives -1.
  EXPECT_EQ(node_direction(region_node(1, 1), region_node(3, 1)), -1);
}

TEST(RegionGraph, NodeDirections) {
  RegionFixture f;
  one_row(f);
  EXPECT_EQ(node_direction(region_node(1, 1), region_node(2, 1)), DIR_ABOVE);
  EXPECT_EQ(node_direction(region_node(2, 1), region_node(1, 1)), DIR_BELOW);
  EXPECT_EQ(node_direction(region_node(2, 1), region_node(2, 2)), DIR_UP_LAYER);
  // Within one region only a higher layer counts as up, so a node compared with itself answers
  // down.
  EXPECT_EQ(node_direction(region_node(2, 2), region_node(2, 2)), DIR_DOWN_LAYER);
}

TEST(RegionGraph, StampsWrapAfter65534SearchesAndClearRegionNodes) {
  RegionFixture f;
  one_row(f);
  while (search_stamp() != 65534) rgraph_new_search();
  // Both stamps are made current, so the node counts as valid until the wrap.
  region_node(1, 1)->search_stamp = 65534;
  region_node(1, 1)->pin_stamp = pin_stamp();
  EXPECT_TRUE(mcr_valid(region_node(1, 1)));
  rgraph_new_search();
  // Numbering restarts at 1, which leaves 0 to mean that no search has stamped the node. A stamp
  // kept across the wrap could match a later search.
  EXPECT_EQ(search_stamp(), 1);
  EXPECT_EQ(region_node(1, 1)->search_stamp, 0);
  EXPECT_FALSE(mcr_valid(region_node(1, 1)));
}

TEST(RegionGraph, AreaCostOnlyBetweenRegionsOnTheCriticalPath) {
  RegionFixture f;
  one_row(f);
  EXPECT_EQ(route_init(1), 1);
  regionsG[1]->layer_flags[2] = 0x04;
  EXPECT_EQ(graph_cost(region_node(2, 2), region_node(1, 2), 0, 5), 10.0 * (200 + 100));
  // Swapping the last two arguments removes the cost, and so does a step between layers of one
  // region.
  EXPECT_EQ(graph_cost(region_node(2, 2), region_node(1, 2), 5, 0), 0.0);
  EXPECT_EQ(graph_cost(region_node(1, 1), region_node(1, 2), 5, 5), 0.0);
  route_finish();
  // The same call cost 3000 before route_finish, so the cost depends on the routing state as well
  // as on the nodes.
  EXPECT_EQ(graph_cost(region_node(2, 2), region_node(1, 2), 0, 5), 0.0);
}

// A multi node linked for one search is gone after the restore, and a
// detached edge is back.
TEST(RegionGraph, ASearchsEditsAreUndone) {
  RegionFixture f;
  one_row(f);
  const int edges_before = rgraphG->graph->num_edges;
  // The pool starts with one slot.
  rgraph_new_search();
  EXPECT_NE(rgraph_create_multi_node(rgraphG, 2, 1, nullptr, 1), nullptr);
  // The first node holds the only slot, so the second request returns null and prints an error.
  std::string out = ztest::captured([] { EXPECT_EQ(rgraph_create_multi_node(rgraphG, 2, 1, nullptr, 1), nullptr); });
  EXPECT_EQ(out, "ERROR[rgraph_create_multi_node]:Allocation problem\n");
  rgraph_restore();
  rgraph_new_search();
  rgraph_grow_pool(2);
  RNODE *m = rgraph_create_multi_node(rgraphG, 2, 1, nullptr, 3);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->flags & RNODE_PORT, 3);
  rgraph_link_port_side(rgraphG, region_node(2, 1), DIR_ABOVE, m);
  rgraph_link_adjacent_layers(rgraphG, m, &restore_deck());
  // Only the second link call receives the restore deck, yet the restore has to remove the edges
  // of both.
  EXPECT_EQ(Ygraph_nodeDegree(m->gnode), 2);
  std::vector<YGRAPHEDGE *> cut{Ygraph_edgeFindByNodes(rgraphG->graph, region_node(2, 1)->gnode,
                                                       region_node(2, 2)->gnode)};
  rgraph_detach_edges(rgraphG, &cut, &restore_deck());
  rgraph_restore();
  // Two edges were added and one detached, so the count matches again only if all three edits are
  // undone.
  EXPECT_EQ(rgraphG->graph->num_edges, edges_before);
  EXPECT_EQ(m->gnode, nullptr);
  // The edge is looked up again by its end nodes, without relying on the pointer held in cut.
  EXPECT_NE(Ygraph_edgeFindByNodes(rgraphG->graph, region_node(2, 1)->gnode, region_node(2, 2)->gnode), nullptr);
}

}  // namespace
