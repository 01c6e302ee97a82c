// The die area writers fall back on: the pad planner's die, else the box of
// the placed instances (turned by their orientation, "FHEXCEPT" instances
// left out) and the site rows; the empty box of an empty design.
#include <gtest/gtest.h>

#include <string>

#include "def_testkit.h"
#include "pads.h"

namespace {

using deftest::DefTest;

class DieArea : public DefTest {
 protected:
  void SetUp() override {
    DefTest::SetUp();
    SApad_modeG = 0;
    read_file(TEST_DATA_DIR "/def/cells.lef");
    read("MACRO BOX\n  CLASS CORE ;\n  SIZE 10 BY 4 ;\nEND BOX\n", "box.lef");
    ASSERT_EQ(result_, 0);
  }
  void TearDown() override {
    SApad_modeG = 0;
    DefTest::TearDown();
  }
  void design(const std::string &body) {
    std::string out = read_design(body);
    ASSERT_EQ(def_result_, 0) << out;
  }
  int die() { return determine_die_area(&box_[0], &box_[1], &box_[2], &box_[3]); }
  double box_[4] = {0, 0, 0, 0};  // left, bottom, right, top
};

TEST_F(DieArea, AnEmptyDesignGivesTheEmptyBox) {
  EXPECT_EQ(die(), 0);
  EXPECT_EQ(box_[0], 2147483647.0);
  EXPECT_EQ(box_[1], 2147483647.0);
  EXPECT_EQ(box_[2], -2147483648.0);
  EXPECT_EQ(box_[3], -2147483648.0);
}

TEST_F(DieArea, InstancesTurnedAboutTheirCentreAndSiteRows) {
  design(R"(ROW r0 core 0 0 N DO 100 BY 1 STEP 100 0 ;
COMPONENTS 2 ;
- b BOX + PLACED ( 0 0 ) N ;
- FHEXCEPT_pad IOPAD + PLACED ( 500000 500000 ) N ;
END COMPONENTS
)");
  YINST *b = Ystructure_inst_find("b");
  ASSERT_NE(b, nullptr);
  // A quarter turn (W) at (100, 50): the 10 by 4 box stands 4 wide and 10 high.
  b->x = um(100);
  b->y = um(50);
  b->orient = 6;
  EXPECT_EQ(die(), 1);
  // The row spans x 0..10 at y 0; the pad is left out.
  EXPECT_DOUBLE_EQ(box_[0], 0);
  EXPECT_DOUBLE_EQ(box_[1], 0);
  EXPECT_DOUBLE_EQ(box_[2], um(102));
  EXPECT_DOUBLE_EQ(box_[3], um(55));
  b->x = um(20);
  b->y = um(10);
  die();
  EXPECT_DOUBLE_EQ(box_[0], 0);
  EXPECT_DOUBLE_EQ(box_[1], 0);
  EXPECT_DOUBLE_EQ(box_[2], um(22));
  EXPECT_DOUBLE_EQ(box_[3], um(15));
  // Without a quarter turn the box lies flat: 10 wide, 4 high.
  b->orient = 3;
  die();
  EXPECT_DOUBLE_EQ(box_[2], um(25));
  EXPECT_DOUBLE_EQ(box_[3], um(12));
}

TEST_F(DieArea, ThePadPlannersDieComesFirst) {
  design("COMPONENTS 1 ;\n- b BOX + PLACED ( 0 0 ) N ;\nEND COMPONENTS\n");
  // Stored as left, right, bottom, top.
  SAdieG[0] = -10, SAdieG[1] = 90, SAdieG[2] = -20, SAdieG[3] = 80;
  SApad_modeG |= SAPAD_DIE_GIVEN;
  EXPECT_EQ(die(), 1);
  EXPECT_EQ(box_[0], -10);
  EXPECT_EQ(box_[1], -20);
  EXPECT_EQ(box_[2], 90);
  EXPECT_EQ(box_[3], 80);
}

}  // namespace
