// The constraints file reader: its reserved words, token source, state,
// callback table and the read of one file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "native.h"
#include "pads.h"
#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ycons.h"
#include "ycons_grammar.h"
#include "ycons_parse.h"
#include "ycons_route.h"
#include "yfile.h"
#include "yhash.h"
#include "ylex.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"
#include "ysystem.h"

// Each name maps to its bit in the apply, echo and presence masks. There are 32 kinds, then a null
// name that ends a scan. The names are not in sorted order (buffer follows freeway), so a binary
// search would not work here.
const ConsKindName ICreadcons_kindsG[33] = {
    {"analog", CONS_ANALOG},
    {"block", CONS_BLOCK},
    {"class", CONS_CLASS},
    {"common_point", CONS_COMMON_POINT},
    {"core", CONS_CORE},
    {"crosstalk", CONS_CROSSTALK},
    {"datapath", CONS_DATAPATH},
    {"dontglobalroute", CONS_DONTGLOBALROUTE},
    {"eco", CONS_ECO},
    {"equiv_net", CONS_EQUIV_NET},
    {"falsepath", CONS_FALSEPATH},
    {"fixed", CONS_FIXED},
    {"freeway", CONS_FREEWAY},
    {"buffer", CONS_BUFFER},
    {"global", CONS_GLOBAL},
    {"group", CONS_GROUP},
    {"ignore", CONS_IGNORE},
    {"max_voltage_drop", CONS_MAX_VOLTAGE_DROP},
    {"net", CONS_NET},
    {"pad", CONS_PAD},
    {"path", CONS_PATH},
    {"power", CONS_POWER},
    {"priority", CONS_PRIORITY},
    {"reroute", CONS_REROUTE},
    {"routing", CONS_ROUTING},
    {"scanpath", CONS_SCANPATH},
    {"shield", CONS_SHIELD},
    {"signalclass", CONS_SIGNALCLASS},
    {"version", CONS_VERSION},
    {"zsa", CONS_ZSA},
    {"grouting", CONS_GROUTING},
    {"reserved_layers", CONS_RESERVED_LAYERS},
    {nullptr, 0},
};

// Null until ICreadcons_reserve_layer accepts its first layer, so readers must test it.
// ICreadcons_free does not touch it: the reserved layers outlast the read that named them.
YHASH *ICreserved_layersG = nullptr;

