// Paths and boundaries picked with xdotool clicks, motion and double clicks.
#include <gtest/gtest.h>

#include <string>

#include "demo.h"

namespace {

using Icpickpath = ztest::WindowTest;

// 40 pixels per unit, one decimal; the canvas is 400 pixels high.
constexpr const char *kWindow = "demo_setwindow 0 0 10 10 1 1; ";

// Clicks at the window points in turn, 0.6 s apart, and a double click
// (two presses 100 ms apart) at the last.
std::string clicks(std::initializer_list<std::pair<int, int>> points) {
  std::string cmd = "after 300 {exec sh -c {";
  size_t k = 0;
  for (auto [x, y] : points) {
    const bool last = ++k == points.size();
    cmd += "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 click " +
           (last ? "--repeat 2 --delay 100 1; " : "1; sleep 0.6; ");
  }
  return cmd + "} &}; ";
}

TEST_F(Icpickpath, ManhattanBoundaryClosedWithElbows) {
  // (220,260) goes horizontal from (100,300), (260,140) vertical from there;
  // the double click closes through two elbows at the mean x of 100 and 260.
  EXPECT_EQ(eval(std::string(kWindow) + clicks({{100, 300}, {220, 260}, {260, 140}}) +
                 "icpickpath boundary -manhattan -autoclose"),
            "0 2.5 2.5 5.5 2.5 5.5 6.5 4.5 6.5 4.5 2.5 2.5 2.5")
      << last_.out;
}

TEST_F(Icpickpath, ManhattanPathClosedWithElbows) {
  EXPECT_EQ(eval(std::string(kWindow) + clicks({{100, 300}, {260, 140}, {300, 100}}) +
                 "icpickpath path 0.2 -manhattan -autoclose"),
            "0 2.5 2.5 2.5 6.5 7.5 6.5 5.0 6.5 5.0 2.5 2.5 2.5")
      << last_.out;
}

// The last drawing of the pick stays in the window: a path 0.5 wide (ten
// pixels each side) with extended ends, outlined in red.
TEST_F(Icpickpath, PathOutlineOnTheScreen) {
  ztest::RunResult r;
  ztest::Screenshot screen =
      shot({{"DEMO_SCRIPT", "full.tcl"}, {"DEMO_DRAW", "cube"},  // nothing red of its own
            {"DEMO_EVAL", std::string(kWindow) + clicks({{100, 300}, {300, 300}}) + "icpickpath path 0.5 -color red"}},
           &r);
  ASSERT_TRUE(screen.ok()) << r.out << r.err;
  EXPECT_EQ(ztest::eval_answer(r), "0 2.5 2.5 7.5 2.5");
  EXPECT_EQ(screen.bbox_of("255,0,0", 0, 0, 639, 395), (std::vector<int>{90, 290, 310, 310}));
  EXPECT_NE(screen.pixel(200, 300), "255,0,0");  // not filled
}

TEST_F(Icpickpath, DoubleClickEndsWithoutAddingItsPoint) {
  EXPECT_EQ(eval(std::string(kWindow) + clicks({{100, 300}, {200, 200}}) + "icpickpath path 0.2 -45"),
            "0 2.5 2.5 5.0 5.0")
      << last_.out;
  // Closing a figure that ends on its first point still appends it again.
  EXPECT_EQ(eval(std::string(kWindow) + clicks({{100, 300}, {100, 300}}) + "icpickpath bound -autoclose"),
            "0 2.5 2.5 2.5 2.5 2.5 2.5");
}

TEST_F(Icpickpath, GridSnapsThePoints) {
  EXPECT_EQ(eval(std::string(kWindow) + clicks({{95, 305}, {215, 305}}) + "icpickpath path 1 -grid {1 0 1 0}"),
            "0 2.0 2.0 5.0 2.0")
      << last_.out;
}

TEST_F(Icpickpath, ArgumentErrors) {
  struct Case {
    const char *call, *printed;
  };
  const Case cases[] = {
      {"icpickpath", "This routine allows one to add a path or boundary"},
      {"icpickpath wire", "unknown option:wire"},
      {"icpickpath path", "path width missing"},
      {"icpickpath boundary -color", "not enough arguments to color argument."},
      {"icpickpath boundary -grid", "Missing grid info to -grid option."},
      {"icpickpath boundary -grid {1 2 3}", "Improper grid specified."},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(eval(c.call).substr(0, 2), "1 ") << c.call;
    EXPECT_NE((last_.out + last_.err).find(c.printed), std::string::npos) << c.call << last_.out;
  }
}

}  // namespace
