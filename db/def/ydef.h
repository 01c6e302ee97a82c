// The LEF/DEF lexer with its interned string tables, and the core DEF
// reader: Ydef_read parses a DEF file and reports every statement through a
// table of optional callbacks (an empty slot drops its statement).
#pragma once
#include <cstdint>
#include <cstdio>

#include "ytrans.h"

// ---------------------------------------------------------------- string tables

// Text room of a copying table's block (a name with its terminator must fit).
// The block is a link and this room; on a 64-bit build the link is 8 bytes,
// so a block takes 16372 bytes rather than 16368.
constexpr int STR_BLOCK_TEXT = 16364;
// Tracked strings of up to 16 x this many bytes take blocks of a multiple of
// 16 bytes, which an emptying keeps for the strings made next.
constexpr int STR_SPARE_CLASSES = 8;

struct STR_BLOCK;
struct STR_SLOT;

struct StringTable {
  int alloc_mode;        // 1: names are copied into the text blocks; 0: the caller's pointer is kept
  int case_exact;        // 0: names compare ignoring case
  char *label;           // heap copy
  // name -> int value: open addressing over a power-of-two number of slots
  STR_SLOT *slots;
  long slot_count, slots_used;  // used: names and the marks of deleted ones
  int tracking;          // STR_string_create tracks its strings
  char **tracked;        // the strings tracked, in the order made
  long tracked_count, tracked_capacity;
  char *spare[STR_SPARE_CLASSES];      // blocks of 16 (k + 1) bytes, each holding the next
  int spare_count[STR_SPARE_CLASSES];
  STR_BLOCK *blocks;     // newest first
  int free_bytes;        // room left in the newest block
  char *next_free;       // next free byte of the newest block
  // Bit min(n, 63) of entry c: the table was given a name of n bytes that
  // begins with byte c (in either case when case does not count).
  uint64_t first_lengths[256];
};

StringTable *STR_make_stringtab(int alloc_mode, const char *label, int case_exact, int tracking);
void STR_add_to_stringtab(StringTable *table, const char *name, int value);
int STR_present_in_stringtab(StringTable *table, const char *name, int *value);
// The tables hash names with FNV-1a, a case-blind table over lower-case letters;
// a caller that has the hash of a name asks with it.
constexpr unsigned long STR_HASH_START = 14695981039346656037ul;
constexpr unsigned long STR_hash_step(unsigned long hash, unsigned char c) { return (hash ^ c) * 1099511628211ul; }
int STR_present_hashed(StringTable *table, const char *name, unsigned long hash, int *value);
// False when the table holds no name of n bytes that begins with byte c: a
// lookup a caller can leave out.
inline bool STR_may_hold(const StringTable *table, unsigned char c, size_t n) {
  return (table->first_lengths[c] >> (n < 63 ? n : 63)) & 1;
}
void STR_delete_from_stringtab(StringTable *table, const char *name);
char *STR_string_create(StringTable *table, const char *text);  // null for an empty text
char *STR_string_create_length(StringTable *table, const char *text, size_t n);  // n: strlen(text)
// Lower-cases a native library or circuit keyword in place, then copies and tracks it.
char *STR_check_fh_strings(StringTable *table, char *text);
void STR_release_string(StringTable *table, char *text);  // the caller now owns it
void STR_free_string(StringTable *table, char *text);
void STR_empty_stringtable(StringTable *table);
void STR_free_stringtab(StringTable *table);
int STR_active_hashtables(const char *indent);

// ---------------------------------------------------------------- LEF/DEF lexer

constexpr int LDLEX_TOKEN_SIZE = 2048;   // token buffer (2047 characters)
constexpr int LDLEX_SIDE_SIZE = 256;     // side buffer of split-off remainders
constexpr int LDLEX_PENDING_MAX = 20;    // pending texts (alias expansions, remainders)

// What the lexer stores at the parser's value slot.
union LDLEX_VALUE {
  double number;  // NUMBER
  char *text;     // STRING, QSTRING (tracked copies)
};

