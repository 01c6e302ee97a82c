// Temporary drawing objects drawn in a real drawing window on a test X
// server: a filled rectangle and a box in the drawing colour, which shows
// them also on layers flagged invisible, checked at known pixels of a
// screenshot, and a cleared object gone.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "testsupport.h"
#include "xvfb.h"

namespace {

const std::string kIcdir = std::string(TEST_SOURCE_DIR) + "/../pictrel/icdir";

TEST(EditObjectWindow, ObjectsAppearInTheDrawingWindow) {
  ztest::Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "no X display: Xvfb could not be started";
  ztest::TempDir dir, home;
  const std::string shot = dir.file("shot.ppm");
  // World 0..10 microns on the 400-pixel-high canvas: 40 pixels a micron.
  std::ofstream(dir.file("draw.tcl")) << "cd $env(ZORVEX_TEST_DATA)/quaddle\n"
                                         "icdb_load nets.lib\n"
                                         "icdb_techno\n"
                                         "icdb_visible 0\n"
                                         "puts \"window [icdb_window test.tcl 0 0 10 10]\"\n"
                                         "puts \"color [iceditobj color red]\"\n"
                                         "iceditobj rect metal1 {1 1 4 4}\n"
                                         "iceditobj box metal2 {6 5 9 9}\n"
                                         "iceditobj rect metal1 {6 1 8 3} -id 2\n"
                                         "iceditobj clear 2\n"
                                         "icdb_redraw\n"
                                         "exec import -display $env(DISPLAY) -window root -depth 8 ppm:" +
                                             shot + "\nexit 0\n";
  ztest::RunResult r = ztest::run({ICDBSH, dir.file("draw.tcl")},
                                  {{"DISPLAY", xvfb.display()}, {"ICDIR", kIcdir}, {"HOME", home.path()},
                                   {"ZORVEX_TEST_DATA", TEST_DATA_DIR}},
                                  dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_NE(r.out.find("window 1"), std::string::npos) << r.out << r.err;
  ztest::Screenshot screen;
  screen.load(shot);
  ASSERT_TRUE(screen.ok()) << r.out << r.err;
  EXPECT_EQ(screen.pixel(100, 300), "255,0,0");  // the red rectangle: x 40..160, y 240..360
  EXPECT_EQ(screen.pixel(240, 100), "255,0,0");  // the left side of the red box at x = 240
  EXPECT_EQ(screen.pixel(300, 100), "0,0,0");    // the box is not filled
  EXPECT_EQ(screen.pixel(280, 340), "0,0,0");    // the cleared rectangle is gone
}

}  // namespace
