// The spanning-tree object: edge counts, the dense tree against a brute
// force minimum, and the sparse tree's total length against scipy's
// minimum spanning tree of the complete Manhattan graph
// (tests/tools/mst_cases.py wrote tests/data/wirlex/mst_cases.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pins.h"

namespace test_mst {

namespace {

struct Tree {
  std::vector<std::pair<YGPIN *, YGPIN *>> edges;
};

double manhattan(YGPIN *a, YGPIN *b) {
  return std::fabs(rpin(a)->x - rpin(b)->x) + std::fabs(rpin(a)->y - rpin(b)->y);
}
double distance(YGPIN *a, YGPIN *b, int *, int *, void *) { return manhattan(a, b); }
void edge(YGPIN *a, YGPIN *b, void *client) { static_cast<Tree *>(client)->edges.emplace_back(a, b); }

// Pins at the points, the tree built over them.
struct TreeRun {
  std::vector<RouterGpin> pins;
  Tree tree;
  explicit TreeRun(const std::vector<std::pair<double, double>> &points, int capacity = 4) : pins(points.size()) {
    mst_init(capacity, nullptr);
    for (size_t i = 0; i < points.size(); i++) {
      pins[i].x = points[i].first, pins[i].y = points[i].second;
      mst_add_pin(&pins[i]);
    }
    mst_create(distance, edge, &tree);
  }
  ~TreeRun() { mst_free(); }
  double total() const {
    double t = 0;
    for (auto [a, b] : tree.edges) t += manhattan(a, b);
    return t;
  }
  // 1 when the edges join every pin.
  bool spanning() const {
    std::vector<int> set(pins.size());
    std::iota(set.begin(), set.end(), 0);
    auto find = [&](int i) {
      while (set[i] != i) i = set[i];
      return i;
    };
    auto index = [&](YGPIN *p) { return static_cast<int>(static_cast<RouterGpin *>(p) - pins.data()); };
    for (auto [a, b] : tree.edges) set[find(index(a))] = find(index(b));
    for (size_t i = 1; i < pins.size(); i++)
      if (find(static_cast<int>(i)) != find(0)) return false;
    return true;
  }
};

std::vector<std::pair<double, double>> random_points(int n, int span, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> c(0, span - 1);
  std::vector<std::pair<double, double>> out(n);
  for (auto &p : out) p = {c(rng), c(rng)};
  return out;
}

// The smallest total over every spanning tree, by trying every subset of
// n - 1 of the pairs.
double brute_force_minimum(const std::vector<std::pair<double, double>> &pts) {
  int n = static_cast<int>(pts.size());
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) pairs.emplace_back(i, j);
  int m = static_cast<int>(pairs.size());
  double best = INFINITY;
  for (unsigned mask = 0; mask < (1u << m); mask++) {
    if (__builtin_popcount(mask) != n - 1) continue;
    std::vector<int> set(n);
    std::iota(set.begin(), set.end(), 0);
    std::function<int(int)> find = [&](int i) { return set[i] == i ? i : set[i] = find(set[i]); };
    double total = 0;
    int joined = 0;
    for (int k = 0; k < m; k++)
      if (mask & (1u << k)) {
        auto [a, b] = pairs[k];
        if (find(a) != find(b)) set[find(a)] = find(b), joined++;
        total += std::fabs(pts[a].first - pts[b].first) + std::fabs(pts[a].second - pts[b].second);
      }
    if (joined == n - 1) best = std::min(best, total);
  }
  return best;
}

TEST(Mst, EdgeCountsOfBothMethods) {
  for (int n : {0, 1, 2, 3, 600, 601, 1500}) {
    TreeRun run(random_points(n, 300, static_cast<unsigned>(n)));
    EXPECT_EQ(run.tree.edges.size(), static_cast<size_t>(std::max(0, n - 1))) << n;
    EXPECT_TRUE(run.spanning()) << n;
  }
}

TEST(Mst, DenseTreeIsTheMinimumOnSmallSets) {
  for (unsigned seed = 1; seed <= 30; seed++) {
    auto pts = random_points(2 + seed % 5, 8, seed);
    TreeRun run(pts);
    EXPECT_DOUBLE_EQ(run.total(), brute_force_minimum(pts)) << seed;
  }
}

TEST(Mst, DenseTreeGrowsFromPinOneAndTiesGoToTheLowestPosition) {
  // Pins 2 and 3 are both 1 from pin 1: pin 2 joins first; pin 4 is
  // nearer to pin 3 than to pin 1.
  TreeRun run({{0, 0}, {1, 0}, {0, 1}, {0, 2}});
  ASSERT_EQ(run.tree.edges.size(), 3u);
  auto at = [&](int i) { return static_cast<YGPIN *>(&run.pins[i]); };
  EXPECT_EQ(run.tree.edges[0], std::make_pair(at(0), at(1)));
  EXPECT_EQ(run.tree.edges[1], std::make_pair(at(0), at(2)));
  EXPECT_EQ(run.tree.edges[2], std::make_pair(at(2), at(3)));
}

TEST(Mst, TradeoffWeightsThePathFromTheRoot) {
  // A chain along x: plain Prim joins each pin to its neighbour; with a
  // large weight on the path length, every pin joins the root directly.
  std::vector<std::pair<double, double>> pts = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  std::vector<RouterGpin> pins(pts.size());
  Tree tree;
  mst_init(4, [](YGPIN **, int) { return 10.0; });
  for (size_t i = 0; i < pts.size(); i++) {
    pins[i].x = pts[i].first;
    mst_add_pin(&pins[i]);
  }
  mst_create(distance, edge, &tree);
  mst_free();
  ASSERT_EQ(tree.edges.size(), 3u);
  for (auto [a, b] : tree.edges) EXPECT_EQ(a, &pins[0]);
}

TEST(Mst, CoincidentPinsJoinAtNoLength) {
  // Everything on three points; the growth from capacity 1 crosses the
  // dense limit on the way.
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i < 700; i++) pts.push_back({i % 3 == 0 ? 5.0 : 0.0, i % 3 == 2 ? 7.0 : 0.0});
  TreeRun run(pts, 1);
  EXPECT_EQ(run.tree.edges.size(), pts.size() - 1);
  EXPECT_DOUBLE_EQ(run.total(), 12);
  // The same object again: the candidate slots were all emptied.
  TreeRun again(random_points(900, 100, 5), 1);
  EXPECT_TRUE(again.spanning());
}

TEST(Mst, SparseTreeLengthEqualsScipy) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/wirlex/mst_cases.txt");
  ASSERT_TRUE(in);
  std::string word, name;
  int cases = 0;
  while (in >> word >> name) {
    ASSERT_EQ(word, "case");
    int n;
    double expected;
    in >> n >> expected;
    std::vector<std::pair<double, double>> pts(n);
    for (auto &p : pts) in >> p.first >> p.second;
    TreeRun run(pts);
    EXPECT_EQ(run.tree.edges.size(), static_cast<size_t>(n - 1)) << name;
    EXPECT_NEAR(run.total(), expected, 1e-6) << name;
    cases++;
  }
  EXPECT_EQ(cases, 6);
}

}  // namespace

}  // namespace test_mst
