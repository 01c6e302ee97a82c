// Reading one Magic cell into the GDS library: its keywords, the token
// source of its grammar and the actions that build a boundary per
// rectangle and a text per label.  Magic's layer names are technology
// layers; a contact layer stands for the layers of the via of its name.
#include <tcl.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "cif_magic.h"
#include "gds.h"
#include "magic_parse.h"
#include "magic_read.h"
#include "rules.h"
#include "yfile.h"
#include "ygrammar.h"
#include "ylex.h"
#include "ymessage.h"
#include "yscale.h"

int MAGIC_yyparse(YLEX *lexer);

extern unsigned int bmodeG;
extern Tcl_Interp *interpreterG;

namespace {

constexpr int kOn = YLEX_RESERVED_TOKEN;
constexpr int kCutType = 0x20, kBoundaryType = 0x1000;

YRESERVED reservedS[] = {
    {"magic", MAGIC, kOn},   {"tech", TECH, kOn},       {"scmos", SCMOS, kOn},
    {"timestamp", TIMESTAMP, kOn}, {"labels", LABELS, kOn}, {"rlabel", RLABEL, kOn},
    {"rect", RECT, kOn},     {"end", END, kOn},         {"<<", BEGIN_ARROWS, kOn},
    {">>", END_ARROWS, kOn}, {"Net", NET, kOn},         {"#", SHARP, kOn},
    {"(", LEFT_PAREN, kOn},  {")", RIGHT_PAREN, kOn},   {"[", LEFT_BRACKET, kOn},
    {"]", RIGHT_BRACKET, kOn}, {"INTEGER", INTEGER, 0}, {"FLOAT", FLOAT, 0},
};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];

// "(" and ")" tokens of their own, "/* */" comments, words compared exactly;
// the lexer keeps the texts it hands out (the reader copies them) until its end.
constexpr int kStyle = YLEX_PARENS | YLEX_PARENS_SPLIT | YLEX_C_COMMENTS | YLEX_LOOKUP_EXACT | YLEX_STRINGTABLE;

// The state of one read.
struct MagicRead {
  const char *file = nullptr;
  std::deque<std::string> texts;  // every text handed to the grammar
  int layer = 0;                  // design layer of the last layer header; 0: rectangles build nothing
  int after_label = -1;           // tokens of an rlabel read so far; -1 outside one
};
MagicRead *readS = nullptr;
YLEXVALUE lex_valueS;

const char *keep(std::string text) { return readS->texts.emplace_back(std::move(text)).c_str(); }

// The layer's entry made current; its design layer, 0 when it has none.
int select_layer(const char *name) {
  int id = Yrules_exist() ? _Yreadpar_layer2id(name, 0) : 0;
  const char *gds2 = id > 0 ? Yreadpar_idlayer_gds2(id) : nullptr;
  int layer = 0, datatype = 0;
  if (!gds2 || !*gds2 || !parse_layer_datatype(gds2, &layer, &datatype)) return 0;
  return gds_layertype(layer, datatype)->design_layer;
}

// Whether the layer has a GDS2 number, whose entry is then current.
bool select_gds_layer(const char *name) {
  int id = Yrules_exist() ? _Yreadpar_layer2id(name, 0) : 0;
  const char *gds2 = id > 0 ? Yreadpar_idlayer_gds2(id) : nullptr;
  int layer = 0, datatype = 0;
  if (!gds2 || !*gds2 || !parse_layer_datatype(gds2, &layer, &datatype)) return false;
  gds_layertype(layer, datatype);
  return true;
}

void points(double x1, double y1, double x2, double y2) {
  gds_pt_count(5);
  gds_pt(x1, y1);
  gds_pt(x1, y2);
  gds_pt(x2, y2);
  gds_pt(x2, y1);
  gds_pt(x1, y1);
}

void magic_box(double x1, double y1, double x2, double y2) {
  if (!gdS || !gdS->current_entry) return;
  gds_boundary();
  points(x1, y1, x2, y2);
  gds_end_obj();
}

void magic_label(double x1, double y1, double x2, double y2, const char *text) {
  if (!gdS || !gdS->current_entry) return;
  gds_text();
  points(x1, y1, x2, y2);
  gds_string(gds_clone(text));
  gds_end_obj();
}

bool is_cut(int id) { return (Yreadpar_id2type(id) & kCutType) != 0; }

// The layers of the via named like a cut layer, one by one: the callback
// gets each geometry layer with a GDS2 number, its entry current.
template <class Each>
void via_layers(int cut, Each each) {
  const char *via = Yreadpar_id2layer(cut);
  if (!via) return;
  double x1, y1, x2, y2;
  std::deque<std::string> layers;
  for (const char *l = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 1); l;
       l = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 0))
    layers.emplace_back(l);
  for (const std::string &l : layers)
    if (select_gds_layer(l.c_str())) each(l.c_str());
}

