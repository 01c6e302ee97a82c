// Graph records, node lookup, edges and adjacency lists.
#include "ygraph.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <new>
#include <vector>

#include "yarena.h"
#include "yarray.h"
#include "ydset.h"
#include "ymalloc.h"

namespace {
// Keeps a graph as heap vectors of node and edge pointers, with the records and their adjacency
// vectors drawn from an arena owned by the lookup index. Inserting a node searches a map ordered
// by DataLess, then appends the record and numbers it. Inserting an edge appends it to the edge
// vector and to the lists of its end nodes, and deletion undoes these links before the record goes
// back to the arena. Vectors run from slot 1, so a record's number is also its slot. Enumeration
// and interval walks keep their place in cursors inside the graph, so two walks sharing a cursor
// disturb each other.
struct DataLess {
  YGRAPH_COMPARE compare;
  bool operator()(void *a, void *b) const { return compare ? compare(a, b) < 0 : a < b; }
};
}  // namespace

struct YGRAPH_INDEX {
  using Nodes = std::map<void *, YGRAPHNODE *, DataLess, Yarena_allocator<std::pair<void *const, YGRAPHNODE *>>>;
  Yarena arena;  // first: it outlives the index that draws on it
  // The index's records go with the arena's blocks: taking them apart one
  // by one would walk the whole tree in key order, a cache miss a node on
  // a large graph.  (The sanitizer build, with a heap block a record,
  // frees them.)
  union {
    Nodes nodes;
  };
  // Where the next key is looked for first: after the last one inserted,
  // so keys inserted in increasing order (a region's areas, say) are
  // placed without a search.
  Nodes::iterator next;
  // A union member is not constructed by itself, so the map is built in place here, over the arena
  // that already exists. The hint can be set to end() only after that.
  explicit YGRAPH_INDEX(YGRAPH_COMPARE c) {
    new (&nodes) Nodes(DataLess{c}, Yarena_allocator<Nodes::value_type>(&arena));
    next = nodes.end();
  }
  ~YGRAPH_INDEX() {
#ifdef ZORVEX_SANITIZE
    nodes.~Nodes();
#endif
  }
};

// Bytes of an adjacency vector of `cap` usable slots (slot 0 unused).
template <class T>
static std::size_t slot_bytes(int cap) {
  // For cap 4 this is 5 pointers, 40 bytes where a pointer takes 8. A block must go back to the
  // arena with the cap it was taken with, so cap and vector have to change together.
  return static_cast<std::size_t>(cap + 1) * sizeof(T *);
}

// Appends item to vec[1..n]; the graph's own vectors grow in the heap, the
// nodes' adjacency vectors (with an arena) in the graph's arena.
template <class T>
static void push_slot(T **&vec, int &n, int &cap, T *item, Yarena *arena = nullptr) {
  // Capacity runs 0, 4, 8, 16 and so on. A vector must be grown the same way each time, with the
  // arena or without it, since its old block is returned to wherever this call points.
  if (n + 1 > cap) {
    int grown = cap < 4 ? 4 : cap * 2;
    if (arena) {
      auto *moved = static_cast<T **>(arena->take(slot_bytes<T>(grown)));
      if (vec) {
        // Only slots 1..n are copied, as slot 0 is never written. The old block is returned under
        // the old cap, which is why cap is updated last.
        std::copy(vec + 1, vec + n + 1, moved + 1);
        arena->give(vec, slot_bytes<T>(cap));
      }
      vec = moved;
    } else {
      vec = static_cast<T **>(Ymalloc_realloc(vec, static_cast<long>(slot_bytes<T>(grown))));
    }
    cap = grown;
  }
  vec[++n] = item;
}

// Removes item from vec[1..n], keeping the order of the rest.
template <class T>
static void drop_slot(T **vec, int &n, T *item) {
  // Takes out the first match and closes the gap: a, b, c without b becomes a, c with n = 2. An
  // absent item changes nothing. The capacity stays, and the cost is linear in the list's length.
  for (int i = 1; i <= n; i++) {
    if (vec[i] == item) {
      for (int j = i; j < n; j++) vec[j] = vec[j + 1];
      n--;
      return;
    }
  }
}

