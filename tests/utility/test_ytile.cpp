// Tile planes against a brute-force colouring of a fine grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "ydeck.h"
#include "ytile.h"

namespace {

constexpr int N = 24;  // the painted square is [0, N) x [0, N)
constexpr double M = YTILE_MAX;

void *word(int v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }
int value(const YTILE *t) { return static_cast<int>(reinterpret_cast<intptr_t>(t->data)); }

using Tile = std::tuple<double, double, double, double, int>;  // x1 y1 x2 y2 data

Tile tile_of(const YTILE *t) {
  YRECT r;
  Ytile_rect(const_cast<YTILE *>(t), &r);
  return {r.x1, r.y1, r.x2, r.y2, value(t)};
}

// The grid colouring: cell (x, y) holds the last data painted over it.
struct Grid {
  int c[N][N] = {};
  void paint(int x1, int y1, int x2, int y2, int v) {
    for (int x = x1; x < x2; x++)
      for (int y = y1; y < y2; y++) c[x][y] = v;
  }
  Grid transposed() const {
    Grid g;
    for (int x = 0; x < N; x++)
      for (int y = 0; y < N; y++) g.c[y][x] = c[x][y];
    return g;
  }
};

// The maximal-horizontal-strip cut of the whole plane for a colouring,
// computed directly: maximal runs per row, equal runs of consecutive rows
// joined.  Rows and columns outside the grid are space.
std::set<Tile> canonical(const Grid &g) {
  std::vector<double> xs = {-M}, ys = {-M};
  for (int i = 0; i <= N; i++) xs.push_back(i), ys.push_back(i);
  xs.push_back(M), ys.push_back(M);
  auto colour = [&](int i, int j) {  // compressed cell (i, j); 0 and N+1 are outside
    return (i >= 1 && i <= N && j >= 1 && j <= N) ? g.c[i - 1][j - 1] : 0;
  };
  int rows = N + 2;
  std::map<std::tuple<int, int, int>, int> open;  // (i1, i2, data) -> first row
  std::set<Tile> out;
  for (int j = 0; j <= rows; j++) {
    std::set<std::tuple<int, int, int>> runs;
    if (j < rows)
      for (int i = 0; i < rows;) {
        int k = i;
        while (k + 1 < rows && colour(k + 1, j) == colour(i, j)) k++;
        runs.insert({i, k + 1, colour(i, j)});
        i = k + 1;
      }
    for (auto it = open.begin(); it != open.end();) {
      if (!runs.count(it->first)) {
        auto [i1, i2, v] = it->first;
        out.insert({xs[i1], ys[it->second], xs[i2], ys[j], v});
        it = open.erase(it);
      } else {
        ++it;
      }
    }
    for (auto &r : runs) open.try_emplace(r, j);
  }
  return out;
}

std::vector<YTILE *> walk(YTILEPLANE *p, YRECT area) {
  std::vector<YTILE *> v;
  for (YTILE *t = _Ytile_enumerate(p, &area, nullptr); t; t = _Ytile_enumerate(p, &area, t)) {
    v.push_back(t);
    if (v.size() > 100000) break;  // a looping walk fails below instead of hanging
  }
  return v;
}

std::set<Tile> plane_tiles(YTILEPLANE *p, bool orient = false) {
  std::set<Tile> s;
  for (YTILE *t : walk(p, {-M, -M, M, M})) {
    YRECT r;
    Ytile_rect_orient(orient ? p : nullptr, t, &r);
    EXPECT_TRUE(s.insert({r.x1, r.y1, r.x2, r.y2, value(t)}).second) << "tile visited twice";
  }
  return s;
}

bool overlaps(const Tile &t, const YRECT &a) {
  auto [x1, y1, x2, y2, v] = t;
  return x1 < a.x2 && a.x1 < x2 && y1 < a.y2 && a.y1 < y2;
}

// The walk order the plane promises, derived from the tile set alone.
std::vector<Tile> expected_order(const std::set<Tile> &tiles, const YRECT &a) {
  std::vector<Tile> in;
  for (auto &t : tiles)
    if (overlaps(t, a)) in.push_back(t);
  auto holds = [](const Tile &t, double x, double y) {
    auto [x1, y1, x2, y2, v] = t;
    return x1 <= x && x < x2 && y1 <= y && y < y2;
  };
  std::map<Tile, std::vector<Tile>> children;
  std::vector<Tile> roots;
  for (auto &t : in) {
    double x = std::get<0>(t), y = std::max(std::get<1>(t), a.y1);
    if (x <= a.x1) {
      roots.push_back(t);
      continue;
    }
    for (auto &u : in)
      if (holds(u, std::nextafter(x, -1e300), y)) children[u].push_back(t);
  }
  auto by_top_down = [](const Tile &l, const Tile &r) { return std::get<1>(l) > std::get<1>(r); };
  std::sort(roots.begin(), roots.end(), by_top_down);
  for (auto &[k, v] : children) std::sort(v.begin(), v.end(), by_top_down);
  std::vector<Tile> order;
  std::vector<Tile> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    Tile t = stack.back();
    stack.pop_back();
    order.push_back(t);
    auto &c = children[t];
    stack.insert(stack.end(), c.rbegin(), c.rend());
  }
  return order;
}

