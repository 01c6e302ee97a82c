// The circuit file reader: its reserved words, its token source and the
// read of one file into the instance and net builders.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "native.h"
#include "structure.h"
#include "yckt_parse.h"
#include "yfile.h"
#include "ylex.h"
#include "ymessage.h"
#include "ystructure_state.h"

extern int CKT_yydebug;
extern int CKT_yychar;
int CKT_yyparse(YLEX *lexer);

namespace {

constexpr int kOn = YLEX_RESERVED_TOKEN;
constexpr int kKeyword = YLEX_RESERVED_TOKEN | 0x4;

// Sorted by strcmp of the word.  The words are never switched off, so no
// name may spell one of them.
YRESERVED reservedS[] = {
    {"(", LEFT_PAREN, kOn},      {")", RIGHT_PAREN, kOn},   {"CIRCUIT", CIRCUIT, kKeyword},
    {"ENDCIRCUIT", ENDCIRCUIT, kKeyword}, {"FLOAT", FLOAT, kOn}, {"INSTANCE", INSTANCE, kKeyword},
    {"INTEGER", INTEGER, kOn},   {"STRING", STRING, kOn},   {"_ENDMODULE_", _ENDMODULE_, kOn},
    {"_ICASSIGN_", _ICASSIGN_, kOn}, {"_ICSYNTH_", _ICSYNTH_, kOn}, {"_INSTANCE_", _INSTANCE_, kOn},
    {"_MODULE_", _MODULE_, kOn}, {"_PIN_", _PIN_, kOn},
};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];
static_assert(kReserved == 14, "the circuit file has 14 reserved words");

// Blanks separate words; "#" lines and "/* */" comments; "(" and ")" split
// off; every string in the string table; exact keyword comparison.
constexpr int kStyle = YLEX_PARENS | YLEX_HASH_LINES | YLEX_C_COMMENTS | YLEX_STRINGTABLE | YLEX_LOOKUP_EXACT;

YLEXVALUE lex_valueS;
YLEX *lexerS = nullptr;
YGRAMMAR_LINES linesS;

// The text of a number read where a name stands.  An integer keeps its
// spelling, so that 010 and 8 stay two names; a fraction is printed "%f"
// unless that would change its value.  The copy lives in the string table.
const char *number_name(YLEX *lexer, int token, double value) {
  char printed[64];
  const char *text = yytext ? yytext : "";
  if (token == FLOAT) {
    snprintf(printed, sizeof printed, "%f", value);
    if (strtod(printed, nullptr) == value) text = printed;
  }
  char *copy = Ystructure_strdup(text);
  Ylex_addto_stringtable(lexer, copy);
  return copy;
}

}  // namespace

int CKT_yylex(YLEX *lexer) {
  int token = Ylex_yylex(lexer);
  linesS.read(lexer->line_number);
  if (token == INTEGER)
    CKT_yylval.s = number_name(lexer, token, lex_valueS.integer);
  else if (token == FLOAT)
    CKT_yylval.s = number_name(lexer, token, lex_valueS.number);
  else
    CKT_yylval.s = token ? lex_valueS.text : nullptr;
  return token;
}

int CKT_yywrap() { return 1; }

void CKT_yyerror(YLEX *lexer, const char *text) {
  Ygrammar_report("readckt", lexer->filename, lexer->line_number, yytext, text);
  Ystructure_abortG = 1;
}

int Yckt_line() {
  if (!lexerS) return 0;
  return linesS.current(CKT_yychar);
}

int Yckt_read(const char *file) {
  CKT_yydebug = 0;
  FILE *fp = Yfile_open(file, "Zr", YFILE_REPORT);
  if (!fp) return 1;
  YLEX *lexer = Ylex_init(fp, YLEX_STREAM, file, &reservedS[0], &reservedS[kReserved - 1], STRING, &lex_valueS,
                          kStyle, nullptr);
  if (!lexer) {
    Yfile_close(fp);
    return 1;
  }
  lexerS = lexer;
  linesS.reset(0);
  int result = CKT_yyparse(lexer);
  Ylex_end(lexer, 1 | 2);
  lexerS = nullptr;
  return result;
}
