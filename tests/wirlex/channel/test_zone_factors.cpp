// The four cost factors of the channel's density zones, read from the file
// zone_factors in the working directory: the first line of exactly four
// words wins, comments and other lines are skipped, and a factor that is no
// finite number in range is refused with a warning naming the line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../output/program_fixture.h"
#include "channel.h"
#include "testsupport.h"

namespace test_zone_factors {

namespace {

struct Case {
  const char *name;
  std::string text;  // empty: no file
  double f[4];
  const char *warning;  // a part of the warning, or null for none
};

TEST(ZoneFactors, TheFirstLineOfFourWordsGivesTheFactors) {
  const std::string longline = std::string(1500, ' ') + "9 9 9 9\n";
  const Case cases[] = {
      {"no file", "", {1, 1, 1, 1}, nullptr},
      {"comment, three words, then four", "# the factors\n3 3 3\n2 1 1 0.5\n7 7 7 7\n", {2, 1, 1, 0.5}, nullptr},
      {"indented comment, colons and tabs", "   # x\n2:1\t1 :0.5\n", {2, 1, 1, 0.5}, nullptr},
      {"no line of four words", "1 2 3\n1 2 3 4 5\n#1 2 3 4\n", {1, 1, 1, 1}, nullptr},
      // A line over 1022 characters is read on as a new line: its tail
      // holds the four words.
      {"long line", longline, {9, 9, 9, 9}, nullptr},
      {"not a number", "2 1 x 0.5\n", {1, 1, 1, 1}, "zone_factors line 1: factor 'x'"},
      {"not finite", "#\nnan 1 1 1\n", {1, 1, 1, 1}, "zone_factors line 2: factor 'nan'"},
      {"out of range", "1e300 1 1 1\n", {1, 1, 1, 1}, "factor '1e300'"},
  };
  ztest::TempDir dir;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    unlink("zone_factors");
    if (!c.text.empty()) ztest::write_file("zone_factors", c.text);
    std::string said = ztest::captured([] { read_zone_factors(); });
    for (int i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(zone_factor(i + 1), c.f[i]) << i + 1;
    if (c.warning)
      EXPECT_NE(said.find(c.warning), std::string::npos) << said;
    else
      EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
  }
  ASSERT_EQ(chdir(old), 0);
}

}  // namespace

}  // namespace test_zone_factors