struct Painter {
  std::mt19937 rng;
  explicit Painter(unsigned seed) : rng(seed) {}
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  // A random rectangle inside the grid, at least one cell wide and high.
  std::tuple<int, int, int, int> rect() {
    int x1 = below(N), y1 = below(N);
    int x2 = x1 + 1 + below(std::min(8, N - x1)), y2 = y1 + 1 + below(std::min(8, N - y1));
    return {x1, y1, x2, y2};
  }
};

// Paints `count` random rectangles of data 1 to 3 on the plane and the grid.
void paint_random(YTILEPLANE *p, Grid &g, Painter &rnd, int count) {
  for (int i = 0; i < count; i++) {
    auto [x1, y1, x2, y2] = rnd.rect();
    int v = 1 + rnd.below(3);
    YRECT r = {double(x1), double(y1), double(x2), double(y2)};
    Ytile_add(p, &r, word(v));
    g.paint(x1, y1, x2, y2, v);
  }
}

TEST(TilePlane, NewPlaneIsOneSpaceTileOverThePlane) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
  std::set<Tile> want = {{-M, -M, M, M, 0}};
  EXPECT_EQ(plane_tiles(p), want);
  YTILE *t = Ytile_find(p, 5, -7);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->data, nullptr);
  EXPECT_EQ(Ytile_find(p, M, 0), nullptr);  // the upper bound is outside
  EXPECT_EQ(Ytile_find(nullptr, 0, 0), nullptr);
  Ytile_free(p);
}

// Random overlapping writes (space included) against the grid: every point
// holds the last writer's data, the tiles are exactly the canonical strips,
// and area walks give each meeting tile once, in the stated order.  A plane
// told of the area to come (a part first, the whole grid later) ends the same.
TEST(TilePlane, RandomPaintingMatchesBruteForce) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    Painter rnd(seed);
    Grid g;
    YTILEPLANE *p = _Ytile_init(nullptr, 0, 16, 0);
    YTILEPLANE *q = _Ytile_init(nullptr, 0, 0, 1);  // transposed: vertical strips
    YTILEPLANE *e = _Ytile_init(nullptr, 0, 0, 1);
    YRECT part = {0, 0, N / 2.0, N / 3.0}, whole = {0, 0, double(N), double(N)};
    Ytile_expect_area(e, &part);
    for (int step = 1; step <= 200; step++) {
      if (step == 100) Ytile_expect_area(e, &whole);
      auto [x1, y1, x2, y2] = rnd.rect();
      int v = rnd.below(4);  // 0 erases
      YRECT r = {double(x1), double(y1), double(x2), double(y2)};
      ASSERT_EQ(Ytile_add(p, &r, word(v)), 0);
      ASSERT_EQ(Ytile_add(q, &r, word(v)), 0);
      ASSERT_EQ(Ytile_add(e, &r, word(v)), 0);
      g.paint(x1, y1, x2, y2, v);
      if (step % 10) continue;
      ASSERT_EQ(plane_tiles(p), canonical(g)) << "step " << step;
      std::set<Tile> vertical;
      for (auto [a, b, c, d, w] : canonical(g.transposed())) vertical.insert({b, a, d, c, w});
      ASSERT_EQ(plane_tiles(q, true), vertical) << "step " << step;
      ASSERT_EQ(plane_tiles(e, true), vertical) << "step " << step;
      for (int x = 0; x < N; x++)
        for (int y = 0; y < N; y++) {
          ASSERT_EQ(value(Ytile_find(p, x + 0.5, y + 0.5)), g.c[x][y]) << x << "," << y;
          ASSERT_EQ(value(Ytile_find(q, x, y)), g.c[x][y]) << x << "," << y;
          ASSERT_EQ(value(Ytile_find(e, x, y)), g.c[x][y]) << x << "," << y;
        }
      std::set<Tile> all = plane_tiles(p);
      for (int k = 0; k < 8; k++) {
        auto [a1, b1, a2, b2] = rnd.rect();
        YRECT area = {a1 - 0.5, b1 + 0.25, double(a2), b2 + 0.5};
        std::vector<Tile> got;
        for (YTILE *t : walk(p, area)) got.push_back(tile_of(t));
        ASSERT_EQ(got, expected_order(all, area));
      }
    }
    Ytile_free(p);
    Ytile_free(q);
    Ytile_free(e);
  }
}

// Every stitch of every tile of the plane points at the neighbour its
// corner names (boundary tiles aside).
void expect_stitches(YTILEPLANE *p) {
  auto boundary = [p](const YTILE *t) { return t == p->left || t == p->bottom || t == p->right || t == p->top; };
  auto right = [](const YTILE *t) { return t->tr->x; };
  auto top = [](const YTILE *t) { return t->rt->y; };
  for (YTILE *t : walk(p, {-M, -M, M, M})) {
    if (!boundary(t->lb)) EXPECT_TRUE(top(t->lb) == t->y && t->lb->x <= t->x && t->x < right(t->lb)) << "lb";
    if (!boundary(t->bl)) EXPECT_TRUE(right(t->bl) == t->x && t->bl->y <= t->y && t->y < top(t->bl)) << "bl";
    if (!boundary(t->tr)) EXPECT_TRUE(t->tr->x == right(t) && t->tr->y < top(t) && top(t) <= top(t->tr)) << "tr";
    if (!boundary(t->rt)) EXPECT_TRUE(t->rt->y == top(t) && t->rt->x < right(t) && right(t) <= right(t->rt)) << "rt";
  }
}

