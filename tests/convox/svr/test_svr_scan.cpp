// The SVR scanner's tokens as one table of cases: double-quoted strings of
// the few characters they may hold, a sign that is never part of a number,
// bus bits against a blank before the bracket, nested comments that still
// count lines, the keyword-case and name-case settings, reserved words, and
// the two inputs that end a read (the end inside a comment, a token too long).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "svr.h"
#include "svr_state.h"

namespace {

enum { kDstring = 1001, kInteger, kString, kName, kNull };
const SvrKeyword kTable[] = {{"NAME", kName}, {"NULL", kNull}};

union Slot {
  const char *s;
  int i;
};

struct Scanned {
  std::vector<std::string> tokens;  // "D:text", "I:12", "S:text", "K:code" or the character
  int lines = 0, failed = 0;
  std::string echoed;
};

Scanned scan(const std::string &text, int key_case = 0, int str_case = 0) {
  key_caseG = key_case, str_caseG = str_case;
  FILE *f = tmpfile();
  fwrite(text.data(), 1, text.size(), f);
  rewind(f);
  Slot slot{};
  init_svr_lex(f, "t.sdl", kTable, 2, &slot);
  fclose(f);
  svr_lex_tokens(kDstring, kInteger, kString);
  Scanned out;
  fflush(stdout);
  testing::internal::CaptureStdout();
  for (int t; (t = SDL_yylex());) {
    if (t == kDstring) out.tokens.push_back("D:" + std::string(slot.s));
    else if (t == kString) out.tokens.push_back("S:" + std::string(slot.s));
    else if (t == kInteger) out.tokens.push_back("I:" + std::to_string(slot.i));
    else if (t > 255) out.tokens.push_back("K:" + std::to_string(t));
    else out.tokens.push_back(std::string(1, char(t)));
  }
  out.echoed = testing::internal::GetCapturedStdout();
  out.lines = sdl_line();
  out.failed = svr_lex_failed();
  svr_lex_end();
  key_caseG = str_caseG = 0;
  return out;
}

using V = std::vector<std::string>;

TEST(SvrScan, TokensOfTheTraps) {
  struct Case {
    std::string text;
    int key_case, str_case;
    V tokens;
    std::string echoed;
  } cases[] = {
      {"\"a b#_$/<>9\"", 0, 0, {"D:\"a b#_$/<>9\""}, ""},
      {"\"x,y\"", 0, 0, {"S:x", ",", "S:y"}, "\"\""},
      {"\"a.b\tc\"", 0, 0, {"S:a", ".", "S:b", "S:c"}, "\"\""},
      {"-12", 0, 0, {"-", "I:12"}, ""},
      {"A[3]", 0, 0, {"S:A[3]"}, ""},
      {"A [3]", 0, 0, {"S:A", "[", "I:3", "]"}, ""},
      {"12ab 12", 0, 0, {"S:12ab", "I:12"}, ""},
      {"# #a", 0, 0, {"#", "S:#a"}, ""},
      {"(* one (* two *) three *) B", 0, 0, {"S:B"}, ""},
      {"a?`~'b", 0, 0, {"S:a", "S:b"}, "?`~'"},
      // Keywords: setting 0 byte for byte, 1 any case, 2 lowers (so none
      // matches), 3 uppers; names folded by their own setting.
      {"NAME name", 0, 0, {"K:1004", "S:name"}, ""},
      {"NAME name", 1, 0, {"K:1004", "K:1004"}, ""},
      {"NAME name", 2, 0, {"S:NAME", "S:name"}, ""},
      {"NAME name", 3, 0, {"K:1004", "K:1004"}, ""},
      {"Abc \"Q r\"", 0, 2, {"S:abc", "D:\"q r\""}, ""},
      {"Abc", 0, 3, {"S:ABC"}, ""},
      // A reserved word is never a name.
      {"NULL", 0, 0, {"K:1005"}, ""},
      {"NULL[1]", 0, 0, {"S:NULL[1]"}, ""},
  };
  for (const Case &c : cases) {
    Scanned s = scan(c.text, c.key_case, c.str_case);
    EXPECT_EQ(s.tokens, c.tokens) << c.text;
    EXPECT_EQ(s.echoed, c.echoed) << c.text;
    EXPECT_EQ(s.failed, 0) << c.text;
  }
}

TEST(SvrScan, LinesCommentsAndFailedReads) {
  Scanned s = scan("a\n(* x\n (* y *)\n *)\nb\n");
  EXPECT_EQ(s.tokens, (V{"S:a", "S:b"}));
  EXPECT_EQ(s.lines, 6);
  // The end inside a comment and a token of 16384 characters end the read.
  EXPECT_EQ(scan("a (* open (* *)").failed, 1);
  EXPECT_EQ(scan(std::string(16384, 'x')).failed, 1);
  EXPECT_EQ(scan(std::string(16383, 'x')).failed, 0);
  // The next file starts outside any comment.
  EXPECT_EQ(scan("c").tokens, (V{"S:c"}));
}

}  // namespace
