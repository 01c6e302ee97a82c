// The polygon cutter and vertex order against cell counts of random
// rectilinear polygons.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ybuster.h"
#include "ytile.h"

namespace {

// The grid must be square, because transposing a shape swaps the two indices of its cells.
constexpr int W = 16, H = 16;

// A random x-monotone polygon over columns 0..W-1: column i spans rows
// [lo[i], hi[i]), consecutive columns overlap.  Transposed on request.
struct Shape {
  // The outline and the cells describe the same area: one feeds the code under test, the other
  // gives the expected answer.
  std::vector<YPOINT> outline;
  bool cell[W][H] = {};
};

Shape random_shape(std::mt19937 &rng, bool transpose) {
  Shape s;
  std::uniform_int_distribution<int> row(0, H - 1);
  // Gives 2 to 16 columns, and each column gets at least one row, since hi is at least lo + 1 and
  // at most H.
  int cols = 2 + int(rng() % (W - 1));
  std::vector<int> lo(cols), hi(cols);
  for (int i = 0; i < cols; i++) {
    // Draws again until the column shares at least one full row with its left neighbour. Columns
    // meeting only at a corner would make an outline that touches itself.
    do {
      lo[i] = row(rng);
      hi[i] = lo[i] + 1 + int(rng() % (H - lo[i]));
    } while (i > 0 && (hi[i] <= lo[i - 1] || lo[i] >= hi[i - 1]));
    for (int y = lo[i]; y < hi[i]; y++) s.cell[i][y] = true;
  }
  std::vector<YPOINT> p;
  // The first loop follows the top edges from left to right, the second the bottom edges back, so
  // the outline runs clockwise with four points a column. Neighbours of equal height yield
  // repeated points, which the code under test has to cope with.
  for (int i = 0; i < cols; i++) p.push_back({double(i), double(hi[i])}), p.push_back({double(i + 1), double(hi[i])});
  for (int i = cols - 1; i >= 0; i--) p.push_back({double(i + 1), double(lo[i])}), p.push_back({double(i), double(lo[i])});
  if (transpose) {
    for (auto &v : p) std::swap(v.x, v.y);
    // The transposed cells are built in a second shape, because writing them in place would
    // overwrite cells that are still to be read.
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
    // Odd rounds use transposed shapes, so outlines monotone in y are cut as well as those
    // monotone in x.
    Shape s = random_shape(rng, n % 2);
    Ybuster_init();
    for (auto &v : s.outline) Ybuster_addpt(v.x, v.y);
    Ybuster_reorder();
    ASSERT_TRUE(Ybuster_verify("test"));
    int count[W][H] = {};
    // Each call hands out the next box until null ends the polygon. Corners count from 1 and run
    // clockwise from the lower left, so corner 3 must agree with the right side of corner 4 and
    // the top of corner 2.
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

// The staircase a long diagonal becomes: one box per step, the area exact
// (how fast it is cut is for the benchmarks).
TEST(Buster, ALongStaircaseIsCutOneBoxPerStep) {
  constexpr int kSteps = 100000;
  Ybuster_init();
  Ybuster_addpt(0, 0);
  // Step i is a column from i to i + 1 with its top at i + 1, so the columns have areas 1, 2, 3
  // and so on.
  for (int i = 0; i < kSteps; i++) Ybuster_addpt(i, i + 1), Ybuster_addpt(i + 1, i + 1);
  Ybuster_addpt(kSteps, 0);
  Ybuster_reorder();
  ASSERT_TRUE(Ybuster_verify("staircase"));
  long boxes = 0;
  double area = 0;
  for (YBUSTBOX *b; (b = Ybuster());) {
    ++boxes;
    area += (b->pt[4].x - b->pt[1].x) * (b->pt[2].y - b->pt[1].y);
  }
  EXPECT_EQ(boxes, kSteps);
  // The sum 1 + 2 + ... + kSteps is 5000050000, and whole numbers of this size are exact in a
  // double, so plain equality is sound.
  EXPECT_EQ(area, double(kSteps) * (kSteps + 1) / 2);
}

// Standard order starts at the lower left corner and runs clockwise. Element 0 of the arrays is
// unused, and the closing copy has to follow the new start, so (0,0) stands at both ends of the
// result.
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
  // The vertex call returns 0 past the last corner, which ends the loop. Seven points went in, and
  // four corners must come out.
  for (int i = 1; Ybuster_pt(i, &px, &py, 0); i++) pts.push_back({px, py});
  EXPECT_EQ(pts, (std::vector<std::pair<double, double>>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  YBUSTBOX *b = Ybuster();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->pt[1].x, 0);
  EXPECT_EQ(b->pt[2].y, 1);
  // A rectangle is a single box, so the second call already reports the end.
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
    // The name given to verify has to appear in the message, so that a user can tell which shape
    // was refused. Both output streams are searched, as either may carry it.
    EXPECT_EQ(Ybuster_verify("port A"), 0);
    std::string text = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("port A"), std::string::npos) << text;
    // After a refusal the cutter must yield no boxes at all, not a partial cut.
    EXPECT_EQ(Ybuster(), nullptr);
  }
  // Points 1 to 3 are (0,0), (1,1) and (1,0), a triangle with a slanted edge. The reorder signals
  // failure with a nonzero result.
  double x[] = {0, 0, 1, 1}, y[] = {0, 0, 1, 0};
  EXPECT_NE(Yvertices_reorder(x, y, 3), 0);
}

TEST(Buster, CenterOfMass) {
  YPOINT l[] = {{0, 0}, {0, 0}, {0, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 0}};  // an L of area 4
  YPOLYGON poly = {6, l};
  YPOINT c;
  // The pieces are weighted by area: x = (2 * 0.5 + 2 * 2) / 4 = 1.25 and y = (2 * 1 + 2 * 0.5) /
  // 4 = 0.75.
  Ypolygon_center_of_mass(&c, &poly);
  // Pieces: 1x2 at (0.5, 1) and 2x1 at (2, 0.5), each of area 2.
  EXPECT_DOUBLE_EQ(c.x, 1.25);
  EXPECT_DOUBLE_EQ(c.y, 0.75);
  // Two points enclose no area, so there is nothing to divide the weighted sums by; the expected
  // answer is the middle of the line.
  YPOINT line[] = {{0, 0}, {0, 0}, {4, 0}};
  YPOLYGON flat = {2, line};
  Ypolygon_center_of_mass(&c, &flat);
  EXPECT_EQ(c.x, 2);
}

using Pts = std::vector<std::pair<double, double>>;

// Adapts a plain point list to the 1-based arrays by putting a filler at index 0. The function
// edits the arrays in place and returns the new count, and only that many points are read back.
Pts run(int (*f)(double *, double *, int), Pts in) {
  std::vector<double> x{0}, y{0};
  for (auto [a, b] : in) x.push_back(a), y.push_back(b);
  int n = f(x.data(), y.data(), int(in.size()));
  Pts out;
  for (int i = 1; i <= n; i++) out.push_back({x[i], y[i]});
  return out;
}

// The two functions split the work. Yvertices_rmDegenerate drops repeats and stretches that turn
// straight back, but keeps a point in the middle of a straight run, such as (1,2) in the spike
// case. Yvertices_simplify drops those middle points and leaves a turn back alone. When the first
// point of a closed list goes, the closing copy changes with it.
TEST(Buster, PointListCleanUps) {
  struct Case {
    const char *what;
    int (*f)(double *, double *, int);
    Pts in, out;
  } cases[] = {
      {"repeats", Yvertices_rmDegenerate, {{0, 0}, {0, 0}, {0, 2}, {2, 2}, {2, 2}, {2, 0}}, {{0, 0}, {0, 2}, {2, 2}, {2, 0}}},
      {"spike", Yvertices_rmDegenerate, {{0, 0}, {0, 2}, {1, 2}, {1, 5}, {1, 2}, {2, 2}, {2, 0}},
       {{0, 0}, {0, 2}, {1, 2}, {2, 2}, {2, 0}}},
      {"overshoot", Yvertices_rmDegenerate, {{0, 0}, {0, 4}, {0, 2}, {2, 2}, {2, 0}}, {{0, 0}, {0, 2}, {2, 2}, {2, 0}}},
      {"closing copy kept", Yvertices_rmDegenerate, {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}},
       {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}},
      {"spike at the start of a closed list", Yvertices_rmDegenerate, {{5, 0}, {0, 0}, {0, 2}, {2, 2}, {2, 0}, {5, 0}},
       {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}},
      {"open ends stay", Yvertices_simplify, {{0, 0}, {1, 0}, {2, 0}, {2, 3}}, {{0, 0}, {2, 0}, {2, 3}}},
      {"diagonal runs", Yvertices_simplify, {{0, 0}, {1, 1}, {2, 2}, {2, 0}, {0, 0}}, {{0, 0}, {2, 2}, {2, 0}, {0, 0}}},
      {"mid-edge of the closing edge", Yvertices_simplify, {{1, 0}, {0, 0}, {0, 2}, {2, 2}, {2, 0}, {1, 0}},
       {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}},
      {"a turn back is no straight edge", Yvertices_simplify, {{0, 0}, {3, 0}, {1, 0}}, {{0, 0}, {3, 0}, {1, 0}}},
  };
  for (auto &c : cases) EXPECT_EQ(run(c.f, c.in), c.out) << c.what;
  // The reorder with a closed flag: an open list keeps its repeated last point.
  double x[] = {0, 2, 2, 0, 0, 2}, y[] = {0, 0, 2, 2, 0, 0};
  ASSERT_EQ(Yvertices_reorder(x, y, 5, 0), 0);
  EXPECT_EQ((Pts{{x[1], y[1]}, {x[2], y[2]}, {x[5], y[5]}}), (Pts{{0, 0}, {0, 2}, {0, 0}}));
}

