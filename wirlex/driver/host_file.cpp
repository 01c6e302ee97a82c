// The host file of a parallel run: a list of entries, each a host name, its
// power and any number of "-keyword value" options, read into the host
// table with the local host moved to the last place.  The grammar is small
// enough for a parser by hand; its error texts name the tokens that could
// have come, shiftable ones first, then those a reduction takes.
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "yfile.h"
#include "ylex.h"
#include "ystring.h"
#include "ysystem.h"

namespace {

// Reads the host file into a HOSTTABLE. Yhost_read finds and opens the file and sets up the lexer,
// HOST_yyparse pulls tokens through next_token, and begin_entry and set_option build the records
// in a HostParse. Yhost_read then checks the number of hosts, moves the local one last and copies
// the pointers into a table counted from 1. The token value, lexer and line number are file-level
// state, so one file can be read at a time. Token numbers run without gaps, because names and
// keyword tests are worked out from their order.
enum : int {
  FLOAT = 257, INTEGER, STRING, LOGIN, DISPLAY, GEOMETRY, HOST_BEFORE_ARGS, MOUNT, SHELL, SHELL_OPTS, FHDIR,
  WORKING_DIR, PASSWD, EXPECT
};
constexpr int kOn = YLEX_RESERVED_TOKEN;

// The words stand in ascending byte order; keep it when adding one. -fhdir and -icdir give the
// same token, so both set install_root.
YRESERVED reservedS[] = {
    {"-display", DISPLAY, kOn}, {"-expect", EXPECT, kOn}, {"-fhdir", FHDIR, kOn},
    {"-geometry", GEOMETRY, kOn}, {"-host_before_args", HOST_BEFORE_ARGS, kOn}, {"-icdir", FHDIR, kOn},
    {"-login", LOGIN, kOn}, {"-mount", MOUNT, kOn}, {"-passwd", PASSWD, kOn},
    {"-shell", SHELL, kOn}, {"-shell_opts", SHELL_OPTS, kOn}, {"-wd", WORKING_DIR, kOn},
    {"FLOAT", FLOAT, kOn}, {"INTEGER", INTEGER, kOn}, {"STRING", STRING, kOn},
};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];
// Every string is copied (value_text) before the next token is asked for.
constexpr int kStyle = YLEX_LOOKUP_EXACT | YLEX_STRING_LENT;

// Must follow the enum's order, since token_name indexes it by token - FLOAT: LOGIN is 260 and
// finds entry 3.
const char *const kTokenNames[] = {"FLOAT", "INTEGER", "STRING", "LOGIN", "DISPLAY", "GEOMETRY", "HOST_BEFORE_ARGS",
                                   "MOUNT", "SHELL", "SHELL_OPTS", "FHDIR", "WORKING_DIR", "PASSWD", "EXPECT"};

const char *token_name(int token) {
  if (token == 0) return "$end";
  if (token >= FLOAT && token <= EXPECT) return kTokenNames[token - FLOAT];
  return nullptr;
}

// Handed to the lexer, which leaves the value of the current token here; it is good only until the
// next token is read.
YLEXVALUE lex_valueS;
YLEX *lexerS;
int line_numberS;
int debugS;

// Holds the records while parsing. After a failed parse they are still in hosts, and Yhost_read
// frees them.
struct HostParse {
  std::vector<HOSTREC *> hosts;
  int record_size;
  int failed = 0;
};

// Gives a heap copy that the receiver must free. Numbers are accepted where text is wanted and are
// written out again: 12 gives "12", but 1.5 gives "1.500000".
char *value_text(int token) {
  char text[64];
  if (token == INTEGER) {
    snprintf(text, sizeof text, "%d", lex_valueS.integer);
    return strdup(text);
  }
  if (token == FLOAT) {
    snprintf(text, sizeof text, "%f", lex_valueS.number);
    return strdup(text);
  }
  return strdup(lex_valueS.text ? lex_valueS.text : "");
}

bool is_value(int token) { return token == FLOAT || token == INTEGER || token == STRING; }
// Relies on LOGIN and EXPECT being the first and last keywords of the enum; a new keyword belongs
// between them.
bool is_keyword(int token) { return token >= LOGIN && token <= EXPECT; }

