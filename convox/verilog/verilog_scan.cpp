// The Verilog scanner: tokens of the grammar from the text of one file,
// with comments skipped, the define, ifdef, timescale and undef directives,
// macros expanded by pushing their text back, escaped identifiers, numbers
// and the symbol set of a primitive's table.  The file is read into memory
// once; pushed-back text is read before the rest of the file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

#include "verilog_parse.h"
#include "verilog_store.h"
#include "yfile.h"
#include "ymessage.h"

// Kept in step with the input by get, take_n and the blank loop of scan_token, which raise it, and
// by push_back, which lowers it for newlines that will be read a second time.
int VERILOG_yylineno = 1;
// Points into the string pool once a token is read, so the text lasts until its chunk is reused or
// verilog_scan_close frees it.
const char *VERILOG_yytext = "";

namespace {

constexpr size_t kTokenMax = 8191;    // longest token text
constexpr size_t kPushBackMax = 16384;  // room for pushed-back text

// State of the file being read; verilog_scan_text resets it for the next one.
struct Scanner {
  std::string file;     // its name, for the messages
  std::string text;     // the file
  // Next character of text to read; it moves on only while pushed is empty.
  size_t pos = 0;
  std::string pushed;   // pushed-back text, read from its end
  bool table = false;   // inside a primitive's table
  bool attribute_noted = false;
  // Replacement text by macro name, the name without its backtick, the text with the blank before
  // it and the newline after it.
  std::unordered_map<std::string, std::string> macros;
  std::string token;    // text of the current token
};
Scanner scanS;

// ---- the string pool: chunks freed once no value of the grammar needs them
constexpr size_t kChunk = 1 << 16;
// The newest chunk is at the back and is the one being filled.
std::deque<std::unique_ptr<char[]>> chunksS;
std::vector<std::unique_ptr<char[]>> spareS;  // released chunks, used again
// Bytes used in the newest chunk. Starting at kChunk makes it look full, so the first verilog_pool
// call gets a chunk instead of calling back() on an empty deque.
size_t chunk_usedS = kChunk;

struct Keyword {
  const char *word;
  int token;
};
// scan_token looks a word up only if it starts with a lower-case letter or '$', so a keyword
// spelled otherwise would not be found here.
const Keyword kKeywords[] = {
    {"always", YYALWAYS}, {"and", YYAND}, {"assign", YYASSIGN}, {"begin", YYBEGIN}, {"buf", YYBUF},
    {"bufif0", YYBUFIF0}, {"bufif1", YYBUFIF1}, {"case", YYCASE}, {"casex", YYCASEX}, {"casez", YYCASEZ},
    {"cmos", YYCMOS}, {"deassign", YYDEASSIGN}, {"default", YYDEFAULT}, {"defparam", YYDEFPARAM},
    {"disable", YYDISABLE}, {"edge", YYEDGE}, {"else", YYELSE}, {"end", YYEND}, {"endcase", YYENDCASE},
    {"endfunction", YYENDFUNCTION}, {"endmodule", YYENDMODULE}, {"endprimitive", YYENDPRIMITIVE},
    {"endspecify", YYENDSPECIFY}, {"endtask", YYENDTASK}, {"event", YYEVENT}, {"for", YYFOR},
    {"forever", YYFOREVER}, {"fork", YYFORK}, {"function", YYFUNCTION}, {"highz0", YYHIGHZ0},
    {"highz1", YYHIGHZ1}, {"if", YYIF}, {"initial", YYINITIAL}, {"inout", YYINOUT}, {"input", YYINPUT},
    {"integer", YYINTEGER}, {"join", YYJOIN}, {"large", YYLARGE}, {"macromodule", YYMACROMODULE},
    {"medium", YYMEDIUM}, {"module", YYMODULE}, {"mreg", YYMREG}, {"nand", YYNAND}, {"negedge", YYNEGEDGE},
    {"nmos", YYNMOS}, {"nor", YYNOR}, {"not", YYNOT}, {"notif0", YYNOTIF0}, {"notif1", YYNOTIF1}, {"or", YYOR},
    {"output", YYOUTPUT}, {"parameter", YYPARAMETER}, {"pmos", YYPMOS}, {"posedge", YYPOSEDGE},
    {"primitive", YYPRIMITIVE}, {"pull0", YYPULL0}, {"pull1", YYPULL1}, {"pulldown", YYPULLDOWN},
    {"pullup", YYPULLUP}, {"rcmos", YYRCMOS}, {"real", YYREAL}, {"reg", YYREG}, {"repeat", YYREPEAT},
    {"rnmos", YYRNMOS}, {"rpmos", YYRPMOS}, {"rtran", YYRTRAN}, {"rtranif0", YYRTRANIF0},
    {"rtranif1", YYRTRANIF1}, {"scalared", YYSCALARED}, {"small", YYSMALL}, {"specify", YYSPECIFY},
    {"specparam", YYSPECPARAM}, {"strong0", YYSTRONG0}, {"strong1", YYSTRONG1}, {"supply0", YYSUPPLY0},
    {"supply1", YYSUPPLY1}, {"swire", YYSWIRE}, {"table", YYTABLE}, {"task", YYTASK}, {"time", YYTIME},
    {"tran", YYTRAN}, {"tranif0", YYTRANIF0}, {"tranif1", YYTRANIF1}, {"tri", YYTRI}, {"tri0", YYTRI0},
    {"tri1", YYTRI1}, {"triand", YYTRIAND}, {"trior", YYTRIOR}, {"trireg", YYTRIREG}, {"vectored", YYVECTORED},
    {"wait", YYWAIT}, {"wand", YYWAND}, {"weak0", YYWEAK0}, {"weak1", YYWEAK1}, {"while", YYWHILE},
    {"wire", YYWIRE}, {"wor", YYWOR}, {"xnor", YYXNOR}, {"xor", YYXOR},
};
// A '$' name that is not in this list comes out as YYsysID.
const Keyword kSystemTasks[] = {
    {"$hold", YYsysHOLD},   {"$period", YYsysPERIOD},       {"$recovery", YYsysRECOVERY}, {"$recrem", YYsysRECREM},
    {"$setup", YYsysSETUP}, {"$setuphold", YYsysSETUPHOLD}, {"$skew", YYsysSKEW},         {"$width", YYsysWIDTH},
};
// Operators, longest first.
const Keyword kOperators[] = {
    {"&&&", YYTAND},     {"===", YYCASEEQUALITY}, {"!==", YYCASEINEQUALITY}, {">=", YYGEQ},    {"=<", YYLEQ},
    {"&&", YYLOGAND},    {"||", YYLOGOR},         {"==", YYLOGEQUALITY},     {"!=", YYLOGINEQUALITY},
    {"^~", YYLOGXNOR},   {"~^", YYLOGXNOR},       {"~&", YYLOGNAND},         {"~|", YYLOGNOR},
    {"<<", YYLSHIFT},    {">>", YYRSHIFT},        {"?:", YYCONDITIONAL},     {"*>", YYALLPATH},
    {"=>", YYLEADTO},    {"<=", YYNBASSIGN},      {"->", YYRIGHTARROW},
};

const std::unordered_map<std::string_view, int> &keyword_table() {
  // Built on the first call. The keys are views of the string literals above, which live as long
  // as the program, so nothing is copied.
  static const std::unordered_map<std::string_view, int> table = [] {
    std::unordered_map<std::string_view, int> t;
    for (const Keyword &k : kKeywords) t[k.word] = k.token;
    for (const Keyword &k : kSystemTasks) t[k.word] = k.token;
    return t;
  }();
  return table;
}

// The character k places ahead, -1 past the end.
inline int peek(size_t k = 0) {
  Scanner &s = scanS;
  // The next character is the last of pushed. With "ab" pushed back it holds "ba": peek(0) is 'a',
  // peek(1) is 'b' and peek(2) is the character at pos. The cast keeps bytes of 128 and above from
  // being taken for the -1 of the end.
  if (k < s.pushed.size()) return static_cast<unsigned char>(s.pushed[s.pushed.size() - 1 - k]);
  k -= s.pushed.size();
  return s.pos + k < s.text.size() ? static_cast<unsigned char>(s.text[s.pos + k]) : -1;
}

inline int get() {
  Scanner &s = scanS;
  int c;
  if (!s.pushed.empty()) {
    c = static_cast<unsigned char>(s.pushed.back());
    s.pushed.pop_back();
  } else if (s.pos < s.text.size()) {
    c = static_cast<unsigned char>(s.text[s.pos++]);
  } else {
    // Nothing moves at the end, so further calls give -1 again.
    return -1;
  }
  if (c == '\n') VERILOG_yylineno++;
  return c;
}

// Appends the next character to the token text.
inline void take() {
  if (scanS.token.size() >= kTokenMax) verilog_scan_fatal("token too large, exceeds YYLMAX");
  scanS.token.push_back(static_cast<char>(get()));
}

// Appends the next n characters; straight from the file when nothing is
// pushed back.
void take_n(size_t n) {
  Scanner &s = scanS;
  if (s.token.size() + n > kTokenMax) verilog_scan_fatal("token too large, exceeds YYLMAX");
  // The n characters may run from the pushed-back text on into the file, and get crosses that
  // border. The callers have seen all n with peek, so the file holds enough of them.
  if (!s.pushed.empty()) {
    while (n--) s.token.push_back(static_cast<char>(get()));
    return;
  }
  s.token.append(s.text, s.pos, n);
  // The append bypasses get, so the newlines are counted here; a string token can contain some.
  for (size_t i = s.pos; i < s.pos + n; ++i)
    if (s.text[i] == '\n') VERILOG_yylineno++;
  s.pos += n;
}

// Takes the characters from k on that satisfy the test.
template <class Test>
void take_while(size_t k, Test test) {
  while (test(peek(k))) k++;
  // The test has to fail for the -1 that peek gives past the end, or the loop above would not
  // stop. Characters before the starting k are taken untested, which is how number takes its '.'.
  take_n(k);
}

inline bool blank(int c) { return c == ' ' || c == '\b' || c == '\t' || c == '\n' || c == '\r'; }
inline bool letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool digit(int c) { return c >= '0' && c <= '9'; }
inline bool word_char(int c) { return letter(c) || digit(c) || c == '$'; }

// The replacement text goes back into the input so that it is read next;
// its newlines are counted again when they are read.
void push_back(const std::string &text) {
  // The limit covers text still unread from earlier macros together with the new text.
  if (scanS.pushed.size() + text.size() > kPushBackMax) verilog_scan_fatal("flex scanner push-back overflow");
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    scanS.pushed.push_back(*it);
    if (*it == '\n') VERILOG_yylineno--;
  }
}

