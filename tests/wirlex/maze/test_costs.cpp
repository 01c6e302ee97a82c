// The costs of the maze search's nodes: layer costs of runs, limits, bends,
// vias, the rip-up and other path-cost terms, the crossing cost and the
// cost areas, on nodes chained by hand; and the path a stack of such nodes
// gives, its lower via kept in the box the search narrowed it to.
#include <cmath>
#include <string>

#include "maze_nodes.h"

namespace test_costs {

namespace {

using maze_test::Fixture;

class Costs : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    RouterTech *t = router_tech();
    for (int l = 1; l <= t->nrouting; l++) t->wrongway_cost[l] = 2.0, t->layer_cost[l] = 0.0;
    t->direction[1] = YDIR_HORIZONTAL, t->direction[2] = YDIR_VERTICAL, t->direction[3] = YDIR_HORIZONTAL;
    t->top_of_stack_vias = 0;
    bend_costG = 0, via_costG = 10, stack_costG = 0;
  }
  // The path cost of n, or -1 when refused.
  double g_of(EXPAND *n) {
    double g;
    return mz_path_cost(&ctx, n, &g) ? g : -1;
  }
  static double *layer_vector(double value) {
    int n = router_tech()->nrouting;
    double *v = YVECTOR_MALLOC(1, n, double);
    for (int l = 1; l <= n; l++) v[l] = value;
    return v;
  }
};

TEST_F(Costs, LayerCostChargesWrongWayRunsByDirection) {
  struct Case {
    int direction;
    double wrongway, multiplier, pitch, dx, dy, cost;
  } cases[] = {
      {YDIR_VERTICAL, 2, 0, 5, 10, 20, 20},                  // x runs are wrong way
      {YDIR_HORIZONTAL, 2, 0, 5, 10, 20, 40},                // y runs are
      {YDIR_HORIZONTAL | YDIR_MINIMAL, 100, 0, 5, 10, 20, 3000},  // every run
      {0, 2, 0, 5, 10, 20, 60},                              // no direction: every run
      {YDIR_ORTHOGONAL, 2, 0, 5, 10, 20, 0},                 // both ways: none
      {YDIR_VERTICAL, 1.3, 0, 5, 7, 0, 9},                   // rint(9.1)
      {YDIR_VERTICAL, 1.3, 0, 5, 8, 0, 10},                  // rint(10.4)
      {YDIR_VERTICAL, 1.3, 0, 5, 3, 0, 4},                   // rint(3.9)
      {YDIR_VERTICAL, 2, 0.3, 6, 10, 20, 31},                // + rint(0.3 x 36)
      {YDIR_HORIZONTAL, 2, 0.3, 6, 0, 0, 2},                 // the multiplier charges the pitch alone
  };
  RouterTech *t = router_tech();
  for (const Case &c : cases) {
    t->direction[1] = c.direction, t->wrongway_cost[1] = c.wrongway, t->layer_cost[1] = c.multiplier;
    t->pitch[1] = c.pitch;
    EXPECT_EQ(calc_layer_cost(1, c.dx, c.dy), c.cost) << "direction " << c.direction << " run " << c.dx << "," << c.dy;
  }
}

