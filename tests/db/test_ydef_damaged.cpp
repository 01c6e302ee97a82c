// Damaged DEF files: parts of real designs, damaged as ydamage_testkit.h
// does it, read with every slot set.  A damaged file must give a message or
// read cleanly, never crash or hand a slot a bad text.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "def.h"
#include "testsupport.h"
#include "ydamage_testkit.h"
#include "ydef_touch.h"
#include "ystring.h"

namespace {

using deftouch::install_all;
using ztest::TempDir;

const std::string kData = std::string(TEST_DATA_DIR) + "/";

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size() - 1;
    lines.push_back(text.substr(at, end + 1 - at));
    at = end + 1;
  }
  return lines;
}

// Bytes a damaged file is likelier to get wrong than letters.
const char kPunctuation[] = "();+-*\"#&\n \t0.9";

TEST(DefDamaged, EveryDamagedCopyReadsOrIsReported) {
  std::vector<std::string> gcd = lines_of(ztest::read_file(kData + "nangate45/gcd_nangate45.def"));
  std::string ispd = ztest::read_file(kData + "ispd18/ispd18_sample.input.def");
  // The gcd header (up to its components), then a window of one section
  // with the section's head and end: every kind of statement gets damaged.
  struct Section {
    size_t first, last;  // 1-based lines of the head and of the END line
  };
  std::vector<Section> sections;
  for (const char *word : {"COMPONENTS", "PINS", "SPECIALNETS", "NETS"}) {
    Section s{0, 0};
    for (size_t i = 0; i < gcd.size(); i++) {
      if (gcd[i].rfind(std::string(word) + " ", 0) == 0) s.first = i + 1;
      if (gcd[i].rfind(std::string("END ") + word, 0) == 0) s.last = i + 1;
    }
    ASSERT_TRUE(s.first && s.last > s.first + 1) << word;
    sections.push_back(s);
  }
  std::string head;
  for (size_t i = 0; i + 1 < sections[0].first; i++) head += gcd[i];

  TempDir dir;
  const std::string path = dir.file("damaged.def");
  std::mt19937 random(20261215);
  int reported = 0, clean = 0;
  for (int n = 0; n < 400; n++) {
    std::string text;
    if (n % 4 == 0) {
      text = ispd;
    } else {
      const Section &s = sections[random() % sections.size()];
      // Whole statements: a window starts and ends where a statement begins.
      auto starts = [&](size_t line) { return line >= s.last || gcd[line - 1][0] == '-'; };
      size_t from = s.first + 1 + random() % (s.last - s.first - 1), to = from + 40;
      while (!starts(from)) from++;
      while (!starts(to)) to++;
      text = head + gcd[s.first - 1];
      for (size_t i = from; i < to && i < s.last; i++) text += gcd[i - 1];
      text += gcd[s.last - 1] + "END DESIGN\n";
    }
    text = damagetest::damaged(text, random, kPunctuation);
    // A text macro left open ends the program by design.
    if (Ystrisub(text.c_str(), "&ALIAS")) continue;
    ztest::write_file(path, text);
    install_all(Ydef_read_callback_funcs(1));
    int result = -2;
    std::string said = ztest::captured([&] { result = Ydef_read(path.c_str(), 0, 1); });
    ASSERT_TRUE(result == 0 || result == 1) << "case " << n << " gave " << result << "\n" << text;
    if (result == 1) {
      ASSERT_NE(said.find("ERROR"), std::string::npos) << "case " << n << " failed silently\n" << text;
      reported++;
    } else {
      clean++;
    }
  }
  // Both outcomes occur, or the damage is not reaching the reader.
  EXPECT_GT(reported, 100);
  EXPECT_GT(clean, 40);
  EXPECT_GT(deftouch::text_bytesS, 0u);
}

}  // namespace