struct LefDefLexer {
  FILE *file;                  // set by the reader
  char *filename;              // heap copy
  int line;                    // newlines read so far (readers print it plus 1)
  char token[LDLEX_TOKEN_SIZE];
  char side[LDLEX_PENDING_MAX][LDLEX_SIDE_SIZE];  // one per pending slot: a split-off remainder
  const char *pending[LDLEX_PENDING_MAX];  // read word by word before the file: next positions
  int pending_top;             // -1: none
  StringTable *reserved;       // "reserve word table": upper-case words -> token codes
  StringTable *aliases;        // "&alias", made at the first &ALIAS
  // Alias texts (tracked strings of the alias table); a name's int value in
  // the table is its text's index here, as a pointer does not fit an int.
  char **alias_texts;
  int alias_count, alias_capacity;
  char *raw;                   // raw text of the raw-text keywords
  long raw_size;
  // Token codes the reader sets; -1 is "none" and is answered as such.
  int string_token, qstring_token, number_token;
  int raw_semicolon_token, raw_endext_token;
  int ge_token, le_token, ne_token;
  int nondefaultrule_token;
  int comment_char;            // '#'
  int case_mode;               // 1 names as written, 0 unquoted file words lower-cased
  int name_count;              // string mode: the next words are names
  int number_count;            //   and numbers are names too
  int nondefaultrule_flag;
  int separator_flag;          // '*', '+', ';' are separators in string mode
  int punctuation_names;       // LEF: a word of other characters is a name, not punctuation
  int errors;                  // syntax errors the reader reported
  LDLEX_VALUE *value;          // the parser's value slot
  // A reserved word read as a name while name_word_off is set (the DEF
  // reader's VIA after NEW); -1 none.
  int name_word_token;
  int name_word_off;
  long alias_budget;           // characters of alias texts the file may still expand
  int not_text;                // a NUL byte was read: the input ends there
  // The file is read a block at a time: the block and its unread part.
  char *block;
  const char *block_at, *block_end;
  bool letter[256];            // isalpha of each byte, in the locale of ldlex_init
};

// All alias expansions of one file together read at most this many
// characters of alias text (a text that uses itself more than once would
// take for ever, and a short file can use such a text many times).
constexpr long LDLEX_ALIAS_BUDGET = 1L << 22;

// The value slot must live as long as the lexer.
LefDefLexer *ldlex_init(const char *filename, LDLEX_VALUE *value);
int ldlex_yylex(LefDefLexer *lexer);  // 0 at the end of the input
int ldlex_case_sensitive(LefDefLexer *lexer, int mode);  // mode < 0 only reads it
void ldlex_release_string(LefDefLexer *lexer, char *text);
void ldlex_free_string(LefDefLexer *lexer, char *text);
void ldlex_empty_strings(LefDefLexer *lexer);
void ldlex_free(LefDefLexer *lexer);
// A reader's syntax error, counted: the first of a file as "problem reading
// file "<name>":" and " line <n> near '<token>' : <text>", later ones as
// "problem:line <n> near '<token>' : <text>", under the reader's routine name.
void ldlex_syntax_error(LefDefLexer *lexer, const char *routine, const char *text);

// ---------------------------------------------------------------- DEF reader

// Placement status codes of slots 19 and 47.
enum { YDEF_UNPLACED = 0, YDEF_PLACED = 2, YDEF_FIXED = 4 };

constexpr int YDEF_SLOTS = 61;

// Attribute words of a net RECT or CLF wire (slots 57 and 59), with the
// values of the routing store's shape bits: '+' of a CLF wire, FEED (or
// FEEDTHRU), KEEPOUT and FLEXIBLE.
enum {
  YDEF_ATTR_EXTENDED = 0x04,
  YDEF_ATTR_FEED = 0x08,
  YDEF_ATTR_KEEPOUT = 0x10,
  YDEF_ATTR_FLEXIBLE = 0x20,
};

