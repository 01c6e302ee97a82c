// Runs the LEF/DEF lexer or string tables into one of their fatal cases:
// ydef_lex_exit alias <file> reads every token of the file (an &ALIAS without
// its end, which ends the input); ydef_lex_exit long adds a name longer than
// a text block.
#include <cstdio>
#include <cstring>
#include <string>

#include "def.h"
#include "ymessage.h"

int main(int argc, char **argv) {
  Ymessage_mode(YMSGMODE_NORMAL | YMSGMODE_FLUSH);
  if (argc == 3 && !strcmp(argv[1], "alias")) {
    LDLEX_VALUE value;
    LefDefLexer *lexer = ldlex_init(argv[2], &value);
    lexer->file = fopen(argv[2], "r");
    if (!lexer->file) return 2;
    lexer->string_token = 300;
    while (ldlex_yylex(lexer) > 0) {
    }
    printf("end of input\n");
    return 0;
  }
  if (argc == 2 && !strcmp(argv[1], "long")) {
    StringTable *table = STR_make_stringtab(1, "long", 1, 0);
    STR_add_to_stringtab(table, std::string(STR_BLOCK_TEXT - 1, 'a').c_str(), 1);
    printf("longest name stored\n");
    STR_add_to_stringtab(table, std::string(STR_BLOCK_TEXT, 'a').c_str(), 1);
    printf("too long a name stored\n");
    return 0;
  }
  return 2;
}