// States name the direction of the edge just checked: 1 up, 2 left, 3 right, 4 down, and 0 for a
// zero-length or refused edge.
TEST(Buster, EdgeChecksAndStates) {
  struct Case {
    Pts edges;  // consecutive corners
    std::vector<int> states;  // per edge; -1: rejected
  } cases[] = {
      {{{0, 0}, {0, 5}, {5, 5}, {5, 0}, {0, 0}}, {1, 3, 4, 2}},  // clockwise square
      {{{0, 0}, {3, 3}}, {-1}},                                  // diagonal
      {{{0, 0}, {0, 5}, {0, 2}}, {1, -1}},                       // straight back
      {{{0, 0}, {0, 5}, {0, 5}, {4, 5}}, {1, 0, 3}},             // a zero-length edge passes
  };
  for (auto &c : cases) {
    // Starts each case without a previous edge. The check remembers the last direction: going down
    // is fine in the square, but the same move right after going up is refused as straight back.
    Ybuster_check_rect_init("keepin_add");
    for (size_t i = 0; i + 1 < c.edges.size(); i++) {
      auto [x1, y1] = c.edges[i];
      auto [x2, y2] = c.edges[i + 1];
      testing::internal::CaptureStderr();
      testing::internal::CaptureStdout();
      int rc = Ybuster_check_rect(x1, y1, x2, y2);
      std::string text = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
      if (c.states[i] < 0) {
        EXPECT_NE(rc, 0) << i;
        EXPECT_NE(text.find("keepin_add"), std::string::npos) << text;
        EXPECT_EQ(Ybuster_get_rect_state(), 0);
      } else {
        EXPECT_EQ(rc, 0) << i;
        EXPECT_EQ(Ybuster_get_rect_state(), c.states[i]) << i;
      }
    }
  }
}

