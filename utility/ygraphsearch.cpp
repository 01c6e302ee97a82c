// Graph searches: depth-first order and cycles, topological order, shortest
// paths and the k longest paths.  All searches are iterative so that deep
// graphs do not exhaust the stack.
#include <algorithm>
#include <functional>
#include <queue>
#include <vector>

#include "yarray.h"
#include "ygraph.h"
#include "yheap.h"
#include "ymalloc.h"

namespace {

// Walks the node and edge records and leaves most results in the nodes themselves: colours,
// distances, predecessors and visiting times. One depth-first routine serves both Ygraph_dfs and
// Ygraph_cycles through callbacks. The two shortest-path searches reset the nodes, note the source
// in the graph and mark reached nodes with colour 2. Ygraph_path depends on those marks, so it has
// to be called before another search overwrites them. The topological sort and the k longest paths
// work in local vectors indexed by node number instead, so nodes must not be deleted or renumbered
// while they run.
template <class T>
using Vec = std::vector<T, Yallocator<T>>;

// The node an edge at `node` leads to, or null when the edge enters the node.
YGRAPHNODE *leads_to(const YGRAPH *graph, const YGRAPHEDGE *edge, const YGRAPHNODE *node) {
  // A directed loop has node1 == node and so leads back to the node itself.
  if (graph->directed) return edge->node1 == node ? edge->node2 : nullptr;
  return Ygraph_other_end(edge, node);
}

double weight_of(YGRAPH *graph, YGRAPHEDGE *edge) {
  return graph->weight_fn ? graph->weight_fn(edge) : edge->weight;
}

void set_pred(YGRAPH *graph, YGRAPHNODE *pred, YGRAPHNODE *node) {
  // The predecessor is stored before the callback runs, and the searches set the distance earlier
  // still, so the callback sees both new values.
  node->from = pred;
  if (graph->pred_fn) graph->pred_fn(graph, pred, node);
}

struct Frame {
  YGRAPHNODE *node;
  YGRAPHEDGE *via;  // the tree edge that reached the node
  int next;         // next adjacency slot to follow
};

// One depth-first search over the graph (or from one node), calling
// finished(node) in finishing order and back_edge(from, to, path) for every
// edge to a node on the current path.  Colours: 0 new, 1 on the path, 2 done.
template <class Finished, class BackEdge>
void depth_first(YGRAPH *graph, YGRAPHNODE *only_root, Finished finished, BackEdge back_edge) {
  for (int i = 1; i <= graph->num_nodes; i++) {
    graph->nodes[i]->color = 0;
    graph->nodes[i]->start = graph->nodes[i]->finish = 0;
  }
  // Discovery and finishing draw on one clock. For a single edge 1 -> 2, node 1 gets start 1 and
  // finish 4, node 2 start 2 and finish 3.
  int clock = 0;
  Vec<Frame> stack;
  auto visit_root = [&](YGRAPHNODE *root) {
    if (root->color != 0) return;
    root->color = 1;
    root->start = ++clock;
    stack.push_back({root, nullptr, 1});
    while (!stack.empty()) {
      // This reference dies when a push makes the stack grow, so f must not be used after
      // push_back.
      Frame &f = stack.back();
      if (f.next > f.node->nadj) {
        YGRAPHNODE *done = f.node;
        done->color = 2;
        done->finish = ++clock;
        stack.pop_back();
        finished(done);
        continue;
      }
      // The slot is advanced before going deeper, so the node resumes at its next edge once the
      // child is popped.
      YGRAPHEDGE *e = f.node->adj[f.next++];
      // The test is on the edge, not on the node it leads to, so a second parallel edge to the
      // parent still counts as a cycle.
      if (!graph->directed && e == f.via) continue;  // the edge we came by
      YGRAPHNODE *to = leads_to(graph, e, f.node);
      if (!to) continue;
      if (to->color == 0) {
        to->color = 1;
        to->start = ++clock;
        stack.push_back({to, e, 1});
      } else if (to->color == 1) {
        // Colour 1 means the target is still on the stack, so the callback can find it there. A
        // node of colour 2 is finished and is passed over, which also keeps an undirected edge
        // from being reported from both ends.
        back_edge(f.node, to, stack);
      }
    }
  };
  if (only_root) visit_root(only_root);
  else
    for (int i = 1; i <= graph->num_nodes; i++) visit_root(graph->nodes[i]);
}

}  // namespace

YDECK *Ygraph_dfs(YGRAPH *graph, YGRAPHNODE *start_node) {
  YDECK *deck = Ydeck_init();
  depth_first(graph, start_node, [deck](YGRAPHNODE *n) { Ydeck_push(deck, n); },
              [](YGRAPHNODE *, YGRAPHNODE *, const Vec<Frame> &) {});
  return deck;
}

