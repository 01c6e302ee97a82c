// The grid search of one connection on the three-metal technology, every
// layer on one 500 nm grid: the costs of single steps, the statuses and
// their messages, the slot bits a path writes, the access pieces of a pin
// rectangle without a grid point, and the cost of the path found against a
// brute-force Dijkstra over (point, arrival direction) with the same step
// costs on small generated grids.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <queue>
#include <sstream>

#include "grid_fixture.h"
#include "maze.h"
#include "ystructure.h"
#include "yheap.h"

using namespace grid_fixture;

// The row command's instances, which the maze router's costs reach in the
// router library and this program does not link.
YINST *ICrow_find_instance(const char *text, int) { return Ystructure_inst_find(text); }

namespace {

constexpr LayerGrid kSame[3] = {{500, 0, 500, 0}, {500, 0, 500, 0}, {500, 0, 500, 0}};

class Search : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    saved_limit = expansion_limitG;
    saved_bend = bend_costG;
    saved_via = via_costG;
    saved_report = report_netG;
    saved_router = routerG;
    saved_flood = flood_thresholdG;
    saved_backtracks = flood_max_backtrackG;
    saved_auto = flood_auto_startG;
    saved_tolerance = flood_toleranceG;
    // The program's start-up settings.
    flood_max_backtrackG = 1000000;
    flood_auto_startG = 20000;
    flood_toleranceG = 15 * router_tech()->pitch[1];
    routerG = 2;
    expansion_limitG = -1;
    flood_thresholdG = -1;
    bend_costG = nm(300);
    via_costG = nm(1000);
    for (int i = 1; i <= router_tech()->nvias; i++) router_tech()->vias[i]->cost = nm(1000);
  }
  void TearDown() override {
    expansion_limitG = saved_limit;
    bend_costG = saved_bend;
    via_costG = saved_via;
    report_netG = saved_report;
    routerG = saved_router;
    flood_thresholdG = saved_flood;
    flood_max_backtrackG = saved_backtracks;
    flood_auto_startG = saved_auto;
    flood_toleranceG = saved_tolerance;
    GridTest::TearDown();
  }
  int saved_limit, saved_report, saved_router, saved_backtracks, saved_auto;
  double saved_bend, saved_via, saved_flood, saved_tolerance;

  // A request of net 1 from the grid points to the grid points.
  static void request(ROUTEREQ *r, const std::vector<UGRL> &from, const std::vector<UGRL> &to) {
    r->net = 1;
    for (auto [list, points] : {std::pair{&r->sources, &from}, {&r->targets, &to}})
      for (const UGRL &u : *points) {
        RGRIDPOINT *p = at(u.layer, u.row, u.col);
        list->push_back(p);
        r->objects[p] = GR_OBJ_POINT;
      }
  }
};

// The cost of the path's search nodes, summed as the search sums them.
double path_cost(const RPATH *path) {
  double c = 0;
  const RPATHNODE *prev = nullptr;
  const RPATHNODE *before = nullptr;
  for (const RPATHNODE *n = path->first; n; n = n->next) {
    if (prev && n->point != prev->point) {
      RGRL a = ugrl2rgrl(&prev->loc), b = ugrl2rgrl(&n->loc);
      double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
      if (prev->loc.layer == n->loc.layer) {
        c += dx + dy + calc_layer_cost(n->loc.layer, dx, dy);
        if (before && before->loc.layer == prev->loc.layer &&
            grid_step_direction(before->loc, prev->loc) != grid_step_direction(prev->loc, n->loc))
          c += bend_costG;
      } else {
        c += prev->via ? prev->via->cost : via_costG;
      }
      before = prev;
    }
    prev = n;
  }
  return c;
}

