// Orientation transforms, projections, rounding and grid snapping.
#include <gtest/gtest.h>

#include <vector>

#include "ybuster.h"
#include "ytrans.h"

namespace {

// The point table of the eight codes, applied to (2, 3).
TEST(Trans, PointTableAndBoxes) {
  struct Case {
    int o;
    double x, y;
  } cases[] = {{0, 2, 3}, {1, 2, -3}, {2, -2, 3}, {3, -2, -3},
               {4, -3, -2}, {5, 3, 2}, {6, -3, 2}, {7, 3, -2}};
  for (auto c : cases) {
    SCOPED_TRACE(c.o);
    double x, y;
    Ytrans_point(2, 3, c.o, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    // The box (0,0)-(2,3) turns into the box of its transformed corners.
    double x1 = 0, y1 = 0, x2 = 2, y2 = 3;
    Ytranslatef2(&x1, &y1, &x2, &y2, c.o);
    EXPECT_EQ(x1, std::min(0.0, c.x));
    EXPECT_EQ(x2, std::max(0.0, c.x));
    EXPECT_EQ(y1, std::min(0.0, c.y));
    EXPECT_EQ(y2, std::max(0.0, c.y));
  }
  double x1 = 1, y1 = 1, x2 = 2, y2 = 2;
  Ytranslatef2(&x1, &y1, &x2, &y2, 9);  // unknown code: unchanged
  EXPECT_EQ(x2, 2);
}

// Inverse and product against applying the table twice.
TEST(Trans, InverseProductAndHierarchy) {
  for (int a = 0; a < 8; a++) {
    double x, y, bx, by;
    Ytrans_point(2, 3, a, &x, &y);
    Ytrans_point(x, y, Ytrans_inv_orient(a), &bx, &by);
    EXPECT_EQ(bx, 2);
    EXPECT_EQ(by, 3);
    for (int b = 0; b < 8; b++) {
      double cx, cy, dx, dy;
      Ytrans_point(x, y, b, &cx, &cy);
      Ytrans_point(2, 3, Ytrans_mult_orient(a, b), &dx, &dy);
      EXPECT_EQ(cx, dx) << a << " " << b;
      EXPECT_EQ(cy, dy) << a << " " << b;
    }
  }
  // A sub-instance at (1, 0) unturned, inside a model placed at (10, 10)
  // mirrored in x (code 2): it sits at (9, 10) with code 2.
  double rx, ry;
  int ro;
  Ytrans_hierarchy(10, 10, 2, 1, 0, 0, &rx, &ry, &ro);
  EXPECT_EQ(rx, 9);
  EXPECT_EQ(ry, 10);
  EXPECT_EQ(ro, 2);
}

TEST(Trans, MirrorFlags) {
  struct Case {
    int o, xflag, yflag;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}, {4, 1, 1}, {5, 0, 0}, {6, 1, 0}, {7, 0, 1}};
  for (auto c : cases) {
    Ytrans_init(0, 0, 1, 1, c.o);
    EXPECT_EQ(Ytrans_xflagG, c.xflag) << c.o;
    EXPECT_EQ(Ytrans_yflagG, c.yflag) << c.o;
  }
  Ytrans_init(0, 0, 1, 1, 0);
}

TEST(Trans, ProjectionsAndRounding) {
  EXPECT_GT(YprojectX(0, 5, 4, 9), 0);
  EXPECT_GT(YprojectY(3, 3, 0, 5), 0);  // a point inside
  EXPECT_GT(YprojectX(5, 0, 9, 4), 0);  // either order
  EXPECT_EQ(YprojectX(0, 1, 2, 3), 0);
  EXPECT_EQ(Yproject_overlap(0, 5, 3, 9), 2);
  EXPECT_EQ(Yproject_overlap(0, 1, 2, 3), 0);
  struct Case {
    double in, out;
  } cases[] = {{2.4, 2}, {2.5, 3}, {-2.5, -3}, {-0.4, 0}, {7, 7}};
  for (auto c : cases) EXPECT_EQ(zorvex_rint(c.in), c.out) << c.in;
}

TEST(Trans, GridSnapping) {
  YGRID g = {};
  EXPECT_EQ(_Ygridx(&g, 3.3), 3.3);  // no grid: unchanged
  _Ygrid_setx(&g, 10, 2);
  _Ygrid_sety(&g, 4, 0);
  double p, o;
  _Ygrid_getx(&g, &p, &o);
  EXPECT_EQ(p, 10);
  EXPECT_EQ(o, 2);
  struct Case {
    double v, nearest, up, down;
  } cases[] = {{13, 12, 22, 12}, {17.5, 22, 22, 12}, {12, 12, 12, 12}, {-9, -8, -8, -18}, {12.0000000001, 12, 12, 12}};
  for (auto c : cases) {
    EXPECT_EQ(_Ygridx(&g, c.v), c.nearest) << c.v;
    EXPECT_EQ(_Ygridx_up(&g, c.v), c.up) << c.v;
    EXPECT_EQ(_Ygridx_down(&g, c.v), c.down) << c.v;
  }
  double x = 13, y = 5;
  _Ygrid_force(&g, &x, &y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(_Ygridy_up(&g, 5), 8);
}

}  // namespace

namespace {

// "> 0" is a real overlap, non-zero any contact; the space widens both.
TEST(Trans, ProjectionResultsAndSpace) {
  struct Case {
    double a1, a2, b1, b2, space;
    int want;
  } cases[] = {
      {0, 5, 4, 9, 0, 1},   {0, 5, 5, 9, 0, -1},  {0, 4, 5, 9, 0, 0},   // overlap, touch, apart
      {3, 3, 0, 5, 0, 1},   {0, 5, 3, 3, 0, 1},   {0, 0, 0, 5, 0, -1},  // a point inside, on an end
      {2, 2, 2, 2, 0, -1},  {0, 4, 5, 9, 2, 1},   {0, 4, 5, 9, 1, -1},  // equal points; space bridges the gap
      {0, 5, 4, 9, -1, -1}, {0, 5, 4, 9, -2, 0},  {9, 4, 5, 0, 0, 1},   // negative space asks for overlap
  };
  for (auto c : cases) {
    Yproject_space(c.space, c.space);
    EXPECT_EQ(YprojectX(c.a1, c.a2, c.b1, c.b2), c.want) << c.a1 << " " << c.a2 << " " << c.b1 << " " << c.b2 << " " << c.space;
    EXPECT_EQ(YprojectY(c.a1, c.a2, c.b1, c.b2), c.want);
  }
  Yproject_space(3, 0);  // each axis its own space
  EXPECT_EQ(YprojectX(0, 1, 3, 4), 1);
  EXPECT_EQ(YprojectY(0, 1, 3, 4), 0);
  Yproject_space(0, 0);
  double a[4] = {0, 0, 10, 10}, b[4] = {10, 5, 20, 15};
  EXPECT_EQ(YprojectX(a, b), -1);
  EXPECT_EQ(YprojectY(a, b), 1);
}

TEST(Trans, BoundaryPointsTransformed) {
  // An L outline turned by each orientation and moved: the points match the
  // point table, and reordering gives the standard order of the result.
  const double lx[] = {0, 0, 1, 1, 3, 3}, ly[] = {0, 2, 2, 1, 1, 0};
  for (int o = 0; o < 8; o++) {
    Ytrans_boun_init();
    for (int i = 0; i < 6; i++) Ytrans_boun_add(lx[i], ly[i]);
    ASSERT_EQ(Ytrans_boun(o, 10, 20, 0), 6);
    for (int i = 0; i < 6; i++) {
      double x, y, tx, ty;
      ASSERT_EQ(Ytrans_boun_pt(&x, &y), 1);
      Ytrans_point(lx[i], ly[i], o, &tx, &ty);
      EXPECT_EQ(x, tx + 10) << o;
      EXPECT_EQ(y, ty + 20) << o;
    }
    double x, y;
    EXPECT_EQ(Ytrans_boun_pt(&x, &y), 0);
    Ytrans_boun_init();
    for (int i = 0; i < 6; i++) Ytrans_boun_add(lx[i], ly[i]);
    Ytrans_boun(o, 10, 20, 1);
    std::vector<double> xs{0}, ys{0};
    while (Ytrans_boun_pt(&x, &y)) xs.push_back(x), ys.push_back(y);
    std::vector<double> rx = xs, ry = ys;
    ASSERT_EQ(Yvertices_reorder(rx.data(), ry.data(), 6), 0);
    EXPECT_EQ(xs, rx) << o;
    EXPECT_EQ(ys, ry) << o;
  }
}

}  // namespace
