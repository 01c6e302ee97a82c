#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "solver.h"
#include "testsupport.h"

namespace {

// A design space: per block the option values, a running sum
// (sum = previous sum + value), and optionally the condition that each value
// exceeds the previous block's.
struct Space {
  std::vector<std::vector<int>> values;
  bool increasing;
};

// Every complete combination the conditions allow, as its running sum.
std::vector<float> brute_force(const Space &space) {
  std::vector<float> sums;
  std::function<void(size_t, int, float)> walk = [&](size_t b, int prev, float sum) {
    if (b == space.values.size()) {
      sums.push_back(sum);
      return;
    }
    for (int v : space.values[b])
      if (!space.increasing || b == 0 || v > prev) walk(b + 1, v, sum + v);
  };
  walk(0, 0, 0);
  return sums;
}

// Builds the space; keep_last > 0 puts a keep filter of that count on the
// last block (larger or smaller sums better).
ESOLVE *build(const Space &space, int keep_last, int larger) {
  ESOLVE *es = es_init();
  for (size_t b = 0; b < space.values.size(); ++b) {
    const std::string name = "b" + std::to_string(b);
    const std::string prev = "b" + std::to_string(b - 1);
    es_new_block(es, name.c_str());
    es_new_var(es, 0, "v");
    es_new_var(es, 0, "sum");
    for (size_t o = 0; o < space.values[b].size(); ++o) {
      es_new_opt(es, ("o" + std::to_string(o)).c_str(), nullptr);
      es_new_def(es, "v", es_mk_expr_i(es, space.values[b][o]));
      ES_EXPR *sum = es_mk_expr_vn(es, "this", "v");
      if (b > 0) sum = es_mk_expr_op(es, ES_ADD, es_mk_expr_vn(es, prev.c_str(), "sum"), sum);
      es_new_def(es, "sum", sum);
      if (space.increasing && b > 0)
        es_new_statement(
            es, es_mk_expr_op(es, ES_GT, es_mk_expr_vn(es, "this", "v"), es_mk_expr_vn(es, prev.c_str(), "v")), 1);
    }
    if (keep_last && b + 1 == space.values.size()) es_new_keep(es, keep_last, es_mk_expr_vn(es, "this", "sum"), larger);
  }
  return es;
}

std::vector<float> sums_of(ES_SOLUTION *list) {
  std::vector<float> out;
  for (ES_SOLUTION *s = list; s; s = s->next) out.push_back(s->values[1]);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Esolve, BlockByBlockMatchesBruteForce) {
  struct Case {
    const char *what;
    Space space;
    int keep, larger;
  };
  const Case cases[] = {
      {"all combinations", {{{1, 2}, {3, 5, 7}, {0, 4}}, false}, 0, 0},
      {"increasing only", {{{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}, true}, 0, 0},
      {"best one, smaller", {{{5, 1, 3}, {2, 9, 4}, {7, 6}}, false}, 1, 0},
      {"best three, larger", {{{5, 1, 3}, {2, 9, 4}, {7, 6}, {1, 8}}, false}, 3, 1},
      {"best two under a condition", {{{4, 1, 6}, {2, 5, 7, 3}, {8, 1, 6}}, true}, 2, 0},
      {"nothing feasible", {{{5, 6}, {1, 2}}, true}, 0, 0},
      {"one block", {{{3, 1, 2}}, false}, 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> expected = brute_force(c.space);
    std::sort(expected.begin(), expected.end());
    if (c.keep) {
      if (c.larger) std::reverse(expected.begin(), expected.end());
      expected.resize(std::min<size_t>(expected.size(), c.keep));
      std::sort(expected.begin(), expected.end());
    }
    ESOLVE *es = build(c.space, c.keep, c.larger);
    std::string out = ztest::captured([&] { fflush(stdout); es_solve(es); fflush(stdout); });
    EXPECT_EQ(sums_of(es->last_block->solutions), expected);
    EXPECT_EQ(es->last_block->numsolutions, static_cast<int>(expected.size()));
    EXPECT_NE(out.find("Solving block 0:b0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  Keep " + std::to_string(expected.size()) + " solutions\n"), std::string::npos) << out;
    es_free(es);
  }
}

TEST(Esolve, KeepFilterOfOneEndsWithAMinimalSolutionAndItsChain) {
  const Space space{{{4, 2, 9}, {3, 1}, {5, 8, 6}}, false};
  ESOLVE *es = build(space, 1, 0);
  ES_SOLUTION *best = nullptr;
  ztest::captured([&] { best = es_solve(es); fflush(stdout); });
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->next, nullptr);
  EXPECT_FLOAT_EQ(es_query(best, "b2", "sum"), 2 + 1 + 5);
  EXPECT_FLOAT_EQ(es_query(best, "b0", "v"), 2);
  EXPECT_FLOAT_EQ(es_query(best, "b1", "v"), 1);
  EXPECT_FLOAT_EQ(es_query(best, "b1", "nothing"), -1);
  EXPECT_FLOAT_EQ(es_query(best, "b9", "v"), -1);
  int missing = 0;
  EXPECT_FLOAT_EQ(es_get_solution_var(best, es->blocks, "v", &missing), 2);
  EXPECT_EQ(missing, 0);
  es_get_solution_var(best, es->blocks, "w", &missing);
  EXPECT_EQ(missing, 1);
  std::string printed = ztest::captured([&] { es_print_solution(best); fflush(stdout); });
  EXPECT_EQ(printed,
            "SOLUTION:\n"
            "  b0:o1\t      v:2.0000e+00     sum:2.0000e+00 \n"
            "  b1:o1\t      v:1.0000e+00     sum:3.0000e+00 \n"
            "  b2:o0\t      v:5.0000e+00     sum:8.0000e+00 \n");
  es_free(es);
}

// Pareto: per cell of the bins over v (3 bins) the solution of least sum.
TEST(Esolve, ParetoKeepsTheBestOfEachCell) {
  struct Case {
    std::vector<int> first, second;
    int bins;
  };
  const Case cases[] = {
      {{1, 2, 3}, {10, 20, 30, 40}, 3},
      {{5, 5}, {7, 7, 7}, 4},  // all values equal: one bin
      {{0, 9}, {1, 2, 3, 4, 5, 6}, 2},
  };
  for (const Case &c : cases) {
    ESOLVE *es = es_init();
    es_new_block(es, "a");
    es_new_var(es, 0, "v");
    for (int v : c.first) {
      es_new_opt(es, "o", nullptr);
      es_new_def(es, "v", es_mk_expr_i(es, v));
    }
    es_new_block(es, "b");
    es_new_var(es, 0, "v");
    es_new_var(es, 0, "sum");
    for (int v : c.second) {
      es_new_opt(es, "o", nullptr);
      es_new_def(es, "v", es_mk_expr_i(es, v));
      es_new_def(es, "sum", es_mk_expr_op(es, ES_ADD, es_mk_expr_vn(es, "this", "v"), es_mk_expr_vn(es, "a", "v")));
    }
    es_new_pareto(es, es_new_par(es, c.bins, es_mk_expr_vn(es, "this", "v"), nullptr), es_mk_expr_vn(es, "this", "sum"),
                  0);
    std::string out = ztest::captured([&] { es_solve(es); fflush(stdout); });
    EXPECT_NE(out.find("Doing a pareto filter!\n"), std::string::npos);
    // Brute force: bins of v over every (a, b) combination.
    std::vector<std::pair<int, int>> all;
    for (int a : c.first)
      for (int b : c.second) all.emplace_back(b, a + b);
    const int lo = std::min_element(all.begin(), all.end())->first;
    const int hi = std::max_element(all.begin(), all.end())->first;
    std::map<int, int> best;
    for (auto [v, sum] : all) {
      int bin = hi > lo ? static_cast<int>(std::floor(c.bins * double(v - lo) / (hi - lo))) : 0;
      bin = std::clamp(bin, 0, c.bins - 1);
      auto [at, fresh] = best.emplace(bin, sum);
      if (!fresh) at->second = std::min(at->second, sum);
    }
    std::vector<float> expected;
    for (auto [bin, sum] : best) expected.push_back(sum);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sums_of(es->last_block->solutions), expected);
    es_free(es);
  }
}

// One block whose option looks up x in a table; rejected outside it.
TEST(Esolve, TableLookupInterpolatesAndRejectsOutOfRange) {
  const float breaks1[] = {0, 10, 20}, breaks2[] = {0, 1};
  const float *breaks[] = {breaks1, breaks2};
  const int counts[] = {3, 2};
  const float values[] = {0, 1, 10, 11, 20, 30};  // row-major: (x, y)
  struct Case {
    float x, y;
    bool accepted;
    float value;
  };
  const Case cases[] = {
      {5, 0, true, 5},      {15, 1, true, 20.5}, {20, 1, true, 30},  // the last breakpoint is inside
      {10, 0.5, true, 10.5}, {20.5, 0, false, 0}, {-1, 0, false, 0}, {0, 2, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x);
    ESOLVE *es = es_init();
    es_tab_register(es, "t", 2, counts, breaks, values);
    es_new_block(es, "b");
    es_new_var(es, 0, "r");
    es_new_opt(es, "o", nullptr);
    es_new_def(es, "r",
               es_mk_expr_lookup(es, "t", es_make_exprlist(es_mk_expr_f(es, c.x), es_mk_expr_f(es, c.y))));
    ztest::captured([&] { es_solve(es); fflush(stdout); });
    ASSERT_EQ(es->last_block->numsolutions, c.accepted ? 1 : 0);
    if (c.accepted) {
      EXPECT_FLOAT_EQ(es->last_block->solutions->values[0], c.value);
    }
    es_free(es);
  }
}

TEST(Esolve, OperatorsAndConditionals) {
  struct Case {
    int op;
    float l, r, expected;
  };
  const Case cases[] = {
      {ES_ADD, 2, 3, 5}, {ES_SUB, 2, 3, -1}, {ES_MUL, 2, 3, 6},   {ES_DIV, 3, 2, 1.5}, {ES_MOD, 7.9f, 3, 1},
      {ES_MOD, 7, 0, 0}, {ES_GT, 3, 2, 1},   {ES_LT, 3, 2, 0},    {ES_GE, 2, 2, 1},    {ES_LE, 3, 2, 0},
      {ES_EQ, 2, 2, 1},  {ES_NE, 2, 2, 0},   {ES_MAX, -1, 4, 4},  {ES_MIN, -1, 4, -1},
  };
  ESOLVE *es = es_init();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.op);
    EXPECT_FLOAT_EQ(eval_expr(es_mk_expr_op(es, c.op, es_mk_expr_f(es, c.l), es_mk_expr_f(es, c.r)), nullptr),
                    c.expected);
  }
  EXPECT_FLOAT_EQ(eval_expr(_es_new_if(es, es_mk_expr_i(es, 1), es_mk_expr_i(es, 7), es_mk_expr_i(es, 8), 0), nullptr), 7);
  EXPECT_FLOAT_EQ(eval_expr(_es_new_if(es, es_mk_expr_i(es, 0), es_mk_expr_i(es, 7), es_mk_expr_i(es, 8), 0), nullptr), 8);
  EXPECT_FLOAT_EQ(eval_expr(_es_new_if(es, es_mk_expr_i(es, 0), es_mk_expr_i(es, 7), nullptr, 0), nullptr), 0);
  EXPECT_FLOAT_EQ(eval_expr(es_mk_expr_op(es, ES_MINUS_ONE, nullptr, nullptr), nullptr), -1);
  es_free(es);
}

