// Reading a YAL file of building blocks through the table-driven lexer: a
// model per module but the parent, its boundary from WIDTH and HEIGHT, a pin
// per terminal with one port per mention, and the parent's network as the
// design's instances.  A first pass checks the file, so that one with a
// syntax error changes nothing.
#include <cstring>
#include <deque>
#include <string>

#include "physical.h"
#include "svr.h"
#include "svr_state.h"
#include "yal_state.h"
#include "yfile.h"
#include "ygrammar.h"
#include "ymessage.h"
#include "yrules.h"
#include "yscale.h"
#include "ystring.h"
#include "ystructure.h"
#include "ystructure_net.h"
// Last: the token names of the grammar are macros.
#include "yal_parse.h"

namespace {

constexpr int kOn = YLEX_RESERVED_TOKEN;
// FLOAT and INTEGER carry no kOn flag; they are the number tokens that YAL_yylex tests for.
YRESERVED reservedS[] = {
    {";", SEMICOLON, kOn}, {"BOTTOM", BOTTOM, kOn}, {"CRITICALNETS", CRITICALNETS, kOn},
    {"CURRENT", CURRENT, kOn}, {"DIMENSIONS", DIMENSIONS, kOn}, {"ENDCRITICALNETS", ENDCRITICALNETS, kOn},
    {"ENDIOLIST", ENDIOLIST, kOn}, {"ENDMODULE", ENDMODULE, kOn}, {"ENDNETWORK", ENDNETWORK, kOn},
    {"ENDPLACEMENT", ENDPLACEMENT, kOn}, {"FEEDTHROUGH", FEEDTHROUGH, kOn}, {"FLOAT", FLOAT, 0},
    {"GENERAL", GENERAL, kOn}, {"HEIGHT", HEIGHT, kOn}, {"INTEGER", INTEGER, 0}, {"IOLIST", IOLIST, kOn},
    {"LEFT", LEFT, kOn}, {"METAL1", METAL1, kOn}, {"METAL2", METAL2, kOn}, {"MODULE", MODULE, kOn},
    {"NDIFF", NDIFF, kOn}, {"NETWORK", NETWORK, kOn}, {"PAD", PAD, kOn}, {"PARENT", PARENT, kOn},
    {"PDIFF", PDIFF, kOn}, {"PLACEMENT", PLACEMENT, kOn}, {"POLY", POLY, kOn}, {"RFLNONE", RFLNONE, kOn},
    {"RFLY", RFLY, kOn}, {"RIGHT", RIGHT, kOn}, {"ROT0", ROT0, kOn}, {"ROT180", ROT180, kOn},
    {"ROT270", ROT270, kOn}, {"ROT90", ROT90, kOn}, {"STANDARD", STANDARD, kOn}, {"TOP", TOP, kOn},
    {"TYPE", TYPE, kOn}, {"VOLTAGE", VOLTAGE, kOn}, {"WIDTH", WIDTH, kOn},
};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];
static_assert(kReserved == 39);

// Double-quoted strings and C comments; the string table frees the texts
// of a pass when it ends.
constexpr int kStyle = YLEX_DQUOTES | YLEX_C_COMMENTS | YLEX_STRINGTABLE;

// What the actions hand on to one another. A null version means that no model is open, as in the
// checking pass or inside the parent; port is true from yal_signalname to yal_terminal_end.
struct YalReader {
  YLEX *lexer = nullptr;
  std::string path;
  bool building = false;
  std::string module;
  YMODEL *model = nullptr, *version = nullptr;
  double w = 0, h = 0;
  bool has_w = false, has_h = false;
  int side = 0, layer = 0;
  bool port = false;  // a port is open
  std::deque<std::string> texts;
};
YalReader yalS;
YLEXVALUE lex_valueS;

// ";" not after a backslash gets a blank before it; "/*" and "*/" become words.
void read_yal_filter(YDSTRING *line) {
  if (!line) return;
  // Works on a copy, because the line itself is emptied and refilled at the end.
  std::string in(line->text, line->length), out;
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == ';' && (i == 0 || in[i - 1] != '\\')) out += ' ';
    if (c == '*' && i + 1 < in.size() && in[i + 1] == '/') out += ' ';
    out += c;
    if (c == '*' && i > 0 && in[i - 1] == '/') out += ' ';
  }
  Ymessage_dstring_setlength(line, 0);
  Ymessage_dstring_append(line, out.data(), long(out.size()));
}

