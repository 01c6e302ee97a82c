// The maze router's passes run inside the router program on the generated
// design (tests/tools/maze_fixture.py), through the routing commands of the
// probe it loads and the router's own commands: rerouting, deleting and
// testing single nets, the beautification pass with its critical nets, the
// maze pass (on a larger design: no two nets' metal meeting after its
// rip-ups) and the global detail router.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "generated_design.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class PassesProgram : public GeneratedDesignProgram {
 protected:
  PassesProgram() { probes = "load " PASSES_PROBE " Passesprobe\n"; }
};

TEST_F(PassesProgram, OneNetCommandsAnswerAndTheRoutabilityTestLeavesTheRoutingAsItWas) {
  generate();
  std::string out = script(
      "icdelete_net -1\n"
      "puts \"routenet [icroutenet n1] reroute [icreroute n2] level 1 [icreroute n2 1]\"\n"
      "icoutput before.rte\n"
      "puts \"routeable [icrouteable n3] [icrouteable n1]\"\n"
      "icoutput after.rte\n"
      "puts \"open [probe_unconnected]\"\n"
      "icnet priority n4 1 noripup\n"
      "puts \"ripup off [icreroute n4]\"\n");
  EXPECT_THAT(out, HasSubstr("routenet 1 reroute 1 level 1 1\n"));
  EXPECT_THAT(out, HasSubstr("routeable 0 0\n"));
  EXPECT_THAT(out, HasSubstr("open n0 n3 n4\n"));
  EXPECT_THAT(out, HasSubstr("Net 5 (n4) is marked as 'ripup off'.\n"));
  EXPECT_THAT(out, HasSubstr("ripup off 0\n"));
  EXPECT_THAT(out, Not(HasSubstr("History level should be zero")));
  ASSERT_FALSE(file("before.rte").empty());
  EXPECT_EQ(file("before.rte"), file("after.rte"));
}

TEST_F(PassesProgram, MazePassLevelsAndBeautification) {
  generate();
  struct Case {
    const char *name;
    const char *commands;  // their last answer is printed
    const char *answer;
    std::vector<const char *> said;
  };
  const std::vector<Case> cases = {
      {"negative depth skips the levels", "probe_maze_router -1", "5", {}},
      {"one level connects every net", "probe_maze_router 0; probe_unconnected", "", {}},
      {"beautify reroutes every net", "probe_maze_router 0; icbeautify 1 -sortx; probe_unconnected", "", {}},
      {"critical nets: bad names warned, the rest routed",
       "probe_maze_router 0; probe_critical nosuch 99 n2; icbeautify; probe_unconnected",
       "",
       {"Could not find net:nosuch.  Ignored.\n", "Net:99 is out of bounds.  Ignored.\n"}},
      {"critical only, no known names",
       "probe_critical nosuch other; icbeautify -crit",
       "",
       {"Could not find net:nosuch.  Ignored.\n", "Could not find net:other.  Ignored.\n",
        "No nets defined for routing.\n"}},
  };
  for (const Case &c : cases) {
    std::string out = script(std::string("puts \"answer <[") + c.commands + "]>\"\n");
    EXPECT_THAT(out, HasSubstr(std::string("answer <") + c.answer + ">\n")) << c.name << "\n" << out;
    for (const char *s : c.said) EXPECT_THAT(out, HasSubstr(s)) << c.name;
  }
}

TEST_F(PassesProgram, MazePassConnectsEveryNetOfALargerDesign) {
  generate({"--nets", "8", "--pins", "3", "--obstacles", "4", "--width", "40", "--height", "40"});
  std::string out = script("puts \"left <[probe_maze_router 1]> open <[probe_unconnected]>\"\n");
  EXPECT_THAT(out, HasSubstr("left <0> open <>\n")) << out;
}

// Pairs of nets whose rectangles of one layer in a routing file overlap or
// touch: metal of two nets meeting is a short.
std::set<std::string> touching_nets(const std::string &rte) {
  struct Rect {
    long x1, y1, x2, y2;
    std::string net;
  };
  std::map<std::string, std::vector<Rect>> layers;
  std::istringstream in(rte);
  std::string line, net;
  while (std::getline(in, line)) {
    if (line.rfind(" - ", 0) == 0) {
      net = line.substr(3);
      continue;
    }
    char layer[64];
    long x1, y1, x2, y2;
    size_t at = line.find("RECT ");
    if (at == std::string::npos ||
        std::sscanf(line.c_str() + at, "RECT %63s ( %ld %ld ) ( %ld %ld )", layer, &x1, &y1, &x2, &y2) != 5)
      continue;
    layers[layer].push_back({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), net});
  }
  std::set<std::string> pairs;
  for (auto &[layer, rects] : layers) {
    std::sort(rects.begin(), rects.end(), [](const Rect &a, const Rect &b) { return a.x1 < b.x1; });
    std::vector<const Rect *> active;
    for (const Rect &r : rects) {
      std::erase_if(active, [&](const Rect *a) { return a->x2 < r.x1; });
      for (const Rect *a : active) {
        bool meet = a->y1 <= r.y2 && r.y1 <= a->y2 && a->x1 <= r.x2;
        bool edge = std::min(a->y2, r.y2) > std::max(a->y1, r.y1) || std::min(a->x2, r.x2) > std::max(a->x1, r.x1);
        if (a->net != r.net && meet && edge) pairs.insert(layer + " " + std::min(a->net, r.net) + " " + std::max(a->net, r.net));
      }
      active.push_back(&r);
    }
  }
  return pairs;
}

