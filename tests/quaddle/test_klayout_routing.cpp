// Outside check of the routing text against KLayout: gcd's routed DEF is
// read into the routing store, and for every net the rectangles of
// `icnet routing <net> -magic`, united per layer, must cover what KLayout
// makes of the same net from the same DEF and the Nangate 45 LEFs, up to
// the half-width extensions DEF gives the ends of flush wires.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "testsupport.h"

namespace {

std::string find_program(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::filesystem::path p = std::filesystem::path(dir) / name;
    if (!dir.empty() && std::filesystem::exists(p)) return p.string();
  }
  return "";
}

TEST(KlayoutRouting, RoutingTextCoversKlayoutShapesOfEveryNet) {
  const std::string klayout = find_program("klayout");
  if (klayout.empty())
    GTEST_SKIP() << "klayout is not installed (scripts/bootstrap --peers installs it): "
                    "the KLayout check of the routing text is skipped";
  ztest::TempDir dir;
  const std::string data = std::string(TEST_DATA_DIR) + "/nangate45";
  const std::string scripts = std::string(TEST_SOURCE_DIR) + "/klayout/";
  const std::string ours = dir.file("ours.txt");

  ztest::RunResult r = ztest::run({ICDBSH, scripts + "routing_rects.tcl", data, ours}, {}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  ztest::RunResult k = ztest::run({klayout, "-b", "-r", scripts + "net_shapes.py", "-rd", "lefdir=" + data, "-rd",
                                   "defn=" + data + "/gcd_nangate45.def", "-rd", "ours=" + ours},
                                  {{"HOME", dir.path()}}, dir.path());
  ASSERT_EQ(k.status, 0) << k.out << k.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(k.out, m, std::regex(R"(checked (\d+) nets, (\d+) differences)"))) << k.out << k.err;
  EXPECT_GT(std::stoi(m[1]), 400) << k.out;
  EXPECT_EQ(m[2], "0") << k.out;
}

}  // namespace