TEST_F(Costs, LimitsMakeRunsUnreachable) {
  RouterTech *t = router_tech();
  double track = t->max_pitch;
  struct Case {
    double path, x, y, dx, dy;
    bool refused;
  } cases[] = {
      {10 * track, -1, -1, 6 * track, 4 * track, false},   // exactly at the limit
      {10 * track, -1, -1, 6 * track, 5 * track, true},
      {-1, -1, -1, 600 * track, 500 * track, false},       // negative: no limit
      {-1, 3 * track, -1, 4 * track, 0, true},
      {-1, 3 * track, -1, 0, 4 * track, false},            // an x limit ignores y runs
      {-1, -1, 3 * track, 0, 4 * track, true},
  };
  for (const Case &c : cases) {
    t->path_limit = layer_vector(c.path), t->x_limit = layer_vector(c.x), t->y_limit = layer_vector(c.y);
    t->path_limit_count = c.path >= 0 ? t->nrouting : 0;
    t->x_limit_count = c.x >= 0 ? t->nrouting : 0;
    t->y_limit_count = c.y >= 0 ? t->nrouting : 0;
    double cost = calc_layer_cost(2, c.dx, c.dy);
    EXPECT_EQ(cost == MAZE_INF, c.refused) << c.path << " " << c.x << " " << c.y << " " << c.dx << " " << c.dy;
    for (double *v : {t->path_limit, t->x_limit, t->y_limit}) YVECTOR_FREE(v, 1);
  }
  // The counts say whether a table is in force at all.
  t->path_limit = layer_vector(0), t->path_limit_count = 0;
  t->x_limit = t->y_limit = nullptr;
  EXPECT_LT(calc_layer_cost(2, 100, 100), MAZE_INF);
  YVECTOR_FREE(t->path_limit, 1);
}

// A path limit of 10 tracks on layer 2 refuses a node whose run on that
// layer, added to what the path ran there before, passes it.
TEST_F(Costs, PathLimitRefusesTheAccumulatedRun) {
  RouterTech *t = router_tech();
  double track = t->max_pitch;
  int n = t->nrouting;
  struct Case {
    double limit, before, run;
    bool refused;
  } cases[] = {
      {10 * track, 8 * track, 1 * track, false},
      {10 * track, 8 * track, 3 * track, true},
      {-1, 800 * track, 300 * track, false},
  };
  for (const Case &c : cases) {
    t->path_limit = layer_vector(c.limit), t->path_limit_count = c.limit >= 0 ? n : 0;
    t->direction[2] = YDIR_VERTICAL;
    EXPAND *p = node(2, DIR_NORTH, {0, 0, 100, 1e6}, nullptr, YRECT{0, 0, 100, 0});
    EXPAND *m = node(2, DIR_NORTH, {0, 1e6, 100, 2e6}, p, YRECT{0, c.run, 100, c.run});
    for (EXPAND *e : {p, m}) e->acc_x = YVECTOR_CALLOC(1, n, double), e->acc_y = YVECTOR_CALLOC(1, n, double);
    p->acc_y[2] = c.before;
    double g = g_of(m);
    EXPECT_EQ(g < 0, c.refused) << c.limit << " " << c.before << " " << c.run;
    if (!c.refused && c.limit >= 0) {
      EXPECT_EQ(m->acc_y[2], c.before + c.run);
    }
    EXPECT_EQ(p->acc_y[2], c.before);  // the parent's stay
    YVECTOR_FREE(t->path_limit, 1);
  }
}

TEST_F(Costs, BendsCountTurnsAndCostOnlyWithABendCost) {
  struct Case {
    int parent, direction;
    bool pin;
    double bend_cost;
    int bends;
    double extra;
  } cases[] = {
      {DIR_EAST, DIR_NORTH, false, 7, 1, 7},
      {DIR_EAST, DIR_EAST, false, 7, 0, 0},
      {DIR_NORTH, DIR_SOUTH, false, 7, 0, 0},  // one orientation
      {DIR_START, DIR_NORTH, false, 7, 0, 0},
      {DIR_EAST, DIR_NORTH, true, 7, 0, 0},    // a pin node
      {DIR_WEST, DIR_SOUTH, false, 0, 1, 0},   // counted, free
  };
  for (const Case &c : cases) {
    bend_costG = c.bend_cost;
    EXPAND *p = node(1, c.parent, {0, 0, 10, 10});
    p->bends = 2;
    EXPAND *m = node(1, c.direction, {0, 10, 10, 20}, p, YRECT{0, 10, 10, 10});
    p->entry = {0, 10, 10, 10};
    if (c.pin) m->flags |= EXP_PIN;
    EXPECT_EQ(g_of(m), c.extra) << c.parent << "->" << c.direction;
    EXPECT_EQ(m->bends, 2 + c.bends) << c.parent << "->" << c.direction;
  }
}