YGRAPH *Ygraph_init(YGRAPH_COMPARE node_compare, YGRAPH_COMPARE edge_compare, YGRAPH_WEIGHT weight_fn,
                    int directed) {
  // The zeroed record matters: push_slot relies on counts and capacities starting at 0, and null
  // callbacks, source and required set mean "not given".
  auto *graph = YCALLOC(1, YGRAPH);
  graph->node_compare = node_compare;
  graph->edge_compare = edge_compare;
  graph->weight_fn = weight_fn;
  graph->directed = directed ? 1 : 0;
  // The index is constructed in raw memory, so Ygraph_free has to run its destructor by hand
  // before freeing the block.
  graph->index = new (YMALLOC(1, YGRAPH_INDEX)) YGRAPH_INDEX(node_compare);
  return graph;
}

static void free_node_record(YGRAPH *graph, YGRAPHNODE *node) {
  Yarena &arena = graph->index->arena;
  // The adjacency vectors go first, because their pointers and capacities are read from the node
  // record.
  if (node->adj) arena.give(node->adj, slot_bytes<YGRAPHEDGE>(node->adj_cap));
  if (node->back) arena.give(node->back, slot_bytes<YGRAPHEDGE>(node->back_cap));
  arena.give(node, sizeof(YGRAPHNODE));
}

// Callbacks get the data words, not the records, and edge data is released before node data. The
// two vectors are freed after the loops that read them, and the index, which owns the arena, after
// the last use of a record.
void Ygraph_free(YGRAPH *graph, YGRAPH_FREE node_free, YGRAPH_FREE edge_free) {
  if (!graph) return;
  // The arena frees the records with itself: they are visited only for the
  // callers' data, or where each record is a heap block of its own.
  Yarena &arena = graph->index->arena;
  if (edge_free || Yarena::kRecordsApart)
    for (int i = 1; i <= graph->num_edges; i++) {
      if (edge_free) edge_free(graph->edges[i]->data);
      arena.drop(graph->edges[i], sizeof(YGRAPHEDGE));
    }
  if (node_free || Yarena::kRecordsApart)
    for (int i = 1; i <= graph->num_nodes; i++) {
      YGRAPHNODE *node = graph->nodes[i];
      if (node_free) node_free(node->data);
      if (node->adj) arena.drop(node->adj, slot_bytes<YGRAPHEDGE>(node->adj_cap));
      if (node->back) arena.drop(node->back, slot_bytes<YGRAPHEDGE>(node->back_cap));
      arena.drop(node, sizeof(YGRAPHNODE));
    }
  if (graph->nodes) Ymalloc_free(graph->nodes);
  if (graph->edges) Ymalloc_free(graph->edges);
  if (graph->required) Ydset_free(graph->required, nullptr);
  graph->index->~YGRAPH_INDEX();
  Ymalloc_free(graph->index);
  Ymalloc_free(graph);
}

// Keys match when neither orders before the other: a compare result of 0, or the same data word
// when there is no compare function.
YGRAPHNODE *Ygraph_nodeFind(YGRAPH *graph, void *key) {
  auto it = graph->index->nodes.find(key);
  return it == graph->index->nodes.end() ? nullptr : it->second;
}

YGRAPHNODE *Ygraph_nodeInsert(YGRAPH *graph, void *data) {
  // One search for both, none when the key follows the last one inserted.
  YGRAPH_INDEX *index = graph->index;
  // A new key comes back with a null value, an existing one with its node. The existing node keeps
  // its own data word, and the hint stays where it was. The map orders by the data, so whatever
  // the compare function reads must not change while the node is in the graph.
  auto slot = index->nodes.try_emplace(index->next, data, nullptr);
  if (slot->second) return slot->second;
  index->next = std::next(slot);
  auto *node = graph->index->arena.fresh<YGRAPHNODE>();
  node->data = data;
  node->distance = YGRAPH_UNREACHED;
  node->directed = graph->directed;
  push_slot(graph->nodes, graph->num_nodes, graph->node_cap, node);
  // The number is read after push_slot has raised the count, so the first node gets 1.
  node->number = graph->num_nodes;
  slot->second = node;
  return node;
}