// Construction errors are reported and make the solve answer nothing; the
// program goes on.
TEST(Esolve, ConstructionErrorsFailTheSolve) {
  ESOLVE *es = es_init();
  es_new_block(es, "b");
  es_new_var(es, 0, "x");
  es_new_opt(es, "o", nullptr);
  std::string out = ztest::captured([&] {
    EXPECT_EQ(es_new_def(es, "y", es_mk_expr_i(es, 1)), nullptr);
    EXPECT_EQ(es_mk_expr_lookup(es, "none", nullptr), nullptr);
    EXPECT_EQ(es_new_graph(es, "x", "z", nullptr), nullptr);
    es_mk_expr_vn(es, "q", "x");
    EXPECT_EQ(es_solve(es), nullptr);
    fflush(stdout);
  });
  EXPECT_EQ(out,
            "Did not find variable y for the block\n"
            "NO TABLE none!\n"
            "Could not find variable z\n"
            "Could not find block/variable q.x\n"
            "e->data bn vn = -1 -1\n");
  es_free(es);
}

// The plot is an EPS page that ghostscript renders.
TEST(Esolve, PlotOfTheKeptSolutionsRenders) {
  ztest::TempDir dir;
  const std::string file = dir.file("plot.eps");
  const Space space{{{1, 2, 3}, {4, 6, 5}}, false};
  ESOLVE *es = build(space, 0, 0);
  ES_GRAPHS layout = es_init_graphs();
  EXPECT_STREQ(layout.file, "esolve.eps");
  layout.file = file.c_str();
  std::string out = ztest::captured([&] {
    es_new_graph(es, "v", "sum", &layout);
    es_solve(es);
    fflush(stdout);
  });
  EXPECT_NE(out.find("Graph uses vars 0 and 1\n"), std::string::npos);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 ", 0), 0u) << text.str();
  EXPECT_NE(text.str().find("(Power) show\n"), std::string::npos);
  EXPECT_NE(text.str().find("(4.0e+00) show\n"), std::string::npos);
  ztest::RunResult gs = ztest::run({"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage", file});
  if (gs.status == -1 && !gs.signal) GTEST_SKIP() << "ghostscript is not installed";
  EXPECT_EQ(gs.status, 0) << gs.out << gs.err;
  EXPECT_EQ(gs.err, "");
  es_free(es);
  ES_BLOCK empty{};
  ES_GRAPH graph{0, 1, layout, nullptr};
  out = ztest::captured([&] { es_graphic_solutions(nullptr, &empty, &graph); fflush(stdout); });
  EXPECT_EQ(out, "NO SOLUTIONS!\n");
}

}  // namespace