// Adds just the layers that are still unknown, so rules already loaded for these three names are
// kept.
void layers_init() {
  if (!Yrules_exist()) Yrules_init();
  const char *layers[][2] = {{"POLY", "vertical"}, {"METAL1", "horizontal"}, {"METAL2", "vertical"}};
  for (auto &l : layers)
    if (_Yreadpar_layer2id(l[0], 0) <= 0)
      Yrules_layer(l[0], nullptr, "DEFAULT_COLOR", "DEFAULT", 0, 0, l[1], "ROUTING");
}

int yal_line() { return yalS.lexer ? yalS.lexer->line_number : 0; }

void yal_init() {
  layers_init();
  Ystructure_lib_func(yal_line);
  Ystructure_init(cktNameG, init_functionG);
  Ystructure_inst_lpin_search(1);
}

// One pass over the text, answering 0 on success. It resets version and port, because a pass that
// stopped early may have left them set.
int parse(const std::string &text, bool building) {
  YLEX *lexer = Ylex_init(const_cast<char *>(text.c_str()), YLEX_BUFFER, yalS.path.c_str(), &reservedS[0],
                          &reservedS[kReserved - 1], STRING, &lex_valueS, kStyle, nullptr);
  if (!lexer) return 1;
  Ylex_filter_func(lexer, read_yal_filter);
  yalS.lexer = lexer;
  yalS.building = building;
  yalS.version = nullptr;
  yalS.port = false;
  // Comes after the lexer is stored, since yal_line, handed over here as the line function, reads
  // the line number from it.
  if (building) yal_init();
  int result = YAL_yyparse(lexer) ? 1 : 0;
  Ylex_end(lexer, 2);
  // From here on yal_line answers 0 instead of following a pointer to the ended lexer.
  yalS.lexer = nullptr;
  yalS.building = false;
  return result;
}

}  // namespace

// Moves the lexer's value into the parser's value, choosing the field by token; at the end of
// input the text is null.
int YAL_yylex(YLEX *lexer) {
  int token = Ylex_yylex(lexer);
  if (token == INTEGER) YAL_yylval.i = lex_valueS.integer;
  else if (token == FLOAT) YAL_yylval.d = lex_valueS.number;
  else YAL_yylval.s = token ? lex_valueS.text : nullptr;
  return token;
}

void yal_syntax_error(const char *text) {
  if (yalS.building) return;  // the checking pass reported it
  Ygrammar_report("read_yal", yalS.path.c_str(), yal_line(), yytext, text);
}

// Lets a number stand where the grammar wants a name. The text is kept in a deque, whose elements
// stay in place as more are added, so pointers handed out earlier remain valid until read_yal
// clears it.
const char *yal_number_name(int value) {
  yalS.texts.push_back(std::to_string(value));
  return yalS.texts.back().c_str();
}

const char *yal_float_name(double value) {
  char text[64];
  // Six decimals are written, so 1.5 becomes the name "1.500000".
  snprintf(text, sizeof text, "%f", value);
  yalS.texts.push_back(text);
  return yalS.texts.back().c_str();
}

// The checking pass returns the value unscaled, as nothing is built from it.
double yal_scale(double value) { return yalS.building ? Yscale_in(value) : value; }

void yal_start_module(const char *name, int type_bits) {
  if (!yalS.building) return;
  yalS.module = name;
  yalS.version = nullptr;
  // The boundary must wait for this module's own WIDTH and HEIGHT, not use those of the module
  // before.
  yalS.has_w = yalS.has_h = false;
  // With version left null, the size, terminal and end actions pass over the parent, while its
  // network is still built.
  if (!type_bits || Ystructure_abortG) return;  // a parent builds no model
  yalS.model = Ystructure_add_model(name, type_bits, 0);
  yalS.version = Ystructure_version_init("v1");
}

namespace {
// Called after either dimension, so WIDTH and HEIGHT may come in any order; the rectangle is made
// once both are known, with its lower-left corner at the origin.
void boundary_when_both() {
  if (!yalS.version || !yalS.has_w || !yalS.has_h) return;
  Ystructure_boundary_init();
  Ystructure_boundary_add(0, 0);
  Ystructure_boundary_add(0, yalS.h);
  Ystructure_boundary_add(yalS.w, yalS.h);
  Ystructure_boundary_add(yalS.w, 0);
  Ystructure_boundary_end();
}
}  // namespace