// Rows of cells painted in a scattered order, as instances come by name:
// rails that overlap the one of the cell before, strips hundreds of tiles
// long with their neighbours, pins of three kinds that reach up to the rails.
TEST(TilePlane, LongRowsPaintedOutOfOrderKeepTheirStitches) {
  constexpr int kCells = 300, kRows = 4;
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 16, 0);
  auto rail = [](int i, int j) { return YRECT{i * 1.0, j * 10 + 9.5, i + 1.25, j * 10 + 10.5}; };
  auto pin = [](int i, int j) { return YRECT{i + 0.25, j * 10 + 2.0 + i % 2, i + 0.5, j * 10 + 9.5}; };
  for (int k = 0; k < kCells * kRows; k++) {
    int cell = (k * 7919) % (kCells * kRows), i = cell % kCells, j = cell / kCells;
    YRECT r = rail(i, j), q = pin(i, j);
    ASSERT_EQ(Ytile_add(p, &r, word(1)), 0);
    ASSERT_EQ(Ytile_add(p, &q, word(2 + i % 3)), 0);
  }
  expect_stitches(p);
  for (int j = 0; j < kRows; j++)
    for (int i = 0; i < kCells; i++) {
      EXPECT_EQ(value(Ytile_find(p, i + 0.1, j * 10 + 10)), 1) << i << "," << j;
      EXPECT_EQ(value(Ytile_find(p, i + 0.3, j * 10 + 5)), 2 + i % 3) << i << "," << j;
      EXPECT_EQ(value(Ytile_find(p, i + 0.75, j * 10 + 5)), 0) << i << "," << j;
    }
  EXPECT_EQ(value(Ytile_find(p, kCells + 0.1, 10)), 1);
  EXPECT_EQ(value(Ytile_find(p, kCells + 0.3, 10)), 0);
  Ytile_free(p);
}

// Cuts near the left end of strips beside a tall tile with a neighbour per
// row on its right: the tile over the cut's corner lies many rows down that
// side.  The cut rows are the low ones, under the whole side.
TEST(TilePlane, CutsBesideATallTileKeepTheirStitches) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 16, 0);
  Grid g;
  auto paint = [&](int x1, int y1, int x2, int y2, int v) {
    YRECT r = {double(x1), double(y1), double(x2), double(y2)};
    ASSERT_EQ(Ytile_add(p, &r, word(v)), 0);
    g.paint(x1, y1, x2, y2, v);
  };
  paint(0, 0, 1, N, 1);  // the tall tile
  for (int y = 0; y < N; y++) paint(20 + y % 2, y, 21 + y % 2, y + 1, 2);
  for (int y : {0, 1, 3}) paint(2, y, 3 + y, y + 1, 3);
  expect_stitches(p);
  EXPECT_EQ(plane_tiles(p), canonical(g));
  for (int x = 0; x < N; x++)
    for (int y = 0; y < N; y++) ASSERT_EQ(value(Ytile_find(p, x + 0.5, y + 0.5)), g.c[x][y]) << x << "," << y;
  Ytile_free(p);
}

// Stubs of the rails' word reaching into a rail and out of it on either
// side, over pins of other words and space, painted rail row by rail row:
// a paint that lacks its word only in part leaves the rail uncut.  A plane
// keeping its history paints every area whole; both end in the canonical
// strips, and walks whose left side runs down through a rail and stops at
// its bottom give the tiles in the stated order.
TEST(TilePlane, PaintsReachingIntoStripsOfTheirWordMatchBruteForce) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 16, 0), *whole = _Ytile_init(nullptr, 0, 16, 0);
  YDECK *deck = Ydeck_init();
  Ytile_history_enable(whole, deck);
  Grid g;
  auto paint = [&](int x1, int y1, int x2, int y2, int v) {
    YRECT r = {double(x1), double(y1), double(x2), double(y2)};
    ASSERT_EQ(Ytile_add(p, &r, word(v)), 0);
    ASSERT_EQ(Ytile_add(whole, &r, word(v)), 0);
    g.paint(x1, y1, x2, y2, v);
  };
  for (int row = 0; row < 3; row++) {
    int y = 2 + 7 * row;
    paint(0, y, N, y + 2, 1);
    for (int x = row % 2; x + 1 < N; x += 3) {
      paint(x + 1, y - 2, x + 2, y + 1, 2 + x % 2);  // pins the stubs cross
      paint(x, y - 1 - x % 3, x + 2, y + 3 + x % 2, 1);
      if (x % 4 == 0) paint(x, y + 2, x + 1, y + 4, 0);
    }
    ASSERT_EQ(plane_tiles(p), canonical(g)) << "row " << row;
    ASSERT_EQ(plane_tiles(whole), canonical(g)) << "row " << row;
    expect_stitches(p);
  }
  std::set<Tile> all = plane_tiles(p);
  for (int x = 0; x + 3 < N; x++)
    for (int y : {2, 9, 16}) {
      YRECT area = {x + 0.5, double(y), x + 3.0, y + 4.5};
      std::vector<Tile> got;
      for (YTILE *t : walk(p, area)) got.push_back(tile_of(t));
      ASSERT_EQ(got, expected_order(all, area)) << x << "," << y;
    }
  Ydeck_free(deck, [](void *c) { Ytile_history_free(static_cast<YTILE_CHANGE *>(c)); });
  Ytile_free(p);
  Ytile_free(whole);
}

