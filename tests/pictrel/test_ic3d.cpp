// The 3-D camera's projection and boxes, and spanning trees drawn in the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo.h"

using ztest::RunResult;

namespace {

using View3D = ztest::WindowTest;

TEST_F(View3D, Projection) {
  RunResult r = demo({{"DEMO_EVAL", ztest::joined({
                                        "demo_3d point 3 4 5",  // the top view from start-up
                                        "demo_3d camera 0 90 2",
                                        "demo_3d point 1 2 3",
                                        "demo_3d perspective 1",
                                        "demo_3d point 1 2 3",
                                        "demo_3d camera 90 0 1",
                                        "demo_3d perspective 0",
                                        "demo_3d point 3 4 5",
                                        "demo_3d camera 0 90 2",
                                        "demo_3d normal",
                                        "demo_3d point 3 4 5",
                                    })}});
  EXPECT_EQ(ztest::eval_answer(r), "0 3 4||-1 -1.5||-0.666667 -1|||3 4|||3 4");
}

TEST_F(View3D, BoxInTheTopView) {
  RunResult r;
  ztest::Screenshot screen = shot({{"DEMO_DRAW", "cube"}, {"DEMO_EVAL", "list"}}, &r);
  ASSERT_TRUE(screen.ok()) << r.out << r.err;
  // World (1,1)-(4,4) at 40 pixels per unit: the faces seen edge on collapse, the
  // top and bottom faces fill the square inside the outlines of the edges.
  const std::vector<int> box = screen.bbox_of("255,255,0", 0, 0, 639, 380);
  EXPECT_GE(box[0], 40) << r.out;
  EXPECT_LE(box[2], 160);
  EXPECT_GE(box[2] - box[0], 117);
  EXPECT_GE(box[3] - box[1], 117);
  EXPECT_EQ(screen.pixel((box[0] + box[2]) / 2, (box[1] + box[3]) / 2), "255,255,0");
}

TEST_F(View3D, SpanningTreeEdgesInTheEdgeColour) {
  for (auto [colour, rgb] : {std::pair{"", "255,0,0"}, std::pair{"5", "0,0,255"}}) {
    RunResult r;
    std::map<std::string, std::string> env = {{"DEMO_DRAW", "mst"}, {"DEMO_EVAL", "list"}};
    if (*colour) env["DEMO_MST_COLOR"] = colour;
    ztest::Screenshot screen = shot(env, &r);
    ASSERT_TRUE(screen.ok()) << r.out << r.err;
    // Edges (9,1)-(1,1) and (9,8)-(9,1): an L, not the diagonal.
    const std::vector<int> box = screen.bbox_of(rgb, 0, 0, 639, 380);
    ASSERT_EQ(box[2] - box[0], 320) << colour << r.out;
    ASSERT_EQ(box[3] - box[1], 280);
    const int middle_x = (box[0] + box[2]) / 2, middle_y = (box[1] + box[3]) / 2;
    EXPECT_EQ(screen.pixel(middle_x, box[3]), rgb);  // bottom edge
    EXPECT_EQ(screen.pixel(box[2], middle_y), rgb);  // right edge
    EXPECT_NE(screen.pixel(middle_x, middle_y), rgb);  // no diagonal
    EXPECT_NE(screen.pixel(box[0], middle_y), rgb);
  }
}

}  // namespace
