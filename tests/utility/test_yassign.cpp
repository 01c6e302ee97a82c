#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "yassign.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// The least total over every choice of distinct columns, by enumeration.
double brute_force(double **m, int rows, int columns) {
  std::vector<int> cols(columns);
  std::iota(cols.begin(), cols.end(), 1);
  double best = std::numeric_limits<double>::infinity();
  // Every ordered choice of `rows` columns appears as a prefix of some permutation.
  do {
    double total = 0;
    for (int i = 1; i <= rows; i++) total += m[i][cols[i - 1]];
    best = std::min(best, total);
  } while (std::next_permutation(cols.begin(), cols.end()));
  return best;
}

TEST(Assign, OptimalAgainstBruteForceIncludingRectangularAndTies) {
  struct Case {
    int rows, columns;
    int value_range;  // costs are integers 0..range-1 (small ranges make many ties); 0: reals
    unsigned seed;
  } cases[] = {
      {1, 1, 0, 1}, {1, 6, 0, 2}, {3, 3, 0, 3}, {5, 5, 0, 4}, {4, 7, 0, 5}, {6, 7, 0, 6},
      {5, 5, 2, 7}, {4, 6, 3, 8}, {6, 6, 1, 9}, {3, 7, 4, 10}, {7, 7, 5, 11},
  };
  for (const Case &c : cases) {
    std::mt19937 gen(c.seed);
    for (int trial = 0; trial < 20; trial++) {
      SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << " seed " << c.seed << " trial " << trial);
      double **m = Yassign_init(c.rows, c.columns);
      ASSERT_NE(m, nullptr);
      for (int i = 1; i <= c.rows; i++)
        for (int j = 1; j <= c.columns; j++)
          m[i][j] = c.value_range ? double(gen() % c.value_range) : std::uniform_real_distribution<>(-50, 50)(gen);
      double total = -1;
      int *col = Yassign(m, c.rows, c.columns, &total);
      ASSERT_NE(col, nullptr);
      std::set<int> seen;
      double sum = 0;
      for (int i = 1; i <= c.rows; i++) {
        ASSERT_GE(col[i], 1);
        ASSERT_LE(col[i], c.columns);
        seen.insert(col[i]);
        sum += m[i][col[i]];
      }
      EXPECT_EQ(seen.size(), size_t(c.rows));  // all distinct
      EXPECT_NEAR(sum, brute_force(m, c.rows, c.columns), 1e-9);
      EXPECT_DOUBLE_EQ(total, sum);
      Yvector_free(col, 1, sizeof(int));
      Yassign_free(m, c.rows, c.columns);
    }
  }
}

// Among equal optima the answer is fixed: each search takes the nearest
// column, the lowest of equals, so callers get the same assignment from
// run to run and from version to version (the 7 x 9 case is one where
// scipy's solver, which prefers a free column, answers differently).
TEST(Assign, EqualOptimaResolveToTheLowestColumnsAsSearched) {
  struct Case {
    std::vector<std::vector<double>> costs;
    std::vector<int> expected;
  } cases[] = {
      {{{1, 0, 1, 2, 3, 4}, {3, 2, 1, 0, 1, 2}, {5, 4, 3, 2, 1, 0}, {9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9},
        {9, 9, 9, 9, 9, 9}},
       {2, 4, 6, 1, 3, 5}},
      {{{0, 1, 1, 0, 0, 1, 0, 1, 0},
        {1, 0, 1, 1, 1, 1, 1, 1, 1},
        {0, 0, 0, 0, 1, 1, 1, 0, 0},
        {0, 1, 1, 1, 0, 0, 1, 0, 0},
        {1, 1, 1, 0, 0, 0, 0, 1, 1},
        {1, 1, 0, 0, 0, 0, 0, 0, 0},
        {0, 1, 1, 1, 1, 1, 0, 0, 0}},
       {4, 2, 3, 1, 5, 6, 7}},
  };
  for (const Case &c : cases) {
    const int rows = int(c.costs.size()), columns = int(c.costs[0].size());
    double **m = Yassign_init(rows, columns);
    for (int i = 1; i <= rows; i++)
      for (int j = 1; j <= columns; j++) m[i][j] = c.costs[i - 1][j - 1];
    int *col = Yassign(m, rows, columns);
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(std::vector<int>(col + 1, col + rows + 1), c.expected) << rows << " x " << columns;
    Yvector_free(col, 1, sizeof(int));
    Yassign_free(m, rows, columns);
  }
}

