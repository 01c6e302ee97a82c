// The KLayout judges on gcd as routed by another router: the file comes out
// clean, and each planted fault is reported where it was planted.  Skipped
// where KLayout is not installed (scripts/bootstrap --peers).
#include <gtest/gtest.h>

#include "klayout_checks.h"

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";
const std::string kLefs = kData + "Nangate45_tech.lef," + kData + "Nangate45_stdcell.lef";

// gcd with `from` replaced by `to` (which must occur once) in a temporary file.
std::string planted(const ztest::TempDir &dir, const std::string &from, const std::string &to) {
  std::string text = ztest::read_file(kData + "gcd_nangate45.def");
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  std::string path = dir.file("gcd.def");
  ztest::write_file(path, text);
  return path;
}

TEST(ToolsKlayout, RoutedGcdHasNoShortOpenOrRuleViolation) {
  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  judge::Judged nets = judge::check_nets(kLefs, kData + "gcd_nangate45.def");
  EXPECT_EQ(nets.status, 0) << nets.log;
  // 497 nets and the two supply nets.
  ASSERT_EQ(nets.nets.size(), 499u) << nets.log;
  int vias = 0;
  for (const auto &[name, n] : nets.nets) vias += n.vias;
  // Every via of the file is given to its net.
  EXPECT_EQ(vias, 2504);
  EXPECT_EQ(nets.nets["_000_"].pins, 2);
  EXPECT_EQ(nets.nets["_000_"].vias, 4);
  EXPECT_EQ(nets.nets["_003_"].pins, 7);
  EXPECT_EQ(nets.nets["VDD"].pins, 734);
  EXPECT_EQ(nets.nets["ctrl.state.out[1]"].parts, 1);
  judge::Judged rules = judge::check_rules(kLefs, kData + "gcd_nangate45.def");
  EXPECT_EQ(rules.status, 0) << rules.log;
  EXPECT_EQ(judge::violated(rules), "") << rules.log;
  for (const char *rule : {"metal1.width", "metal2.spacing", "metal4.spacing.w0.27.prl0.9", "via1.spacing",
                           "via1.enclosure.metal1", "via5.enclosure.metal6"})
    EXPECT_EQ(rules.rules.count(rule), 1u) << rule;
}

struct Fault {
  const char *what, *from, *to;
  const char *net_faults;   // "net parts shorts touches" lines expected from the net check
  const char *rule_faults;  // what violated() gives
};

TEST(ToolsKlayout, PlantedFaultsAreReported) {
  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  const std::string via_arrays =
      "ENCLOSURE 70 100 70 70  + ROWCOL 1 3  ;\n    - via2_3_960_340_1_3_320_320 + VIARULE Via2Array-0 + CUTSIZE 140 "
      "140  + LAYERS metal2 via2 metal3  + CUTSPACING 180 180  + ENCLOSURE 70 70";
  const std::string thin_arrays =
      "ENCLOSURE 70 100 0 0  + ROWCOL 1 3  ;\n    - via2_3_960_340_1_3_320_320 + VIARULE Via2Array-0 + CUTSIZE 140 "
      "140  + LAYERS metal2 via2 metal3  + CUTSPACING 180 180  + ENCLOSURE 0 0";
  const Fault faults[] = {
      // _001_'s metal2 wire stretched across _002_'s and onto _164_'s.
      {"short", "NEW metal2 ( 43890 58100 ) ( 45410 * )", "NEW metal2 ( 43890 58100 ) ( 47310 * )",
       "_001_ 1 2 _002_,_164_ _002_ 1 1 _001_ _164_ 1 1 _001_ ", nullptr},
      // _000_'s metal3 wire stops short of its via.
      {"open", "+ ROUTED metal3 ( 52630 55580 ) ( 53770 * )", "+ ROUTED metal3 ( 52630 55580 ) ( 53000 * )",
       "_000_ 2 0  ", nullptr},
      // A metal2 wire 0.05 from _002_'s.
      {"spacing", "NEW metal1 ( 47310 59780 ) via1_4 ;",
       "NEW metal1 ( 47310 59780 ) via1_4\n      NEW metal2 ( 47550 51940 ) ( * 53000 ) ;", nullptr,
       "metal2.spacing 3 "},
      {"width", "NEW metal1 340 + SHAPE FOLLOWPIN ( 2280 56000 )", "NEW metal1 100 + SHAPE FOLLOWPIN ( 2280 56000 )",
       nullptr, "metal1.width 2 "},
      {"cut spacing", "CUTSPACING 160 160", "CUTSPACING 100 100", nullptr, "via1.spacing 44 "},
      // The supply via stacks lose their metal2 overhang: the outer cuts of
      // each row of three lack it in both directions.
      {"enclosure", via_arrays.c_str(), thin_arrays.c_str(), nullptr,
       "via1.enclosure.metal2 44 via2.enclosure.metal2 44 "},
  };
  for (const Fault &f : faults) {
    ztest::TempDir dir;
    std::string def = planted(dir, f.from, f.to);
    if (f.net_faults) {
      judge::Judged j = judge::check_nets(kLefs, def);
      std::string found;
      for (const auto &[name, n] : j.nets)
        if (n.parts != 1 || n.shorts)
          found += name + " " + std::to_string(n.parts) + " " + std::to_string(n.shorts) + " " + n.touches + " ";
      EXPECT_EQ(found, f.net_faults) << f.what << "\n" << j.log.substr(0, 2000);
      EXPECT_EQ(j.status, 1) << f.what;
      // Asked about clean nets only, the check passes.
      EXPECT_EQ(judge::check_nets(kLefs, def, "_003_,VDD").status, 0) << f.what;
      if (std::string(f.what) == "short") {
        // Judged as routed alone, _001_ and _002_ do not see each other's
        // wires; _164_ is not one of them.
        judge::Judged alone = judge::check_nets(kLefs, def, "_001_,_002_", true);
        EXPECT_EQ(alone.nets["_001_"].touches, "_164_") << alone.log;
        EXPECT_EQ(alone.nets["_002_"].shorts, 0) << alone.log;
      }
    } else {
      judge::Judged j = judge::check_rules(kLefs, def);
      EXPECT_EQ(judge::violated(j), f.rule_faults) << f.what << "\n" << j.log.substr(0, 2000);
      EXPECT_EQ(j.status, 1) << f.what;
    }
  }
}

}  // namespace
