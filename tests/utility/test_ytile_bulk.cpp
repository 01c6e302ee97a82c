// Painting many rectangles at once: the same canonical tiles as painting
// them one by one, on plain and transposed planes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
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
