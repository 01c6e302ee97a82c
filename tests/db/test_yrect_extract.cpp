// Ports and keepouts cut into placed rectangles.
#include <gtest/gtest.h>

#include <vector>

#include "def.h"
#include "rules.h"

namespace {

using Box = std::vector<double>;  // x1, y1, x2, y2, layer

Box box_of(const ICRECT *r) { return {r->x1, r->y1, r->x2, r->y2, (double)r->layer}; }

std::vector<Box> boxes(const ICRECTS *b) {
  std::vector<Box> out;
  for (int i = 1; i <= b->count; i++) out.push_back(box_of(b->rects[i]));
  return out;
}

// A summary of three layers: ids 1..3 are routing indices 2, 1, 3; the
// first two are routing layers.
class RectExtract : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = techG;
    tech_.num_routing = 2;
    tech_.num_layers = 3;
    tech_.index_of_layer = index_;
    tech_.half_width = half_;
    tech_.spacing = space_;
    techG = &tech_;
    // Keepout corners snap to the effective epsilon: 0.01 here.
    saved_modifier_ = Yscale_epsilon_modifier(-1);
    Yscale_epsilon_modifier(0.0001);
    buf_ = ICrects_init(0, this);
  }
  void TearDown() override {
    ICrects_free(buf_);
    techG = saved_;
    Yscale_epsilon_modifier(saved_modifier_);
    Ytrans_xflagG = Ytrans_yflagG = 0;
  }
  // Port of the 1-based point lists on layer 1.
  YPORT port(std::vector<double> &xs, std::vector<double> &ys) {
    YPORT p{};
    p.x = xs.data();
    p.y = ys.data();
    p.numpts = (int)xs.size() - 1;
    p.layer = 1;
    return p;
  }
  TechSummary tech_{};
  TechSummary *saved_ = nullptr;
  double saved_modifier_ = 0;
  int index_[4] = {0, 2, 1, 3};
  double half_[3] = {0, 0.2, 0.3};
  double space_[3] = {0, 0.25, 0.5};
  ICRECTS *buf_ = nullptr;
};

TEST_F(RectExtract, EveryOrientationPlacesEveryShapeKind) {
  // The box (1,2)-(4,7) placed at (100,200), worked by hand per orientation.
  struct Case {
    YORIENT o;
    Box want;
  } cases[] = {
      {0, {101, 202, 104, 207}}, {1, {101, 193, 104, 198}}, {2, {96, 202, 99, 207}},
      {3, {96, 193, 99, 198}},   {4, {93, 196, 98, 199}},   {5, {102, 201, 107, 204}},
      {6, {93, 201, 98, 204}},   {7, {102, 196, 107, 199}},
  };
  std::vector<double> px{0, 1, 1, 4, 4}, py{0, 2, 7, 7, 2};
  YRECT rect[2] = {{}, {4, 7, 1, 2}};  // corners in either order
  YPGEOM rects{};
  rects.kind = 1;
  rects.rect = rect;
  rects.count = 1;
  rects.layer = 3;
  std::vector<double> gx{0, 4, 4, 1, 1}, gy{0, 2, 7, 7, 2};  // counter-clockwise
  YPGEOM poly{};
  poly.kind = 0;
  poly.x = gx.data();
  poly.y = gy.data();
  poly.count = 4;
  poly.layer = 2;
  rects.next = &poly;
  YBOUN kpoly{px.data(), py.data(), 4, 0};
  YKEEPOUT kp{}, kr{};
  kp.poly = &kpoly;
  kp.flags = YKEEPOUT_POLYGON;
  kp.layer = 1;
  kr.rect = &rect[1];
  kr.layer = 3;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.o);
    ICrects_empty(buf_);
    YPORT p = port(px, py);
    p.pgeom = &rects;
    EXPECT_EQ(ICrects_port(buf_, &p, 100, 200, c.o, 1), 3);
    EXPECT_EQ(ICrects_keepout(buf_, &kp, 100, 200, c.o, 1), 4);
    EXPECT_EQ(ICrects_keepout(buf_, &kr, 100, 200, c.o, 1), 5);
    auto with = [&](double layer) {
      Box b = c.want;
      b.push_back(layer);
      return b;
    };
    // Ports carry layer ids, keepouts routing indices.
    EXPECT_EQ(boxes(buf_), (std::vector<Box>{with(1), with(3), with(2), with(2), with(3)}));
  }
}

