// Input checks on a generated design: the spacing reports stop after 99,
// and pins on no routing layer are reported while the rest loads.
#include <gtest/gtest.h>

#include <string>

#include "design_fixture.h"
#include "input_seams.h"

namespace test_input_limits {

namespace {

constexpr int kCells = 150;

class InputLimits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fixture::dir) return;
    ztest::TempDir src;
    std::string lib =
        "LIBRARY\n"
        "MODEL X TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (2 4) (2 0)\n"
        "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M1\n"
        "ENDVERSION\nENDMODEL\n"
        "MODEL NOWHERE TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (2 4) (2 0)\n"
        "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER 0\n"
        "PIN B I\n  PORT B RECT (1.2 1) (1.6 1.4) LAYER M2\n"
        "ENDVERSION\nENDMODEL\n"
        "ENDLIBRARY\n";
    std::string ckt = "CIRCUIT d\n", pl1;
    // Every cell on its own net, all on one spot: each new pin is too close
    // to the one drawn before it.
    for (int i = 1; i <= kCells; i++) {
      ckt += "INSTANCE x" + std::to_string(i) + " X ( n" + std::to_string(i) + " A )\n";
      pl1 += "x" + std::to_string(i) + " 0 0 2 4 0 1\n";
    }
    ckt += "INSTANCE w NOWHERE ( m A ) ( m B )\nENDCIRCUIT\n";
    pl1 += "w 10 0 12 4 0 1\n";
    ztest::write_file(src.file("d.lib"), lib);
    ztest::write_file(src.file("d.ckt"), ckt);
    ztest::write_file(src.file("d.pl1"), pl1);
    fixture::load(std::string(TEST_DATA_DIR) + "/wirlex/tech3.par",
                  {{src.file("d.lib"), "lib"}, {src.file("d.ckt"), "ckt"}, {src.file("d.pl1"), "pl1"}},
                  [] { emodeG |= EMODE_REPORT_PIN_ERRORS; });
  }
};

TEST_F(InputLimits, SpacingReportsStopAfterNinetyNine) {
  EXPECT_EQ(fixture::count("Design rule violation in input data\n"), 100);
  EXPECT_EQ(fixture::count("are too close @"), 100);
  EXPECT_EQ(dsn_violationsG, 100);
}

TEST_F(InputLimits, PinsOnNoRoutingLayerAreReportedAndTheRestLoads) {
  EXPECT_EQ(fixture::count("Instance:w pin:A port:A is on an invalid layer.\n"), 1) << fixture::heard;
  YINST *w = Ystructure_inst_find("w");
  ASSERT_NE(w, nullptr);
  for (YGPIN *g = w->pins; g; g = g->next)
    EXPECT_EQ(rpin(g)->ntiles, std::string(g->mpin->name) == "B" ? 1 : 0) << g->mpin->name;
  EXPECT_EQ(numinstsG, kCells + 1);
}

}  // namespace

}  // namespace test_input_limits
