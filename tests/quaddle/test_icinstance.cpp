// What scripts cannot reach of the instance command: positions closer than
// the comparison's tolerance, and the instance array between fast
// operations and cleanup.
#include <gtest/gtest.h>

#include <string>

#include "quaddle.h"
#include "rules.h"
#include "ymessage.h"

namespace {

void quiet(const char *, int, void *) {}

class InstanceCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    Ymessage_func(quiet, YMSGHOOK_OTHER, nullptr, 0);
    Yscale_set(1, -1);
    Ystructure_init(nullptr, &hooks_);
    interp_ = Tcl_CreateInterp();
    Coordinate_Init(interp_);
    Tcl_CreateObjCommand(interp_, "icinstance", ICinstance_objfunc, nullptr, nullptr);
    static bool loaded = false;
    if (!loaded) {
      ASSERT_EQ(Ystructure_build(TEST_DATA_DIR "/quaddle/place.lib", nullptr, &hooks_), 0);
      loaded = true;
    }
  }
  void TearDown() override {
    eval("icinstance remove_type {STANDARD PAD HARD SPACER}");
    Tcl_DeleteInterp(interp_);
    Ymessage_func_delete(quiet);
  }
  std::string eval(const std::string &script) {
    EXPECT_EQ(Tcl_Eval(interp_, script.c_str()), TCL_OK) << script << ": " << Tcl_GetStringResult(interp_);
    return Tcl_GetStringResult(interp_);
  }
  YSTRUCTURE_FUNCS hooks_{};
  Tcl_Interp *interp_ = nullptr;
};

TEST_F(InstanceCommand, PositionsWithinTheToleranceSortByX) {
  eval("icinstance add INV a; icinstance add INV b; icinstance add INV c");
  Ystructure_inst_find("a")->x = 50, Ystructure_inst_find("a")->y = 25;
  Ystructure_inst_find("b")->x = 40, Ystructure_inst_find("b")->y = 25.000001;
  Ystructure_inst_find("c")->x = 10, Ystructure_inst_find("c")->y = 25.0001;
  EXPECT_EQ(eval("icinstance get -sorted position"), "b a c");
}

// Deleted instances leave the array at once, added ones wait for cleanup:
// every entry reachable by number or by a walk of the array is alive.
TEST_F(InstanceCommand, FastOperationsNeverExposeReleasedInstances) {
  eval("foreach n {a b c d} {icinstance add_fast INV $n}; icinstance cleanup");
  eval("icinstance delete_fast b; icinstance delete_fast a; icinstance add_fast INV e");
  EXPECT_EQ(numinstsG, 3);
  EXPECT_EQ(ICinstance_array_count(), 2);
  EXPECT_EQ(eval("lsort [icinstance get]"), "c d");
  EXPECT_EQ(eval("lsort [list [icinstance name 1] [icinstance name 2]]"), "c d");
  EXPECT_EQ(Tcl_Eval(interp_, "icinstance name 3"), TCL_ERROR);
  EXPECT_EQ(eval("icinstance exists e"), "1");
  eval("icinstance cleanup");
  EXPECT_EQ(eval("icinstance get"), "c d e");
}

}  // namespace