// A via off the straight line of the run that led to it is a bend.
TEST_F(Costs, ViaOffTheRunIsABend) {
  bend_costG = 5;
  router_tech()->wrongway_cost[1] = 0;
  RouterVia via{};
  via.cost = 3;
  for (double vy : {5.0, 50.0}) {
    EXPAND *a = node(1, DIR_START, {0, 0, 20, 10});
    EXPAND *p = node(1, DIR_EAST, {20, 0, 40, 100}, a, YRECT{20, 0, 20, 10});
    EXPAND *m = node(2, DIR_VIA_UP, {30, vy - 1, 32, vy + 1}, p);
    m->via = &via;
    m->via_box = {30, vy - 1, 32, vy + 1};
    double g = g_of(m);
    bool bend = vy > 10;
    EXPECT_EQ(m->bends, bend ? 1 : 0) << vy;
    // The via, the run from the parent's entry to the via box, the bend.
    double run = 10 + (vy - 1 > 10 ? vy - 1 - 10 : 0);
    EXPECT_EQ(g, 3 + run + (bend ? 5 : 0)) << vy;
  }
}

TEST_F(Costs, TopOfStackRuleChargesTheWrongKindOfVia) {
  RouterTech *t = router_tech();
  struct Case {
    bool flagged, top_only, up;
    double extra;
  } cases[] = {
      {true, true, true, 100},  {true, false, true, 0}, {true, false, false, 100},
      {true, true, false, 0},   {false, true, true, 0}, {false, false, false, 0},
  };
  for (const Case &c : cases) {
    t->top_of_stack_vias = c.flagged;
    RouterVia via{};
    via.cost = 4;
    via.lower = 1, via.upper = 2;
    if (c.top_only) via.flags |= RVIA_TOP_OF_STACK;
    EXPAND *p = node(c.up ? 1 : 2, DIR_START, {0, 0, 10, 10});
    EXPAND *m = node(c.up ? 2 : 1, c.up ? DIR_VIA_UP : DIR_VIA_DOWN, {0, 0, 10, 10}, p);
    m->via = &via;
    m->via_box = {2, 2, 4, 4};
    EXPECT_EQ(g_of(m), 4 + c.extra) << c.flagged << c.top_only << c.up;
  }
  // Without a via record the node pays via_costG and no stack rule.
  t->top_of_stack_vias = 1;
  EXPAND *p = node(1, DIR_START, {0, 0, 10, 10});
  EXPAND *m = node(2, DIR_VIA_UP, {0, 0, 10, 10}, p);
  m->via_box = {2, 2, 4, 4};
  EXPECT_EQ(g_of(m), via_costG);
}

TEST_F(Costs, MovedViaPaysItsOffsets) {
  RouterVia via{};
  via.cost = 1;
  EXPAND *p = node(1, DIR_START, {0, 0, 10, 10});
  EXPAND *m = node(2, DIR_VIA_UP, {0, 0, 10, 10}, p);
  m->via = &via;
  m->via_box = {2, 2, 4, 4};
  m->flags |= EXP_VIA_MOVED;
  double offsets[4] = {1, 0, -2.5, 0.5};
  std::copy(offsets, offsets + 4, m->via_offsets);
  EXPECT_EQ(g_of(m), 1 + 4);
  // The via box is the entry box the run is measured to.
  EXPECT_EQ(m->entry.x1, 2);
  EXPECT_EQ(m->entry.x2, 4);
}

