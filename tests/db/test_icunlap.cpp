// The icunlap command from a Tcl interpreter.
#include <tcl.h>

#include "unlap_testkit.h"

namespace {

using unlaptest::Unlap;

// Gives each test its own Tcl interpreter with the command registered in it. The mode the command
// sets lives in the global FHunlap_modeG, outside the interpreter, so the tests check that
// variable as well as the command's answers.
class Icunlap : public Unlap {
 protected:
  void SetUp() override {
    Unlap::SetUp();
    Tcl_FindExecutable(nullptr);
    interp_ = Tcl_CreateInterp();
    // A failed ASSERT here skips the test body, but TearDown still runs and deletes the
    // interpreter created just above.
    ASSERT_EQ(FHunlap_create_command(interp_), 0);
  }
  void TearDown() override {
    Tcl_DeleteInterp(interp_);
    Unlap::TearDown();
  }
  // The command's code and result.
  std::pair<int, std::string> run(const char *script) {
    const int code = Tcl_Eval(interp_, script);
    // The result is copied into a std::string because the next Tcl_Eval on this interpreter
    // replaces it.
    return {code, Tcl_GetStringResult(interp_)};
  }
  Tcl_Interp *interp_ = nullptr;
};

TEST_F(Icunlap, ModeWords) {
  using Answer = std::pair<int, std::string>;
  EXPECT_EQ(run("icunlap mode COMPACT"), (Answer{TCL_OK, "compact"}));
  EXPECT_EQ(FHunlap_modeG & FHUNLAP_MODES, FHUNLAP_COMPACT);
  EXPECT_EQ(run("icunlap mode"), (Answer{TCL_OK, "compact"}));
  // Two words after mode change nothing and print nothing; the answer is still the mode set
  // before.
  EXPECT_EQ(run("icunlap mode left_justify allow_space"), (Answer{TCL_OK, "compact"}));
  EXPECT_EQ(heard(), "");
  EXPECT_EQ(run("icunlap mode bogus"), (Answer{TCL_OK, "compact"}));
  EXPECT_NE(heard().find("Unknown option to overlap mode:bogus\n"), std::string::npos);
  // A bit outside FHUNLAP_MODES has to survive a change of mode: only the mode bits are replaced.
  FHunlap_modeG |= FHUNLAP_SHARED;
  EXPECT_EQ(run("icunlap mode Allow_Space"), (Answer{TCL_OK, "allow_space"}));
  EXPECT_EQ(FHunlap_modeG, FHUNLAP_ALLOW_SPACE | FHUNLAP_SHARED);
  FHunlap_modeG = 0;
  EXPECT_EQ(run("icunlap mode"), (Answer{TCL_OK, ""}));
}

TEST_F(Icunlap, UsageAndUnknownWords) {
  EXPECT_EQ(run("icunlap").first, TCL_ERROR);
  const std::string said = heard();
  EXPECT_NE(said.find("Wrong # of args!\n"), std::string::npos) << said;
  EXPECT_NE(said.find("icunlap exec\n"), std::string::npos) << said;
  EXPECT_NE(said.find("icunlap mode [off | left_justify | compact | allow_space]\n"), std::string::npos) << said;
  EXPECT_EQ(run("icunlap -help").first, TCL_ERROR);
  heard();
  EXPECT_EQ(run("icunlap Exec"), (std::pair<int, std::string>{TCL_OK, ""}));
  EXPECT_EQ(heard(), "");
  // An unknown option is no word to pass over: it gets the usage.
  EXPECT_EQ(run("icunlap -bogus").first, TCL_ERROR);
  const std::string unknown = heard();
  EXPECT_NE(unknown.find("Unknown option:-bogus\n"), std::string::npos) << unknown;
  EXPECT_NE(unknown.find("icunlap exec\n"), std::string::npos) << unknown;
}

TEST_F(Icunlap, ExecLegalisesTheRows) {
  rows({{0, 0, 1000, 10, 0}, {0, 10, 1000, 20, 0}});
  YINST *a = cell(10, 100, 1), *b = cell(10, 102, 1), *c = cell(30, 500, 2);
  numstdG = 0;  // recounted by the command
  // Tcl_Eval leaves the result of the last command, so exec's empty string is expected here and
  // not "left_justify".
  EXPECT_EQ(run("icunlap mode left_justify; icunlap exec"), (std::pair<int, std::string>{TCL_OK, ""}));
  EXPECT_EQ(numstdG, 3);
  EXPECT_DOUBLE_EQ(lo(a), 0);
  // Cell b starts where a, 10 wide, ends; c is alone in its row and goes to 0.
  EXPECT_DOUBLE_EQ(lo(b), 10);
  EXPECT_DOUBLE_EQ(lo(c), 0);
}

}  // namespace
