/*
 * Checks a spanning-tree builder that joins points by Manhattan distance, using small worked sets
 * and a slow Kruskal reference. The points and the tree sit behind free functions with no handle,
 * so an init call must come before the points and a free call after the last enumeration. tree_of
 * clears the old points, adds new ones and drains the enumeration into a vector, which the tests
 * compare edge by edge or by total length.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

#include "ymst.h"

namespace {

struct Edge {
  double x1, y1, x2, y2;
  bool operator==(const Edge &o) const { return std::tie(x1, y1, x2, y2) == std::tie(o.x1, o.y1, o.x2, o.y2); }
};

std::vector<Edge> tree_of(const std::vector<std::pair<double, double>> &points) {
  Ymst_clear();
  for (auto [x, y] : points) Ymst_addpt(x, y);
  std::vector<Edge> edges;
  Edge e{};
  // A start of 1 begins the enumeration and 0 continues it, so the flag drops to 0 after the first
  // edge.
  for (int start = 1; Ymst_enumerate(&e.x1, &e.y1, &e.x2, &e.y2, start); start = 0) edges.push_back(e);
  return edges;
}

double length(const std::vector<Edge> &edges) {
  double total = 0;
  for (const Edge &e : edges) total += std::fabs(e.x1 - e.x2) + std::fabs(e.y1 - e.y2);
  return total;
}

// Kruskal over every pair, as the reference.
double brute_force_length(const std::vector<std::pair<double, double>> &p) {
  std::vector<std::tuple<double, int, int>> all;
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = i + 1; j < p.size(); ++j)
      all.emplace_back(std::fabs(p[i].first - p[j].first) + std::fabs(p[i].second - p[j].second), i, j);
  std::sort(all.begin(), all.end());
  std::vector<int> root(p.size());
  std::iota(root.begin(), root.end(), 0);
  auto find = [&](int i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  double total = 0;
  // Shortest pairs come first, and a pair whose ends already share a root is skipped because it
  // would close a cycle.
  for (auto [d, i, j] : all)
    if (find(i) != find(j)) {
      root[find(i)] = find(j);
      total += d;
    }
  return total;
}

class Ymst : public ::testing::Test {
 protected:
  void SetUp() override { Ymst_init(1); }
  void TearDown() override { Ymst_free(); }
};

TEST_F(Ymst, ThreePointsGiveTheTwoShortEdges) {
  const std::vector<Edge> edges = tree_of({{0, 0}, {10, 0}, {10, 5}});
  ASSERT_EQ(edges.size(), 2u);
  // The distances are 10, 5 and 15, so the pair (0,0) to (10,5) is left out.
  EXPECT_EQ(edges[0], (Edge{10, 0, 0, 0}));
  EXPECT_EQ(edges[1], (Edge{10, 5, 10, 0}));
  EXPECT_EQ(Ymst_get_color(), 4);
  EXPECT_EQ(Ymst_color(7), 7);
  EXPECT_EQ(Ymst_get_color(), 7);
}

TEST_F(Ymst, TotalLengthEqualsBruteForceOnRandomSets) {
  std::mt19937 random(19);
  for (int size : {2, 3, 5, 8, 17, 40, 100}) {
    for (int trial = 0; trial < 5; ++trial) {
      std::uniform_int_distribution<int> coordinate(-50, 50);  // small range: many ties
      std::vector<std::pair<double, double>> points;
      for (int i = 0; i < size; ++i) points.emplace_back(coordinate(random), coordinate(random));
      const std::vector<Edge> edges = tree_of(points);
      ASSERT_EQ(edges.size(), static_cast<size_t>(size - 1));
      // Only totals are compared, since ties allow different trees of equal length.
      EXPECT_DOUBLE_EQ(length(edges), brute_force_length(points)) << "size " << size << " trial " << trial;
    }
  }
}

TEST_F(Ymst, EdgeCases) {
  // Two points at one place: an edge of length 0.
  std::vector<Edge> edges = tree_of({{3, 3}, {3, 3}});
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_EQ(length(edges), 0);
  // Ties go to the lowest-numbered point: (0,5) and (5,0) are both 5 from (0,0).
  edges = tree_of({{0, 0}, {0, 5}, {5, 0}});
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0], (Edge{0, 5, 0, 0}));
  // One point: no edge.
  EXPECT_TRUE(tree_of({{1, 1}}).empty());
  EXPECT_TRUE(tree_of({}).empty());
}

// Uses its own init call, so it stays outside the fixture.
TEST(YmstData, DataWordsTravelWithTheEdgesAndTheListGrows) {
  Ymst_init_with_data(0);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Ymst_addpt_data(i * 2.0, 0, 100 + i), 100 + i);
  EXPECT_EQ(Ymst_count(), 50);
  double x1, y1, x2, y2;
  int d1 = 0, d2 = 0, edges = 0;
  for (int start = 1; Ymst_enumerate_data(&x1, &y1, &x2, &y2, &d1, &d2, start); start = 0) {
    ++edges;
    // Point i lies at x = 2i with word 100 + i, so x = 6 must bring 103.
    EXPECT_EQ(d1, 100 + static_cast<int>(x1 / 2));
    EXPECT_EQ(d2, 100 + static_cast<int>(x2 / 2));
    EXPECT_EQ(std::fabs(x1 - x2), 2.0);
  }
  EXPECT_EQ(edges, 49);
  Ymst_free();
}

}  // namespace
