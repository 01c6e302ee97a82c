// The VHDL scanner: the longest token at the current place, the earlier rule
// winning between equal lengths, over the whole input in memory.  Reserved
// words are recognised in any case; identifiers and literals carry their
// text as written.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "vhdl_state.h"
#include "ytextcursor.h"
// The grammar's value type is declared in the state header.
#include "vhdl_parse.h"

// Holds one whole input in memory and hands it to the parser a token at a time. vhdl_scan_start
// must run first: it reads VHDL_yyin into the single Scanner and binds the state whose line count
// and text store the scan uses. Each VHDL_yylex call then skips blanks and comments, has the
// Scanner's rule methods measure a match without moving, and advances past the winner. VHDL_yytext
// points into the Scanner's own token, so the next call changes it. With one shared Scanner, two
// reads cannot be interleaved.
FILE *VHDL_yyin = nullptr;
FILE *VHDL_yyout = nullptr;
const char *VHDL_yytext = "";

namespace {

struct Reserved {
  std::string_view word;
  int token;
};
// The reserved words of the 1987 standard, in strcmp order for the search.
const Reserved kReserved[] = {
    {"abs", aBS},
    {"access", ACCESS},
    {"after", AFTER},
    {"alias", ALIAS},
    {"all", ALL},
    {"and", AND},
    {"architecture", ARCHITECTURE},
    {"array", ARRAY},
    {"assert", ASSERT},
    {"attribute", ATTRIBUTE},
    {"begin", bEGIN},
    {"block", BLOCK},
    {"body", BODY},
    {"buffer", BUFFER},
    {"bus", BUS},
    {"case", CASE},
    {"component", COMPONENT},
    {"configuration", CONFIGURATION},
    {"constant", CONSTANT},
    {"disconnect", DISCONNECT},
    {"downto", DOWNTO},
    {"else", ELSE},
    {"elsif", ELSIF},
    {"end", END},
    {"entity", ENTITY},
    {"exit", EXIT},
    {"file", fILE},
    {"for", FOR},
    {"function", FUNCTION},
    {"generate", GENERATE},
    {"generic", GENERIC},
    {"guarded", GUARDED},
    {"if", IF},
    {"in", IN},
    {"inout", INOUT},
    {"is", IS},
    {"label", LABEL},
    {"library", LIBRARY},
    {"linkage", LINKAGE},
    {"loop", LOOP},
    {"map", MAP},
    {"mod", MOD},
    {"nand", NAND},
    {"new", NEW},
    {"next", NEXT},
    {"nor", NOR},
    {"not", NOT},
    {"null", nULL},
    {"of", OF},
    {"on", ON},
    {"open", OPEN},
    {"or", OR},
    {"others", OTHERS},
    {"out", OUT},
    {"package", PACKAGE},
    {"port", PORT},
    {"procedure", PROCEDURE},
    {"process", PROCESS},
    {"range", RANGE},
    {"record", RECORD},
    {"register", REGISTER},
    {"rem", REM},
    {"report", REPORT},
    {"return", RETURN},
    {"select", SELECT},
    {"severity", SEVERITY},
    {"signal", SIGNAL},
    {"subtype", SUBTYPE},
    {"then", THEN},
    {"to", TO},
    {"transport", TRANSPORT},
    {"type", TYPE},
    {"units", UNITS},
    {"until", UNTIL},
    {"use", USE},
    {"variable", VARIABLE},
    {"wait", WAIT},
    {"when", WHEN},
    {"while", WHILE},
    {"with", WITH},
    {"xor", XOR},
};
// Sizes the folding buffer in vhdl_reserved, so a longer word added to the table needs a larger
// value here.
constexpr size_t kLongestReserved = 13;  // "configuration"

// The matcher compares at most two characters, so a text must be one or two characters long.
struct Delimiter {
  const char *text;
  int token;
};
// Two-character delimiters first: the longer one wins.
const Delimiter kDelimiters[] = {
    {"**", DoubleStar}, {":=", VarAsgn}, {"/=", NESym}, {"=>", Arrow}, {"<>", Box},   {"<=", LESym},
    {">=", GESym},      {"&", Ampersand}, {"'", Apostrophe}, {"(", LeftParen}, {")", RightParen},
    {"*", Star},        {"+", Plus},      {",", Comma},      {"-", Minus},     {":", Colon},
    {";", Semicolon},   {"=", EQSym},     {"|", Bar},        {"!", Bar},       {".", Dot},
    {"/", Slash},       {"<", LTSym},     {">", GTSym},
};

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool extended_digit(char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

struct Scanner {
  std::string text;
  size_t at = 0;
  std::string token;  // the current token's text
  VhdlState *state = nullptr;

  // Past the end this gives '\0', which no character test accepts, so the rules can look ahead
  // without bounds checks.
  char peek(size_t i) const { return at + i < text.size() ? text[at + i] : '\0'; }

  // Characters of a run of "what" with single underscores between them, from i.
  size_t run(size_t i, bool (*what)(char)) const {
    // An underscore counts only when a matching character follows it: "a_b" gives 3, while "ab_"
    // gives 2 and "a__b" gives 1.
    if (!what(peek(i))) return 0;
    size_t n = i + 1;
    for (;;) {
      if (what(peek(n))) n++;
      else if (peek(n) == '_' && what(peek(n + 1))) n += 2;
      else return n - i;
    }
  }

  size_t identifier() const {
    if (!letter(peek(0))) return 0;
    return run(0, [](char c) { return letter(c) || digit(c); });
  }

  size_t exponent(size_t i) const {
    // Without digits after the "e" and optional sign the result is 0, so "1e" ends as the literal
    // "1" and "e" starts the next token. "E+3" gives 3.
    if (peek(i) != 'e' && peek(i) != 'E') return 0;
    size_t j = i + 1;
    if (peek(j) == '+' || peek(j) == '-') j++;
    size_t n = run(j, digit);
    return n ? j + n - i : 0;
  }

  size_t abstract_literal() const {
    size_t n = run(0, digit);
    if (!n) return 0;
    // Based: base # digits [. digits] # [exponent], ":" for both "#".
    char sharp = peek(n);
    // For "16#FF#E2", n is 2, the digits bring i to 5, where the second "#" stands, and the result
    // is 6 plus an exponent of 2, so 8. If the closing mark is absent or differs from the opening
    // one, the plain decimal reading below applies.
    if (sharp == '#' || sharp == ':') {
      size_t i = n + 1, m = run(i, extended_digit);
      if (m) {
        i += m;
        if (peek(i) == '.') {
          size_t f = run(i + 1, extended_digit);
          if (f) i += 1 + f;
        }
        if (peek(i) == sharp) return i + 1 + exponent(i + 1);
      }
    }
    size_t i = n;
    // The point is taken only with a digit after it: "1.5e3" gives 5, but "1." gives 1 and leaves
    // the point as a delimiter.
    if (peek(i) == '.') {
      size_t f = run(i + 1, digit);
      if (f) i += 1 + f;
    }
    return i + exponent(i);
  }

  size_t character_literal() const {
    return peek(0) == '\'' && at + 2 < text.size() && peek(1) != '\n' && peek(2) == '\'' ? 3 : 0;
  }

  // A doubled delimiter inside stands for one.
  size_t string_literal() const {
    char q = peek(0);
    if (q != '"' && q != '%') return 0;
    for (size_t i = 1; at + i < text.size(); i++) {
      char c = text[at + i];
      // No rule matches across a newline, so every newline reaches skip(), the one place that
      // counts lines.
      if (c == '\n') return 0;
      if (c != q) continue;
      // In "a""b" the quote at 2 is followed by another, so both are stepped over and the one at 5
      // closes, giving 6. The token keeps both quotes.
      if (peek(i + 1) == q) {
        i++;
        continue;
      }
      return i + 1;
    }
    return 0;
  }

  size_t bit_string_literal() const {
    char b = static_cast<char>(tolower(static_cast<unsigned char>(peek(0))));
    // At least one digit is required, so b"" falls apart into an identifier and a string literal.
    if ((b != 'b' && b != 'o' && b != 'x') || peek(1) != '"' || !extended_digit(peek(2))) return 0;
    size_t i = 3;
    while (extended_digit(peek(i)) || peek(i) == '_') i++;
    return peek(i) == '"' ? i + 1 : 0;
  }

  // Blanks, newlines and comments; a comment ends at its newline or at the
  // end of the input.
  void skip() {
    while (at < text.size()) {
      char c = text[at];
      if (c == ' ' || c == '\t') {
        at++;
      } else if (c == '\n') {
        state->line++;
        at++;
      } else if (c == '-' && peek(1) == '-') {
        size_t end = text.find('\n', at);
        // Stops on the newline itself, not after it, so the next pass counts the line.
        at = end == std::string::npos ? text.size() : end;
      } else {
        return;
      }
    }
  }
};

Scanner scanS;

}  // namespace

namespace {

// Where the words of each first letter begin in the table.
struct ReservedIndex {
  // One entry per letter plus an end mark, so the words of a letter run from first[letter] up to
  // first[letter + 1].
  int first[27] = {};
  ReservedIndex() {
    const int count = sizeof kReserved / sizeof *kReserved;
    // The position i carries over between letters, so the table must stay grouped by first letter
    // in alphabetical order. The ten "a" words make first[1] 10; no word starts with "j", so its
    // two bounds are equal and the search loop does not run.
    for (int letter = 0, i = 0; letter <= 26; letter++) {
      while (i < count && kReserved[i].word[0] - 'a' < letter) i++;
      first[letter] = i;
    }
  }
};
const ReservedIndex kIndex;

}  // namespace

int vhdl_reserved(std::string_view word) {
  // The upper bound also keeps the copy below inside lower[].
  if (word.size() < 2 || word.size() > kLongestReserved) return 0;
  char lower[kLongestReserved];
  for (size_t i = 0; i < word.size(); i++) {
    char c = word[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  int letter = lower[0] - 'a';
  if (letter < 0 || letter > 25) return 0;
  std::string_view key(lower, word.size());
  for (int i = kIndex.first[letter]; i < kIndex.first[letter + 1]; i++)
    if (kReserved[i].word == key) return kReserved[i].token;
  // Zero means an ordinary identifier, so no reserved word may have token 0.
  return 0;
}

bool vhdl_scan_start(VhdlState *state) {
  Scanner &s = scanS;
  s.text.clear();
  // state->line is not reset here; counting goes on from the value the caller left.
  s.at = 0;
  s.state = state;
  s.token.clear();
  VHDL_yytext = "";
  return ytext::read_all(VHDL_yyin, s.text);
}

void vhdl_scan_end() {
  // Swapping with an empty string releases the buffer, which clear() need not do. A later
  // VHDL_yylex call finds no text and returns 0 without touching the null state.
  std::string().swap(scanS.text);
  scanS.at = 0;
  scanS.state = nullptr;
  VHDL_yytext = "";
}

int VHDL_yywrap() { return 1; }

int VHDL_yylex() {
  Scanner &s = scanS;
  for (;;) {
    s.skip();
    if (s.at >= s.text.size()) {
      s.token.clear();
      VHDL_yytext = s.token.c_str();
      return 0;
    }
    // Lengths by rule, in the order that breaks ties; only the rules that
    // can begin with the character are tried.
    enum { kDelimiter, kIdentifier, kAbstract, kCharacter, kString, kBitString, kRules };
    size_t len[kRules] = {};
    int delimiter = 0;
    char c = s.text[s.at];
    if (letter(c)) {
      len[kIdentifier] = s.identifier();
      // Both rules can match here: x"1F" is 1 long as an identifier and 5 as a bit string, so the
      // bit string wins.
      if (strchr("bBoOxX", c)) len[kBitString] = s.bit_string_literal();
    } else if (digit(c)) {
      len[kAbstract] = s.abstract_literal();
    } else if (c == '"' || c == '%') {
      len[kString] = s.string_literal();
    } else {
      if (c == '\'') len[kCharacter] = s.character_literal();
      for (const Delimiter &d : kDelimiters) {
        if (d.text[0] != c) continue;
        if (d.text[1] && s.peek(1) != d.text[1]) continue;
        len[kDelimiter] = d.text[1] ? 2 : 1;
        delimiter = d.token;
        break;
      }
    }
    int best = kDelimiter;
    // The strict comparison keeps the earlier rule on a tie. A character literal, 3 long, beats
    // the lone apostrophe.
    for (int r = kDelimiter + 1; r < kRules; r++)
      if (len[r] > len[best]) best = r;
    size_t n = len[best];
    // A carriage return goes this way too, since skip() does not take it.
    if (n == 0) {  // a character no rule takes: passed over
      s.at++;
      continue;
    }
    s.token.assign(s.text, s.at, n);
    s.at += n;
    VHDL_yytext = s.token.c_str();
    // Delimiters and reserved words return without setting VHDL_yylval; only identifiers and
    // literals carry a value.
    if (best == kDelimiter) return delimiter;
    if (best == kIdentifier)
      if (int reserved = vhdl_reserved(s.token)) return reserved;
    // The text is copied into the state's store because s.token is overwritten by the next call,
    // while the parser may still hold the value.
    VHDL_yylval.v = vhdl_text(s.state, s.state->texts.copy(s.token));
    switch (best) {
      case kIdentifier: return Identifier;
      case kAbstract: return AbstractLit;
      case kCharacter: return CharacterLit;
      case kString: return StringLit;
      default: return BitStringLit;
    }
  }
}