namespace {

// Recognised (the lexer's bit) and a word keyword (the reader's own bit).
constexpr int kPunct = YLEX_RESERVED_TOKEN;
// ICreadcons_keywords and ICreadcons_keyword change just the recognised bit, so 0x4 still marks an
// entry as a word while it is switched off.
constexpr int kWord = YLEX_RESERVED_TOKEN | 0x4;

// Sorted by strcmp of the word.
YRESERVED reservedS[] = {
    {"%INCLUDE", INCLUDE, kWord},
    {"%include", INCLUDE, kWord},
    {"(", LEFT_PAREN, kPunct},
    {")", RIGHT_PAREN, kPunct},
    {"*", T_ASTERISK, kPunct},
    {"+", T_PLUS, kPunct},
    {",", COMMA, kPunct},
    {"-", T_FLUSH, kPunct},
    {":", COLON, kPunct},
    {"ABOVE_CENTER", ABOVE_CENTER, kWord},
    {"ABOVE_ROW", ABOVE_ROW, kWord},
    {"ALIGN_BOTTOM", ALIGN_BOTTOM, kWord},
    {"ALIGN_CENTER", ALIGN_CENTER, kWord},
    {"ALIGN_OFFSET", ALIGN_OFFSET, kWord},
    {"ALIGN_SUPPLY_PINS", ALIGN_SUPPLY, kWord},
    {"ALIGN_TOP", ALIGN_TOP, kWord},
    {"ALTCLASS", ALTCLASS, kWord},
    {"APPROXIMATELY", APPROXIMATELY, kWord},
    {"ARRAY", ARRAY, kWord},
    {"ARRIVAL_MIN", ARRIVAL_MIN, kWord},
    {"ARRIVAL_TIME", ARRIVAL_TIME, kWord},
    {"ASPECT", ASPECT, kWord},
    {"BASE_ORIENT", BASE_ORIENT, kWord},
    {"BELOW_CENTER", BELOW_CENTER, kWord},
    {"BELOW_ROW", BELOW_ROW, kWord},
    {"BITPLACEMENT", BITPLACEMENT, kWord},
    {"BLOCK", BLOCK, kWord},
    {"BUFFER", BUFFER, kWord},
    {"BUFFER_RADIUS", BUFFER_RADIUS, kWord},
    {"BY", BY, kWord},
    {"CAPACITY", CAPACITY, kWord},
    {"CAP_FACTOR", CAP_FACTOR, kWord},
    {"CAP_MATCH", CAP_MATCH, kWord},
    {"CAP_UPPER_BOUND", CAP_UPPER_BOUND, kWord},
    {"CELL_ORIGIN", CELL_ORIGIN, kWord},
    {"CENTER", CENTER, kWord},
    {"CHANNEL", CHANNEL, kWord},
    {"CLASS", CLASS, kWord},
    {"CLF", CLF, kWord},
    {"CLOCK", SIMPLE_CLOCK, kWord},
    {"CLOCKGRID", CLOCKGRID, kWord},
    {"CLUSTER", CLUSTER, kWord},
    {"CLUSTERING", CLUSTERING, kWord},
    {"COMMON_POINT", COMMON_POINT, kWord},
    {"CONDUCTOR", CONDUCTOR, kWord},
    {"CORE", CORE, kWord},
    {"CREATE", CREATE, kWord},
    {"CROSSTALK", CROSSTALK, kWord},
    {"DATAPATH", DATAPATH, kWord},
    {"DIEAREA", DIEAREA, kWord},
    {"DISTRIBUTE_MODEL", DISTRIBUTE_MODEL, kWord},
    {"DIVIDER", DIVIDER, kWord},
    {"DO", DO, kWord},
    {"DOUBLE_HEIGHT", DOUBLE_HEIGHT, kWord},
    {"DO_NOT_DETAIL_ROUTE", DO_NOT_DETAIL_ROUTE, kWord},
    {"DO_NOT_GLOBAL_ROUTE", DO_NOT_GLOBAL_ROUTE, kWord},
    {"DO_NOT_PLACE", IGNORE, kWord},
    {"DO_NOT_TIME", DO_NOT_TIME, kWord},
    {"ECO_ADDED_CELL", ECO_ADDED_CELL, kWord},
    {"ECO_CHANGED_CELL", ECO_CHANGED_CELL, kWord},
    {"ECO_DELETED_CELL", ECO_DELETED_CELL, kWord},
    {"ENDATAPATH", ENDATAPATH, kWord},
    {"ENDCLUSTER", ENDCLUSTER, kWord},
    {"ENDGROUP", ENDGROUP, kWord},
    {"ENDPAD", ENDPAD, kWord},
    {"ENDRESERVED", ENDRESERVED, kWord},
    {"ENDROWS", ENDROWS, kWord},
    {"EQUIV", EQUIV, kWord},
    {"EXACT", EXACT, kWord},
    {"EXCEPT", EXCEPT, kWord},
    {"FALLTIME", FALLTIME, kWord},
    {"FALSE_EDGE", FALSE_EDGE, kWord},
    {"FEED", FEED, kWord},
    {"FIXED", FIXED, kWord},
    {"FIXEDSTAGES", FIXEDSTAGES, kWord},
    {"FIXED_ROUTING", FIXED_ROUTING, kWord},
    {"FLEXIBLE", FLEXIBLE, kPunct},
    {"FLOAT", FLOAT, kPunct},
    {"FOLDROWS", FOLDROWS, kWord},
    {"FPGA_PIN_EXTENSION", FPGA_PIN_EXTENSION, kWord},
    {"FREEWAY", FREEWAY, kWord},
    {"FROM", FROM, kWord},
    {"FULL_CLOCKGRID", FULL_CLOCKGRID, kWord},
    {"GLOBAL", GLOBAL, kWord},
    {"GLOBAL_ROUTING", GLOBAL_ROUTING, kWord},
    {"GROUP", GROUP, kWord},
    {"GROUPX", GROUPX, kWord},
    {"GROUPY", GROUPY, kWord},
    {"HALF_HEIGHT", HALF_HEIGHT, kWord},
    {"HARDCELL", FIXED_HARDCELL, kWord},
    {"IGNORE", IGNORE, kWord},
    {"IGNORE_LENGTH", IGNORE_LENGTH, kWord},
    {"INITIALLY", INITIALLY, kWord},
    {"INSERTION", INSERTION, kWord},
    {"INSIDE", INSIDE, kWord},
    {"INTEGER", INTEGER, kPunct},
    {"INTERROW", INTERROW, kPunct},
    {"INTRAROW", INTRAROW, kPunct},
    {"KEEPOUT", KEEPOUT, kWord},
    {"LAYER", LAYER, kWord},
    {"LENGTH_MATCH", LENGTH_MATCH, kWord},
    {"LEN_FIXED", LEN_FIXED, kWord},
    {"MAINTAIN_FIRST_PEDESTAL", MAINTAIN_FIRST_PEDESTAL, kWord},
    {"MASK", MASK, kWord},
    {"MATCH", MATCH, kWord},
    {"MAXCAP", MAXCAP, kWord},
    {"MAX_VOLTAGE_DROP", MAX_VOLTAGE_DROP, kWord},
    {"MINIMIZE_SKEW", MINIMIZE_SKEW, kWord},
    {"MINIMIZE_WIRELENGTH", MINIMIZE_WIRELENGTH, kWord},
    {"MINIMUM_PAD_SPACE", MINIMUM_PAD_SPACE, kWord},
    {"MIRROR", MIRROR, kWord},
    {"MONITOR", MONITOR, kWord},
    {"NEIGHBORHOOD", NEIGHBORHOOD, kWord},
    {"NET", NET, kWord},
    {"NETS", NETS, kWord},
    {"NET_CAP_MATCH", NET_CAP_MATCH, kWord},
    {"NET_RES_MATCH", NET_RES_MATCH, kWord},
    {"NOCHECK", FIXED_NOCHECK, kWord},
    {"NONCRITICAL", NONCRITICAL, kWord},
    {"NONE", NONE, kWord},
    {"NONFIXED", NONFIXED, kWord},
    {"NOPERMUTE", NOPERMUTE, kWord},
    {"NORIPUP", NORIPUP, kWord},
    {"ORIENT", ORIENT, kWord},
    {"OUTSIDE", OUTSIDE, kWord},
    {"PAD", PAD, kWord},
    {"PADGROUP", PADGROUP, kWord},
    {"PADRING", PADRING, kWord},
    {"PADSPACING", PADSPACING, kWord},
    {"PAD_ALIGN", PAD_ALIGN, kWord},
    {"PARTITION_SUPPLIES", PARTITION_SUPPLIES, kWord},
    {"PATH", PATH, kWord},
    {"PATHCONSTRAINT", PATHCONSTRAINT, kWord},
    {"PATHPINPAIR", PATHPINPAIR, kWord},
    {"PATTERN", PATTERN, kWord},
    {"PEDESTAL", PEDESTAL, kWord},
    {"PERMUTE", PERMUTE, kWord},
    {"PIN", PIN, kWord},
    {"PINS", PINS, kWord},
    {"PRIORITY", PRIORITY, kWord},
    {"PULSEWIDTH", PULSEWIDTH, kWord},
    {"RADIUS_FACTOR", RADIUS_FACTOR, kWord},
    {"RECT", RECT, kWord},
    {"RELATIVE", RELATIVE, kWord},
    {"REPEATER_DISTANCE", REPEATER_DISTANCE, kWord},
    {"REQUIRED_MAX", REQUIRED_MAX, kWord},
    {"REQUIRED_MODEL", REQUIRED_MODEL, kWord},
    {"REQUIRED_TIME", REQUIRED_TIME, kWord},
    {"REROUTE", REROUTE, kWord},
    {"RESERVED_LAYERS", RESERVED_LAYERS, kWord},
    {"RESTRICT", RESTRICT, kWord},
    {"RES_MATCH", RES_MATCH, kWord},
    {"RES_UPPER_BOUND", RES_UPPER_BOUND, kWord},
    {"RIGIDLY", RIGIDLY, kWord},
    {"RIGID_NEIGHBORHOOD", RIGID_NEIGHBORHOOD, kWord},
    {"RISETIME", RISETIME, kWord},
    {"ROUTE_IN_SAME_REGION", ROUTE_IN_SAME_REGION, kWord},
    {"ROUTING", ROUTING, kWord},
    {"ROW", ROW, kWord},
    {"ROWS", ROWS, kWord},
    {"SCANPATH", SCANPATH, kWord},
    {"SHIELD", SHIELD, kWord},
    {"SIDE", SIDE, kWord},
    {"SIDESPACE", SIDESPACE, kWord},
    {"SIGNAL_CLASS", SIGNALCLASS, kWord},
    {"SITE", SITE, kWord},
    {"SITEDEF", SITEDEF, kWord},
    {"SKEW", SKEW, kWord},
    {"SLEW", SLEW, kWord},
    {"SLEWIN", SLEWIN, kWord},
    {"SLICE", SLICE, kWord},
    {"SOFTGROUP", SOFTGROUP, kWord},
    {"SPACER", SPACER, kWord},
    {"SPACING", SPACING, kWord},
    {"SPARECELL", SPARECELL, kWord},
    {"SPICE", SPICE, kWord},
    {"SPINE", SPINE, kWord},
    {"STAGE", STAGE, kWord},
    {"STATE", STATE, kWord},
    {"STEP", STEP, kWord},
    {"STRENGTH", STRENGTH, kWord},
    {"SUPPLY", SUPPLY, kWord},
    {"SWAP_GROUP", SWAP_GROUP, kWord},
    {"SYMMETRICAL", SYMMETRICAL, kWord},
    {"TO", TO, kWord},
    {"TOLERANCE", TOLERANCE, kWord},
    {"TRACKS", TRACKS, kWord},
    {"TYPE", TYPE, kWord},
    {"UNIFORMLY", UNIFORMLY, kWord},
    {"USE", USE, kWord},
    {"USING", USING, kWord},
    {"VALID_ORIENTS", VALID_ORIENTS, kWord},
    {"VERSION", VERSION, kWord},
    {"VERTICAL", VERTICAL, kWord},
    {"VIA", VIA, kWord},
    {"WEIGHT", WEIGHT, kWord},
    {"WIDTH", WIDTH, kWord},
    {"WIRE", WIRE, kWord},
    {"do_not_global_route", DO_NOT_GLOBAL_ROUTE, kWord},
    {"ignore", IGNORE, kWord},
    {"net", NET, kWord},
    {"path", PATH, kWord},
    {"|", VERTBAR, kPunct},
};
constexpr int kReserved = sizeof reservedS / sizeof reservedS[0];
// A new word needs this count raised and its place kept in strcmp order, where capitals come
// before the underscore and the underscore before small letters: DO, DOUBLE_HEIGHT, DO_NOT_TIME,
// and the lower-case words near the end.
static_assert(kReserved == 203, "the constraints file has 203 reserved words");

// Blanks, "(" ")", "#" lines, "/* */" comments and the string table.
constexpr int kStyle = YLEX_PARENS | YLEX_HASH_LINES | YLEX_C_COMMENTS | YLEX_STRINGTABLE;

// The lexer leaves the value of its latest token here, and the next token overwrites it.
// CONS_gyylex copies it into the parser's value before that happens.
YLEXVALUE lex_valueS;

// One reader state shared by the callback setup, the grammar actions and the read. It is made on
// first use by ICreadcons_state and dropped by ICreadcons_free.
ConsReaderState *stateS = nullptr;
// Kept outside the state, so the record of which kinds were seen survives ICreadcons_free and adds
// up over several files until it is cleared.
unsigned presentS = 0;
// Set once per run of the program, so the pad and timing setup in ICreadcons is done by the first
// call alone.
bool first_read_doneS = false;
const char *file_nameS = nullptr;          // the file being read, for messages
// Token values hold pointers into these strings. A deque does not move its elements when one is
// added at the end; a vector would, and the pointers already handed to the parser would dangle.
std::deque<std::string> number_namesS;     // texts of numbers read as names

// A number in a name position: "%d" or "%f" of its value.
const char *number_name(int token) {
  // An INTEGER of 12 gives "12" and a FLOAT of 2.5 gives "2.500000". The text is made from the
  // value, not from the characters in the file, and lives until ICreadcons clears number_namesS.
  char text[64];
  if (token == INTEGER)
    snprintf(text, sizeof text, "%d", lex_valueS.integer);
  else
    snprintf(text, sizeof text, "%f", lex_valueS.number);
  return number_namesS.emplace_back(text).c_str();
}

// The heap reports a null pointer; nothing owned is no error here.
void release(void *p) {
  if (p) Ymalloc_free(p);
}

void free_pending(ConsReaderState *st) {
  // The entries go before the array that holds them. Pointer and counts are then reset, so the
  // second call, from ICreadcons_free after the one in ICreadcons, finds nothing to release.
  for (int i = 0; i < st->pending_count; ++i) release(st->pending[i]);
  release(st->pending);
  st->pending = nullptr;
  st->pending_count = st->pending_capacity = 0;
}

}  // namespace