// A block of one word with teeth on both sides lies in one tile per row:
// painting the word over the block's middle, all twenty tiles of it, leaves
// every tile as it was, records included.
TEST(TilePlane, PaintingAWordWhereItLiesKeepsTheTiles) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 16, 0);
  YRECT block = {0, 0, 10, 20};
  Ytile_add(p, &block, word(1));
  for (int k = 0; k < 10; k++) {
    YRECT left = {-1, 2.0 * k, 0, 2.0 * k + 1}, right = {10, 2.0 * k + 1, 11, 2.0 * k + 2};
    Ytile_add(p, &left, word(1));
    Ytile_add(p, &right, word(1));
  }
  YRECT middle = {4, 0, 6, 20};
  std::vector<YTILE *> before = walk(p, middle);
  ASSERT_EQ(before.size(), 20u);
  ASSERT_EQ(Ytile_add(p, &middle, word(1)), 0);
  EXPECT_EQ(walk(p, middle), before);
  Ytile_free(p);
}

TEST(TilePlane, EqualDataMergesAcrossTouchingRectangles) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
  // A comb of touching and overlapping pieces that together form one box.
  std::vector<YRECT> parts = {{0, 0, 4, 10}, {4, 0, 10, 3}, {3, 3, 10, 10}, {2, 2, 6, 6}};
  for (auto &r : parts) Ytile_add(p, &r, word(7));
  int solid = 0;
  for (YTILE *t : walk(p, {-M, -M, M, M}))
    if (t->data) {
      solid++;
      EXPECT_EQ(tile_of(t), Tile(0, 0, 10, 10, 7));
    }
  EXPECT_EQ(solid, 1);
  Ytile_free(p);
}

// A compare function decides which data words merge.
TEST(TilePlane, CompareFunctionDecidesMerging) {
  auto parity = [](void *a, void *b) -> int {
    return (reinterpret_cast<intptr_t>(a) & 1) != (reinterpret_cast<intptr_t>(b) & 1);
  };
  YTILEPLANE *p = _Ytile_init(parity, 0, 0, 0);
  YRECT a = {0, 0, 5, 5}, b = {5, 0, 10, 5}, c = {10, 0, 15, 5};
  Ytile_add(p, &a, word(1));
  Ytile_add(p, &b, word(3));  // same parity: merges with a
  Ytile_add(p, &c, word(2));  // other parity: stays apart
  YTILE *t = Ytile_find(p, 1, 1);
  YRECT r;
  Ytile_rect(t, &r);
  EXPECT_EQ(r.x2, 10);
  EXPECT_EQ(value(Ytile_find(p, 12, 1)), 2);
  Ytile_free(p);
}

TEST(TilePlane, AreaEdgeCases) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
  YRECT box = {0, 0, 10, 10};
  Ytile_add(p, &box, word(1));
  struct Case {
    YRECT area;
    size_t tiles;
  } cases[] = {
      {{0, 0, 10, 10}, 1},     // exactly the box
      {{10, 0, 20, 10}, 1},    // touching on the right: only the space beside it
      {{5, 5, 5, 5}, 1},       // a point: the tile it lies in
      {{10, 10, 10, 10}, 1},   // the box's upper-right corner belongs to space
      {{-1, -1, 11, 11}, 5},   // the box, the space strips below and above, and both sides
      {{-2 * M, -2 * M, 2 * M, 2 * M}, 5},  // clipped to the plane
      {{3, 3, 1, 1}, 0},       // inverted
      {{M, 0, 2 * M, 1}, 0},   // beyond the plane
  };
  for (auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.area.x1 << " " << c.area.y1 << " " << c.area.x2);
    EXPECT_EQ(walk(p, c.area).size(), c.tiles);
  }
  EXPECT_EQ(value(walk(p, {10, 10, 10, 10})[0]), 0);
  EXPECT_EQ(value(walk(p, {0, 0, 0, 0})[0]), 1);
  Ytile_free(p);
}

TEST(TilePlane, BadInputIsRefused) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
  YRECT nan_rect = {0, 0, NAN, 1}, empty = {1, 1, 1, 5}, flipped = {4, 4, 2, 2}, huge = {-1e300, 0, 1e300, 1};
  EXPECT_NE(Ytile_add(nullptr, &empty, word(1)), 0);
  EXPECT_NE(Ytile_add(p, nullptr, word(1)), 0);
  EXPECT_NE(Ytile_add(p, &nan_rect, word(1)), 0);
  EXPECT_EQ(Ytile_add(p, &empty, word(1)), 0);  // nothing to paint
  EXPECT_EQ(Ytile_add(p, &flipped, word(2)), 0);
  EXPECT_EQ(value(Ytile_find(p, 3, 3)), 2);
  EXPECT_EQ(Ytile_add(p, &huge, word(3)), 0);  // clipped to the plane
  EXPECT_EQ(value(Ytile_find(p, -M, 0.5)), 3);
  EXPECT_EQ(plane_tiles(p).size(), 7u);  // strips: space, 3, space, three across 2, space
  Ytile_free(p);
}

