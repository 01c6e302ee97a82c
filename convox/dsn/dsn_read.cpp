// The DSN reader: its keywords and token source, nested files, units,
// lexer styles, syntax reports and the read of one file.
#include <dirent.h>
#include <tcl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dsn_parse.h"
#include "dsn_state.h"
#include "gds.h"
#include "physical.h"
#include "rules.h"
#include "ydeck.h"
#include "yfile.h"
#include "ygeometry.h"
#include "ygrammar.h"
#include "ylex.h"
#include "ymessage.h"
#include "yscale.h"
#include "ystring.h"
#include "yrouting.h"
#include "structure.h"

cct_reader *cct_readerG = nullptr;
cct_parse_control *cct_controlG = nullptr;

cct_reader::~cct_reader() {
  for (cct_padstack *p : padstacks) delete p;
  if (geometry) Ygeometry_free(geometry);
  if (io_ports) Tcl_DecrRefCount(io_ports);
}

namespace {

constexpr int kOn = YLEX_RESERVED_TOKEN;

// Looked up without regard to case until the file says case_sensitive on.
YRESERVED reservedS[] = {
    {"(", '(', kOn}, {")", ')', kOn}, {"#", '#', kOn}, {"FLOAT", T_FLOAT, 0}, {"INTEGER", T_INTEGER, 0},
    {"actual", T_ACTUAL, kOn},
    {"aperture_type", T_APERTURE_TYPE, kOn},
    {"area_area", T_AREA_AREA, kOn},
    {"area_pin", T_AREA_PIN, kOn},
    {"area_smd", T_AREA_SMD, kOn},
    {"area_via", T_AREA_VIA, kOn},
    {"area_wire", T_AREA_WIRE, kOn},
    {"back", T_BACK, kOn},
    {"base_design", T_BASE_DESIGN, kOn},
    {"bend_keepout", T_BEND_KEEPOUT, kOn},
    {"boundary", T_BOUNDARY, kOn},
    {"capacitor", T_CAPACITOR, kOn},
    {"case_sensitive", T_CASE_SENSITIVE, kOn},
    {"circuit", T_CIRCUIT, kOn},
    {"class", T_CLASS, kOn},
    {"clear", T_CLEARANCE, kOn},
    {"clearance", T_CLEARANCE, kOn},
    {"cm", T_CM, kOn},
    {"color", T_COLOR, kOn},
    {"colors", T_COLORS, kOn},
    {"comp", T_COMP, kOn},
    {"component", T_COMPONENT, kOn},
    {"composite", T_COMPOSITE, kOn},
    {"conductor", T_CONDUCTOR, kOn},
    {"constant", T_CONSTANT, kOn},
    {"control", T_CONTROL, kOn},
    {"cost", T_COST, kOn},
    {"cut", T_CUT, kOn},
    {"cut_keepout", T_CUT_KEEPOUT, kOn},
    {"cut_layer", T_CUT_LAYER, kOn},
    {"cut_size", T_CUT_SIZE, kOn},
    {"direction", T_DIRECTION, kOn},
    {"directory", T_DIRECTORY, kOn},
    {"discrete", T_DISCRETE, kOn},
    {"escape_distance", T_ESCAPE_DISTANCE, kOn},
    {"extra_image_directory", T_EXTRA_IMAGE_DIRECTORY, kOn},
    {"file", T_FILE_KEY, kOn},
    {"fix", T_FIX, kOn},
    {"forbidden", T_FORBIDDEN, kOn},
    {"free", T_FREE, kOn},
    {"fromto", T_FROMTO, kOn},
    {"front", T_FRONT, kOn},
    {"function", T_FUNCTION, kOn},
    {"gap", T_GAP, kOn},
    {"grid", T_GRID, kOn},
    {"ground", T_GROUND, kOn},
    {"high", T_HIGH, kOn},
    {"history", T_HISTORY, kOn},
    {"horizontal", T_HORIZONTAL, kOn},
    {"host_cad", T_HOST_CAD, kOn},
    {"host_version", T_HOST_VERSION, kOn},
    {"ic", T_IC, kOn},
    {"identical_pin", T_IDENTICAL_PIN, kOn},
    {"image", T_IMAGE, kOn},
    {"inch", T_INCH, kOn},
    {"inter_layer_clearance", T_INTER_LAYER_CLEARANCE, kOn},
    {"io_port", T_IO_PORT, kOn},
    {"jumper", T_JUMPER, kOn},
    {"keepout", T_KEEPOUT, kOn},
    {"large", T_LARGE, kOn},
    {"layer", T_LAYER, kOn},
    {"layer_pair", T_LAYER_PAIR, kOn},
    {"layer_rule", T_LAYER_RULE, kOn},
    {"lead_ext", T_LEAD_EXT, kOn},
    {"length", T_LENGTH, kOn},
    {"library", T_LIBRARY, kOn},
    {"logical_part", T_LOGICAL_PART, kOn},
    {"logical_part_mapping", T_LOGICAL_PART_MAPPING, kOn},
    {"low", T_LOW, kOn},
    {"match_fromto_delay", T_MATCH_FROMTO_DELAY, kOn},
    {"match_fromto_length", T_MATCH_FROMTO_LENGTH, kOn},
    {"max_delay", T_MAX_DELAY, kOn},
    {"max_stub", T_MAX_STUB, kOn},
    {"max_total_delay", T_MAX_TOTAL_DELAY, kOn},
    {"max_total_length", T_MAX_TOTAL_LENGTH, kOn},
    {"medium", T_MEDIUM, kOn},
    {"mil", T_MIL, kOn},
    {"min_area", T_MIN_AREA, kOn},
    {"min_delay", T_MIN_DELAY, kOn},
    {"min_process_width", T_MIN_PROCESS_WIDTH, kOn},
    {"min_total_delay", T_MIN_TOTAL_DELAY, kOn},
    {"min_total_length", T_MIN_TOTAL_LENGTH, kOn},
    {"mirror", T_MIRROR, kOn},
    {"mixed", T_MIXED, kOn},
    {"mm", T_MM, kOn},
    {"mosfet", T_MOSFET, kOn},
    {"net", T_NET, kOn},
    {"nets", T_NETS, kOn},
    {"network", T_NETWORK, kOn},
    {"new_image", T_NEW_IMAGE, kOn},
    {"none", T_NONE, kOn},
    {"normal", T_NORMAL, kOn},
    {"off", T_OFF, kOn},
    {"on", T_ON, kOn},
    {"order", T_ORDER, kOn},
    {"orthogonal", T_ORTHOGONAL, kOn},
    {"outline", T_OUTLINE, kOn},
    {"overhang", T_OVERHANG, kOn},
    {"padstack", T_PADSTACK, kOn},
    {"pair", T_PAIR, kOn},
    {"parser", T_PARSER, kOn},
    {"part_library", T_PART_LIBRARY, kOn},
    {"path", T_PATH, kOn},
    {"pin", T_PIN, kOn},
    {"pin_area", T_PIN_AREA, kOn},
    {"pin_pin", T_PIN_PIN, kOn},
    {"pin_via", T_PIN_VIA, kOn},
    {"pin_wire", T_PIN_WIRE, kOn},
    {"pins", T_PINS, kOn},
    {"place", T_PLACE, kOn},
    {"place_keepout", T_PLACE_KEEPOUT, kOn},
    {"placement", T_PLACEMENT, kOn},
    {"polygon", T_POLYGON, kOn},
    {"power", T_POWER, kOn},
    {"priority", T_PRIORITY, kOn},
    {"property", T_PROPERTY, kOn},
    {"protect", T_PROTECT, kOn},
    {"ratio", T_RATIO, kOn},
    {"rect", T_RECT, kOn},
    {"resolution", T_RESOLUTION, kOn},
    {"rotate", T_ROTATE, kOn},
    {"round", T_ROUND, kOn},
    {"route", T_ROUTE, kOn},
    {"routes", T_ROUTES, kOn},
    {"routes_include", T_ROUTES_INCLUDE, kOn},
    {"rule", T_RULE, kOn},
    {"same_pin_name", T_SAME_PIN_NAME, kOn},
    {"self", T_SELF, kOn},
    {"session", T_SESSION, kOn},
    {"set_color", T_SET_COLOR, kOn},
    {"set_pattern", T_SET_PATTERN, kOn},
    {"shape", T_SHAPE, kOn},
    {"shapes", T_SHAPES, kOn},
    {"shield", T_SHIELD, kOn},
    {"side", T_SIDE, kOn},
    {"signal", T_SIGNAL, kOn},
    {"small", T_SMALL, kOn},
    {"space_in_quoted_tokens", T_SPACE_IN_QUOTED_TOKENS, kOn},
    {"spin", T_SPIN, kOn},
    {"square", T_SQUARE, kOn},
    {"stack_via", T_STACK_VIA, kOn},
    {"string_quote", T_STRING_QUOTE, kOn},
    {"structure", T_STRUCTURE, kOn},
    {"supply", T_SUPPLY, kOn},
    {"tolerance", T_TOLERANCE, kOn},
    {"trail_ext", T_TRAIL_EXT, kOn},
    {"turret", T_TURRET, kOn},
    {"type", T_TYPE, kOn},
    {"um", T_UM, kOn},
    {"unit", T_UNIT, kOn},
    {"use_layer", T_USE_LAYER, kOn},
    {"use_net", T_USE_NET, kOn},
    {"use_via", T_USE_VIA, kOn},
    {"va_config", T_VA_CONFIG, kOn},
    {"vertical", T_VERTICAL, kOn},
    {"via", T_VIA, kOn},
    {"via_area", T_VIA_AREA, kOn},
    {"via_array_template", T_VIA_ARRAY_TEMPLATE, kOn},
    {"via_image", T_PADSTACK, kOn},
    {"via_keepout", T_VIA_KEEPOUT, kOn},
    {"via_pin", T_VIA_PIN, kOn},
    {"via_via", T_VIA_VIA, kOn},
    {"via_wire", T_VIA_WIRE, kOn},
    {"virtual_pin", T_VIRTUAL_PIN, kOn},
    {"width", T_WIDTH, kOn},
    {"wire", T_WIRE, kOn},
    {"wire_area", T_WIRE_AREA, kOn},
    {"wire_keepout", T_WIRE_KEEPOUT, kOn},
    {"wire_pin", T_WIRE_PIN, kOn},
    {"wire_via", T_WIRE_VIA, kOn},
    {"wire_wire", T_WIRE_WIRE, kOn},
    {"wires", T_WIRES, kOn},
    {"wiring", T_WIRING, kOn},
    {"x", T_X, kOn},
    {"xy", T_XY, kOn},
    {"y", T_Y, kOn},};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];

