// The model command's frame as a program sees it: a design without models,
// and extensions replaced by later registrations.
#include <gtest/gtest.h>

#include <string>

#include "quaddle.h"
#include "ymessage.h"

namespace {

std::string heardG;
void hear(const char *text, int, void *) { heardG += text; }

// Records which extension ran and with how many words, in call order, so "a4 " is extension_a with
// four.
std::string calledG;
int extension_a(ClientData, Tcl_Interp *, int objc, Tcl_Obj *const[]) {
  calledG += "a" + std::to_string(objc) + " ";
  return TCL_OK;
}
int extension_b(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const[]) {
  calledG += "b" + std::to_string(objc) + " ";
  if (objc) Tcl_SetResult(interp, const_cast<char *>("from b"), TCL_STATIC);
  // A call with no words is the help request. Failing it here lets the test see that the
  // extension's code becomes the command's result.
  return objc ? TCL_OK : TCL_ERROR;
}

class ModelCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    Ystructure_init(nullptr, &hooks_);
    interp_ = Tcl_CreateInterp();
    Coordinate_Init(interp_);
    Tcl_CreateObjCommand(interp_, "icmodel", ICmodel_objfunc, nullptr, nullptr);
    Ymessage_func(hear, YMSGHOOK_OTHER, nullptr, 0);
    heardG.clear();
    calledG.clear();
  }
  void TearDown() override {
    Ymessage_func_delete(hear);
    Tcl_DeleteInterp(interp_);
  }
  int eval(const char *script) { return Tcl_Eval(interp_, script); }
  std::string result() const { return Tcl_GetStringResult(interp_); }
  YSTRUCTURE_FUNCS hooks_{};
  Tcl_Interp *interp_ = nullptr;
};

// Only the subcommands that need no design run before a design is read.
TEST_F(ModelCommand, WithoutModelsOnlyTheGeneralSubcommandsRun) {
  // The tree is shared by the whole process, so it is set aside and put back for later tests.
  YRBTREE *saved = model_treeG;
  model_treeG = nullptr;
  EXPECT_EQ(eval("icmodel exists AND2"), TCL_OK);
  EXPECT_EQ(result(), "0");
  EXPECT_EQ(eval("icmodel number"), TCL_OK);
  EXPECT_EQ(result(), "0");
  EXPECT_EQ(eval("icmodel types"), TCL_OK);
  for (const char *script : {"icmodel get", "icmodel create", "icmodel pins AND2"}) {
    heardG.clear();
    // Clearing the result first shows that the refusal goes out through the message hook alone and
    // leaves the interpreter's result empty.
    Tcl_ResetResult(interp_);
    EXPECT_EQ(eval(script), TCL_ERROR) << script;
    EXPECT_EQ(heardG, "ERROR[icmodel]:No model information available.\n") << script;
    EXPECT_EQ(result(), "") << script;
  }
  model_treeG = saved;
}

TEST_F(ModelCommand, ALaterExtensionReplacesTheFirst) {
  ASSERT_EQ(ICregister_extensionObj(interp_, ICmodel_objfunc, extension_a), TCL_OK);
  EXPECT_EQ(eval("icmodel frobnicate 1 2"), TCL_OK);
  // Registering against the same command function replaces extension_a, so the next unknown
  // subcommand adds b4 and no second a4.
  ASSERT_EQ(ICregister_extensionObj(interp_, ICmodel_objfunc, extension_b), TCL_OK);
  EXPECT_EQ(eval("icmodel frobnicate 1 2"), TCL_OK);
  EXPECT_EQ(result(), "from b");
  // The help request reaches the extension with no words.
  EXPECT_EQ(eval("icmodel -help"), TCL_ERROR);
  // The count includes the command name: "icmodel frobnicate 1 2" is 4 words, and help arrives as
  // 0.
  EXPECT_EQ(calledG, "a4 b4 b0 ");
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the rest of the help text open.
  EXPECT_EQ(heardG.rfind("ERROR[icmodel]:Wrong # of args!\nBasic icmodel commands:\n", 0), 0u);
  // Known words never reach it.
  calledG.clear();
  EXPECT_EQ(eval("icmodel types"), TCL_OK);
  EXPECT_EQ(calledG, "");
}

}  // namespace
