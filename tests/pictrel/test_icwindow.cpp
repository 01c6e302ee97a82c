// The drawing window: how the library is linked, start-up and its failures,
// and what the screen shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>
#include <vector>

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
  RunResult r;
  ztest::Screenshot screen = shot({{"DEMO_EVAL", "list [demo_redraws] [.status cget -text]"}}, &r);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("init 1 open 1"), std::string::npos) << r.out;
  // A 10 x 10 world window on a 500 x 400 canvas: the smaller ratio.
  EXPECT_NE(r.out.find("scale 40\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("eval 0 1 Running"), std::string::npos) << r.out;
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

// Boxes sent as single fills, and those left out because the run of fills
// in their colour already covered their pixels, paint exactly what a fill
// and an outline per box paint: in plain, stippled and XOR colours, filled
// or outlined, with and without a border colour; drawn one at a time or in
// runs of one colour.
TEST_F(PictrelWindow, BoxesPaintWhatTheirFillsAndOutlinesPaint) {
  for (const char *draw : {"boxes", "box runs"}) {
    RunResult r = demo({{"DEMO_DRAW", draw}, {"DEMO_EVAL", "demo_boxes"}});
    ASSERT_EQ(r.status, 0) << draw << r.out << r.err;
    int differ = -1, painted = 0;
    ASSERT_EQ(sscanf(ztest::eval_answer(r).c_str(), "0 %d %d", &differ, &painted), 2) << draw << r.out;
    EXPECT_EQ(differ, 0) << draw;
    EXPECT_GT(painted, 20000) << draw;  // the boxes are there to compare
  }
}

// Boxes may go in any order only when each would be one fill in one GC
// that copies (40 pixels a unit).
TEST_F(PictrelWindow, BoxesGoInAnyOrderOnlyAsSingleFills) {
  const struct {
    const char *ask;  // border fill xor x1 y1 x2 y2
    int any;
  } cases[] = {
      {"1 1 0 0 0 0.01 3", 1},     // a sliver
      {"1 1 0 0 0 1 1", 0},        // filled in its colour, outlined in the border's
      {"0 1 0 0 0 1 1", 1},        // filled and outlined in its colour
      {"1 0 0 0 0 1 1", 0},        // outlined only
      {"0 1 1 0 0 0.01 3", 0},     // a sliver in XOR, outlined in its colour
      {"1 1 0 0 0 0.01 2000", 0},  // a sliver past the 16-bit range
  };
  std::string script = "set a {}; ", expected = "0";
  for (const auto &c : cases) script += std::string("lappend a [demo_any_order ") + c.ask + "]; ";
  for (const auto &c : cases) expected += " " + std::to_string(c.any);
  RunResult r = demo({{"DEMO_EVAL", script + "set a"}});
  EXPECT_EQ(ztest::eval_answer(r), expected) << r.out << r.err;
}

TEST_F(PictrelWindow, PolygonsCirclesTrapezoidsAndTurnedText) {
  ztest::Screenshot screen = shot({{"DEMO_DRAW", "shapes"}});
  ASSERT_TRUE(screen.ok());
  EXPECT_EQ(screen.pixel(100, 130), "0,128,0");    // triangle (1,6) (4,6) (2.5,9)
  EXPECT_EQ(screen.pixel(100, 30), "0,0,0");       // above its tip
  EXPECT_EQ(screen.pixel(300, 300), "255,255,0");  // circle at (7.5,2.5), radius 1.5
  EXPECT_EQ(screen.pixel(245, 245), "0,0,0");      // the corner of its box
  EXPECT_EQ(screen.pixel(100, 380), "255,0,255");  // trapezoid: y 0.25..0.75
  EXPECT_EQ(screen.pixel(25, 372), "0,0,0");       // outside its slanted left edge
  // Text at (8,8), window (320,80): turned a quarter (orientation 6) it
  // stands upright above the point; orientation 0 runs along the baseline.
  std::vector<int> upright = screen.bbox_of("0,255,255", 250, 0, 400, 200);
  EXPECT_GT(upright[3] - upright[1], 2 * (upright[2] - upright[0])) << upright[0] << " " << upright[2];
  EXPECT_LE(upright[3], 80);
  ztest::Screenshot plain = shot({{"DEMO_DRAW", "shapes"}, {"DEMO_ORIENT", "0"}});
  std::vector<int> along = plain.bbox_of("0,255,255", 250, 0, 500, 200);
  EXPECT_GT(along[2] - along[0], 2 * (along[3] - along[1]));
  EXPECT_GE(along[0], 320);
}

TEST_F(PictrelWindow, ViewZoomPanAndPolygonPoints) {
  struct Case {
    const char *call;
    const char *expected;  // scale, offsets, current and full window, full view
  };
  const Case cases[] = {
      {"demo_view", "40 -0 -0 {0 0 10 10} {0 0 10 10} 1"},
      {"demo_zoom 2 2 6 4", "125 -2 -2 {2 2 6 5} {0 0 10 10} 0"},
      {"demo_fullview", "40 -0 -0 {0 0 10 10} {0 0 10 10} 1"},
      {"demo_zoom 6 4 2 2", "20 6 7 {-6 -7 19 13} {-6 -7 14 13} 0"},  // backwards: twice the full window
      {"demo_zoom_factor 0.5", "40 -0.25 2 {0.25 -2 12.25 8} {-6 -7 14 13} 0"},
      {"demo_translate 5 5 12", "40 1 0 {-1 0 11 10} {-6 -7 14 13} 0"},  // (5,5) to the centre
      {"demo_fullview", "20 6 7 {-6 -7 14 13} {-6 -7 14 13} 1"},
      {"demo_zoom 4 2 1 5", "133.333 -1 -2 {1 2 4 5} {-6 -7 14 13} 0"},  // only x backwards: reordered
      {"demo_setwindow 3 3 3 8 1 0", "133.333 -1 -2 {1 2 4 5} {-6 -7 14 13} 0"},  // zero span: unchanged
  };
  std::string script = "list";
  for (const Case &c : cases) script += std::string(" [") + c.call + "; demo_view]";
  // Repeated points are stored once; the closing point is stored.
  script += " [demo_arb 1 1 1 1 2 1 2 2 1 1]";
  RunResult r = demo({{"DEMO_EVAL", "join [" + script + "] |"}});
  std::string expected = "eval 0 ";
  for (const Case &c : cases) expected += std::string(c.expected) + "|";
  EXPECT_NE(r.out.find(expected + "4\n"), std::string::npos) << r.out;
}

TEST_F(PictrelWindow, ResourcesOfTheDisplay) {
  struct Case {
    const char *resources;
    const char *line, *rectangle, *edge;  // colours at (200,200), (100,300) and (40,300)
  };
  // Background white: the default border colour is black.
  const Case cases[] = {
      {"", "255,0,0", "255,0,0", "0,0,0"},
      {"zorvex.bw: on\n", "0,0,0", "255,0,0", "0,0,0"},  // monochrome: lines in black
      {"zorvex.bw: on\nzorvex.reverse: on\n", "0,0,0", "0,0,0", "0,0,0"},
      {"zorvex.rectangle_fill: off\n", "255,0,0", "255,255,255", "255,0,0"},
  };
  for (const Case &c : cases) {
    resources(c.resources);
    ztest::Screenshot screen = shot({{"DEMO_DRAW", "mono"}, {"DEMO_BACKGROUND", "white"}});
    ASSERT_TRUE(screen.ok()) << c.resources;
    EXPECT_EQ(screen.pixel(200, 200), c.line) << c.resources;
    EXPECT_EQ(screen.pixel(100, 300), c.rectangle) << c.resources;
    EXPECT_EQ(screen.pixel(40, 300), c.edge) << c.resources;
  }
}

TEST_F(PictrelWindow, CanvasThatNeverAppearsEndsTheWaitAfterTheTimeout) {
  // A timeout of 12 attempts: ten without waiting, the eleventh waits a
  // second, the twelfth gives up.
  resources("zorvex.timeout: 12\n");
  RunResult r = demo({{"DEMO_SCRIPT", "unmapped.tcl"}});
  EXPECT_NE(r.out.find("init 0 open 0"), std::string::npos) << r.out << r.err;
  std::string text = r.out + r.err;
  EXPECT_NE(text.find("waiting for graphics until timeout=12 seconds...\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("timeout=11 seconds"), std::string::npos) << text;
  EXPECT_NE((r.out + r.err).find("Cannot find window for symbolic name:.hidden"), std::string::npos) << r.out << r.err;
}

TEST_F(PictrelWindow, WindowBuiltInsideAParentWindow) {
  // The parent program's window: a plain X window of another client.
  Display *connection = XOpenDisplay(display().c_str());
  ASSERT_NE(connection, nullptr);
  Window parent = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 520, 460, 0, 0, 0);
  XMapWindow(connection, parent);
  XSync(connection, False);
  char id[32];
  snprintf(id, sizeof id, "0x%lx", parent);
  RunResult r = demo({{"DEMO_PARENT", id},
                      {"DEMO_EVAL", std::string("list [demo_redraws] [exec xwininfo -children -id ") + id + "]"}});
  XCloseDisplay(connection);
  EXPECT_NE(r.out.find("init 1 open 1\nscale 40\n"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("eval 0 1 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 child:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"pictrel_demo\""), std::string::npos) << r.out;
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
  // A new canvas size shows the full window again, redrawn through the
  // script's redraw queue.
  RunResult resized = demo({{"ICDIR", icdir}, {"DEMO_SCRIPT", "wirlex.tcl"},
                            {"DEMO_EVAL", "set before [demo_redraws]; .c configure -width 300 -height 300; "
                                          "after 300 {set ::done 1}; vwait ::done; "
                                          "list [lindex [demo_view] 0] [expr {[demo_redraws] > $before}]"}});
  EXPECT_NE(resized.out.find("eval 0 30 1\n"), std::string::npos) << resized.out << resized.err;
  // A zero span is refused with its message in the transcript.
  RunResult r = demo({{"ICDIR", icdir}, {"DEMO_SCRIPT", "wirlex.tcl"},
                      {"DEMO_EVAL", "demo_setwindow 0 0 0 10 1 0; .transcript get 1.0 end-1c"}});
  EXPECT_NE(r.out.find("eval 0 # ERROR: xspan is zero. Aborting zoom...\n% "), std::string::npos) << r.out;
}

// The events served while the display is handed back run no redraw still
// queued: the window is going, and the display is synchronous by then.
TEST_F(PictrelWindow, ClosingRunsNoQueuedRedraw) {
  RunResult r = demo({{"DEMO_EVAL", "after idle icredraw; demo_close"}});
  EXPECT_NE(r.out.find("eval 0 0\n"), std::string::npos) << r.out << r.err;
}

}  // namespace