// The callback slots, in slot order.  Every callback gets its slot's user-data
// word first.  Names are the lexer's tracked strings, freed after each
// component, net and special net unless handed over with Ydef_release_string.
// Numbers are doubles after the `real` conversion unless said otherwise.
struct DefReaderCallbacks {
  void (*start)(void *user);                                            // 0
  void (*design)(void *user, char *name);                               // 1
  void (*end_design)(void *user);                                       // 2
  void (*units)(void *user, double microns);                            // 3 raw
  void (*row)(void *user, char *site, double x, double y, YORIENT orient, int nx, int ny,
              double dx, double dy);                                    // 4
  void (*site)(void *user, char *name, double x, double y, YORIENT orient, int nx, int ny,
               double dx, double dy);                                   // 5
  void (*diearea)(void *user, double x1, double y1, double x2, double y2);  // 6
  void (*tracks)(void *user);                                           // 7
  void (*track_layer)(void *user, char *layer);                         // 8
  void (*tracks_end)(void *user, char *direction, double start, double n, double step);  // 9 n raw
  void (*via)(void *user, char *name);                                  // 10
  void (*via_rect)(void *user, char *layer, double x1, double y1, double x2, double y2);  // 11
  void (*via_end)(void *user);                                          // 12
  void (*components)(void *user, double n);                             // 13 raw
  void (*component_end)(void *user);                                    // 14
  void (*component_net)(void *user, char *net);                         // 15
  void (*components_end)(void *user);                                   // 16
  void (*component)(void *user, char *instance, char *model);           // 17
  void (*component_region)(void *user, double x1, double y1, double x2, double y2);  // 18
  void (*component_place)(void *user, int status, double x, double y, YORIENT orient);  // 19
  void (*nets)(void *user, double n);                                   // 20 raw
  void (*net)(void *user, char *name, int group);                       // 21 group -1: none
  void (*net_end)(void *user);                                          // 22
  void (*net_pin)(void *user, char *component, char *pin);              // 23
  void (*net_mustjoin)(void *user, char *component, char *pin);         // 24
  void (*wiring)(void *user, const char *word);                         // 25 "FIXED" "COVER" "ROUTED"
  void (*wire_point)(void *user, double x, double y, double extension);  // 26
  // A null layer: a path's RECT patch, on the layer of the wire it follows.
  void (*wire_rect)(void *user, char *layer, double x1, double y1, double x2, double y2);  // 27
  void (*wire_via)(void *user, char *via, double x, double y, double extension);  // 28
  void (*wire_start)(void *user, char *layer, double x, double y, double extension);  // 29
  void (*wire_end)(void *user);                                         // 30
  void (*nets_end)(void *user);                                         // 31
  void (*special_wire_start)(void *user, char *layer, double width, double x, double y,
                             double extension);                         // 32
  void (*specialnets)(void *user, double n);                            // 33 raw
  void (*specialnets_end)(void *user);                                  // 34
  void (*constraints)(void *user);                                      // 35
  void (*constraint_end)(void *user);                                   // 36
  void (*operand_net)(void *user, char *name);                          // 37
  void (*operand_path)(void *user, char *comp1, char *pin1, char *comp2, char *pin2);  // 38
  void (*risemin)(void *user, double n);                                // 39 raw
  void (*fallmin)(void *user, double n);                                // 40
  void (*risemax)(void *user, double n);                                // 41
  void (*fallmax)(void *user, double n);                                // 42
  double (*real)(void *user, double raw);                               // 43 the value to use
  void (*net_via)(void *user, char *via, double x, double y, double extension);  // 44
  void (*pin)(void *user, char *pin, char *net);                        // 45
  void (*pin_layer)(void *user, char *layer, double x1, double y1, double x2, double y2);  // 46
  void (*pin_place)(void *user, int status, double x, double y, YORIENT orient);  // 47
  void (*pin_direction)(void *user, char *word);                        // 48
  void (*pin_use)(void *user, char *word);                              // 49
  void (*pin_end)(void *user);                                          // 50
  void (*pins_end)(void *user);                                         // 51
  void (*fence)(void *user, char *name, int fence);                     // 52 1 fence, 0 keepout
  void (*fence_point)(void *user, double x, double y);                  // 53
  void (*fence_end)(void *user);                                        // 54
  void (*icnetlist)(void *user, int contracted, int feeds_retained);    // 55
  void (*iccover_pins)(void *user, int on);                             // 56
  // The routing file's own words.  Each slot below, when set, gets the pieces
  // of the plain slot named after its number, with those words; when it is
  // empty, the plain slot gets the pieces without them.
  void (*wire_rect_attr)(void *user, char *layer, int attributes, double x1, double y1,
                         double x2, double y2);                         // 57 for 27
  // columns and rows are 0 without ARRAY; orient 0 without ORIENT.
  void (*net_via_array)(void *user, char *via, double x, double y, double extension,
                        int orient, int columns, int rows);             // 58 for 44
  void (*clf_wire_start)(void *user, char *layer, int attributes, double width, double x,
                         double y, double extension);                   // 59 for 32 (CLF wires)
  // The point after a path's VIRTUAL: a new wire on the path's layer from
  // there; without it the point goes to slot 26.
  void (*wire_jump)(void *user, double x, double y, double extension);  // 60