TEST_F(RectExtract, PortPolygonsAndPoints) {
  // Model coordinates (placed bit clear) leave the port's points alone.
  std::vector<double> lx{0, 0, 0, 4, 4, 2, 2}, ly{0, 0, 4, 4, 2, 2, 0};
  YPORT l = port(lx, ly);
  l.numpts = 6;
  EXPECT_EQ(ICrects_port(buf_, &l, 50, 50, 3, 0), 2);
  // The cutter slices by rows.
  EXPECT_EQ(boxes(buf_), (std::vector<Box>{{0, 0, 2, 2, 1}, {0, 2, 4, 4, 1}}));

  // Two or three points make nothing; nor a secondary polygon of three.
  for (int n : {2, 3}) {
    ICrects_empty(buf_);
    YPORT p = port(lx, ly);
    p.numpts = n;
    YPGEOM g{};
    g.x = lx.data();
    g.y = ly.data();
    g.count = n;
    g.layer = 2;
    p.pgeom = &g;
    EXPECT_EQ(ICrects_port(buf_, &p, 0, 0, 0, 1), 0) << n;
  }

  // One point: a square of the layer's half width; layer ids the summary
  // has no routing index for fall back to routing index 1.
  std::vector<double> ox{0, 10}, oy{0, 10};
  struct Case {
    int layer;
    Box want;
  } cases[] = {{1, {9.7, 9.7, 10.3, 10.3, 1}}, {2, {9.8, 9.8, 10.2, 10.2, 2}},
               {3, {9.8, 9.8, 10.2, 10.2, 3}}, {9, {9.8, 9.8, 10.2, 10.2, 9}}};
  for (const Case &c : cases) {
    ICrects_empty(buf_);
    YPORT p = port(ox, oy);
    p.layer = c.layer;
    ASSERT_EQ(ICrects_port(buf_, &p, 0, 0, 0, 1), 1);
    Box got = box_of(buf_->rects[1]);
    for (int i = 0; i < 5; i++) EXPECT_NEAR(got[i], c.want[i], 1e-12) << c.layer;
  }

  // The mirror flags shift the port's own points only.
  ICrects_empty(buf_);
  std::vector<double> sx{0, 0, 0, 1, 1}, sy{0, 0, 1, 1, 0};
  YPORT p = port(sx, sy);
  YRECT r[2] = {{}, {0, 0, 1, 1}};
  YPGEOM g{};
  g.kind = 1;
  g.rect = r;
  g.count = 1;
  g.layer = 1;
  p.pgeom = &g;
  Ytrans_xflagG = 1;
  ICrects_port(buf_, &p, 10, 10, 0, 1);
  EXPECT_EQ(boxes(buf_), (std::vector<Box>{{11, 10, 12, 11, 1}, {10, 10, 11, 11, 1}}));
}

// Four-cornered outlines, either way round, from any corner, closed or not,
// in every orientation, placed or not, with and without the mirror flags:
// the rectangle the cutter answers for the same outline with a corner
// inside an edge.  Outlines that are no rectangle still give nothing.
TEST_F(RectExtract, FourCornerOutlinesGiveTheCuttersRectangle) {
  using Outline = std::vector<std::pair<double, double>>;
  const std::vector<Outline> rectangles = {{{1, 2}, {1, 7}, {4, 7}, {4, 2}},
                                           {{1, 2}, {4, 2}, {4, 7}, {1, 7}},
                                           {{4, 7}, {4, 2}, {1, 2}, {1, 7}},
                                           {{1, 2}, {1, 7}, {4, 7}, {4, 2}, {1, 2}},
                                           {{0.25, -1.5}, {0.25, 3.75}, {-2.125, 3.75}, {-2.125, -1.5}}};
  auto cut = [&](const Outline &o, double x, double y, YORIENT orient, int placed) {
    std::vector<double> xs{0}, ys{0};
    for (auto [px, py] : o) xs.push_back(px), ys.push_back(py);
    YPORT p = port(xs, ys);
    ICrects_empty(buf_);
    ICrects_port(buf_, &p, x, y, orient, placed);
    return boxes(buf_);
  };
  for (const Outline &r : rectangles) {
    Outline split = r;
    split.insert(split.begin() + 1, {(r[0].first + r[1].first) / 2, (r[0].second + r[1].second) / 2});
    for (int flags = 0; flags < 4; flags++)
      for (YORIENT o = 0; o < 8; o++)
        for (int placed : {0, 1}) {
          SCOPED_TRACE(testing::Message() << r[0].first << " " << flags << " " << int(o) << " " << placed);
          Ytrans_xflagG = flags & 1, Ytrans_yflagG = flags >> 1;
          std::vector<Box> got = cut(r, 100.5, -20, o, placed);
          ASSERT_EQ(got.size(), 1u);
          EXPECT_EQ(got, cut(split, 100.5, -20, o, placed));
        }
  }
  Ytrans_xflagG = Ytrans_yflagG = 0;
  const std::vector<Outline> others = {{{1, 2}, {1, 2}, {4, 7}, {4, 2}},
                                       {{1, 2}, {1, 7}, {4, 7}, {5, 2}},
                                       {{1, 2}, {1, 7}, {1, 9}, {4, 2}},
                                       {{1, 2}, {1, 7}, {4, 7}, {4, 2}, {4, 1}}};
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  for (const Outline &o : others) EXPECT_TRUE(cut(o, 0, 0, 0, 1).empty()) << o[3].first;
  testing::internal::GetCapturedStderr(), testing::internal::GetCapturedStdout();
}