// Ends the scan when the input runs out inside a block comment, an attribute or a skipped ifdef
// block; the number printed is the line reached by then, not the one where the construct began.
[[noreturn]] void incomplete_comment() {
  char text[64];
  snprintf(text, sizeof text, "incomplete comment (%d)\n", VERILOG_yylineno);
  Ymessage_print2(YMSG_ERROR, "read_verilog", "problem reading %s:\n", scanS.file.c_str());
  Ymessage_print(YMSG_ERROR, "fhread_verilog", text);
  throw VerilogScanError{};
}

// A block comment, the opening already read; comments nest.
void block_comment() {
  int depth = 1;
  while (depth) {
    int c = get();
    if (c < 0) incomplete_comment();
    if (c == '/' && peek() == '*') get(), depth++;
    else if (c == '*' && peek() == '/') get(), depth--;
  }
}

// An attribute "(* ... *)", read as a comment; the first of a file says so.
void attribute() {
  if (!scanS.attribute_noted) {
    Ymessage_print2(YMSG_PLAIN, "read_verilog", "%s: attributes (* ... *) are read as comments.\n", scanS.file.c_str());
    scanS.attribute_noted = true;
  }
  for (;;) {
    int c = get();
    if (c < 0) incomplete_comment();
    if (c == '*' && peek() == ')') {
      get();
      return;
    }
  }
}

