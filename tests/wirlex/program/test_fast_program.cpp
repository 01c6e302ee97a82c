// The fast router run inside the router program on the generated design
// (tests/tools/maze_fixture.py) through the command of the probe it loads:
// its messages, conflict-free written routing, a design already routed,
// and runs that repeat byte for byte with the same random seed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class FastProgram : public ::testing::Test {
 protected:
  ztest::TempDir dir;

  void SetUp() override {
    std::string icdir = dir.file("icdir");
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/routing"});
    ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
  }
  void generate(const std::vector<std::string> &options = {}) {
    std::vector<std::string> argv = {"/usr/bin/env", "python3", std::string(TEST_SOURCE_DIR) + "/tools/maze_fixture.py",
                                     dir.path()};
    argv.insert(argv.end(), options.begin(), options.end());
    ztest::RunResult r = ztest::run(argv);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  // The script run headless with both probes loaded; both streams.
  std::string script(const std::string &text) {
    ztest::write_file(dir.file("s.tcl"), "load " FAST_PROBE " Fastprobe\nload " PASSES_PROBE " Passesprobe\n" + text);
    ztest::RunResult r = ztest::run({WIRLEX, "-n", "-d", "s.tcl", "d"}, {{"ICDIR", dir.file("icdir")}}, dir.path());
    return r.out + r.err;
  }
  std::string file(const std::string &name) { return ztest::read_file(dir.file(name)); }
};

TEST_F(FastProgram, VerboseRunPrintsItsStagesAndWritesNoConflicts) {
  generate({"--nets", "6", "--layers", "3"});
  std::string out = script(
      "probe_seed 7\n"
      "icfast_router -max_iterations 50 -verbose\n"
      "puts \"conflicts [probe_spacing_conflicts]\"\n"
      "puts \"open [probe_unconnected]\"\n");
  for (const char *said : {"Constructing initial routes...", "done", "constructing overlap graph.\n",
                           "Completed 1 out of 6\n", "done...\n", "best result completed ",
                           "final result completed 6 routes out of 6\n", "conflicts 0\n", "open \n"})
    EXPECT_THAT(out, HasSubstr(said)) << said;
  EXPECT_THAT(out, HasSubstr("Route structure is "));
}

TEST_F(FastProgram, ARoutedDesignIsAdoptedAndCompletesInTheFirstIteration) {
  generate({"--nets", "8"});
  std::string out = script(
      "probe_maze_router 0\n"
      "icfast_router -max_iterations 50\n"
      "puts \"conflicts [probe_spacing_conflicts]\"\n"
      "puts \"open [probe_unconnected]\"\n");
  EXPECT_THAT(out, HasSubstr("best result completed 8 routes out of 8 at try 1.\n"));
  EXPECT_THAT(out, Not(HasSubstr("at try 2.")));
  EXPECT_THAT(out, Not(HasSubstr("marked as unrouteable")));
  EXPECT_THAT(out, HasSubstr("final result completed 8 routes out of 8\n"));
  EXPECT_THAT(out, HasSubstr("conflicts 0\n"));
  EXPECT_THAT(out, HasSubstr("open \n"));
}

// Crowded nets around keepouts need several iterations; the solver's random
// starts repeat with the seed.
TEST_F(FastProgram, TheSameSeedWritesTheSameRoutingFile) {
  generate({"--nets", "14", "--obstacles", "3"});
  auto run = [&](const char *seed, const char *file) {
    return script(std::string("probe_seed ") + seed +
                  "\nicfast_router -max_iterations 50\n"
                  "puts \"conflicts [probe_spacing_conflicts]\"\n"
                  "puts \"open [probe_unconnected]\"\n"
                  "icoutput " + file + "\n");
  };
  std::string first = run("3", "a.rte");
  std::string second = run("3", "b.rte");
  EXPECT_THAT(first, HasSubstr("at try 2."));
  for (const std::string &out : {first, second}) {
    EXPECT_THAT(out, HasSubstr("final result completed 14 routes out of 14\n"));
    EXPECT_THAT(out, HasSubstr("conflicts 0\n"));
    EXPECT_THAT(out, HasSubstr("open \n"));
  }
  ASSERT_FALSE(file("a.rte").empty());
  EXPECT_EQ(file("a.rte"), file("b.rte"));
}

}  // namespace