TEST(TilePlane, DeleteEmptyCopyAndLookup) {
  Painter rnd(11);
  Grid g;
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
  paint_random(p, g, rnd, 60);
  YTILEPLANE *c = Ytile_copy_plane(p);
  EXPECT_EQ(plane_tiles(c), canonical(g));
  Ytile_build_lookup(p);
  for (int x = 0; x < N; x++)
    for (int y = 0; y < N; y++) ASSERT_EQ(value(Ytile_find(p, x + 0.5, y + 0.5)), g.c[x][y]);
  // Deleting a solid tile turns exactly its area into space.
  YTILE *t = Ytile_find(p, 0.5 + rnd.below(N), 0.5 + rnd.below(N));
  while (!t->data) t = Ytile_find(p, 0.5 + rnd.below(N), 0.5 + rnd.below(N));
  YRECT r;
  Ytile_rect(t, &r);
  YTILE *next = Ytile_delete(p, t);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->data, nullptr);
  g.paint(int(r.x1), int(r.y1), int(r.x2), int(r.y2), 0);
  EXPECT_EQ(plane_tiles(p), canonical(g));
  YRECT all = {0, 0, N, N};
  Ytile_delete_area(p, &all);
  EXPECT_EQ(plane_tiles(p).size(), 1u);
  Ytile_empty(c);
  EXPECT_EQ(plane_tiles(c).size(), 1u);
  EXPECT_EQ(c->tiles, 1);
  Ytile_free(p);
  Ytile_free(c);
}

// The walk in memory order meets the tiles the area enumeration meets, each
// once, solid ones only when asked: on planes whose merges left recycled
// tiles behind, on a transposed plane (areas in the caller's coordinates),
// and once a plane was emptied and painted again (its first block reused).
TEST(TilePlane, TheWalkInMemoryOrderMeetsTheTilesOfTheArea) {
  Painter rnd(5);
  Grid g, h;
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 16, 0), *q = _Ytile_init(nullptr, 0, 0, 1);
  paint_random(p, g, rnd, 80);
  paint_random(q, h, rnd, 80);
  auto check = [&](YTILEPLANE *plane, const char *what) {
    SCOPED_TRACE(what);
    for (int k = 0; k < 20; k++) {
      auto [a1, b1, a2, b2] = rnd.rect();
      YRECT area = k == 0 ? YRECT{-M, -M, M, M} : YRECT{a1 - 0.5, b1 + 0.25, double(a2), b2 + 0.5};
      for (int solid : {0, 1}) {
        std::multiset<YTILE *> met, expected;
        Ytile_each_in_memory(
            plane, &area, solid, [](YTILE *t, void *u) { static_cast<std::multiset<YTILE *> *>(u)->insert(t); }, &met);
        for (YTILE *t : walk(plane, area))
          if (!solid || t->data) expected.insert(t);
        ASSERT_EQ(met, expected) << k << " " << solid;
      }
    }
  };
  check(p, "plain");
  check(q, "transposed");
  Ytile_empty(p);
  Grid fresh;
  paint_random(p, fresh, rnd, 10);
  check(p, "emptied and painted again");
  Ytile_free(p);
  Ytile_free(q);
}

// Without merging the painted area keeps the cuts, yet every point is right.
TEST(TilePlane, AddNoMergeKeepsDataButNotStrips) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
  YRECT a = {0, 0, 4, 4}, b = {4, 0, 8, 4};
  Ytile_add_no_merge(p, &a, word(1));
  Ytile_add_no_merge(p, &b, word(1));
  EXPECT_EQ(value(Ytile_find(p, 1, 1)), 1);
  EXPECT_EQ(value(Ytile_find(p, 6, 1)), 1);
  EXPECT_NE(Ytile_find(p, 1, 1), Ytile_find(p, 6, 1));
  Ytile_free(p);
}

// Vertical lines at x = 5: the right side runs through x itself, the left
// side through the points just left of it.
TEST(TilePlane, WalksDownAlongAVerticalLine) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
  YRECT left = {0, 0, 5, 3}, right1 = {5, 6, 9, 9}, right2 = {5, 2, 9, 6}, low = {0, -4, 9, 0};
  Ytile_add(p, &left, word(1));
  Ytile_add(p, &right1, word(2));
  Ytile_add(p, &right2, word(3));
  Ytile_add(p, &low, word(4));
  std::vector<int> right_side, left_side;
  for (YTILE *t = Ytile_find(p, 5, 8); t; t = Ytile_walk_down_on_right_of_vert_line(t, 5, -4))
    right_side.push_back(value(t));
  for (YTILE *t = Ytile_find(p, 4.5, 8); t; t = Ytile_walk_down_on_left_of_vert_line(t, 5, -4))
    left_side.push_back(value(t));
  EXPECT_EQ(right_side, (std::vector<int>{2, 3, 0, 4}));
  EXPECT_EQ(left_side, (std::vector<int>{0, 1, 4}));
  Ytile_free(p);
}