int next_token(YLEX *lexer) {
  int token = Ylex_yylex(lexer);
  line_numberS = lexer->line_number;
  return token;
}

// The parser's states, for the expected-token lists of its messages.
enum State { kName, kPower, kValue, kAfterEntry };

// Must agree with the cases of HOST_yyparse, or the messages name the wrong tokens. After an
// entry, a keyword goes on with it, while a value starts the next host and 0 ends the file.
std::string expected_list(State state) {
  std::vector<int> shift, reduce;
  switch (state) {
    case kName:
    case kValue:
      shift = {FLOAT, INTEGER, STRING};
      break;
    case kPower:
      shift = {FLOAT};
      break;
    case kAfterEntry:
      for (int t = LOGIN; t <= EXPECT; t++) shift.push_back(t);
      reduce = {0, FLOAT, INTEGER, STRING};
      break;
  }
  std::string text;
  for (const std::vector<int> *list : {&shift, &reduce})
    for (int t : *list) {
      if (!text.empty()) text += " | ";
      text += token_name(t);
    }
  return text.substr(0, 8191);
}

// Takes over value: it is either stored in the record or freed here. The keyword must satisfy
// is_keyword, because another number would leave field null.
void set_option(HOSTREC *host, int keyword, char *value) {
  char **field = nullptr;
  switch (keyword) {
    case LOGIN: field = &host->login; break;
    case DISPLAY: field = &host->display; break;
    case GEOMETRY: field = &host->geometry; break;
    case MOUNT: field = &host->mount; break;
    case SHELL: field = &host->remote_shell; break;
    case SHELL_OPTS: field = &host->shell_opts; break;
    case FHDIR: field = &host->install_root; break;
    case WORKING_DIR: field = &host->working_dir; break;
    case EXPECT: field = &host->expect_script; break;
    case HOST_BEFORE_ARGS:
      // value[0] is tested first because strchr also finds the terminating zero, which would make
      // an empty value count as yes.
      host->host_before_args = value[0] && strchr("yY1tT", value[0]) ? 1 : 0;
      free(value);
      return;
    case PASSWD:
      // A password kept in a project file is readable by whoever reads the
      // file: the road with a typed password is not offered.
      Ymessage_print2(YMSG_ERROR, "host_read",
                      "host %s: -passwd is not accepted in a host file; log in with ssh keys or an Expect script.\n",
                      host->name);
      memset(value, 0, strlen(value));
      free(value);
      return;
  }
  // An option given twice keeps its last value; the first time the field is null, which free
  // accepts.
  free(*field);
  *field = value;
}

}  // namespace

// The lex convention for end of input: 1 says that no further file follows.
int HOST_yywrap() { return 1; }

void HOST_yyerror(YLEX *lexer, const char *message) {
  Ymessage_print2(YMSG_ERROR, "host_read", "problem reading %s:", lexer && lexer->filename ? lexer->filename : "");
  Ymessage_print2(YMSG_ERROR, nullptr, "  line %d near '%s' : %s\n", lexer ? lexer->line_number : 0,
                  yytext ? yytext : "", message);
}

namespace {

// A host name goes to the remote shell as a word of its own: one that is
// not a host name (a leading "-" would be read as an option) is refused.
bool host_name_ok(const char *name) {
  // The cast matters because isalnum is undefined for negative values, which a plain char above
  // 127 can give.
  if (!name || !isalnum(static_cast<unsigned char>(name[0]))) return false;
  for (const char *c = name; *c; c++)
    if (!isalnum(static_cast<unsigned char>(*c)) && !strchr(".-_:", *c)) return false;
  return true;
}

// A new entry of the host file, named by the token just read.
HOSTREC *begin_entry(YLEX *lexer, HostParse *parse, int token) {
  char *name = value_text(token);
  if (!host_name_ok(name)) {
    const std::string message = std::string("'") + name +
                                "' is not a host name: it must start with a letter or digit and hold only "
                                "letters, digits, '.', '-', '_' and ':'";
    free(name);
    HOST_yyerror(lexer, message.substr(0, 8191).c_str());
    return nullptr;
  }
  // Zeroed memory leaves the options that are not given as null pointers, which Yhost_free_record
  // can free. record_size may exceed HOSTREC, leaving room behind it for a caller's own fields.
  auto *host = static_cast<HOSTREC *>(calloc(1, parse->record_size));
  host->index = static_cast<int>(parse->hosts.size()) + 1;
  host->name = name;
  parse->hosts.push_back(host);
  return host;
}

}  // namespace

