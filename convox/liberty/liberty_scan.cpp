// The scanner of the library timing files: at each place the longest token,
// the earlier rule winning between equal lengths (integer, real number,
// lone punctuation, word), with comments, blanks and line ends passed over
// and quoted texts collected without their escapes and line ends.  The file
// is read through a fixed buffer; a fault of the input (an over-long token,
// the end inside a comment) is reported and fails the read.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "liberty_keywords.h"
#include "liberty_parse.h"
#include "liberty_read.h"
#include "ydef.h"

char SYNOPSYS_yytext[8192];

namespace {

constexpr size_t kTokenLimit = sizeof SYNOPSYS_yytext - 1;  // 8191 characters
constexpr size_t kBufferSize = 16384;
constexpr size_t kChunk = 8192;
// Quoted texts the parser may still hold while later ones are read.
constexpr int kQuotedRing = 16;

enum : unsigned char { WORD = 1, DIGIT = 2, PUNCT = 4 };

struct CharClasses {
  unsigned char of[256] = {};
  CharClasses() {
    for (int c = 1; c < 256; ++c) of[c] = WORD;
    for (unsigned char c : std::string(" \t\n\"\\()*+,:;={}")) of[c] = 0;
    for (int c = '0'; c <= '9'; ++c) of[c] |= DIGIT;
    for (unsigned char c : std::string("!#%&()*,/:;<=>[]^{|}@")) of[c] |= PUNCT;
    of['='] = 0;  // neither a word character nor a token: passed over
  }
};
const CharClasses kClass;

struct Scanner {
  FILE *in = nullptr;
  char buf[kBufferSize];
  size_t pos = 0, end = 0;
  bool eof = true;
  int line = 1;
  bool line_start = true;  // nothing of the current line consumed yet
  int suppress = 0;
  bool failed = false;
  StringTable *keywords = nullptr;
  // Per keyword-table value: its token and its text (the words "define"
  // adds live in added).
  std::deque<int> tokens;
  std::deque<const char *> names;
  std::deque<std::string> added;
  std::string quoted[kQuotedRing];
  int next_quoted = 0;
};
Scanner S;

// The character k places ahead, reading more of the file when needed; -1 at the end.
int peek(size_t k = 0) {
  while (S.pos + k >= S.end && !S.eof) {
    if (S.pos > 0) {
      memmove(S.buf, S.buf + S.pos, S.end - S.pos);
      S.end -= S.pos;
      S.pos = 0;
    }
    size_t room = kBufferSize - S.end;
    size_t got = fread(S.buf + S.end, 1, room < kChunk ? room : kChunk, S.in);
    S.end += got;
    if (got == 0) S.eof = true;
  }
  return S.pos + k < S.end ? static_cast<unsigned char>(S.buf[S.pos + k]) : -1;
}

void consume(size_t n = 1) {
  for (size_t i = 0; i < n; ++i) {
    if (S.buf[S.pos] == '\n') {
      ++S.line;
      S.line_start = true;
    } else {
      S.line_start = false;
    }
    ++S.pos;
  }
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

void fail(const char *routine, const char *text) {
  if (!S.failed) synopsys_report_scan(routine, text);
  S.failed = true;
}

void too_large() {
  char text[96];
  snprintf(text, sizeof text, "token too large, exceeds YYLMAX on line %d\n", S.line);
  fail("read_synopsys", text);
}

void skip_line() {
  for (int c = peek(); c != -1 && c != '\n'; c = peek()) consume();
}

// A nested block comment after its "/*".
void skip_block_comment() {
  int depth = 0;
  for (;;) {
    int c = peek();
    if (c == -1) {
      char text[64];
      snprintf(text, sizeof text, "incomplete comment (%d)\n", S.line);
      fail("icread_synopsy", text);
      return;
    }
    if (c == '/' && peek(1) == '*') {
      consume(2);
      ++depth;
    } else if (c == '*' && peek(1) == '/') {
      consume(2);
      if (--depth < 0) return;
    } else {
      consume();
    }
  }
}

// Token lengths are measured up to one past the longest token, so that the
// look-ahead stays inside the buffer.
constexpr size_t kMeasured = kTokenLimit + 1;

size_t digits(size_t k) {
  while (k < kMeasured && is_digit(peek(k))) ++k;
  return k;
}

// The length of the real number at the place: -?[0-9]*.[0-9]+([eE][+-]?[0-9]+)?, or 0.
size_t real_length() {
  size_t k = digits(peek() == '-' ? 1 : 0);
  if (peek(k) != '.' || !is_digit(peek(k + 1))) return 0;
  k = digits(k + 2);
  if (peek(k) == 'e' || peek(k) == 'E') {
    size_t e = k + 1;
    if (peek(e) == '+' || peek(e) == '-') ++e;
    if (is_digit(peek(e))) k = digits(e + 1);
  }
  return k;
}

// The length of the integer at the place: -?[0-9]+, or 0.
size_t integer_length() {
  size_t k = peek() == '-' ? 1 : 0;
  return is_digit(peek(k)) ? digits(k) : 0;
}

size_t word_length() {
  size_t k = 0;
  for (int c = peek(); k < kMeasured && c != -1 && (kClass.of[c] & WORD); c = peek(k)) {
    // A carriage return before a line end belongs to the line end.
    if (c == '\r' && peek(k + 1) == '\n') break;
    ++k;
  }
  return k;
}

// Copies n characters of the place into the token text; false (reported)
// for a token longer than the text holds.
bool take(size_t n) {
  if (n > kTokenLimit) {
    too_large();
    return false;
  }
  for (size_t i = 0; i < n; ++i) SYNOPSYS_yytext[i] = static_cast<char>(peek(i));
  SYNOPSYS_yytext[n] = '\0';
  consume(n);
  return true;
}

int word_token() {
  if (S.suppress > 0) {
    --S.suppress;
  } else {
    int value;
    if (STR_present_in_stringtab(S.keywords, SYNOPSYS_yytext, &value)) {
      SYNOPSYS_yylval.text = const_cast<char *>(S.names[static_cast<size_t>(value)]);
      return S.tokens[static_cast<size_t>(value)];
    }
  }
  SYNOPSYS_yylval.text = STR_check_fh_strings(S.keywords, SYNOPSYS_yytext);
  return STRING;
}

// A quoted text after its opening quote.
int quoted_text() {
  std::string &text = S.quoted[S.next_quoted];
  S.next_quoted = (S.next_quoted + 1) % kQuotedRing;
  text.clear();
  for (;;) {
    int c = peek();
    if (c == -1) return 0;  // the open text is lost
    if (c == '"') {
      consume();
      break;
    }
    if (c == '\\') {
      consume();
      if (is_digit(peek())) {
        while (is_digit(peek())) consume();
      } else if (peek() != -1) {
        consume();
      }
    } else if (c == '\n' || (c == '\r' && peek(1) == '\n')) {
      consume(c == '\r' ? 2 : 1);
    } else {
      // A run up to the next escape, line end or quote.
      size_t run = 0;
      for (int d = peek(); d != -1 && d != '\\' && d != '\n' && d != '"' && !(d == '\r' && peek(1) == '\n');
           d = peek()) {
        if (++run > kTokenLimit) {
          too_large();
          return 0;
        }
        text += static_cast<char>(d);
        consume();
      }
    }
  }
  SYNOPSYS_yylval.text = text.data();
  size_t n = text.size() < kTokenLimit ? text.size() : kTokenLimit;
  memcpy(SYNOPSYS_yytext, text.data(), n);
  SYNOPSYS_yytext[n] = '\0';
  return QSTRING;
}

void add_keyword(const char *word, int token, const char *name) {
  STR_add_to_stringtab(S.keywords, word, static_cast<int>(S.tokens.size()));
  S.tokens.push_back(token);
  S.names.push_back(name);
}

}  // namespace

void init_synopsys_lex(FILE *file) {
  synopsys_lex_end();
  S.in = file;
  S.pos = S.end = 0;
  S.eof = file == nullptr;
  S.line = 1;
  S.line_start = true;
  S.suppress = 0;
  S.failed = false;
  S.next_quoted = 0;
  SYNOPSYS_yytext[0] = '\0';
  S.keywords = STR_make_stringtab(0, "Keyword table", 1, 1);
  for (int i = 0; i < synopsys_keyword_countG; ++i)
    add_keyword(synopsys_keywordsG[i].word, synopsys_keywordsG[i].token, synopsys_keywordsG[i].word);
}

void synopsys_lex_end() {
  if (S.keywords) STR_free_stringtab(S.keywords);
  S.keywords = nullptr;
  S.tokens.clear();
  S.names.clear();
  S.added.clear();
  S.in = nullptr;
  S.eof = true;
}

int synopsys_line() { return S.line; }

bool synopsys_scan_failed() { return S.failed; }

void synopsys_keyword_suppress(int n) { S.suppress = n; }

void synopsys_add_keyword(const char *word, int token) {
  if (!S.keywords || !word || !*word) return;
  S.added.emplace_back(word);
  add_keyword(S.added.back().c_str(), token, S.added.back().c_str());
}

int SYNOPSYS_yywrap() { return 1; }

int SYNOPSYS_yylex() {
  if (S.failed) return 0;
  for (;;) {
    const int c = peek();
    if (c == -1) return 0;
    if (c == '#' && S.line_start) {
      skip_line();
    } else if (c == '/' && peek(1) == '/') {
      skip_line();
    } else if (c == '/' && peek(1) == '*') {
      consume(2);
      skip_block_comment();
      if (S.failed) return 0;
    } else if (c == ' ' || c == '\t' || c == '\n' || (c == '\r' && peek(1) == '\n')) {
      consume(c == '\r' ? 2 : 1);
    } else if (c == '"') {
      consume();
      int token = quoted_text();
      if (S.failed) return 0;
      if (token) return token;
    } else if (!(kClass.of[c] & WORD)) {
      if (kClass.of[c] & PUNCT) {
        take(1);
        return c;
      }
      consume();  // "+", a backslash, "=": passed over
    } else {
      // The longest of integer, real number, lone punctuation and word;
      // the earlier of these wins a tie.
      const size_t w = word_length(), r = real_length(), d = integer_length();
      if (r > w || (r == w && r > d)) {
        if (!take(r)) return 0;
        SYNOPSYS_yylval.real = strtod(SYNOPSYS_yytext, nullptr);
        return RNUMBER;
      }
      if (d == w) {
        if (!take(d)) return 0;
        SYNOPSYS_yylval.integer = static_cast<int>(strtoll(SYNOPSYS_yytext, nullptr, 10));
        return DNUMBER;
      }
      if (w == 1 && (kClass.of[c] & PUNCT)) {
        take(1);
        return c;
      }
      if (!take(w)) return 0;
      return word_token();
    }
  }
}
