// Reading a stream whole, and a place in a text held in memory, for the longest-match scanners of the
// bracketed timing and placement formats: the peeks, the lengths of the
// number tokens they share, their blanks and comments, and keyword lookup
// in a table sorted by byte order.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace ytext {

// The rest of a stream appended to `text`; false on a read error.
inline bool read_all(FILE *fp, std::string &text) {
  char block[1 << 16];
  for (size_t n; (n = fread(block, 1, sizeof block, fp)) > 0;) text.append(block, n);
  return !ferror(fp);
}

inline bool digit(char c) { return c >= '0' && c <= '9'; }

struct Keyword {
  const char *text;
  int token;
};

// The token of a word in the sorted table, 0 when it is none.
template <size_t N>
int keyword(const Keyword (&table)[N], std::string_view word) {
  size_t lo = 0, hi = N;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = word.compare(table[mid].text);
    if (c == 0) return table[mid].token;
    if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return 0;
}

struct Cursor {
  std::string_view text;
  size_t at = 0;

  bool more(size_t i) const { return at + i < text.size(); }
  char peek(size_t i) const { return more(i) ? text[at + i] : '\0'; }
  // A carriage return that ends a line counts as a blank.
  bool cr_blank(size_t i) const { return peek(i) == '\r' && peek(i + 1) == '\n'; }

  // [-]digits; 0 when there are none.
  size_t integer() const {
    size_t i = peek(0) == '-' ? 1 : 0, start = i;
    while (digit(peek(i))) i++;
    return i > start ? i : 0;
  }

  // [-]digits.digits with an optional exponent; 0 without the fraction.
  size_t real() const {
    size_t i = peek(0) == '-' ? 1 : 0;
    while (digit(peek(i))) i++;
    if (peek(i) != '.' || !digit(peek(i + 1))) return 0;
    for (i++; digit(peek(i)); i++) {
    }
    if (peek(i) == 'e' || peek(i) == 'E') {
      size_t j = i + 1;
      if (peek(j) == '+' || peek(j) == '-') j++;
      if (digit(peek(j))) {
        while (digit(peek(j))) j++;
        i = j;
      }
    }
    return i;
  }

  // Skips blanks, the bytes `lone` takes, "#" lines (at a line start), "//"
  // and "/* */" comments, counting the lines passed; false at the end.
  template <class Lone>
  bool skip(int &line, Lone lone) {
    for (;;) {
      if (!more(0)) return false;
      char c = text[at];
      if (c == '\n') {
        line++;
        at++;
      } else if (c == ' ' || c == '\t' || cr_blank(0) || lone(*this)) {
        at++;
      } else if ((c == '#' && (at == 0 || text[at - 1] == '\n')) || (c == '/' && peek(1) == '/')) {
        size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end;
      } else if (c == '/' && peek(1) == '*') {
        size_t end = text.find("*/", at + 2);
        size_t stop = end == std::string_view::npos ? text.size() : end + 2;
        for (size_t i = at; i < stop; i++) line += text[i] == '\n';
        at = stop;
      } else {
        return true;
      }
    }
  }
};

}  // namespace ytext
