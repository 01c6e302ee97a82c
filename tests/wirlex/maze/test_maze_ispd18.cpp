// Real data: the ISPD 2018 sample (22 cells, 11 nets, nine metals), made
// native by the translator from its LEF and DEF; each net routed alone by
// the maze router and judged by KLayout as routed alone.
#include <gtest/gtest.h>

#include <iostream>

#include "routed_alone.h"

namespace test_maze_ispd18 {

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/ispd18/";
const std::string kLef = kData + "ispd18_sample.input.lef", kDef = kData + "ispd18_sample.input.def";

#ifdef CONVOX
TEST(MazeIspd18, EveryNetRoutedAloneIsConnectedTouchingNoOtherNet) {
  // The translator writes the design's native files.
  ztest::TempDir native;
  std::string icdir = native.file("icdir");
  ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate"});
  ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
  ztest::write_file(native.file("t.tcl"), "icread_lef " + kLef + "\nicread_def " + kDef +
                                              "\nicwrite_ic ispd\nicwrite_placement ispd.pl1\n");
  ztest::RunResult t = ztest::run({CONVOX, "-Q", "-d", "t.tcl", "ispd"}, {{"ICDIR", icdir}}, native.path());
  ASSERT_EQ(t.status, 0) << t.out << t.err;
  std::vector<std::pair<std::string, std::string>> files;
  for (const char *e : {"lib", "ckt", "pl1", "con"}) files.emplace_back(native.file(std::string("ispd.") + e), e);
  fixture::load(native.file("ispd.par"), files, maze_fixture::start_settings);
  route_neighbours_program();
  convert_to_contours(nullptr);
  ASSERT_EQ(numnetsG, 11) << fixture::heard;

  alone::Routed r = alone::route_each(0, 1);
  std::string failures;
  for (const std::string &f : r.failed) failures += f + "\n";
  std::cout << "routed alone " << r.routed.size() << " of " << r.tried << " nets\n" << failures;
  EXPECT_EQ(failures, "");
  ASSERT_FALSE(r.routed.empty());
  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  int vias = 0;
  EXPECT_EQ(alone::judged({kLef}, kDef, r, &vias), "");
  std::cout << "vias " << vias << "\n";
  EXPECT_GT(vias, 0);
}
#endif

}  // namespace

}  // namespace test_maze_ispd18