// The rest of the line, its newline left in the input.
std::string rest_of_line() {
  std::string line;
  while (peek() >= 0 && peek() != '\n') {
    if (line.size() >= kTokenMax) verilog_scan_fatal("token too large, exceeds YYLMAX");
    line.push_back(static_cast<char>(get()));
  }
  return line;
}

void define_macro() {
  // From " W 8" and its newline come the name "W" and the text " 8" with the newline.
  std::string line = rest_of_line();
  // The newline is stored so that a "//" comment within the replacement ends there; without it,
  // the comment would swallow what follows the macro's use.
  if (peek() == '\n') get(), line.push_back('\n');
  size_t at = 0;
  while (at < line.size() && blank(line[at])) at++;
  size_t end = at;
  while (end < line.size() && !blank(line[end])) end++;
  scanS.macros[line.substr(at, end - at)] = line.substr(end);
}

// Skips an ifdef block up to the first endif directive.
void skip_conditional() {
  // The name is needed for the message only: the block is skipped whether or not such a macro is
  // defined.
  std::string line = rest_of_line();
  size_t at = line.find_first_not_of(" \b\t\r");
  // Without a blank after the name, the count is huge and substr stops at the end of the line.
  std::string name = at == std::string::npos ? "" : line.substr(at, line.find_first_of(" \b\t\r", at) - at);
  fprintf(stderr, "skipping definition:%s...", name.c_str());
  static const char kEndif[] = "`endif";
  size_t matched = 0;
  while (matched < 6) {
    int c = get();
    if (c < 0) incomplete_comment();
    // On a mismatch a backtick may itself begin the directive, so it counts as one matched
    // character: in "``endif" the second backtick keeps matched at 1 and the rest completes it.
    matched = c == kEndif[matched] ? matched + 1 : (c == '`' ? 1 : 0);
  }
  fprintf(stderr, "end definition found...good.\n");
}

