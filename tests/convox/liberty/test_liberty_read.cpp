// The library timing reader without the program: its scanner and keyword
// table on texts, and its default actions on the models of a LEF library
// (INV with pins A and Z, IOPAD with pin P): units, template and table
// scaling, the kinds of check tables, scalar tables, function texts, the
// scanner's faults and the reads before any model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "def_fresh.h"
#include "liberty.h"
#include "liberty_keywords.h"
#include "liberty_parse.h"
#include "liberty_read.h"
#include "physical.h"
#include "sdf.h"
#include "structure.h"
#include "testsupport.h"

namespace {

struct Token {
  int code;
  std::string text;
  bool operator==(const Token &o) const { return code == o.code && text == o.text; }
};
void PrintTo(const Token &t, std::ostream *os) { *os << "{" << t.code << ", \"" << t.text << "\"}"; }

std::vector<Token> scan(const std::string &text) {
  FILE *fp = tmpfile();
  fputs(text.c_str(), fp);
  rewind(fp);
  init_synopsys_lex(fp);
  std::vector<Token> tokens;
  for (int code; (code = SYNOPSYS_yylex()) > 0;) {
    std::string value;
    if (code == STRING || code == QSTRING) value = SYNOPSYS_yylval.text;
    else if (code == RNUMBER) value = std::to_string(SYNOPSYS_yylval.real);
    else if (code == DNUMBER) value = std::to_string(SYNOPSYS_yylval.integer);
    tokens.push_back({code, value});
  }
  synopsys_lex_end();
  fclose(fp);
  return tokens;
}

Token ch(char c) { return {static_cast<unsigned char>(c), ""}; }
Token word(const char *t) { return {STRING, t}; }
Token quoted(const char *t) { return {QSTRING, t}; }
Token key(int code) { return {code, ""}; }

TEST(LibertyScanner, TokensOfTheCases) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<Token> tokens;
  };
  const Case cases[] = {
      {"a # at the start of a line begins a comment", "# note\ncell", {key(CELL)}},
      {"a # elsewhere is a character", "a #", {word("a"), ch('#')}},
      {"a word may hold # after its first character", "a#b", {word("a#b")}},
      {"an exponent without a point is a word", "1e5", {word("1e5")}},
      {"a minus, a point and digits make a real", "-.5", {{RNUMBER, std::to_string(-0.5)}}},
      {"a plus before an integer is skipped", "+12", {{DNUMBER, "12"}}},
      {"block and line comments", "/* a\n b */ area // rest\n bus", {key(AREA), key(BUS)}},
      {"capitals are plain words but TRUE and FALSE", "AREA TRUE FALSE true", {word("AREA"), key(TRUE_bool),
                                                                              key(FALSE_bool), key(TRUE_bool)}},
      {"quoted texts lose line ends and escapes", "\"a\\\nb\" \"x\\ty\"", {quoted("ab"), quoted("xy")}},
      {"a blank stays inside a quoted text", "\"a b\"", {quoted("a b")}},
      {"single characters", "( ) { } : ; ,", {ch('('), ch(')'), ch('{'), ch('}'), ch(':'), ch(';'), ch(',')}},
  };
  for (const Case &c : cases) EXPECT_EQ(scan(c.text), c.tokens) << c.name;
}

TEST(LibertyScanner, KeywordTableOrderAndTokens) {
  // 504 words for 502 tokens, numbered 264 to 765 in table order.
  ASSERT_EQ(synopsys_keyword_countG, 504);
  EXPECT_STREQ(synopsys_keywordsG[0].word, "address");
  EXPECT_EQ(synopsys_keywordsG[0].token, 264);
  EXPECT_EQ(synopsys_keywordsG[synopsys_keyword_countG - 1].token, 765);
  int previous = 263, shared = 0;
  for (int i = 0; i < synopsys_keyword_countG; ++i) {
    const int t = synopsys_keywordsG[i].token;
    if (t == previous) ++shared;
    else EXPECT_EQ(t, previous + 1) << synopsys_keywordsG[i].word;
    previous = t;
  }
  EXPECT_EQ(shared, 2);
}

// ---------------------------------------------------------------- actions

