// Picks with the mouse (xdotool) and typed into the command entry, their
// exit paths, and prompts.
#include <gtest/gtest.h>

#include <string>

#include "demo.h"

using ztest::RunResult;

namespace {

class PictrelPick : public ztest::WindowTest {
 protected:
  std::string pick(const std::string &script, const char *gui = "full.tcl") { return eval(script, gui); }
};

// After every pick: the normal ickey handler ("-help" is an error there,
// never with the pick's) and the menus' input (0xE9807F) are back.
const char *const RESTORED = " [catch {ickey -help}] [demo_event_mask .menu.file]";
const char *const DURING = "set ::during [demo_event_mask .menu.view]; ";

TEST_F(PictrelPick, ClickedPointIsConvertedToTheWorld) {
  std::string answer = pick(std::string("after 300 {") + DURING +
                            "exec xdotool mousemove 100 300 click 1 &}; list [demo_getpt] $::during" + RESTORED);
  // window (100, 300): x = 100 / 40, y = (400 - 300) / 40
  EXPECT_EQ(answer, "0 {0 2.5 2.5} 0xE98000 1 0xE9807F") << last_.out;
}

TEST_F(PictrelPick, TypedPointIsAskedForAgainUntilItIsTwoNumbers) {
  // One number, then three, are asked for again.
  std::string answer = pick(
      "demo_setwindow 0 0 10000 10000 1000 3; focus -force .cmd; "
      "after 300 {exec sh -c {xdotool type 5; xdotool key Return; sleep 0.3; "
      "xdotool type '1, 2, 3'; xdotool key Return; sleep 0.3; "
      "xdotool type '10, 20'; xdotool key Return} &}; "
      "list [demo_getpt] [.t get 1.0 end-1c]" + std::string(RESTORED));
  EXPECT_EQ(answer.substr(0, 18), "0 {0 10000 20000} ") << answer;
  const std::string again = "# Invalid input - please enter again! eg. 10, 20<cr>\n% ";
  const size_t first = last_.out.find(again);
  ASSERT_NE(first, std::string::npos) << last_.out;
  EXPECT_NE(last_.out.find(again, first + again.size()), std::string::npos) << last_.out;
  EXPECT_NE(answer.find("} 1 0xE9807F"), std::string::npos) << answer;
}

TEST_F(PictrelPick, AbortedOrImpossiblePicksGiveTheirHandlersBack) {
  // Aborted by a window command while waiting.
  EXPECT_EQ(pick(std::string("after 300 {") + DURING + "demo_abort}; list [lindex [demo_getpt] 0] $::during" +
                 RESTORED),
            "0 1 0xE98000 1 0xE9807F");
  // No drawing canvas: 1 at once, nothing replaced.
  EXPECT_EQ(pick("list [lindex [demo_getpt] 0] [catch {ickey -help}]", "nocanvas.tcl"), "0 1 1");
  // The canvas destroyed under the wait: the pick fails.
  EXPECT_EQ(pick(std::string("after 300 {") + DURING + "destroy .c}; list [lindex [demo_getpt] 0] $::during" +
                 RESTORED),
            "0 1 0xE98000 1 0xE9807F");
}

TEST_F(PictrelPick, BoxesFromAnAnchorAndMovedBoxes) {
  EXPECT_EQ(pick("after 300 {exec xdotool mousemove 200 200 sleep 0.1 mousemove 240 160 click 1 &}; "
                 "list [demo_pickrect 1 1]" + std::string(RESTORED)),
            "0 {0 6 6} 1 0xE9807F");
  // The box keeps its size; the reference point (1,1) goes to the click.
  EXPECT_EQ(pick("after 300 {exec xdotool mousemove 200 200 click 1 &}; demo_moverect 1 1 3 2 1 1"),
            "0 0 5 5 7 6");
}

TEST_F(PictrelPick, PromptTakesTheTypedLineAndAnEmptyLineCancels) {
  EXPECT_EQ(pick("after 300 {exec sh -c {xdotool type 'hello world'; xdotool key Return} &}; "
                 "list [demo_getstring {Name?}] [.t get 1.0 end-1c] [focus]"),
            "0 {hello world} {# Name?hello world\n% } .cmd");
  EXPECT_EQ(pick("after 300 {exec xdotool key Return &}; demo_getstring {Name?}"), "0 <null>");
}

}  // namespace
