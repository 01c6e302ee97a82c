// The geometry store: objects cut into rectangles and the layer plane.
#include <gtest/gtest.h>

#include "testsupport.h"

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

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

constexpr int G = 12;

bool inside(const YGEOM_OBJ *o, double px, double py) { return ztest::inside_outline(o, px, py); }

double loop_area(const YGEOM_OBJ *o) {
  double a = 0;
  for (int i = 1; i <= o->n; i++) {
    int j = i % o->n + 1;
    a += o->x[i] * o->y[j] - o->x[j] * o->y[i];
  }
  return a / 2;
}

// 4-connected regions of the cells.
int regions(const bool cell[G][G]) {
  int label[G][G] = {}, count = 0;
  for (int x = 0; x < G; x++)
    for (int y = 0; y < G; y++) {
      if (!cell[x][y] || label[x][y]) continue;
      ++count;
      std::vector<std::pair<int, int>> stack = {{x, y}};
      label[x][y] = count;
      while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          int u = a + dx, v = b + dy;
          if (u >= 0 && v >= 0 && u < G && v < G && cell[u][v] && !label[u][v]) label[u][v] = count, stack.push_back({u, v});
        }
      }
    }
  return count;
}

// Random rectangles joined: the outlines cover the union by the even-odd
// rule, each region has one clockwise outline in the standard order whose
// rectangles tile the region, and holes come counter-clockwise.
TEST(Unbust, OutlinesCoverTheUnionExactly) {
  std::mt19937 rng(11);
  for (int n = 0; n < 400; n++) {
    SCOPED_TRACE(n);
    bool cell[G][G] = {};
    YUNBUST *u = Yunbust_init(0);
    int count = 1 + int(rng() % 8);
    for (int k = 0; k < count; k++) {
      int x1 = int(rng() % G), y1 = int(rng() % G), x2 = int(rng() % (G + 1)), y2 = int(rng() % (G + 1));
      Yunbust_add_rect(u, x1, y1, x2, y2);  // any corner order; empty ones add nothing
      for (int x = std::min(x1, x2); x < std::max(x1, x2); x++)
        for (int y = std::min(y1, y2); y < std::max(y1, y2); y++) cell[x][y] = true;
    }
    int parity[G][G] = {}, tiled[G][G] = {}, outlines = 0, id = 0;
    for (YGEOM_OBJ *o = Yunbust_enum(u, 1); o; o = Yunbust_enum(u, 0)) {
      EXPECT_EQ(o->id, ++id);
      ASSERT_GE(o->n, 4);
      for (int i = 1; i <= o->n; i++) {  // rectilinear, no points mid-edge
        int j = i % o->n + 1, k = j % o->n + 1;
        EXPECT_NE(o->x[i] == o->x[j], o->y[i] == o->y[j]);
        EXPECT_NE(o->x[i] == o->x[j], o->x[j] == o->x[k]);
      }
      if (o->nrects) {
        outlines++;
        EXPECT_LT(loop_area(o), 0);  // clockwise
        for (int i = 2; i <= o->n; i++) EXPECT_TRUE(o->x[1] < o->x[i] || (o->x[1] == o->x[i] && o->y[1] < o->y[i]));
        for (int r = 0; r < o->nrects; r++)
          for (int x = int(o->rects[r].x1); x < int(o->rects[r].x2); x++)
            for (int y = int(o->rects[r].y1); y < int(o->rects[r].y2); y++) tiled[x][y]++;
      } else {
        EXPECT_GT(loop_area(o), 0);  // a hole
      }
      for (int x = 0; x < G; x++)
        for (int y = 0; y < G; y++) parity[x][y] ^= inside(o, x + 0.5, y + 0.5);
    }
    EXPECT_EQ(outlines, regions(cell));
    for (int x = 0; x < G; x++)
      for (int y = 0; y < G; y++) {
        ASSERT_EQ(parity[x][y], cell[x][y]) << x << "," << y;
        ASSERT_EQ(tiled[x][y], cell[x][y] ? 1 : 0) << x << "," << y;
      }
    Yunbust_free(u);
  }
}

