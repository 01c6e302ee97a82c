// The words that make most of a routed DEF file -- punctuation, plain
// decimal numbers and names that are no reserved word -- read inline, in the parser's own loop, straight from
// the lexer's block; every other word, and any word that does not lie
// wholly inside the block, is left to ldlex_yylex.  A word read here has
// the effects ldlex_yylex gives it: the token buffer, the line count, the
// alias budget and the string-mode counters.
#pragma once
#include <cstring>

#include "ydef.h"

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

// [-]digits[.digits] of at most 15 digits in all, the whole of [w, end): the
// digits as an integer and the power of ten to divide by are exact doubles,
// so their quotient is the correctly rounded value, as strtod gives it.
inline bool ldlex_plain_decimal(const char *w, const char *end, double *value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char *p = w;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  long long digits = 0;
  int count = 0, fraction = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    if (++count > 15) return false;
    digits = digits * 10 + (*p - '0');
  }
  if (p < end && *p == '.')
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++fraction) {
      if (++count > 15) return false;
      digits = digits * 10 + (*p - '0');
    }
  if (p != end || count == 0) return false;
  double d = fraction ? (double)digits / kPowers[fraction] : (double)digits;
  *value = negative ? -d : d;
  return true;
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
  } else {
    while (after < word + 17 && !ldlex_blank((unsigned char)*after) && *after) ++after;
    if (!ldlex_blank((unsigned char)*after)) return -1;
    const size_t n = after - word;
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      if (lx->number_count > 0) return -1;  // a name
      double value;
      if (!ldlex_plain_decimal(word, after, &value)) return -1;
      lx->value->number = value;
      token = lx->number_token;
    } else if (lx->letter[c] && n <= 16 && lx->case_mode != 0) {
      if (names_after >= 0 ? lx->nondefaultrule_flag && n == 14 && !memcmp(word, "NONDEFAULTRULE", 14)
                           : STR_may_hold(lx->reserved, c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c, n))
        return -1;  // the token of a reserved word
      token = lx->string_token;
    } else {
      return -1;
    }
  }
  const size_t n = after - word;
  memcpy(lx->token, word, 16);  // inside the block; the byte past the word is overwritten below
  if (n > 16) lx->token[16] = word[16];
  lx->token[n] = '\0';
  lx->block_at = after;
  lx->alias_budget = LDLEX_ALIAS_EXPANSIONS;
  lx->name_count = names_after;
  if (lx->number_count >= 0) --lx->number_count;
  if (separator) lx->name_count = lx->number_count = 0;
  if (token == lx->string_token) lx->value->text = STR_string_create_length(lx->reserved, lx->token, n);
  return token;
}