constexpr int kQuotes = YLEX_DQUOTES | YLEX_SQUOTES;
constexpr int kComments = YLEX_HASH_LINES | YLEX_HASH_WORDS;
// Each name is copied into the ring below as it is read: the lexer lends it.
constexpr int kStyle = YLEX_PARENS | YLEX_PARENS_SPLIT | kQuotes | kComments | YLEX_LOOKUP_NOCASE | YLEX_STRING_LENT;

// Nested files: a file that includes itself, or a chain deeper than this,
// is refused.
constexpr int kNestingLimit = 16;

YLEXVALUE lex_valueS;
YLEX *lexerS = nullptr;
std::string fileS;  // the file given to read_cct

// Files being read now, each with the deck size while it is the input.
struct OpenFile {
  std::string path;
  int depth;
};
std::vector<OpenFile> openS;

// The token source's memory of the tokens before: a keyword right after "("
// (or "#") may be followed by names that spell keywords.
int previousS = 0;
int colour_waitS = 0;  // after ( color: the name follows the number

// The texts of the last names read: a grammar rule uses its names within a
// few tokens, so a ring of them outlives every use.
std::string ringS[64];
unsigned ring_nextS = 0;

const char *keep(const char *text, size_t n) {
  std::string &slot = ringS[ring_nextS++ % 64];
  slot.assign(text, n);
  return slot.c_str();
}