int rejectPolygonsOnLayer1(ICRECTS_SHAPE *shape, int layer, void *user) {
  ++*static_cast<int *>(user);
  return !shape->is_rect && layer == 1;
}

TEST(RectBuffer, FilterSeesShapesAndGrowthDoubles) {
  int calls = 0;
  ICRECTS *b = ICrects_init(0, &calls);
  EXPECT_EQ(b->capacity, 10);
  ICrects_filter_func(b, rejectPolygonsOnLayer1);
  std::vector<double> x{0, 0, 0, 4, 4, 2, 2}, y{0, 0, 4, 4, 2, 2, 0};
  YRECT r[2] = {{}, {0, 0, 1, 1}};
  YPGEOM g{};
  g.kind = 1;
  g.rect = r;
  g.count = 1;
  g.layer = 1;
  YPORT p{};
  p.x = x.data();
  p.y = y.data();
  p.numpts = 6;
  p.layer = 1;
  p.pgeom = &g;
  // The L is offered once and rejected; the rectangle passes.
  EXPECT_EQ(ICrects_port(b, &p, 0, 0, 0, 1), 1);
  EXPECT_EQ(calls, 2);
  for (int i = 2; i <= 11; i++) ICrects_port(b, &p, i, 0, 0, 1);
  EXPECT_EQ(b->count, 11);
  EXPECT_EQ(b->capacity, 20);
  EXPECT_EQ(box_of(b->rects[11]), (Box{11, 0, 12, 1, 1}));
  ICrects_free(b);
}

TEST_F(RectExtract, WireKeepoutsGrowBySpacing) {
  // Layer 1 is routing index 2 with spacing 0.5.
  struct Case {
    YRECT rect;
    int flags;
    Box want;
  } cases[] = {
      {{0, 0, 10, 1}, YKEEPOUT_WIRE | YKEEPOUT_SQUAREFLUSH, {0, -0.5, 10, 1.5, 2}},
      {{0, 0, 10, 1}, YKEEPOUT_WIRE, {-0.5, -0.5, 10.5, 1.5, 2}},
      {{0, 0, 1, 10}, YKEEPOUT_WIRE | YKEEPOUT_SQUAREFLUSH, {-0.5, 0, 1.5, 10, 2}},
      {{0, 0, 10, 1}, 0, {0, 0, 10, 1, 2}},
  };
  for (const Case &c : cases) {
    ICrects_empty(buf_);
    YRECT r = c.rect;
    YKEEPOUT k{};
    k.rect = &r;
    k.flags = (unsigned short)c.flags;
    k.layer = 1;
    ASSERT_EQ(ICrects_keepout(buf_, &k, 0, 0, 0, 1), 1);
    EXPECT_EQ(box_of(buf_->rects[1]), c.want) << c.flags;
  }
  // A layer beyond the routing layers does not grow.
  YRECT r{0, 0, 10, 1};
  YKEEPOUT k{};
  k.rect = &r;
  k.flags = YKEEPOUT_WIRE;
  k.layer = 3;
  ICrects_empty(buf_);
  ICrects_keepout(buf_, &k, 0, 0, 0, 1);
  EXPECT_EQ(box_of(buf_->rects[1]), (Box{0, 0, 10, 1, 3}));
}

TEST_F(RectExtract, BoundingBoxesPerLayer) {
  std::vector<double> x{0, 0, 0, 2, 2}, y{0, 0, 2, 2, 0};
  YPORT p = port(x, y);
  p.layer = 2;
  YRECT r[3] = {{}, {5, 5, 6, 6}, {7, 1, 8, 2}};
  YPGEOM g{};
  g.kind = 1;
  g.rect = r;
  g.count = 2;
  g.layer = 3;
  p.pgeom = &g;
  YRECT box;
  int layer = 3;
  EXPECT_EQ(ICrects_port_bbox(&p, &box, &layer), 0);
  EXPECT_EQ((Box{box.x1, box.y1, box.x2, box.y2}), (Box{5, 1, 8, 6}));
  layer = -1;
  EXPECT_EQ(ICrects_port_bbox(&p, &box, &layer), 0);
  EXPECT_EQ(layer, 2);
  EXPECT_EQ((Box{box.x1, box.y1, box.x2, box.y2}), (Box{0, 0, 2, 2}));
  layer = 4;
  EXPECT_EQ(ICrects_port_bbox(&p, &box, &layer), 1);
  YPGEOM empty{};
  EXPECT_EQ(ICrects_pgeom_bbox(&empty, &box, &layer), 1);
  EXPECT_EQ(ICrects_pgeom_bbox(&g, &box, &layer), 0);
  EXPECT_EQ(layer, 3);
}

}  // namespace