TEST(Unbust, RingAndCornerContact) {
  YUNBUST *u = Yunbust_init(0);
  for (auto [x1, y1, x2, y2] : {std::tuple{0, 0, 3, 1}, {0, 2, 3, 3}, {0, 1, 1, 2}, {2, 1, 3, 2}, {3, 3, 4, 4}})
    Yunbust_add_rect(u, x1, y1, x2, y2);
  std::vector<std::pair<int, int>> got;  // points and rectangles per record
  for (YGEOM_OBJ *o = Yunbust_enum(u, 1); o; o = Yunbust_enum(u, 0)) got.push_back({o->n, o->nrects});
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{4, 4}, {4, 0}, {4, 1}}));  // ring, its hole, the corner square
  YGEOM_OBJ *first = Yunbust_enum(u, 1);  // a restart gives the same records
  EXPECT_EQ(first->x[1], 0);
  EXPECT_EQ(first->y[2], 3);
  Yunbust_free(u);
}

// A staircase of 100000 steps beside a column: each joins into one outline
// of two points per step (a grid over every coordinate pair would need
// 10^10 cells), its rectangles the steps.
TEST(Unbust, ALongStaircaseIsOneOutlineOfItsSteps) {
  constexpr int kSteps = 100000;
  YUNBUST *u = Yunbust_init(0);
  for (int i = 0; i < kSteps; i++) Yunbust_add_rect(u, 0, i, i + 1, i + 1);
  Yunbust_add_rect(u, kSteps + 10, 0, kSteps + 11, 3 * kSteps);
  std::vector<std::pair<int, int>> got;
  for (YGEOM_OBJ *o = Yunbust_enum(u, 1); o; o = Yunbust_enum(u, 0)) got.push_back({o->n, o->nrects});
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{2 * kSteps + 2, kSteps}, {4, 1}}));
  Yunbust_free(u);
}

double plane_area(YGEOMETRY *g, int layer) {
  int tiles;
  return solid_area(Ygeometry_layer_plane(g, layer), &tiles);
}

// Erasures and objects apply in order; taking an object out is an erasure.
TEST(Geometry, ErasingAndReinit) {
  YGEOMETRY *g = Ygeometry_start(nullptr, 2, 0);
  Ygeometry_layer(g, 1);
  Ygeometry_rect(g, 0, 0, 10, 10);
  EXPECT_EQ(plane_area(g, 1), 100);
  Ygeometry_erase_rect(g, 2, 2, 4, 4);  // the built plane follows
  EXPECT_EQ(plane_area(g, 1), 96);
  YRECT r = {9, 9, 20, 20};
  Ygeometry_erase_rect2(g, &r);
  Ygeometry_rect(g, 3, 3, 4, 4);  // added after: stays
  EXPECT_EQ(plane_area(g, 1), 96);
  Ygeometry_new_obj(g, YGEOM_POLYGON);
  for (auto [x, y] : {std::pair{5, 5}, {5, 7}, {7, 7}, {7, 5}}) Ygeometry_add_pt(g, x, y);
  EXPECT_EQ(Ygeometry_obj_end(g, 0), 0);  // taken out, not kept
  EXPECT_EQ(plane_area(g, 1), 92);
  int objects = 0;
  for (YGEOM_OBJ *o = Ygeometry_objects(g, 1, 1); o; o = Ygeometry_objects(g, 1, 0)) objects++;
  EXPECT_EQ(objects, 2);
  Ygeometry_layer(g, 2);
  Ygeometry_erase_rect(g, 0, 0, 10, 10);  // another layer's erasure
  EXPECT_EQ(plane_area(g, 1), 92);
  Ygeometry_reinit_layer(g, 1);
  EXPECT_EQ(plane_area(g, 1), 100);
  EXPECT_EQ(Ygeometry_realloc(g, 4), 1);
  EXPECT_EQ(g->layers, 4);
  Ygeometry_layer(g, 4);
  Ygeometry_rect(g, 0, 0, 1, 1);
  EXPECT_EQ(plane_area(g, 4), 1);
  EXPECT_EQ(plane_area(g, 1), 100);
  Ygeometry_realloc(g, 2);  // never shrinks
  EXPECT_EQ(g->layers, 4);
  Ygeometry_free(g);
}

struct Seen {
  int calls = 0;
  YRECT extent{};
};
Seen seenG;
void remember(YGEOM_OBJ *, double x1, double y1, double x2, double y2) {
  seenG.calls++;
  seenG.extent = {x1, y1, x2, y2};
}
void count_tile(YTILE *, int layer, void *client) { static_cast<std::vector<int> *>(client)->push_back(layer); }