std::vector<std::string> constantsS;
std::vector<char *> constant_textsS;  // 1-based view handed to iccct

int deck_size() { return lexerS && lexerS->deck ? Ydeck_size(lexerS->deck) : 0; }

std::string real_path(const std::string &path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// How many words after the keyword are names.
int names_after(int token) {
  switch (token) {
    case T_CONSTANT: case T_LAYER_PAIR: case T_IO_PORT: return 2;
    case T_SET_COLOR: case T_SET_PATTERN: return 3;
    case T_SAME_PIN_NAME: case T_CASE_SENSITIVE: case T_ROUTES_INCLUDE: case T_GRID: case T_LAYER:
    case T_FUNCTION: case T_RECT: case T_POLYGON: case T_VIA_ARRAY_TEMPLATE: case T_CUT_LAYER:
    case T_OVERHANG: case T_SPIN: case T_NET: case T_STRING_QUOTE:
      return 1;
    default: return 0;
  }
}

bool nested_ok(const std::string &path) {
  while (!openS.empty() && openS.back().depth > deck_size()) openS.pop_back();
  std::string real = real_path(path);
  for (const OpenFile &f : openS)
    if (f.path == real) {
      Ymessage_print2(YMSG_ERROR, "read_cct", "%s is already being read: not read again.\n", path.c_str());
      return false;
    }
  if ((int)openS.size() > kNestingLimit) {
    Ymessage_print2(YMSG_ERROR, "read_cct", "Files nested deeper than %d: %s not read.\n", kNestingLimit,
                    path.c_str());
    return false;
  }
  return true;
}

void push_file(const std::string &path) {
  if (!lexerS || !nested_ok(path)) return;
  // Only regular files: a device or a pipe could hold the read for ever.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    Ymessage_print2(YMSG_ERROR, "read_cct", "%s is not a regular file: not read.\n", path.c_str());
    return;
  }
  std::string real = real_path(path);
  if (Ylex_nested_file(lexerS, path.c_str(), 1 | 2)) openS.push_back({real, deck_size()});
}

