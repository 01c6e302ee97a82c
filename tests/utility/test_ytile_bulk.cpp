// Painting many rectangles at once: the same canonical tiles as painting
// them one by one, on plain and transposed planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ytile.h"

namespace {

using Tile = std::tuple<double, double, double, double, void *>;

std::vector<Tile> tiles_of(YTILEPLANE *p) {
  std::vector<Tile> out;
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
  for (YTILE *t = Ytile_enumerate(p, &all, nullptr); t; t = Ytile_enumerate(p, &all, t)) {
    Ytile_rect(t, &r);
    out.emplace_back(r.x1, r.y1, r.x2, r.y2, t->data);
  }
  return out;
}

TEST(TileBulk, SameTilesAsOneByOne) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(-5000, 5000), side(1, 400);
  std::vector<YRECT> rects(4000);
  for (YRECT &r : rects) {
    r.x1 = pos(rng), r.y1 = pos(rng);
    r.x2 = r.x1 + side(rng), r.y2 = r.y1 + side(rng);
  }
  void *word = reinterpret_cast<void *>(3);
  for (int transposed : {0, 1}) {
    YTILEPLANE *a = _Ytile_init(nullptr, 0, 256, transposed), *b = _Ytile_init(nullptr, 0, 256, transposed);
    for (YRECT r : rects) Ytile_add(a, &r, word);
    EXPECT_EQ(Ytile_add_many(b, rects.data(), static_cast<long>(rects.size()), word), 0);
    EXPECT_EQ(tiles_of(a), tiles_of(b)) << transposed;
    Ytile_free(a);
    Ytile_free(b);
  }
}

// A word for each rectangle: rectangles of different words lie apart, so
// the order of painting does not matter.
TEST(TileBulk, AWordForEachRectangle) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> word_of(0, 3), inset(0, 20);
  std::vector<YRECT> rects;
  std::vector<void *> words;
  for (int i = 0; i < 60; i++)
    for (int j = 0; j < 60; j++) {
      if (int w = word_of(rng)) {
        rects.push_back({i * 100.0 + inset(rng), j * 50.0, (i + 1) * 100.0 - inset(rng), (j + 1) * 50.0});
        words.push_back(reinterpret_cast<void *>(static_cast<intptr_t>(w)));
      }
    }
  for (int transposed : {0, 1}) {
    YTILEPLANE *a = _Ytile_init(nullptr, 0, 256, transposed), *b = _Ytile_init(nullptr, 0, 256, transposed);
    for (size_t i = 0; i < rects.size(); i++) Ytile_add(a, &rects[i], words[i]);
    EXPECT_EQ(Ytile_add_many_each(b, rects.data(), words.data(), static_cast<long>(rects.size())), 0);
    EXPECT_EQ(tiles_of(a), tiles_of(b)) << transposed;
    Ytile_free(a);
    Ytile_free(b);
  }
}

// Each stitch of every tile leads to the tile its corner rule names: lb
// holds the point just below the lower-left corner, bl the point just left
// of it, tr the point just right of the upper-right corner, rt the point
// just above it; at the plane's sides a boundary tile.
void expect_stitched(YTILEPLANE *p) {
  auto holds = [](YTILE *t, double x, double y) {
    YRECT r;
    Ytile_rect(t, &r);
    return Ytile_in_plane(t) && r.x1 <= x && x < r.x2 && r.y1 <= y && y < r.y2;
  };
  long tiles = 0, wrong = 0;
  auto check = [&](YTILE *t) {
    YRECT r;
    Ytile_rect(t, &r);
    tiles++;
    double lo = -YTILE_MAX, hi = YTILE_MAX;
    bool ok = (r.y1 == lo ? !Ytile_in_plane(t->lb) : holds(t->lb, r.x1, std::nextafter(r.y1, lo))) &&
              (r.x1 == lo ? !Ytile_in_plane(t->bl) : holds(t->bl, std::nextafter(r.x1, lo), r.y1)) &&
              (r.x2 == hi ? !Ytile_in_plane(t->tr) : holds(t->tr, r.x2, std::nextafter(r.y2, lo))) &&
              (r.y2 == hi ? !Ytile_in_plane(t->rt) : holds(t->rt, std::nextafter(r.x2, lo), r.y2));
    wrong += !ok;
  };
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  Ytile_each_in_memory(
      p, &all, 0, [](YTILE *t, void *c) { (*static_cast<decltype(check) *>(c))(t); }, &check);
  EXPECT_EQ(tiles, p->tiles);
  EXPECT_EQ(wrong, 0);
}