TEST(TilePlane, HistoryRecordsOverwrittenTiles) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
  YDECK *deck = Ydeck_init();
  YRECT a = {0, 0, 4, 4}, b = {2, 2, 6, 6}, c = {10, 10, 11, 11};
  Ytile_add(p, &a, word(1));
  Ytile_history_enable(p, deck);
  Ytile_add(p, &b, word(2));
  ASSERT_EQ(deck->size, 1);
  auto *change = static_cast<YTILE_CHANGE *>(deck->top->data);
  EXPECT_EQ(change->plane, p);
  EXPECT_EQ(change->data, word(2));
  double covered = 0, solid = 0;
  for (int i = 1; i <= change->count; i++) {
    YRECT &r = change->saved[i].rect;
    double area = (r.x2 - r.x1) * (r.y2 - r.y1);
    covered += area;
    if (change->saved[i].data == word(1)) solid += area;
  }
  EXPECT_EQ(covered, 16);  // the whole painted square
  EXPECT_EQ(solid, 4);     // the corner that held data 1
  Ytile_history_disable(p);
  Ytile_add(p, &c, word(3));
  EXPECT_EQ(deck->size, 1);
  EXPECT_EQ(Ytile_history_pop(p, 0), 0);
  Ydeck_free(deck);
  Ytile_free(p);
}

// The change log holds every painted area in the caller's coordinates, on
// a transposed plane too, and an emptying as the whole plane; turning it on
// again starts a new log, and off it logs nothing.
TEST(TilePlane, ChangeLogHoldsThePaintedAreas) {
  for (int transposed : {0, 1}) {
    YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, transposed);
    YRECT a = {0, 0, 4, 2}, b = {1, 1, 3, 6}, *got = nullptr;
    Ytile_add(p, &a, word(1));
    EXPECT_FALSE(Ytile_tracking_changes(p));
    Ytile_track_changes(p, 1);
    EXPECT_TRUE(Ytile_tracking_changes(p));
    Ytile_add(p, &b, word(2));
    Ytile_delete_area(p, &a);
    ASSERT_EQ(Ytile_changes(p, &got), 2);
    EXPECT_EQ(std::tie(got[0].x1, got[0].y1, got[0].x2, got[0].y2), std::tie(b.x1, b.y1, b.x2, b.y2));
    EXPECT_EQ(std::tie(got[1].x1, got[1].y1, got[1].x2, got[1].y2), std::tie(a.x1, a.y1, a.x2, a.y2));
    Ytile_track_changes(p, 1);
    Ytile_empty(p);
    ASSERT_EQ(Ytile_changes(p, &got), 1);
    EXPECT_TRUE(got[0].x1 <= -M && got[0].y1 <= -M && got[0].x2 >= M && got[0].y2 >= M);
    Ytile_track_changes(p, 0);
    Ytile_add(p, &a, word(1));
    EXPECT_EQ(Ytile_changes(p, nullptr), 0);
    Ytile_free(p);
  }
}

// The journal serves each reader from its own number, in the caller's
// coordinates, whatever the change log does meanwhile; it answers -1 on a
// plane where it was not started and to a reader whose paints it dropped.
TEST(TilePlane, JournalServesEachReaderFromItsNumber) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 1);
  YRECT a = {0, 0, 4, 2}, b = {1, 1, 3, 6};
  auto same = [](const YRECT &x, const YRECT &y) {
    return std::tie(x.x1, x.y1, x.x2, x.y2) == std::tie(y.x1, y.y1, y.x2, y.y2);
  };
  EXPECT_EQ(Ytile_journal_since(p, 0, nullptr), -1) << "not started";
  const long first = Ytile_journal_start(p);
  Ytile_add(p, &a, word(1));
  const long second = Ytile_journal_start(p);
  Ytile_track_changes(p, 1);
  Ytile_add(p, &b, word(2));
  Ytile_track_changes(p, 0);
  const YRECT *got = nullptr;
  ASSERT_EQ(Ytile_journal_since(p, first, &got), 2);
  EXPECT_TRUE(same(got[0], a) && same(got[1], b));
  ASSERT_EQ(Ytile_journal_since(p, second, &got), 1);
  EXPECT_TRUE(same(got[0], b));
  Ytile_empty(p);
  ASSERT_EQ(Ytile_journal_since(p, second, &got), 2);
  EXPECT_TRUE(got[1].x1 <= -M && got[1].y1 <= -M && got[1].x2 >= M && got[1].y2 >= M) << "the emptying";
  for (int i = 0; i < 1 << 16; i++) Ytile_add(p, &a, word(1 + i % 2));
  EXPECT_EQ(Ytile_journal_since(p, first, nullptr), -1) << "dropped";
  EXPECT_EQ(Ytile_journal_since(p, Ytile_journal_start(p), nullptr), 0);
  Ytile_free(p);
}

// The stamp changes with every paint (one that leaves the plane as it was
// too), deletion and emptying, and no two planes show the same one.
TEST(TilePlane, StampChangesWithThePlane) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
  YRECT a = {0, 0, 4, 2};
  std::set<long> seen = {Ytile_stamp(p)};
  auto changed = [&] { return seen.insert(Ytile_stamp(p)).second; };
  EXPECT_EQ(Ytile_stamp(p), Ytile_stamp(p));
  Ytile_add(p, &a, word(1));
  EXPECT_TRUE(changed()) << "paint";
  Ytile_add(p, &a, word(1));
  EXPECT_TRUE(changed()) << "the same paint again";
  Ytile_delete_area(p, &a);
  EXPECT_TRUE(changed()) << "deletion";
  Ytile_empty(p);
  EXPECT_TRUE(changed()) << "emptying";
  YTILEPLANE *q = Ytile_copy_plane(p), *r = _Ytile_init(nullptr, 0, 0, 0);
  EXPECT_TRUE(seen.insert(Ytile_stamp(q)).second && seen.insert(Ytile_stamp(r)).second) << "other planes";
  EXPECT_FALSE(changed()) << "the others' changes leave it";
  Ytile_free(q);
  Ytile_free(r);
  Ytile_free(p);
}

