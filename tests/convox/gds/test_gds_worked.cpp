// The worked examples of the GDS geometry: reference transforms and their
// inverses, point rounding, the orientation codes of placements, array
// steps, staircases of slanted segments and the shape form of path ends.
#include <gmock/gmock.h>

#include <cmath>

#include <gmock/gmock.h>

#include "gds_testkit.h"
#include "ygeometry.h"

using namespace gdskit;
using ::testing::HasSubstr;

namespace {

// Applies the transform to one point and returns the result as a pair, so that EXPECT_EQ can
// compare both coordinates at once.
std::pair<double, double> place(const gds_xform &x, double px, double py) {
  double p[2] = {px, py}, q[2];
  gds_xform_point(p, &x, q);
  return {q[0], q[1]};
}

gds_xform built(unsigned strans, double angle, double ox, double oy) {
  double origin[2] = {ox, oy};
  gds_xform x;
  gds_calc_xform(strans, angle, origin, &x);
  return x;
}

}  // namespace

class GdsWorked : public GdsTest {};

TEST_F(GdsWorked, TransformsComposeInvertAndRound) {
  // The mirroring at the x axis comes first, then the turn, then the origin: (0, 1) goes to (0,
  // -1), turned by 90 degrees to (1, 0), and moved to (11, 20).
  gds_xform x = built(0x8000, 90, 10, 20);
  EXPECT_EQ(place(x, 1, 0), std::make_pair(10.0, 21.0));
  EXPECT_EQ(place(x, 0, 1), std::make_pair(11.0, 20.0));

  double origin[2] = {10, 20}, back_origin[2];
  unsigned back_strans;
  double back_angle;
  // Mirroring plus 90 degrees swaps x and y, which is its own inverse, so strans and angle come
  // back unchanged. From x' = y + 10 and y' = x + 20 follows the origin (-20, -10).
  gds_invert_xform(0x8000, 90, origin, &back_strans, &back_angle, back_origin);
  EXPECT_EQ(back_strans, 0x8000u);
  EXPECT_EQ(back_angle, 90);
  EXPECT_EQ(back_origin[0], -20);
  EXPECT_EQ(back_origin[1], -10);
  EXPECT_EQ(place(built(back_strans, back_angle, back_origin[0], back_origin[1]), 10, 21), std::make_pair(1.0, 0.0));

  gds_xform identity;
  gds_init_identity(&identity);
  // Results are rounded to whole units with halves going up, not away from zero: -0.5 becomes 0
  // and -2.5 becomes -2, where std::round would give -1 and -3.
  EXPECT_EQ(place(identity, 0.5, -0.5), std::make_pair(1.0, 0.0));
  EXPECT_EQ(place(identity, -2.5, 2.5), std::make_pair(-2.0, 3.0));

  // The tolerance for an identity is one millionth, with the limit itself still accepted.
  identity.m31 = 0.000001;
  EXPECT_TRUE(gds_is_indentity(&identity));
  identity.m31 = 0.0000011;
  EXPECT_FALSE(gds_is_indentity(&identity));

  // Composition: first, then second; the result may be an input.
  gds_xform a = built(0, 90, 5, 0), b = built(0, 0, 0, 7);
  // Here a turns (1, 0) to (0, 1) and moves it to (5, 1), then b lifts it to (5, 8). The other
  // order would give (-2, 1), so the check tells the two apart.
  gds_multiply_xforms(&a, &b, &a);
  EXPECT_EQ(place(a, 1, 0), std::make_pair(5.0, 8.0));
}

