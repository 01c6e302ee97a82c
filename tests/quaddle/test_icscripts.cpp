// The object commands driven by scripts in icdbsh, each compared with its
// golden transcript (commands, messages, result codes and results).  With
// ZORVEX_UPDATE_GOLDEN set in the environment the transcripts are written
// instead, for review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

const std::string kScripts = std::string(TEST_SOURCE_DIR) + "/scripts/";

std::vector<std::string> script_names() {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(kScripts))
    if (entry.path().extension() == ".tcl") names.push_back(entry.path().stem().string());
  // Directory order is unspecified, so sorting keeps the test order stable.
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened reads as empty text, so a missing transcript shows up as a mismatch
// with the script's output.
std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ScriptTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptTest, MatchesGoldenTranscript) {
  const std::string name = GetParam();
  ztest::TempDir dir;
  ztest::RunResult r = ztest::run({ICDBSH, kScripts + name + ".tcl"},
                                  {{"ZORVEX_TEST_DATA", TEST_DATA_DIR}, {"COLUMNS", ""}}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string golden = kScripts + name + ".golden";
  // The variable only has to be present, even with an empty value. Exit status and error output
  // have already been checked by then, but a failed check does not stop the transcript from being
  // written.
  if (std::getenv("ZORVEX_UPDATE_GOLDEN")) {
    std::ofstream(golden) << r.out;
    return;
  }
  EXPECT_EQ(r.out, read_file(golden));
}

// The script's stem becomes the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTest, ::testing::ValuesIn(script_names()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

// A file that cannot be read fails the load and the shell goes on.
TEST(ShellLoad, UnreadableFilesFailTheLoadAndTheShellGoesOn) {
  ztest::TempDir dir;
  // Directories with the expected extensions make the path exist but not be readable as a file.
  ztest::run({"/bin/mkdir", dir.file("folder.lib"), dir.file("folder.ckt")});
  const std::string cells = std::string(TEST_DATA_DIR) + "/quaddle/cells.lib";
  struct Case {
    std::string words, message;
  } cases[] = {
      {"folder.lib", "folder.lib is a directory, not a file.\n"},
      {"nowhere.lib", "could not open file nowhere.lib for reading.\n"},
      {cells + " folder.ckt", "folder.ckt is a directory, not a file.\n"},
  };
  std::string script;
  // Each load prints its return code after "load:", where 1 means failure.
  for (const Case &c : cases) script += "puts \"load:[icdb_load " + c.words + "]\"\n";
  std::ofstream(dir.file("load.tcl")) << script << "puts after\n";
  ztest::RunResult r = ztest::run({ICDBSH, dir.file("load.tcl")}, {}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const Case &c : cases) EXPECT_NE(r.out.find(c.message), std::string::npos) << c.words << "\n" << r.out;
  size_t failed = 0;
  // The newline in the pattern keeps a longer number such as 10 from counting. Three cases must
  // give three matches.
  for (size_t at = r.out.find("load:1\n"); at != std::string::npos; at = r.out.find("load:1\n", at + 1)) ++failed;
  EXPECT_EQ(failed, std::size(cases)) << r.out;
  EXPECT_NE(r.out.find("after\n"), std::string::npos) << r.out;
}

}  // namespace