// Walks name, power, then pairs of keyword and value. "alpha 1.5 -wd /tmp beta 2.0" opens alpha,
// takes its power, sets its directory, and at beta opens the second record without a separator.
// Returns 1 after a reported error.
int HOST_yyparse(YLEX *lexer, void *parse_state) {
  auto *parse = static_cast<HostParse *>(parse_state);
  State state = kName;
  HOSTREC *host = nullptr;
  int keyword = 0;
  for (;;) {
    const int token = next_token(lexer);
    if (debugS > 0) printf("yydebug: state %d, reading %d (%s)\n", state, token, token_name(token) ? token_name(token) : "unknown");
    bool ok = false;
    switch (state) {
      case kName:
        if ((ok = is_value(token))) {
          if (!(host = begin_entry(lexer, parse, token))) return 1;
          state = kPower;
        }
        break;
      case kPower:
        // Only a FLOAT token is taken as the power; an INTEGER token is an error here.
        if ((ok = token == FLOAT)) host->power = lex_valueS.number, state = kAfterEntry;
        break;
      case kValue:
        if ((ok = is_value(token))) set_option(host, keyword, value_text(token)), state = kAfterEntry;
        break;
      case kAfterEntry:
        // The end of input is accepted in this state alone, so an empty file or one that stops
        // after a host name is an error.
        if (token == 0) return parse->failed;
        if (is_keyword(token)) {
          keyword = token, state = kValue, ok = true;
        } else if (is_value(token)) {
          if (!(host = begin_entry(lexer, parse, token))) return 1;
          state = kPower, ok = true;
        }
        break;
    }
    // A refused token leaves state unchanged, so expected_list describes the place where the parse
    // stopped.
    if (!ok) {
      const char *name = token_name(token);
      std::string message = name ? std::string("Found ") + name + ".\nExpected " : "Found unknown token.\nExpected ";
      message += expected_list(state);
      HOST_yyerror(lexer, message.substr(0, 8191).c_str());
      return 1;
    }
  }
}

int Yhost_line() { return lexerS ? line_numberS : 0; }

void Yhost_free_record(HOSTREC *host) {
  if (!host) return;
  for (char *field : {host->name, host->login, host->master_host, host->working_dir, host->display, host->geometry,
                      host->install_root, host->remote_shell, host->shell_opts, host->mount, host->machine_type,
                      host->shell, host->password, host->expect_script})
    free(field);
  free(host);
}

void Yhost_free(HOSTTABLE *table) {
  if (!table) return;
  // Records come from calloc and strdup and go back through free, while the table and its array
  // come from new; the two must not be mixed.
  for (int h = 1; h <= table->count; h++) Yhost_free_record(table->hosts[h]);
  delete[] table->hosts;
  delete table;
}

