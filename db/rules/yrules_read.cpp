// The RULES section reader: its reserved words, its token source and the
// parse of one section into the rule store.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "native.h"
#include "ylex.h"
#include "ymessage.h"
#include "yrules_parse.h"
#include "yrules_read.h"
#include "yscale.h"

extern int RULES_yydebug;
extern int RULES_yychar;

namespace {

constexpr int kOn = YLEX_RESERVED_TOKEN;

// Sorted by strcmp of the word.
YRESERVED reservedS[] = {
    {"%INCLUDE", INCLUDE, kOn},
    {"%include", INCLUDE, kOn},
    {"(", LEFT_PAREN, kOn},
    {")", RIGHT_PAREN, kOn},
    {"ALLOW_ALL_ANGLES", ALLOW_ALL_ANGLES, kOn},
    {"ALLOW_DIAGONALS", ALLOW_DIAGONALS, kOn},
    {"ALLOW_LARGE", ALLOW_LARGE, kOn},
    {"ANTENNAAREARATIO", ANTENNAAREARATIO, kOn},
    {"ANTENNACUMAREARATIO", ANTENNACUMAREARATIO, kOn},
    {"COLOR", COLOR, kOn},
    {"DEFAULT", DEFAULT, kOn},
    {"EDGE", EDGE, kOn},
    {"EDGE_CAPACITANCE", EDGE_CAPACITANCE, kOn},
    {"ENDRULES", ENDRULES, kOn},
    {"END_ORDER", END_ORDER, kOn},
    {"END_VIARULE", END_VIARULE, kOn},
    {"FIXEDPOINT", FIXEDPOINT, kOn},
    {"FLOAT", FLOAT, kOn},
    {"FORBIDDEN_ZONES", FORBIDDEN_ZONES, kOn},
    {"GDS2", GDS2, kOn},
    {"GENERATE", GENERATE, kOn},
    {"GEOMETRY", GEOMETRY, kOn},
    {"HORIZONTAL", HORIZONTAL, kOn},
    {"INTEGER", INTEGER, kOn},
    {"LAYER", LAYER, kOn},
    {"LAYER_ORDER", LAYER_ORDER, kOn},
    {"LENGTHTHRESHOLD", LENGTHTHRESHOLD, kOn},
    {"MANUFACTURING_GRID", MANUFACTURING_GRID, kOn},
    {"METALOVERHANG", METALOVERHANG, kOn},
    {"MINAREA", MINAREA, kOn},
    {"MINENCLOSEDAREA", MINENCLOSEDAREA, kOn},
    {"MINJOG", MINJOG, kOn},
    {"OFFSET", OFFSET, kOn},
    {"OVERHANG", OVERHANG, kOn},
    {"PARALLELRUNLENGTH", PARALLELRUNLENGTH, kOn},
    {"PATTERN", PATTERN, kOn},
    {"PITCH", PITCH, kOn},
    {"PSEUDO", PSEUDO, kOn},
    {"RANGE", RANGE, kOn},
    {"RECT", RECT, kOn},
    {"RESISTANCE", RESISTANCE, kOn},
    {"RULES", RULES, kOn},
    {"SAMENET", SAMENET, kOn},
    {"SCALE", SCALE, kOn},
    {"SPACING", SPACING, kOn},
    {"SPACINGTABLE", SPACINGTABLE, kOn},
    {"STACK", STACK, kOn},
    {"STIPPLE", STIPPLE, kOn},
    {"STRING", STRING, kOn},
    {"THICKNESS", THICKNESS, kOn},
    {"TIME", TIME, kOn},
    {"TOPOFSTACKONLY", TOPOFSTACKONLY, kOn},
    {"VERTICAL", VERTICAL, kOn},
    {"VIA", VIA, kOn},
    {"VIARULE", VIARULE, kOn},
    {"VIA_OBS_ARE_WIRES", VIA_OBS_ARE_WIRES, kOn},
    {"WIDTH", WIDTH, kOn},
    {"WIRE_EXTENSION", WIRE_EXTENSION, kOn},
    {"allow_large", ALLOW_LARGE, kOn},
    {"color", COLOR, kOn},
    {"end_order", END_ORDER, kOn},
    {"fixedpoint", FIXEDPOINT, kOn},
    {"gds2", GDS2, kOn},
    {"geometry", GEOMETRY, kOn},
    {"layer", LAYER, kOn},
    {"layer_order", LAYER_ORDER, kOn},
    {"manufacturing_grid", MANUFACTURING_GRID, kOn},
    {"offset", OFFSET, kOn},
    {"overhang", OVERHANG, kOn},
    {"pitch", PITCH, kOn},
    {"rect", RECT, kOn},
    {"samenet", SAMENET, kOn},
    {"scale", SCALE, kOn},
    {"spacing", SPACING, kOn},
    {"time", TIME, kOn},
    {"via", VIA, kOn},
    {"width", WIDTH, kOn},
};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];
static_assert(kReserved == 77, "the RULES section has 77 reserved words");