TEST_F(GdsWorked, AnglesOfTheTableAndOthers) {
  const double r = 1 / std::sqrt(2.0);
  // The pair m11, m12 is the image of (1, 0), and m21, m22 that of (0, 1). Angles outside a full
  // turn are reduced: -90 and -450 give the matrix of 270.
  struct Case {
    double angle, m11, m12, m21, m22;
  } cases[] = {
      {90, 0, 1, -1, 0},   {180, -1, 0, 0, -1}, {270, 0, -1, 1, 0},  {-90, 0, -1, 1, 0}, {-450, 0, -1, 1, 0},
      {135, -r, r, -r, -r}, {225, -r, -r, r, -r}, {315, r, -r, r, r}, {45, r, r, -r, r},
  };
  for (const Case &c : cases) {
    gds_xform x = built(0, c.angle, 0, 0);
    // 45 degrees goes through the cosine of the rounded pi.
    EXPECT_NEAR(x.m11, c.m11, 1e-11) << c.angle;
    EXPECT_NEAR(x.m12, c.m12, 1e-11) << c.angle;
    EXPECT_NEAR(x.m21, c.m21, 1e-11) << c.angle;
    EXPECT_NEAR(x.m22, c.m22, 1e-11) << c.angle;
  }
  // Collects messages from here on: the 45 degree matrix must be turned back into exactly 45
  // without a complaint, despite its rounded entries.
  Messages m;
  gds_xform x = built(0, 45, 0, 0);
  unsigned strans;
  double angle, origin[2];
  gds_xform_to_params(&x, &strans, &angle, origin);
  EXPECT_EQ(strans, 0u);
  EXPECT_EQ(angle, 45);
  EXPECT_EQ(origin[0], 0);
  EXPECT_EQ(m.text, "");
  // A scale of 2 cannot be expressed by the strans, angle and origin that are returned, so the
  // call reports an error.
  gds_xform magnified{2, 0, 0, 2, 0, 0};
  gds_xform_to_params(&magnified, &strans, &angle, origin);
  EXPECT_THAT(m.text, HasSubstr("Please report error.\n"));
}

TEST_F(GdsWorked, OrientationCodesOfPlacements) {
  struct Case {
    unsigned strans;
    double angle;
    // Code 0 stands for the plain placement and is also the answer when there is no code, as for
    // 45 degrees or with 0x4000 set. An angle off by one millionth still counts as 90.
    int code;
  } cases[] = {{0, 0, 0},      {0, 90, 6},      {0, 180, 3},      {0, 270, 7},      {0, 45, 0},
               {0x8000, 0, 1}, {0x8000, 90, 5}, {0x8000, 180, 2}, {0x8000, 270, 4}, {0x8000, 45, 0},
               {0x4000, 90, 0}, {0, 90.000001, 6}};
  for (const Case &c : cases) EXPECT_EQ(gds_orient_code(c.strans, c.angle), c.code) << c.strans << " " << c.angle;
}

namespace {

// Traversal callback with its collected result. The context pointer is the Placed object itself,
// and point 1 is the first point of the element passed in.
struct Placed {
  std::vector<std::pair<double, double>> origins;
  static void record(void *context, gds_structure *, gds_element *, double *x, double *y, int, int) {
    static_cast<Placed *>(context)->origins.emplace_back(x[1], y[1]);
  }
};

}  // namespace

TEST_F(GdsWorked, ArrayStepsFollowTheArraysOwnAxes) {
  gds_structure *leaf = structure("leaf");
  // One text at the leaf's origin makes each placement report one point, which equals the origin
  // of that placement.
  text(leaf, 1, 0, "o", 0, 0);
  gds_structure *top = structure("top");
  // The second and third points lie a full array away from the first: 30 over 3 columns and 20
  // over 2 rows both give steps of 10. Rows change fastest in the expected order.
  aref(top, "leaf", 3, 2, {{0, 0}, {30, 0}, {0, 20}});
  gds_structure *turned = structure("turned");
  // Turned by 90 degrees, columns step by (0, 10) and rows by (-10, 0), taken from the given
  // points.
  aref(turned, "leaf", 3, 2, {{0, 0}, {0, 30}, {-20, 0}}, 0, 90);
  Placed flat, rotated;
  gds_traverse_struct(top, &flat, Placed::record, nullptr, 0);
  gds_traverse_struct(turned, &rotated, Placed::record, nullptr, 0);
  EXPECT_EQ(flat.origins, (Points{{0, 0}, {0, 10}, {10, 0}, {10, 10}, {20, 0}, {20, 10}}));
  EXPECT_EQ(rotated.origins, (Points{{0, 0}, {-10, 0}, {0, 10}, {-10, 10}, {0, 20}, {-10, 20}}));
}