void yal_module_width(double w) {
  if (!yalS.building) return;
  yalS.w = w, yalS.has_w = true;
  boundary_when_both();
}

void yal_module_height(double h) {
  if (!yalS.building) return;
  yalS.h = h, yalS.has_h = true;
  boundary_when_both();
}

void yal_signalname(const char *name, const char *terminal_type) {
  // Cleared before the guard, so that a skipped terminal leaves no port open for the position
  // actions.
  yalS.side = 0, yalS.layer = 0, yalS.port = false;
  if (!yalS.building || !yalS.version || Ystructure_abortG) return;
  // A terminal named again adds a port to its pin.
  YMPIN *pin = yalS.version->pins;
  while (pin && strcmp(pin->name, name)) pin = pin->next;
  if (pin) Ystructure_model_setup(yalS.model, yalS.version, pin, nullptr);
  else pin = Ystructure_pin_name(name, 0);
  if (!pin) return;
  int ports = 0;
  for (YPORT *p = pin->ports; p; p = p->next) ++ports;
  Ystructure_pin_type("UKN");
  Ystructure_pin_type(terminal_type);
  // Ports are numbered from the count already on the pin: a third mention of A finds two ports and
  // is named A_3.
  std::string port = std::string(name) + "_" + std::to_string(ports + 1);
  Ystructure_port_name(port.c_str());
  Ystructure_port_init(YPORTKIND_PORT);
  yalS.port = true;
}

int yal_side(int side) { return yalS.side = side; }

// Turns a distance along one side into a point: 1 is the bottom, 2 the top, 3 the left and 4 the
// right. On a module 10 wide, position 3 on side 4 is (10, 3). Sides 2 and 4 need the module's
// HEIGHT and WIDTH to have been read already. Any other side adds no point.
void yal_pin_side_pos(double p) {
  if (!yalS.port) return;
  switch (yalS.side) {
    case 1: Ystructure_port_add(p, 0); break;
    case 2: Ystructure_port_add(p, yalS.h); break;
    case 3: Ystructure_port_add(0, p); break;
    case 4: Ystructure_port_add(yalS.w, p); break;
  }
}

void yal_pin_pos(double x, double y) {
  if (yalS.port) Ystructure_port_add(x, y);
}

// Merely remembered here; the port receives its layer when the terminal ends, so the last one
// given counts for the whole port.
void yal_width_layer(int layer) { yalS.layer = layer; }

void yal_terminal_end() {
  if (!yalS.port) return;
  Ystructure_port_layer(yalS.layer);
  Ystructure_port_end();
  yalS.port = false;
}

// Needs no open version, because instances belong to the parent, which has none.
void yal_instance_start(const char *instance, const char *model) {
  if (yalS.building && !Ystructure_abortG) Ystructure_inst_init(instance, model, 0);
}

void yal_net_instance(const char *net) {
  if (yalS.building && !Ystructure_abortG) Ystructure_signal_pins(net);
}

void yal_instance_end() {
  if (yalS.building) Ystructure_inst_end();
}

void yal_end_network() {
  if (yalS.building && !Ystructure_abortG) Ystructure_instance_end();
}

void yal_end_module() {
  if (!yalS.building || !yalS.version) return;
  Ystructure_version_end();
  Ystructure_end_model();
  // Closes the module for the actions too, so a later terminal or size cannot reach the finished
  // model.
  yalS.version = nullptr;
}

// Answers -1 when the file cannot be opened, 1 when a pass fails and 0 when both succeed.
int read_yal(const char *path) {
  FILE *fp = Yfile_open(path, "Zr", YFILE_REPORT);
  if (!fp) return -1;
  std::string text;
  char chunk[16384];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, fp)) > 0;) text.append(chunk, n);
  Yfile_close(fp);
  yalS.path = path;
  int status = parse(text, false);
  if (status == 0) status = parse(text, true);
  // Waits until both passes are over, as the grammar may still hold pointers into these texts
  // while parsing.
  yalS.texts.clear();
  return status;
}
