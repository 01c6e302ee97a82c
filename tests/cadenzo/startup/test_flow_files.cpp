// Where flow files are found, and the flow record of the design.
#include <gtest/gtest.h>
#include <unistd.h>

#include "settings.h"
#include "startup.h"
#include "testsupport.h"

namespace {

// Runs in a fresh directory, with an install root inside it.
class FlowFiles : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  // Paths in these tests are relative, so the working directory at entry is kept here for TearDown
  // to return to.
  char here[4096];
  void SetUp() override {
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // Two flow directories lie under the install root, the named std and the default flow; the std
    // in the working directory can take the place of the installed one.
    ztest::run({"/bin/mkdir", "-p", "icdir/flows/std", "icdir/flows/flow", "std"});
    icdirG = "icdir";
    cktNameG = "d";
  }
  void TearDown() override {
    flow_dirG.clear();
    flow_filenameG.clear();
    ASSERT_EQ(chdir(here), 0);
  }
  std::string found(const char *name) {
    std::string path;
    FILE *f = open_flow_file(name, &path, 0);
    if (f) fclose(f);
    return f ? path : "none";
  }
};

TEST_F(FlowFiles, TheFlowDirectoryComesBeforeTheInstallationAndTheWorkingDirectoryBeforeTheDefault) {
  ztest::write_file("icdir/flows/std/a.flow", "");
  ztest::write_file("icdir/flows/flow/b.flow", "");
  EXPECT_EQ(found("b.flow"), "icdir/flows/flow/b.flow");
  ztest::write_file("b.flow", "");
  EXPECT_EQ(found("b.flow"), "b.flow");
  flow_dirG = "std";
  EXPECT_EQ(found("a.flow"), "icdir/flows/std/a.flow");
  ztest::write_file("std/a.flow", "");
  EXPECT_EQ(found("a.flow"), "std/a.flow");
  // b.flow still exists in the working directory and in icdir/flows/flow, but a set flow_dirG
  // turns the search away from both.
  EXPECT_EQ(found("b.flow"), "none");
}

TEST_F(FlowFiles, TheFlowRecordNamesTheFlowDirectoryAndFileExceptForSubflows) {
  write_flow_record("d");
  EXPECT_FALSE(ztest::file_exists("d.flw"));
  flow_filenameG = "icdir/flows/std/standard.flow";
  write_flow_record("d");
  // Without flow_dirG the first word of the record is "unknown".
  EXPECT_EQ(ztest::read_file("d.flw"), "unknown icdir/flows/std/standard.flow\n");
  flow_dirG = "std";
  write_flow_record("d");
  EXPECT_EQ(ztest::read_file("d.flw"), "std icdir/flows/std/standard.flow\n");
  // The record of the last call has to go, or the check that a subflow writes none would find it.
  ztest::run({"/bin/rm", "d.flw"});
  flow_filenameG = "icdir/flows/std/subflows/x.flow";
  write_flow_record("d");
  EXPECT_FALSE(ztest::file_exists("d.flw"));
}

}  // namespace