// The scales of a unit word in microns (inch, mil, cm, mm, um).
double unit_microns(const char *unit) {
  if (!Ystricmp(unit, "inch")) return 25400.0;
  if (!Ystricmp(unit, "mil")) return 25.4;
  if (!Ystricmp(unit, "cm")) return 10000.0;
  if (!Ystricmp(unit, "mm")) return 1000.0;
  return 1.0;
}

}  // namespace

namespace {

// ---------------------------------------------------------------- hot words

// The keywords by their lower-case spelling, for the hot words below; the
// table's own lookup serves every other case.
struct KeywordIndex {
  static constexpr int kSlots = 512;  // a power of two, over twice the keywords
  static constexpr size_t kLongest = 24;
  const YRESERVED *slot[kSlots] = {};
  unsigned char length[kSlots] = {};
  KeywordIndex() {
    for (const YRESERVED &e : reservedS) {
      if (e.token == T_INTEGER || e.token == T_FLOAT || e.token < 256) continue;
      unsigned h = 2166136261u;
      for (const char *c = e.name; *c; ++c) h = (h ^ (unsigned char)*c) * 16777619u;
      h &= kSlots - 1;
      while (slot[h]) h = (h + 1) & (kSlots - 1);
      slot[h] = &e;
      length[h] = (unsigned char)strlen(e.name);
    }
  }
  // The entry of the n bytes at w in any letter case, or null.
  const YRESERVED *find(const char *w, size_t n) const {
    if (n > kLongest) return nullptr;
    // Keywords are letters and underscores: a name with a digit or a sign,
    // as most names are, is no keyword.
    char lower[kLongest];
    unsigned h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
      char c = w[i] >= 'A' && w[i] <= 'Z' ? (char)(w[i] + 32) : w[i];
      if ((c < 'a' || c > 'z') && c != '_') return nullptr;
      lower[i] = c;
      h = (h ^ (unsigned char)c) * 16777619u;
    }
    for (h &= kSlots - 1; slot[h]; h = (h + 1) & (kSlots - 1))
      if (length[h] == n && !memcmp(slot[h]->name, lower, n)) return slot[h];
    return nullptr;
  }
};

const KeywordIndex keywordsS;
std::string hot_textS;  // a token cut from its word

bool starts_number(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '+'; }

// The n bytes at w as the plain numbers read here: [-]digits without a
// leading zero, up to nine, an INTEGER; [-]digits.digits a FLOAT; 0 for
// other numbers and signs, which go to the lexer.
int plain_number(const char *w, size_t n, double *value) {
  const char c = w[0];
  const char *d = w + (c == '-');
  size_t digits = 0;
  while (d + digits < w + n && d[digits] >= '0' && d[digits] <= '9') ++digits;
  if (d + digits == w + n && digits && digits <= 9 && (d[0] != '0' || digits == 1)) {
    int v = 0;
    for (size_t i = 0; i < digits; ++i) v = v * 10 + (d[i] - '0');
    *value = c == '-' ? -v : v;
    return T_INTEGER;
  }
  if (c != '+' && d + digits < w + n && d[digits] == '.' && Ystr_decimal_end(w, value) == w + n) return T_FLOAT;
  return 0;
}

