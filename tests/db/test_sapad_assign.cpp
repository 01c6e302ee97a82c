// The linear assignment behind pad spacing against an independent optimum:
// scipy's linear_sum_assignment, run as a child.
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "sapad_testkit.h"
#include "testsupport.h"
#include "yassign.h"
#include "ymalloc.h"

namespace {

using padtest::Ring;

// The least total cost of a rows x columns matrix by scipy; NaN when
// python3 with scipy is not there.
double scipy_optimum(const std::vector<std::vector<double>> &m) {
  ztest::TempDir dir;
  const std::string file = dir.file("m.txt");
  {
    std::ofstream out(file);
    out.precision(17);
    for (const auto &row : m) {
      for (double v : row) out << v << ' ';
      out << '\n';
    }
  }
  const std::string script =
      "import sys, numpy\n"
      "from scipy.optimize import linear_sum_assignment\n"
      "m = numpy.loadtxt(sys.argv[1], ndmin=2)\n"
      "r, c = linear_sum_assignment(m)\n"
      "print(repr(float(m[r, c].sum())))\n";
  for (const char *python : {"/usr/bin/python3", "python3"}) {
    ztest::RunResult r = ztest::run({python, "-c", script, file});
    if (r.status == 0) return std::stod(r.out);
  }
  return NAN;
}

TEST(PadAssignment, RandomMatricesMatchScipy) {
  std::mt19937 random(12345);
  for (int trial = 0; trial < 12; ++trial) {
    const int rows = 1 + trial * 3, columns = rows + trial % 4 * 5;
    std::uniform_real_distribution<double> cost(0, trial % 2 ? 1000 : 10);
    std::vector<std::vector<double>> m(rows, std::vector<double>(columns));
    double **a = Yassign_init(rows, columns);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < columns; ++j) a[i + 1][j + 1] = m[i][j] = std::round(cost(random));
    double total = -1;
    int *col = Yassign(a, rows, columns, &total);
    ASSERT_NE(col, nullptr);
    double sum = 0;
    for (int i = 1; i <= rows; ++i) sum += a[i][col[i]];
    Yvector_free(col, 1, sizeof(int));
    Yassign_free(a, rows, columns);
    const double best = scipy_optimum(m);
    if (std::isnan(best)) GTEST_SKIP() << "python3 with scipy is not installed";
    EXPECT_DOUBLE_EQ(sum, total) << trial;
    EXPECT_NEAR(total, best, 1e-6) << rows << "x" << columns;
  }
}

// Pads of one side spaced by the linear assignment: on this ring the slots
// between the first and the last pad hold an optimum over every slot (the
// assignment looks at those only; pads drawn in other places may miss it).
TEST_F(Ring, PadSlotsMatchScipy) {
  SApad_method("variable");
  SApad_modeG |= SAPAD_OPTIMAL_SLOTS;
  SApad_grid_init(10, 0, 10, 0);
  std::mt19937 random(99);
  std::uniform_int_distribution<int> x(0, 1000), y(0, 300);
  for (int k = 0; k < 16; ++k) {
    // y first, then x, whatever order the compiler gives a call's arguments.
    int py = y(random), px = x(random);
    connect(pad("a" + std::to_string(10 + k), "B"), px, py);
  }
  std::string out = ztest::captured([&] { ASSERT_EQ(place(), 0); });
  EXPECT_EQ(heard(), " pad placement linear assignment divide-and-conquer subdivisions:1\n");
  EXPECT_EQ(out.find_first_not_of(".\n"), std::string::npos) << out;
  std::vector<double> slots;
  for (double s = -180; s + 20 <= 1200; s += 50) slots.push_back(s);
  std::vector<std::vector<double>> m;
  double total = 0;
  for (YPAD *p : pads_) {
    auto &row = m.emplace_back();
    for (double s : slots) row.push_back(SApad_cost_at(p, SAPAD_BOTTOM, s, 0));
    EXPECT_NE(std::find(slots.begin(), slots.end(), p->inst->x), slots.end()) << p->inst->x;
    total += SApad_cost_at(p, SAPAD_BOTTOM, p->inst->x, 0);
  }
  const double best = scipy_optimum(m);
  if (std::isnan(best)) GTEST_SKIP() << "python3 with scipy is not installed";
  EXPECT_NEAR(total, best, 1e-6);
}

}  // namespace