class LibertyRead : public ::testing::Test {
 protected:
  void SetUp() override {
    bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | BMODE_QUIET;
    def_fresh_design();
    lef_fresh_technology();
    ztest::captured([] { read_lef(TEST_DATA_DIR "/def/cells.lef"); });
  }
  void TearDown() override { release_design(); }
  // Reads the text as a library file: the messages, the result in result_.
  std::string read(const std::string &text) {
    const std::string path = dir_.file("x.lib");
    std::ofstream(path) << text;
    return ztest::captured([&] { result_ = synopsys_parse(path.c_str()); });
  }
  static YMPIN *pin(const char *model, const char *name) {
    for (YMPIN *p = Ystructure_model_find(model)->pins; p; p = p->next)
      if (!strcmp(p->name, name)) return p;
    return nullptr;
  }
  ztest::TempDir dir_;
  int result_ = -2;
};

const char kTemplates[] =
    "  lu_table_template (t2) { variable_1 : input_net_transition; variable_2 : total_output_net_capacitance;\n"
    "    index_1 (\"1, 2\"); index_2 (\"1, 2\"); }\n"
    "  lu_table_template (len) { variable_1 : output_net_length; variable_2 : output_net_pin_cap;\n"
    "    index_1 (\"1, 2\"); index_2 (\"1, 2\"); }\n";

std::string library(const std::string &time, const std::string &cap, const std::string &body) {
  return "library (x) {\n  time_unit : \"" + time + "\";\n  capacitive_load_unit (" + cap + ");\n" + kTemplates +
         "  cell (INV) {\n    pin (A) { direction : input; capacitance : 2; }\n    pin (Z) { direction : output;\n" +
         body + "    }\n  }\n}\n";
}

const char kArc[] =
    "      timing () { related_pin : \"A\"; timing_sense : positive_unate;\n"
    "        cell_rise (t2) { values (\"1, 2\", \"3, 4\"); }\n"
    "        cell_fall (t2) { values (\"1, 2\", \"3, 4\"); }\n"
    "        rise_transition (t2) { index_1 (\"5, 6\"); values (\"1, 2\", \"3, 4\"); } }\n";

TEST_F(LibertyRead, UnitsScaleTablesIndicesAndCapacitances) {
  struct Case {
    const char *time, *cap;
    double seconds, farads;
  };
  const Case cases[] = {{"1ns", "1, pf", 1e-9, 1e-12},  {"100ps", "1, ff", 1e-10, 1e-15},
                        {"1us", "10, pf", 1e-6, 1e-11}, {"1.5ns", "1, ff", 1.5e-9, 1e-15}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.time);
    SetUp();
    EXPECT_EQ(read(library(c.time, c.cap, kArc)), "");
    EXPECT_EQ(result_, 0);
    YPORT *port = pin("INV", "A")->ports;
    ASSERT_TRUE(port);
    EXPECT_NEAR(port->cap, 2 * c.farads, 2 * c.farads * 1e-6);
    const YDELAY *arc = pin("INV", "A")->delays;
    ASSERT_TRUE(arc && arc->table[0] && arc->table[2]);
    // Delays by the time unit, transitions by time over capacitance, both
    // kept to four digits; indices by their variables.
    EXPECT_NEAR(arc->table[0]->matrix->v[2][1], 3 * c.seconds, 3 * c.seconds * 1e-6);
    EXPECT_NEAR(arc->table[2]->matrix->v[1][2], 2 * c.seconds / c.farads, 2 * c.seconds / c.farads * 1e-6);
    EXPECT_NEAR(arc->table[2]->index1[1], 5 * c.seconds / c.farads, 5 * c.seconds / c.farads * 1e-6);
    EXPECT_NEAR(arc->table[0]->index2[2], 2 * c.farads, 2 * c.farads * 1e-6);
    // A template's indices: length 1.0, pin capacitance by the capacitance unit.
    auto *len = static_cast<YLUTEMPLATE *>(Yhash_find(Ystructure_lu_table(), "len"));
    ASSERT_TRUE(len);
    EXPECT_FLOAT_EQ(len->index1[2], 2);
    EXPECT_NEAR(len->index2[2], 2 * c.farads, 2 * c.farads * 1e-6);
    TearDown();
  }
  SetUp();
  EXPECT_NE(read(library("1s", "1, pf", "")).find("Invalid time scale on line:2"), std::string::npos);
}

