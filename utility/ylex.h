// The table-driven lexer behind every grammar reader and line reader of the
// suite: lines are split into words in place, comments are dropped by style,
// and each call answers one token: a reserved word of the caller's table, an
// INTEGER, a FLOAT or a string.  Include files stack the input on a deck, so
// a parser sees one continuous token stream.
#pragma once
#include <cstdio>

struct YMMAP;
struct YHASH;
struct YDECK;
struct YDSTRING;

// One entry of a reserved-word table.  The caller's table is contiguous and
// holds "INTEGER" and "FLOAT" (and "(" ")" "[" "]" for the bracket styles);
// the lexer keeps its own sorted index of it, so the flags may be switched at
// any time (keyword contexts) and the table need not be sorted.
struct YRESERVED {
  const char *name;
  int token;
  int flags;  // YLEX_RESERVED_TOKEN: answered as its token; other bits are the parsers'
};
constexpr int YLEX_RESERVED_TOKEN = 0x2;

// Input kinds of Ylex_init.
enum {
  YLEX_STREAM = 1,  // an open FILE *
  YLEX_MMAP = 2,    // a YMMAP *
  YLEX_BUFFER = 3,  // a terminated text
  YLEX_REINIT = 4,  // an existing YLEX * given a new table and style
};

// Style flags of Ylex_init and Ylex_style.
enum {
  YLEX_PARENS = 0x2,             // "(" ")" split off a word's start or where they go unbalanced
  YLEX_BRACKETS = 0x4,           // "[" "]" likewise
  YLEX_DQUOTES = 0x8,            // double quotes delimit strings
  YLEX_HASH_LINES = 0x10,        // a line whose first non-blank is "#" is a comment
  YLEX_C_COMMENTS = 0x20,        // the words "/*" and "*/" bracket a comment, across lines
  YLEX_PARENS_SPLIT = 0x40,      // every "(" and ")" is a token of its own
  YLEX_STRING_ASIS = 0x80,       // string case modes 0..3: 0, 1 as written,
  YLEX_STRING_ASIS1 = 0x100,     //   2 lower-cased,
  YLEX_STRING_LOWER = 0x200,     //   3 upper-cased
  YLEX_STRING_UPPER = 0x400,
  YLEX_LOOKUP_EXACT = 0x800,     // lookup case modes 0..3: exact,
  YLEX_LOOKUP_NOCASE = 0x1000,   //   case-insensitive,
  YLEX_LOOKUP_LOWER = 0x2000,    //   lower-case the word first,
  YLEX_LOOKUP_UPPER = 0x4000,    //   upper-case it first
  YLEX_NO_NUMBERS = 0x8000,      // digits are strings
  YLEX_WHOLE_LINE = 0x40000,     // every line is one string token
  YLEX_SEMI_COMMENTS = 0x80000,  // ";" comment lines, and a later word starting with ";" ends the line
  YLEX_KEEP_WORD = 0x100000,     // (re-init) the last token's word is read again
  YLEX_HASH_WORDS = 0x200000,    // a word that begins with "#" ends the line
  YLEX_KEEP_LINE = 0x400000,     // (re-init) keep the line number and the current line
  YLEX_STRINGTABLE = 0x1000000,  // record every returned string in the string table
  YLEX_COLONS = 0x2000000,       // a ":" inside a word becomes a word of its own
  YLEX_SQUOTES = 0x4000000,      // single quotes delimit strings
  YLEX_STRING_LENT = 0x8000000,  // a string's text is the lexer's, good until the next token (no string table)
};

// Called with the line buffer after every line read (it may rewrite the line,
// also to a different length), and with null at the end of an input.
typedef void (*YLEX_FILTERFUNC)(YDSTRING *line);

struct YLEX_INPUT;  // a saved or queued input on the deck

// What the lexer stores at the caller's value word: the int of an INTEGER,
// the double of a FLOAT and the text of any other word.
union YLEXVALUE {
  int integer;
  double number;
  const char *text;
};

// Lexer state.  Parsers read line_number and filename for their messages; a
// token source that reads a mapping itself uses pos, end, value, the token
// numbers and the direct flag.
struct YLEX {
  FILE *stream;
  YMMAP *mmap;
  int direct;                 // set by a caller that reads the mapped data directly
  char *pos;                  // current position in the mapping or text buffer
  char *end;                  // end of the mapped data or text buffer
  char *filename;             // heap copy, for messages and nested-file resolution
  char **words;               // words of the current line
  int nwords;                 // words on the current line
  YRESERVED *first, *last;    // the caller's table, both inclusive
  void *value;                // the caller's yylval
  YLEX_FILTERFUNC filter;
  YHASH *strings;             // strings returned, with YLEX_STRINGTABLE
  YDSTRING *line;             // the current line
  YDECK *deck;                // saved (top) and queued (bottom) inputs
  int input_type;
  int word_capacity;
  int words_left;
  int word_index;
  int line_number;            // lines read so far, comment lines included
  int string_token;
  int integer_token, float_token;
  int lparen_token, rparen_token, lbracket_token, rbracket_token;
  int string_case;
  int lookup_case;
  int string_count;           // words still to bypass the table
  int error;                  // a necessary token is missing from the table
  int open_flags;             // YFILE_FATAL / YFILE_REPORT for files the lexer opens
  int style;                  // the style flags as last set
  unsigned char no_numbers, paren_mode, brackets, quotes, hash_lines, hash_words,
      semi_comments, c_comments, whole_line, reopen, colons;
  char quote1, quote2;
  const char *colon_text;     // ":" (the word a colon becomes)
  char **words2;              // second word vector (colon separation)
  void *caller;               // the caller's word

