// Path values, the timing cost and the incremental evaluation of moves.
#include <random>

#include "satime_timing_testkit.h"

namespace {

using tk::bind;

// u1 -n1-> u2 -n2-> u3 -n3-> u4 -n4-> u5 -n5-> u6, and x1 alone on n6 (one pin).
void chain() {
  tk::library();
  const char *names[] = {"u1", "u2", "u3", "u4", "u5", "u6"};
  for (const char *n : names) tk::inst(n, "BUF");
  tk::inst("x1", "BUF");
  // Net n1 gets u1.Z and u2.A, n2 gets u2.Z and u3.A, and so on, so net number and chain position
  // agree.
  for (int i = 1; i <= 5; ++i) {
    const std::string net = "n" + std::to_string(i);
    bind(names[i - 1], "Z", net.c_str());
    bind(names[i], "A", net.c_str());
  }
  bind("x1", "A", "n6");
}

SAPATH *net_path(std::initializer_list<const char *> nets, double lower, double upper, int kind) {
  SAtime_start_path();
  for (const char *n : nets) SAtime_add_net_to_path(n);
  return SAtime_end_path(lower, upper, 1, kind, 0);
}

// Sets the current lengths of a net directly, by its index. The nets must exist already, so
// chain() comes first.
void lengths(int net, double x, double y) {
  SANETTIME *t = SAtime_net_time(net);
  t->xlen = x;
  t->ylen = y;
}

class Cost : public tk::InTempDir {};

TEST_F(Cost, ExcessCountsOnlyBeyondTheBounds) {
  chain();
  net_path({"n1"}, 5, 10, SAPATH_LENGTH);
  SAtime_initialize();
  ASSERT_EQ(SAnumpathsG, 1);
  // The value is x + y against bounds 5 to 10: 5+5 sits on the upper bound and costs 0, 6+5 is 1
  // above, 2+2 is 1 below, 20+0 is 10 above.
  const struct {
    double x, y, cost;
  } cases[] = {{5, 5, 0}, {6, 5, 1}, {2, 2, 1}, {20, 0, 10}};
  for (const auto &c : cases) {
    lengths(1, c.x, c.y);
    SAtime_compute();
    EXPECT_FLOAT_EQ(SAtimingcostG, c.cost) << c.x << "+" << c.y;
  }
}

TEST_F(Cost, TheBudgetTakesPathsUntilTheElementsExceedIt) {
  chain();  // 6 nets: budget 0 means 6 elements
  lengths(1, 50, 0);
  lengths(2, 40, 0);
  lengths(3, 30, 0);
  net_path({"n3", "n4", "n5"}, 0, 10, SAPATH_LENGTH);  // excess 20, third
  net_path({"n1", "n2"}, 0, 10, SAPATH_LENGTH);        // excess 80, first
  net_path({"n2", "n3", "n4"}, 0, 10, SAPATH_LENGTH);  // excess 60, second
  net_path({"n5"}, 0, 10, SAPATH_LENGTH);              // slack 10, last
  SAtime_prune(0);
  SAtime_initialize();
  // 2 + 3 = 5 elements before the third path: it is taken although it crosses 6.
  ASSERT_EQ(SAnumpathsG, 3);
  // The array starts at 1 and is ordered by excess, not by filing: n1+n2 = 50+40, n2+n3+n4 =
  // 40+30+0, n3+n4+n5 = 30+0+0.
  EXPECT_EQ(SApatharrayG[1]->value, 90);
  EXPECT_EQ(SApatharrayG[2]->value, 70);
  EXPECT_EQ(SApatharrayG[3]->value, 30);
  EXPECT_EQ(SApatharrayG[4], nullptr);
  // The path lists of nets and instances hold the array positions.
  EXPECT_EQ(SAtime_net_time(2)->paths, (std::vector<int>{1, 2}));
  ASSERT_NE(SAtime_inst_paths(tk::D().insts["u3"]), nullptr);
  // u3 touches n2 (paths 1 and 2) and n3 (paths 2 and 3); the merged list names path 2 once.
  EXPECT_EQ(*SAtime_inst_paths(tk::D().insts["u3"]), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(SAtime_inst_paths(tk::D().insts["x1"]), nullptr);
  EXPECT_EQ(SAtime_calc_incr(tk::D().insts["x1"]), 0) << "an instance without paths";
  EXPECT_EQ(SAtime_dprint_error(), 0);
}

TEST_F(Cost, IncrementalCostMatchesTheFullComputationOverRandomMoves) {
  chain();
  // Classes 1 and 2 must keep 5 apart: a two-net path between n1 and n4.
  SAtime_set_netname("n1");
  // The class goes to the net named just before, so each name and class call must stay paired.
  SAtime_net_class(1);
  SAtime_set_netname("n4");
  SAtime_net_class(2);
  SAtime_crosstalk(1, 2, 5, 1);
  net_path({"n1", "n2"}, 5, 30, SAPATH_LENGTH);
  net_path({"n2", "n3", "n4"}, 0, 25, SAPATH_RISE);
  net_path({"n5", "n3"}, 10, 40, SAPATH_FALL);
  SAtime_start_path();  // pin pairs: the drive resistances weigh the elements
  SAtime_add_pp_to_path("u4", "Z", "u5", "A");
  SAtime_add_pp_to_path("u3", "Z", "u4", "A");
  SAtime_end_path(0, 20, 1, SAPATH_WORST, 0);
  SAtime_init_structures("moves");
  // With unequal weights a mix-up of x and y changes the path values; equal weights would hide it.
  SAhorizontal_path_weightG = 1.5;
  SAvertical_path_weightG = 0.5;
  std::mt19937 rng(3);
  auto len = [&] { return static_cast<double>(rng() % 20); };
  for (int n = 1; n <= numnetsG; ++n) {
    SANETTIME *t = SAtime_net_time(n);
    t->xlen = len();
    t->ylen = len();
    // Each upper edge is its lower edge plus a non-negative length, so the box is never inverted.
    t->box[0] = len(), t->box[1] = t->box[0] + len(), t->box[2] = len(), t->box[3] = t->box[2] + len();
  }
  SAtime_initialize();
  // Four paths are filed above; the fifth is the crosstalk path between n1 and n4.
  ASSERT_EQ(SAnumpathsG, 5);
  ASSERT_EQ(SApatharrayG[5]->kind == SAPATH_CROSSTALK || SApatharrayG[1]->kind == SAPATH_CROSSTALK ||
                SApatharrayG[2]->kind == SAPATH_CROSSTALK || SApatharrayG[3]->kind == SAPATH_CROSSTALK ||
                SApatharrayG[4]->kind == SAPATH_CROSSTALK,
            true);
  SAtime_compute();
  // Running total: only accepted moves add to it, and the end of the test compares it with a full
  // computation.
  double cost = SAtimingcostG;
  std::vector<YINST *> insts = tk::D().order;
  for (int move = 0; move < 400; ++move) {
    // A new count empties the net set, so nets of the previous move are no longer members.
    ++SAnet_set_countG;
    const bool pair = move % 3 == 0;
    YINST *a = insts[rng() % insts.size()], *b = insts[rng() % insts.size()];
    for (YINST *i : {a, b}) {
      if (i == b && !pair) break;
      for (YGPIN *p = i->pins; p; p = p->next) {
        // A net shared by both instances, such as n1 for u1 and u2, gets its trial values once.
        if (SAtime_member_net_set(p->net)) continue;
        SAtime_set_add(p->net);
        SANETTIME *t = SAtime_net_time(p->net);
        t->xtrial = len();
        t->ytrial = len();
        t->tbox[0] = len(), t->tbox[1] = t->tbox[0] + len(), t->tbox[2] = len(), t->tbox[3] = t->tbox[2] + len();
      }
    }
    const double change = pair ? SAtime_calc_incr2(a, b) : SAtime_calc_incr(a);
    // A rejected move leaves the current lengths, the path values and the total as they were; its
    // trial values are simply abandoned.
    if (rng() % 2) continue;  // rejected
    // The update must match the calculation just made; the pair form takes no arguments and relies
    // on what that calculation left.
    if (pair)
      SAtime_update2();
    else
      SAtime_update(a);
    cost += change;
    // Only now do trial lengths become current ones, for the nets of this move; the next count
    // would lose track of them.
    for (int n = 1; n <= numnetsG; ++n) {
      if (!SAtime_member_net_set(n)) continue;
      SANETTIME *t = SAtime_net_time(n);
      t->xlen = t->xtrial;
      t->ylen = t->ytrial;
      std::copy(t->tbox, t->tbox + 4, t->box);
    }
  }
  ++SAnet_set_countG;  // no move pending
  EXPECT_EQ(SAtime_dcalc_full(cost), 1);
  // Checked path by path as well, since errors in single values could cancel in the total.
  for (int i = 1; i <= SAnumpathsG; ++i) EXPECT_EQ(SAtime_dcalc_time(i, SApatharrayG[i]->value), 1) << i;
  SAtime_compute();
  EXPECT_NEAR(SAtimingcostG, cost, 1e-3);
}

}  // namespace
