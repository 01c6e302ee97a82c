// The constraints file reader: one reader for every program, with its
// constraint kinds (what to apply and what to echo), its callback table and
// the presence word of kinds found.
#pragma once
#include <cstdio>

struct YHASH;

// Constraint kinds, one bit each; also the filter names of the translator.
enum ConsKind : unsigned {
  CONS_ANALOG = 0x1u,
  CONS_BLOCK = 0x2u,
  CONS_CLASS = 0x4u,
  CONS_COMMON_POINT = 0x8u,
  CONS_CORE = 0x10u,
  CONS_CROSSTALK = 0x20u,
  CONS_DATAPATH = 0x40u,
  CONS_DONTGLOBALROUTE = 0x80u,
  CONS_ECO = 0x100u,
  CONS_EQUIV_NET = 0x200u,
  CONS_FALSEPATH = 0x400u,
  CONS_FIXED = 0x800u,
  CONS_FREEWAY = 0x1000u,
  CONS_BUFFER = 0x2000u,
  CONS_GLOBAL = 0x4000u,
  CONS_GROUP = 0x8000u,
  CONS_IGNORE = 0x10000u,
  CONS_MAX_VOLTAGE_DROP = 0x20000u,
  CONS_NET = 0x40000u,
  CONS_PAD = 0x80000u,
  CONS_PATH = 0x100000u,
  CONS_POWER = 0x200000u,
  CONS_PRIORITY = 0x400000u,
  CONS_REROUTE = 0x800000u,
  CONS_ROUTING = 0x1000000u,
  CONS_SCANPATH = 0x2000000u,
  CONS_SHIELD = 0x4000000u,
  CONS_SIGNALCLASS = 0x8000000u,
  CONS_VERSION = 0x10000000u,
  CONS_ZSA = 0x20000000u,
  CONS_GROUTING = 0x40000000u,
  CONS_RESERVED_LAYERS = 0x80000000u,
};
constexpr unsigned CONS_ALL_KINDS = 0xffffffffu;

// A kind's filter name and bit; the table runs in bit order and ends with
// a null name.
struct ConsKindName {
  const char *name;
  unsigned kind;
};
extern const ConsKindName ICreadcons_kindsG[33];

// Flags of ICreadcons.
enum {
  CONS_APPLY = 0x1,       // apply the statements of the apply mask
  CONS_EXIT = 0x2,        // a syntax error or an abort ends the program with status 1
  CONS_PROGRESS = 0x4,    // progress messages (and a message for a file that cannot be opened)
  CONS_KEEP = 0x8,        // keep the reader state (callbacks, user words) after the read
  CONS_ROWS_ONLY = 0x10,  // stop after the row and site section
  CONS_TRACE = 0x20,      // parser trace
};

// The 38 callback slots, in slot order.  Slot i is called with user word i
// first; names are the lexer's and valid during the call only; lengths are
// in internal units.  "always": called whatever the masks say.
struct ConsReaderCallbacks {
  int (*net_apply)(void *user, const char *net, int group);          // 0: the current net index
  int (*net_echo)(void *user, const char *net, int group);           // 1: index; nonzero echoes the NET
  int (*path_net_echo)(void *user, const char *net);                 // 2: >0 keep, <0 leave out, 0 drop
  int (*fixed_instance)(void *user, const char *inst);               // 3: echo: keep; apply: fixes
  int (*path_pin_echo)(void *user, const char *inst, const char *pin);  // 4: nonzero keeps
  int (*groute_net)(void *user, const char *net);                    // 5 always
  int (*groute_group)(void *user, int group);                        // 6 always
  int (*groute_pin)(void *user, const char *a, const char *b, const char *c);  // 7 always
  int (*groute_point)(void *user, double x, double y);               // 8 always
  int (*groute_area)(void *user, double x1, double y1, double x2, double y2);  // 9 always
  int (*groute_layer)(void *user, const char *layer);                // 10 always
  int (*groute_row)(void *user, int row);                            // 11 always
  int (*groute_side)(void *user, const char *side);                  // 12 always
  int (*groute_from_to)(void *user);                                 // 13 reserved
  int (*groute_object_end)(void *user);                              // 14 always
  int (*groute_end)(void *user);                                     // 15 always
  int (*routing_begin)(void *user, const char *file, int fixed);     // 16
  int (*routing_rect)(void *user, const char *layer, double x1, double y1, double x2, double y2,
                      int bits);                                     // 17
  int (*routing_wire)(void *user, const char *layer, double width, int end_style, int bits);  // 18
  int (*routing_point)(void *user, double x, double y);              // 19
  int (*routing_wire_end)(void *user);                               // 20
  int (*routing_via)(void *user, const char *via, double x, double y, int orient, int columns,
                     int rows);                                      // 21
  int (*radius_factor)(void *user, int net, double factor);          // 22 always
  int (*weight)(void *user, int net, double weight1, double weight2);  // 23 always
  int (*reserve_layer)(void *user, const char *layer);               // 24 always
  int (*sparecell)(void *user, const char *model, int bits, double distance, double tolerance);  // 25
  int (*end_of_file)(void *user);                                    // 26 always
  int (*global_net)(void *user, const char *net, int minus1, const char *first,
                    const char *second);                             // 27
  int (*cluster_begin)(void *user, const char *name, int mode);      // 28 always
  int (*cluster_member)(void *user, const char *member);             // 29 always
  int (*cluster_end)(void *user);                                    // 30 always
  int (*partition_supplies)(void *user);                             // 31 always
  int (*supply_net)(void *user, const char *net);                    // 32 always
  int (*supply_kind)(void *user, double spacing, int interrow);      // 33 always
  int (*class_number)(void *user, const char *model, int number);    // 34
  int (*class_end)(void *user);                                      // 35
  int (*pin_ignore)(void *user, const char *inst, const char *pin, const char *port);  // 36
  int (*clock)(void *user);                                          // 37 reserved
};
constexpr int CONS_SLOTS = 38;
static_assert(sizeof(ConsReaderCallbacks) == CONS_SLOTS * sizeof(void (*)()),
              "one pointer per callback slot");