YDECK *Ygraph_cycles(YGRAPH *graph, void *) {
  YDECK *cycles = Ydeck_init();
  depth_first(graph, nullptr, [](YGRAPHNODE *) {},
              [cycles](YGRAPHNODE *, YGRAPHNODE *to, const Vec<Frame> &path) {
                YDECK *cycle = Ydeck_init();
                // Searches from the top of the path down to the target. With path 4, 1, 2, 3 and
                // an edge 3 -> 1, k stops at 2 and nodes 1, 2, 3 are copied. A loop gives a cycle
                // of one node.
                size_t k = path.size();
                while (k > 0 && path[k - 1].node != to) k--;
                for (size_t j = k - 1; j < path.size(); j++) Ydeck_enqueue(cycle, path[j].node);
                Ydeck_enqueue(cycles, cycle);
              });
  return cycles;
}

static YGRAPHEDGE *edge_between(YGRAPHNODE *a, YGRAPHNODE *b) {
  for (int i = 1; i <= a->nadj; i++) {
    YGRAPHEDGE *e = a->adj[i];
    // There is no graph argument here, so direction comes from the flag copied into the node.
    // Among parallel edges the first in the list is returned.
    if (a->directed ? (e->node1 == a && e->node2 == b) : Ygraph_other_end(e, a) == b) return e;
  }
  return nullptr;
}

YDECK *Ygraph_node_to_edge(YDECK *cycle) {
  YDECK *edges = Ydeck_init();
  if (!cycle || cycle->size == 0) return edges;
  YCARD *end = Ydeck_sentinel();
  for (YCARD *c = cycle->top; c != end; c = c->down) {
    auto *a = static_cast<YGRAPHNODE *>(c->data);
    // The last card is paired with the top one, which yields the closing edge. Pairs with no edge
    // between them are left out.
    auto *b = static_cast<YGRAPHNODE *>(c->down != end ? c->down->data : cycle->top->data);
    if (YGRAPHEDGE *e = edge_between(a, b)) Ydeck_enqueue(edges, e);
  }
  return edges;
}

YGRAPHNODE **Ygraph_topsort(YGRAPH *graph) {
  int n = graph->num_nodes;
  Vec<int> indegree(static_cast<size_t>(n) + 1, 0);
  for (int i = 1; i <= graph->num_edges; i++) {
    YGRAPHEDGE *e = graph->edges[i];
    // Parallel edges are each counted here and each taken off below, so the counts balance.
    indegree[static_cast<size_t>(e->node2->number)]++;
  }
  // The reversed comparison puts the smallest number on top. With nodes 1 to 3 and the edge 3 ->
  // 1, nodes 2 and 3 start ready and the order is 2, 3, 1.
  std::priority_queue<int, Vec<int>, std::greater<int>> ready;
  for (int i = 1; i <= n; i++)
    if (indegree[static_cast<size_t>(i)] == 0) ready.push(i);
  // The extra slot holds the closing null. The caller owns the array and releases it with
  // Ymalloc_free.
  auto **order = YMALLOC(n + 1, YGRAPHNODE *);
  int count = 0;
  while (!ready.empty()) {
    YGRAPHNODE *u = graph->nodes[ready.top()];
    ready.pop();
    order[count++] = u;
    for (int k = 1; k <= u->nadj; k++) {
      YGRAPHEDGE *e = u->adj[k];
      if (e->node1 != u) continue;  // undirected: the edge's direction is node1 -> node2
      if (--indegree[static_cast<size_t>(e->node2->number)] == 0) ready.push(e->node2->number);
    }
  }
  // Nodes on a cycle, or behind one, never drop to 0 and so are missing from the count. An empty
  // graph passes and gives just the closing null.
  if (count < n) {  // a cycle
    Ymalloc_free(order);
    return nullptr;
  }
  order[count] = nullptr;
  return order;
}

YGRAPHNODE **Ygraph_reverse_topsort(YGRAPH *graph) {
  YGRAPHNODE **order = Ygraph_topsort(graph);
  // Only the nodes are reversed, and the closing null stays at the end.
  if (order) std::reverse(order, order + graph->num_nodes);
  return order;
}

static void reset_search(YGRAPH *graph, YGRAPHNODE *source) {
  // Runs even for a null source, which wipes the previous search's results and leaves no path to
  // find.
  for (int i = 1; i <= graph->num_nodes; i++) {
    YGRAPHNODE *n = graph->nodes[i];
    n->color = 0;
    n->distance = YGRAPH_UNREACHED;
    n->from = nullptr;
  }
  graph->source = source;
}

// Hands the heap the address of a position field inside the node, so that Ygraph_dijkstra can ask
// for a queued node's place when its distance drops.
static int *heap_slot(void *item) { return &static_cast<YGRAPHNODE *>(item)->heap_index; }