const char *valueS = nullptr;  // the value of the token returned last

// Copies the token into the pool, as scanS.token is overwritten by the next one.
void token_text(int) { valueS = VERILOG_yytext = verilog_pool(scanS.token); }

// The character code serves as the token code. The value is set to null after token_text, which
// would otherwise leave it pointing at the text.
int single(int c) {
  scanS.token.assign(1, static_cast<char>(c));
  token_text(c);
  valueS = nullptr;
  return c;
}

// Expects the base in lower case; an unknown base, or the -1 of the end, has no digits. The
// underscore is left to take_based, so one cannot come first after the base.
bool base_digit(int base, int c) {
  switch (base) {
    case 'b': return c == '0' || c == '1' || c == 'x' || c == 'X' || c == 'z' || c == 'Z' || c == '?';
    case 'o': return (c >= '0' && c <= '7') || c == 'x' || c == 'X' || c == 'z' || c == 'Z' || c == '?';
    case 'd': return digit(c);
    case 'h':
      return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X' || c == 'z' ||
             c == 'Z' || c == '?';
  }
  return false;
}

// An apostrophe at k that starts a based number's base and digits.
bool based_at(size_t k) {
  if (peek(k) != '\'') return false;
  int base = peek(k + 1);
  // Folds 'B', 'O', 'D' and 'H' to lower case for base_digit.
  if (base >= 'A' && base <= 'Z') base += 'a' - 'A';
  return base_digit(base, peek(k + 2));
}

void take_based() {
  // based_at has already seen the apostrophe, the base and one digit, so both characters taken
  // here exist.
  take();  // the apostrophe
  int base = peek();
  take();
  if (base >= 'A' && base <= 'Z') base += 'a' - 'A';
  take_while(0, [base](int c) { return base_digit(base, c) || c == '_'; });
}

int number() {
  take_while(0, [](int c) { return digit(c) || c == '_'; });
  // A digit must follow the point: "1.5" is one YYRNUMBER, while "1." gives the YYINUMBER "1" and
  // leaves the point for the next token.
  if (peek() == '.' && digit(peek(1))) {
    take_while(1, [](int c) { return digit(c) || c == '_'; });
    token_text(YYRNUMBER);
    return YYRNUMBER;
  }
  // Size and value form one token if they touch: "4'b10x" is a single YYINUMBER. In "4 'b10x" the
  // blank ends the first, and scan_token reads "'b10x" as a second YYINUMBER.
  if (based_at(0)) take_based();
  token_text(YYINUMBER);
  return YYINUMBER;
}

// Hands out a table character by character, so "01" is two symbols and not a number. The
// exceptions are "endtable", which ends this mode, and the edges in parentheses below.
int table_token() {
  if (peek() == 'e') {
    static const char kEnd[] = "endtable";
    size_t k = 0;
    while (k < 8 && peek(k) == kEnd[k]) k++;
    if (k == 8) {
      scanS.token.clear();
      for (k = 0; k < 8; k++) take();
      scanS.table = false;
      token_text(YYENDTABLE);
      return YYENDTABLE;
    }
  }
  if (peek() == '(' && peek(3) == ')') {
    int a = peek(1), b = peek(2), code = 0;
    if (a == '0' && b == '1') code = 'r';
    else if (a == '1' && b == '0') code = 'f';
    else if (a == '?' && b == '?') code = '*';
    if (code) {
      for (int k = 0; k < 4; k++) get();
      return single(code);
    }
  }
  return single(get());
}