// A nonzero start rewinds. The cursor rests on the last node returned, and calls past the end keep
// returning null.
YGRAPHNODE *Ygraph_nodeEnumerate(YGRAPH *graph, int start) {
  if (start) graph->node_cursor = 0;
  if (graph->node_cursor >= graph->num_nodes) return nullptr;
  return graph->nodes[++graph->node_cursor];
}

// The cursor is shared with Ygraph_edgeInterval, so the two walks cannot be interleaved on one
// graph.
YGRAPHEDGE *Ygraph_edgeEnumerate(YGRAPH *graph, int start) {
  if (start) graph->edge_cursor = 0;
  if (graph->edge_cursor >= graph->num_edges) return nullptr;
  return graph->edges[++graph->edge_cursor];
}

// Unlinks the edge from its nodes and the edge vector (the last edge takes its number).
static void unlink_edge(YGRAPH *graph, YGRAPHEDGE *edge) {
  // An edge is listed once at each end. A directed loop sits in both adj and back of its node,
  // while an undirected loop sits in adj just once, hence the test for different ends.
  drop_slot(edge->node1->adj, edge->node1->nadj, edge);
  if (graph->directed) drop_slot(edge->node2->back, edge->node2->nback, edge);
  else if (edge->node2 != edge->node1) drop_slot(edge->node2->adj, edge->node2->nadj, edge);
  YGRAPHEDGE *last = graph->edges[graph->num_edges];
  if (last != edge) graph->edges_moved = 1;
  // With edges 1..5, deleting number 2 puts edge 5 in slot 2 and renumbers it 2. Deleting the last
  // edge writes it over itself and only the count drops.
  graph->edges[edge->number] = last;
  last->number = edge->number;
  graph->num_edges--;
}

void Ygraph_edgeDelete(YGRAPH *graph, YGRAPHEDGE *edge, YGRAPH_FREE edge_free, void *) {
  if (!edge) return;
  // Unlinking comes first because it reads the edge's end nodes and number, which are gone once
  // the record is returned.
  unlink_edge(graph, edge);
  if (edge_free) edge_free(edge->data);
  graph->index->arena.give(edge, sizeof(YGRAPHEDGE));
}

void Ygraph_nodeDelete(YGRAPH *graph, YGRAPHNODE *node, YGRAPH_FREE node_free, YGRAPH_FREE edge_free) {
  // Edges must go before the node, since they point to it. Each deletion shortens the list, so
  // taking slot 1 until the count is 0 empties it. A directed loop leaves both lists in the first
  // pass.
  if (!node) return;
  while (node->nadj > 0) Ygraph_edgeDelete(graph, node->adj[1], edge_free);
  while (node->nback > 0) Ygraph_edgeDelete(graph, node->back[1], edge_free);
  // Later nodes move down one place so that numbers keep insertion order.
  for (int i = node->number; i < graph->num_nodes; i++) {
    // Deleting node 2 of 4 turns node 3 into 2 and node 4 into 3, so numbers held by a caller go
    // stale.
    graph->nodes[i] = graph->nodes[i + 1];
    graph->nodes[i]->number = i;
  }
  graph->num_nodes--;
  // The lookup compares the node's data, so it has to run before node_free releases that data.
  auto range = graph->index->nodes.equal_range(node->data);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == node) {
      // Erasing invalidates the iterator, so a hint resting on this entry steps past it first.
      if (graph->index->next == it) graph->index->next = std::next(it);
      graph->index->nodes.erase(it);
      break;
    }
  }
  // Clearing the source makes Ygraph_path return null from here on, instead of comparing against a
  // released node.
  if (graph->source == node) graph->source = nullptr;
  if (node_free) node_free(node->data);
  free_node_record(graph, node);
}

// The back list stays empty in an undirected graph, so the sum counts no edge twice there. A loop
// counts 2 when directed and 1 when undirected.
int Ygraph_nodeDegree(YGRAPHNODE *node) { return node->nadj + node->nback; }
int Ygraph_nodeOutDegree(YGRAPHNODE *node) { return node->nadj; }
int Ygraph_nodeInDegree(YGRAPHNODE *node) { return node->directed ? node->nback : node->nadj; }

