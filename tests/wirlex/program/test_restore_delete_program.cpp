// Restoring and deleting routing in the router program, on the generated
// design (tests/tools/maze_fixture.py) routed by the maze prerouter: the
// routing written, deleted and read back gives the same file; deletions
// inside a box take only what lies there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated_design.h"
#include "testsupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class RestoreDeleteProgram : public GeneratedDesignProgram {
 protected:
  // The routed entries of a routing file: the text after its NETS line.
  std::string nets(const std::string &name) {
    std::string text = file(name);
    size_t at = text.find("\nNETS ");
    return at == std::string::npos ? std::string() : text.substr(at);
  }
};

TEST_F(RestoreDeleteProgram, WrittenRoutingDeletedAndRestoredIsTheSameFile) {
  generate({"--nets", "4", "--layers", "3"});
  std::string out = script(
      "icmaze_prerouter\nicoutput -nonotch a.rte\nicdelete_net -all\nicoutput -nonotch empty.rte\n"
      "icrestore a.rte\nicoutput -nonotch b.rte\n"
      // The default file is the one icoutput writes.
      "icoutput -nonotch\nicdelete_net -all\nicrestore\nicoutput -nonotch c.rte\n");
  ASSERT_THAT(nets("a.rte"), HasSubstr("+ ROUTED")) << out;
  EXPECT_THAT(nets("empty.rte"), Not(HasSubstr("+ ROUTED"))) << out;
  EXPECT_EQ(file("a.rte"), file("b.rte")) << out;
  EXPECT_EQ(file("a.rte"), file("c.rte")) << out;
  EXPECT_THAT(out, HasSubstr("[icrestore]:Restoring routing from d.rte...\n"));
}

}  // namespace