// The tiles' stamp stays with a paint that changes no tile (its area holds
// the word all over, in one tile or several) and moves with every other
// change, as the stamp does.
TEST(TilePlane, TilesStampStaysWhileNoTileChanges) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
  YRECT a = {0, 0, 4, 2}, b = {4, 0, 6, 1}, inside = {1, 0, 5, 1}, wider = {0, 0, 7, 2};
  std::set<long> seen = {Ytile_tiles_stamp(p)};
  auto moved = [&] { return seen.insert(Ytile_tiles_stamp(p)).second; };
  Ytile_add(p, &a, word(1));
  EXPECT_TRUE(moved()) << "paint";
  Ytile_add(p, &b, word(1));
  EXPECT_TRUE(moved()) << "paint beside";
  const long stamp = Ytile_stamp(p);
  Ytile_add(p, &a, word(1));
  Ytile_add(p, &inside, word(1));
  EXPECT_FALSE(moved()) << "the same word again, over one tile and over two";
  EXPECT_NE(Ytile_stamp(p), stamp) << "the stamp moves all the same";
  Ytile_add(p, &inside, word(2));
  EXPECT_TRUE(moved()) << "another word";
  Ytile_add(p, &wider, word(1));
  EXPECT_TRUE(moved()) << "the word reaching further";
  Ytile_delete_area(p, &a);
  EXPECT_TRUE(moved()) << "deletion";
  Ytile_empty(p);
  EXPECT_TRUE(moved()) << "emptying";
  Ytile_free(p);
}

// Painting the whole plane (as before a rebuild) leaves one tile, records
// what it overwrote, and leaves every later search and paint right: the
// plane has a search grid by then, whose entries must not keep the old
// tiles.  Without merging the cuts stay.
TEST(TilePlane, PaintingTheWholePlane) {
  Painter rnd(5);
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0), *q = _Ytile_init(nullptr, 0, 0, 0);
  for (int i = 0; i < 150; i++) {
    auto [x1, y1, x2, y2] = rnd.rect();
    YRECT r = {double(x1), double(y1), double(x2), double(y2)};
    Ytile_add(p, &r, word(1 + rnd.below(3)));
    Ytile_add(q, &r, word(1 + rnd.below(3)));
  }
  long before = static_cast<long>(plane_tiles(p).size());
  ASSERT_GT(before, 64);
  YDECK *deck = Ydeck_init();
  Ytile_history_enable(p, deck);
  YRECT all = {-2 * M, -2 * M, 2 * M, 2 * M};
  ASSERT_EQ(Ytile_add(p, &all, word(9)), 0);
  ASSERT_EQ(deck->size, 1);
  EXPECT_EQ(static_cast<YTILE_CHANGE *>(deck->top->data)->count, before);
  Ytile_history_disable(p);
  std::set<Tile> one = {{-M, -M, M, M, 9}};
  EXPECT_EQ(plane_tiles(p), one);
  EXPECT_EQ(p->tiles, 1);
  Grid g;
  for (int x = 0; x < N; x++)
    for (int y = 0; y < N; y++) ASSERT_EQ(value(Ytile_find(p, x + 0.5, y + 0.5)), 9);
  Ytile_delete_area(p, &all);
  paint_random(p, g, rnd, 100);
  EXPECT_EQ(plane_tiles(p), canonical(g));
  for (int x = 0; x < N; x++)
    for (int y = 0; y < N; y++) ASSERT_EQ(value(Ytile_find(p, x + 0.5, y + 0.5)), g.c[x][y]);
  size_t cuts = plane_tiles(q).size();
  Ytile_add_no_merge(q, &all, word(4));
  EXPECT_EQ(plane_tiles(q).size(), cuts);
  EXPECT_EQ(value(Ytile_find(q, 3.5, 3.5)), 4);
  Ydeck_free(deck);
  Ytile_free(p);
  Ytile_free(q);
}

}  // namespace

