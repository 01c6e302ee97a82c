// The pins x slots assignment: its total against the least total over every
// injection on small sides, and against scipy's linear_sum_assignment on the
// cases of tests/tools/assign_cases.py (distance and random costs, square,
// far more slots than pins, ties, the uniform penalty of non-candidate slots).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <sstream>

#include "pins.h"
#include "testsupport.h"
#include "ymalloc.h"

namespace test_slot_assign {

namespace {

struct Case {
  std::string name;
  SlotProblem problem;
  std::vector<std::vector<double>> cost;  // 1-based both ways
  double optimum = 0;
};

void use_matrix(Case &c) {
  c.problem.cost = [&c](int i, int j) { return c.cost[static_cast<size_t>(i)][static_cast<size_t>(j)]; };
}

// Pins along a line against slots in spans: cost = distance to the pin's
// range, plus the penalty outside its nearest span, plus `noise`.
Case geometric(int n, int m, unsigned seed, double noise) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<> unit(0, 1);
  Case c;
  SlotProblem &p = c.problem;
  p.npins = n, p.nslots = m;
  p.slot_x.assign(static_cast<size_t>(m) + 1, 0);
  p.penalty.assign(static_cast<size_t>(m) + 1, 10.0 * m);
  double x = 0;
  for (int j = 1; j <= m; j++) p.slot_x[static_cast<size_t>(j)] = x += 2 + 18 * unit(gen);
  std::vector<std::pair<int, int>> spans;
  for (int j = 1; j <= m; j += 3) spans.emplace_back(j, std::min(m, j + 2));
  p.pin_lo.assign(static_cast<size_t>(n) + 1, 0);
  p.pin_hi.assign(static_cast<size_t>(n) + 1, 0);
  p.cand.assign(static_cast<size_t>(n) + 1, {});
  c.cost.assign(static_cast<size_t>(n) + 1, std::vector<double>(static_cast<size_t>(m) + 1));
  for (int i = 1; i <= n; i++) {
    auto si = static_cast<size_t>(i);
    double lo = x * unit(gen), hi = lo + 15 * unit(gen);
    p.pin_lo[si] = lo, p.pin_hi[si] = hi;
    auto near = *std::min_element(spans.begin(), spans.end(), [&](auto a, auto b) {
      return std::fabs(p.slot_x[static_cast<size_t>(a.first)] - lo) < std::fabs(p.slot_x[static_cast<size_t>(b.first)] - lo);
    });
    p.cand[si] = {near};
    for (int j = 1; j <= m; j++) {
      double sx = p.slot_x[static_cast<size_t>(j)];
      double d = sx < lo ? lo - sx : (sx > hi ? sx - hi : 0);
      bool in = j >= near.first && j <= near.second;
      c.cost[si][static_cast<size_t>(j)] = d + (in ? 0 : p.penalty[static_cast<size_t>(j)]) + noise * unit(gen);
    }
  }
  return c;
}

// The least total over every injection of the pins into the slots: pin i
// takes each slot still free in turn, the total adding up pin by pin.
double brute_force(const Case &c) {
  const int n = c.problem.npins, m = c.problem.nslots;
  std::vector<char> used(static_cast<size_t>(m) + 1, 0);
  double best = std::numeric_limits<double>::infinity();
  std::function<void(int, double)> place = [&](int i, double total) {
    if (i > n) {
      best = std::min(best, total);
      return;
    }
    for (int j = 1; j <= m; j++) {
      if (used[static_cast<size_t>(j)]) continue;
      used[static_cast<size_t>(j)] = 1;
      place(i + 1, total + c.cost[static_cast<size_t>(i)][static_cast<size_t>(j)]);
      used[static_cast<size_t>(j)] = 0;
    }
  };
  place(1, 0);
  return best;
}

// Solves and checks that the slots are distinct and add up to the total.
double solve(Case &c) {
  use_matrix(c);
  double total = -1;
  int *slots = assign_pin_slots(c.problem, &total);
  EXPECT_NE(slots, nullptr) << c.name;
  if (!slots) return -1;
  std::set<int> used;
  double sum = 0;
  for (int i = 1; i <= c.problem.npins; i++) {
    EXPECT_TRUE(slots[i] >= 1 && slots[i] <= c.problem.nslots) << c.name;
    used.insert(slots[i]);
    sum += c.cost[static_cast<size_t>(i)][static_cast<size_t>(slots[i])];
  }
  EXPECT_EQ(static_cast<int>(used.size()), c.problem.npins) << c.name;
  EXPECT_NEAR(sum, total, 1e-9 * (1 + std::fabs(total))) << c.name;
  Yvector_free(slots, 1, sizeof(int));
  return total;
}

TEST(SlotAssign, TotalIsTheLeastOverEveryInjection) {
  struct Row {
    int pins, slots;
    double noise;
  } rows[] = {{1, 1, 0}, {1, 9, 0}, {3, 3, 0}, {4, 9, 0}, {5, 7, 50}, {6, 9, 0}, {7, 7, 0}, {7, 9, 0}, {7, 9, 200}};
  unsigned seed = 1;
  for (const Row &r : rows)
    for (int k = 0; k < 4; k++) {
      Case c = geometric(r.pins, r.slots, seed++, r.noise);
      EXPECT_NEAR(solve(c), brute_force(c), 1e-9) << r.pins << "x" << r.slots << " seed " << seed - 1;
    }
}

// Pins far more than one block, where a pin's best slot lies behind the cut
// of its block: the blocks must be joined until the optimum is proved.
TEST(SlotAssign, BlocksJoinUntilOptimalOnLongSides) {
  for (unsigned seed : {11u, 12u, 13u}) {
    Case c = geometric(300, 330, seed, 0);
    Case whole = c;
    // The same problem without geometry is one block: plain Yassign.
    std::fill(whole.problem.pin_lo.begin(), whole.problem.pin_lo.end(), 0.0);
    std::fill(whole.problem.pin_hi.begin(), whole.problem.pin_hi.end(), 0.0);
    std::fill(whole.problem.slot_x.begin(), whole.problem.slot_x.end(), 0.0);
    double expect = solve(whole);
    EXPECT_NEAR(solve(c), expect, 1e-9 * expect) << seed;
  }
}

std::vector<Case> read_cases(const std::string &path) {
  std::ifstream in(path);
  std::vector<Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "case") {
      cases.emplace_back();
      Case &c = cases.back();
      words >> c.name >> c.problem.npins >> c.problem.nslots >> c.optimum;
      c.problem.slot_x.assign(1, 0);
      c.problem.penalty.assign(1, 0);
      c.problem.pin_lo.assign(1, 0);
      c.problem.pin_hi.assign(1, 0);
      c.problem.cand.assign(1, {});
      c.cost.assign(1, {});
      continue;
    }
    Case &c = cases.back();
    double v;
    if (tag == "x") {
      while (words >> v) c.problem.slot_x.push_back(v);
    } else if (tag == "penalty") {
      while (words >> v) c.problem.penalty.push_back(v);
    } else if (tag == "pin") {
      double lo, hi;
      int k;
      words >> lo >> hi >> k;
      c.problem.pin_lo.push_back(lo), c.problem.pin_hi.push_back(hi);
      c.problem.cand.emplace_back();
      for (int r = 0, a, b; r < k && words >> a >> b; r++) c.problem.cand.back().emplace_back(a, b);
    } else if (tag == "row") {
      c.cost.emplace_back(1, 0.0);
      while (words >> v) c.cost.back().push_back(v);
    }
  }
  return cases;
}

TEST(SlotAssign, TotalEqualsScipyLinearSumAssignment) {
  ztest::TempDir dir;
  std::string out = dir.file("cases.txt");
  ztest::RunResult made =
      ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/assign_cases.py", out});
  ASSERT_EQ(made.status, 0) << made.err;
  std::vector<Case> cases = read_cases(out);
  ASSERT_EQ(cases.size(), 7u);
  for (Case &c : cases) {
    ASSERT_EQ(static_cast<int>(c.cost.size()) - 1, c.problem.npins) << c.name;
    ASSERT_EQ(static_cast<int>(c.problem.slot_x.size()) - 1, c.problem.nslots) << c.name;
    EXPECT_NEAR(solve(c), c.optimum, 1e-9 * std::max(1.0, std::fabs(c.optimum))) << c.name;
  }
}

TEST(SlotAssign, MoreRowsThanSlotsIsRefused) {
  Case c = geometric(3, 3, 5, 0);
  c.problem.nslots = 2;
  double total = -1;
  EXPECT_EQ(assign_pin_slots(c.problem, &total), nullptr);
}

}  // namespace

}  // namespace test_slot_assign