// Here one call gets two edges, the second as the last four coordinates. It must start where the
// first ends and not turn straight back; on success the state is the direction of the second edge.
TEST(Buster, EdgeAgainstTheNextEdge) {
  struct Case {
    double p[8];
    int rc, state;
  } cases[] = {
      {{0, 0, 0, 5, 0, 5, 5, 5}, 0, 3},  // up, then right
      {{0, 0, 0, 5, 0, 5, 0, 1}, 1, 0},  // straight back
      {{0, 0, 0, 5, 1, 5, 5, 5}, 1, 0},  // a gap between the edges
      {{0, 0, 1, 5, 1, 5, 5, 5}, 1, 0},  // a slanted first edge
  };
  Ybuster_check_rect_init("fence");
  for (auto &c : cases) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int rc = Ybuster_check_rect(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7]);
    std::string text = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc != 0, c.rc != 0) << c.p[4];
    EXPECT_EQ(Ybuster_get_rect_state(), c.state);
    // The name must appear exactly when the pair is refused, so an accepted pair also has to stay
    // silent about it.
    EXPECT_EQ(text.find("fence") != std::string::npos, c.rc != 0) << text;
  }
}

// Overlap of insides against cell counts: random rectilinear shapes against
// random rectangles, and shapes against each other.
TEST(Buster, PolygonOverlapAgainstCells) {
  std::mt19937 rng(7);
  auto make = [](const std::vector<YPOINT> &pts) {
    // Starts with room for one point only, so that adding the rest exercises the growth of the
    // record.
    YPOLYGON *p = Ypolygon_init(1);  // grows
    for (auto &v : pts) Ypolygon_addpt(p, v.x, v.y);
    return p;
  };
  for (int n = 0; n < 300; n++) {
    Shape a = random_shape(rng, n % 2), b = random_shape(rng, n % 3 == 0);
    YPOLYGON *pa = make(a.outline), *pb = make(b.outline);
    // Adding keeps repeated points; nothing is merged on the way in, and the overlap test has to
    // work on the raw outline.
    ASSERT_EQ(pa->n, int(a.outline.size()));
    int x1 = int(rng() % W), y1 = int(rng() % H);
    // The far corner lies at least one cell beyond the near one and at most on the grid border:
    // for x1 = 15 the right side can only be 16.
    YRECT r = {double(x1), double(y1), double(x1 + 1 + rng() % (W - x1)), double(y1 + 1 + rng() % (H - y1))};
    YPOLYGON *pr = Ypolygon_rect(&r);
    bool with_b = false, with_r = false;
    for (int x = 0; x < W; x++)
      for (int y = 0; y < H; y++) {
        // Only a shared cell counts, so shapes that merely touch along an edge or at a corner are
        // expected not to overlap.
        with_b |= a.cell[x][y] && b.cell[x][y];
        with_r |= a.cell[x][y] && x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
      }
    EXPECT_EQ(Ypolygon_intersects(pa, pb, 0) != 0, with_b) << n;
    // Swapping the arguments must not change the answer.
    EXPECT_EQ(Ypolygon_intersects(pb, pa, 0) != 0, with_b) << n;
    EXPECT_EQ(Ypolygon_intersects(pa, pr, 0) != 0, with_r) << n;
    Ypolygon_free(pa), Ypolygon_free(pb), Ypolygon_free(pr);
  }
}

