// The fast router's undirected weighted graphs with dense vertex numbers,
// and its route store of every subnet's candidate routes.  A candidate has
// the same vertex number in the overlap and the route history graphs;
// deleting a vertex moves the last one into its number.
#include <cstdint>

#include "maze.h"
#include "yarray.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yquad.h"

namespace {

// Shared by all graphs, so starting a second enumeration before the first has ended loses the
// first one's place.
FASTEDGE *edge_cursorS;  // the one enumeration in progress
int edge_cursor_vertexS;

// The quad tree item is the vertex number itself stored in a pointer, not an address to follow.
// Renumbering a vertex therefore means replacing its item.
void *vertex_data(int v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

}  // namespace

FASTGRAPH *fastgraph_init() {
  auto *g = YCALLOC(1, FASTGRAPH);
  g->edge_pool = Ymalloc_blk_init(0, sizeof(FASTEDGE));
  g->vert_pool = Ymalloc_blk_init(0, sizeof(FASTVERT));
  g->verts = _Yarray_init(16, "FASTVERTPTR");
  return g;
}

void fastgraph_free(FASTGRAPH *graph) {
  if (!graph) return;
  // Heap mode: every record singly, each edge once although both ends list it.
  if (graph->edge_pool <= 0 || graph->vert_pool <= 0) {
    // The edges are gathered first and freed after the walk, because finding the next edge reads
    // the current one. The hash keeps an edge that is met from both ends from being freed twice.
    YHASH *edges = Yhash_init_pointer(64);
    for (int v = 1; v <= graph->verts->count; v++) {
      auto *vert = static_cast<FASTVERT *>(graph->verts->elements[v]);
      for (FASTEDGE *e = vert->edges; e; e = fastedge_next(e, v))
        if (!Yhash_find(edges, e)) Yhash_insert(edges, e, e);
    }
    YHASHENTRY *cursor = nullptr;
    for (void *e = Yhash_enumerateRE(edges, &cursor); e; e = Yhash_enumerateRE(edges, &cursor))
      Yfree_blk(graph->edge_pool, e);
    Yhash_free(edges, nullptr, 0);
    for (int v = 1; v <= graph->verts->count; v++) Yfree_blk(graph->vert_pool, graph->verts->elements[v]);
  }
  Yarray_free(graph->verts, nullptr, nullptr);
  Yfree_blk_fin(graph->edge_pool);
  Yfree_blk_fin(graph->vert_pool);
  Ymalloc_free(graph);
}

// Returns the new vertex's number, which is the count after the append, so numbers start at 1. In
// the overlap graph value is the subnet and value2 the position of the route among its candidates.
int fastgraph_addvert(FASTGRAPH *graph, int value, int value2) {
  auto *v = static_cast<FASTVERT *>(Ymalloc_blk(graph->vert_pool, sizeof(FASTVERT)));
  *v = {value, value2, nullptr};
  Yarray_add(graph->verts, v);
  graph->changes++;
  return graph->verts->count;
}

// Gives null for a number out of range. Don't keep a number across a deletion, since the last
// vertex may have taken it over.
FASTVERT *fastgraph_vertex(FASTGRAPH *graph, int v) {
  return v >= 1 && v <= graph->verts->count ? static_cast<FASTVERT *>(graph->verts->elements[v]) : nullptr;
}

int fastgraph_vertex_count(FASTGRAPH *graph) { return graph->verts->count; }

// Both ends must exist. The edge becomes the head of both lists, and its two next pointers keep
// the old heads. No search for an existing edge is made; fastgraph_incedge_undirected does that.
FASTEDGE *fastgraph_addedge_undirected(FASTGRAPH *graph, int a, int b, double weight) {
  FASTVERT *va = fastgraph_vertex(graph, a), *vb = fastgraph_vertex(graph, b);
  auto *e = static_cast<FASTEDGE *>(Ymalloc_blk(graph->edge_pool, sizeof(FASTEDGE)));
  *e = {a, b, weight, va->edges, vb->edges};
  va->edges = e;
  vb->edges = e;
  graph->changes++;
  return e;
}

// Walks only the list of a, which is enough because an edge is listed at both ends, and accepts
// the ends in either order.
FASTEDGE *fastgraph_findedge(FASTGRAPH *graph, int a, int b) {
  FASTVERT *va = fastgraph_vertex(graph, a);
  for (FASTEDGE *e = va ? va->edges : nullptr; e; e = fastedge_next(e, a))
    if ((e->a == a && e->b == b) || (e->a == b && e->b == a)) return e;
  return nullptr;
}

// Adds to the weight of an existing edge or creates one with the amount as its weight: 2.0 raised
// by 1.5 gives 3.5, and a missing edge starts at 1.5.
void fastgraph_incedge_undirected(FASTGRAPH *graph, int a, int b, double amount) {
  if (FASTEDGE *e = fastgraph_findedge(graph, a, b)) {
    e->weight += amount;
    graph->changes++;
  } else {
    fastgraph_addedge_undirected(graph, a, b, amount);
  }
}

// A nonzero start begins at the head of the vertex's list. With zero, graph and vertex are ignored
// and the cursor moves on from the last edge returned, which must therefore still exist. Returns
// null at the end.
FASTEDGE *fastgraph_enumerate_edges(FASTGRAPH *graph, int vertex, int start) {
  if (start) {
    FASTVERT *v = fastgraph_vertex(graph, vertex);
    edge_cursorS = v ? v->edges : nullptr;
    edge_cursor_vertexS = vertex;
  } else if (edge_cursorS) {
    edge_cursorS = fastedge_next(edge_cursorS, edge_cursor_vertexS);
  }
  return edge_cursorS;
}

void fastgraph_deledge_undirected(FASTGRAPH *graph, int a, int b) {
  FASTEDGE *e = fastgraph_findedge(graph, a, b);
  if (!e) return;
  for (int end : {e->a, e->b}) {
    if (end == e->b && e->a == e->b) break;  // a loop is in one list once
    FASTVERT *v = fastgraph_vertex(graph, end);
    // link points at the pointer that leads to e, so removing the head needs no special case.
    // Which next pointer to follow depends on the end of each edge that this list belongs to.
    FASTEDGE **link = &v->edges;
    while (*link && *link != e) link = (*link)->a == end ? &(*link)->next_a : &(*link)->next_b;
    if (*link) *link = fastedge_next(e, end);
  }
  Yfree_blk(graph->edge_pool, e);
  graph->changes++;
}

// Removes the vertex's edges, then moves the last vertex into its number. With 7 vertices,
// deleting 3 turns edge 7-2 into 3-2. A tree or store, when given, is updated for the moved vertex
// only; the tree item of v itself is not removed here.
void fastgraph_deletevertex(FASTGRAPH *graph, FASTR *store, YQUAD *tree, int v) {
  FASTVERT *doomed = fastgraph_vertex(graph, v);
  if (!doomed) return;
  while (doomed->edges) fastgraph_deledge_undirected(graph, doomed->edges->a, doomed->edges->b);
  const int n = graph->verts->count;
  if (v < n) {
    auto *moved = static_cast<FASTVERT *>(graph->verts->elements[n]);
    graph->verts->elements[v] = moved;
    graph->verts->elements[n] = doomed;
    // The step runs after the body has renamed n to v, so it compares with v. This is unambiguous
    // because the deleted vertex has no edges left that could name v.
    for (FASTEDGE *e = moved->edges; e; e = e->a == v ? e->next_a : e->next_b) {
      if (e->a == n) e->a = v;
      if (e->b == n) e->b = v;
    }
    if (tree) {
      // The box is looked up through value and value2, so these must already give the route's
      // current place in the store.
      YRECT box = fast_route_box(store, moved->value, moved->value2, nullptr);
      if (!Yquad_deleteItem(tree, &box, vertex_data(n)))
        Ymessage_print2(YMSG_IMMEDIATE, nullptr,
                        "Error in cleanup process: Failure to delete quad tree element for vertex %d\n", n);
      Yquad_add(tree, &box, vertex_data(v));
    }
    if (FASTROUTEDATA *r = store ? fastr_route(store, moved->value, moved->value2) : nullptr) r->vertex = v;
  }
  Yfree_blk(graph->vert_pool, doomed);
  graph->verts->count--;
  graph->changes++;
}

// Estimate in whole kilobytes, rounded down. List entries are halved because an edge appears at
// both ends: 100 vertices and 300 edges give 12 + 1600 + 7200 = 8812 bytes, so 8.
int fastgraph_sizeof(FASTGRAPH *graph) {
  long ends = 0;
  const int n = graph->verts->count;
  for (int v = 1; v <= n; v++)
    for (FASTEDGE *e = fastgraph_vertex(graph, v)->edges; e; e = fastedge_next(e, v)) ends++;
  return static_cast<int>((12 + 16L * n + 24L * (ends / 2)) / 1024);
}

// Refills the caller's set and returns it; an unknown vertex leaves it empty.
YSET *fast_neighbours(FASTSTATE *state, int v, YSET *set) {
  Yset_empty(set);
  FASTVERT *vert = fastgraph_vertex(state->overlap, v);
  for (FASTEDGE *e = vert ? vert->edges : nullptr; e; e = fastedge_next(e, v)) Yset_add(set, fastedge_other(e, v));
  return set;
}

// ---------------------------------------------------------------- route store

FASTR *fastr_init(int n) {
  auto *s = YCALLOC(1, FASTR);
  s->route_pool = Ymalloc_blk_init(0, sizeof(FASTROUTEDATA));
  s->count_pool = Ymalloc_blk_init(0, sizeof(int));
  s->n = n;
  // Both vectors are indexed from 1. For n of zero one slot is still allocated, but the loops up
  // to n never touch it.
  s->routes = YVECTOR_CALLOC(1, n > 0 ? n : 1, YARRAY *);
  s->counts = YVECTOR_CALLOC(1, n > 0 ? n : 1, YARRAY *);
  for (int i = 1; i <= n; i++) {
    s->routes[i] = _Yarray_init(2, "FASTROUTEDATAPTR");
    s->counts[i] = _Yarray_init(2, "INT");
  }
  return s;
}

void fastr_free(FASTR *store) {
  if (!store) return;
  // One pool in heap mode is enough to free both kinds of record singly. The rectangles of the
  // routes are not freed here.
  const bool singly = store->route_pool <= 0 || store->count_pool <= 0;
  for (int i = 1; i <= store->n; i++) {
    if (singly) {
      for (int r = 1; r <= store->routes[i]->count; r++) Yfree_blk(store->route_pool, store->routes[i]->elements[r]);
      for (int r = 1; r <= store->counts[i]->count; r++) Yfree_blk(store->count_pool, store->counts[i]->elements[r]);
    }
    Yarray_free(store->routes[i], nullptr, nullptr);
    Yarray_free(store->counts[i], nullptr, nullptr);
  }
  YVECTOR_FREE(store->routes, 1);
  YVECTOR_FREE(store->counts, 1);
  Yfree_blk_fin(store->route_pool);
  Yfree_blk_fin(store->count_pool);
  Ymalloc_free(store);
}

FASTROUTEDATA *fastr_route(FASTR *store, int s, int r) {
  if (s < 1 || s > store->n || r < 1 || r > store->routes[s]->count) return nullptr;
  return static_cast<FASTROUTEDATA *>(store->routes[s]->elements[r]);
}

// Returns the stored rectangle count itself, so writing through the pointer changes the store.
int *fastr_count_cell(FASTR *store, int s, int r) {
  if (s < 1 || s > store->n || r < 1 || r > store->counts[s]->count) return nullptr;
  return static_cast<int *>(store->counts[s]->elements[r]);
}

// Stores a route of subnet s and returns its overlap vertex. The history graph is not touched, so
// a matching vertex must be added there to keep the numbers equal.
int fastr_addroute(FASTR *store, FASTGRAPH *overlap, int r, FASTRECT **rects, int count, int s) {
  auto *route = static_cast<FASTROUTEDATA *>(Ymalloc_blk(store->route_pool, sizeof(FASTROUTEDATA)));
  *route = {0, 0, rects};
  auto *cell = static_cast<int *>(Ymalloc_blk(store->count_pool, sizeof(int)));
  *cell = count;
  YARRAY *routes = store->routes[s], *counts = store->counts[s];
  int position = r;
  // A number past the end appends at the next free place: with 2 routes, r = 5 is stored as 3, and
  // the vertex records 3.
  if (routes->count < r) {
    Yarray_add(routes, route);
    Yarray_add(counts, cell);
    position = routes->count;
  } else {
    Yfree_blk(store->route_pool, routes->elements[r]);
    Yfree_blk(store->count_pool, counts->elements[r]);
    routes->elements[r] = route;
    counts->elements[r] = cell;
  }
  route->vertex = fastgraph_addvert(overlap, s, position);
  return route->vertex;
}

// Deletes route k of subnet s by moving the last route into its place. With 5 routes and k = 2,
// route 5 becomes 2, and a choice of 5 becomes 2. *route_count must match the length of the arrays
// on entry.
void fastr_delroute(FASTR *store, FASTGRAPH *overlap, FASTGRAPH *history, YQUAD *tree, int *chosen,
                    int *route_count, int rect_pool, int s, int k) {
  const int n = *route_count;
  YARRAY *routes = store->routes[s], *counts = store->counts[s];
  auto *doomed = static_cast<FASTROUTEDATA *>(routes->elements[k]);
  auto *doomed_count = static_cast<int *>(counts->elements[k]);
  *route_count = n - 1;
  routes->elements[k] = routes->elements[n];
  counts->elements[k] = counts->elements[n];
  routes->elements[n] = doomed;
  counts->elements[n] = doomed_count;
  if (chosen && chosen[s] == n) chosen[s] = k;
  // Must precede the vertex deletions: fastgraph_deletevertex finds a moved vertex's route by
  // value2, and the old position n is no longer valid once the counts drop.
  if (k != n) {
    auto *moved = static_cast<FASTROUTEDATA *>(routes->elements[k]);
    fastgraph_vertex(overlap, moved->vertex)->value2 = k;
    fastgraph_vertex(history, moved->vertex)->value2 = k;
  }
  routes->count--;
  counts->count--;
  fastgraph_deletevertex(overlap, store, tree, doomed->vertex);
  // The overlap call has already updated store and tree, so this one gets neither. The doomed
  // route is out of the store by then, so its vertex number is unchanged and serves both graphs.
  fastgraph_deletevertex(history, nullptr, nullptr, doomed->vertex);
  // Needs the rectangle count, so it comes before the count cell is freed.
  fast_free_rects(rect_pool, doomed->rects, *doomed_count);
  Yfree_blk(store->route_pool, doomed);
  Yfree_blk(store->count_pool, doomed_count);
}

// Estimate in whole kilobytes, with 40 bytes a rectangle. A route count of -1 skips the subnet's
// rectangles but not its array entries. Ten subnets of 2 routes with 5 rectangles each give 352 +
// 10 * (48 + 400) = 4832 bytes, so 4.
int fastr_sizeof(FASTR *store, const int *route_counts) {
  long bytes = 32 + 32L * store->n;
  for (int s = 1; s <= store->n; s++) {
    bytes += 16L * store->routes[s]->count + 8L * store->counts[s]->count;
    if (route_counts[s] == -1) continue;
    for (int r = 1; r <= route_counts[s]; r++)
      if (int *c = fastr_count_cell(store, s, r)) bytes += 40L * *c;
  }
  return static_cast<int>(bytes / 1024);
}
