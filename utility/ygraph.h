// Graphs over caller data: nodes and edges carry one data word each.
//
// Callers read the records directly: the graph's node and edge counts and
// its 1-based node and edge vectors (nodes numbered 1, 2, ... in insertion
// order, renumbered when a node is deleted), a node's data word and number,
// and an edge's data word, end nodes and weight.
//
// Orders callers rely on:
// - Searches start from nodes in node-number order and follow a node's edges
//   in the order they were inserted.
// - Ygraph_dfs: the deck holds every node in depth-first finishing order, the
//   last finished on top; popping it gives each node before every node its
//   edges lead to (for an acyclic directed graph).
// - Ygraph_topsort: each node before the nodes its edges lead to; among nodes
//   free at the same time, the lower node number first.
// - Ygraph_path: the source first.
#pragma once

#include <cstddef>

#include "ydeck.h"

struct YDSET;
struct YGRAPHEDGE;

struct YGRAPHNODE {
  void *data;
  int number;            // index in the graph's node vector
  YGRAPHEDGE **adj;      // edges leaving the node (every incident edge when undirected), 1-based
  int nadj, adj_cap;
  YGRAPHEDGE **back;     // edges entering the node (directed graphs), 1-based
  int nback, back_cap;
  int color;
  double distance;
  YGRAPHNODE *from;      // predecessor set by the last search
  int start, finish;     // depth-first discovery and finishing times of the last search
  int heap_index;        // position in the search heap (internal)
  int directed;          // copied from the graph
};

struct YGRAPHEDGE {
  void *data;
  YGRAPHNODE *node1;  // from node
  YGRAPHNODE *node2;  // to node
  double weight;
  int number;
  int color;
};

typedef int (*YGRAPH_COMPARE)(const void *a, const void *b);  // data words

// The node at the edge's other end from `node`.
inline YGRAPHNODE *Ygraph_other_end(const YGRAPHEDGE *edge, const YGRAPHNODE *node) {
  return edge->node1 == node ? edge->node2 : edge->node1;
}

typedef double (*YGRAPH_WEIGHT)(YGRAPHEDGE *edge);
typedef void (*YGRAPH_FREE)(void *data);
typedef void (*YGRAPH_PRED)(struct YGRAPH *graph, YGRAPHNODE *pred, YGRAPHNODE *node);

struct YGRAPH_INDEX;
struct YGRAPH {
  int num_nodes;   // the first word: the node count
  int num_edges;
  YGRAPHNODE **nodes;  // 1..num_nodes
  YGRAPHEDGE **edges;  // 1..num_edges
  int node_cap, edge_cap;
  int directed;
  YGRAPH_COMPARE node_compare;
  YGRAPH_COMPARE edge_compare;
  YGRAPH_WEIGHT weight_fn;
  YGRAPH_PRED pred_fn;
  YGRAPHNODE *source;  // of the last shortest-path search
  YDSET *required;     // required-node groups (Ygraph_nodeRequired)
  void (*draw_node)(YGRAPHNODE *node, void *data);
  void (*draw_edge)(YGRAPHEDGE *edge, void *data);
  void *draw_data;
  int node_cursor, edge_cursor;
  YGRAPH_INDEX *index;  // node lookup and edge lookup by end nodes
  // Set once a deletion has given an edge a lower number: until then every
  // node's lists hold its edges in edge-number order.
  int edges_moved;
};

// Callers read these words by position.
static_assert(offsetof(YGRAPH, num_nodes) == 0, "the graph's first word is its node count");
static_assert(offsetof(YGRAPHNODE, data) == 0, "a node's first word is its data");
static_assert(offsetof(YGRAPHEDGE, data) == 0 && offsetof(YGRAPHEDGE, node1) == sizeof(void *) &&
                  offsetof(YGRAPHEDGE, node2) == 2 * sizeof(void *),
              "an edge reads as {data, from node, to node}");

// Distance of a node no search has reached.
constexpr double YGRAPH_UNREACHED = 1.0e300;

// Node compare null: nodes are keyed by their data word.  Edge compare: when
// given, an edge inserted between two nodes that already have an edge with
// equal data is not made again (the existing one is returned); null allows
// parallel edges.  Weight function: when given, searches take an edge's weight
// from it instead of the edge's stored weight.
YGRAPH *Ygraph_init(YGRAPH_COMPARE node_compare, YGRAPH_COMPARE edge_compare, YGRAPH_WEIGHT weight_fn,
                    int directed);
void Ygraph_free(YGRAPH *graph, YGRAPH_FREE node_free, YGRAPH_FREE edge_free);

YGRAPHNODE *Ygraph_nodeInsert(YGRAPH *graph, void *data);  // the existing node of equal data, or a new one
YGRAPHNODE *Ygraph_nodeFind(YGRAPH *graph, void *key);
YGRAPHNODE *Ygraph_nodeEnumerate(YGRAPH *graph, int start);  // node-number order; null at the end
void Ygraph_nodeDelete(YGRAPH *graph, YGRAPHNODE *node, YGRAPH_FREE node_free, YGRAPH_FREE edge_free);
int Ygraph_nodeDegree(YGRAPHNODE *node);  // edges at the node
int Ygraph_nodeInDegree(YGRAPHNODE *node);
int Ygraph_nodeOutDegree(YGRAPHNODE *node);

YGRAPHEDGE *Ygraph_edgeInsert(YGRAPH *graph, void *data, double weight, void *data1, void *data2);
YGRAPHEDGE *Ygraph_edgeInsertByNodes(YGRAPH *graph, void *data, double weight, YGRAPHNODE *node1,
                                     YGRAPHNODE *node2);