TEST_F(Costs, HopOverARipupStripAddsTwoWidthsAndTheDearerOfViaAndBend) {
  RouterTech *t = router_tech();
  t->width[1] = 3, t->width[2] = 5;
  struct Case {
    double via, bend;
    bool by_via;
    double extra;
  } cases[] = {
      {10, 4, false, 2 * 3 + 10},
      {10, 40, false, 2 * 3 + 40},
      {10, 4, true, 10 + 2 * (5 + 3) + 10},  // the via's own cost too
  };
  for (const Case &c : cases) {
    via_costG = c.via, bend_costG = c.bend;
    EXPAND *p = node(c.by_via ? 2 : 1, DIR_START, {0, 0, 10, 10});
    EXPAND *m = node(1, c.by_via ? DIR_VIA_DOWN : DIR_START, {0, 0, 10, 10}, p);
    m->flags |= EXP_HOP;
    m->via_box = m->entry;
    EXPECT_EQ(g_of(m), c.extra) << c.via << " " << c.bend << " " << c.by_via;
  }
}

// A short wrong-way run onto a pin pays its length but no wrong-way cost.
TEST_F(Costs, ShortRunOntoAPinIsNotWrongWay) {
  RouterTech *t = router_tech();
  struct Case {
    double distance, run;
    bool pin;
    double g;
  } cases[] = {
      {50, 20, true, 20},           // exempt
      {50, 60, true, 60 + 2 * 60},  // too long
      {50, 20, false, 20 + 2 * 20},
      {-1, 20, true, 20 + 2 * 20},  // no distance set
  };
  for (const Case &c : cases) {
    t->pin_wrongway_distance = c.distance;
    EXPAND *p = node(1, DIR_NORTH, {0, 0, 10, 100}, nullptr, YRECT{0, 0, 10, 0});
    EXPAND *m = node(1, DIR_NORTH, {0, 100, 10, 200}, p, YRECT{0, c.run, 10, c.run});
    if (c.pin) m->flags |= EXP_PIN;
    EXPECT_EQ(g_of(m), c.g) << c.distance << " " << c.run << " " << c.pin;
  }
}

TEST_F(Costs, RipupCostFunctionsUseIntegerDivisions) {
  struct Case {
    int function;
    double length;
    int successes, failures;
    double area, cost;
  } cases[] = {
      {1, 12, 0, 0, 100, 3 + 10},      // (12 + 5) / 5 is 3
      {1, -30, 0, 0, 100, 5 + 10},     // its magnitude
      {2, 12, 1, 1, 144, 3 + 3},       // 1 / 2 is 0: the floor of 0.25 holds
      {2, 12, 0, 2, 144, 3 + 12},      // 2 / 2 is 1
      {3, 12, 1, 3, 144, 3 + 24},      // q = 4 x 5 / 3 - 4 = 2
      {3, 12, 3, 1, 144, 1},           // q = 4 - 4 x 5 / 3 = -2: not positive
      {0, 12, 0, 0, 144, 3},           // q = 0
      {0, 12, 0, 4, 144, 3 + 8},       // q = 4 x 6 / 2 - 4
      {0, 12, 5, 0, 144, 1},           // q = 4 - 4 x 7 / 2 = -10
      {7, 12, 0, 4, 144, 3 + 8},       // any other function as 0
  };
  for (const Case &c : cases) {
    ripup_cost_functionG = c.function;
    RouterNet net{};
    net.length = c.length, net.successes = c.successes, net.failures = c.failures;
    EXPECT_EQ(mz_ripup_cost(&net, c.area), c.cost) << "function " << c.function << " s " << c.successes << " f "
                                                    << c.failures;
  }
}

// The rip-up cost of a crossed tile comes from the record of the net being
// routed, not from the crossed net's.
TEST_F(Costs, RipupCostUsesTheRoutedNetsRecord) {
  ASSERT_GE(numnetsG, 2);
  ripup_cost_functionG = 1;
  rnet(1)->length = 45;    // (45 + 5) / 5 = 10
  rnet(2)->length = 4500;  // would be 901
  YTILE *tile = paint(1, {0, 0, 30, 30}, TD_METAL, 2);
  EXPAND *p = node(1, DIR_START, {-10, 0, 0, 30});
  EXPAND *m = node(1, DIR_EAST, {0, 0, 30, 30}, p, YRECT{0, 0, 0, 30});
  p->entry = {0, 0, 0, 30};
  m->tile = tile;
  m->flags |= EXP_CLASS_RIPUP;
  EXPECT_EQ(g_of(m), 10 + 30);  // sqrt(900)
  // Under the global cost (its weights 0 here) the rip-up cost is not charged.
  GLOBALROUTE record{};
  global_routeG = &record;
  EXPECT_EQ(g_of(m), 0);
  global_routeG = nullptr;
  // A class-0 node pays nothing.
  m->flags &= ~EXP_CLASS;
  EXPECT_EQ(g_of(m), 0);
}

