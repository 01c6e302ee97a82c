// The colour command in the demo's window: look-ups, the enabled flags and
// the line attributes, each change obtained as a new GC.
#include <gtest/gtest.h>

#include <string>

#include "demo.h"

using ztest::RunResult;

namespace {

using Iccolors = ztest::WindowTest;

// All calls are evaluated inside one Tcl list, so a call that raised an error would replace the
// whole answer; refusals that do raise one are tested separately below. The add row lifts the
// count from 20 to 21, which the later number and id rows depend on. For the background row, pixel
// 5 has blue 0x05, which widens to 0505 in the 16-bit form #000000000505, whereas rgb8 prints two
// digits per channel.
TEST_F(Iccolors, LookUpsFlagsAndAttributes) {
  struct Case {
    const char *call, *expected;
  };
  // In order: each call sees what the earlier ones left.
  const Case cases[] = {
      {"iccolors number", "20"},
      {"iccolors id red", "4"},
      {"iccolors id nosuchcolour", "-1"},
      {"iccolors name 4", "red"},
      {"iccolors rgb red", "#ffff00000000"},
      {"iccolors rgb8 red", "#ff0000"},
      {"iccolors rgb8 DodgerBlue", "#1e90ff"},
      {"iccolors state highlight", "1"},
      {"iccolors state 20", "1"},  // the colour count itself is valid
      {"iccolors ignore red", ""},
      {"iccolors state 4", "0"},
      {"iccolors draw 4", ""},
      {"iccolors state red", "1"},
      {"iccolors linestyle 4 dash", "dash"},
      {"iccolors linestyle 4", "dash"},
      {"iccolors linesty 4 solid", "solid"},
      {"iccolors linewidth red 3", "3"},
      {"iccolors linewidth 4", "3"},
      {"iccolors capstyle 4 round", "round"},
      {"iccolors cap 4", "round"},
      {"iccolors function 4 xor", "xor"},
      {"iccolors func 4 copy", "copy"},
      {"iccolors joinstyle 4 bevel", "bevel"},
      {"iccolors foreground 5 white", "#ffffffffffff"},
      {"iccolors background 5 5", "#000000000505"},  // no colour name: pixel 5
      {"iccolors global_background", "#000000000000"},
      {"iccolors glob red", "#ffff00000000"},
      {"iccolors add red gray50", "21"},
      {"iccolors stipple 21", "gray50"},
      {"iccolors stipple 4", ""},
      {"iccolors id red gray50", "21"},
      {"iccolors number", "21"},
      {"iccolors bordercolor 2", "2"},
      {"iccolors linewidth", ""},  // missing id: reported, no error
  };
  std::string script = "join [list";
  for (const Case &c : cases) script += std::string(" [") + c.call + "]";
  RunResult r = demo({{"DEMO_EVAL", script + "] |"}});
  std::string expected = "0 ";
  // The length is 2 just before the first case, since its answer "20" is not empty. Later empty
  // answers still get their bar, so they show up as two bars in a row and the positions stay
  // aligned.
  for (const Case &c : cases) expected += std::string(expected.size() == 2 ? "" : "|") + c.expected;
  EXPECT_EQ(ztest::eval_answer(r), expected);
  EXPECT_NE((r.out + r.err).find("Missing color id argument."), std::string::npos) << r.out << r.err;
}

// Valid ids run from 1 to the colour count: with 20 colours both 0 and 21 are refused. An unknown
// name is refused the same way and quoted as it was typed.
TEST_F(Iccolors, Refusals) {
  struct Case {
    // The answer must match exactly, code included. An empty printed text is found in any output,
    // so it checks nothing; those rows carry their message in the result instead.
    const char *call, *answer, *printed;
  };
  // The word lin begins both linestyle and linewidth and is a syntax error, while the longer
  // linesty is accepted in the test above. Asking rgb for an unknown colour is the one row that
  // returns 0, with the complaint as its result.
  const Case cases[] = {
      {"iccolors state 21", "1 ERROR:color id is out of bounds:21 #colors:20\n", ""},
      {"iccolors linestyle nosuchcolour dash", "1 ERROR:color id is out of bounds:nosuchcolour #colors:20\n", ""},
      {"iccolors state 0", "1 ERROR:color id is out of bounds:0 #colors:20\n", ""},
      {"iccolors linestyle 4 wavy", "1 ", "Unknown line_style:wavy"},
      {"iccolors capstyle 4 flat", "1 ", "Unknown cap style:flat"},
      {"iccolors function 4 and", "1 ", "Unknown function:and"},
      {"iccolors joinstyle 4 mitre", "1 ", "Unknown join style:mitre"},
      {"iccolors state 1 2 3", "1 ", "iccolors add <colorname> [<stipplename>] - add a color."},
      {"iccolors", "1 ", "Wrong # of args!"},
      {"iccolors -help", "1 ", "iccolors linewidth <colorid> [integer] - set/get line width"},
      {"iccolors lin 4", "1 ERROR[iccolors]:syntax error.\n", ""},
      {"iccolors bordercolor 30", "1 ", "Invalid color: 30"},
      {"iccolors swapbackground 99", "1 ", "Color number:99 is out of range"},
      {"iccolors swap", "1 ", "Not enough arguments to iccolors swapbackground"},
      {"iccolors rgb nosuchcolour", "0 unknown color name \"nosuchcolour\"", ""},
  };
  for (const Case &c : cases) {
    // A demo run per case gives every call the starting table, which is why the messages can quote
    // 20 colours.
    RunResult r = demo({{"DEMO_EVAL", c.call}});
    EXPECT_EQ(ztest::eval_answer(r), c.answer) << c.call;
    EXPECT_NE((r.out + r.err).find(c.printed), std::string::npos) << c.call << ": " << r.out << r.err;
  }
}

// A red line drawn dashed and three pixels wide, then solid again.
TEST_F(Iccolors, LineAttributesShowOnTheScreen) {
  // Takes one picture with the given attributes set first. The redraw is needed for the line to be
  // drawn with them, update handles the pending events, and the closing list makes the script's
  // result empty.
  auto red_run = [&](const char *attributes) {
    RunResult r;
    ztest::Screenshot screen = shot({{"DEMO_DRAW", "mono"},
                                     {"DEMO_EVAL", std::string(attributes) + "; icredraw; update; list"}},
                                    &r);
    // ASSERT_TRUE returns without a value and cannot be used in a lambda that returns a picture,
    // so the caller repeats the check as a fatal one.
    EXPECT_TRUE(screen.ok()) << r.out << r.err;
    return screen;
  };
  ztest::Screenshot solid = red_run("iccolors linestyle 4 solid");
  ztest::Screenshot dashed = red_run("iccolors linestyle 4 dash");
  ztest::Screenshot wide = red_run("iccolors linewidth 4 3");
  ASSERT_TRUE(solid.ok() && dashed.ok() && wide.ok());
  // The line (1,5)-(9,5) runs along one row of the window: find it in the solid picture.
  const std::vector<int> box = solid.bbox_of("255,0,0", 0, 0, 639, 380);  // the canvas, above the status bar
  // Stops here if the box is inverted, since the scans below would then visit no pixel and leave
  // row at -1.
  ASSERT_LE(box[0], box[2]);
  int row = -1, longest = 0;
  for (int y = box[1]; y <= box[3]; ++y) {
    // Counts all red pixels of the row, not just adjacent ones. The row with the highest count is
    // taken as the line, the topmost one on a tie.
    int run = 0;
    for (int x = box[0]; x <= box[2]; ++x) run += solid.pixel(x, y) == "255,0,0";
    if (run > longest) longest = run, row = y;
  }
  int solid_red = 0, dashed_red = 0;
  for (int x = box[0]; x <= box[2]; ++x) {
    solid_red += solid.pixel(x, row) == "255,0,0";
    dashed_red += dashed.pixel(x, row) == "255,0,0";
  }
  // The gaps must remove more than a quarter of the red: with 320 solid pixels the dashed line
  // must show fewer than 240. The check for more than 0 rules out a line that was not drawn at
  // all.
  EXPECT_LT(dashed_red, solid_red * 3 / 4) << "dashed " << dashed_red << " of " << solid_red;
  EXPECT_GT(dashed_red, 0);
  // Three pixels wide: the rows above and below the line are red too, half way along.
  const int middle = (box[0] + box[2]) / 2;
  // The control for the two checks below: at the default width the neighbouring row is not red, so
  // red there must come from the new width.
  EXPECT_NE(solid.pixel(middle, row - 1), "255,0,0");
  EXPECT_EQ(wide.pixel(middle, row - 1), "255,0,0");
  EXPECT_EQ(wide.pixel(middle, row + 1), "255,0,0");
}

}  // namespace
