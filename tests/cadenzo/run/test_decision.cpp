// A decision program's run: the arc its output chooses, and the program
// reaped on every way out (no zombie, nothing left running).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "run.h"
#include "testsupport.h"

using ::testing::HasSubstr;

namespace {

// Object 1 is a decision running the shell line; its arcs lead to 2 and 3.
void decision_graph(const std::string &line, const char *pattern2, const char *pattern3) {
  numobjectsG = 3;
  proGraphG.assign(6, FlowObject());
  for (int i = 0; i < 6; i++) proGraphG[i].number = i;
  FlowObject &d = proGraphG[1];
  d.name = "d";
  d.kind = FLOW_DECISION;
  d.path = "/bin/sh";
  FlowEdge in;
  in.other = 1;
  in.args = {"-c", line};
  proGraphG[0].succ = {in};
  for (auto [to, pattern] : {std::pair{2, pattern2}, std::pair{3, pattern3}}) {
    FlowEdge e;
    e.other = to;
    e.has_pattern = 1;
    e.pattern = pattern;
    d.succ.push_back(e);
  }
}

bool no_child_left() {
  int status;
  return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(Decision, TheFirstPatternMatchedChoosesAndTheProgramIsReaped) {
  graphicsG = 0;
  decision_graph("echo one; echo TWO; sleep 0.3; echo after", "*ONE*", "*TWO*");
  int unmatched = -1;
  FlowEdge *chosen = nullptr;
  ztest::captured([&] { chosen = executeDecision(proGraphG[0].succ[0], &unmatched); });
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->other, 3);
  EXPECT_EQ(unmatched, 0);
  EXPECT_TRUE(no_child_left());
}

// True when the process is gone within a few seconds (an orphan is reaped
// by whoever adopts it).
bool gone(pid_t pid) {
  for (int i = 0; i < 50; i++) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    usleep(100000);
  }
  return false;
}

TEST(Decision, ATimeOutKillsAndReapsTheProgram) {
  graphicsG = 0;
  decision_timeoutG = 1;
  ztest::TempDir dir;
  std::string pidfile = dir.file("pid");
  // The program's own child must not outlive it either.
  decision_graph("sleep 60 & echo $! > " + pidfile + "; echo waiting; wait", "*never*", "*nor*");
  int unmatched = -1;
  FlowEdge *chosen = nullptr;
  auto begin = std::chrono::steady_clock::now();
  std::string messages = ztest::captured([&] { chosen = executeDecision(proGraphG[0].succ[0], &unmatched); });
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
  EXPECT_EQ(chosen, nullptr);
  EXPECT_EQ(unmatched, 1);
  EXPECT_THAT(messages, HasSubstr("Timeout during execution of d...\n"));
  EXPECT_TRUE(no_child_left());
  EXPECT_TRUE(gone(std::stoi(ztest::read_file(pidfile))));
  decision_timeoutG = 3600;
}

TEST(Decision, OutputEndingWithoutAMatchChoosesNothing) {
  graphicsG = 0;
  decision_graph("echo neither", "*A*", "*B*");
  int unmatched = -1;
  FlowEdge *chosen = nullptr;
  std::string messages = ztest::captured([&] { chosen = executeDecision(proGraphG[0].succ[0], &unmatched); });
  EXPECT_EQ(chosen, nullptr);
  EXPECT_EQ(unmatched, 1);
  EXPECT_THAT(messages, HasSubstr("Did not match any decision criteria during execution of d...\n"));
  EXPECT_TRUE(no_child_left());
}

}  // namespace
