// The brute-force judge of the maze search: the cheapest path over a
// uniform grid of points laid on the same free space, with the search's
// costs.  A wire may run between neighbouring points of a layer along free
// space (on the edge of a blocked rectangle too, as the free-space tiles of
// the planes hold their boundaries, but not between two that touch), and
// change layers
// through a via at a point free on both layers (inside a via window when the
// plane has any).  A run of length d on a layer costs d, plus the layer's
// wrong-way multiplier times d when it runs across the layer's direction
// (any run on a layer without direction or of minimal use); a change of axis
// between two runs costs the bend cost, the layers between them or not; a
// via costs the via cost.  The grid step times each multiplier must be
// whole, so that rounding per run and per step agree.
#pragma once
#include <cmath>
#include <functional>
#include <queue>
#include <random>
#include <vector>

namespace oracle {

struct Rect {
  double x1, y1, x2, y2;
  bool holds(double x, double y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
  bool holds_inside(double x, double y) const { return x1 < x && x < x2 && y1 < y && y < y2; }
};

constexpr int DIR_NONE = 0, DIR_H = 1, DIR_V = 2;

struct Layer {
  int direction = DIR_H;  // DIR_NONE, DIR_H or DIR_V
  bool minimal = false;   // every run is wrong-way
  double wrongway = 2;    // multiplier of wrong-way runs
  std::vector<Rect> blocked;
};

struct Plane {
  Rect bounds;
  double step;
  std::vector<Layer> layers;    // layer 1 is layers[0]
  std::vector<Rect> via_windows;  // where vias may stand; empty: anywhere
  double via_cost, bend_cost;
};

struct Point {
  int layer;
  double x, y;
};

struct Path {
  bool found = false;
  double cost = 0;
  int vias = 0, bends = 0;
  double length = 0, wrongway_length = 0;
  std::vector<Point> points;  // source to target
};

inline bool blocked_at(const Plane &p, int layer, double x, double y) {
  for (const Rect &r : p.layers[layer - 1].blocked)
    if (r.holds_inside(x, y)) return true;
  return false;
}

// A point is free when free space lies next to it: one of the four
// quarters round it is outside every blocked rectangle (a point where
// blocked rectangles meet is not).
inline bool free_at(const Plane &p, int layer, double x, double y) {
  if (!p.bounds.holds(x, y)) return false;
  const double d = p.step / 4;
  for (double dx : {-d, d})
    for (double dy : {-d, d})
      if (!blocked_at(p, layer, x + dx, y + dy)) return true;
  return false;
}

// A run between neighbouring points is free when free space lies along it
// on one side.
inline bool free_run(const Plane &p, int layer, double x1, double y1, double x2, double y2) {
  const double d = p.step / 4, mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
  if (y1 == y2) return !blocked_at(p, layer, mx, my - d) || !blocked_at(p, layer, mx, my + d);
  return !blocked_at(p, layer, mx - d, my) || !blocked_at(p, layer, mx + d, my);
}

inline bool via_allowed(const Plane &p, double x, double y) {
  if (p.via_windows.empty()) return true;
  for (const Rect &r : p.via_windows)
    if (r.holds(x, y)) return true;
  return false;
}

inline bool wrong_way(const Layer &l, int axis) {
  return l.minimal || l.direction == DIR_NONE || (l.direction == DIR_H) != (axis == DIR_H);
}

// The cheapest path from any grid point of `from` on `from_layer` to any of
// `to` on `to_layer`.
inline Path shortest(const Plane &p, int from_layer, Rect from, int to_layer, Rect to) {
  const double s = p.step;
  const int nx = int(std::lround((p.bounds.x2 - p.bounds.x1) / s)) + 1;
  const int ny = int(std::lround((p.bounds.y2 - p.bounds.y1) / s)) + 1;
  const int nl = int(p.layers.size());
  auto X = [&](int i) { return p.bounds.x1 + i * s; };
  auto Y = [&](int j) { return p.bounds.y1 + j * s; };
  // State: point and the axis of the last run (0 none yet).
  auto id = [&](int l, int i, int j, int a) { return ((size_t(l - 1) * ny + j) * nx + i) * 3 + a; };
  std::vector<double> cost(size_t(nl) * nx * ny * 3, INFINITY);
  std::vector<long> back(cost.size(), -1);
  using Item = std::pair<double, size_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  for (int i = 0; i < nx; i++)
    for (int j = 0; j < ny; j++)
      if (from.holds(X(i), Y(j)) && free_at(p, from_layer, X(i), Y(j))) {
        cost[id(from_layer, i, j, 0)] = 0;
        open.push({0, id(from_layer, i, j, 0)});
      }
  auto relax = [&](size_t at, size_t next, double c) {
    if (c < cost[next] - 1e-9) {
      cost[next] = c;
      back[next] = long(at);
      open.push({c, next});
    }
  };
  size_t goal = SIZE_MAX;
  while (!open.empty()) {
    auto [c, at] = open.top();
    open.pop();
    if (c > cost[at]) continue;
    int a = int(at % 3), i = int(at / 3 % nx), j = int(at / 3 / nx % ny), l = int(at / 3 / nx / ny) + 1;
    if (l == to_layer && to.holds(X(i), Y(j))) {
      goal = at;
      break;
    }
    const Layer &layer = p.layers[l - 1];
    const int di[] = {1, -1, 0, 0}, dj[] = {0, 0, 1, -1};
    for (int k = 0; k < 4; k++) {
      int i2 = i + di[k], j2 = j + dj[k], axis = k < 2 ? DIR_H : DIR_V;
      if (i2 < 0 || i2 >= nx || j2 < 0 || j2 >= ny || !free_at(p, l, X(i2), Y(j2))) continue;
      if (!free_run(p, l, X(i), Y(j), X(i2), Y(j2))) continue;
      double step = s + (wrong_way(layer, axis) ? layer.wrongway * s : 0);
      if (a != 0 && a != axis) step += p.bend_cost;
      relax(at, id(l, i2, j2, axis), c + step);
    }
    if (!via_allowed(p, X(i), Y(j))) continue;
    for (int l2 : {l - 1, l + 1})
      if (l2 >= 1 && l2 <= nl && free_at(p, l2, X(i), Y(j))) relax(at, id(l2, i, j, a), c + p.via_cost);
  }
  Path path;
  if (goal == SIZE_MAX) return path;
  path.found = true;
  path.cost = cost[goal];
  for (long at = long(goal); at >= 0; at = back[size_t(at)]) {
    size_t u = size_t(at);
    path.points.insert(path.points.begin(),
                       {int(u / 3 / nx / ny) + 1, X(int(u / 3 % nx)), Y(int(u / 3 / nx % ny))});
  }
  int last_axis = 0;
  for (size_t k = 1; k < path.points.size(); k++) {
    const Point &a = path.points[k - 1], &b = path.points[k];
    if (a.layer != b.layer) {
      path.vias++;
      continue;
    }
    int axis = a.y == b.y ? DIR_H : DIR_V;
    if (last_axis && axis != last_axis) path.bends++;
    last_axis = axis;
    path.length += s;
    if (wrong_way(p.layers[a.layer - 1], axis)) path.wrongway_length += s;
  }
  return path;
}

// Random blocked rectangles on whole steps inside the bounds, keeping
// clear of the `keep` rectangles.
inline std::vector<Rect> random_blocks(const Plane &p, int count, double largest, const std::vector<Rect> &keep,
                                       unsigned seed) {
  std::mt19937 rng(seed);
  const double s = p.step;
  auto pick = [&](double lo, double hi) {
    return lo + s * double(std::uniform_int_distribution<int>(0, int(std::lround((hi - lo) / s)))(rng));
  };
  std::vector<Rect> out;
  for (int tries = 0; int(out.size()) < count && tries < 100 * count; tries++) {
    double w = pick(s, largest), h = pick(s, largest);
    double x = pick(p.bounds.x1, p.bounds.x2 - w), y = pick(p.bounds.y1, p.bounds.y2 - h);
    Rect r{x, y, x + w, y + h};
    bool clear = true;
    for (const Rect &k : keep)
      if (r.x1 <= k.x2 && k.x1 <= r.x2 && r.y1 <= k.y2 && k.y1 <= r.y2) clear = false;
    if (clear) out.push_back(r);
  }
  return out;
}

}  // namespace oracle