// Built in one sweep, a plane has the tiles and stitches that painting the
// rectangles and then clearing gives: random sets on plain and transposed
// planes, with rectangles sharing edges, reaching past the plane's sides,
// turned round, empty or NaN; no rectangles; clearing only.  The built
// plane then takes further paint as the painted one does.
TEST(TileBulk, BuiltInOneSweepAsPaintedThenCleared) {
  std::mt19937 rng(75);
  std::uniform_int_distribution<int> pos(-60, 60), side(0, 30), odd(0, 40);
  void *word = reinterpret_cast<void *>(5);
  auto random_rects = [&](int n) {
    std::vector<YRECT> rects(n);
    for (YRECT &r : rects) {
      r.x1 = 10.0 * pos(rng), r.y1 = 10.0 * pos(rng);
      r.x2 = r.x1 + 10.0 * side(rng), r.y2 = r.y1 + 10.0 * side(rng);
      switch (odd(rng)) {
        case 0: r.x1 = -2 * YTILE_MAX; break;
        case 1: r.y2 = 3 * YTILE_MAX; break;
        case 2: std::swap(r.x1, r.x2); break;
        case 3: r.y1 = -YTILE_MAX; break;
        case 4: r.x2 = YTILE_MAX; break;
      }
    }
    return rects;
  };
  struct Case {
    int paint, clear;
  } cases[] = {{0, 0}, {0, 50}, {1, 0}, {300, 0}, {300, 300}, {50, 600}, {2000, 500}};
  for (const Case &c : cases)
    for (int transposed : {0, 1}) {
      std::vector<YRECT> paint = random_rects(c.paint), clear = random_rects(c.clear);
      YTILEPLANE *a = _Ytile_init(nullptr, 0, 256, transposed), *b = _Ytile_init(nullptr, 0, 256, transposed);
      Ytile_add_many(a, paint.data(), static_cast<long>(paint.size()), word);
      Ytile_add_many(a, clear.data(), static_cast<long>(clear.size()), nullptr);
      YRECT old = {0, 0, 5, 5};
      Ytile_add(b, &old, reinterpret_cast<void *>(9));  // replaced by the build
      EXPECT_EQ(Ytile_build(b, paint.data(), static_cast<long>(paint.size()), clear.data(),
                            static_cast<long>(clear.size()), word),
                0);
      std::string what = std::to_string(c.paint) + " " + std::to_string(c.clear) + " " + std::to_string(transposed);
      EXPECT_EQ(tiles_of(a), tiles_of(b)) << what;
      EXPECT_EQ(a->tiles, b->tiles) << what;
      expect_stitched(b);
      std::vector<YRECT> more = random_rects(200);
      for (size_t i = 0; i < more.size(); i++) {
        void *w = i % 3 ? word : nullptr;
        Ytile_add(a, &more[i], w), Ytile_add(b, &more[i], w);
      }
      EXPECT_EQ(tiles_of(a), tiles_of(b)) << what << " painted on";
      expect_stitched(b);
      Ytile_free(a);
      Ytile_free(b);
    }
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 16, 0);
  YRECT bad[2] = {{0, 0, 1, 1}, {NAN, 0, 1, 1}};
  EXPECT_EQ(Ytile_build(p, bad, 2, nullptr, 0, word), 1);  // the good one is still built
  EXPECT_EQ(Ytile_find(p, 0.5, 0.5)->data, word);
  EXPECT_EQ(Ytile_build(p, bad, 1, nullptr, 0, nullptr), 1);
  EXPECT_EQ(Ytile_build(nullptr, bad, 1, nullptr, 0, word), 1);
  Ytile_free(p);
}

