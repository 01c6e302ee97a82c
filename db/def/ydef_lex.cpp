// The LEF/DEF lexer: words read from the file a block at a time, reserved
// words without regard to case, numbers as doubles, &ALIAS text macros, '#'
// comments, raw-text keywords and the parser-driven string mode.
#include <array>
#include <cctype>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ydef.h"
#include "ydef_lex_hot.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

constexpr long kRawInitial = 2049;
constexpr size_t kBlockSize = 1 << 16;
// Room past a block's end: a short word is copied 16 bytes at a time.
constexpr size_t kBlockSlack = 16;

// The bytes that end an unquoted word of the file (white space and NUL).
constexpr std::array<bool, 256> byte_set(std::initializer_list<int> bytes) {
  std::array<bool, 256> set{};
  for (int c : bytes) set[c] = true;
  return set;
}
constexpr std::array<bool, 256> kWordEnd = byte_set({' ', '\t', '\r', '\n', '\0'});

// Where the word that was read came from.
enum WordSource { kNone, kPending, kFile };

void pop_pending(LefDefLexer *lx) {
  if (lx->pending_top >= 0) --lx->pending_top;
}

// Pushes a text to be read before the file; a text that does not fit is
// dropped with a message rather than written past the stack.
void push_pending(LefDefLexer *lx, const char *text) {
  if (lx->pending_top + 1 >= LDLEX_PENDING_MAX) {
    Ymessage_print2(YMSG_ERROR, "ldlex_yylex", "Texts nested more than %d deep at line %d, text \"%s\" ignored.\n",
                    LDLEX_PENDING_MAX, lx->line, text);
    return;
  }
  ++lx->pending_top;
  lx->pending[lx->pending_top] = text;
}

// Stores one more character of a word; characters past the token buffer are dropped.
void put_char(LefDefLexer *lx, int *n, int c, bool *cut) {
  if (*n < LDLEX_TOKEN_SIZE - 1)
    lx->token[(*n)++] = (char)c;
  else
    *cut = true;
}

void report_cut(LefDefLexer *lx) {
  Ymessage_print2(YMSG_WARNING, nullptr, "Word longer than %d characters at line %d cut to %.20s...\n",
                  LDLEX_TOKEN_SIZE - 1, lx->line, lx->token);
}

// The next word of the top pending text; *top tells which text it came from.
// A text is popped only when a later read finds it exhausted, so an alias
// that ends in itself still nests, and stops at the stack's depth.
WordSource read_pending_word(LefDefLexer *lx, int *top) {
  while (lx->pending_top >= 0) {
    const char *p = lx->pending[lx->pending_top];
    while (*p && ldlex_blank((unsigned char)*p)) ++p;
    if (!*p) {
      pop_pending(lx);
      continue;
    }
    int n = 0;
    bool cut = false;
    for (; *p && !ldlex_blank((unsigned char)*p); ++p) put_char(lx, &n, *p, &cut);
    lx->token[n] = '\0';
    lx->pending[lx->pending_top] = p;
    *top = lx->pending_top;
    if (cut) report_cut(lx);
    return kPending;
  }
  return kNone;
}

// Pops the exhausted texts on top of the stack.
void pop_exhausted(LefDefLexer *lx) {
  while (lx->pending_top >= 0) {
    const char *p = lx->pending[lx->pending_top];
    while (*p && ldlex_blank((unsigned char)*p)) ++p;
    if (*p) return;
    pop_pending(lx);
  }
}

// The next block of the file; false at its end.
bool refill(LefDefLexer *lx) {
  if (!lx->file) return false;
  if (!lx->block) lx->block = YMALLOC(kBlockSize + kBlockSlack, char);
  size_t n = fread(lx->block, 1, kBlockSize, lx->file);
  lx->block_at = lx->block;
  lx->block_end = lx->block + n;
  return n > 0;
}

// The character just read is read again (there always is one in the block).
void unread_char(LefDefLexer *lx) { --lx->block_at; }

// A NUL byte ends the input: such a file is no text (a NUL read as a word
// would be an empty name).
inline int file_char(LefDefLexer *lx) {
  if (lx->not_text) return EOF;
  if (lx->block_at == lx->block_end && !refill(lx)) return EOF;
  int c = (unsigned char)*lx->block_at++;
  if (c != '\0') return c;
  Ymessage_print2(YMSG_ERROR, "ldlex_yylex", "NUL byte at line %d of %s: not a text file; the rest is not read.\n",
                  lx->line + 1, lx->filename ? lx->filename : "");
  lx->not_text = 1;
  ++lx->errors;
  return EOF;
}

// Passes over white space, counting the lines.
void skip_blanks(LefDefLexer *lx) {
  do {
    ldlex_skip_block_blanks(lx);
    if (lx->block_at < lx->block_end) return;
  } while (refill(lx));
}

