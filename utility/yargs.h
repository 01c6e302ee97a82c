// Command-line parsing from a program's static option table: single letters
// (several behind one dash), keyword forms with "=" or ":" values, positional
// arguments and lists, default arguments from <PROGRAM>_ARGS, prompts for
// missing required entries, and the usage text.  Every table also knows
// "-?" and "-H" (print the usage).
#pragma once
#include <string>

// Entry kinds; the parser hands values to the converter of the kind.
enum {
  YARG_USAGE = 1,   // prints the usage; the parse answers 8
  YARG_END = 2,     // end of table
  YARG_DUMMY = 3,   // placeholder, ignored
  YARG_BOOL = 4,    // int: sets 1
  YARG_SBOOL = 5,   // int: counts (a letter given twice counts 2)
  YARG_UBOOL = 6,   // int: sets 0
  YARG_TBOOL = 7,   // int: toggles
  YARG_CHAR = 8,    // char: c, ^X (control character) or \ooo
  YARG_STR = 9,     // char *
  YARG_INT = 10,    // int (strtol base 0)
  YARG_SHORT = 11,  // short
  YARG_LONG = 12,   // long
  YARG_FLOAT = 13,  // float (strtod)
  YARG_DOUBLE = 14, // double
  YARG_LISTSTR = 15 // YARGLIST *: each text appended
};

// Entry flags.
enum {
  YARG_REQUIRED = 0x1,
  YARG_POSITIONAL = 0x2,  // set for a blank option character
  YARG_NOVALUE = 0x4,     // set for the boolean, usage, end and dummy kinds
  YARG_OPTVALUE = 0x8,    // the value may be left out
  YARG_HIDDEN = 0x10,     // left out of the usage text
  YARG_LIST = 0x20,       // later plain words go to this entry
  YARG_VECTOR = 0x40,     // every value is appended to a YARGVECTOR
  YARG_GIVEN = 0x80,
  YARG_VALGIVEN = 0x100,  // given with a value
  YARG_NEXTARG = 0x200,   // the value came from the next word
  YARG_KEYWORD = 0x400,   // given in keyword form
  YARG_HASHELP = 0x800,   // the descriptor has help text
  YARG_COPIED = 0x1000,   // (per stored value) the text is a heap copy
  YARG_REPEATED = 0x2000, // (usage) the letter repeats an earlier entry's
};

// Parse control bits: the flags word of the table's end entry (0x10 when the
// table is first used, unless the table gives its own); PARSECNTL may replace
// the six low bits.
enum {
  YPARSE_PROMPT = 0x1,           // prompt for missing required entries on a terminal
  YPARSE_IGNORE_DEFAULTS = 0x2,  // errors in <PROGRAM>_ARGS do not end the program
  YPARSE_NO_KEYWORDS = 0x4,      // single letters only
  YPARSE_KEYWORDS_ONLY = 0x8,    // a "-" word is never split into letters
  YPARSE_POSITIONAL_REST = 0x10, // after the first positional word all words are positional
  YPARSE_NOCASE = 0x20,          // option letters match without regard to case
  YPARSE_NO_PROGNAME = 0x40,     // the vector has no program name in front
  YPARSE_NO_PARSECNTL = 0x100,   // PARSECNTL is not applied to this table
  YPARSE_COPY = 0x400,           // converters store heap copies of texts
};

// Usage control bits (FHARGCNTL; 30 when unset).
enum {
  YUSAGE_QUIET = 1,
  YUSAGE_VERBOSE = 2,      // the Options/Arguments section
  YUSAGE_LETTERS = 4,      // single-letter forms
  YUSAGE_KEYWORDS = 8,     // keyword forms
  YUSAGE_DESCRIPTION = 16,
  YUSAGE_PAGED = 32,
};

// The kind of an entry, or the title text of a header entry.  Tables name
// the kind ({YARG_STR}); a header gives {.title = "..."}.
union YARGTYPE {
  long kind;
  const char *title;
};

