// The table-driven lexer on a text buffer: the first two bytes choose the
// style flags, the rest is the text; every token's text is read.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "ylex.h"
#include "ymalloc.h"

namespace {

enum { WORD = 1, INTEGER, FLOAT, LPAREN, RPAREN, LBRACKET, RBRACKET, STRING };

YRESERVED tableS[] = {
    {"INTEGER", INTEGER, 0}, {"FLOAT", FLOAT, 0},      {"(", LPAREN, 0},     {")", RPAREN, 0},
    {"[", LBRACKET, 0},      {"]", RBRACKET, 0},       {"END", WORD, YLEX_RESERVED_TOKEN},
    {"ROWS", WORD, YLEX_RESERVED_TOKEN},               {"%INCLUDE", WORD, YLEX_RESERVED_TOKEN},
};

// Every style flag but the re-init ones.
constexpr int kStyles[] = {
    YLEX_PARENS,        YLEX_BRACKETS,       YLEX_DQUOTES,       YLEX_HASH_LINES,   YLEX_C_COMMENTS,
    YLEX_PARENS_SPLIT,  YLEX_STRING_ASIS,    YLEX_STRING_LOWER,  YLEX_STRING_UPPER, YLEX_LOOKUP_NOCASE,
    YLEX_LOOKUP_UPPER,  YLEX_NO_NUMBERS,     YLEX_WHOLE_LINE,    YLEX_SEMI_COMMENTS, YLEX_HASH_WORDS,
    YLEX_STRINGTABLE,   YLEX_COLONS,         YLEX_SQUOTES,
};

// Every token's text is read to its end, so that an unended text shows.
size_t bytesS;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  if (size < 3) return 0;
  unsigned bits = data[0] | data[1] << 8 | (data[2] & 3) << 16;
  int style = 0;
  for (size_t i = 0; i < sizeof kStyles / sizeof *kStyles; i++)
    if (bits & 1u << i) style |= kStyles[i];
  std::string text = fuzz::input_text(data + 3, size - 3);
  YLEXVALUE value{};
  fuzz::guarded([&] {
    YLEX *lexer = Ylex_init(text.data(), YLEX_BUFFER, "fuzz", &tableS[0],
                            &tableS[sizeof tableS / sizeof *tableS - 1], STRING, &value, style, nullptr);
    if (!lexer) return;
    size_t &bytes = bytesS;
    while (int token = Ylex_yylex(lexer)) {
      if (yytext) bytes += strlen(yytext);
      if (token != STRING || !value.text) continue;
      bytes += strlen(value.text);
      // Strings are the caller's, unless the string table keeps them.
      if (!(style & YLEX_STRINGTABLE)) Ymalloc_free(const_cast<char *>(value.text));
    }
    Ylex_end(lexer, 2);
  });
  return 0;
}