WordSource read_file_word(LefDefLexer *lx) {
  if (!lx->file || lx->not_text) return kNone;
  skip_blanks(lx);
  int c = file_char(lx);
  if (c == EOF) return kNone;
  bool cut = false;
  if (c == '"') {
    int n = 0;
    put_char(lx, &n, c, &cut);
    int previous = 0;
    while ((c = file_char(lx)) != EOF && !(c == '"' && previous != '\\')) {
      if (c == '\n') ++lx->line;
      put_char(lx, &n, c, &cut);
      previous = c;
    }
    lx->token[n] = '\0';
    if (cut) report_cut(lx);
    return kFile;
  }
  // The word is copied straight from the block, block after block.
  unread_char(lx);
  char *out = lx->token, *const last = lx->token + LDLEX_TOKEN_SIZE - 1;
  const bool lower = lx->case_mode == 0;
  do {
    const char *at = lx->block_at, *const end = lx->block_end;
    for (; at < end && !kWordEnd[(unsigned char)*at]; ++at) {
      if (out == last) {
        cut = true;
        continue;
      }
      *out++ = lower ? (char)tolower((unsigned char)*at) : *at;
    }
    lx->block_at = at;
    if (at < end) {
      if (!*at) file_char(lx);  // a NUL: reported, and the input ends
      break;
    }
  } while (refill(lx));
  *out = '\0';
  if (cut) report_cut(lx);
  return kFile;
}

// The next word of the file when no pending text comes first and the word
// lies wholly inside the block, before the token buffer is full: copied in
// one go, its length answered.  Else -1, with the blanks before the word
// passed over, for read_word to read it (across blocks, a quoted word, a
// NUL, an overlong word).
long block_word(LefDefLexer *lx) {
  if (lx->pending_top >= 0 || !lx->file || lx->not_text) return -1;
  ldlex_skip_block_blanks(lx);
  const char *at = lx->block_at, *const end = lx->block_end;
  if (at == end || *at == '"') return -1;
  const char *const word = at;
  const char *const limit = end - word < LDLEX_TOKEN_SIZE ? end : word + LDLEX_TOKEN_SIZE - 1;
  while (at < limit && !kWordEnd[(unsigned char)*at]) ++at;
  if (at == limit || *at == '\0') return -1;
  const long n = at - word;
  char *const out = lx->token;
  if (lx->case_mode == 0) {
    for (long i = 0; i < n; ++i) out[i] = (char)tolower((unsigned char)word[i]);
    out[n] = '\0';
  } else {
    ldlex_copy_block_word(out, word, (size_t)n);
  }
  lx->block_at = at;
  return n;
}

WordSource read_word(LefDefLexer *lx, int *top) {
  WordSource source = read_pending_word(lx, top);
  return source != kNone ? source : read_file_word(lx);
}

WordSource read_word(LefDefLexer *lx) {
  int top;
  return read_word(lx, &top);
}

// A comment runs to the end of its line: of the file, or of the pending text
// that holds it.
void skip_line(LefDefLexer *lx, WordSource source, int top) {
  if (source == kPending) {
    const char *p = lx->pending[top];
    while (*p && *p != '\n') ++p;
    lx->pending[top] = p;
    return;
  }
  if (!lx->file) return;
  int c;
  while ((c = file_char(lx)) != EOF && c != '\n') {
  }
  if (c == '\n') ++lx->line;
}

// One more character of raw text; the buffer doubles (plus the terminator) when full.
void raw_put(LefDefLexer *lx, long *n, int c) {
  if (*n + 1 >= lx->raw_size) {
    long size = lx->raw_size * 2 + 1;
    lx->raw = YREALLOC(lx->raw, size, char);
    lx->raw_size = size;
  }
  lx->raw[(*n)++] = (char)c;
  lx->raw[*n] = '\0';
}

// Raw text up to a ';' that follows white space (or comes first), the ';' left unread.
void read_raw_to_semicolon(LefDefLexer *lx) {
  long n = 0;
  lx->raw[0] = '\0';
  int previous = ' ';
  int c;
  while ((c = file_char(lx)) != EOF) {
    if (c == ';' && (previous == ' ' || previous == '\t' || previous == '\n')) {
      unread_char(lx);
      break;
    }
    if (c == '\n') ++lx->line;
    raw_put(lx, &n, c);
    previous = c;
  }
}

// Raw text up to and including the marker ENDEXT in any case.
void read_raw_to_endext(LefDefLexer *lx) {
  long n = 0;
  lx->raw[0] = '\0';
  int c;
  while ((c = file_char(lx)) != EOF) {
    if (c == '\n') ++lx->line;
    raw_put(lx, &n, c);
    if (n >= 6 && !Ystricmp(lx->raw + n - 6, "ENDEXT")) break;
  }
}