// Most words of a board -- brackets, names, keywords and plain decimal
// numbers -- read here, straight from the words of the lexer's current
// line, with the effects the lexer gives them (the word cut at a bracket,
// the name count, the last word, the value and yytext).  -1 leaves the word
// to the lexer untouched: a new line, a quote, a "#", a case-sensitive
// keyword lookup or a number of another form.
int hot_token() {
  YLEX *lx = lexerS;
  if (lx->words_left <= 0 || lx->broken || lx->c_comments || lx->whole_line || lx->brackets) return -1;
  char *w = lx->words[lx->word_index];
  const char c = w[0];
  if (c == '#' || (lx->quotes && (c == lx->quote1 || c == lx->quote2))) return -1;
  lx->last_word = w;
  lx->last_index = lx->word_index;
  if (c == '(' || c == ')') {
    // A bracket standing alone where a name is due is a name: the lexer's.
    if (!lx->paren_mode || (!w[1] && lx->string_count > 0)) return -1;
    if (w[1]) {
      lx->words[lx->word_index] = w + 1;
    } else {
      ++lx->word_index;
      --lx->words_left;
    }
    yytext = const_cast<char *>(c == '(' ? "(" : ")");
    CCT_yylval.text = yytext;
    return c;
  }
  // Where the word is cut: at the first bracket, or where a closing one goes
  // unbalanced in the pin-reference style.
  size_t n = 0;
  for (int depth = 0; w[n]; ++n) {
    if (w[n] == '(') {
      if (lx->paren_mode == 2) break;
      ++depth;
    } else if (w[n] == ')') {
      if (lx->paren_mode == 2 || depth == 0) break;
      --depth;
    }
  }
  if (!lx->paren_mode) n = strlen(w);
  int token;
  bool number = false;
  if (!lx->no_numbers && starts_number(c)) {
    double value;
    token = plain_number(w, n, &value);
    if (!token) return -1;
    CCT_yylval.num = value;
    number = true;
  }
  const bool bypass = lx->string_count > 0;
  const YRESERVED *e = nullptr;
  if (!number && !bypass) {
    if (lx->lookup_case != 1) return -1;
    e = keywordsS.find(w, n);
    token = e ? e->token : T_STRING;
  } else if (!number) {
    token = T_STRING;
  }
  if (bypass) --lx->string_count;
  if (w[n]) {
    lx->words[lx->word_index] = w + n;
  } else {
    ++lx->word_index;
    --lx->words_left;
  }
  if (token == T_STRING) {
    CCT_yylval.text = keep(w, n);
    yytext = const_cast<char *>(CCT_yylval.text);
    return token;
  }
  if (w[n]) {
    hot_textS.assign(w, n);
    yytext = hot_textS.data();
  } else {
    yytext = w;
  }
  if (e) CCT_yylval.text = e->name;
  return token;
}

// ---------------------------------------------------------------- hot statements

// Where the tokens stand: per open bracket the token after it and how
// many tokens it holds so far.
struct Level {
  int keyword;
  int tokens;
};
std::vector<Level> levelsS;

void track_level(int token) {
  if (token == '(') {
    levelsS.push_back({0, 0});
  } else if (token == ')') {
    if (!levelsS.empty()) levelsS.pop_back();
  } else if (!levelsS.empty()) {
    Level &top = levelsS.back();
    if (!top.tokens++) top.keyword = token;
  }
}

// The pieces of the current line's words as the lexer cuts them: a bracket
// alone, else the text up to the next bracket or the end of its word (in a
// pin reference only a closing bracket that goes unbalanced cuts).  Empty
// at the end of the line.
struct Pieces {
  YLEX *lx;
  int index, end;
  char *at;
  bool references = false;

  explicit Pieces(YLEX *lexer)
      : lx(lexer), index(lexer->word_index), end(lexer->word_index + lexer->words_left),
        at(lexer->words[lexer->word_index]) {}

  std::string_view next() {
    if (index >= end) return {};
    char *w = at;
    size_t n = 1;
    if (*w != '(' && *w != ')') {
      for (int depth = 0; w[n]; ++n) {
        if (references) {
          if (w[n] == '(') ++depth;
          else if (w[n] == ')' && depth-- == 0) break;
        } else if (w[n] == '(' || w[n] == ')') {
          break;
        }
      }
    }
    at = w + n;
    if (!*at && ++index < end) at = lx->words[index];
    return {w, n};
  }

  // The line goes on after the last piece taken.
  void consume() const {
    lx->words_left = end - index;
    lx->word_index = index;
    if (index < end) lx->words[index] = at;
  }
};

// A name the grammar reads as a STRING: no number, quote, comment or
// keyword (those take the token source's own way).
bool plain_name(std::string_view p) {
  if (p.empty() || p == "(" || p == ")" || starts_number(p[0]) || p[0] == '#' || p[0] == '"' || p[0] == '\'')
    return false;
  return !keywordsS.find(p.data(), p.size());
}

// The piece is the keyword of that lower-case spelling, in any letter case.
bool is_keyword(std::string_view p, std::string_view word) {
  if (p.size() != word.size()) return false;
  for (size_t i = 0; i < p.size(); ++i)
    if ((p[i] >= 'A' && p[i] <= 'Z' ? p[i] + 32 : p[i]) != word[i]) return false;
  return true;
}

