// gcd routed afresh by qrouter (on four metals, with the library's fixed
// vias) and restored into the planes: per layer the restored metal and vias
// cover the routing KLayout reads from qrouter's DEF.  qrouter's stub routes
// end off the 0.005 micron grid of the design, where the router snaps, so
// the areas agree to a small fraction; its metal1 stubs are written with a
// width inside regular wiring, which KLayout and the router (the layer's
// width) read differently, so metal1 is not compared.  Skipped where qrouter
// or KLayout is not installed (scripts/bootstrap --peers).
#include <gtest/gtest.h>

#include "restore_peers.h"
#include "route_seams.h"

namespace test_restore_qrouter {

namespace {

// gcd without its routing and special nets, for qrouter to route.
std::string unrouted_gcd() {
  std::istringstream in(peers::without_special_nets(ztest::read_file(peers::kData + "gcd_nangate45.def")));
  std::string out;
  bool nets = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("NETS", 0) == 0) nets = true;
    if (line.rfind("END NETS", 0) == 0) nets = false;
    size_t word = line.find_first_not_of(' ');
    if (nets && word != std::string::npos && (line.compare(word, 8, "+ ROUTED") == 0 || line.compare(word, 3, "NEW") == 0)) {
      if (line.back() == ';') out.insert(out.size() - 1, " ;");
      continue;
    }
    out += line + "\n";
  }
  return out;
}

TEST(RestoreQrouter, QrouterRoutingOfGcdMatchesKlayoutLayerByLayer) {
  std::string qrouter = peers::installed("qrouter"), klayout = peers::installed("klayout");
  if (qrouter.empty() || klayout.empty()) GTEST_SKIP() << "qrouter or klayout is not installed";
  peers::load_gcd();
  const auto &dir = fixture::dir;
  // Without the via-generation rules qrouter uses the fixed vias the router's rules hold.
  std::string tech = std::regex_replace(ztest::read_file(peers::kData + "Nangate45_tech.lef"),
                                        std::regex("\nVIARULE (\\S+) GENERATE[\\s\\S]*?\nEND \\1\n"), "\n");
  ztest::write_file(dir->file("tech.lef"), tech);
  ztest::write_file(dir->file("cells.lef"), ztest::read_file(peers::kData + "Nangate45_stdcell.lef"));
  ztest::write_file(dir->file("gcd.def"), unrouted_gcd());
  ztest::write_file(dir->file("route.cfg"), "lef tech.lef\nlef cells.lef\nnum_layers 4\n");
  ztest::RunResult q = ztest::run({qrouter, "-nog", "-noc", "-c", "route.cfg", "-p", "VDD", "-g", "VSS", "gcd"}, {},
                                  dir->path());
  std::string routed = dir->file("gcd_route.def");
  std::string text = ztest::read_file(routed);
  ASSERT_NE(text.find("+ ROUTED"), std::string::npos) << q.out << q.err;
  std::string log;
  auto areas = peers::restore_and_compare(klayout, routed, dir->file("tech.lef") + "," + dir->file("cells.lef"), &log);
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  auto extension = peers::extension_rule_area(text);
  int routed_layers = 0;
  for (const auto &[layer, a] : areas) {
    if (a.def_area > 0) routed_layers++;
    if (layer == "metal1") continue;
    EXPECT_LE(a.extra - extension[layer], 0.005 * a.def_area) << layer << "\n" << log;
    EXPECT_LE(a.missing, 0.005 * a.def_area) << layer << "\n" << log;
  }
  EXPECT_EQ(routed_layers, 7) << log;  // metal1..metal4 and via1..via3
}

}  // namespace

}  // namespace test_restore_qrouter
