// Points and boxes picked with the mouse (xdotool), aborted picks, and the
// coordinate conversions of the position label.
#include <gtest/gtest.h>

#include <string>

#include "demo.h"

namespace {

using Icpoint = ztest::WindowTest;

// 40 pixels per unit, two decimals; the canvas is 400 pixels high.
constexpr const char *kWindow = "demo_setwindow 0 0 10 10 1 2; ";

TEST_F(Icpoint, ClickedPointsAndBoxes) {
  // Window (100, 300): x = 100 / 40, y = (400 - 300) / 40.
  EXPECT_EQ(eval(std::string(kWindow) + "after 300 {exec xdotool mousemove 100 300 click 1 &}; icpickpt -quiet"),
            "0 2.50 2.50")
      << last_.out;
  // The option words after -rect are taken as the prompt; the pick goes on.
  EXPECT_EQ(eval(std::string(kWindow) +
                 "after 300 {exec xdotool mousemove 200 200 click 1 &}; icpick_point -rect {1 2 3 4} red"),
            "0 5.00 5.00");
  EXPECT_EQ(eval(std::string(kWindow) +
                 "after 300 {exec sh -c {xdotool mousemove 200 200 click 1; sleep 0.3; "
                 "xdotool mousemove 240 160 click 1} &}; icpickbox {Pick a box}"),
            "0 5.00 5.00 6.00 6.00");
  EXPECT_EQ(eval("icpickbox clear"), "0 ");
  EXPECT_EQ(eval("icpickbox test {1 2 3}").substr(0, 2), "1 ");
  EXPECT_NE((last_.out + last_.err).find("Improperly specified test rectangle."), std::string::npos) << last_.out;
}

TEST_F(Icpoint, AnAbortedPickFailsWithoutCoordinates) {
  // icquery with a boolean ends the waiting pick as an abort.
  EXPECT_EQ(eval("after 300 {icquery stop 1}; list [catch {icpickpt} r] $r"), "0 1 {}");
  EXPECT_EQ(eval("after 300 {icquery stop 1}; list [catch {icpickbox} r] $r"), "0 1 {}");
  EXPECT_EQ(eval("after 300 {icquery stop 1}; list [catch {ictell_point} r] $r"), "0 1 {}");
  EXPECT_EQ(eval("icquery stop maybe").substr(0, 2), "1 ");
}

TEST_F(Icpoint, PositionConversions) {
  EXPECT_EQ(eval(std::string(kWindow) + ztest::joined({"icposition screen 1 1", "icposition scree 2.5 7.5",
                                                       "icposition translate 40 360", "icposition trans 139 301",
                                                       "icposition 100 300"})),
            "0 40 360|100 100|{1.00 1.00}|{3.00 2.00}|");
  EXPECT_EQ(eval("icposition bogus 1 2").substr(0, 2), "1 ");
  EXPECT_NE((last_.out + last_.err).find("Unknown argument to icposition routine:bogus"), std::string::npos);
  EXPECT_EQ(eval("icposition 1 2 3 4 5").substr(0, 2), "1 ");
  EXPECT_NE((last_.out + last_.err).find("icposition screen <x> <y>"),
            std::string::npos);
}

}  // namespace
