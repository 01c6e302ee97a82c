// The grid oracle on planes whose cheapest paths are known by hand, and on
// random obstacles, where the path it gives must be free and cost what it
// says.
#include <gtest/gtest.h>

#include "grid_oracle.h"

namespace test_oracle {

namespace {

using oracle::Rect;

// 20 x 20 on a unit grid; layer 1 horizontal, layer 2 vertical (or only
// layer 1); wrong-way runs cost three times their length, a via 7, a bend 3.
oracle::Plane plane(int layers) {
  oracle::Plane p{{0, 0, 20, 20}, 1, {}, {}, 7, 3};
  for (int l = 1; l <= layers; l++) p.layers.push_back({l % 2 ? oracle::DIR_H : oracle::DIR_V, false, 2, {}});
  return p;
}

Rect at(double x, double y) { return {x, y, x, y}; }

// What a path costs, summed from its points.
double recosted(const oracle::Plane &p, const oracle::Path &path) {
  double c = 0;
  int axis = 0;
  for (size_t k = 1; k < path.points.size(); k++) {
    const oracle::Point &a = path.points[k - 1], &b = path.points[k];
    EXPECT_TRUE(oracle::free_at(p, b.layer, b.x, b.y)) << b.layer << " " << b.x << " " << b.y;
    if (a.layer != b.layer) {
      EXPECT_TRUE(oracle::via_allowed(p, a.x, a.y));
      EXPECT_EQ(std::abs(a.layer - b.layer), 1);
      c += p.via_cost;
      continue;
    }
    int now = a.y == b.y ? oracle::DIR_H : oracle::DIR_V;
    double d = std::abs(a.x - b.x) + std::abs(a.y - b.y);
    EXPECT_DOUBLE_EQ(d, p.step);
    EXPECT_TRUE(oracle::free_run(p, a.layer, a.x, a.y, b.x, b.y));
    c += d + (oracle::wrong_way(p.layers[a.layer - 1], now) ? 2 * d : 0) + (axis && axis != now ? p.bend_cost : 0);
    axis = now;
  }
  return c;
}

TEST(GridOracle, CheapestPathsOfKnownPlanes) {
  struct Case {
    const char *what;
    oracle::Plane plane;
    int from_layer;
    Rect from;
    int to_layer;
    Rect to;
    bool found;
    double cost;
    int vias, bends;
  };
  oracle::Plane wall = plane(1);
  wall.layers[0].blocked = {{9, -1, 11, 15}, {9, 16, 11, 21}};
  oracle::Plane joined = plane(2);
  joined.via_windows = {at(15, 15)};
  oracle::Plane corridor = plane(2);
  corridor.layers[0].blocked = {{-1, -1, 5, 21}, {6, -1, 21, 21}};
  corridor.layers[1].blocked = {{-1, -1, 21, 21}};
  oracle::Plane seam = plane(1);
  seam.layers[0].blocked = {{9, -1, 10, 21}, {10, -1, 11, 21}};
  oracle::Plane walled_in = plane(2);
  for (auto &l : walled_in.layers) l.blocked = {{8, 8, 16, 9}, {8, 15, 16, 16}, {8, 8, 9, 16}, {15, 8, 16, 16}};
  const Case cases[] = {
      {"straight on the layer's direction", plane(2), 1, at(2, 2), 1, at(12, 2), true, 10, 0, 0},
      // Across one layer: a bend and a wrong-way leg beat two vias.
      {"empty plane", plane(2), 1, at(2, 2), 1, at(12, 6), true, 10 + 12 + 3, 0, 1},
      {"empty plane to the other layer", plane(2), 1, at(2, 2), 2, at(12, 6), true, 10 + 7 + 4 + 3, 1, 1},
      // Up 13 to the gap, across 16, down 13, all on one horizontal layer.
      {"wall with one gap", wall, 1, at(2, 2), 1, at(18, 2), true, 16 + 3 * 26 + 2 * 3, 0, 2},
      // Both legs on layer 1 to the via at (15, 15), both on layer 2 after it.
      {"two layers joined in one place", joined, 1, at(2, 2), 2, at(2, 6), true, 13 + 39 + 3 + 7 + 9 + 39 + 3, 1, 2},
      {"wrong-way-only corridor", corridor, 1, at(5, 2), 1, at(5, 18), true, 48, 0, 0},
      {"no way between touching walls", seam, 1, at(2, 2), 1, at(18, 2), false, 0, 0, 0},
      {"no path", walled_in, 1, at(2, 2), 2, at(12, 12), false, 0, 0, 0},
      {"a wider source and target", plane(2), 1, {0, 0, 3, 3}, 1, {10, 1, 12, 9}, true, 7, 0, 0},
  };
  for (const Case &c : cases) {
    oracle::Path path = oracle::shortest(c.plane, c.from_layer, c.from, c.to_layer, c.to);
    ASSERT_EQ(path.found, c.found) << c.what;
    if (!c.found) continue;
    EXPECT_DOUBLE_EQ(path.cost, c.cost) << c.what;
    EXPECT_EQ(path.vias, c.vias) << c.what;
    EXPECT_EQ(path.bends, c.bends) << c.what;
    EXPECT_DOUBLE_EQ(recosted(c.plane, path), path.cost) << c.what;
  }
}

TEST(GridOracle, RandomObstaclesGiveFreePathsAtTheirCost) {
  int found = 0;
  for (unsigned seed = 1; seed <= 20; seed++) {
    oracle::Plane p = plane(2);
    std::vector<Rect> pins = {{1, 1, 2, 2}, {17, 17, 18, 18}};
    for (size_t l = 0; l < p.layers.size(); l++)
      p.layers[l].blocked = oracle::random_blocks(p, 12, 5, pins, seed * 7 + unsigned(l));
    oracle::Path path = oracle::shortest(p, 1, pins[0], 2, pins[1]);
    if (!path.found) continue;
    found++;
    EXPECT_DOUBLE_EQ(recosted(p, path), path.cost) << seed;
    // Never cheaper than the straight-line legs and the one via it needs.
    EXPECT_GE(path.cost, 15 + 15 + 7) << seed;
    EXPECT_GE(path.vias, 1) << seed;
  }
  EXPECT_GE(found, 15);
}

}  // namespace

}  // namespace test_oracle