int Ygraph_dijkstra(YGRAPH *graph, YGRAPHNODE *source, YGRAPHNODE *target) {
  reset_search(graph, source);
  if (!source) return 0;
  YHEAPSIMPD *open = Yheapsimpd_init(64, 0);
  Yheapsimpd_index_function(open, heap_slot);
  source->distance = 0.0;
  source->color = 1;
  Yheapsimpd_insert(open, 0.0, source);
  int reached = 0;
  while (YGRAPHNODE *u = static_cast<YGRAPHNODE *>(Yheapsimpd_deletemin(open))) {
    // Colour 0 is unseen, 1 is queued with a distance that may still fall, 2 is final. The
    // smallest distance comes out first, and with no negative weights no later route can beat it.
    u->color = 2;
    reached++;
    // The target is counted as reached. Nodes still queued keep colour 1 and a provisional
    // distance, so Ygraph_path returns null for them.
    if (u == target) break;
    for (int k = 1; k <= u->nadj; k++) {
      YGRAPHEDGE *e = u->adj[k];
      YGRAPHNODE *v = leads_to(graph, e, u);
      if (!v || v->color == 2) continue;
      double d = u->distance + weight_of(graph, e);
      if (v->color == 0) {
        v->color = 1;
        v->distance = d;
        set_pred(graph, u, v);
        Yheapsimpd_insert(open, d, v);
      } else if (d < v->distance) {
        v->distance = d;
        set_pred(graph, u, v);
        Yheapsimpd_modify_key(open, Yheapsimpd_index(open, v), d);
      }
    }
  }
  Yheapsimpd_free(open, nullptr);
  return reached;
}

int Ygraph_dag_shortest(YGRAPH *graph, YGRAPHNODE *source, int, YGRAPHNODE **order) {
  // A given order must end in null and stays the caller's. An order made here is freed on both
  // ways out.
  YGRAPHNODE **own = order ? nullptr : Ygraph_topsort(graph);
  YGRAPHNODE **walk = order ? order : own;
  reset_search(graph, source);
  if (!source || !walk) {
    if (own) Ymalloc_free(own);
    return 0;
  }
  source->distance = 0.0;
  source->color = 2;
  int reached = 0;
  for (YGRAPHNODE **p = walk; *p; p++) {
    YGRAPHNODE *u = *p;
    // Nodes ahead of the source in the order, or not reachable from it, still lack colour 2 and
    // are skipped. The others have their final distance by now, since their predecessors came
    // earlier, so negative weights are fine.
    if (u->color != 2) continue;
    reached++;
    for (int k = 1; k <= u->nadj; k++) {
      YGRAPHEDGE *e = u->adj[k];
      YGRAPHNODE *v = leads_to(graph, e, u);
      if (!v) continue;
      double d = u->distance + weight_of(graph, e);
      if (v->color != 2 || d < v->distance) {
        v->color = 2;
        v->distance = d;
        set_pred(graph, u, v);
      }
    }
  }
  if (own) Ymalloc_free(own);
  return reached;
}

YDECK *Ygraph_path(YGRAPH *graph, YGRAPHNODE *node) {
  if (!node || !graph->source || node->color != 2) return nullptr;
  YDECK *path = Ydeck_init();
  // A node's chain of predecessors is at most the node count long; a longer
  // walk means the predecessors were changed after the search.
  int steps = 0;
  // Walks from the node back to the source, pushing as it goes, so the source ends on top. The
  // chain must end at the source: one that breaks off earlier gives null.
  for (YGRAPHNODE *n = node; n; n = n == graph->source ? nullptr : n->from) {
    if (++steps > graph->num_nodes) {
      Ydeck_free(path);
      return nullptr;
    }
    Ydeck_push(path, n);
    if (n != graph->source && !n->from) {
      Ydeck_free(path);
      return nullptr;
    }
  }
  return path;
}

int Ygraph_path_exists(YGRAPH *graph, YGRAPHNODE *node) {
  YDECK *path = Ygraph_path(graph, node);
  if (!path) return 0;
  Ydeck_free(path);
  return 1;
}

namespace {
// One of the up to k longest paths to a node, stored as a link to an entry in its predecessor's
// list. The source's own entry has a null pred, which ends the walk back.
struct Ranked {
  double length;
  YGRAPHNODE *pred;
  int pred_rank;  // index into the predecessor's list
};
}  // namespace

