// The Verilog scanner on texts: comments, directives and macros, escaped
// identifiers, numbers, operators and the symbols of a primitive's table,
// and the inputs it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "verilog_parse.h"
#include "verilog_store.h"
#include "ymessage.h"

namespace {

struct Token {
  int code;
  std::string text;  // the value, or "" for a token without one
  bool operator==(const Token &o) const { return code == o.code && text == o.text; }
};

void PrintTo(const Token &t, std::ostream *os) { *os << "{" << t.code << ", \"" << t.text << "\"}"; }

std::vector<Token> scan(const std::string &text) {
  verilog_scan_text(text, "case.v");
  std::vector<Token> tokens;
  const char *value = nullptr;
  for (int code; (code = verilog_scan(&value)) != 0;) tokens.push_back({code, value ? value : ""});
  verilog_scan_close();
  return tokens;
}

Token ch(char c) { return {static_cast<unsigned char>(c), ""}; }

struct Case {
  const char *name;
  const char *text;
  std::vector<Token> tokens;
};

TEST(VerilogScanner, TokensOfTheCases) {
  const Case cases[] = {
      {"a comment inside a comment is one comment", "/* a /* b */ c */ x", {{YYID, "x"}}},
      {"a star-slash after a closed comment", "/* a */ */", {ch('*'), ch('/')}},
      {"a line comment", "a // b c\nd", {{YYID, "a"}, {YYID, "d"}}},
      {"an attribute reads as a comment", "(* keep = 1 *) wire (*)", {{YYWIRE, "wire"}, ch('('), ch('*'), ch(')')}},
      {"ifdef skips both branches", "`ifdef X\na\n`else\nb\n`endif\nc", {{YYID, "c"}}},
      {"a macro's text is read in its place", "`define W 8\nx `W y", {{YYID, "x"}, {YYINUMBER, "8"}, {YYID, "y"}}},
      {"a macro naming a macro", "`define B 1\n`define A `B\n`A", {{YYINUMBER, "1"}}},
      {"an undefined macro is an identifier", "`nothing", {{YYID, "`nothing"}}},
      {"undef leaves the macro defined", "`define W 8\n`undef W\n`W", {{YYINUMBER, "8"}}},
      {"timescale is no token", "`timescale 1ns/1ps\nx", {{YYID, "x"}}},
      {"an escaped identifier runs to the blank", "\\a[3];/x  y", {{YYID, "\\a[3];/x"}, {YYID, "y"}}},
      {"keywords only in lower case", "module Module MODULE", {{YYMODULE, "module"}, {YYID, "Module"}, {YYID, "MODULE"}}},
      {"=< and <=", "=< <=", {{YYLEQ, "=<"}, {YYNBASSIGN, "<="}}},
      {"the longest operator wins", "&&& === !== ~^ ^~ -> *>",
       {{YYTAND, "&&&"}, {YYCASEEQUALITY, "==="}, {YYCASEINEQUALITY, "!=="}, {YYLOGXNOR, "~^"}, {YYLOGXNOR, "^~"},
        {YYRIGHTARROW, "->"}, {YYALLPATH, "*>"}}},
      {"a sized binary number with underscores and x digits", "8'b1x_0z", {{YYINUMBER, "8'b1x_0z"}}},
      {"a size, a blank and a based number", "8 'hff", {{YYINUMBER, "8"}, {YYINUMBER, "'hff"}}},
      {"a blank after the apostrophe", "8' hff", {{YYINUMBER, "8"}, ch('\''), {YYID, "hff"}}},
      {"a decimal based number ends before f", "4'd12f", {{YYINUMBER, "4'd12"}, {YYID, "f"}}},
      {"a signed base is not recognised", "4'sb1", {{YYINUMBER, "4"}, ch('\''), {YYID, "sb1"}}},
      {"reals have no exponent", "1.5 2e3", {{YYRNUMBER, "1.5"}, {YYINUMBER, "2"}, {YYID, "e3"}}},
      {"a string keeps its quotes", "\"a b\" x", {{YYSTRING, "\"a b\""}, {YYID, "x"}}},
      {"system tasks", "$setup $display", {{YYsysSETUP, "$setup"}, {YYsysID, "$display"}}},
      {"a form feed is a character", "\f", {ch('\f')}},
      {"the table's symbols", "table (01) 0 x : (??) ; endtable 0",
       {{YYTABLE, "table"}, ch('r'), ch('0'), ch('x'), ch(':'), ch('*'), ch(';'), {YYENDTABLE, "endtable"},
        {YYINUMBER, "0"}}},
  };
  for (const Case &c : cases) EXPECT_EQ(scan(c.text), c.tokens) << c.name;
}

TEST(VerilogScanner, LinesCountAsInTheFileThroughExpansions) {
  verilog_scan_text("`define W 8\n\na `W\nb\n", "case.v");
  const char *value;
  std::vector<int> lines;
  for (int code; (code = verilog_scan(&value)) != 0;)
    if (code == YYID) lines.push_back(verilog_line());
  verilog_scan_close();
  EXPECT_EQ(lines, (std::vector<int>{3, 4}));
}

// Each input ends the scan with an error (the read is abandoned), never a crash.
TEST(VerilogScanner, RefusedInputsEndTheScan) {
  Ymessage_mode(YMSGMODE_MUTE);
  const std::string inputs[] = {"/* never closed", "`ifdef A\nnever ended", "(* never closed", std::string(9000, 'x'),
                                "`define L `L x\n`L"};
  for (const std::string &text : inputs) {
    verilog_scan_text(text, "bad.v");
    const char *value;
    EXPECT_THROW(
        while (verilog_scan(&value)) {}, VerilogScanError)
        << text.substr(0, 20);
    verilog_scan_close();
  }
  Ymessage_mode(YMSGMODE_NORMAL);
}

}  // namespace
