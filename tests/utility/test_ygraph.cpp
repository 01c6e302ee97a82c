/*
 * Builds small graphs through the Ygraph calls and checks records, searches, orderings, shortest
 * and longest paths, cycles, deletion and node groups against expected results. Integers cast to
 * pointers stand in as node and edge data, so the graphs own no user data. Some tests use fixed
 * graphs with known answers; others draw random graphs from a fixed seed and compare with a slow,
 * simple reference or with a property the result must have. Node, edge and adjacency arrays are
 * read from index 1, while the arrays from the topological sorts start at 0 and end with null.
 * Decks and sorted arrays handed back by the graph are freed by the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "ydeck.h"
#include "ygraph.h"
#include "ymalloc.h"

namespace {

// Packs an integer into the pointer itself; nothing is allocated and the pointer must not be
// followed. id() turns a node's word back into the number.
void *word(long i) { return reinterpret_cast<void *>(i); }
long id(YGRAPHNODE *n) { return reinterpret_cast<long>(n->data); }

// Empties a deck of nodes from the top down and frees it, so the caller must not touch the deck
// afterwards. The cards must hold nodes, since each one is cast and its data word read.
std::vector<long> pop_all(YDECK *deck) {
  std::vector<long> out;
  while (void *p = Ydeck_pop(deck)) out.push_back(id(static_cast<YGRAPHNODE *>(p)));
  Ydeck_free(deck);
  return out;
}

// One edge to insert, its ends named by data word. In graphs from make_graph the word is also the
// node's index, so from and to can index g->nodes as well.
struct Arc {
  int from, to;
  double w;
};

// A random graph over nodes 1..n (data words 1..n, inserted in order).
YGRAPH *make_graph(int n, const std::vector<Arc> &arcs, int directed) {
  YGRAPH *g = Ygraph_init(nullptr, nullptr, nullptr, directed);
  // Nodes go in before the arcs so that nodes[i] holds word i. Arcs alone would number nodes by
  // first appearance and leave out those no arc touches.
  for (int i = 1; i <= n; i++) Ygraph_nodeInsert(g, word(i));
  for (auto &a : arcs) Ygraph_edgeInsert(g, nullptr, a.w, word(a.from), word(a.to));
  return g;
}

// Makes acyclic arcs by drawing two positions in a shuffled list and pointing from the lower to
// the higher. With perm {3, 1, 2}, drawing positions 2 and 0 gives the arc 3 -> 2. Parallel arcs
// can occur, and weights are whole numbers from 0 to 9.
std::vector<Arc> random_dag(std::mt19937 &rng, int n, int m) {
  std::vector<int> perm(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) perm[static_cast<size_t>(i)] = i + 1;
  std::shuffle(perm.begin(), perm.end(), rng);  // edges go forward in this hidden order
  std::vector<Arc> arcs;
  for (int k = 0; k < m; k++) {
    int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
    // Equal positions would give a self-loop, which is a cycle. Skipping them means fewer than m
    // arcs may come back, and none at all for n = 1.
    if (a == b) continue;
    if (a > b) std::swap(a, b);
    arcs.push_back({perm[static_cast<size_t>(a)], perm[static_cast<size_t>(b)], static_cast<double>(rng() % 10)});
  }
  return arcs;
}

TEST(Graph, RecordsReadDirectly) {
  YGRAPH *g = Ygraph_init(nullptr, nullptr, nullptr, 1);
  YGRAPHEDGE *e = Ygraph_edgeInsert(g, word(99), 2.5, word(7), word(8));
  EXPECT_EQ(g->num_nodes, 2);  // edge insertion made both nodes
  EXPECT_EQ(*reinterpret_cast<int *>(g), 2);  // the record's first word is the node count
  EXPECT_EQ(g->nodes[1]->data, word(7));
  EXPECT_EQ(g->nodes[2]->number, 2);
  EXPECT_EQ(g->num_edges, 1);
  EXPECT_EQ(g->edges[1], e);
  EXPECT_EQ(e->data, word(99));
  EXPECT_EQ(e->node1, g->nodes[1]);
  EXPECT_EQ(e->node2, g->nodes[2]);
  EXPECT_EQ(e->weight, 2.5);
  // Inserting a word that is already present must not make a second node, or edges naming the same
  // word would end at different nodes.
  EXPECT_EQ(Ygraph_nodeInsert(g, word(7)), g->nodes[1]);  // the existing node
  EXPECT_EQ(Ygraph_nodeFind(g, word(9)), nullptr);
  EXPECT_EQ(Ygraph_edgeFindByNodeData(g, word(7), word(8)), e);
  EXPECT_EQ(Ygraph_edgeFindByNodeData(g, word(8), word(7)), nullptr);  // directed
  Ygraph_free(g, nullptr, nullptr);
}

// A depth-first search finishes a node after everything it reaches, so in an acyclic graph the
// last finished, popped first, comes before its successors.
TEST(Graph, DfsPopOrderPutsEveryNodeBeforeItsSuccessors) {
  std::mt19937 rng(41);
  for (int round = 0; round < 30; round++) {
    int n = 1 + round * 3;
    auto arcs = random_dag(rng, n, 3 * n);
    YGRAPH *g = make_graph(n, arcs, 1);
    std::vector<long> order = pop_all(Ygraph_dfs(g, nullptr));
    ASSERT_EQ(order.size(), static_cast<size_t>(n));
    // Inverts the pop order: at[word] is the position where that node came off the deck.
    std::vector<int> at(static_cast<size_t>(n) + 1, -1);
    for (size_t i = 0; i < order.size(); i++) at[static_cast<size_t>(order[i])] = static_cast<int>(i);
    for (auto &a : arcs) EXPECT_LT(at[static_cast<size_t>(a.from)], at[static_cast<size_t>(a.to)]);
    Ygraph_free(g, nullptr, nullptr);
  }
}

TEST(Graph, DfsFinishingOrderIsFixed) {
  // Roots in node order, edges in insertion order; the last finished is on top.
  //   1 -> 3, 1 -> 2, 2 -> 4, 5 -> 4
  YGRAPH *g = make_graph(5, {{1, 3, 0}, {1, 2, 0}, {2, 4, 0}, {5, 4, 0}}, 1);
  // Finishing: 3, 4, 2, 1, 5.
  EXPECT_EQ(pop_all(Ygraph_dfs(g, nullptr)), (std::vector<long>{5, 1, 2, 4, 3}));
  // Node 3 finishes before 4 because 1 -> 3 was inserted before 1 -> 2, and 1 starts before 2
  // because 2 is discovered from it.
  EXPECT_LT(Ygraph_nodeFinish(g, g->nodes[3]), Ygraph_nodeFinish(g, g->nodes[4]));
  EXPECT_LT(Ygraph_nodeStart(g, g->nodes[1]), Ygraph_nodeStart(g, g->nodes[2]));
  // Starting at 2, node 4 finishes first and 2 last, so 2 is popped first. Nodes 1, 3 and 5 stay
  // out.
  EXPECT_EQ(pop_all(Ygraph_dfs(g, g->nodes[2])), (std::vector<long>{2, 4}));  // only what the node reaches
  Ygraph_free(g, nullptr, nullptr);
}

TEST(Graph, TopsortIsValidAndTakesLowNumbersFirst) {
  std::mt19937 rng(43);
  for (int round = 0; round < 20; round++) {
    int n = 2 + round * 2;
    auto arcs = random_dag(rng, n, 2 * n);
    YGRAPH *g = make_graph(n, arcs, 1);
    YGRAPHNODE **order = Ygraph_topsort(g);
    ASSERT_NE(order, nullptr);
    std::vector<int> at(static_cast<size_t>(n) + 1);
    int count = 0;
    // Walks to the null that ends the array, recording each node's position. Afterwards count
    // holds n, which the reverse check below counts down from.
    for (YGRAPHNODE **p = order; *p; p++) at[static_cast<size_t>(id(*p))] = count++;
    EXPECT_EQ(count, n);
    for (auto &a : arcs) EXPECT_LT(at[static_cast<size_t>(a.from)], at[static_cast<size_t>(a.to)]);
    Ymalloc_free(order);
    YGRAPHNODE **rev = Ygraph_reverse_topsort(g);
    // The reverse order must be the exact mirror, not just some valid reverse order: its first
    // node must have position n - 1, its last position 0.
    for (YGRAPHNODE **p = rev; *p; p++) EXPECT_EQ(at[static_cast<size_t>(id(*p))], --count);
    Ymalloc_free(rev);
    Ygraph_free(g, nullptr, nullptr);
  }
  // Nodes 2, 3 and 4 have no incoming edge and are taken lowest first; 1 has to wait for both 3
  // and 4, giving 2, 3, 4, 1.
  YGRAPH *g = make_graph(4, {{4, 1, 0}, {3, 1, 0}}, 1);
  YGRAPHNODE **order = Ygraph_topsort(g);
  std::vector<long> ids;
  for (YGRAPHNODE **p = order; *p; p++) ids.push_back(id(*p));
  EXPECT_EQ(ids, (std::vector<long>{2, 3, 4, 1}));
  Ymalloc_free(order);
  Ygraph_edgeInsert(g, nullptr, 0, word(1), word(4));  // now a cycle
  // With 4 -> 1 and 1 -> 4 no order exists. The result is null, so there is no array to free.
  EXPECT_EQ(Ygraph_topsort(g), nullptr);
  Ygraph_free(g, nullptr, nullptr);
}

// Bellman-Ford reference over the arcs (both ways when undirected).
std::vector<double> reference_distances(int n, const std::vector<Arc> &arcs, int directed, int source) {
  // Infinity marks a node not reached yet. Adding a weight leaves it infinite, so arcs leaving
  // such a node never improve anything.
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> d(static_cast<size_t>(n) + 1, inf);
  d[static_cast<size_t>(source)] = 0;
  // A shortest path without a negative cycle uses at most n - 1 arcs, so n passes settle every
  // distance whatever the arc order.
  for (int it = 0; it < n; it++)
    for (auto &a : arcs) {
      if (d[static_cast<size_t>(a.from)] + a.w < d[static_cast<size_t>(a.to)]) d[static_cast<size_t>(a.to)] = d[static_cast<size_t>(a.from)] + a.w;
      // An undirected arc can be walked from either end, so it is also relaxed backwards.
      if (!directed && d[static_cast<size_t>(a.to)] + a.w < d[static_cast<size_t>(a.from)]) d[static_cast<size_t>(a.from)] = d[static_cast<size_t>(a.to)] + a.w;
    }
  return d;
}

// Unlike the acyclic tests, these graphs may contain self-loops and cycles; weights from 0 to 19
// keep them valid for Dijkstra's method.
TEST(Graph, DijkstraAndPathsMatchBellmanFord) {
  std::mt19937 rng(47);
  for (int directed = 0; directed <= 1; directed++) {
    for (int round = 0; round < 15; round++) {
      int n = 2 + round * 3;
      std::vector<Arc> arcs;
      for (int k = 0; k < 2 * n; k++)
        arcs.push_back({1 + static_cast<int>(rng() % n), 1 + static_cast<int>(rng() % n), static_cast<double>(rng() % 20)});
      YGRAPH *g = make_graph(n, arcs, directed);
      // Static storage lets the lambda count without a capture, which it needs to convert to a
      // plain function pointer. The one counter is shared by all rounds, hence the reset.
      static int pred_calls;
      pred_calls = 0;
      Ygraph_pred_func(g, [](YGRAPH *, YGRAPHNODE *, YGRAPHNODE *) { pred_calls++; });
      int source = 1 + static_cast<int>(rng() % n);
      int reached = Ygraph_dijkstra(g, g->nodes[source]);
      auto want = reference_distances(n, arcs, directed, source);
      for (int v = 1; v <= n; v++) {
        YGRAPHNODE *node = g->nodes[v];
        bool reachable = want[static_cast<size_t>(v)] != std::numeric_limits<double>::infinity();
        // Colour 2 marks the nodes the search reached. The distance is compared only for those.
        ASSERT_EQ(Ygraph_nodeColor(g, node) == 2, reachable);
        EXPECT_EQ(Ygraph_path_exists(g, node), reachable ? 1 : 0);
        YDECK *path = Ygraph_path(g, node);
        if (!reachable) {
          EXPECT_EQ(path, nullptr);
          continue;
        }
        EXPECT_EQ(Ygraph_nodeDistance(g, node), want[static_cast<size_t>(v)]);
        // The path runs from the source to the node along edges whose weights add up.
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->top->data, g->nodes[source]);
        EXPECT_EQ(path->bottom->data, node);
        double sum = 0;
        // Visits each pair of neighbouring cards. The loop ends at the bottom card, whose down
        // link is the sentinel, because that card has no next node to pair with.
        for (YCARD *c = path->top; c->down != Ydeck_sentinel(); c = c->down) {
          auto *a = static_cast<YGRAPHNODE *>(c->data), *b = static_cast<YGRAPHNODE *>(c->down->data);
          // Parallel edges may join the same two nodes, so the cheapest is taken. In an undirected
          // graph the edge may have been stored from the other end, so both directions are
          // matched.
          double best = std::numeric_limits<double>::infinity();
          for (int i = 1; YGRAPHEDGE *e = Ygraph_listAdjEdges(a, i); i++)
            if ((e->node1 == a && e->node2 == b) || (!directed && e->node2 == a && e->node1 == b)) best = std::min(best, e->weight);
          sum += best;
        }
        // Exact comparison works because the weights are small whole numbers, which doubles add
        // without rounding.
        EXPECT_EQ(sum, want[static_cast<size_t>(v)]);
        Ydeck_free(path);
      }
      // Only a lower bound, since a node may get a better predecessor before it is settled.
      EXPECT_GE(pred_calls, reached - 1);  // every reached node but the source got a predecessor
      Ygraph_free(g, nullptr, nullptr);
    }
  }
}

TEST(Graph, DagShortestGivesLongestPathsWithNegatedWeights) {
  std::mt19937 rng(53);
  for (int round = 0; round < 15; round++) {
    int n = 3 + round * 2;
    auto arcs = random_dag(rng, n, 3 * n);
    // With signs flipped the smallest sum belongs to the longest path: weights 3 and 4 become -7,
    // which beats a direct arc of 5 at -5. Having no cycles rules out endlessly falling sums.
    for (auto &a : arcs) a.w = -a.w;
    YGRAPH *g = make_graph(n, arcs, 1);
    int source = 1 + static_cast<int>(rng() % n);
    Ygraph_dag_shortest(g, g->nodes[source], n, nullptr);
    auto want = reference_distances(n, arcs, 1, source);
    for (int v = 1; v <= n; v++) {
      bool reachable = want[static_cast<size_t>(v)] != std::numeric_limits<double>::infinity();
      EXPECT_EQ(Ygraph_nodeColor(g, g->nodes[v]) == 2, reachable);
      if (reachable) {
        EXPECT_EQ(Ygraph_nodeDistance(g, g->nodes[v]), want[static_cast<size_t>(v)]);
      }
    }
    Ygraph_free(g, nullptr, nullptr);
  }
}

// Every source-to-sink path length, by exhaustive walk.
void all_paths(YGRAPHNODE *u, YGRAPHNODE *sink, double len, std::vector<double> &out) {
  // Records the length on arrival and then keeps walking, which adds nothing wrong because an
  // acyclic graph cannot lead back to the sink. The recursion ends for the same reason; its cost
  // grows with the number of paths.
  if (u == sink) out.push_back(len);
  for (int i = 1; YGRAPHEDGE *e = Ygraph_listAdjEdges(u, i); i++) all_paths(e->node2, sink, len + e->weight, out);
}

TEST(Graph, KLongestPathsMatchExhaustiveSearch) {
  std::mt19937 rng(59);
  for (int round = 0; round < 20; round++) {
    // Sizes run from 4 to 11 nodes, small enough to walk every path.
    int n = 4 + round % 8;
    auto arcs = random_dag(rng, n, 3 * n);
    YGRAPH *g = make_graph(n, arcs, 1);
    YGRAPHNODE **order = Ygraph_topsort(g);
    // The first and last nodes of a valid order suit as ends, but the sink need not be reachable
    // from the source, so an empty result is a real case.
    YGRAPHNODE *source = order[0], *sink = order[n - 1];
    // Frees only the array; source and sink point to nodes the graph owns and stay usable.
    Ymalloc_free(order);
    std::vector<double> lengths;
    all_paths(source, sink, 0, lengths);
    // Reverse iterators sort from longest to shortest, the order in which the results are
    // compared.
    std::sort(lengths.rbegin(), lengths.rend());
    // Starts at -1 so that the 0 expected when there is no path must have been written by the
    // call.
    int count = -1;
    YGRAPH_MLONGEST *r = Ygraph_MLongestPath(g, &count, source, sink, 10, 1);
    if (lengths.empty()) {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(count, 0);
    } else {
      ASSERT_NE(r, nullptr);
      size_t k = std::min<size_t>(10, lengths.size());
      ASSERT_EQ(count, static_cast<int>(k));
      for (int i = 1; i <= count; i++) {
        // Results count from 1 and the reference vector from 0. Equal lengths of different paths
        // each keep their own place.
        EXPECT_EQ(r->lengths[i], lengths[static_cast<size_t>(i - 1)]);
        // Each deck walks from the source to the sink over edges of that total length.
        YDECK *p = r->paths[i];
        EXPECT_EQ(p->top->data, source);
        EXPECT_EQ(p->bottom->data, sink);
        // Some choice among parallel edges adds up to the length.
        std::vector<double> sums{0.0};
        // Keeps every sum possible up to the current node. Parallel edges of 2 and 5 followed by
        // one of 1 give {2, 5}, then {3, 6}.
        for (YCARD *c = p->top; c->down != Ydeck_sentinel(); c = c->down) {
          std::vector<double> next;
          for (int j = 1; YGRAPHEDGE *e = Ygraph_listAdjEdges(static_cast<YGRAPHNODE *>(c->data), j); j++)
            if (e->node2 == c->down->data)
              for (double v : sums) next.push_back(v + e->weight);
          sums.swap(next);
        }
        // A step with no edge between its two nodes leaves sums empty, so this also fails for a
        // path that isn't connected.
        EXPECT_NE(std::find(sums.begin(), sums.end(), r->lengths[i]), sums.end());
      }
    }
    // Also reached with a null result when there was no path.
    Ygraph_MLongestFree(r, 1);
    Ygraph_free(g, nullptr, nullptr);
  }
}

TEST(Graph, CyclesFollowTheirEdges) {
  // 1 -> 2 -> 3 -> 1 and 3 -> 4 -> 3; 5 alone.
  YGRAPH *g = make_graph(5, {{1, 2, 0}, {2, 3, 0}, {3, 1, 0}, {3, 4, 0}, {4, 3, 0}}, 1);
  YDECK *cycles = Ygraph_cycles(g, nullptr);
  std::vector<std::vector<long>> got;
  while (auto *c = static_cast<YDECK *>(Ydeck_pop(cycles))) {  // in the order found
    YDECK *edges = Ygraph_node_to_edge(c);
    // A cycle has as many edges as nodes because the closing edge counts: 1, 2, 3 gives 1 -> 2, 2
    // -> 3 and 3 -> 1.
    EXPECT_EQ(edges->size, c->size);
    for (YCARD *e = edges->top; e != Ydeck_sentinel(); e = e->down) EXPECT_NE(e->data, nullptr);
    Ydeck_free(edges);
    // pop_all frees the inner deck, so this has to be its last use.
    got.push_back(pop_all(c));
  }
  Ydeck_free(cycles);
  EXPECT_EQ(got, (std::vector<std::vector<long>>{{1, 2, 3}, {3, 4}}));
  Ygraph_free(g, nullptr, nullptr);
}

TEST(Graph, UndirectedAdjacencyDegreesAndDeletion) {
  YGRAPH *g = make_graph(4, {{1, 2, 1}, {2, 3, 1}, {3, 1, 1}, {3, 4, 1}}, 0);
  YGRAPHNODE *n3 = g->nodes[3];
  EXPECT_EQ(Ygraph_nodeDegree(n3), 3);
  // Neighbours come in edge insertion order, whichever end of the edge node 3 is: 2-3, then 3-1,
  // then 3-4.
  EXPECT_EQ(id(Ygraph_listAdjNodes(n3, 1)), 2);
  EXPECT_EQ(id(Ygraph_listAdjNodes(n3, 2)), 1);
  EXPECT_EQ(id(Ygraph_listAdjNodes(n3, 3)), 4);
  EXPECT_EQ(Ygraph_listAdjNodes(n3, 4), nullptr);
  EXPECT_EQ(Ygraph_edgeFindByNodes(g, g->nodes[1], g->nodes[3]), Ygraph_edgeFindByNodes(g, n3, g->nodes[1]));
  // Undirected cycles: the triangle only.
  YDECK *cycles = Ygraph_cycles(g, nullptr);
  EXPECT_EQ(cycles->size, 1);
  while (auto *c = static_cast<YDECK *>(Ydeck_pop(cycles))) EXPECT_EQ(pop_all(c).size(), 3u);
  Ydeck_free(cycles);
  // Deleting node 2 removes its edges and renumbers the later nodes.
  static int freed;
  freed = 0;
  // The callback is called once, for the node's own data word.
  Ygraph_nodeDelete(g, g->nodes[2], [](void *) { freed++; }, nullptr);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(g->num_nodes, 3);
  // Edges 1-2 and 2-3 go with node 2; 3-1 and 3-4 remain.
  EXPECT_EQ(g->num_edges, 2);
  EXPECT_EQ(id(g->nodes[2]), 3);
  EXPECT_EQ(g->nodes[2]->number, 2);
  EXPECT_EQ(Ygraph_nodeFind(g, word(2)), nullptr);
  // The pointer taken before the deletion still refers to the same node, although its number has
  // changed from 3 to 2.
  EXPECT_EQ(Ygraph_nodeDegree(n3), 2);
  for (int i = 1; i <= g->num_edges; i++) EXPECT_EQ(g->edges[i]->number, i);
  Ygraph_edgeDelete(g, Ygraph_edgeFindByNodes(g, n3, g->nodes[1]), nullptr);
  EXPECT_EQ(Ygraph_nodeDegree(n3), 1);
  Ygraph_free(g, nullptr, nullptr);
}

// Deleted records serve the graph's later inserts: each comes back as a
// fresh record, and a graph of many blocks of records keeps every one apart.
TEST(Graph, RecordsOfDeletedNodesAndEdgesComeBackFresh) {
  YGRAPH *g = make_graph(3, {{1, 2, 4}, {2, 3, 5}}, 1);
  // Marks the records with values a fresh one never has, so anything left over after reuse would
  // show in the checks below.
  for (int i = 1; i <= g->num_edges; i++) g->edges[i]->color = 7;
  YGRAPHEDGE *gone = Ygraph_edgeFindByNodes(g, g->nodes[1], g->nodes[2]);
  g->nodes[3]->color = 9, g->nodes[3]->distance = 1.5;
  Ygraph_edgeDelete(g, gone, nullptr);
  // Takes edge 2 -> 3 along, so two nodes and no edges are left, and the next new node gets number
  // 3.
  Ygraph_nodeDelete(g, g->nodes[3], nullptr, nullptr);
  // Word 4 is not in the graph, so this one call needs both a new node and a new edge record.
  YGRAPHEDGE *e = Ygraph_edgeInsert(g, word(11), 2.0, word(2), word(4));
  YGRAPHNODE *n4 = Ygraph_nodeFind(g, word(4));
  ASSERT_NE(n4, nullptr);
  EXPECT_EQ(e->color, 0);
  EXPECT_EQ(e->weight, 2.0);
  EXPECT_EQ(n4->color, 0);
  EXPECT_EQ(n4->distance, YGRAPH_UNREACHED);
  EXPECT_EQ(n4->nadj, 0);
  EXPECT_EQ(n4->nback, 1);
  EXPECT_EQ(n4->number, 3);
  Ygraph_free(g, nullptr, nullptr);

  // A chain of 20,000 nodes: every record distinct and where the graph says.
  std::vector<Arc> chain;
  for (int i = 1; i < 20000; i++) chain.push_back({i, i + 1, double(i)});
  g = make_graph(20000, chain, 1);
  for (int i = 1; i <= g->num_nodes; i++) {
    EXPECT_EQ(id(g->nodes[i]), i);
    if (i < g->num_nodes) {
      ASSERT_EQ(g->nodes[i]->nadj, 1);
      EXPECT_EQ(g->nodes[i]->adj[1]->node2, g->nodes[i + 1]);
      EXPECT_EQ(g->nodes[i]->adj[1]->weight, double(i));
    }
  }
  for (int i = 2; i <= g->num_edges; i++) ASSERT_NE(g->edges[i], g->edges[i - 1]);
  Ygraph_free(g, nullptr, nullptr);
}

// The node index looks for a key after the last one inserted first: under
// every insert order, with the node it would look at deleted in between,
// each key keeps one node, numbered in insertion order.  Adjacency lists
// that grow past several sizes, and are given back with their node, keep
// every edge in order.
TEST(Graph, NodeIndexAndAdjacencyHoldUnderAnyInsertOrder) {
  struct Order {
    const char *name;
    std::vector<long> keys;
    long deleted;  // key deleted after the inserts (0: none), then inserted again
  };
  const Order orders[] = {
      {"increasing", {1, 2, 3, 4, 5, 6}, 0},
      {"decreasing", {6, 5, 4, 3, 2, 1}, 0},
      {"runs", {10, 11, 12, 1, 2, 3, 20, 21}, 0},
      {"repeats", {3, 4, 3, 5, 4, 6, 1, 1}, 0},
      {"next key deleted", {5, 6, 1, 2}, 5},  // the index looks at 5 next
      {"last key deleted", {1, 2, 3}, 3},
  };
  for (const Order &o : orders) {
    SCOPED_TRACE(o.name);
    YGRAPH *g = Ygraph_init(nullptr, nullptr, nullptr, 1);
    std::vector<long> distinct;
    for (long k : o.keys) {
      YGRAPHNODE *n = Ygraph_nodeInsert(g, word(k));
      // distinct models the expected node list. For keys 3, 4, 3 the third insert must return the
      // node numbered 1 rather than make another.
      if (std::find(distinct.begin(), distinct.end(), k) == distinct.end()) distinct.push_back(k);
      EXPECT_EQ(id(n), k);
      EXPECT_EQ(n->number, std::find(distinct.begin(), distinct.end(), k) - distinct.begin() + 1);
    }
    if (o.deleted) {
      Ygraph_nodeDelete(g, Ygraph_nodeFind(g, word(o.deleted)), nullptr, nullptr);
      // Closing the gap here mirrors the renumbering that a deletion causes in the graph.
      distinct.erase(std::find(distinct.begin(), distinct.end(), o.deleted));
      EXPECT_EQ(Ygraph_nodeFind(g, word(o.deleted)), nullptr);
      // Tries the deleted key, an unrelated one and the deleted key's successor. After deleting 5
      // from 5, 6, 1, 2 the list becomes 6, 1, 2, 5, 100, because 6 is still present and must be
      // found again.
      for (long k : {o.deleted, 100L, o.deleted + 1}) {
        YGRAPHNODE *n = Ygraph_nodeInsert(g, word(k));
        if (std::find(distinct.begin(), distinct.end(), k) == distinct.end()) distinct.push_back(k);
        EXPECT_EQ(id(n), k);
      }
    }
    ASSERT_EQ(g->num_nodes, static_cast<int>(distinct.size()));
    for (int i = 1; i <= g->num_nodes; i++) {
      EXPECT_EQ(id(g->nodes[i]), distinct[static_cast<size_t>(i - 1)]);
      EXPECT_EQ(Ygraph_nodeFind(g, word(distinct[static_cast<size_t>(i - 1)])), g->nodes[i]);
    }
    Ygraph_free(g, nullptr, nullptr);
  }

  // A hub with 40 edges out and in; it goes, and the next hub takes its memory.
  YGRAPH *g = make_graph(40, {}, 1);
  for (long round = 0; round < 2; round++) {
    YGRAPHNODE *hub = Ygraph_nodeInsert(g, word(1000 + round));
    // Outgoing edges weigh i and incoming ones -i, so an edge filed in the wrong list or place is
    // recognised by its weight.
    for (int i = 1; i <= 40; i++) Ygraph_edgeInsertByNodes(g, nullptr, i, hub, g->nodes[i]);
    for (int i = 1; i <= 40; i++) Ygraph_edgeInsertByNodes(g, nullptr, -i, g->nodes[i], hub);
    ASSERT_EQ(hub->nadj, 40);
    ASSERT_EQ(hub->nback, 40);
    for (int k = 1; k <= 40; k++) {
      EXPECT_EQ(hub->adj[k]->node2, g->nodes[k]);
      EXPECT_EQ(hub->back[k]->weight, -k);
      // Each spoke node has just one outgoing edge, the one to the hub, so both lists must hold
      // the same record.
      EXPECT_EQ(g->nodes[k]->adj[1], hub->back[k]);
    }
    // Must unlink all 80 edges from the other 40 nodes too, or their lists would keep edges that
    // no longer exist.
    Ygraph_nodeDelete(g, hub, nullptr, nullptr);
    EXPECT_EQ(g->num_edges, 0);
    for (int i = 1; i <= g->num_nodes; i++) EXPECT_EQ(Ygraph_nodeDegree(g->nodes[i]), 0);
  }
  Ygraph_free(g, nullptr, nullptr);
}

// Orders the words by their own value, without following them. Comparing instead of subtracting
// avoids a difference that doesn't fit in an int.
int compare_words(const void *a, const void *b) {
  long x = reinterpret_cast<long>(a), y = reinterpret_cast<long>(b);
  return x < y ? -1 : x > y;
}

TEST(Graph, CompareFunctionsKeyNodesAndMergeEqualEdges) {
  YGRAPH *g = Ygraph_init(compare_words, compare_words, [](YGRAPHEDGE *e) { return 2 * e->weight; }, 1);
  YGRAPHEDGE *a = Ygraph_edgeInsert(g, word(5), 1.0, word(1), word(2));
  // The existing edge keeps its weight of 1.0 and the 9.0 is dropped, as the distance of 2.0
  // checked below confirms.
  EXPECT_EQ(Ygraph_edgeInsert(g, word(5), 9.0, word(1), word(2)), a);  // equal edge data: the same edge
  YGRAPHEDGE *b = Ygraph_edgeInsert(g, word(6), 3.0, word(1), word(2));
  EXPECT_NE(b, a);
  EXPECT_EQ(Ygraph_edgeWeightCalc(g, b), 6.0);
  std::vector<YGRAPHEDGE *> found;
  // A last argument of 1 starts the scan and 0 continues it. The range 6 to 9 leaves out the edge
  // with data 5.
  for (YGRAPHEDGE *e = Ygraph_edgeInterval(g, word(6), word(9), 1); e; e = Ygraph_edgeInterval(g, word(6), word(9), 0))
    found.push_back(e);
  EXPECT_EQ(found, std::vector<YGRAPHEDGE *>{b});
  EXPECT_EQ(Ygraph_nodeInDegree(g->nodes[2]), 2);
  EXPECT_EQ(Ygraph_nodeOutDegree(g->nodes[2]), 0);
  EXPECT_EQ(Ygraph_listBackNodes(g->nodes[2], 1), g->nodes[1]);
  Ygraph_dijkstra(g, g->nodes[1]);
  // The two parallel edges cost 2 * 1.0 and 2 * 3.0, and the cheaper one counts.
  EXPECT_EQ(Ygraph_nodeDistance(g, g->nodes[2]), 2.0);  // through the weight function
  Ygraph_color_init(g);
  Ygraph_setEdgeColor(g, a, 3);
  EXPECT_EQ(Ygraph_edgeColor(g, a), 3);
  Ygraph_free(g, nullptr, nullptr);
}

TEST(Graph, RequiredNodeGroups) {
  YGRAPH *g = make_graph(5, {}, 0);
  Ygraph_clearRequired(g);
  Ygraph_nodeRequired(g, g->nodes[1], nullptr, nullptr);     // a group of its own
  Ygraph_nodeRequired(g, g->nodes[3], nullptr, g->nodes[1]);  // another
  Ygraph_nodeRequired(g, g->nodes[3], g->nodes[4], g->nodes[4]->data);  // 4 joins 3's group
  // Three nodes are required but only groups are counted: {1} and {3, 4}.
  EXPECT_EQ(Ygraph_nodeRequiredCount(g), 2);
  Ygraph_clearRequired(g);
  EXPECT_EQ(Ygraph_nodeRequiredCount(g), 0);
  Ygraph_free(g, nullptr, nullptr);
}

}  // namespace