namespace {

constexpr int LG = 10;

// Data words 1 and 2 are one class, 3 another; space is in none.
int same_class(void *a, void *b) {
  auto cls = [](void *d) { return d == nullptr ? 0 : reinterpret_cast<long>(d) == 3 ? 2 : 1; };
  return cls(a) && cls(a) == cls(b);
}

using Rects = std::vector<std::vector<double>>;

// The maximal rectangles of cells that hold the start tile's rectangle,
// found by trying every integral rectangle.
Rects brute_areas(int data[LG][LG], const YRECT &t, const YRECT *area) {
  void *start = reinterpret_cast<void *>(long(data[int(t.x1)][int(t.y1)]));
  auto ok = [&](int x1, int y1, int x2, int y2) {
    if (x1 < 0 || y1 < 0 || x2 > LG || y2 > LG) return false;
    for (int x = x1; x < x2; x++)
      for (int y = y1; y < y2; y++)
        if (!same_class(start, reinterpret_cast<void *>(long(data[x][y])))) return false;
    return true;
  };
  Rects out;
  for (int x1 = 0; x1 <= t.x1; x1++)
    for (int y1 = 0; y1 <= t.y1; y1++)
      for (int x2 = int(t.x2); x2 <= LG; x2++)
        for (int y2 = int(t.y2); y2 <= LG; y2++) {
          if (!ok(x1, y1, x2, y2) || ok(x1 - 1, y1, x2, y2) || ok(x1, y1 - 1, x2, y2) || ok(x1, y1, x2 + 1, y2) ||
              ok(x1, y1, x2, y2 + 1))
            continue;
          if (area && !(x1 < area->x2 && area->x1 < x2 && y1 < area->y2 && area->y1 < y2)) continue;
          out.push_back({double(x1), double(y1), double(x2), double(y2)});
        }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Tile, LargestUniformAreasAgainstBruteForce) {
  std::mt19937 rng(3);
  for (int n = 0; n < 150; n++) {
    SCOPED_TRACE(n);
    int data[LG][LG];
    YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
    for (int x = 0; x < LG; x++)
      for (int y = 0; y < LG; y++) {
        data[x][y] = int(rng() % 5) % 4;  // space twice as likely
        YRECT c = {double(x), double(y), double(x + 1), double(y + 1)};
        Ytile_add(p, &c, reinterpret_cast<void *>(long(data[x][y])));
      }
    YTILE *t;
    do t = Ytile_find(p, rng() % LG + 0.5, rng() % LG + 0.5);
    while (!t->data);
    YRECT tr, out, window = {double(rng() % LG), double(rng() % LG), 0, 0};
    window.x2 = window.x1 + 1 + rng() % 3, window.y2 = window.y1 + 1 + rng() % 3;
    Ytile_rect(t, &tr);
    for (YRECT *area : {static_cast<YRECT *>(nullptr), &window}) {
      YTILE_LUASTATE state = {nullptr};
      Rects got;
      for (YRECT *r = area ? Ytile_LUA_enum_overlapping(t, &out, nullptr, &state, area, same_class)
                           : Ytile_LUA_enum(t, &out, nullptr, &state, nullptr, same_class);
           r; r = area ? Ytile_LUA_enum_overlapping(t, &out, r, &state, area, same_class)
                       : Ytile_LUA_enum(t, &out, r, &state, nullptr, same_class))
        got.push_back({r->x1, r->y1, r->x2, r->y2});
      EXPECT_EQ(state.work, nullptr);
      std::sort(got.begin(), got.end());
      ASSERT_EQ(got, brute_areas(data, tr, area)) << (area ? "overlapping" : "plain");
    }
    Ytile_free(p);
  }
}

}  // namespace

namespace {

// The tile [2,8) x [2,4) (data 1) beside one neighbour; data 2 is the same
// wire class, 3 another.
TEST(Tile, JogAreas) {
  using Jog = int (*)(YTILE *, YRECT *, YTILE_UNIFORM);
  struct Case {
    const char *what;
    Jog f;
    YRECT other;
    long data;
    std::vector<double> want;  // empty: none
  } cases[] = {
      {"neighbour out right", Ytile_jogarea_topright, {2, 4, 10, 6}, 2, {8, 4, 10, 6}},
      {"tile out right", Ytile_jogarea_topright, {2, 4, 6, 6}, 2, {6, 2, 8, 4}},
      {"ends line up", Ytile_jogarea_topright, {2, 4, 8, 6}, 2, {}},
      {"another wire", Ytile_jogarea_topright, {2, 4, 10, 6}, 3, {}},
      {"neighbour out left", Ytile_jogarea_topleft, {0, 4, 8, 6}, 2, {0, 4, 2, 6}},
      {"tile out left, below", Ytile_jogarea_bottomleft, {4, 0, 8, 2}, 2, {2, 2, 4, 4}},
      {"below, out right", Ytile_jogarea_bottomright, {2, 0, 9, 2}, 2, {8, 0, 9, 2}},
      {"right, out top", Ytile_jogarea_righttop, {8, 2, 10, 5}, 2, {8, 4, 10, 5}},
      {"right, out bottom", Ytile_jogarea_rightbottom, {8, 0, 10, 3}, 2, {8, 0, 10, 2}},
      {"left, out top", Ytile_jogarea_lefttop, {0, 3, 2, 6}, 2, {0, 4, 2, 6}},
      {"left, space at the end", Ytile_jogarea_leftbottom, {0, 3, 2, 6}, 2, {2, 2, 8, 3}},
      {"no wire across", Ytile_jogarea_bottomright, {0, 0, 10, 2}, 3, {}},
      {"left, out bottom", Ytile_jogarea_leftbottom, {0, 1, 2, 6}, 2, {0, 1, 2, 2}},
      {"left, tile out top", Ytile_jogarea_lefttop, {0, 0, 2, 3}, 2, {2, 3, 8, 4}},
  };
  for (auto &c : cases) {
    YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
    YRECT t = {2, 2, 8, 4};
    Ytile_add(p, &t, reinterpret_cast<void *>(1L));
    Ytile_add(p, &c.other, reinterpret_cast<void *>(c.data));
    YTILE *tile = Ytile_find(p, 5, 3);
    YRECT got;
    int rc = c.f(tile, &got, same_class);
    if (c.want.empty()) {
      EXPECT_EQ(rc, 0) << c.what;
    } else {
      EXPECT_NE(rc, 0) << c.what;
      EXPECT_EQ((std::vector<double>{got.x1, got.y1, got.x2, got.y2}), c.want) << c.what;
    }
    Ytile_free(p);
  }
}

}  // namespace