// Built where the number of rectangles over a point lies in a range, a
// plane holds the cells of a grid that a count per cell puts in it.
TEST(TileBulk, BuiltWhereTheCountOfRectanglesLiesInARange) {
  std::mt19937 rng(76);
  std::uniform_int_distribution<int> pos(0, 59), side(1, 12);
  std::vector<YRECT> rects(400);
  std::vector<int> cells(60 * 60, 0);
  for (YRECT &r : rects) {
    int x = pos(rng), y = pos(rng), w = std::min(side(rng), 60 - x), h = std::min(side(rng), 60 - y);
    r = {10.0 * x, 10.0 * y, 10.0 * (x + w), 10.0 * (y + h)};
    for (int i = x; i < x + w; i++)
      for (int j = y; j < y + h; j++) cells[j * 60 + i]++;
  }
  void *word = reinterpret_cast<void *>(5);
  struct Case {
    int least, most;
  } cases[] = {{1, 1}, {2, 2}, {2, 4}, {1, 1000}, {30, 40}};
  for (const Case &c : cases) {
    YTILEPLANE *want = _Ytile_init(nullptr, 0, 256, 0), *got = _Ytile_init(nullptr, 0, 256, 0);
    for (int i = 0; i < 60; i++)
      for (int j = 0; j < 60; j++)
        if (int n = cells[j * 60 + i]; n >= c.least && n <= c.most) {
          YRECT cell = {10.0 * i, 10.0 * j, 10.0 * (i + 1), 10.0 * (j + 1)};
          Ytile_add(want, &cell, word);
        }
    EXPECT_EQ(Ytile_build_covered(got, rects.data(), static_cast<long>(rects.size()), c.least, c.most, word), 0);
    EXPECT_EQ(tiles_of(want), tiles_of(got)) << c.least << " " << c.most;
    expect_stitched(got);
    Ytile_free(want);
    Ytile_free(got);
  }
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 16, 0);
  EXPECT_EQ(Ytile_build_covered(p, rects.data(), 1, 0, 1, word), 1);  // 0 would fill all the plane but the rectangles
  EXPECT_EQ(Ytile_build_covered(p, rects.data(), 1, 2, 1, word), 1);
  Ytile_free(p);
}

// The solid tiles a plane painted with the rectangles (clipped to the
// area) meets in its walk over the area.
std::vector<YRECT> solid_walk(const std::vector<YRECT> &rects, YRECT area) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 16, 0);
  for (YRECT r : rects) {
    YRECT c = {std::max(r.x1, area.x1), std::max(r.y1, area.y1), std::min(r.x2, area.x2), std::min(r.y2, area.y2)};
    if (c.x1 < c.x2 && c.y1 < c.y2) Ytile_add(p, &c, reinterpret_cast<void *>(1));
  }
  std::vector<YRECT> out;
  YRECT r;
  for (YTILE *t = Ytile_enumerate(p, &area, nullptr); t; t = Ytile_enumerate(p, &area, t))
    if (t->data) out.push_back((Ytile_rect(t, &r), r));
  Ytile_free(p);
  return out;
}

bool same(const std::vector<YRECT> &a, const std::vector<YRECT> &b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const YRECT &p, const YRECT &q) {
    return p.x1 == q.x1 && p.y1 == q.y1 && p.x2 == q.x2 && p.y2 == q.y2;
  });
}

// A few rectangles' solid strips found without a plane: those a painted
// plane's walk over the area meets, in its order.  The rectangles are the
// pieces that cutting holes out of a box leaves (disjoint, not merged),
// or overlapping ones; the area cuts through them, holds them, or reaches
// the plane's edge.
TEST(TileBulk, WalkedStripsAsAPaintedPlaneWalksThem) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pos(0, 12), coin(0, 3);
  int differing = 0, compared = 0;
  std::vector<YRECT> rects, found;
  for (int trial = 0; trial < 3000; trial++) {
    rects.clear();
    const int kind = coin(rng);
    if (kind == 3) {
      for (int i = 0, n = 2 + pos(rng) % 5; i < n; i++) {
        double x = pos(rng), y = pos(rng);
        rects.push_back({x, y, x + 1 + pos(rng) % 6, y + 1 + pos(rng) % 6});
      }
    } else {
      rects.push_back({0, 0, 12, 12});
      for (int cut = 0, n = 1 + pos(rng) % 6; cut < n; cut++) {
        double x = pos(rng), y = pos(rng);
        const YRECT c = {x, y, x + 1 + pos(rng) % 4, y + 1 + pos(rng) % 4};
        std::vector<YRECT> left;
        for (const YRECT &r : rects) {
          if (!(c.x1 < r.x2 && r.x1 < c.x2 && c.y1 < r.y2 && r.y1 < c.y2)) {
            left.push_back(r);
            continue;
          }
          const double y1 = std::max(r.y1, c.y1), y2 = std::min(r.y2, c.y2);
          if (r.y1 < c.y1) left.push_back({r.x1, r.y1, r.x2, c.y1});
          if (c.y2 < r.y2) left.push_back({r.x1, c.y2, r.x2, r.y2});
          if (r.x1 < c.x1) left.push_back({r.x1, y1, c.x1, y2});
          if (c.x2 < r.x2) left.push_back({c.x2, y1, r.x2, y2});
        }
        rects.swap(left);
      }
    }
    YRECT area = {0, 0, 12, 12};
    if (kind == 1) area = {1.0 + pos(rng) % 4, 1.0 + pos(rng) % 4, 7.0 + pos(rng) % 6, 7.0 + pos(rng) % 6};
    if (kind == 2) {
      for (YRECT &r : rects) r.x1 = r.x1 == 0 ? -YTILE_MAX : r.x1, r.y2 = r.y2 == 12 ? YTILE_MAX : r.y2;
      area = {-YTILE_MAX, -3, 20, YTILE_MAX};
    }
    Ytile_walked_strips(rects.data(), static_cast<long>(rects.size()), &area, found);
    differing += !same(found, solid_walk(rects, area));
    compared++;
  }
  EXPECT_EQ(differing, 0) << "of " << compared;
  Ytile_walked_strips(nullptr, 0, nullptr, found);
  EXPECT_TRUE(found.empty());
}