void magic_init_cell(const char *file, int convert) {
  gds_init();
  std::string name = file;
  std::string lower = name;
  for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (size_t at = lower.find(".mag"); at != std::string::npos) name.resize(at);
  gds_struct(gds_clone(name.c_str()));
  if (!convert) bmodeG &= ~GDS_BMODE_CONVERT;
}

void magic_end() {
  gds_end_struct();
  if (bmodeG & GDS_BMODE_CONVERT) gds_end();
  bmodeG |= GDS_BMODE_CONVERT;
}

}  // namespace

// ---------------------------------------------------------------- token source

int MAGIC_yylex(YLEX *lexer) {
  // The text of a label is the rest of its line, blanks and all.
  if (readS->after_label == 6 && lexer->words_left > 0) {
    std::string text;
    for (int i = lexer->word_index; i < lexer->nwords; ++i) text += (text.empty() ? "" : " ") + std::string(lexer->words[i]);
    lexer->word_index = lexer->nwords;
    lexer->words_left = 0;
    readS->after_label = -1;
    MAGIC_yylval.text = keep(std::move(text));
    yytext = const_cast<char *>(MAGIC_yylval.text);
    return STRING;
  }
  int token = Ylex_yylex(lexer);
  if (token == RLABEL) readS->after_label = 0;
  else if (readS->after_label >= 0) readS->after_label = readS->after_label < 6 ? readS->after_label + 1 : -1;
  if (token == INTEGER) MAGIC_yylval.integer = lex_valueS.integer;
  else if (token == FLOAT) MAGIC_yylval.num = lex_valueS.number;
  else if (token == STRING) MAGIC_yylval.text = keep(lex_valueS.text ? lex_valueS.text : "");
  return token < 0 ? 0 : token;
}

void magic_report(YLEX *lexer, const char *message) {
  Ygrammar_report("read_magic", readS->file, lexer->line_number, yytext ? yytext : "", message, 2);
}

// ---------------------------------------------------------------- actions

double magic_length(int value) { return Yscale_in(value); }

const char *magic_number_text(int value) { return keep(std::to_string(value)); }

const char *magic_float_text(double value) {
  char text[400];
  snprintf(text, sizeof text, "%f", value);
  return keep(text);
}

void magic_init_technology(const char *name) {
  // The name is a word of its own: a file's text is never a script.
  static const char kProc[] = "::icmagic::init_technology";
  if (interpreterG) {
    Tcl_Obj *words[2] = {Tcl_NewStringObj(kProc, -1), Tcl_NewStringObj(name, -1)};
    for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
    int status = Tcl_EvalObjv(interpreterG, 2, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
    if (status != TCL_OK)
      Ymessage_print2(YMSG_ERROR, "magic_init_technology", "Could not execute command:%s %s\n", kProc, name);
    Tcl_ResetResult(interpreterG);
  }
  // Layers the technology now has join the layer map.
  gds_extract_gds_layers_from_ic();
}

void magic_layer_header(const char *name) { readS->layer = select_layer(name); }

void magic_rect(double x1, double y1, double x2, double y2) {
  int cut = readS->layer;
  if (cut <= 0 || !gdS || !gdS->current_entry) return;
  if (!is_cut(cut)) {
    magic_box(x1, y1, x2, y2);
    return;
  }
  gds_layer_entry *before = gdS->current_entry;
  const char *cut_name = Yreadpar_id2layer(cut);
  via_layers(cut, [&](const char *layer) {
    double grow = 0;
    int id = _Yreadpar_layer2id(layer, 0);
    if (id > 0 && !is_cut(id)) {
      double overhang = _Yreadpar_overhang(cut_name, layer, 0);
      if (overhang >= 0) grow = overhang;
    }
    magic_box(x1 - grow, y1 - grow, x2 + grow, y2 + grow);
  });
  gdS->current_entry = before;
}

void magic_add_rlabel(const char *layer, double x1, double y1, double x2, double y2, int, const char *text) {
  int id = select_layer(layer);
  if (id <= 0) return;
  if (Yreadpar_id2type(id) & kBoundaryType) {
    magic_box(x1, y1, x2, y2);
    return;
  }
  if (!is_cut(id)) {
    magic_label(x1, y1, x2, y2, text);
    return;
  }
  via_layers(id, [&](const char *) { magic_label(x1, y1, x2, y2, text); });
}

// ---------------------------------------------------------------- the read

int read_magic(const char *file, int convert) {
  FILE *fp = Yfile_open(file, "Zr", YFILE_REPORT);
  if (!fp) return -1;
  YLEX *lexer = Ylex_init(fp, YLEX_STREAM, file, &reservedS[0], &reservedS[kReserved - 1], STRING, &lex_valueS,
                          kStyle, nullptr);
  if (!lexer) {
    Yfile_close(fp);
    return 1;
  }
  MagicRead read;
  read.file = file;
  MagicRead *outer = readS;
  readS = &read;
  magic_init_cell(file, convert);
  int result = MAGIC_yyparse(lexer) ? 1 : 0;
  Ylex_end(lexer, 1 | 2);
  magic_end();
  readS = outer;
  return result;
}
