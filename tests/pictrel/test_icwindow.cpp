// The drawing window: how the library is linked, start-up and its failures,
// and what the screen shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo.h"

using ztest::run;
using ztest::RunResult;

namespace {

// Shared libraries that pictrel itself may need: the standard library only.
TEST(PictrelLink, NeedsOnlyTheStandardLibraryAndLeavesTheRestToTheProgram) {
  RunResult needed = run({"/usr/bin/readelf", "-d", PICTREL_LIBRARY});
  ASSERT_EQ(needed.status, 0) << needed.err;
  std::istringstream lines(needed.out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    count++;
    EXPECT_TRUE(line.find("libc.so") != std::string::npos || line.find("libstdc++.so") != std::string::npos ||
                line.find("libgcc_s.so") != std::string::npos || line.find("libm.so") != std::string::npos)
        << line;
  }
  EXPECT_GT(count, 0);
  // Tcl, Tk, Tix, BLT, Xlib and Zaze stay undefined in the library.
  RunResult symbols = run({"/usr/bin/nm", "-D", "--undefined-only", PICTREL_LIBRARY});
  for (const char *symbol : {"Tcl_CreateInterp", "Tk_CreateItemType", "Tix_Init", "Blt_BgexecInit",
                             "XCreatePixmap", "Ymessage_print2"})
    EXPECT_NE(symbols.out.find(symbol), std::string::npos) << symbol;
}

// Start-up failures that end the program before any display is opened; the
// program is loaded with every symbol bound at once, so a symbol that the
// program does not supply shows here as a loader error.
struct StartupFailure {
  const char *name;
  std::map<std::string, std::string> env;
  std::vector<std::string> args;
  int status;
  const char *message;
};

TEST(PictrelStartup, FailuresGiveTheirMessagesAndExitCodes) {
  const std::string icdir = ztest::TEST_ICDIR;
  const StartupFailure cases[] = {
      {"no display", {{"DISPLAY", ""}}, {}, 2, "Could not get DISPLAY environment variable."},
      {"no install root", {{"ICDIR", ""}}, {}, 2, "Could not get Zorvex environment variable."},
      {"missing script", {{"DEMO_SCRIPT", "missing.tcl"}}, {}, 1,
       "Could not open script file:"},
      {"option without value", {}, {"-display"}, 2, "\"-display\" option requires an additional argument"},
  };
  for (const StartupFailure &c : cases) {
    ztest::TempDir home;
    std::map<std::string, std::string> env = c.env;
    env.emplace("DISPLAY", ":59999");  // never reached
    env.emplace("ICDIR", icdir);
    env.emplace("HOME", home.path());
    env.emplace("LD_BIND_NOW", "1");
    env.emplace("DEMO_SCRIPT", "test.tcl");
    std::vector<std::string> argv = {ztest::prog("pictrel_demo")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = run(argv, env);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << c.name << "\n" << r.out << r.err;
  }
}

TEST(PictrelStartup, MissingScriptNamesTheInstalledPath) {
  ztest::TempDir home;
  RunResult r = run({ztest::prog("pictrel_demo"), "-i"},
                    {{"DISPLAY", ":59999"}, {"ICDIR", ztest::TEST_ICDIR}, {"HOME", home.path()},
                     {"DEMO_SCRIPT", "missing.tcl"}});
  EXPECT_NE(r.err.find("Could not open script file:" + ztest::TEST_ICDIR + "/tcl/gui/missing.tcl"),
            std::string::npos)
      << r.err;
}

using PictrelWindow = ztest::WindowTest;

TEST_F(PictrelWindow, FilledRectanglesShowAtTheTransformedPixels) {
  std::string shot = dir_.file("shot.ppm");
  RunResult r = demo({{"DEMO_EVAL", "exec import -window root -depth 8 ppm:" + shot + "; list [demo_redraws] [.status cget -text]"}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("init 1 open 1"), std::string::npos) << r.out;
  // A 10 x 10 world window on a 500 x 400 canvas: the smaller ratio.
  EXPECT_NE(r.out.find("scale 40\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("eval 0 1 Running"), std::string::npos) << r.out;
  ztest::Screenshot screen;
  screen.load(shot);
  ASSERT_TRUE(screen.ok());
  // window x = (x + 0) * 40, window y = 400 - y * 40
  EXPECT_EQ(screen.pixel(100, 300), "255,0,0");   // red (1,1)-(4,4): x 40..160, y 240..360
  EXPECT_EQ(screen.pixel(41, 359), "255,0,0");
  EXPECT_EQ(screen.pixel(300, 120), "0,0,255");   // blue (6,5)-(9,9): x 240..360, y 40..200
  EXPECT_EQ(screen.pixel(359, 41), "0,0,255");
  EXPECT_EQ(screen.pixel(40, 240), "255,255,255");  // outlined in the default border colour (white on black)
  EXPECT_EQ(screen.pixel(200, 300), "0,0,0");     // between them: the background
  EXPECT_EQ(screen.pixel(450, 50), "0,0,0");      // the empty band right of x = 400
}

TEST_F(PictrelWindow, ColourOutOfRangeIsReportedAndNotDrawn) {
  RunResult r = demo({{"DEMO_DRAW", "badcolor"}, {"DEMO_EVAL", "demo_redraws"}});
  EXPECT_EQ(r.status, 1) << r.out << r.err;  // errors were counted
  std::string text = r.out + r.err;
  EXPECT_NE(text.find("Color number:0 is out of range"), std::string::npos) << text;
  EXPECT_NE(text.find("Color number:21 is out of range"), std::string::npos) << text;
}

TEST_F(PictrelWindow, ScriptsWithoutCanvasOrWithoutFile) {
  struct Case {
    const char *script;
    const char *expected;
  };
  const std::string exact = "=" + ztest::TEST_ICDIR + "/tcl/gui/test.tcl";
  const Case cases[] = {
      {"nocanvas.tcl", "init 1 open 0\neval 0 0\n"},  // iccanvas "fhnone": nothing drawn
      {"=NuLL", "init 1 open 1\neval 0 0\n"},         // no script and no canvas entry
      {exact.c_str(), "init 1 open 1\nscale 40\neval 0 1\n"},
  };
  for (const Case &c : cases) {
    RunResult r = demo({{"DEMO_SCRIPT", c.script}, {"DEMO_EVAL", "demo_redraws"}});
    EXPECT_EQ(r.status, 0) << c.script << r.err;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.script << "\n" << r.out;
  }
}

}  // namespace

namespace {

TEST_F(PictrelWindow, InstalledWindowScriptsOpenTheWindow) {
  // An install root whose scripts are the ones the build installs.
  std::string icdir = dir_.file("icdir");
  std::filesystem::create_directories(icdir);
  std::filesystem::create_directory_symlink(std::string(TEST_SOURCE_DIR) + "/../pictrel/tcl", icdir + "/tcl");
  for (const char *script : {"wirlex.tcl", "plarrow.tcl", "translate.tcl", "kiboedit.tcl", "cadenzo.tcl"}) {
    RunResult r = demo({{"ICDIR", icdir}, {"DEMO_SCRIPT", script},
                        {"DEMO_EVAL", "list [wm title .] [.bar.status cget -text] [demo_redraws]"}});
    std::string program = std::string(script).substr(0, std::string(script).find('.'));
    EXPECT_NE(r.out.find("init 1 open 1\n"), std::string::npos) << script << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find("eval 0 " + program + " Running 1"), std::string::npos) << script << "\n" << r.out;
  }
  // A zero span is refused with its message in the transcript.
  RunResult r = demo({{"ICDIR", icdir}, {"DEMO_SCRIPT", "wirlex.tcl"},
                      {"DEMO_EVAL", "demo_setwindow 0 0 0 10 1 0; .transcript get 1.0 end-1c"}});
  EXPECT_NE(r.out.find("eval 0 # ERROR: xspan is zero. Aborting zoom...\n% "), std::string::npos) << r.out;
}

}  // namespace
