// The verifier in the router program: the generated design routed, written,
// restored and checked as it stands, then a copy of its routing file with a
// wire of one net laid over another's and a wire thinner than its layer's
// width; and the notches of the routed design filled.
#include <gtest/gtest.h>

#include <string>

#include "generated_design.h"
#include "testsupport.h"

namespace {

class VerifyProgram : public GeneratedDesignProgram {};

int count_of(const std::string &s, const std::string &what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
  return n;
}

TEST_F(VerifyProgram, RoutedDesignIsCleanAndSeededFaultsAreFound) {
  generate();
  std::string out = script("icmaze_prerouter\nicoutput -nonotch\n");
  std::string routing = file("d.rte");
  ASSERT_NE(routing.find(" - n1\n  + ROUTED\t"), std::string::npos) << out;
  // Over n0's M2 trunk, and 0.1 thick on M1 (0.2 wide).
  std::string seeded = routing;
  seeded.replace(seeded.find(" - n1\n  + ROUTED\t"), 16,
                 " - n1\n  + ROUTED\tRECT M2 ( 27350 5000 ) ( 27550 5200 )\n\tRECT M1 ( 10000 20000 ) ( 12000 20100 )\n\t");
  ztest::write_file(dir.file("seeded.rte"), seeded);
  out = script(
      "icrestore d.rte\nputs \"clean:[icverify]\"\nputs \"bool:[icverify -bool]\"\n"
      "icrestore seeded.rte\nputs \"nets:[icverify -routes]\"\nputs \"full:[icverify]\"\n"
      "puts \"quiet:<[icverify -quiet]>\"\nputs \"switch:[icreport_errors]\"\n"
      "catch {icrestore -help}\n");
  EXPECT_NE(out.find("[icrestore]:Restoring routing from d.rte...\n"), std::string::npos) << out;
  EXPECT_NE(out.find("clean:No design rule violations were detected.\nbool:0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("nets:1 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR[verify_spacing]:nets: n1 (2) & n0 (1) xdist:-0.20000 ydist:0 layer:M2\n"
                     "           position:(27.35000,5) (27.55000 5.20000)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("ERROR[verify_width]:net:2 layer:M1 width:2 height:0.10000 min_width:0.20000\n"
                     "           position:(10,20) (12 20.10000)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("full:ERROR:design rule violations were detected.\nquiet:<>\n"), std::string::npos) << out;
  // The run's own report switch is off; icverify checks all the same and puts it back.
  EXPECT_NE(out.find("switch:0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR[icrestore]:Wrong # of args!\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Default file: d.rte\n"), std::string::npos) << out;
}

// The routed design's same-net gaps (a via pad beside a pin) are found,
// filled by the whole-design form and by the layer form for one net, and
// the fill makes no new violation.
TEST_F(VerifyProgram, NotchFillClosesSameNetGaps) {
  generate();
  std::string out = script("icmaze_prerouter\nicoutput -nonotch d.rte\n");
  const char *check = "icreport_errors intraspace on\nputs \"== [icverify -routes]\"\nputs [icverify]\n";
  std::string before = script(std::string("icrestore d.rte\n") + check);
  const int notches = count_of(before, "ERROR[verify_samenet_interspace]");
  ASSERT_GT(notches, 0) << out << before;
  std::string first = before.substr(before.find("== ") + 3);
  const std::string net = first.substr(0, first.find_first_of(" \n"));
  for (const std::string &fill : {std::string("icnotchfill all"), "icnotchfill layer M1 -net " + net}) {
    SCOPED_TRACE(fill);
    std::string after = script("icrestore d.rte\n" + fill + "\n" + check + "icoutput -nonotch filled.rte\n");
    EXPECT_EQ(count_of(after, "ERROR[verify_samenet_interspace]"), 0) << after;
    EXPECT_EQ(count_of(after, "ERROR[verify_spacing]"), count_of(before, "ERROR[verify_spacing]")) << after;
    EXPECT_EQ(count_of(after, "ERROR[verify_width]"), count_of(before, "ERROR[verify_width]")) << after;
    EXPECT_NE(after.find("No design rule violations were detected."), std::string::npos) << after;
    // The fill is in the written routing.
    EXPECT_NE(file("filled.rte"), file("d.rte"));
  }
  out = script("icrestore d.rte\ncatch {icnotchfill layer M1 -net nosuch} e\nputs \"<$e>\"\n");
  EXPECT_NE(out.find("ERROR[icnotchfill]:Could not find net:nosuch\n"), std::string::npos) << out;
}

}  // namespace
