// Centre-line paths: pieces and outlines against the swept area on a grid.
#include <gtest/gtest.h>

#include "testsupport.h"

#include <algorithm>
#include <random>
#include <vector>

#include "ycpath.h"

namespace {

constexpr int G = 64;

bool inside(const YCPATH *o, double px, double py) { return ztest::inside_outline(o, px, py); }

struct Grid {
  int count[G][G] = {};
};

void paint(YCPATH *piece, void *data) {
  auto *g = static_cast<Grid *>(data);
  EXPECT_EQ(piece->n, 4);
  for (int x = 0; x < G; x++)
    for (int y = 0; y < G; y++) g->count[x][y] += inside(piece, x + 0.5 - 8, y + 0.5 - 8);
}

// Random x-monotone right-angled paths, steps longer than the width so the
// outline stays simple; the swept area is the union of each step's
// rectangle, reaching h past inner joints and `end` past the path's ends.
TEST(Cpath, PiecesAndOutlineCoverTheSweptPath) {
  std::mt19937 rng(5);
  for (int n = 0; n < 200; n++) {
    SCOPED_TRACE(n);
    int h = 1 + int(rng() % 2), style = (n % 2) * 2, end = style == 2 ? h : 0;
    std::vector<double> x{0, 2}, y{0, double(10 + rng() % 20)};
    int steps = 1 + int(rng() % 5);
    for (int s = 0; s < steps && x.back() < 40; s++) {
      if (s % 2 == 0) {
        x.push_back(x.back() + 2 * h + 1 + rng() % 6), y.push_back(y.back());
      } else {
        double dy = 2 * h + 1 + rng() % 8;
        double ny = rng() % 2 ? y.back() + dy : y.back() - dy;
        if (ny < 3 || ny > 45) ny = y.back() + (ny < 3 ? dy : -dy);
        x.push_back(x.back()), y.push_back(ny);
      }
    }
    int pts = int(x.size()) - 1;
    bool want[G][G] = {};
    for (int i = 1; i < pts; i++) {
      double ea = i == 1 ? end : h, eb = i + 1 == pts ? end : h;
      double x1 = std::min(x[i], x[i + 1]), x2 = std::max(x[i], x[i + 1]);
      double y1 = std::min(y[i], y[i + 1]), y2 = std::max(y[i], y[i + 1]);
      bool forward = x[i + 1] > x[i] || y[i + 1] > y[i];
      double lo = forward ? ea : eb, hi = forward ? eb : ea;
      if (y1 == y2) x1 -= lo, x2 += hi, y1 -= h, y2 += h;
      else y1 -= lo, y2 += hi, x1 -= h, x2 += h;
      for (int gx = 0; gx < G; gx++)
        for (int gy = 0; gy < G; gy++) {
          double cx = gx + 0.5 - 8, cy = gy + 0.5 - 8;
          want[gx][gy] |= cx > x1 && cx < x2 && cy > y1 && cy < y2;
        }
    }
    Grid pieces;
    YCPATH *work = n % 3 ? nullptr : cpath_polygon(nullptr, x.data(), y.data(), 1, 1, 0);  // a record to reuse
    EXPECT_EQ(cpath_decompose(work, x.data(), y.data(), pts, h, style, paint, &pieces), pts - 1);
    cpath_free(work);
    YCPATH *outline = cpath_polygon(nullptr, x.data(), y.data(), pts, h, style);
    ASSERT_NE(outline, nullptr);
    for (int i = 2; i <= outline->n; i++)
      EXPECT_TRUE(outline->x[1] < outline->x[i] || (outline->x[1] == outline->x[i] && outline->y[1] < outline->y[i]));
    for (int gx = 0; gx < G; gx++)
      for (int gy = 0; gy < G; gy++) {
        ASSERT_EQ(pieces.count[gx][gy] > 0, want[gx][gy]) << gx << "," << gy;
        ASSERT_EQ(inside(outline, gx + 0.5 - 8, gy + 0.5 - 8), want[gx][gy]) << gx << "," << gy;
      }
    cpath_free(outline);
  }
}

TEST(Cpath, SpecialPaths) {
  double x[] = {0, 5, 5, 5}, y[] = {0, 5, 5, 5};  // one point, repeated
  YCPATH *sq = cpath_polygon(nullptr, x, y, 3, 2, 0);
  ASSERT_NE(sq, nullptr);
  EXPECT_EQ(sq->n, 4);
  EXPECT_EQ(sq->x[1], 3);
  EXPECT_EQ(sq->y[2], 7);
  cpath_free(sq);
  double bx[] = {0, 0, 10, 4}, by[] = {0, 0, 0, 0};  // turns straight back
  EXPECT_EQ(cpath_polygon(nullptr, bx, by, 3, 1, 0), nullptr);
  EXPECT_EQ(cpath_polygon(nullptr, bx, by, 2, 0, 0), nullptr);  // no width
  EXPECT_EQ(cpath_polygon(nullptr, bx, by, 0, 1, 0), nullptr);
  // A diagonal step: a rotated rectangle of the step's length by the width.
  double dx[] = {0, 0, 3}, dy[] = {0, 0, 4};
  YCPATH *d = cpath_polygon(nullptr, dx, dy, 2, 1, 2);
  ASSERT_NE(d, nullptr);
  double area = 0;
  for (int i = 1; i <= d->n; i++) {
    int j = i % d->n + 1;
    area += d->x[i] * d->y[j] - d->x[j] * d->y[i];
  }
  EXPECT_NEAR(-area / 2, 7 * 2, 1e-9);  // clockwise; 5 long + 2 of ends, 2 wide
  cpath_free(d);
}

}  // namespace