TEST(Geometry, QueriesOfTheMergedArea) {
  YGEOMETRY *g = Ygeometry_start(nullptr, 2, 0);
  Ygeometry_callback(g, remember, 0);
  Ygeometry_layer(g, 1);
  Ygeometry_rect(g, 0, 0, 4, 2);
  Ygeometry_rect(g, 2, 0, 6, 2);  // joins the first: one strip
  Ygeometry_rect(g, 0, 5, 2, 8);  // a second area
  Ygeometry_new_obj(g, YGEOM_PATH);  // custom ends: 1 before, 3 after
  Ygeometry_width(g, 2);
  Ygeometry_pathstyle(g, 4);
  Ygeometry_start_extension(g, 1);
  Ygeometry_end_extension(g, 3);
  Ygeometry_add_pt(g, 20, 0), Ygeometry_add_pt(g, 30, 0);
  ASSERT_EQ(Ygeometry_obj_end(g, 1), 0);
  EXPECT_EQ(seenG.calls, 4);
  EXPECT_EQ((std::vector<double>{seenG.extent.x1, seenG.extent.y1, seenG.extent.x2, seenG.extent.y2}),
            (std::vector<double>{19, -1, 33, 1}));
  double *px, *py;
  EXPECT_EQ(Ygeometry_point_info(g, &px, &py), 2);
  EXPECT_EQ(px[2], 30);
  std::vector<std::vector<double>> rects;
  std::vector<int> ids;
  for (YGEOM_OBJ *o = Ygeometry_rectangles(g, 1, 1); o; o = Ygeometry_rectangles(g, 1, 0)) {
    ASSERT_EQ(o->n, 4);
    rects.push_back({o->x[1], o->y[1], o->x[3], o->y[3]});
    ids.push_back(o->id);
  }
  std::sort(rects.begin(), rects.end());
  EXPECT_EQ(rects, (std::vector<std::vector<double>>{{0, 0, 6, 2}, {0, 5, 2, 8}, {19, -1, 33, 1}}));
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
  YRECT window = {1, 1, 2, 5};  // touches the upper area, inside the strip
  std::vector<double> areas;
  for (YGEOM_OBJ *a = Ygeometry_enum_area(g, 1, &window, 1); a; a = Ygeometry_enum_area(g, 1, &window, 0)) {
    double sum = 0;
    for (YRECT *r = Ygeometry_enum_rects(g, 1, a, 1); r; r = Ygeometry_enum_rects(g, 1, a, 0))
      sum += (r->x2 - r->x1) * (r->y2 - r->y1);
    areas.push_back(sum);
  }
  EXPECT_EQ(areas, (std::vector<double>{12, 6}));
  YGEOM_OBJ *second = Ygeometry_objects(g, 1, 1);
  second = Ygeometry_objects(g, 1, 0);  // the rectangle 2..6: one tile under it
  int tiles = 0;
  for (YTILE *t = Ygeometry_enum_tiles(g, 1, second, 1); t; t = Ygeometry_enum_tiles(g, 1, second, 0)) tiles++, t->data = (void *)3;
  EXPECT_EQ(tiles, 1);
  EXPECT_EQ(Ytile_find(Ygeometry_layer_plane(g, 1), 0.5, 0.5)->data, (void *)3);  // the caller's word stays
  YRECT box;
  ASSERT_EQ(Ygeometry_draw_bbox(g, &box), 1);
  EXPECT_EQ((std::vector<double>{box.x1, box.y1, box.x2, box.y2}), (std::vector<double>{0, -1, 33, 8}));
  Ygeometry_layer(g, 2);
  Ygeometry_rect(g, 0, 0, 1, 1);
  std::vector<int> drawn;
  YRECT view = {0, 0, 10, 10};
  Ygeometry_draw(g, &view, count_tile, &drawn);
  EXPECT_EQ(drawn, (std::vector<int>{1, 1, 2}));
  Ygeometry_draw_layer_state(g, 1, 0);
  drawn.clear();
  Ygeometry_draw(g, &view, count_tile, &drawn);
  EXPECT_EQ(drawn, (std::vector<int>{2}));
  Ygeometry_free(g);
  YGEOMETRY *empty = Ygeometry_start(nullptr, 1, 0);
  EXPECT_EQ(Ygeometry_draw_bbox(empty, &box), 0);
  EXPECT_EQ(Ygeometry_enum_area(empty, 1, &window, 1), nullptr);
  EXPECT_EQ(Ygeometry_rectangles(empty, 3, 1), nullptr);
  Ygeometry_free(empty);
}

}  // namespace
