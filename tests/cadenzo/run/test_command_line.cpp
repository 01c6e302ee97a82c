// The words of an object's run: launcher or own path, the shared
// switches, and the arc's words with their references put in.
#include <gtest/gtest.h>

#include "run.h"
#include "ymessage.h"

namespace {

using Words = std::vector<std::string>;

TEST(CommandLine, LauncherSwitchesAndWordsInTheirOrder) {
  icdirG = "/ic";
  cktNameG = "chip";
  flow_dirG = "std";
  graphicsG = 0;
  setenv("CMDTEST_LIB", "/libs", 1);
  unsetenv("id");
  FlowObject object;
  object.name = "plarrow";
  FlowEdge arc;
  int handed = 1;
  arc.args = {"-n", "$", "$.ckt", "$(CMDTEST_LIB)/x", "${CMDTEST_LIB}/x", "@FLOWDIR", "@WINDOWID", "\"two words\"",
              "a$b", "; touch x", "$(id)", "[exec id]", "`id`"};
  Words expected{"/ic/bin/kelvor", "icdir", "/ic", "plarrow", "-n", "chip", "chip.ckt", "/libs/x", "/libs/x", "std",
                 "0", "two words", "a$b", "; touch x", "", "[exec id]", "`id`"};
  EXPECT_EQ(build_command_line(object, arc, &handed), expected);
  EXPECT_EQ(handed, 0);
  // Verbose mode, compression (when the arc allows it) and a seed.
  int mode = Ymessage_mode(YMSGMODE_VERBOSE);
  compressG = 1;
  randomSeedG = 42;
  arc.args = {"$"};
  EXPECT_EQ(build_command_line(object, arc, &handed),
            (Words{"/ic/bin/kelvor", "icdir", "/ic", "plarrow", "-v", "-C", "-S", "42", "chip"}));
  arc.compress = 0;
  EXPECT_EQ(build_command_line(object, arc, &handed),
            (Words{"/ic/bin/kelvor", "icdir", "/ic", "plarrow", "-v", "-S", "42", "chip"}));
  Ymessage_mode(mode);
  compressG = 0;
  randomSeedG = 0;
  // A program path replaces the launcher and its words.
  object.path = "/bin/true";
  EXPECT_EQ(build_command_line(object, arc, &handed), (Words{"/bin/true", "chip"}));
  // Words are not cut, however long the line they make.
  arc.args = {std::string(5000, 'w'), "$" + std::string(3000, 'x')};
  EXPECT_EQ(build_command_line(object, arc, &handed), (Words{"/bin/true", std::string(5000, 'w'), "chip" + std::string(3000, 'x')}));
}

TEST(CommandLine, EnvironmentReferencesExpandByTheirValuesOnly) {
  setenv("CMDTEST_A", "va", 1);
  unsetenv("CMDTEST_UNSET");
  struct Case {
    const char *word, *expected;
  } cases[] = {
      {"$(CMDTEST_A)", "va"},  {"x${CMDTEST_A}y", "xvay"}, {"$(CMDTEST_UNSET)z", "z"},
      {"$(CMDTEST_A", "$(CMDTEST_A"}, {"$HOME", "$HOME"}, {"$[x]", "$[x]"},
  };
  for (const Case &c : cases) EXPECT_EQ(flow_expand_environment(c.word), c.expected) << c.word;
}

}  // namespace