// ICHOSTFILE wins and has no fallback; otherwise <design>.host is tried here and then in the
// parent directory. Bit 0x80 makes a failed open fatal, and bit 0x100 demands that the local host
// be listed. Returns null on failure, else a table the caller releases with Yhost_free.
HOSTTABLE *Yhost_read(const char *design, int bits, int record_size) {
  const char *level = getenv("YYDEBUG");
  debugS = level && isdigit(static_cast<unsigned char>(level[0])) ? atoi(level) : 0;
  const int fatal = (bits & 0x80) ? YFILE_FATAL | YFILE_REPORT : 0;
  FILE *in = nullptr;
  std::string name;
  if (const char *env = getenv("ICHOSTFILE")) {
    Ymessage_print2(YMSG_PLAIN, "Yhost_read", "reading host file:%s from environment variable %s.\n", env, "ICHOSTFILE");
    Ymessage_flush();
    name = env;
    in = Yfile_open(env, "Zr", fatal ? fatal : YFILE_REPORT);
  } else {
    name = std::string(design) + ".host";
    // Opened without the fatal flags, since the parent directory is still to be tried.
    if ((in = Yfile_open(name.c_str(), "Zr", 0))) {
      Ymessage_print2(YMSG_PLAIN, "Yhost_read", "reading host file:%s\n", name.c_str());
      Ymessage_flush();
    } else {
      name = "../" + std::string(design) + ".host";
      in = Yfile_open(name.c_str(), "Zr", fatal);
    }
  }
  if (!in) return nullptr;
  YLEX *lexer = Ylex_init(in, YLEX_STREAM, name.c_str(), &reservedS[0], &reservedS[kReserved - 1], STRING,
                          &lex_valueS, kStyle, nullptr);
  if (!lexer) {
    fclose(in);
    return nullptr;
  }
  lexerS = lexer;
  HostParse parse;
  // begin_entry writes HOSTREC fields into each record, so a smaller size from the caller is
  // raised.
  parse.record_size = std::max<int>(record_size, sizeof(HOSTREC));
  const int failed = HOST_yyparse(lexer, &parse);
  Ylex_end(lexer, 1 | 2);
  // Cleared once the lexer has ended, so Yhost_line answers 0 outside a parse.
  lexerS = nullptr;
  if (failed) {
    for (HOSTREC *h : parse.hosts) Yhost_free_record(h);
    return nullptr;
  }
  const int n = static_cast<int>(parse.hosts.size());
  if (n < 2) {
    for (HOSTREC *h : parse.hosts) Yhost_free_record(h);
    Ymessage_syserr(1 | 2, "Yhost_read", "Only one host found in the host file.\n");
    return nullptr;
  }
  // Counts from 1, with 0 for "not found"; the first matching name ends the search.
  int local = 0;
  for (int i = 0; i < n && !local; i++)
    if (ICremote_compare_hname(parse.hosts[i]->name, Yhostname()) == 0) local = i + 1;
  // Hosts a, b, c with a local become c, b, a. The two moved records get new indexes, so index
  // still equals the place in the table.
  if (local && local != n) {
    std::swap(parse.hosts[local - 1], parse.hosts[n - 1]);
    parse.hosts[local - 1]->index = local;
    parse.hosts[n - 1]->index = n;
  }
  if (!local && (bits & 0x100)) {
    for (HOSTREC *h : parse.hosts) Yhost_free_record(h);
    Ymessage_syserr(1 | 2, "Yhost_read", "Master %s should be listed in the host file", Yhostname());
    return nullptr;
  }
  auto *table = new HOSTTABLE{};
  // One slot more than there are hosts: slot 0 stays null and hosts use 1 to n, the range
  // Yhost_free walks.
  table->hosts = new HOSTREC *[n + 1];
  table->hosts[0] = nullptr;
  for (int i = 0; i < n; i++) table->hosts[i + 1] = parse.hosts[i];
  table->count = n;
  table->record_size = parse.record_size;
  return table;
}

// Cuts at the first dot, "alpha.lab" to "alpha". Names without a dot and words made only of digits
// and dots come back as they are, so the result may be name itself or buffer.
const char *ICremote_shorten_hostname(const char *name, char *buffer, int size) {
  if (!strchr(name, '.') || strspn(name, "0123456789.") == strlen(name)) return name;
  snprintf(buffer, size, "%s", name);
  if (char *dot = strchr(buffer, '.')) *dot = '\0';
  return buffer;
}

int ICremote_compare_hname(const char *a, const char *b) {
  // Two buffers are needed because both shortened names are alive during the comparison. Only the
  // first parts count: "alpha" matches "alpha.lab", and "alpha.lab" matches "alpha.dev".
  char ba[1024], bb[1024];
  return Ystricmp(ICremote_shorten_hostname(a, ba, 1023), ICremote_shorten_hostname(b, bb, 1023));
}
