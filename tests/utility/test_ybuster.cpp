// The polygon cutter and vertex order against cell counts of random
// rectilinear polygons.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ybuster.h"

namespace {

constexpr int W = 16, H = 16;

// A random x-monotone polygon over columns 0..W-1: column i spans rows
// [lo[i], hi[i]), consecutive columns overlap.  Transposed on request.
struct Shape {
  std::vector<YPOINT> outline;
  bool cell[W][H] = {};
};

Shape random_shape(std::mt19937 &rng, bool transpose) {
  Shape s;
  std::uniform_int_distribution<int> row(0, H - 1);
  int cols = 2 + int(rng() % (W - 1));
  std::vector<int> lo(cols), hi(cols);
  for (int i = 0; i < cols; i++) {
    do {
      lo[i] = row(rng);
      hi[i] = lo[i] + 1 + int(rng() % (H - lo[i]));
    } while (i > 0 && (hi[i] <= lo[i - 1] || lo[i] >= hi[i - 1]));
    for (int y = lo[i]; y < hi[i]; y++) s.cell[i][y] = true;
  }
  std::vector<YPOINT> p;
  for (int i = 0; i < cols; i++) p.push_back({double(i), double(hi[i])}), p.push_back({double(i + 1), double(hi[i])});
  for (int i = cols - 1; i >= 0; i--) p.push_back({double(i + 1), double(lo[i])}), p.push_back({double(i), double(lo[i])});
  if (transpose) {
    for (auto &v : p) std::swap(v.x, v.y);
    Shape t;
    for (int x = 0; x < W; x++)
      for (int y = 0; y < H; y++) t.cell[y][x] = s.cell[x][y];
    for (int x = 0; x < W; x++)
      for (int y = 0; y < H; y++) s.cell[x][y] = t.cell[x][y];
  }
  // Any start and either direction: the cutter reorders.
  std::rotate(p.begin(), p.begin() + long(rng() % p.size()), p.end());
  if (rng() % 2) std::reverse(p.begin(), p.end());
  s.outline = p;
  return s;
}

TEST(Buster, RandomPolygonsAreCoveredExactlyOnce) {
  std::mt19937 rng(42);
  for (int n = 0; n < 300; n++) {
    SCOPED_TRACE(n);
    Shape s = random_shape(rng, n % 2);
    Ybuster_init();
    for (auto &v : s.outline) Ybuster_addpt(v.x, v.y);
    Ybuster_reorder();
    ASSERT_TRUE(Ybuster_verify("test"));
    int count[W][H] = {};
    for (YBUSTBOX *b; (b = Ybuster());) {
      double x1 = b->pt[1].x, y1 = b->pt[1].y, x2 = b->pt[4].x, y2 = b->pt[2].y;
      ASSERT_LT(x1, x2);
      ASSERT_LT(y1, y2);
      ASSERT_EQ(b->pt[3].x, x2);
      ASSERT_EQ(b->pt[3].y, y2);
      for (int x = int(x1); x < int(x2); x++)
        for (int y = int(y1); y < int(y2); y++) count[x][y]++;
    }
    for (int x = 0; x < W; x++)
      for (int y = 0; y < H; y++) ASSERT_EQ(count[x][y], s.cell[x][y] ? 1 : 0) << x << "," << y;
  }
}

TEST(Buster, StandardOrderAndVertexAccess) {
  // An L given counter-clockwise from its far corner, with a closing copy.
  double x[] = {0, 4, 2, 2, 0, 0, 4, 4}, y[] = {0, 2, 2, 4, 4, 0, 0, 2};
  // 1-based: (4,2) (2,2) (2,4) (0,4) (0,0) (4,0) (4,2)
  ASSERT_EQ(Yvertices_reorder(x, y, 7), 0);
  std::vector<std::pair<double, double>> got;
  for (int i = 1; i <= 7; i++) got.push_back({x[i], y[i]});
  std::vector<std::pair<double, double>> want = {{0, 0}, {0, 4}, {2, 4}, {2, 2}, {4, 2}, {4, 0}, {0, 0}};
  EXPECT_EQ(got, want);
  Ybuster_init();
  for (double v : {0.0, 1.0}) Ybuster_addpt(v, 0), Ybuster_addpt(v, 0);  // repeats drop
  Ybuster_addpt(1, 1), Ybuster_addpt(0.5, 1), Ybuster_addpt(0, 1);     // a point mid-edge drops
  Ybuster_reorder();
  double px, py;
  std::vector<std::pair<double, double>> pts;
  for (int i = 1; Ybuster_pt(i, &px, &py, 0); i++) pts.push_back({px, py});
  EXPECT_EQ(pts, (std::vector<std::pair<double, double>>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  YBUSTBOX *b = Ybuster();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->pt[1].x, 0);
  EXPECT_EQ(b->pt[2].y, 1);
  EXPECT_EQ(Ybuster(), nullptr);
}

TEST(Buster, UnusablePolygonsAreRejected) {
  struct Case {
    std::vector<YPOINT> pts;
  } cases[] = {
      {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}},  // diagonal edges
      {{{0, 0}, {0, 1}, {1, 1}}},          // three corners
      {{}},                                // nothing
      {{{0, 0}, {0, 1}, {1, 1}, {1, 0.5}, {2, 0}}},  // a diagonal closing edge
  };
  for (auto &c : cases) {
    Ybuster_init();
    for (auto &v : c.pts) Ybuster_addpt(v.x, v.y);
    Ybuster_reorder();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Ybuster_verify("port A"), 0);
    std::string text = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("port A"), std::string::npos) << text;
    EXPECT_EQ(Ybuster(), nullptr);
  }
  double x[] = {0, 0, 1, 1}, y[] = {0, 0, 1, 0};
  EXPECT_NE(Yvertices_reorder(x, y, 3), 0);
}

TEST(Buster, CenterOfMass) {
  YPOINT l[] = {{0, 0}, {0, 0}, {0, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 0}};  // an L of area 4
  YPOLYGON poly = {6, l};
  YPOINT c;
  Ypolygon_center_of_mass(&c, &poly);
  // Pieces: 1x2 at (0.5, 1) and 2x1 at (2, 0.5), each of area 2.
  EXPECT_DOUBLE_EQ(c.x, 1.25);
  EXPECT_DOUBLE_EQ(c.y, 0.75);
  YPOINT line[] = {{0, 0}, {0, 0}, {4, 0}};
  YPOLYGON flat = {2, line};
  Ypolygon_center_of_mass(&c, &flat);
  EXPECT_EQ(c.x, 2);
}

}  // namespace
