// The block file reader: its reserved words, its token source and the read
// of one file into the row database.
#include <cstdio>

#include "rules.h"
#include "structure.h"
#include "yblk.h"
#include "yblk_parse.h"
#include "yfile.h"
#include "ygrammar.h"
#include "ylex.h"
#include "ymessage.h"

// Reads one block file by joining three parts: the general lexer set up with the word table below,
// the generated parser, and the row database that the grammar fills. Yblk_read opens the file and
// runs BLK_yyparse, which draws tokens through BLK_yylex; that function moves each value from
// lex_valueS into BLK_yylval and records its line. The lexer pointer, line record and value are
// file-wide, so only one block file can be read at a time.
extern int BLK_yydebug;
extern int BLK_yychar;
void Yblk_parse_reset();  // in the grammar: drops what one parse kept

namespace {

constexpr int kOn = YLEX_RESERVED_TOKEN;

// Sorted by strcmp of the word; all are reserved, so no name may spell one.
YRESERVED reservedS[] = {
    {"(", LEFT_PAREN, kOn},
    {")", RIGHT_PAREN, kOn},
    {"ABOVE_CENTER", ABOVE_CENTER, kOn},
    {"ABOVE_ROW", ABOVE_ROW, kOn},
    {"ALIGN_BOTTOM", ALIGN_BOTTOM, kOn},
    {"ALIGN_CENTER", ALIGN_CENTER, kOn},
    {"ALIGN_OFFSET", ALIGN_OFFSET, kOn},
    {"ALIGN_SUPPLY_PINS", ALIGN_SUPPLY, kOn},
    {"ALIGN_TOP", ALIGN_TOP, kOn},
    {"ALTCLASS", ALTCLASS, kOn},
    {"BELOW_CENTER", BELOW_CENTER, kOn},
    {"BELOW_ROW", BELOW_ROW, kOn},
    {"BY", BY, kOn},
    {"CAPACITY", CAPACITY, kOn},
    {"CHANNEL", CHANNEL, kOn},
    {"CLASS", CLASS, kOn},
    {"DO", DO, kOn},
    {"DOUBLE_HEIGHT", DOUBLE_HEIGHT, kOn},
    {"EXCEPT", EXCEPT, kOn},
    {"FLOAT", FLOAT, kOn},
    {"HALF_HEIGHT", HALF_HEIGHT, kOn},
    {"IGNORE_LENGTH", IGNORE_LENGTH, kOn},
    {"INTEGER", INTEGER, kOn},
    {"LAYER", LAYER, kOn},
    {"LEN_FIXED", LEN_FIXED, kOn},
    {"MASK", MASK, kOn},
    {"MIRROR", MIRROR, kOn},
    {"ORIENT", ORIENT, kOn},
    {"ROW", ROW, kOn},
    {"ROWS", ROWS, kOn},
    {"SITE", SITE, kOn},
    {"SITEDEF", SITEDEF, kOn},
    {"STEP", STEP, kOn},
    {"STRING", STRING, kOn},
    {"SUPPLY", SUPPLY, kOn},
    {"TRACKS", TRACKS, kOn},
    {"TYPE", TYPE, kOn},
    {"VERTICAL", VERTICAL, kOn},
    {"altclass", ALTCLASS, kOn},
    {"class", CLASS, kOn},
    {"except", EXCEPT, kOn},
    {"half_height", HALF_HEIGHT, kOn},
    {"mask", MASK, kOn},
    {"mirror", MIRROR, kOn},
    {"row", ROW, kOn},
};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];
// Keywords are compared exactly, so a lower-case spelling needs an entry of its own: "row" and
// "ROW" both give ROW, while "site" is not reserved.
static_assert(kReserved == 45, "the block file has 45 reserved words");

// Blanks separate words; "#" lines and "/* */" comments; every "(" and ")"
// a token of its own; strings in the string table; exact keyword comparison.
constexpr int kStyle = YLEX_PARENS | YLEX_PARENS_SPLIT | YLEX_HASH_LINES | YLEX_C_COMMENTS | YLEX_STRINGTABLE |
                       YLEX_LOOKUP_EXACT;

YLEXVALUE lex_valueS;
YLEX *lexerS = nullptr;
YGRAMMAR_LINES linesS;

}  // namespace

// Integers and floats both arrive in num, so the grammar tells them apart by token alone. At the
// end of input, token 0, text is set to null rather than left at the last word.
int BLK_yylex(YLEX *lexer) {
  int token = Ylex_yylex(lexer);
  linesS.read(lexer->line_number);
  if (token == INTEGER)
    BLK_yylval.num = lex_valueS.integer;
  else if (token == FLOAT)
    BLK_yylval.num = lex_valueS.number;
  else
    BLK_yylval.text = token ? lex_valueS.text : nullptr;
  return token;
}

int BLK_yywrap() { return 1; }

void BLK_yyerror(YLEX *lexer, const char *text) {
  Ygrammar_report("readblk", lexer->filename, lexer->line_number, yytext, text);
  Ystructure_abortG = 1;
}

int Yblk_line() {
  if (!lexerS) return 0;
  // The parser may already have read one token ahead, so its lookahead is passed along to choose
  // the line to report.
  return linesS.current(BLK_yychar);
}

int Yblk_read(const char *filename) {
  BLK_yydebug = 0;
  // Runs before the file is opened, so its effect remains even when the open fails and 1 is
  // returned.
  Yblk_init();
  Yscale_line_func(Yblk_line, filename);
  FILE *fp = Yfile_open(filename, "Zr", YFILE_REPORT);
  YLEX *lexer = fp ? Ylex_init(fp, YLEX_STREAM, filename, &reservedS[0], &reservedS[kReserved - 1], STRING,
                               &lex_valueS, kStyle, nullptr)
                   : nullptr;
  if (!lexer) {
    if (fp) Yfile_close(fp);
    Yscale_line_func(nullptr, nullptr);
    return 1;
  }
  lexerS = lexer;
  linesS.reset(0);
  // Folds every non-zero parser result into 1.
  int result = BLK_yyparse(lexer) ? 1 : 0;
  Ylex_end(lexer, 1 | 2);
  lexerS = nullptr;
  Yblk_parse_reset();
  // The line callback is removed on both ways out, so that later scaling messages do not name this
  // file.
  Yscale_line_func(nullptr, nullptr);
  return result;
}
