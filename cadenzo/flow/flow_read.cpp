// The flow-file reader: its reserved words, its token source, its syntax
// messages and the read of one file into the flow graph.
#include <cstdio>
#include <deque>
#include <string>

#include "flow.h"
#include "flow_build.h"
#include "flow_parse.h"
#include "flow_read.h"
#include "ygrammar.h"
#include "ylex.h"
#include "ymessage.h"

namespace {

constexpr int kOn = YLEX_RESERVED_TOKEN;

// Compared exactly: "Path" is a name, "path" a keyword.  "full" and
// "relative" are reserved without a statement of their own.
YRESERVED reservedS[] = {
    {":", COLON, kOn},           {"FLOAT", FLOAT, 0},
    {"INTEGER", INTEGER, 0},     {"args", ARGS, kOn},
    {"cd", CD, kOn},             {"compress", COMPRESS, kOn},
    {"debug", DEBUG, kOn},       {"dobject", DOBJECT, kOn},
    {"drawn", DRAWN, kOn},       {"edge", EDGE, kOn},
    {"exit", EXIT, kOn},         {"flowtype", FLOWTYPE, kOn},
    {"force", FORCE, kOn},       {"full", FULL, kOn},
    {"goto", GOTO, kOn},         {"ifiles", IFILES, kOn},
    {"ilinkfiles", ILINKFILES, kOn}, {"nographics", NOGRAPHICS, kOn},
    {"numobjects", NUMOBJECTS, kOn}, {"ofiles", OFILES, kOn},
    {"olinkfiles", OLINKFILES, kOn}, {"onfailure", ONFAILURE, kOn},
    {"onuptodate", ONUPTODATE, kOn}, {"path", PATH, kOn},
    {"pobject", POBJECT, kOn},   {"relative", RELATIVE, kOn},
};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];

// Blanks separate words; '#' lines are comments; double quotes make one
// word of a text with blanks; a colon is a word of its own.
constexpr int kStyle = YLEX_HASH_LINES | YLEX_DQUOTES | YLEX_COLONS | YLEX_STRINGTABLE | YLEX_LOOKUP_EXACT;

YLEXVALUE lex_valueS;
const char *nameS;
// Texts made from numbers during one read.
std::deque<std::string> number_textsS;

}  // namespace

const char *flow_number_text(int number) { return number_textsS.emplace_back(std::to_string(number)).c_str(); }

// An object the file names takes at least its number and a blank.
long flow_objects_room(YLEX *lexer) { return Ylex_records_left(lexer, 2); }

int READOBJECTS_yylex(YLEX *lexer) {
  int token = Ylex_yylex(lexer);
  if (token == INTEGER) {
    READOBJECTS_yylval.num = lex_valueS.integer;
  } else if (token == FLOAT) {
    char text[400];
    snprintf(text, sizeof text, "%f", lex_valueS.number);
    READOBJECTS_yylval.text = number_textsS.emplace_back(text).c_str();
  } else {
    READOBJECTS_yylval.text = token == STRING ? lex_valueS.text : nullptr;
  }
  return token;
}

void READOBJECTS_yyerror(YLEX *lexer, const char *message) {
  Ymessage_print2(YMSG_ERROR, "readflow", "problem reading:%s\n", nameS ? nameS : "");
  Ymessage_print2(YMSG_ERROR, nullptr, "  on line %d near '%s' : %s\n\n", lexer->line_number, yytext ? yytext : "",
                  message);
  setErrorFlag();
}

int readobjects(FILE *stream, const char *name) {
  if (!stream) return 1;
  nameS = name;
  number_textsS.clear();
  flow_build_begin(name);
  YLEX *lexer = Ylex_init(stream, YLEX_STREAM, name, &reservedS[0], &reservedS[kReserved - 1], STRING,
                          &lex_valueS, kStyle, nullptr);
  if (!lexer) {
    fclose(stream);
    return 1;
  }
  int result = READOBJECTS_yyparse(lexer) ? 1 : 0;
  if (!result && process_arcs()) result = 2;
  Ylex_end(lexer, 1 | 2);
  number_textsS.clear();
  if (result) flow_build_abandon();
  return result;
}