// ( PLACE name {r r FRONT/BACK n / ( MIRROR X/Y/XY/OFF )} ), with the
// actions its rules take.
bool hot_place(Pieces &p) {
  if (!is_keyword(p.next(), "place")) return false;
  std::string_view name = p.next();
  if (!plain_name(name)) return false;
  struct Item {
    double x, y;
    int rotation, mirror;  // mirror -1: a point
  };
  Item items[4];
  int count = 0;
  for (std::string_view w = p.next(); w != ")"; w = p.next()) {
    if (count == 4) return false;
    Item &it = items[count++];
    if (w == "(") {
      if (!is_keyword(p.next(), "mirror")) return false;
      static constexpr std::string_view kMirrors[] = {"off", "x", "y", "xy"};  // by mirror code
      const std::string_view m = p.next();
      it.mirror = -1;
      for (int code = 0; code < 4; ++code)
        if (is_keyword(m, kMirrors[code])) it.mirror = code;
      if (it.mirror < 0 || p.next() != ")") return false;
      continue;
    }
    double v[3];
    std::string_view words[3] = {w, p.next(), {}};
    std::string_view side = p.next();
    words[2] = p.next();
    int kinds[3];
    for (int i = 0; i < 3; ++i)
      if (words[i].empty() || !starts_number(words[i][0]) ||
          !(kinds[i] = plain_number(words[i].data(), words[i].size(), &v[i])))
        return false;
    if (!(is_keyword(side, "front") || is_keyword(side, "back")) || kinds[2] != T_INTEGER) return false;
    auto scaled = [](int kind, double value) {
      return value * (kind == T_INTEGER ? cct_readerG->integer_scale : cct_readerG->real_scale);
    };
    it = {scaled(kinds[0], v[0]), scaled(kinds[1], v[1]), (int)v[2], -1};
  }
  p.consume();
  cct_placement(keep(name.data(), name.size()));
  for (int i = 0; i < count; ++i) {
    if (items[i].mirror < 0) {
      cct_place_inst(items[i].x, items[i].y);
      cct_rotation(items[i].rotation);
    } else if (items[i].mirror) {
      cct_mirror(items[i].mirror);
    }
  }
  cct_place_end();
  return true;
}

// ( PINS reference {reference} ), each reference bound as it is read.
bool hot_pins(Pieces &p) {
  if (!is_keyword(p.next(), "pins")) return false;
  p.references = true;
  constexpr int kMost = 64;
  std::string_view refs[kMost];
  int count = 0;
  for (std::string_view w = p.next(); w != ")"; w = p.next()) {
    if (count == kMost || !plain_name(w)) return false;
    refs[count++] = w;
  }
  p.consume();
  for (int i = 0; i < count; ++i) cct_net_bind(keep(refs[i].data(), refs[i].size()));
  return true;
}

// A board's placements and pin lists are most of its words: a place of a
// component, or the pin list of a net, that stands whole on the current
// line in its plain form is read here, its actions taken as the grammar's
// rules take them, and the parser sees nothing of it -- its list may hold
// any number of them.  Any other form goes to the parser.
bool hot_statement() {
  YLEX *lx = lexerS;
  if (levelsS.size() < 2 || !Ylex_next_words(lx) || lx->broken || lx->c_comments || lx->brackets ||
      lx->paren_mode != 2 || lx->no_numbers || lx->lookup_case != 1 || lx->string_count > 0 ||
      lx->words[lx->word_index][0] != '(')
    return false;
  const Level &top = levelsS.back(), &outer = levelsS[levelsS.size() - 2];
  if (top.tokens < 2) return false;
  Pieces p(lx);
  p.next();  // the "("
  if (top.keyword == T_COMPONENT && outer.keyword == T_PLACEMENT) return hot_place(p);
  if (top.keyword == T_NET && outer.keyword == T_NETWORK) return hot_pins(p);
  return false;
}

// The next token from the lexer itself, its value in CCT_yylval.
int lexer_token() {
  int token = Ylex_yylex(lexerS);
  if (token == T_INTEGER)
    CCT_yylval.num = lex_valueS.integer;
  else if (token == T_FLOAT)
    CCT_yylval.num = lex_valueS.number;
  else
    CCT_yylval.text = token ? lex_valueS.text : nullptr;
  if (token == T_STRING && lex_valueS.text) {
    // A quoted name loses its quotes.
    const char *t = lex_valueS.text;
    size_t n = strlen(t);
    bool quoted = lexerS->quotes && n >= 2 && (t[0] == lexerS->quote1 || t[0] == lexerS->quote2) && t[n - 1] == t[0];
    CCT_yylval.text = quoted ? keep(t + 1, n - 2) : keep(t, n);
  }
  return token;
}

}  // namespace

