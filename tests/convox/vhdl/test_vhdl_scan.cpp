// The VHDL scanner's tokens as a table of cases: identifiers with single
// underscores, based literals with ':' for '#', the character literal ''',
// bit strings of any hex digit, skipped characters, a comment at the end of
// the input, and the reserved words of the 1987 standard in any case.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "vhdl_state.h"
// After the state header, which declares the grammar's value type.
#include "vhdl_parse.h"

namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

// Runs the whole scanner over a text and returns each token's code with its spelling. The scanner
// reads from a stdio stream, so the text goes through a temporary file. When lines is given, it
// receives the state's line count after the scan.
Tokens scan(const std::string &text, int *lines = nullptr) {
  FILE *f = tmpfile();
  fwrite(text.data(), 1, text.size(), f);
  // Writing leaves the position at the end of the file; without the rewind the scanner would find
  // no input.
  rewind(f);
  VhdlState state;
  // The input is set before vhdl_scan_start, and the state is a local that outlives vhdl_scan_end,
  // so its line count can still be read afterwards.
  VHDL_yyin = f;
  EXPECT_TRUE(vhdl_scan_start(&state));
  Tokens out;
  while (int t = VHDL_yylex()) out.emplace_back(t, VHDL_yytext);
  vhdl_scan_end();
  fclose(f);
  if (lines) *lines = state.line;
  return out;
}

// Both code and spelling are compared, so a reserved word must keep the case it was written in:
// BeGiN yields bEGIN with the text "BeGiN". The apostrophe depends on context: ''' is one
// character literal, while a'b gives three tokens.
TEST(VhdlScan, TokensOfTheTraps) {
  struct Case {
    const char *text;
    Tokens tokens;
  } cases[] = {
      {"a_b", {{Identifier, "a_b"}}},
      {"a__b", {{Identifier, "a"}, {Identifier, "b"}}},  // the underscores are skipped
      {"a_ _b", {{Identifier, "a"}, {Identifier, "b"}}},
      {"x1_2", {{Identifier, "x1_2"}}},
      {"16#FF#", {{AbstractLit, "16#FF#"}}},
      {"16:ff:", {{AbstractLit, "16:ff:"}}},
      {"2#1.1#E3", {{AbstractLit, "2#1.1#E3"}}},
      {"16#F:", {{AbstractLit, "16"}, {Identifier, "F"}, {Colon, ":"}}},  // the marks must agree; '#' is skipped
      {"1_000.5e-3", {{AbstractLit, "1_000.5e-3"}}},
      {"'''", {{CharacterLit, "'''"}}},
      {"a'b", {{Identifier, "a"}, {Apostrophe, "'"}, {Identifier, "b"}}},
      {"B\"F0\" o\"9a\" X\"1_2\"", {{BitStringLit, "B\"F0\""}, {BitStringLit, "o\"9a\""}, {BitStringLit, "X\"1_2\""}}},
      {"\"a\"\"b\" %c%", {{StringLit, "\"a\"\"b\""}, {StringLit, "%c%"}}},
      {"a $ @ [ b\r\n", {{Identifier, "a"}, {Identifier, "b"}}},
      {"x -- comment at the end", {{Identifier, "x"}}},
      {"<= => /= := ** <> ! |", {{LESym, "<="}, {Arrow, "=>"}, {NESym, "/="}, {VarAsgn, ":="}, {DoubleStar, "**"},
                                 {Box, "<>"}, {Bar, "!"}, {Bar, "|"}}},
      {"BeGiN fIlE NULL Abs", {{bEGIN, "BeGiN"}, {fILE, "fIlE"}, {nULL, "NULL"}, {aBS, "Abs"}}},
      {"std_logic xnor impure", {{Identifier, "std_logic"}, {Identifier, "xnor"}, {Identifier, "impure"}}},
  };
  for (const Case &c : cases) EXPECT_EQ(scan(c.text), c.tokens) << c.text;
  int lines = 0;
  scan("a\n-- one\n\nb", &lines);
  EXPECT_EQ(lines, 4);
}

// Checks each word twice: directly through vhdl_reserved, in lower and upper case, and then
// through the full scanner.
TEST(VhdlScan, TheReservedWordsOfTheStandard) {
  static const char *const kWords[] = {
      "abs",     "access",    "after",     "alias",    "all",       "and",       "architecture", "array",
      "assert",  "attribute", "begin",     "block",    "body",      "buffer",    "bus",          "case",
      "component", "configuration", "constant", "disconnect", "downto", "else", "elsif",       "end",
      "entity",  "exit",      "file",      "for",      "function",  "generate",  "generic",      "guarded",
      "if",      "in",        "inout",     "is",       "label",     "library",   "linkage",      "loop",
      "map",     "mod",       "nand",      "new",      "next",      "nor",       "not",          "null",
      "of",      "on",        "open",      "or",       "others",    "out",       "package",      "port",
      "procedure", "process", "range",     "record",   "register",  "rem",       "report",       "return",
      "select",  "severity",  "signal",    "subtype",  "then",      "to",        "transport",    "type",
      "units",   "until",     "use",       "variable", "wait",      "when",      "while",        "with",
      "xor"};
  // Catches a lost word at compile time, and also a missing comma, which would silently join two
  // neighbouring literals into one entry.
  static_assert(sizeof kWords / sizeof *kWords == 81);
  for (const char *w : kWords) {
    std::string upper(w);
    // The cast to unsigned char is there because toupper is undefined for negative values other
    // than EOF.
    for (char &ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    EXPECT_NE(vhdl_reserved(w), 0) << w;
    // Both spellings must give the same code, not merely a nonzero one.
    EXPECT_EQ(vhdl_reserved(upper), vhdl_reserved(w)) << w;
    Tokens t = scan(w);
    // An assertion rather than an expectation, because the next line indexes the first token and
    // must not run on an empty list.
    ASSERT_EQ(t.size(), 1u) << w;
    EXPECT_NE(t[0].first, Identifier) << w;
  }
  // Words of later standards are names.
  for (const char *w : {"xnor", "impure", "pure", "shared", "group", "literal", "postponed", "reject", "rol", "ror",
                        "sla", "sll", "sra", "srl", "unaffected", "inertial", "bit", "configurations"})
    EXPECT_EQ(vhdl_reserved(w), 0) << w;
}

}  // namespace
