// The EDIF token scanner and the token supplier through which the parser
// receives every token: source tokens are interned and numbered here; a
// token that opens a call of a user keyword is stored and handed to the
// macro layer, which then supplies the expansion.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "edif_grammar.h"

char *check_case(char *text, int keyword);

namespace edif {

FILE *edifpG = nullptr;
int yylineno = 1;
char EDIT_yytext[EDIF_TOKEN_MAX + 1];
EDIFNODE *tokenG = nullptr;
int err_countG = 0;

namespace {

// The input, read in blocks; the scanner looks ahead from the start of the
// token it is reading as far as a rule needs (a string to its closing quote).
struct Input {
  std::vector<char> buffer = std::vector<char>(1 << 16);
  size_t pos = 0, end = 0;
  bool at_end = false;
  // The byte k places ahead, or -1 at the end of the input.
  int peek(size_t k) {
    while (pos + k >= end && !at_end) fill();
    return pos + k < end ? static_cast<unsigned char>(buffer[pos + k]) : -1;
  }
  void fill() {
    if (pos > 0) {  // what was scanned goes
      memmove(buffer.data(), buffer.data() + pos, end - pos);
      end -= pos;
      pos = 0;
    }
    if (end == buffer.size()) buffer.resize(2 * buffer.size());
    size_t got = edifpG ? fread(buffer.data() + end, 1, buffer.size() - end, edifpG) : 0;
    if (got == 0) at_end = true;
    end += got;
  }
};
Input inputS;
bool after_parenS = false;  // the start condition after "("

bool letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(int c) { return c >= '0' && c <= '9'; }
bool word_char(int c) { return letter(c) || digit(c) || c == '_'; }

// The token of n bytes at the input becomes the token text.  A token longer
// than the text buffer is an error: its first characters are kept.
void take(size_t n) {
  size_t kept = n;
  if (n > EDIF_TOKEN_MAX) {
    fprintf(stderr, "Line %d: token of %zu characters is longer than %d characters!\n", yylineno, n,
            EDIF_TOKEN_MAX);
    ++err_countG;
    kept = EDIF_TOKEN_MAX;
  }
  memcpy(EDIT_yytext, inputS.buffer.data() + inputS.pos, kept);
  EDIT_yytext[kept] = 0;
  for (size_t i = 0; i < n; ++i)
    if (inputS.buffer[inputS.pos + i] == '\n') ++yylineno;
  inputS.pos += n;
}

size_t word_length() {
  size_t n = 1;
  while (word_char(inputS.peek(n))) ++n;
  return n;
}

// The length of an integer or of a complete string at the input, or 0.
size_t number_or_string(int c, int *type) {
  if (digit(c) || ((c == '+' || c == '-') && digit(inputS.peek(1)))) {
    size_t n = 1;
    while (digit(inputS.peek(n))) ++n;
    *type = EDIF_INTEGER;
    return n;
  }
  if (c != '"') return 0;
  for (size_t n = 1;; ++n) {
    int d = inputS.peek(n);
    if (d == '"') {
      *type = EDIF_STRING;
      return n + 1;
    }
    if (d < 0 || (d != '\t' && d != '\n' && d != '\r' && (d < ' ' || d > '~'))) return 0;
  }
}

}  // namespace

void scan_start(FILE *in) {
  edifpG = in;
  inputS.pos = inputS.end = 0;
  inputS.at_end = false;
  after_parenS = false;
  yylineno = 1;
  EDIT_yytext[0] = 0;
}

int yylex() {
  for (;;) {
    int c = inputS.peek(0), type = 0;
    if (c < 0) {
      EDIT_yytext[0] = 0;
      return EDIF_EOF;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (c == '\n') ++yylineno;
      ++inputS.pos;
      continue;
    }
    if (letter(c) || c == '&') {
      take(word_length());
      if (!after_parenS) return EDIF_IDENT;
      after_parenS = false;
      return EDIF_NOKEY;
    }
    if (size_t n = number_or_string(c, &type)) {
      take(n);
      return type;
    }
    ++inputS.pos;
    if (after_parenS) {
      fprintf(stderr, "Line %d: '%c' illegal after '('!\n", yylineno, c);
      ++err_countG;
      after_parenS = false;
    } else if (c == '(') {
      after_parenS = true;
    } else if (c == ')') {
      strcpy(EDIT_yytext, ")");
      return EDIF_CLOSE;
    } else if (c >= '!' && c <= '~' && c != '%') {
      fprintf(stderr, "Line %d: Illegal character '%c'!\n", yylineno, c);
      ++err_countG;
    } else {
      fprintf(stderr, "Line %d: Illegal character octal %o!\n", yylineno, static_cast<unsigned>(c));
      ++err_countG;
    }
  }
}

int macro() {
  for (;;) {
    if (expanding()) {
      int type = macro_expansion_token();
      if (type != EDIF_FREE) return type;
      continue;  // the expansion ended: back to the source text
    }
    EDIFNODE *node = tokenG ? tokenG : get_parsetree();
    node->next = nullptr;
    node->value.child = nullptr;
    int type = yylex();
    node->line = yylineno;
    if (debugG > 8) fprintf(stderr, "macro: reading token '%s' from yylex (line %d)\n", EDIT_yytext, yylineno);
    if (type == EDIF_NOKEY) {
      type = key_hash(EDIT_yytext, 0);
    } else if (type == EDIF_IDENT || type == EDIF_STRING) {
      node->value.text = str_hash(check_case(EDIT_yytext, 0));
    } else if (type == EDIF_INTEGER) {
      node->value.integer = strtol(EDIT_yytext, nullptr, 10);
    }
    if (type > EDIF_BUILTIN_KEYWORDS && aliasG[type]) {
      if (debugG > 2) fprintf(stderr, "macro: keyword alias '%s' to '%s'\n", keywordsG[type], keywordsG[aliasG[type]]);
      type = aliasG[type];
    }
    node->type = type;
    tokenG = node;
    if (type <= EDIF_BUILTIN_KEYWORDS) return type;
    tokenG = nullptr;
    macro_store_call(node);
  }
}

const char *lineno() {
  static char text[64];
  if (call_last_lineG > call_first_lineG)
    snprintf(text, sizeof text, "Line %d-%d:", call_first_lineG, call_last_lineG);
  else
    snprintf(text, sizeof text, "Line %d:", yylineno);
  return text;
}

const char *tokentxt() {
  static char text[EDIF_TOKEN_MAX + 2];
  const EDIFNODE *t = tokenG;
  int type = t ? t->type : EDIF_EOF;
  bool from_source = !expanding() || !t;
  if (type == EDIF_EOF) return "<end-of-file>";
  if (type == EDIF_CLOSE) return ")";
  if (type > 0 || type == EDIF_NOKEY) {
    const char *word = from_source ? EDIT_yytext : type > 0 && keywordsG[type] ? keywordsG[type] : "???";
    snprintf(text, sizeof text, "(%s", word);
  } else if (type == EDIF_INTEGER && !from_source) {
    snprintf(text, sizeof text, "%ld", t->value.integer);
  } else {
    snprintf(text, sizeof text, "%s", from_source || !t->value.text ? EDIT_yytext : t->value.text);
    if (type == EDIF_STRING && strlen(text) > 25) strcpy(text + 22, "...");
  }
  return text;
}

}  // namespace edif
