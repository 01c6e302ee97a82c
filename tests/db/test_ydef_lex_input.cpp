// The LEF/DEF lexer's block input and number conversion: words, lines,
// quoted strings, cut words and NUL bytes where a block of the file ends;
// numbers equal to strtod's bit for bit; and the string tables under many
// names, deletions and releases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "testsupport.h"
#include "ydef.h"
#include "ymalloc.h"

namespace {

using ztest::TempDir;

// Codes start at 300, above any single-character value, so lex() can tell these three classes from
// punctuation, which comes back as its own character code.
enum { STRING = 300, QSTRING, NUMBER };
// Test texts are placed by this number, so it must equal the lexer's own or the offsets no longer
// fall on block ends.
constexpr size_t kBlock = 1 << 16;  // the lexer's block size

struct Lexed {
  std::vector<std::string> words;  // S:, Q:, N: and single characters
  std::vector<double> numbers;
  int line = 0;
  int errors = 0;
  std::string messages;
};

// Runs a text through the lexer by way of a temporary file. Tokens are drawn until a code of 0 or
// less, and each value is copied at once because the lexer reports every token through the same
// LDLEX_VALUE.
Lexed lex(const std::string &text) {
  TempDir dir;
  std::string path = dir.file("in.def");
  ztest::write_file(path, text);
  Lexed out;
  LDLEX_VALUE value;
  LefDefLexer *lx = ldlex_init(path.c_str(), &value);
  lx->file = fopen(path.c_str(), "r");
  lx->string_token = STRING;
  lx->qstring_token = QSTRING;
  lx->number_token = NUMBER;
  out.messages = ztest::captured([&] {
    for (int t; (t = ldlex_yylex(lx)) > 0;) {
      if (t == NUMBER) {
        out.numbers.push_back(value.number);
        out.words.push_back("N");
      } else if (t == STRING || t == QSTRING) {
        out.words.push_back((t == STRING ? "S:" : "Q:") + std::string(value.text));
      } else {
        out.words.push_back(std::string(1, (char)t));
      }
    }
  });
  out.line = lx->line;
  out.errors = lx->errors;
  fclose(lx->file);
  ldlex_free(lx);
  EXPECT_EQ(Ymalloc_check(), 1);
  return out;
}

// Filler of blanks and newlines that brings the text to the given length.
std::string pad_to(std::string text, size_t length, int *lines) {
  // A newline lands on every index that leaves 63 when divided by 64. The line count is added to,
  // not reset, and a text already long enough comes back unchanged.
  while (text.size() < length) {
    text += text.size() % 64 == 63 ? '\n' : ' ';
    if (text.back() == '\n') ++*lines;
  }
  return text;
}

TEST(LexerBlockTest, WordsAndLinesAcrossBlockEnds) {
  // The first offset leaves "str" in one block and "addling" in the next. The others leave one
  // letter, start exactly on a block, and cross the second block end after two letters.
  for (size_t offset : {kBlock - 3, kBlock - 1, kBlock, 2 * kBlock - 2}) {
    int lines = 0;
    std::string text = pad_to("first", offset, &lines);
    text += "straddling\nnext \"a quoted\nstring\" ( 12 -3.5 )\n";
    Lexed out = lex(text);
    const std::vector<std::string> expected = {"S:first", "S:straddling", "S:next", "Q:\"a quoted\nstring",
                                               "(", "N", "N", ")"};
    EXPECT_EQ(out.words, expected) << "offset " << offset;
    // Three newlines follow the filler: after "straddling", inside the quoted string, and at the
    // end.
    EXPECT_EQ(out.line, lines + 3) << "offset " << offset;
  }
}

TEST(LexerBlockTest, LongWordCutAcrossBlocksAndNulEndsInput) {
  int lines = 0;
  std::string text = pad_to("", kBlock - 100, &lines) + std::string(3000, 'w') + " after";
  Lexed out = lex(text);
  ASSERT_EQ(out.words.size(), 2u);
  // The word starts 100 bytes before the block end. Its surplus is dropped up to the blank, so
  // "after" is still a word of its own.
  EXPECT_EQ(out.words[0], "S:" + std::string(LDLEX_TOKEN_SIZE - 1, 'w'));
  EXPECT_EQ(out.words[1], "S:after");
  EXPECT_NE(out.messages.find("cut to"), std::string::npos) << out.messages;

  // A NUL inside a word that runs into the next block.
  text = pad_to("", kBlock - 2, &lines) + std::string("ab\0cd more", 10);
  // The length 10 keeps the NUL in the text. "ab" fills the first block's last two bytes and the
  // NUL opens the next block, so "cd" and "more" must not appear.
  out = lex(text);
  EXPECT_EQ(out.words, std::vector<std::string>{"S:ab"});
  EXPECT_EQ(out.errors, 1);
  EXPECT_NE(out.messages.find("NUL byte"), std::string::npos) << out.messages;
}

TEST(LexerNumberTest, EqualsStrtodBitForBit) {
  std::vector<std::string> words = {"0", "-0", "0.1", "-0.1", ".5", "-.25", "5.", "123456789012345",
                                    "0.000000000000001", "99999.9999999999", "1234567890123456",
                                    "12345678901234567890", "1e3", "-2.5E-3", "0x10"};
  std::mt19937_64 random(7);
  for (int i = 0; i < 3000; ++i) {
    std::string w = random() % 2 ? "-" : "";
    w += std::to_string(random() % 100000000);
    if (random() % 4) w += "." + std::to_string(random() % 10000000);
    words.push_back(w);
  }
  std::string text;
  for (const std::string &w : words) text += w + "\n";
  Lexed out = lex(text);
  ASSERT_EQ(out.numbers.size(), words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    double expected = strtod(words[i].c_str(), nullptr);
    // Comparing bytes instead of values also catches a lost sign of zero, since -0.0 == 0.0 holds.
    EXPECT_EQ(memcmp(&out.numbers[i], &expected, sizeof expected), 0) << words[i];
  }
}

TEST(StringTableTest, ManyNamesDeletedAndAddedAgain) {
  for (int exact : {1, 0}) {
    StringTable *t = STR_make_stringtab(1, "many", exact, 0);
    for (int i = 0; i < 5000; ++i) STR_add_to_stringtab(t, ("Name" + std::to_string(i)).c_str(), i);
    for (int i = 0; i < 5000; i += 2) STR_delete_from_stringtab(t, ("Name" + std::to_string(i)).c_str());
    for (int i = 0; i < 5000; i += 4) STR_add_to_stringtab(t, ("Name" + std::to_string(i)).c_str(), -i);
    // Name7 was never touched and keeps 7, Name6 was deleted and stays away, Name8 was deleted and
    // came back with -8. The inexact table must find them in the other letter case too.
    for (int i = 0; i < 5000; ++i) {
      std::string name = (exact ? "Name" : "nAME") + std::to_string(i);
      // No entry stores 12345, so a lookup that claims a hit without writing the value fails.
      int value = 12345;
      int present = STR_present_in_stringtab(t, name.c_str(), &value);
      if (i % 4 == 0) {
        EXPECT_EQ(present, 1) << name;
        EXPECT_EQ(value, -i) << name;
      } else {
        EXPECT_EQ(present, i % 2) << name;
        if (present) {
          EXPECT_EQ(value, i) << name;
        }
      }
    }
    if (exact) {
      EXPECT_EQ(STR_present_in_stringtab(t, "name1", nullptr), 0);
    }
    STR_free_stringtab(t);
  }
}

TEST(StringTableTest, ReleasedStringsOfAnyAgeSurviveTheEmptying) {
  StringTable *t = STR_make_stringtab(0, "tracked", 1, 1);
  std::vector<char *> made;
  for (int i = 0; i < 300; ++i) made.push_back(STR_string_create(t, ("s" + std::to_string(i)).c_str()));
  std::vector<char *> kept = {made[0], made[150], made[299]};
  // Releasing passes ownership to the test: emptying the table must leave these three alone, and
  // the test frees them itself.
  for (char *k : kept) STR_release_string(t, k);
  STR_free_string(t, made[7]);
  STR_empty_stringtable(t);
  EXPECT_STREQ(kept[0], "s0");
  EXPECT_STREQ(kept[1], "s150");
  EXPECT_STREQ(kept[2], "s299");
  for (char *k : kept) YFREE(k);
  STR_free_stringtab(t);
  EXPECT_EQ(Ymalloc_check(), 1);
}

// Emptied strings' blocks serve the next strings, shortened texts included,
// and strings of every length keep their text.
TEST(StringTableTest, BlocksOfEmptiedStringsServeTheNextOnes) {
  StringTable *t = STR_make_stringtab(0, "tracked", 1, 1);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::pair<char *, std::string>> made;
    // 43 texts of 112 to 127 bytes, then texts of many lengths: the short
    // ones' blocks are kept last.
    for (size_t i = 0; i < 86; ++i) {
      // Lengths run 127 down to 112 and start over for the first 43 texts, then go 1, 8, 15 up to
      // 295.
      size_t n = i < 43 ? 127 - i % 16 : 1 + 7 * (i - 43);
      std::string text(n, (char)('a' + n % 26));
      made.emplace_back(STR_string_create(t, text.c_str()), text);
    }
    for (auto &[copy, text] : made) {
      EXPECT_EQ(std::string(copy), text);
      EXPECT_GE(Ymalloc_block_size(copy), (long)text.size() + 1) << round;
    }
    // This text had 123 characters and now reads as 3, though its block is still the larger one.
    // The block size check in the next round would show a block handed out for a longer text than
    // it can hold.
    made[20].first[3] = '\0';  // a caller cuts a text short in place
    STR_empty_stringtable(t);
    EXPECT_EQ(Ymalloc_check(), 1);
  }
  STR_free_stringtab(t);
}

}  // namespace