// Dijkstra over (point, arrival direction) with the search's moves and step
// costs, the moves bounded by the whole grid: the least cost from the
// sources to a target, or -1 when there is none.  With `by_point` a point
// keeps only the first way that reaches it at least cost, as the search's
// nodes compete at a point.
double oracle(const std::vector<UGRL> &from, const std::vector<UGRL> &to, bool by_point = false) {
  ROUTEREQ probe_req;
  probe_req.net = 1;
  ASTAR &s = probe_req.state;
  s.net = 1;
  int n = router_tech()->nrouting;
  s.lower.assign(n + 1, {0, 1, 1});
  s.upper.assign(n + 1, {0, 0, 0});
  for (int l = 1; l <= n; l++) s.upper[l] = {l, rgridMaxRows(l), rgridMaxCols(l)};
  std::set<long> targets;
  for (const UGRL &u : to) targets.insert(at(u.layer, u.row, u.col)->serial);
  using State = std::pair<long, int>;  // serial, arrival direction (7: a source)
  std::map<State, double> best;
  std::map<State, int> arrival;
  std::priority_queue<std::pair<double, State>, std::vector<std::pair<double, State>>, std::greater<>> open;
  for (const UGRL &u : from) {
    State start{at(u.layer, u.row, u.col)->serial, by_point ? 0 : GR_TERMINAL};
    open.push({0.0, start});
    best[start] = 0;
    arrival[start] = GR_TERMINAL;
  }
  ASTARNODE here{};
  while (!open.empty()) {
    auto [g, state] = open.top();
    open.pop();
    if (g > best[state] + 1e-9) continue;
    if (targets.count(state.first)) return g;
    UGRL u = serial2ugrl(state.first);
    here.loc = u;
    here.parent = nullptr;
    s.best = &here;
    RouterTech *t = router_tech();
    for (int d = 0; d < 6; d++) {
      std::vector<RouterVia *> vias{nullptr};
      if (d == GR_UP) vias.assign(t->up_vias[u.layer] + 1, t->up_vias[u.layer] + 1 + (u.layer < n ? t->up_via_count[u.layer] : 0));
      if (d == GR_DOWN) vias.assign(t->down_vias[u.layer] + 1, t->down_vias[u.layer] + 1 + (u.layer > 1 ? t->down_via_count[u.layer] : 0));
      for (RouterVia *v : vias) {
        if (d >= GR_UP && (!v || (v->flags & RVIA_NOT_DEFAULT))) continue;
        GRIDPROBE p{u, d, 0, v};
        UGRL w = u;
        if (!(tokenProbe(&p, &w, &s) & 0x80000000u)) continue;
        if (!(rgridPointLegal(&s, &u, &w) & 0x80000000u)) continue;
        RGRL a = ugrl2rgrl(&u), b = ugrl2rgrl(&w);
        double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y), step;
        if (d < GR_UP) {
          step = dx + dy + calc_layer_cost(u.layer, dx, dy);
          if (arrival[state] < GR_UP && arrival[state] != d && bend_costG >= 0) step += bend_costG;
        } else {
          step = v->cost;
        }
        State next{rgridGetGrid(&w)->serial, by_point ? 0 : d};
        auto it = best.find(next);
        if (it == best.end() || g + step < it->second - 1e-9) {
          best[next] = g + step;
          arrival[next] = d;
          open.push({g + step, next});
        }
      }
    }
  }
  return -1;
}