YGRAPH_MLONGEST *Ygraph_MLongestPath(YGRAPH *graph, int *count, YGRAPHNODE *source, YGRAPHNODE *sink, int k,
                                     int) {
  // The count is cleared first, so it reads 0 whenever null is returned.
  if (count) *count = 0;
  if (!source || !sink || k < 1) return nullptr;
  size_t n = static_cast<size_t>(graph->num_nodes);
  // The nodes reachable from the source, then their topological order (nodes on cycles never become ready).
  Vec<char> reach(n + 1, 0);
  Vec<YGRAPHNODE *> todo{source};
  reach[static_cast<size_t>(source->number)] = 1;
  while (!todo.empty()) {
    YGRAPHNODE *u = todo.back();
    todo.pop_back();
    for (int j = 1; j <= u->nadj; j++) {
      YGRAPHNODE *v = leads_to(graph, u->adj[j], u);
      if (v && !reach[static_cast<size_t>(v->number)]) {
        reach[static_cast<size_t>(v->number)] = 1;
        todo.push_back(v);
      }
    }
  }
  Vec<int> indegree(n + 1, 0);
  for (size_t i = 1; i <= n; i++) {
    YGRAPHNODE *u = graph->nodes[i];
    // Edges from unreachable nodes are not counted, because those nodes are never processed and
    // their targets would wait forever.
    if (!reach[i]) continue;
    for (int j = 1; j <= u->nadj; j++)
      if (YGRAPHNODE *v = leads_to(graph, u->adj[j], u)) indegree[static_cast<size_t>(v->number)]++;
  }
  Vec<Vec<Ranked>> best(n + 1);
  best[static_cast<size_t>(source->number)].push_back({0.0, nullptr, -1});
  Vec<YGRAPHNODE *> ready;
  // A source that can be reached from itself starts with a count above 0, so nothing is processed
  // and only source == sink finds a path, of length 0.
  if (indegree[static_cast<size_t>(source->number)] == 0) ready.push_back(source);
  while (!ready.empty()) {
    YGRAPHNODE *u = ready.back();
    ready.pop_back();
    // When a node is taken, its incoming edges have all been handled and its list is final. The
    // ranks stored in later entries rely on that. A node with a loop never gets here, so mine and
    // theirs are different lists.
    auto &mine = best[static_cast<size_t>(u->number)];
    for (int j = 1; j <= u->nadj; j++) {
      YGRAPHEDGE *e = u->adj[j];
      YGRAPHNODE *v = leads_to(graph, e, u);
      if (!v) continue;
      double w = weight_of(graph, e);
      auto &theirs = best[static_cast<size_t>(v->number)];
      for (int r = 0; r < static_cast<int>(mine.size()); r++) {
        Ranked cand{mine[static_cast<size_t>(r)].length + w, u, r};
        // Lists stay sorted longest first. With k = 2 and lengths 9, 5, a candidate of 7 goes in
        // before 5, and 5 is dropped. A candidate of 5 or less finds no place and ends the loop.
        auto pos = std::find_if(theirs.begin(), theirs.end(), [&](const Ranked &x) { return x.length < cand.length; });
        if (pos == theirs.end() && static_cast<int>(theirs.size()) >= k) break;  // later candidates are shorter
        theirs.insert(pos, cand);
        if (static_cast<int>(theirs.size()) > k) theirs.pop_back();
      }
      if (--indegree[static_cast<size_t>(v->number)] == 0) ready.push_back(v);
    }
  }
  auto &found = best[static_cast<size_t>(sink->number)];
  if (found.empty()) return nullptr;
  auto *result = YCALLOC(1, YGRAPH_MLONGEST);
  result->count = static_cast<int>(found.size());
  result->paths = YVECTOR_MALLOC(1, result->count, YDECK *);
  result->lengths = YVECTOR_MALLOC(1, result->count, double);
  for (int i = 1; i <= result->count; i++) {
    YDECK *path = Ydeck_init();
    YGRAPHNODE *node = sink;
    // Path i starts from entry i - 1 of the sink's list. Each entry names the node before it and
    // the rank to read there, and pushing from the sink back leaves the source on top.
    int rank = i - 1;
    while (node) {
      Ydeck_push(path, node);
      const Ranked &r = best[static_cast<size_t>(node->number)][static_cast<size_t>(rank)];
      node = r.pred;
      rank = r.pred_rank;
    }
    result->paths[i] = path;
    result->lengths[i] = found[static_cast<size_t>(i - 1)].length;
  }
  if (count) *count = result->count;
  return result;
}

void Ygraph_MLongestFree(YGRAPH_MLONGEST *result, int free_paths) {
  if (!result) return;
  // With free_paths 0 the path decks are not freed and remain the caller's, so their pointers must
  // be copied out before this call.
  if (free_paths)
    for (int i = 1; i <= result->count; i++) Ydeck_free(result->paths[i]);
  YVECTOR_FREE(result->paths, 1);
  YVECTOR_FREE(result->lengths, 1);
  Ymalloc_free(result);
}
