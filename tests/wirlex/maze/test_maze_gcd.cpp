// Real data: gcd on the Nangate45 cells with its signal routing stripped.
// Each signal net is routed alone by the maze router on planes holding only
// the cells and the supply nets; KLayout judges each as routed alone
// (connected, its vias counted, touching no shape, pin or obstruction of
// another net).  The nets are split into shards, each its own test.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>

#include "routed_alone.h"

namespace test_maze_gcd {

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";
const std::vector<std::string> kLefs = {kData + "Nangate45_tech.lef", kData + "Nangate45_stdcell.lef"};
constexpr int kShards = 8;

// The nets whose route, though the router finds the net connected, KLayout
// does not find clean (the routes depend a little on the nets routed and
// ripped up before in the same shard): none.
const std::set<std::string> kNotClean = {};

class MazeGcd : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    if (fixture::dir) return;
    fixture::load(kData + "nangate45.par",
                  {{kData + "nangate45.lib", "lib"}, {kData + "gcd_nangate45.ckt", "ckt"}, {kData + "gcd_nangate45.pl1", "pl1"}},
                  maze_fixture::start_settings);
    route_neighbours_program();
    unrouted_ = fixture::dir->file("gcd_unrouted.def");
    ztest::write_file(unrouted_, alone::without_signal_routing(ztest::read_file(kData + "gcd_nangate45.def")));
    restored_ = ztest::captured([] { restore_routing(unrouted_.c_str(), 0); });
    // The router's circuit has no supply nets, so the restore leaves their
    // wiring out: it goes into the planes as obstacles.
    special_ = alone::paint_special_nets(ztest::read_file(unrouted_));
    convert_to_contours(nullptr);
  }
  static std::string unrouted_, restored_;
  static int special_;
};
std::string MazeGcd::unrouted_, MazeGcd::restored_;
int MazeGcd::special_ = 0;

TEST_P(MazeGcd, SignalNetsRoutedAloneAreConnectedTouchingNoOtherNet) {
  ASSERT_EQ(restored_.find("ERROR"), std::string::npos) << restored_;
  // 2 stripes, 22 rails and 66 vias of two pads each.
  ASSERT_EQ(special_, 2 + 22 + 66 * 2);
  alone::Routed r = alone::route_each(GetParam(), kShards);
  std::string failures;
  for (const std::string &f : r.failed) failures += f + "\n";
  std::cout << "routed alone " << r.routed.size() << " of " << r.tried << " nets\n";
  EXPECT_EQ(failures, "");
  ASSERT_FALSE(r.routed.empty());
#ifdef CONVOX
  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  int vias = 0;
  std::istringstream bad(alone::judged(kLefs, unrouted_, r, &vias));
  std::string unexpected, known;
  for (std::string line; std::getline(bad, line);)
    (kNotClean.count(line.substr(0, line.find(' '))) ? known : unexpected) += line + "\n";
  std::cout << "vias " << vias << "\nnot clean, as known:\n" << known << "not clean, not known:\n" << unexpected;
  EXPECT_EQ(unexpected, "");
  EXPECT_GT(vias, 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(Shards, MazeGcd, ::testing::Range(0, kShards));

}  // namespace

}  // namespace test_maze_gcd