// &ALIAS name = text &ENDALIAS: the text is the rest of the line and whole
// lines up to the marker.
void store_alias(LefDefLexer *lx) {
  if (!lx->aliases) lx->aliases = STR_make_stringtab(1, "&alias", lx->case_mode == 1, 1);
  std::string name, text;
  if (read_word(lx) != kNone) name = lx->token;
  if (read_word(lx) != kNone && strcmp(lx->token, "=") != 0)
    Ymessage_print2(YMSG_ERROR, "ld_lex_store_alias", "Expecting '=' on line:%s\n", lx->token);
  // The rest of this line, then whole lines up to the one with the marker.
  bool ended = false;
  for (bool more = lx->file != nullptr; more;) {
    int c;
    while ((c = file_char(lx)) != EOF) {
      text += (char)c;
      if (c == '\n') {
        ++lx->line;
        break;
      }
    }
    if (const char *end = Ystrisub(text.c_str(), "&ENDALIAS")) {
      text.resize(end - text.c_str());
      ended = true;
    }
    more = !ended && c != EOF;
  }
  if (!ended) {
    // The file ends inside the alias: reported, and the input ends here
    // (a bad file must not end the program).
    // Nothing more is read: neither the file nor any pending text.
    Ymessage_print2(YMSG_ERROR, "ldlex_store_alias", "End of file in &ALIAS");
    ++lx->errors;
    lx->file = nullptr;
    lx->pending_top = -1;
    return;
  }
  // The table holds ints: the value is the index of the text in the lexer's list.
  if (lx->alias_count == lx->alias_capacity) {
    lx->alias_capacity = lx->alias_capacity ? 2 * lx->alias_capacity : 8;
    lx->alias_texts = YREALLOC(lx->alias_texts, lx->alias_capacity, char *);
  }
  lx->alias_texts[lx->alias_count] = STR_string_create(lx->aliases, text.c_str());  // null: empty
  STR_add_to_stringtab(lx->aliases, name.c_str(), lx->alias_count++);
}

// A word that reads as a number: NUMBER when numbers are not names.
bool number_word(const char *w) {
  return isdigit((unsigned char)w[0]) || w[0] == '.' || (w[0] == '-' && w[1]);
}

// The word w of length n as a number.
bool convert_number(const char *w, size_t n, double *value) {
  if (Ystr_decimal_end(w, value) == w + n) return true;
  char *end;
  double d = strtod(w, &end);
  if (*end == '\0') {
    *value = d;
    return true;
  }
  long l = strtol(w, &end, 10);
  if (*end == '\0') {
    *value = (double)l;
    return true;
  }
  return false;
}

// The token as a name; length is its strlen.
int string_token(LefDefLexer *lx, size_t length) {
  lx->value->text = STR_string_create_length(lx->reserved, lx->token, length);
  return lx->string_token;
}

// Only the sign of a counter is ever asked, so it stops at -1.
void count_down(int *counter) {
  if (*counter >= 0) --*counter;
}

int reserved_or_string(LefDefLexer *lx, size_t length) {
  int code;
  if (!ldlex_reserved_word(lx, lx->token, length, &code)) return string_token(lx, length);
  if (code == lx->raw_semicolon_token && code != -1) {
    read_raw_to_semicolon(lx);
    lx->value->text = lx->raw;
  } else if (code == lx->raw_endext_token && code != -1) {
    read_raw_to_endext(lx);
    lx->value->text = lx->raw;
  }
  return code;
}

int punctuation(LefDefLexer *lx, size_t length) {
  const char *w = lx->token;
  if (w[1] && !w[2]) {
    if (!strcmp(w, ">=")) return lx->ge_token;
    if (!strcmp(w, "<=")) return lx->le_token;
    if (!strcmp(w, "<>")) return lx->ne_token;
  }
  // In LEF only ';', '(' and ')' are punctuation: "-", "_x" or "\\" are names.
  if (lx->punctuation_names && w[0] != ';' && (w[1] || (w[0] != '(' && w[0] != ')'))) return string_token(lx, length);
  if (w[0] == ';' && w[1]) {
    // ";END": the semicolon now, the rest as the next word.
    size_t n = strlen(w + 1);
    if (n >= (size_t)LDLEX_SIDE_SIZE) {
      Ymessage_print2(YMSG_WARNING, nullptr, "Word after ';' at line %d longer than %d characters, cut.\n",
                      lx->line, LDLEX_SIDE_SIZE - 1);
      n = LDLEX_SIDE_SIZE - 1;
    }
    // Each pending slot has its own side buffer, so the remainder never
    // overwrites a text still being read below it.
    pop_exhausted(lx);
    int slot = lx->pending_top + 1;
    if (slot >= LDLEX_PENDING_MAX) {
      push_pending(lx, w + 1);  // reports the nesting and drops the remainder
      return ';';
    }
    memcpy(lx->side[slot], w + 1, n);
    lx->side[slot][n] = '\0';
    push_pending(lx, lx->side[slot]);
    return ';';
  }
  if (w[1]) Ymessage_print2(YMSG_WARNING, nullptr, "Odd punctuation at line %d, token %s, Token ignored.\n", lx->line, w);
  return (unsigned char)w[0];
}

}  // namespace