TEST(Assign, MatrixIsZeroedOneBasedAndUnchangedBySolving) {
  double **m = Yassign_init(3, 4);
  for (int i = 1; i <= 3; i++)
    for (int j = 1; j <= 4; j++) EXPECT_EQ(m[i][j], 0.0);
  // A matrix whose only cheap choice per row is known: row i -> column 5 - i.
  for (int i = 1; i <= 3; i++)
    for (int j = 1; j <= 4; j++) m[i][j] = (j == 5 - i) ? 1.0 : 2147483647.0;
  int *col = Yassign(m, 3, 4);
  ASSERT_NE(col, nullptr);
  EXPECT_EQ(col[1], 4);
  EXPECT_EQ(col[2], 3);
  EXPECT_EQ(col[3], 2);
  EXPECT_EQ(m[2][3], 1.0);
  EXPECT_EQ(m[2][1], 2147483647.0);
  Yvector_free(col, 1, sizeof(int));
  Yassign_free(m, 3, 4);
}

TEST(Assign, BadInputIsReportedNotSolved) {
  const int errors = Ymessage_get_errorcount();
  EXPECT_EQ(Yassign_init(0, 3), nullptr);
  EXPECT_EQ(Yassign_init(3, -1), nullptr);
  double **m = Yassign_init(3, 2);
  EXPECT_EQ(Yassign(m, 3, 2), nullptr);  // more rows than columns
  Yassign_free(m, 3, 2);
  EXPECT_EQ(Yassign(nullptr, 1, 1), nullptr);
  Yassign_free(nullptr, 1, 1);  // nothing happens

  struct Case {
    double bad;
  } cases[] = {{std::nan("")}, {std::numeric_limits<double>::infinity()}};
  for (const Case &c : cases) {
    m = Yassign_init(2, 2);
    m[2][1] = c.bad;
    EXPECT_EQ(Yassign(m, 2, 2), nullptr);
    Yassign_free(m, 2, 2);
  }
  // Finite costs whose differences overflow: the optimum or a message, never a hang.
  m = Yassign_init(2, 2);
  m[1][1] = 1.7e308;
  m[1][2] = -1.7e308;
  m[2][1] = -1.7e308;
  m[2][2] = 1.7e308;
  int *col = Yassign(m, 2, 2);
  if (col) {
    EXPECT_EQ(col[1], 2);
    EXPECT_EQ(col[2], 1);
    Yvector_free(col, 1, sizeof(int));
  }
  Yassign_free(m, 2, 2);
  EXPECT_GE(Ymessage_get_errorcount() - errors, 6);
}

TEST(Assign, PotentialsProveTheOptimum) {
  std::mt19937 gen(3);
  for (auto [rows, columns] : {std::pair{1, 1}, {4, 4}, {5, 9}, {30, 70}}) {
    double **m = Yassign_init(rows, columns);
    for (int i = 1; i <= rows; i++)
      for (int j = 1; j <= columns; j++) m[i][j] = std::uniform_int_distribution<>(0, 20)(gen);
    std::vector<double> u(rows + 1), v(columns + 1);
    double total = 0;
    int *col = Yassign(m, rows, columns, &total, u.data(), v.data());
    ASSERT_NE(col, nullptr);
    std::vector<char> used(columns + 1, 0);
    double dual = 0;
    for (int i = 1; i <= rows; i++) used[col[i]] = 1, dual += u[i];
    for (int j = 1; j <= columns; j++) {
      dual += v[j];
      EXPECT_LE(v[j], 0.0);
      if (!used[j]) EXPECT_EQ(v[j], 0.0);
    }
    for (int i = 1; i <= rows; i++) {
      EXPECT_NEAR(m[i][col[i]] - u[i] - v[col[i]], 0.0, 1e-9);
      for (int j = 1; j <= columns; j++) EXPECT_GE(m[i][j] - u[i] - v[j], -1e-9);
    }
    EXPECT_NEAR(dual, total, 1e-9 * (1 + total));
    Yvector_free(col, 1, sizeof(int));
    Yassign_free(m, rows, columns);
  }
}

}  // namespace