ConsReaderState *ICreadcons_state() {
  if (!stateS) {
    // The zeroed block gives null callbacks, empty masks and no lexer. last_ext is set by hand
    // because its starting value is -1.0 and not zero.
    stateS = static_cast<ConsReaderState *>(Ymalloc_calloc(1, sizeof(ConsReaderState)));
    stateS->last_ext = -1.0;
  }
  return stateS;
}

int CONS_gyylex(YLEX *lexer) {
  int token = Ylex_yylex(lexer);
  ConsValue &v = CONS_gyylval;
  // Cleared for each token, so that a keyword or name does not carry the number of the token
  // before it.
  v = ConsValue{0.0, 0, nullptr};
  if (token == INTEGER) {
    v.integer = lex_valueS.integer;
    // A number fills all three views, so a grammar action can take it as an integer, a length or a
    // name without asking which token it was.
    v.num = lex_valueS.integer;
    v.text = number_name(token);
  } else if (token == FLOAT) {
    v.num = lex_valueS.number;
    v.integer = Yscale_to_int(lex_valueS.number);  // the integer view of a float
    v.text = number_name(token);
  } else if (token) {
    v.text = lex_valueS.text;  // a keyword's own word, or a name in the string table
  }
  return token;
}

void ICreadcons_keywords(int on) {
  // The lexer works on this same table, so a change takes effect from the next token it reads; a
  // token the parser has already looked ahead to keeps its kind. Punctuation entries are switched
  // along with the words.
  for (YRESERVED &entry : reservedS) {
    if (on)
      entry.flags |= YLEX_RESERVED_TOKEN;
    else
      entry.flags &= ~YLEX_RESERVED_TOKEN;
  }
}

