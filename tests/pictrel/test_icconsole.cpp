// Commands read from standard input: joined lines, results, errors, end of
// input on a pipe and on a terminal (tmux).
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "demo.h"

using ztest::RunResult;

namespace {

using PictrelConsole = ztest::WindowTest;

TEST_F(PictrelConsole, PipedCommandsRunAndTheProgramOutlivesTheEndOfInput) {
  auto env = demo_env("after 800 {set ::done 1}; vwait ::done; history");
  std::string input =
      "puts [expr 1+1]\n"
      "proc seven {} {\n"  // open brace: waits for the next line
      "return 7}\n"
      "seven\n"
      "error x\n";
  RunResult r = ztest::run({ztest::prog("pictrel_demo"), "-i"}, env, dir_.path(), input);
  EXPECT_NE(r.out.find("2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("7\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("ERROR[main]:problem: x\nstack trace:x\n    while executing\n\"error x\""), std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("[stdin]:stdin end-of-file detected.  Channel is closed.\n"), std::string::npos) << r.out;
  // Still running after the end of input: the script after start-up ran,
  // and every command is in the history, the joined one as one event.
  EXPECT_NE(r.out.find("eval 0      1  puts [expr 1+1]\n     2  proc seven {} {\n\treturn 7}\n     3  seven\n"),
            std::string::npos)
      << r.out;
}

TEST_F(PictrelConsole, EndOfInputInsideACommandDropsItAndStopsReading) {
  auto env = demo_env("after 500 {set ::done 1}; vwait ::done; info exists unfinished");
  RunResult r = ztest::run({ztest::prog("pictrel_demo"), "-i"}, env, dir_.path(), "set unfinished {\n");
  EXPECT_NE(r.out.find("the command is dropped"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("eval 0 0"), std::string::npos) << r.out;
}

// A terminal: tmux runs the program; the end of input (Ctrl-D) ends it with 0.
TEST_F(PictrelConsole, TerminalPromptsAndEndsAtEndOfInput) {
  std::string session = "pictrel" + std::to_string(getpid());
  std::string status = dir_.file("status");
  std::string command = "env DISPLAY=" + display() + " ICDIR=" + ztest::TEST_ICDIR + " HOME=" + home_.path() +
                        " DEMO_SCRIPT=test.tcl DEMO_EVAL='vwait forever' " + ztest::prog("pictrel_demo") +
                        " -i; echo $? > " + status + "; sleep 30";
  ASSERT_EQ(ztest::run({"/usr/bin/tmux", "new-session", "-d", "-s", session, "-x", "120", "-y", "30", command}).status, 0);
  auto capture = [&] { return ztest::run({"/usr/bin/tmux", "capture-pane", "-p", "-t", session}).out; };
  auto wait_for = [&](const std::string &text) {
    for (int i = 0; i < 100 && capture().find(text) == std::string::npos; i++) usleep(100000);
    return capture();
  };
  EXPECT_NE(wait_for("% ").find("% "), std::string::npos);
  ztest::run({"/usr/bin/tmux", "send-keys", "-t", session, "set t [expr 6*7]", "Enter"});
  EXPECT_NE(wait_for("42").find("42\n%"), std::string::npos) << capture();  // the pane drops trailing blanks
  ztest::run({"/usr/bin/tmux", "send-keys", "-t", session, "C-d"});
  for (int i = 0; i < 100 && !ztest::file_exists(status); i++) usleep(100000);
  ztest::run({"/usr/bin/tmux", "kill-session", "-t", session});
  ASSERT_TRUE(ztest::file_exists(status));
  EXPECT_EQ(ztest::read_file(status), "0\n");
}

}  // namespace
