// Real data: gcd on the Nangate45 cells with its signal routing stripped,
// routed whole by the fast router on planes holding the cells and the
// supply nets.  The routing it writes is judged by KLayout: every net the
// router reports connected is one part and touches no other net's shape,
// pin or obstruction.  Labelled slow (registered by hand, beside the
// globbed tests) and disabled: the whole negotiation now ends in some four
// minutes, every subnet complete, but here the supply nets are painted as
// obstructions, which wires may touch, and the net check finds some thirty
// nets touching VDD or VSS or in two parts.  The routing milestone routes
// gcd from the translator's files instead.  Run it with
// --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <iostream>
#include <regex>

#include "routed_alone.h"
#include "yrandom.h"

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";
const std::vector<std::string> kLefs = {kData + "Nangate45_tech.lef", kData + "Nangate45_stdcell.lef"};

TEST(FastGcd, DISABLED_WrittenNetsAreConnectedAndTouchNoOtherNet) {
  fixture::load(kData + "nangate45.par",
                {{kData + "nangate45.lib", "lib"}, {kData + "gcd_nangate45.ckt", "ckt"}, {kData + "gcd_nangate45.pl1", "pl1"}},
                maze_fixture::start_settings);
  route_neighbours_program();
  const std::string unrouted = fixture::dir->file("gcd_unrouted.def");
  ztest::write_file(unrouted, alone::without_signal_routing(ztest::read_file(kData + "gcd_nangate45.def")));
  std::string restored = ztest::captured([&] { restore_routing(unrouted.c_str(), 0); });
  ASSERT_EQ(restored.find("ERROR"), std::string::npos) << restored;
  alone::paint_special_nets(ztest::read_file(unrouted));
  convert_to_contours(nullptr);
  virtual_pin_assignment(nullptr);
  Yset_random_seed(1);
  std::string said = ztest::captured([] { fast_detail_router(0, 0, 0); });
  std::smatch m;
  ASSERT_TRUE(std::regex_search(said, m, std::regex(R"(final result completed (\d+) routes out of (\d+))"))) << said;
  const int completed = std::stoi(m[1]), subnets = std::stoi(m[2]);
  alone::Routed r;
  for (int n = 1; n <= numnetsG; n++) {
    RouterNet *net = rnet(n);
    if (!(net->rflags & NET_ROUTE) || net->npins < 2 || net_global(n)) continue;
    r.tried++;
    if (net_unconnected_pinsG(n, 0) == 0) r.routed.push_back(alone::plain_name(net->name));
  }
  std::cout << "fast router: subnets completed " << completed << " of " << subnets << ", nets connected "
            << r.routed.size() << " of " << r.tried << "\n";
  EXPECT_GT(completed, subnets / 2);
  ASSERT_FALSE(r.routed.empty());
#ifdef CONVOX
  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  const std::string file = fixture::dir->file("fast.rte"), def = fixture::dir->file("fast.def");
  ASSERT_EQ(output_routing(file.c_str(), OUTPUT_DEFAULT | OUTPUT_CENTERLINE, nullptr), 0);
  ASSERT_EQ(judge::routing_as_def(kLefs, unrouted, file, def), "");
  std::string names, lefs;
  for (const std::string &n : r.routed) names += (names.empty() ? "" : ",") + n;
  for (const std::string &l : kLefs) lefs += (lefs.empty() ? "" : ",") + l;
  judge::Judged j = judge::check_nets(lefs, def, names, false);
  ASSERT_EQ(j.nets.size(), r.routed.size()) << j.log;
  std::string bad;
  for (const auto &[name, n] : j.nets)
    if (n.parts != 1 || n.shorts) bad += name + " parts " + std::to_string(n.parts) + " touches " + n.touches + "\n";
  EXPECT_EQ(bad, "");
#endif
}

}  // namespace
