/*
 * Checks the one-line resource report in both its forms: appended to a dynamic string, and written
 * as a line to a stream.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ystats.h"
#include "ystring.h"
#include "testsupport.h"

namespace {

TEST(Stats, LineAppendedToStringAndWrittenToStream) {
  YDSTRING s;
  Ymessage_dstring_append(&s, "before|", -1);
  const char *text = _Ystats_print(&s);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text, s.text);
  const std::string line = s.text;
  // A search backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(line.rfind("before|Resources: user ", 0), 0u) << line;  // appended, not replaced
  for (const char *part : {" s, system ", " s, elapsed ", "maximum resident ", " KB, heap high-water "})
    EXPECT_NE(line.find(part), std::string::npos) << part;
  // The string form has no newline; the stream form below ends in one.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  Ymessage_dstring_free(&s);
  EXPECT_EQ(_Ystats_print(nullptr), nullptr);

  ztest::TempDir dir;
  FILE *f = std::fopen(dir.file("stats").c_str(), "w+");
  ASSERT_NE(f, nullptr);
  Ystats_print(f);
  Ystats_print(nullptr);  // nothing happens
  // Mode "w+" lets the same stream be read back.
  std::rewind(f);
  char buffer[512] = "";
  ASSERT_NE(std::fgets(buffer, sizeof buffer, f), nullptr);
  std::fclose(f);
  const std::string written = buffer;
  EXPECT_EQ(written.rfind("Resources: user ", 0), 0u);
  EXPECT_EQ(written.back(), '\n');
}

}  // namespace
