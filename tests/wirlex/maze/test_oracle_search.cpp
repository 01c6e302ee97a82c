// The maze search against the grid oracle on small planes of a two-metal
// technology: the same blocked rectangles painted into the contour planes
// and given to the oracle, the same pins as goals.  Flooding is off and
// there is no expansion limit.  The search must agree on whether a path
// exists, its path may not run through a blocked rectangle, and the path's
// cost (its length, wrong-way runs, vias and bends, measured on the
// centerline it returns) must be the oracle's where the tile search keeps
// the optimum, and within the bound of its approximations where it does not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "grid_oracle.h"
#include "maze.h"
#include "rules.h"
#include "testsupport.h"
#include "yheap.h"
#include "yrbtree.h"

#include "../verify/unlinked_stubs.h"

namespace test_oracle_search {

namespace {

// M1 horizontal, M2 vertical, one via; the planes hold the free space of
// the wire centres, so the blocked rectangles stand for bloated shapes.
constexpr char kTech[] = R"(RULES
SCALE 1000
LAYER M1 0 0 HORIZONTAL METAL
LAYER V1 0 0 none CUT
LAYER M2 0 0 VERTICAL METAL
WIDTH M1 0.2
SPACING M1 M1 0.2
PITCH M1 0.5
WIDTH M2 0.2
SPACING M2 M2 0.2
PITCH M2 0.5
VIA via12 M1 M2 DEFAULT GEOMETRY
  RECT V1 -0.1 -0.1 0.1 0.1
  RECT M1 -0.15 -0.1 0.15 0.1
  RECT M2 -0.1 -0.15 0.1 0.15
ENDRULES
)";

double U(double microns) { return Yscale_in(microns); }

void load_tech() {
  static ztest::TempDir dir;
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  ztest::write_file(dir.file("d.par"), kTech);
  char here[4096];
  if (!getcwd(here, sizeof here)) here[0] = 0;
  if (chdir(dir.path().c_str()) != 0) return;
  cktNameG = const_cast<char *>("d");
  vmodeG |= VMODE_VERTICAL_CONTOURS;
  ztest::captured([] {
    readpar();
    initialize_tile_database();
  });
  if (here[0] && chdir(here) != 0) return;
}

void free_goal_word(void *goal) { free_goal(static_cast<GOAL *>(goal)); }

// One plane of the table, in microns: the blocked rectangles of each layer
// (a via window is the one place both layers are free), the pins of net 1.
struct Scene {
  const char *what;
  std::vector<oracle::Rect> blocked[2];
  int from_layer;
  oracle::Rect from;
  int to_layer;
  oracle::Rect to;
  double bend_tracks;  // bend cost in tracks
  // 1: the search keeps the optimum; else the factor by which the search's
  // path may cost more than the oracle's where the tile search gives the
  // optimum up, for the reason given.
  double slack;
  const char *why_not_optimal;
};

// The area the scenes live in, closed by walls on both layers.
constexpr oracle::Rect kArea{0, 0, 16, 12};

class OracleSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    load_tech();
    RouterTech *t = router_tech();
    ASSERT_EQ(t->nrouting, 2);
    for (int l = 1; l <= 2; l++) {
      for (YTILEPLANE **v : {rtilesG, ntilesG, ctilesG}) Ytile_empty(v[l]);
      t->layer_disabled[l] = 0;
    }
    saved_ = {rmodeG, umodeG, vmodeG, expansion_limitG, bend_costG};
    umodeG &= ~(UMODE_FULL_REPAINT | UMODE_VERBOSE_ROUTING | UMODE_ALLOW_ERRORS | UMODE_VIA_ORIENTATION);
    rmodeG &= ~(RMODE_RELAXED_SEARCH | RMODE_DIRECT_CONTOURS | RMODE_GLOBAL_DETAIL | RMODE_MODEL_PREROUTE);
    vmodeG &= ~VMODE_ALLOW_ERRORS;
    flood_thresholdG = -1.0;
    flood_toleranceG = 15.0 * t->pitch[1];
    flood_max_backtrackG = 1000000;
    expansion_limitG = -1;
    saved_nets_ = netarrayG, saved_count_ = numnetsG;
    net_ = RouterNet{};
    net_.index = 1;
    net_.xmin = net_.ymin = U(-100), net_.xmax = net_.ymax = U(100);
    array_[1] = &net_;
    netarrayG = array_;
    numnetsG = 1;
  }
  void TearDown() override {
    std::tie(rmodeG, umodeG, vmodeG, expansion_limitG, bend_costG) = saved_;
    netarrayG = saved_nets_, numnetsG = saved_count_;
  }
  static YRECT R(const oracle::Rect &r) { return {U(r.x1), U(r.y1), U(r.x2), U(r.y2)}; }
  static oracle::Rect in_units(const oracle::Rect &r) { return {U(r.x1), U(r.y1), U(r.x2), U(r.y2)}; }

  // The scene in the planes and the oracle's plane for it (in internal
  // units, on a grid of 0.05 micron).
  oracle::Plane paint(const Scene &s, YRBTREE *sources, YRBTREE *targets) {
    RouterTech *t = router_tech();
    oracle::Plane p{in_units(kArea), U(0.05), {}, {}, via_costG, s.bend_tracks * t->max_pitch};
    for (int l = 1; l <= 2; l++) {
      p.layers.push_back({l == 1 ? oracle::DIR_H : oracle::DIR_V, false, t->wrongway_cost[l], {}});
      std::vector<oracle::Rect> walls = s.blocked[l - 1];
      const oracle::Rect &a = kArea;
      for (oracle::Rect w : {oracle::Rect{a.x1 - 1, a.y1 - 1, a.x2 + 1, a.y1}, oracle::Rect{a.x1 - 1, a.y2, a.x2 + 1, a.y2 + 1},
                             oracle::Rect{a.x1 - 1, a.y1, a.x1, a.y2}, oracle::Rect{a.x2, a.y1, a.x2 + 1, a.y2}})
        walls.push_back(w);
      for (const oracle::Rect &w : walls) {
        YRECT r = R(w);
        tile_create(PLANE_CONTOUR, l, &r, 0, TD_OBS);
        p.layers.back().blocked.push_back({r.x1, r.y1, r.x2, r.y2});
      }
    }
    auto pin = [&](YRBTREE *side, int layer, const oracle::Rect &at) {
      YRECT r = R(at);
      YTILE *real = tile_create_get(PLANE_REALROUTE, layer, &r, 1, TD_PIN);
      tile_create(PLANE_CONTOUR, layer, &r, 1, TD_PIN);
      ASSERT_NE(real, nullptr);
      GOAL *goal = new_goal(real);
      ASSERT_NE(goal, nullptr);
      if (!Yrbtree_insertIfUnique(side, goal)) free_goal(goal);
    };
    pin(sources, s.from_layer, s.from);
    pin(targets, s.to_layer, s.to);
    return p;
  }

  RouterNet net_{};
  YNET *array_[2] = {};
  YNET **saved_nets_ = nullptr;
  int saved_count_ = 0;
  std::tuple<int, int, int, int, double> saved_;
};