TEST_F(Search, StepCosts) {
  build(N(0, 0, 6000, 6000), kSame);
  ROUTEREQ r;
  request(&r, {{1, 3, 3}}, {{1, 3, 8}});
  ASSERT_NE(newAstar(&r, 0), nullptr);
  ASTAR *s = &r.state;
  ASTARNODE *a = astar_node(s, &r, {1, 3, 3});
  ASTARNODE *b = astar_node(s, &r, {1, 3, 4});
  ASTARNODE *c = astar_node(s, &r, {1, 4, 4});
  ASTARNODE *v = astar_node(s, &r, {2, 4, 4});
  b->parent = a, b->direction = GR_EAST;
  c->parent = b, c->direction = GR_NORTH;
  RouterVia *via12 = via_named("via12");
  via12->cost = nm(700);
  v->parent = c, v->direction = GR_UP, v->via = via12;
  double run = nm(500);
  struct Case {
    const char *name;
    ASTARNODE *node;
    double g;
  } cases[] = {
      {"a source costs its own step", a, calc_layer_cost(1, 0, 0)},
      {"a straight run", b, calc_layer_cost(1, 0, 0) + run + calc_layer_cost(1, run, 0)},
      {"a bend, run the wrong way", c,
       calc_layer_cost(1, 0, 0) + 2 * run + calc_layer_cost(1, run, 0) + calc_layer_cost(1, 0, run) + bend_costG},
      {"a via at its own cost", v,
       calc_layer_cost(1, 0, 0) + 2 * run + calc_layer_cost(1, run, 0) + calc_layer_cost(1, 0, run) + bend_costG +
           nm(700)},
  };
  for (const Case &k : cases) EXPECT_NEAR(asnGetG(k.node), k.g, 1e-6) << k.name;
  EXPECT_EQ(c->bends, 1);
  EXPECT_EQ(v->bends, 1);  // a turn across layers is no bend
  // With an x run limit of one step on M1 a second step east costs -1 and
  // is never queued.
  RouterTech *t = router_tech();
  std::vector<double> limits(t->nrouting + 1, -1.0);
  limits[1] = run * 1.5;
  double *saved = t->x_limit;
  int saved_count = t->x_limit_count;
  t->x_limit = limits.data();
  t->x_limit_count = 1;
  ROUTEREQ q;
  request(&q, {{1, 3, 3}}, {{1, 3, 8}});
  ASSERT_NE(newAstar(&q, 0), nullptr);
  ASTARNODE *p1 = astar_node(&q.state, &q, {1, 3, 3});
  ASTARNODE *p2 = astar_node(&q.state, &q, {1, 3, 4});
  ASTARNODE *p3 = astar_node(&q.state, &q, {1, 3, 5});
  p2->parent = p1, p3->parent = p2;
  EXPECT_GT(asnGetG(p2), 0);
  EXPECT_EQ(asnGetG(p3), -1.0);
  EXPECT_EQ(asnGetF(p3), -1.0);
  int before = q.state.open.count();
  astar_open(&q.state, p3);
  EXPECT_EQ(q.state.open.count(), before);
  astarFree(&q.state);
  t->x_limit = saved;
  t->x_limit_count = saved_count;
  astarFree(s);
  via12->cost = nm(1000);
}

// Obstacles on every point around (2, 8, 8) but that one, on all layers.
void wall_in() {
  for (int l = 1; l <= 3; l++)
    for (int r = 7; r <= 9; r++)
      for (int c = 7; c <= 9; c++)
        if (r != 8 || c != 8 || l != 2) obstacle(l, r, c);
}

TEST_F(Search, StatusesAndTheirMessages) {
  struct Case {
    const char *name;
    std::vector<UGRL> from, to;
    int limit;
    void (*prepare)();
    int status;
    int size;  // path size, 0 for none
    const char *message;
  } cases[] = {
      {"a straight run", {{1, 3, 3}}, {{1, 3, 8}}, -1, [] {}, 3, 6, ""},
      {"a source on a target", {{1, 3, 3}}, {{1, 3, 3}}, -1, [] {}, 3, 1, ""},
      {"the automatic mode searches as the gridded one", {{1, 3, 3}}, {{1, 3, 8}}, -1, [] { routerG = 4; }, 3, 6, ""},
      {"no expansion allowed, on a target", {{1, 3, 3}}, {{1, 3, 3}}, 0, [] {}, 2, 0, ""},
      {"the reported net", {{1, 3, 3}}, {{1, 3, 5}}, -1, [] { report_netG = 1; }, 3, 3,
       "Routing Net 1 sources 1 targets 1\n"},
      {"a walled-in target", {{1, 3, 3}}, {{2, 8, 8}}, -1, wall_in, 1, 0, ""},
      {"no backtrack allowed", {{1, 3, 3}}, {{2, 8, 8}}, -1,
       [] {
         wall_in();
         flood_max_backtrackG = 0;
       },
       0, 0, ""},
  };
  for (const Case &c : cases) {
    clear_planes();
    build(N(0, 0, 6000, 6000), kSame);
    report_netG = 0;
    routerG = 2;
    flood_max_backtrackG = 1000000;
    c.prepare();
    expansion_limitG = c.limit;
    ROUTEREQ r;
    request(&r, c.from, c.to);
    RPATH *path = nullptr;
    std::string out = ztest::captured([&] { path = subnetRoute(&r, 0, 0, nullptr, nullptr, nullptr); });
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(path ? pathGetSize(path) : 0, c.size) << c.name;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
    pathFree(path, 0);
  }
}