TEST_F(LibertyRead, CheckKindsScalarTablesAndNegativeArcs) {
  struct Case {
    const char *type;
    int rise_kind, fall_kind;  // of the rise and the fall constraint table
    int slot;                  // the rise table's slot; the fall table's is the next
    float YDELAY::*scalar;     // where the fall table's single value goes
  };
  const Case cases[] = {{"hold_falling", 6, 8, 1, &YDELAY::fall},
                        {"hold_rising", 5, 7, 1, &YDELAY::fall},
                        {"setup_falling", 10, 12, 3, &YDELAY::fallvar},
                        {"setup_rising", 9, 11, 3, &YDELAY::fallvar}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    SetUp();
    read(library("1ns", "1, pf",
                 std::string("      timing () { related_pin : \"A\"; timing_type : ") + c.type +
                     ";\n        rise_constraint (t2) { values (\"1, 2\", \"3, 4\"); }\n"
                     "        fall_constraint (scalar) { values (\"0.5\"); } }\n"));
    EXPECT_EQ(result_, 0);
    const YDELAY *arc = pin("INV", "A")->delays;
    ASSERT_TRUE(arc);
    EXPECT_EQ(Ystructure_delay_slot_kind(arc, c.slot), c.rise_kind);
    EXPECT_TRUE(arc->table[c.slot - 1]);
    EXPECT_EQ(Ystructure_delay_slot_kind(arc, c.slot + 1), c.fall_kind);
    // A scalar table goes straight into the arc's value of its kind.
    EXPECT_FLOAT_EQ(arc->*c.scalar, 0.5e-9f);
    TearDown();
  }
  // Types the reader does not time build nothing and report nothing.
  for (const char *type : {"non_seq_hold_falling", "recovery_rising", "three_state_enable_rise"}) {
    SetUp();
    EXPECT_EQ(read(library("1ns", "1, pf",
                           std::string("      timing () { related_pin : \"A\"; timing_type : ") + type +
                               "; cell_rise (t2) { values (\"1, 2\", \"3, 4\"); } }\n")),
              "")
        << type;
    EXPECT_FALSE(pin("INV", "A")->delays) << type;
    TearDown();
  }
  // A negative arc keeps the output's rise where the database keeps an
  // input's fall: cell_rise in slot 2, rise_transition in slot 4.
  SetUp();
  read(library("1ns", "1, pf",
               "      timing () { related_pin : \"A\"; timing_sense : negative_unate;\n"
               "        cell_rise (t2) { values (\"1, 1\", \"1, 1\"); } cell_fall (t2) { values (\"2, 2\", \"2, 2\"); }\n"
               "        rise_transition (scalar) { values (\"3\"); } fall_transition (scalar) { values (\"4\"); } }\n"));
  const YDELAY *arc = pin("INV", "A")->delays;
  ASSERT_TRUE(arc && arc->table[0] && arc->table[1]);
  EXPECT_EQ(arc->unate, 2);
  EXPECT_FLOAT_EQ(arc->table[1]->matrix->v[1][1], 1e-9f);
  EXPECT_FLOAT_EQ(arc->table[0]->matrix->v[1][1], 2e-9f);
  EXPECT_FLOAT_EQ(arc->fallvar, 3e-9f / 1e-12f);
  EXPECT_FLOAT_EQ(arc->risevar, 4e-9f / 1e-12f);
}

TEST(LibertyFunctions, TextsKeepNamesAndNegations) {
  struct Case {
    const char *text, *stored;
  };
  // Operators spaced, "&" as "*", a blank after "!", a product between
  // operands side by side, a postfix complement as a prefix "!".
  const Case cases[] = {{"!(!A_N*B)", "! (! A_N * B)"}, {"(A B)'", "!(A * B)"},  {"A'", "!A"},
                        {"D[0] & EN", "D[0] * EN"},     {"A+B C", "A + B * C"}, {"(A^B)", "(A ^ B)"},
                        {"a.b | IN1", "a.b | IN1"}};
  for (const Case &c : cases) {
    char *stored = syn_function_text(c.text);
    EXPECT_STREQ(stored, c.stored) << c.text;
    Ymalloc_free(stored);
  }
}

TEST_F(LibertyRead, ScannerFaultsEndTheReadWithFileAndLine) {
  // The end inside a comment, and a word past the scanner's limit: the read
  // fails with the file and the line, and the process goes on.
  EXPECT_NE(read("library (x) {\n/* open\n").find("incomplete comment"), std::string::npos);
  EXPECT_EQ(result_, 1);
  const std::string messages = read("library (x) {\n\n  " + std::string(9000, 'w') + " : 1;\n}\n");
  EXPECT_EQ(result_, 1);
  EXPECT_NE(messages.find("token too large"), std::string::npos) << messages;
  EXPECT_NE(messages.find("line 3"), std::string::npos) << messages;
  EXPECT_NE(messages.find("x.lib"), std::string::npos) << messages;
  // The next read starts clean.
  EXPECT_EQ(read(library("1ns", "1, pf", kArc)), "");
  EXPECT_EQ(result_, 0);
}

