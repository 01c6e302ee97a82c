// The fast router run inside the router program on the generated design
// (tests/tools/maze_fixture.py) through its command, with the seed and the
// checks of the probe it loads: its messages, conflict-free written
// routing, a design already routed, and runs that repeat byte for byte with
// the same random seed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated_design.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class FastProgram : public GeneratedDesignProgram {
 protected:
  FastProgram() { probes = "load " FAST_PROBE " Fastprobe\nload " PASSES_PROBE " Passesprobe\n"; }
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
