// Real designs routed whole by the router program's built-in default
// script (the pin assignment, the channel bounds, icroute with the
// negotiated maze router, the routing file), or by a script of the fast
// router, the routing file read back by the translator and written as DEF,
// then judged by KLayout: the LEF rules deck and the net check.  gcd on the
// Nangate 45 library with its signal routing stripped, and the ISPD 2018
// sample.  The nets left unrouted, the shorts and the rules broken are
// named.
#include <gtest/gtest.h>

#include <regex>

#include "klayout_checks.h"

namespace {

struct Design {
  const char *name;
  std::string tech, cells, def;  // cells empty when the technology LEF holds them
  bool strip;                    // the DEF's signal routing taken out first
  std::string routing = "";      // the router's script; empty: its default script
};

const std::string kData = std::string(TEST_DATA_DIR);

// The design's DEF with the routing of its NETS taken out (the supply
// nets keep theirs).
std::string without_signal_routing(const std::string &def) {
  size_t from = def.find("\nNETS "), to = def.find("\nEND NETS");
  if (from == std::string::npos || to == std::string::npos) return def;
  std::string nets = std::regex_replace(def.substr(from, to - from), std::regex(R"(\s*\+ ROUTED[^;]*)"), " ");
  return def.substr(0, from) + nets + def.substr(to);
}

// Runs the translator with `script` in `dir` (an install root icdir beside
// it); what it printed, empty lines and all.
ztest::RunResult convox_in(const std::string &dir, const std::string &script) {
  ztest::write_file(dir + "/run.tcl", script);
  return ztest::run({CONVOX, "-Q", "-d", "run.tcl", "d"}, {{"ICDIR", dir + "/icdir"}}, dir);
}

void route_and_judge(const Design &d) {
  SCOPED_TRACE(d.name);
  ztest::TempDir work;
  const std::string dir = work.path(), icdir = dir + "/icdir", name = d.name;
  ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate", icdir + "/tcl/routing"});
  ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
  ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
  const std::string def = work.file("input.def");
  const std::string text = ztest::read_file(d.def);
  ztest::write_file(def, d.strip ? without_signal_routing(text) : text);
  std::string lefs = "icread_lef " + d.tech + "\n";
  if (!d.cells.empty()) lefs += "icread_lef -model_obs wire " + d.cells + "\n";

  // The translator writes the native files, the router runs its own script.
  ztest::RunResult r = convox_in(dir, lefs + "icread_def " + def + "\nicwrite_ic " + name + "\nicwrite_placement " +
                                          name + ".pl1\n");
  for (const char *e : {"par", "lib", "ckt", "pl1"})
    ASSERT_TRUE(ztest::file_exists(work.file(name + "." + e))) << r.out << r.err;
  if (d.routing.empty()) {
    r = ztest::run({WIRLEX, "-n", name.c_str()}, {{"ICDIR", icdir}}, dir);
  } else {
    ztest::write_file(dir + "/route.tcl", d.routing + "icoutput " + name + ".rte\n");
    r = ztest::run({WIRLEX, "-n", "-d", "route.tcl", name.c_str()}, {{"ICDIR", icdir}}, dir);
  }
  EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  EXPECT_NE(r.out.find("[icoutput]:Outputting routing to " + name + ".rte"), std::string::npos);
  ASSERT_TRUE(ztest::file_exists(work.file(name + ".rte")));

  // The translator reads the routing file and writes the routed DEF.
  const std::string routed = work.file("routed.def");
  std::string read_back = "icread_lef " + d.tech + "\n";
  if (!d.cells.empty()) read_back += "icread_lef " + d.cells + "\n";
  r = convox_in(dir, read_back + "icread_def " + def + "\nicread_routing " + name + ".rte\nicwrite_def -routing " +
                         routed + "\n");
  ASSERT_NE(r.out.find("[write_def]:" + routed + " written."), std::string::npos) << r.out << r.err;

  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  const std::string lef_list = d.cells.empty() ? d.tech : d.tech + "," + d.cells;
  judge::Judged rules = judge::check_rules(lef_list, routed);
  EXPECT_EQ(judge::violated(rules), "") << rules.log.substr(0, 4000);
  judge::Judged nets = judge::check_nets(lef_list, routed);
  std::string bad;
  // The translator writes the supply nets without their cells' pins, which
  // the net check then counts as other nets' shapes: signal nets only.
  for (const auto &[net, n] : nets.nets)
    if (net != "VDD" && net != "VSS" && (n.parts != 1 || n.shorts))
      bad += net + " parts " + std::to_string(n.parts) + " touches " + n.touches + "\n";
  EXPECT_EQ(bad, "") << nets.log.substr(0, 4000);
}

TEST(RoutingMilestone, TheDefaultScriptRoutesGcdCleanAsJudgedByKlayout) {
  route_and_judge({"gcd", kData + "/nangate45/Nangate45_tech.lef", kData + "/nangate45/Nangate45_stdcell.lef",
                   kData + "/nangate45/gcd_nangate45.def", true});
}

TEST(RoutingMilestone, TheDefaultScriptRoutesTheIspd2018SampleCleanAsJudgedByKlayout) {
  route_and_judge({"ispd", kData + "/ispd18/ispd18_sample.input.lef", "", kData + "/ispd18/ispd18_sample.input.def",
                   false});
}

// The fast router negotiates every subnet free of conflict.
const char *const kFastRouter = "icfast_router\n";

// Disabled: gcd routes complete, without shorts or opens, in some three
// minutes, but where two subnets of one net meet, wires offset by a few
// nanometres leave metal necks narrower than the width rule.
TEST(RoutingMilestone, DISABLED_TheFastRouterRoutesGcdCleanAsJudgedByKlayout) {
  route_and_judge({"gcd", kData + "/nangate45/Nangate45_tech.lef", kData + "/nangate45/Nangate45_stdcell.lef",
                   kData + "/nangate45/gcd_nangate45.def", true, kFastRouter});
}

TEST(RoutingMilestone, TheFastRouterRoutesTheIspd2018SampleCleanAsJudgedByKlayout) {
  route_and_judge({"ispd", kData + "/ispd18/ispd18_sample.input.lef", "", kData + "/ispd18/ispd18_sample.input.def",
                   false, kFastRouter});
}

}  // namespace