// On the generated 5000-net design the level-one pass rips nets up and
// routes them again; no two nets' metal may meet afterwards (a via moved
// off its stack, and the pieces a rip-up left without their contours, each
// let one net's metal reach another's).
TEST_F(PassesProgram, ALevelOneMazePassLeavesNoTwoNetsTouching) {
  generate({"--nets", "5000", "--layers", "4", "--width", "288", "--height", "288", "--scatter", "20"});
  std::string out = script("puts \"left <[probe_maze_router 1]>\"\nicoutput d.rte\n");
  ASSERT_THAT(out, HasSubstr("left <")) << out;
  EXPECT_EQ(touching_nets(file("d.rte")), std::set<std::string>());
}

// A net whose route rips others up is committed at once, out of the planes
// its next pass traces: the pass must see it routed rather than route it
// again and again until it gives up.  On the generated 1000-net design six
// nets did so.
TEST_F(PassesProgram, ANetThatRipsOthersUpIsRoutedOnce) {
  generate({"--nets", "1000", "--layers", "4", "--width", "132", "--height", "132", "--scatter", "20", "--seed", "1"});
  std::string out = script("puts \"left <[probe_maze_router 1]>\"\n");
  EXPECT_THAT(out, HasSubstr("left <0>\n"));
  EXPECT_THAT(out, Not(HasSubstr("infinite loop")));
  EXPECT_THAT(out, Not(HasSubstr("Could not bloat")));
}

// Nets of twenty pins among a thousand obstacles take tens of milliseconds
// each, far beyond the one-millisecond timer on any machine; on a small
// design a fast machine routed some nets before their timer ran out.
TEST_F(PassesProgram, RouteTimerEndsLongRoutesAndRefusesNonPositiveTimes) {
  generate({"--nets", "6", "--pins", "20", "--obstacles", "1000", "--width", "400", "--height", "400"});
  EXPECT_THAT(script("puts \"left <[probe_maze_router 0]>\"\n"), HasSubstr("left <0>\n"));
  std::string out = script(
      "puts \"refused <[catch {iccost time 0}]>\"\n"
      "iccost time 1\n"
      "puts \"left <[probe_maze_router 0]>\"\n");
  EXPECT_THAT(out, HasSubstr("Route timer must be positive:0\n"));
  EXPECT_THAT(out, HasSubstr("refused <1>\n"));
  EXPECT_THAT(out, HasSubstr("The route timer has expired after 1 milliseconds.\n"));
  EXPECT_THAT(out, Not(HasSubstr("left <0>\n")));
}

// The global detail router: every iteration announced, the verdict last;
// a run out of iterations names the nets it leaves in conflict and keeps
// every net's routing; a maximum below 1 is refused for the default.
TEST_F(PassesProgram, GlobalDetailRouterNegotiatesAndKeepsEveryNet) {
  generate({"--nets", "12", "--pins", "4", "--obstacles", "10", "--width", "80", "--height", "80"});
  std::string out = script(
      "puts \"answer <[icmaze_prerouter -max_attempts 10]> open <[probe_unconnected]>\"\nicoutput r.rte\n");
  EXPECT_THAT(out, HasSubstr("max_attempts:10 keep_conflicts:0\n"));
  EXPECT_THAT(out, HasSubstr("Iteration:  0 conflicts:"));
  EXPECT_THAT(out, HasSubstr("[global_route]:Routing converged in "));
  EXPECT_THAT(out, HasSubstr("answer <> open <>\n"));
  EXPECT_THAT(out, Not(HasSubstr("ERROR")));

  generate({"--nets", "30", "--pins", "3", "--layers", "3", "--width", "30", "--height", "30", "--scatter", "10"});
  out = script(
      "puts \"answer <[icmaze_prerouter -max_attempts 1 -keep_conflicts 1]> open <[probe_unconnected]>\"\n"
      "icoutput r.rte\n");
  EXPECT_THAT(out, HasSubstr("max_attempts:1 keep_conflicts:1\n"));
  EXPECT_THAT(out, HasSubstr("Iteration:  0 conflicts:"));
  EXPECT_THAT(out, Not(HasSubstr("Iteration:  2")));
  // One iteration may settle it; otherwise the run says so and names the
  // nets it leaves in conflict.
  if (out.find("Routing converged in ") == std::string::npos) {
    EXPECT_THAT(out, HasSubstr("WARNING[global_route]:Routing failed to converge in 1 iterations."));
    EXPECT_THAT(out, ::testing::ContainsRegex("Net:[0-9]+ \\(n[0-9]+\\) is left in conflict\\."));
  }
  EXPECT_THAT(out, HasSubstr("open <>\n"));
  std::string routed = file("r.rte");
  for (int k = 0; k < 30; k++)
    EXPECT_THAT(routed, HasSubstr(" - n" + std::to_string(k) + "\n  + ROUTED")) << k;

  out = script("puts \"bad <[catch {icmaze_prerouter -keep_conflicts maybe}]>\"\nicmaze_prerouter -max_attempts 0\n");
  EXPECT_THAT(out, HasSubstr("bad <1>\n"));
  EXPECT_THAT(out, HasSubstr("ERROR[icmaze_prerouter]:Invalid max_attempts:0\n"));
  EXPECT_THAT(out, HasSubstr("max_attempts:200 keep_conflicts:0\n"));
}

// A strap over n1's first pin (the 1 x 1 cell at 2, 8) joins it to M2.
TEST_F(PassesProgram, StrapsFillAnAreaWithVias) {
  generate();
  std::string out = script("icoutput before.rte\nputs \"strap <[icstrap n1 2 8 3 9 1 2]>\"\nicoutput after.rte\n");
  EXPECT_THAT(out, HasSubstr("strap <1>\n"));
  EXPECT_THAT(file("before.rte"), Not(HasSubstr("RECT M2")));
  EXPECT_THAT(file("after.rte"), HasSubstr("RECT M2"));
}

}  // namespace
