// A real cell library and design: the Nangate45 cells with their technology
// rules and the gcd design's components and nets, converted to the native
// files by tests/tools/nangate45_to_native.py.
#include <gtest/gtest.h>

#include <string>

#include "structure.h"
#include "testsupport.h"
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

// A pad made of a real cell (the Nangate45 library has no pad cells): the
// library reader gives every version its extents, so a relative pad named
// by its bottom edge moves by half the cell's height.
TEST_F(NangateTest, LibraryExtentsShiftARelativePad) {
  std::string text = ztest::read_file(std::string(TEST_DATA_DIR) + "/nangate45/nangate45.lib");
  const size_t from = text.find("MODEL BUF_X1 TYPE STANDARD\n");
  ASSERT_NE(from, std::string::npos);
  std::string pad = text.substr(from, text.find("ENDMODEL\n", from) + 9 - from);
  pad.replace(0, pad.find('\n'), "MODEL PADBUF TYPE PAD");
  text.insert(text.rfind("ENDLIBRARY"), pad);
  ztest::TempDir dir;
  std::string lib = dir.file("pads.lib");
  ztest::write_file(lib, text);
  ASSERT_EQ(Ystructure_build(lib.c_str(), nullptr, &hooks_), 0) << heard();
  YMODEL *buf = Ystructure_model_find("BUF_X1");
  ASSERT_NE(buf, nullptr);
  double l, b, r, t;
  Ystructure_model_bound(buf, &l, &b, &r, &t);
  EXPECT_EQ(buf->extent[0], static_cast<int>(r - l));  // 0.57 um
  EXPECT_EQ(buf->extent[1], static_cast<int>(t - b));  // 1.4 um
  EXPECT_GT(buf->extent[1], buf->extent[0]);

  YMODEL *padbuf = Ystructure_model_find("PADBUF");
  ASSERT_NE(padbuf, nullptr);
  ASSERT_EQ(padbuf->extent[1], buf->extent[1]);
  Ystructure_inst_init("io1", "PADBUF", 0);
  Ystructure_inst_end();
  Ystructure_instance_end();
  ASSERT_NE(Ystructure_io("io1"), nullptr);
  Ystructure_io_restrict("B");
  Ystructure_relative(1000, "B");
  Ystructure_endpad();
  YPAD *p = _Ystructure_io("io1");
  EXPECT_EQ(p->side, 4);
  EXPECT_DOUBLE_EQ(p->x, 1000 + buf->extent[1] / 2.0);
  EXPECT_DOUBLE_EQ(p->y, 1000 + buf->extent[1] / 2.0);
}

}  // namespace