TEST_F(Costs, RequiredCrossingChargesOtherNetsTilesBelowMetal) {
  RouterTech *t = router_tech();
  t->required_cost = 25;
  struct Case {
    int flags, net;
    double extra;
  } cases[] = {{0x1, 2, 25}, {0x1, 1, 0}, {0x1, 0, 0}, {TD_METAL, 2, 0}};
  for (const Case &c : cases) {
    YTILE *tile = paint(1, {0, 0, 30, 30}, c.flags, c.net);
    EXPAND *p = node(1, DIR_START, {0, 0, 30, 30});
    EXPAND *m = node(1, DIR_EAST, {0, 0, 30, 30}, p);
    m->tile = tile;
    EXPECT_EQ(g_of(m), c.extra) << c.flags << " " << c.net;
  }
}

TEST_F(Costs, StackedViasCloserThanTwoPitchesCostTheirGap) {
  RouterTech *t = router_tech();
  stack_costG = 3;
  t->pitch[3] = 10;
  t->wrongway_cost[2] = 0;
  RouterVia lower{}, upper{}, same{};
  lower.cut = 4, upper.cut = 5, same.cut = 4;
  struct Case {
    RouterVia *via;
    double x;
    double extra;
  } cases[] = {
      {&upper, 14, 3 * 4},  // 4 apart
      {&upper, 30, 0},      // 20 apart: two pitches
      {&same, 14, 0},       // the same cut
  };
  for (const Case &c : cases) {
    EXPAND *a = node(1, DIR_START, {0, 0, 100, 100});
    EXPAND *b = node(2, DIR_VIA_UP, {0, 0, 100, 100}, a);
    b->via = &lower;
    b->via_box = b->entry = {0, 0, 10, 10};
    EXPAND *m = node(3, DIR_VIA_UP, {0, 0, 100, 100}, b);
    m->via = c.via;
    m->via_box = {c.x, 0, c.x + 2, 10};
    b->g = 0;
    double run = c.x - 10;
    EXPECT_EQ(g_of(m), run + c.extra) << c.x;
  }
  // The parent's box as narrowed by the node's offsets.
  EXPAND *a = node(1, DIR_START, {0, 0, 100, 100});
  EXPAND *b = node(2, DIR_VIA_UP, {0, 0, 100, 100}, a);
  b->via = &lower;
  b->via_box = b->entry = {0, 0, 10, 10};
  EXPAND *m = node(3, DIR_VIA_UP, {0, 0, 100, 100}, b);
  m->via = &upper;
  m->via_box = {11, 0, 13, 10};
  m->flags |= EXP_VIA_MOVED;
  m->via_offsets[2] = -2;  // b's box ends at 8: 3 apart
  EXPECT_EQ(g_of(m), 1 + 2 + 3 * 3);
}