// Obstacles on every layer along the ring of points at distance k (rows
// and columns) from (row, col): the points inside form a pocket.
void ring(int row, int col, int k) {
  for (int l = 1; l <= 3; l++)
    for (int r = row - k; r <= row + k; r++)
      for (int c = col - k; c <= col + k; c++)
        if (std::abs(r - row) == k || std::abs(c - col) == k) obstacle(l, r, c);
}

// A target in a small pocket that no source can enter ends the search
// before any expansion, with the status of a search run dry; a pocket
// holding a source, or too large to walk, is searched as before.
TEST_F(Search, ATargetClosedOffEndsTheSearchBeforeItStarts) {
  struct Case {
    const char *name;
    std::vector<UGRL> from, to;
    void (*prepare)();
    int status;
    bool expands;
  } cases[] = {
      {"a walled-in target", {{1, 3, 3}}, {{2, 8, 8}}, wall_in, 1, false},
      {"a pocket of 27 points", {{1, 2, 2}}, {{2, 10, 10}}, [] { ring(10, 10, 2); }, 1, false},
      {"a source in the pocket", {{1, 2, 2}, {3, 9, 10}}, {{2, 10, 10}}, [] { ring(10, 10, 2); }, 3, true},
      {"a pocket too large to walk", {{1, 2, 2}}, {{2, 12, 12}}, [] { ring(12, 12, 5); }, 1, true},
      {"an expansion limit", {{1, 3, 3}}, {{2, 8, 8}}, [] { wall_in(), expansion_limitG = 100000; }, 1, true},
      {"an open grid", {{1, 2, 2}}, {{2, 10, 10}}, [] {}, 3, true},
  };
  for (const Case &c : cases) {
    clear_planes();
    build(N(0, 0, 12000, 12000), kSame);
    expansion_limitG = -1;
    c.prepare();
    ROUTEREQ r;
    request(&r, c.from, c.to);
    RPATH *path = nullptr;
    ztest::captured([&] { path = subnetRoute(&r, 0, 0, nullptr, nullptr, nullptr); });
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(path != nullptr, c.status == 3) << c.name;
    EXPECT_EQ(r.state.expansions > 0, c.expands) << c.name << ": " << r.state.expansions;
    pathFree(path, 0);
  }
}

