// A real cell library and design: the Nangate45 cells with their technology
// rules and the gcd design's components and nets, converted to the native
// files by tests/tools/nangate45_to_native.py.
#include <gtest/gtest.h>

#include <string>

#include "ystructure_net.h"
#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;

class NangateTest : public DbTest {};

TEST_F(NangateTest, LibraryAndCircuitLoadWithoutErrors) {
  std::string dir = std::string(TEST_DATA_DIR) + "/nangate45/";
  std::string lib = dir + "nangate45.lib", ckt = dir + "gcd_nangate45.ckt";
  int errors = Ymessage_get_errorcount();
  ASSERT_EQ(Ystructure_build(lib.c_str(), ckt.c_str(), &hooks_), 0);
  std::string out = heard();
  EXPECT_EQ(Ymessage_get_errorcount(), errors) << out;
  EXPECT_EQ(Ystructure_abortG, 0);
  EXPECT_EQ(numinstsG, 734);
  EXPECT_GT(numnetsG, 400);
  for (int i = 1; i <= numnetsG; i++) ASSERT_EQ(netarrayG[i]->index, i);
  // Every instance pin is on its instance's list and on its net's list.
  long pins = 0;
  for (int i = 1; i <= numinstsG; i++)
    for (YGPIN *g = instarrayG[i]->pins; g; g = g->next) {
      ASSERT_EQ(g->inst, instarrayG[i]);
      pins++;
    }
  long on_nets = 0;
  for (int i = 1; i <= numnetsG; i++)
    for (YGPIN *g = netarrayG[i]->pins; g; g = g->netnext) on_nets++;
  EXPECT_EQ(pins, on_nets);
  EXPECT_GT(pins, 1000);
}

}  // namespace