// A via placed on the via below narrows that via's box in the search so
// that the two cuts keep the same-net rules; the path puts the lower via in
// the narrowed box, not beside the upper via where the box alone lets it.
TEST_F(Costs, PathKeepsTheLowerViaOfAStackInItsNarrowedBox) {
  RouterTech *t = router_tech();
  auto U = [](double microns) { return Yscale_in(microns); };
  for (bool narrowed : {false, true}) {
    EXPAND *a = node(1, DIR_START, {0, 0, U(0.3), U(0.2)});
    EXPAND *b = node(2, DIR_VIA_UP, {0, 0, U(3), U(0.2)}, a);
    b->via = t->up_vias[1][1];
    b->via_box = {0, 0, U(3), U(0.2)};
    EXPAND *m = node(3, DIR_VIA_UP, {U(2), 0, U(3), U(0.2)}, b);
    m->via = t->up_vias[2][1];
    m->via_box = {U(2), 0, U(3), U(0.2)};
    if (narrowed) {
      m->flags |= EXP_VIA_MOVED;
      m->via_offsets[2] = -U(2);  // b's box ends at 1
    }
    ClSegment *path = centerline_path(m, 1);
    ASSERT_NE(path, nullptr);
    const ClSegment *lower = nullptr;
    for (const ClSegment *s = path; s; s = s->next)
      if (s->via == b->via) lower = s;
    ASSERT_NE(lower, nullptr);
    if (narrowed)
      EXPECT_LE(lower->via_x, U(1) + 1e-6);
    else
      EXPECT_GT(lower->via_x, U(2));
    free_path(path);
  }
}

TEST_F(Costs, JumperLimitsCountRunsOffPins) {
  RouterTech *t = router_tech();
  int n = t->nrouting;
  t->jumper_limit = YVECTOR_MALLOC(1, n, int);
  for (int l = 1; l <= n; l++) t->jumper_limit[l] = -1;
  t->jumper_limit_count = 1;
  struct Case {
    int limit;
    bool earlier_pin;
    bool refused;
  } cases[] = {{0, false, true}, {0, true, false}, {1, false, false}, {-1, false, false}};
  for (const Case &c : cases) {
    t->jumper_limit[1] = c.limit;
    // Layer 1, up to 2, back down to 1.
    EXPAND *a = node(1, DIR_START, {0, 0, 10, 10});
    if (c.earlier_pin) a->type = TD_PIN;
    EXPAND *b = node(2, DIR_VIA_UP, {0, 0, 10, 10}, a);
    EXPAND *m = node(1, DIR_VIA_DOWN, {0, 0, 10, 10}, b);
    EXPECT_EQ(mz_jumper_limits_pass(m), c.refused ? 0 : 1) << c.limit << " " << c.earlier_pin;
  }
  YVECTOR_FREE(t->jumper_limit, 1);
}

// The crossing cost: the gap to the closest-point box, plus on the goal's
// layer the cheaper of the wrong-way cost from the entry box and from
// where the straight run began.
TEST_F(Costs, CrossingCostCases) {
  RouterTech *t = router_tech();
  t->direction[2] = YDIR_VERTICAL;  // x runs cost 2 each
  struct Case {
    const char *what;
    YRECT parent_rect, parent_entry;
    bool parent_has_parent;
    YRECT grand_rect;
    int goal_layer;
    bool via;
    double h, pin_distance, cost;
  } cases[] = {
      {"overlap", {0, 0, 50, 10}, {0, 0, 10, 10}, false, {}, 2, false, 5, -1, 0},
      {"from the entry", {0, 0, 50, 10}, {0, 0, 10, 10}, false, {}, 2, false, 5, -1, 20 + 40},
      {"run began in line", {20, 0, 100, 10}, {32, 0, 34, 10}, false, {}, 2, false, 5, -1, 20},
      // The run stops at the tile that leaves the closest range: 12 from its entry box.
      {"run began where the tiles part", {20, 0, 100, 10}, {32, 0, 34, 10}, true, {50, 0, 60, 10}, 2, false, 5, -1,
       20 + 24},
      {"other layer", {0, 0, 50, 10}, {0, 0, 10, 10}, false, {}, 3, false, 5, -1, 20},
      {"through a via", {0, 0, 50, 10}, {0, 0, 10, 10}, false, {}, 2, true, 5, -1, 20},
      {"near a pin", {0, 0, 50, 10}, {0, 0, 10, 10}, false, {}, 2, false, 0, 30, 20},
      {"near a pin with an estimate", {0, 0, 50, 10}, {0, 0, 10, 10}, false, {}, 2, false, 5, 30, 60},
  };
  for (const Case &c : cases) {
    EXPAND *g = c.parent_has_parent ? node(2, DIR_START, c.grand_rect) : nullptr;
    if (g) g->entry = {52, 0, 54, 10};
    EXPAND *p = node(c.via ? 1 : 2, c.parent_has_parent ? DIR_EAST : DIR_START, c.parent_rect, g,
                     c.parent_entry);
    EXPAND *m = node(2, c.via ? DIR_VIA_UP : DIR_WEST, {0, 0, 10, 10}, p);
    m->entry = {0, 0, 10, 10};
    bool overlap = std::string(c.what) == "overlap";
    m->closest = overlap ? YRECT{5, 0, 8, 10} : YRECT{30, 0, 40, 10};
    m->goal_layer = c.goal_layer;
    m->h = c.h;
    t->pin_wrongway_distance = c.pin_distance;
    EXPECT_EQ(mz_crossing_cost(m), c.cost) << c.what;
  }
}