TEST_F(GdsWorked, StaircasesOfSlantedSegments) {
  // The step applies to the shorter direction. A rise of 10 in steps of 2 makes 5 stairs, each 40
  // / 5 = 8 long; the steep case does the same with x and y exchanged.
  struct Case {
    const char *name;
    Points segment;
    double step;
    bool adaptive;
    Points stairs;
  } cases[] = {
      {"shallow rising", {{0, 0}, {40, 10}}, 2, false,
       {{0, 0}, {0, 2}, {8, 2}, {8, 4}, {16, 4}, {16, 6}, {24, 6}, {24, 8}, {32, 8}, {40, 8}, {40, 10}}},
      {"steep falling", {{0, 0}, {10, -40}}, 2, false,
       {{0, 0}, {2, 0}, {2, -8}, {4, -8}, {4, -16}, {6, -16}, {6, -24}, {8, -24}, {8, -32}, {8, -40}, {10, -40}}},
      // Adaptive: a rise of 6 under twice the step of 10 takes steps of 3.
      {"adaptive", {{0, 0}, {100, 6}}, 10, true, {{0, 0}, {0, 3}, {50, 3}, {100, 3}, {100, 6}}},
  };
  extern unsigned umodeG;
  for (const Case &c : cases) {
    stairstepG = c.step;
    // Sets or clears the adaptive bit explicitly, because the global keeps its value from one case
    // to the next.
    umodeG = c.adaptive ? umodeG | 0x1000 : umodeG & ~0x1000u;
    // Slot 0 is a filler, since the points are counted from 1.
    std::vector<double> x{0}, y{0};
    for (auto [px, py] : c.segment) x.push_back(px), y.push_back(py);
    x.push_back(0), y.push_back(0);  // room for one more point
    double *xs = x.data(), *ys = y.data();
    int n = static_cast<int>(c.segment.size());
    manhattan_path(&xs, &ys, &n, 0);
    Points got;
    for (int i = 1; i <= n; ++i) got.emplace_back(xs[i], ys[i]);
    EXPECT_EQ(got, c.stairs) << c.name;
    // By now xs and ys point to arrays that manhattan_path put in place of the vectors' storage.
    // Those belong to the caller, while the vectors free their own memory.
    gds_free(xs);
    gds_free(ys);
  }
  umodeG &= ~0x1000u;
  // Without a step: ten user units, and the hint how to set one.
  stairstepG = -1;
  Messages m;
  std::vector<double> x{0, 0, 100, 0}, y{0, 0, 100, 0};
  double *xs = x.data(), *ys = y.data();
  int n = 2;
  manhattan_path(&xs, &ys, &n, 0);
  // The segment to (100, 100) starts (0, 0), (10, 0), (10, 10), so the second x and the third y
  // both show the default step of 10.
  EXPECT_EQ(xs[2], 10);
  EXPECT_EQ(ys[3], 10);
  EXPECT_THAT(m.text, HasSubstr("Stairstep size may be controlled through:\n"));
  EXPECT_THAT(m.text, HasSubstr("icgds_define STAIRSTEP <size>\n"));
  gds_free(xs);
  gds_free(ys);
}

