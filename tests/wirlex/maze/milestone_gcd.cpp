// Real data, the whole design: gcd with its signal routing stripped,
// translated into the router's native files, routed by the router program
// running the maze pass (through the routing commands of the passes
// probe), the routing written back as DEF by the translator, then judged
// by KLayout (the LEF rules deck and the net check), Magic's DRC and
// netgen's LVS.  The nets left unrouted are named.
//
// The maze pass leaves some sixty of gcd's nets unconnected and the
// judges find shorts and spacing errors: disabled until the router
// finishes gcd cleanly (ctest label "milestone"; run the program with
// --gtest_also_run_disabled_tests; it takes some five minutes).
#include <gtest/gtest.h>

#include <iostream>
#include <regex>

#include "magic_checks.h"

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";
const std::vector<std::string> kLefs = {kData + "Nangate45_tech.lef", kData + "Nangate45_stdcell.lef"};

std::string lef_list() { return kLefs[0] + "," + kLefs[1]; }

// The design's DEF with the routing of its NETS taken out (the supply
// nets keep theirs).
std::string without_signal_routing(const std::string &def) {
  size_t from = def.find("\nNETS "), to = def.find("\nEND NETS");
  if (from == std::string::npos || to == std::string::npos) return def;
  std::string nets = std::regex_replace(def.substr(from, to - from), std::regex(R"(\s*\+ ROUTED[^;]*)"), " ");
  return def.substr(0, from) + nets + def.substr(to);
}

// Runs `program` with the do file `script` in `dir` (an install root
// icdir beside it); what it printed.
std::string run_in(const std::string &dir, const char *program, const std::string &script, const char *design) {
  ztest::write_file(dir + "/run.tcl", script);
  ztest::RunResult r = ztest::run({program, program == std::string(WIRLEX) ? "-n" : "-Q", "-d", "run.tcl", design},
                                  {{"ICDIR", dir + "/icdir"}}, dir);
  return r.out + r.err;
}

TEST(MazeGcdMilestone, DISABLED_WholeDesignIsRoutedCleanAsJudgedByKlayoutMagicAndNetgen) {
  ztest::TempDir work;
  const std::string dir = work.path(), icdir = dir + "/icdir";
  ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate", icdir + "/tcl/routing"});
  ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
  ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
  std::string unrouted = work.file("gcd_unrouted.def");
  ztest::write_file(unrouted, without_signal_routing(ztest::read_file(kData + "gcd_nangate45.def")));

  // The translator writes the native files gcd.*.
  std::string said = run_in(dir, CONVOX,
                            "icread_lef " + kLefs[0] + "\nicread_lef -model_obs wire " + kLefs[1] + "\nicread_def " + unrouted +
                                "\nicwrite_ic gcd\nicwrite_placement gcd.pl1\n",
                            "gcd");
  for (const char *e : {"par", "lib", "ckt", "pl1"}) ASSERT_TRUE(ztest::file_exists(work.file("gcd." + std::string(e)))) << said;

  // The router runs the maze pass with one rerouting level.
  said = run_in(dir, WIRLEX,
                "load " PASSES_PROBE " Passesprobe\nputs \"left <[probe_maze_router 1]>\"\n"
                "puts \"open <[probe_unconnected]>\"\nicoutput gcd.rte\n",
                "gcd");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(said, m, std::regex(R"(left <(\d+)>\nopen <([^>]*)>)"))) << said.substr(0, 4000);
  std::cout << "left unconnected " << m[1] << ": " << m[2] << "\n";
  EXPECT_EQ(m[2].str(), "");

  // The translator's native files hold the design's pins as components of
  // their own, which the design's DEF has read already.
  std::string routing = work.file("gcd.rte"), routed = work.file("gcd_routed.def");
  std::string text = ztest::read_file(routing);
  size_t from = text.find("COMPONENTS "), to = text.find("END COMPONENTS\n");
  if (from != std::string::npos && to != std::string::npos) text.erase(from, to + 15 - from);
  ztest::write_file(routing, text);
  ASSERT_EQ(judge::routing_as_def(kLefs, unrouted, routing, routed), "");

  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  judge::Judged rules = judge::check_rules(lef_list(), routed);
  EXPECT_EQ(judge::violated(rules), "") << rules.log.substr(0, 4000);
  judge::Judged nets = judge::check_nets(lef_list(), routed);
  std::string bad;
  // The translator writes the supply nets without their cells' pins, which
  // the net check then counts as other nets' shapes: signal nets only.
  for (const auto &[name, n] : nets.nets)
    if (name != "VDD" && name != "VSS" && (n.parts != 1 || n.shorts)) bad += name + " parts " + std::to_string(n.parts) + " touches " + n.touches + "\n";
  EXPECT_EQ(bad, "") << nets.log.substr(0, 4000);
  if (judge::installed("magic").empty()) GTEST_SKIP() << "magic is not installed";
  judge::MagicJudged magic = judge::check_magic(lef_list(), routed);
  EXPECT_EQ(judge::magic_rules(magic), "") << magic.log;
  EXPECT_EQ(magic.lvs_opens, 0) << magic.log;
  EXPECT_EQ(magic.lvs_shorts, 0) << magic.log;
  if (!magic.netgen.empty()) {
    EXPECT_EQ(magic.netgen, "match") << magic.log;
  }
}

}  // namespace
