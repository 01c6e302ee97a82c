// gcd's routed DEF restored into the planes of the design read by the
// router: per layer, the restored metal and vias cover exactly the routing
// KLayout reads from the same DEF with the Nangate45 LEF files.  Skipped
// where KLayout is not installed (scripts/bootstrap --peers).
#include <gtest/gtest.h>

#include "restore_peers.h"
#include "route_seams.h"

namespace test_restore_klayout {

namespace {

TEST(RestoreKlayout, GcdRoutingMatchesKlayoutLayerByLayer) {
  std::string klayout = peers::installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  peers::load_gcd();
  std::string def = fixture::dir->file("gcd.def");
  std::string text = peers::without_special_nets(ztest::read_file(peers::kData + "gcd_nangate45.def"));
  ztest::write_file(def, text);
  auto extension = peers::extension_rule_area(text);
  std::string log;
  auto areas = peers::restore_and_compare(
      klayout, def, peers::kData + "Nangate45_tech.lef," + peers::kData + "Nangate45_stdcell.lef", &log);
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  int routed = 0;
  for (const auto &[layer, a] : areas) {
    EXPECT_NEAR(a.extra, extension[layer], 1e-6) << layer << "\n" << log;
    EXPECT_EQ(a.missing, 0) << layer << "\n" << log;
    if (a.def_area > 0) routed++;
  }
  // metal1..metal6 and via1..via5 carry routing.
  EXPECT_EQ(routed, 11) << log;
}

}  // namespace

}  // namespace test_restore_klayout
