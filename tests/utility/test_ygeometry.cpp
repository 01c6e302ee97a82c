// The geometry store: objects cut into rectangles and the layer plane.
#include <gtest/gtest.h>

#include "ygeometry.h"

namespace {

double solid_area(YTILEPLANE *p, int *tiles) {
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
  double a = 0;
  *tiles = 0;
  for (YTILE *t = _Ytile_enumerate(p, &all, nullptr); t; t = _Ytile_enumerate(p, &all, t))
    if (t->data) {
      Ytile_rect(t, &r);
      a += (r.x2 - r.x1) * (r.y2 - r.y1);
      ++*tiles;
    }
  return a;
}

TEST(Geometry, ObjectsAndTheLayerPlane) {
  YGEOMETRY *g = Ygeometry_start(nullptr, 2, 0);
  EXPECT_EQ(g->layers, 2);
  Ygeometry_layer(g, 1);
  Ygeometry_new_obj(g, YGEOM_POLYGON);  // an L of area 12
  for (auto [x, y] : {std::pair{0, 0}, {0, 4}, {2, 4}, {2, 2}, {4, 2}, {4, 0}}) Ygeometry_add_pt(g, x, y);
  EXPECT_EQ(Ygeometry_obj_end(g, 1), 0);
  Ygeometry_rect(g, 3, 0, 6, 1);  // overlaps the L's foot: 2 more units
  Ygeometry_new_obj(g, YGEOM_PATH);  // 10 long, width 2, extended ends: 12 x 2
  Ygeometry_width(g, 2);
  Ygeometry_pathstyle(g, 2);
  Ygeometry_add_pt(g, 20, 0);
  Ygeometry_add_pt(g, 30, 0);
  EXPECT_EQ(Ygeometry_obj_end(g, 1), 0);
  Ygeometry_new_obj(g, YGEOM_POLYGON);  // diagonal: refused
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {1, 0}, {0, 1}}) Ygeometry_add_pt(g, x, y);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_NE(Ygeometry_obj_end(g, 1), 0);
  Ygeometry_layer(g, 5);
  Ygeometry_rect(g, 0, 0, 1, 1);  // no such layer: refused
  testing::internal::GetCapturedStderr(), testing::internal::GetCapturedStdout();
  std::vector<int> ids;
  double cut = 0;
  for (YGEOM_OBJ *o = Ygeometry_objects(g, 1, 1); o; o = Ygeometry_objects(g, 1, 0)) {
    ids.push_back(o->id);
    for (YRECT *r = Ygeometry_enum_rects(g, 1, o, 1); r; r = Ygeometry_enum_rects(g, 1, o, 0))
      cut += (r->x2 - r->x1) * (r->y2 - r->y1);
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(cut, 12 + 3 + 24);
  int tiles;
  EXPECT_EQ(solid_area(Ygeometry_layer_plane(g, 1), &tiles), 12 + 2 + 24);
  EXPECT_EQ(tiles, 4);  // strips: the L's two rows (one joined with the rectangle), the path
  EXPECT_EQ(Ygeometry_layer_plane(g, 3), nullptr);
  Ygeometry_layer(g, 1);
  Ygeometry_rect(g, 40, 40, 41, 41);  // a change rebuilds the plane
  EXPECT_EQ(solid_area(Ygeometry_layer_plane(g, 1), &tiles), 39);
  g = Ygeometry_start(g, 1, 0);
  EXPECT_EQ(Ygeometry_objects(g, 1, 1), nullptr);
  Ygeometry_free(g);
}

// Path ends flush or extended; the joint of two legs is filled.
TEST(Geometry, PathShapes) {
  // Legs (0,0)-(10,0)-(10,10), width 2: each leg reaches half the width past
  // the joint; flush ends give 22 + 22 - 4, extended ends 24 + 24 - 4.
  struct Case {
    int style;
    double area;
  } cases[] = {{0, 40}, {2, 44}};
  for (auto c : cases) {
    YGEOMETRY *g = Ygeometry_start(nullptr, 1, 0);
    Ygeometry_layer(g, 1);
    Ygeometry_new_obj(g, YGEOM_PATH);
    Ygeometry_width(g, 2);
    Ygeometry_pathstyle(g, c.style);
    Ygeometry_add_pt(g, 0, 0), Ygeometry_add_pt(g, 10, 0), Ygeometry_add_pt(g, 10, 10);
    ASSERT_EQ(Ygeometry_obj_end(g, 1), 0);
    int tiles;
    EXPECT_EQ(solid_area(Ygeometry_layer_plane(g, 1), &tiles), c.area) << c.style;
    Ygeometry_new_obj(g, YGEOM_PATH);
    Ygeometry_add_pt(g, 0, 0), Ygeometry_add_pt(g, 3, 3);  // a diagonal step is refused
    EXPECT_NE(Ygeometry_obj_end(g, 1), 0);
    Ygeometry_free(g);
  }
}

}  // namespace