// Rectangles whose edges meet, nest or repeat, and sets of hundreds on a
// small grid (many strips, many of them continued across an edge where one
// rectangle ends as another starts): the same strips in the same order as
// a painted plane's walk.
TEST(TileBulk, WalkedStripsOfTouchingNestedAndManyRectangles) {
  constexpr double E = YTILE_MAX;
  struct Case {
    const char *what;
    std::vector<YRECT> rects;
    YRECT area;
  };
  const YRECT box = {-2, -2, 14, 14};
  std::vector<Case> cases = {
      {"none", {}, box},
      {"side by side", {{0, 0, 5, 5}, {5, 0, 10, 5}}, box},
      {"corners touching", {{0, 0, 5, 5}, {5, 5, 10, 10}}, box},
      {"stacked, as wide", {{0, 0, 5, 5}, {0, 5, 5, 10}}, box},
      {"stacked, one end under the other's middle", {{0, 0, 5, 5}, {2, 5, 8, 10}, {8, 0, 12, 5}}, box},
      {"nested", {{0, 0, 10, 10}, {2, 2, 8, 8}}, box},
      {"nested on an edge", {{0, 0, 10, 10}, {0, 2, 5, 10}}, box},
      {"twice the same", {{1, 1, 4, 4}, {1, 1, 4, 4}}, box},
      {"no width or height", {{0, 0, 0, 5}, {1, 1, 4, 1}}, box},
      {"outside the area", {{20, 20, 30, 30}, {-9, 0, -2, 5}}, box},
      {"area cutting through", {{0, 0, 10, 10}, {4, -5, 6, 20}}, {2, 2, 8, 8}},
      {"area of no width", {{0, 0, 10, 10}}, {3, 0, 3, 10}},
      {"to the plane's edges", {{-E, 0, 5, E}, {5, -E, E, 3}, {0, -E, 2, 1}}, {-E, -E, E, E}},
      {"a comb", {{0, 0, 1, 9}, {2, 0, 3, 9}, {4, 0, 5, 9}, {6, 0, 7, 9}, {0, 4, 7, 5}, {1, 8, 6, 12}}, box},
  };
  std::mt19937 rng(45);
  for (int n : {40, 300, 1200}) {
    std::uniform_int_distribution<int> pos(0, n / 10 + 4), side(1, 5);
    Case c = {"many", {}, {3, 2, n / 10.0, n / 10.0 + 1}};
    for (int i = 0; i < n; i++) {
      double x = pos(rng), y = pos(rng);
      c.rects.push_back({x, y, x + side(rng), y + side(rng)});
    }
    cases.push_back(c);
  }
  std::vector<YRECT> found;
  for (const Case &c : cases) {
    Ytile_walked_strips(c.rects.data(), static_cast<long>(c.rects.size()), &c.area, found);
    EXPECT_TRUE(same(found, solid_walk(c.rects, c.area))) << c.what << " " << c.rects.size();
  }
  const YRECT no_side = {0, 0, NAN, 10};
  for (long n : {1, 2}) {
    Ytile_walked_strips(cases[5].rects.data(), n, &no_side, found);
    EXPECT_TRUE(found.empty()) << n;
  }
}

TEST(TileBulk, EdgeCases) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 16, 0);
  EXPECT_EQ(Ytile_add_many(p, nullptr, 0, nullptr), 0);
  EXPECT_NE(Ytile_add_many(nullptr, nullptr, 0, nullptr), 0);
  YRECT bad[2] = {{0, 0, 1, 1}, {NAN, 0, 1, 1}};
  EXPECT_NE(Ytile_add_many(p, bad, 2, reinterpret_cast<void *>(1)), 0);  // the good one is still painted
  EXPECT_NE(Ytile_find(p, 0.5, 0.5)->data, nullptr);
  Ytile_free(p);
}

}  // namespace