YRBTREE *goal_tree() {
  YRBTREE *tree = Yrbtree_init(reinterpret_cast<YRBTREE_COMPARE>(compare_goals));
  Yrbtree_unique(tree, 1);
  return tree;
}

// The centre line of a path as points (a segment is a straight run or an
// L whose corner its shape gives; the layer changes between segments of
// different layers are vias).
std::vector<oracle::Point> points_of(const ClSegment *path) {
  std::vector<oracle::Point> pts;
  for (const ClSegment *s = path; s; s = s->next) {
    YRECT r[2];
    int n = clf_tile_dimensions(s, &r[0], &r[1]);
    if (!pts.empty() && pts.back().layer != s->layer) pts.push_back({s->layer, pts.back().x, pts.back().y});
    oracle::Point a{s->layer, s->x1, s->y1}, b{s->layer, s->x2, s->y2};
    if (pts.empty() || pts.back().x != a.x || pts.back().y != a.y) pts.push_back(a);
    if (a.x != b.x && a.y != b.y) pts.push_back({s->layer, n == 2 ? r[0].x1 : a.x, n == 2 ? r[1].y1 : b.y});
    pts.push_back(b);
  }
  return pts;
}

// The centre line goes on into a goal's own metal at its ends (so that the
// wire's end square lies on the goal): the route the oracle prices ends at
// the goal's box, where the first and last runs enter it.
void clip_to_goals(std::vector<oracle::Point> &pts, const std::vector<std::pair<int, oracle::Rect>> &goals) {
  auto same = [](const oracle::Point &a, const oracle::Point &b) { return a.layer == b.layer && a.x == b.x && a.y == b.y; };
  pts.erase(std::unique(pts.begin(), pts.end(), same), pts.end());
  if (pts.size() < 2) return;
  for (auto [end, next] : {std::pair<size_t, size_t>{0, 1}, {pts.size() - 1, pts.size() - 2}}) {
    oracle::Point &e = pts[end];
    const oracle::Point &n = pts[next];
    if (n.layer != e.layer) continue;
    for (const auto &[layer, box] : goals) {
      auto in = [&box](const oracle::Point &q) { return q.x >= box.x1 && q.x <= box.x2 && q.y >= box.y1 && q.y <= box.y2; };
      if (layer != e.layer || !in(e) || in(n)) continue;
      if (n.x != e.x) e.x = std::clamp(n.x, box.x1, box.x2);
      if (n.y != e.y) e.y = std::clamp(n.y, box.y1, box.y2);
    }
  }
}