TEST_F(GdsWorked, PathEndsInShapeForm) {
  gds_structure *s = structure("paths");
  // Four numbers after the layer are a box, eight a polygon. For the flush 45 degree path of width
  // 2 the corners lie about 0.71 from the end point in x and y, and round to 1 and -1; extended
  // ends move them on to about 1.41 and 0.
  struct Case {
    const char *name;
    gds_element *path;
    std::vector<std::string> shapes;
  } cases[] = {
      {"flush vertical", path(s, 1, 4, 0, {{0, 0}, {0, 10}}), {"1:0 -2 0 2 10"}},
      {"one point", path(s, 1, 4, 2, {{5, 5}}), {"1:0 5 5 5 5"}},
      {"two points as one", path(s, 1, 4, 2, {{5, 5}, {5, 5}}), {"1:0 3 3 7 7"}},
      // User units print whole at a scale of one.  A flush path's first piece covers its joint, its last stops there.
      {"flush bend", path(s, 1, 4, 0, {{0, 0}, {10, 0}, {10, 10}}), {"1:0 0 -2 12 2", "1:0 8 0 12 10"}},
      {"extended bend", path(s, 1, 4, 2, {{0, 0}, {10, 0}, {10, 10}}), {"1:0 -2 -2 12 2", "1:0 8 -2 12 12"}},
      {"45 degrees extended", path(s, 1, 2, 1, {{0, 0}, {10, 10}}), {"1:0 0 -1 -1 0 10 11 11 10"}},
      {"45 degrees flush", path(s, 1, 2, 0, {{0, 0}, {10, 10}}), {"1:0 1 -1 -1 1 9 11 11 9"}},
  };
  Tcl_DString work;
  Tcl_DStringInit(&work);
  for (const Case &c : cases) {
    gds_out_obj(interp, c.path, &work, GDS_OUT_SHAPES);
    EXPECT_EQ(answer(), c.shapes) << c.name;
  }
  Tcl_DStringFree(&work);
}

TEST_F(GdsWorked, ShapesBecomeStoreObjectsOnTheirEntrysLayer) {
  extern unsigned umodeG;
  gds_structure *s = structure("s");
  boundary(s, 1, 0, {{5, 5}});                                   // a single point
  boundary(s, 2, 0, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});  // output off
  boundary(s, 3, 0, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});  // no design layer, ignored
  boundary(s, 4, 0, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});  // no design layer, boundary role
  path(s, 5, 4, 1, {{0, 0}, {20, 0}});                           // round ends: extended by half the width
  text(s, 6, 0, "t", 1, 1);                                      // texts never
  gds_find_layertype(2, 0)->output = 0;
  gds_find_layertype(4, 0)->boundary_role = 1;
  // Layers 1 and 5 become ordinary design layers. Layer 3 stays without one and is dropped, while
  // layer 4 is kept through its boundary role alone.
  gds_find_layertype(1, 0)->design_layer = gds_find_layertype(5, 0)->design_layer = 1;
  umodeG |= 0x400;
  // The store is sized by the number of layers, so it is created after the shapes have been added.
  YGEOMETRY *store = Ygeometry_start(nullptr, gds_num_layers(), 0);
  gds_traverse_struct(s, store, gds_tile, nullptr, 0);
  umodeG &= ~0x400u;
  // Lists the rectangles of a layer's objects. The last argument of Ygeometry_objects is 1 to
  // start the walk and 0 to continue it.
  auto objects = [&](int layer) {
    std::vector<std::string> out;
    for (YGEOM_OBJ *o = Ygeometry_objects(store, gds_find_layertype(layer, 0)->index, 1); o;
         o = Ygeometry_objects(store, gds_find_layertype(layer, 0)->index, 0))
      for (int i = 0; i < o->nrects; ++i)
        out.push_back(std::to_string(static_cast<int>(o->rects[i].x1)) + " " + std::to_string(static_cast<int>(o->rects[i].y1)) +
                      " " + std::to_string(static_cast<int>(o->rects[i].x2)) + " " +
                      std::to_string(static_cast<int>(o->rects[i].y2)));
    return out;
  };
  // The single point at (5, 5) is given an extent of one unit to each side.
  EXPECT_EQ(objects(1), std::vector<std::string>{"4 4 6 6"});
  EXPECT_TRUE(objects(2).empty());
  EXPECT_TRUE(objects(3).empty());
  EXPECT_EQ(objects(4), std::vector<std::string>{"0 0 10 10"});
  EXPECT_EQ(objects(5), std::vector<std::string>{"-2 -2 22 2"});
  EXPECT_TRUE(objects(6).empty());
  Ygeometry_free(store);
}
