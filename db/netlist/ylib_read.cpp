// The library file reader: its reserved words and their keyword switch, its
// token source, the hand-over to the RULES reader and the read of one file
// into the model builders.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "native.h"
#include "rules.h"
#include "structure.h"
#include "yfile.h"
#include "ylex.h"
#include "ylib_parse.h"
#include "ymessage.h"
#include "ystructure_state.h"

// Reads one library file. Zaze_read opens it, sets up the lexer and runs LIB_yyparse, which
// fetches its tokens through LIB_yylex and finds their text and numbers in LIB_yylval. The lexer,
// the line tracker, the keyword flags and the last keepout layer are shared by the whole file, so
// one read must end before the next begins. Zaze_rules lends the lexer to the RULES reader in
// mid-parse and sets it up again afterwards, while Zaze_line tells the scale and structure code
// which line is being read.
extern int LIB_yydebug;
extern int LIB_yychar;
int LIB_yyparse(YLEX *lexer);

namespace {

constexpr int kOn = YLEX_RESERVED_TOKEN;
constexpr int kKeyword = YLEX_RESERVED_TOKEN | 0x4;

// Sorted by strcmp of the word; the flags are switched on all entries at
// once where names may spell a keyword.
YRESERVED reservedS[] = {
    {"!", NOT, kOn},
    {"%INCLUDE", INCLUDE, kKeyword},
    {"%include", INCLUDE, kKeyword},
    {"(", LEFT_PAREN, kOn},
    {")", RIGHT_PAREN, kOn},
    {"*", MULT, kOn},
    {"+", PLUS, kOn},
    {"=", EQUAL, kOn},
    {"ABUT", ABUT, kKeyword},
    {"ADDEQUIV", ADDEQUIV, kKeyword},
    {"ALIGN_BOTTOM", ALIGN_BOTTOM, kKeyword},
    {"ALIGN_CENTER", ALIGN_CENTER, kKeyword},
    {"ALIGN_OFFSET", ALIGN_OFFSET, kKeyword},
    {"ALIGN_SUPPLY_PINS", ALIGN_SUPPLY_PINS, kKeyword},
    {"ALIGN_TOP", ALIGN_TOP, kKeyword},
    {"ALTERNATIVE", ALTERNATIVE, kKeyword},
    {"ANTENNA", ANTENNA, kKeyword},
    {"ANTENNASIZE", ANTENNASIZE, kKeyword},
    {"ASPECT", ASPECT, kKeyword},
    {"BLOCK", BLOCK, kKeyword},
    {"BOUNDARY", BOUNDARY, kKeyword},
    {"BY", BY, kKeyword},
    {"CAPACITANCE", CAPACITANCE, kKeyword},
    {"CELL_ORIGIN", CELL_ORIGIN, kKeyword},
    {"CLASS", CLASS, kKeyword},
    {"CONDUCTOR", CONDUCTOR, kKeyword},
    {"COREMACRO", COREMACRO, kKeyword},
    {"COVERCELL", COVERCELL, kKeyword},
    {"COVERPORT", COVERPORT, kKeyword},
    {"CURRENT", CURRENT, kKeyword},
    {"DELAY", DELAY, kKeyword},
    {"DIFFUSION_AREA", DIFFUSION_AREA, kKeyword},
    {"DO", DO, kKeyword},
    {"DOUBLE_HEIGHT", DOUBLE_HEIGHT, kKeyword},
    {"ENDLIBRARY", ENDLIBRARY, kKeyword},
    {"ENDMODEL", ENDMODEL, kKeyword},
    {"ENDTEMPLATE", ENDTEMPLATE, kKeyword},
    {"ENDVERSION", ENDVERSION, kKeyword},
    {"FALLTIME", FALLTIME, kKeyword},
    {"FALL_TRANSITION", FALL_TRANSITION, kKeyword},
    {"FEED", FEED, kKeyword},
    {"FIXED", FIXED, kKeyword},
    {"FLOAT", FLOAT, kOn},
    {"FOREIGN", FOREIGN, kKeyword},
    {"FPGA", FPGA, kKeyword},
    {"FREEWAY", FREEWAY, kKeyword},
    {"FROM", FROM, kKeyword},
    {"FUNCTION", FUNCTION, kKeyword},
    {"GATE_AREA", GATE_AREA, kKeyword},
    {"GROUP", GROUP, kKeyword},
    {"HALF_HEIGHT", HALF_HEIGHT, kKeyword},
    {"HARDCELL", HARDCELL, kKeyword},
    {"HIGHWAY", HIGHWAY, kKeyword},
    {"HOLD", HOLD, kKeyword},
    {"INDEX_1", INDEX_1, kKeyword},
    {"INDEX_2", INDEX_2, kKeyword},
    {"INSTANCE", INSTANCE, kOn},
    {"INSULATOR", INSULATOR, kOn},
    {"INTEGER", INTEGER, kOn},
    {"IOPIN", IOPIN, kOn},
    {"KEEPOUT", KEEPOUT, kKeyword},
    {"LAYER", LAYER, kKeyword},
    {"LEQUIV", LEQUIV, kKeyword},
    {"LIBRARY", LIBRARY, kKeyword},
    {"LOGICALPINONLY", LOGICALPINONLY, kKeyword},
    {"MODEL", MODEL, kKeyword},
    {"NEGEDGE", NEGEDGE, kKeyword},
    {"NMOS", NMOS, kKeyword},
    {"NONFIXED", NONFIXED, kKeyword},
    {"NOPERMUTE", NOPERMUTE, kKeyword},
    {"NO_LAYER_CHANGE", NO_LAYER_CHANGE, kKeyword},
    {"OPTIONAL", OPTIONAL, kKeyword},
    {"ORIENT", ORIENT, kKeyword},
    {"PAD", PAD, kKeyword},
    {"PARENT", PARENT, kKeyword},
    {"PERMUTE", PERMUTE, kKeyword},
    {"PIN", PIN, kKeyword},
    {"PMOS", PMOS, kKeyword},
    {"PORT", PORT, kKeyword},
    {"PORTGROUP", PORTGROUP, kKeyword},
    {"POSEDGE", POSEDGE, kKeyword},
    {"RECT", RECT, kKeyword},
    {"RESISTANCE", RESISTANCE, kKeyword},
    {"RESTRICT", RESTRICT, kKeyword},
    {"RISETIME", RISETIME, kKeyword},
    {"RISE_TRANSITION", RISE_TRANSITION, kKeyword},
    {"ROUTING_PARTITION", ROUTING_PARTITION, kKeyword},
    {"RULES", RULES, kKeyword},
    {"SETUP", SETUP, kKeyword},
    {"SHAREDBOUNDARY", SHAREDBOUNDARY, kKeyword},
    {"SIDE", SIDE, kKeyword},
    {"SIDESPACE", SIDESPACE, kKeyword},
    {"SITE", SITE, kKeyword},
    {"SOFTCELL", SOFTCELL, kKeyword},
    {"SOFTCOVERCELL", SOFTCOVERCELL, kKeyword},
    {"SOFTPIN", SOFTPIN, kKeyword},
    {"SOFTPORT", SOFTPORT, kKeyword},
    {"SPACER", SPACER, kKeyword},
    {"SQUAREFLUSH", SQUAREFLUSH, kKeyword},
    {"STANDARD", STANDARD, kKeyword},
    {"STEP", STEP, kKeyword},
    {"STRING", STRING, kOn},
    {"SWITCHBOX", SWITCHBOX, kKeyword},
    {"TEMPLATE", TEMPLATE, kKeyword},
    {"TYPE", TYPE, kKeyword},
    {"UNEQUIV", UNEQUIV, kKeyword},
    {"VALID_ORIENTS", VALID_ORIENTS, kKeyword},
    {"VALUES", VALUES, kKeyword},
    {"VARIABLES", VARIABLES, kKeyword},
    {"VERSION", VERSION, kKeyword},
    {"VIRTUAL", VIRTUAL, kKeyword},
    {"VIRTUALREGION", VIRTUALREGION, kKeyword},
    {"WIRE", WIRE, kKeyword},
    {"^", XOR, kOn},
    {"_ICGENERATE_", _ICGENERATE_, kOn},
    {"_ICSYNTH_", _ICSYNTH_, kOn},
    {"|", PLUS, kOn},
};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];
static_assert(kReserved == 117, "the library file has 117 reserved words");
// Goes by index with reservedS and holds each word's own flags, because Zaze_keywords(0)
// overwrites them in the table. It is all zero until the first Zaze_read fills it.
int initial_flagsS[kReserved];

