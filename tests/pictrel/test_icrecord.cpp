// The recording evaluator: the last-command label, icrecord and ickey with
// the history and the command log, the transcript and icselection.
#include <gtest/gtest.h>

#include <string>

#include "demo.h"

using ztest::RunResult;

namespace {

// Runs scripts with a command log in the test's own directory, so a test can compare the history,
// the widgets and the log of the same run.
class PictrelRecord : public ztest::WindowTest {
 protected:
  std::string eval(const std::string &script, const char *gui = "full.tcl") {
    // The qualified name is needed: this method hides the base's eval, and a plain call would find
    // this one again.
    return WindowTest::eval(script, gui, {{"DEMO_LOG", dir_.file("commands.log")}});
  }
  std::string log() const { return ztest::read_file(dir_.file("commands.log")); }
};

// The limits are 1 and 255 inclusive. A refused length leaves the result empty and puts its
// message on standard error.
TEST_F(PictrelRecord, LabelLengthBounds) {
  struct Case {
    const char *call, *expected;
  };
  const Case cases[] = {
      {"icrecord -but3len", "0 20"},  {"icrecord -but3len 0", "1 "},  {"icrecord -but3len 256", "1 "},
      {"icrecord -but3len 1", "0 1"}, {"icrecord -but3len 255", "0 255"}, {"icrecord -but3update off", "0 0"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(c.call), c.expected) << c.call;
  // Run again because last_ holds the output of the latest run, and the loop above has moved on.
  eval("icrecord -but3len 0");
  EXPECT_NE(last_.err.find("ERROR[icrecord]:length is out of range:0 [1..255]\n"), std::string::npos) << last_.err;
  eval("icrecord -but3len 256");
  EXPECT_NE(last_.err.find("length is out of range:256 [1..255]"), std::string::npos) << last_.err;
}

// The default length is 20: "set abcdefghijklmnop" is 4 + 16 characters, and the dots come on top
// of that. The catch keeps a failing icroute from ending the script before the label is read.
TEST_F(PictrelRecord, LastCommandLabelShowsTheFirstLineCutToItsLength) {
  EXPECT_EQ(eval("catch {ickey \"icroute -all\\nset b 2\"}; .bar.lcmd cget -text"), "0 LCmd:icroute -all");
  EXPECT_EQ(eval("ickey {set abcdefghijklmnopqrstu 1}; .bar.lcmd cget -text"), "0 LCmd:set abcdefghijklmnop...");
  // Not updated while recording is off.
  EXPECT_EQ(eval("icrecord -but3update 0; ickey {set a 1}; .bar.lcmd cget -text"), "0 LCmd:");
}

TEST_F(PictrelRecord, NoexecRecordsAndLogsWithoutRunning) {
  EXPECT_EQ(eval("icrecord -noexec puts x; list [history] [info exists ::ran]"), "0 {     1  puts x} 0");
  // The history also contains "puts x", so the search is for a line holding x alone, which the
  // command would have printed.
  EXPECT_EQ(last_.out.find("\nx\n"), std::string::npos) << last_.out;
  EXPECT_EQ(log().substr(0, 9), "puts x\n# ");  // then the exit messages, as comments
}

TEST_F(PictrelRecord, TypedLinesAreRecordedOnceUnlessAlways) {
  // A binding's icrecord inside a typed line runs without recording again.
  eval("ickey {icrecord set y 1}; ickey {icrecord -always set z 2}; list [history] $y $z");
  EXPECT_NE(last_.out.find("eval 0 {     1  icrecord set y 1\n     2  icrecord -always set z 2\n     3  set z 2} 1 2"),
            std::string::npos)
      << last_.out;
  // The compared start is 17 + 25 + 8 + 4 = 54 characters. The nested "set y 1" has no line of its
  // own, while the one under -always does.
  EXPECT_EQ(log().substr(0, 54), "icrecord set y 1\nicrecord -always set z 2\nset z 2\n# 2\n");
}

// With test.tcl the transcript name resolves to FHNONE, and the text must vanish without an error
// that mentions the widget.
TEST_F(PictrelRecord, TranscriptTakesLongLinesWholeAndDropsThemWithoutAWidget) {
  EXPECT_EQ(eval("demo_transcript [string repeat a 10000]; string length [.t get 1.0 end-1c]"), "0 10000");
  EXPECT_EQ(eval("demo_transcript hello; set icsymbolicNameG(ictranscript)", "test.tcl"), "0 FHNONE");
  EXPECT_EQ(last_.err.find("ictranscript"), std::string::npos) << last_.err;
}

TEST_F(PictrelRecord, SelectionGoesToTheCommandEntry) {
  // The end index of a Tk text range is exclusive, so 1.0 to 1.5 covers the five letters of
  // "hello".
  EXPECT_EQ(eval(".t insert end {hello there}; .t tag add sel 1.0 1.5; icselection; set icinputG"), "0 hello");
}

}  // namespace
