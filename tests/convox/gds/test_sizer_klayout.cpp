// The sizer against KLayout's DRC engine: every operation, and nested
// rules, on a generated layout of three layers, written as GDS beside the
// input and compared by XOR (tests/tools/sizer_ops.drc), in memory and
// with tile maps.
#include <random>
#include <sstream>

#include "sizer_testkit.h"

using namespace sizerkit;

namespace {

// Output layer 100 + n of each rule, as the deck numbers them.
const char *const kRules =
    "LAYERIN 1:0 2:0 3:0 9:0 ENDLAYERS\n"
    "and = 1:0 AND 2:0\n"
    "or = 1:0 OR 2:0\n"
    "xor = 1:0 XOR 2:0\n"
    "sub = 1:0 SUB 2:0\n"
    "notbox = NOT 1:0 AND 9:0\n"
    "mcr = MCR 3:0\n"
    "over = 1:0 OVERSIZED 0.05\n"
    "overw = 2:0 OVERSIZED WIDTH ( 0.02 0.06 )\n"
    "overh = 3:0 OVERSIZED HEIGHT ( 0.1 0 )\n"
    "under = 1:0 UNDERSIZED 0.1\n"
    "underw = 2:0 UNDERSIZED WIDTH 0.15\n"
    "nested = ( 1:0 OR 2:0 ) UNDERSIZED 0.05 AND 3:0 OVERSIZED 0.02\n"
    "chain = 1:0 XOR 2:0 SUB 3:0\n"
    "opening = 1:0 UNDERSIZED 0.3 OVERSIZED 0.3\n"
    "LAYEROUT ( and 101:0 ) ( or 102:0 ) ( xor 103:0 ) ( sub 104:0 ) ( notbox 105:0 ) ( mcr 106:0 )\n"
    "  ( over 107:0 ) ( overw 108:0 ) ( overh 109:0 ) ( under 110:0 ) ( underw 111:0 ) ( nested 112:0 )\n"
    "  ( chain 113:0 ) ( opening 114:0 ) ENDLAYERS\n";

class SizerKLayout : public SizerTest {};

TEST_F(SizerKLayout, EveryOperationEqualsTheDrcEngine) {
  if (ztest::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  Yscale_set(1000, 0);  // design units are database units of 1 nm
  gds_structure *top = gdskit::structure("TOP");
  std::mt19937 random(75);
  auto at = [&](int lo, int hi) { return 10 * std::uniform_int_distribution<int>(lo / 10, hi / 10)(random); };
  for (int layer = 1; layer <= 3; ++layer)
    for (int i = 0; i < 80; ++i) {
      int x = at(0, 20000), y = at(0, 20000);
      gdskit::box(top, layer, x, y, x + at(200, 3000), y + at(200, 3000));
    }
  gdskit::box(top, 9, -5000, -5000, 25000, 25000);
  ASSERT_EQ(sizerules_read(kRules, 1), 0);
  bmodeG &= ~SIZER_BMODE_TILEMAP;
  sizer_exec("TOP", "OUT", SIZER_LOAD_GDS, SIZER_OUT_GDS, 0);
  bmodeG |= SIZER_BMODE_TILEMAP;
  sizer_exec("TOP", "OUTMAP", SIZER_LOAD_GDS, SIZER_OUT_GDS, 0);
  ASSERT_EQ(calma_write_top_struct(nullptr, "sizer", "all.gds", 0, nullptr, nullptr, nullptr), 0);
  auto r = ztest::run({"/usr/bin/env", "klayout", "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/sizer_ops.drc",
                       "-rd", "gds=all.gds", "-rd", "cells=OUT,OUTMAP"},
                      {}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  int lines = 0;
  for (std::string cell; in >> cell;) {
    int layer = 0, reference = 0, different = 0;
    in >> layer >> reference >> different;
    EXPECT_GT(reference, 0) << cell << " " << layer << ": an empty reference shows nothing";
    EXPECT_EQ(different, 0) << cell << " layer " << layer;
    ++lines;
  }
  EXPECT_EQ(lines, 28) << r.out << r.err;
}

}  // namespace