int CCT_yylex() {
  if (!lexerS) return 0;
  while (hot_statement()) previousS = ')';
  int token = hot_token();
  if (token < 0) token = lexer_token();
  if (token == '(' || token == ')') Ylex_genstring(lexerS, 0);
  if (colour_waitS && token != '(' && token != ')') {
    colour_waitS = 0;
    Ylex_genstring(lexerS, 1);
  } else if (token > T_STRING && (previousS == '(' || (previousS == '#' && token == T_NET))) {
    if (token == T_COLOR) colour_waitS = 1;
    if (token == T_STRING_QUOTE) Ylex_style(lexerS, Ylex_getstyle(lexerS) & ~kQuotes);
    if (int n = names_after(token)) Ylex_genstring(lexerS, n);
  }
  previousS = token;
  track_level(token);
  // The words x, y and xy where a name stands keep their letters as written.
  if ((token == T_X || token == T_Y || token == T_XY) && yytext) CCT_yylval.text = keep(yytext, strlen(yytext));
  return token;
}

int CCT_yywrap() { return 1; }

int cct_line() { return lexerS ? lexerS->line_number : 0; }

const char *cct_file_name() { return lexerS && lexerS->filename ? lexerS->filename : fileS.c_str(); }

void cct_syntax_report(const char *text) {
  Ygrammar_report("read_cct", lexerS && lexerS->filename ? lexerS->filename : fileS.c_str(), cct_line(),
                  yytext, text);
}

const char *cct_genstring_int(int n) {
  char text[32];
  return keep(text, snprintf(text, sizeof text, "%d", n));
}

const char *cct_genstring_float(double v) {
  char text[64];
  return keep(text, snprintf(text, sizeof text, "%4.4e", v));
}

// ---------------------------------------------------------------- nested input

namespace {

std::string expand_dollar(const char *name) {
  char cwd[PATH_MAX];
  const char *here = getcwd(cwd, sizeof cwd) ? cwd : ".";
  std::string path;
  for (const char *c = name; *c; ++c)
    if (*c == '$') path += here;
    else path += *c;
  return path;
}

}  // namespace

// A relative name without "$" is looked for beside the file that names it
// first, then where the translator runs: a header written elsewhere finds
// the section files written beside it.
void cct_file(const char *name) {
  std::string path = expand_dollar(name);
  while (openS.size() > 1 && openS.back().depth > deck_size()) openS.pop_back();
  if (name[0] != '$' && name[0] != '/' && !openS.empty()) {
    std::string holder = openS.back().path;
    size_t slash = holder.rfind('/');
    struct stat st;
    if (slash != std::string::npos) {
      std::string beside = holder.substr(0, slash + 1) + path;
      if (stat(beside.c_str(), &st) == 0) path = beside;
    }
  }
  push_file(path);
}