// Blanks separate words; "#" lines and "/* */" comments; "(" and ")" split
// off; every string in the string table; exact keyword comparison.
constexpr int kStyle = YLEX_PARENS | YLEX_HASH_LINES | YLEX_C_COMMENTS | YLEX_STRINGTABLE | YLEX_LOOKUP_EXACT;

YLEXVALUE lex_valueS;
// Set just while LIB_yyparse runs; null tells Zaze_line that there is no current line.
YLEX *lexerS = nullptr;
YGRAMMAR_LINES linesS;
int keepout_layerS = 0;  // layer of the last keepout that named one

// Repeats the settings of the Ylex_init call in Zaze_read on an existing lexer, so the two calls
// must agree on table, value and style. The keep argument adds style bits such as YLEX_KEEP_LINE.
YLEX *reinit(YLEX *lexer, int keep) {
  return Ylex_init(lexer, YLEX_REINIT, lexer->filename, &reservedS[0], &reservedS[kReserved - 1], STRING,
                   &lex_valueS, kStyle | keep, nullptr);
}

}  // namespace

// The string table gets its own copy, so the result does not depend on the std::string passed in.
const char *Zaze_text(YLEX *lexer, const std::string &text) {
  char *copy = Ystructure_strdup(text.c_str());
  Ylex_addto_stringtable(lexer, copy);
  return copy;
}