// A grid of one row: the window spans no rows, and the search's maps
// still get a bucket.
TEST_F(Search, OneRowWindow) {
  build(N(0, 0, 6000, 400), kSame);
  ASSERT_EQ(rgridMaxRows(1), 1);
  ROUTEREQ r;
  request(&r, {{1, 1, 2}}, {{1, 1, 9}});
  RPATH *path = subnetRoute(&r, 0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(path ? pathGetSize(path) : 0, 8);
  pathFree(path, 0);
}

TEST_F(Search, NoAccessLeavesTheGridAndJournalAsTheyWere) {
  build(N(0, 0, 6000, 6000), kSame);
  grBackTraceInit();
  grBackTraceEnable();
  int position = grBackTracePosition();
  ROUTEREQ r;
  request(&r, {}, {{1, 3, 3}});
  r.net = 1234567;  // the message's net is a long
  std::string out = ztest::captured([&] { EXPECT_EQ(subnetRoute(&r, 0, 0, nullptr, nullptr, nullptr), nullptr); });
  EXPECT_NE(out.find("No sources (access to grid) found on net:1234567\n"), std::string::npos) << out;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(grBackTracePosition(), position);
  for (int l = 1; l <= 3; l++)
    for (RGRIDPOINT *p = rgrid_enumerate(l, nullptr); p; p = rgrid_enumerate(l, p)) ASSERT_EQ(p->nets, 0u);
  GRIDPROBE probe{{1, 3, 3}, 9, 0, nullptr};
  UGRL loc{1, 3, 3};
  out = ztest::captured([&] { EXPECT_EQ(tokenProbe(&probe, &loc, &r.state), 0x4000000u); });
  EXPECT_NE(out.find("unknown walking dir INVALID\n"), std::string::npos) << out;
  EXPECT_EQ(loc.col, 3);
}

TEST_F(Search, PathWritesItsSlotBitsAlongAnLRoute) {
  build(N(0, 0, 6000, 6000), kSame);
  grBackTraceInit();
  grBackTraceEnable();
  ASSERT_EQ(grBackTraceSet(), 0);
  // A hand-made chain from the source (1,3,3) east to (1,3,5), north to
  // (1,5,5), up to (2,5,5).
  ROUTEREQ r;
  request(&r, {{1, 3, 3}}, {{2, 5, 5}});
  ASSERT_NE(newAstar(&r, 0), nullptr);
  std::vector<UGRL> chain = {{1, 3, 3}, {1, 3, 4}, {1, 3, 5}, {1, 4, 5}, {1, 5, 5}, {2, 5, 5}};
  ASTARNODE *node = nullptr;
  RouterVia *via12 = via_named("via12");
  for (const UGRL &u : chain) {
    ASTARNODE *m = astar_node(&r.state, &r, u);
    m->parent = node;
    if (node && node->loc.layer != u.layer) m->via = via12;
    node = m;
  }
  RPATH *path = pathNew(node, &r);
  ASSERT_EQ(pathGetSize(path), 6);
  pathSetBits(path, &r);
  struct Case {
    UGRL at;
    unsigned bits;
  } cases[] = {{{1, 3, 3}, GRID_EAST},
               {{1, 3, 4}, GRID_EAST | GRID_WEST},
               {{1, 3, 5}, GRID_WEST | GRID_NORTH},
               {{1, 4, 5}, GRID_NORTH | GRID_SOUTH},
               {{1, 5, 5}, GRID_SOUTH | GRID_UP},
               {{2, 5, 5}, GRID_DOWN},
               {{1, 4, 4}, 0}};
  for (const Case &c : cases) {
    RGRIDPOINT *p = at(c.at.layer, c.at.row, c.at.col);
    EXPECT_EQ(rgridPointContainsNet(p, 1, nullptr), c.bits) << c.at.row << "," << c.at.col << " layer " << c.at.layer;
  }
  int net;
  EXPECT_EQ(rgridGetVia(at(1, 5, 5), nullptr, GRID_UP, &net), via12);
  std::vector<RPATH *> clones = pathsClone({path});
  ASSERT_EQ(clones.size(), 1u);
  EXPECT_EQ(clones[0]->objects, path->objects);
  EXPECT_EQ(clones[0]->first->loc.col, path->first->loc.col);
  pathFree(clones[0], 0);
  pathFree(path, 0);
  grBackTraceRestore(0);
  EXPECT_EQ(rgridPointContainsNet(at(1, 3, 4), 1, nullptr), 0u);
  astarFree(&r.state);
}

// Net 1's connection from a pin rectangle between the grid lines on M1
// (grid every 500 nm) to the point (1,3,8).
RPATH *route_off_grid_pin(ROUTEREQ &r, YRECT &pin) {
  pin = N(1620, 1620, 1880, 1880);
  r.net = 1;
  r.sources.push_back(&pin);
  r.objects[&pin] = 1 | GR_OBJ_REAL | GR_OBJ_NO_ACCESS;
  RGRIDPOINT *target = at(1, 3, 8);
  r.targets.push_back(target);
  r.objects[target] = GR_OBJ_POINT;
  return subnetRoute(&r, 0, 0, nullptr, nullptr, nullptr);
}

TEST_F(Search, OffGridPinGetsAccessPieces) {
  build(N(0, 0, 6000, 6000), kSame);
  YRECT pin;
  ROUTEREQ r;
  RPATH *path = route_off_grid_pin(r, pin);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.access.count(&pin), 1u);
  bool pieces = false;
  for (const RPATHNODE *n = path->first; n; n = n->next) pieces |= n->piece != nullptr;
  EXPECT_TRUE(pieces);
  EXPECT_EQ(path->last->terminal, &pin);
  pathFree(path, 0);
}