  void *userdata[YDEF_SLOTS];  // word i belongs to slot i

  // The reader's own state.
  double clf_width;      // -1.0 without WIDTH
  double last_x, last_y;  // for '*' coordinates
  double last_extension;  // for a via after the point
  double extension;      // default point extension
  LefDefLexer *lexer;
};

// Slot numbers, for the user-data words.
enum {
  YDEF_START, YDEF_DESIGN, YDEF_END_DESIGN, YDEF_UNITS, YDEF_ROW, YDEF_SITE, YDEF_DIEAREA,
  YDEF_TRACKS, YDEF_TRACK_LAYER, YDEF_TRACKS_END, YDEF_VIA, YDEF_VIA_RECT, YDEF_VIA_END,
  YDEF_COMPONENTS, YDEF_COMPONENT_END, YDEF_COMPONENT_NET, YDEF_COMPONENTS_END, YDEF_COMPONENT,
  YDEF_COMPONENT_REGION, YDEF_COMPONENT_PLACE, YDEF_NETS, YDEF_NET, YDEF_NET_END, YDEF_NET_PIN,
  YDEF_NET_MUSTJOIN, YDEF_WIRING, YDEF_WIRE_POINT, YDEF_WIRE_RECT, YDEF_WIRE_VIA, YDEF_WIRE_START,
  YDEF_WIRE_END, YDEF_NETS_END, YDEF_SPECIAL_WIRE_START, YDEF_SPECIALNETS, YDEF_SPECIALNETS_END,
  YDEF_CONSTRAINTS, YDEF_CONSTRAINT_END, YDEF_OPERAND_NET, YDEF_OPERAND_PATH, YDEF_RISEMIN,
  YDEF_FALLMIN, YDEF_RISEMAX, YDEF_FALLMAX, YDEF_REAL, YDEF_NET_VIA, YDEF_PIN, YDEF_PIN_LAYER,
  YDEF_PIN_PLACE, YDEF_PIN_DIRECTION, YDEF_PIN_USE, YDEF_PIN_END, YDEF_PINS_END, YDEF_FENCE,
  YDEF_FENCE_POINT, YDEF_FENCE_END, YDEF_ICNETLIST, YDEF_ICCOVER_PINS, YDEF_WIRE_RECT_ATTR,
  YDEF_NET_VIA_ARRAY, YDEF_CLF_WIRE_START, YDEF_WIRE_JUMP,
};

// Flag bits of Ydef_read.
enum { YDEF_NO_EXTENSION = 0x1 };  // points without an extension report -1.0 (else 0.0)

// The record of the read in progress (null outside Ydef_read_callback_funcs .. Ydef_read).
extern DefReaderCallbacks *Ydef_callbacksG;

// A lexer on an open DEF file, with the DEF reserved words and token codes.
LefDefLexer *Ydef_lexer_create(const char *filename, FILE *file);

// 0 success, 1 failure, -1 when the file cannot be opened (reported when
// report is non-zero).  The callback record is freed at the end.
int Ydef_read(const char *filename, int flags, int report);
// The callback record, made when needed; clear non-zero zeroes every slot and user-data word.
DefReaderCallbacks *Ydef_read_callback_funcs(int clear);
void **Ydef_read_userdata();  // null when no record exists
int def_line();               // current line plus one, 0 when no file is read
const char *Ydef_filename();  // null when no file is read
void Ydef_release_string(char *text);
// From a callback: the rest of the file is not read, and the read fails.
void Ydef_stop_read();
const char *Ydef_orient(int code);

// The generated parser and its companions.
int DEF_yyparse(LefDefLexer *lexer);
void DEF_yyerror(LefDefLexer *lexer, const char *text);
int DEF_yywrap();