// The first edge inserted from node1 to node2 (either way in an undirected graph), or null.
YGRAPHEDGE *Ygraph_edgeFindByNodes(YGRAPH *graph, YGRAPHNODE *node1, YGRAPHNODE *node2);
YGRAPHEDGE *Ygraph_edgeFindByNodeData(YGRAPH *graph, void *data1, void *data2);
void Ygraph_edgeDelete(YGRAPH *graph, YGRAPHEDGE *edge, YGRAPH_FREE edge_free, void *unused = nullptr);
// Edges whose data lies between the two keys under the edge compare (data
// words themselves without one), in edge-number order; start 1 then 0.
YGRAPHEDGE *Ygraph_edgeInterval(YGRAPH *graph, void *low, void *high, int start);
YGRAPHEDGE *Ygraph_edgeEnumerate(YGRAPH *graph, int start);
void Ygraph_edgeWeightSet(YGRAPHEDGE *edge, double weight);
double Ygraph_edgeWeightCalc(YGRAPH *graph, YGRAPHEDGE *edge);  // the weight searches use

// The i-th (from 1) edge leaving / entering the node, and the node at its
// other end; null past the end.  In an undirected graph both lists give
// every edge at the node.
YGRAPHEDGE *Ygraph_listAdjEdges(YGRAPHNODE *node, int i);
YGRAPHEDGE *Ygraph_listBackEdges(YGRAPHNODE *node, int i);
YGRAPHNODE *Ygraph_listAdjNodes(YGRAPHNODE *node, int i);
YGRAPHNODE *Ygraph_listBackNodes(YGRAPHNODE *node, int i);

// Colours, distances and predecessors.
void Ygraph_color_init(YGRAPH *graph);  // every node and edge colour 0
int Ygraph_nodeColor(YGRAPH *graph, YGRAPHNODE *node);
void Ygraph_setNodeColor(YGRAPH *graph, YGRAPHNODE *node, int color);
int Ygraph_edgeColor(YGRAPH *graph, YGRAPHEDGE *edge);
void Ygraph_setEdgeColor(YGRAPH *graph, YGRAPHEDGE *edge, int color, void *unused = nullptr);
void Ygraph_pred_init(YGRAPH *graph);  // every predecessor null
void Ygraph_dist_init(YGRAPH *graph);  // every distance YGRAPH_UNREACHED
void Ygraph_pred_func(YGRAPH *graph, YGRAPH_PRED callback);
double Ygraph_nodeDistance(YGRAPH *graph, YGRAPHNODE *node);
void Ygraph_setNodeDistance(YGRAPHNODE *node, YGRAPH *graph, double distance);
YGRAPHNODE *Ygraph_nodeFrom(YGRAPH *graph, YGRAPHNODE *node);
int Ygraph_nodeStart(YGRAPH *graph, YGRAPHNODE *node);
int Ygraph_nodeFinish(YGRAPH *graph, YGRAPHNODE *node);

// Searches.
YDECK *Ygraph_dfs(YGRAPH *graph, YGRAPHNODE *start_node);  // null start: every node
// Cycles found by one depth-first search: for every edge back to a node on
// the current path, the nodes of that path from the edge's target to its
// source (so each cycle lists its nodes along its edges).  A deck of decks.
YDECK *Ygraph_cycles(YGRAPH *graph, void *unused);
YDECK *Ygraph_node_to_edge(YDECK *cycle);  // the cycle's edges, the closing edge last
YGRAPHNODE **Ygraph_topsort(YGRAPH *graph);          // null-terminated; null when there is a cycle
YGRAPHNODE **Ygraph_reverse_topsort(YGRAPH *graph);  // the same reversed
// Shortest distances from the source over non-negative weights; nodes reached
// get colour 2, their distance and predecessor.  With a target the search
// stops once the target's distance is final.  Returns the number of nodes reached.
int Ygraph_dijkstra(YGRAPH *graph, YGRAPHNODE *source, YGRAPHNODE *target = nullptr);
// Shortest distances on an acyclic graph, relaxing the nodes of the given
// topological order (null: Ygraph_topsort's); reached nodes get colour 2.
// Negated weights give longest paths.  `limit` is accepted for callers that
// pass the largest node number of interest; every node's distance is computed.
int Ygraph_dag_shortest(YGRAPH *graph, YGRAPHNODE *source, int limit, YGRAPHNODE **order);
YDECK *Ygraph_path(YGRAPH *graph, YGRAPHNODE *node);  // null when the last search did not reach it
int Ygraph_path_exists(YGRAPH *graph, YGRAPHNODE *node);

// The k longest source-to-sink paths of the acyclic part reachable from the
// source, longest first (equally long paths in no fixed order).
struct YGRAPH_MLONGEST {
  int count;
  YDECK **paths;    // 1..count, nodes from source to sink
  double *lengths;  // 1..count
};
YGRAPH_MLONGEST *Ygraph_MLongestPath(YGRAPH *graph, int *count, YGRAPHNODE *source, YGRAPHNODE *sink, int k,
                                     int flag);
void Ygraph_MLongestFree(YGRAPH_MLONGEST *result, int free_paths);

// Required nodes, kept as disjoint sets of nodes (graph->required, read with
// the Ydset_* calls).  (node, null, previous) starts a group of its own with
// the node; (first, node, data) joins the node to first's group.
void Ygraph_clearRequired(YGRAPH *graph);
void Ygraph_nodeRequired(YGRAPH *graph, YGRAPHNODE *node, YGRAPHNODE *partner, void *data);
int Ygraph_nodeRequiredCount(YGRAPH *graph);  // number of groups

// Drawing through the caller's functions.
void Ygraph_drawFunctions(YGRAPH *graph, void (*node_draw)(YGRAPHNODE *, void *),
                          void (*edge_draw)(YGRAPHEDGE *, void *), void *data);
void Ygraph_draw(YGRAPH *graph);