YGRAPHEDGE *Ygraph_edgeFindByNodes(YGRAPH *graph, YGRAPHNODE *node1, YGRAPHNODE *node2) {
  if (!node1 || !node2) return nullptr;
  for (int i = 1; i <= node1->nadj; i++) {
    YGRAPHEDGE *e = node1->adj[i];
    // In a directed graph adj holds only edges leaving node1, so checking the far end is enough.
    // The scan is linear in node1's list.
    if (graph->directed ? e->node2 == node2 : Ygraph_other_end(e, node1) == node2) return e;
  }
  return nullptr;
}

YGRAPHEDGE *Ygraph_edgeFindByNodeData(YGRAPH *graph, void *data1, void *data2) {
  return Ygraph_edgeFindByNodes(graph, Ygraph_nodeFind(graph, data1), Ygraph_nodeFind(graph, data2));
}

YGRAPHEDGE *Ygraph_edgeInsertByNodes(YGRAPH *graph, void *data, double weight, YGRAPHNODE *node1,
                                     YGRAPHNODE *node2) {
  if (!node1 || !node2) return nullptr;
  // When equal data already joins these ends, the old edge is returned with its own data and
  // weight, and the new ones are not stored. A caller handing over ownership of data should
  // compare the returned edge's data word with its own.
  if (graph->edge_compare) {
    for (int i = 1; i <= node1->nadj; i++) {
      YGRAPHEDGE *e = node1->adj[i];
      bool same_ends = graph->directed ? e->node2 == node2 : Ygraph_other_end(e, node1) == node2;
      if (same_ends && graph->edge_compare(e->data, data) == 0) return e;
    }
  }
  auto *edge = graph->index->arena.fresh<YGRAPHEDGE>();
  edge->data = data;
  edge->node1 = node1;
  edge->node2 = node2;
  edge->weight = weight;
  push_slot(graph->edges, graph->num_edges, graph->edge_cap, edge);
  edge->number = graph->num_edges;
  Yarena *arena = &graph->index->arena;
  push_slot(node1->adj, node1->nadj, node1->adj_cap, edge, arena);
  if (graph->directed) push_slot(node2->back, node2->nback, node2->back_cap, edge, arena);
  else if (node2 != node1) push_slot(node2->adj, node2->nadj, node2->adj_cap, edge, arena);
  return edge;
}

YGRAPHEDGE *Ygraph_edgeInsert(YGRAPH *graph, void *data, double weight, void *data1, void *data2) {
  // Missing end nodes are created. Equal data1 and data2 give the same node twice, and so a loop.
  YGRAPHNODE *n1 = Ygraph_nodeInsert(graph, data1);
  YGRAPHNODE *n2 = Ygraph_nodeInsert(graph, data2);
  return Ygraph_edgeInsertByNodes(graph, data, weight, n1, n2);
}

YGRAPHEDGE *Ygraph_edgeInterval(YGRAPH *graph, void *low, void *high, int start) {
  if (start) graph->edge_cursor = 0;
  while (graph->edge_cursor < graph->num_edges) {
    YGRAPHEDGE *e = graph->edges[++graph->edge_cursor];
    // Both bounds are included. With data 10, 20, 30 and the interval 15 to 30, successive calls
    // return 20, then 30, then null.
    bool inside = graph->edge_compare
                      ? graph->edge_compare(low, e->data) <= 0 && graph->edge_compare(e->data, high) <= 0
                      : low <= e->data && e->data <= high;
    if (inside) return e;
  }
  return nullptr;
}

void Ygraph_edgeWeightSet(YGRAPHEDGE *edge, double weight) { edge->weight = weight; }

double Ygraph_edgeWeightCalc(YGRAPH *graph, YGRAPHEDGE *edge) {
  // A weight function hides the stored weight, so Ygraph_edgeWeightSet then has no effect here
  // unless the function reads that field.
  return graph->weight_fn ? graph->weight_fn(edge) : edge->weight;
}

YGRAPHEDGE *Ygraph_listAdjEdges(YGRAPHNODE *node, int i) {
  return i >= 1 && i <= node->nadj ? node->adj[i] : nullptr;
}

YGRAPHEDGE *Ygraph_listBackEdges(YGRAPHNODE *node, int i) {
  // Undirected nodes have nothing in back, so their incident edges come from adj.
  if (!node->directed) return Ygraph_listAdjEdges(node, i);
  return i >= 1 && i <= node->nback ? node->back[i] : nullptr;
}