TEST_F(LibertyRead, LongRowsAndUnitsReadWhole) {
  // A 20x20 table whose rows exceed 1023 characters, and a 100-character unit.
  std::string idx, rows;
  for (int i = 1; i <= 20; ++i) idx += (i > 1 ? ", " : "") + std::to_string(i);
  for (int r = 1; r <= 20; ++r) {
    std::string row;
    for (int c = 1; c <= 20; ++c) row += (c > 1 ? ",          " : "") + std::to_string(r * 1000 + c) + "." + std::string(40, '0');
    ASSERT_GT(row.size(), 1023u);
    rows += (r > 1 ? ", \"" : "\"") + row + "\"";
  }
  const std::string unit = "1." + std::string(96, '0') + "ns";
  ASSERT_EQ(unit.size(), 100u);
  const std::string text = "library (x) {\n  time_unit : \"" + unit + "\";\n  capacitive_load_unit (1, pf);\n"
                           "  lu_table_template (t20) { variable_1 : input_net_transition;\n"
                           "    variable_2 : total_output_net_capacitance; index_1 (\"" + idx + "\");\n"
                           "    index_2 (\"" + idx + "\"); }\n  cell (INV) { pin (Z) { direction : output;\n"
                           "    timing () { related_pin : \"A\"; cell_rise (t20) { values (" + rows + "); }\n"
                           "      cell_fall (t20) { values (" + rows + "); } } } }\n}\n";
  EXPECT_EQ(read(text), "");
  EXPECT_EQ(result_, 0);
  const YDELAY *arc = pin("INV", "A")->delays;
  ASSERT_TRUE(arc && arc->table[0]);
  ASSERT_EQ(arc->table[0]->matrix->rows, 20);
  ASSERT_EQ(arc->table[0]->matrix->cols, 20);
  EXPECT_NEAR(arc->table[0]->matrix->v[20][20], 20020e-9, 20020e-9 * 1e-3);
  EXPECT_NEAR(calc_time_scale(unit.c_str()), 1e-9, 1e-21);
}

TEST(LibertyNoModels, ThreeLinesOnceAndSuccess) {
  Ystructure_free_models();
  const std::string path = std::string(testing::TempDir()) + "/nomodels.lib";
  std::ofstream(path) << "library (x) { cell (A) { area : 1; } cell (B) { area : 2; } }\n";
  int result = -2;
  const std::string messages = ztest::captured([&] { result = synopsys_parse(path.c_str()); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(messages,
            "ERROR[syn_init_model]:No model information found.\n"
            "You must read in the physical description of the models before reading synopsys description.\n\n");
}

TEST_F(LibertyRead, CornersKeepTheirOwnArcs) {
  EXPECT_EQ(sdf_time_data_exists(-1), 0);
  sdf_time_mode(-1, 1);
  read(library("1ns", "1, pf", kArc));
  sdf_time_mode(-1, 0);
  EXPECT_EQ(sdf_time_data_exists(-1), 1);
  EXPECT_EQ(sdf_time_data_exists(0), 0);
  EXPECT_FALSE(pin("INV", "A")->delays);
  sdf_time_mode(1, 1);
  read(library("1ns", "1, pf", kArc));
  sdf_time_mode(1, 0);
  EXPECT_EQ(sdf_time_data_exists(1), 1);
  sdf_time_mode(-1, 1);  // the fast arcs are freed, the current ones stored
  EXPECT_EQ(sdf_time_data_exists(-1), 0);
}

}  // namespace

TEST_F(LibertyRead, EmptyValueListsAreReportedNotRead) {
  // A scalar table and an index with nothing in their quotes.
  const std::string messages =
      read(library("1ns", "1, pf",
                   "      timing () { related_pin : \"A\";\n"
                   "        cell_rise (scalar) { values (\"\"); }\n"
                   "        rise_transition (t2) { index_1 (\"\"); values (\"\", \"\"); } }\n"));
  EXPECT_NE(messages.find("Unexpected number of arguments"), std::string::npos) << messages;
}