  // Working state of the lexer itself.
  int words2_capacity;
  int in_comment;             // inside "/*" ... "*/"
  int owned;                  // the lexer opened the input and closes it
  char *start;                // start of the text buffer (rewind)
  char *last_word;            // text of the last token, for YLEX_KEEP_WORD
  int last_index;
  FILE *orig_stream;          // the caller's input, once the lexer moved past it
  YMMAP *orig_mmap;
  YRESERVED **index;          // table entries sorted for the lookup case mode
  int index_count;
  int *bucket;                // 257 offsets into index by (folded) first byte
  char *tokbuf;               // text of a token cut from a word
  long tokcap;
  char *foldbuf;              // case-folded copy of a word for lookup modes 2 and 3
  long foldcap;
  char *lentbuf;              // text of the last string, with YLEX_STRING_LENT
  long lentcap;
  // Set when the input cannot be read on (a NUL byte, a comment left open at
  // the end of a file, include files nested too deep): the lexer has said
  // why, answers YLEX_ERROR_TOKEN once and then the end of all input.
  int broken;
};

// The grammars' error token: a parser takes it as a syntax error.
constexpr int YLEX_ERROR_TOKEN = 256;

// Text of the current token.
extern char *yytext;

YLEX *Ylex_init(void *input, int type, const char *filename, YRESERVED *first, YRESERVED *last,
                int string_token, void *value, int style, void *caller);
YLEX *_Ylex_init(YLEX *lexer, YRESERVED *first, YRESERVED *last, int string_token, void *value,
                 int style, void *caller);
int Ylex_style(YLEX *lexer, int style);  // answers the previous style
int Ylex_getstyle(YLEX *lexer);
int Ylex_openflags(YLEX *lexer, int flags);  // sets them when non-zero; answers them
int Ylex_yylex(YLEX *lexer);                 // 0 at the end of all input
// Reads on, as the next token would, until the current line has words
// left (lexer->words[word_index] on); 0 at the end of all input, which the
// next Ylex_yylex then answers.  A caller that takes words itself uses it.
int Ylex_next_words(YLEX *lexer);
int Ylex_lookup(YLEX *lexer, const char *word);
int Ylex_genstring(YLEX *lexer, int n);  // n < 0 only reads the count
// How many records of at least min_bytes each the rest of the input can
// still hold (the current line and what follows it); LONG_MAX when that
// cannot be known (a pipe, a compressed file, include files).  A count read
// from a file sizes nothing beyond it.
long Ylex_records_left(YLEX *lexer, long min_bytes);

// Include files.  Flags: 1 read it now (else after everything else), 2 report
// an open failure, 4 open it only when its turn comes.  1 when included; 0
// also for files nested deeper than YLEX_INCLUDE_DEPTH (a file that includes
// itself), which breaks the input.
constexpr int YLEX_INCLUDE_DEPTH = 64;
int Ylex_nested_file(YLEX *lexer, const char *path, int flags);
int Ylex_adjust_nested_file(YLEX *lexer, const char *name, const char *including_path);
int Ylex_open_input(YLEX *lexer);

// Line reading.  A stream line keeps its newline.  The vector form hands out a
// word vector large enough to split the line; the length form the line's length.
YLEX *Ylex_get_next_line_init(FILE *stream, const char *filename);
char *Ylex_get_next_line(YLEX *lexer, char ***words);
char *Ylex_get_next_line(YLEX *lexer, int *length);
YLEX_FILTERFUNC Ylex_filter_func(YLEX *lexer, YLEX_FILTERFUNC func);  // answers the previous one
void Ylex_rewind(YLEX *lexer);

// Flags: 1 close the caller's input too, 2 free the lexer.  Inputs the lexer
// opened itself (include files) are always closed.
void Ylex_end(YLEX *lexer, int flags);

// String table; all do nothing for a lexer without one.
void Ylex_addto_stringtable(YLEX *lexer, char *text);
void Ylex_removefrom_stringtable(YLEX *lexer, char *text);
void Ylex_freefrom_stringtable(YLEX *lexer, char *text);
void Ylex_empty_stringtable(YLEX *lexer);
int Ylex_exceeds_stringtable(YLEX *lexer, long n);