// Every regular file of the directory, read in name order.
void cct_directory(const char *name) {
  std::string dir = expand_dollar(name);
  DIR *d = opendir(dir.c_str());
  if (!d) {
    Ymessage_print2(YMSG_ERROR, "read_cct", "Could not open:%s.  Ignored\n", dir.c_str());
    return;
  }
  std::vector<std::string> files;
  while (dirent *e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    std::string path = dir + "/" + e->d_name;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  // Each file goes in front of the rest of the input: the last first.
  for (auto f = files.rbegin(); f != files.rend(); ++f) push_file(*f);
}

// ---------------------------------------------------------------- lexer styles

void cct_string_quote(const char *word) {
  int style = Ylex_getstyle(lexerS) & ~kQuotes;
  if (word[0] == '\'')
    style |= YLEX_SQUOTES;
  else if (word[0] == '"')
    style |= YLEX_DQUOTES;
  else
    Ymessage_print2(YMSG_ERROR, "read_cct", "Unsupported string quote:%s\n", word);
  Ylex_style(lexerS, style);
}

void cct_case_sensitive(const char *value) {
  bool on = !Ystricmp(value, "on") || !Ystricmp(value, "true") || !strcmp(value, "1");
  int style = Ylex_getstyle(lexerS) & ~(YLEX_LOOKUP_NOCASE | YLEX_LOOKUP_EXACT);
  Ylex_style(lexerS, style | (on ? YLEX_LOOKUP_EXACT : YLEX_LOOKUP_NOCASE));
}

// Pin references are words such as U1-3 or a(1): brackets split off only
// where they go unbalanced.  A reference whose names hold a blank is
// quoted whole, as the writer writes it.
void cct_pins_start() {
  cct_controlG->saved_style = Ylex_getstyle(lexerS);
  Ylex_style(lexerS, cct_controlG->saved_style & ~YLEX_PARENS_SPLIT);
}

void cct_pins_end() { Ylex_style(lexerS, cct_controlG->saved_style); }

void cct_wiring_start() {
  cct_controlG->flags |= CCT_IN_WIRING;
  cct_wiring_area(lexerS->filename);
  Ylex_style(lexerS, Ylex_getstyle(lexerS) & ~kComments);
}

void cct_wiring_end() {
  cct_controlG->flags &= ~CCT_IN_WIRING;
  Ylex_style(lexerS, Ylex_getstyle(lexerS) | kComments);
}

// ---------------------------------------------------------------- units

void cct_resolution(const char *unit, int n) {
  double scale = Yscale_get() * unit_microns(unit);
  cct_readerG->integer_scale = n > 0 ? scale / n : scale;
  cct_readerG->real_scale = scale;
}

void cct_unit(const char *unit) {
  cct_readerG->integer_scale = cct_readerG->real_scale = Yscale_get() * unit_microns(unit);
}

void cct_session_routes() {
  Ymessage_print2(YMSG_WARNING, "icread_cct", "Need to finish routes section.\n");
}

// ---------------------------------------------------------------- constants

void cct_constants_reset() {
  constantsS.clear();
  constant_textsS.clear();
}

void cct_constant(const char *name, const char *value) {
  char text[4096];
  snprintf(text, sizeof text, "(constant %s %s)", name, value);
  constantsS.emplace_back(text);
  if (!strncmp(name, "layer:", 6) && name[6]) {
    int layer = 0, datatype = 0;
    if (parse_layer_datatype(value, &layer, &datatype)) {
      snprintf(text, sizeof text, "%d:%d", layer, datatype);
      cct_readerG->layer_constants.emplace_back(name + 6, text);
    }
  }
}

char **cct_get_constants(int *count) {
  *count = (int)constantsS.size();
  if (constantsS.empty()) return nullptr;
  constant_textsS.assign(1, nullptr);
  for (std::string &c : constantsS) constant_textsS.push_back(c.data());
  return constant_textsS.data();
}

// ---------------------------------------------------------------- a read

void cct_init_lib(int flags) {
  Yrules_init();
  Ystructure_lib_func(cct_line);
  Ystructure_inst_lpin_search(1);
  Ystructure_init(cktNameG, init_functionG);
  delete cct_readerG;
  cct_readerG = new cct_reader;
  cct_readerG->read_flags = flags;
  Yrouting_net_create((flags & CCT_READ_CREATE_NETS) ? 1 : 0);
  lef_init();
  cct_constants_reset();
}

int read_cct(const char *file, int flags) {
  FILE *fp = Yfile_open(file, "Zr", YFILE_REPORT);
  if (!fp) return -1;
  YLEX *lexer = Ylex_init(fp, YLEX_STREAM, file, &reservedS[0], &reservedS[kReserved - 1], T_STRING, &lex_valueS,
                          kStyle, nullptr);
  if (!lexer) {
    Yfile_close(fp);
    return 1;
  }
  if (!cct_readerG) {
    cct_readerG = new cct_reader;
    cct_readerG->read_flags = flags;
  }
  cct_reader *r = cct_readerG;
  double scale = Yscale_get();
  r->integer_scale = r->real_scale = scale > 0 ? scale : 1;
  // The command's -tech and -library: the technology (structure, padstack
  // vias), the images, and all the rest only when both are read.
  bool tech = bmodeG & BMODE_TECHNOLOGY, lib = bmodeG & BMODE_MACROS;
  if (!tech && !lib) tech = lib = true;
  r->technology = tech;
  r->images = lib;
  r->rest = tech && lib;
  cct_parse_control control;
  control.flags = flags & ~CCT_IMAGE_READ;
  control.lexer = lexer;
  control.saved_style = Ylex_getstyle(lexer);
  cct_controlG = &control;
  lexerS = lexer;
  fileS = file;
  openS.assign(1, {real_path(file), 0});
  previousS = colour_waitS = 0;
  levelsS.clear();
  YRULES_LINEFUNC old_line = Yreadpar_line_func(cct_line);
  int result = CCT_yyparse() ? 1 : 0;
  // A statement cut off by an error leaves nothing half made, and what was
  // built before it is whole.
  if (r->version) cct_end_model();
  if (result && numinstsG > 0) Ystructure_instance_end();
  r->place = cct_place{};
  r->copying = 0;
  Yreadpar_line_func(old_line);
  Ymessage_print2(YMSG_PLAIN, "read_cct", "%s read.\n", file);
  Ylex_end(lexer, 1 | 2);
  lexerS = nullptr;
  cct_controlG = nullptr;
  openS.clear();
  return result;
}