// One entry of an option table; the table ends with an entry whose option
// character is 0.  A first entry with option character 0 and a title or a
// description is the table's header.
struct YARGDESC {
  char option;             // the letter; a blank for a positional entry
  unsigned short control;  // 0 in tables; the parser marks the end entry with it
  int flags;
  YARGTYPE type;
  void *address;           // the program's variable
  const char *descriptor;  // first word names the entry, the rest is its help
};

constexpr YARGDESC Yarg_header(const char *title, const char *description) {
  return YARGDESC{0, 0, 0, {.title = title}, nullptr, description};
}
constexpr YARGDESC Yarg_end() { return YARGDESC{0, 0, 0, {0}, nullptr, nullptr}; }

// The variable of a vector entry.  Both arrays grow by 5; a text array stays
// null-terminated.
struct YARGVECTOR {
  unsigned short count;
  void *values;  // char *[], int[], ... by the entry's kind
  int *flags;    // the entry's flags when each value was stored
};

// The variable of a YARG_LISTSTR entry points at the first node, which keeps
// a pointer to the last.
struct YARGLIST {
  YARGLIST *next;
  char *text;
  int flags;
  YARGLIST *last;  // kept in the first node
};
void arg_listFree(YARGLIST *list);

// Table walking: the first entry after a header, and the end entry (which
// holds the parse control bits and links to the default table).
YARGDESC *Yarg_first(YARGDESC *table);
YARGDESC *Yarg_end_of(YARGDESC *table);

// The entry's name (the value part of its descriptor's first word, as in
// "<name>" and the messages) or, with name false, its keyword (the key part).
std::string Yarg_entry_word(const YARGDESC *entry, bool name);

// Control words (PARSECNTL, FHARGCNTL): the first letter of each word sets
// the bits of its entry in letters/values; "!", "^" or "~" in front, or a
// letter listed only in upper case, clears them instead.
int Yarg_control_words(const char *text, int bits, const char *letters, const int *values);

// 0 success, 1 errors (reported, with the usage), 8 usage printed.
int Yparseargs(char **argv, YARGDESC *table);
// A program's command line: the usage asked for ends the run as done
// (status 0), errors end it as failed (status 1).
void Yparseargs_or_exit(char **argv, YARGDESC *table);
int Yunix_parse(char **words, YARGDESC *table);
void Yxparse_init_args(YARGDESC *table);
void Yxparse_usage(YARGDESC *table);
void Yunix_usage(YARGDESC *table, int usage_bits);
constexpr int YARG_SYNOPSIS_SIZE = 512;  // buffer size of Yunix_synopsis
char *Yunix_synopsis(YARGDESC *entry, char *buffer, int usage_bits);
int check_args(YARGDESC *table, int *result);
int prompt_user(YARGDESC *entry, const char *name);
int parse_user_defaults(YARGDESC *table);

// Converters: 0 for a bad value (reported), 1 for a value used, or minus the
// number of characters taken from a group of letters.
typedef int (*YARGCONV)(YARGDESC *entry, const char *text, int copy);
int arg_Usage(YARGDESC *entry, const char *text, int copy);
int arg_End(YARGDESC *entry, const char *text, int copy);
int arg_Dummy(YARGDESC *entry, const char *text, int copy);
int arg_Bool(YARGDESC *entry, const char *text, int copy);
int arg_SBool(YARGDESC *entry, const char *text, int copy);
int arg_UBool(YARGDESC *entry, const char *text, int copy);
int arg_TBool(YARGDESC *entry, const char *text, int copy);
int arg_Char(YARGDESC *entry, const char *text, int copy);
int arg_Str(YARGDESC *entry, const char *text, int copy);
int arg_Int(YARGDESC *entry, const char *text, int copy);
int arg_Short(YARGDESC *entry, const char *text, int copy);
int arg_Long(YARGDESC *entry, const char *text, int copy);
int arg_Float(YARGDESC *entry, const char *text, int copy);
int arg_Double(YARGDESC *entry, const char *text, int copy);
int arg_listStr(YARGDESC *entry, const char *text, int copy);