void ICreadcons_keyword(const char *text, int on) {
  for (YRESERVED &entry : reservedS) {
    // The match is case sensitive: switching off "NET" leaves the separate entry "net" as it was.
    // A text that is not in the table changes nothing.
    if (strcmp(entry.name, text)) continue;
    if (on)
      entry.flags |= YLEX_RESERVED_TOKEN;
    else
      entry.flags &= ~YLEX_RESERVED_TOKEN;
  }
}

// By the lex convention, 1 says that no further input follows the end of the file.
int CONS_gyywrap() { return 1; }

void CONS_gyyerror(YLEX *lexer, const char *text) {
  Ymessage_print2(YMSG_ERROR, nullptr, "\n");
  // An error inside an included file names that file.
  const char *file = lexer && lexer->filename ? lexer->filename : file_nameS;
  Ygrammar_report("readcons", file, lexer ? lexer->line_number : 0, yytext, text);
  // The flag is global and outlasts the parse. ICreadcons turns it into an exit under CONS_EXIT,
  // or else into a result of 1.
  Ystructure_abortG = 1;
}

ConsReaderCallbacks *ICreadcons_callback_funcs(int clear) {
  ConsReaderState *st = ICreadcons_state();
  if (clear) {
    // Functions and their user words are cleared together, so a newly installed callback cannot be
    // given the data of an old one. The pointer returned lies inside the reader state and is dead
    // after ICreadcons_free.
    st->callbacks = ConsReaderCallbacks{};
    for (void *&word : st->user) word = nullptr;
  }
  return &st->callbacks;
}

