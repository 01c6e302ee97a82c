// The verifier in the router program: the generated design routed, written,
// restored and checked as it stands, then a copy of its routing file with a
// wire of one net laid over another's and a wire thinner than its layer's
// width.
#include <gtest/gtest.h>

#include <string>

#include "generated_design.h"
#include "testsupport.h"

namespace {

class VerifyProgram : public GeneratedDesignProgram {};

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

}  // namespace
