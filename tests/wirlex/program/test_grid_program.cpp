// The router's grid words of icgrid on the generated design: the layer
// grids set and listed, and the grid router's grid created over the design.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "generated_design.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using GridProgram = GeneratedDesignProgram;

// The three refused calls and the create run inside catch, so an error becomes a 1 in the output
// instead of ending the script before its later lines print.
TEST_F(GridProgram, LayerGridsAndTheGrid) {
  generate();
  std::string out = script(
      "icrouter grid\n"
      "puts \"set <[icgrid layer M1 {0.5 0 0.5 0}]>\"\n"
      "icgrid layer M2 {0.5 0.25 0.5 0.25}\n"
      "puts \"list <[icgrid list]>\"\n"
      "puts \"code <[catch {icgrid create}]>\"\n"
      "puts \"bad <[catch {icgrid layer V1}]> <[catch {icgrid layer nolayer}]> <[catch {icgrid layer}]>\"\n");
  EXPECT_THAT(out, HasSubstr("set <{M1 0.50000 0 0.50000 0}>"));
  // M2's 0.25 offsets differ from M1's zeros, so a listing that mixed up the two layers would not
  // match.
  EXPECT_THAT(out, HasSubstr("list <{M1 0.50000 0 0.50000 0} {M2 0.50000 0.25000 0.50000 0.25000}>"));
  EXPECT_THAT(out, HasSubstr("Determining routing grid...\n"));
  EXPECT_THAT(out, HasSubstr("grid page size:3072\n"));
  EXPECT_THAT(out, HasSubstr("No need to invoke the complex design rule checker.  Good!\n\n"));
  EXPECT_THAT(out, HasSubstr("code <0>"));
  // Both layers were given grids before the create, so neither falls back to the default step.
  EXPECT_THAT(out, Not(HasSubstr("grid has not been specified")));
  EXPECT_THAT(out, HasSubstr("layer:V1 is not a routing layer.\n"));
  EXPECT_THAT(out, HasSubstr("layer [nolayer] is invalid or out of bounds"));
  EXPECT_THAT(out, HasSubstr("wrong number of arguments to icgrid layer command.\n"));
  // One refusal each for a via layer, an unknown name and a missing name.
  EXPECT_THAT(out, HasSubstr("bad <1> <1> <1>"));
}

TEST_F(GridProgram, LayerWithoutAGridGetsTheDefaultStep) {
  generate();
  // The list must follow the create, which is what fills in M2's missing grid.
  std::string out = script("icrouter grid\nicgrid layer M1 {0.5 0 0.5 0}\nicgrid create\nputs \"list <[icgrid list]>\"\n");
  EXPECT_THAT(out, HasSubstr("X grid has not been specified for layer:M2 (routing layer 2)\n"));
  EXPECT_THAT(out, HasSubstr("Y grid has not been specified for layer:M2 (routing layer 2)\n"));
  // The step is 100 x 0.5 = 50, paired with an offset of -50 on both axes.
  EXPECT_THAT(out, HasSubstr("{M2 50 -50 50 -50}"));  // 100 x the largest pitch (0.5), moved onto the boundary
}

}  // namespace
