// Graph records, node lookup, edges and adjacency lists.
#include "ygraph.h"

#include <algorithm>
#include <map>
#include <vector>

#include "yarray.h"
#include "ydset.h"
#include "ymalloc.h"

namespace {
struct DataLess {
  YGRAPH_COMPARE compare;
  bool operator()(void *a, void *b) const { return compare ? compare(a, b) < 0 : a < b; }
};
}  // namespace

namespace {
// A graph's node or edge records, cut from blocks that double in size up to
// 4096 records: a large graph's records then lie together, and building and
// freeing it files a few blocks in the heap instead of one per record.
// Deleted records are kept for the graph's next inserts.  The sanitizer
// build gives every record its own block, so that a record used after its
// deletion is still reported.
template <class T>
class RecordPool {
 public:
  RecordPool() = default;
  RecordPool(const RecordPool &) = delete;
  RecordPool &operator=(const RecordPool &) = delete;
  ~RecordPool() {
    for (T *b : blocks_) Ymalloc_free(b);
  }
  T *take() {
#ifdef ZORVEX_SANITIZE
    return YCALLOC(1, T);
#else
    T *r;
    if (!spare_.empty()) {
      r = spare_.back(), spare_.pop_back();
    } else {
      if (left_ == 0) {
        size_ = size_ ? std::min(size_ * 2, 4096L) : 8;
        blocks_.push_back(YMALLOC(size_, T)), next_ = blocks_.back(), left_ = size_;
      }
      r = next_++, left_--;
    }
    *r = T{};
    return r;
#endif
  }
  void give(T *r) {
#ifdef ZORVEX_SANITIZE
    Ymalloc_free(r);
#else
    spare_.push_back(r);
#endif
  }
  // A record of a graph being freed: its block goes with the pool.
  void drop([[maybe_unused]] T *r) {
#ifdef ZORVEX_SANITIZE
    Ymalloc_free(r);
#endif
  }

 private:
  std::vector<T *, Yallocator<T *>> blocks_, spare_;
  T *next_ = nullptr;
  long left_ = 0, size_ = 0;
};
}  // namespace

struct YGRAPH_INDEX {
  std::map<void *, YGRAPHNODE *, DataLess, Yallocator<std::pair<void *const, YGRAPHNODE *>>> nodes;
  RecordPool<YGRAPHNODE> node_records;
  RecordPool<YGRAPHEDGE> edge_records;
  explicit YGRAPH_INDEX(YGRAPH_COMPARE c) : nodes(DataLess{c}) {}
};

template <class T>
static void push_slot(T **&vec, int &n, int &cap, T *item) {
  if (n + 1 > cap) {
    cap = cap < 4 ? 4 : cap * 2;
    vec = static_cast<T **>(Ymalloc_realloc(vec, static_cast<long>(cap + 1) * static_cast<long>(sizeof(T *))));
  }
  vec[++n] = item;
}

// Removes item from vec[1..n], keeping the order of the rest.
template <class T>
static void drop_slot(T **vec, int &n, T *item) {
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
  auto *graph = YCALLOC(1, YGRAPH);
  graph->node_compare = node_compare;
  graph->edge_compare = edge_compare;
  graph->weight_fn = weight_fn;
  graph->directed = directed ? 1 : 0;
  graph->index = new (YMALLOC(1, YGRAPH_INDEX)) YGRAPH_INDEX(node_compare);
  return graph;
}

static void free_adjacency(YGRAPHNODE *node) {
  if (node->adj) Ymalloc_free(node->adj);
  if (node->back) Ymalloc_free(node->back);
}

static void free_node_record(YGRAPH *graph, YGRAPHNODE *node) {
  free_adjacency(node);
  graph->index->node_records.give(node);
}

void Ygraph_free(YGRAPH *graph, YGRAPH_FREE node_free, YGRAPH_FREE edge_free) {
  if (!graph) return;
  for (int i = 1; i <= graph->num_edges; i++) {
    if (edge_free) edge_free(graph->edges[i]->data);
    graph->index->edge_records.drop(graph->edges[i]);
  }
  for (int i = 1; i <= graph->num_nodes; i++) {
    YGRAPHNODE *node = graph->nodes[i];
    if (node_free) node_free(node->data);
    free_adjacency(node);
    graph->index->node_records.drop(node);
  }
  if (graph->nodes) Ymalloc_free(graph->nodes);
  if (graph->edges) Ymalloc_free(graph->edges);
  if (graph->required) Ydset_free(graph->required, nullptr);
  graph->index->~YGRAPH_INDEX();
  Ymalloc_free(graph->index);
  Ymalloc_free(graph);
}

YGRAPHNODE *Ygraph_nodeFind(YGRAPH *graph, void *key) {
  auto it = graph->index->nodes.find(key);
  return it == graph->index->nodes.end() ? nullptr : it->second;
}

YGRAPHNODE *Ygraph_nodeInsert(YGRAPH *graph, void *data) {
  auto [slot, fresh] = graph->index->nodes.try_emplace(data, nullptr);  // one search for both
  if (!fresh) return slot->second;
  auto *node = graph->index->node_records.take();
  node->data = data;
  node->distance = YGRAPH_UNREACHED;
  node->directed = graph->directed;
  push_slot(graph->nodes, graph->num_nodes, graph->node_cap, node);
  node->number = graph->num_nodes;
  slot->second = node;
  return node;
}

YGRAPHNODE *Ygraph_nodeEnumerate(YGRAPH *graph, int start) {
  if (start) graph->node_cursor = 0;
  if (graph->node_cursor >= graph->num_nodes) return nullptr;
  return graph->nodes[++graph->node_cursor];
}