// Whether the net's metal of a layer's real plane joins the two points:
// tiles that share a side (not a corner alone) are joined.
bool metal_joins(int layer, int net, double ax, double ay, double bx, double by) {
  YTILEPLANE *plane = rtilesG[layer];
  auto ours = [&](YTILE *t) {
    auto *d = t ? static_cast<TILEDATA *>(t->data) : nullptr;
    return d && d->net == net;
  };
  YTILE *start = Ytile_find(plane, ax, ay), *goal = Ytile_find(plane, bx, by);
  if (!ours(start) || !ours(goal)) return false;
  std::set<YTILE *> seen{start};
  std::vector<YTILE *> queue{start};
  while (!queue.empty()) {
    YTILE *t = queue.back();
    queue.pop_back();
    if (t == goal) return true;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    YRECT around{r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1};
    for (YTILE *n = Ytile_enumerate(plane, &around, nullptr); n; n = Ytile_enumerate(plane, &around, n)) {
      YRECT q;
      Ytile_rect_orient(plane, n, &q);
      const bool side = (q.x1 < r.x2 && r.x1 < q.x2) || (q.y1 < r.y2 && r.y1 < q.y2);
      if (side && ours(n) && seen.insert(n).second) queue.push_back(n);
    }
  }
  return false;
}

// The access pieces of a pin without a grid point, written into the grid
// with the rest of the path and then into the real planes, join the pin's
// middle to the target in one piece of metal: no piece ends short of the
// grid point's wire it meets.
TEST_F(Search, AccessPiecesJoinThePinToTheGridInTheRealPlanes) {
  build(N(0, 0, 6000, 6000), kSame);
  grBackTraceInit();
  grBackTraceEnable();
  YRECT pin;
  ROUTEREQ r;
  RPATH *path = route_off_grid_pin(r, pin);
  ASSERT_NE(path, nullptr);
  pathSetBits(path, &r);
  pathFree(path, 0);
  clear_planes();
  grWriteGridToPlanes();
  EXPECT_TRUE(metal_joins(1, 1, nm(1750), nm(1750), nm(4000), nm(1500)));
  grBackTraceRestore(0);
}

// An access piece keeps the spacing from other nets' wiring at the grid
// points around: their wires and the pads of their vias, grown by the
// layer's spacing and the piece's half width.
TEST_F(Search, AccessPiecesKeepClearOfOtherNetsViasAndWires) {
  YRECT pin = N(1620, 1620, 1880, 1880);  // between M1's grid lines
  struct Case {
    const char *name;
    double x, y;  // nm: another net's wiring at the grid point there
    unsigned bits;
    bool piece;
  } cases[] = {
      {"nothing near", 0, 0, 0, true},
      {"another net's via on the point", 1500, 1500, GRID_UP, false},
      {"another net's via a column right", 2000, 1500, GRID_UP, false},
      {"another net's via two rows up", 1500, 2500, GRID_UP, true},
      {"another net's wire on the point", 1500, 1500, GRID_EAST, false},
  };
  for (const Case &c : cases) {
    build(N(0, 0, 6000, 6000), kSame);
    if (c.bits) {
      UGRL u = rgrl2ugrl({1, nm(c.x), nm(c.y)});
      rgridPointSetBits(rgridExists(&u), c.bits, 9, c.bits == GRID_UP ? via_named("via12") : nullptr);
    }
    ROUTEREQ r;
    r.net = 1;
    UGRL g = rgrl2ugrl({1, nm(1500), nm(1500)});
    ASTARNODE *n = route_obj_to_grid(&r, &pin, pin, 1, g, 0);
    EXPECT_EQ(n != nullptr, c.piece) << c.name;
    astarFree(&r.state);
  }
}

