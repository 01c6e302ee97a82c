// Throughput of the container and graph kit on engine-sized inputs.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ydset.h"
#include "ygraph.h"
#include "yheap.h"
#include "yinterval.h"
#include "ykdtree.h"
#include "yquad.h"

// Each iteration fills a fresh tree with n intervals 0 to 199 long, starting anywhere below 10^6,
// then runs n window queries of width 100, hence the n * 2 items. The generator is seeded once
// outside the loop, so later iterations see other intervals.
static void BM_IntervalInsertAndQuery(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(1);
  for (auto _ : state) {
    YINTERVAL *t = Yinterval_init(nullptr, nullptr);
    for (int i = 0; i < n; i++) {
      double lo = static_cast<double>(rng() % 1000000);
      // The payload is a dummy that is not dereferenced here. It is non-null because the query
      // loop below ends at the first null result.
      Yinterval_insert2(t, lo, lo + static_cast<double>(rng() % 200), reinterpret_cast<void *>(1L));
    }
    long hits = 0;
    double a, b;
    for (int q = 0; q < n; q++) {
      double lo = static_cast<double>(rng() % 1000000);
      // The flag is 1 on the call that starts a search and 0 on those that continue it, so a
      // search must be run to its null before the next window begins.
      for (void *d = Yinterval_intersects2(t, lo, lo + 100, 1, 3, &a, &b); d; d = Yinterval_intersects2(t, lo, lo + 100, 0, 3, &a, &b)) hits++;
    }
    benchmark::DoNotOptimize(hits);
    // The count is that of one iteration, so this counter kind multiplies it by the iterations
    // before dividing by time. The last iteration's value is the one kept.
    state.counters["results"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kIsIterationInvariantRate);
    Yinterval_free(t, nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_IntervalInsertAndQuery)->Arg(1 << 14)->Arg(1 << 18);

// Three passes of n operations each: insert all, re-key n random picks, drain. A new key comes
// from the same range as the old one, so an item can move either way.
static void BM_HeapsimpdDecreaseKey(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  // Only the addresses of these ints matter, as distinct non-null items. The vector is never
  // resized, so they stay valid throughout.
  std::vector<int> items(static_cast<size_t>(n));
  std::mt19937 rng(2);
  for (auto _ : state) {
    YHEAPSIMPD *h = Yheapsimpd_init(n, 0);
    for (int i = 0; i < n; i++) Yheapsimpd_insert(h, static_cast<double>(rng() % 100000), &items[static_cast<size_t>(i)]);
    for (int i = 0; i < n; i++) {
      void *it = &items[rng() % static_cast<unsigned>(n)];
      int pos = Yheapsimpd_index(h, it);
      // Nothing has been removed yet, so a pick is still in the heap. Only positions from 1 up are
      // passed on.
      if (pos > 0) Yheapsimpd_modify_key(h, pos, static_cast<double>(rng() % 100000));
    }
    // No item is null, so a null return means the heap is empty.
    while (Yheapsimpd_deletemin(h)) {
    }
    Yheapsimpd_free(h, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * n * 3);
}
BENCHMARK(BM_HeapsimpdDecreaseKey)->Arg(1 << 16);

// The searches' open set: insert and take the least, never asking for positions.
static void BM_HeapsimpdOpenSet(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<int> items(static_cast<size_t>(n));
  std::mt19937 rng(7);
  for (auto _ : state) {
    // The first argument is 64, not n as in the case above, though the heap comes to hold about n
    // / 2 items, so growth falls inside the timing.
    YHEAPSIMPD *h = Yheapsimpd_init(64, -1);
    for (int i = 0; i < n; i++) {
      Yheapsimpd_insert(h, static_cast<double>(rng() % 100000), &items[static_cast<size_t>(i)]);
      // One removal for every two inserts: of 2^20 items 524288 are left for the drain below,
      // which makes n inserts and n removals in all.
      if (i % 2) Yheapsimpd_deletemin(h);
    }
    while (Yheapsimpd_deletemin(h)) {
    }
    Yheapsimpd_free(h, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_HeapsimpdOpenSet)->Arg(1 << 20);

// Orders elements by their data word taken as a signed integer. Comparing instead of subtracting
// avoids overflow and a difference cut down to int.
static int by_word(const void *a, const void *b) {
  auto x = reinterpret_cast<long>(static_cast<const YDSETELEM *>(a)->data);
  auto y = reinterpret_cast<long>(static_cast<const YDSETELEM *>(b)->data);
  return x < y ? -1 : x > y;
}

static void BM_DsetUnions(benchmark::State &state) {
  const long n = state.range(0);
  std::mt19937 rng(3);
  for (auto _ : state) {
    YDSET *d = Ydset_init(by_word, nullptr);
    // Values run from 1 to n, so none is the null pointer. They are not added beforehand, and a
    // pair may be equal or already joined.
    for (long i = 0; i < n; i++)
      Ydset_union(d, reinterpret_cast<void *>(1 + static_cast<long>(rng() % n)), reinterpret_cast<void *>(1 + static_cast<long>(rng() % n)));
    benchmark::DoNotOptimize(Ydset_parent_size(d));
    Ydset_free(d, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DsetUnions)->Arg(1 << 17);

// The graph is built once, outside the timing: side * side nodes, joined to their right and lower
// neighbours with weights 1 to 9. Each iteration then searches from the corner node.
static void BM_DijkstraGrid(benchmark::State &state) {
  const int side = static_cast<int>(state.range(0));
  YGRAPH *g = Ygraph_init(nullptr, nullptr, nullptr, 0);
  std::mt19937 rng(4);
  for (long i = 0; i < side * side; i++) Ygraph_nodeInsert(g, reinterpret_cast<void *>(i + 1));
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) {
      // Nodes are numbered from 1, row by row. With side 300, x = 2 and y = 1 give node 303, its
      // right neighbour 304 and its lower one 603.
      YGRAPHNODE *n = g->nodes[y * side + x + 1];
      if (x + 1 < side) Ygraph_edgeInsertByNodes(g, nullptr, 1 + rng() % 9, n, g->nodes[y * side + x + 2]);
      if (y + 1 < side) Ygraph_edgeInsertByNodes(g, nullptr, 1 + rng() % 9, n, g->nodes[(y + 1) * side + x + 1]);
    }
  for (auto _ : state) benchmark::DoNotOptimize(Ygraph_dijkstra(g, g->nodes[1]));
  state.SetItemsProcessed(state.iterations() * side * side);
  Ygraph_free(g, nullptr, nullptr);
}
BENCHMARK(BM_DijkstraGrid)->Arg(300);

static void BM_QuadWindowQueries(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(5);
  // Filling the tree is not timed. The rectangles have sides below 5000 in a square of 10^7, so a
  // window of 20000 meets about five of the 2^20.
  YQUAD *q = Yquad_init(4096.0, 17592186044416.0);
  for (int i = 0; i < n; i++) {
    double x = static_cast<double>(rng() % 10000000), y = static_cast<double>(rng() % 10000000);
    YRECT r{x, y, x + static_cast<double>(rng() % 5000), y + static_cast<double>(rng() % 5000)};
    Yquad_add(q, &r, reinterpret_cast<void *>(1L));
  }
  long hits = 0;
  for (auto _ : state) {
    double x = static_cast<double>(rng() % 10000000), y = static_cast<double>(rng() % 10000000);
    YRECT w{x, y, x + 20000, y + 20000};
    // A null item starts the enumeration and the previous item continues it, so the window must
    // stay the same until null comes back.
    for (YQUADITEM *it = Yquad_enumerate(q, &w, nullptr); it; it = Yquad_enumerate(q, &w, it)) hits++;
  }
  benchmark::DoNotOptimize(hits);
  // Here hits adds up over all iterations, so a plain rate is right, unlike in the interval case.
  state.counters["results"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kIsRate);
  Yquad_free(q, nullptr);
}
BENCHMARK(BM_QuadWindowQueries)->Arg(1 << 20);

static void BM_KdtreeNearest(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(6);
  YKDTREE *t = Ykdtree_init(n);
  for (int i = 0; i < n; i++) Ykdtree_add_point(t, rng() % 1000000, rng() % 1000000, nullptr);
  // The tree is built once after all points are in, so the loop times the nearest-point searches
  // and the drawing of their query points.
  Ykdtree_build_tree(t, 1);
  for (auto _ : state) {
    double p[2] = {static_cast<double>(rng() % 1000000), static_cast<double>(rng() % 1000000)};
    benchmark::DoNotOptimize(_Ykdtree_find_closest(t, p, 1, t->count));
  }
  Ykdtree_free(t, nullptr);
}
BENCHMARK(BM_KdtreeNearest)->Arg(1 << 20);
