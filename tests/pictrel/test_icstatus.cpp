// The status and pause buttons, the menu actions, the memory display,
// dialogs and the answer to an interrupt.
#include <gtest/gtest.h>

#include <string>

#include "demo.h"
#include "pictrel.h"

using ztest::RunResult;

namespace {

using PictrelStatus = ztest::WindowTest;
using ztest::joined;

// With the widgets present the answer need not be the number passed in: demo_status 5 answers 1
// and shows Busy. Each field between bars in the expected text is the answer of one command, in
// order.
TEST_F(PictrelStatus, StatusAndPauseButtons) {
  EXPECT_EQ(eval(joined({"demo_status -1", "demo_status 5", ".bar.status cget -text", "demo_status -1",
                         "demo_status 0", ".bar.status cget -background", "demo_pause 7",
                         "list [.bar.pause cget -text] [.bar.pause cget -background] [.bar.pause cget -command]",
                         "demo_pause 1",
                         "list [.bar.pause cget -text] [.bar.pause cget -background] [.bar.pause cget -command]"})),
            "0 2|1|Busy|2|0|#00ff00|0|Pause #ffa600 {icmenu pause}|0|Continue #00ff00 {icmenu continue-program}");
  // Without the widgets the value comes back unchanged.
  EXPECT_EQ(eval(joined({"demo_status 5", "demo_status -1", "demo_pause 3"}), "nocanvas.tcl"), "0 5|-1|3");
}

// One pause is reported once: the first demo_interrupt answers 1 and the status returns to
// Running, the second answers 0. Newlines of .t become bars, so the last field holds bars of its
// own.
TEST_F(PictrelStatus, PauseCycleAndMenuWords) {
  EXPECT_EQ(eval(joined({"icmenu pause", "list [.bar.pause cget -text] [.bar.status cget -text]", "demo_interrupt",
                         ".bar.status cget -text", "demo_interrupt", "icmenu idle", ".bar.status cget -text",
                         "icmenu running", "list [.bar.pause cget -text] [demo_interrupt]",
                         "string map {\\n |} [.t get 1.0 end-1c]"})),
            "0 |Continue Busy|1|Running|0||Idle||Pause 0||# pause||# idle||# running|");
  // The first continue-program runs before iccontinue exists and must answer nothing without
  // failing; the second passes it the word graphics. The word bogus is no error either and lands
  // in the LCmd label.
  EXPECT_EQ(eval(joined({"icmenu continue-program", "proc iccontinue {args} {set ::continued $args}",
                         "icmenu continue-program", "set continued", "icmenu iclastcmd hello", ".bar.lcmd cget -text",
                         "icmenu bogus", ".bar.lcmd cget -text", "icmenu state off", ".bar.lcmd cget -text",
                         "demo_event_mask .menu.file", "catch {icmenu state maybe}"})),
            "0 ||graphics|graphics||LCmd:hello||LCmd:bogus||LCmd:state|0xE98000|1");
}

TEST_F(PictrelStatus, MemoryDisplay) {
  EXPECT_EQ(eval("regexp {^Memory usage: *[0-9]+[KM]B$} [.bar.memory cget -text]"), "0 1");
  char text[32];
  ICmemory_text(10L << 20, text);
  EXPECT_STREQ(text, "  10MB");
  // The change to MB comes at exactly 10 MB: 10485760 bytes give 10MB, while one byte less gives
  // 10239KB, because the fraction of a kilobyte is cut off.
  ICmemory_text((10L << 20) - 1, text);
  EXPECT_STREQ(text, "10239KB");
}

// demo_dialog returns only once the dialog is answered, so the answer is queued with after
// beforehand and runs from the event loop during the wait.
TEST_F(PictrelStatus, DialogsAnsweredThroughIcdialog) {
  // Accepted: the typed values come back trimmed, with their changed flags;
  // a value set through icdialog runs the change callback.
  EXPECT_EQ(eval("after 300 {set dialog_size { 12 }; icdialog .testdialog dialog_name second; "
                 "icdialog .testdialog destroy ACCEPT}; list [demo_dialog] [winfo exists .testdialog]"),
            "0 {1 second 1 {12} 1 {1} -} 0");
  // Cancelled: FHdialog answers nothing and the values stay.
  EXPECT_EQ(eval("after 300 {set dialog_name other; .testdialog.cancel invoke}; demo_dialog"),
            "0 0 first 0 {} 0 {} cancelled");
  EXPECT_EQ(eval("list [catch {icdialog .nosuch destroy}] [.t get 1.0 end-1c]"),
            "0 1 {ERROR[dialog]:can not find dialog:.nosuch in dialog tree}");
  // The script is named after the window path without its dot. The answer is ignored here; last_
  // keeps the finished run for the checks.
  eval("demo_dialog .nosuch");
  EXPECT_EQ(last_.status, 1);
  EXPECT_NE(last_.err.find("Could not open script file:" + ztest::TEST_ICDIR + "/tcl/nosuch.tcl"), std::string::npos)
      << last_.err;
}

TEST_F(PictrelStatus, InterruptAsksTheExitScript) {
  // The signal goes out at 200 ms and vwait ends at 600 ms. The 42 is printed only if the program
  // outlives the interrupt.
  const char *script = "after 200 {exec kill -INT [pid]}; after 600 {set ::done 1}; vwait ::done; expr 6*7";
  struct Case {
    const char *answer;
    int status;
    bool asked, goes_on;
  };
  for (const Case &c : {Case{"Continue", 0, true, true}, Case{"ExitAll", 77, true, false},
                        Case{"Exit", 1, true, false}}) {
    eval(script, "full.tcl", {{"DEMO_EXIT_ANSWER", c.answer}});
    EXPECT_EQ(last_.status, c.status) << c.answer;
    EXPECT_EQ(last_.out.find("exit question asked") != std::string::npos, c.asked) << c.answer;
    EXPECT_EQ(last_.out.find("eval 0 42") != std::string::npos, c.goes_on) << c.answer << last_.out;
  }
  // While a child program has the window, the program goes on unasked.
  eval(std::string("icwin . off -parasite; ") + script, "full.tcl", {{"DEMO_EXIT_ANSWER", "ExitAll"}});
  // ExitAll ends the program with 77 in the table above, so status 0 shows that this answer was
  // never used.
  EXPECT_EQ(last_.status, 0);
  EXPECT_EQ(last_.out.find("exit question asked"), std::string::npos) << last_.out;
  EXPECT_NE(last_.out.find("eval 0 42"), std::string::npos) << last_.out;
}

}  // namespace