// Unlike ICreadcons_callback_funcs this does not create the state, so callers must expect null
// before the first use and after a free.
void **ICreadcons_userdata() { return stateS ? stateS->user : nullptr; }

namespace {
int default_class(void *, const char *model, int number) {
  Ystructure_class(model, number);
  return 0;
}
int default_class_end(void *) {
  Ystructure_class_end();
  return 0;
}
// The third name is ignored and the timing store gets null in its place.
int default_pin_ignore(void *, const char *inst, const char *pin, const char *) {
  SAtime_ignore_pin(inst, pin, nullptr);
  return 0;
}
int default_end_of_file(void *) {
  // Runs from the end-of-file slot, when the priorities of the whole file have been collected.
  SAtime_sort_priority();
  return 0;
}
}  // namespace

ConsReaderCallbacks *ICreadcons_defaults(void *data) {
  // Starts by clearing every slot, so a caller that wants its own function in one must install it
  // after this call.
  ConsReaderCallbacks *cb = ICreadcons_callback_funcs(1);
  cons_route_defaults(cb);  // slots 16 to 21: prerouting into the routing store
  cb->class_number = default_class;
  cb->class_end = default_class_end;
  cb->pin_ignore = default_pin_ignore;
  cb->end_of_file = default_end_of_file;
  if (data) {
    // stateS cannot be null here, because the call at the top created it. With null data the user
    // words keep the nulls left by that same clearing.
    void **user = stateS->user;
    for (int slot : {CONS_SLOT_CLASS_NUMBER, CONS_SLOT_CLASS_END, CONS_SLOT_PIN_IGNORE,
                     CONS_SLOT_END_OF_FILE, CONS_SLOT_ROUTING_BEGIN, CONS_SLOT_ROUTING_RECT,
                     CONS_SLOT_ROUTING_WIRE, CONS_SLOT_ROUTING_POINT, CONS_SLOT_ROUTING_VIA})
      user[slot] = data;
  }
  return cb;
}