LefDefLexer *ldlex_init(const char *filename, LDLEX_VALUE *value) {
  LefDefLexer *lx = YCALLOC(1, LefDefLexer);
  lx->filename = Ystrclone(filename);
  lx->pending_top = -1;
  lx->reserved = STR_make_stringtab(1, "reserve word table", 1, 1);
  lx->raw_size = kRawInitial;
  lx->raw = YCALLOC(lx->raw_size, char);
  lx->string_token = lx->qstring_token = lx->number_token = -1;
  lx->raw_semicolon_token = lx->raw_endext_token = -1;
  lx->ge_token = lx->le_token = lx->ne_token = -1;
  lx->nondefaultrule_token = -1;
  lx->name_word_token = -1;
  lx->alias_budget = LDLEX_ALIAS_BUDGET;
  lx->comment_char = '#';
  lx->case_mode = 1;
  lx->separator_flag = 1;
  lx->value = value;
  for (int c = 0; c < 256; ++c) lx->letter[c] = isalpha(c) != 0;
  return lx;
}

int ldlex_yylex(LefDefLexer *lx) {
  for (;;) {
    int top = -1;
    long length = block_word(lx);
    WordSource source = length >= 0 ? kFile : read_word(lx, &top);
    if (source == kNone) return 0;
    const char *w = lx->token;
    if (length < 0) length = (long)strlen(w);
    if (w[0] == lx->comment_char) {
      skip_line(lx, source, top);
      continue;
    }
    if (w[0] == '&' && Ystrisub(w, "&ALIAS")) {
      store_alias(lx);
      continue;
    }
    int alias;
    if (w[0] == '&' && lx->aliases && STR_present_in_stringtab(lx->aliases, w, &alias)) {
      const char *text = lx->alias_texts[alias];
      if (lx->alias_budget < 0) continue;
      lx->alias_budget -= (text ? (long)strlen(text) : 0) + 1;
      if (lx->alias_budget < 0) {
        Ymessage_print2(YMSG_ERROR, "ldlex_yylex", "Aliases expand more than %ld characters in %s at line %d: %s and the"
                        " aliases after it in the file are not expanded.\n", LDLEX_ALIAS_BUDGET, lx->filename,
                        lx->line + 1, w);
        ++lx->errors;
        continue;
      }
      if (text) push_pending(lx, text);
      continue;
    }
    if (w[0] == '"') {
      lx->value->text = STR_string_create_length(lx->reserved, w, length);
      return lx->qstring_token;
    }
    count_down(&lx->name_count);
    count_down(&lx->number_count);
    if (number_word(w)) {
      double value;
      if (lx->number_count < 0 && convert_number(w, (size_t)length, &value)) {
        lx->value->number = value;
        return lx->number_token;
      }
      return string_token(lx, length);
    }
    if (lx->name_count >= 0) {
      if (!w[1] && (w[0] == '(' || w[0] == ')')) return w[0];
      if (lx->separator_flag && !w[1]) {
        if (w[0] == '*') return '*';
        if (w[0] == '+' || w[0] == ';') {
          lx->name_count = lx->number_count = 0;
          return w[0];
        }
      }
      if (lx->nondefaultrule_flag && !strcmp(w, "NONDEFAULTRULE")) return lx->nondefaultrule_token;
      return string_token(lx, length);
    }
    if (lx->letter[(unsigned char)w[0]] || w[0] == '&') return reserved_or_string(lx, length);
    return punctuation(lx, length);
  }
}

int ldlex_case_sensitive(LefDefLexer *lx, int mode) {
  if (mode >= 0) lx->case_mode = mode;
  return lx->case_mode;
}

void ldlex_release_string(LefDefLexer *lx, char *text) { STR_release_string(lx->reserved, text); }

void ldlex_free_string(LefDefLexer *lx, char *text) { STR_free_string(lx->reserved, text); }

void ldlex_empty_strings(LefDefLexer *lx) { STR_empty_stringtable(lx->reserved); }

void ldlex_free(LefDefLexer *lx) {
  if (!lx) return;
  STR_free_stringtab(lx->reserved);
  STR_free_stringtab(lx->aliases);
  for (void *p : {(void *)lx->raw, (void *)lx->alias_texts, (void *)lx->filename,
                  (void *)lx->block})
    if (p) YFREE(p);
  YFREE(lx);
}