TEST(Buster, PolygonRecords) {
  YRECT r = {4, 5, 1, 2};  // corners in either order
  YPOLYGON *p = Ypolygon_rect(&r);
  // The corners are sorted first, so (4,5) and (1,2) give corner 1 at (1,2) and corner 3 at (4,5).
  ASSERT_EQ(p->n, 4);
  EXPECT_EQ((Pts{{p->pt[1].x, p->pt[1].y}, {p->pt[3].x, p->pt[3].y}}), (Pts{{1, 2}, {4, 5}}));
  // Touching is no overlap; crossing diagonals are.
  YRECT right = {4, 2, 6, 5}, far = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, 2};
  YPOLYGON *q = Ypolygon_rect(&right), *f = Ypolygon_rect(&far);
  EXPECT_EQ(Ypolygon_intersects(p, q, 0), 0);
  EXPECT_EQ(Ypolygon_intersects(p, f, 0), 0);
  YPOLYGON *tri = Ypolygon_init(3);
  for (auto [x, y] : Pts{{0, 0}, {3, 3.5}, {0, 7}}) Ypolygon_addpt(tri, x, y);
  EXPECT_NE(Ypolygon_intersects(p, tri, 0), 0);  // its slanted edge crosses the rectangle
  // The record was made for three points and now takes four, so loading has to enlarge it. It then
  // equals q, and identical outlines do count as overlapping.
  Ypolygon_load_rect(tri, &right);  // reloads into the same record
  EXPECT_EQ(tri->n, 4);
  EXPECT_EQ(Ypolygon_intersects(q, tri, 0), 1);
  for (YPOLYGON *x : {p, q, f, tri}) Ypolygon_free(x);
}

}  // namespace