YGRAPHNODE *Ygraph_listAdjNodes(YGRAPHNODE *node, int i) {
  YGRAPHEDGE *e = Ygraph_listAdjEdges(node, i);
  return e ? Ygraph_other_end(e, node) : nullptr;
}

YGRAPHNODE *Ygraph_listBackNodes(YGRAPHNODE *node, int i) {
  YGRAPHEDGE *e = Ygraph_listBackEdges(node, i);
  return e ? Ygraph_other_end(e, node) : nullptr;
}

void Ygraph_color_init(YGRAPH *graph) {
  // Searches mark reached nodes with colour 2 and Ygraph_path tests for it, so resetting or
  // changing colours after a search hides its paths.
  for (int i = 1; i <= graph->num_nodes; i++) graph->nodes[i]->color = 0;
  for (int i = 1; i <= graph->num_edges; i++) graph->edges[i]->color = 0;
}

int Ygraph_nodeColor(YGRAPH *, YGRAPHNODE *node) { return node->color; }
void Ygraph_setNodeColor(YGRAPH *, YGRAPHNODE *node, int color) { node->color = color; }
int Ygraph_edgeColor(YGRAPH *, YGRAPHEDGE *edge) { return edge->color; }
void Ygraph_setEdgeColor(YGRAPH *, YGRAPHEDGE *edge, int color, void *) { edge->color = color; }

void Ygraph_pred_init(YGRAPH *graph) {
  for (int i = 1; i <= graph->num_nodes; i++) graph->nodes[i]->from = nullptr;
}

void Ygraph_dist_init(YGRAPH *graph) {
  for (int i = 1; i <= graph->num_nodes; i++) graph->nodes[i]->distance = YGRAPH_UNREACHED;
}

void Ygraph_pred_func(YGRAPH *graph, YGRAPH_PRED callback) { graph->pred_fn = callback; }
double Ygraph_nodeDistance(YGRAPH *, YGRAPHNODE *node) { return node->distance; }
void Ygraph_setNodeDistance(YGRAPHNODE *node, YGRAPH *, double distance) { node->distance = distance; }
YGRAPHNODE *Ygraph_nodeFrom(YGRAPH *, YGRAPHNODE *node) { return node->from; }
int Ygraph_nodeStart(YGRAPH *, YGRAPHNODE *node) { return node->start; }
int Ygraph_nodeFinish(YGRAPH *, YGRAPHNODE *node) { return node->finish; }

void Ygraph_clearRequired(YGRAPH *graph) {
  // The set itself is kept for reuse, and the group count is then read from the emptied set.
  if (graph->required) Ydset_empty(graph->required, nullptr);
}

void Ygraph_nodeRequired(YGRAPH *graph, YGRAPHNODE *node, YGRAPHNODE *partner, void *) {
  // The set is made on first use, even when node is null. Its items are node pointers, not data
  // words.
  if (!graph->required) graph->required = Ydset_init(nullptr, nullptr);
  if (!node) return;
  if (partner) Ydset_union(graph->required, node, partner);
  else Ydset_find(graph->required, node);
}

int Ygraph_nodeRequiredCount(YGRAPH *graph) {
  return graph->required ? Ydset_parent_size(graph->required) : 0;
}

void Ygraph_drawFunctions(YGRAPH *graph, void (*node_draw)(YGRAPHNODE *, void *),
                          void (*edge_draw)(YGRAPHEDGE *, void *), void *data) {
  graph->draw_node = node_draw;
  graph->draw_edge = edge_draw;
  graph->draw_data = data;
}

void Ygraph_draw(YGRAPH *graph) {
  // Edges are drawn before nodes, so nodes land on top where the caller paints over earlier
  // output. A null callback skips its half.
  if (graph->draw_edge) {
    for (int i = 1; i <= graph->num_edges; i++) graph->draw_edge(graph->edges[i], graph->draw_data);
  }
  if (graph->draw_node) {
    for (int i = 1; i <= graph->num_nodes; i++) graph->draw_node(graph->nodes[i], graph->draw_data);
  }
}