// Also drops the installed callbacks and user words. What the user words point to is not released;
// it stays with the caller.
void ICreadcons_free() {
  if (!stateS) return;
  free_pending(stateS);
  release(stateS->routing_layer);
  release(stateS);
  stateS = nullptr;
}

int ICreadcons_present(unsigned mask, int mode) {
  // Mode 1 sets the bits, 0 clears them, and another value just asks. One shared bit is enough for
  // a yes: with 0x1 recorded, asking for 0x3 returns 1.
  if (mode == 1) presentS |= mask;
  else if (mode == 0) presentS &= ~mask;
  return (presentS & mask) != 0;
}

int ICreadcons_output_state(int value) {
  if (!stateS) return 0;
  // A negative value asks without changing. With no reader state nothing is stored and the answer
  // is 0.
  if (value >= 0) stateS->output_state = value;
  return stateS->output_state;
}

// Gives 0 outside a parse, as ICreadcons resets the lexer pointer afterwards. It is also handed to
// the scaling code as its source of line numbers.
int ICreadcons_line() { return stateS && stateS->lexer ? stateS->lexer->line_number : 0; }

int ICreadcons_reserve_layer(void *, const char *name) {
  if (!name) return 0;
  int id = _Yreadpar_layer2id(name, 1);
  // A null name or an unknown layer is passed over and still returns 0, so neither stops the read.
  if (id == -1) return 0;
  if (!ICreserved_layersG) ICreserved_layersG = Yhash_init(4);
  // Looked up first, so that a name already found is not cloned and inserted again. The value is
  // the layer number itself held in the pointer: cast it back, do not dereference it.
  if (!Yhash_find(ICreserved_layersG, name))
    Yhash_insert(ICreserved_layersG, Ystrclone(name), reinterpret_cast<void *>(static_cast<intptr_t>(id)));
  return 0;
}

