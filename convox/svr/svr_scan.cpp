// The one token scanner of the SDL, CDL, TDL and PDL readers.  The input is
// taken whole; a token is the longest text a rule matches, the earlier rule
// winning between equal lengths.  Nested "(* *)" comments, double-quoted
// strings of a few characters only, integers without a sign, names with an
// optional bus bit, and single characters; any other byte is echoed to
// standard output and skipped.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <string>

#include "svr.h"
#include "svr_state.h"
#include "ymessage.h"

namespace {

// A token longer than this ends the read: the size of the classic buffer.
constexpr size_t kLongestToken = 16383;

struct Scanner {
  std::string text;  // the whole input
  size_t at = 0;
  std::string path;
  const SvrKeyword *table = nullptr;
  int count = 0;
  void *slot = nullptr;
  int line = 1;
  int depth = 0;  // comment nesting
  int failed = 0;
  int dstring = 0, integer = 0, string = 0;
  std::string last;                 // text of the token read last
  std::deque<std::string> values;   // texts handed to the grammar
};
Scanner scanS;

bool name_char(unsigned char c) {
  return isalnum(c) || c == '_' || c == '$' || c == '/' || c == '<' || c == '>' || c == '#';
}
bool dstring_char(unsigned char c) { return c == ' ' || name_char(c); }
bool single_char(unsigned char c) { return c && strchr("!%&+,-.:;=@\\^{|}()*[]#", c); }

std::string folded(std::string word, int setting) {
  if (setting == 2) std::transform(word.begin(), word.end(), word.begin(), ::tolower);
  if (setting == 3) std::transform(word.begin(), word.end(), word.begin(), ::toupper);
  return word;
}

int keyword(const std::string &word) {
  // Setting 1 compares without regard to case: the tables are upper case,
  // so the word upper-cased compares in the tables' own order.
  std::string probe = folded(word, key_caseG == 1 ? 3 : key_caseG);
  int low = 0, high = scanS.count - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    int cmp = strcmp(probe.c_str(), scanS.table[mid].name);
    if (!cmp) return scanS.table[mid].token;
    if (cmp < 0) high = mid - 1;
    else low = mid + 1;
  }
  return 0;
}

int text_token(int token, const std::string &word) {
  scanS.values.push_back(folded(word, str_caseG));
  *static_cast<const char **>(scanS.slot) = scanS.values.back().c_str();
  return token;
}

bool too_long(size_t length) {
  if (length <= kLongestToken) return false;
  Ymessage_print2(YMSG_ERROR, "SDL_yylex", "%s line %d: a token of more than %d characters: read abandoned\n",
                  scanS.path.c_str(), scanS.line, int(kLongestToken));
  scanS.failed = 1;
  return true;
}

}  // namespace

void init_svr_lex(FILE *file, const char *path, const SvrKeyword *table, int count, void *slot) {
  scanS.text.clear();
  char chunk[16384];
  for (size_t n; file && (n = fread(chunk, 1, sizeof chunk, file)) > 0;) scanS.text.append(chunk, n);
  scanS.at = 0;
  scanS.path = path ? path : "";
  scanS.table = table;
  scanS.count = count;
  scanS.slot = slot;
  scanS.line = 1;
  // A file that ended inside a comment failed its read: the next starts in
  // ordinary text.
  scanS.depth = 0;
  scanS.failed = 0;
  scanS.last.clear();
  scanS.values.clear();
}

void svr_lex_rewind() {
  scanS.at = 0;
  scanS.line = 1;
  scanS.depth = 0;
  scanS.failed = 0;
  scanS.last.clear();
  scanS.values.clear();
}

void svr_lex_tokens(int dstring, int integer, int string) {
  scanS.dstring = dstring, scanS.integer = integer, scanS.string = string;
}

int sdl_line() { return scanS.line; }
const char *svr_lex_text() { return scanS.last.c_str(); }
int svr_lex_failed() { return scanS.failed; }
void svr_lex_end() {
  scanS.values.clear();
  scanS.text.clear();
  scanS.text.shrink_to_fit();
}

int SDL_yylex() {
  Scanner &s = scanS;
  const std::string &t = s.text;
  const size_t n = t.size();
  auto at = [&](size_t i) -> unsigned char { return i < n ? t[i] : 0; };
  while (s.at < n && !s.failed) {
    size_t i = s.at;
    unsigned char c = t[i];
    if (s.depth > 0) {  // inside a comment
      if (c == '(' && at(i + 1) == '*') s.depth++, s.at += 2;
      else if (c == '*' && at(i + 1) == ')') s.depth = std::max(s.depth - 1, 0), s.at += 2;
      else s.line += c == '\n', s.at++;
      continue;
    }
    if (c == '(' && at(i + 1) == '*') {
      s.depth = 1, s.at += 2;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      s.line += c == '\n', s.at++;
      continue;
    }
    if (c == '"') {
      size_t j = i + 1;
      while (j < n && dstring_char(t[j])) ++j;
      if (at(j) == '"') {
        if (too_long(j + 1 - i)) break;
        s.at = j + 1;
        s.last = t.substr(i, j + 1 - i);
        return text_token(s.dstring, s.last);
      }
      fputc(c, stdout);  // not a string: the quote is dropped
      s.at++;
      continue;
    }
    if (name_char(c)) {
      size_t j = i;
      while (j < n && name_char(t[j])) ++j;
      bool digits = std::all_of(t.begin() + i, t.begin() + j, ::isdigit);
      size_t k = j;
      bool bus = false;
      if (at(k) == '[') {
        ++k;
        while (k < n && name_char(t[k])) ++k;
        bus = at(k) == ']';
      }
      if (bus) j = k + 1;
      if (!bus && j == i + 1 && c == '#') {  // a lone "#"
        s.at = j;
        s.last = "#";
        return '#';
      }
      if (too_long(j - i)) break;
      s.at = j;
      s.last = t.substr(i, j - i);
      if (!bus && digits) {
        long long v = 0;
        for (char d : s.last) v = std::min<long long>(v * 10 + (d - '0'), 2147483647);
        *static_cast<int *>(s.slot) = int(v);
        return s.integer;
      }
      if (int k2 = keyword(s.last)) return k2;
      return text_token(s.string, s.last);
    }
    if (single_char(c)) {
      s.at++;
      s.last = std::string(1, char(c));
      return c;
    }
    fputc(c, stdout);
    s.at++;
  }
  if (s.depth > 0 && !s.failed) {
    Ymessage_print2(YMSG_ERROR, "SDL_yylex", "%s line %d: the file ends inside a comment: read abandoned\n",
                    s.path.c_str(), s.line);
    s.failed = 1;
  }
  s.at = n;
  s.last = "end-of-file";
  return 0;
}
