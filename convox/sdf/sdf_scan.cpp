// The SDF scanner: the longest token at the current place, the earlier class
// winning between equal lengths, over the whole file in memory.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "sdf_parse.h"
#include "sdf_read.h"
#include "sdf_state.h"
#include "ytextcursor.h"

namespace {

// Cuts the SDF text into tokens for the grammar, one per SDF_yylex call. sdf_scan_start must come
// first: it points the one shared Scanner at the caller's text, which has to outlive the scan
// because lastS and the cursor are views into it. The scanner then skips blanks and comments,
// measures how many characters each token class could take from the current place, and lets the
// longest win. The kind goes back as the return value, and the text, where the kind has one,
// through SDF_yylval.
constexpr size_t kTokenLimit = 200;

using ytext::digit;
using ytext::Keyword;

// Sorted for the binary search; compared case-sensitively.
const Keyword kKeywords[] = {
    {"ABSOLUTE", ABSOLUTE},
    {"CELL", CELL},
    {"CELLTYPE", CELLTYPE},
    {"COND", COND},
    {"CORRELATION", CORRELATION},
    {"DATE", DATE},
    {"DELAY", DELAY},
    {"DELAYFILE", DELAYFILE},
    {"DESIGN", DESIGN},
    {"DEVICE", DEVICE},
    {"DIFF", DIFF},
    {"DIVIDER", DIVIDER},
    {"GLOBALPATHPULSE", GLOBALPATHPULSE},
    {"HOLD", HOLD},
    {"INCREMENT", INCREMENT},
    {"INSTANCE", INSTANCE},
    {"INTERCONNECT", INTERCONNECT},
    {"IOPATH", IOPATH},
    {"NETDELAY", NETDELAY},
    {"NOCHANGE", NOCHANGE},
    {"PATHCONSTRAINT", PATHCONSTRAINT},
    {"PATHPULSE", PATHPULSE},
    {"PERIOD", PERIOD},
    {"PORT", PORT},
    {"PROCESS", PROCESS},
    {"PROGRAM", PROGRAM},
    {"RECOVERY", RECOVERY},
    {"SDFVERSION", SDFVERSION},
    {"SETUP", SETUP},
    {"SETUPHOLD", SETUPHOLD},
    {"SKEW", SKEW},
    {"SKEWCONSTRAINT", SKEWCONSTRAINT},
    {"SUM", SUM},
    {"TEMPERATURE", TEMPERATURE},
    {"TIMESCALE", TIMESCALE},
    {"TIMINGCHECK", TIMINGCHECK},
    {"VENDOR", VENDOR},
    {"VERSION", VERSION},
    {"VOLTAGE", VOLTAGE},
    {"WIDTH", WIDTH},
};

// Token classes in the order that breaks ties.
enum Class { kBinary, kString, kScalar, kHchar, kInteger, kReal, kTimeScale, kSingle, kUnary, kIdentifier, kClasses };

// These count as punctuation when nothing longer starts there: "<" before a blank is the token
// '<', while "<a" is an identifier.
const char kSingles[] = "()*:<>!&|^#%@[]\\{}";

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Lists what ends a name, so "u1/a[3]" is one identifier while "1:2:3" falls apart at the colons.
// It accepts '\0', hence the size test in identifier().
bool ident_char(char c) {
  return !blank(c) && c != '(' && c != ')' && c != '*' && c != '+' && c != ':' && c != '=' && c != '\\';
}

bool scalar_char(char c) { return strchr("01xXzZ?", c) && c; }

struct Scanner : ytext::Cursor {
  size_t binary() const {
    switch (peek(0)) {  // the first characters of the operators
      case '=': case '!': case '<': case '>': case '&': case '|': case '^': case '~': case '?': break;
      default: return 0;
    }
    // Longer operators stand before their own prefixes because the first match is returned: "==="
    // tried after "==" would be cut to two characters.
    static const char *const kOps[] = {"===", "!==", ">=", "<=", "&&", "||", "==", "!=",
                                       "^~",  "~^",  "~&", "~|", "<<", ">>", "?:"};
    for (const char *op : kOps)
      if (text.compare(at, strlen(op), op) == 0) return strlen(op);
    return 0;
  }

  size_t quoted() const {
    if (peek(0) != '"') return 0;
    // The string runs to the next quote, across newlines and with no escape for a quote inside. An
    // unclosed one gives 0 and is left to identifier(), which accepts '"'.
    size_t end = text.find('"', at + 1);
    return end == std::string_view::npos ? 0 : end - at + 1;
  }

  // The width before the quote mark is optional: in "4'b01x" the first loop leaves i at 1, "'b0"
  // brings it to 4 and the result is 6, while "'b1" gives 3.
  size_t scalar() const {
    size_t i = 0;
    if (digit(peek(0))) {
      for (i = 1; digit(peek(i)) || peek(i) == '_'; i++) {
      }
    }
    if (peek(i) != '\'' || (peek(i + 1) != 'b' && peek(i + 1) != 'B') || !scalar_char(peek(i + 2))) return 0;
    for (i += 3; scalar_char(peek(i)) || peek(i) == '_'; i++) {
    }
    return i;
  }

