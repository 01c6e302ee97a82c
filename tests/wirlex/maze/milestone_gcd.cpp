// Real data, the whole design: gcd with its signal routing stripped,
// translated into the router's native files, every signal net routed into
// the same planes (each sees the routes of those before it), the routing
// written back as DEF by the translator, then judged by KLayout (the LEF
// rules deck and the net check), Magic's DRC and netgen's LVS.  The nets
// left unrouted are named.
//
// The routing here goes net by net through net_route, in the design's
// order, with no rip-up and no second pass: the nets it cannot finish stay
// unrouted and the judges fail.  Disabled until the whole-design passes
// route gcd completely (ctest label "milestone"; run the program with
// --gtest_also_run_disabled_tests).
#include <gtest/gtest.h>

#include <iostream>

#include "magic_checks.h"
#include "routed_alone.h"

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";
const std::vector<std::string> kLefs = {kData + "Nangate45_tech.lef", kData + "Nangate45_stdcell.lef"};

std::string lef_list() { return kLefs[0] + "," + kLefs[1]; }

// The translator writes `def` (with the LEF files) as native files gcd.*
// in `dir`; what it printed, empty on success.
std::string translated(const std::string &dir, const std::string &def) {
  std::string icdir = dir + "/icdir";
  ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate"});
  ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
  std::string script;
  for (const std::string &lef : kLefs) script += "icread_lef " + lef + "\n";
  script += "icread_def " + def + "\nicwrite_ic gcd\nicwrite_placement gcd.pl1\n";
  ztest::write_file(dir + "/translate.tcl", script);
  ztest::RunResult r = ztest::run({CONVOX, "-Q", "-d", "translate.tcl", "gcd"}, {{"ICDIR", icdir}}, dir);
  for (const char *e : {"par", "lib", "ckt", "pl1"})
    if (!ztest::file_exists(dir + "/gcd." + e)) return "no gcd." + std::string(e) + ":\n" + r.out + r.err;
  return r.status == 0 ? "" : r.out + r.err;
}

struct Design {
  std::vector<std::string> unrouted;  // "name (result): what the router said"
  int tried = 0;
};

// Routes every signal net of the loaded design in turn, keeping each route.
Design route_all() {
  Design d;
  for (int n = 1; n <= numnetsG; n++) {
    RouterNet *net = rnet(n);
    if (!(net->rflags & NET_ROUTE) || net->npins < 2 || net_global(n)) continue;
    d.tried++;
    ILLEGAL illegal{};
    int result = 0;
    std::string said =
        ztest::captured([&] { result = net_routeG(n, 0, nullptr, nullptr, &illegal, 0, 0, nullptr, nullptr); });
    if (result != 1 || net_unconnected_pinsG(n, 0) != 0)
      d.unrouted.push_back(alone::plain_name(net->name) + " (" + std::to_string(result) + "): " + said.substr(0, 200));
  }
  return d;
}

TEST(MazeGcdMilestone, DISABLED_WholeDesignIsRoutedCleanAsJudgedByKlayoutMagicAndNetgen) {
  ztest::TempDir work;
  std::string unrouted = work.file("gcd_unrouted.def");
  ztest::write_file(unrouted, alone::without_signal_routing(ztest::read_file(kData + "gcd_nangate45.def")));
  ASSERT_EQ(translated(work.path(), unrouted), "");
  fixture::load(work.file("gcd.par"),
                {{work.file("gcd.lib"), "lib"}, {work.file("gcd.ckt"), "ckt"}, {work.file("gcd.pl1"), "pl1"}},
                maze_fixture::start_settings);
  route_neighbours_program();
  std::string restored = ztest::captured([&] { restore_routing(unrouted.c_str(), 0); });
  ASSERT_EQ(restored.find("ERROR"), std::string::npos) << restored;
  ASSERT_GT(alone::paint_special_nets(ztest::read_file(unrouted)), 0);
  convert_to_contours(nullptr);

  Design d = route_all();
  std::string names;
  for (const std::string &u : d.unrouted) names += u + "\n";
  std::cout << "routed " << d.tried - d.unrouted.size() << " of " << d.tried << " nets; unrouted:\n" << names;
  EXPECT_EQ(names, "");

  std::string routing = work.file("gcd.rte"), routed = work.file("gcd_routed.def");
  ASSERT_EQ(output_routing(routing.c_str(), OUTPUT_DEFAULT | OUTPUT_CENTERLINE, nullptr), 0);
  // The translator's native files hold the design's pins as components of
  // their own, which the design's DEF has read already.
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
  for (const auto &[name, n] : nets.nets)
    if (n.parts != 1 || n.shorts) bad += name + " parts " + std::to_string(n.parts) + " touches " + n.touches + "\n";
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