int scan_token();

}  // namespace

const char *verilog_pool(std::string_view text) {
  // One byte more for the closing zero. A text is not split over chunks: with 65530 bytes used and
  // 10 needed, the last 6 stay unused and a new chunk starts. A token has at most 8191 characters
  // and so fits.
  size_t need = text.size() + 1;
  if (chunk_usedS + need > kChunk) {
    if (!spareS.empty()) {
      chunksS.push_back(std::move(spareS.back()));
      spareS.pop_back();
    } else {
      chunksS.emplace_back(new char[kChunk]);
    }
    chunk_usedS = 0;
  }
  char *at = chunksS.back().get() + chunk_usedS;
  memcpy(at, text.data(), text.size());
  at[text.size()] = 0;
  chunk_usedS += need;
  return at;
}

// Keeps the chunk of the newest text, which the look-ahead token may hold.
void verilog_pool_release() {
  // Texts in the chunks moved to spareS will be overwritten by later verilog_pool calls, so no
  // pointer into them may still be in use.
  while (chunksS.size() > 1) {
    spareS.push_back(std::move(chunksS.front()));
    chunksS.pop_front();
  }
}

[[noreturn]] void verilog_scan_fatal(const char *text) {
  Ymessage_print2(YMSG_ERROR, "read_verilog", "problem reading %s:\n", scanS.file.c_str());
  // push_back lowers the count for newlines still to be reread, so the printed line is held at 1
  // or above.
  Ymessage_print2(YMSG_ERROR, nullptr, "  line %d : %s\n", std::max(VERILOG_yylineno, 1), text);
  throw VerilogScanError{};
}

void verilog_scan_text(std::string text, const char *file) {
  // The string pool is not touched here: texts of an earlier file stay until released or closed.
  scanS.file = file ? file : "";
  scanS.text = std::move(text);
  scanS.pos = 0;
  scanS.pushed.clear();
  scanS.table = false;
  scanS.attribute_noted = false;
  scanS.macros.clear();
  VERILOG_yylineno = 1;
}

bool verilog_scan_open(const char *path) {
  FILE *fp = Yfile_open(path, "Zr", YFILE_REPORT);
  // On failure the scanner keeps its former state.
  if (!fp) return false;
  std::string text;
  char block[1 << 16];
  for (size_t n; (n = fread(block, 1, sizeof block, fp)) > 0;) text.append(block, n);
  Yfile_close(fp);
  verilog_scan_text(std::move(text), path);
  return true;
}

void verilog_scan_close() {
  // The swap gives up the file's memory, which clear() need not do.
  std::string().swap(scanS.text);
  scanS.pushed.clear();
  scanS.macros.clear();
  // Ends the life of the texts handed out by verilog_pool, token values included; whatever is
  // needed longer must have been copied.
  chunksS.clear();
  spareS.clear();
  // Marks the missing chunk as full, so that the next verilog_pool call allocates one.
  chunk_usedS = kChunk;
}

int verilog_line() { return VERILOG_yylineno; }

// Gives the token code, 0 at the end of the input. The value is the pooled text, or null at the
// end and for single characters.
int verilog_scan(const char **value) {
  int token = scan_token();
  *value = valueS;
  return token;
}

