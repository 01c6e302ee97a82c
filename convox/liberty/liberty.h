// Cell timing libraries in the Liberty style: the reader's front end (one
// pass of a scanner and a grammar that hands a few constructs to a table of
// callbacks) and its default actions, which put templates, pin
// capacitances, directions, functions and delay arcs on the models the
// database already holds.
#pragma once

// ---------------------------------------------------------------- codes

// Pin directions handed to the direction callback.
enum { SYN_INPUT = 2, SYN_OUTPUT = 3, SYN_INOUT = 4, SYN_INTERNAL = 1024 };
// Unateness of a timing group.
enum { SYN_POSITIVE_UNATE = 1, SYN_NEGATIVE_UNATE = 2, SYN_NON_UNATE = 4 };
// Table kinds of a table head (-1: a power table).
enum {
  SYN_CELL_RISE = 1, SYN_CELL_FALL = 2, SYN_RISE_TRANSITION = 3, SYN_FALL_TRANSITION = 4,
  SYN_FALL_CONSTRAINT = 13, SYN_RISE_CONSTRAINT = 14, SYN_POWER_TABLE = -1,
};
// Timing types (the codes that build something; the others are in the
// keyword grammar).
enum {
  SYN_THREE_STATE_DISABLE = 1, SYN_COMBINATIONAL = 2, SYN_RISING_EDGE = 3, SYN_FALLING_EDGE = 4,
  SYN_HOLD_FALLING = 5, SYN_HOLD_RISING = 6, SYN_SETUP_FALLING = 7, SYN_SETUP_RISING = 8,
};

// ---------------------------------------------------------------- callbacks

// One row of a values group: its numbers already scaled and rewritten.
struct SYNVALUEROW {
  char *text;
  SYNVALUEROW *next;
};

// The slots of the callback record, in their order.
enum {
  SYN_SLOT_START, SYN_SLOT_TIME_UNIT, SYN_SLOT_CAP_UNIT, SYN_SLOT_TEMPLATE, SYN_SLOT_VARIABLE,
  SYN_SLOT_TEMPLATE_INDEX, SYN_SLOT_CELL, SYN_SLOT_CELL_STRING, SYN_SLOT_CELL_FLOAT, SYN_SLOT_CELL_INTEGER,
  SYN_SLOT_PIN, SYN_SLOT_FUNCTION, SYN_SLOT_CAPACITANCE, SYN_SLOT_DIRECTION, SYN_SLOT_RELATED_PIN,
  SYN_SLOT_TIMING_SENSE, SYN_SLOT_PIN_END, SYN_SLOT_TIMING, SYN_SLOT_TIMING_INDEX, SYN_SLOT_TIMING_TYPE,
  SYN_SLOT_TIMING_END, SYN_SLOT_TABLE, SYN_SLOT_TABLE_END, SYN_SLOT_VALUES, SYN_SLOTS,
};

// The callback record: one per process, made on first use and freed at the
// end of every read.  Each callback gets its own slot's user-data word first.
struct SYNCALLBACKS {
  void (*start)(void *);                                  // the read begins
  void (*time_unit)(void *, const char *text);            // "time_unit" : text
  void (*cap_unit)(void *, double number, const char *unit);
  void (*lu_template)(void *, const char *name);          // lu_table_template or power_lut_template
  void (*lu_variable)(void *, int n, int kind);           // variable_n of a template
  void (*lu_index)(void *, int n, const char *text);      // index_n of a template
  void (*cell)(void *, const char *name);
  void (*cell_string)(void *, const char *attribute, const char *value);
  void (*cell_float)(void *, const char *attribute, double value);
  void (*cell_integer)(void *, const char *attribute, int value);
  void (*pin)(void *, const char *name, const char *group);  // group: the names of a multi-name group, or none
  void (*function)(void *, const char *text);
  void (*capacitance)(void *, double number);
  void (*direction)(void *, int code);
  void (*related_pin)(void *, const char *text);
  void (*timing_sense)(void *, int code);
  void (*pin_end)(void *);
  void (*timing)(void *);                                 // "timing" ( ) {
  void (*timing_index)(void *, int n, const char *text);  // index_n of a timing table
  void (*timing_type)(void *, int code);
  void (*timing_end)(void *);
  void (*table)(void *, int kind, const char *template_name);
  void (*table_end)(void *, SYNVALUEROW *values);         // the last values group's list
  SYNVALUEROW *(*values)(void *, int first, const char *row);  // answers the list head
  void *data[SYN_SLOTS];
  char *file;      // the file being read (a copy)
  char *pin_list;  // the names of the pin group being opened, while its callback runs
};

// Reads one library file through the record's callbacks.  -1 when the file
// cannot be opened, 0 for a file parsed to its end, 1 after a syntax error,
// a parser stack overflow or a scanner failure (reported with file and line).
int read_synopsys(const char *path);
// The record, made when missing; reset clears every slot and user-data word.
SYNCALLBACKS *synopsys_callback_funcs(int reset);
// The address of the first user-data word, or none without a record.
void **synopsys_userdata();
// Clears the record and fills slots 1 to 23 with the default actions, each
// with the given user-data word when it is not none.
SYNCALLBACKS *synopsys_defaults(void *user_data);
// The scanner's line (1-based).
int synopsys_line();

// ---------------------------------------------------------------- default actions

// Reads a library into the models of the database: the scale globals run at
// 1.0 for the read and come back after it.  The read's result.
int synopsys_parse(const char *path);
// Frees a value list.
void syn_value_list_free(SYNVALUEROW *list);
// The rewritten form of a function text: operators spaced, "&" as "*", an
// explicit " * " between operands written side by side, a postfix
// complement as a prefix "!" of its operand; names kept whole.
char *syn_function_text(const char *text);