// Fills every field of LIB_yylval on each call, so nothing of the previous token shows through. At
// the end of input (token 0) the text is null; for a number all three fields are set, with i left
// at 0 for a fraction.
int LIB_yylex(YLEX *lexer) {
  int token = Ylex_yylex(lexer);
  linesS.read(lexer->line_number);
  LIB_yylval.v.i = 0;
  LIB_yylval.v.d = 0;
  LIB_yylval.v.s = token ? lex_valueS.text : nullptr;
  if (token == INTEGER || token == FLOAT) {
    // A number where a name stands keeps its spelling when an integer (so
    // 010 and 8 stay two names) and is printed "%f" when a fraction, unless
    // printing would change its value.
    double value = token == INTEGER ? lex_valueS.integer : lex_valueS.number;
    LIB_yylval.v.i = token == INTEGER ? lex_valueS.integer : 0;
    LIB_yylval.v.d = value;
    char printed[64];
    const char *text = yytext ? yytext : "";
    if (token == FLOAT) {
      // 0.5 prints as 0.500000, reads back equal and takes that form. 1e-9 prints as 0.000000,
      // which reads back as 0, so the spelling in the file stays. A number too long for the buffer
      // is cut, reads back different and keeps its spelling too.
      snprintf(printed, sizeof printed, "%f", value);
      if (strtod(printed, nullptr) == value) text = printed;
    }
    LIB_yylval.v.s = Zaze_text(lexer, text);
  }
  return token;
}

// 1 tells the scanner that no further input follows the end of this one.
int LIB_yywrap() { return 1; }

// Returns to the parser after reporting; the failure is also left in Ystructure_abortG, which
// nothing here clears.
void LIB_yyerror(YLEX *lexer, const char *text) {
  Ygrammar_report("readlib", lexer->filename, lexer->line_number, yytext, text);
  Ystructure_abortG = 1;
}

// The parser may already hold a lookahead token from a later line, so the answer comes from linesS
// and LIB_yychar and not straight from the lexer's line counter.
int Zaze_line() {
  if (!lexerS) return 0;
  return linesS.current(LIB_yychar);
}

// Off clears the flags of all entries, the signs and parentheses included, not just those of the
// keywords. On copies them back from initial_flagsS, which must have been filled before.
void Zaze_keywords(int on) {
  for (int i = 0; i < kReserved; i++) reservedS[i].flags = on ? initial_flagsS[i] : 0;
}

// A keepout without a layer takes the one named last: after (1, 3) a call with given 0 returns 3.
// Before any layer is named the result is 0, as Zaze_read resets it for each file.
int Zaze_keepout_layer(int given, int layer) {
  if (given) keepout_layerS = layer;
  return keepout_layerS;
}

// Returns 1 when the rules were read and the library parse can go on, 0 when they failed.
int Zaze_rules(YLEX *lexer) {
  YLEX *rules = Yrules_read(lexer, lexer->filename, lexer->line_number);
  bool ok = rules && !rules->error;
  // The user function and the line source are put back before the result is tested, so a failed
  // RULES section leaves them set for the library as well.
  Ystructure_readpar_user_func();
  Yscale_line_func(Zaze_line, lexer->filename);
  if (!ok) return 0;
  // The lexer goes back to the library's reserved words and value record; YLEX_KEEP_LINE lets the
  // line count run on from the RULES section.
  reinit(lexer, YLEX_KEEP_LINE);
  Yreadpar_rules_in_lib(1);
  return 1;
}

// Returns 0 when the parse succeeds, and non-zero when the file cannot be opened, the lexer cannot
// be made or the parse fails.
int Zaze_read(const char *file, YSTRUCTURE_FUNCS *hooks) {
  LIB_yydebug = 0;
  FILE *fp = Yfile_open(file, "Zr", YFILE_REPORT);
  if (!fp) return 1;
  Yscale_line_func(Zaze_line, file);
  // The flags are saved once, before anything here can switch them off. The first entry serves as
  // the mark that this was done, so its flag must not be 0.
  if (!initial_flagsS[0])
    for (int i = 0; i < kReserved; i++) initial_flagsS[i] = reservedS[i].flags;
  Zaze_keywords(1);
  YLEX *lexer = Ylex_init(fp, YLEX_STREAM, file, &reservedS[0], &reservedS[kReserved - 1], STRING, &lex_valueS,
                          kStyle, nullptr);
  if (!lexer) {
    Yfile_close(fp);
    Yscale_line_func(nullptr, nullptr);
    return 1;
  }
  // Builders report the library's lines unless a program installed its own.
  if (!Ystructure_stateG.line_func) Ystructure_lib_func(Zaze_line);
  // Comes after the file and the lexer are known to be good, so a failed open does not start a new
  // structure.
  Ystructure_init(file, hooks);
  keepout_layerS = 0;
  linesS.reset(0);
  lexerS = lexer;
  int result = LIB_yyparse(lexer);
  // A parse that stops while the words are switched off would otherwise leave them off.
  Zaze_keywords(1);
  Ylex_end(lexer, 1 | 2);
  // Zaze_line can stay installed as the structure's line function after the read; with lexerS null
  // it answers 0.
  lexerS = nullptr;
  Yscale_line_func(nullptr, nullptr);
  return result;
}
