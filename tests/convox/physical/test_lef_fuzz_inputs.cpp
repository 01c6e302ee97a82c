// The LEF fuzzing seeds and every kept finding, read by the plain build: each
// ends with a result, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lef_testkit.h"

namespace {

using leftest::LefTest;

TEST_F(LefTest, SeedsAndFindingsAreRead) {
  int files = 0;
  for (const char *dir : {"corpus/lef", "reproducers/lef"})
    for (const auto &entry : std::filesystem::directory_iterator(std::string(TEST_SOURCE_DIR) + "/fuzz/" + dir)) {
      SetUp();
      read_file(entry.path().string());
      EXPECT_TRUE(result_ == 0 || result_ == 1) << entry.path();
      ++files;
    }
  EXPECT_GE(files, 7);
}

}  // namespace
