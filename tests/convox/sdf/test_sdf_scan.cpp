// The SDF scanner on texts (the longest token, the earlier class between
// equal lengths), the value texts and the time-scale parser.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sdf.h"
#include "sdf_parse.h"
#include "sdf_read.h"
#include "sdf_state.h"

namespace {

// One scanner result in comparable form. Both fields take part in equality, so a right code with a
// wrong text still fails a case.
struct Token {
  int code;
  std::string text;  // the value, "" for a token without one
  bool operator==(const Token &o) const { return code == o.code && text == o.text; }
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Token; without it a mismatch would print as raw bytes.
void PrintTo(const Token &t, std::ostream *os) { *os << "{" << t.code << ", \"" << t.text << "\"}"; }

// Drives the scanner until it returns code 0, which ends the loop and is not stored. Each text is
// copied into a std::string before the next call, and a null text becomes "", so the two cannot be
// told apart here. The line counter is global state and is set back to 1 first; the line-count
// test relies on that start.
std::vector<Token> scan(const std::string &text) {
  sdf_stateG.line = 1;
  sdf_scan_start(text);
  std::vector<Token> tokens;
  for (int code; (code = SDF_yylex()) != 0;) tokens.push_back({code, SDF_yylval.text ? SDF_yylval.text : ""});
  return tokens;
}

// A single-character token has the character's own code; the cast keeps that code from going
// negative where char is signed.
Token ch(char c) { return {static_cast<unsigned char>(c), ""}; }
Token id(const char *t) { return {IDENTIFIER, t}; }

TEST(SdfScanner, TokensOfTheCases) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<Token> tokens;
  };
  // "1ns" fits both a time-scale value and a name at the same length, and the time-scale class
  // wins; "5ns" fits only a name. Likewise "-12" is one number because it is longer than the
  // operator "-". Integers come back normalised ("007" gives "7"), while reals keep their
  // spelling.
  const Case cases[] = {
      {"time-scale values", "1ns 10ps 100.0us", {{TSVALUE, "1ns"}, {TSVALUE, "10ps"}, {TSVALUE, "100.0us"}}},
      {"a blank before the unit", "1 ns", {{DNUMBER, "1"}, id("ns")}},
      {"other numbers before a unit are names", "5ns 1fs", {id("5ns"), id("1fs")}},
      {"integers in base 10", "007 -12", {{DNUMBER, "7"}, {DNUMBER, "-12"}}},
      {"reals", ".5 -0.094 2.5e-3", {{RNUMBER, ".5"}, {RNUMBER, "-0.094"}, {RNUMBER, "2.5e-3"}}},
      {"an exponent without a fraction, a trailing point", "1e5 1.", {id("1e5"), id("1.")}},
      {"hierarchy characters alone", ". /", {{HCHAR, "."}, {HCHAR, "/"}}},
      {"paths and indices inside a name", "top/u1/a[3] a.b,c?", {id("top/u1/a[3]"), id("a.b,c?")}},
      {"scalar constants", "1'b0 'B1x_", {{SCALAR_CONSTANT, "1'b0"}, {SCALAR_CONSTANT, "'B1x_"}}},
      {"operators", "== && != ^~ ===", {{BINARY_OPERATOR, "=="}, {BINARY_OPERATOR, "&&"}, {BINARY_OPERATOR, "!="},
                                        {BINARY_OPERATOR, "^~"}, {BINARY_OPERATOR, "==="}}},
      {"single characters", "( ) * : & | [ ]", {ch('('), ch(')'), ch('*'), ch(':'), ch('&'), ch('|'), ch('['), ch(']')}},
      {"unary operators", "+ ~ -", {{UNARY_OPERATOR, "+"}, {UNARY_OPERATOR, "~"}, {UNARY_OPERATOR, "-"}}},
      {"a lone = is passed over", "a = b", {id("a"), id("b")}},
      {"quoted strings keep their quotes", "\"a (b)\" \"x\"y", {{QSTRING, "\"a (b)\""}, {QSTRING, "\"x\"y"}}},
      {"keywords are upper case only", "IOPATH iopath Cell", {{IOPATH, ""}, id("iopath"), id("Cell")}},
      {"a backslash takes any printable character", "ctrl\\.state\\.out\\[0\\]\\$_DFF_P_/CLK",
       {id("ctrl\\.state\\.out\\[0\\]\\$_DFF_P_/CLK")}},
      {"a backslash before a blank is a character of its own", "a\\ b", {id("a"), ch('\\'), id("b")}},
      {"a carriage return ending a line is a blank", "a\r\nb\rc", {id("a"), id("b\rc")}},
      {"comments", "# line\nx // rest\ny /* a\n b */ z a#b", {id("x"), id("y"), id("z"), id("a#b")}},
      {"a token over 200 characters is dropped", std::string(201, 'n') + " k", {id("k")}},
  };
  for (const Case &c : cases) EXPECT_EQ(scan(c.text), c.tokens) << c.name;
}

TEST(SdfScanner, CountsTheLinesOutsideQuotedStrings) {
  scan("a\n/* x\ny */\r\n\"q\nq\"\nb");
  EXPECT_EQ(sdf_line(), 5);
}

TEST(SdfValues, TextsOfNumbersAndTriples) {
  struct Case {
    const char *number;
    int decimals;
    const char *text;
  };
  // Texts already in the printed form stand as they are; the others are
  // printed, past 15 digits as the double read gives them.
  const Case cases[] = {{"1.005", 2, "1.00"},  // a lone timing-check real
                        {"1.0005", 3, "1.000"},
                        {"0.123", 3, "0.123"},
                        {"-0.000", 3, "-0.000"},
                        {"00.500", 3, "0.500"},
                        {".5", 3, "0.500"},
                        {"2.5e-3", 3, "0.003"},
                        {"12345678901234.567", 3, "12345678901234.566"}};
  // Printing rounds the binary value: 1.005 is stored slightly below itself, hence "1.00", and
  // near 12345678901234.567 doubles lie about 0.002 apart, hence ".566".
  for (const Case &c : cases) EXPECT_STREQ(sdf_real_text(c.number, c.decimals), c.text) << c.number;
  EXPECT_STREQ(sdf_triple("1", "2", "3"), "1:2:3");
  EXPECT_STREQ(sdf_join({"1:1:1", "SDF_NOVALUE"}), "1:1:1 SDF_NOVALUE");
}

TEST(SdfValues, TimeScales) {
  struct Case {
    const char *text;
    // A negative value marks a text that must be refused with -1.
    double seconds;
  };
  const Case cases[] = {{"1ns", 1e-9}, {"1n", 1e-9}, {"100ps", 1e-10}, {"10us", 1e-5}, {"x2.5n", 2.5e-9},
                        {"1 ns", -1},  {"1", -1},    {"1fs", -1},      {"ns", -1}};
  for (const Case &c : cases) {
    double got = calc_time_scale(c.text);
    // The refusal value is compared exactly; real scales get a relative tolerance, 1e-21 for 1e-9,
    // since a product such as 100 times 1e-12 need not equal the literal bit for bit.
    if (c.seconds < 0)
      EXPECT_EQ(got, -1) << c.text;
    else
      EXPECT_NEAR(got, c.seconds, c.seconds * 1e-12) << c.text;
  }
}

}  // namespace