int ICreadcons(const char *path, int flags, unsigned applymask, FILE *out, unsigned echomask) {
  CONS_gyydebug = (flags & CONS_TRACE) != 0;
  // A leading digit in YYDEBUG overrides the CONS_TRACE flag in both directions: "0" silences a
  // requested trace. Just the first character counts, so "12" gives level 1.
  if (const char *level = getenv("YYDEBUG"); level && *level >= '0' && *level <= '9')
    CONS_gyydebug = *level - '0';

  ConsReaderState *st = ICreadcons_state();
  // A constraints file that cannot be opened is a failure the caller sees,
  // not an empty file read well.
  FILE *fp = path ? Yfile_open(path, "Zr", (flags & CONS_PROGRESS) ? YFILE_REPORT : 0) : nullptr;
  // The results are 0 for a clean read, 1 for a syntax error or an abort, and 2 when there is no
  // path or the file does not open.
  int result = fp ? 0 : 2;

  if (fp) {
    // These options are overwritten on each read, while callbacks and user words installed
    // beforehand are left alone. They must be in place before the parse, whose actions consult
    // them.
    st->apply = flags & CONS_APPLY;
    st->exit_on_error = (flags & CONS_EXIT) != 0;
    st->progress = (flags & CONS_PROGRESS) != 0;
    st->rows_only = (flags & CONS_ROWS_ONLY) != 0;
    st->out = out;
    st->apply_mask = applymask;
    st->echo_mask = echomask;
    Yscale_line_func(ICreadcons_line, path);
  }
  const bool first_read = !first_read_doneS;
  // The stores must exist before the first statement fills them. This runs even when the file
  // could not be opened, so later code finds them set up either way.
  if (first_read) {
    SApad_init_cons();
    SAtime_init_nets();
  }
  if (fp) {
    if (out) {
      const char *program = Yprogram_getName();
      // The header line is a C comment, which the lexer skips under YLEX_C_COMMENTS, so the echoed
      // file can be read back as constraints.
      fprintf(out, "%c%c Generated by %s %s on %s %c%c\n", '/', '*', program && *program ? program : "Zorvex",
              ZORVEX_VERSION, YcurTime(nullptr), '*', '/');
    } else if (st->progress) {
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, "Reading constraint file %s...\n", path);
    }
    // The table is given by its first and last entries, the last one included, hence kReserved -
    // 1.
    YLEX *lexer = Ylex_init(fp, YLEX_STREAM, path, &reservedS[0], &reservedS[kReserved - 1], STRING,
                            &lex_valueS, kStyle, nullptr);
    if (!lexer) {
      Ymessage_print2(YMSG_ERROR, "readcons", "cannot read constraint file %s\n", path);
      Yprogram_exit(1);
    }
    // The recognised bits live in a static table and keep what earlier callers did to them, so
    // each parse starts with the full set.
    ICreadcons_keywords(1);
    st->lexer = lexer;
    file_nameS = path;
    int failed = CONS_gyyparse(lexer);
    // A syntax error inside a GROUP can skip the cons_group_end that restores the keywords, so
    // they are switched on again here.
    ICreadcons_keywords(1);
    if (!failed && st->progress)
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, "done reading constraint file. No syntax errors.\n");
    // A failed parse can leave gathered entries behind; they are dropped before the state might be
    // kept for another read.
    free_pending(st);
    Yfile_close(fp);
    // Ystructure_abortG is not reset in this function, so an abort raised before this read counts
    // here too.
    if ((failed || Ystructure_abortG) && st->exit_on_error) Yprogram_exit(1);
    if (failed) result = 1;
    Ylex_end(lexer, 2);
    st->lexer = nullptr;
    file_nameS = nullptr;
    // The texts of numbers read as names die here, after the parse. Code that wants to keep such a
    // name longer must copy it during its action.
    number_namesS.clear();
    Yscale_line_func(nullptr, nullptr);
  }
  // The second half of the one-time setup waits until after the parse, so it works on what the
  // first file has put into the stores.
  if (first_read) {
    SAtime_init_structures(Ystructure_get_stat()->design);
    Ystructure_exact_check();
    first_read_doneS = true;
  }
  if (Ystructure_abortG) {
    if (flags & CONS_EXIT) Yprogram_exit(1);
    // An open failure keeps its 2; the abort just replaces a result of 0.
    if (!result) result = 1;
  }
  // Without CONS_KEEP the callbacks go with the state, so a caller reading a second file must
  // install them again. Presence bits and reserved layers remain.
  if (!(flags & CONS_KEEP)) ICreadcons_free();
  return result;
}
