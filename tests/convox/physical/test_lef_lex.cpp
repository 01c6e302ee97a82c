// How the LEF reader cuts its text into tokens: keywords in any case, names
// in name mode, the glued ';', numbers only when the whole word converts,
// names of other characters, quoted texts, comments, &ALIAS and the swallowed
// HISTORY and BEGINEXT texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "physical.h"

namespace {

// The tokens of a text, each as its name, ":" and its value for names,
// quoted texts and numbers; name_count puts the lexer in name mode first.
std::string tokens(const char *text, int name_count = 0) {
  FILE *file = fmemopen(const_cast<char *>(text), strlen(text), "r");
  LefDefLexer *lexer = Ylef_lexer_create("t.lef", file);
  lexer->name_count = name_count;
  std::string out;
  for (int token; (token = LEF_yylex(lexer)) > 0;) {
    const char *name = lef_token_name(token);
    if (!name) name = "?";
    out += out.empty() ? "" : " ";
    out += name;
    if (!strcmp(name, "NUMBER")) {
      char value[64];
      snprintf(value, sizeof value, ":%g", lexer->value->number);
      out += value;
    } else if ((!strcmp(name, "STRING") || !strcmp(name, "QSTRING"))) {
      out += std::string(":") + lexer->value->text;
    }
  }
  ldlex_free(lexer);
  fclose(file);
  return out;
}

struct LexCase {
  const char *text;
  int name_count;
  const char *expected;
};

class LefLex : public ::testing::TestWithParam<LexCase> {};

TEST_P(LefLex, Tokens) { EXPECT_EQ(tokens(GetParam().text, GetParam().name_count), GetParam().expected) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    Rules, LefLex,
    ::testing::Values(
        // Keywords in any case; a miss is a name with its case kept.
        LexCase{"layer Macro END", 0, "LAYER MACRO END"},
        LexCase{"Metal1 buf", 0, "STRING:Metal1 STRING:buf"},
        // Name mode: the next word is a name even when it spells a keyword;
        // numbers and a lone ';' are still themselves.
        LexCase{"INPUT INPUT", 1, "STRING:INPUT INPUT"},
        LexCase{"12 MACRO", 1, "NUMBER:12 MACRO"},
        LexCase{"; MACRO", 5, "';' MACRO"},
        // A ';' glued to the front is split off; glued to the end it is part of the name.
        LexCase{";END", 0, "';' END"},
        LexCase{"metal1; RECT", 1, "STRING:metal1; RECT"},
        // Numbers only when the whole word converts.
        LexCase{"1e-3 .5 -2 2x", 0, "NUMBER:0.001 NUMBER:0.5 NUMBER:-2 STRING:2x"},
        // Words of other characters are names; only ';', '(' and ')' are punctuation.
        LexCase{"- _a ( )", 0, "STRING:- STRING:_a '(' ')'"},
        LexCase{"\"a b\" x", 0, "QSTRING:\"a b X"},
        LexCase{"A # comment END\nB", 0, "STRING:A STRING:B"},
        LexCase{"A#B", 0, "STRING:A#B"},
        // HISTORY swallows its text up to a ';' after white space; BEGINEXT up to ENDEXT.
        LexCase{"HISTORY a;b c ; VIA", 0, "HISTORY ';' VIA"},
        LexCase{"BEGINEXT \"x\" ; anything ENDEXT PIN", 0, "BEGINEXT PIN"},
        // An alias stands for its text wherever its name appears later.
        LexCase{"&ALIAS &w = WIDTH 0.5 &ENDALIAS\n&w ;", 0, "WIDTH NUMBER:0.5 ';'"},
        // An alias the file ends in ends the input (with a message), not the program.
        LexCase{"A &ALIAS &w = B\nC", 0, "STRING:A"}));

// The reserved words accepted by no statement are still keywords.
TEST(LefLexKeywords, ReservedWordsAreKeywords) {
  EXPECT_EQ(tokens("ANTENNAINPUTGATEAREA PATTERN ROWMAJOR"), "ANTENNAINPUTGATEAREA PATTERN ROWMAJOR");
}

}  // namespace
