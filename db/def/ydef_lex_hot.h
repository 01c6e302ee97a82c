// The words that make most of a routed DEF file -- punctuation, plain
// decimal numbers, reserved words and names -- read inline, in the parser's own loop, straight from
// the lexer's block; every other word, and any word that does not lie
// wholly inside the block, is left to ldlex_yylex.  A word read here has
// the effects ldlex_yylex gives it: the token buffer, the line count, the
// alias budget and the string-mode counters.
#pragma once
#include <cstring>

#include "ydef.h"
#include "ystring.h"

// White space of the file.
inline bool ldlex_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Passes over the white space at the block's read position, counting the lines.
inline void ldlex_skip_block_blanks(LefDefLexer *lx) {
  const char *at = lx->block_at, *const end = lx->block_end;
  int lines = 0;
  for (; at < end && ldlex_blank((unsigned char)*at); ++at) lines += *at == '\n';
  lx->line += lines;
  lx->block_at = at;
}

// Copies the word of n bytes at `word`, inside the lexer's block, to the
// token buffer: a short word in one move of 16 bytes, which the block's room
// past its end allows; the byte past the word is overwritten with the NUL.
inline void ldlex_copy_block_word(char *token, const char *word, size_t n) {
  if (n <= 16)
    memcpy(token, word, 16);  // a fixed size: no library call
  else
    memcpy(token, word, n);
  token[n] = '\0';
}

// Whether the word w of n bytes is a reserved word read as such, its token
// in *code.  The table holds the words in upper case; the hash is the
// table's own when the table minds case, as it is made.
inline bool ldlex_reserved_word(LefDefLexer *lx, const char *w, size_t n, int *code) {
  const unsigned char first = (unsigned char)w[0];
  if (!STR_may_hold(lx->reserved, first >= 'a' && first <= 'z' ? first - 'a' + 'A' : first, n)) return false;
  char upper[LDLEX_TOKEN_SIZE];  // the word fits the token buffer
  unsigned long hash = STR_HASH_START;
  for (size_t i = 0; i < n; ++i) {
    upper[i] = w[i] >= 'a' && w[i] <= 'z' ? (char)(w[i] - 'a' + 'A') : w[i];
    hash = STR_hash_step(hash, (unsigned char)upper[i]);
  }
  upper[n] = '\0';
  int found = lx->reserved->case_exact ? STR_present_hashed(lx->reserved, upper, hash, code)
                                       : STR_present_in_stringtab(lx->reserved, upper, code);
  return found && !(*code == lx->name_word_token && lx->name_word_off);
}

// The token of the next word when it is one of the hot words (its value at
// the lexer's value slot); else -1, with only the white space before the
// word passed over.
[[gnu::always_inline]] inline int ldlex_hot_token(LefDefLexer *lx) {
  if (lx->pending_top >= 0 || !lx->file || lx->not_text) return -1;
  ldlex_skip_block_blanks(lx);
  const char *const word = lx->block_at, *const end = lx->block_end;
  // Room for the longest hot word (17 bytes) and the white space after it.
  if (end - word < 18) return -1;
  const unsigned char c = (unsigned char)word[0];
  if ((int)c == lx->comment_char) return -1;
  // The counter as ldlex_yylex counts it down before it looks at the word.
  const int names_after = lx->name_count >= 0 ? lx->name_count - 1 : -1;
  bool separator = false;  // '+' or ';' ending a run of names
  int token;
  const char *after = word + 1;
  if (ldlex_blank((unsigned char)word[1]) && (c == '(' || c == ')' || c == '*' || c == '+' || c == ';' || c == '-')) {
    if (names_after >= 0) {
      // Names, but for the parentheses and, as separators, '*', '+' and ';'.
      if (c == '-' || (c != '(' && c != ')' && !lx->separator_flag)) return -1;
      separator = c == '+' || c == ';';
    } else if (lx->punctuation_names && (c == '*' || c == '+' || c == '-')) {
      return -1;  // a name
    }
    token = c;
  } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
    if (lx->number_count > 0) return -1;  // a name
    double value;
    after = Ystr_decimal_end(word, &value);
    if (!after || !ldlex_blank((unsigned char)*after)) return -1;  // no plain decimal
    lx->value->number = value;
    token = lx->number_token;
  } else {
    while (after < word + 17 && !ldlex_blank((unsigned char)*after) && *after) ++after;
    if (!ldlex_blank((unsigned char)*after)) return -1;
    const size_t n = after - word;
    if (lx->letter[c] && n <= 16 && lx->case_mode != 0) {
      int code;
      if (names_after >= 0) {
        if (lx->nondefaultrule_flag && n == 14 && !memcmp(word, "NONDEFAULTRULE", 14)) return -1;
        token = lx->string_token;
      } else if (!ldlex_reserved_word(lx, word, n, &code)) {
        token = lx->string_token;
      } else if (code == lx->raw_semicolon_token || code == lx->raw_endext_token) {
        return -1;  // raw text follows
      } else {
        token = code;
      }
    } else {
      return -1;
    }
  }
  const size_t n = after - word;
  ldlex_copy_block_word(lx->token, word, n);
  lx->block_at = after;
  lx->name_count = names_after;
  if (lx->number_count >= 0) --lx->number_count;
  if (separator) lx->name_count = lx->number_count = 0;
  if (token == lx->string_token) lx->value->text = STR_string_create_length(lx->reserved, lx->token, n);
  return token;
}
