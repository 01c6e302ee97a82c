// What scripts cannot reach of the instance command: positions closer than
// the comparison's tolerance, the instance array between fast operations
// and cleanup, and long series of generated names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// Each generated name is the one the search over the names in use gives
// (doubling, stepping back down, counting up), also after names were
// deleted, renamed or taken by hand between generated ones.
TEST_F(InstanceCommand, GeneratedNamesFollowTheNamesInUse) {
  auto used = [](long n) { return Ystructure_inst_find(("_icadded" + std::to_string(n)).c_str()) != nullptr; };
  auto expected = [&] {
    long n = 1;
    while (used(n)) n *= 2;
    if (n > 1) {
      long step = std::max(n / 4, 1L);
      while (n - step >= 1 && !used(n - step)) {
        n -= step;
        step = std::max(step / 2, 1L);
      }
      n = std::max(n - step, 1L);
      while (used(n)) n++;
    }
    return "_icadded" + std::to_string(n);
  };
  auto generate = [&](int count) {
    for (int i = 0; i < count; i++) {
      std::string want = expected();
      ASSERT_EQ(eval("icinstance addfast INV"), want);
    }
    eval("icinstance cleanup");
  };
  generate(100);
  const std::vector<std::string> changes = {
      "icinstance deletefast _icadded70",
      "icinstance deletefast _icadded99; icinstance deletefast _icadded100",
      "icinstance renamefast _icadded96 kept96",
      "icinstance add INV _icadded230; icinstance add INV _icadded232",
      "icinstance deletefast _icadded64; icinstance deletefast _icadded50",
      "icinstance remove_type STANDARD",
  };
  for (const std::string &change : changes) {
    SCOPED_TRACE(change);
    eval(change);
    generate(40);
  }
  EXPECT_NE(Ystructure_inst_find("_icadded40"), nullptr);
  EXPECT_EQ(Ystructure_inst_find("_icadded41"), nullptr);
}

}  // namespace