// Where a rule of the search gives a dearer path than the least one (the
// window of fifteen steps around the terminals, a node that loses at its
// point to a cheaper one that later pays a bend), the case says so and the
// excess is printed.
TEST_F(Search, FoundCostsEqualTheDijkstraOracle) {
  struct Case {
    const char *name;
    std::vector<UGRL> from, to;
    void (*prepare)();
    bool least;  // the search finds the least cost
  } cases[] = {
      {"empty grid, a bend", {{1, 2, 2}}, {{1, 7, 9}}, [] {}, true},
      {"a wall with one gap", {{1, 2, 6}}, {{1, 10, 6}},
       [] {
         for (int l = 1; l <= 3; l++)
           for (int c = 1; c <= rgridMaxCols(l); c++)
             if (c != 11) obstacle(l, 6, c);
       },
       true},
      {"a via-only crossing", {{1, 4, 2}}, {{1, 4, 10}},
       [] {
         for (int r = 1; r <= rgridMaxRows(1); r++) obstacle(1, r, 6);
       },
       true},
      {"another net in the way: a node loses at its point and pays a bend later", {{2, 2, 5}}, {{2, 9, 5}},
       [] {
         for (int r = 4; r <= 6; r++) rgridPointSetBits(at(2, r, 5), GRID_NORTH | GRID_SOUTH, 7, nullptr);
       },
       false},
      {"a blocked target", {{1, 2, 2}}, {{1, 8, 8}},
       [] {
         for (int l = 1; l <= 3; l++)
           for (int r = 7; r <= 9; r++)
             for (int c = 7; c <= 9; c++)
               if (r != 8 || c != 8 || l != 1) obstacle(l, r, c);
         obstacle(1, 8, 8);
       },
       true},
      {"the only gap beyond the window", {{1, 2, 3}}, {{1, 12, 3}},
       [] {
         for (int l = 1; l <= 3; l++)
           for (int c = 1; c <= rgridMaxCols(l); c++)
             if (c != 38) obstacle(l, 6, c);
       },
       false},
  };
  for (const Case &c : cases) {
    clear_planes();
    build(N(0, 0, 20000, 7000), kSame);
    c.prepare();
    double least = oracle(c.from, c.to);
    ROUTEREQ r;
    request(&r, c.from, c.to);
    RPATH *path = nullptr;
    ztest::captured([&] { path = subnetRoute(&r, 0, 0, nullptr, nullptr, nullptr); });
    double found = path ? path_cost(path) : -1;
    if (!c.least) {
      std::cout << c.name << ": least " << least << " found " << (path ? std::to_string(found) : "none")
                << " excess " << (path ? std::to_string(found - least) : "-") << " status " << r.status << "\n";
      EXPECT_TRUE(!path || found >= least - 1e-6) << c.name;
      // A node that loses at its point: the least cost over points alone.
      if (path) {
        EXPECT_NEAR(found, oracle(c.from, c.to, true), 1e-6) << c.name;
      }
    } else if (least < 0) {
      EXPECT_EQ(path, nullptr) << c.name;
      EXPECT_EQ(r.status, 1) << c.name;
    } else {
      ASSERT_NE(path, nullptr) << c.name;
      EXPECT_NEAR(found, least, 1e-6) << c.name;
    }
    pathFree(path, 0);
  }
}

}  // namespace
