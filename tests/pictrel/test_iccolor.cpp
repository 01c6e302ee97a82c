// The colour table, its growth, the stipple search order and the default
// border colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo.h"

using ztest::RunResult;

namespace {

using PictrelColor = ztest::WindowTest;

// The calls run in one demo process, so the row order is part of the test. The last argument
// decides whether a missing key is created: red with gray50 becomes 21 when it is 1, and the same
// key with 0 then finds 21. Red with gray50 and 7 is absent and not created, hence -1. An unknown
// colour gives 0 and adds nothing, so the count ends at 20 + 2 = 22 and index 23 reads as empty.
TEST_F(PictrelColor, TableKeysAndGrowth) {
  struct Case {
    const char *call;
    const char *expected;
  };
  // In order: each call sees the table the earlier ones left.
  const Case cases[] = {
      {"demo_colors", "20 32 1 1"},  // 20 standard colours; background black: border 1
      {"demo_color_add red {} 0 1", "4"},
      {"demo_color_add red none 0 1", "4"},     // "none" is no stipple
      {"demo_color_add red gray50 0 1", "21"},  // keyed red:gray50
      {"demo_color_add red gray50 0 0", "21"},
      {"demo_color_add red {} 7 1", "22"},  // keyed red:7
      {"demo_color_add red gray50 7 0", "-1"},
      {"demo_color_add nosuchcolour {} 0 1", "0"},
      {"demo_color 21", "red gray50 0"},
      {"demo_color 22", "red - 7"},
      {"demo_color 23", "- - 0"},
      {"demo_colors", "22 32 1 1"},
  };
  std::string script = "list";
  for (const Case &c : cases) script += std::string(" [") + c.call + "]";
  RunResult r = demo({{"DEMO_EVAL", "join [" + script + "] |"}});
  std::string got = ztest::eval_answer(r);
  // "0 " is the Tcl return code and a blank. Its length of 2 marks the first case, which gets no
  // separator in front.
  std::string expected = "0 ";
  for (const Case &c : cases) expected += std::string(expected.size() == 2 ? "" : "|") + c.expected;
  EXPECT_EQ(got, expected);
  EXPECT_NE((r.out + r.err).find("nosuchcolour is not a valid color"), std::string::npos) << r.out << r.err;
}

TEST_F(PictrelColor, DefaultBorderFollowsTheBackground) {
  for (auto [background, expected] : {std::pair{"white", "20 32 2 2"}, std::pair{"black", "20 32 1 1"}}) {
    RunResult r = demo({{"DEMO_BACKGROUND", background}, {"DEMO_EVAL", "demo_colors"}});
    EXPECT_EQ(ztest::eval_answer(r), std::string("0 ") + expected) << background;
  }
}

TEST_F(PictrelColor, StippleSearchOrder) {
  // A test install root of its own, with a stipple beside the user's.
  namespace fs = std::filesystem;
  std::string icdir = dir_.file("icdir"), user = home_.file(".zorvex/stipple");
  // This also makes icdir/tcl, which the copy below needs because it creates just the last
  // directory of its target.
  fs::create_directories(icdir + "/tcl/stipple");
  fs::copy(ztest::TEST_ICDIR + "/tcl/gui", icdir + "/tcl/gui");
  fs::create_directories(user);
  for (const std::string &path : {user + "/hatch.bmp", user + "/hatch", icdir + "/tcl/stipple/hatch.bmp",
                                  icdir + "/tcl/stipple/hatch"})
    ztest::write_file(path, "#define s_width 2\n#define s_height 2\nstatic char s_bits[] = {0x01, 0x02};\n");
  // Each look-up is followed by deleting the file expected to win, so the next look-up must fall
  // through to the next candidate. The foreach list is therefore the search order itself. With all
  // four gone the bare name comes back without "@", while a name with a slash gets one although no
  // such file was written.
  std::string script =
      "set r {}; foreach f {" + user + "/hatch.bmp " + user + "/hatch " + icdir + "/tcl/stipple/hatch.bmp " + icdir +
      "/tcl/stipple/hatch} {lappend r [demo_stipple_path hatch]; file delete $f}; "
      "lappend r [demo_stipple_path hatch] [demo_stipple_path @x.bmp] [demo_stipple_path /p/x.bmp]; join $r |";
  RunResult r = demo({{"ICDIR", icdir}, {"DEMO_EVAL", script}});
  EXPECT_EQ(ztest::eval_answer(r), "0 @" + user + "/hatch.bmp|@" + user + "/hatch|@" + icdir + "/tcl/stipple/hatch.bmp|@" + icdir +
                           "/tcl/stipple/hatch|hatch|@x.bmp|@/p/x.bmp");
}

}  // namespace