// Parentheses, double quotes, "#" lines, "/* */" comments, the string table
// and exact keyword comparison.
constexpr int kStyle = YLEX_PARENS | YLEX_DQUOTES | YLEX_HASH_LINES | YLEX_C_COMMENTS |
                       YLEX_STRINGTABLE | YLEX_LOOKUP_EXACT;

YLEXVALUE lex_valueS;

// The parse in progress.
YLEX *lexerS = nullptr;
YGRAMMAR_LINES linesS;
std::vector<char *> stringsS;        // strings the lexer made for this parse
std::deque<std::string> number_namesS;  // texts of numbers read as names

// The text of a number in a name position.  An integer keeps its own
// spelling, so that 010 and 8 stay two names; a fraction is printed "%f"
// (1.5 -> 1.500000) unless that would change its value, when it too keeps
// its spelling.
const char *number_name(int token, double value, const char *spelling) {
  if (token == INTEGER) return number_namesS.emplace_back(spelling).c_str();
  char printed[64];
  snprintf(printed, sizeof printed, "%f", value);
  if (strtod(printed, nullptr) != value) return number_namesS.emplace_back(spelling).c_str();
  return number_namesS.emplace_back(printed).c_str();
}

}  // namespace

int RULES_yylex(YLEX *lexer) {
  int token = Ylex_yylex(lexer);
  linesS.read(lexer->line_number);
  RulesValue &v = RULES_yylval;
  v = RulesValue{0.0, nullptr, nullptr};
  if (token == INTEGER || token == FLOAT) {
    v.num = token == INTEGER ? lex_valueS.integer : lex_valueS.number;
    v.text = number_name(token, v.num, yytext);
  } else if (token) {
    v.text = lex_valueS.text;  // a keyword's own word, or a string the lexer made
    if (token == STRING) stringsS.push_back(const_cast<char *>(lex_valueS.text));
  }
  return token;
}

int Yrules_line() {
  if (!lexerS) return 0;
  return linesS.current(RULES_yychar);
}

void Yrules_keywords(int on) {
  for (YRESERVED &entry : reservedS) entry.flags = on ? kOn : 0;
}

int RULES_yywrap() { return 1; }

void RULES_yyerror(YLEX *lexer, const char *text) {
  Ygrammar_report("readrules", lexer->filename, lexer->line_number, yytext, text);
}

YLEX *Yrules_read(void *input, const char *filename, int starting_line) {
  YLEX *lexer;
  YRESERVED *first = &reservedS[0], *last = &reservedS[kReserved - 1];
  if (!starting_line) {
    lexer = Ylex_init(input, YLEX_STREAM, filename, first, last, STRING, &lex_valueS, kStyle, nullptr);
  } else {
    lexer = Ylex_init(input, YLEX_REINIT, filename, first, last, STRING, &lex_valueS,
                      kStyle | YLEX_KEEP_LINE | YLEX_KEEP_WORD, nullptr);
    if (lexer) lexer->line_number = starting_line;
  }
  if (!lexer) return nullptr;

  // Keywords start on even when an earlier section stopped inside a statement.
  Yrules_keywords(1);
  lexerS = lexer;
  linesS.reset(lexer->line_number);
  Yrules_parse_delayedG = 0;
  Yrules_in_scaleG = 0;
  Yscale_line_func(Yrules_line, filename);
  RULES_yydebug = 0;
  int result = RULES_yyparse(lexer);
  Yscale_line_func(nullptr, nullptr);
  Yrules_keywords(1);
  lexerS = nullptr;

  lexer->error = result != 0;
  for (char *text : stringsS) Ylex_freefrom_stringtable(lexer, text);
  stringsS.clear();
  number_namesS.clear();
  if (!starting_line && Yrules_parse_delayedG) Ylex_rewind(lexer);
  return lexer;
}
