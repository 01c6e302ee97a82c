// The readers of sizing rules: the rule language (its words, its token
// source and the read of a file or a script text) and the statement lister
// of Dracula rule decks.
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "sizer.h"
#include "sizer_read.h"
#include "sizer_rules_parse.h"
#include "yfile.h"
#include "ygrammar.h"
#include "ylex.h"
#include "ymessage.h"

// Runs the rule grammar over a file or a script text, and separately lists the distinct first
// words of a Dracula deck. sizerules_read sets up a lexer and calls the parser, which comes back
// here for tokens, error reports, layer lookups and the text of numbers. These callbacks share the
// read in progress through readS, so it has to be set while the parser runs. Strings made for the
// parser live in that read and end with it.
extern int SIZERULES_yydebug;

namespace {

constexpr int kOn = YLEX_RESERVED_TOKEN;

// Compared exactly: lower-case words are names.
YRESERVED reservedS[] = {
    {"!", NOT, kOn},           {"(", LEFT_PAREN, kOn},      {")", RIGHT_PAREN, kOn},  {"=", EQUAL, kOn},
    {"AND", AND, kOn},         {"CELLIN", CELLIN, kOn},     {"CELLOUT", CELLOUT, kOn}, {"CONNECTS", CONNECTS, kOn},
    {"DUETO", DUETO, kOn},     {"ENDLAYERS", ENDLAYERS, kOn}, {"EPSILON", EPSILON, kOn}, {"FLOAT", FLOAT, 0},
    {"HEIGHT", HEIGHT, kOn},   {"ICLAYERS", ICLAYERS, kOn}, {"INTEGER", INTEGER, 0},  {"KEEPOUT", KEEPOUT, kOn},
    {"LAYERIN", LAYERIN, kOn}, {"LAYEROUT", LAYEROUT, kOn}, {"MCR", MCR, kOn},        {"NOT", NOT, kOn},
    {"ON", ON, kOn},           {"OR", OR, kOn},             {"OVERSIZED", OVERSIZED, kOn}, {"PORT", PORT, kOn},
    {"SPACING", SPACING, kOn}, {"SUB", SUB, kOn},           {"TEXT", TEXT, kOn},      {"UNDERSIZED", UNDERSIZED, kOn},
    {"WIDTH", WIDTH, kOn},     {"XOR", XOR, kOn},
};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];

constexpr int kStyle = YLEX_PARENS | YLEX_PARENS_SPLIT | YLEX_DQUOTES | YLEX_HASH_LINES | YLEX_C_COMMENTS |
                       YLEX_STRINGTABLE | YLEX_LOOKUP_EXACT;

// The read in progress: its lexer, its name for messages and the texts of
// numbers that stood where names do.
struct RuleRead {
  YLEX *lexer = nullptr;
  const char *name = nullptr;
  // A deque does not move its elements when it grows at the end, so the c_str pointers already
  // handed out stay valid. A vector would break them.
  std::deque<std::string> texts;
};
RuleRead *readS = nullptr;
YLEXVALUE lex_valueS;

// A quoted string is its text without the quotes; kept for the read.
const char *unquoted(const char *text) {
  size_t n = text ? strlen(text) : 0;
  // The length test keeps a lone quote from counting as both ends. The four characters "M1" with
  // their quotes give the two characters M1.
  if (n < 2 || text[0] != '"' || text[n - 1] != '"' || !readS) return text;
  return readS->texts.emplace_back(text + 1, n - 2).c_str();
}

}  // namespace

int SIZERULES_yylex(YLEX *lexer) {
  int token = Ylex_yylex(lexer);
  if (token == INTEGER)
    SIZERULES_yylval.integer = lex_valueS.integer;
  else if (token == FLOAT)
    SIZERULES_yylval.num = lex_valueS.number;
  else
    SIZERULES_yylval.text = token ? unquoted(lex_valueS.text) : nullptr;
  return token;
}

void SIZERULES_yyerror(YLEX *lexer, const char *text) {
  Ygrammar_report("sizerules_read", readS ? readS->name : lexer->filename, lexer->line_number, yytext, text, 1);
}

const char *sizer_read_number_text(int value) {
  return readS->texts.emplace_back(std::to_string(value)).c_str();
}

const char *sizer_read_float_text(double value) {
  // The largest double prints as 309 digits before the point, which with sign, point, six decimals
  // and terminator still fits.
  char text[400];
  snprintf(text, sizeof text, "%f", value);
  return readS->texts.emplace_back(text).c_str();
}

void *sizer_read_layer(const char *name) {
  sizer_layer *layer = sizer_find_layer(name);
  // An unknown name gives a message and null, which sizer_bool_op in turn answers with null when
  // it is the first operand.
  if (!layer)
    Ymessage_print2(YMSG_ERROR, "sizerules_read", "Layer:%s is not defined on line:%d.\n", name, sizerules_line());
  return layer;
}

int sizerules_line() { return readS && readS->lexer ? readS->lexer->line_number : 0; }

// Returns 0 on success, -1 when the file cannot be opened, and 1 for a null text, a lexer that
// cannot start or a failed parse.
int sizerules_read(const char *text, int script) {
  if (!text) return 1;
  FILE *fp = nullptr;
  if (!script && !(fp = Yfile_open(text, "Zr", YFILE_REPORT))) return -1;
  RuleRead read;
  read.name = script ? "script" : text;
  // The lexer splits its buffer in place: it gets a copy of a script.
  std::vector<char> buffer;
  if (script) buffer.assign(text, text + strlen(text) + 1);
  read.lexer = script ? Ylex_init(buffer.data(), YLEX_BUFFER, "script", &reservedS[0], &reservedS[kReserved - 1],
                                  STRING, &lex_valueS, kStyle, nullptr)
                      : Ylex_init(fp, YLEX_STREAM, text, &reservedS[0], &reservedS[kReserved - 1], STRING,
                                  &lex_valueS, kStyle, nullptr);
  if (!read.lexer) {
    if (fp) Yfile_close(fp);
    return 1;
  }
  SIZERULES_yydebug = 0;
  Ymessage_flush();
  sizer_init();
  // The previous read is kept and put back, so a read started inside another one leaves the outer
  // one in place.
  RuleRead *outer = readS;
  readS = &read;
  int result = SIZERULES_yyparse(read.lexer) ? 1 : 0;
  // Must happen before the function returns, because readS points to a local variable.
  readS = outer;
  Ylex_end(read.lexer, script ? 2 : 1 | 2);
  return result;
}

int dracularules_read(const char *file) {
  FILE *fp = Yfile_open(file, "r", YFILE_REPORT);
  if (!fp) return 1;
  sizer_init();
  std::vector<std::string> order;
  std::unordered_set<std::string> seen;
  std::string line;
  char chunk[4096];
  while (fgets(chunk, sizeof chunk, fp)) {
    line += chunk;
    // A chunk without a newline is part of a longer line: 5000 characters arrive as 4095 and then
    // the rest, and are joined before the first word is taken.
    if (!line.empty() && line.back() != '\n' && !feof(fp)) continue;
    size_t start = line.find_first_not_of(" \t\r\n");
    if (start != std::string::npos && line[start] != ';') {
      size_t end = line.find_first_of(" \t\r\n", start);
      std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // The set drops repeated words and the vector keeps the order in which they first appeared.
      if (seen.insert(word).second) order.push_back(word);
    }
    line.clear();
  }
  for (const std::string &word : order) fprintf(stderr, "%s\n", word.c_str());
  Yfile_close(fp);
  return 0;
}