namespace {

// Each pass looks at the next character and either returns a token or consumes something skipped
// and starts over. The order of the tests matters: comments and define come before the table mode,
// and the table mode before attributes, strings, operators, words and numbers.
int scan_token() {
  Scanner &s = scanS;
  for (;;) {
    s.token.clear();
    int c = peek();
    if (c < 0) {
      VERILOG_yytext = "";
      valueS = nullptr;
      return 0;
    }
    if (blank(c)) {
      if (!s.pushed.empty()) {
        get();
        continue;
      }
      // With nothing pushed back, the whole run of blanks is skipped directly in the file text.
      for (; s.pos < s.text.size() && blank(static_cast<unsigned char>(s.text[s.pos])); ++s.pos)
        if (s.text[s.pos] == '\n') VERILOG_yylineno++;
      continue;
    }
    if (c == '/' && peek(1) == '*') {
      get(), get();
      block_comment();
      continue;
    }
    if (c == '/' && peek(1) == '/') {
      while (peek() >= 0 && get() != '\n') {}
      continue;
    }
    if (c == '`') {
      // A letter or underscore must come first in the name; digits and '$' may follow. k ends one
      // past the name.
      size_t k = 1;
      while (word_char(peek(k)) && (k > 1 || letter(peek(k)))) k++;
      std::string name;
      for (size_t i = 1; i < k; i++) name.push_back(static_cast<char>(peek(i)));
      if (name == "define") {
        for (size_t i = 0; i < k; i++) get();
        define_macro();
        continue;
      }
      // Within a table, define is the one directive obeyed; another backtick is handed out as a
      // table symbol.
      if (s.table) return table_token();
      if (name == "timescale") {
        for (size_t i = 0; i < k; i++) get();
        fprintf(stderr, "`timescale%s\n", rest_of_line().c_str());
        continue;
      }
      if (name == "ifdef") {
        for (size_t i = 0; i < k; i++) get();
        skip_conditional();
        continue;
      }
      if (name == "undef") {
        for (size_t i = 0; i < k; i++) get();
        rest_of_line();
        continue;
      }
      if (name.empty()) return single(get());
      // The use is consumed before its replacement is pushed back, else it would be read again
      // behind it. It goes into the token because an unknown name is returned as a YYID, backtick
      // included.
      for (size_t i = 0; i < k; i++) take();
      auto it = s.macros.find(name);
      if (it != s.macros.end()) {
        // The replacement is scanned like file text, so macros named in it are expanded in turn.
        push_back(it->second);
        continue;
      }
      token_text(YYID);
      return YYID;
    }
    if (s.table) return table_token();
    // An attribute of the synthesis tools: "(*" not closed at once.
    if (c == '(' && peek(1) == '*' && peek(2) != ')') {
      get(), get();
      // The "(*)" of "always @(*)" does not get here; it comes out as three single characters.
      attribute();
      continue;
    }
    if (c == '"') {
      size_t k = 1;
      while (peek(k) >= 0 && peek(k) != '"') k++;
      // Without a closing quote anywhere ahead, the opening one is returned alone as a single
      // character.
      if (peek(k) == '"') {
        take_n(k + 1);
        token_text(YYSTRING);
        return YYSTRING;
      }
      return single(get());
    }
    // The first match wins, hence the order of kOperators: with "==" ahead of "===", the latter
    // would split into "==" and "=". A character that matches no entry falls through to the tests
    // below.
    if (strchr("&=!><|^~?*-", c))
      for (const Keyword &op : kOperators) {
        size_t k = 0;
        while (op.word[k] && peek(k) == static_cast<unsigned char>(op.word[k])) k++;
        if (!op.word[k]) {
          take_n(k);
          token_text(op.token);
          return op.token;
        }
      }
    if (letter(c) || (c == '$' && letter(peek(1)))) {
      if (c == '$')
        take_while(1, letter);
      else
        take_while(1, word_char);
      int code = c == '$' ? YYsysID : YYID;
      if ((c >= 'a' && c <= 'z') || c == '$') {
        auto &table = keyword_table();
        auto it = table.find(s.token);
        if (it != table.end()) code = it->second;
      }
      // Set as soon as the keyword is read, so the very next token is already scanned as a table
      // symbol.
      if (code == YYTABLE) s.table = true;
      token_text(code);
      return code;
    }
    if (c == '\\' && peek(1) >= 0 && !blank(peek(1))) {
      // The backslash stays in the text and the blank that ends the name stays in the input:
      // "\bus[3] " gives "\bus[3]".
      take_while(0, [](int c) { return c >= 0 && !blank(c); });
      token_text(YYID);
      return YYID;
    }
    if (digit(c)) return number();
    // A based number without a size, such as "'hFF".
    if (c == '\'' && based_at(0)) {
      take_based();
      token_text(YYINUMBER);
      return YYINUMBER;
    }
    return single(get());
  }
}

}  // namespace
