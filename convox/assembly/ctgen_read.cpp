// The clock-tree specification reader: its keywords and the check of one
// file against the grammar.
#include <cstdio>

#include "assembly.h"
#include "ctgen_parse.h"
#include "yfile.h"
#include "ygrammar.h"
#include "ylex.h"
#include "ymessage.h"

int CTGEN_yyparse(YLEX *lexer);

namespace {

constexpr int kOn = YLEX_RESERVED_TOKEN;

// Compared exactly, so keywords written in capitals are names.
YRESERVED reservedS[] = {
    {"FLOAT", FLOAT, 0},
    {"INTEGER", INTEGER, 0},
    {"buffers", T_BUFFERS, kOn},
    {"define_cells", T_DEFINE_CELLS, kOn},
    {"falling", T_FALLING, kOn},
    {"inverters", T_INVERTERS, kOn},
    {"leaf_pins", T_LEAF_PINS, kOn},
    {"leaf_ports", T_LEAF_PORTS, kOn},
    {"max_delay", T_MAX_DELAY, kOn},
    {"max_skew", T_MAX_SKEW, kOn},
    {"max_transition", T_MAX_TRANSITION, kOn},
    {"min_delay", T_MIN_DELAY, kOn},
    {"no_buffers", T_NO_BUFFERS, kOn},
    {"no_gating", T_NO_GATING, kOn},
    {"rising", T_RISING, kOn},
    {"root_pin", T_ROOT_PIN, kOn},
    {"set_constraints", T_SET_CONSTRAINTS, kOn},
    {"specify_tree", T_SPECIFY_TREE, kOn},
    {"waveform", T_WAVEFORM, kOn},
};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];

// "#" lines and trailing "#" words are comments; single quotes make one
// word.  Names are checked, not kept: their texts are the lexer's.
constexpr int kStyle = YLEX_HASH_LINES | YLEX_HASH_WORDS | YLEX_SQUOTES | YLEX_LOOKUP_EXACT | YLEX_STRING_LENT;

YLEXVALUE lex_valueS;

}  // namespace

int CTGEN_yylex(YLEX *lexer) { return Ylex_yylex(lexer); }

void CTGEN_yyerror(YLEX *lexer, const char *text) {
  Ygrammar_report("icread_ctgen", lexer->filename, lexer->line_number, yytext, text);
}

int read_ctgen(const char *path) {
  FILE *fp = Yfile_open(path, "Zr", YFILE_REPORT);
  if (!fp) return -1;
  YLEX *lexer = Ylex_init(fp, YLEX_STREAM, path, &reservedS[0], &reservedS[kReserved - 1], STRING, &lex_valueS,
                          kStyle, nullptr);
  if (!lexer) {
    Yfile_close(fp);
    return 1;
  }
  int result = CTGEN_yyparse(lexer) ? 1 : 0;
  Ymessage_print2(YMSG_PLAIN, "icread_ctgen", "%s read.\n", path);
  Ylex_end(lexer, 1 | 2);
  return result;
}