// The cost of a polyline by the oracle's rules; -1 when it runs through a
// blocked rectangle or jumps between layers at different points.
double cost_of(const oracle::Plane &p, const std::vector<oracle::Point> &pts, std::string *why) {
  double c = 0;
  int axis = 0;
  for (size_t k = 1; k < pts.size(); k++) {
    const oracle::Point &a = pts[k - 1], &b = pts[k];
    if (a.layer != b.layer) {
      if (a.x != b.x || a.y != b.y || std::abs(a.layer - b.layer) != 1) {
        *why = "layer change between different points";
        return -1;
      }
      c += p.via_cost;
      continue;
    }
    double dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
    if (dx == 0 && dy == 0) continue;
    if (dx != 0 && dy != 0) {
      *why = "diagonal run";
      return -1;
    }
    oracle::Rect run{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    for (const oracle::Rect &w : p.layers[a.layer - 1].blocked)
      if (run.x1 < w.x2 && run.x2 > w.x1 && run.y1 < w.y2 && run.y2 > w.y1 &&
          (run.x1 < run.x2 ? w.y1 < run.y1 && run.y1 < w.y2 : w.x1 < run.x1 && run.x1 < w.x2)) {
        std::ostringstream o;
        o << "run on layer " << a.layer << " through a blocked rectangle at " << w.x1 << " " << w.y1;
        *why = o.str();
        return -1;
      }
    int now = dy == 0 ? oracle::DIR_H : oracle::DIR_V;
    double d = dx + dy;
    c += d + (oracle::wrong_way(p.layers[a.layer - 1], now) ? std::rint(p.layers[a.layer - 1].wrongway * d) : 0);
    if (axis && axis != now) c += p.bend_cost;
    axis = now;
  }
  return c;
}

// The corners of a path, in microns.
std::string describe(const std::vector<oracle::Point> &pts) {
  std::ostringstream o;
  for (size_t k = 0; k < pts.size(); k++) {
    const oracle::Point &q = pts[k];
    bool corner = k == 0 || k + 1 == pts.size() || pts[k - 1].layer != q.layer || pts[k + 1].layer != q.layer ||
                  (pts[k - 1].x == q.x) != (q.x == pts[k + 1].x);
    if (corner) o << " (" << q.layer << " " << q.x / U(1) << " " << q.y / U(1) << ")";
  }
  return o.str();
}

TEST_F(OracleSearch, SearchAgreesWithTheGridOracle) {
  using oracle::Rect;
  const Rect left{1, 1, 1.5, 1.5}, right{14, 1, 14.5, 1.5};
  // The search prices a run between the entry boxes of two tiles, and the
  // centerline pass places a via anywhere in its box afterwards: a path
  // through vias may cost more than the search thought.
  const char *via_box = "a via stands where the centerline pass puts it in its box, not where the oracle would";
  const Scene scenes[] = {
      {"empty plane along the direction", {}, 1, left, 1, right, 0, 1, nullptr},
      {"wrong-way-only corridor", {{{0, 0, 6, 12}, {6.5, 0, 16, 12}}, {{0, 0, 16, 12}}}, 1, {6, 1, 6.5, 1.5}, 1,
       {6, 10, 6.5, 10.5}, 0, 1, nullptr},
      {"no path", {{{10, 0, 11, 12}}, {{10, 0, 11, 12}}}, 1, left, 1, right, 0, 1, nullptr},
      // Two vias and the climb on the vertical layer, as the oracle.
      {"empty plane with a rise", {}, 1, left, 1, {14, 9, 14.5, 9.5}, 0, 1.02, via_box},
      {"empty plane to the other layer", {}, 1, left, 2, {14, 9, 14.5, 9.5}, 0, 1.01, via_box},
      // Both layers walled across x = 7..8 but for a gap at y 10..11: the
      // oracle hops through the gap wrong-way on the vertical layer; the
      // search prices that hop together with the climb before it, from
      // entry box to entry box, and goes down to the horizontal layer.
      {"a wall with one gap", {{{7, 0, 8, 10}, {7, 11, 8, 12}}, {{7, 0, 8, 10}, {7, 11, 8, 12}}}, 1, left, 1, right, 0,
       1.15, "runs priced between entry boxes"},
      {"bends cost", {{{7, 0, 8, 10}}, {{7, 0, 8, 10}}}, 1, left, 1, right, 3, 1.1, "runs priced between entry boxes"},
      {"random obstacles", {}, 1, left, 2, {14, 10, 14.5, 10.5}, 0, 1.1, via_box},
      // Layer 1 free only left of x = 8, layer 2 only right of x = 7: the
      // layers meet in the strip between, and the via box spans it all.
      {"two layers joined in one place", {{{8, 0, 16, 12}}, {{0, 0, 7, 12}}}, 1, left, 2, {14, 10, 14.5, 10.5}, 0, 1.5,
       via_box},
  };
  for (const Scene &base : scenes) {
    Scene s = base;
    if (std::string(s.what) == "random obstacles") {
      oracle::Plane shape{kArea, 0.5, {}, {}, 0, 0};
      for (int l = 0; l < 2; l++)
        s.blocked[l] = oracle::random_blocks(shape, 8, 3, {{0, 0, 2.5, 2.5}, {13, 9, 16, 12}}, 11 + l);
    }
    for (int l = 1; l <= 2; l++)
      for (YTILEPLANE **v : {rtilesG, ntilesG, ctilesG}) Ytile_empty(v[l]);
    bend_costG = s.bend_tracks * router_tech()->max_pitch;
    MAZECTX ctx{};
    ctx.net = 1;
    ctx.sources = goal_tree();
    ctx.targets = goal_tree();
    oracle::Plane p = paint(s, ctx.sources, ctx.targets);
    oracle::Path best = oracle::shortest(p, s.from_layer, in_units(s.from), s.to_layer, in_units(s.to));
    YHEAPSIMPD *open = new_open_set();
    ClSegment *path = nullptr;
    std::string said = ztest::captured([&] { path = mz_search(&ctx, open, 0); });
    free_open_set(open);
    EXPECT_EQ(path != nullptr, best.found) << s.what << "\n" << said;
    if (path && best.found) {
      std::vector<oracle::Point> pts = points_of(path);
      clip_to_goals(pts, {{s.from_layer, in_units(s.from)}, {s.to_layer, in_units(s.to)}});
      clip_to_goals(pts, {{s.from_layer, in_units(s.from)}, {s.to_layer, in_units(s.to)}});
      std::string why;
      double cost = cost_of(p, pts, &why);
      EXPECT_GE(cost, 0) << s.what << ": " << why << describe(pts);
      if (cost >= 0) {
        EXPECT_GE(cost, best.cost - MAZE_EPS) << s.what << describe(pts) << "\noracle" << describe(best.points);
        if (s.slack == 1)
          EXPECT_NEAR(cost, best.cost, MAZE_EPS) << s.what << describe(pts) << "\noracle" << describe(best.points);
        else
          EXPECT_LE(cost, best.cost * s.slack)
              << s.what << " (" << s.why_not_optimal << ")" << describe(pts) << "\noracle" << describe(best.points);
      }
    }
    free_path(path);
    Yrbtree_free(ctx.sources, free_goal_word);
    Yrbtree_free(ctx.targets, free_goal_word);
  }
}

}  // namespace

}  // namespace test_oracle_search
