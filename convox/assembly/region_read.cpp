// The region file reader: its keywords, its token source and the read of
// one file into the routing store.
#include <cstdio>

#include "assembly.h"
#include "region_parse.h"
#include "yfile.h"
#include "ygrammar.h"
#include "ylex.h"

int REGION_yyparse(YLEX *lexer);

namespace {

constexpr int kOn = YLEX_RESERVED_TOKEN;

// Compared exactly, so lower-case words are names.  The number tokens are
// the lexer's own: their words are names too.
YRESERVED reservedS[] = {
    {"(", LEFT_PAREN, kOn}, {")", RIGHT_PAREN, kOn}, {"FLOAT", FLOAT, 0},       {"FRAME", FRAME, kOn},
    {"GRID", GRID, kOn},    {"INTEGER", INTEGER, 0}, {"ORIGIN", ORIGIN, kOn}, {"ROUTING", ROUTING, kOn},
};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];

// Blanks separate words; "(" and ")" are tokens of their own; "/* */" comments.
constexpr int kStyle = YLEX_PARENS | YLEX_PARENS_SPLIT | YLEX_C_COMMENTS | YLEX_STRINGTABLE | YLEX_LOOKUP_EXACT;

YLEXVALUE lex_valueS;

}  // namespace

int REGION_yylex(YLEX *lexer) {
  int token = Ylex_yylex(lexer);
  if (token == INTEGER)
    REGION_yylval.num = lex_valueS.integer;
  else if (token == FLOAT)
    REGION_yylval.num = lex_valueS.number;
  else
    REGION_yylval.text = token ? lex_valueS.text : nullptr;
  return token;
}

void REGION_yyerror(YLEX *lexer, const char *text) {
  Ygrammar_report("read_region", lexer->filename, lexer->line_number, yytext, text, 1);
}

int read_region(const char *path) {
  FILE *fp = Yfile_open(path, "Zr", YFILE_REPORT);
  if (!fp) return -1;
  YLEX *lexer = Ylex_init(fp, YLEX_STREAM, path, &reservedS[0], &reservedS[kReserved - 1], STRING, &lex_valueS,
                          kStyle, nullptr);
  if (!lexer) {
    Yfile_close(fp);
    return 1;
  }
  int result = REGION_yyparse(lexer) ? 1 : 0;
  Ylex_end(lexer, 1 | 2);
  return result;
}