// Slot numbers, for the user words.
enum {
  CONS_SLOT_NET_APPLY = 0,
  CONS_SLOT_NET_ECHO = 1,
  CONS_SLOT_PATH_NET_ECHO = 2,
  CONS_SLOT_FIXED_INSTANCE = 3,
  CONS_SLOT_PATH_PIN_ECHO = 4,
  CONS_SLOT_ROUTING_BEGIN = 16,
  CONS_SLOT_ROUTING_RECT = 17,
  CONS_SLOT_ROUTING_WIRE = 18,
  CONS_SLOT_ROUTING_POINT = 19,
  CONS_SLOT_ROUTING_VIA = 21,
  CONS_SLOT_RESERVE_LAYER = 24,
  CONS_SLOT_END_OF_FILE = 26,
  CONS_SLOT_CLUSTER_BEGIN = 28,
  CONS_SLOT_CLUSTER_MEMBER = 29,
  CONS_SLOT_CLUSTER_END = 30,
  CONS_SLOT_PARTITION_SUPPLIES = 31,
  CONS_SLOT_SUPPLY_NET = 32,
  CONS_SLOT_SUPPLY_KIND = 33,
  CONS_SLOT_CLASS_NUMBER = 34,
  CONS_SLOT_CLASS_END = 35,
  CONS_SLOT_PIN_IGNORE = 36,
};

// Reads one constraints file.  0 on success; 1 when the parse failed or the
// design's abort flag is set at the end; 2 when the file cannot be opened.
int ICreadcons(const char *path, int flags, unsigned applymask, FILE *out, unsigned echomask);

// The callback table (creating the reader state); clear nulls all slots and
// user words.
ConsReaderCallbacks *ICreadcons_callback_funcs(int clear);
// The 38 user words, null without a reader state.
void **ICreadcons_userdata();
// Clears the table and installs the default class, routing, pin-ignore and
// end-of-file slots; a non-null data becomes their user word.
ConsReaderCallbacks *ICreadcons_defaults(void *data);
void ICreadcons_free();

// Presence word: mode 1 sets the mask's bits, 0 clears them, < 0 only asks;
// 1 when any bit of mask is set afterwards.
int ICreadcons_present(unsigned mask, int mode);
// Sets the echo output state when value >= 0; answers it (0 without state).
int ICreadcons_output_state(int value);
// The line the reader stands on, 0 outside a read.
int ICreadcons_line();

// A slot-24 callback: files the layer with its id in ICreserved_layersG.
int ICreadcons_reserve_layer(void *data, const char *name);
extern YHASH *ICreserved_layersG;

// The parser and its globals.
struct YLEX;
int CONS_gyyparse(YLEX *lexer);
void CONS_gyyerror(YLEX *lexer, const char *text);
int CONS_gyywrap();
extern int CONS_gyydebug;
extern int CONS_gyyerrflag;
extern int CONS_gyynerrs;

// ---- Between the grammar and the reader; not for other callers ----

// The reader state: one per process, from its first use to ICreadcons_free.
struct ConsReaderState {
  double last_x, last_y;  // last point read; "*" repeats its coordinate
  double last_ext;        // the extension of the last wire point, -1 when it gives none
  ConsReaderCallbacks callbacks;
  void *user[CONS_SLOTS];
  unsigned echo_mask, apply_mask;
  char **pending;  // pending echo words (owned) of PATH and PATHCONSTRAINT
  int pending_count, pending_capacity;
  int net_index;  // current net index
  int net_group;  // current net group number, 0 without GROUP
  char keyword[64];  // a keyword as written in context-free mode
  const char *net_name;  // borrowed from the lexer's string table
  int net_create, net_header_pending;
  int apply, exit_on_error, progress, rows_only;  // the call's flags
  int output_state;  // echo output state, 0 off
  FILE *out;         // borrowed, may be null
  YLEX *lexer;       // while a read is under way
  char *routing_layer;  // remembered routing layer name
  int echo_column;      // running column of wrapped member lists
  int spare_bits;       // the SPARECELL statement being read
  double spare_distance, spare_tolerance;
};
ConsReaderState *ICreadcons_state();  // creates it when there is none

// The value of a grammar symbol.
struct ConsValue {
  double num;        // a number (user units until a length converts it)
  int integer;       // an INTEGER as written
  const char *text;  // a name, or a number's text
};
int CONS_gyylex(YLEX *lexer);
extern ConsValue CONS_gyylval;

// Keyword contexts: all on or off, or one word by its text.
void ICreadcons_keywords(int on);
void ICreadcons_keyword(const char *text, int on);
