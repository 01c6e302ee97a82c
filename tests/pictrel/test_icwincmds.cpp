// The window commands: zooming, scrolling, panning, window input, and the
// information commands; the X error handler; the plain start-up inside a
// handed-over window.
#include <gtest/gtest.h>

#include <string>

#include "demo.h"
#include "pictrel.h"

using ztest::RunResult;

namespace {

using PictrelCommands = ztest::WindowTest;
using ztest::joined;

// The number given to iczoom scales the window, not the picture, so "in 2" doubles the window and
// halves the scale from 40 to 20. For the fit, 500 / 4 = 125 and 400 / 2 = 200 pixels a unit; the
// smaller wins, and the view grows to 3 whole units in height. The history gains only the two
// calls without numbers, with their factors 0.5 and 2.0 filled in.
TEST_F(PictrelCommands, ZoomIsRecordedAndExecuted) {
  EXPECT_EQ(eval(joined({"iczoom in; demo_view", "iczoom out; demo_view", "iczoom in 2; demo_view",
                         "iczoom fit 2 2 6 4; demo_view", "history"})),
            "0 80 -2.5 -2.5 {2.5 2.5 8.5 7.5} {0 0 10 10} 0|40 0.5 -0 {-0.5 0 11.5 10} {0 0 10 10} 0|"
            "20 6.5 5 {-6.5 -5 18.5 15} {0 0 10 10} 0|125 -2 -2 {2 2 6 5} {0 0 10 10} 0|"
            "     1  iczoom in 0.5\n     2  iczoom out 2.0");
}

// iczoom waits for its points, so the clicks are queued first, and the shell runs in the
// background to let the event loop serve them. The sleep gives the second prompt time to appear.
// The history holds the picked coordinates, so repeating the entry needs no pointer; an aborted
// zoom leaves no entry.
TEST_F(PictrelCommands, InteractiveZoomRecordsTheExplicitCommand) {
  // Two clicks: (40, 360) is world (1, 1), (200, 200) is (5, 5).
  EXPECT_EQ(eval("after 300 {exec sh -c {xdotool mousemove 40 360 click 1; sleep 0.3; "
                 "xdotool mousemove 200 200 click 1} &}; iczoom; list [history] [demo_view] [.t get 1.0 end-1c]"),
            "0 {     1  iczoom 1.00000 1.00000 5.00000 5.00000} {100 -1 -1 {1 1 6 5} {0 0 10 10} 0} "
            "{# [zoom]:Pick or enter first point of bounding box:\n% #  \n% # (1.00000 1.00000)\n"
            "% # [zoom]:Pick or enter second point of bounding box:\n% #  \n% # (5.00000 5.00000)\n% #  \n% }");
  // Aborted at the first point.
  EXPECT_EQ(eval("after 300 demo_abort; iczoom fit; list [history] [.t get 1.0 end-1c]"),
            "0 {} {# [zoom]:Pick or enter first point of bounding box:\n% #  \n% # [zoom]:Aborting zoom\n% }");
}

// Both ends of the range are allowed: 1 is taken, 1.01 and -0.1 fail. In the zoomed view one unit
// moves x by 3, half of the 6 units shown, in line with the starting xfraction of 0.5. World y
// grows upwards but a scrollbar counts from the top, so moveto 0 shows y 5 to 10.
TEST_F(PictrelCommands, ScrollbarProtocol) {
  EXPECT_EQ(eval(joined({"icscrollbar xfraction", "icscrollbar xfraction 1", "catch {icscrollbar xfraction 1.01}",
                         "catch {icscrollbar yfraction -0.1}", "icscrollbar yfraction 0.25",
                         "catch {icscrollbar bogus 1} m; set m"})),
            "0 0.5|1.0|1|1|0.25|bad option \"bogus\": must be xfraction, yfraction, xview, or yview");
  // last_ holds only the latest run, so its error text must be checked before the next eval.
  EXPECT_NE(last_.err.find("xfraction must be between 0 and 1.0\n"), std::string::npos) << last_.err;
  EXPECT_NE(last_.err.find("Yfraction must be between 0 and 1.0\n"), std::string::npos) << last_.err;
  // In a zoomed view: pages do nothing, units and moveto pan.
  EXPECT_EQ(eval(joined({"iczoom 0 0 5 5; demo_view", "icscrollbar xview scroll 1 pages; demo_view",
                         "icscrollbar xview scroll 1 units; demo_view", "icscrollbar yview moveto 0; demo_view"})),
            "0 80 -0 -0 {0 0 6 5} {0 0 10 10} 0|80 -0 -0 {0 0 6 5} {0 0 10 10} 0|"
            "80 -3 -0 {3 0 9 5} {0 0 10 10} 0|80 -3 -5 {3 5 9 10} {0 0 10 10} 0");
}

// The canvas shows 12 whole units across at scale 40, so centring x = 5 puts the left edge at 5 -
// 6 = -1. With -origin the point becomes the lower left corner instead. The click at (100, 300) is
// world (2.5, 2.5), which gives the left edge -3.5 in the same way.
TEST_F(PictrelCommands, TranslateAndFullView) {
  EXPECT_EQ(eval(joined({"ictranslate 5 5; demo_view", "icfullview -current", "ictranslate -origin 2 3; demo_view",
                         "icfullview; demo_view", "catch {ictranslate 5}"})),
            "0 40 1 0 {-1 0 11 10} {0 0 10 10} 0|-1.000000 0.000000 11.000000 10.000000|"
            "40 -2 -3 {2 3 14 13} {0 0 10 10} 0|40 -0 -0 {0 0 10 10} {0 0 10 10} 1|1");
  EXPECT_NE(last_.err.find("Not enough argument to ictranslate command.\n"), std::string::npos) << last_.err;
  // Picked: the point comes to the centre.
  EXPECT_EQ(eval("after 300 {exec xdotool mousemove 100 300 click 1 &}; ictranslate; demo_view"),
            "0 40 3.5 2.5 {-3.5 -2.5 8.5 7.5} {0 0 10 10} 0");
}

// xwininfo asks the X server which events are selected. When none are, the next heading, "Do not",
// follows the first one directly, and the pattern for the switched-off window relies on that.
TEST_F(PictrelCommands, WindowInputSwitchedOffAndOn) {
  EXPECT_EQ(eval("set id [winfo id .c]; icwin .c off; set off [exec xwininfo -id $id -events]; icwin .c on; "
                 "set on [exec xwininfo -id $id -events]; "
                 "list [regexp {wants these events:\\s*Do not} $off] [regexp {ButtonPress} $on]"),
            "0 1 1");
  struct Case {
    const char *call, *message;
  };
  const Case errors[] = {
      {"icwin .c", "ERROR:wrong arguments. icwin window_path <on|off> [-parasite]\n"},
      {"icwin .nowhere on", "ERROR[icwin]:incorrect window:.nowhere\n"},
      {"icwin .c maybe", "ERROR[icwin]:invalid Boolean:maybe\n"},
      {"iclogo", "ERROR:wrong arguments.  iclogo [on|off]\n"},
  };
  for (const Case &c : errors) {
    // The catch turns the failed call into a script that succeeds, so the leading 0 shows only
    // that the program carried on. The message is looked for in the printed output.
    EXPECT_EQ(eval(std::string("catch {") + c.call + "} m; set m").substr(0, 2), "0 ") << c.call;
    EXPECT_NE(last_.out.find(c.message), std::string::npos) << c.call << "\n" << last_.out;
  }
}

// The sizes differ from run to run, so only their form is matched: plain bytes without an
// argument, padded KB or MB with one.
TEST_F(PictrelCommands, InformationCommands) {
  EXPECT_EQ(eval(joined({"icprogram", "icprogram status", "icprogram status busy", "icprogram status idle",
                         "catch {icprogram status sleepy}", "ictools_version", "icready",
                         "regexp {^[0-9]+b$} [icprogram inuse]", "regexp {^ *[0-9]+[KM]B$} [icprogram inuse x]",
                         "icprogram transcript_update"})),
            "0 pictrel_demo|running|busy|idle|1|1.0|0|1|1|");
  EXPECT_NE(last_.err.find("ERROR[icprogram]:Unknown status command\n"), std::string::npos) << last_.err;
}

// Xlib's default error handler ends the process, so reaching 42 shows that another handler took
// the error.
TEST_F(PictrelCommands, XErrorsAreReportedAndTheProgramGoesOn) {
  EXPECT_EQ(eval("demo_xerror; expr 6*7"), "0 42");
  EXPECT_NE(last_.err.find("Detected an X Error in program pictrel_demo:\n  resource:4194303 request:54 BadPixmap"),
            std::string::npos)
      << last_.err;
}

TEST_F(PictrelCommands, PlainStartupInsideAHandedOverWindow) {
  RunResult r = demo({{"DEMO_KIBO", "1"}, {"DEMO_EVAL", "list [icprogram] [winfo exists .] [info commands icwin]"}});
  EXPECT_NE(r.out.find("kibo 1\neval 0 REVa 1 icwin\n"), std::string::npos) << r.out << r.err;
}

TEST_F(PictrelCommands, WaitStateNeedsAnInteractiveInterpreter) {
  struct Case {
    const char *script, *answer, *message;
  };
  // Either a console or server_infoG(main) is enough for the answer 1; the message tells which of
  // them was found.
  const Case cases[] = {
      {"demo_wait_state", "0", "Since it doesn't look like you have an interactive Tcl interpreter"},
      {"demo_console; demo_wait_state", "1", "A stdin Tcl interpreter was detected"},
      {"set server_infoG(main) 1; demo_wait_state", "1", "A remote server socket was detected"},
      {"set server_infoG(main) 1; demo_console; demo_wait_state", "1",
       "Both remote socket and stdin interpreters were detected"},
  };
  // A new program is started for each row, so a console or variable set by one row cannot change
  // the next.
  for (const Case &c : cases) {
    RunResult r = demo({{"DEMO_KIBO", "1"}, {"DEMO_EVAL", c.script}});
    EXPECT_NE(r.out.find(std::string("eval 0 ") + c.answer + "\n"), std::string::npos) << c.script << r.out;
    // Wrapped: the text is found with its line breaks taken out.
    std::string text = r.out + r.err;
    std::string flat;
    for (char ch : text) flat += ch == '\n' ? ' ' : ch;
    // A line break next to an indent would leave several spaces in a row; keeping one of them lets
    // a message match wherever it was wrapped.
    std::string squeezed;
    for (char ch : flat)
      if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += ch;
    EXPECT_NE(squeezed.find(c.message), std::string::npos) << c.script << "\n" << text;
  }
}

TEST(PictrelNames, DollarsAreEscaped) {
  char out[64];
  // The result points at the terminating null, so the difference is the new length: 5 characters
  // and 3 backslashes make 8. The buffer must have room for one more character per dollar.
  EXPECT_EQ(Tcl_adj_name("a$b$$", out) - out, 8);
  EXPECT_STREQ(out, "a\\$b\\$\\$");
  // A null name is written as an empty string, and the end is then the start of the buffer.
  EXPECT_EQ(Tcl_adj_name(nullptr, out), out);
  EXPECT_STREQ(out, "");
}

}  // namespace