YGRAPHEDGE *Ygraph_edgeEnumerate(YGRAPH *graph, int start) {
  if (start) graph->edge_cursor = 0;
  if (graph->edge_cursor >= graph->num_edges) return nullptr;
  return graph->edges[++graph->edge_cursor];
}

// Unlinks the edge from its nodes and the edge vector (the last edge takes its number).
static void unlink_edge(YGRAPH *graph, YGRAPHEDGE *edge) {
  drop_slot(edge->node1->adj, edge->node1->nadj, edge);
  if (graph->directed) drop_slot(edge->node2->back, edge->node2->nback, edge);
  else if (edge->node2 != edge->node1) drop_slot(edge->node2->adj, edge->node2->nadj, edge);
  YGRAPHEDGE *last = graph->edges[graph->num_edges];
  graph->edges[edge->number] = last;
  last->number = edge->number;
  graph->num_edges--;
}

void Ygraph_edgeDelete(YGRAPH *graph, YGRAPHEDGE *edge, YGRAPH_FREE edge_free, void *) {
  if (!edge) return;
  unlink_edge(graph, edge);
  if (edge_free) edge_free(edge->data);
  graph->index->edge_records.give(edge);
}

void Ygraph_nodeDelete(YGRAPH *graph, YGRAPHNODE *node, YGRAPH_FREE node_free, YGRAPH_FREE edge_free) {
  if (!node) return;
  while (node->nadj > 0) Ygraph_edgeDelete(graph, node->adj[1], edge_free);
  while (node->nback > 0) Ygraph_edgeDelete(graph, node->back[1], edge_free);
  // Later nodes move down one place so that numbers keep insertion order.
  for (int i = node->number; i < graph->num_nodes; i++) {
    graph->nodes[i] = graph->nodes[i + 1];
    graph->nodes[i]->number = i;
  }
  graph->num_nodes--;
  auto range = graph->index->nodes.equal_range(node->data);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == node) {
      graph->index->nodes.erase(it);
      break;
    }
  }
  if (graph->source == node) graph->source = nullptr;
  if (node_free) node_free(node->data);
  free_node_record(graph, node);
}

int Ygraph_nodeDegree(YGRAPHNODE *node) { return node->nadj + node->nback; }
int Ygraph_nodeOutDegree(YGRAPHNODE *node) { return node->nadj; }
int Ygraph_nodeInDegree(YGRAPHNODE *node) { return node->directed ? node->nback : node->nadj; }

YGRAPHEDGE *Ygraph_edgeFindByNodes(YGRAPH *graph, YGRAPHNODE *node1, YGRAPHNODE *node2) {
  if (!node1 || !node2) return nullptr;
  for (int i = 1; i <= node1->nadj; i++) {
    YGRAPHEDGE *e = node1->adj[i];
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
  if (graph->edge_compare) {
    for (int i = 1; i <= node1->nadj; i++) {
      YGRAPHEDGE *e = node1->adj[i];
      bool same_ends = graph->directed ? e->node2 == node2 : Ygraph_other_end(e, node1) == node2;
      if (same_ends && graph->edge_compare(e->data, data) == 0) return e;
    }
  }
  auto *edge = graph->index->edge_records.take();
  edge->data = data;
  edge->node1 = node1;
  edge->node2 = node2;
  edge->weight = weight;
  push_slot(graph->edges, graph->num_edges, graph->edge_cap, edge);
  edge->number = graph->num_edges;
  push_slot(node1->adj, node1->nadj, node1->adj_cap, edge);
  if (graph->directed) push_slot(node2->back, node2->nback, node2->back_cap, edge);
  else if (node2 != node1) push_slot(node2->adj, node2->nadj, node2->adj_cap, edge);
  return edge;
}

YGRAPHEDGE *Ygraph_edgeInsert(YGRAPH *graph, void *data, double weight, void *data1, void *data2) {
  YGRAPHNODE *n1 = Ygraph_nodeInsert(graph, data1);
  YGRAPHNODE *n2 = Ygraph_nodeInsert(graph, data2);
  return Ygraph_edgeInsertByNodes(graph, data, weight, n1, n2);
}

YGRAPHEDGE *Ygraph_edgeInterval(YGRAPH *graph, void *low, void *high, int start) {
  if (start) graph->edge_cursor = 0;
  while (graph->edge_cursor < graph->num_edges) {
    YGRAPHEDGE *e = graph->edges[++graph->edge_cursor];
    bool inside = graph->edge_compare
                      ? graph->edge_compare(low, e->data) <= 0 && graph->edge_compare(e->data, high) <= 0
                      : low <= e->data && e->data <= high;
    if (inside) return e;
  }
  return nullptr;
}

void Ygraph_edgeWeightSet(YGRAPHEDGE *edge, double weight) { edge->weight = weight; }

double Ygraph_edgeWeightCalc(YGRAPH *graph, YGRAPHEDGE *edge) {
  return graph->weight_fn ? graph->weight_fn(edge) : edge->weight;
}

YGRAPHEDGE *Ygraph_listAdjEdges(YGRAPHNODE *node, int i) {
  return i >= 1 && i <= node->nadj ? node->adj[i] : nullptr;
}

YGRAPHEDGE *Ygraph_listBackEdges(YGRAPHNODE *node, int i) {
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
  if (graph->required) Ydset_empty(graph->required, nullptr);
}

void Ygraph_nodeRequired(YGRAPH *graph, YGRAPHNODE *node, YGRAPHNODE *partner, void *) {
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
  if (graph->draw_edge) {
    for (int i = 1; i <= graph->num_edges; i++) graph->draw_edge(graph->edges[i], graph->draw_data);
  }
  if (graph->draw_node) {
    for (int i = 1; i <= graph->num_nodes; i++) graph->draw_node(graph->nodes[i], graph->draw_data);
  }
}