TEST_F(Costs, CostAreaCostsItsNodesAndIsSwappedBack) {
  RouterTech *t = router_tech();
  int n = t->nrouting;
  double *wrongway = YVECTOR_MALLOC(1, n, double), *layer_cost = YVECTOR_CALLOC(1, n, double);
  int *disabled = YVECTOR_CALLOC(1, n, int), *direction = YVECTOR_CALLOC(1, t->nlayers, int);
  for (int l = 1; l <= n; l++) wrongway[l] = 7, direction[l] = YDIR_VERTICAL;
  COSTAREA area = {disabled, layer_cost, wrongway, direction, 0};
  cost_areasG = _Ytile_init(nullptr, 0, 16, 0);
  YRECT inside = {0, 0, 100, 100};
  Ytile_add(cost_areasG, &inside, &area);
  double *own_wrongway = t->wrongway_cost;
  int *own_direction = t->direction;
  t->direction[1] = YDIR_VERTICAL;
  for (double x : {50.0, 500.0}) {
    EXPAND *p = node(1, DIR_START, {x - 10, 0, x, 10});
    EXPAND *m = node(1, DIR_EAST, {x, 0, x + 10, 10}, p, YRECT{x, 0, x, 10});
    p->entry = {x - 20, 0, x - 10, 10};  // a wrong-way run of 10 through p
    ASSERT_EQ(expand_cost_node(&ctx, m), 1);
    EXPECT_EQ(m->g, 10 + (x < 100 ? 70 : 20)) << x;
    EXPECT_EQ(m->f, m->g + m->crossing + m->h);
    EXPECT_EQ(t->wrongway_cost, own_wrongway);
    EXPECT_EQ(t->direction, own_direction);
    EXPECT_EQ(area.active, 0);
    EXPECT_EQ(area.wrongway_cost, wrongway);
  }
  // A refused node leaves the technology's arrays in place too.
  t->path_limit = layer_vector(1), t->path_limit_count = n;
  EXPAND *p = node(1, DIR_START, {40, 0, 50, 10});
  EXPAND *m = node(1, DIR_EAST, {50, 0, 60, 10}, p, YRECT{50, 0, 50, 10});
  p->entry = {30, 0, 40, 10};
  EXPECT_EQ(expand_cost_node(&ctx, m), 0);
  EXPECT_EQ(t->wrongway_cost, own_wrongway);
  EXPECT_EQ(area.active, 0);
  YVECTOR_FREE(t->path_limit, 1);
  Ytile_free(cost_areasG);
  cost_areasG = nullptr;
  YVECTOR_FREE(wrongway, 1);
  YVECTOR_FREE(layer_cost, 1);
  YVECTOR_FREE(disabled, 1);
  YVECTOR_FREE(direction, 1);
}

}  // namespace

}  // namespace test_costs
