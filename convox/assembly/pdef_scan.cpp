// The PDEF scanner: the longest token at the current place, the earlier
// class winning between equal lengths, over the whole file in memory.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "pdef_parse.h"
#include "pdef_read.h"
#include "ytextcursor.h"

namespace {

constexpr size_t kTokenLimit = 200;

using ytext::digit;
using ytext::Keyword;

// Sorted for the binary search (byte order); compared case-sensitively, so
// the row orientations are keywords in lower case only.
const Keyword kKeywords[] = {
    {"CELL", CELL},
    {"CLUSTER", CLUSTER},
    {"CLUSTERFILE", CLUSTERFILE},
    {"DATE", DATE},
    {"DESIGN", DESIGN},
    {"DISTANCE_UNIT", DISTANCE_UNIT},
    {"DIVIDER", DIVIDER},
    {"FIXED_BOUNDS", FIXED_BOUNDS},
    {"FIXED_LOGIC", FIXED_LOGIC},
    {"FIXED_PLACEMENT", FIXED_PLACEMENT},
    {"LOC", LOC},
    {"MAX_HALF_PERIMETER", MAX_HALF_PERIMETER},
    {"MAX_UTILIZATION", MAX_UTILIZATION},
    {"MAX_X_PERIMETER", MAX_X_PERIMETER},
    {"MAX_Y_PERIMETER", MAX_Y_PERIMETER},
    {"NAME", NAME},
    {"NAMEPREFIX", NAMEPREFIX},
    {"OBSTRUCTION", OBSTRUCTION},
    {"ORIENT", ORIENT},
    {"PDEFVERSION", PDEFVERSION},
    {"PROGRAM", PROGRAM},
    {"RESTRICTION", RESTRICTION},
    {"ROUTE_PERCENTAGE", ROUTE_PERCENTAGE},
    {"ROW_ORIENT", ROW_ORIENT},
    {"UTILIZATION", UTILIZATION},
    {"VENDOR", VENDOR},
    {"VERSION", VERSION},
    {"WIRE_LOAD", WIRE_LOAD},
    {"X_BOUNDS", X_BOUNDS},
    {"Y_BOUNDS", Y_BOUNDS},
    {"horizontal", horizontal},
    {"vertical", vertical},
};

// Token classes in the order that breaks ties.
enum Class { kString, kHchar, kInteger, kReal, kSingle, kIdentifier, kClasses };

const char kSingles[] = "!#%&()*:<>@[\\]^{|}";
// What a backslash may take into an identifier.
const char kEscaped[] = "!#%&()*/:<>@[\\]^{|}";

struct Scanner : ytext::Cursor {
  int line = 1;

  size_t quoted() const {
    if (peek(0) != '"') return 0;
    for (size_t i = 1; more(i); i++) {
      if (text[at + i] == '\n') return 0;
      if (text[at + i] == '"') return i + 1;
    }
    return 0;
  }

  size_t identifier() const {
    size_t i = 0;
    for (;;) {
      char c = peek(i);
      if (!more(i)) return i;
      if (c == '\\') {
        if (more(i + 1) && peek(i + 1) && strchr(kEscaped, peek(i + 1))) {
          i += 2;
          continue;
        }
        return i;
      }
      if (c == ' ' || c == '\t' || c == '\n' || c == '(' || c == ')' || c == '*' || c == '+' || c == ':' ||
          c == '=' || cr_blank(i))
        return i;
      i++;
    }
  }

  // Skips blanks, comments and the lone "+" and "="; false at the end.
  bool skip() {
    return Cursor::skip(line, [](const Cursor &c) { return c.peek(0) == '+' || c.peek(0) == '='; });
  }
};

Scanner scannerS;
std::string lastS;

}  // namespace

void pdef_scan_start(std::string_view text) {
  scannerS = Scanner{{text, 0}, 1};
  lastS.clear();
}

const char *pdef_token_text() { return lastS.c_str(); }

int pdef_line() { return scannerS.line; }

int PDEF_yylex() {
  Scanner &s = scannerS;
  for (;;) {
    if (!s.skip()) {
      lastS.clear();
      return 0;
    }
    size_t len[kClasses] = {};
    char c = s.peek(0);
    len[kString] = s.quoted();
    len[kHchar] = c == '.' || c == '/';
    len[kInteger] = s.integer();
    len[kReal] = s.real();
    len[kSingle] = c && strchr(kSingles, c) != nullptr;
    len[kIdentifier] = s.identifier();
    int best = kString;
    for (int k = kString + 1; k < kClasses; k++)
      if (len[k] > len[best]) best = k;
    size_t n = len[best];
    if (n == 0) n = 1, best = kSingle;  // a byte no class takes: a token no rule accepts
    std::string_view word = s.text.substr(s.at, n);
    s.at += n;
    lastS.assign(word.substr(0, kTokenLimit));
    if (n > kTokenLimit) {
      printf("Maximum token length exceeded\n");
      continue;
    }
    // The values are not used: the grammar has no actions.
    PDEF_yylval.text = nullptr;
    switch (best) {
      case kString: return QSTRING;
      case kHchar: return HCHAR;
      case kInteger: return DNUMBER;
      case kReal: return RNUMBER;
      case kSingle: return static_cast<unsigned char>(word[0]);
      default: break;
    }
    if (int k = ytext::keyword(kKeywords, word)) return k;
    return word[0] == '"' ? QSTRING : IDENTIFIER;
  }
}
