// Shared between the RULES grammar and its reader; not for other callers.
#pragma once

struct YLEX;

// The value of a RULES symbol: a number (user or internal units, as the
// symbol says) and the text of a name; a pair of names uses both texts.
struct RulesValue {
  double num;
  const char *text;
  const char *text2;
};
#define YYSTYPE RulesValue
#define YYSTYPE_IS_DECLARED 1

// The grammar's token source and the value it hands over.
int RULES_yylex(YLEX *lexer);
extern RulesValue RULES_yylval;

// State of the parse in progress, set by the grammar.
extern int Yrules_parse_delayedG;  // the input began with a name: rules delayed
extern int Yrules_in_scaleG;       // inside a SCALE statement (for the error hint)