  // Takes 1, 10 or 100, an optional ".0" and us, ns or ps: "10.0ns" brings i to 2, then 4, and
  // returns 6. "1000ps" returns 0 because a third zero stands where the unit must be.
  size_t time_scale() const {
    size_t i = 0;
    if (peek(0) != '1') return 0;
    for (i = 1; i < 3 && peek(i) == '0'; i++) {
    }
    if (peek(i) == '.' && peek(i + 1) == '0') i += 2;
    char u = peek(i);
    return (u == 'n' || u == 'p' || u == 'u') && peek(i + 1) == 's' ? i + 2 : 0;
  }

  // A backslash takes the printable character after it into the name.
  size_t identifier() const {
    size_t i = 0;
    for (;;) {
      char c = peek(i);
      // An escaped character counts even if it would end a name, so "a\(b" is four characters
      // long; a backslash before a blank ends the name.
      if (c == '\\' && isgraph(static_cast<unsigned char>(peek(i + 1)))) {
        i += 2;
      } else if (at + i < text.size() && ident_char(c) && !cr_blank(i)) {
        i++;
      } else {
        return i;
      }
    }
  }

  // Skips blanks and comments; a lone "=" matches nothing and goes
  // unremarked.  False at the end of the text.
  bool skip() {
    return Cursor::skip(sdf_stateG.line, [](const Cursor &c) { return c.peek(0) == '=' && c.peek(1) != '='; });
  }
};

Scanner scannerS;
std::string_view lastS;

}  // namespace

void sdf_scan_start(std::string_view text) {
  scannerS = Scanner{{text, 0}};
  lastS = {};
}

// Copied because lastS is a view without a terminating '\0'; at the end of the text it is empty.
const char *sdf_token_text() { return sdf_keep(lastS); }

int SDF_yylex() {
  Scanner &s = scannerS;
  for (;;) {
    if (!s.skip()) {
      lastS = {};
      return 0;
    }
    size_t len[kClasses] = {};
    len[kBinary] = s.binary();
    len[kString] = s.quoted();
    len[kScalar] = s.scalar();
    char c = s.peek(0);
    len[kHchar] = c == '.' || c == '/';
    len[kInteger] = s.integer();
    len[kReal] = s.real();
    len[kTimeScale] = s.time_scale();
    len[kSingle] = strchr(kSingles, c) != nullptr;
    len[kUnary] = c == '+' || c == '-' || c == '~';
    len[kIdentifier] = s.identifier();
    int best = kBinary;
    // The strict comparison keeps the earlier class: "1ns" is three characters both as a time
    // scale and as an identifier, and stays a time scale.
    for (int k = kBinary + 1; k < kClasses; k++)
      if (len[k] > len[best]) best = k;
    size_t n = len[best];
    if (n == 0) n = 1, best = kSingle;  // a byte no class takes: a token no rule accepts
    std::string_view word = s.text.substr(s.at, n);  // only a quoted string holds newlines: not counted
    s.at += n;
    lastS = word;
    // The place has already moved past the oversized token, so the loop goes on with the next one
    // and the grammar does not see it.
    if (n > kTokenLimit) {
      printf("Maximum token length exceeded\n");
      continue;
    }
    switch (best) {
      case kBinary: return SDF_yylval.text = sdf_keep(word), BINARY_OPERATOR;
      case kString: return SDF_yylval.text = sdf_keep(word), QSTRING;
      case kScalar: return SDF_yylval.text = sdf_keep(word), SCALAR_CONSTANT;
      case kHchar: return SDF_yylval.text = sdf_keep(word), HCHAR;
      case kInteger: return SDF_yylval.text = sdf_integer_text(word), DNUMBER;
      case kReal: return SDF_yylval.text = sdf_keep(word), RNUMBER;
      case kTimeScale: return SDF_yylval.text = sdf_keep(word), TSVALUE;
      case kUnary: return SDF_yylval.text = sdf_keep(word), UNARY_OPERATOR;
      case kSingle: return SDF_yylval.text = nullptr, static_cast<unsigned char>(word[0]);
      default: break;
    }
    // Every keyword begins with a capital.
    if (word[0] >= 'A' && word[0] <= 'Z')
      if (int k = ytext::keyword(kKeywords, word)) return SDF_yylval.text = nullptr, k;
    SDF_yylval.text = sdf_keep(word);
    // An identifier that starts with a quote either had no closing quote or ran on past it, as in
    // "ab"c; both reach the grammar as strings.
    return word[0] == '"' ? QSTRING : IDENTIFIER;
  }
}
